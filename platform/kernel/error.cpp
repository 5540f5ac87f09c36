// Host errno values mapped to the DOS error numbers the programs understand.
#include "error.h"

#include <cerrno>
#include <cstring>

namespace kv {

// Pairs the DOS number chosen by the switch with a message of context plus the host's own error
// text, so causes that share a number differ only in that text.
static int dos_code_for_errno(int host_errno)
{
    switch (host_errno) {
    // A missing directory also arrives as ENOENT; error_for in file_access.cpp changes it to
    // ENOTDIR beforehand to get 3 instead of 2.
    case ENOENT:
        return Error::FileNotFound;
    case ENOTDIR:
        return Error::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
        return Error::AccessDenied;
    case EROFS:
        return Error::WriteProtect;
    case EEXIST:
        return Error::FileExists;
    case ENOSPC:
        return Error::DiskFull;
    case EMFILE:
    case ENFILE:
        return Error::TooManyOpenFiles;
    case ENOMEM:
        return Error::OutOfMemory;
    case EBADF:
        return Error::InvalidHandle;
    case EIO:
        return Error::GeneralFailure;
    // Unlisted values, even 0, give 31, so the result is never None.
    default:
        return Error::GeneralFailure;
    }
}

Error Error::from_errno(int host_errno, std::string_view context)
{
    std::string message(context);
    message += ": ";
    message += std::strerror(host_errno);
    return Error(dos_code_for_errno(host_errno), std::move(message));
}

} // namespace kv
