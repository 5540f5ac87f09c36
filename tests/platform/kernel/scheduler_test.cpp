// The cooperative scheduler: tasks take turns only at yield points, the driver
// gets the baton back when every task waits, and shutdown unwinds tasks.
#include "platform/kernel/desktop.h"
#include "platform/kernel/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kv::Desktop;
using kv::Task;

TEST(Scheduler, TasksTakeTurnsAtYieldPoints)
{
    Desktop desktop;
    std::vector<std::string> log;
    // Returns the task's body. The name is captured by value because the outer call has ended by
    // the time the body runs; the log is shared by reference.
    auto worker = [&log](const char* name) {
        return [&log, name](Task&) {
            for (int i = 0; i < 3; ++i) {
                log.push_back(name + std::to_string(i));
                kv::Yield();
            }
            return 0;
        };
    };
    // Starting only queues the task here; nothing is logged until run_until_idle gives the baton
    // away. Each yield then puts the task behind the other one, hence A0, B0, A1, B1.
    desktop.scheduler().start_task("A", worker("A"));
    desktop.scheduler().start_task("B", worker("B"));

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(log, (std::vector<std::string> { "A0", "B0", "A1", "B1", "A2", "B2" }));
}

TEST(Scheduler, TaskThatNeverYieldsKeepsTheBaton)
{
    Desktop desktop;
    std::vector<int> log;
    desktop.scheduler().start_task("busy", [&log](Task&) {
        // Plenty of time for another thread to cut in, were anything able to.
        for (int i = 0; i < 20000; ++i)
            log.push_back(1);
        return 0;
    });
    desktop.scheduler().start_task("other", [&log](Task&) {
        log.push_back(2);
        return 0;
    });

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    ASSERT_EQ(log.size(), 20001u);
    EXPECT_EQ(log.back(), 2);
    // One 2 in the log, and that at the end, means the second task ran after the first had
    // finished its 20000 entries.
    EXPECT_EQ(std::count(log.begin(), log.end(), 2), 1);
}

TEST(Scheduler, WaitingTaskRunsOnlyWhenWoken)
{
    Desktop desktop;
    int wakes_seen = 0;
    Task& waiter = desktop.scheduler().start_task("waiter", [&](Task&) {
        for (;;) {
            desktop.scheduler().wait();
            ++wakes_seen;
        }
        // Never reached, but it gives the lambda its int result type.
        return 0;
    });

    // Returns although the waiter never exits: a task blocked in wait() counts as idle.
    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(wakes_seen, 0);

    desktop.scheduler().wake(waiter);
    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(wakes_seen, 1);

    // Two wakes before the task runs are one pending wake-up, not two.
    desktop.scheduler().wake(waiter);
    desktop.scheduler().wake(waiter);
    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(wakes_seen, 2);
}

TEST(Scheduler, WakeBeforeWaitIsRemembered)
{
    Desktop desktop;
    std::vector<std::string> log;
    // The first task reads this pointer when it runs, not when it is started. It is set by then
    // because start_task, called from the driver, does not run the body.
    Task* second = nullptr;
    desktop.scheduler().start_task("first", [&](Task&) {
        desktop.scheduler().wake(*second);
        log.push_back("woke second");
        return 0;
    });
    second = &desktop.scheduler().start_task("second", [&](Task&) {
        desktop.scheduler().wait(); // the wake-up came before: no blocking
        log.push_back("second ran past wait");
        return 0;
    });

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(log, (std::vector<std::string> { "woke second", "second ran past wait" }));
    EXPECT_TRUE(second->has_exited());
}

// The receiver blocks first. The sender then puts it in front of the bystander and yields to the
// back, which gives receiver, bystander, sender. Woken at the back of the queue, the receiver
// would have run after the bystander.
TEST(Scheduler, WakeInFrontRunsNext)
{
    Desktop desktop;
    std::vector<std::string> log;
    Task* receiver = nullptr;
    receiver = &desktop.scheduler().start_task("receiver", [&](Task&) {
        desktop.scheduler().wait();
        log.push_back("receiver");
        return 0;
    });
    desktop.scheduler().start_task("sender", [&](Task&) {
        desktop.scheduler().wake(*receiver, kv::Scheduler::Placement::Front);
        kv::Yield();
        log.push_back("sender");
        return 0;
    });
    desktop.scheduler().start_task("bystander", [&](Task&) {
        log.push_back("bystander");
        return 0;
    });

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(log, (std::vector<std::string> { "receiver", "bystander", "sender" }));
}

TEST(Scheduler, TaskCallsSeeTheirOwnTask)
{
    Desktop desktop;
    kv::HTASK seen_inside = 0;
    kv::UINT tasks_inside = 0;
    Task& task = desktop.scheduler().start_task("self", [&](Task&) {
        seen_inside = kv::GetCurrentTask();
        tasks_inside = kv::GetNumTasks();
        return 7;
    });

    EXPECT_EQ(kv::GetCurrentTask(), 0) << "the driver is no task";
    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(seen_inside, task.handle());
    EXPECT_EQ(tasks_inside, 1u);
    // The Task object can still be read after its body has returned, while GetNumTasks no longer
    // counts it.
    EXPECT_TRUE(task.has_exited());
    EXPECT_EQ(task.exit_code(), 7);
    EXPECT_EQ(kv::GetNumTasks(), 0u);
}

