#include "profile.h"
namespace kv {
Profiles::Profiles(Desktop&) { }
Profiles::~Profiles() = default;
}
