// NOTEPAD's files: the text of a file as the edit control holds it and back,
// read and written through the DOS file calls of the running task.
//
// Names are ANSI, as the user types them, and are qualified the way OpenFile
// qualifies (against the task's current drive and directory, upper case, 8.3);
// what NOTEPAD keeps and shows is that qualified name.
//
// Reading. Line ends become CR LF whatever the file used (LF alone, CR alone),
// since the edit control breaks lines only at CR LF; a NUL byte, which would
// end the control's text there and lose the rest, becomes a blank. A file
// whose text would pass what the edit control holds (notepad_max_text_chars)
// is too large and is not read at all.
//
// Writing. The text is written as it is (the edit control's CR LF lines) into
// the file, created or emptied first. A short write (the disk is full) is
// DiskFull; the file then holds what fitted, and the caller keeps the text
// marked as changed so that nothing is lost from the window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv::notepad {

// What the edit control holds (edit_max_text_length).
inline constexpr std::size_t notepad_max_text_chars = 65535;

enum class FileOutcome {
    Done,
    NotFound, // no such file, or its directory is missing
    TooLarge,
    Unreadable, // any other failure to open or read
    Unwritable, // creating or writing failed (read-only, sharing, write protect …)
    DiskFull,
};

struct ReadText {
    FileOutcome outcome = FileOutcome::Done;
    std::string text; // the edit control's form, when Done
};

// The qualified ANSI name, or nullopt when it is no valid DOS name.
[[nodiscard]] std::optional<std::string> qualify_file_name(std::string_view ansi_name);
// "README.TXT" of "C:\DOCS\README.TXT".
[[nodiscard]] std::string file_name_part(std::string_view path);

// A file's bytes in the edit control's form (see above).
[[nodiscard]] std::string edit_text_from_file(std::string_view bytes);

[[nodiscard]] ReadText read_text_file(const std::string& qualified_name);
[[nodiscard]] FileOutcome write_text_file(const std::string& qualified_name, std::string_view text);

} // namespace kv::notepad
