// Paths beside a module's file; see startup_path.h.
#include "library/core/startup_path.h"

#include "library/core/string_utils.h"
#include "platform/kernel/loader.h"

#include <cstring>

namespace kv::quorvel {

std::string path_beside(std::string_view module_file, std::string_view name)
{
    std::string result(module_file);
    std::size_t last_separator = result.find_last_of('\\');
    std::size_t component = last_separator == std::string::npos ? 0 : last_separator + 1;
    if (!name.empty() && name.front() == '.') {
        // Only a dot of the file name itself counts, not one of a directory.
        std::size_t dot = result.find_last_of('.');
        // For "C:\KV.D\PROG" the last dot is at 5 but the file name begins at 8, so nothing is
        // erased and ".HLP" gives "C:\KV.D\PROG.HLP".
        if (dot != std::string::npos && dot >= component)
            result.erase(dot);
        result += name;
        return result;
    }
    std::size_t name_separator = name.find_last_of('\\');
    if (name_separator != std::string_view::npos)
        name.remove_prefix(name_separator + 1);
    result.erase(component);
    result += name;
    return result;
}

void module_relative_path(HINSTANCE instance, LPCSTR name, LPSTR output)
{
    char module[path_buffer_bytes];
    // An empty module name makes path_beside return just the name's part.
    if (GetModuleFileName(instance, module, sizeof(module)) == 0)
        module[0] = '\0';
    // A null name is treated as the empty one and gives the module's directory.
    std::string result = path_beside(module, name ? std::string_view(name) : std::string_view());
    if (result.size() > static_cast<std::size_t>(max_path_chars))
        result.resize(max_path_chars);
    // The result is complete in its own string before output is written, which is why output may
    // share the name's buffer. The cut to 127 characters leaves room for the NUL.
    std::memcpy(output, result.c_str(), result.size() + 1);
}

} // namespace kv::quorvel
