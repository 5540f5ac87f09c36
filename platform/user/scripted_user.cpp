// The scripted user; see scripted_user.h.
//
// Everything here runs on whichever thread holds the baton: a task's, inside
// MessageBox or MessageBeep, or the driver's between runs. The baton hands
// over under the scheduler's lock, so the record needs no lock of its own.
#include "scripted_user.h"

#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iterator>
#include <utility>

namespace kv {

namespace {

// Escapes line breaks, tabs and quotes so that an event or failure stays on one line.
std::string in_quotes(std::string_view text)
{
    std::string result = "\"";
    for (char c : text) {
        switch (c) {
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '"':
            result += "\\\"";
            break;
        default:
            result += c;
        }
    }
    return result + "\"";
}

std::string button_name(int id)
{
    switch (id) {
    case IDOK:
        return "IDOK";
    case IDCANCEL:
        return "IDCANCEL";
    case IDABORT:
        return "IDABORT";
    case IDRETRY:
        return "IDRETRY";
    case IDIGNORE:
        return "IDIGNORE";
    case IDYES:
        return "IDYES";
    case IDNO:
        return "IDNO";
    // Any other number is written in decimal, so a script that names an odd button can still be
    // reported.
    default:
        return std::to_string(id);
    }
}

std::string beep_name(UINT type)
{
    switch (type) {
    case MB_OK:
        return "MB_OK";
    case MB_ICONHAND:
        return "MB_ICONHAND";
    case MB_ICONQUESTION:
        return "MB_ICONQUESTION";
    case MB_ICONEXCLAMATION:
        return "MB_ICONEXCLAMATION";
    case MB_ICONASTERISK:
        return "MB_ICONASTERISK";
    // -1 cut to sixteen bits.
    case 0xFFFF:
        return "-1";
    default: {
        // Room for 0x, four digits and the closing null, seven characters in all; snprintf cuts
        // anything longer.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(type));
        return hex;
    }
    }
}

// Used by both the transcript and the failure texts, so a box reads the same in each: box "Save?"
// caption "Editor" style 0x0024.
std::string describe_box(std::string_view text, std::string_view caption, UINT style)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(style));
    return "box " + in_quotes(text) + " caption " + in_quotes(caption) + " style " + hex;
}

std::string describe_match(const ScriptedUser::Match& match)
{
    // A field that is not set matches anything, so a match with neither stands for every box.
    if (!match.text && !match.caption)
        return "any box";
    std::string result;
    if (match.text)
        result += "text " + in_quotes(*match.text);
    if (match.caption)
        result += std::string(result.empty() ? "" : " ") + "caption " + in_quotes(*match.caption);
    return result;
}

std::string task_name(HTASK handle)
{
    // Falls back to a fixed text when there is no desktop or the scheduler does not know the
    // handle, so a failure can still be worded.
    Desktop* desktop = Desktop::current_or_null();
    Task* task = desktop ? desktop->scheduler().find(handle) : nullptr;
    return task ? task->module_name() : "(no task)";
}

// Compares whole strings exactly, case included; a part of the text does not match.
bool accepts(const ScriptedUser::Match& match, const MessageBoxInfo& info)
{
    return (!match.text || *match.text == info.text) && (!match.caption || *match.caption == info.caption);
}

} // namespace

// A box answered with IDYES ends in "-> IDYES"; until box_ended fills the answer it ends in
// "(open)".
std::string describe(const UserEvent& event)
{
    if (event.kind == UserEvent::Kind::Beep)
        return "beep " + beep_name(event.beep_type);
    std::string line = describe_box(event.text, event.caption, event.style);
    return line + (event.answer ? " -> " + button_name(*event.answer) : std::string(" (open)"));
}

ScriptedUser::ScriptedUser(Strictness strictness, DefaultAnswer default_answer)
    : m_strictness(strictness)
    , m_default_answer(default_answer)
{
    // Setting the observer replaces the one before, which would then hear nothing more. The
    // assertion holds only in builds that keep assert.
    assert(!interaction_observer() && "one scripted user at a time");
    set_interaction_observer(this);
}

ScriptedUser::~ScriptedUser()
{
    // The desktop may already be gone when this object ends, and an observer someone else has
    // since set must stay.
    if (Desktop::current_or_null() && interaction_observer() == this)
        set_interaction_observer(nullptr);
}

// ---- The script -------------------------------------------------------------

ScriptedUser& ScriptedUser::queue(ScriptedAnswer answer)
{
    // Order matters: take_answer_for searches from the front.
    m_answers.push_back(std::move(answer));
    return *this;
}

ScriptedUser& ScriptedUser::answer(int button_id, Match match)
{
    return queue(ScriptedAnswer { button_id, std::move(match), Lasting::Once });
}

ScriptedUser& ScriptedUser::always_answer(int button_id, Match match)
{
    return queue(ScriptedAnswer { button_id, std::move(match), Lasting::Always });
}

ScriptedUser& ScriptedUser::leave_open(Match match)
{
    // An entry without a button means the box is left open on purpose, which box_shown tells apart
    // from having no entry at all.
    return queue(ScriptedAnswer { std::nullopt, std::move(match), Lasting::Once });
}

