// The desktop's built-in demonstration; see demo.h.
#include "demo.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "platform/kernel/wsprintf.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace kv {

namespace {

// Boots a desktop on a throwaway Windows directory and puts its kernel through a fixed sequence of
// checks: task turns, task memory, timers, profiles and atoms. Each check drives the kernel
// through ordinary calls, compares the outcome with an exact expectation and records a Step; the
// tally of Steps decides the exit code. The checks share one Desktop, so what one leaves behind,
// such as the clock reading, is the starting point of the next.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvdemo-XXXXXX").string();
        // mkdtemp fills in the X's inside pattern itself. On failure m_path stays empty, which is
        // what the caller tests and what keeps the destructor from removing anything.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        // With an error_code a failed removal is dropped instead of thrown out of a destructor.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct Step {
    std::string what;
    bool ok;
};

} // namespace

int run_kernel_demo(std::ostream& out)
{
    // Declared before the desktop and so destroyed after it: the directory outlives everything
    // that uses it.
    ScratchFolder windows;
    if (windows.path().empty()) {
        out << "demo: cannot make a scratch Windows directory\n";
        return 1;
    }
    // The unnamed stream closes at the end of this statement, so the text is written before the
    // desktop is constructed.
    std::ofstream(windows.path() / "WIN.INI") << "; made by the demo\r\n[windows]\r\nload=\r\nrun=\r\n\r\n[extensions]\r\ntxt=notepad.exe ^.txt\r\n";

    DesktopConfig config;
    config.windows_directory = windows.path();
    Desktop desktop(config);
    std::vector<Step> steps;
    std::vector<std::string> turns;

    // Two tasks share the desktop: each takes its turn only when it yields.
    auto worker = [&turns](const char* name) {
        // The name is copied because worker has returned by the time the task runs; turns is a
        // reference to a local that outlives the scheduler runs.
        return [&turns, name](Task&) {
            for (int i = 1; i <= 3; ++i) {
                char line[64];
                wsprintf(line, "%s turn %d", name, i);
                turns.emplace_back(line);
                Yield();
            }
            return 0;
        };
    };
    desktop.scheduler().start_task("KVFIND", worker("KVFIND"));
    desktop.scheduler().start_task("KVSEARCH", worker("KVSEARCH"));
    desktop.scheduler().run_until_idle();
    for (const std::string& turn : turns)
        out << "  " << turn << "\n";
    steps.push_back({ "tasks take turns at yield points",
        turns == std::vector<std::string> { "KVFIND turn 1", "KVSEARCH turn 1", "KVFIND turn 2", "KVSEARCH turn 2", "KVFIND turn 3", "KVSEARCH turn 3" } });

    // A task's memory goes with it when it ends.
    DWORD free_before = GlobalCompact(0);
    HGLOBAL kept = 0;
    desktop.scheduler().start_task("KVUNDEL", [&kept](Task&) {
        // The task ends without freeing the block. The handle is carried out through kept so that
        // its size can be asked for afterwards.
        kept = GlobalAlloc(GHND, 32000);
        return 0;
    });
    desktop.scheduler().run_until_idle();
    steps.push_back({ "a task's memory is freed when it ends", kept != 0 && GlobalSize(kept) == 0 && GlobalCompact(0) == free_before });

    // The 400 ms flash of a minimised window, on the manual clock.
    std::vector<DWORD> flashes;
    // The flashes are compared as absolute tick counts, so an earlier step that moved the clock
    // would break this one. Advancing to 1300 takes in 400, 800 and 1200 and stops short of 1600.
    desktop.clock().timers().schedule(400, 400, [&] { flashes.push_back(GetTickCount()); });
    desktop.advance_clock(1300);
    steps.push_back({ "timers fire at 400, 800 and 1200 ms", flashes == std::vector<DWORD> { 400, 800, 1200 } });

    // Profiles: a write changes its own line and keeps the rest of WIN.INI.
    WriteProfileString("extensions", "kvs", "kvsearch.exe ^.kvs");
    char value[128];
    // Section and key are spelled in another case than in the write, so the lookup has to ignore
    // case to find the value.
    GetProfileString("Extensions", "KVS", "", value, sizeof value);
    out << "  WIN.INI [extensions] kvs=" << value << "\n";
    std::ifstream win_ini(windows.path() / "WIN.INI", std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(win_ini)), std::istreambuf_iterator<char>());
    steps.push_back({ "WIN.INI keeps its comment and gains the key",
        std::strcmp(value, "kvsearch.exe ^.kvs") == 0 && ini.rfind("; made by the demo\r\n", 0) == 0 && ini.find("txt=notepad.exe ^.txt\r\n") != std::string::npos });

    // Atoms are shared by every task and counted.
    ATOM atom = GlobalAddAtom("C:\\KVSUITE");
    // The second add finds the same atom and raises its count to two. The first delete brings it
    // to one, so the atom is still found; the second removes it.
    ATOM again = GlobalAddAtom("c:\\kvsuite");
    GlobalDeleteAtom(atom);
    bool still_there = GlobalFindAtom("C:\\KVSUITE") == atom;
    GlobalDeleteAtom(again);
    steps.push_back({ "atoms are case-insensitive and counted", atom == again && still_there && GlobalFindAtom("C:\\KVSUITE") == 0 });

    int failed = 0;
    for (const Step& step : steps) {
        out << (step.ok ? "ok     " : "FAILED ") << step.what << "\n";
        failed += step.ok ? 0 : 1;
    }
    out << steps.size() - static_cast<std::size_t>(failed) << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

} // namespace kv
