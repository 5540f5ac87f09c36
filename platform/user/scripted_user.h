// The scripted user: the person at the screen, as a test writes it down.
//
// Installed on the living desktop (constructing one installs it, destroying it
// takes it away), it is told beforehand how to answer message boxes and then
// answers each box as it appears by pressing the chosen button
// (press_message_box_button: a click through the input path, so the answer
// runs through the box's own code). It records every box shown and every
// MessageBeep of every task, in one ordered record, so a test can assert
// "beep, box, beep" as well as each box's owner, text, caption, style and the
// answer it finally got (whoever gave it: the script, the keyboard, a click).
//
// Answers are queued in order. A box takes the first queued answer whose match
// accepts it (an answer without a match accepts any box); a one-off answer is
// used up, a standing one stays. A box no answer accepts gets the default
// answer. Strict users treat such a box as a failure: it is noted (with the
// box's text, caption, style and task) and the box gets the default button, so
// that the run goes on; so is an answer naming a button the box lacks. The
// failures are kept for the test to collect (the desktop test harness reports
// whatever is left as test failures), because a box appears on a task's thread
// where a test framework's failure cannot stop anything.
//
// Without a scripted user (an interactive desktop) boxes wait for the person
// at the screen and beeps go to the beep sink.
#pragma once

#include "message_box.h"

#include <optional>
#include <string>
#include <vector>

namespace kv {

// One entry of the record: a box or a beep.
struct UserEvent {
    enum class Kind { Box, Beep };
    Kind kind = Kind::Box;
    HTASK task = 0;
    // Boxes.
    HWND box = 0;
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT style = 0;
    // The pressed button's id (0 when the box went without one); nullopt while
    // the box is open or when its task was ended meanwhile.
    std::optional<int> answer;
    // Beeps: MB_OK, an MB_ICON* value or 0xFFFF for the speaker beep.
    UINT beep_type = 0;
};

// A line for reading and comparing the record (newlines in texts show as \n):
//   box "Cannot read from drive A:" caption "System Error" style 0x1015 -> IDRETRY
//   box "More?" caption "Aux More" style 0x0023 (open)
//   beep MB_ICONHAND       beep -1
std::string describe(const UserEvent& event);

// Which boxes a scripted answer is for; an unset field accepts anything. Texts
// compare exactly.
struct BoxMatch {
    std::optional<std::string> text = std::nullopt;
    std::optional<std::string> caption = std::nullopt;
};

class ScriptedUser final : public InteractionObserver {
public:
    enum class Strictness { Lenient, Strict };
    // What a box gets when no queued answer accepts it.
    enum class DefaultAnswer {
        DefaultButton, // press the box's default button
        CancelButton,  // what Esc gives (Cancel, or OK alone); the default button when Esc does nothing
        LeaveOpen,     // let it wait, as for a person who has not decided yet
    };
    using Match = BoxMatch;

    explicit ScriptedUser(Strictness strictness = Strictness::Lenient, DefaultAnswer default_answer = DefaultAnswer::DefaultButton);
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // ---- The script -----------------------------------------------------
    // The next box the match accepts is answered with button_id, once.
    ScriptedUser& answer(int button_id, Match match = {});
    // Every box the match accepts is answered with button_id, for good.
    ScriptedUser& always_answer(int button_id, Match match = {});
    // The next box the match accepts is left open (for press_open_box later).
    ScriptedUser& leave_open(Match match = {});
    void set_default_answer(DefaultAnswer answer) { m_default_answer = answer; }
    void set_strictness(Strictness strictness) { m_strictness = strictness; }
    [[nodiscard]] Strictness strictness() const { return m_strictness; }

    // ---- Answering later ---------------------------------------------------
    // Presses a button of an open box now (the answer runs when the box's task
    // reads its queue). FALSE when box is not open or lacks the button.
    BOOL press(HWND box, int button_id);
    // The same for the box opened last of those still open; FALSE when none is.
    BOOL press_open_box(int button_id);
    // The boxes open now, oldest first.
    [[nodiscard]] std::vector<HWND> open_boxes() const;

    // ---- The record -----------------------------------------------------------
    [[nodiscard]] const std::vector<UserEvent>& events() const { return m_events; }
    [[nodiscard]] std::vector<UserEvent> boxes() const;
    [[nodiscard]] std::vector<UserEvent> beeps() const;
    // describe() of every event, in order.
    [[nodiscard]] std::vector<std::string> transcript() const;
    void clear_record() { m_events.clear(); }

    // ---- Failures ---------------------------------------------------------------
    // The failures noted so far, handed over (and forgotten here).
    std::vector<std::string> take_failures();
    // Descriptions of one-off answers no box has taken yet.
    [[nodiscard]] std::vector<std::string> unused_answers() const;

    // ---- InteractionObserver ------------------------------------------------------
    void box_shown(const MessageBoxInfo& info) override;
    void box_ended(HWND box, int result) override;
    void beep_heard(HTASK task, UINT type) override;

private:
    enum class Lasting { Once, Always };
    struct ScriptedAnswer {
        std::optional<int> button_id; // nullopt: leave the box open
        Match match;
        Lasting lasting = Lasting::Once;
    };

    ScriptedUser& queue(ScriptedAnswer answer);
    std::optional<ScriptedAnswer> take_answer_for(const MessageBoxInfo& info);
    // The button a default answer presses; nullopt to leave the box open.
    std::optional<int> default_button_for(HWND box) const;
    void note_failure(std::string failure);

    Strictness m_strictness;
    DefaultAnswer m_default_answer;
    std::vector<ScriptedAnswer> m_answers;
    std::vector<UserEvent> m_events;
    std::vector<std::string> m_failures;
};

} // namespace kv
