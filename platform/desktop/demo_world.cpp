// The demo world of `--demo`; see demo_world.h.
#include "demo_world.h"

#include "tools/mkimage/image_builder.h"

#include <fstream>
#include <string_view>
#include <system_error>

namespace kv {

namespace {

// Makes the files the demo's drives show: a C folder, a D folder of text files and a floppy image
// with live and deleted files. build_demo_world writes the two folders straight to the host, while
// floppy() only describes the disk to an ImageBuilder, whose write then produces the image. The
// first failure ends the work and is returned, and what was already written stays in root.
// drive_texts turns the finished paths into drive arguments.
mkimage::Bytes bytes_of(std::string_view text)
{
    return mkimage::Bytes(text.begin(), text.end());
}

// Numbers the copies from 1, so no two lines are alike: repeated("week", 2) gives "week 1" and
// "week 2", each ended by CR LF. A count of zero gives an empty text.
std::string repeated(std::string_view line, int times)
{
    std::string text;
    for (int i = 1; i <= times; ++i)
        text += std::string(line) + " " + std::to_string(i) + "\r\n";
    return text;
}

// Used both on the floppy and in the D folder. It names files that floppy() adds, so a change to
// the deleted files there has to be made here too.
constexpr std::string_view readme_text = "The KV suite demo\r\n"
                                         "=================\r\n"
                                         "\r\n"
                                         "This desktop was made for the demo and goes when it ends.\r\n"
                                         "\r\n"
                                         "  A:  a floppy disk with files, some of them deleted:\r\n"
                                         "      LETTER.TXT and REPORTS\\Q2.TXT can still be restored,\r\n"
                                         "      OLDNOTE.TXT was overwritten by NEWNOTE.TXT.\r\n"
                                         "  C:  the desktop's own drive with its Windows directory.\r\n"
                                         "  D:  this folder: a few letters and notes to find and search.\r\n";

// The path is relative to the D folder and may name a subfolder, which write_host_file makes.
struct HostFile {
    const char* path;
    std::string text;
};

ErrorOr<void> write_host_file(const std::filesystem::path& path, std::string_view text)
{
    // Folders that already exist are no error here, so several files can share one parent.
    std::error_code failed;
    std::filesystem::create_directories(path.parent_path(), failed);
    if (failed)
        return Error::from_errno(failed.value(), "cannot make " + path.parent_path().string());
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so the test below also catches a disk that fills up
    // at the last moment, besides a failed open or write.
    out.close();
    if (!out)
        return Error::from_message("cannot write " + path.string());
    return {};
}

mkimage::ImageBuilder floppy()
{
    using namespace mkimage;
    Geometry geometry;
    geometry.extended->serial = 0x1994'0601;
    geometry.extended->label = "KVDEMO";
    ImageBuilder builder(geometry);
    builder.add_label({ .text = "KVDEMO" });
    builder.add_file({ .path = "README.TXT", .content = bytes_of(readme_text), .stamp = { dos_date(1994, 6, 1), dos_time(9, 0, 0) } });
    builder.add_directory({ .path = "REPORTS" });
    builder.add_file({ .path = "REPORTS/Q1.TXT",
        .content = bytes_of("First quarter report\r\n" + repeated("Sales rose again in the north, month", 12)),
        .stamp = { dos_date(1994, 4, 2), dos_time(16, 30, 0) } });
    // Deleted, its two clusters still free and untouched: it comes back whole.
    builder.add_deleted({ .path = "REPORTS/Q2.TXT",
        .content = bytes_of("Second quarter report\r\n" + repeated("The new branch opened in May, week", 30)),
        .stamp = { dos_date(1994, 7, 4), dos_time(11, 15, 0) } });
    builder.add_deleted({ .path = "LETTER.TXT",
        .content = bytes_of("Dear Ann,\r\nthe floppy with the photos is in the drawer.\r\nLove, Tom\r\n"),
        .stamp = { dos_date(1994, 5, 20), dos_time(20, 4, 10) } });
    // The deleted note's one cluster went to a later file.
    constexpr std::uint16_t shared_cluster = 200;
    // Both notes are pinned to cluster 200, and each text is about 30 bytes, so one cluster holds
    // it. The deleted entry still points there, but the data it finds is that of NEWNOTE.TXT.
    // Giving either file another cluster would make the old note recoverable.
    builder.add_deleted({ .path = "OLDNOTE.TXT", .content = bytes_of("Call the bank about the loan.\r\n"), .clusters = { shared_cluster } });
    builder.add_file({ .path = "NEWNOTE.TXT",
        .content = bytes_of("Buy a box of new floppy disks.\r\n"),
        .clusters = { shared_cluster },
        .stamp = { dos_date(1994, 6, 1), dos_time(8, 45, 0) } });
    return builder;
}

} // namespace

std::vector<std::string> DemoWorld::drive_texts() const
{
    return { "A=" + floppy_image.string(), "C=" + c_folder.string(), "D=" + d_folder.string() };
}

ErrorOr<DemoWorld> build_demo_world(const std::filesystem::path& root)
{
    // The values are matched to the members by position: C folder, D folder, image. All three are
    // paths, so a changed member order would still compile and mix up the drives.
    DemoWorld world { root / "C", root / "D", root / "FLOPPY.IMG" };
    std::error_code failed;
    // Only C needs making here because it stays empty; D comes into being with its first file.
    std::filesystem::create_directories(world.c_folder, failed);
    if (failed)
        return Error::from_errno(failed.value(), "cannot make " + world.c_folder.string());

    const HostFile files[] = {
        { "README.TXT", std::string(readme_text) },
        { "NOTES.TXT", "Things to do\r\n- back up the reports to the floppy\r\n- find the letter to Ann\r\n- print the budget\r\n" },
        { "BUDGET.TXT", "Budget 1994\r\nRent        4800\r\nPhone        640\r\nFloppy disks  85\r\n" },
        { "LETTERS/MOTHER.TXT", "Dear mother,\r\nthe new computer works well.\r\nYour son\r\n" },
        { "LETTERS/BANK.TXT", "To the bank,\r\nplease send the statement for May.\r\n" },
    };
    for (const HostFile& file : files)
        TRY(write_host_file(world.d_folder / file.path, file.text));

    // The image reaches the host only in this call, so a problem in writing it shows up here. The
    // new error keeps the builder's message behind a prefix that says which part of the world
    // failed.
    auto written = floppy().write(world.floppy_image);
    if (written.is_error())
        return Error::from_message("cannot make the demo floppy: " + written.error().message());
    return world;
}

} // namespace kv
