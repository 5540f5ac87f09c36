// Fuzzes SELDRVPARSEEDIT, the parser of the search path a user types, with
// any text and any entry limit, on two host-folder drives with a few
// directories, in a task of a fresh desktop (the session object) whose
// scripted user answers the boxes. What it promises:
//  - the result is 1 exactly when one box was shown (the "Warning" box, its
//    text held to 2000 characters, heading and closing line in place), else
//    0 with no box;
//  - the list holds at most maxEntries entries, all inside its block, each a
//    NUL-terminated path in normal form ("x:\" then a lower-case path, no
//    trailing '\' but a root's), no two alike;
//  - the text form written back ("entry " after "entry ") parses into the
//    same entries, without a box;
//  - every drive's current directory, and the current drive, are as before.
#include "library/dialogs/search_path_list.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/scheduler.h"
#include "platform/user/scripted_user.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace kv;
using namespace kv::quorvel;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "seldrv_parse_fuzz: %s\n", what);
        std::abort();
    }
}

// The two drives' folders, made once per process and removed at its end.
struct Folders {
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("kv_seldrv_fuzz_" + std::to_string(getpid()));
    Folders()
    {
        for (const char* directory : { "c/DOS", "c/WINDOWS/SYSTEM", "c/UTIL/OLD", "d/DATA/A", "d/DATA/B" })
            std::filesystem::create_directories(root / directory);
    }
    ~Folders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

const Folders& folders()
{
    static const Folders made;
    return made;
}

std::vector<std::string> entries_of(const SELDRVLIST& list)
{
    std::vector<std::string> entries;
    int capacity = list.hEntries != 0 ? static_cast<int>(GlobalSize(list.hEntries) / path_slot_bytes) : 0;
    check(list.count >= 0 && list.count <= capacity, "count within the block");
    const auto* slots = static_cast<const char*>(GlobalLock(list.hEntries));
    if (list.count > 0)
        check(slots != nullptr, "the block locks");
    for (int i = 0; i < list.count; ++i) {
        const char* slot = slots + i * path_slot_bytes;
        check(std::memchr(slot, '\0', path_slot_bytes) != nullptr, "an entry ends in its slot");
        entries.emplace_back(slot);
    }
    if (slots != nullptr)
        GlobalUnlock(list.hEntries);
    return entries;
}

void check_normal_form(const std::vector<std::string>& entries)
{
    std::set<std::string> seen;
    for (const std::string& entry : entries) {
        check(entry.size() >= 3 && entry[1] == ':' && entry[2] == '\\', "a drive and its root first");
        check(entry[0] == 'c' || entry[0] == 'd', "one of the two drives");
        std::string lower = entry;
        AnsiLower(lower.data());
        check(lower == entry, "lower case");
        check(entry.size() == 3 || entry.back() != '\\', "no trailing backslash but a root's");
        check(seen.insert(entry).second, "no two entries alike");
    }
}

std::vector<std::string> current_directories()
{
    std::vector<std::string> directories { std::to_string(dos::get_current_drive()) };
    for (int drive : { 2, 3 }) {
        auto directory = dos::get_current_directory(drive + 1);
        directories.push_back(directory.is_error() ? "?" : directory.value());
    }
    return directories;
}

void run(FuzzedDataProvider& input)
{
    auto max_entries = static_cast<std::int16_t>(input.ConsumeIntegralInRange<int>(-1, 60));
    auto slots = input.ConsumeIntegralInRange<int>(0, 12);
    bool start_on_d = input.ConsumeBool();
    std::string text = input.ConsumeRemainingBytesAsString();

    Desktop desktop;
    for (int drive : { 2, 3 }) {
        auto mounted = dos::mount_host_folder(folders().root / (drive == 2 ? "c" : "d"), {});
        check(!mounted.is_error(), "a drive mounts");
        check(!dos::drive_table().mount(drive, mounted.release_value()).is_error(), "a drive takes its folder");
    }
    ScriptedUser user;
    bool ended = false;
    desktop.scheduler().start_task("FUZZ", [&](Task&) {
        check(!dos::change_directory("C:\\WINDOWS").is_error(), "C: has its directory");
        check(!dos::change_directory("D:\\DATA").is_error(), "D: has its directory");
        if (start_on_d)
            check(!dos::set_current_drive(3).is_error(), "D: becomes current");
        std::vector<std::string> before = current_directories();

        SELDRVLIST list {};
        list.maxEntries = max_entries;
        list.hEntries = slots > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(slots) * path_slot_bytes) : 0;
        BOOL result = SELDRVPARSEEDIT(text.c_str(), &list);
        check(result == 0 || result == 1, "the result is a flag");
        check(list.cursor == nullptr, "no walk left open");
        std::vector<std::string> entries = entries_of(list);
        check(static_cast<int>(entries.size()) <= std::max<int>(max_entries, 0), "no more than maxEntries");
        check_normal_form(entries);
        check(current_directories() == before, "every current directory as before");

        std::vector<UserEvent> boxes = user.boxes();
        check(boxes.size() == (result == 1 ? 1u : 0u), "a box exactly when a path was invalid");
        if (result == 1) {
            const std::string& shown = boxes[0].text;
            check(shown.size() <= path_warning_bytes - 1, "the box text held to 2000 characters");
            check(shown.rfind(path_warning_heading, 0) == 0, "the heading first");
            std::string closing = path_warning_closing;
            check(shown.size() >= closing.size() && shown.compare(shown.size() - closing.size(), closing.size(), closing) == 0,
                "the closing line last");
            check(boxes[0].caption == path_warning_caption, "the caption");
        }

        std::string written;
        for (const std::string& entry : entries)
            written += entry + " ";
        SELDRVLIST again {};
        again.maxEntries = max_entries;
        user.clear_record();
        check(SELDRVPARSEEDIT(written.c_str(), &again) == 0, "the written form is valid");
        check(entries_of(again) == entries, "the written form parses back the same");
        check(user.boxes().empty(), "no box for the written form");

        if (list.hEntries != 0)
            GlobalFree(list.hEntries);
        if (again.hEntries != 0)
            GlobalFree(again.hEntries);
        ended = true;
        return 0;
    });
    desktop.scheduler().run_until_idle();
    check(ended, "the parse returned (no box left waiting)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    run(input);
    return 0;
}
