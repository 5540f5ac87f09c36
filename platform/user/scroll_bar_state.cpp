// The ranges and positions of scroll bars, and showing and hiding a window's
// bars; see scroll_bar_state.h.
//
// The desktop keeps one ScrollBarTable (a Desktop service) keyed by window,
// emptied of a window as it is destroyed. The table plugs itself into the
// window manager's destroy observers on first use.
#include "scroll_bar_state.h"

#include "messages.h"
#include "paint.h"
#include "scroll_bar_track.h"
#include "window.h"
#include "window_class.h"
#include "window_internal.h"
#include "window_position.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"

#include <algorithm>
#include <unordered_map>

namespace kv {

namespace {

// The widest range a bar keeps: its position travels in a 16-bit word.
constexpr int widest_range = 32767;
// How many frame changes of one window may nest (a WM_SIZE handler changing a
// bar again) before the deeper ones stop sending WM_SIZE.
constexpr int deepest_resizing_change = 4;

struct BarState {
    int min_position = 0;
    int max_position = 0;
    int position = 0;
    UINT disabled_arrows = ESB_ENABLE_BOTH;
};

struct WindowBars {
    std::optional<BarState> horizontal;
    std::optional<BarState> vertical;
    std::optional<BarState> control;
    int nested_frame_changes = 0;
};

struct ScrollBarTable {
    std::unordered_map<HWND, WindowBars> windows;
    bool connected = false;
};

ScrollBarTable& scroll_bar_table()
{
    ScrollBarTable& table = Desktop::current().service<ScrollBarTable>();
    if (!table.connected) {
        table.connected = true;
        add_window_destroy_observer([](HWND window) { Desktop::current().service<ScrollBarTable>().windows.erase(window); });
    }
    return table;
}

DWORD style_bit_of(int bar)
{
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

bool is_window_bar(int bar)
{
    return bar == SB_HORZ || bar == SB_VERT;
}

std::optional<BarState>& slot_of(WindowBars& bars, int bar)
{
    switch (bar) {
    case SB_HORZ:
        return bars.horizontal;
    case SB_VERT:
        return bars.vertical;
    default:
        return bars.control;
    }
}

// The state of one bar. made_if_missing: a window bar gets its 0..100 even
// without the style bit (a range being set shows the bar). nullptr where
// scroll_bar_info answers nullopt.
BarState* find_bar(HWND handle, int bar, bool made_if_missing)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window || !window->alive || window->destroying)
        return nullptr;
    if (bar == SB_CTL && !is_scroll_bar_control(handle))
        return nullptr;
    if (bar != SB_CTL && !is_window_bar(bar))
        return nullptr;
    ScrollBarTable& table = scroll_bar_table();
    auto found = table.windows.find(handle);
    if (found != table.windows.end() && slot_of(found->second, bar))
        return &*slot_of(found->second, bar);
    bool has_bar = bar == SB_CTL || (window->style & style_bit_of(bar)) || made_if_missing;
    if (!has_bar)
        return nullptr;
    std::optional<BarState>& slot = slot_of(table.windows[handle], bar);
    slot = BarState {};
    if (bar != SB_CTL)
        slot->max_position = 100;
    return &*slot;
}

WindowBars* bars_of(HWND handle)
{
    ScrollBarTable& table = scroll_bar_table();
    auto found = table.windows.find(handle);
    return found == table.windows.end() ? nullptr : &found->second;
}

int clamped(const BarState& state, int position)
{
    return std::clamp(position, state.min_position, state.max_position);
}

// The window's frame after its scroll bar bits changed: a new client area
// through WM_NCCALCSIZE, the frame and client repainted, and WM_SIZE when the
// client area's size changed.
void change_frame(HWND handle)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return;
    RECT old_client = window->client;
    recalculate_client(handle);
    if (!window->alive)
        return;
    if (manager.is_visible(*window)) {
        invalidate_frame(*window);
        invalidate_client(*window, nullptr, true);
    }
    int width = window->client.right - window->client.left;
    int height = window->client.bottom - window->client.top;
    bool resized = width != old_client.right - old_client.left || height != old_client.bottom - old_client.top;
    WindowBars* bars = bars_of(handle);
    if (!resized || window->show_state == ShowState::Minimized || !bars)
        return;
    if (bars->nested_frame_changes >= deepest_resizing_change)
        return;
    ++bars->nested_frame_changes;
    WPARAM code = window->show_state == ShowState::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    send_message(handle, WM_SIZE, code, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    // The window (and its entry with it) may be gone by now.
    if (WindowBars* still = bars_of(handle))
        --still->nested_frame_changes;
}

// Sets and clears scroll bar style bits; true when the style changed (the
// frame then changed with it).
bool set_bar_bits(HWND handle, DWORD add, DWORD remove)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window)
        return false;
    DWORD style = (window->style | add) & ~remove;
    if (style == window->style)
        return false;
    // The entry carries the nesting count the frame change needs.
    scroll_bar_table().windows.try_emplace(handle);
    window->style = style;
    change_frame(handle);
    return true;
}

} // namespace

