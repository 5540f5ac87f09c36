// Messages: each task's queue, and the classic calls that post, send, read and
// dispatch messages.
//
// A task's queue (Task::instance_data<MessageQueue>) holds, each apart:
//  - messages sent to its windows by other tasks, waiting for the task to
//    reach a yield point (GetMessage, PeekMessage, WaitMessage, or its own
//    SendMessage waiting for a reply); they run there, inside the call;
//  - posted messages, in order;
//  - input messages routed to its windows (see input.h);
//  - the quit flag PostQuitMessage sets;
// and it finds, only when none of those has a message for the filter, WM_PAINT
// for a window of the task with an update area, and after that WM_TIMER from
// the timer source. That is the order GetMessage and PeekMessage deliver in.
//
// SendMessage to a window of the running task calls the procedure directly.
// To another task's window it queues the message, puts the receiver in front
// of the scheduler and waits; while it waits it still runs messages other
// tasks send to it, so two tasks sending to each other do not deadlock. From
// the driver (a test or the host's main loop) it runs the scheduler until the
// reply comes. A receiver that ends without replying answers 0.
#pragma once

#include "user_types.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

class Task;

// ---- The classic calls -----------------------------------------------------
// Posting fails (FALSE) for a window that does not exist. HWND_BROADCAST posts
// to every top-level window of every task.
BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Posts a message with no window to a task's queue.
BOOL PostAppMessage(HTASK task, UINT message, WPARAM wparam, LPARAM lparam);
// Sets the running task's quit flag; GetMessage returns WM_QUIT (wParam =
// exit_code) once nothing else is queued before it.
void PostQuitMessage(int exit_code);

// HWND_BROADCAST sends to every top-level window of every task (not to child
// windows), one after another, and returns 0. Returns 0 for a window that
// does not exist.
LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// TRUE while the running task is handling a message another task sent.
BOOL InSendMessage();
// Answers the message another task sent before the procedure returns; the
// sender goes on with result, and the procedure's own return value is dropped.
void ReplyMessage(LRESULT result);

// Waits for a message for the filter (window 0 = any window of the task or
// none; first and last 0 = any number). FALSE when the message is WM_QUIT.
BOOL GetMessage(LPMSG msg, HWND window, UINT first, UINT last);
// Looks once, without waiting; PM_REMOVE takes the message out of the queue.
// Without PM_NOYIELD an empty queue lets every other ready task run once and
// the queue is looked at again before returning FALSE.
BOOL PeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT flags);
// Returns when the task's queue has a message (sent messages run inside).
void WaitMessage();
// Adds WM_CHAR / WM_SYSCHAR for key downs that type a character (US layout,
// Shift and Caps Lock from the task's key state); TRUE when it added one.
BOOL TranslateMessage(const MSG* msg);
// Calls the message's window procedure and returns its result; WM_TIMER with a
// procedure in lParam calls that instead. 0 for a message without a window.
LRESULT DispatchMessage(const MSG* msg);

// Where the mouse was and when the message the task read last was queued
// (x in the low word, y in the high word).
DWORD GetMessagePos();
LONG GetMessageTime();
// TRUE when input (mouse or keys) waits in the running task's queue.
BOOL GetInputState();

// RegisterWindowMessage gives the global atom of the name (0xC000 and above),
// so the same name gives the same number in every task. 0 for an empty name.
UINT RegisterWindowMessage(LPCSTR name);

// ---- The queue itself ------------------------------------------------------
// What GetMessage/PeekMessage are looking for.
struct MessageFilter {
    HWND window = 0; // 0 = any window of the task, and messages without one
    UINT first = 0;
    UINT last = 0; // first = last = 0: any message
    [[nodiscard]] bool accepts_number(UINT message) const;
    [[nodiscard]] bool accepts(const MSG& msg) const;
};

enum class Removal { Keep, Remove };

// Consulted by GetMessage/PeekMessage for a task after WM_PAINT, when nothing
// else is queued for the filter: fills msg with a due WM_TIMER for the task
// and returns true (taking the timer's pending firing when removal is Remove).
using TimerSource = std::function<bool(Task& task, MSG& msg, const MessageFilter& filter, Removal removal)>;

// A message sent from one task to another's window, while the sender waits.
struct SentMessage {
    HWND window = 0;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    Task* sender = nullptr; // null when the driver sent it
    LRESULT result = 0;
    bool replied = false;
    bool sender_gone = false; // the sender's wait was ended by shutdown
};

class MessageQueue {
public:
    // Messages from PostMessage and PostAppMessage, in order.
    std::deque<MSG> posted;
    // Input routed to the task's windows, in order.
    std::deque<MSG> input;
    // Messages other tasks sent and that wait to run here.
    std::deque<std::shared_ptr<SentMessage>> sent;
    // The message being handled now for another task, innermost last.
    std::vector<std::shared_ptr<SentMessage>> handling;
    bool quit_posted = false;
    int quit_code = 0;

    // What GetMessagePos/GetMessageTime report: the last message read.
    DWORD last_message_time = 0;
    POINT last_message_point {};
    // GetKeyState's view: key states as the messages the task has read left
    // them (bit 7: down, bit 0: toggled).
    BYTE key_state[256] {};

    // True while the task waits inside GetMessage/WaitMessage/SendMessage, so
    // that anything arriving for it must wake it.
    bool waiting = false;
};

// The queue of a task, made on first use.
MessageQueue& queue_of(Task& task);
// Wakes a task that waits for its queue so it looks at it again (the timer
// source calls this when a timer falls due; posting and sending do it themselves).
void wake_message_queue(Task& task);
// Installs the one timer source (replacing an earlier one).
void set_timer_source(TimerSource source);
// Runs every message other tasks have sent to the running task; returns
// whether it ran any. Modal loops that wait in their own way call it.
bool receive_sent_messages();

} // namespace kv
