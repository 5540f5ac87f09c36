// The program stub format's writer and reader; see program_stub.h.
#include "program_stub.h"

#include "module.h"

#include <cassert>
#include <cstdio>

namespace kv {

namespace {

// Turns a module name and version into stub bytes and takes such bytes apart again. The writer
// appends the fields in order, so their places follow from the lengths before them, while the
// reader picks them out by these offsets; a layout change has to be made on both sides. The reader
// settles size and signature first, because the reads at fixed offsets rely on them, and fills a
// ProgramStub once every check has passed.
constexpr std::size_t name_offset = 8;
constexpr std::size_t name_bytes = 8;
constexpr std::size_t version_offset = 16;
constexpr std::size_t note_length_offset = 18;

WORD le16_at(std::string_view bytes, std::size_t offset)
{
    // The BYTE casts stop a char of 0x80 or above from sign-extending over the other half: bytes
    // 02 01 give 0x0102.
    return static_cast<WORD>(static_cast<BYTE>(bytes[offset]) | (static_cast<BYTE>(bytes[offset + 1]) << 8));
}

void put_le16(std::string& bytes, WORD value)
{
    bytes.push_back(static_cast<char>(LOBYTE(value)));
    bytes.push_back(static_cast<char>(HIBYTE(value)));
}

bool printable_note(std::string_view note)
{
    if (note.size() < 2 || note.substr(note.size() - 2) != "\r\n")
        return false;
    for (char c : note.substr(0, note.size() - 2)) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, they fail the second.
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

std::string make_program_stub(std::string_view module, WORD version)
{
    std::string name;
    for (char c : module)
        name.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c);
    assert(is_valid_module_name(name) && "a stub names a valid module");

    // With an eight-character name and 255.255 as the version the line takes 54 characters and a
    // NUL, so it is not cut.
    char note[80];
    std::snprintf(note, sizeof note, "This file names the desktop module %s %u.%02u.\r\n", name.c_str(), HIBYTE(version), LOBYTE(version));
    std::string_view note_text(note);

    std::string bytes(program_stub_signature);
    bytes += name;
    // Relies on a name of at most eight characters, since a longer one would wrap the unsigned
    // count.
    bytes.append(name_bytes - name.size(), '\0');
    put_le16(bytes, version);
    put_le16(bytes, static_cast<WORD>(note_text.size()));
    bytes += note_text;
    return bytes;
}

ErrorOr<ProgramStub> read_program_stub(std::string_view bytes)
{
    if (bytes.size() < program_stub_header_bytes || bytes.substr(0, program_stub_signature.size()) != program_stub_signature)
        return Error::from_message("no program stub signature");

    std::string_view name_field = bytes.substr(name_offset, name_bytes);
    // A name filling all eight bytes has no NUL; find then gives npos and substr takes the whole
    // field.
    std::string_view name = name_field.substr(0, name_field.find('\0'));
    // Padding is NUL bytes only, so no two stubs name one module differently.
    if (name_field.find_first_not_of('\0', name.size()) != std::string_view::npos)
        return Error::from_message("the module name is not padded with NUL bytes");
    if (!is_valid_module_name(name))
        return Error::from_message("\"" + std::string(name) + "\" is not a module name");

    std::size_t note_bytes = le16_at(bytes, note_length_offset);
    if (note_bytes < program_stub_min_note_bytes || note_bytes > program_stub_max_note_bytes)
        return Error::from_message("the note length " + std::to_string(note_bytes) + " is out of range");
    // Bytes after the note are refused as well as a short note: a 49-byte note needs exactly 69.
    if (bytes.size() != program_stub_header_bytes + note_bytes)
        return Error::from_message("the stub is " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(program_stub_header_bytes + note_bytes));
    std::string_view note = bytes.substr(program_stub_header_bytes);
    if (!printable_note(note))
        return Error::from_message("the note is not a line of printable text");

    ProgramStub stub;
    stub.module = std::string(name);
    stub.version = le16_at(bytes, version_offset);
    stub.note = std::string(note);
    return stub;
}

} // namespace kv
