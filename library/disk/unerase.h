// UNERASEFILES: restores the selected deleted files of a FoundFileList that
// FINDFILES produced, by copying the free clusters that still hold their data
// into new files of the same directory, and its passes RestorePass and
// RestoreFile.
//
// A record is restored when it is selected (record flag bit 0), deleted
// (attribute 0x100), named (its name no longer begins with '?') and, unless
// it is empty, judged likely or unlikely. Empty files are created first, in
// list order; then the likely files, then the unlikely ones, each pass in
// ascending order of start cluster, because the new files take free clusters
// (the platform hands out the lowest free ones first) and copying the lower
// files first keeps those writes below the data still to be read.
//
// The FatCache lives for the whole call and is never refreshed: clusters the
// new files took stay free in its window until a lookup outside the window
// reloads it. That is what lets a file whose data lies in the very clusters
// the platform gives its copy be restored over itself.
//
// Every message is one EngineMessage box, shown where the event happens;
// MessageBox needs a running task, so call from a task's thread. The list is
// read and never changed.
#pragma once

#include "library/disk/drive_info.h"
#include "library/disk/fat_cache.h"
#include "library/disk/found_file_list.h"
#include "library/disk/restored_file.h"
#include "platform/kernel/types.h"

namespace kv {
// list: the caller's locked FoundFileList. 1 when every pass ran to its end
// (files may still have been skipped, each with its message); 0 when the call
// was abandoned: the search specification unusable, the drive not FAT-readable, the
// drive, FAT or buffer objects not made, FAT damage, an invalid cluster or a
// read cancelled at the read-failure prompt. Files restored before an
// abandon stay.
WORD UNERASEFILES(const disk::FoundFileList* list);
} // namespace kv

namespace kv::disk {

// The state of one UNERASEFILES call, handed to its passes.
struct UneraseCall {
    const FoundFileList* list;
    // The caller's search specification with its NUL: the header's 128 bytes need
    // not hold one.
    char spec[129];
    DriveInfo* info;
    FatCache* fat;
    BYTE* cluster_buffer; // bytes_per_cluster bytes, a SharedBlock
    DWORD bytes_per_cluster;
    // The rebuilt path up to and including its last backslash.
    char directory_prefix[restore_path_buffer_bytes];
};

// Whether UNERASEFILES acts on a record at all: selected, deleted and named.
[[nodiscard]] bool IsRestoreCandidate(const FoundFile& record);

// Restores the candidates of status status (likely or unlikely) in ascending
// order of start cluster; of several with one start cluster only the first in
// list order. 1 when the pass ran to its end, 0 when RestoreFile abandoned
// the call.
WORD RestorePass(UneraseCall& call, BYTE status);

// Creates the file and copies its clusters: the start cluster, then the next
// free clusters above it in ascending order, each checked to be free just
// before it is copied. 1 when the file was restored or skipped with its
// message (235–239); 0 when the call must end (FAT damage, an invalid
// cluster, a cancelled read), the new file deleted either way.
WORD RestoreFile(UneraseCall& call, const FoundFile& record, LPCSTR path);

} // namespace kv::disk