TEST(Scheduler, TaskStartedByTaskWaitsItsTurn)
{
    Desktop desktop;
    std::vector<std::string> log;
    desktop.scheduler().start_task("parent", [&](Task&) {
        // Unlike a program started through WinExec, a task started this way does not run before
        // the call returns; the parent keeps the baton until it ends.
        desktop.scheduler().start_task("child", [&](Task&) {
            log.push_back("child");
            return 0;
        });
        log.push_back("parent after start");
        return 0;
    });

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(log, (std::vector<std::string> { "parent after start", "child" }));
}

TEST(Scheduler, DeadlineTakesTheBatonBackAtAYield)
{
    Desktop desktop;
    std::atomic<bool> stop = false;
    int yields = 0;
    desktop.scheduler().start_task("spinner", [&](Task&) {
        while (!stop) {
            ++yields;
            kv::Yield();
        }
        return 0;
    });

    // The deadline can take effect because the spinner yields; false means that there was still
    // work to do when time ran out.
    EXPECT_FALSE(desktop.scheduler().run_until_idle(std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
    EXPECT_GT(yields, 0);
    // Has to come before the next call, which has no deadline and would otherwise never return.
    stop = true;
    EXPECT_TRUE(desktop.scheduler().run_until_idle());
}

TEST(Scheduler, ShutdownUnwindsWaitingTasks)
{
    // The destructor is the evidence: it runs only if the task's stack is really unwound.
    struct Guard {
        bool* released;
        ~Guard() { *released = true; }
    };
    // Declared outside the inner block because the guard writes to it while the desktop is being
    // destroyed.
    bool released = false;
    {
        Desktop desktop;
        desktop.scheduler().start_task("sleeper", [&](Task&) {
            Guard guard { &released };
            // The loop has no way out of its own, so the unwinding must start inside wait().
            for (;;)
                desktop.scheduler().wait();
            return 0;
        });
        EXPECT_TRUE(desktop.scheduler().run_until_idle());
        EXPECT_FALSE(released);
    }
    EXPECT_TRUE(released);
}

TEST(Scheduler, InstanceDataIsPerTask)
{
    struct Counter {
        int value = 0;
    };
    Desktop desktop;
    std::vector<int> seen;
    // Both tasks run the same lambda, so only the Task passed in can keep their counters apart.
    // Each starts at 0 and is found again after the yield; one shared counter would log 1, 2, 3,
    // 4.
    auto entry = [&](Task& task) {
        for (int i = 0; i < 2; ++i) {
            seen.push_back(++task.instance_data<Counter>().value);
            kv::Yield();
        }
        return 0;
    };
    desktop.scheduler().start_task("one", entry);
    desktop.scheduler().start_task("two", entry);

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(seen, (std::vector<int> { 1, 1, 2, 2 }));
}

TEST(Scheduler, EnvironmentBlockIsDoubleNulTerminated)
{
    kv::DesktopConfig config;
    // The configuration is filled in before the desktop is built from it.
    config.environment = { "PATH=C:\\DOS", "TEMP=C:\\TMP" };
    Desktop desktop(config);
    std::string block;
    desktop.scheduler().start_task("env", [&](Task&) {
        const char* p = kv::GetDOSEnvironment();
        // Each string ends in a NUL and the block ends with an empty string, so the walk steps
        // over strlen + 1 bytes and stops when it stands on a NUL.
        while (*p) {
            block += p;
            block += '|';
            p += std::strlen(p) + 1;
        }
        return 0;
    });

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(block, "PATH=C:\\DOS|TEMP=C:\\TMP|");
}

TEST(Scheduler, ExitHooksRunNewestFirstWhileTheTaskHoldsTheBaton)
{
    Desktop desktop;
    std::vector<std::string> log;
    // Added first and so run last: what was set up later is torn down earlier.
    desktop.add_task_exit_hook([&](Task& task) { log.push_back("files of " + task.module_name()); });
    desktop.add_task_exit_hook([&](Task& task) {
        log.push_back("windows of " + task.module_name());
        EXPECT_EQ(desktop.current_task(), &task);
    });
    desktop.scheduler().start_task("KVFIND", [](Task&) { return 0; });

    EXPECT_TRUE(desktop.scheduler().run_until_idle());
    EXPECT_EQ(log, (std::vector<std::string> { "windows of KVFIND", "files of KVFIND" }));
}

TEST(System, VersionIsThreeZeroOnDosFive)
{
    Desktop desktop;
    // The low word holds the Windows version with the major number in its low byte; the high word
    // has the DOS major number in its high byte, the other way round.
    kv::DWORD version = kv::GetVersion();
    EXPECT_EQ(kv::LOBYTE(kv::LOWORD(version)), 3);
    EXPECT_EQ(kv::HIBYTE(kv::LOWORD(version)), 0);
    EXPECT_EQ(kv::HIBYTE(kv::HIWORD(version)), 5);
}

} // namespace
