// The desktop's clipboard; see clipboard.h.
//
// Sections: state and helpers · releasing and adopting data · CF_TEXT and
// CF_OEMTEXT · rendering · the host bridge · windows and tasks that go · the
// classic calls.
//
// The state is one ClipboardState (a Desktop service). Every call that sends
// a message (WM_RENDERFORMAT, WM_DESTROYCLIPBOARD …) may let other tasks run
// and call back in, so entries are looked up again after each send instead of
// being held across it.
#include "clipboard.h"

#include "messages.h"
#include "window.h"
#include "window_manager.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/task.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace kv {

// =============================================================================
// State and helpers
// =============================================================================

namespace {

struct ClipboardEntry {
    UINT format = 0;
    HANDLE data = 0; // 0: promised, to be rendered by the owner
    // Made by the clipboard from CF_TEXT or CF_OEMTEXT, not given by a program.
    bool made_here = false;
};

struct ClipboardState {
    bool open = false;
    HTASK open_task = 0; // 0: the driver
    HWND open_window = 0;
    HWND owner = 0;
    std::vector<ClipboardEntry> entries; // in the order they were put there

    // While the owner answers WM_RENDERFORMAT or WM_RENDERALLFORMATS, its task
    // may fill promised formats without having the clipboard open.
    int rendering_depth = 0;
    HTASK rendering_task = 0;

    HostClipboardBridge* bridge = nullptr;
    ClipboardObjectReleaser releaser;

    // Tasks whose end has begun: their windows are destroyed without
    // messages, so none may be sent to them. Task handles are never reused.
    std::set<HTASK> ended_tasks;
    bool connected = false;
};

void window_going(HWND window);
void task_ending(Task& task);

// Plugged into the window manager on first use, not in a constructor:
// Desktop::service must not be re-entered while it makes an object.
ClipboardState& clipboard()
{
    ClipboardState& state = Desktop::current().service<ClipboardState>();
    if (!state.connected) {
        state.connected = true;
        add_window_destroy_observer(window_going);
        add_task_exit_observer(task_ending);
    }
    return state;
}

HTASK calling_task()
{
    Task* task = Desktop::current().current_task();
    return task ? task->handle() : 0;
}

bool caller_has_it_open(const ClipboardState& state)
{
    return state.open && state.open_task == calling_task();
}

ClipboardEntry* find_entry(ClipboardState& state, UINT format)
{
    auto entry = std::find_if(state.entries.begin(), state.entries.end(), [format](const ClipboardEntry& e) { return e.format == format; });
    return entry == state.entries.end() ? nullptr : &*entry;
}

// A window that can still take messages: alive, and its task not ending.
std::shared_ptr<Window> reachable_window(const ClipboardState& state, HWND handle)
{
    if (handle == 0)
        return nullptr;
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window || !window->alive || !window->task || state.ended_tasks.contains(window->task->handle()))
        return nullptr;
    return window;
}

enum class DataKind { GlobalBlock, GdiObject, Private };

DataKind kind_of(UINT format)
{
    if (format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP || (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST))
        return DataKind::GdiObject;
    if (format == CF_OWNERDISPLAY || (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST))
        return DataKind::Private;
    return DataKind::GlobalBlock;
}

// A handle the global heap knows (a discarded block included).
bool is_global_block(HANDLE handle)
{
    GlobalHeap& heap = Desktop::current().global_heap();
    return heap.block_size(handle) != 0 || (heap.block_flags(handle) & GMEM_DISCARDED) != 0;
}

// =============================================================================
// Releasing and adopting data
// =============================================================================

void release_data(ClipboardState& state, UINT format, HANDLE data)
{
    if (data == 0)
        return;
    switch (kind_of(format)) {
    case DataKind::GlobalBlock:
        Desktop::current().global_heap().free(data);
        break;
    case DataKind::GdiObject:
        if (state.releaser)
            state.releaser(data);
        break;
    case DataKind::Private:
        break;
    }
}

void release_all(ClipboardState& state)
{
    std::vector<ClipboardEntry> entries = std::move(state.entries);
    state.entries.clear();
    for (const ClipboardEntry& entry : entries)
        release_data(state, entry.format, entry.data);
}

