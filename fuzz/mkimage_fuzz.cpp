// Fuzzes the image description parser: any bytes are taken as a description,
// parsed under small limits and, when they parse, laid out and built.
//
// What must hold for every input, besides running clean under the sanitizers
// and within libFuzzer's time and memory limits:
// - layout and build agree: both fail or both succeed;
// - a built volume is exactly total sectors × bytes per sector long, and every
//   entry the layout placed lies inside it;
// - a built disk is whole 512-byte sectors.
#include "tools/mkimage/description.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "mkimage_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Room for the default 1.44 MB floppy and a little more, so that building
    // stays quick while every statement can still be exercised.
    kv::mkimage::ParseLimits limits { .max_image_bytes = 4u * 1024u * 1024u, .max_listed_clusters = 1u << 16 };
    auto description = kv::mkimage::parse_description(text, limits);
    if (description.is_error())
        return 0;
    const auto& described = description.value();
    auto image = described.build();

    if (!described.disk) {
        check(described.volumes.size() == 1, "a description without a disk has one volume");
        const auto& builder = described.volumes.front().builder;
        auto layout = builder.layout();
        check(layout.is_error() == image.is_error(), "layout and build disagree");
        if (image.is_error())
            return 0;
        const auto& geometry = builder.geometry();
        check(image.value().size() == std::uint64_t { geometry.total_sectors } * geometry.bytes_per_sector, "volume size");
        for (const auto& entry : layout.value().entries)
            check(entry.entry_offset + kv::mkimage::dir_entry_size <= image.value().size(), "an entry outside the image");
        return 0;
    }
    if (!image.is_error())
        check(image.value().size() % kv::mkimage::disk_sector_bytes == 0, "disk size");
    return 0;
}
