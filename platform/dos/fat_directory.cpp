// Directory entries, directory reading, path lookup and the slot policy of
// our FAT file system; fat_directory.h says what callers can rely on.
#include "fat_directory.h"

#include <algorithm>
#include <cstring>

namespace kv::dos::fat {

namespace {

Error path_error(int code, std::string_view path, std::string_view reason)
{
    std::string message(path);
    message += ": ";
    message += reason;
    return Error(code, std::move(message));
}

// Characters DOS never allows in a name (the dot only as the separator).
bool forbidden_in_name(BYTE c)
{
    // The control test also catches NUL, which strchr would otherwise find as the list's own
    // terminator. Bytes from 0x80 up pass, since OEM letters lie there.
    return c < 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr;
}

// Drops padding at the end only; blanks inside the field stay, and an all-blank field gives an
// empty string.
std::string trimmed(const BYTE* bytes, std::size_t length)
{
    while (length > 0 && bytes[length - 1] == ' ')
        --length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// A run of sectors holding part of a directory.
struct SectorRun {
    DWORD first_sector;
    DWORD count;
};

} // namespace

// ---- RawEntry ----

ShortName RawEntry::name() const
{
    // These are the raw padded bytes, with the escape for a first byte still in place, so they
    // compare directly with what short_name_from() builds.
    ShortName name;
    std::copy_n(bytes.begin(), name.size(), name.begin());
    return name;
}

void RawEntry::set_name(const ShortName& name)
{
    std::copy(name.begin(), name.end(), bytes.begin());
}

DosTimestamp RawEntry::timestamp() const
{
    return DosTimestamp { get_le16(bytes, 22), get_le16(bytes, 24) };
}

void RawEntry::set_timestamp(DosTimestamp timestamp)
{
    put_le16(bytes, 22, timestamp.time);
    put_le16(bytes, 24, timestamp.date);
}

RawEntry make_entry(const ShortName& name, BYTE attributes, DosTimestamp timestamp, WORD start_cluster)
{
    RawEntry entry;
    entry.set_name(name);
    entry.set_attributes(attributes);
    entry.set_timestamp(timestamp);
    entry.set_start_cluster(start_cluster);
    return entry;
}

// ---- Names ----

std::optional<ShortName> short_name_from(std::string_view component)
{
    // Splits at the first dot and pads both parts: "README.TXT" becomes "README  TXT", and "A" and
    // "A." both become "A" with ten blanks. In "A.B.C" the extension "B.C" is short enough, but
    // its dot is then refused. "." and ".." fail on the empty base. Case is not changed here, so
    // callers must pass upper case.
    std::size_t dot = component.find('.');
    std::string_view base = component.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3)
        return std::nullopt;
    ShortName name;
    name.fill(' ');
    for (std::size_t i = 0; i < base.size(); ++i) {
        BYTE c = static_cast<BYTE>(base[i]);
        if (forbidden_in_name(c))
            return std::nullopt;
        name[i] = c;
    }
    for (std::size_t i = 0; i < extension.size(); ++i) {
        BYTE c = static_cast<BYTE>(extension[i]);
        if (forbidden_in_name(c))
            return std::nullopt;
        name[8 + i] = c;
    }
    // A real name may begin with the byte that marks a deleted entry; stored as it is, the file
    // would look deleted. display_name() turns the escape back.
    if (name[0] == entry_deleted)
        name[0] = entry_e5_escape;
    return name;
}

std::string display_name(const RawEntry& entry)
{
    std::string name = trimmed(entry.bytes.data(), 8);
    std::string extension = trimmed(entry.bytes.data() + 8, 3);
    if (!name.empty() && static_cast<BYTE>(name[0]) == entry_e5_escape)
        name[0] = static_cast<char>(entry_deleted);
    if (!extension.empty())
        name += '.' + extension;
    return name;
}

std::string display_label(const RawEntry& entry)
{
    // A label is one field of 11 bytes: "MY VOLUME" would come out of display_name() as "MY
    // VOLUM.E".
    return trimmed(entry.bytes.data(), 11);
}

DirEntryInfo entry_info(const RawEntry& entry)
{
    DirEntryInfo info;
    info.name = display_name(entry);
    info.attributes = entry.attributes();
    info.timestamp = entry.timestamp();
    info.size = entry.size();
    return info;
}

// ---- Reading ----

ErrorOr<DirectoryContents> read_directory(const FatVolume& volume, WORD start_cluster)
{
    const FatGeometry& g = volume.geometry();
    DirectoryContents contents;
    contents.start_cluster = start_cluster;

    std::vector<SectorRun> runs;
    std::optional<Error> damage;
    // Start cluster 0 stands for the root directory, a fixed run of sectors outside the cluster
    // area. Any other directory is a cluster chain and gets one run per cluster.
    if (start_cluster == 0) {
        runs.push_back({ g.first_root_sector, g.root_sectors });
    } else {
        ChainWalk walk = volume.fat().walk(start_cluster);
        contents.clusters = std::move(walk.clusters);
        // Damage is only remembered here; the clusters the walk did deliver are scanned first, and
        // the error is raised at the end if it still matters.
        damage = std::move(walk.damage);
        for (WORD cluster : contents.clusters)
            runs.push_back({ g.cluster_first_sector(cluster), g.sectors_per_cluster });
    }

    std::vector<BYTE> buffer;
    bool end_found = false;
    for (const SectorRun& run : runs) {
        buffer.resize(std::size_t { run.count } * g.bytes_per_sector);
        TRY(volume.read_sectors(run.first_sector, run.count, buffer));
        for (std::size_t offset = 0; offset < buffer.size(); offset += entry_size) {
            // The offset counts from the start of the run, which may span several sectors: with
            // 512-byte sectors and a run from sector 100, offset 1056 is sector 102, byte 32.
            EntryLocation location {
                static_cast<DWORD>(run.first_sector + offset / g.bytes_per_sector),
                static_cast<WORD>(offset % g.bytes_per_sector),
            };
            // Exactly one slot after the end mark is examined, and it may be the first of the next
            // run. claim_slot() needs it: once the end mark is overwritten by a new entry, this
            // slot decides whether the directory still ends there.
            if (end_found) {
                if (buffer[offset] != entry_never_used)
                    contents.stray_after_end = location;
                return contents;
            }
            DirSlot slot;
            slot.location = location;
            std::memcpy(slot.entry.bytes.data(), buffer.data() + offset, entry_size);
            if (slot.entry.never_used()) {
                contents.never_used = location;
                end_found = true;
                continue;
            }
            // Deleted entries are kept in the list as well, because claim_slot() may reuse them;
            // whoever goes through the slots must filter them out.
            contents.slots.push_back(slot);
        }
    }
    // Like the disk engine, a damaged chain matters only when the directory
    // has not ended before the damage.
    if (!end_found && damage)
        return Error(Error::GeneralFailure, "directory at cluster " + std::to_string(start_cluster) + ": " + damage->message());
    return contents;
}

// The result points into contents.slots, so it is valid only while that object lives and its list
// is unchanged. If a name occurs twice, the first slot wins.
const DirSlot* find_name(const DirectoryContents& contents, const ShortName& name)
{
    for (const DirSlot& slot : contents.slots) {
        if (slot.entry.names_file() && slot.entry.name() == name)
            return &slot;
    }
    return nullptr;
}

// ---- Paths ----

bool is_root(std::string_view path)
{
    return path == "\\";
}

// "\DOS\README.TXT" gives "\DOS" and "README.TXT", "\DOS" gives "\" and "DOS", and the root gives
// "\" with an empty name. Both parts are views into the argument, which must outlive them.
SplitPath split_path(std::string_view path)
{
    std::size_t last = path.rfind('\\');
    if (last == std::string_view::npos)
        return { "\\", path };
    std::string_view parent = last == 0 ? std::string_view("\\") : path.substr(0, last);
    return { parent, path.substr(last + 1) };
}

// Walks down from the root one component at a time, reading each directory on the way. For
// "\DOS\GAMES" it finds DOS in cluster 0, then GAMES in the cluster DOS starts at, and returns the
// start cluster of GAMES. The path "\" skips the loop and returns 0, the value read_directory()
// takes for the root.
ErrorOr<WORD> resolve_directory(const FatVolume& volume, std::string_view path)
{
    if (path.empty() || path[0] != '\\')
        return path_error(Error::PathNotFound, path, "not a path from the root");
    WORD cluster = 0;
    std::string_view rest = path.substr(1);
    while (!rest.empty()) {
        std::size_t next = rest.find('\\');
        std::string_view component = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        std::optional<ShortName> name = short_name_from(component);
        if (!name)
            return path_error(Error::PathNotFound, path, "not a valid DOS name");
        DirectoryContents contents = TRY(read_directory(volume, cluster));
        const DirSlot* slot = find_name(contents, *name);
        if (!slot || !slot->entry.is_directory())
            return path_error(Error::PathNotFound, path, "no such directory");
        cluster = slot->entry.start_cluster();
        // Only "..", which paths never name, may point at the root with 0.
        if (!volume.fat().is_cluster(cluster))
            return path_error(Error::GeneralFailure, path, "the directory entry holds the start cluster " + std::to_string(cluster));
    }
    return cluster;
}

// A missing last component is not an error: the slot stays empty, and the parent's contents and
// the padded name are still returned, which is what claim_slot() and make_entry() need to create
// it. A missing parent does fail. The root has no entry of its own, so "\" ends in FileNotFound
// through its empty name.
ErrorOr<ResolvedEntry> resolve_entry(const FatVolume& volume, std::string_view path)
{
    SplitPath split = split_path(path);
    WORD parent_cluster = TRY(resolve_directory(volume, split.parent));
    std::optional<ShortName> name = short_name_from(split.name);
    if (!name)
        return path_error(Error::FileNotFound, path, "not a valid DOS name");
    ResolvedEntry resolved;
    resolved.parent = TRY(read_directory(volume, parent_cluster));
    resolved.name = *name;
    // Copied out of the list, so the result does not hold a pointer into its own parent member,
    // which would dangle once the result is moved or copied.
    if (const DirSlot* slot = find_name(resolved.parent, *name))
        resolved.slot = *slot;
    return resolved;
}

// ---- Writing ----

ErrorOr<RawEntry> read_entry(const FatVolume& volume, const EntryLocation& location)
{
    std::vector<BYTE> sector(volume.geometry().bytes_per_sector);
    TRY(volume.read_sectors(location.sector, 1, sector));
    RawEntry entry;
    std::memcpy(entry.bytes.data(), sector.data() + location.offset, entry_size);
    return entry;
}

// Disks are written in whole sectors, so the sector is read afresh and only this entry's bytes are
// replaced. An older copy of the sector would undo changes made since to neighbouring entries.
ErrorOr<void> write_entry(FatVolume& volume, const EntryLocation& location, const RawEntry& entry)
{
    std::vector<BYTE> sector(volume.geometry().bytes_per_sector);
    TRY(volume.read_sectors(location.sector, 1, sector));
    std::memcpy(sector.data() + location.offset, entry.bytes.data(), entry_size);
    return volume.write_sectors(location.sector, 1, sector);
}

// Only the first byte of the name changes. The file's clusters are not released here, and
// DirectoryContents read earlier still show the entry as live.
ErrorOr<void> mark_deleted(FatVolume& volume, const EntryLocation& location)
{
    RawEntry entry = TRY(read_entry(volume, location));
    entry.bytes[0] = entry_deleted;
    return write_entry(volume, location, entry);
}

// Tries the end of the directory, then a new cluster, and reuses deleted entries last. Nothing is
// written into the returned slot, so the caller must follow with write_entry(). The contents must
// be freshly read: a second claim on the same contents could return the same slot.
ErrorOr<EntryLocation> claim_slot(FatVolume& volume, const DirectoryContents& contents)
{
    if (contents.never_used) {
        // Keep the directory ending right after the new entry.
        if (contents.stray_after_end) {
            // If slot 5 is the end mark and slot 6 holds leftover bytes, an entry put in 5 would
            // make 6 show up as a file. Marking 6 as never used first moves the end there, and
            // anything beyond it stays hidden.
            RawEntry stray = TRY(read_entry(volume, *contents.stray_after_end));
            stray.bytes[0] = entry_never_used;
            TRY(write_entry(volume, *contents.stray_after_end, stray));
        }
        return *contents.never_used;
    }
    // The root is skipped because its sectors are fixed in number; the second test protects the
    // back() call below.
    if (contents.start_cluster != 0 && !contents.clusters.empty()) {
        FatTable& fat = volume.fat();
        if (std::optional<WORD> cluster = fat.allocate()) {
            // Zeroed before it joins the chain, so the directory never shows
            // the deleted data the cluster held.
            if (auto zeroed = volume.zero_cluster(*cluster); zeroed.is_error()) {
                // The cluster is in no chain yet, so without this it would stay taken with nothing
                // referring to it.
                fat.free_cluster(*cluster);
                return zeroed.release_error();
            }
            fat.set_entry(contents.clusters.back(), *cluster);
            // The longer chain is flushed before the slot is handed out, so the caller does not
            // write an entry into a cluster the directory does not yet reach on disk.
            TRY(volume.flush_fat());
            return EntryLocation { volume.geometry().cluster_first_sector(*cluster), 0 };
        }
    }
    // Reached for a full root, or when no cluster could be allocated; the earliest deleted slot is
    // taken.
    for (const DirSlot& slot : contents.slots) {
        if (slot.entry.deleted())
            return slot.location;
    }
    return Error(Error::AccessDenied,
        contents.start_cluster == 0 ? "the root directory is full" : "the directory is full and the disk has no room to grow it");
}

} // namespace kv::dos::fat