// A copy of a global block that belongs to the clipboard (owner 0, the way the
// driver's blocks do, so no task's end takes it). Fails for a discarded block
// and when memory is short.
[[nodiscard]] ErrorOr<HGLOBAL> adopt_copy(HGLOBAL original)
{
    GlobalHeap& heap = Desktop::current().global_heap();
    DWORD size = heap.block_size(original);
    if (size == 0)
        return Error::from_dos(Error::InvalidHandle, "a clipboard block to keep is discarded or gone");
    HGLOBAL copy = heap.alloc(GMEM_MOVEABLE | (heap.block_flags(original) & GMEM_SHARE), size, 0);
    if (copy == 0)
        return Error::from_dos(Error::OutOfMemory, "no memory to keep a clipboard block");
    void* to = heap.lock(copy);
    const void* from = heap.lock(original);
    if (to && from)
        std::memcpy(to, from, size);
    heap.unlock(original);
    heap.unlock(copy);
    if (!to || !from) {
        heap.free(copy);
        return Error::from_dos(Error::OutOfMemory, "a clipboard block cannot be locked to copy it");
    }
    return copy;
}

// =============================================================================
// CF_TEXT and CF_OEMTEXT
// =============================================================================

// The format a missing one can be made from, or 0.
UINT counterpart_of(UINT format)
{
    if (format == CF_TEXT)
        return CF_OEMTEXT;
    if (format == CF_OEMTEXT)
        return CF_TEXT;
    return 0;
}

// Formats the clipboard offers without holding them: the counterpart of a
// text format that is there when the counterpart itself is not.
std::vector<UINT> offered_formats(ClipboardState& state)
{
    std::vector<UINT> offered;
    for (const ClipboardEntry& entry : state.entries) {
        UINT other = counterpart_of(entry.format);
        if (other != 0 && !find_entry(state, other) && std::find(offered.begin(), offered.end(), other) == offered.end())
            offered.push_back(other);
    }
    return offered;
}

std::vector<UINT> listed_formats(ClipboardState& state)
{
    std::vector<UINT> formats;
    for (const ClipboardEntry& entry : state.entries)
        formats.push_back(entry.format);
    for (UINT offered : offered_formats(state))
        formats.push_back(offered);
    return formats;
}

// The text of a block up to its first NUL (or its end, for a block without
// one); fails for a block that cannot be locked.
[[nodiscard]] ErrorOr<std::string> text_of_block(HGLOBAL block)
{
    GlobalHeap& heap = Desktop::current().global_heap();
    DWORD size = heap.block_size(block);
    const char* bytes = static_cast<const char*>(heap.lock(block));
    if (!bytes)
        return Error::from_dos(Error::InvalidHandle, "a clipboard text block cannot be locked");
    std::string text(bytes, std::find(bytes, bytes + size, '\0'));
    heap.unlock(block);
    return text;
}

// A clipboard-owned block holding text and its NUL; fails when memory is short.
[[nodiscard]] ErrorOr<HGLOBAL> block_of_text(std::string_view text)
{
    GlobalHeap& heap = Desktop::current().global_heap();
    HGLOBAL block = heap.alloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1), 0);
    if (block == 0)
        return Error::from_dos(Error::OutOfMemory, "no memory for clipboard text");
    char* bytes = static_cast<char*>(heap.lock(block));
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    heap.unlock(block);
    return block;
}

// The counterpart text made from a text block: AnsiToOem for CF_OEMTEXT,
// OemToAnsi for CF_TEXT.
[[nodiscard]] ErrorOr<HGLOBAL> converted_text(HGLOBAL source, UINT wanted)
{
    std::string text = TRY(text_of_block(source));
    std::string converted(text.size(), '\0');
    if (!text.empty()) {
        if (wanted == CF_OEMTEXT)
            AnsiToOemBuff(text.data(), converted.data(), static_cast<UINT>(text.size()));
        else
            OemToAnsiBuff(text.data(), converted.data(), static_cast<UINT>(text.size()));
    }
    return block_of_text(converted);
}

// A program's text replaced what a made copy was made from: the copy is stale.
void drop_copies_made_from(ClipboardState& state, UINT format)
{
    UINT other = counterpart_of(format);
    ClipboardEntry* copy = other != 0 ? find_entry(state, other) : nullptr;
    if (!copy || !copy->made_here)
        return;
    HANDLE data = copy->data;
    std::erase_if(state.entries, [other](const ClipboardEntry& e) { return e.format == other; });
    release_data(state, other, data);
}

// =============================================================================
// Rendering
// =============================================================================

