// Task queues, posting, sending across tasks, and the message loop calls;
// see message_queue.h.
//
// How a send crosses tasks: the sender puts a SentMessage into the receiver's
// queue, moves the receiver to the front of the scheduler and waits. The
// receiver runs it the next time it looks at its queue, answers, wakes the
// sender (again in front) and yields, so the sender goes on at once, as the
// classic directed yield did. While it waits, the sender runs what others send
// to it, which is what keeps two tasks that send to each other going.
#include "message_queue.h"

#include "messages.h"
#include "user_constants.h"
#include "window.h"
#include "window_internal.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/scheduler.h"

#include <algorithm>

namespace kv {

namespace {

Scheduler& scheduler()
{
    return Desktop::current().scheduler();
}

DWORD now_ms()
{
    return Desktop::current().clock().now_ms();
}

// Time and cursor position are taken when the message is made, so a posted message reports the
// moment of posting, not of reading.
MSG stamped(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return MSG { window, message, wparam, lparam, now_ms(), window_manager().cursor_pos };
}

// Blocks the task until something arrives for its queue.
void wait_for_queue(Task& task)
{
    // The flag tells wake_message_queue that this task sleeps for its queue. Waking says nothing
    // about what arrived, so callers look again in a loop.
    MessageQueue& queue = queue_of(task);
    bool was_waiting = queue.waiting;
    queue.waiting = true;
    try {
        scheduler().wait();
    } catch (...) {
        // The wait can end in an exception. The flag must be put back then too, or later posts
        // would wake a task that no longer waits for its queue.
        queue.waiting = was_waiting;
        throw;
    }
    queue.waiting = was_waiting;
}

void answer(SentMessage& sent, LRESULT result)
{
    // The first answer wins. After ReplyMessage, the value the window procedure returns arrives
    // here as a second answer and is dropped.
    if (sent.replied)
        return;
    sent.result = result;
    sent.replied = true;
    // Notify messages and sends from outside any task have no sender to wake, and one that gave up
    // must not be touched again.
    if (sent.sender && !sent.sender_gone)
        scheduler().wake(*sent.sender, Scheduler::Placement::Front);
}

void run_sent_message(Task& task, MessageQueue& queue, const std::shared_ptr<SentMessage>& sent)
{
    // The window is looked up again because it may have been destroyed since the send; the result
    // is then 0. Holding the shared pointer keeps the object alive if the procedure destroys its
    // own window.
    std::shared_ptr<Window> window = window_manager().find_real(sent->window);
    // The list works as a stack: a message run while another is being handled goes on top, so
    // back() is the innermost one for ReplyMessage.
    queue.handling.push_back(sent);
    LRESULT result = 0;
    try {
        if (window && window->task == &task)
            result = call_window_procedure(*window, sent->message, sent->wparam, sent->lparam);
    } catch (...) {
        // Even when the procedure throws, the sender gets an answer of 0; otherwise it would go on
        // waiting while the exception unwinds this task.
        queue.handling.pop_back();
        answer(*sent, 0);
        throw;
    }
    queue.handling.pop_back();
    // Must be worked out before answer(), which sets the replied flag. If ReplyMessage already
    // answered, it has yielded too, and no second yield is needed.
    bool waiting_sender = !sent->replied && sent->sender && !sent->sender_gone;
    answer(*sent, result);
    // Hand the baton straight back to the task that waited for the answer.
    if (waiting_sender)
        scheduler().yield();
}

LRESULT send_across(Task& receiver, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Task* sender = Desktop::current().current_task();
    // Shared by the sender and the receiver's queue, so the record outlives whichever side lets go
    // of it first.
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wparam = wparam;
    sent->lparam = lparam;
    sent->sender = sender;
    // The message is queued before the wake, so the receiver finds it as soon as it looks.
    queue_of(receiver).sent.push_back(sent);
    scheduler().wake(receiver, Scheduler::Placement::Front);

    if (!sender) {
        // The driver lets the tasks run until the receiver has answered.
        scheduler().run_until_idle();
        if (!sent->replied)
            sent->sender_gone = true;
        return sent->replied ? sent->result : 0;
    }
    try {
        // Also ends when the receiver exits without answering; the send then returns 0.
        while (!sent->replied && !receiver.has_exited()) {
            // Running another task's message can yield, and the answer may arrive meanwhile, so
            // the loop tests again before it sleeps.
            if (receive_sent_messages())
                continue;
            if (!sent->replied)
                wait_for_queue(*sender);
        }
    } catch (...) {
        // The receiver may still hold the record after this task has unwound. The mark keeps
        // answer() from waking it through the sender pointer.
        sent->sender_gone = true;
        throw;
    }
    return sent->replied ? sent->result : 0;
}

// Returns a copy of the top-level handles, because window procedures run during a broadcast may
// create or destroy windows and change the original list.
std::vector<HWND> broadcast_targets()
{
    return window_manager().desktop().children;
}

// Feeds GetMessageTime and GetMessagePos. A message that is only peeked at and left in place
// counts as read too.
void note_read(MessageQueue& queue, const MSG& msg)
{
    queue.last_message_time = msg.time;
    queue.last_message_point = msg.pt;
}

// Searches depth first, a window before its children. Windows of other tasks are descended into as
// well, since a child may belong to this task. There is no removal argument: a paint message is
// not stored in the queue but made up here from the window's state.
bool find_paint_in(WindowManager& manager, const Window& parent, Task& task, const MessageFilter& filter, MSG& msg)
{
    for (HWND handle : parent.children) {
        std::shared_ptr<Window> window = manager.find(handle);
        // A hidden window ends the search of its whole branch, because its children cannot be seen
        // either.
        if (!window || !(window->style & WS_VISIBLE))
            continue;
        if (window->task == &task && (filter.window == 0 || filter.window == handle)) {
            if (std::optional<UINT> message = pending_paint_message(*window); message && filter.accepts_number(*message)) {
                msg = stamped(handle, *message, *message == WM_PAINTICON ? TRUE : 0, 0);
                return true;
            }
        }
        // A minimized window can get a message itself, but its children are skipped.
        if (window->show_state != ShowState::Minimized && find_paint_in(manager, *window, task, filter, msg))
            return true;
    }
    return false;
}

// The delivery order: posted, input, quit, paint, timers.
bool find_message(Task& task, MSG& msg, const MessageFilter& filter, Removal removal)
{
    MessageQueue& queue = queue_of(task);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (filter.accepts(*it)) {
            // Copied out before the erase, which destroys the element and invalidates the
            // iterator.
            msg = *it;
            if (removal == Removal::Remove)
                queue.posted.erase(it);
            note_read(queue, msg);
            return true;
        }
    }
    if (take_input_message(task, msg, filter, removal)) {
        note_read(queue, msg);
        return true;
    }
    // Quit is a flag, not a queue entry, so posted messages and input that pass the filter are
    // delivered before it, whatever the order they came in. Its number must pass the filter as
    // well.
    if (queue.quit_posted && filter.accepts_number(WM_QUIT)) {
        msg = stamped(0, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0);
        if (removal == Removal::Remove)
            queue.quit_posted = false;
        note_read(queue, msg);
        return true;
    }
    WindowManager& manager = window_manager();
    paint_pending_frames(task);
    if (find_paint_in(manager, manager.desktop(), task, filter, msg)) {
        note_read(queue, msg);
        return true;
    }
    // Timers come last, so they are delivered only when nothing else matches. The source is empty
    // until set_timer_source installs one.
    if (manager.timer_source && manager.timer_source(task, msg, filter, removal)) {
        note_read(queue, msg);
        return true;
    }
    return false;
}

// Asks the same sources as find_message but without a filter, and removes nothing: the timer
// source is called with Removal::Keep.
bool has_message(Task& task)
{
    MessageQueue& queue = queue_of(task);
    if (!queue.posted.empty() || !queue.input.empty() || queue.quit_posted)
        return true;
    WindowManager& manager = window_manager();
    MSG ignored;
    if (find_paint_in(manager, manager.desktop(), task, MessageFilter {}, ignored))
        return true;
    return manager.timer_source && manager.timer_source(task, ignored, MessageFilter {}, Removal::Keep);
}

} // namespace

