// The desktop's built-in demonstration: boots a desktop in a scratch Windows
// directory and lets a few tasks use the kernel the way the suite's programs
// do, printing what happens. It is what `kvdesktop --demo` runs until the
// programs themselves can be shown.
#pragma once

#include <ostream>

namespace kv {

// Runs the demonstration, writing its transcript to out; returns 0 when every
// step gave the expected result, 1 otherwise.
int run_kernel_demo(std::ostream& out);

} // namespace kv
