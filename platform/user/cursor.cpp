// Cursors and icons, the current cursor and the mouse position; see cursor.h.
#include "cursor.h"

#include "user_constants.h"
#include "window_manager.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/handle_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace kv {

namespace {

// Cursor and icon handles are odd, so they never name a window, a global or a
// local memory block. Handles of a detached instance wait a while before they
// come back, so a picture or a value kept past the instance's end names
// nothing rather than the next program's icon.
constexpr HandleLayout cursor_handle_layout { 0x0101, 2, 1024, 64 };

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

    // A handle made before, else one made from the instance's resource entry.
    HANDLE load(CursorInfo::Kind kind, HINSTANCE instance, LPCSTR name)
    {
        if (!name)
            return 0;
        CursorKey key { kind, instance, 0, {} };
        if (is_int_resource(name))
            key.id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
        else
            key.name = ansi_upper(name);
        if (auto it = m_by_key.find(key); it != m_by_key.end())
            return it->second;
        if (instance == 0)
            return 0;
        return add_from_resources(kind, instance, name);
    }

    // Forgets every handle of an instance whose resources are detached.
    void forget(HINSTANCE instance)
    {
        for (auto it = m_by_key.begin(); it != m_by_key.end();) {
            if (it->first.instance == instance) {
                (void)m_handles.remove(it->second);
                it = m_by_key.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::optional<CursorInfo> info(HANDLE handle) const
    {
        const CursorInfo* found = m_handles.find(handle);
        return found ? std::optional<CursorInfo>(*found) : std::nullopt;
    }

    bool detach_hook_added = false;

private:
    HANDLE add_from_resources(CursorInfo::Kind kind, HINSTANCE instance, LPCSTR name)
    {
        WORD type = kind == CursorInfo::Kind::Cursor ? RT_CURSOR : RT_ICON;
        const ResourceEntry* entry = find_resource_entry(instance, ResourceId { type, nullptr }, name);
        if (!entry || !entry->data)
            return 0;
        const auto& grid = *static_cast<const PixelGridResource*>(entry->data);
        int height = static_cast<int>(grid.rows.size());
        int width = height > 0 && grid.rows.front() ? static_cast<int>(std::strlen(grid.rows.front())) : 0;
        // An icon has no hot spot of its own; its middle, as the built-in ones.
        POINT hot_spot = kind == CursorInfo::Kind::Cursor ? POINT { grid.hot_spot_x, grid.hot_spot_y } : POINT { width / 2, height / 2 };
        CursorInfo info { kind, instance, entry->name.text ? WORD { 0 } : entry->name.number, hot_spot, SIZE { width, height }, entry };
        // Keyed by the entry's own name, so "#5" and MAKEINTRESOURCE(5) share one handle.
        return add(info, entry->name.text ? ansi_upper(entry->name.text) : std::string {});
    }

    HandleTable<CursorInfo> m_handles;
    std::map<CursorKey, HANDLE> m_by_key;
};

CursorRegistry& registry()
{
    CursorRegistry& registry = Desktop::current().service<CursorRegistry>();
    // Added here rather than in the constructor: making one service while
    // another is being made would move the desktop's service map under it.
    if (!registry.detach_hook_added) {
        registry.detach_hook_added = true;
        add_resource_detach_hook([](HINSTANCE instance) { Desktop::current().service<CursorRegistry>().forget(instance); });
    }
    return registry;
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
