// WINHELP: the desktop's help viewer, the program behind WinHelp (help.h).
//
// The viewer is one top-level window of the class help_viewer_class, caption
// "Help - FILE.HLP", with a menu (File: Exit; Topic: Index, Back; Help: Using
// Help), an Index and a Back button, the topic's title, and the topic's text
// in a read-only multi-line edit with a vertical scroll bar. Index shows the
// file's index topic (HELP_SETINDEX's, else the file's .index, else its first
// topic); Back goes to the topic shown before, through every topic shown since
// the file was opened, and is grayed when there is none. Alt+I and Alt+B are
// their keys. The help file format is help_file.h's (README.md).
//
// One viewer for the desktop: a second start activates the first one's window
// and ends.
//
// The command line. "/W" is what WinHelp starts the viewer with: the window is
// made hidden and waits for WinHelp's first request, so it appears showing
// that topic (or not at all, when the request fails). Anything else is a help
// file name (relative to the viewer's current directory) whose index topic is
// shown; an empty command line shows the built-in topic on using help.
//
// What the user is told (message boxes captioned "Help", with the exclamation
// icon, owned by the viewer):
//   "Cannot find the help file NAME.HLP."       no such file or directory
//   "Cannot read the help file NAME.HLP."       any other DOS error reading it
//   "The help file NAME.HLP is too large."      past help_max_file_bytes
//   "The help file NAME.HLP is damaged.\n\nline 7: unknown directive .topics"
//                                               the parser's error
//   "Help topic does not exist."                HELP_CONTEXT or HELP_SETINDEX
//                                               of a context the file lacks
//   "There is no help topic for \"word\"."      HELP_KEY/HELP_MULTIKEY found none
// After a file fails, the viewer keeps showing what it showed; when it had
// shown nothing yet, it closes. After an unknown context it shows the index
// topic, so the user lands somewhere useful.
#pragma once

namespace kv {

// Registers the WINHELP program module with the living desktop; a second call
// does nothing.
void register_shell_programs_winhelp();

} // namespace kv