// Sends a render message to the owner, letting its task fill promises while
// the message runs.
void ask_owner_to_render(UINT message, WPARAM format)
{
    ClipboardState& state = clipboard();
    std::shared_ptr<Window> owner = reachable_window(state, state.owner);
    if (!owner)
        return;
    HTASK previous_task = state.rendering_task;
    state.rendering_task = owner->task->handle();
    ++state.rendering_depth;
    send_message(owner->handle, message, format, 0);
    ClipboardState& after = clipboard();
    --after.rendering_depth;
    after.rendering_task = previous_task;
}

// The data of a format the clipboard holds, rendering a promise first; 0 when
// the format is not there or stays unrendered.
HANDLE data_rendered(UINT format)
{
    ClipboardEntry* entry = find_entry(clipboard(), format);
    if (!entry)
        return 0;
    if (entry->data == 0)
        ask_owner_to_render(WM_RENDERFORMAT, format);
    entry = find_entry(clipboard(), format);
    return entry ? entry->data : 0;
}

void drop_promises(ClipboardState& state)
{
    std::erase_if(state.entries, [](const ClipboardEntry& e) { return e.data == 0; });
}

// =============================================================================
// The host bridge
// =============================================================================

void tell_host(ClipboardState& state, UINT format, HANDLE data)
{
    if (!state.bridge || format != CF_TEXT || data == 0)
        return;
    // A block the writer handed over unlockable has no text to tell.
    if (ErrorOr<std::string> text = text_of_block(data); !text.is_error())
        state.bridge->desktop_text_changed(text.value());
}

// Takes newer host text while the clipboard is closed, so an opener never sees
// its contents change under it.
void take_host_text()
{
    ClipboardState& state = clipboard();
    if (!state.bridge || state.open)
        return;
    std::optional<std::string> text = state.bridge->host_text(state.entries.empty());
    if (!text)
        return;
    HWND previous_owner = state.owner;
    state.owner = 0;
    if (std::shared_ptr<Window> owner = reachable_window(state, previous_owner))
        send_message(owner->handle, WM_DESTROYCLIPBOARD, 0, 0);
    ClipboardState& after = clipboard();
    release_all(after);
    // Without memory for it the host's text is lost, and the clipboard stays empty.
    if (ErrorOr<HGLOBAL> block = block_of_text(*text); !block.is_error())
        after.entries.push_back(ClipboardEntry { CF_TEXT, block.value(), false });
}

// =============================================================================
// Windows and tasks that go
// =============================================================================

// Called just before the window's WM_NCDESTROY: an owner still able to take
// messages renders what it promised.
void window_going(HWND window)
{
    ClipboardState& state = clipboard();
    if (state.open_window == window)
        state.open_window = 0; // the task keeps the clipboard open until it closes it
    if (state.owner != window)
        return;
    bool promised = std::any_of(state.entries.begin(), state.entries.end(), [](const ClipboardEntry& e) { return e.data == 0; });
    if (promised)
        ask_owner_to_render(WM_RENDERALLFORMATS, 0);
    ClipboardState& after = clipboard();
    drop_promises(after);
    if (after.owner == window)
        after.owner = 0;
}

// Runs before the task's windows are destroyed and before the memory it owns
// is freed: the clipboard keeps its data by moving blocks of the task into
// blocks of its own.
void task_ending(Task& task)
{
    ClipboardState& state = clipboard();
    HTASK handle = task.handle();
    state.ended_tasks.insert(handle);
    if (state.open && state.open_task == handle) {
        state.open = false;
        state.open_task = 0;
        state.open_window = 0;
    }
    if (std::shared_ptr<Window> owner = window_manager().find_real(state.owner); owner && owner->task == &task) {
        state.owner = 0;
        drop_promises(state);
    }

    GlobalHeap& heap = Desktop::current().global_heap();
    std::vector<UINT> lost;
    for (ClipboardEntry& entry : state.entries) {
        if (entry.data == 0 || kind_of(entry.format) != DataKind::GlobalBlock)
            continue;
        if (heap.owner_of(entry.data) != handle || (heap.block_flags(entry.data) & GMEM_SHARE))
            continue;
        // A block that cannot be kept (no memory for the copy) is lost with
        // its format: the clipboard never offers data it does not have.
        ErrorOr<HGLOBAL> copy = adopt_copy(entry.data);
        heap.free(entry.data);
        entry.data = copy.is_error() ? 0 : copy.value();
        if (copy.is_error())
            lost.push_back(entry.format);
    }
    std::erase_if(state.entries, [&](const ClipboardEntry& e) { return std::find(lost.begin(), lost.end(), e.format) != lost.end(); });
}

} // namespace

// =============================================================================
// The classic calls
// =============================================================================

