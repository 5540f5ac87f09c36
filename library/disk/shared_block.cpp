// SharedAlloc, SharedResize, SharedAddRef, SharedRefCount, SharedRelease and
// the low-memory prompt they fall back on.
#include "library/disk/shared_block.h"

#include "platform/kernel/memory.h"
#include "platform/user/message_box.h"

#include <cstring>

namespace kv::disk {

namespace {

constexpr const char* low_memory_text = "Low on memory.  Unable to complete current task.";
constexpr const char* low_memory_caption = "Quorvel DLL";

// Header fields, by offset from the block's start.
constexpr DWORD count_offset = 0; // WORD reference count
constexpr DWORD handle_offset = 2; // WORD the block's handle

BYTE* block_start(const void* data)
{
    return const_cast<BYTE*>(static_cast<const BYTE*>(data)) - shared_block_header_bytes;
}

WORD read_word(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

void write_word(BYTE* at, WORD value)
{
    at[0] = static_cast<BYTE>(value & 0xFF);
    at[1] = static_cast<BYTE>(value >> 8);
}

WORD count_of(const void* data)
{
    return read_word(block_start(data) + count_offset);
}

void set_count(void* data, WORD count)
{
    write_word(block_start(data) + count_offset, count);
}

HGLOBAL handle_of(const void* data)
{
    return read_word(block_start(data) + handle_offset);
}

} // namespace

int LowMemoryPrompt()
{
    return MessageBox(0, low_memory_text, low_memory_caption, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_RETRYCANCEL);
}

void* SharedAlloc(DWORD size_bytes)
{
    HGLOBAL handle = 0;
    for (;;) {
        handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_bytes + shared_block_header_bytes);
        if (handle != 0)
            break;
        if (LowMemoryPrompt() != IDRETRY)
            return nullptr;
    }
    auto* block = static_cast<BYTE*>(GlobalLock(handle));
    if (block == nullptr) {
        GlobalFree(handle);
        return nullptr;
    }
    write_word(block + count_offset, 1);
    write_word(block + handle_offset, handle);
    return block + shared_block_header_bytes;
}

WORD SharedResize(void*& holder, DWORD size_bytes)
{
    if (holder == nullptr || count_of(holder) > 1)
        return 0;
    HGLOBAL handle = handle_of(holder);
    GlobalUnlock(handle);
    holder = nullptr; // the block may move: the old pointer is dead from here
    WORD result = 0;
    for (;;) {
        if (GlobalReAlloc(handle, size_bytes + shared_block_header_bytes, GMEM_MOVEABLE | GMEM_ZEROINIT) != 0) {
            result = 1;
            break;
        }
        if (LowMemoryPrompt() != IDRETRY)
            break;
    }
    // Granted or cancelled, the block (moved or the old one) is locked again
    // and the holder points at its data.
    auto* block = static_cast<BYTE*>(GlobalLock(handle));
    holder = block != nullptr ? block + shared_block_header_bytes : nullptr;
    return holder != nullptr ? result : 0;
}

void SharedAddRef(void* data)
{
    set_count(data, static_cast<WORD>(count_of(data) + 1));
}

WORD SharedRefCount(const void* data)
{
    return count_of(data);
}

void SharedRelease(void*& holder)
{
    if (holder == nullptr)
        return;
    WORD count = static_cast<WORD>(count_of(holder) - 1);
    set_count(holder, count);
    if (count == 0) {
        HGLOBAL handle = handle_of(holder);
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    holder = nullptr;
}

DWORD SharedSize(const void* data)
{
    DWORD bytes = GlobalSize(handle_of(data));
    return bytes >= shared_block_header_bytes ? bytes - shared_block_header_bytes : 0;
}

} // namespace kv::disk
