// Icons and cursors: our own drawings of the built-in shapes, the pictures of
// program resources, DrawIcon; see bitmap.h.
#include "bitmap.h"

#include "dc.h"
#include "screen.h"

#include "platform/kernel/desktop.h"
#include "platform/user/cursor.h"
#include "platform/user/user_constants.h"

#include <cmath>
#include <map>
#include <string>

namespace kv {

namespace {

// Width and height in pixels of the built-in pictures. Pictures from resources take their size
// from their rows instead.
constexpr int icon_side = 32;

// '.' transparent, '~' inverted, 0-F a colour.
bool parse_cell(char c, BYTE& and_bit, ColorIndex& xor_color)
{
    // Drawing computes (pixel AND mask) XOR colour. With the mask bit 1 and colour 0, the pixel
    // beneath stays as it is.
    if (c == '.') {
        and_bit = 1;
        xor_color = 0;
        return true;
    }
    // Mask bit 1 with colour 15 flips all four bits of the pixel beneath: 9 becomes 6.
    if (c == '~') {
        and_bit = 1;
        xor_color = 15;
        return true;
    }
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    // An unknown character is refused with both outputs untouched, which makes icon_from_rows
    // reject the whole picture.
    if (value < 0)
        return false;
    // Mask bit 0 clears the old pixel first, so the XOR leaves exactly the colour given.
    and_bit = 0;
    xor_color = static_cast<ColorIndex>(value);
    return true;
}

// A 32 × 32 picture from rows drawn in its top-left corner; the rest is transparent.
IconPicture padded_picture(const std::vector<std::string_view>& rows, POINT hot_spot)
{
    std::vector<std::string> full(icon_side, std::string(icon_side, '.'));
    // Rows past the 32nd and characters past the 32nd column are cut off; shorter rows keep their
    // dots on the right.
    for (std::size_t y = 0; y < rows.size() && y < icon_side; ++y)
        full[y].replace(0, std::min<std::size_t>(rows[y].size(), icon_side), rows[y].substr(0, icon_side));
    // The views point into full, which must live until icon_from_rows has parsed them. The picture
    // itself holds values, not views.
    std::vector<std::string_view> views(full.begin(), full.end());
    // The result is dereferenced unchecked. The grid has equal, non-empty rows, so the one
    // condition left to the caller is that the rows use only characters parse_cell accepts.
    return *icon_from_rows(views, hot_spot);
}

// A blank 32 × 32 grid the geometric drawings paint into.
using Grid = std::vector<std::string>;
Grid blank_grid()
{
    return Grid(icon_side, std::string(icon_side, '.'));
}
// Like padded_picture, this relies on the grid staying 32 × 32 and holding only characters
// parse_cell knows.
IconPicture picture_of(const Grid& grid, POINT hot_spot)
{
    std::vector<std::string_view> views(grid.begin(), grid.end());
    return *icon_from_rows(views, hot_spot);
}
// Pixels outside the grid are dropped, so shapes may run over the edge without checks of their
// own.
void put(Grid& grid, int x, int y, char c)
{
    if (x >= 0 && y >= 0 && x < icon_side && y < icon_side)
        grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
}
// A disc centred between pixels 15 and 16, with a black outline.
void disc(Grid& grid, double radius, char fill)
{
    for (int y = 0; y < icon_side; ++y) {
        for (int x = 0; x < icon_side; ++x) {
            // The centre lies between pixels, so the disc is symmetric in an even-sized grid. With
            // radius 15 on row 15, x = 2 is 13.5 away and gets the fill, x = 1 is 14.5 away and
            // gets the outline, and x = 0 is 15.5 away and stays transparent.
            double distance = std::hypot(x - 15.5, y - 15.5);
            if (distance <= radius - 1)
                put(grid, x, y, fill);
            else if (distance <= radius)
                put(grid, x, y, '0');
        }
    }
}
// right and bottom are exclusive: left 15 and right 16 paint a single column.
void block(Grid& grid, int left, int top, int right, int bottom, char c)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            put(grid, x, y, c);
}

// The hot spot is the tip, in the top-left corner, so the drawing must begin at row 0, column 0.
IconPicture arrow_cursor()
{
    static constexpr std::string_view rows[] = {
        "0",
        "00",
        "0F0",
        "0FF0",
        "0FFF0",
        "0FFFF0",
        "0FFFFF0",
        "0FFFFFF0",
        "0FFFFFFF0",
        "0FFFFFFFF0",
        "0FFFFF00000",
        "0FF0FF0",
        "0F0.0FF0",
        "00..0FF0",
        "0....0FF0",
        ".....0FF0",
        "......0FF0",
        "......0FF0",
        ".......00",
    };
    return padded_picture(std::vector<std::string_view>(std::begin(rows), std::end(rows)), POINT { 0, 0 });
}

// The empty rows at the top push the drawing down so that its neck falls on row 15, where the hot
// spot is.
IconPicture hourglass_cursor()
{
    static constexpr std::string_view rows[] = {
        "",
        "",
        "",
        "",
        "",
        "",
        "..........000000000000",
        "..........0FFFFFFFFFF0",
        "..........000000000000",
        "...........0FFFFFFFF0",
        "...........0FFFFFFFF0",
        "...........0F000000F0",
        "...........0FF0000FF0",
        "............0FF00FF0",
        ".............0FFFF0",
        "..............0FF0",
        "..............0FF0",
        ".............0FFFF0",
        "............0FFF0FF0",
        "...........0FFFFFFFF0",
        "...........0FFF00FFF0",
        "...........0F000000F0",
        "..........000000000000",
        "..........0FFFFFFFFFF0",
        "..........000000000000",
    };
    return padded_picture(std::vector<std::string_view>(std::begin(rows), std::end(rows)), POINT { 15, 15 });
}

// Drawn in inverted cells, so the beam differs from whatever colour lies under it. The end bars
// leave column 15 free above and below the stem.
IconPicture ibeam_cursor()
{
    Grid grid = blank_grid();
    block(grid, 12, 8, 15, 9, '~');
    block(grid, 16, 8, 19, 9, '~');
    block(grid, 15, 9, 16, 23, '~');
    block(grid, 12, 23, 15, 24, '~');
    block(grid, 16, 23, 19, 24, '~');
    return picture_of(grid, POINT { 15, 15 });
}

IconPicture cross_cursor()
{
    Grid grid = blank_grid();
    block(grid, 15, 4, 16, 27, '~');
    block(grid, 4, 15, 27, 16, '~');
    // The crossing point is made transparent again, so the pixel under the hot spot shows
    // unchanged.
    put(grid, 15, 15, '.');
    return picture_of(grid, POINT { 15, 15 });
}

IconPicture up_arrow_cursor()
{
    Grid grid = blank_grid();
    // The head widens by one pixel on each side per row: columns 15-16 at y = 4, columns 8-23 at y
    // = 11.
    for (int row = 0; row < 8; ++row)
        block(grid, 15 - row, 4 + row, 17 + row, 5 + row, '0');
    block(grid, 12, 12, 20, 28, '0');
    // The white starts one row lower and is one pixel narrower on each side, which leaves a black
    // edge. The loop stops at row 6, so y = 11 stays black as the base of the head.
    for (int row = 1; row < 7; ++row)
        block(grid, 16 - row, 4 + row, 16 + row, 5 + row, 'F');
    block(grid, 13, 12, 19, 27, 'F');
    return picture_of(grid, POINT { 15, 4 });
}

// The two-headed arrows for sizing: a line through the middle with a head at
// each end, along (dx, dy) per step.
IconPicture double_arrow(int dx, int dy)
{
    Grid grid = blank_grid();
    for (int step = -10; step <= 10; ++step)
        put(grid, 15 + step * dx, 15 + step * dy, '0');
    for (int end : { -10, 10 }) {
        // sign turns the head back towards the middle from either end. For (1, 0) and end -10,
        // back = 1 gives the centre (6, 15) and paints (6, 16) and (6, 14), one step in from the
        // tip at (5, 15).
        int sign = end < 0 ? 1 : -1;
        for (int back = 1; back <= 4; ++back) {
            int cx = 15 + end * dx + sign * back * dx;
            int cy = 15 + end * dy + sign * back * dy;
            // Perpendicular to the shaft.
            put(grid, cx - back * dy, cy + back * dx, '0');
            put(grid, cx + back * dy, cy - back * dx, '0');
        }
    }
    return picture_of(grid, POINT { 15, 15 });
}

IconPicture size_cursor()
{
    Grid grid = blank_grid();
    for (int step = -10; step <= 10; ++step) {
        put(grid, 15 + step, 15, '0');
        put(grid, 15, 15 + step, '0');
    }
    // Four heads at once, on tips 10 pixels from the middle: back = 1 paints (6, 14) and (6, 16)
    // for the left tip at (5, 15).
    for (int back = 1; back <= 3; ++back) {
        put(grid, 5 + back, 15 - back, '0');
        put(grid, 5 + back, 15 + back, '0');
        put(grid, 25 - back, 15 - back, '0');
        put(grid, 25 - back, 15 + back, '0');
        put(grid, 15 - back, 5 + back, '0');
        put(grid, 15 + back, 5 + back, '0');
        put(grid, 15 - back, 25 - back, '0');
        put(grid, 15 + back, 25 - back, '0');
    }
    return picture_of(grid, POINT { 15, 15 });
}

IconPicture icon_cursor()
{
    Grid grid = blank_grid();
    block(grid, 8, 8, 24, 24, '0');
    block(grid, 9, 9, 23, 23, 'F');
    return picture_of(grid, POINT { 15, 15 });
}

// The application icon: a window with a blue caption.
IconPicture application_icon()
{
    Grid grid = blank_grid();
    // The blocks are painted over one another, so their order matters: black frame, white inside,
    // caption on rows 5-8, then the black line under it on row 9.
    block(grid, 2, 4, 30, 28, '0');
    block(grid, 3, 5, 29, 27, 'F');
    block(grid, 3, 5, 29, 9, 'C');
    block(grid, 3, 9, 29, 10, '0');
    return picture_of(grid, POINT {});
}

// The stop icon: a red disc with a white cross.
IconPicture hand_icon()
{
    Grid grid = blank_grid();
    disc(grid, 15, '9');
    // Each row gets two runs of three pixels, one per diagonal. At step -6, row 9, they cover
    // columns 8-10 and 21-23; near the middle they overlap.
    for (int step = -6; step <= 6; ++step) {
        for (int width = 0; width < 3; ++width) {
            put(grid, 15 + step + width - 1, 15 + step, 'F');
            put(grid, 16 - step + width - 1, 15 + step, 'F');
        }
    }
    return picture_of(grid, POINT {});
}

// A white disc with a black question mark.
IconPicture question_icon()
{
    Grid grid = blank_grid();
    disc(grid, 15, 'F');
    block(grid, 11, 7, 21, 9, '0');
    block(grid, 19, 9, 21, 14, '0');
    block(grid, 9, 9, 11, 12, '0');
    block(grid, 15, 14, 20, 16, '0');
    block(grid, 15, 16, 17, 20, '0');
    // Rows 20 and 21 are left unpainted as the gap between the stem and the dot.
    block(grid, 15, 22, 17, 25, '0');
    return picture_of(grid, POINT {});
}

// A yellow triangle with a black exclamation mark.
IconPicture exclamation_icon()
{
    Grid grid = blank_grid();
    for (int y = 2; y < 30; ++y) {
        // The triangle widens by one pixel on each side every second row: half is 1 at y = 2
        // (columns 15-16) and 14 at y = 29 (columns 2-29).
        int half = (y - 2) / 2 + 1;
        block(grid, 16 - half, y, 16 + half, y + 1, 'B');
        put(grid, 16 - half, y, '0');
        put(grid, 15 + half, y, '0');
    }
    // Painted after the loop, so it covers the yellow of the last row with a base one pixel wider
    // at each side.
    block(grid, 1, 29, 31, 30, '0');
    block(grid, 15, 9, 17, 22, '0');
    block(grid, 15, 24, 17, 27, '0');
    return picture_of(grid, POINT {});
}

// A blue disc with a white "i".
IconPicture asterisk_icon()
{
    Grid grid = blank_grid();
    disc(grid, 15, 'C');
    block(grid, 14, 6, 18, 10, 'F');
    block(grid, 12, 12, 18, 14, 'F');
    block(grid, 14, 14, 18, 24, 'F');
    block(grid, 12, 24, 20, 26, 'F');
    return picture_of(grid, POINT {});
}

std::optional<IconPicture> built_in_picture(const CursorInfo& info)
{
    // The kind is tested before the id, so cursors and icons are looked up separately and their
    // ids may share numbers.
    if (info.kind == CursorInfo::Kind::Cursor) {
        switch (info.resource_id) {
        case idc_arrow:
            return arrow_cursor();
        case idc_ibeam:
            return ibeam_cursor();
        case idc_wait:
            return hourglass_cursor();
        case idc_cross:
            return cross_cursor();
        case idc_uparrow:
            return up_arrow_cursor();
        case idc_size:
            return size_cursor();
        case idc_icon:
            return icon_cursor();
        case idc_sizenwse:
            // y grows downwards, so (1, 1) runs from top left to bottom right and (1, -1) from
            // bottom left to top right.
            return double_arrow(1, 1);
        case idc_sizenesw:
            return double_arrow(1, -1);
        case idc_sizewe:
            return double_arrow(1, 0);
        case idc_sizens:
            return double_arrow(0, 1);
        default:
            return std::nullopt;
        }
    }
    switch (info.resource_id) {
    case idi_application:
        return application_icon();
    case idi_hand:
        return hand_icon();
    case idi_question:
        return question_icon();
    case idi_exclamation:
        return exclamation_icon();
    case idi_asterisk:
        return asterisk_icon();
    default:
        return std::nullopt;
    }
}

struct IconPictures {
    // Pictures given through set_icon_picture; icon_picture looks here first, so they win over
    // resource and built-in pictures.
    std::map<HANDLE, IconPicture> registered;
    // Pictures made from resource entries on first use, each with the entry it
    // came from: a handle that names another entry by now (its instance ended
    // and the value came back) gets its picture made afresh.
    std::map<HANDLE, std::pair<const ResourceEntry*, IconPicture>> from_resources;
};

std::optional<IconPicture> picture_of_entry(const CursorInfo& info)
{
    // The caller must have checked that entry and its data are not null. The cast is unchecked and
    // relies on the data being a PixelGridResource.
    const auto& grid = *static_cast<const PixelGridResource*>(info.entry->data);
    std::vector<std::string_view> rows;
    rows.reserve(grid.rows.size());
    // A null row becomes an empty one, which icon_from_rows then refuses, either as an empty first
    // row or as a row of the wrong width.
    for (const char* row : grid.rows)
        rows.emplace_back(row ? row : "");
    return icon_from_rows(rows, info.hot_spot);
}

} // namespace

