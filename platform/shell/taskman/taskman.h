// TASKMAN: the Task List, a dialog titled "Task List" that lists the desktop's
// programs and switches between them or ends them.
//
// The list holds the caption of every visible top-level window that has a
// caption and no owner (the main windows of the tasks; their dialogs and
// message boxes are owned and stay out), topmost first, the Task List itself
// left out; the first is selected. The buttons, as classic had them:
//   Switch To  (or a double click, or Enter) restores the chosen window when
//              it is minimised, brings it to the top and activates it
//   End Task   posts WM_CLOSE to the chosen window, so its program asks what
//              it asks before it ends
//   Cancel     (or Esc, or closing the dialog with WM_CLOSE)
// and each of them ends the Task List. A window that went away while the list
// was open is left alone. With no window to list, Switch To and End Task are
// grayed.
//
// One Task List for the desktop: a second start activates the first and ends.
#pragma once

namespace kv {

// Registers the TASKMAN program module with the living desktop; a second call
// does nothing.
void register_shell_programs_taskman();

} // namespace kv
