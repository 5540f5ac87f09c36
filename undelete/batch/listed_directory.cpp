// The listed directory and pattern of a search specification; see listed_directory.h.
#include "undelete/batch/listed_directory.h"

#include "library/disk/find_files.h"
#include "platform/kernel/memory.h"

namespace kv::undelete {

std::optional<std::string> listed_directory(const std::string& oem_spec)
{
    HGLOBAL handle = disk::ParseSearchSpec(oem_spec.c_str());
    if (handle == 0)
        return std::nullopt;
    std::optional<std::string> directory;
    // If the lock fails, directory stays empty, and the handle is still freed below.
    if (const auto* parsed = static_cast<const disk::ParsedPath*>(GlobalLock(handle))) {
        std::string_view rebuilt(parsed->rebuilt_path);
        std::size_t last_backslash = rebuilt.rfind('\\');
        // Copied into a string of its own, since the view points into the block that is about to
        // be unlocked. "A:\DOCS\*.TXT" has its last backslash at 7, so eight characters are kept:
        // "A:\DOCS\".
        if (last_backslash != std::string_view::npos)
            directory = std::string(rebuilt.substr(0, last_backslash + 1));
        GlobalUnlock(handle);
    }
    GlobalFree(handle);
    return directory;
}

std::string_view pattern_of(std::string_view spec)
{
    std::size_t last = spec.find_last_of("\\/:");
    // The result is a view into the caller's text and must not outlive it.
    return last == std::string_view::npos ? spec : spec.substr(last + 1);
}

} // namespace kv::undelete
