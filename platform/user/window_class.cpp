// Window classes: registration, lookup, class words and the system classes;
// see window_class.h.
#include "window_class.h"

#include "user_constants.h"
#include "window_manager.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/module.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// The classic limit on extra bytes a class or window may ask for.
constexpr int max_extra_bytes = 40;

// Turns either form a class name can take, text or an atom packed into the pointer, into text.
// Null and an atom with no name both give an empty string, which make_class refuses, so callers
// need no separate error path.
std::string class_name_text(LPCSTR name)
{
    if (!name)
        return {};
    // Tested before the pointer is read as text: an atom in pointer form is a small number, not an
    // address.
    if (is_int_atom_pointer(name)) {
        // A class named by its atom, as GCW_ATOM hands it out.
        std::optional<std::string> text = Desktop::current().global_atoms().name_of(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name)));
        return text.value_or(std::string {});
    }
    return name;
}

// Builds the class without entering it in the manager's list; add_class does that once this
// succeeds. The result owns its strings, so the caller's WNDCLASS and the names it points to may
// go away after registration.
[[nodiscard]] ErrorOr<std::shared_ptr<WindowClass>> make_class(const WNDCLASS& info, WindowClass::Scope scope, std::string module)
{
    std::string name = class_name_text(info.lpszClassName);
    if (name.empty() || !info.lpfnWndProc)
        return Error::from_message("a class needs a name and a window procedure");
    // Both limits are inclusive: 0 and 40 pass, -1 and 41 fail. Rejecting negatives here also
    // keeps the conversion to size_t for the extra bytes from becoming a huge size.
    if (info.cbClsExtra < 0 || info.cbClsExtra > max_extra_bytes || info.cbWndExtra < 0 || info.cbWndExtra > max_extra_bytes)
        return Error::from_message("class or window extra bytes out of range");
    // Taken only after the other checks have passed, so a refused class leaves no atom behind.
    // UnregisterClass gives it back.
    ATOM atom = TRY(Desktop::current().global_atoms().add(name));

    auto c = std::make_shared<WindowClass>();
    c->scope = scope;
    c->module = std::move(module);
    c->name = std::move(name);
    c->atom = atom;
    // Copies the caller's name pointers too, so nothing should read names through info;
    // point_names_at_copies replaces them before a WNDCLASS is handed out.
    c->info = info;
    // The menu ends up in menu_id or in menu_name, not both, and with neither set the class has no
    // menu.
    if (info.lpszMenuName && is_int_resource(info.lpszMenuName))
        c->menu_id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(info.lpszMenuName));
    else if (info.lpszMenuName)
        c->menu_name = info.lpszMenuName;
    c->extra.assign(static_cast<std::size_t>(info.cbClsExtra), 0);
    return c;
}

// Fills out with the class's current fields, including changes made through SetClassWord and
// SetClassLong. The name pointers lead into c's own strings, so they hold only while the class
// lives and those strings stay unchanged.
void point_names_at_copies(WindowClass& c, WNDCLASS& out)
{
    out = c.info;
    out.lpszClassName = c.name.c_str();
    if (c.menu_id)
        out.lpszMenuName = MAKEINTRESOURCE(c.menu_id);
    else if (!c.menu_name.empty())
        out.lpszMenuName = c.menu_name.c_str();
    else
        out.lpszMenuName = nullptr;
}

// Common path of RegisterClass and register_system_class. Returns 0 for a duplicate as well as for
// a class make_class refuses.
ATOM add_class(const WNDCLASS& info, WindowClass::Scope scope, std::string module)
{
    WindowManager& manager = window_manager();
    std::string name = class_name_text(info.lpszClassName);
    // Names clash only within one scope, and for application classes only within one module: two
    // programs may each have a "Main", and an application may reuse a system class's name. The
    // check comes before make_class, so a duplicate adds no atom, and before module is moved from.
    bool taken = std::any_of(manager.classes.begin(), manager.classes.end(), [&](const auto& c) {
        if (compare_ansi_case_insensitive(c->name, name) != 0 || c->scope != scope)
            return false;
        return scope != WindowClass::Scope::Application || c->module == module;
    });
    if (taken)
        return 0;
    ErrorOr<std::shared_ptr<WindowClass>> made = make_class(info, scope, std::move(module));
    if (made.is_error())
        return 0;
    manager.classes.push_back(made.value());
    return made.value()->atom;
}

