// Tests of the host-folder drive: the DOS names host names get and keep, the
// walls around the folder, attributes and times, the listing's shape, the
// file services and their refusals, read-only mounts and free space. Every
// fixture is a scratch folder built in code; the host's own file system is
// the oracle for what the drive wrote.
#include "platform/dos/host_drive.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kv::dos {
namespace {

namespace fs = std::filesystem;

// Reports a failed mount as a test failure and returns null. A fatal gtest assertion cannot be
// used in a function that returns a value, so each test checks the pointer itself with ASSERT_TRUE
// before it goes on.
std::unique_ptr<Drive> mount(const fs::path& folder, HostFolderOptions options = {})
{
    ErrorOr<std::unique_ptr<Drive>> drive = mount_host_folder(folder, options);
    if (drive.is_error()) {
        ADD_FAILURE() << "mount failed: " << drive.error().message();
        return nullptr;
    }
    return drive.release_value();
}

std::vector<std::string> names_in(const std::vector<DirEntryInfo>& entries)
{
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const DirEntryInfo& entry : entries)
        names.push_back(entry.name);
    return names;
}

// On failure the result is an empty vector, which cannot be mistaken for an empty folder: that one
// still lists "." and "..".
std::vector<std::string> listed_names(Drive& drive, std::string_view path)
{
    ErrorOr<std::vector<DirEntryInfo>> entries = drive.list_directory(path);
    if (entries.is_error()) {
        ADD_FAILURE() << "listing " << path << " failed: " << entries.error().message();
        return {};
    }
    return names_in(entries.value());
}

// The whole content of a file read through the drive, or "<error N>".
std::string read_through(Drive& drive, std::string_view path)
{
    ErrorOr<std::unique_ptr<DriveFile>> file = drive.open(path, Access::Read);
    if (file.is_error())
        return "<error " + std::to_string(file.error().dos_code()) + ">";
    // The buffer takes its length from the open file, so a single read from offset 0 is expected
    // to deliver everything. Only the bytes counted by the read go into the result, so a short
    // read shows up as a shorter string in the comparison.
    std::vector<BYTE> bytes(file.value()->size());
    ErrorOr<std::size_t> count = file.value()->read(0, bytes);
    if (count.is_error())
        return "<read error>";
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count.value()));
}

// Folds success into 0, so a table row can hold one plain number. A call that should have been
// refused but went through then fails its comparison as 0 against the expected code.
template <typename T> int dos_code_of(const ErrorOr<T>& result)
{
    return result.is_error() ? result.error().dos_code() : 0;
}

// Builds the host time for a wall-clock moment in the process's own time zone. The drive's DOS
// stamps are compared with these moments, so the expectations hold in whatever zone the tests run.
std::time_t local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local {};
    // std::tm counts years from 1900 and months from 0, so February 2001 is stored as year 101,
    // month 1.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out for itself whether daylight saving applies on that
    // date. A fixed 0 would shift summer times by an hour in zones that have it.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Sets access and modification time to the same whole second, with no nanoseconds left over. A
// link would get the time itself, not its target. The assertion is fatal only for this helper: the
// calling test is marked failed but keeps running.
void set_mtime(const fs::path& path, std::time_t seconds)
{
    struct timespec times[2] {};
    times[0].tv_sec = seconds;
    times[1].tv_sec = seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Packs a moment as DOS does, the time word first and the date word second. Seconds are halved, so
// odd ones lose one: 2001-02-03 04:05:07 gives time 4<<11 | 5<<5 | 3 = 0x20A3 and date 21<<9 |
// 2<<5 | 3 = 0x2A43, the same as for second 6. The year has seven bits, so it must lie between
// 1980 and 2107.
constexpr DosTimestamp packed(int year, int month, int day, int hour, int minute, int second)
{
    return { static_cast<WORD>((hour << 11) | (minute << 5) | (second / 2)), static_cast<WORD>(((year - 1980) << 9) | (month << 5) | day) };
}

std::string content_of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Everything of a host tree a drive could change: each entry's kind,
// permissions, time and content, links by their text. Links are never
// followed (some of the fixtures' links loop or lead outside).
void add_to_snapshot(const fs::path& root, const fs::path& folder, std::map<std::string, std::string>& tree)
{
    // The iteration order of a folder is unspecified. Keying the map by the path relative to the
    // root makes two snapshots comparable whatever order the host returns. The root folder itself
    // has no entry of its own.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        struct stat info { };
        ::lstat(entry.path().c_str(), &info);
        // The nanoseconds matter: a file rewritten with the same content within the same second
        // would otherwise look untouched. The access time is left out because taking the snapshot
        // reads the files.
        std::string state
            = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        // Content is read from regular files only. Opening a named pipe for reading, such as the
        // one in the confinement fixture, would block until a writer came.
        if (S_ISREG(info.st_mode))
            state += " " + std::to_string(info.st_size) + " " + content_of(entry.path());
        if (S_ISLNK(info.st_mode))
            state += " -> " + fs::read_symlink(entry.path()).string();
        tree[entry.path().lexically_relative(root).string()] = state;
        // The mode comes from lstat, so a link to a directory does not count as one here. That
        // ends the recursion even where a link points back up the tree.
        if (S_ISDIR(info.st_mode))
            add_to_snapshot(root, entry.path(), tree);
    }
}

std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    add_to_snapshot(root, root, tree);
    return tree;
}

// Gives the bare names of one folder level, sorted because the iterator promises no order, so
// tests can compare them with a literal list.
std::vector<std::string> host_names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Names ----

struct NameCase {
    const char* name;
    OemCodePage page;
    // Pairs of host name and expected DOS name, listed in the order the files are created. The
    // order need not be that of the listing; the test sorts its expectation afterwards.
    std::vector<std::pair<std::string, std::string>> host_to_dos;
};

