// The ids TASKMAN's resource script and its code share (kv_rc reads the
// #define lines of this header).
#pragma once

#define IDC_TASKMAN_LIST 101
#define IDC_TASKMAN_SWITCH 102
#define IDC_TASKMAN_END 103
