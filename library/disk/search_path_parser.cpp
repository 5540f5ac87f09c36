// ParseSearchSpec: a search path ("C:\DIR\*.TXT", "*.*", "..\X\A?.C")
// taken apart into drive, directory components and file pattern, step by
// step, in a ParsedPath work block.
#include "library/disk/find_files.h"

#include "library/disk/engine_message.h"

#include "platform/dos/dos_dirs.h"
#include "platform/kernel/memory.h"

#include <cstring>
#include <string>

namespace kv::disk {

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

bool ends_component(const std::string& text, std::size_t at)
{
    return at >= text.size() || is_separator(text[at]);
}

// The work block while it is being filled: locked, with its capacity, and
// unlocked around each growth (a locked block cannot grow).
class ParseBlock {
public:
    ~ParseBlock()
    {
        if (m_handle != 0) {
            GlobalUnlock(m_handle);
            GlobalFree(m_handle);
        }
    }

    bool allocate()
    {
        m_handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, parsed_path_bytes(parsed_component_growth));
        if (m_handle == 0)
            return false;
        m_path = static_cast<ParsedPath*>(GlobalLock(m_handle));
        m_capacity = parsed_component_growth;
        return m_path != nullptr;
    }

    ParsedPath* path() { return m_path; }

    // Appends a component, growing the block by 10 when it is full; false
    // when the growth was refused (message 233 shown).
    bool append(const std::string& name, const std::string& extension)
    {
        if (m_path->component_count == m_capacity) {
            GlobalUnlock(m_handle);
            m_path = nullptr;
            WORD capacity = static_cast<WORD>(m_capacity + parsed_component_growth);
            bool grown = GlobalReAlloc(m_handle, parsed_path_bytes(capacity), GMEM_MOVEABLE | GMEM_ZEROINIT) != 0;
            m_path = static_cast<ParsedPath*>(GlobalLock(m_handle));
            if (!grown || m_path == nullptr) {
                EngineMessage(string_cannot_reallocate);
                return false;
            }
            m_capacity = capacity;
        }
        PathComponent& component = parsed_components(m_path)[m_path->component_count];
        std::memset(&component, 0, sizeof(component));
        std::memcpy(component.name, name.data(), name.size() < 8 ? name.size() : 8);
        std::memcpy(component.extension, extension.data(), extension.size() < 3 ? extension.size() : 3);
        m_path->component_count = static_cast<WORD>(m_path->component_count + 1);
        return true;
    }

    // Hands the block over, unlocked.
    HGLOBAL release()
    {
        HGLOBAL handle = m_handle;
        GlobalUnlock(m_handle);
        m_handle = 0;
        m_path = nullptr;
        return handle;
    }

private:
    HGLOBAL m_handle = 0;
    ParsedPath* m_path = nullptr;
    WORD m_capacity = 0;
};

// Step 9: from the first '*' on, '?' to the field's full width.
void expand_star(char* field, std::size_t width)
{
    char* star = std::strchr(field, '*');
    if (star == nullptr)
        return;
    for (char* at = star; at < field + width; ++at)
        *at = '?';
    field[width] = '\0';
}

} // namespace

HGLOBAL ParseSearchSpec(LPCSTR search_path)
{
    // 1. Too long.
    if (std::strlen(search_path) > max_search_path_chars) {
        EngineMessage(string_too_long, search_path);
        return 0;
    }
    // 2. Leading and trailing spaces go; ASCII letters to upper case.
    const char* start = search_path;
    while (*start == ' ')
        ++start;
    if (*start == '\0')
        return 0;
    std::string text(start);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    // 3. The work block.
    ParseBlock block;
    if (!block.allocate()) {
        EngineMessage(string_cannot_allocate);
        return 0;
    }
    // 4. The drive.
    std::size_t at = 0;
    if (text.size() >= 2 && text[1] == ':') {
        block.path()->drive = static_cast<BYTE>(text[0] - 'A');
        at = 2;
    } else {
        block.path()->drive = static_cast<BYTE>(dos::get_current_drive());
    }
    BYTE drive = block.path()->drive;
    // 5. Absolute, or relative to the drive's current directory.
    std::string rest = text.substr(at);
    if (!rest.empty() && is_separator(rest[0])) {
        rest.erase(0, 1);
    } else {
        auto current = dos::get_current_directory(drive + 1);
        if (current.is_error())
            return 0; // no such drive: nothing to list
        const std::string& directory = current.value();
        if (directory.size() + rest.size() >= 191) {
            EngineMessage(string_too_long, search_path);
            return 0;
        }
        if (!directory.empty())
            rest = directory + "\\" + rest;
    }
    // 6. A bare drive names no file.
    if (rest.empty())
        return 0;
    // 7. The components.
    std::size_t i = 0;
    while (i < rest.size()) {
        // 7.1 '.'
        if (rest[i] == '.' && ends_component(rest, i + 1)) {
            i += i + 1 < rest.size() ? 2 : 1;
            continue;
        }
        // 7.2 '..'
        if (rest[i] == '.' && i + 1 < rest.size() && rest[i + 1] == '.') {
            if (!ends_component(rest, i + 2))
                return 0;
            if (block.path()->component_count == 0)
                return 0; // above the root
            block.path()->component_count = static_cast<WORD>(block.path()->component_count - 1);
            i += i + 2 < rest.size() ? 3 : 2;
            continue;
        }
        // 7.3 An empty component.
        if (is_separator(rest[i]))
            return 0;
        // 7.4 Name up to a dot or separator; extension after the dot up to a separator.
        std::size_t name_end = i;
        while (name_end < rest.size() && rest[name_end] != '.' && !is_separator(rest[name_end]))
            ++name_end;
        std::string name = rest.substr(i, name_end - i);
        std::string extension;
        std::size_t component_end = name_end;
        if (name_end < rest.size() && rest[name_end] == '.') {
            std::size_t extension_end = name_end + 1;
            while (extension_end < rest.size() && !is_separator(rest[extension_end]))
                ++extension_end;
            extension = rest.substr(name_end + 1, extension_end - name_end - 1);
            component_end = extension_end;
        }
        if (!block.append(name.substr(0, 8), extension.substr(0, 3)))
            return 0;
        i = component_end < rest.size() ? component_end + 1 : component_end;
    }
    // 8. Nothing left (a directory followed by '..').
    ParsedPath* path = block.path();
    if (path->component_count == 0)
        return 0;
    // 9. '*' in the last component.
    PathComponent& pattern = parsed_components(path)[path->component_count - 1];
    expand_star(pattern.name, 8);
    expand_star(pattern.extension, 3);
    // 10. The rebuilt path. It cannot pass its 192 characters from a
    // search path of fewer than 128, but a long current directory could
    // make it: that is a path too long, too.
    std::string rebuilt;
    rebuilt += static_cast<char>('A' + drive);
    rebuilt += ':';
    for (WORD n = 0; n < path->component_count; ++n) {
        const PathComponent& component = parsed_components(path)[n];
        rebuilt += '\\';
        rebuilt += component.name;
        if (component.extension[0] != '\0') {
            rebuilt += '.';
            rebuilt += component.extension;
        }
    }
    if (rebuilt.size() > max_rebuilt_path_chars) {
        EngineMessage(string_too_long, search_path);
        return 0;
    }
    std::memcpy(path->rebuilt_path, rebuilt.c_str(), rebuilt.size() + 1);
    return block.release();
}

} // namespace kv::disk