// Every file contains its own host name. Reading through a DOS name therefore proves which host
// file it leads to, not merely that some file answers.
TEST(HostDriveNames, EveryHostNameGetsItsDosName)
{
    // Aliases keep up to six characters of the base, add ~N and cut the extension to three, so
    // longfilename.txt becomes LONGFI~1.TXT. Only the last dot separates an extension:
    // archive.tar.gz gives ARCHIV~1.GZ. Refused characters drop out, and "_" stands in when
    // nothing is left, as for ø.txt. From ten on the base gives up a letter to stay within eight:
    // LONGN~10. Numbers held by real files are skipped: with LONGNA~1 and longna~3 present,
    // longname_a and longname_b get 2 and 4.
    const NameCase name_cases[] = {
        { "a fitting name stays", OemCodePage::Cp437, { { "README.TXT", "README.TXT" }, { "A", "A" }, { "X.Y", "X.Y" } } },
        { "lower case is shown upper", OemCodePage::Cp437, { { "readme.txt", "README.TXT" }, { "Makefile", "MAKEFILE" } } },
        { "too long", OemCodePage::Cp437, { { "longfilename.txt", "LONGFI~1.TXT" }, { "page.html", "PAGE~1.HTM" } } },
        { "the twin already in upper case keeps the name", OemCodePage::Cp437,
            { { "Readme.txt", "README~1.TXT" }, { "README.TXT", "README.TXT" }, { "readme.txt", "README~2.TXT" } } },
        { "without an upper-case twin byte order decides", OemCodePage::Cp437,
            { { "notes.txt", "NOTES~1.TXT" }, { "Notes.txt", "NOTES.TXT" } } },
        { "several dots", OemCodePage::Cp437, { { "archive.tar.gz", "ARCHIV~1.GZ" }, { "v1.2.3", "V12~1.3" } } },
        { "characters DOS refuses", OemCodePage::Cp437,
            { { "my file.txt", "MYFILE~1.TXT" }, { "a+b=c.txt", "ABC~1.TXT" }, { "name.", "NAME~1" } } },
        { "a leading dot is no extension", OemCodePage::Cp437, { { ".profile", "PROFIL~1" }, { ".config.json", "CONFIG~1.JSO" } } },
        { "characters of the OEM page", OemCodePage::Cp437, { { "café.txt", "CAF\x90.TXT" }, { "Ärger", "\x8ERGER" } } },
        { "characters outside the OEM page", OemCodePage::Cp437,
            { { "ø.txt", "_~1.TXT" }, { "日本.txt", "_~2.TXT" }, { "€uro.txt", "URO~1.TXT" } } },
        { "the chosen code page decides", OemCodePage::Cp850, { { "ø.txt", "\x9D.TXT" } } },
        { "bytes that are not UTF-8", OemCodePage::Cp437, { { "\xE9t\xE9.txt", "T~1.TXT" } } },
        { "numbers past nine shorten the base", OemCodePage::Cp437,
            { { "longname01.txt", "LONGNA~1.TXT" }, { "longname02.txt", "LONGNA~2.TXT" }, { "longname03.txt", "LONGNA~3.TXT" },
                { "longname04.txt", "LONGNA~4.TXT" }, { "longname05.txt", "LONGNA~5.TXT" }, { "longname06.txt", "LONGNA~6.TXT" },
                { "longname07.txt", "LONGNA~7.TXT" }, { "longname08.txt", "LONGNA~8.TXT" }, { "longname09.txt", "LONGNA~9.TXT" },
                { "longname10.txt", "LONGN~10.TXT" }, { "longname11.txt", "LONGN~11.TXT" } } },
        { "an alias never takes a real file's name", OemCodePage::Cp437,
            { { "LONGNA~1.TXT", "LONGNA~1.TXT" }, { "longname_a.txt", "LONGNA~2.TXT" }, { "longna~3.txt", "LONGNA~3.TXT" },
                { "longname_b.txt", "LONGNA~4.TXT" } } },
        { "device names", OemCodePage::Cp437, { { "con.txt", "CON~1.TXT" }, { "nul", "NUL~1" }, { "console", "CONSOLE" } } },
    };
    for (const NameCase& row : name_cases) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, since names in one folder compete for the same aliases and a
        // leftover file would shift the numbers.
        test::TempDir dir;
        std::vector<std::string> expected = { ".", ".." };
        for (const auto& [host, dos] : row.host_to_dos) {
            dir.write(host, host);
            expected.push_back(dos);
        }
        // The dot entries keep their place in front and only the names after them are sorted.
        // std::string compares characters as unsigned, so code page bytes such as \x8E sort behind
        // the ASCII names.
        std::sort(expected.begin() + 2, expected.end());
        HostFolderOptions options;
        options.oem_code_page = row.page;
        std::unique_ptr<Drive> drive = mount(dir.path(), options);
        ASSERT_TRUE(drive);

        EXPECT_EQ(listed_names(*drive, "\\"), expected);
        for (const auto& [host, dos] : row.host_to_dos)
            EXPECT_EQ(read_through(*drive, "\\" + dos), host) << "through " << dos;
    }
}

// Each step changes the host folder, then every DOS name must lead to the
// host file named beside it.
TEST(HostDriveNames, NamesStayWhileFilesComeAndGo)
{
    // One drive serves all the steps. The names it handed out at the first listing are what the
    // later steps hold it to, so mounting again between steps would defeat the test.
    test::TempDir dir;
    dir.write("alpha_long_1.txt", "alpha_long_1.txt");
    dir.write("alpha_long_2.txt", "alpha_long_2.txt");
    dir.write("readme.txt", "readme.txt");
    dir.write("notes.txt", "notes.txt");
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);

    struct Step {
        const char* name;
        std::function<void()> change;
        // The host name is also the content written into that file, so one string serves as both
        // the identity and the expected read result.
        std::vector<std::pair<std::string, std::string>> dos_to_host;
        std::vector<std::string> not_shown = {};
    };
    // The steps build on each other and must run in this order. Byte order would put alpha_long_0
    // first, yet it gets ~3, because ~1 stays reserved for the deleted alpha_long_1 and ~2 is in
    // use. When alpha_long_1 returns it finds ~1 waiting. README.TXT, arriving second, stays
    // README~1.TXT even after readme.txt is gone, since that name has already been shown.
    const Step steps[] = {
        { "first listing", [] {},
            { { "ALPHA_~1.TXT", "alpha_long_1.txt" }, { "ALPHA_~2.TXT", "alpha_long_2.txt" }, { "README.TXT", "readme.txt" },
                { "NOTES.TXT", "notes.txt" } } },
        { "a sibling deleted", [&] { fs::remove(dir.path() / "alpha_long_1.txt"); }, { { "ALPHA_~2.TXT", "alpha_long_2.txt" } } },
        { "a newcomer does not take the gone name's alias", [&] { dir.write("alpha_long_0.txt", "alpha_long_0.txt"); },
            { { "ALPHA_~2.TXT", "alpha_long_2.txt" }, { "ALPHA_~3.TXT", "alpha_long_0.txt" } } },
        { "the gone name comes back to its alias", [&] { dir.write("alpha_long_1.txt", "alpha_long_1.txt"); },
            { { "ALPHA_~1.TXT", "alpha_long_1.txt" }, { "ALPHA_~2.TXT", "alpha_long_2.txt" }, { "ALPHA_~3.TXT", "alpha_long_0.txt" } } },
        { "an upper-case twin arriving later gets the alias", [&] { dir.write("README.TXT", "README.TXT"); },
            { { "README.TXT", "readme.txt" }, { "README~1.TXT", "README.TXT" } } },
        { "the twin keeps its alias when the first is gone", [&] { fs::remove(dir.path() / "readme.txt"); },
            { { "README~1.TXT", "README.TXT" } }, { "README.TXT" } },
        { "a fitting name takes its name back from one gone",
            [&] {
                // Both changes happen between two listings, so the drive meets NOTES.TXT while the
                // name still belongs to the vanished notes.txt. A reserved name yields to a host
                // file that is spelled exactly like it, unlike the numbered alias kept for
                // alpha_long_1.
                fs::remove(dir.path() / "notes.txt");
                dir.write("NOTES.TXT", "NOTES.TXT");
            },
            { { "NOTES.TXT", "NOTES.TXT" } } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        std::vector<std::string> listed = listed_names(*drive, "\\");
        for (const auto& [dos, host] : step.dos_to_host) {
            EXPECT_NE(std::find(listed.begin(), listed.end(), dos), listed.end()) << dos;
            EXPECT_EQ(read_through(*drive, "\\" + dos), host) << "through " << dos;
        }
        // A name that has gone must fail in lookups as well as in the listing, otherwise it would
        // quietly lead to its former neighbour.
        for (const std::string& dos : step.not_shown) {
            EXPECT_EQ(std::find(listed.begin(), listed.end(), dos), listed.end()) << dos;
            EXPECT_EQ(dos_code_of(drive->stat("\\" + dos)), Error::FileNotFound) << dos;
        }
        // One entry for each host file plus "." and "..". This catches surplus, missing or doubled
        // entries that the searches by name above would not notice.
        EXPECT_EQ(listed.size(), 2 + host_names_in(dir.path()).size());
    }
}

