// EngineMessage: one numbered message of the disk engine in a message box,
// step by step as the engine has always shown them, with the plain
// "Low on memory." box as the fallback.
#include "library/disk/engine_message.h"

#include "library/core/quorvel_module.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/wsprintf.h"
#include "platform/user/message_box.h"

#include <cstdarg>
#include <cstring>

namespace kv::disk {

namespace {

// The 768-byte work block: the caption, the message string, the formatted text.
constexpr DWORD message_block_bytes = 768;
constexpr DWORD caption_offset = 0;
constexpr DWORD string_offset = 256;
constexpr DWORD text_offset = 512;
constexpr int part_bytes = 256;

void show_low_memory_fallback()
{
    MessageBox(0, "Low on memory.", nullptr, MB_SYSTEMMODAL | MB_ICONHAND | MB_OK);
}

} // namespace

void EngineMessage(unsigned string_number, ...)
{
    // 1. The work block.
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, message_block_bytes);
    if (handle == 0) {
        show_low_memory_fallback();
        return;
    }
    auto* block = static_cast<char*>(GlobalLock(handle));
    if (block == nullptr) {
        GlobalFree(handle);
        show_low_memory_fallback();
        return;
    }
    char* caption = block + caption_offset;
    char* message = block + string_offset;
    char* text = block + text_offset;

    // 2. The caption, string 220; 3. the message string, or string 221.
    HINSTANCE library = quorvel::quorvel_instance();
    bool loaded = LoadString(library, string_caption, caption, part_bytes) > 0;
    if (loaded && LoadString(library, string_number, message, part_bytes) == 0)
        loaded = LoadString(library, string_no_message_string, message, part_bytes) > 0;
    if (!loaded) {
        GlobalUnlock(handle);
        GlobalFree(handle);
        show_low_memory_fallback();
        return;
    }

    // 4. Format into the rest of the block. wvsprintf wants room for 1024
    // bytes, so it formats on the stack and the block keeps what fits.
    char formatted[wsprintf_buffer_bytes];
    va_list args;
    va_start(args, string_number);
    wvsprintf(formatted, message, args);
    va_end(args);
    std::size_t length = std::strlen(formatted);
    if (length > static_cast<std::size_t>(part_bytes - 1))
        length = static_cast<std::size_t>(part_bytes - 1);
    std::memcpy(text, formatted, length);
    text[length] = '\0';

    // 5. Show it and free the block.
    MessageBox(0, text, caption, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

} // namespace kv::disk