std::optional<IconPicture> icon_from_rows(const std::vector<std::string_view>& rows, POINT hot_spot)
{
    if (rows.empty() || rows.front().empty())
        return std::nullopt;
    IconPicture picture;
    // The first row sets the width, and a later row of another length rejects the picture. Cells
    // are appended row by row, so cell (x, y) is at y * width + x in both arrays, as
    // draw_icon_picture expects.
    picture.width = static_cast<int>(rows.front().size());
    picture.height = static_cast<int>(rows.size());
    picture.hot_spot = hot_spot;
    picture.and_mask.reserve(static_cast<std::size_t>(picture.width * picture.height));
    picture.xor_colors.reserve(static_cast<std::size_t>(picture.width * picture.height));
    for (std::string_view row : rows) {
        if (static_cast<int>(row.size()) != picture.width)
            return std::nullopt;
        for (char c : row) {
            BYTE and_bit = 0;
            ColorIndex xor_color = 0;
            if (!parse_cell(c, and_bit, xor_color))
                return std::nullopt;
            picture.and_mask.push_back(and_bit);
            picture.xor_colors.push_back(xor_color);
        }
    }
    return picture;
}

// Tries the registered pictures, then the handle's resource entry, then the built-in drawings. The
// caller gets a copy, so later changes to the maps do not reach it.
std::optional<IconPicture> icon_picture(HANDLE handle)
{
    IconPictures& pictures = Desktop::current().service<IconPictures>();
    // Tested before cursor_info, so a registered handle gets its picture even if cursor_info does
    // not know it.
    if (auto it = pictures.registered.find(handle); it != pictures.registered.end())
        return it->second;
    std::optional<CursorInfo> info = cursor_info(handle);
    if (!info)
        return std::nullopt;
    if (info->entry && info->entry->data) {
        if (auto it = pictures.from_resources.find(handle); it != pictures.from_resources.end() && it->second.first == info->entry)
            return it->second.second;
        std::optional<IconPicture> picture = picture_of_entry(*info);
        // Only a picture that parsed is stored; a malformed entry is parsed again at the next
        // call. Storing also replaces a picture left from another entry under the same handle.
        if (picture)
            pictures.from_resources[handle] = { info->entry, *picture };
        return picture;
    }
    // A handle with an instance but no resource data must not fall through, or its id could match
    // a built-in shape by chance.
    if (info->instance != 0)
        return std::nullopt;
    return built_in_picture(*info);
}

