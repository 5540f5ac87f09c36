// The STATIC control: a text, an icon, a filled rectangle or a frame that a
// dialog shows and the user never acts on.
//
// Texts (SS_LEFT, SS_CENTER, SS_RIGHT) are word-wrapped to the control's
// width; SS_LEFTNOWORDWRAP keeps each line whole (clipped), SS_SIMPLE is one
// left-aligned line. '&' underlines the next character unless SS_NOPREFIX.
// They are drawn in the control's font (WM_SETFONT; 0, the default, is the
// system font) with the colours and background brush the parent answers to
// WM_CTLCOLOR (CTLCOLOR_STATIC); a disabled text is drawn grey. The text keeps
// the background mode the parent left on the DC: OPAQUE unless it says
// otherwise, so a parent that hands out its own brush also sets a background
// colour to match, or TRANSPARENT, as classic programs did.
//
// SS_ICON: the window text names an icon of the creating instance (LoadIcon),
// and the control takes the icon's size. STM_SETICON puts another icon in
// (and resizes to it), STM_GETICON answers the one shown; setting the text of
// an icon control loads the icon it names. The rectangles and frames paint in
// the classic system colours (black: the window frame colour, grey: the
// desktop colour, white: the window colour) and ask the parent nothing; a
// frame leaves its inside to what lies beneath.
//
// A static never takes the mouse (WM_NCHITTEST answers HTTRANSPARENT, so a
// click falls to the window beneath) and answers WM_GETDLGCODE with
// DLGC_STATIC, which the dialog manager reads to send a mnemonic on to the
// next control.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

inline constexpr const char* static_class_name = "STATIC";

// ---- Styles (the low four bits pick the kind) ---------------------------------
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_ICON = 0x03;
inline constexpr DWORD SS_BLACKRECT = 0x04;
inline constexpr DWORD SS_GRAYRECT = 0x05;
inline constexpr DWORD SS_WHITERECT = 0x06;
inline constexpr DWORD SS_BLACKFRAME = 0x07;
inline constexpr DWORD SS_GRAYFRAME = 0x08;
inline constexpr DWORD SS_WHITEFRAME = 0x09;
inline constexpr DWORD SS_SIMPLE = 0x0B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD static_kind_mask = 0x0F;

// ---- Messages (WM_USER + n) ---------------------------------------------------------
// wParam: the new icon; returns the previous one.
inline constexpr UINT STM_SETICON = 0x0400;
// Returns the icon shown (0 for a control that is no icon).
inline constexpr UINT STM_GETICON = 0x0401;

// Registers "STATIC" as a system class of the living desktop; later calls
// find it registered and do nothing.
void register_static_class();

} // namespace kv