BOOL OpenClipboard(HWND window)
{
    ClipboardState& state = clipboard();
    if (window != 0 && !window_manager().find_real(window))
        return FALSE;
    if (state.open)
        return state.open_task == calling_task() && state.open_window == window ? TRUE : FALSE;
    take_host_text();
    ClipboardState& after = clipboard();
    if (after.open)
        return FALSE; // someone opened it while the host's text was taken
    after.open = true;
    after.open_task = calling_task();
    after.open_window = window;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& state = clipboard();
    if (!caller_has_it_open(state))
        return FALSE;
    state.open = false;
    state.open_task = 0;
    state.open_window = 0;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& state = clipboard();
    if (!caller_has_it_open(state))
        return FALSE;
    // The old owner hears of it first, while its private data is still there
    // for it to free.
    HWND previous_owner = state.owner;
    state.owner = state.open_window;
    if (std::shared_ptr<Window> owner = reachable_window(state, previous_owner))
        send_message(owner->handle, WM_DESTROYCLIPBOARD, 0, 0);
    release_all(clipboard());
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& state = clipboard();
    if (format == 0)
        return 0;
    ClipboardEntry* entry = find_entry(state, format);
    bool rendering = state.rendering_depth > 0 && calling_task() == state.rendering_task && entry && entry->data == 0 && data != 0;
    if (!caller_has_it_open(state) && !rendering)
        return 0;
    if (data == 0 && !reachable_window(state, state.owner))
        return 0; // a promise nobody could keep
    if (data != 0 && kind_of(format) == DataKind::GlobalBlock && !is_global_block(data))
        return 0;

    if (entry) {
        HANDLE old = entry->data;
        entry->data = data;
        entry->made_here = false;
        if (old != data)
            release_data(state, format, old);
    } else {
        state.entries.push_back(ClipboardEntry { format, data, false });
    }
    drop_copies_made_from(state, format);
    tell_host(state, format, data);
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    if (!caller_has_it_open(clipboard()) || format == 0)
        return 0;
    if (find_entry(clipboard(), format))
        return data_rendered(format);

    UINT source_format = counterpart_of(format);
    if (source_format == 0 || !find_entry(clipboard(), source_format))
        return 0;
    HANDLE source = data_rendered(source_format);
    if (source == 0)
        return 0;
    ClipboardState& state = clipboard();
    if (ClipboardEntry* made = find_entry(state, format)) // made while rendering
        return made->data;
    ErrorOr<HGLOBAL> copy = converted_text(source, format);
    if (copy.is_error())
        return 0;
    state.entries.push_back(ClipboardEntry { format, copy.value(), true });
    return copy.value();
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    take_host_text();
    std::vector<UINT> formats = listed_formats(clipboard());
    return format != 0 && std::find(formats.begin(), formats.end(), format) != formats.end() ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format)
{
    ClipboardState& state = clipboard();
    if (!caller_has_it_open(state))
        return 0;
    std::vector<UINT> formats = listed_formats(state);
    if (format == 0)
        return formats.empty() ? 0 : formats.front();
    auto at = std::find(formats.begin(), formats.end(), format);
    if (at == formats.end() || at + 1 == formats.end())
        return 0;
    return *(at + 1);
}

int CountClipboardFormats()
{
    take_host_text();
    return static_cast<int>(listed_formats(clipboard()).size());
}

HWND GetClipboardOwner()
{
    ClipboardState& state = clipboard();
    return window_manager().find_real(state.owner) ? state.owner : 0;
}

HWND GetOpenClipboardWindow()
{
    ClipboardState& state = clipboard();
    return state.open ? state.open_window : 0;
}

UINT RegisterClipboardFormat(LPCSTR name)
{
    if (!name || is_int_atom_pointer(name) || name[0] == '\0' || name[0] == '#')
        return 0;
    ATOM atom = GlobalAddAtom(name);
    return atom >= first_string_atom ? atom : 0;
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size)
{
    if (format < first_string_atom || !buffer || size < 1)
        return 0;
    return static_cast<int>(GlobalGetAtomName(static_cast<ATOM>(format), buffer, size));
}

void set_host_clipboard_bridge(HostClipboardBridge* bridge)
{
    ClipboardState& state = clipboard();
    state.bridge = bridge;
    if (ClipboardEntry* text = find_entry(state, CF_TEXT))
        tell_host(state, CF_TEXT, text->data);
}

void set_clipboard_object_releaser(ClipboardObjectReleaser releaser)
{
    clipboard().releaser = std::move(releaser);
}

} // namespace kv