void set_icon_picture(HANDLE handle, IconPicture picture)
{
    Desktop::current().service<IconPictures>().registered[handle] = std::move(picture);
}

// x and y are surface coordinates of the picture's top-left corner; the hot spot is not applied.
void draw_icon_picture(DeviceContext& dc, int x, int y, const IconPicture& picture)
{
    Surface* surface = dc_surface(dc);
    if (!surface)
        return;
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            int px = x + column, py = y + row;
            // The surface bounds are tested as well as the clip region, and both before the row is
            // indexed, so a picture partly off the surface is cut at the edge.
            if (!dc.clip.contains(px, py) || px < 0 || py < 0 || px >= surface->width() || py >= surface->height())
                continue;
            std::size_t at = static_cast<std::size_t>(row * picture.width + column);
            ColorIndex& pixel = surface->row(py)[px];
            // With 9 on the surface, a transparent cell gives 9 ^ 0 = 9, an inverted one 9 ^ 15 =
            // 6, and a cell of colour C 0 ^ 12 = 12. The & 15 keeps the result within the 16
            // colours.
            ColorIndex kept = picture.and_mask[at] ? pixel : ColorIndex { 0 };
            pixel = static_cast<ColorIndex>((kept ^ picture.xor_colors[at]) & 15);
        }
    }
    // Done once after the loops rather than per pixel, and only for window DCs; other kinds do not
    // touch the screen here.
    if (dc.kind == DcKind::Window)
        screen().touch();
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return FALSE;
    std::optional<IconPicture> picture = icon_picture(icon);
    if (!picture)
        return FALSE;
    // Only the position goes through the DC's mapping; the picture keeps its size in pixels. TRUE
    // means a picture was found, even if clipping hid all of it.
    POINT at = dc_logical_to_surface(*context, POINT { x, y });
    draw_icon_picture(*context, at.x, at.y, *picture);
    return TRUE;
}

} // namespace kv
