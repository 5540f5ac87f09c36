// SharedBlock: the reference-counted global memory block in which the disk
// engine keeps its working objects (DriveInfo, FatCache, DirBuffer, the
// unerase's cluster buffer), with the low-memory prompt every allocation of
// such a block falls back on.
//
// A block is moveable and zero-filled when allocated or grown, and stays
// locked while it lives; holders keep a pointer to the data. Its header:
//   offset 0  WORD  reference count
//   offset 2  WORD  the block's own global handle
//   offset 4  4 bytes, unused
//   offset 8  ...   the data the holders point at
// The handle beside the count is ours: the platform has no GlobalHandle that
// turns a native pointer back into its handle, so the block carries it. The
// data begins 8 bytes in so that objects holding native pointers are aligned
// for them. A block is therefore asked for with size + 8 bytes rather than
// size + 2.
//
// Changed after publication: the header was 4 bytes; 8 keeps the data aligned.
//
// "Release" operations take the holder's pointer by reference and clear it.
// The typed overloads let a holder keep `DriveInfo*` (or any object type)
// rather than `void*`.
#pragma once

#include "platform/kernel/types.h"

namespace kv::disk {

// Bytes in front of the data: the count, the handle and padding.
inline constexpr DWORD shared_block_header_bytes = 8;

// The low-memory prompt: "Low on memory.  Unable to complete current task.",
// caption "Quorvel DLL", task-modal, exclamation icon, Retry and Cancel.
// Returns the button pressed (IDRETRY or IDCANCEL).
int LowMemoryPrompt();

// A zero-filled block of size bytes of data with count 1; a refusal shows the
// low-memory prompt, Retry asks again, Cancel returns null.
[[nodiscard]] void* SharedAlloc(DWORD size_bytes);
// Grows or shrinks the holder's block to size bytes of data (new bytes zero).
// 0 at once, without a message, when the count exceeds 1 (a shared block never
// moves). A refusal shows the low-memory prompt: Retry asks again; Cancel
// leaves the holder on the old, still valid data and returns 0. 1 on success,
// with the holder pointing at the (possibly moved) data.
WORD SharedResize(void*& holder, DWORD size_bytes);
void SharedAddRef(void* data);
[[nodiscard]] WORD SharedRefCount(const void* data);
// count − 1; at 0 the block is unlocked and freed. The holder is cleared in
// every case. A null holder is left alone.
void SharedRelease(void*& holder);
// The data bytes the block holds now (its global size less the header).
[[nodiscard]] DWORD SharedSize(const void* data);

template <typename T>
WORD SharedResize(T*& holder, DWORD size_bytes)
{
    void* data = holder;
    WORD result = SharedResize(data, size_bytes);
    holder = static_cast<T*>(data);
    return result;
}

template <typename T>
void SharedRelease(T*& holder)
{
    void* data = holder;
    SharedRelease(data);
    holder = nullptr;
}

} // namespace kv::disk
