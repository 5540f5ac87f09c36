/*
 * Gives tests memory DCs to draw on and direct access to the pixels behind them. Constructing the
 * fixture installs GDI, which the canvas and pixel helpers need. canvas() selects a new bitmap
 * into a DC, and pixels_of() later finds that bitmap's surface again through the DC handle.
 */
#include "gdi_fixture.h"

namespace kv::gdi_test {

GdiTest::GdiTest()
{
    install_gdi(screen_width, screen_height);
}

HDC GdiTest::canvas(int width, int height, ColorIndex fill)
{
    // The bitmap is made compatible with the screen because one made for a fresh memory DC would
    // be monochrome.
    HDC screen_dc = GetDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(screen_dc, width, height);
    ReleaseDC(0, screen_dc);
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, bitmap);
    find_bitmap(bitmap)->pixels.fill_rect(RECT { 0, 0, width, height }, fill);
    return dc;
}

const Surface& GdiTest::pixels_of(HDC canvas)
{
    return *dc_surface(*find_dc(canvas));
}

std::filesystem::path GdiTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_GDI_GOLDEN_DIR) / (name + ".png");
}

void GdiTest::in_task(const std::function<void()>& body)
{
    harness.start_task("gditest", [body](Task&) {
        body();
        return 0;
    });
    harness.run_until_idle();
}

} // namespace kv::gdi_test
