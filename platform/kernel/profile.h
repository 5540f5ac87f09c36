// Profiles. (Contract for the desktop; to be completed by the profile module.)
#pragma once

#include "types.h"

namespace kv {

class Desktop;

class Profiles {
public:
    explicit Profiles(Desktop& desktop);
    ~Profiles();
};

} // namespace kv