// Lookups without any listing first must agree with what the listing shows.
TEST(HostDriveNames, FoundWhateverTheCaseAndBeforeAnyListing)
{
    test::TempDir dir;
    dir.write("Docs/ReadMe.Txt", "docs readme");
    dir.write("Docs/a very long name.text", "long");
    // The two spellings are separate files, which takes a host file system that distinguishes
    // case. The lower-case one is written first, so creation order cannot be what gives README.TXT
    // to the other.
    dir.write("readme.txt", "lower");
    dir.write("README.TXT", "upper");
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);

    EXPECT_EQ(read_through(*drive, "\\DOCS\\README.TXT"), "docs readme");
    EXPECT_EQ(read_through(*drive, "\\docs\\readme.txt"), "docs readme");
    // The spaces drop out of "a very long name", six letters remain before ~1, and "text" is cut
    // to TEX. The lookup has to derive this alias itself, as DOCS has not been listed yet.
    EXPECT_EQ(read_through(*drive, "\\Docs\\AVERYL~1.TEX"), "long");
    // Matching regardless of case would find either twin. The one already in upper case must win
    // here too, as it does in a listing, and the other answers to the alias.
    EXPECT_EQ(read_through(*drive, "\\README.TXT"), "upper");
    EXPECT_EQ(read_through(*drive, "\\README~1.TXT"), "lower");
    EXPECT_EQ(listed_names(*drive, "\\"), (std::vector<std::string> { ".", "..", "DOCS", "README.TXT", "README~1.TXT" }));
    EXPECT_EQ(listed_names(*drive, "\\DOCS"), (std::vector<std::string> { ".", "..", "AVERYL~1.TEX", "README.TXT" }));
}

// ---- Confinement ----

// A folder with links of every kind next to a folder outside it. The links
// leading outside that writes aim at are named in upper case, exactly as a
// DOS name reaches the host, so that a write through them would hit them.
class HostDriveConfinement : public ::testing::Test {
protected:
    // Builds the tree first and mounts it last. The lower-case link names also check that an entry
    // leading outside stays hidden under its upper-case DOS name.
    void SetUp() override
    {
        m_outside.write("secret.txt", "secret");
        m_inside.write("inside/file.txt", "inside file");
        m_inside.write("sub/keep.txt", "keep");
        const fs::path& root = m_inside.path();
        fs::create_directory_symlink("/etc", root / "etc");
        fs::create_symlink(m_outside.path() / "secret.txt", root / "SECRET");
        fs::create_directory_symlink("..", root / "up");
        // A relative link is resolved from the folder that holds it, so the target is computed
        // from root/sub and not from the root. It covers an escape by way of ".." steps, where the
        // other links to the outside files are absolute.
        fs::create_symlink(fs::relative(m_outside.path() / "secret.txt", root / "sub"), root / "sub" / "escape");
        // The target does not exist. A create that followed this link would bring new.txt into
        // being in the outside folder, where the snapshot of that folder would reveal it.
        fs::create_symlink(m_outside.path() / "new.txt", root / "DANGLE");
        fs::create_symlink("loop", root / "loop");
        fs::create_directory_symlink("inside", root / "linkdir");
        fs::create_symlink("inside/file.txt", root / "linkfile");
        // This ".." leads from sub to the mounted root itself, so it stays inside and must be
        // listed and followed, unlike "up", which leaves from the root.
        fs::create_directory_symlink("..", root / "sub" / "back");
        ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0644), 0);
        int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::string socket_path = (root / "sock").string();
        // sun_path is a short fixed array and the temporary folder's path counts towards it.
        // Strictly less leaves room for the terminating zero that the copy below includes.
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
        // Binding is what creates the socket entry in the folder. Closing the descriptor does not
        // remove it, so the entry is still there for the tests to look for.
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(sock);
        m_drive = mount(root);
        ASSERT_TRUE(m_drive);
    }

    // Members are destroyed in reverse order, so the drive goes before the folders it works on.
    // Keep m_drive declared last.
    test::TempDir m_outside;
    test::TempDir m_inside;
    std::unique_ptr<Drive> m_drive;
};

