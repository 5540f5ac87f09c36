// Font objects: what an HFONT holds, the stock fonts, CreateFont and
// CreateFontIndirect, and the calls that read the font selected into a DC
// (GetTextMetrics, GetTextFace) or the system font (GetDialogBaseUnits).
//
// A font object is realized when it is made: CreateFont picks the nearest
// installed font (font_catalog.h) at once, and GetObject gives back the
// LOGFONT exactly as it was asked for. The stock fonts:
//   SYSTEM_FONT, DEVICE_DEFAULT_FONT  "System"   helvB08 (bold)
//   SYSTEM_FIXED_FONT                 "Fixedsys" 8x13B
//   ANSI_VAR_FONT                     "Helv"     helvR08
//   ANSI_FIXED_FONT                   "Courier"  courR08
//   OEM_FIXED_FONT                    "Terminal" 8x13B in the OEM code page
// A DC whose font is 0 draws with the system font.
//
// install_text() hands the core its font hooks (stock fonts, GetObject); every
// call of this file and of text.h installs them too on first use, so a caller
// that draws text never needs it, only one that asks GetStockObject for a font
// before any text call. A font file that is not installed stops the desktop
// with a message naming the Debian package to install: no text can be drawn
// without it (FontCatalog::verify_installed() lets a launcher check first).
#pragma once

#include "font_catalog.h"
#include "font_types.h"
#include "gdi_types.h"

namespace kv {

struct DeviceContext;

// What a font object holds (dc.h's FontObject points at one).
struct FontData {
    // As the caller asked (stock fonts: filled in from the font itself).
    LOGFONT log {};
    RealizedFont font;
};

void install_text();

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
    BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision, BYTE quality, BYTE pitch_and_family,
    LPCSTR face_name);
HFONT CreateFontIndirect(const LOGFONT* font);

// The metrics of the DC's font; FALSE for a handle that names no DC.
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics);
// Copies at most count − 1 bytes of the chosen font's face name and a NUL;
// returns the bytes copied without the NUL (0 for no DC).
int GetTextFace(HDC dc, int count, LPSTR face_name);
// The system font's average character width (low word) and height (high word).
LONG GetDialogBaseUnits();

// ---- For the text code ----
// The font a DC draws with (its selected font, else the system font).
[[nodiscard]] const RealizedFont& dc_font(const DeviceContext& dc);
// The realized stock font by stock id (SYSTEM_FONT …).
[[nodiscard]] const RealizedFont& stock_font(int stock_id);

} // namespace kv
