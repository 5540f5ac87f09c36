// Device contexts and GDI objects.
//
// Three kinds of device context: window DCs (GetDC for the client area,
// GetWindowDC for the whole window, BeginPaint through the PaintDevice) draw on
// the screen surface with their origin at the window's client or window
// corner and their clip set to the window's visible part (minus the windows
// above it, within its ancestors' client areas, minus children when the
// window has WS_CLIPCHILDREN); memory DCs (CreateCompatibleDC) draw on the
// bitmap selected into them (a 1×1 monochrome stock bitmap at first);
// information contexts (CreateDC/CreateIC for "DISPLAY") answer questions and
// draw nothing. Printer DCs (CreateDC/CreateIC with a printer driver's name)
// hand what is drawn to their device (printer_driver.h).
//
// A window DC takes its origin and clip when it is made: a window that moves
// while a program holds a DC of it keeps drawing where it was, and a DC kept
// past its window's destruction draws nothing.
//
// Coordinates: logical coordinates go through the mapping mode to device
// coordinates (MM_TEXT: the same), device coordinates plus the DC's origin
// give the surface pixel. The clip is kept in surface pixels.
//
// Objects (pens, brushes, bitmaps, fonts) live in one handle table of the
// desktop's Gdi service; DCs in another. Stock objects are never deleted.
//
// The text calls (TextOut, DrawText, GetTextMetrics …) live in the text code of
// this library; they reach a DC's state through find_dc() and draw through
// the dc_* helpers below, which clip. A font object holds the text code's own
// FontData; the text code makes the stock fonts through set_font_hooks().
#pragma once

#include "gdi_types.h"
#include "surface.h"

#include "platform/kernel/handle_table.h"
#include "platform/user/paint.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kv {

// ---- Objects --------------------------------------------------------------------
struct PenObject {
    LOGPEN log {};
};
struct BrushObject {
    LOGBRUSH log {};
};
struct BitmapObject {
    // Pixels are colour indexes; a monochrome bitmap (bits_pixel 1) holds only
    // 0 (black) and 15 (white).
    Surface pixels;
    BYTE planes = 1;
    BYTE bits_pixel = 4;
};
// Defined by the text code.
struct FontData;
struct FontObject {
    std::shared_ptr<FontData> data;
};

struct GdiObject {
    std::variant<PenObject, BrushObject, BitmapObject, FontObject> value;
    bool stock = false;
    // The memory DC a bitmap is selected into (0: none); a bitmap lives in one DC at a time.
    HDC selected_into = 0;
};

// What the text code provides for fonts: the stock fonts (by stock id) and
// GetObject of a font (copies a LOGFONT into buffer; returns the bytes copied,
// or the size needed when buffer is null).
struct FontHooks {
    std::shared_ptr<FontData> (*make_stock_font)(int stock_id) = nullptr;
    int (*get_object)(const FontData& font, int size, void* buffer) = nullptr;
};
// Process-wide; the text code installs it before fonts are used.
void set_font_hooks(FontHooks hooks);
[[nodiscard]] const FontHooks& font_hooks();

// ---- Device contexts ---------------------------------------------------------------
enum class DcKind { Window, Memory, Information, Printer };

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0; // 0 until the text code's stock font exists: then the system font
    HBITMAP bitmap = 0;
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(0xFF, 0xFF, 0xFF);
    int bk_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    POINT position {};
    UINT text_align = 0; // TA_LEFT | TA_TOP (font_types.h)
    int map_mode = MM_TEXT;
    POINT window_org {};
    SIZE window_ext { 1, 1 };
    POINT viewport_org {};
    SIZE viewport_ext { 1, 1 };
    POINT brush_org {};
    // Where device point (0, 0) lies on the surface.
    POINT origin {};
    // Surface pixels the DC may change.
    ClipRegion clip;
};

class Screen;
struct PrinterDc;

struct DeviceContext : DcState {
    DcKind kind = DcKind::Window;
    HWND window = 0; // window DCs
    // Window DCs: the screen they draw on, found once when the DC is made
    // (drawing reaches it once a span, too often to look it up each time).
    Screen* screen = nullptr;
    bool whole_window = false;
    bool from_begin_paint = false;
    std::vector<DcState> saved;
    // Printer DCs: the device and the job (printer_dc.h).
    std::shared_ptr<PrinterDc> printer;
};

// The DC a handle names, or null.
[[nodiscard]] DeviceContext* find_dc(HDC dc);
// The surface a DC draws on: the screen, the selected bitmap's pixels; null for
// information contexts.
[[nodiscard]] Surface* dc_surface(DeviceContext& dc);

