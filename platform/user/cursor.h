// Cursors and icons as the window manager keeps them: handles with a size and
// a hot spot, the built-in arrow, hourglass and other system cursors and the
// system icons, the current cursor and ShowCursor's display count, and the
// mouse position.
//
// The pictures come with the drawing code; it asks cursor_info what a handle
// names. A program's cursors and icons come from the RT_CURSOR and RT_ICON
// entries of its instance's resources (platform/kernel/resources.h): the first
// LoadCursor/LoadIcon of a name makes the handle, later ones give the same
// handle, and the handle records its entry so that GDI can make the picture
// from the entry's grid without USER knowing pictures. When the instance's
// resources are detached its handles name nothing any more.
// add_cursor_resource registers a shape made in code instead.
#pragma once

#include "user_types.h"

#include "platform/kernel/resources.h"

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
    // The RT_CURSOR or RT_ICON entry the picture is made from; null for the
    // built-in shapes and for add_cursor_resource ones.
    const ResourceEntry* entry = nullptr;
};
// What a cursor or icon handle names; nullopt for anything else.
std::optional<CursorInfo> cursor_info(HANDLE cursor_or_icon);
// Registers a program's cursor or icon resource, so LoadCursor/LoadIcon of that
// instance and name find it; returns its handle (the same one when loaded twice).
HANDLE add_cursor_resource(HINSTANCE instance, LPCSTR name, CursorInfo info);

} // namespace kv
