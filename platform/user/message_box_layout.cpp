// The message box's fixed-metric layout; see message_box_layout.h.
#include "message_box_layout.h"

#include "window_position.h"

#include <algorithm>

namespace kv {

namespace {

constexpr int margin_px = 16;
constexpr int icon_gap_px = 16;
constexpr int button_gap_px = 8;
constexpr int button_height_px = 24;
constexpr int min_button_chars = 8;
constexpr int button_padding_chars = 4;
// Room a caption needs beyond its text: the system menu box and some air.
constexpr int caption_extra_px = 48;

// Appends at least one line, even for an empty paragraph, which is how blank lines in the text
// survive.
void wrap_paragraph(std::string_view paragraph, std::vector<std::string>& lines)
{
    const std::size_t columns = message_box_wrap_columns;
    while (paragraph.size() > columns) {
        // A blank at index `columns` still lets the first `columns` characters fit.
        std::size_t blank = paragraph.rfind(' ', columns);
        // Without a usable blank the word is cut hard: 130 letters become lines of 60, 60 and 10.
        // A blank at index 0 counts as unusable because breaking there would give an empty line.
        if (blank == std::string_view::npos || blank == 0) {
            lines.emplace_back(paragraph.substr(0, columns));
            paragraph.remove_prefix(columns);
        } else {
            // With blanks at 55 and 62 in a 70-character paragraph, the search back from 60 finds
            // 55. The line gets characters 0 to 54 and the remaining 14 start at 56.
            lines.emplace_back(paragraph.substr(0, blank));
            paragraph.remove_prefix(blank + 1);
        }
    }
    lines.emplace_back(paragraph);
}

} // namespace

std::vector<std::string> wrap_message_text(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of("\r\n", start);
        // A text that ends in a line break gives a last empty line: for "a\n" the start then
        // equals the size, which substr accepts.
        wrap_paragraph(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), lines);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
        // "\r\n" must count as one break. In "a\r\nb" the end is 1 and the start moves from 2 to
        // 3; otherwise an empty line would appear between the two.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

// Measures what is seen, not what is stored: "&Yes" gives 3 and "A&&B" gives 3. A '&' at the very
// end adds nothing.
int shown_label_length(std::string_view label)
{
    int length = 0;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&') {
            // "&&" shows one '&'; a lone '&' shows nothing.
            if (i + 1 < label.size() && label[i + 1] == '&') {
                ++i;
                ++length;
            }
            continue;
        }
        ++length;
    }
    return length;
}

MessageBoxLayout lay_out_message_box(const std::vector<std::string>& lines, std::string_view caption, bool has_icon,
    const std::vector<std::string_view>& labels)
{
    const int char_w = message_box_char_width_px;
    const int char_h = message_box_char_height_px;
    const int icon_w = GetSystemMetrics(SM_CXICON);
    const int icon_h = GetSystemMetrics(SM_CYICON);

    std::size_t longest_line = 0;
    for (const std::string& line : lines)
        longest_line = std::max(longest_line, line.size());
    const int text_w = static_cast<int>(longest_line) * char_w;
    const int text_h = static_cast<int>(lines.size()) * char_h;
    const int icon_part_w = has_icon ? icon_w + icon_gap_px : 0;
    const int content_w = icon_part_w + text_w;
    const int content_h = std::max(text_h, has_icon ? icon_h : 0);

    int longest_label = 0;
    for (std::string_view label : labels)
        longest_label = std::max(longest_label, shown_label_length(label));
    // "Cancel" gives 6 + 4 = 10 characters, 80 pixels. "OK" gives 6, which the minimum raises to
    // 8, so 64 pixels.
    const int button_w = std::max(min_button_chars, longest_label + button_padding_chars) * char_w;
    const int count = static_cast<int>(labels.size());
    // Three buttons of 80 pixels need 240 + 2 * 8 = 256. The inner max keeps the gap count from
    // going negative when there are no labels.
    const int buttons_w = count * button_w + std::max(count - 1, 0) * button_gap_px;
    const int caption_w = static_cast<int>(caption.size()) * char_w + caption_extra_px;

    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    int client_w = std::max({ content_w, buttons_w, caption_w }) + 2 * margin_px;
    // One line of text beside a 32-pixel icon gives 16 + 32 + 16 + 24 + 16 = 104.
    const int client_h = margin_px + content_h + margin_px + button_height_px + margin_px;

    RECT frame { 0, 0, client_w, client_h };
    // Grows the client rectangle outwards by the frame and caption, so left and top may turn
    // negative; only the differences are used.
    AdjustWindowRect(&frame, message_box_window_style, FALSE);
    int window_w = frame.right - frame.left;
    const int window_h = frame.bottom - frame.top;
    // Only a very long caption gets this wide (60 characters of text, the
    // icon and three buttons fit any screen); it is cut rather than pushing
    // the box off the screen.
    if (window_w > screen_w) {
        // The client loses the same excess as the window, so the frame keeps its thickness and the
        // button row is centred in the width that is really there.
        client_w -= window_w - screen_w;
        window_w = screen_w;
    }

    MessageBoxLayout layout;
    const int x = std::max(0, (screen_w - window_w) / 2);
    const int y = std::max(0, (screen_h - window_h) / 2);
    layout.window = RECT { x, y, x + window_w, y + window_h };
    if (has_icon)
        layout.icon = RECT { margin_px, margin_px, margin_px + icon_w, margin_px + icon_h };
    // One 16-pixel line beside a 32-pixel icon moves down by 8 and starts at 24. Text at least as
    // tall as the icon starts at the margin.
    const int text_y = margin_px + (has_icon && text_h < icon_h ? (icon_h - text_h) / 2 : 0);
    layout.text = RECT { margin_px + icon_part_w, text_y, margin_px + icon_part_w + text_w, text_y + text_h };
    const int buttons_y = margin_px + content_h + margin_px;
    int button_x = (client_w - buttons_w) / 2;
    for (int i = 0; i < count; ++i) {
        layout.buttons.push_back(RECT { button_x, buttons_y, button_x + button_w, buttons_y + button_height_px });
        button_x += button_w + button_gap_px;
    }
    return layout;
}

} // namespace kv