// ---- The queue itself --------------------------------------------------------

bool MessageFilter::accepts_number(UINT message) const
{
    // Two zeros mean no limit. Otherwise both ends belong to the range, so first and last both 15
    // let only message 15 through.
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

bool MessageFilter::accepts(const MSG& msg) const
{
    // The handle must match exactly: with a window filter, messages of its children and messages
    // without a window do not pass.
    return (window == 0 || msg.hwnd == window) && accepts_number(msg.message);
}

MessageQueue& queue_of(Task& task)
{
    return task.instance_data<MessageQueue>();
}

void wake_message_queue(Task& task)
{
    // A task that sleeps for some other reason is left alone; it finds the message when it next
    // looks at its queue.
    if (!task.has_exited() && queue_of(task).waiting)
        scheduler().wake(task);
}

void set_timer_source(TimerSource source)
{
    window_manager().timer_source = std::move(source);
}

bool receive_sent_messages()
{
    Task* task = Desktop::current().current_task();
    if (!task)
        return false;
    MessageQueue& queue = queue_of(*task);
    bool any = false;
    while (!queue.sent.empty()) {
        std::shared_ptr<SentMessage> sent = queue.sent.front();
        // Taken off the queue before it runs, because the procedure may send or read messages and
        // so enter this function again; the inner call must not run the same message twice.
        queue.sent.pop_front();
        if (sent->replied)
            continue;
        any = true;
        run_sent_message(*task, queue, sent);
    }
    return any;
}

void post_to_task(Task& task, const MSG& msg, bool at_front)
{
    MessageQueue& queue = queue_of(task);
    if (at_front)
        queue.posted.push_front(msg);
    else
        queue.posted.push_back(msg);
    // The wake follows the insertion, so the woken task finds the message.
    wake_message_queue(task);
}

// Sent messages stay queued on purpose of their senders, who wait for an answer: run_sent_message
// no longer finds the window and answers 0.
void purge_window_messages(Window& window)
{
    if (!window.task)
        return;
    MessageQueue& queue = queue_of(*window.task);
    std::erase_if(queue.posted, [&](const MSG& msg) { return msg.hwnd == window.handle; });
    std::erase_if(queue.input, [&](const MSG& msg) { return msg.hwnd == window.handle; });
}

void answer_pending_sends(Task& task)
{
    MessageQueue& queue = queue_of(task);
    for (const auto& sent : queue.sent)
        answer(*sent, 0);
    queue.sent.clear();
    // Messages being handled are answered but stay in the list, because each run_sent_message
    // still on the stack pops its own entry.
    for (const auto& sent : queue.handling)
        answer(*sent, 0);
}

LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::shared_ptr<Window> target = window_manager().find_real(window);
    if (!target || !target->task)
        return 0;
    // Within one task a send is a plain nested call: it passes by the queue, and its result is the
    // procedure's return value.
    if (target->task == Desktop::current().current_task())
        return call_window_procedure(*target, message, wparam, lparam);
    if (target->task->has_exited())
        return 0;
    return send_across(*target->task, window, message, wparam, lparam);
}

