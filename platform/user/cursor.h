// Cursors and icons as the window manager keeps them: handles with a size and
// a hot spot, the built-in arrow, hourglass and other system cursors and the
// system icons, the current cursor and ShowCursor's display count, and the
// mouse position.
//
// The pictures come with the drawing code; it asks cursor_info/icon_info what a
// handle names. Program cursors and icons from resources are registered by the
// resource loader through add_cursor_resource.
#pragma once

#include "user_types.h"

#include <optional>

namespace kv {

// Sets the shape shown for the mouse; returns the previous one (0 = none).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Adds to (show) or subtracts from (hide) the display count; the cursor shows
// while the count is >= 0. Returns the new count.
int ShowCursor(BOOL show);
// The mouse position on the screen, as the last input event left it.
void GetCursorPos(LPPOINT point);
// Moves the mouse position (and generates no message, as classic did until the
// next mouse event).
void SetCursorPos(int x, int y);

// instance 0 with an IDC_* or IDI_* number gives the built-in handle; a
// program's own resources come from the resources registered for its instance.
// 0 when there is no such cursor or icon.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);

struct CursorInfo {
    enum class Kind { Cursor, Icon };
    Kind kind = Kind::Cursor;
    HINSTANCE instance = 0;
    // The resource number or 0 when named by text.
    WORD resource_id = 0;
    POINT hot_spot {};
    SIZE size {};
};
// What a cursor or icon handle names; nullopt for anything else.
std::optional<CursorInfo> cursor_info(HANDLE cursor_or_icon);
// Registers a program's cursor or icon resource, so LoadCursor/LoadIcon of that
// instance and name find it; returns its handle (the same one when loaded twice).
HANDLE add_cursor_resource(HINSTANCE instance, LPCSTR name, CursorInfo info);

} // namespace kv