TEST_F(HostDriveConfinement, OnlyWhatStaysInsideIsListedAndFollowed)
{
    EXPECT_EQ(listed_names(*m_drive, "\\"), (std::vector<std::string> { ".", "..", "INSIDE", "LINKDIR", "LINKFILE", "SUB" }));
    EXPECT_EQ(listed_names(*m_drive, "\\SUB"), (std::vector<std::string> { ".", "..", "BACK", "KEEP.TXT" }));
    EXPECT_EQ(listed_names(*m_drive, "\\LINKDIR"), (std::vector<std::string> { ".", "..", "FILE.TXT" }));
    EXPECT_EQ(read_through(*m_drive, "\\LINKFILE"), "inside file");
    // The path climbs through the link BACK to the root and comes down again through INSIDE. Links
    // within a path are followed as long as they stay in the folder.
    EXPECT_EQ(read_through(*m_drive, "\\SUB\\BACK\\INSIDE\\FILE.TXT"), "inside file");

    struct Unreachable {
        const char* path;
        int code;
    };
    // The code depends on where the path breaks. A hidden entry as the last part gives
    // FileNotFound, while one that would have to serve as a directory on the way, as in
    // \ETC\PASSWD, gives PathNotFound. Listing \ETC below gives PathNotFound too, because there
    // the whole path names a directory.
    const Unreachable unreachable[] = {
        { "\\ETC", Error::FileNotFound },
        { "\\ETC\\PASSWD", Error::PathNotFound },
        { "\\SECRET", Error::FileNotFound },
        { "\\UP", Error::FileNotFound },
        { "\\SUB\\ESCAPE", Error::FileNotFound },
        { "\\DANGLE", Error::FileNotFound },
        { "\\LOOP", Error::FileNotFound },
        { "\\PIPE", Error::FileNotFound },
        { "\\SOCK", Error::FileNotFound },
    };
    for (const Unreachable& row : unreachable) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(dos_code_of(m_drive->stat(row.path)), row.code);
        EXPECT_EQ(dos_code_of(m_drive->open(row.path, Access::Read)), row.code);
    }
    EXPECT_EQ(dos_code_of(m_drive->list_directory("\\ETC")), Error::PathNotFound);
    EXPECT_EQ(dos_code_of(m_drive->list_directory("\\UP")), Error::PathNotFound);
}

TEST_F(HostDriveConfinement, NoWriteLeavesTheFolder)
{
    struct Attempt {
        const char* name;
        std::function<int(Drive&)> run;
        int code;
    };
    // Three kinds of refusal meet here. A new name that collides with a hidden host entry is
    // AccessDenied, although DOS sees nothing there. A hidden entry as the source is FileNotFound.
    // A hidden link used as a directory, or removed as one, is PathNotFound.
    const Attempt attempts[] = {
        { "create through a dangling link", [](Drive& d) { return dos_code_of(d.create("\\DANGLE", 0)); }, Error::AccessDenied },
        { "make a directory over a dangling link", [](Drive& d) { return dos_code_of(d.make_directory("\\DANGLE")); },
            Error::AccessDenied },
        { "create below a link to /etc", [](Drive& d) { return dos_code_of(d.create("\\ETC\\KV.TXT", 0)); }, Error::PathNotFound },
        { "move a file out through a link", [](Drive& d) { return dos_code_of(d.rename("\\INSIDE\\FILE.TXT", "\\UP\\FILE.TXT")); },
            Error::PathNotFound },
        { "rename onto a link leading out", [](Drive& d) { return dos_code_of(d.rename("\\INSIDE\\FILE.TXT", "\\SECRET")); },
            Error::AccessDenied },
        { "rename a link leading out", [](Drive& d) { return dos_code_of(d.rename("\\SECRET", "\\MINE.TXT")); }, Error::FileNotFound },
        { "delete through a link leading out", [](Drive& d) { return dos_code_of(d.remove("\\SUB\\ESCAPE")); }, Error::FileNotFound },
        { "remove a linked directory outside", [](Drive& d) { return dos_code_of(d.remove_directory("\\ETC")); }, Error::PathNotFound },
        { "change attributes through a link", [](Drive& d) { return dos_code_of(d.set_attributes("\\SECRET", attr_read_only)); },
            Error::FileNotFound },
    };
    // Both trees are recorded once and never refreshed, so each attempt is measured against the
    // starting state. Damage done by one attempt also fails the rows after it; the first failing
    // row is the one to look at.
    std::map<std::string, std::string> outside_before = snapshot(m_outside.path());
    std::map<std::string, std::string> inside_before = snapshot(m_inside.path());
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        EXPECT_EQ(attempt.run(*m_drive), attempt.code);
        EXPECT_EQ(snapshot(m_outside.path()), outside_before);
        EXPECT_EQ(snapshot(m_inside.path()), inside_before);
    }
}

// ---- Attributes and times ----

struct AttributeCase {
    const char* name;
    const char* host_name;
    bool directory;
    fs::perms permissions;
    // The host time given to the entry; the timestamp field further down is the DOS stamp it
    // should turn into, after rounding and clamping.
    std::time_t mtime;
    const char* dos_name;
    BYTE attributes;
    DosTimestamp timestamp;
};

TEST(HostDriveAttributes, ComeFromPermissionsNamesAndTimes)
{
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    // The group may write but the owner may not. The entry still counts as read-only, which shows
    // that the owner's bit alone decides.
    const fs::perms ro = fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write;
    // Odd seconds round down to the even one below: 7 becomes 6 and 59 becomes 58. Times outside
    // the DOS range go to its nearest end, so host time 0 shows as 1980-01-01 00:00:00 and the
    // year 2200 as the last moment of 2107. Directories do not carry the archive bit that files
    // do.
    const AttributeCase cases[] = {
        { "a plain file", "plain.txt", false, rw, local_time(2001, 2, 3, 4, 5, 7), "PLAIN.TXT", attr_archive, packed(2001, 2, 3, 4, 5, 6) },
        { "read-only without the owner's write bit", "ro.txt", false, ro, local_time(2001, 2, 3, 4, 5, 7), "RO.TXT",
            attr_archive | attr_read_only, packed(2001, 2, 3, 4, 5, 6) },
        { "hidden dot-file", ".hidden", false, rw, local_time(1999, 12, 31, 23, 59, 59), "HIDDEN~1", attr_archive | attr_hidden,
            packed(1999, 12, 31, 23, 59, 58) },
        { "a directory", "dir", true, rw | fs::perms::owner_exec, local_time(2020, 6, 15, 12, 0, 0), "DIR", attr_directory,
            packed(2020, 6, 15, 12, 0, 0) },
        { "a hidden read-only directory", ".dir", true, fs::perms::owner_read | fs::perms::owner_exec, local_time(2020, 6, 15, 12, 0, 0),
            "DIR~1", attr_directory | attr_hidden | attr_read_only, packed(2020, 6, 15, 12, 0, 0) },
        { "1970 clamps to 1980", "old.txt", false, rw, 0, "OLD.TXT", attr_archive, packed(1980, 1, 1, 0, 0, 0) },
        { "the first DOS second", "first.txt", false, rw, local_time(1980, 1, 1, 0, 0, 1), "FIRST.TXT", attr_archive,
            packed(1980, 1, 1, 0, 0, 0) },
        { "the last DOS second", "last.txt", false, rw, local_time(2107, 12, 31, 23, 59, 59), "LAST.TXT", attr_archive,
            packed(2107, 12, 31, 23, 59, 58) },
        { "the far future clamps to 2107", "future.txt", false, rw, local_time(2200, 6, 1, 12, 0, 0), "FUTURE.TXT", attr_archive,
            packed(2107, 12, 31, 23, 59, 58) },
    };
    test::TempDir dir;
    for (const AttributeCase& row : cases) {
        fs::path path = dir.path() / row.host_name;
        if (row.directory)
            fs::create_directory(path);
        else
            dir.write(row.host_name, "12345");
        // Has to follow the write, which would move the modification time. Changing the
        // permissions afterwards does not touch it.
        set_mtime(path, row.mtime);
        fs::permissions(path, row.permissions);
    }
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    std::vector<DirEntryInfo> listing = drive->list_directory("\\").release_value();
    for (const AttributeCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto listed = std::find_if(listing.begin(), listing.end(), [&](const DirEntryInfo& e) { return e.name == row.dos_name; });
        ASSERT_NE(listed, listing.end());
        EXPECT_EQ(listed->attributes, row.attributes);
        EXPECT_EQ(listed->timestamp, row.timestamp);
        EXPECT_EQ(listed->size, row.directory ? 0u : 5u);
        // A lookup of a single name must report the same attributes and time as the listing, so
        // both are checked against the same row.
        ErrorOr<DirEntryInfo> stat = drive->stat(std::string("\\") + row.dos_name);
        ASSERT_FALSE(stat.is_error());
        EXPECT_EQ(stat.value().attributes, row.attributes);
        EXPECT_EQ(stat.value().timestamp, row.timestamp);
    }
}

