// Code pages. (Contract for the desktop; to be completed by the code page module.)
#pragma once

#include "types.h"

namespace kv {

enum class OemCodePage : int { Cp437 = 437, Cp850 = 850 };

class CodePages {
public:
    explicit CodePages(OemCodePage oem);
    ~CodePages();
};

} // namespace kv
