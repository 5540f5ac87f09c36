// The device AUX: found in every directory whatever the extension, its
// bytes going to the desktop's aux log (and to a host file once one is named).
#include "dos_test_desktop.h"

#include "platform/dos/aux_device.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kv::test {
namespace {

// Opens the device AUX through the Windows file calls and compares what was written with the log
// that dos::aux_log() returns. A test's fixture mounts an empty temporary folder as C on a fresh
// desktop, so a file made by mistake would show up there. Writes go through one helper that checks
// the count, then the test reads the log's whole text back. Since the whole text is compared, the
// log has to be empty when a test starts.
class AuxDevice : public ::testing::Test {
protected:
    AuxDevice()
    {
        dos_desktop.mount_folder('C', folder.path());
    }

    // Any count other than the full length, HFILE_ERROR included, is a failure, but not a fatal
    // one, so the caller still goes on to close its handle.
    static void write(HFILE file, std::string_view bytes)
    {
        EXPECT_EQ(_lwrite(file, bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    }

    // Declared before the desktop so that it is destroyed after it: the directory exists for as
    // long as it is mounted.
    TempDir folder;
    DosTestDesktop dos_desktop;
};

TEST_F(AuxDevice, EveryWayOfNamingItReachesTheLog)
{
    struct Case {
        const char* name;
        const char* path;
        bool create;
    };
    const Case cases[] = {
        { "aux with an empty extension", "aux.", false },
        { "upper case", "AUX", false },
        { "another extension", "AUX.TXT", false },
        { "in a directory that does not exist", "C:\\NOWHERE\\AUX", false },
        { "on an unmapped drive", "Q:AUX", false },
        { "created", "aux", true },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Without this a row would also find the text of the rows before it.
        dos::aux_log().clear();
        HFILE file = row.create ? _lcreat(row.path, 0) : _lopen(row.path, OF_WRITE);
        ASSERT_NE(file, HFILE_ERROR);
        write(file, row.name);
        EXPECT_EQ(_lclose(file), 0);
        EXPECT_EQ(dos::aux_log().text(), row.name);
    }
    // None of that made a file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(AuxDevice, OpenFileOpensItAndReadingFindsNothing)
{
    OFSTRUCT record {};
    HFILE file = OpenFile("aux.", &record, OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    write(file, "ERROR: line\r\n");
    char buffer[8];
    // A read reports end of file, not an error, and a seek to the end gives position 0 although 13
    // bytes were just written.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0);
    EXPECT_EQ(_llseek(file, 0, 2), 0);
    _lclose(file);
    EXPECT_EQ(dos::aux_log().text(), "ERROR: line\r\n");
}

TEST_F(AuxDevice, ADeviceHasNoShareRules)
{
    HFILE exclusive = _lopen("AUX", OF_WRITE | OF_SHARE_EXCLUSIVE);
    ASSERT_NE(exclusive, HFILE_ERROR);
    // Runs while the exclusive handle is still open; on an ordinary file that handle would make
    // the second open fail.
    dos_desktop.run_task([] {
        HFILE other = _lopen("C:\\AUX", OF_WRITE);
        ASSERT_NE(other, HFILE_ERROR);
        _lwrite(other, "task ", 5);
        _lclose(other);
    });
    write(exclusive, "driver");
    _lclose(exclusive);
    EXPECT_EQ(dos::aux_log().text(), "task driver");
}

TEST_F(AuxDevice, DebugOutputAndDeviceWritesGoToTheHostFileInOrder)
{
    std::filesystem::path log_file = folder.path() / "host-aux.log";
    ASSERT_FALSE(dos::aux_log().set_host_file(log_file).is_error());
    OutputDebugString("debug, ");
    HFILE file = _lopen("AUX", OF_WRITE);
    write(file, "device");
    _lclose(file);
    // A null string adds nothing, so both copies must still end in "device".
    OutputDebugString(nullptr);
    std::ifstream in(log_file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "debug, device");
    EXPECT_EQ(dos::aux_log().text(), "debug, device");

    EXPECT_TRUE(dos::aux_log().set_host_file(folder.path() / "missing" / "aux.log").is_error());
    OutputDebugString("memory only");
    EXPECT_EQ(dos::aux_log().text(), "debug, devicememory only");
}

TEST_F(AuxDevice, TheMemoryCopyKeepsTheEndOfALongLog)
{
    // Writes five quarters of the limit and three bytes more. With a limit of 1000 that would be
    // 1253 bytes, of which the last 1000 stay.
    std::string block(dos::aux_log_memory_bytes / 4, 'a');
    for (int i = 0; i < 5; ++i)
        dos::aux_log().write(block);
    dos::aux_log().write("end");
    const std::string& text = dos::aux_log().text();
    EXPECT_EQ(text.size(), dos::aux_log_memory_bytes);
    EXPECT_EQ(text.substr(text.size() - 3), "end");
}

} // namespace
} // namespace kv::test
