// EngineMessage: how every numbered message of the disk engine is shown.
//
// The text is string `string_number` of the library's string table
// (library/quorvel.rc, loaded with LoadString from the library's instance,
// so the library must be loaded), formatted with the arguments in the manner of wvsprintf (%s a char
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

// The engine's string numbers.
inline constexpr UINT string_caption = 220; // "Quorvel DLL"
inline constexpr UINT string_no_message_string = 221;
inline constexpr UINT string_not_valid_path = 230;
inline constexpr UINT string_cannot_allocate = 231;
inline constexpr UINT string_no_string_resource = 232;
inline constexpr UINT string_cannot_reallocate = 233;
inline constexpr UINT string_too_long = 234;
inline constexpr UINT string_file_exists = 235;
inline constexpr UINT string_cannot_create = 236;
inline constexpr UINT string_cannot_create_short_write = 237;
inline constexpr UINT string_no_disk_space = 238;
inline constexpr UINT string_cannot_undelete = 239;
inline constexpr UINT string_bad_cluster = 240;
inline constexpr UINT string_directory_too_big = 241;

void EngineMessage(unsigned string_number, ...);

} // namespace kv::disk
