// What the GDI tests share: one desktop with GDI installed on a small screen,
// memory-DC canvases, golden paths and a way to run code in a task.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kv::gdi_test {

inline constexpr int screen_width = 96;
inline constexpr int screen_height = 64;

class GdiTest : public ::testing::Test {
protected:
    GdiTest();

    // A memory DC holding a new colour bitmap of that size, filled with fill.
    HDC canvas(int width, int height, ColorIndex fill);
    // The pixels of a canvas made by canvas().
    static const Surface& pixels_of(HDC canvas);
    static std::filesystem::path golden(const std::string& name);
    // Runs body in a task of its own (window calls need one) until the tasks are idle.
    void in_task(const std::function<void()>& body);

    test::DesktopHarness harness;
};

} // namespace kv::gdi_test
