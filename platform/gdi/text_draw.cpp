// DrawText (see text_draw.h).
#include "text_draw.h"

#include "dc.h"
#include "font.h"
#include "printer_dc.h"
#include "text_run.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kv {

namespace {

// A finished line, ready to paint: prefixes are out and underline_index counts within this text,
// not the caller's. DrawText gathers all lines before painting any, because the DT_CALCRECT result
// needs the widest line and the line count.
struct Line {
    std::string text;
    std::optional<std::size_t> underline_index;
    int width_px = 0;
};

// Raw lines of the text: one for DT_SINGLELINE, else split at each line end.
std::vector<std::string_view> split_lines(std::string_view text, bool single_line)
{
    // The views point into the caller's text, so that text must outlive them. The list is never
    // empty: empty text gives one empty line, which still takes a line's height.
    std::vector<std::string_view> lines;
    if (single_line) {
        lines.push_back(text);
        return lines;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // Without this skip, "a\r\nb" would give an empty line between "a" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The rest goes in even when empty, so "a\n" counts as two lines.
    lines.push_back(text.substr(start));
    return lines;
}

// Wrapping, alignment and painting all take their layout from here, so the measured width matches
// what is painted. It keeps a reference to the font, which must outlive it.
class LineMeasurer {
public:
    LineMeasurer(const RealizedFont& font, bool expand_tabs)
        : m_font(font)
        , m_expand_tabs(expand_tabs)
    {
        // With no stops given, next_stop falls back to this spacing: an average width of 7 puts
        // stops at 56, 112 and so on.
        m_tabs.default_px = 8 * std::max(1, font.metrics.tmAveCharWidth);
    }

    // The layout of a line; its tabs count from its own start, so a line is as
    // wide wherever it is placed.
    [[nodiscard]] RunLayout layout(std::string_view text) const
    {
        if (!m_expand_tabs)
            return layout_run(m_font, text, 0, nullptr);
        return layout_run(m_font, text, 0, &m_tabs);
    }
    [[nodiscard]] int width(std::string_view text) const { return layout(text).width_px; }

private:
    const RealizedFont& m_font;
    bool m_expand_tabs;
    TabStops m_tabs;
};

// Appends the pieces of one prefix-free line that fit width_px, broken at spaces.
void break_words(const PrefixedText& line, const LineMeasurer& measure, int width_px, std::vector<Line>& out)
{
    const std::string& text = line.text;
    auto emit = [&](std::size_t start, std::size_t end) {
        Line piece;
        piece.text = text.substr(start, end - start);
        // The index is rebased to the piece: in "ab cd" with index 3, the piece "cd" starts at 3
        // and gets 0.
        if (line.underline_index && *line.underline_index >= start && *line.underline_index < end)
            piece.underline_index = *line.underline_index - start;
        piece.width_px = measure.width(piece.text);
        out.push_back(std::move(piece));
    };

    const std::string_view view(text);
    auto word_end_from = [&](std::size_t from) {
        // Spaces before a word belong to it, so a line may begin with spaces.
        std::size_t word_start = view.find_first_not_of(' ', from);
        // Only spaces, or nothing, remain: take it all, so a blank line still yields one piece and
        // keeps its height.
        if (word_start == std::string_view::npos)
            return view.size();
        std::size_t end = view.find(' ', word_start);
        return end == std::string_view::npos ? view.size() : end;
    };
    std::size_t start = 0;
    while (true) {
        // The first word always goes in; the next ones while the piece fits.
        std::size_t end = word_end_from(start);
        while (end < view.size()) {
            // Trailing spaces stay out of the last piece; word_end_from would otherwise run to the
            // end and count them in its width.
            if (view.find_first_not_of(' ', end) == std::string_view::npos)
                break;
            std::size_t longer = word_end_from(end);
            // The whole piece is measured anew, since a tab's width depends on where it falls. At
            // 8 pixels a character and width 50, "one two" needs 56, so "one" stands alone.
            if (measure.width(view.substr(start, longer - start)) > width_px)
                break;
            end = longer;
        }
        emit(start, end);
        // The spaces at the break belong to no line.
        std::size_t next = view.find_first_not_of(' ', end);
        if (next == std::string_view::npos)
            return;
        start = next;
    }
}

} // namespace

PrefixedText strip_prefixes(std::string_view line)
{
    PrefixedText result;
    result.text.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '&') {
            result.text.push_back(line[i]);
            continue;
        }
        if (i + 1 >= line.size())
            break;
        ++i;
        // The index is taken before the push, so it is the character's place in the stripped text.
        // "&File && E&xit" gives "File & Exit" with index 0.
        if (line[i] != '&' && !result.underline_index)
            result.underline_index = result.text.size();
        result.text.push_back(line[i]);
    }
    return result;
}

