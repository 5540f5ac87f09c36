// PNG files of a surface (libpng): written as 8-bit palette pictures of the
// sixteen classic colours, read back as colour indexes.
#pragma once

#include "surface.h"

#include <filesystem>
#include <optional>

namespace kv {

// Writes the part rect of surface (clipped to it); false on any failure.
bool write_png(const Surface& surface, const RECT& rect, const std::filesystem::path& path);
inline bool write_png(const Surface& surface, const std::filesystem::path& path) { return write_png(surface, surface.bounds(), path); }
// Reads a PNG; every pixel must be one of the classic colours (else nullopt,
// as for a missing or broken file).
[[nodiscard]] std::optional<Surface> read_png(const std::filesystem::path& path);

} // namespace kv
