// Golden pictures; see golden.h.
#include "golden.h"

#include "platform/gdi/color.h"
#include "platform/gdi/png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace kv::test {

namespace {

// Cuts a rectangle out of a surface and holds it against a stored PNG, first by size, then pixel
// by pixel. The cut is made first in both modes: with the environment variable set to 1 it is
// written as the new golden and nothing is compared, otherwise the PNG is read and checked. A
// missing golden or a mismatch leaves pictures in a folder, then records a failure that lets the
// calling test run on.
bool regenerating()
{
    const char* value = std::getenv("KV_REGENERATE_GOLDENS");
    return value && std::string_view(value) == "1";
}

Surface crop(const Surface& surface, const RECT& rect)
{
    // Clipping keeps the pixel reads below inside the surface. A rectangle from x 90 to 120 on a
    // surface 100 wide gives a picture 10 wide, so a golden 30 wide fails by size.
    RECT area = rect_intersection(rect, surface.bounds());
    Surface result(area.right - area.left, area.bottom - area.top, 0);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            result.set_pixel(x - area.left, y - area.top, surface.pixel(x, y));
    return result;
}

} // namespace

void expect_matches_golden(const Surface& surface, const RECT& rect, const std::filesystem::path& golden_path)
{
    Surface actual = crop(surface, rect);
    // An empty picture has to stop here, before the regenerating branch could write it over the
    // golden. ASSERT returns from this function only; the calling test goes on.
    ASSERT_GT(actual.width(), 0) << "the picture to compare with " << golden_path << " is empty";
    ASSERT_GT(actual.height(), 0) << "the picture to compare with " << golden_path << " is empty";

    if (regenerating()) {
        std::filesystem::create_directories(golden_path.parent_path());
        ASSERT_TRUE(write_png(actual, golden_path)) << "cannot write " << golden_path;
        return;
    }

    std::optional<Surface> golden = read_png(golden_path);
    std::string name = golden_path.stem().string();
    std::filesystem::path out_dir = std::filesystem::current_path() / "golden-mismatch";
    // Also runs when no golden could be read; the copy of it is then left out.
    auto write_mismatch = [&](const Surface* diff) {
        std::filesystem::create_directories(out_dir);
        if (golden)
            write_png(*golden, out_dir / (name + ".png"));
        write_png(actual, out_dir / (name + ".actual.png"));
        if (diff)
            write_png(*diff, out_dir / (name + ".diff.png"));
    };

    if (!golden) {
        write_mismatch(nullptr);
        ADD_FAILURE() << "no readable golden picture " << golden_path << "; the actual picture is "
                      << (out_dir / (name + ".actual.png")) << " (KV_REGENERATE_GOLDENS=1 writes the golden)";
        return;
    }
    // The loop below reads the golden at the actual picture's coordinates, so the sizes must agree
    // first.
    if (golden->width() != actual.width() || golden->height() != actual.height()) {
        write_mismatch(nullptr);
        ADD_FAILURE() << "golden " << golden_path << " is " << golden->width() << "x" << golden->height()
                      << ", the picture is " << actual.width() << "x" << actual.height() << "; see " << out_dir;
        return;
    }
    Surface diff(actual.width(), actual.height(), color_index::light_gray);
    int differing = 0;
    POINT first {};
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != golden->pixel(x, y)) {
                // Rows are scanned from the top, so this is the leftmost difference in the topmost
                // differing row.
                if (differing == 0)
                    first = POINT { x, y };
                ++differing;
                diff.set_pixel(x, y, color_index::red);
            }
        }
    }
    if (differing != 0) {
        write_mismatch(&diff);
        ADD_FAILURE() << differing << " pixels differ from golden " << golden_path << ", the first at (" << first.x << ", "
                      << first.y << "): expected colour " << int { golden->pixel(first.x, first.y) } << ", got "
                      << int { actual.pixel(first.x, first.y) } << "; see " << (out_dir / (name + ".diff.png"));
    }
}

void expect_matches_golden(const Surface& surface, const std::filesystem::path& golden_path)
{
    expect_matches_golden(surface, surface.bounds(), golden_path);
}

} // namespace kv::test
