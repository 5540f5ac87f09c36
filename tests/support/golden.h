// Golden pictures: a surface (or part of it) compared pixel for pixel with a
// PNG kept beside the test.
//
// On a mismatch the test fails and three files are written to
// golden-mismatch/ in the working directory (the test's build directory under
// ctest): NAME.png (a copy of the golden), NAME.actual.png and NAME.diff.png
// (matching pixels light grey, differing ones red). With the environment
// variable KV_REGENERATE_GOLDENS=1 the golden in the source tree is rewritten
// from the actual picture instead, and the comparison passes; look at the new
// picture before keeping it.
#pragma once

#include "platform/gdi/surface.h"

#include <filesystem>

namespace kv::test {

void expect_matches_golden(const Surface& surface, const RECT& rect, const std::filesystem::path& golden_path);
void expect_matches_golden(const Surface& surface, const std::filesystem::path& golden_path);

} // namespace kv::test
