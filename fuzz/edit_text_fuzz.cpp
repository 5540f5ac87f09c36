// Fuzzes the edit control's text model (what a NOTEPAD file, a paste or a
// WM_SETTEXT puts into an edit): any bytes choose the layout rules and a text,
// then a run of selections, insertions of any bytes, deletions and undos.
//
// What must hold after every step, besides running clean under the sanitizers:
// - the lines cover the text exactly, one after the other, and a line break
//   of 2 is a "\r\n" of the text;
// - the lines are those a fresh layout of the same text makes, widths
//   included (the incremental layout reuses only what is still true);
// - the selection lies in the text and never between a '\r' and its '\n';
// - undoing twice gives back the text as it was before the first undo;
// - word moves and a word's bounds stay in the text and go the right way.
#include "platform/user/controls/edit_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "edit_text_fuzz: %s\n", what);
        std::abort();
    }
}

bool inside_line_break(const kv::EditText& model, std::size_t position)
{
    const std::string& text = model.text();
    return model.layout_rules().multiline && position > 0 && position < text.size() && text[position - 1] == '\r' && text[position] == '\n';
}

void check_layout(const kv::EditText& model)
{
    const std::string& text = model.text();
    check(model.line_count() > 0, "there is always a line");
    check(model.line(0).start == 0, "the first line starts the text");
    for (std::size_t i = 0; i < model.line_count(); ++i) {
        const kv::EditLine& line = model.line(i);
        if (i + 1 < model.line_count())
            check(line.next_start() == model.line(i + 1).start, "lines follow each other");
        else
            check(line.next_start() == text.size() && line.break_length == 0, "the last line ends the text");
        if (line.break_length == 2)
            check(text.compare(line.end(), 2, "\r\n") == 0, "a line break is a CR LF");
        else
            check(line.break_length == 0, "a break is a CR LF or nothing");
    }
    kv::EditText fresh;
    fresh.set_layout_rules(model.layout_rules());
    fresh.set_text(text);
    check(fresh.line_count() == model.line_count(), "as many lines as a fresh layout");
    for (std::size_t i = 0; i < model.line_count(); ++i) {
        const kv::EditLine& a = model.line(i);
        const kv::EditLine& b = fresh.line(i);
        check(a.start == b.start && a.length == b.length && a.break_length == b.break_length && a.width_px == b.width_px,
            "the lines of a fresh layout");
    }
    check(model.anchor() <= text.size() && model.caret() <= text.size(), "the selection lies in the text");
    check(!inside_line_break(model, model.anchor()) && !inside_line_break(model, model.caret()), "no position inside a line break");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    kv::EditLayoutRules rules;
    for (int& width : rules.metrics.char_width_px)
        width = 1;
    rules.metrics.char_width_px[' '] = input.ConsumeIntegralInRange(0, 3);
    rules.metrics.char_width_px['W'] = input.ConsumeIntegralInRange(0, 9);
    rules.multiline = input.ConsumeBool();
    rules.word_wrap = input.ConsumeBool();
    rules.wrap_width_px = input.ConsumeIntegralInRange(0, 40);
    rules.metrics.expand_tabs = input.ConsumeBool();
    int stops = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < stops; ++i)
        rules.metrics.tab_stops_px.push_back(input.ConsumeIntegralInRange(-2, 30));
    rules.metrics.default_tab_px = input.ConsumeIntegralInRange(0, 16);

    kv::EditText model;
    model.set_layout_rules(rules);
    model.set_text(input.ConsumeRandomLengthString(200));
    check_layout(model);

    while (input.remaining_bytes() > 0) {
        std::size_t length = model.length();
        switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0:
            model.set_selection(input.ConsumeIntegralInRange<std::size_t>(0, length + 2),
                input.ConsumeIntegralInRange<std::size_t>(0, length + 2), input.ConsumeBool());
            break;
        case 1:
        case 2:
            model.replace_selection(input.ConsumeRandomLengthString(12),
                input.ConsumeBool() ? kv::EditChangeKind::Typing : kv::EditChangeKind::Other);
            break;
        case 3:
            model.delete_back();
            break;
        case 4:
            model.delete_forward();
            break;
        case 5: {
            std::string before = model.text();
            if (model.undo()) {
                check(model.can_undo(), "an undo can be undone");
                model.undo();
                check(model.text() == before, "undoing twice gives the text back");
            }
            break;
        }
        default: {
            std::size_t position = input.ConsumeIntegralInRange<std::size_t>(0, length);
            check(model.word_left(position) <= position, "Ctrl+Left goes left");
            check(model.word_right(position) >= std::min(position, length) && model.word_right(position) <= length, "Ctrl+Right goes right");
            auto [first, last] = model.word_at(position);
            check(first <= last && last <= length, "a word lies in the text");
            check(model.caret_line() < model.line_count(), "the caret shows on a line");
            break;
        }
        }
        check_layout(model);
    }
    return 0;
}
