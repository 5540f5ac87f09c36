// The numbers Program Manager's resource script and its code share: menu
// commands, control ids and string ids. The script reads the #define lines.
#pragma once

// ---- Menus and accelerators -----------------------------------------------------
#define IDM_OPEN 101
#define IDM_NEXTGROUP 102
#define IDM_EXIT 103
// The Window menu's items: one per group, in the window's order.
#define IDM_WINDOW_FIRST 200
#define IDM_WINDOW_LAST 239

// ---- The groups' child windows: a header and a list per group ----------------------
#define IDC_GROUP_HEADER_FIRST 1000
#define IDC_GROUP_LIST_FIRST 2000

// ---- Strings -----------------------------------------------------------------------------
#define IDS_CAPTION 1
#define IDS_BAD_GROUP 2
// The loader's error texts: IDS_LOADER_FIRST + the WinExec result, and one text
// for every result without its own.
#define IDS_LOADER_FIRST 300
#define IDS_LOADER_OTHER 340