TEST(HostDriveAttributes, FileOfFourGigabytesShowsTheLargestSizeAndStaysClosed)
{
    test::TempDir dir;
    dir.write("big.bin", "");
    dir.write("edge.bin", "");
    // Growing a file this way normally leaves a hole, so the gigabytes take up hardly any disk
    // space on file systems with sparse files.
    fs::resize_file(dir.path() / "big.bin", 5ull << 30);
    fs::resize_file(dir.path() / "edge.bin", 0xFFFFFFFFull);
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);

    // 5 GiB is 5368709120 bytes, beyond 32 bits, so the size is capped at 0xFFFFFFFF instead of
    // wrapping round to 1 GiB. The file is still listed but cannot be opened; edge.bin, exactly at
    // the cap, can.
    EXPECT_EQ(drive->stat("\\BIG.BIN").value().size, 0xFFFFFFFFu);
    EXPECT_EQ(dos_code_of(drive->open("\\BIG.BIN", Access::Read)), Error::AccessDenied);
    ErrorOr<std::unique_ptr<DriveFile>> edge = drive->open("\\EDGE.BIN", Access::ReadWrite);
    ASSERT_FALSE(edge.is_error());
    EXPECT_EQ(edge.value()->size(), 0xFFFFFFFFu);
    // Nothing may go past the last byte a DOS offset reaches.
    const BYTE two[2] = { 1, 2 };
    // Two bytes from 0xFFFFFFFE would end at 0x100000000. Only the first fits, so the count is 1
    // and the file keeps its length of 0xFFFFFFFF.
    EXPECT_EQ(edge.value()->write(0xFFFFFFFE, two).value(), 1u);
    EXPECT_EQ(fs::file_size(dir.path() / "edge.bin"), 0xFFFFFFFFull);
}

// ---- Listings ----

TEST(HostDriveListing, BeginsWithDotEntriesCarryingTheFolderTime)
{
    test::TempDir dir;
    dir.write("b.txt", "b");
    dir.write("a.txt", "a");
    dir.write("sub/c.txt", "c");
    // The times are set after all files exist, because creating an entry changes its folder's
    // modification time. The seconds are even, so nothing is lost in packing.
    set_mtime(dir.path() / "sub", local_time(2011, 3, 4, 5, 6, 8));
    set_mtime(dir.path(), local_time(2010, 5, 6, 7, 8, 10));
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);

    struct Folder {
        const char* path;
        DosTimestamp time;
        std::vector<std::string> names;
    };
    const Folder folders[] = {
        { "\\", packed(2010, 5, 6, 7, 8, 10), { ".", "..", "A.TXT", "B.TXT", "SUB" } },
        { "\\SUB", packed(2011, 3, 4, 5, 6, 8), { ".", "..", "C.TXT" } },
    };
    for (const Folder& folder : folders) {
        SCOPED_TRACE(folder.path);
        std::vector<DirEntryInfo> entries = drive->list_directory(folder.path).release_value();
        EXPECT_EQ(names_in(entries), folder.names);
        // Both dot entries carry the time of the listed folder itself. In \SUB that means ".."
        // shows SUB's time and not that of its parent.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(entries[i].attributes, attr_directory);
            EXPECT_EQ(entries[i].timestamp, folder.time);
            EXPECT_EQ(entries[i].size, 0u);
        }
    }
}

TEST(HostDriveListing, ShowsWhatTheHostChangedAtTheNextCall)
{
    test::TempDir dir;
    dir.write("first.txt", "1");
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    EXPECT_EQ(listed_names(*drive, "\\"), (std::vector<std::string> { ".", "..", "FIRST.TXT" }));

    // The host changes the folder behind the mounted drive's back: one new file, and one whose
    // size goes from 1 to the 10 bytes of "longer now". Both must show without a new mount.
    dir.write("second.txt", "22");
    dir.write("first.txt", "longer now");
    EXPECT_EQ(listed_names(*drive, "\\"), (std::vector<std::string> { ".", "..", "FIRST.TXT", "SECOND.TXT" }));
    EXPECT_EQ(drive->stat("\\FIRST.TXT").value().size, 10u);
    EXPECT_EQ(read_through(*drive, "\\SECOND.TXT"), "22");

    fs::remove(dir.path() / "first.txt");
    EXPECT_EQ(listed_names(*drive, "\\"), (std::vector<std::string> { ".", "..", "SECOND.TXT" }));
    EXPECT_EQ(dos_code_of(drive->stat("\\FIRST.TXT")), Error::FileNotFound);
}

// ---- File services ----

TEST(HostDriveFiles, NewEntriesGetExactlyTheirDosNames)
{
    test::TempDir dir;
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);

    ASSERT_FALSE(drive->create("\\NEW.TXT", 0).is_error());
    // The byte 0x90 is É in code page 437. On the host the name must appear as UTF-8, which the
    // comparison with "CAFÉ.TXT" below checks.
    ASSERT_FALSE(drive->create("\\CAF\x90.TXT", 0).is_error());
    ASSERT_FALSE(drive->make_directory("\\SUB").is_error());
    ASSERT_FALSE(drive->create("\\SUB\\A.B", 0).is_error());
    ASSERT_FALSE(drive->rename("\\NEW.TXT", "\\SUB\\MOVED.TXT").is_error());
    ASSERT_FALSE(drive->rename("\\SUB\\A.B", "\\SUB\\B.A").is_error());

    EXPECT_EQ(host_names_in(dir.path()), (std::vector<std::string> { "CAFÉ.TXT", "SUB" }));
    EXPECT_EQ(host_names_in(dir.path() / "SUB"), (std::vector<std::string> { "B.A", "MOVED.TXT" }));
    EXPECT_EQ(listed_names(*drive, "\\SUB"), (std::vector<std::string> { ".", "..", "B.A", "MOVED.TXT" }));
}

