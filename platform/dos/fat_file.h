// Files of our FAT file system: the state that every open of one file shares,
// the data operations on it, and the DriveFile handed to the DOS layer.
//
// Several DriveFiles on one file share one OpenFileState, found by the
// location of the file's directory entry, so each sees the size, chain and
// data the others wrote. The chain is walked once when the state is made and
// kept as a list of clusters, which makes reads and writes of big files
// linear. Every change is written through at once: data, then the FAT (all
// copies), then the entry's start cluster, size, time and archive bit. The
// rest of the entry is read back and kept, so attributes set meanwhile stay.
//
// A file whose chain is damaged (a loop, a free or out-of-range cluster, a
// chain shorter than the size) stays readable as far as its chain is sound;
// it cannot be written or grown, only cut back to within the sound part
// (which also repairs the chain's end).
#pragma once

#include "platform/dos/drive.h"
#include "platform/dos/fat_directory.h"
#include "platform/dos/fat_volume.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::dos::fat {

struct OpenFileState {
    EntryLocation location;
    std::string path; // for messages
    DWORD size = 0;
    DosTimestamp timestamp;
    std::vector<WORD> clusters;
    std::optional<Error> damage;
    // Set when the file was deleted while open; every later use fails.
    bool deleted = false;
};

// The state of the file whose entry is slot.
[[nodiscard]] std::shared_ptr<OpenFileState> load_file_state(const FatVolume& volume, const DirSlot& slot, std::string path);

// Reads up to out.size() bytes at offset; fewer at the end of the file or
// where a damaged chain ends (the next read there reports the damage).
[[nodiscard]] ErrorOr<std::size_t> read_file(const FatVolume& volume, const OpenFileState& file, DWORD offset, std::span<BYTE> out);
// Writes at offset, growing the file with zeros up to it. On a full disk it
// writes what fits and returns that count; the size is what was written.
[[nodiscard]] ErrorOr<std::size_t> write_file(FatVolume& volume, OpenFileState& file, DWORD offset, std::span<const BYTE> bytes);
// Truncates (freeing the tail clusters) or extends with zeros; extending is
// all or nothing (DiskFull).
[[nodiscard]] ErrorOr<void> resize_file(FatVolume& volume, OpenFileState& file, DWORD size);
[[nodiscard]] ErrorOr<void> set_file_timestamp(FatVolume& volume, OpenFileState& file, DosTimestamp timestamp);

// The states of the files open now, by entry location. Entries expire with
// the last DriveFile of their file.
class OpenFileRegistry {
public:
    [[nodiscard]] std::shared_ptr<OpenFileState> find(const EntryLocation& location);
    void add(const std::shared_ptr<OpenFileState>& state);
    // The entry moved to another slot (a rename across directories).
    void moved(const EntryLocation& from, const EntryLocation& to);
    // The entry is gone; its slot may hold another file soon.
    void forget(const EntryLocation& location);

private:
    std::map<std::uint64_t, std::weak_ptr<OpenFileState>> m_states;
};

[[nodiscard]] std::unique_ptr<DriveFile> make_drive_file(
    std::shared_ptr<FatVolume> volume, std::shared_ptr<OpenFileState> state, Access access);

} // namespace kv::dos::fat
