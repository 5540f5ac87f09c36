// Text output and measuring on a device context: TextOut, ExtTextOut,
// TabbedTextOut, GetTextExtent and GetTabbedTextExtent (DrawText is in
// text_draw.h).
//
// Text is bytes of the ANSI code page (Windows-1252), or of the OEM page for
// an OEM font, drawn with the DC's font in its text colour; in OPAQUE mode the
// character cells (the font's full height) are filled with the background
// colour first, in TRANSPARENT mode only the ink is set. Extents are packed
// as the classic calls packed them: width in the low word, height (the font's
// height) in the high word.
//
// Alignment (SetTextAlign): TA_LEFT, TA_CENTER, TA_RIGHT against x; TA_TOP,
// TA_BASELINE, TA_BOTTOM against y; TA_UPDATECP draws at the current position
// instead of (x, y) and then moves it on by the text's width (left aligned),
// back by it (right aligned) or not at all (centred). TabbedTextOut and
// ExtTextOut follow the same alignment.
//
// Widths are device pixels; under MM_TEXT, the only mapping mode text is drawn
// in by the suite, they are the logical units too.
#pragma once

#include "font_types.h"
#include "gdi_types.h"

namespace kv {

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// options: ETO_OPAQUE fills rect with the background colour (whatever the
// background mode), ETO_CLIPPED keeps the text inside rect; rect may be null
// without them. spacing, when given, holds each character's advance instead of
// the font's. A count of 0 with ETO_OPAQUE only fills the rectangle.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* spacing);
// The width (low word) and height (high word) text would take; 0 for no DC.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);

// Draws text with tabs expanded to the stops: positions are pixels counted
// from tab_origin (a logical x, often the x of the text itself); no stops mean
// one every 8 average character widths, one stop repeats every that many
// pixels; past the last of several stops the 8-character spacing goes on. The
// background of the tab gaps is filled too in OPAQUE mode. Returns the extent
// (width low, height high).
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int tab_count, const int* tab_positions, int tab_origin);
// The extent TabbedTextOut would return with the text and the origin at 0.
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int tab_count, const int* tab_positions);

} // namespace kv
