// The ids of sample.rc, shared by the script and the tests that look its
// resources up. Only the #define lines matter to the resource compiler; the
// C++ below them is skipped.
#pragma once

#define IDD_ABOUT 100
#define IDM_MAIN 200
#define IDM_OPEN 201
#define IDM_SAVE (IDM_OPEN + 1)
#define IDM_EXIT 0x00CB
#define IDM_HELP_INDEX 210
#define IDC_NAME 301
#define IDC_FILES 302
#define IDC_CASE 303
#define IDS_TITLE 1
#define IDS_GREETING 2
#define IDS_EXACT 3
#define IDB_CHECKS 400
#define IDI_SAMPLE 401

/* #define IDS_COMMENTED_OUT 99 is inside a comment and does not count. */
#define SAMPLE_VERSION_TEXT "1.0" // not a number: skipped
#define SAMPLE_MAX(a, b) ((a) > (b) ? (a) : (b))

namespace sample {
inline constexpr int not_for_the_compiler = 7;
}
