// Files by handle and the share rules; see dos_files.h.
#include "dos_files.h"

#include "aux_device.h"
#include "drive_table.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>

namespace kv::dos {

namespace {

bool reads(Access access)
{
    // ReadWrite satisfies both this test and writes().
    return access != Access::Write;
}
bool writes(Access access)
{
    return access != Access::Read;
}

// What an open with this share mode lets other opens do.
bool share_allows(ShareMode share, bool other_reads, bool other_writes)
{
    // The answer covers one direction only: what the holder of this mode grants to another open.
    // check_share() asks it twice, once from each side.
    switch (share) {
    case ShareMode::Exclusive:
        return false;
    case ShareMode::DenyWrite:
        return !other_writes;
    case ShareMode::DenyRead:
        return !other_reads;
    case ShareMode::DenyNone:
        return true;
    case ShareMode::Compatibility:
        break;
    }
    assert(false && "compatibility mode is decided by the caller");
    // Reached only where assert() is compiled out; refusing is then the answer.
    return false;
}

bool same_file(const QualifiedName& a, const QualifiedName& b)
{
    return a.drive == b.drive && a.path == b.path;
}

// Error 32 unless an open that reads and/or writes with this share mode may
// join every open of the file there is.
ErrorOr<void> check_share(const QualifiedName& name, bool new_reads, bool new_writes, ShareMode new_share, HTASK new_owner)
{
    DriveTable& table = drive_table();
    for (const OpenedFile* other : table.open_files()) {
        if (!same_file(other->name(), name))
            continue;
        bool allowed;
        // Compatibility mode mixes with no other mode. Two such opens go together only when the
        // same task made both, and then whatever their access.
        if (other->share() == ShareMode::Compatibility || new_share == ShareMode::Compatibility) {
            allowed = other->share() == new_share && other->owner() == new_owner;
        } else {
            // Each open must tolerate the other. If the file is open for ReadWrite with DenyNone,
            // a new Read open with DenyWrite passes the first half, as DenyNone allows everything,
            // but fails the second, because the existing open writes.
            allowed = share_allows(other->share(), new_reads, new_writes)
                && share_allows(new_share, reads(other->access()), writes(other->access()));
        }
        if (!allowed)
            return Error::from_dos(Error::SharingViolation, name.full() + " is in use (sharing violation)");
    }
    return {};
}

ErrorOr<HFILE> free_handle(DosTaskState& state)
{
    // The table grows only here, up to the limit that set_handle_count() may have raised since the
    // last open.
    if (state.handles.size() < state.handle_count)
        state.handles.resize(state.handle_count);
    // Finds the lowest free slot but does not reserve it. An open that fails later thus has
    // nothing to give back; the slot is taken only by place().
    for (std::size_t i = first_file_handle; i < state.handle_count; ++i) {
        if (!state.handles[i])
            return static_cast<HFILE>(i);
    }
    return Error::from_dos(Error::TooManyOpenFiles, "too many open files");
}

ErrorOr<void> check_openable_name(const QualifiedName& name)
{
    if (name.has_wildcards)
        return Error::from_dos(Error::FileNotFound, "wildcards in a file name: " + name.full());
    if (name.is_root())
        return Error::from_dos(Error::AccessDenied, name.full() + " is a directory");
    return {};
}

HFILE place(DosTaskState& state, HFILE handle, std::unique_ptr<OpenedFile> file)
{
    // The handle has to come from free_handle() on the same state, which has already made the
    // table long enough for this index.
    state.handles[static_cast<std::size_t>(handle)] = std::move(file);
    return handle;
}

// AUX is a device in every directory (aux_device.h): no drive, file or share
// rule applies to it, only a free handle is needed.
ErrorOr<HFILE> open_aux(const QualifiedName& name, Access access, ShareMode share)
{
    DosCaller caller = DosCaller::current();
    DosTaskState& state = caller.state();
    HFILE handle = TRY(free_handle(state));
    // The device takes the place of the drive's file, so reading, writing and closing by handle
    // work on it through the same OpenedFile. Neither check_share() nor drive_of() is asked.
    return place(state, handle, std::make_unique<OpenedFile>(drive_table(), name, access, share, caller.task_handle(), open_aux_device()));
}

} // namespace

// ---- OpenedFile ----

OpenedFile::OpenedFile(DriveTable& table, QualifiedName name, Access access, ShareMode share, HTASK owner, std::unique_ptr<DriveFile> file)
    : m_table(table)
    , m_name(std::move(name))
    , m_access(access)
    , m_share(share)
    , m_owner(owner)
    , m_file(std::move(file))
{
    // The table now knows this object by its address, so it has to stay where it is until it is
    // unregistered. The handle table holds it by pointer, which lets that table be resized without
    // moving it.
    m_table.register_open_file(*this);
    m_registered = true;
}

OpenedFile::~OpenedFile()
{
    // Does only what close() has not done yet. An error from closing the file has nobody to go to
    // here; whoever needs it calls close() first.
    if (m_file) {
        auto ignored = m_file->close();
        (void)ignored;
    }
    if (m_registered)
        m_table.unregister_open_file(*this);
}

ErrorOr<void> OpenedFile::close()
{
    // Unregistering comes first, so the file stops counting as open for the share rules even if
    // closing it fails. Clearing the flag and the pointer keeps the destructor from doing either
    // step again, and a second close() succeeds without effect.
    if (m_registered) {
        m_table.unregister_open_file(*this);
        m_registered = false;
    }
    if (!m_file)
        return {};
    auto result = m_file->close();
    m_file.reset();
    return result;
}

// ---- Names and drives ----

ErrorOr<Drive*> drive_of(const QualifiedName& name)
{
    Drive* drive = drive_table().drive(name.drive);
    if (!drive)
        return Error::from_dos(Error::PathNotFound, std::string("drive ") + drive_letter(name.drive) + ": is not mapped");
    return drive;
}

ErrorOr<void> check_not_open(const QualifiedName& name)
{
    DriveTable& table = drive_table();
    // Any open of the file counts, whatever its share mode and whichever task owns it, even the
    // caller. That is stricter than check_share(), as the file is about to vanish or change its
    // name.
    for (const OpenedFile* other : table.open_files()) {
        if (same_file(other->name(), name))
            return Error::from_dos(Error::SharingViolation, name.full() + " is open (sharing violation)");
    }
    return {};
}

// ---- Opening ----

ErrorOr<HFILE> open_file(std::string_view oem_name, Access access, ShareMode share)
{
    return open_file(TRY(qualify_name(oem_name)), access, share);
}

ErrorOr<HFILE> open_file(const QualifiedName& name, Access access, ShareMode share)
{
    if (is_aux_device(name))
        return open_aux(name, access, share);
    TRY(check_openable_name(name));
    Drive* drive = TRY(drive_of(name));
    DosCaller caller = DosCaller::current();
    DosTaskState& state = caller.state();
    // Taken before the file is looked at, so a task without a free handle gets "too many open
    // files" even for a name that does not exist.
    HFILE handle = TRY(free_handle(state));

    DirEntryInfo info = TRY(drive->stat(name.path));
    if (info.attributes & (attr_directory | attr_volume_label))
        return Error::from_dos(Error::AccessDenied, name.full() + " is not a file");
    bool read_only = info.attributes & attr_read_only;
    if (read_only && writes(access))
        return Error::from_dos(Error::AccessDenied, name.full() + " is read-only");
    // DOS lets others read a read-only file that is open in compatibility
    // mode, as if it had been opened deny-write.
    if (read_only && share == ShareMode::Compatibility)
        share = ShareMode::DenyWrite;
    // Uses the share mode as changed above, which is also the one recorded in the OpenedFile. Two
    // tasks can thus both read a read-only file in compatibility mode: each counts as deny-write,
    // and neither writes.
    TRY(check_share(name, reads(access), writes(access), share, caller.task_handle()));

    std::unique_ptr<DriveFile> file = TRY(drive->open(name.path, access));
    return place(state, handle, std::make_unique<OpenedFile>(drive_table(), name, access, share, caller.task_handle(), std::move(file)));
}

ErrorOr<HFILE> create_file(std::string_view oem_name, BYTE attributes)
{
    return create_file(TRY(qualify_name(oem_name)), attributes, Access::ReadWrite, ShareMode::Compatibility);
}

ErrorOr<HFILE> create_file(const QualifiedName& name, BYTE attributes, Access access, ShareMode share)
{
    if (is_aux_device(name))
        return open_aux(name, access, share);
    TRY(check_openable_name(name));
    Drive* drive = TRY(drive_of(name));
    DosCaller caller = DosCaller::current();
    DosTaskState& state = caller.state();
    HFILE handle = TRY(free_handle(state));
    // Emptying the file is a write, whatever the handle will be used for.
    TRY(check_share(name, reads(access), true, share, caller.task_handle()));

    // The directory and volume bits are dropped without an error, so only a plain file can come
    // out of this.
    BYTE kept = attributes & (attr_read_only | attr_hidden | attr_system | attr_archive);
    std::unique_ptr<DriveFile> file = TRY(drive->create(name.path, kept));
    return place(state, handle, std::make_unique<OpenedFile>(drive_table(), name, access, share, caller.task_handle(), std::move(file)));
}

// ---- Working on a handle ----

ErrorOr<OpenedFile*> opened_file(HFILE handle)
{
    DosTaskState& state = DosCaller::current().state();
    // The table may still be shorter than the handle limit, since it grows on the first open, so
    // its real size is tested. The pointer returned is good until the handle is closed.
    if (handle < first_file_handle || static_cast<std::size_t>(handle) >= state.handles.size()
        || !state.handles[static_cast<std::size_t>(handle)])
        return Error::from_dos(Error::InvalidHandle, "invalid file handle " + std::to_string(handle));
    return state.handles[static_cast<std::size_t>(handle)].get();
}

ErrorOr<std::size_t> read_file(HFILE handle, std::span<BYTE> out)
{
    OpenedFile* opened = TRY(opened_file(handle));
    if (!reads(opened->access()))
        return Error::from_dos(Error::AccessDenied, opened->name().full() + " is not open for reading");
    // A failed read returns here, before the position moves. A short one moves it only by the
    // bytes that arrived.
    std::size_t count = TRY(opened->file().read(opened->position, out));
    opened->position += static_cast<DWORD>(count);
    return count;
}

ErrorOr<std::size_t> write_file(HFILE handle, std::span<const BYTE> bytes)
{
    OpenedFile* opened = TRY(opened_file(handle));
    if (!writes(opened->access()))
        return Error::from_dos(Error::AccessDenied, opened->name().full() + " is not open for writing");
    // Writing nothing is DOS's way to set the file's size: it is cut off, or extended, at the
    // current position.
    if (bytes.empty()) {
        TRY(opened->file().set_size(opened->position));
        return std::size_t { 0 };
    }
    // A DOS file ends below 4 GiB; what would pass that is not written.
    std::size_t room = std::numeric_limits<DWORD>::max() - opened->position;
    // At position 4294967290 there is room for 5 bytes: a write of 10 stores at most 5 and still
    // succeeds, so the caller has to compare the count.
    std::size_t count = TRY(opened->file().write(opened->position, bytes.first(std::min(bytes.size(), room))));
    opened->position += static_cast<DWORD>(count);
    return count;
}

ErrorOr<DWORD> seek_file(HFILE handle, LONG offset, SeekOrigin origin)
{
    OpenedFile* opened = TRY(opened_file(handle));
    std::int64_t base = 0;
    switch (origin) {
    case SeekOrigin::Begin:
        break;
    case SeekOrigin::Current:
        base = opened->position;
        break;
    case SeekOrigin::End:
        base = opened->file().size();
        break;
    }
    // Computed in 64 bits so that neither end can wrap: from position 100 an offset of -150 gives
    // -50, which is refused and leaves the position at 100. The file's size is no limit, so a
    // target past its end is accepted.
    std::int64_t target = base + offset;
    if (target < 0 || target > std::numeric_limits<DWORD>::max())
        return Error::from_dos(Error::SeekError, "seek outside " + opened->name().full());
    opened->position = static_cast<DWORD>(target);
    return opened->position;
}

ErrorOr<void> close_file(HFILE handle)
{
    TRY(opened_file(handle));
    DosTaskState& state = DosCaller::current().state();
    // The slot is emptied before the file is closed, so the handle is free again even when close()
    // reports an error.
    std::unique_ptr<OpenedFile> opened = std::move(state.handles[static_cast<std::size_t>(handle)]);
    return opened->close();
}

ErrorOr<DosTimestamp> get_file_time(HFILE handle)
{
    OpenedFile* opened = TRY(opened_file(handle));
    return opened->file().timestamp();
}

ErrorOr<void> set_file_time(HFILE handle, DosTimestamp timestamp)
{
    OpenedFile* opened = TRY(opened_file(handle));
    // The access of the open is not tested, so a handle opened for reading reaches the file as
    // well.
    return opened->file().set_timestamp(timestamp);
}

ErrorOr<void> change_file_size(HFILE handle, DWORD size)
{
    OpenedFile* opened = TRY(opened_file(handle));
    if (!writes(opened->access()))
        return Error::from_dos(Error::AccessDenied, opened->name().full() + " is not open for writing");
    // The handle's position is left alone and may afterwards lie beyond the new end.
    return opened->file().set_size(size);
}

ErrorOr<DWORD> file_size(HFILE handle)
{
    OpenedFile* opened = TRY(opened_file(handle));
    return opened->file().size();
}

std::optional<OpenMode> decode_open_mode(UINT mode)
{
    // Bits 0 and 1 hold the access, bits 4 to 6 the share mode; the other bits are ignored. 0x42
    // gives access 2, ReadWrite, and share 4. The cast below needs ShareMode numbered as DOS
    // numbers it, from 0 to 4.
    int access = mode & 0x03;
    int share = (mode >> 4) & 0x07;
    if (access == 3 || share > 4)
        return std::nullopt;
    static constexpr Access accesses[] = { Access::Read, Access::Write, Access::ReadWrite };
    return OpenMode { accesses[access], static_cast<ShareMode>(share) };
}

UINT set_handle_count(UINT count)
{
    DosTaskState& state = DosCaller::current().state();
    std::size_t in_use = 0;
    for (std::size_t i = 0; i < state.handles.size(); ++i) {
        if (state.handles[i])
            in_use = i + 1;
    }
    // Never goes below the highest open slot: with handle 29 open, in_use is 30, and a request for
    // 10 cannot give less than 30. The resize below thus cuts off empty slots only. A larger limit
    // takes effect in the table at the next open.
    std::size_t wanted = std::clamp<std::size_t>(count, std::max<std::size_t>(default_handle_count, in_use), max_handle_count);
    state.handle_count = static_cast<UINT>(wanted);
    if (state.handles.size() > wanted)
        state.handles.resize(wanted);
    return state.handle_count;
}

} // namespace kv::dos

