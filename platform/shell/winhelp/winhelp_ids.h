// The ids WINHELP's resource script and its code share (kv_rc reads the
// #define lines of this header).
#pragma once

#define IDM_WINHELP_EXIT 201
#define IDM_WINHELP_USING_HELP 202
#define IDM_WINHELP_INDEX 203
#define IDM_WINHELP_BACK 204
