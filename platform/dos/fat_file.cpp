// The shared file state, the data operations and the DriveFile of our FAT
// file system; fat_file.h says what callers can rely on.
#include "fat_file.h"

#include <algorithm>
#include <utility>

namespace kv::dos::fat {

namespace {

// Longest stretch moved by one sector transfer; bounds the bounce buffers.
constexpr std::size_t max_run_bytes = 1 << 20;

// Prefixes the reason with the path kept in the state, so file.path must be set before this is
// called; load_file_state sets it before its first damage check for that reason.
Error file_error(int code, const OpenFileState& file, std::string_view reason)
{
    return Error(code, file.path + ": " + std::string(reason));
}

// Rounds up to whole clusters: 4097 bytes at 2048 per cluster give (4097 + 2047) / 2048 = 3, and 0
// bytes give 0. The sum is formed in 64 bits, so a size near the 4 GiB limit does not wrap.
std::size_t clusters_for(std::uint64_t bytes, DWORD bytes_per_cluster)
{
    return static_cast<std::size_t>((bytes + bytes_per_cluster - 1) / bytes_per_cluster);
}

// Called first by each data operation. A deleted file's clusters are back in the free pool and may
// belong to another file, so a handle still open on it must not reach them through its old cluster
// list.
ErrorOr<void> check_usable(const OpenFileState& file)
{
    if (file.deleted)
        return file_error(Error::AccessDenied, file, "the file was deleted while open");
    return {};
}

// Calls action(first cluster, offset in it, position in the range, length)
// for each stretch of consecutive clusters that covers [offset, offset +
// length). The chain must reach that far.
template <typename Action>
ErrorOr<void> for_each_run(const std::vector<WORD>& clusters, DWORD bytes_per_cluster, DWORD offset, std::size_t length, Action action)
{
    // Example with 2048-byte clusters {5, 6, 9}, offset 1000 and length 5000: the first pass
    // starts 1000 bytes into cluster 5, joins cluster 6 and moves 1048 + 2048 = 3096 bytes; the
    // second starts at cluster 9 and moves the remaining 1904.
    std::size_t done = 0;
    while (done < length) {
        std::uint64_t position = std::uint64_t { offset } + done;
        std::size_t index = static_cast<std::size_t>(position / bytes_per_cluster);
        DWORD within = static_cast<DWORD>(position % bytes_per_cluster);
        std::size_t last = index;
        std::size_t run_bytes = bytes_per_cluster - within;
        // A stretch grows only while the next cluster in the chain is also the next one on disk,
        // because one transfer covers adjacent sectors. The test of last + 1 against the list size
        // must come before the element access.
        while (run_bytes < length - done && run_bytes < max_run_bytes && last + 1 < clusters.size()
            && clusters[last + 1] == clusters[last] + 1) {
            ++last;
            run_bytes += bytes_per_cluster;
        }
        std::size_t piece = std::min(run_bytes, length - done);
        TRY(action(clusters[index], within, done, piece));
        done += piece;
    }
    return {};
}

// The chain must already cover the whole range; write_file grows it and shortens the bytes to its
// capacity before calling this.
ErrorOr<void> write_range(FatVolume& volume, const OpenFileState& file, DWORD offset, std::span<const BYTE> bytes)
{
    return for_each_run(file.clusters, volume.geometry().bytes_per_cluster(), offset, bytes.size(),
        [&](WORD cluster, DWORD within, std::size_t position, std::size_t length) {
            return volume.write_in_clusters(cluster, within, bytes.subspan(position, length));
        });
}

// The early return matters because to - from is unsigned and would wrap to a huge length. The
// range may start in the middle of a cluster, so the unused tail of the file's last cluster is
// cleared too.
ErrorOr<void> zero_range(FatVolume& volume, const OpenFileState& file, DWORD from, DWORD to)
{
    if (to <= from)
        return {};
    std::vector<BYTE> zeros;
    return for_each_run(file.clusters, volume.geometry().bytes_per_cluster(), from, to - from,
        [&](WORD cluster, DWORD within, std::size_t, std::size_t length) {
            zeros.assign(length, 0);
            return volume.write_in_clusters(cluster, within, zeros);
        });
}

// Appends clusters, lowest free first, until the chain has count of them or
// the disk is full.
void grow_chain(FatVolume& volume, OpenFileState& file, std::size_t count)
{
    // Running out of space is not reported here: the clusters gained so far stay in the chain, and
    // callers compare its length or capacity with what they asked for.
    FatTable& fat = volume.fat();
    while (file.clusters.size() < count) {
        std::optional<WORD> cluster = fat.allocate();
        if (!cluster)
            return;
        // An empty file has no earlier cluster to link from. Its first cluster becomes reachable
        // when store_entry writes it into the directory entry.
        if (!file.clusters.empty())
            fat.set_entry(file.clusters.back(), *cluster);
        file.clusters.push_back(*cluster);
    }
}

// Frees every cluster after the first keep and ends the chain there.
void cut_chain(FatVolume& volume, OpenFileState& file, std::size_t keep)
{
    // Changes only the table and the list, so callers must flush the FAT afterwards. When there is
    // nothing to cut it returns without writing an end mark, which is why resize_file sets that
    // mark itself for a damaged chain.
    FatTable& fat = volume.fat();
    if (keep >= file.clusters.size())
        return;
    for (std::size_t i = keep; i < file.clusters.size(); ++i)
        fat.free_cluster(file.clusters[i]);
    if (keep > 0)
        fat.set_entry(file.clusters[keep - 1], fat.end_of_chain_mark());
    file.clusters.resize(keep);
}

// Writes the start cluster and size to the entry; with touch also the time
// stamp and the archive bit, as any change of the data sets them.
enum class Touch { No, Yes };
// Reads the entry back before changing it, so that a name or attributes stored since the file was
// opened survive. The location must be current, which OpenFileRegistry::moved takes care of after
// a rename.
ErrorOr<void> store_entry(FatVolume& volume, const OpenFileState& file, Touch touch)
{
    RawEntry entry = TRY(read_entry(volume, file.location));
    // Start cluster 0 stands for a file without clusters, the same convention load_file_state
    // reads.
    entry.set_start_cluster(file.clusters.empty() ? 0 : file.clusters.front());
    entry.set_size(file.size);
    if (touch == Touch::Yes) {
        entry.set_timestamp(file.timestamp);
        entry.set_attributes(static_cast<BYTE>(entry.attributes() | attr_archive));
    }
    return write_entry(volume, file.location, entry);
}

} // namespace

// ---- State ----

std::shared_ptr<OpenFileState> load_file_state(const FatVolume& volume, const DirSlot& slot, std::string path)
{
    // Damage is recorded in the state instead of failing the load, so a damaged file can still be
    // opened, read as far as its chain goes, and truncated. A chain longer than the size needs is
    // not treated as damage.
    auto state = std::make_shared<OpenFileState>();
    state->location = slot.location;
    state->path = std::move(path);
    state->size = slot.entry.size();
    state->timestamp = slot.entry.timestamp();
    WORD start = slot.entry.start_cluster();
    if (start == 0) {
        if (state->size > 0)
            state->damage
                = file_error(Error::GeneralFailure, *state, "the entry holds " + std::to_string(state->size) + " bytes but no cluster");
        return state;
    }
    ChainWalk walk = volume.fat().walk(start);
    state->clusters = std::move(walk.clusters);
    if (walk.damage)
        state->damage = file_error(Error::GeneralFailure, *state, walk.damage->message());
    else if (std::uint64_t { state->clusters.size() } * volume.geometry().bytes_per_cluster() < state->size)
        state->damage = file_error(Error::GeneralFailure, *state,
            "the chain of " + std::to_string(state->clusters.size()) + " clusters is shorter than the size " + std::to_string(state->size));
    return state;
}

// ---- Data ----

ErrorOr<std::size_t> read_file(const FatVolume& volume, const OpenFileState& file, DWORD offset, std::span<BYTE> out)
{
    // Reads stop at the smallest of three limits. With size 7000, three clusters of 2048 (capacity
    // 6144), offset 6000 and a 500-byte buffer, the count is min(500, 1000, 144) = 144; the next
    // read, at 6144, gets the damage error.
    TRY(check_usable(file));
    if (offset >= file.size || out.empty())
        return std::size_t { 0 };
    std::uint64_t capacity = std::uint64_t { file.clusters.size() } * volume.geometry().bytes_per_cluster();
    if (offset >= capacity)
        return file.damage ? *file.damage : file_error(Error::GeneralFailure, file, "read past the end of the chain");
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>({ out.size(), file.size - offset, capacity - offset }));
    TRY(for_each_run(file.clusters, volume.geometry().bytes_per_cluster(), offset, count,
        [&](WORD cluster, DWORD within, std::size_t position, std::size_t length) {
            return volume.read_in_clusters(cluster, within, out.subspan(position, length));
        }));
    return count;
}

