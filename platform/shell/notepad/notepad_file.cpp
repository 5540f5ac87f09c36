// NOTEPAD's files; see notepad_file.h.
#include "notepad_file.h"

#include "platform/dos/open_file.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/error.h"

#include <algorithm>

namespace kv::notepad {

namespace {

std::string oem_to_ansi(const char* oem)
{
    return Desktop::current().code_pages().oem_to_ansi(oem);
}

// _lread and _lwrite count in 16-bit words; this stays clear of 0xFFFF, their error value.
constexpr UINT chunk_bytes = 0x8000;

} // namespace

std::optional<std::string> qualify_file_name(std::string_view ansi_name)
{
    const std::string name(ansi_name);
    if (name.empty())
        return std::nullopt;
    OFSTRUCT parsed {};
    // OF_PARSE fills in the OFSTRUCT without opening anything, so the name of a file that does not
    // exist yet qualifies too, as Save As needs.
    if (OpenFile(name.c_str(), &parsed, OF_PARSE) == HFILE_ERROR)
        return std::nullopt;
    // OpenFile leaves the path in the OEM character set, while the window and its boxes show ANSI.
    return oem_to_ansi(parsed.szPathName);
}

std::string file_name_part(std::string_view path)
{
    // The colon counts as well: "C:README.TXT" gives "README.TXT". A path that ends in a backslash
    // gives an empty name.
    const std::size_t slash = path.find_last_of("\\:");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string edit_text_from_file(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // CR LF is taken as one line end. In CR CR LF the first CR stands alone, so two line ends
        // come out.
        if (c == '\r') {
            text += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else if (c == '\0') {
            text += ' ';
        } else {
            text += c;
        }
    }
    return text;
}

ReadText read_text_file(const std::string& qualified_name)
{
    OFSTRUCT opened {};
    // A qualified name is looked for there only, never along the PATH.
    HFILE file = OpenFile(qualified_name.c_str(), &opened, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR) {
        const bool missing
            = opened.nErrCode == Error::FileNotFound || opened.nErrCode == Error::PathNotFound || opened.nErrCode == Error::InvalidDrive;
        return ReadText { missing ? FileOutcome::NotFound : FileOutcome::Unreadable, {} };
    }
    // Growing text only gets longer, so more raw bytes than the control
    // holds is too large already; one byte past the limit tells.
    std::string bytes;
    std::string chunk(chunk_bytes, '\0');
    // Two full chunks make 65 536 bytes, one past the limit, and end the loop. A file of 65 535
    // bytes fits, and a third read, answering 0, ends it.
    while (bytes.size() <= notepad_max_text_chars) {
        const UINT count = _lread(file, chunk.data(), chunk_bytes);
        if (count == static_cast<UINT>(HFILE_ERROR)) {
            _lclose(file);
            return ReadText { FileOutcome::Unreadable, {} };
        }
        if (count == 0)
            break;
        bytes.append(chunk.data(), count);
    }
    _lclose(file);
    if (bytes.size() > notepad_max_text_chars)
        return ReadText { FileOutcome::TooLarge, {} };
    std::string text = edit_text_from_file(bytes);
    // Checked again because line ends may grow: 40 000 bare LFs pass the first test but become 80
    // 000 characters.
    if (text.size() > notepad_max_text_chars)
        return ReadText { FileOutcome::TooLarge, {} };
    return ReadText { FileOutcome::Done, std::move(text) };
}

FileOutcome write_text_file(const std::string& qualified_name, std::string_view text)
{
    OFSTRUCT created {};
    HFILE file = OpenFile(qualified_name.c_str(), &created, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE);
    if (file == HFILE_ERROR)
        return FileOutcome::Unwritable;
    FileOutcome outcome = FileOutcome::Done;
    std::size_t written = 0;
    // An empty text skips the loop; OF_CREATE has already emptied the file.
    while (written < text.size()) {
        const UINT count = static_cast<UINT>(std::min<std::size_t>(chunk_bytes, text.size() - written));
        const UINT wrote = _lwrite(file, text.data() + written, count);
        if (wrote == static_cast<UINT>(HFILE_ERROR)) {
            outcome = FileOutcome::Unwritable;
            break;
        }
        written += wrote;
        // Fewer bytes written than asked, without an error, is how DOS reports a full disk.
        if (wrote < count) {
            outcome = FileOutcome::DiskFull;
            break;
        }
    }
    // A failed close turns success into failure, but does not replace a DiskFull or Unwritable
    // found before it.
    if (_lclose(file) == HFILE_ERROR && outcome == FileOutcome::Done)
        outcome = FileOutcome::Unwritable;
    return outcome;
}

} // namespace kv::notepad