int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !rect)
        return 0;
    // Null text is treated as empty, not as a failure, so the call still returns one line's
    // height.
    if (!text)
        count = 0;
    else if (count < 0)
        count = static_cast<int>(std::strlen(text));
    const std::string_view bytes(text ? text : "", static_cast<std::size_t>(count));

    const RealizedFont& font = dc_font(*context);
    const bool single_line = (format & DT_SINGLELINE) != 0;
    const RECT bounds = dc_logical_rect_to_surface(*context, *rect);
    const int line_height = font.metrics.tmHeight + ((format & DT_EXTERNALLEADING) ? font.metrics.tmExternalLeading : 0);
    const LineMeasurer measure(font, (format & DT_EXPANDTABS) != 0);

    std::vector<Line> lines;
    // Prefixes are stripped line by line before measuring, so a dropped '&' adds no width and each
    // line can have its own underline.
    for (std::string_view raw : split_lines(bytes, single_line)) {
        PrefixedText prefixed = (format & DT_NOPREFIX) ? PrefixedText { std::string(raw), std::nullopt } : strip_prefixes(raw);
        if ((format & DT_WORDBREAK) && !single_line) {
            break_words(prefixed, measure, bounds.right - bounds.left, lines);
            continue;
        }
        Line line;
        line.width_px = measure.width(prefixed.text);
        // Moved only after the width was measured from it.
        line.text = std::move(prefixed.text);
        line.underline_index = prefixed.underline_index;
        lines.push_back(std::move(line));
    }

    const int text_height = line_height * static_cast<int>(lines.size());
    // Left and top stay as given. With DT_WORDBREAK the incoming width decides the breaks, so the
    // caller must set it first; the right edge may then shrink, or grow for an over-wide word.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, line.width_px);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + text_height;
        return text_height;
    }

    int top = bounds.top;
    // A height of 16 in a rectangle from 100 to 140 starts at 112. A line taller than the
    // rectangle starts above it. DT_VCENTER wins over DT_BOTTOM.
    if (single_line && (format & DT_VCENTER))
        top = bounds.top + (bounds.bottom - bounds.top - line_height) / 2;
    else if (single_line && (format & DT_BOTTOM))
        top = bounds.bottom - line_height;

    RunPaint paint;
    if (!(format & DT_NOCLIP))
        paint.clip = bounds;
    paint.opaque = context->bk_mode == OPAQUE;
    if (dc_surface(*context) || printer_dc_draws(*context)) {
        for (const Line& line : lines) {
            int x = bounds.left;
            if (format & DT_CENTER)
                x = bounds.left + (bounds.right - bounds.left - line.width_px) / 2;
            else if (format & DT_RIGHT)
                x = bounds.right - line.width_px;
            paint.underline_index = line.underline_index;
            // Laid out again because Line keeps only the width; x is not needed, as tabs count
            // from the line's own start.
            paint_run(*context, font, x, top, line.text, measure.layout(line.text), paint);
            top += line_height;
        }
    }
    return text_height;
}

} // namespace kv