namespace kv {

HFILE _lopen(LPCSTR path_name, int read_write)
{
    auto mode = dos::decode_open_mode(static_cast<UINT>(read_write));
    // Null has to be caught before the call, because a string_view cannot be built from it.
    if (!path_name || !mode)
        return HFILE_ERROR;
    auto handle = dos::open_file(path_name, mode->access, mode->share);
    return handle.is_error() ? HFILE_ERROR : handle.value();
}

HFILE _lcreat(LPCSTR path_name, int attribute)
{
    if (!path_name)
        return HFILE_ERROR;
    auto handle = dos::create_file(path_name, static_cast<BYTE>(attribute));
    return handle.is_error() ? HFILE_ERROR : handle.value();
}

UINT _lread(HFILE file, LPVOID buffer, UINT count)
{
    if (!buffer && count)
        return static_cast<UINT>(HFILE_ERROR);
    auto done = dos::read_file(file, std::span<BYTE>(static_cast<BYTE*>(buffer), count));
    return done.is_error() ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done.value());
}

UINT _lwrite(HFILE file, const void* buffer, UINT count)
{
    // A null buffer is accepted with a count of 0, since that call sets the file's size in
    // write_file() and needs no bytes.
    if (!buffer && count)
        return static_cast<UINT>(HFILE_ERROR);
    auto done = dos::write_file(file, std::span<const BYTE>(static_cast<const BYTE*>(buffer), count));
    return done.is_error() ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done.value());
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    // The switch in seek_file() has no default, so an unknown origin cast to SeekOrigin would be
    // taken as counting from the beginning.
    if (origin < 0 || origin > 2)
        return HFILE_ERROR;
    auto position = dos::seek_file(file, offset, static_cast<dos::SeekOrigin>(origin));
    if (position.is_error())
        return HFILE_ERROR;
    // Positions from 2 GiB up come back negative, as the 16-bit call's
    // DX:AX pair read as a LONG did.
    return static_cast<LONG>(position.value());
}

HFILE _lclose(HFILE file)
{
    return dos::close_file(file).is_error() ? HFILE_ERROR : 0;
}

UINT SetHandleCount(UINT number)
{
    return dos::set_handle_count(number);
}

} // namespace kv
