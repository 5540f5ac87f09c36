// The ids NOTEPAD's resource script and its code share (kv_rc reads the
// #define lines of this header).
#pragma once

#define IDM_NOTEPAD_NEW 101
#define IDM_NOTEPAD_OPEN 102
#define IDM_NOTEPAD_SAVE 103
#define IDM_NOTEPAD_SAVEAS 104
#define IDM_NOTEPAD_EXIT 105

#define IDM_NOTEPAD_UNDO 201
#define IDM_NOTEPAD_CUT 202
#define IDM_NOTEPAD_COPY 203
#define IDM_NOTEPAD_PASTE 204
#define IDM_NOTEPAD_DELETE 205
#define IDM_NOTEPAD_SELECTALL 206

#define IDC_NOTEPAD_FILENAME 301
