// The auxiliary device AUX and the desktop's aux log behind it.
//
// DOS finds the device AUX in every directory of every drive, whatever the
// extension ("AUX", "aux.", "C:\TEMP\AUX.TXT"). On the old machines it was
// the serial port a developer's terminal hung on; on our desktop it is the
// desktop's aux log: every byte written to AUX, and every OutputDebugString,
// is added to the end of the log. Opening AUX always succeeds (for reading,
// writing or both, created or opened, with any share mode: a device has no
// share rules) as long as the caller has a file handle free; reading it gives
// nothing (end of file at once), its size is 0 and a seek anywhere works.
//
// The log is kept in memory (its last aux_log_memory_bytes, so a long
// session does not grow without end) for tests and the launchers to read,
// and, once a launcher names a host file with set_host_file, also appended to
// that file as it is written, whole.
//
// One log per desktop: Desktop::current().service<AuxLog>(), or aux_log().
#pragma once

#include "platform/dos/dos_names.h"
#include "platform/dos/drive.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kv::dos {

// The in-memory copy keeps at most this much of the log's end.
inline constexpr std::size_t aux_log_memory_bytes = 1024 * 1024;

class AuxLog {
public:
    AuxLog() = default;
    ~AuxLog();
    AuxLog(const AuxLog&) = delete;
    AuxLog& operator=(const AuxLog&) = delete;

    // Adds bytes to the end of the log (and of the host file, when one is named).
    void write(std::string_view bytes);
    // What the log holds in memory: everything written since the desktop
    // started (or since clear()), less what fell off the front past the limit.
    [[nodiscard]] const std::string& text() const { return m_text; }
    // Forgets the in-memory copy; the host file keeps what it has.
    void clear() { m_text.clear(); }

    // Appends from now on to a host file too, created when missing (what it
    // held before stays). Fails when the file cannot be opened; the log then
    // stays in memory only. An empty path stops writing to a file.
    [[nodiscard]] ErrorOr<void> set_host_file(const std::filesystem::path& path);
    [[nodiscard]] const std::filesystem::path& host_file() const { return m_host_path; }

private:
    std::string m_text;
    std::filesystem::path m_host_path;
    std::FILE* m_host_file = nullptr;
};

// The running desktop's aux log.
[[nodiscard]] AuxLog& aux_log();

// True when the qualified name's last component is the device AUX (with or
// without an extension).
[[nodiscard]] bool is_aux_device(const QualifiedName& name);

// A file on the device: writes go to the log, reads find nothing.
[[nodiscard]] std::unique_ptr<DriveFile> open_aux_device();

} // namespace kv::dos

namespace kv {

// The debugging output of the windowing system: the text goes to the aux
// log, as the debugging kernel sent it to the auxiliary device. A null text
// writes nothing.
void OutputDebugString(LPCSTR text);

} // namespace kv
