// QUORVEL's current-directory helpers; see path_utils.h.
#include "library/core/path_utils.h"

#include "platform/dos/dos_dirs.h"
#include "platform/kernel/error.h"

#include <cstring>
#include <string>
#include <string_view>

namespace kv::quorvel {

LPSTR LGETCWD(LPSTR buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return buffer;
    buffer[0] = '\0';

    int drive = dos::get_current_drive();
    auto directory = dos::get_current_directory(drive + 1);
    if (directory.is_error())
        return nullptr;

    std::string path;
    path += static_cast<char>('a' + drive);
    path += ":\\";
    path += directory.value();
    if (path.size() < static_cast<std::size_t>(size))
        std::memcpy(buffer, path.c_str(), path.size() + 1);
    return buffer;
}

int LCHDIR(LPCSTR path)
{
    // The classic routine cut the trailing '\' off the caller's string and put
    // it back afterwards; a view without it does the same without writing to
    // what may be a constant.
    std::string_view directory(path);
    if (directory.size() >= 2 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
        directory.remove_suffix(1);

    auto changed = dos::change_directory(directory);
    if (!changed.is_error())
        return 0;
    int code = changed.error().dos_code();
    return code != Error::None ? code : Error::PathNotFound;
}

} // namespace kv::quorvel
