// Program Manager's groups: what PROGMAN.INI and the group files hold, kept
// in memory while Program Manager runs, changed by DDE execute strings and
// written back after every change.
//
// PROGMAN.INI lives in the Windows directory:
//
//   [Settings]
//   Order=1 3            the groups in the order the window shows them
//   MinOnRun=0           1: Program Manager minimises itself after starting an item
//   [Groups]
//   Group1=C:\WINDOWS\MAIN.GRP
//   Group3=C:\WINDOWS\QUORVEL.GRP
//
// At start-up every "Groupn" key (n from 1) names a group file
// (group_file.h). A file that is missing, cannot be read, is malformed,
// repeats a group name already loaded or is listed twice is skipped: load()
// says which and why, and neither the file nor its key is touched, so the
// group comes back once the file is mended. Groups missing from Order follow
// the others by their number.
//
// Execute strings. All commands of one string are read (dde_commands.h) and
// then carried out on a copy of the groups; only when every one of them
// succeeds is the copy written out and kept, so a string that fails changes
// nothing at all, in memory or on disk. The current group is the one last
// created or shown; it is what AddItem adds to.
//   - CreateGroup of a name that exists (names compare without regard to
//     case) makes that group current and changes nothing else, as the
//     classic Program Manager did. A new group goes after the others and
//     gets the lowest key number PROGMAN.INI does not use. Its file is the
//     one asked for (a name without a drive or a leading backslash is taken
//     from the Windows directory) unless another group uses that file or a
//     file of that name exists that no group of ours owns: then it gets a
//     fresh name in the same directory (QUORVEL.GRP, QUORVEL1.GRP, …), so
//     two groups never share one file and no one else's file is overwritten.
//     Without a file the name is made from the group's letters and digits
//     (at most eight). A file in a directory that does not exist (or on a
//     drive that is not there) fails the command.
//   - DeleteGroup of an unknown name fails; otherwise the group, its key and
//     its file go. When it was current there is no current group.
//   - AddItem fails without a current group or when the group is full. A
//     missing title is the program's file name without its extension; a
//     missing icon path is the program.
//   - ShowGroup of an unknown name fails; otherwise the group is shown as
//     asked (minimised for SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE,
//     maximised for SW_SHOWMAXIMIZED, else normal) and becomes current. One
//     group at most is maximised: maximising one shows the one maximised
//     before normally. How a group is shown is not kept on disk.
// Writing: the group files that are new or changed are replaced whole
// (atomically, one by one), then PROGMAN.INI, then the files of deleted
// groups are removed. When a write fails, the files written before it get
// their old content back and the string fails; a file of a deleted group
// that cannot be removed is left behind (nothing names it any more).
#pragma once

#include "dde_commands.h"
#include "program_group.h"

#include "platform/kernel/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::progman {

inline constexpr std::string_view progman_ini_name = "PROGMAN.INI";

class GroupStore {
public:
    struct LoadProblem {
        std::string file; // the group file (or PROGMAN.INI itself)
        std::string reason;
    };

    // Reads PROGMAN.INI and the group files it lists, replacing what the
    // store held. Returns what was skipped, in the order of the groups' keys.
    std::vector<LoadProblem> load();

    // Reads and carries out one execute string (see above). An error says
    // what was wrong or could not be written; the store is then unchanged.
    [[nodiscard]] ErrorOr<void> execute(std::string_view text);

    // The groups in the order the window shows them.
    [[nodiscard]] const std::vector<ProgramGroup>& groups() const { return m_state.groups; }
    // The index of the current group, nullopt when there is none.
    [[nodiscard]] std::optional<std::size_t> current() const { return m_state.current; }
    [[nodiscard]] bool min_on_run() const { return m_min_on_run; }

    // The user shows a group from the window (its Window menu): it is shown
    // as asked (one maximised at most, as above) and becomes current.
    // Nothing is written.
    void show_group(std::size_t index, GroupShow show);

    // What an item's title is when AddItem gives none: the program's file
    // name without directory and extension ("C:\KELVO\KVFIND.EXE /x" gives
    // "KVFIND"), or the whole command when that leaves nothing.
    [[nodiscard]] static std::string default_title(std::string_view command);
    // The program of a command line: its first word.
    [[nodiscard]] static std::string program_of(std::string_view command);

private:
    struct State {
        std::vector<ProgramGroup> groups;
        std::optional<std::size_t> current;
    };
    class Batch;

    static void set_show(State& state, std::size_t index, GroupShow show);

    [[nodiscard]] ErrorOr<void> write_out(const State& before, const State& after, const std::string& ini_text);

    State m_state;
    bool m_min_on_run = false;
};

} // namespace kv::progman
