// DrawText: formatted text in a rectangle, as dialogs' static controls,
// buttons and message boxes draw their texts.
//
// Formats: DT_LEFT, DT_CENTER, DT_RIGHT place each line; DT_VCENTER and
// DT_BOTTOM place a DT_SINGLELINE line (a text of several lines always starts
// at the top, as the classic did); DT_SINGLELINE keeps line ends as ordinary
// bytes; otherwise "\r\n", "\n" and "\r" each end a line. DT_WORDBREAK breaks
// lines at spaces so they fit the rectangle's width (the spaces at a break are
// dropped; a word wider than the rectangle stands alone on its line, clipped);
// DT_EXPANDTABS expands tabs every 8 average character widths from the start
// of the line; DT_EXTERNALLEADING adds the font's external leading
// between lines; DT_NOCLIP draws outside the rectangle, which otherwise clips;
// DT_CALCRECT draws nothing and sets the rectangle's right edge to its left plus
// the widest line and its bottom to its top plus the height of all lines.
//
// Prefixes: unless DT_NOPREFIX, '&' is not drawn and the character after it is
// underlined; "&&" draws one '&'; a lone '&' at the end of a line vanishes.
// Only the first such character of a line is underlined.
//
// Returns the height of the text (lines × line height); 0 for no DC.
#pragma once

#include "font_types.h"
#include "gdi_types.h"

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// count −1: text is NUL-terminated.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);

// A line with its prefixes taken out: the bytes to draw and the character to
// underline. Exposed for controls that measure a mnemonic text themselves.
struct PrefixedText {
    std::string text;
    std::optional<std::size_t> underline_index;
};
[[nodiscard]] PrefixedText strip_prefixes(std::string_view line);

} // namespace kv