// A name once held by another host file goes to the file DOS creates.
TEST(HostDriveFiles, CreatedFileShowsItsNameEvenWhereAnAliasWasKept)
{
    test::TempDir dir;
    dir.write("report_long.txt", "old");
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    EXPECT_EQ(listed_names(*drive, "\\"), (std::vector<std::string> { ".", "..", "REPORT~1.TXT" }));
    // The drive has shown REPORT~1.TXT for this file, so the alias stays reserved for it after the
    // deletion. Without the listing above there would be no reservation for the create to
    // override.
    fs::remove(dir.path() / "report_long.txt");

    ErrorOr<std::unique_ptr<DriveFile>> file = drive->create("\\REPORT~1.TXT", 0);
    ASSERT_FALSE(file.is_error());
    ASSERT_FALSE(file.value()->close().is_error());
    // The long name comes back to find its alias in use by a real host file of that name. It
    // therefore moves on to ~2, where an undisturbed return would have given it ~1 again.
    dir.write("report_long.txt", "back");
    EXPECT_EQ(listed_names(*drive, "\\"), (std::vector<std::string> { ".", "..", "REPORT~1.TXT", "REPORT~2.TXT" }));
    EXPECT_EQ(read_through(*drive, "\\REPORT~1.TXT"), "");
    EXPECT_EQ(read_through(*drive, "\\REPORT~2.TXT"), "back");
}