// The class is shared by its windows, so a word or long set through one window is seen through the
// others. Null when the handle finds no window.
std::shared_ptr<WindowClass> class_of_window(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    return w ? w->window_class : nullptr;
}

} // namespace

ATOM RegisterClass(const WNDCLASS* wnd_class)
{
    if (!wnd_class)
        return 0;
    Task& task = running_task();
    window_manager().note_task_thread(task);
    // The style flag alone picks the scope; the module is recorded for global classes too.
    WindowClass::Scope scope = (wnd_class->style & CS_GLOBALCLASS) ? WindowClass::Scope::Global : WindowClass::Scope::Application;
    // A library registers its classes for itself, whichever task loaded it:
    // they stay until the library takes them away, not until that task ends.
    std::string module = ansi_upper(task.module_name());
    const ModuleRegistry::LoadedModule* owner = Desktop::current().service<ModuleRegistry>().find_module(wnd_class->hInstance);
    if (wnd_class->hInstance != 0 && owner && owner->image->kind == ModuleKind::Library)
        module = owner->image->name;
    return add_class(*wnd_class, scope, std::move(module));
}

ATOM register_system_class(const WNDCLASS& wnd_class)
{
    return add_class(wnd_class, WindowClass::Scope::System, {});
}

// Lookup uses the calling task; the instance argument plays no part.
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE)
{
    WindowManager& manager = window_manager();
    std::string name = class_name_text(class_name);
    Task* task = Desktop::current().current_task();
    std::shared_ptr<WindowClass> found = manager.find_class(name, task);
    if (!found || found->scope == WindowClass::Scope::System || found->window_count > 0)
        return FALSE;
    // An application class can be removed only by a task of the module that registered it, so with
    // no current task it stays.
    if (found->scope == WindowClass::Scope::Application && (!task || found->module != ansi_upper(task->module_name())))
        return FALSE;
    // The flag tells remaining holders of the shared pointer that the class has left the list. The
    // local found keeps the object alive after the erase, so its atom can still be read.
    found->registered = false;
    std::erase(manager.classes, found);
    (void)Desktop::current().global_atoms().remove(found->atom);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR class_name, WNDCLASS* wnd_class)
{
    if (!wnd_class)
        return FALSE;
    WindowManager& manager = window_manager();
    std::string name = class_name_text(class_name);
    std::shared_ptr<WindowClass> found;
    if (instance == 0) {
        // No early exit is needed: add_class admits only one system class of a name, so at most
        // one entry matches.
        for (const auto& c : manager.classes) {
            if (c->scope == WindowClass::Scope::System && compare_ansi_case_insensitive(c->name, name) == 0)
                found = c;
        }
    } else {
        found = manager.find_class(name, Desktop::current().current_task());
    }
    if (!found)
        return FALSE;
    point_names_at_copies(*found, *wnd_class);
    return TRUE;
}

