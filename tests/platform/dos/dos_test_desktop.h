// The fixture of the DOS service tests: a desktop (one per test) with drives
// mounted from scratch host folders and FAT images, and small helpers that
// make DOS calls the way programs do and fail the test on an error.
#pragma once

#include "platform/dos/dos.h"
#include "platform/dos/fat_image.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/task.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::test {

class DosTestDesktop {
public:
    explicit DosTestDesktop(DesktopConfig config = {})
        : m_desktop(std::move(config))
    {
    }

    Desktop& desktop() { return m_desktop; }
    dos::DriveTable& table() { return m_desktop.service<dos::DriveTable>(); }

    void mount_folder(char letter, const std::filesystem::path& folder, dos::HostFolderOptions options = {})
    {
        auto drive = dos::mount_host_folder(folder, options);
        ASSERT_FALSE(drive.is_error()) << drive.error().message();
        auto placed = table().mount(letter - 'A', drive.release_value());
        ASSERT_FALSE(placed.is_error()) << placed.error().message();
    }

    void mount_image(char letter, const std::filesystem::path& image, dos::FatImageOptions options = {})
    {
        auto drive = dos::mount_fat_image(image, options);
        ASSERT_FALSE(drive.is_error()) << drive.error().message();
        auto placed = table().mount(letter - 'A', drive.release_value());
        ASSERT_FALSE(placed.is_error()) << placed.error().message();
    }

    // Runs body as a task of its own until every task is idle; returns the task.
    Task& run_task(std::function<void()> body)
    {
        Task& task = m_desktop.scheduler().start_task("DOSTEST", [body = std::move(body)](Task&) {
            body();
            return 0;
        });
        m_desktop.scheduler().run_until_idle();
        return task;
    }

    // Starts a task that runs body and then waits, holding whatever it opened,
    // until release() lets it end.
    class HeldTask {
    public:
        HeldTask(Desktop& desktop, std::function<void()> body)
            : m_desktop(desktop)
            , m_task(desktop.scheduler().start_task("HOLDER", [body = std::move(body)](Task&) {
                body();
                Desktop::current().scheduler().wait();
                return 0;
            }))
        {
            m_desktop.scheduler().run_until_idle();
        }
        ~HeldTask() { release(); }
        HeldTask(const HeldTask&) = delete;
        HeldTask& operator=(const HeldTask&) = delete;

        void release()
        {
            if (m_task.has_exited())
                return;
            m_desktop.scheduler().wake(m_task);
            m_desktop.scheduler().run_until_idle();
        }
        Task& task() { return m_task; }

    private:
        Desktop& m_desktop;
        Task& m_task;
    };

private:
    Desktop m_desktop;
};

// Writes a whole file through DOS handles (create, write, close).
inline void dos_write(std::string_view oem_name, std::string_view bytes)
{
    auto handle = dos::create_file(oem_name, 0);
    ASSERT_FALSE(handle.is_error()) << oem_name << ": " << handle.error().message();
    auto written = dos::write_file(handle.value(), std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    ASSERT_FALSE(written.is_error()) << written.error().message();
    ASSERT_EQ(written.value(), bytes.size());
    ASSERT_FALSE(dos::close_file(handle.value()).is_error());
}

// Reads a whole file through DOS handles; a failure fails the test.
inline std::string dos_read(std::string_view oem_name)
{
    auto handle = dos::open_file(oem_name, dos::Access::Read, dos::ShareMode::DenyNone);
    if (handle.is_error()) {
        ADD_FAILURE() << oem_name << ": " << handle.error().message();
        return {};
    }
    std::string bytes;
    BYTE buffer[4096];
    for (;;) {
        auto count = dos::read_file(handle.value(), buffer);
        if (count.is_error() || count.value() == 0)
            break;
        bytes.append(reinterpret_cast<const char*>(buffer), count.value());
    }
    EXPECT_FALSE(dos::close_file(handle.value()).is_error());
    return bytes;
}

// The DOS error of a result, 0 when it succeeded.
template <typename Result> int dos_error(const Result& result)
{
    return result.is_error() ? result.error().dos_code() : 0;
}

// Every name find first/next gives for a pattern and search attribute, in order.
inline std::vector<std::string> found_names(std::string_view oem_pattern, BYTE search_attributes)
{
    std::vector<std::string> names;
    dos::FindData data {};
    auto result = dos::find_first(oem_pattern, search_attributes, data);
    while (!result.is_error()) {
        names.emplace_back(data.name);
        result = dos::find_next(data);
    }
    return names;
}

} // namespace kv::test
