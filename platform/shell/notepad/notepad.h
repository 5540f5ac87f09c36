// NOTEPAD: the desktop's text editor, the program behind "notepad.exe ^.txt"
// and the suite's read-me files.
//
// The window: caption "Notepad - NAME.TXT" ("Notepad - (Untitled)" for a new
// text), a menu File (New, Open..., Save, Save As..., Exit) and Edit (Undo,
// Cut, Copy, Paste, Delete, Select All), and a multi-line edit control
// (WS_VSCROLL, ES_AUTOVSCROLL; without ES_AUTOHSCROLL, so long lines wrap at
// the window's edge) filling the client area, holding at most 65 535
// characters, what the control can. Edit items are grayed when they would do
// nothing (Undo without a change to undo, Cut/Copy/Delete without a selection,
// Paste without text on the clipboard); Alt+Backspace is Undo, the other keys
// are the edit control's own.
//
// The command line names the file to open, relative to the task's current
// drive and directory (blanks around it are dropped); an empty one starts a
// new text. Files are read and written as notepad_file.h says (CR LF lines).
// Open and Save As ask for the name in a small dialog (file_name_dialog.h).
//
// What the user is told (message boxes captioned "Notepad"):
//   "Cannot find the file NAME.TXT.\n\nDo you want to create a new file?"
//        Yes/No, for a command line naming a missing file: Yes starts an
//        empty text under that name (written by Save), No an untitled one
//   "Cannot find the file NAME.TXT."           Open of a missing file
//   "Cannot open the file NAME.TXT."           any other failure to read
//   "The file NAME.TXT is too large for Notepad.\n\nUse another editor to edit the file."
//   "NAME is not a valid file name."           a name DOS cannot take
//   "Cannot write the file NAME.TXT."          creating or writing failed
//   "There is not enough room on the disk to save NAME.TXT."
//   "The text in NAME.TXT has changed.\n\nSave changes?"
//        Yes/No/Cancel, before New, Open, Exit, closing the window and the
//        end of the session, when the text changed since it was opened or
//        saved: Yes saves (and goes on only when that worked), No goes on
//        without saving, Cancel stays. "(Untitled)" stands for a new text.
// A failed save keeps the text and its changed mark, so nothing is lost.
#pragma once

namespace kv {

// Registers the NOTEPAD program module with the living desktop; a second call
// does nothing.
void register_shell_programs_notepad();

} // namespace kv