// Finds the first entry that accepts the box. A lasting entry is not used up, so it hides later
// ones for the same boxes: after always_answer(IDOK) with an empty match, a queued answer(IDNO) is
// never reached.
std::optional<ScriptedUser::ScriptedAnswer> ScriptedUser::take_answer_for(const MessageBoxInfo& info)
{
    auto found = std::find_if(m_answers.begin(), m_answers.end(), [&](const ScriptedAnswer& answer) { return accepts(answer.match, info); });
    if (found == m_answers.end())
        return std::nullopt;
    // Copied first, because erasing invalidates the iterator.
    ScriptedAnswer taken = *found;
    if (found->lasting == Lasting::Once)
        m_answers.erase(found);
    return taken;
}

std::optional<int> ScriptedUser::default_button_for(HWND box) const
{
    switch (m_default_answer) {
    case DefaultAnswer::LeaveOpen:
        return std::nullopt;
    case DefaultAnswer::CancelButton:
        // A cancel result of 0 counts as no way to cancel, and the default button is used instead.
        if (int cancel = message_box_cancel_result(box))
            return cancel;
        return message_box_default_button(box);
    case DefaultAnswer::DefaultButton:
        break;
    }
    return message_box_default_button(box);
}

// ---- Answering later ----------------------------------------------------------

BOOL ScriptedUser::press(HWND box, int button_id)
{
    return press_message_box_button(box, button_id);
}

BOOL ScriptedUser::press_open_box(int button_id)
{
    std::vector<HWND> open = open_message_boxes();
    if (open.empty())
        return FALSE;
    // Presses in the last box of the list; with none open the call fails with FALSE.
    return press_message_box_button(open.back(), button_id);
}

std::vector<HWND> ScriptedUser::open_boxes() const
{
    return open_message_boxes();
}

// ---- The record -----------------------------------------------------------------

std::vector<UserEvent> ScriptedUser::boxes() const
{
    // The events are copied, so a box answered later still looks open in a list taken earlier.
    std::vector<UserEvent> result;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(result), [](const UserEvent& event) { return event.kind == UserEvent::Kind::Box; });
    return result;
}

std::vector<UserEvent> ScriptedUser::beeps() const
{
    std::vector<UserEvent> result;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(result), [](const UserEvent& event) { return event.kind == UserEvent::Kind::Beep; });
    return result;
}

std::vector<std::string> ScriptedUser::transcript() const
{
    std::vector<std::string> lines;
    for (const UserEvent& event : m_events)
        lines.push_back(describe(event));
    return lines;
}

// ---- Failures ---------------------------------------------------------------------

void ScriptedUser::note_failure(std::string failure)
{
    m_failures.push_back(std::move(failure));
}

std::vector<std::string> ScriptedUser::take_failures()
{
    // Leaves the list empty, so each failure is handed out once.
    return std::exchange(m_failures, {});
}

std::vector<std::string> ScriptedUser::unused_answers() const
{
    std::vector<std::string> result;
    for (const ScriptedAnswer& answer : m_answers) {
        // A lasting answer stays in the list whether or not it was used, so its presence says
        // nothing.
        if (answer.lasting == Lasting::Always)
            continue;
        std::string what = answer.button_id ? "answer " + button_name(*answer.button_id) : std::string("leave open");
        result.push_back(what + " for " + describe_match(answer.match));
    }
    return result;
}

// ---- InteractionObserver -------------------------------------------------------------

void ScriptedUser::box_shown(const MessageBoxInfo& info)
{
    UserEvent event;
    event.kind = UserEvent::Kind::Box;
    event.task = info.task;
    event.box = info.box;
    event.owner = info.owner;
    event.text = info.text;
    event.caption = info.caption;
    event.style = info.style;
    // Recorded before any button is pressed, so that box_ended finds the event to put the result
    // in.
    m_events.push_back(event);

    std::optional<int> button;
    if (std::optional<ScriptedAnswer> scripted = take_answer_for(info)) {
        // May be empty for leave_open; the box then stays open, and strict mode does not count it
        // as a failure.
        button = scripted->button_id;
    } else if (m_strictness == Strictness::Strict) {
        // Strict mode notes the failure but still presses a button, so the task is not left
        // waiting on a box the script did not foresee.
        note_failure("unexpected message " + describe_box(info.text, info.caption, info.style) + " shown by task "
            + task_name(info.task) + "; pressed its default button");
        button = message_box_default_button(info.box);
    } else {
        button = default_button_for(info.box);
    }
    if (!button)
        return;

    // The number may come straight from the script, so it is checked against the buttons the box
    // has. IDYES for a box with only IDOK is noted as a failure and the default button is pressed.
    std::vector<int> ids = message_box_buttons(info.box);
    if (std::find(ids.begin(), ids.end(), *button) == ids.end()) {
        note_failure("answer " + button_name(*button) + " for message " + describe_box(info.text, info.caption, info.style)
            + ", which has no such button; pressed its default button");
        button = message_box_default_button(info.box);
    }
    press_message_box_button(info.box, *button);
}

void ScriptedUser::box_ended(HWND box, int result)
{
    // Searches from the newest event and skips answered ones, so if a handle is used again the
    // result goes to the latest open box. A box that was never recorded is ignored.
    for (auto event = m_events.rbegin(); event != m_events.rend(); ++event) {
        if (event->kind == UserEvent::Kind::Box && event->box == box && !event->answer) {
            event->answer = result;
            return;
        }
    }
}

void ScriptedUser::beep_heard(HTASK task, UINT type)
{
    UserEvent event;
    event.kind = UserEvent::Kind::Beep;
    event.task = task;
    event.beep_type = type;
    m_events.push_back(event);
}

} // namespace kv
