// Temporary file names; see temp_file.h.
#include "temp_file.h"

#include "dos_names.h"
#include "drive_table.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace kv {

namespace {

// Where the file goes, as a qualified directory ("C:\TEMP", "D:\").
std::optional<std::string> temp_directory(BYTE drive_letter)
{
    // The low seven bits hold the letter. A forced drive goes straight to its root without looking
    // at TEMP, and a value that is no letter is the one case that yields no directory.
    if (drive_letter & TF_FORCEDRIVE) {
        char letter = static_cast<char>(drive_letter & 0x7F);
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z')
            return std::nullopt;
        return std::string(1, letter) + ":\\";
    }
    int drive = dos::temp_drive();
    std::string root = std::string(1, dos::drive_letter(drive)) + ":\\";
    std::string temp = dos::DosCaller::current().environment_value("TEMP");
    if (temp.empty())
        return root;
    auto name = dos::qualify_name(temp);
    // TEMP is honoured only when it lies on the chosen temp drive and, as checked below, is an
    // existing directory. Otherwise the drive's root serves.
    if (name.is_error() || name.value().drive != drive || name.value().has_wildcards)
        return root;
    // A root already ends in a backslash, so it must not reach the last line, which adds one.
    if (name.value().is_root())
        return root;
    dos::Drive* mapped = dos::drive_table().drive(drive);
    auto info = mapped ? mapped->stat(name.value().path) : ErrorOr<dos::DirEntryInfo>(Error::from_message("not mapped"));
    if (info.is_error() || !(info.value().attributes & dos::attr_directory))
        return root;
    return name.value().full() + "\\";
}

ErrorOr<dos::QualifiedName> temp_name(const std::string& directory, const std::string& stem, UINT unique)
{
    // Four hex digits and the terminator. With the stem "~abc", the number 0x2F gives
    // "~abc002F.TMP", which just fills an 8.3 name.
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unique));
    return dos::qualify_name(directory + stem + digits + ".TMP");
}

void copy_out(const dos::QualifiedName& name, LPSTR out)
{
    // 144 bytes is what the classic call asked callers to provide.
    std::string text = oem_to_ansi(name.full());
    // 143 characters and the terminator make up the 144 bytes.
    std::size_t count = std::min<std::size_t>(text.size(), 143);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

} // namespace

int GetTempFileName(BYTE drive_letter, LPCSTR prefix, UINT unique, LPSTR temp_file_name)
{
    if (!temp_file_name)
        return 0;
    auto directory = temp_directory(drive_letter);
    if (!directory)
        return 0;
    std::string stem = "~" + ansi_to_oem(std::string_view(prefix ? prefix : "").substr(0, 3));

    // A number from the caller only composes the name: no file is created and none is looked for.
    if (unique != 0) {
        auto name = temp_name(*directory, stem, unique);
        if (name.is_error())
            return 0;
        copy_out(name.value(), temp_file_name);
        return unique;
    }

    // The clock makes two desktops (or two runs) unlikely to start at one number.
    UINT number = LOWORD(Desktop::current().clock().now_ms() ^ Desktop::current().clock().time_of_day_ms());
    for (unsigned tries = 0; tries < 0xFFFF; ++tries, ++number) {
        // Zero is skipped because as a return value it means failure.
        if (number == 0)
            number = 1;
        auto name = temp_name(*directory, stem, number);
        if (name.is_error())
            return 0;
        dos::Drive* drive = dos::drive_table().drive(name.value().drive);
        if (!drive)
            return 0;
        auto existing = drive->stat(name.value().path);
        if (!existing.is_error())
            continue;
        // Only "file not found" shows a free name. Another error, such as a missing path, ends the
        // search.
        if (existing.error().dos_code() != Error::FileNotFound)
            return 0;
        // Creating the empty file reserves the name, so a later call finds it taken and moves to
        // the next number. The caller's buffer is written only once this has succeeded.
        auto file = drive->create(name.value().path, 0);
        if (file.is_error() || file.value()->close().is_error())
            return 0;
        copy_out(name.value(), temp_file_name);
        return number;
    }
    return 0;
}

// The argument is ignored; the answer is the same drive that temp_directory starts from.
BYTE GetTempDrive(char)
{
    return static_cast<BYTE>(dos::drive_letter(dos::temp_drive()));
}

} // namespace kv
