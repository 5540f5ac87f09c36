// Laying out and painting one line of text: the shared core of TextOut,
// ExtTextOut, TabbedTextOut and DrawText.
//
// A run is laid out in device pixels from its start: each character's pen
// offset and the total width. Tabs are expanded only when the caller gives tab
// stops (TabbedTextOut, DrawText with DT_EXPANDTABS); otherwise a tab is an
// ordinary byte and draws the font's default glyph, as TextOut drew it.
//
// Painting fills the background of the run's cells (height = the font's
// height) when the DC is OPAQUE, then sets the glyphs' ink pixels in the text
// colour, all through the DC's clip and an optional extra clip rectangle.
#pragma once

#include "font_catalog.h"

#include "platform/user/user_types.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kv {

struct DeviceContext;

// Where tabs stop, in device pixels.
struct TabStops {
    // Absolute x from which the stops count.
    int origin_px = 0;
    // Stops after origin, ascending; with one stop it repeats, with none the
    // stops fall every default_px.
    std::vector<int> stops_px;
    int default_px = 8;

    // The first stop strictly right of x (absolute).
    [[nodiscard]] int next_stop(int x) const;
};

// Builds the classic tab stops of TabbedTextOut: no stops (or a null array)
// means one every 8 average character widths; one stop repeats every that
// many pixels (a stop of 0 or less falls back to the default); more stops are
// used as given and past the last one the default spacing goes on.
[[nodiscard]] TabStops classic_tab_stops(const RealizedFont& font, int tab_count, const int* tab_positions, int origin_px);

struct RunLayout {
    // Pen offset of each character from the run's start.
    std::vector<int> offsets_px;
    int width_px = 0;
    // Characters that are tabs jumped over (not drawn) when tabs were expanded.
    bool tabs_expanded = false;
};

// start_px is the absolute x of the run, needed to find tab stops; dx, when
// given, replaces each character's advance (ExtTextOut's spacing array).
[[nodiscard]] RunLayout layout_run(const RealizedFont& font, std::string_view text, int start_px, const TabStops* tabs,
    const int* dx = nullptr);

struct RunPaint {
    // Surface pixels the run may change besides the DC's clip.
    std::optional<RECT> clip;
    // The index (into text) of a character to underline (DrawText's mnemonic).
    std::optional<std::size_t> underline_index;
    // Fill the run's cells with the background colour (the DC's OPAQUE mode).
    bool opaque = false;
};

// Paints text laid out by layout at surface pixel (x, top) in the DC's text
// and background colours.
void paint_run(DeviceContext& dc, const RealizedFont& font, int x, int top, std::string_view text, const RunLayout& layout,
    const RunPaint& paint);

// Fills rect (surface pixels) with the DC's background colour, through its clip.
void fill_background(DeviceContext& dc, const RECT& rect);

} // namespace kv