ErrorOr<std::size_t> write_file(FatVolume& volume, OpenFileState& file, DWORD offset, std::span<const BYTE> bytes)
{
    // The order is data, FAT, then directory entry. If the data write fails, size and entry keep
    // their old values and the clusters taken for it are released.
    TRY(check_usable(file));
    TRY(volume.check_writable());
    if (file.damage)
        return *file.damage;
    // An empty write changes neither size nor time stamp, even at an offset past the end; changing
    // the length without data is the job of resize_file.
    if (bytes.empty())
        return std::size_t { 0 };

    DWORD bytes_per_cluster = volume.geometry().bytes_per_cluster();
    // A FAT file holds at most 4 GiB − 1 bytes; what lies beyond does not fit, like a full disk.
    std::uint64_t end = std::min<std::uint64_t>(std::uint64_t { offset } + bytes.size(), 0xFFFFFFFF);
    // Remembered before growing, so that settle can tell clusters the file already had, including
    // spare ones past its size, from those taken by this call.
    std::size_t old_count = file.clusters.size();
    grow_chain(volume, file, clusters_for(end, bytes_per_cluster));
    std::uint64_t capacity = std::uint64_t { file.clusters.size() } * bytes_per_cluster;
    std::uint64_t data_end = std::min(end, capacity);
    // On a nearly full disk, take 2048-byte clusters, a 1000-byte file in one cluster, and 5000
    // bytes written at offset 1000. The end of 6000 needs three clusters; if one is free, capacity
    // is 4096 and 3096 bytes are written. When even the offset lies past the capacity, the result
    // is 0.
    std::size_t written = data_end > offset ? static_cast<std::size_t>(data_end - offset) : 0;

    // Clusters taken for bytes that did not fit go back to the free pool.
    auto settle = [&]() -> ErrorOr<void> {
        // Uses file.size as it stands at the call: after a failed write it is still the old size,
        // so the chain returns to its old length; after a successful one it is the new size, so
        // clusters holding new data stay.
        cut_chain(volume, file, std::max(old_count, clusters_for(file.size, bytes_per_cluster)));
        return volume.flush_fat();
    };
    if (written > 0) {
        auto stored = [&]() -> ErrorOr<void> {
            // The gap between the old end and the write reads as zeros, not
            // as whatever the clusters held before.
            if (offset > file.size)
                TRY(zero_range(volume, file, file.size, offset));
            TRY(write_range(volume, file, offset, bytes.first(written)));
            return {};
        }();
        // The write error is what the caller needs to see, so the outcome of giving the clusters
        // back is dropped.
        if (stored.is_error()) {
            (void)settle();
            return stored.release_error();
        }
        // A write inside the file leaves the size alone. The sum fits a DWORD because the end was
        // capped at 0xFFFFFFFF. This must happen before settle runs, or settle would cut off the
        // clusters just filled.
        file.size = std::max<DWORD>(file.size, static_cast<DWORD>(offset + written));
        file.timestamp = volume.now();
    }
    TRY(settle());
    // With nothing written, the entry keeps its time stamp and archive bit.
    if (written > 0)
        TRY(store_entry(volume, file, Touch::Yes));
    return written;
}

