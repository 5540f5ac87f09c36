#include "codepage.h"
namespace kv {
CodePages::CodePages(OemCodePage) { }
CodePages::~CodePages() = default;
}