bool is_scroll_bar_control(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    return window && compare_ansi_case_insensitive(window->window_class->name, scroll_bar_class) == 0;
}

bool scroll_bar_is_vertical(HWND handle, int bar)
{
    if (bar != SB_CTL)
        return bar == SB_VERT;
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    return window && (window->style & SBS_VERT);
}

std::optional<ScrollBarInfo> scroll_bar_info(HWND window, int bar)
{
    const BarState* state = find_bar(window, bar, false);
    if (!state)
        return std::nullopt;
    return ScrollBarInfo { state->min_position, state->max_position, state->position, state->disabled_arrows };
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    BarState* state = find_bar(window, bar, false);
    if (!state)
        return 0;
    int old = state->position;
    state->position = clamped(*state, position);
    if (redraw && state->position != old)
        repaint_scroll_bar(window, bar);
    return old;
}

int GetScrollPos(HWND window, int bar)
{
    const BarState* state = find_bar(window, bar, false);
    return state ? state->position : 0;
}

void SetScrollRange(HWND window, int bar, int min_position, int max_position, BOOL redraw)
{
    BarState* state = find_bar(window, bar, true);
    if (!state)
        return;
    if (min_position > max_position)
        std::swap(min_position, max_position);
    if (static_cast<long long>(max_position) - min_position > widest_range)
        max_position = min_position + widest_range;
    bool changed = state->min_position != min_position || state->max_position != max_position;
    state->min_position = min_position;
    state->max_position = max_position;
    int old_position = state->position;
    state->position = clamped(*state, state->position);
    changed = changed || state->position != old_position;
    if (bar != SB_CTL) {
        DWORD bit = style_bit_of(bar);
        bool shown = min_position != max_position;
        // A frame change repaints the whole frame, the bar with it.
        if (set_bar_bits(window, shown ? bit : 0, shown ? 0 : bit))
            return;
    }
    if (redraw && changed)
        repaint_scroll_bar(window, bar);
}

void GetScrollRange(HWND window, int bar, int* min_position, int* max_position)
{
    const BarState* state = find_bar(window, bar, false);
    if (min_position)
        *min_position = state ? state->min_position : 0;
    if (max_position)
        *max_position = state ? state->max_position : 0;
}

void ShowScrollBar(HWND window, int bar, BOOL show)
{
    if (!window_manager().find_real(window))
        return;
    if (bar == SB_CTL) {
        if (is_scroll_bar_control(window))
            ShowWindow(window, show ? SW_SHOW : SW_HIDE);
        return;
    }
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH)
        bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH)
        bits |= WS_VSCROLL;
    if (!bits)
        return;
    // A bar shown for the first time starts with the window bar's range.
    if (show) {
        if (bits & WS_HSCROLL)
            find_bar(window, SB_HORZ, true);
        if (bits & WS_VSCROLL)
            find_bar(window, SB_VERT, true);
    }
    set_bar_bits(window, show ? bits : 0, show ? 0 : bits);
}

BOOL EnableScrollBar(HWND window, int bar, UINT arrows)
{
    arrows &= ESB_DISABLE_BOTH;
    BOOL changed = FALSE;
    auto apply = [&](int one) {
        BarState* state = find_bar(window, one, false);
        if (!state || state->disabled_arrows == arrows)
            return;
        state->disabled_arrows = arrows;
        changed = TRUE;
        repaint_scroll_bar(window, one);
    };
    if (bar == SB_BOTH) {
        apply(SB_HORZ);
        apply(SB_VERT);
    } else {
        apply(bar);
    }
    return changed;
}

} // namespace kv
