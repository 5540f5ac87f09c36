// PROGMAN's entry and registration; see progman_module.h.
#include "progman_module.h"

#include "progman_ids.h"
#include "progman_window.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/wsprintf.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/focus.h"
#include "platform/user/menus/accelerator.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <string>
#include <vector>

namespace kv {

namespace progman {

// Builds the module image the loader starts, with these resources and PROGMANMAIN as its entry.
// The entry either hands over to the window of a running instance or fills the task's
// ProgramManager: first the instance, then the window and the service atom, then the store, whose
// groups rebuild_groups turns into child windows. The window procedure works on that same state,
// and the order matters to it: it treats messages as its own only once manager.window is set. Load
// problems are collected before the window is shown and reported afterwards.
extern const ModuleResources progman_resources;

namespace {

// A second instance hands over to the first.
int show_running_instance()
{
    HWND running = FindWindow(progman_class_name, nullptr);
    if (running) {
        if (IsIconic(running))
            ShowWindow(running, SW_RESTORE);
        SetActiveWindow(running);
    }
    return 0;
}

void report_load_problems(const ProgramManager& manager, const std::vector<GroupStore::LoadProblem>& problems)
{
    char format[256] = {};
    char caption[64] = {};
    LoadString(manager.instance, IDS_BAD_GROUP, format, sizeof format);
    LoadString(manager.instance, IDS_CAPTION, caption, sizeof caption);
    for (const GroupStore::LoadProblem& problem : problems) {
        // wsprintf cuts what does not fit its 1024 bytes.
        char text[wsprintf_buffer_bytes] = {};
        // The format string has to take two strings, the file first and then the reason.
        wsprintf(text, format, problem.file.c_str(), problem.reason.c_str());
        MessageBox(manager.window, text, caption, MB_OK | MB_ICONEXCLAMATION);
    }
}

} // namespace

int PROGMANMAIN(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    if (previous)
        return show_running_instance();
    register_static_class();
    register_list_box_class();
    if (!register_progman_class(instance))
        return 1;

    ProgramManager& manager = program_manager();
    manager.instance = instance;
    char caption[64] = {};
    LoadString(instance, IDS_CAPTION, caption, sizeof caption);
    HWND window = CreateWindow(progman_class_name, caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0,
        0, instance, nullptr);
    if (!window)
        return 1;
    manager.window = window;
    manager.service = GlobalAddAtom("PROGMAN");

    std::vector<GroupStore::LoadProblem> problems = manager.store.load();
    rebuild_groups(manager);
    ShowWindow(window, show);
    UpdateWindow(window);
    // Comes after the window is shown and updated, so that the boxes have a visible owner. The
    // list is a local one and stays as loaded, whatever happens to the store meanwhile.
    report_load_problems(manager, problems);

    HACCEL keys = LoadAccelerators(instance, "PROGMAN");
    MSG msg {};
    while (GetMessage(&msg, 0, 0, 0)) {
        // The window is already gone between WM_DESTROY and the arrival of WM_QUIT, so its handle
        // is tested first. A key that was translated has become a command and must not be
        // dispatched as well.
        if (IsWindow(manager.window) && TranslateAccelerator(manager.window, keys, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    GlobalDeleteAtom(manager.service);
    manager.service = 0;
    return static_cast<int>(msg.wParam);
}

} // namespace progman

void register_progman_module()
{
    ModuleImage image;
    image.name = progman_module_name;
    image.kind = ModuleKind::Program;
    image.version = 0x0100;
    image.resources = &progman::progman_resources;
    image.entry = progman::PROGMANMAIN;
    register_module(image);
}

} // namespace kv
