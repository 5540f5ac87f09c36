// The paged diagnostic output; see aux_output.h.
#include "library/core/aux_output.h"

#include "platform/dos/aux_device.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/wsprintf.h"
#include "platform/user/message_box.h"

#include <string>
#include <string_view>

namespace kv::quorvel {

namespace {

// Where the system's one block is; a Desktop service, so all tasks share it.
struct AuxOutputBlock {
    HGLOBAL handle = 0;
    AuxOutputState* state = nullptr;
};

void reset(AuxOutputState& state)
{
    state.flags = aux_flag_on;
    state.column = 0;
    state.line_count = 0;
}

// The state, allocated and locked at the first call (which also switches the
// output on); null when memory refuses it, to be tried again next time.
AuxOutputState* output_state()
{
    AuxOutputBlock& block = Desktop::current().service<AuxOutputBlock>();
    if (block.state)
        return block.state;
    // Shared: the block must outlive the task that happens to make it.
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(AuxOutputState));
    if (!handle)
        return nullptr;
    auto* state = static_cast<AuxOutputState*>(GlobalLock(handle));
    if (!state) {
        GlobalFree(handle);
        return nullptr;
    }
    block.handle = handle;
    block.state = state;
    reset(*state);
    return state;
}

// Counts the terminal lines the text fills, then asks when a page is full.
void page(AuxOutputState& state, std::string_view text)
{
    unsigned column = state.column;
    unsigned lines = state.line_count;
    unsigned since_break = 0;
    for (char c : text) {
        if (c == '\r') {
            lines += (column + since_break) / aux_screen_columns;
            column = 0;
            since_break = 0;
        } else if (c == '\n') {
            ++lines;
            since_break = 0;
        } else {
            ++since_break;
        }
    }
    column += since_break;
    lines += column / aux_screen_columns;
    state.column = static_cast<WORD>(column % aux_screen_columns);
    state.line_count = static_cast<WORD>(lines);
    if (lines < static_cast<unsigned>(aux_screen_lines))
        return;
    state.line_count = 0;
    switch (MessageBox(0, "More?", "Aux More", MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDNO:
        state.flags &= static_cast<WORD>(~aux_flag_on);
        break;
    case IDCANCEL:
        state.flags |= aux_flag_no_paging;
        break;
    default:
        break;
    }
}

} // namespace

int AUXOUT(LPCSTR format, va_list args, BOOL newline)
{
    AuxOutputState* state = output_state();
    if (!state || !(state->flags & aux_flag_on))
        return 0;
    int length = wvsprintf(state->text, format ? format : "", args);
    std::string_view written(state->text, static_cast<std::size_t>(length));
    OutputDebugString(state->text);
    // Written apart, so a text of the buffer's full length keeps its newline.
    std::string with_newline;
    if (newline) {
        OutputDebugString("\r\n");
        with_newline.assign(written).append("\r\n");
        written = with_newline;
    }
    if (!(state->flags & aux_flag_no_paging))
        page(*state, written);
    return static_cast<int>(written.size());
}

int _AUXMSG(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int written = AUXOUT(format, args, FALSE);
    va_end(args);
    return written;
}

int _AUXLINE(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int written = AUXOUT(format, args, TRUE);
    va_end(args);
    return written;
}

int AUXRESET()
{
    AuxOutputState* state = output_state();
    if (!state)
        return 0;
    reset(*state);
    return 1;
}

const AuxOutputState* aux_output_state()
{
    return Desktop::current().service<AuxOutputBlock>().state;
}

} // namespace kv::quorvel