ErrorOr<void> resize_file(FatVolume& volume, OpenFileState& file, DWORD size)
{
    // Shrinks, grows, or with an unchanged size just stamps the time and archive bit. For a
    // damaged file an unchanged size is handled as a cut, which can repair it.
    TRY(check_usable(file));
    TRY(volume.check_writable());
    DWORD bytes_per_cluster = volume.geometry().bytes_per_cluster();
    std::size_t needed = clusters_for(size, bytes_per_cluster);

    if (size < file.size || (file.damage && size == file.size)) {
        // A damaged file can only be cut to a size its sound clusters cover. With three sound
        // clusters of 2048, a new size of 6000 needs 3 and passes, while 6200 needs 4 and returns
        // the recorded damage.
        if (file.damage && needed > file.clusters.size())
            return *file.damage;
        cut_chain(volume, file, needed);
        // Ending the sound part of a damaged chain also repairs it.
        if (file.damage && !file.clusters.empty())
            volume.fat().set_entry(file.clusters.back(), volume.fat().end_of_chain_mark());
        file.damage.reset();
    } else if (size > file.size) {
        if (file.damage)
            return *file.damage;
        std::size_t old_count = file.clusters.size();
        grow_chain(volume, file, needed);
        if (file.clusters.size() < needed) {
            // Extending is all or nothing, so a partial gain goes back to the free pool before
            // DiskFull is reported, and size and entry stay as they were.
            cut_chain(volume, file, old_count);
            TRY(volume.flush_fat());
            return file_error(Error::DiskFull, file, "the disk has no room for " + std::to_string(size) + " bytes");
        }
        TRY(zero_range(volume, file, file.size, size));
    }
    file.size = size;
    file.timestamp = volume.now();
    TRY(volume.flush_fat());
    return store_entry(volume, file, Touch::Yes);
}