// Logical point to surface pixel (mapping mode, then origin) and back.
[[nodiscard]] POINT dc_logical_to_surface(const DeviceContext& dc, POINT logical);
[[nodiscard]] RECT dc_logical_rect_to_surface(const DeviceContext& dc, const RECT& logical);
// A length along x or y in logical units to device pixels (magnitude kept).
[[nodiscard]] int dc_logical_width_to_device(const DeviceContext& dc, int width);
[[nodiscard]] int dc_logical_height_to_device(const DeviceContext& dc, int height);

// Drawing in surface pixels through the DC's clip; the colour is a classic index.
void dc_fill_span(DeviceContext& dc, int x0, int x1, int y, ColorIndex color);
void dc_fill_rect(DeviceContext& dc, const RECT& surface_rect, ColorIndex color);
void dc_set_pixel(DeviceContext& dc, int x, int y, ColorIndex color);
// The colour index a COLORREF maps to on this device (nearest classic colour;
// a monochrome bitmap gets black or white).
[[nodiscard]] ColorIndex dc_color_index(const DeviceContext& dc, COLORREF color);

// ---- Objects by handle ---------------------------------------------------------------
[[nodiscard]] GdiObject* find_gdi_object(HGDIOBJ object);
[[nodiscard]] BitmapObject* find_bitmap(HBITMAP bitmap);
[[nodiscard]] FontObject* find_font(HFONT font);
// Stores a new object (the text code uses it for CreateFont); 0 when full.
[[nodiscard]] HGDIOBJ add_gdi_object(GdiObject object);

// ---- The classic calls ------------------------------------------------------------------
// GetDC(0) gives a DC for the whole screen.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// dc 0: compatible with the screen.
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY": CreateDC gives a DC for the whole screen, CreateIC an information
// context. A registered printer driver's name gives a printer DC or IC
// (printer_driver.h); any other driver gives 0. DeleteDC of a printer DC
// throws away a document still open on it.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init_data);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init_data);
BOOL DeleteDC(HDC dc);
// Returns the new depth of the saved-state stack (0 on failure).
int SaveDC(HDC dc);
// level > 0: back to that depth; level < 0: that many states back.
BOOL RestoreDC(HDC dc, int level);
int GetDeviceCaps(HDC dc, int index);

// Returns the previously selected object of that kind; 0 on failure (a bitmap
// into a non-memory DC or one already selected elsewhere).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// FALSE for stock objects and for objects selected into a DC (which stay).
BOOL DeleteObject(HGDIOBJ object);
// Copies LOGPEN, LOGBRUSH, BITMAP or the font's LOGFONT; returns the bytes
// copied, the size needed when buffer is null, 0 for no object.
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
BOOL UnrealizeObject(HGDIOBJ object);

// Pens draw one pixel wide whatever their width; every style but PS_NULL
// draws solid. Brushes paint one colour (the nearest classic colour); a
// hatched brush paints its colour solid, pattern brushes are refused (0).
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---- Attributes ---------------------------------------------------------------------------
// Each Set* returns the previous value (0 / CLR_INVALID on failure).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
UINT SetTextAlign(HDC dc, UINT flags);
UINT GetTextAlign(HDC dc);
COLORREF GetNearestColor(HDC dc, COLORREF color);
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Mapping -------------------------------------------------------------------------------
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// The classic calls return the previous value packed as x in the low word, y
// in the high word.
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD GetWindowOrg(HDC dc);
DWORD GetWindowExt(HDC dc);
DWORD GetViewportOrg(HDC dc);
DWORD GetViewportExt(HDC dc);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);

// ---- Clipping ---------------------------------------------------------------------------------
// The clip's bounding box in logical coordinates; the region type.
int GetClipBox(HDC dc, LPRECT rect);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---- Platform side ------------------------------------------------------------------------------
// Makes the Screen the size given (and the window manager's screen with it),
// and installs the PaintDevice: BeginPaint returns a window DC clipped to the
// update area, EndPaint releases it, WM_ERASEBKGND fills with the class brush
// (a brush handle or a COLOR_* index plus one), WM_PAINTICON draws the icon.
// The frame painter stays whatever was installed before (the desktop
// compositor sets it through gdi_paint_device()).
void install_gdi(int screen_width = 640, int screen_height = 480);
// The device install_gdi puts in place, for a caller that adds its own members.
[[nodiscard]] PaintDevice gdi_paint_device();

} // namespace kv
