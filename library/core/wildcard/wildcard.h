// WILDCARD: the target name a DOS copy or rename forms from a source name and
// a template such as *.BAK or A?C*.* — it builds a name, it does not test one
// against a pattern. Names are bare 8.3 names (no drive, no directory) whose
// name field (8 characters) and extension field (3) are handled apart;
// characters pass as they are, without case folding or code-page conversion.
//
// The module carries the library's assertion check: the internal steps check
// that their buffers are present, and a failed check shows "ASSERTION FAILED"
// and ends the calling task. WILDCARD passes only its own buffers, so the
// check never fires through it; the steps are declared here so that the check
// itself can be exercised.
#pragma once

#include "platform/kernel/types.h"

namespace kv::quorvel {

// The longest name WILDCARD writes, without its NUL: 8 + '.' + 3. The result
// buffer must hold wildcard_result_bytes.
inline constexpr int wildcard_name_chars = 8;
inline constexpr int wildcard_extension_chars = 3;
inline constexpr int wildcard_result_bytes = wildcard_name_chars + 1 + wildcard_extension_chars + 1;

// Writes into result the name that the template makes of the source: each '?'
// takes the source character at its position, '*' fills the rest of its
// field with '?', other characters are literal; the '.' appears only when the
// extension is not empty. Returns the characters written, NUL not counted.
// The three pointers must be valid; a name without '.' has an empty extension.
int WILDCARD(LPSTR result, LPCSTR source, LPCSTR name_template);

namespace wildcard_steps {

// Copies at most count leading characters of string into field (which holds
// count + 1 bytes), stopping early at `stop` or the end, and terminates it.
// Returns the first `stop` at or behind where copying stopped, or null.
LPCSTR split_field(LPCSTR string, char stop, int count, LPSTR field);

// Copies the template field pat into npat (count + 1 bytes), a '*' turning
// into '?' for the rest of the field; characters behind a '*' are never read.
// Checks "npat != NULL" and "pat != NULL".
void expand_field(LPSTR npat, LPCSTR pat, int count);

// Rewrites the expanded template field pat in place: while source characters
// remain each '?' takes the source character at its position (a literal keeps
// its own and uses the position up); once the source is used up every
// further '?' is dropped. Checks "src != NULL" and "pat != NULL".
void merge_field(LPSTR pat, LPCSTR src);

} // namespace wildcard_steps

// The assertion check's failure: shows "Expression <expression>, File
// <module>, Line <line>\n" in a stop-sign box titled "ASSERTION FAILED"
// without owner, then ends the calling task with the fatal application exit
// "ABNORMAL PROGRAM TERMINATION" (a system-modal stop-sign box captioned with
// the task's module name, then the task is ended; nothing after the call
// runs). Must be called by a running task: a box needs one, and called by the
// driver it ends the process.
[[noreturn]] void assertion_failed(LPCSTR expression, LPCSTR module, int line);

} // namespace kv::quorvel
