// The journal-record hook chain; see hooks.h.
//
// The chain is one HookChain (a Desktop service) that keeps the hooks in the
// order they were installed; walking it newest first is walking it
// backwards. It puts one function into the window manager's journal-record
// slot while any hook is installed and takes it out again with the last one.
//
// A hook removed while the chain runs stays in the table, marked, until the
// outermost run ends: CallNextHookEx may still be called with its handle from
// its own procedure, and must find its place to go on from.
#include "hooks.h"

#include "input.h"
#include "window.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/task.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

namespace {

struct Hook {
    int type = WH_JOURNALRECORD;
    HOOKPROC procedure = nullptr;
    HTASK task = 0; // 0: the driver's
    // Install order: a later hook is called before an earlier one.
    std::uint64_t serial = 0;
    bool removed = false;
};

// Hook handles only ever come back to the hook calls, so their values need
// only be non-zero and 16 bits wide.
constexpr HandleLayout hook_handle_layout { 0x7004, 4, 256, 16 };

struct HookChain {
    HandleTable<Hook> hooks { hook_handle_layout };
    std::uint64_t next_serial = 1;
    int running = 0; // nesting depth of chain runs
    bool slot_filled = false;
    bool connected = false;
};

void remove_hooks_of_task(Task& task);

// Plugged into the window manager on first use, not in a constructor:
// Desktop::service must not be re-entered while it makes an object.
HookChain& hook_chain()
{
    HookChain& chain = Desktop::current().service<HookChain>();
    if (!chain.connected) {
        chain.connected = true;
        add_task_exit_observer(remove_hooks_of_task);
    }
    return chain;
}

// The live hook called after the one with serial `after` (newest first); with
// no serial, the newest hook of all.
std::optional<HHOOK> next_hook(HookChain& chain, std::optional<std::uint64_t> after)
{
    std::optional<HHOOK> best;
    std::uint64_t best_serial = 0;
    chain.hooks.for_each([&](WORD handle, const Hook& hook) {
        if (hook.removed || (after && hook.serial >= *after))
            return;
        if (!best || hook.serial > best_serial) {
            best = handle;
            best_serial = hook.serial;
        }
    });
    return best;
}

// Drops the marked hooks once no run needs their places any more.
void sweep_removed(HookChain& chain)
{
    if (chain.running > 0)
        return;
    for (WORD handle : chain.hooks.handles()) {
        if (chain.hooks.find(handle)->removed)
            chain.hooks.remove(handle);
    }
}

LRESULT call_hook(HookChain& chain, HHOOK handle, int code, WPARAM wparam, LPARAM lparam)
{
    HOOKPROC procedure = chain.hooks.find(handle)->procedure;
    ++chain.running;
    LRESULT result = procedure(code, wparam, lparam);
    HookChain& after = hook_chain();
    --after.running;
    sweep_removed(after);
    return result;
}

// What the window manager calls with each input event.
void run_journal_record_chain(const EVENTMSG& event)
{
    HookChain& chain = hook_chain();
    std::optional<HHOOK> first = next_hook(chain, std::nullopt);
    if (!first)
        return;
    // The procedures get a copy of their own, as they got one in a system
    // buffer: what one of them writes into it goes no further than the chain.
    EVENTMSG copy = event;
    call_hook(chain, *first, HC_ACTION, 0, reinterpret_cast<LPARAM>(&copy));
}

// Fills or empties the window manager's slot to match the chain.
void update_slot(HookChain& chain)
{
    bool wanted = next_hook(chain, std::nullopt).has_value();
    if (wanted == chain.slot_filled)
        return;
    chain.slot_filled = wanted;
    set_journal_record_hook(wanted ? InputEventHook(run_journal_record_chain) : InputEventHook());
}

void remove_hook(HookChain& chain, HHOOK handle)
{
    chain.hooks.find(handle)->removed = true;
    sweep_removed(chain);
    update_slot(chain);
}

void remove_hooks_of_task(Task& task)
{
    HookChain& chain = hook_chain();
    for (WORD handle : chain.hooks.handles()) {
        const Hook* hook = chain.hooks.find(handle);
        if (hook && !hook->removed && hook->task == task.handle())
            remove_hook(chain, handle);
    }
}

} // namespace

HHOOK SetWindowsHookEx(int hook_type, HOOKPROC procedure, HINSTANCE instance, HTASK task)
{
    (void)instance; // the module of the procedure: one process, nothing to load
    if (hook_type != WH_JOURNALRECORD || !procedure || task != 0)
        return 0;
    HookChain& chain = hook_chain();
    Hook hook;
    hook.type = hook_type;
    hook.procedure = procedure;
    Task* running = Desktop::current().current_task();
    hook.task = running ? running->handle() : 0;
    hook.serial = chain.next_serial++;
    HHOOK handle = chain.hooks.insert(hook);
    if (handle != 0)
        update_slot(chain);
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    HookChain& chain = hook_chain();
    const Hook* found = chain.hooks.find(hook);
    if (!found || found->removed)
        return FALSE;
    remove_hook(chain, hook);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam)
{
    HookChain& chain = hook_chain();
    const Hook* current = chain.hooks.find(hook);
    if (!current)
        return 0;
    std::optional<HHOOK> next = next_hook(chain, current->serial);
    if (!next)
        return 0;
    return call_hook(chain, *next, code, wparam, lparam);
}

} // namespace kv