ErrorOr<void> set_file_timestamp(FatVolume& volume, OpenFileState& file, DosTimestamp timestamp)
{
    // Changes the time stamp alone and leaves the archive bit as it is, unlike store_entry with
    // Touch::Yes. The shared state follows only after the entry was written, so a failed write
    // leaves it unchanged.
    TRY(check_usable(file));
    TRY(volume.check_writable());
    RawEntry entry = TRY(read_entry(volume, file.location));
    entry.set_timestamp(timestamp);
    TRY(write_entry(volume, file.location, entry));
    file.timestamp = timestamp;
    return {};
}

// ---- Registry ----

std::shared_ptr<OpenFileState> OpenFileRegistry::find(const EntryLocation& location)
{
    auto it = m_states.find(location.key());
    if (it == m_states.end())
        return nullptr;
    // The map holds weak pointers, so a closed file can leave a dead entry behind. It is removed
    // here and reported as not open, which makes the caller load a fresh state from disk.
    std::shared_ptr<OpenFileState> state = it->second.lock();
    if (!state)
        m_states.erase(it);
    return state;
}

void OpenFileRegistry::add(const std::shared_ptr<OpenFileState>& state)
{
    // Drop the entries of files closed since, so the map stays as small as
    // the set of open files.
    std::erase_if(m_states, [](const auto& item) { return item.second.expired(); });
    m_states[state->location.key()] = state;
}

void OpenFileRegistry::moved(const EntryLocation& from, const EntryLocation& to)
{
    // When the file is not open there is nothing to move. Otherwise the state itself gets the new
    // location, so every DriveFile sharing it writes later sizes and times to the new slot instead
    // of the old one.
    std::shared_ptr<OpenFileState> state = find(from);
    if (!state)
        return;
    m_states.erase(from.key());
    state->location = to;
    m_states[to.key()] = state;
}

void OpenFileRegistry::forget(const EntryLocation& location)
{
    // Only the map entry goes; DriveFiles still open keep their state alive. A caller that deletes
    // a file must therefore set the state's deleted flag first, while find can still return it.
    m_states.erase(location.key());
}

// ---- DriveFile ----

namespace {

// One open of a file. Access mode and closed flag belong to this handle alone, while size, chain
// and time stamp come from the state shared with other opens. Holding the volume by shared pointer
// keeps it alive as long as the handle.
class FatDriveFile final : public DriveFile {
public:
    FatDriveFile(std::shared_ptr<FatVolume> volume, std::shared_ptr<OpenFileState> state, Access access)
        : m_volume(std::move(volume))
        , m_state(std::move(state))
        , m_access(access)
    {
    }

    ErrorOr<std::size_t> read(DWORD offset, std::span<BYTE> out) override
    {
        // The closed test comes before the access test, so a closed handle reports InvalidHandle
        // whatever mode it was opened in.
        TRY(check_open());
        if (m_access == Access::Write)
            return file_error(Error::AccessDenied, *m_state, "opened for writing only");
        return read_file(*m_volume, *m_state, offset, out);
    }

    ErrorOr<std::size_t> write(DWORD offset, std::span<const BYTE> bytes) override
    {
        TRY(check_open());
        if (m_access == Access::Read)
            return file_error(Error::AccessDenied, *m_state, "opened for reading only");
        return write_file(*m_volume, *m_state, offset, bytes);
    }

    // Answers from the shared state without check_open, so it also works after close and shows
    // growth made through another handle.
    DWORD size() const override { return m_state->size; }

    ErrorOr<void> set_size(DWORD bytes) override
    {
        TRY(check_open());
        if (m_access == Access::Read)
            return file_error(Error::AccessDenied, *m_state, "opened for reading only");
        return resize_file(*m_volume, *m_state, bytes);
    }

    DosTimestamp timestamp() const override { return m_state->timestamp; }

    // Needs no write access: a handle opened for reading may set the time stamp, as long as the
    // volume is writable.
    ErrorOr<void> set_timestamp(DosTimestamp timestamp) override
    {
        TRY(check_open());
        return set_file_timestamp(*m_volume, *m_state, timestamp);
    }

    // Everything was written through already; closing only ends the use.
    ErrorOr<void> close() override
    {
        // A second close is an InvalidHandle error. The shared state is released when this object
        // is destroyed, not here, so the registry can still find it in between.
        TRY(check_open());
        m_closed = true;
        return {};
    }

private:
    ErrorOr<void> check_open() const
    {
        if (m_closed)
            return file_error(Error::InvalidHandle, *m_state, "the file is closed");
        return {};
    }

    std::shared_ptr<FatVolume> m_volume;
    std::shared_ptr<OpenFileState> m_state;
    Access m_access;
    bool m_closed = false;
};

} // namespace

std::unique_ptr<DriveFile> make_drive_file(std::shared_ptr<FatVolume> volume, std::shared_ptr<OpenFileState> state, Access access)
{
    return std::make_unique<FatDriveFile>(std::move(volume), std::move(state), access);
}

} // namespace kv::dos::fat
