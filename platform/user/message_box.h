// Message boxes and beeps: MessageBox as a real modal box of windows,
// MessageBeep, and the two places the rest of the desktop plugs into them (the
// beep sink of the display, the observer a test's scripted user installs).
//
// A box is a popup window with a caption (a null caption reads "Error", as on
// the classic system; an empty one stays empty), owned by the owner's
// top-level window, holding a static text child, an icon child for an
// MB_ICON* style and one push button per answer of the MB_* type, left to
// right in the classic order. It runs its own message loop in the calling
// task: other tasks go on running while it waits, and the calling task's other
// windows still get their messages. The loop handles the keyboard like a
// dialog: Enter presses the button with the focus (the default button when the
// box opens; focus and the default look move together, as with push buttons
// in a dialog), Esc and the Close command give IDCANCEL when the box has a
// Cancel button and IDOK when OK is its only button and do nothing otherwise,
// Tab/Shift+Tab and the arrow keys move between the buttons, and a button's
// mnemonic letter (with or without Alt) presses it.
//
// Modality: MB_APPLMODAL disables the owner's top-level window, MB_TASKMODAL
// every top-level window of the calling task, MB_SYSTEMMODAL every top-level
// window of every task (and makes the box the system modal window). Only the
// windows the box itself disabled are enabled again afterwards, so a window
// that was disabled before stays so, and nested boxes undo only their own
// part. Afterwards the owner (or, without one, the window that was active
// before) is activated again and the focus goes back where it was. A task
// that is ended while its box is open (the desktop shutting down) undoes
// nothing: its windows go with it.
//
// The box is laid out with fixed character metrics until text measuring
// arrives with the drawing code; see message_box_layout.h.
//
// The result is the id of the pressed button; 0 when the box cannot be made,
// when it is destroyed from outside (its owner went away), or when WM_QUIT
// reaches its loop (the quit is posted again for the task's own loop). The box
// does not beep by itself: programs call MessageBeep where they want a sound.
#pragma once

#include "user_types.h"

#include <optional>
#include <string>
#include <vector>

namespace kv {

// ---- Styles and results ------------------------------------------------------
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;

inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x00F0;

inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;

inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_MODEMASK = 0x3000;

// The button ids, which are also the dialog manager's standard command ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The class of the box window itself (its children are the controls of
// message_box_controls.h). The static text child has the id 0xFFFF, the icon
// child 0xFFFE, the buttons their IDOK … IDNO.
inline constexpr const char* message_box_class = "#KVMSGBOX";
inline constexpr int message_box_text_id = 0xFFFF;
inline constexpr int message_box_icon_id = 0xFFFE;

// ---- The classic calls ---------------------------------------------------------
// Shows the box and waits for the answer (see above). Called by a running task.
// An unknown MB_* type shows an OK button; a default button number past the
// last button makes the first one the default.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// MB_OK, an MB_ICON* value or 0xFFFF (-1: the plain speaker beep). With an
// observer installed (a test's scripted user) the beep goes to it; otherwise
// to the beep sink, and without a sink nothing is heard.
void MessageBeep(UINT type);

// ---- Where beeps and boxes go ----------------------------------------------------
// What the display plugs in to make beeps heard.
class BeepSink {
public:
    virtual ~BeepSink() = default;
    virtual void beep(UINT type) = 0;
};
// Installs the desktop's beep sink (null removes it); the caller keeps it alive
// while it is installed.
void set_beep_sink(BeepSink* sink);

// One box as it was asked for.
struct MessageBoxInfo {
    HWND box = 0;
    HWND owner = 0; // as the caller passed it
    HTASK task = 0;
    std::string text;
    std::string caption; // "Error" for a null caption
    UINT style = 0;
};

// Told of every box and beep of the desktop, in order, on the thread of the
// task concerned while it holds the baton. box_shown comes when the box is on
// the screen with the focus on its default button and before its loop runs,
// so it may press a button at once; box_ended comes with the result just
// before MessageBox returns (not when the task is terminated meanwhile).
class InteractionObserver {
public:
    virtual ~InteractionObserver() = default;
    virtual void box_shown(const MessageBoxInfo& info) = 0;
    virtual void box_ended(HWND box, int result) = 0;
    virtual void beep_heard(HTASK task, UINT type) = 0;
};
// Installs the desktop's one observer (null removes it); the caller keeps it
// alive while it is installed.
void set_interaction_observer(InteractionObserver* observer);
InteractionObserver* interaction_observer();

// ---- Boxes that are open now ---------------------------------------------------
// Every box whose loop is running, in the order they were opened.
std::vector<HWND> open_message_boxes();
// What an open box was asked for; nullopt for anything else.
std::optional<MessageBoxInfo> message_box_info(HWND box);
// The button ids of an open box, left to right; empty for anything else.
std::vector<int> message_box_buttons(HWND box);
// The button window of an open box with that id; 0 when it has none.
HWND message_box_button(HWND box, int id);
// The id of an open box's default button (what Enter presses when the box
// opens), and what Esc gives (0 when Esc does nothing); 0 for anything else.
int message_box_default_button(HWND box);
int message_box_cancel_result(HWND box);

// Presses a button of an open box the way a person would: a click at the
// button's centre through the input path, when the button is what lies there;
// when something covers it, its BN_CLICKED command is posted to the box
// instead. Either way the answer runs through the box's own code when its
// task next reads its queue. Callable by the driver or a task; FALSE when box
// is not an open box or has no button of that id.
BOOL press_message_box_button(HWND box, int id);

} // namespace kv
