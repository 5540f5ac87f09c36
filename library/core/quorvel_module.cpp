// QUORVEL's module image, its load entry and WEP, and the library-wide
// state; see quorvel_module.h.
#include "library/core/quorvel_module.h"

#include "library/core/dv_edit.h"
#include "library/core/zelk_bitmap.h"
#include "library/core/zelk_dialog_class.h"
#include "library/exports.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_types.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls/edit.h"
#include "platform/user/cursor.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/user_constants.h"
#include "platform/user/window_class.h"

#include <cstring>

namespace kv::quorvel {

// The table kv_rc makes of library/quorvel.rc.
extern const ModuleResources quorvel_resources;

namespace {

// Keeps the name a class registered under, for WEP.
template <std::size_t N>
void remember_name(char (&slot)[N], const char* name)
{
    // strncpy adds no NUL when the name fills all N - 1 places, so the last element is set by
    // hand; a 32-character name just fits the 33-byte slot.
    std::strncpy(slot, name, N - 1);
    slot[N - 1] = '\0';
}

// Each failure beeps and returns before remember_name, so dialog_class stays empty and WEP has
// nothing to unregister. If the name string cannot be loaded, the cursor and the icon are not
// loaded either and both handles stay 0.
void register_dialog_window_class(QuorvelState& state)
{
    char name[class_name_bytes];
    if (LoadString(state.instance, string_dialog_class, name, sizeof(name)) == 0) {
        MessageBeep(0);
        return;
    }
    state.wait_cursor = LoadCursor(state.instance, "WAITCUR");
    state.drag_icon = LoadIcon(state.instance, "DRAG");
    WNDCLASS wnd_class {};
    wnd_class.style = CS_GLOBALCLASS;
    wnd_class.lpfnWndProc = ZELKDLGPROC;
    // The dialog manager keeps its own data in the first DLGWINDOWEXTRA bytes, so the library's
    // bytes are added to that size and do not replace it.
    wnd_class.cbWndExtra = DLGWINDOWEXTRA + zelk_dialog_extra_bytes;
    wnd_class.hInstance = state.instance;
    wnd_class.hIcon = state.drag_icon;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    wnd_class.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wnd_class.lpszClassName = name;
    if (!RegisterClass(&wnd_class)) {
        MessageBeep(0);
        return;
    }
    remember_name(state.dialog_class, name);
}

void register_bitmap_button_class(QuorvelState& state)
{
    char name[class_name_bytes];
    if (LoadString(state.instance, string_bitmap_class, name, sizeof(name)) == 0) {
        MessageBeep(0);
        return;
    }
    WNDCLASS wnd_class {};
    // Without CS_DBLCLKS a fast second click would reach the procedure as another plain
    // button-down message.
    wnd_class.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wnd_class.lpfnWndProc = ZELKBITMAPPROC;
    wnd_class.cbWndExtra = zelk_bitmap_extra_bytes;
    wnd_class.hInstance = state.instance;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    // Erasing with the null brush paints nothing, so whatever is on the screen stays until the
    // window procedure draws over it.
    wnd_class.hbrBackground = GetStockObject(NULL_BRUSH);
    wnd_class.lpszClassName = name;
    if (!RegisterClass(&wnd_class)) {
        MessageBeep(0);
        return;
    }
    remember_name(state.bitmap_class, name);
}

// DVEDIT is the system edit class with our procedure in front: every other
// attribute is the edit class's own, but its style bits are not kept.
void register_digit_edit_class(QuorvelState& state)
{
    WNDCLASS wnd_class {};
    if (!GetClassInfo(0, edit_class_name, &wnd_class)) {
        MessageBeep(0);
        return;
    }
    // The system procedure has to be saved before lpfnWndProc is overwritten two lines below;
    // afterwards this structure no longer holds it.
    state.edit_procedure = wnd_class.lpfnWndProc;
    wnd_class.style = CS_GLOBALCLASS;
    wnd_class.lpfnWndProc = ZELKEDITPROC;
    // Added to the edit class's own count, because the system procedure still expects its window
    // bytes at their usual offsets.
    wnd_class.cbWndExtra += dv_edit_extra_bytes;
    wnd_class.hInstance = state.instance;
    wnd_class.lpszClassName = dv_edit_class_name;
    if (!RegisterClass(&wnd_class)) {
        MessageBeep(0);
        return;
    }
    state.edit_class_registered = true;
}

} // namespace

QuorvelState& quorvel_state()
{
    return Desktop::current().service<QuorvelState>();
}

HINSTANCE quorvel_instance()
{
    // Unlike quorvel_state(), this may be called with no desktop running. With a desktop but no
    // loaded library, the service is created on demand and its instance is 0.
    Desktop* desktop = Desktop::current_or_null();
    return desktop ? desktop->service<QuorvelState>().instance : 0;
}

void register_quorvel_module()
{
    ModuleImage image;
    image.name = module_name;
    image.kind = ModuleKind::Library;
    image.version = 0x0100;
    image.resources = &quorvel_resources;
    image.exports = present_exports();
    image.startup = LibMain;
    image.wep = WEP;
    image.heap_bytes = heap_bytes;
    register_module(image);
}

BOOL LibMain(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR)
{
    QuorvelState& state = quorvel_state();
    // Starts from an empty state, which also releases any heap, names or user values left there.
    // If the heap setup below fails, the instance is therefore still 0.
    state = QuorvelState {};
    if (heap_size > 0) {
        // The heap stays in a local until LocalInit succeeds, so the failing return destroys it
        // and the state never holds a half-made heap. The scope refers to the heap object, not to
        // the pointer, so moving the pointer into the state before the scope ends leaves it valid.
        std::unique_ptr<LocalHeap> heap = Desktop::current().make_local_heap();
        LocalHeapScope scope(*heap);
        if (!LocalInit(data_segment, 0, heap_size))
            return FALSE;
        state.local_heap = std::move(heap);
    }
    // Must come before the registrations: they read state.instance to load strings, cursor and
    // icon, and make it the owner of their classes.
    state.instance = instance;
    // The system classes DVEDIT is made from exist before the first dialog.
    register_dialog_class();
    register_dialog_window_class(state);
    register_bitmap_button_class(state);
    register_digit_edit_class(state);
    return TRUE;
}

int WEP(int exit_type)
{
    if (exit_type == WEP_SYSTEM_EXIT)
        return 1;
    QuorvelState& state = quorvel_state();
    if (state.dialog_class[0] != '\0')
        UnregisterClass(state.dialog_class, state.instance);
    if (state.bitmap_class[0] != '\0')
        UnregisterClass(state.bitmap_class, state.instance);
    // The class is removed under the spelling the library always used; class
    // names compare without regard to case.
    if (state.edit_class_registered)
        UnregisterClass("DVedit", state.instance);
    // Comes last because the calls above still read the class names and the instance from the
    // state. The reset also frees the local heap and makes quorvel_instance() return 0 again.
    state = QuorvelState {};
    return 1;
}

WORD ZELKDLLVERSION()
{
    return 1014;
}

} // namespace kv::quorvel
