// WILDCARD and the library's assertion check; see wildcard.h.
#include "library/core/wildcard/wildcard.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/task.h"
#include "platform/kernel/wsprintf.h"
#include "platform/user/message_box.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace kv::quorvel {

namespace {

// The module name and source lines the checks have always reported; reports
// of a failed check name these, whatever line the code sits on today.
constexpr const char* assertion_module = "wildcard";
constexpr int expand_npat_line = 91;
constexpr int expand_pat_line = 92;
constexpr int merge_src_line = 115;
constexpr int merge_pat_line = 116;

void check(bool holds, LPCSTR expression, int line)
{
    if (!holds)
        assertion_failed(expression, assertion_module, line);
}

// The fatal application exit: the message in a system-modal box, then the
// task ends the way the platform ends tasks, by unwinding its stack.
[[noreturn]] void fatal_app_exit(LPCSTR message)
{
    Desktop* desktop = Desktop::current_or_null();
    Task* task = desktop != nullptr ? desktop->current_task() : nullptr;
    if (task == nullptr)
        std::abort();
    std::string caption = task->module_name();
    MessageBox(0, message, caption.c_str(), MB_SYSTEMMODAL | MB_ICONSTOP | MB_OK);
    throw TaskTerminated {};
}

} // namespace

void assertion_failed(LPCSTR expression, LPCSTR module, int line)
{
    char text[wsprintf_buffer_bytes];
    wsprintf(text, "Expression %s, File %s, Line %d\n", expression, module, line);
    if (Desktop* desktop = Desktop::current_or_null(); desktop != nullptr && desktop->current_task() != nullptr)
        MessageBox(0, text, "ASSERTION FAILED", MB_ICONSTOP | MB_OK);
    fatal_app_exit("ABNORMAL PROGRAM TERMINATION");
}

namespace wildcard_steps {

LPCSTR split_field(LPCSTR string, char stop, int count, LPSTR field)
{
    int copied = 0;
    while (*string != '\0' && *string != stop && copied < count)
        field[copied++] = *string++;
    field[copied] = '\0';
    if (*string == stop)
        return string;
    return std::strchr(string, stop);
}

void expand_field(LPSTR npat, LPCSTR pat, int count)
{
    check(npat != nullptr, "npat != NULL", expand_npat_line);
    check(pat != nullptr, "pat != NULL", expand_pat_line);
    while (*pat != '\0' && count > 0) {
        if (*pat == '*') {
            *npat++ = '?';
        } else {
            *npat++ = *pat++;
        }
        --count;
    }
    *npat = '\0';
}

void merge_field(LPSTR pat, LPCSTR src)
{
    check(src != nullptr, "src != NULL", merge_src_line);
    check(pat != nullptr, "pat != NULL", merge_pat_line);
    // The write position never passes the read position, so the template is
    // rewritten where it lies.
    LPSTR write = pat;
    for (LPCSTR read = pat; *read != '\0'; ++read) {
        if (*src != '\0') {
            *write++ = *read == '?' ? *src : *read;
            ++src;
        } else if (*read != '?') {
            *write++ = *read;
        }
    }
    *write = '\0';
}

} // namespace wildcard_steps

namespace {

struct Fields {
    char name[wildcard_name_chars + 1];
    char extension[wildcard_extension_chars + 1];
};

// The name field up to the first '.' (at most 8 characters), and the at most
// 3 characters behind that '.' as the extension.
Fields split_name(LPCSTR name)
{
    Fields fields {};
    LPCSTR dot = wildcard_steps::split_field(name, '.', wildcard_name_chars, fields.name);
    int copied = 0;
    if (dot != nullptr && *dot == '.') {
        for (LPCSTR at = dot + 1; *at != '\0' && copied < wildcard_extension_chars; ++at)
            fields.extension[copied++] = *at;
    }
    fields.extension[copied] = '\0';
    return fields;
}

} // namespace

int WILDCARD(LPSTR result, LPCSTR source, LPCSTR name_template)
{
    Fields from = split_name(source);
    Fields pattern = split_name(name_template);

    Fields made {};
    wildcard_steps::expand_field(made.name, pattern.name, wildcard_name_chars);
    wildcard_steps::merge_field(made.name, from.name);
    wildcard_steps::expand_field(made.extension, pattern.extension, wildcard_extension_chars);
    wildcard_steps::merge_field(made.extension, from.extension);

    return wsprintf(result, "%s%s%s", made.name, made.extension[0] != '\0' ? "." : "", made.extension);
}

} // namespace kv::quorvel
