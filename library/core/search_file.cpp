// SEARCHFILE: the block-by-block search of a file; see search_file.h.
#include "library/core/search_file.h"

#include "library/core/dialog_utils.h"
#include "library/core/string_utils.h"
#include "platform/dos/dos_files.h"
#include "platform/kernel/memory.h"
#include "platform/user/focus.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kv::quorvel {

namespace {

// The search's own texts, shown as the library has always worded them.
constexpr const char* text_insufficient_memory = "Insufficient memory!";
constexpr const char* text_error_reading_file = "Error reading file!";

// The window's title, as the caption of the low-memory box.
constexpr int caption_chars = 80;

// The largest single read: _lread counts in 16 bits and 0xFFFF is its error.
constexpr DWORD max_read_bytes = 0xFFFE;

DWORD choose_buffer_bytes(DWORD file_bytes, std::size_t text_length)
{
    DWORD bytes = std::clamp(GlobalCompact(0), search_buffer_min_bytes, search_buffer_max_bytes);
    bytes = std::min(bytes, file_bytes + 1);
    // A text that does not fit beside one fresh byte would stop the reads
    // from moving on; give such a text room of its own.
    if (bytes <= text_length)
        bytes = std::min<DWORD>(file_bytes + 1, static_cast<DWORD>(text_length) + search_buffer_min_bytes);
    return bytes;
}

// The buffer, locked; asks the user to retry while it is refused. Null when
// the user cancels.
char* allocate_buffer(HWND window, DWORD bytes, HGLOBAL& block)
{
    for (;;) {
        block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (block != 0) {
            if (auto* buffer = static_cast<char*>(GlobalLock(block)); buffer != nullptr)
                return buffer;
            GlobalFree(block);
            block = 0;
        }
        char caption[caption_chars + 1] = "";
        GetWindowText(window, caption, sizeof(caption));
        if (MessageBox(window, text_insufficient_memory, caption, MB_ICONEXCLAMATION | MB_RETRYCANCEL) != IDRETRY)
            return nullptr;
    }
}

// Reads and searches block by block. Each block after the first begins with
// the last text-length bytes of the one before, so an occurrence across two
// reads lies whole in one search.
LONG search_blocks(HWND window, LPCSTR file_name, HFILE file, DWORD file_bytes, char* buffer, DWORD buffer_bytes, std::string& wanted, int ignore_case)
{
    const DWORD text_length = static_cast<DWORD>(wanted.size());
    DWORD buffer_offset = 0; // the file offset of buffer[0]
    DWORD carried = 0;
    DWORD unread = file_bytes;
    for (;;) {
        UINT count = static_cast<UINT>(std::min(buffer_bytes - carried, max_read_bytes));
        UINT read = _lread(file, buffer + carried, count);
        if (read == 0 || read == static_cast<UINT>(HFILE_ERROR)) {
            MessageBeep(0);
            MESSAGESTRING(window, 0, text_error_reading_file, 0, file_name, MB_ICONEXCLAMATION);
            return -1;
        }
        DWORD held = carried + read;
        unread -= std::min<DWORD>(unread, read);

        if (LPSTR hit = LMEMSTR(buffer, wanted.data(), static_cast<int>(held), ignore_case); hit != nullptr)
            return static_cast<LONG>(buffer_offset + static_cast<DWORD>(hit - buffer));
        if (unread == 0)
            return -1;

        carried = std::min(text_length, held);
        std::memmove(buffer, buffer + held - carried, carried);
        buffer_offset += held - carried;
    }
}

} // namespace

LONG SEARCHFILE(HWND window, LPCSTR file_name, LPCSTR text, int ignore_case)
{
    HFILE file = _lopen(file_name, OF_READ);
    if (file == HFILE_ERROR)
        return -1;

    LONG end = _llseek(file, 0, 2);
    std::string wanted(text);
    if (end < 0 || _llseek(file, 0, 0) != 0 || wanted.empty() || wanted.size() > static_cast<std::size_t>(end)) {
        _lclose(file);
        return -1;
    }
    const auto file_bytes = static_cast<DWORD>(end);

    const DWORD buffer_bytes = choose_buffer_bytes(file_bytes, wanted.size());
    HGLOBAL block = 0;
    char* buffer = allocate_buffer(window, buffer_bytes, block);
    if (buffer == nullptr) {
        _lclose(file);
        return -1;
    }

    BOOL was_disabled = EnableWindow(window, FALSE);
    WAITCURSOR(1);
    LONG found = search_blocks(window, file_name, file, file_bytes, buffer, buffer_bytes, wanted, ignore_case);

    GlobalUnlock(block);
    GlobalFree(block);
    WAITCURSOR(0);
    if (!was_disabled)
        EnableWindow(window, TRUE);
    _lclose(file);
    return found;
}

} // namespace kv::quorvel
