// QUORVEL's string and file-name helpers; see string_utils.h.
#include "library/core/string_utils.h"

#include "platform/kernel/codepage.h"

#include <array>
#include <cstring>

namespace kv::quorvel {

namespace {

// The folded form of every byte for LMEMSTR's ignore-case mode: ANSI lower
// case, then bit 0x20 set, as the classic comparison folded the buffer.
std::array<BYTE, 256> folding_table()
{
    // The buffer is lowered by length, so the zero byte at index 0 does not end it. Setting 0x20
    // also makes some non-letters equal: '[' (0x5B) matches '{' (0x7B).
    std::array<char, 256> lowered {};
    for (std::size_t i = 0; i < lowered.size(); ++i)
        lowered[i] = static_cast<char>(i);
    AnsiLowerBuff(lowered.data(), static_cast<UINT>(lowered.size()));
    std::array<BYTE, 256> folded {};
    for (std::size_t i = 0; i < folded.size(); ++i)
        folded[i] = static_cast<BYTE>(static_cast<BYTE>(lowered[i]) | 0x20);
    return folded;
}

} // namespace

// Returns the characters copied, not counting the NUL. "ABC" with count 5 gives 3 and a terminated
// copy; with count 2 it gives 2 and writes no NUL.
int LSTRNCPY(LPSTR destination, LPCSTR source, int count)
{
    int copied = 0;
    while (copied < count) {
        destination[copied] = source[copied];
        if (source[copied] == '\0')
            break;
        ++copied;
    }
    return copied;
}

LPSTR LMEMSTR(LPSTR buffer, LPSTR text, int length, int ignore_case)
{
    const std::size_t text_length = std::strlen(text);
    if (length < 1 || text_length == 0 || text_length > static_cast<std::size_t>(length))
        return nullptr;
    // The checks above keep this subtraction from wrapping. A length of 10 and a text of 3 give 7,
    // so the last comparison covers bytes 7 to 9.
    const std::size_t last_start = static_cast<std::size_t>(length) - text_length;
    const auto* bytes = reinterpret_cast<const BYTE*>(buffer);
    const auto* wanted = reinterpret_cast<const BYTE*>(text);

    if (!ignore_case) {
        for (std::size_t i = 0; i <= last_start; ++i) {
            if (std::memcmp(bytes + i, wanted, text_length) == 0)
                return buffer + i;
        }
        return nullptr;
    }

    // Lower-cases the caller's text in place, so in this mode it must be writable; the buffer
    // itself is only read.
    AnsiLower(text);
    const std::array<BYTE, 256> fold = folding_table();
    for (std::size_t i = 0; i <= last_start; ++i) {
        std::size_t k = 0;
        while (k < text_length && fold[bytes[i + k]] == fold[wanted[k]])
            ++k;
        if (k == text_length)
            return buffer + i;
    }
    return nullptr;
}

void CHRREPL(LPSTR string, char from, char to)
{
    // Writing '\0' does not stop the walk, since the test looks at the following character; the
    // original end does.
    for (char* at = string; *at != '\0'; ++at) {
        if (*at == from)
            *at = to;
    }
}

LPSTR FINDEXTENSION(LPSTR path)
{
    // Scans backwards and gives up at the first '\', so a dot in a directory name is not taken.
    // The result points at the dot itself.
    for (std::size_t i = std::strlen(path); i-- > 0;) {
        if (path[i] == '\\')
            return nullptr;
        if (path[i] == '.')
            return path + i;
    }
    return nullptr;
}

void PARSEFILE(LPSTR string)
{
    // Without a blank or tab, strcspn stops at the NUL, which is simply written again.
    string[std::strcspn(string, " \t")] = '\0';
}

LPSTR LPFULLPATH(LPSTR output, LPCSTR directory, LPCSTR name, LPCSTR extension)
{
    // Appends up to the 127-character limit; what does not fit is left off.
    std::size_t used = 0;
    auto append = [&](LPCSTR text) {
        while (*text != '\0' && used < static_cast<std::size_t>(max_path_chars))
            output[used++] = *text++;
    };

    // "C:\KV", "KVFIND" and "HLP" give "C:\KV\KVFIND.HLP". The test for an empty directory also
    // protects the look at its last character.
    if (directory != nullptr && directory[0] != '\0') {
        append(directory);
        if (directory[std::strlen(directory) - 1] != '\\')
            append("\\");
    }
    append(name);
    if (extension != nullptr && extension[0] != '\0') {
        append(".");
        append(extension);
    }
    output[used] = '\0';
    return output;
}

int ISWILD(LPCSTR string)
{
    return std::strpbrk(string, "*?") != nullptr ? 1 : 0;
}

void LEFTJUSTIFY(LPSTR string)
{
    // Only spaces are skipped, not tabs. The ranges overlap, hence memmove, and the + 1 carries
    // the NUL along.
    std::size_t spaces = std::strspn(string, " ");
    if (spaces > 0)
        std::memmove(string, string + spaces, std::strlen(string + spaces) + 1);
}

LPSTR LOCATEFILENAME(LPSTR path)
{
    // The result starts at the last '\' and includes it: "C:\KV\A.TXT" gives "\A.TXT", while
    // "A.TXT" comes back whole.
    LPSTR last = std::strrchr(path, '\\');
    return last != nullptr ? last : path;
}

} // namespace kv::quorvel