TEST(HostDriveFiles, ReadWriteSizeAndTimeReachTheHost)
{
    test::TempDir dir;
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    std::unique_ptr<DriveFile> file = drive->create("\\DATA.BIN", 0).release_value();
    const std::string hello = "hello";
    ASSERT_EQ(file->write(0, std::span(reinterpret_cast<const BYTE*>(hello.data()), hello.size())).value(), 5u);
    const BYTE x[1] = { 'X' };
    // Writing at 10 leaves a gap after the five bytes of "hello". Bytes 5 to 9 read as zeros and
    // the size becomes 11.
    ASSERT_EQ(file->write(10, x).value(), 1u);
    EXPECT_EQ(file->size(), 11u);
    // The length is given explicitly because the literal contains zero bytes, at which a plain
    // conversion to a string would stop.
    EXPECT_EQ(dir.read("DATA.BIN"), std::string("hello\0\0\0\0\0X", 11));

    std::vector<BYTE> middle(4);
    EXPECT_EQ(file->read(3, middle).value(), 4u);
    EXPECT_EQ(std::string(middle.begin(), middle.end()), std::string("lo\0\0", 4));
    std::vector<BYTE> past(4);
    // Offset 11 is exactly the end of the file. Reading there succeeds with a count of 0 and is
    // not an error.
    EXPECT_EQ(file->read(11, past).value(), 0u);

    ASSERT_FALSE(file->set_size(3).is_error());
    EXPECT_EQ(dir.read("DATA.BIN"), "hel");

    const DosTimestamp stamp = packed(1995, 8, 24, 9, 30, 14);
    ASSERT_FALSE(file->set_timestamp(stamp).is_error());
    EXPECT_EQ(file->timestamp(), stamp);
    ASSERT_FALSE(file->close().is_error());
    // The stamp has to survive the close, even though the file was written and shortened through
    // the same handle before the time was set.
    EXPECT_EQ(drive->stat("\\DATA.BIN").value().timestamp, stamp);
    struct stat info { };
    ASSERT_EQ(::stat((dir.path() / "DATA.BIN").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, local_time(1995, 8, 24, 9, 30, 14));

    // The handle enforces the access it was opened with: a reader may neither write nor change the
    // size, and a writer may not read. The final look at the content confirms that the refused
    // calls had no effect.
    std::unique_ptr<DriveFile> reader = drive->open("\\DATA.BIN", Access::Read).release_value();
    EXPECT_EQ(dos_code_of(reader->write(0, x)), Error::AccessDenied);
    EXPECT_EQ(dos_code_of(reader->set_size(0)), Error::AccessDenied);
    std::unique_ptr<DriveFile> writer = drive->open("\\DATA.BIN", Access::Write).release_value();
    EXPECT_EQ(dos_code_of(writer->read(0, middle)), Error::AccessDenied);
    EXPECT_EQ(dir.read("DATA.BIN"), "hel");
}

// The process's file size limit stands in for a full disk: the host stops the
// write part of the way, as a disk filling up does.
TEST(HostDriveFiles, FullDiskWritesWhatFits)
{
    test::TempDir dir;
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    std::unique_ptr<DriveFile> file = drive->create("\\FULL.BIN", 0).release_value();
    std::vector<BYTE> bytes(3000, 0x5A);

    struct rlimit saved { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write starts at the file size limit. With it
    // ignored, the write fails with an error code that the drive can handle.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The limit applies to the whole process, so the results are only stored here and checked
    // after it has been lifted. A failing assertion in between would return with the limit still
    // in force for later tests.
    ErrorOr<std::size_t> first = file->write(0, bytes);
    ErrorOr<std::size_t> second = file->write(1000, bytes);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(first.is_error()) << first.error().message();
    EXPECT_EQ(first.value(), 1000u);
    ASSERT_FALSE(second.is_error()) << second.error().message();
    // The second write begins right at the limit and nothing fits. As with the partial write
    // before it, the drive reports how many bytes went in, here 0, and no error.
    EXPECT_EQ(second.value(), 0u);
    EXPECT_EQ(file->size(), 1000u);
    EXPECT_EQ(dir.read("FULL.BIN"), std::string(1000, 'Z'));
}

TEST(HostDriveFiles, AttributesSetTheOwnerWriteBitOnly)
{
    test::TempDir dir;
    dir.write("f.txt", "f");
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    auto owner_may_write = [&] { return (fs::status(dir.path() / "f.txt").permissions() & fs::perms::owner_write) != fs::perms::none; };

    ASSERT_FALSE(drive->set_attributes("\\F.TXT", attr_read_only | attr_hidden | attr_system).is_error());
    EXPECT_FALSE(owner_may_write());
    // Hidden and system have no place to be stored on the host, so they are accepted and dropped.
    // What comes back is read-only from the write bit, plus the archive bit that files show
    // regardless.
    EXPECT_EQ(drive->stat("\\F.TXT").value().attributes, attr_archive | attr_read_only);
    EXPECT_EQ(dos_code_of(drive->open("\\F.TXT", Access::Write)), Error::AccessDenied);
    // On a POSIX host, deleting depends on the permissions of the folder and not on those of the
    // file. The refusal therefore has to come from the drive itself.
    EXPECT_EQ(dos_code_of(drive->remove("\\F.TXT")), Error::AccessDenied);

    ASSERT_FALSE(drive->set_attributes("\\F.TXT", 0).is_error());
    EXPECT_TRUE(owner_may_write());
    EXPECT_EQ(drive->stat("\\F.TXT").value().attributes, attr_archive);

    // The read-only attribute takes effect for later opens. The handle returned by the create can
    // still write, so a program can fill the file it has just made.
    std::unique_ptr<DriveFile> made = drive->create("\\MADE.TXT", attr_read_only).release_value();
    const BYTE byte[1] = { 'm' };
    EXPECT_EQ(made->write(0, byte).value(), 1u);
    ASSERT_FALSE(made->close().is_error());
    EXPECT_EQ(drive->stat("\\MADE.TXT").value().attributes, attr_archive | attr_read_only);
    EXPECT_EQ(dir.read("MADE.TXT"), "m");
}

// Each refusal on a fresh small tree; the tree must be untouched afterwards.
TEST(HostDriveFiles, RefusalsLeaveTheTreeAlone)
{
    struct Refusal {
        const char* name;
        std::function<int(Drive&)> run;
        int code;
    };
    const Refusal refusals[] = {
        { "open a directory", [](Drive& d) { return dos_code_of(d.open("\\DIR", Access::Read)); }, Error::AccessDenied },
        { "open a missing file", [](Drive& d) { return dos_code_of(d.open("\\NONE.TXT", Access::Read)); }, Error::FileNotFound },
        { "open in a missing directory", [](Drive& d) { return dos_code_of(d.open("\\NONE\\F.TXT", Access::Read)); }, Error::PathNotFound },
        { "open below a file", [](Drive& d) { return dos_code_of(d.open("\\F.TXT\\G.TXT", Access::Read)); }, Error::PathNotFound },
        { "open a read-only file for writing", [](Drive& d) { return dos_code_of(d.open("\\RO.TXT", Access::ReadWrite)); },
            Error::AccessDenied },
        { "create over a read-only file", [](Drive& d) { return dos_code_of(d.create("\\RO.TXT", 0)); }, Error::AccessDenied },
        { "create over a directory", [](Drive& d) { return dos_code_of(d.create("\\DIR", 0)); }, Error::AccessDenied },
        { "create a volume label", [](Drive& d) { return dos_code_of(d.create("\\LABEL", attr_volume_label)); }, Error::AccessDenied },
        { "create a device name", [](Drive& d) { return dos_code_of(d.create("\\CON.TXT", 0)); }, Error::AccessDenied },
        { "delete a read-only file", [](Drive& d) { return dos_code_of(d.remove("\\RO.TXT")); }, Error::AccessDenied },
        { "delete a directory", [](Drive& d) { return dos_code_of(d.remove("\\DIR")); }, Error::AccessDenied },
        { "delete a missing file", [](Drive& d) { return dos_code_of(d.remove("\\NONE.TXT")); }, Error::FileNotFound },
        { "rename onto an existing file", [](Drive& d) { return dos_code_of(d.rename("\\F.TXT", "\\RO.TXT")); }, Error::AccessDenied },
        { "rename onto itself in other case", [](Drive& d) { return dos_code_of(d.rename("\\F.TXT", "\\f.txt")); }, Error::AccessDenied },
        { "move a directory into itself", [](Drive& d) { return dos_code_of(d.rename("\\DIR", "\\DIR\\INNER\\DIR")); },
            Error::AccessDenied },
        { "rename into a missing directory", [](Drive& d) { return dos_code_of(d.rename("\\F.TXT", "\\NONE\\F.TXT")); },
            Error::PathNotFound },
        { "make an existing directory", [](Drive& d) { return dos_code_of(d.make_directory("\\DIR")); }, Error::AccessDenied },
        { "make a directory over a file", [](Drive& d) { return dos_code_of(d.make_directory("\\F.TXT")); }, Error::AccessDenied },
        { "remove a directory that is not empty", [](Drive& d) { return dos_code_of(d.remove_directory("\\DIR")); }, Error::AccessDenied },
        { "remove the root", [](Drive& d) { return dos_code_of(d.remove_directory("\\")); }, Error::AccessDenied },
        { "remove a file as a directory", [](Drive& d) { return dos_code_of(d.remove_directory("\\F.TXT")); }, Error::PathNotFound },
        { "give a file the directory bit", [](Drive& d) { return dos_code_of(d.set_attributes("\\F.TXT", attr_directory)); },
            Error::AccessDenied },
        { "give a file the volume bit", [](Drive& d) { return dos_code_of(d.set_attributes("\\F.TXT", attr_volume_label)); },
            Error::AccessDenied },
        { "list a file", [](Drive& d) { return dos_code_of(d.list_directory("\\F.TXT")); }, Error::PathNotFound },
        { "stat a missing file", [](Drive& d) { return dos_code_of(d.stat("\\DIR\\NONE")); }, Error::FileNotFound },
        { "read sectors",
            [](Drive& d) {
                // The buffer holds one sector of 512 bytes, so its size gives no cause for
                // refusal. The call fails because a folder drive has no sectors to read.
                std::vector<BYTE> sector(512);
                return dos_code_of(d.read_sectors(0, 1, sector));
            },
            Error::InvalidFunction },
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        test::TempDir dir;
        dir.write("f.txt", "f");
        dir.write("ro.txt", "ro");
        // Removing the write permission is what makes this file read-only to DOS; no separate
        // attribute is stored.
        fs::permissions(dir.path() / "ro.txt", fs::perms::owner_read);
        // Creates DIR with INNER inside it. DIR is thus not empty for the removal row, and the
        // target \DIR\INNER\DIR has an existing parent, so the refusal to move DIR into itself
        // cannot come from a missing path.
        dir.write("dir/inner/x.txt", "x");
        // Taken before the mount, so mounting is held to leaving the tree unchanged as well.
        std::map<std::string, std::string> before = snapshot(dir.path());
        std::unique_ptr<Drive> drive = mount(dir.path());
        ASSERT_TRUE(drive);
        EXPECT_EQ(refusal.run(*drive), refusal.code);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(HostDriveFiles, RemovingAndRenamingOnTheHost)
{
    test::TempDir dir;
    dir.write("f.txt", "f");
    dir.write("old/x.txt", "x");
    fs::create_directory(dir.path() / "empty");
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);

    // Each step uses the result of the one before: X.TXT is reached through the directory's new
    // name, and NEW can be removed only once that file is gone.
    ASSERT_FALSE(drive->rename("\\OLD", "\\NEW").is_error());
    ASSERT_FALSE(drive->remove("\\NEW\\X.TXT").is_error());
    ASSERT_FALSE(drive->remove_directory("\\NEW").is_error());
    ASSERT_FALSE(drive->remove_directory("\\EMPTY").is_error());
    ASSERT_FALSE(drive->remove("\\F.TXT").is_error());
    EXPECT_TRUE(host_names_in(dir.path()).empty());
    EXPECT_EQ(listed_names(*drive, "\\"), (std::vector<std::string> { ".", ".." }));
}

// ---- Read-only mounts ----

TEST(HostDriveReadOnly, RefusesEveryWriteAndLeavesTheTreeAlone)
{
    test::TempDir dir;
    dir.write("f.txt", "content");
    dir.write("dir/inner.txt", "inner");
    fs::create_directory(dir.path() / "empty");
    HostFolderOptions options;
    options.read_only = true;
    std::unique_ptr<Drive> drive = mount(dir.path(), options);
    ASSERT_TRUE(drive);
    EXPECT_TRUE(drive->read_only());
    std::map<std::string, std::string> before = snapshot(dir.path());

    struct Write {
        const char* name;
        std::function<int(Drive&)> run;
    };
    // The same calls on a writable drive would partly succeed and partly give other codes. Here
    // WriteProtect must come first in each row, whatever else the call might run into, such as the
    // existing file under the create.
    const Write writes[] = {
        { "create", [](Drive& d) { return dos_code_of(d.create("\\NEW.TXT", 0)); } },
        { "create over a file", [](Drive& d) { return dos_code_of(d.create("\\F.TXT", 0)); } },
        { "open for writing", [](Drive& d) { return dos_code_of(d.open("\\F.TXT", Access::Write)); } },
        { "open for reading and writing", [](Drive& d) { return dos_code_of(d.open("\\F.TXT", Access::ReadWrite)); } },
        { "delete", [](Drive& d) { return dos_code_of(d.remove("\\F.TXT")); } },
        { "rename", [](Drive& d) { return dos_code_of(d.rename("\\F.TXT", "\\G.TXT")); } },
        { "make a directory", [](Drive& d) { return dos_code_of(d.make_directory("\\NEWDIR")); } },
        { "remove a directory", [](Drive& d) { return dos_code_of(d.remove_directory("\\EMPTY")); } },
        { "set attributes", [](Drive& d) { return dos_code_of(d.set_attributes("\\F.TXT", attr_read_only)); } },
        { "set a file's time",
            [](Drive& d) {
                // Opening for reading is allowed on this mount. The refusal must come from the
                // open file when its time is set, not from the open.
                std::unique_ptr<DriveFile> file = d.open("\\F.TXT", Access::Read).release_value();
                return dos_code_of(file->set_timestamp(packed(1990, 1, 1, 0, 0, 0)));
            } },
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        EXPECT_EQ(write.run(*drive), Error::WriteProtect);
    }
    // One comparison after all the attempts is enough here, since a change made by any of them
    // would remain visible.
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(read_through(*drive, "\\DIR\\INNER.TXT"), "inner");
}

// ---- The drive as a whole ----

TEST(HostDriveMount, RefusesWhatIsNoFolder)
{
    test::TempDir dir;
    dir.write("file.txt", "x");
    const fs::path refused[] = { dir.path() / "missing", dir.path() / "file.txt" };
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path.string());
        ErrorOr<std::unique_ptr<Drive>> drive = mount_host_folder(path, {});
        ASSERT_TRUE(drive.is_error());
        EXPECT_EQ(drive.error().dos_code(), Error::PathNotFound);
        // The message has to name the path that was asked for, so that whoever reads it can tell
        // which mount went wrong.
        EXPECT_NE(drive.error().message().find(path.string()), std::string::npos) << drive.error().message();
    }
}

TEST(HostDriveMount, LooksLikeASubstitutedFixedDrive)
{
    test::TempDir dir;
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->kind(), DriveKind::HostFolder);
    EXPECT_EQ(drive->type(), DriveType::Fixed);
    EXPECT_EQ(drive->label(), "");
    // The source is the resolved path of the folder, so a temporary directory reached through a
    // link is reported by its real location.
    EXPECT_EQ(drive->source(), fs::canonical(dir.path()).string());
    EXPECT_EQ(drive->stat("\\").value().attributes, attr_directory);

    HostFolderOptions options;
    options.type_override = DriveType::Remote;
    EXPECT_EQ(mount(dir.path(), options)->type(), DriveType::Remote);
}

