// The disk engine's numbered texts: string 220 (the caption "Quorvel DLL"),
// 221 and 230–241 of the library's string table.
//
// The library's string table does not exist as a resource yet; until it does,
// the texts sit in one C++ table behind LoadEngineString, which behaves as
// LoadString does for the library's own module. When the real string table
// arrives only the body of LoadEngineString changes.
#pragma once

#include "platform/kernel/types.h"

namespace kv::disk {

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

// As LoadString: copies string `number` into buffer (at most buffer_bytes − 1
// characters and a NUL) and returns the characters copied; 0 when the table
// has no such string (buffer then holds "" when buffer_bytes > 0).
int LoadEngineString(UINT number, LPSTR buffer, int buffer_bytes);

} // namespace kv::disk
