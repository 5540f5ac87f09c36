// The auxiliary device and the aux log; see aux_device.h.
#include "aux_device.h"

#include "platform/kernel/desktop.h"

#include <cerrno>
#include <cstring>

namespace kv::dos {

namespace {

class AuxDeviceFile final : public DriveFile {
public:
    ErrorOr<std::size_t> read(DWORD, std::span<BYTE>) override { return std::size_t { 0 }; }
    ErrorOr<std::size_t> write(DWORD, std::span<const BYTE> bytes) override
    {
        aux_log().write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return bytes.size();
    }
    DWORD size() const override { return 0; }
    // Writing nothing (DOS's truncation) reaches a device as a no-op.
    ErrorOr<void> set_size(DWORD) override { return {}; }
    DosTimestamp timestamp() const override { return {}; }
    ErrorOr<void> set_timestamp(DosTimestamp) override { return {}; }
    ErrorOr<void> close() override { return {}; }
};

} // namespace

AuxLog::~AuxLog()
{
    if (m_host_file)
        std::fclose(m_host_file);
}

void AuxLog::write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (m_host_file) {
        std::fwrite(bytes.data(), 1, bytes.size(), m_host_file);
        // Flushed at once: whoever reads the file (a person, a launcher
        // showing it) sees each line as it comes, and a crash loses nothing.
        std::fflush(m_host_file);
    }
    m_text.append(bytes);
    if (m_text.size() > aux_log_memory_bytes)
        m_text.erase(0, m_text.size() - aux_log_memory_bytes);
}

ErrorOr<void> AuxLog::set_host_file(const std::filesystem::path& path)
{
    if (m_host_file) {
        std::fclose(m_host_file);
        m_host_file = nullptr;
    }
    m_host_path.clear();
    if (path.empty())
        return {};
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return Error::from_message("cannot open the aux log " + path.string() + ": " + std::strerror(errno));
    m_host_file = file;
    m_host_path = path;
    return {};
}

AuxLog& aux_log()
{
    return Desktop::current().service<AuxLog>();
}

bool is_aux_device(const QualifiedName& name)
{
    if (name.has_wildcards || name.is_root())
        return false;
    std::string last = name.name();
    return last.substr(0, last.find('.')) == "AUX";
}

std::unique_ptr<DriveFile> open_aux_device()
{
    return std::make_unique<AuxDeviceFile>();
}

} // namespace kv::dos

namespace kv {

void OutputDebugString(LPCSTR text)
{
    if (text)
        dos::aux_log().write(text);
}

} // namespace kv