TEST(HostDriveMount, FreeSpaceFitsDosCountsAndFollowsTheHost)
{
    test::TempDir dir;
    std::unique_ptr<Drive> drive = mount(dir.path());
    ASSERT_TRUE(drive);
    FreeSpace space = drive->free_space().release_value();
    struct statvfs host { };
    ASSERT_EQ(::statvfs(dir.path().c_str(), &host), 0);

    // The leading 1ull makes the products 64 bits wide, so that large counts do not overflow
    // before they are compared.
    const unsigned long long cluster_bytes = 1ull * space.bytes_per_sector * space.sectors_per_cluster;
    ASSERT_GT(cluster_bytes, 0u);
    // The total stays below 2 GiB, within a signed 32-bit number, however large the host's disk
    // is.
    EXPECT_LE(cluster_bytes * space.total_clusters, 0x7FFFFFFFull);
    EXPECT_LE(space.free_clusters, space.total_clusters);
    // statvfs counts both figures in units of f_frsize. f_bavail is the part open to ordinary
    // users, without the blocks reserved for the superuser.
    const unsigned long long host_total = std::min(1ull * host.f_blocks * host.f_frsize, 0x7FFFFFFFull);
    const unsigned long long host_free = std::min(1ull * host.f_bavail * host.f_frsize, 0x7FFFFFFFull);
    // Within one cluster of the host's own figures, after the clamp.
    EXPECT_LE(cluster_bytes * space.total_clusters, host_total);
    // Together with the check above, this says that the total is the host's figure rounded down to
    // whole clusters. With clusters of 32768 bytes, for example, a clamped 2147483647 gives 65535
    // clusters: 65535 make 2147450880 bytes and one more would make 2147483648.
    EXPECT_GT(cluster_bytes * (space.total_clusters + 1ull), host_total);
    EXPECT_LE(cluster_bytes * space.free_clusters, host_free);
    // Free space can change between the two queries as other programs write, so the lower bound is
    // loosened by 16 MiB. The inner min keeps the unsigned subtraction from wrapping when less
    // than that is free.
    EXPECT_GT(cluster_bytes * (space.free_clusters + 1ull), host_free - std::min(host_free, 16ull * 1024 * 1024));
}

} // namespace
} // namespace kv::dos
