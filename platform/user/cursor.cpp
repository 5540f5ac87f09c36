// Cursors and icons, the current cursor and the mouse position; see cursor.h.
#include "cursor.h"

#include "user_constants.h"
#include "window_manager.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/handle_table.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kv {

namespace {

// Cursor and icon handles are odd, so they never name a window, a global or a
// local memory block.
constexpr HandleLayout cursor_handle_layout { 0x0101, 2, 1024, 0 };

struct CursorKey {
    CursorInfo::Kind kind;
    HINSTANCE instance;
    WORD id;
    std::string name; // upper case, when named by text
    friend bool operator<(const CursorKey& a, const CursorKey& b)
    {
        return std::tie(a.kind, a.instance, a.id, a.name) < std::tie(b.kind, b.instance, b.id, b.name);
    }
};

class CursorRegistry {
public:
    CursorRegistry()
        : m_handles(cursor_handle_layout)
    {
        // The built-in shapes: the arrow points with its tip, the up arrow with
        // its top, every other shape with its middle.
        for (WORD id : { idc_arrow, idc_ibeam, idc_wait, idc_cross, idc_uparrow, idc_size, idc_icon, idc_sizenwse, idc_sizenesw,
                 idc_sizewe, idc_sizens }) {
            POINT hot = id == idc_arrow ? POINT { 0, 0 } : id == idc_uparrow ? POINT { 16, 0 } : POINT { 16, 16 };
            add(CursorInfo { CursorInfo::Kind::Cursor, 0, id, hot, SIZE { 32, 32 } }, {});
        }
        for (WORD id : { idi_application, idi_hand, idi_question, idi_exclamation, idi_asterisk })
            add(CursorInfo { CursorInfo::Kind::Icon, 0, id, POINT { 16, 16 }, SIZE { 32, 32 } }, {});
    }

    HANDLE add(CursorInfo info, std::string name)
    {
        CursorKey key { info.kind, info.instance, info.resource_id, std::move(name) };
        if (auto it = m_by_key.find(key); it != m_by_key.end())
            return it->second;
        HANDLE handle = m_handles.insert(info);
        if (handle)
            m_by_key.emplace(std::move(key), handle);
        return handle;
    }

    HANDLE load(CursorInfo::Kind kind, HINSTANCE instance, LPCSTR name) const
    {
        if (!name)
            return 0;
        CursorKey key { kind, instance, 0, {} };
        if (is_int_resource(name))
            key.id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
        else
            key.name = ansi_upper(name);
        auto it = m_by_key.find(key);
        return it == m_by_key.end() ? 0 : it->second;
    }

    std::optional<CursorInfo> info(HANDLE handle) const
    {
        const CursorInfo* found = m_handles.find(handle);
        return found ? std::optional<CursorInfo>(*found) : std::nullopt;
    }

private:
    HandleTable<CursorInfo> m_handles;
    std::map<CursorKey, HANDLE> m_by_key;
};

CursorRegistry& registry()
{
    return Desktop::current().service<CursorRegistry>();
}

} // namespace

HCURSOR SetCursor(HCURSOR cursor)
{
    WindowManager& manager = window_manager();
    HCURSOR previous = manager.cursor;
    manager.cursor = cursor;
    return previous;
}

HCURSOR GetCursor()
{
    return window_manager().cursor;
}

int ShowCursor(BOOL show)
{
    WindowManager& manager = window_manager();
    manager.cursor_count += show ? 1 : -1;
    return manager.cursor_count;
}

void GetCursorPos(LPPOINT point)
{
    if (point)
        *point = window_manager().cursor_pos;
}

void SetCursorPos(int x, int y)
{
    WindowManager& manager = window_manager();
    manager.cursor_pos = POINT { std::clamp(x, 0, manager.screen.cx - 1), std::clamp(y, 0, manager.screen.cy - 1) };
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    return registry().load(CursorInfo::Kind::Cursor, instance, name);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    return registry().load(CursorInfo::Kind::Icon, instance, name);
}

std::optional<CursorInfo> cursor_info(HANDLE cursor_or_icon)
{
    return registry().info(cursor_or_icon);
}

HANDLE add_cursor_resource(HINSTANCE instance, LPCSTR name, CursorInfo info)
{
    if (!name || instance == 0)
        return 0;
    info.instance = instance;
    std::string text;
    if (is_int_resource(name))
        info.resource_id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    else {
        info.resource_id = 0;
        text = ansi_upper(name);
    }
    return registry().add(info, std::move(text));
}

} // namespace kv
