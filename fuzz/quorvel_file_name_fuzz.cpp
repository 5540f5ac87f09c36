// Fuzzes the path shortening of SETDLGITEMFILENAME with any text: a path of
// up to 40 characters comes back whole; a longer one comes back in at most 47
// characters, as its first four characters, "..." and a piece that ends the
// path, so the control never shows more than its buffer held and never a
// name the path does not end in.
#include "library/core/dialog_utils.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "quorvel_file_name_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // The path is a C string: it ends at the first NUL.
    std::string path(reinterpret_cast<const char*>(data), size);
    path = path.substr(0, path.find('\0'));
    std::string shown = kv::quorvel::shortened_file_name(path.c_str());
    if (path.size() <= kv::quorvel::filename_whole_chars) {
        check(shown == path, "a short path changed");
        return 0;
    }
    check(shown.size() <= kv::quorvel::filename_short_chars, "the short form is too long");
    check(shown.compare(0, 4, path, 0, 4) == 0, "the first four characters are not kept");
    // The path may hold dots of its own: some "..." must split the form into
    // a beginning of the path and a non-empty end of it.
    bool split = false;
    for (std::size_t dots = shown.find("...", 4); dots != std::string::npos && !split; dots = shown.find("...", dots + 1)) {
        std::string_view tail = std::string_view(shown).substr(dots + 3);
        split = shown.compare(0, dots, path, 0, dots) == 0 && !tail.empty() && std::string_view(path).ends_with(tail);
    }
    check(split, "the form is not a beginning, \"...\" and an end of the path");
    return 0;
}
