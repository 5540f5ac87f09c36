// The batch commands' box answerer; see box_answerer.h.
#include "undelete/batch/box_answerer.h"

#include <algorithm>
#include <vector>

namespace kv::undelete {

namespace {

// A box's text on one line: its line breaks as blanks.
std::string one_line(std::string text)
{
    for (char& c : text) {
        // Each break character becomes its own blank, so a CR LF pair leaves two and the text
        // keeps its length.
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

} // namespace

const char* button_name(int id)
{
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        break;
    }
    // Reached for an id outside the seven standard buttons, 0 included, so a caller can stream the
    // result without a null check.
    return "none";
}

BoxAnswerer::BoxAnswerer(std::ostream* out, const OemText* text)
    : m_out(out)
    , m_text(text)
{
    set_interaction_observer(this);
}

BoxAnswerer::~BoxAnswerer()
{
    // An observer that was installed over this one stays in place; only the answerer's own
    // registration is removed.
    if (interaction_observer() == this)
        set_interaction_observer(nullptr);
}

int BoxAnswerer::answer_for(HWND box)
{
    std::vector<int> buttons = message_box_buttons(box);
    auto has = [&](int id) { return std::find(buttons.begin(), buttons.end(), id) != buttons.end(); };
    // Both buttons must be present: an Abort/Retry/Ignore box has Retry but no Cancel and so gets
    // its default button.
    if (has(IDRETRY) && has(IDCANCEL))
        return IDCANCEL;
    return message_box_default_button(box);
}

void BoxAnswerer::box_shown(const MessageBoxInfo& info)
{
    ++m_box_count;
    // Chosen before the line is written, because the line names the answer.
    int answer = answer_for(info.box);
    if (m_out != nullptr) {
        std::string caption = m_text != nullptr ? m_text->to_utf8(info.caption) : info.caption;
        std::string text = m_text != nullptr ? m_text->to_utf8(info.text) : info.text;
        *m_out << one_line(caption) << ": " << one_line(text) << " -> " << button_name(answer) << "\n";
        // Flushed before the press lets the engine go on, so the line is out even if the engine
        // then stops.
        m_out->flush();
    }
    press_message_box_button(info.box, answer);
}

void BoxAnswerer::box_ended(HWND, int)
{
}

void BoxAnswerer::beep_heard(HTASK, UINT)
{
}

} // namespace kv::undelete
