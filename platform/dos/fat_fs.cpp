// The file services of our FAT file system; fat_fs.h says what callers can
// rely on, fat_directory.h and fat_file.h how directories and files work.
#include "fat_fs.h"

#include "platform/dos/fat_directory.h"

#include <cassert>
#include <utility>

namespace kv::dos::fat {

namespace {

Error path_error(int code, std::string_view path, std::string_view reason)
{
    std::string message(path);
    message += ": ";
    message += reason;
    return Error(code, std::move(message));
}

} // namespace

FatFileSystem::FatFileSystem(std::shared_ptr<FatVolume> volume, DriveType type)
    : m_volume(std::move(volume))
    , m_type(type)
{
}

// Every open must get its state here: two states for one file would each keep their own size and
// cluster list, and a write through one would go unnoticed by the other. The registry holds only a
// weak pointer, so the caller has to keep the result. An existing state keeps the path it was
// loaded with.
std::shared_ptr<OpenFileState> FatFileSystem::state_of(const DirSlot& slot, std::string_view path)
{
    if (std::shared_ptr<OpenFileState> state = m_open_files.find(slot.location))
        return state;
    std::shared_ptr<OpenFileState> state = load_file_state(*m_volume, slot, std::string(path));
    m_open_files.add(state);
    return state;
}

// The walk gathers the whole list before the first cluster is freed, so freeing cannot destroy
// links still to be followed. Start 0 means no chain. The caller must flush the FAT afterwards.
void FatFileSystem::free_chain(WORD start)
{
    if (start == 0)
        return;
    FatTable& fat = m_volume->fat();
    for (WORD cluster : fat.walk(start).clusters)
        fat.free_cluster(cluster);
}

std::string FatFileSystem::label() const
{
    // A damaged root still leaves the boot sector's label to show.
    ErrorOr<DirectoryContents> root = read_directory(*m_volume, 0);
    if (!root.is_error()) {
        for (const DirSlot& slot : root.value().slots) {
            // The deleted test is needed because volume_label looks only at the attributes, which
            // a deleted entry keeps. The first live label in disk order wins; without one the boot
            // sector's label is used.
            if (!slot.entry.deleted() && slot.entry.volume_label())
                return display_label(slot.entry);
        }
    }
    std::string label = m_volume->geometry().boot_label;
    // Removes the trailing blanks that pad the label; one made of blanks alone comes out empty.
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    return label;
}

// Reports counts, leaving the multiplication to the caller: 100 free clusters of 4 sectors with
// 512 bytes each are 100 * 4 * 512 = 204800 bytes.
ErrorOr<FreeSpace> FatFileSystem::free_space()
{
    const FatGeometry& g = m_volume->geometry();
    FreeSpace space;
    space.sectors_per_cluster = g.sectors_per_cluster;
    space.bytes_per_sector = g.bytes_per_sector;
    space.free_clusters = static_cast<WORD>(m_volume->fat().free_count());
    space.total_clusters = static_cast<WORD>(g.cluster_count);
    return space;
}

ErrorOr<std::vector<DirEntryInfo>> FatFileSystem::list_directory(std::string_view dir_path)
{
    WORD cluster = TRY(resolve_directory(*m_volume, dir_path));
    DirectoryContents contents = TRY(read_directory(*m_volume, cluster));
    std::vector<DirEntryInfo> entries;
    for (const DirSlot& slot : contents.slots) {
        // Volume labels and the "." and ".." entries are passed on, so callers that want only
        // files have to filter them out themselves.
        if (slot.entry.deleted() || slot.entry.long_name())
            continue;
        entries.push_back(entry_info(slot.entry));
    }
    return entries;
}

ErrorOr<DirEntryInfo> FatFileSystem::stat(std::string_view path)
{
    // The root has no directory entry to read, so a bare one with just the directory attribute
    // stands in for it.
    if (is_root(path)) {
        DirEntryInfo root;
        root.attributes = attr_directory;
        return root;
    }
    ResolvedEntry resolved = TRY(resolve_entry(*m_volume, path));
    if (!resolved.slot)
        return path_error(Error::FileNotFound, path, "no such file or directory");
    return entry_info(resolved.slot->entry);
}

ErrorOr<std::unique_ptr<DriveFile>> FatFileSystem::open(std::string_view path, Access access)
{
    if (is_root(path))
        return path_error(Error::AccessDenied, path, "is a directory");
    ResolvedEntry resolved = TRY(resolve_entry(*m_volume, path));
    if (!resolved.slot)
        return path_error(Error::FileNotFound, path, "no such file");
    const RawEntry& entry = resolved.slot->entry;
    if (entry.is_directory())
        return path_error(Error::AccessDenied, path, "is a directory");
    // Covers Write and ReadWrite. Both obstacles are reported at open time; later writes test the
    // volume again but not the read-only bit, so setting that bit does not stop a handle that is
    // already open.
    if (access != Access::Read) {
        TRY(m_volume->check_writable());
        if (entry.attributes() & attr_read_only)
            return path_error(Error::AccessDenied, path, "the file is read-only");
    }
    return make_drive_file(m_volume, state_of(*resolved.slot, path), access);
}

ErrorOr<std::unique_ptr<DriveFile>> FatFileSystem::create(std::string_view path, BYTE attributes)
{
    TRY(m_volume->check_writable());
    if (attributes & (attr_volume_label | attr_directory))
        return path_error(Error::AccessDenied, path, "a file cannot be created as a directory or volume label");
    if (is_root(path))
        return path_error(Error::AccessDenied, path, "is a directory");
    ResolvedEntry resolved = TRY(resolve_entry(*m_volume, path));
    DosTimestamp now = m_volume->now();
    // A new or emptied file counts as changed.
    BYTE stored_attributes = static_cast<BYTE>(attributes | attr_archive);

    // An existing file is emptied in place and keeps its slot and name. Cutting to size 0 also
    // clears recorded damage, so a file with a broken chain can be created anew.
    if (resolved.slot) {
        const RawEntry& existing = resolved.slot->entry;
        if (existing.is_directory())
            return path_error(Error::AccessDenied, path, "is a directory");
        if (existing.attributes() & attr_read_only)
            return path_error(Error::AccessDenied, path, "the file is read-only");
        // Truncated through the shared state, so files open on it see it too.
        std::shared_ptr<OpenFileState> state = state_of(*resolved.slot, path);
        TRY(resize_file(*m_volume, *state, 0));
        // The entry has to be read again: resize_file has just rewritten it, and the copy in
        // resolved.slot still holds the old size and start cluster. Writing that copy back would
        // tie the file to clusters already freed.
        RawEntry entry = TRY(read_entry(*m_volume, state->location));
        entry.set_attributes(stored_attributes);
        entry.set_timestamp(now);
        TRY(write_entry(*m_volume, state->location, entry));
        state->timestamp = now;
        return make_drive_file(m_volume, state, Access::ReadWrite);
    }

    EntryLocation location = TRY(claim_slot(*m_volume, resolved.parent));
    // Start cluster 0 means the new file owns no space yet; write_file or resize_file allocates
    // its first cluster when one is needed.
    DirSlot slot { location, make_entry(resolved.name, stored_attributes, now, 0) };
    // The entry must be on disk before the file is used, because each later write reads it back
    // from this location to update it.
    TRY(write_entry(*m_volume, location, slot.entry));
    return make_drive_file(m_volume, state_of(slot, path), Access::ReadWrite);
}

ErrorOr<void> FatFileSystem::remove(std::string_view path)
{
    if (is_root(path))
        return path_error(Error::AccessDenied, path, "is a directory");
    ResolvedEntry resolved = TRY(resolve_entry(*m_volume, path));
    if (!resolved.slot)
        return path_error(Error::FileNotFound, path, "no such file");
    const DirSlot& slot = *resolved.slot;
    if (slot.entry.is_directory())
        return path_error(Error::AccessDenied, path, "is a directory");
    // Tested after the lookup, so a missing file on a write-protected volume is reported as
    // FileNotFound.
    TRY(m_volume->check_writable());
    if (slot.entry.attributes() & attr_read_only)
        return path_error(Error::AccessDenied, path, "the file is read-only");

    // The entry is marked before its clusters are freed. If a later step fails, clusters may stay
    // allocated without an owner, but no live entry points at clusters that another file could
    // take.
    TRY(mark_deleted(*m_volume, slot.location));
    if (std::shared_ptr<OpenFileState> state = m_open_files.find(slot.location)) {
        // Handles still open fail from now on instead of touching freed clusters. Forgetting the
        // location keeps a new file that takes this slot from inheriting the dead state.
        state->deleted = true;
        m_open_files.forget(slot.location);
    }
    // The FAT as it is now, not the entry as listed: a file open for writing
    // may have grown its chain since.
    RawEntry entry = TRY(read_entry(*m_volume, slot.location));
    // Marking the entry changed only its first byte, so the start cluster can still be read from
    // it.
    free_chain(entry.start_cluster());
    return m_volume->flush_fat();
}

// Within one directory only the name in the entry changes. Across directories the entry is copied
// to a new slot and the old one marked deleted; the data and its cluster chain stay where they
// are.
ErrorOr<void> FatFileSystem::rename(std::string_view from, std::string_view to)
{
    if (is_root(from))
        return path_error(Error::AccessDenied, from, "the root cannot be renamed");
    ResolvedEntry source = TRY(resolve_entry(*m_volume, from));
    if (!source.slot)
        return path_error(Error::FileNotFound, from, "no such file or directory");
    if (is_root(to))
        return path_error(Error::AccessDenied, to, "exists already");
    ResolvedEntry target = TRY(resolve_entry(*m_volume, to));
    if (target.slot)
        return path_error(Error::AccessDenied, to, "exists already");
    TRY(m_volume->check_writable());
    bool is_directory = source.slot->entry.is_directory();
    // Paths are qualified, so a prefix test finds every place inside the directory.
    if (is_directory && to.size() > from.size() && to.starts_with(from) && to[from.size()] == '\\')
        return path_error(Error::AccessDenied, to, "a directory cannot move into itself");

    const EntryLocation old_location = source.slot->location;
    RawEntry entry = TRY(read_entry(*m_volume, old_location));
    entry.set_name(target.name);
    // The slot stays the same, and with it the key under which open files are registered, so the
    // registry needs no update.
    if (source.parent.start_cluster == target.parent.start_cluster)
        return write_entry(*m_volume, old_location, entry);

    EntryLocation new_location = TRY(claim_slot(*m_volume, target.parent));
    // The new entry is written before the old one is marked deleted, so a failure in between
    // leaves the file reachable under two names instead of none.
    TRY(write_entry(*m_volume, new_location, entry));
    if (is_directory) {
        // ".." of the moved directory names its new parent (0 for the root).
        DirectoryContents moved = TRY(read_directory(*m_volume, entry.start_cluster()));
        for (const DirSlot& slot : moved.slots) {
            if (!slot.entry.deleted() && !slot.entry.long_name() && slot.entry.name() == dot_dot_name) {
                RawEntry dot_dot = slot.entry;
                dot_dot.set_start_cluster(target.parent.start_cluster);
                TRY(write_entry(*m_volume, slot.location, dot_dot));
                break;
            }
        }
    }
    TRY(mark_deleted(*m_volume, old_location));
    // Without this, files still open would go on updating the deleted slot. Files open inside a
    // moved directory need no such step, because their entries lie in the directory's own
    // clusters, which do not move.
    m_open_files.moved(old_location, new_location);
    return {};
}

ErrorOr<void> FatFileSystem::make_directory(std::string_view path)
{
    TRY(m_volume->check_writable());
    if (is_root(path))
        return path_error(Error::AccessDenied, path, "exists already");
    ResolvedEntry resolved = TRY(resolve_entry(*m_volume, path));
    if (resolved.slot)
        return path_error(Error::AccessDenied, path, "exists already");

    FatTable& fat = m_volume->fat();
    // The directory's own cluster comes first: when the disk has exactly one
    // free cluster, the parent then reuses a deleted slot instead of growing.
    std::optional<WORD> cluster = fat.allocate();
    if (!cluster)
        return path_error(Error::AccessDenied, path, "the disk is full");
    // Undoes the allocation on a failed step and hands the error through, so that failure paths
    // can return in one line. The first error is the one reported, whatever the flush says.
    auto give_back = [&](Error error) -> Error {
        fat.free_cluster(*cluster);
        (void)m_volume->flush_fat();
        return error;
    };

    DosTimestamp now = m_volume->now();
    // The zeros matter: a first byte of 0 marks a never-used slot, so reading the new directory
    // stops right after its two entries instead of running into old data.
    std::vector<BYTE> first_cluster(m_volume->geometry().bytes_per_cluster(), 0);
    RawEntry dot = make_entry(dot_name, attr_directory, now, *cluster);
    RawEntry dot_dot = make_entry(dot_dot_name, attr_directory, now, resolved.parent.start_cluster);
    std::copy(dot.bytes.begin(), dot.bytes.end(), first_cluster.begin());
    // The ".." entry goes in the second 32-byte slot, right after "."; its start cluster is the
    // parent's, 0 when the parent is the root.
    std::copy(dot_dot.bytes.begin(), dot_dot.bytes.end(), first_cluster.begin() + entry_size);
    // The contents go to disk before the parent gets an entry for them, so the name cannot lead to
    // a cluster that still holds old bytes.
    if (auto written = m_volume->write_in_clusters(*cluster, 0, first_cluster); written.is_error())
        return give_back(written.release_error());

    ErrorOr<EntryLocation> location = claim_slot(*m_volume, resolved.parent);
    // The error keeps its DOS code, but the message is rebuilt to begin with the path the caller
    // asked for.
    if (location.is_error())
        return give_back(path_error(location.error().dos_code(), path, location.error().message()));
    TRY(write_entry(*m_volume, location.value(), make_entry(resolved.name, attr_directory, now, *cluster)));
    return m_volume->flush_fat();
}

ErrorOr<void> FatFileSystem::remove_directory(std::string_view path)
{
    if (is_root(path))
        return path_error(Error::AccessDenied, path, "the root cannot be removed");
    ResolvedEntry resolved = TRY(resolve_entry(*m_volume, path));
    // A file of that name gets the same PathNotFound as a missing entry.
    if (!resolved.slot || !resolved.slot->entry.is_directory())
        return path_error(Error::PathNotFound, path, "no such directory");
    TRY(m_volume->check_writable());
    WORD start = resolved.slot->entry.start_cluster();
    DirectoryContents contents = TRY(read_directory(*m_volume, start));
    // Deleted slots, long-name entries, "." and ".." do not count as contents; any other entry,
    // even a volume label, makes the directory non-empty.
    for (const DirSlot& slot : contents.slots) {
        if (slot.entry.deleted() || slot.entry.long_name())
            continue;
        if (slot.entry.name() == dot_name || slot.entry.name() == dot_dot_name)
            continue;
        return path_error(Error::AccessDenied, path, "the directory is not empty");
    }
    // Same order as for files: the entry is marked first, then the chain freed, so no live entry
    // is left naming free clusters.
    TRY(mark_deleted(*m_volume, resolved.slot->location));
    free_chain(start);
    return m_volume->flush_fat();
}

ErrorOr<void> FatFileSystem::set_attributes(std::string_view path, BYTE attributes)
{
    if (is_root(path))
        return path_error(Error::AccessDenied, path, "the root has no attributes");
    ResolvedEntry resolved = TRY(resolve_entry(*m_volume, path));
    if (!resolved.slot)
        return path_error(Error::FileNotFound, path, "no such file or directory");
    bool is_directory = resolved.slot->entry.is_directory();
    // The volume bit is refused outright, the directory bit only when the entry is not a directory
    // already, so a caller may hand back attributes it has just read from one.
    if ((attributes & attr_volume_label) || ((attributes & attr_directory) && !is_directory))
        return path_error(Error::AccessDenied, path, "the directory and volume bits cannot be changed");
    TRY(m_volume->check_writable());
    RawEntry entry = TRY(read_entry(*m_volume, resolved.slot->location));
    // A directory stays one whether or not the caller repeats the bit.
    entry.set_attributes(static_cast<BYTE>((attributes & ~attr_directory) | (is_directory ? attr_directory : 0)));
    return write_entry(*m_volume, resolved.slot->location, entry);
}

ErrorOr<void> FatFileSystem::read_sectors(DWORD first_sector, UINT count, std::span<BYTE> out)
{
    std::size_t bytes = std::size_t { count } * bytes_per_sector();
    // Stops builds with assertions at the faulty caller; where assertions are disabled, the test
    // below returns an error instead of writing past the buffer.
    assert(out.size() >= bytes && "read_sectors buffer smaller than count sectors");
    if (out.size() < bytes)
        return Error(Error::InvalidFunction, source() + ": the buffer is smaller than the sectors asked for");
    // Added in 64 bits so that a large first sector cannot wrap round and pass. On a volume of
    // 2880 sectors, first 2879 with count 1 is accepted, while count 2 gives 2881 and is refused.
    if (std::uint64_t { first_sector } + count > total_sectors())
        return Error(Error::SectorNotFound,
            source() + ": sectors " + std::to_string(first_sector) + " … " + std::to_string(std::uint64_t { first_sector } + count - 1)
                + " lie beyond the volume's " + std::to_string(total_sectors()));
    if (count == 0)
        return {};
    // The span is cut to the exact length, so the rest of a larger buffer is not handed to the
    // volume.
    return m_volume->read_sectors(first_sector, count, out.first(bytes));
}

} // namespace kv::dos::fat