void send_notify_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::shared_ptr<Window> target = window_manager().find_real(window);
    if (!target || !target->task || target->task->has_exited())
        return;
    if (target->task == Desktop::current().current_task()) {
        call_window_procedure(*target, message, wparam, lparam);
        return;
    }
    // The sender field stays empty, so nobody waits and the result is dropped. The receiver is
    // woken without the front placement that send_across asks for, as there is no waiting task to
    // hurry for.
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wparam = wparam;
    sent->lparam = lparam;
    queue_of(*target->task).sent.push_back(sent);
    scheduler().wake(*target->task);
}

// ---- Posting and sending -----------------------------------------------------

BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WindowManager& manager = window_manager();
    if (window == HWND_BROADCAST) {
        // Each handle is looked up again before posting, and the call answers TRUE however many
        // windows were reached.
        for (HWND handle : broadcast_targets()) {
            if (std::shared_ptr<Window> target = manager.find_real(handle); target && target->task)
                post_to_task(*target->task, stamped(handle, message, wparam, lparam));
        }
        return TRUE;
    }
    if (window == 0) {
        // A message without a window goes to the poster's own queue.
        Task* task = Desktop::current().current_task();
        if (!task)
            return FALSE;
        post_to_task(*task, stamped(0, message, wparam, lparam));
        return TRUE;
    }
    std::shared_ptr<Window> target = manager.find_real(window);
    if (!target || !target->task || target->task->has_exited())
        return FALSE;
    post_to_task(*target->task, stamped(window, message, wparam, lparam));
    return TRUE;
}

BOOL PostAppMessage(HTASK task, UINT message, WPARAM wparam, LPARAM lparam)
{
    Task* target = scheduler().find(task);
    if (!target || target->has_exited())
        return FALSE;
    post_to_task(*target, stamped(0, message, wparam, lparam));
    return TRUE;
}

// Needs no wake, since the running task sets the flag on its own queue. A second call before the
// quit is read replaces the exit code; it does not queue a second quit.
void PostQuitMessage(int exit_code)
{
    MessageQueue& queue = queue_of(running_task());
    queue.quit_posted = true;
    queue.quit_code = exit_code;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (window == HWND_BROADCAST) {
        // The windows are called one after another, each send finishing before the next begins,
        // and the results are dropped. A window destroyed along the way is no longer found and is
        // skipped.
        for (HWND handle : broadcast_targets())
            send_message(handle, message, wparam, lparam);
        return 0;
    }
    return send_message(window, message, wparam, lparam);
}

