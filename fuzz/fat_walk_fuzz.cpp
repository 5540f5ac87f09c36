// Fuzzes the FAT image drive: the input is laid over a small, well-formed
// FAT12 image (over its boot sector too, or only from its FATs on, so that
// damaged FATs and directories are reached as often as damaged geometry). The
// image is mounted copy-on-write and walked with find first/next, every file
// read to its end and a few writes tried. Whatever the bytes, nothing may
// crash, hang or run past its bounds; a refused mount is a fine answer.
#include "platform/dos/dos_dirs.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/mount.h"
#include "platform/kernel/desktop.h"
#include "tools/mkimage/image_builder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using kv::mkimage::Bytes;

Bytes text(std::string_view content)
{
    return Bytes(content.begin(), content.end());
}

// 200 sectors of 512 bytes, one sector a cluster, two FATs, 32 root entries:
// small enough to rewrite every run, with a subdirectory spanning clusters,
// a deleted file and a label.
const Bytes& base_image()
{
    static const Bytes image = [] {
        kv::mkimage::Geometry geometry;
        geometry.total_sectors = 200;
        geometry.sectors_per_cluster = 1;
        geometry.root_entries = 32;
        kv::mkimage::ImageBuilder builder(geometry);
        builder.add_label({ .text = "FUZZ" });
        builder.add_directory({ .path = "DOCS", .min_clusters = 2 });
        builder.add_file({ .path = "README.TXT", .content = text("hello from the image\r\n") });
        builder.add_file({ .path = "DOCS/LONG.TXT", .content = Bytes(3000, 'x') });
        builder.add_deleted({ .path = "DOCS/GONE.TXT", .content = text("deleted but still there") });
        auto built = builder.build();
        if (built.is_error()) {
            std::fprintf(stderr, "fat_walk_fuzz: base image: %s\n", built.error().message().c_str());
            std::abort();
        }
        return built.release_value();
    }();
    return image;
}

const std::filesystem::path& image_path()
{
    static const std::filesystem::path path = std::filesystem::temp_directory_path() / ("kv_fat_walk_fuzz_" + std::to_string(getpid()) + ".img");
    return path;
}

struct Budget {
    int entries = 2000;
    std::size_t bytes = 1 << 20;
};

void read_whole(const std::string& path, Budget& budget)
{
    auto handle = kv::dos::open_file(path, kv::dos::Access::Read, kv::dos::ShareMode::DenyNone);
    if (handle.is_error())
        return;
    std::array<kv::BYTE, 4096> buffer {};
    while (budget.bytes > 0) {
        auto got = kv::dos::read_file(handle.value(), buffer);
        if (got.is_error() || got.value() == 0)
            break;
        budget.bytes -= std::min(budget.bytes, got.value());
    }
    (void)kv::dos::close_file(handle.value());
}

void walk(const std::string& directory, int depth, Budget& budget)
{
    kv::dos::FindData data {};
    constexpr kv::BYTE every_attribute = 0x37;
    auto found = kv::dos::find_first(directory + "*.*", every_attribute, data);
    while (!found.is_error() && budget.entries-- > 0) {
        std::string name(data.name, strnlen(data.name, sizeof data.name));
        if (name != "." && name != "..") {
            std::string path = directory + name;
            if (data.attribute & kv::dos::attr_directory) {
                if (depth < 8)
                    walk(path + "\\", depth + 1, budget);
            } else if (!(data.attribute & kv::dos::attr_volume_label)) {
                read_whole(path, budget);
            }
        }
        found = kv::dos::find_next(data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Bytes image = base_image();
    // From the boot sector, or from the first FAT on (sector 1).
    const std::size_t start = input.ConsumeBool() ? 0 : 512;
    std::vector<std::uint8_t> overlay = input.ConsumeRemainingBytes<std::uint8_t>();
    if (!overlay.empty())
        std::memcpy(image.data() + start, overlay.data(), std::min(overlay.size(), image.size() - start));
    {
        std::ofstream out(image_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    kv::Desktop desktop;
    kv::dos::MountSpec spec;
    spec.drive = 0;
    spec.kind = kv::dos::DriveKind::FatImage;
    spec.source = image_path();
    spec.copy_on_write = true;
    if (kv::dos::mount(spec).is_error())
        return 0;

    Budget budget;
    walk("A:\\", 0, budget);

    // Writes on a damaged volume must fail cleanly or keep it consistent
    // enough to be walked again.
    auto created = kv::dos::create_file("A:\\NEW.TXT", 0);
    if (!created.is_error()) {
        std::array<kv::BYTE, 1500> bytes {};
        (void)kv::dos::write_file(created.value(), bytes);
        (void)kv::dos::close_file(created.value());
    }
    (void)kv::dos::delete_file("A:\\README.TXT");
    Budget again;
    walk("A:\\", 0, again);
    return 0;
}