int GetClassName(HWND window, LPSTR buffer, int size)
{
    std::shared_ptr<WindowClass> c = class_of_window(window);
    if (!c || !buffer || size <= 0)
        return 0;
    // One byte is kept for the terminator: "BUTTON" with size 5 copies "BUTT" and returns 4. The
    // size check above keeps size - 1 from going negative.
    std::size_t count = std::min(c->name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, c->name.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

WORD GetClassWord(HWND window, int index)
{
    std::shared_ptr<WindowClass> c = class_of_window(window);
    if (!c)
        return 0;
    if (index >= 0) {
        // The whole word must fit: with 4 extra bytes, index 2 is the last valid one, since 3 + 2
        // exceeds 4. Odd offsets are allowed.
        if (static_cast<std::size_t>(index) + 2 > c->extra.size())
            return 0;
        // Low byte first, matching SetClassWord: bytes 0x34, 0x12 read as 0x1234.
        return static_cast<WORD>(c->extra[index] | (c->extra[index + 1] << 8));
    }
    switch (index) {
    case GCW_HBRBACKGROUND:
        return c->info.hbrBackground;
    case GCW_HCURSOR:
        return c->info.hCursor;
    case GCW_HICON:
        return c->info.hIcon;
    case GCW_HMODULE:
        return c->info.hInstance;
    case GCW_CBWNDEXTRA:
        return static_cast<WORD>(c->info.cbWndExtra);
    case GCW_CBCLSEXTRA:
        return static_cast<WORD>(c->info.cbClsExtra);
    case GCW_STYLE:
        return c->info.style;
    case GCW_ATOM:
        return c->atom;
    default:
        return 0;
    }
}

WORD SetClassWord(HWND window, int index, WORD value)
{
    std::shared_ptr<WindowClass> c = class_of_window(window);
    if (!c)
        return 0;
    // Read before anything is written, since both branches below return the old value.
    WORD previous = GetClassWord(window, index);
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + 2 > c->extra.size())
            return 0;
        c->extra[index] = LOBYTE(value);
        c->extra[index + 1] = HIBYTE(value);
        return previous;
    }
    switch (index) {
    case GCW_HBRBACKGROUND:
        c->info.hbrBackground = value;
        break;
    case GCW_HCURSOR:
        c->info.hCursor = value;
        break;
    case GCW_HICON:
        c->info.hIcon = value;
        break;
    case GCW_HMODULE:
        c->info.hInstance = value;
        break;
    case GCW_STYLE:
        // CS_GLOBALCLASS says where the class was registered; it cannot move.
        c->info.style = static_cast<UINT>((value & ~CS_GLOBALCLASS) | (c->info.style & CS_GLOBALCLASS));
        break;
    default:
        // The extra byte counts and the atom are fixed at registration.
        return 0;
    }
    return previous;
}

LONG GetClassLong(HWND window, int index)
{
    std::shared_ptr<WindowClass> c = class_of_window(window);
    if (!c)
        return 0;
    if (index >= 0) {
        // Four bytes must fit, so a class with the full 40 extra bytes has its last long at index
        // 36.
        if (static_cast<std::size_t>(index) + 4 > c->extra.size())
            return 0;
        // Each byte is widened to DWORD before shifting, so a top byte of 0x80 or more does not
        // shift into a signed int's sign bit.
        return static_cast<LONG>(static_cast<DWORD>(c->extra[index]) | (static_cast<DWORD>(c->extra[index + 1]) << 8)
            | (static_cast<DWORD>(c->extra[index + 2]) << 16) | (static_cast<DWORD>(c->extra[index + 3]) << 24));
    }
    switch (index) {
    case GCL_WNDPROC:
        return window_manager().procedure_to_long(c->info.lpfnWndProc);
    case GCL_MENUNAME:
        // A menu named by number travels as that number; a text name has no
        // 32-bit form on this host, so it reads as 0.
        return c->menu_id;
    default:
        // The word is zero-extended: 0x8000 comes back as 32768, not as a negative number.
        return static_cast<LONG>(GetClassWord(window, index));
    }
}

LONG SetClassLong(HWND window, int index, LONG value)
{
    std::shared_ptr<WindowClass> c = class_of_window(window);
    if (!c)
        return 0;
    LONG previous = GetClassLong(window, index);
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + 4 > c->extra.size())
            return 0;
        // Stores the low byte first: 0x11223344 becomes 44 33 22 11, the order GetClassLong
        // reassembles.
        for (int i = 0; i < 4; ++i)
            c->extra[index + i] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
        return previous;
    }
    switch (index) {
    case GCL_WNDPROC:
        // A value that maps to no procedure leaves the class as it was and returns 0.
        if (WNDPROC procedure = window_manager().procedure_from_long(value))
            c->info.lpfnWndProc = procedure;
        else
            return 0;
        return previous;
    case GCL_MENUNAME:
        // Only a numbered menu can be set here. The text name is cleared so the two forms never
        // coexist, and a value whose low word is 0 leaves the class without a menu.
        c->menu_id = LOWORD(value);
        c->menu_name.clear();
        return previous;
    default:
        // The remaining indexes are word-sized: the high half of value is dropped, and an index
        // SetClassWord refuses gives 0.
        return static_cast<LONG>(SetClassWord(window, index, LOWORD(value)));
    }
}

} // namespace kv