BOOL InSendMessage()
{
    Task* task = Desktop::current().current_task();
    // Stays true until the procedure returns, even after ReplyMessage, because the entry is popped
    // only then. A direct send within the task adds no entry.
    return (task && !queue_of(*task).handling.empty()) ? TRUE : FALSE;
}

void ReplyMessage(LRESULT result)
{
    Task* task = Desktop::current().current_task();
    if (!task)
        return;
    MessageQueue& queue = queue_of(*task);
    if (queue.handling.empty() || queue.handling.back()->replied)
        return;
    SentMessage& sent = *queue.handling.back();
    // Read before answering, as in run_sent_message. The yield lets the sender continue at once;
    // this task finishes the rest of its procedure when it runs again.
    bool waiting_sender = sent.sender && !sent.sender_gone;
    answer(sent, result);
    if (waiting_sender)
        scheduler().yield();
}

// ---- Reading messages ----------------------------------------------------------

BOOL GetMessage(LPMSG msg, HWND window, UINT first, UINT last)
{
    Task& task = running_task();
    window_manager().note_task_thread(task);
    MessageFilter filter { window, first, last };
    MSG found;
    for (;;) {
        // Sent messages run before each look at the queue, and again after every wake, since a
        // send may be the very thing that woke the task.
        receive_sent_messages();
        if (find_message(task, found, filter, Removal::Remove))
            break;
        wait_for_queue(task);
    }
    // The message has already been removed at this point, so a null pointer discards it; the
    // return value still tells whether it was WM_QUIT.
    if (msg)
        *msg = found;
    return found.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT flags)
{
    Task& task = running_task();
    window_manager().note_task_thread(task);
    MessageFilter filter { window, first, last };
    Removal removal = (flags & PM_REMOVE) ? Removal::Remove : Removal::Keep;
    MSG found;
    receive_sent_messages();
    bool got = find_message(task, found, filter, removal);
    // The yield keeps a task that polls an empty queue from holding up the others. They may post
    // or send to it meanwhile, hence the second look.
    if (!got && !(flags & PM_NOYIELD)) {
        scheduler().yield();
        receive_sent_messages();
        got = find_message(task, found, filter, removal);
    }
    if (got && msg)
        *msg = found;
    return got ? TRUE : FALSE;
}

void WaitMessage()
{
    Task& task = running_task();
    window_manager().note_task_thread(task);
    for (;;) {
        // A message already in the queue ends the wait at once. Sent messages are run here but do
        // not end it.
        receive_sent_messages();
        if (has_message(task))
            return;
        wait_for_queue(task);
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer with a callback goes straight to it and needs no window. The callback gets the time
    // of dispatch, not the time stamped on the message.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
        procedure(msg->hwnd, WM_TIMER, msg->wParam, now_ms());
        return 0;
    }
    // The window may have been destroyed between reading and dispatching; the message is then
    // dropped with 0.
    std::shared_ptr<Window> window = window_manager().find_real(msg->hwnd);
    if (!window)
        return 0;
    return call_window_procedure(*window, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos()
{
    Task* task = Desktop::current().current_task();
    // Inside a task this is the cursor position of the last message read, which may lag behind the
    // real cursor.
    POINT point = task ? queue_of(*task).last_message_point : window_manager().cursor_pos;
    // x goes into the low word and y into the high one: (100, 50) gives 0x00320064.
    return MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

LONG GetMessageTime()
{
    Task* task = Desktop::current().current_task();
    return task ? static_cast<LONG>(queue_of(*task).last_message_time) : 0;
}

BOOL GetInputState()
{
    Task* task = Desktop::current().current_task();
    return (task && !queue_of(*task).input.empty()) ? TRUE : FALSE;
}

UINT RegisterWindowMessage(LPCSTR name)
{
    // The order matters: an integer atom is a small number in a pointer's place, so it must be
    // ruled out before the name is dereferenced.
    if (!name || is_int_atom_pointer(name) || !*name)
        return 0;
    // The atom table is shared by the desktop, so tasks that register the same name get the same
    // message number.
    ErrorOr<ATOM> atom = Desktop::current().global_atoms().add(name);
    if (atom.is_error())
        return 0;
    // "#123" names an integer atom, which is no registered message.
    if (atom.value() < first_registered_message)
        return 0;
    return atom.value();
}

} // namespace kv
