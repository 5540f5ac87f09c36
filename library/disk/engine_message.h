// EngineMessage: how every numbered message of the disk engine is shown.
//
// The text is string `string_number` of the library (engine_strings.h),
// formatted with the arguments in the manner of wvsprintf (%s a char
// pointer, %c and %d an int), shown without owner under the caption string
// 220 "Quorvel DLL", task-modal, exclamation icon, OK. When the 768-byte work
// block, the caption or both the message and string 221 cannot be had, the
// plain "Low on memory." box is shown instead (no owner, the system's default
// caption, system-modal, stop icon).
//
// MessageBox needs a running task: call from a task's thread.
#pragma once

#include "platform/kernel/types.h"

namespace kv::disk {

void EngineMessage(unsigned string_number, ...);

} // namespace kv::disk
