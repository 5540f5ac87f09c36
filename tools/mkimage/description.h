// The image description format: a line-based text that says what a FAT12/FAT16
// volume (or a partitioned disk of such volumes) holds, parsed into
// ImageBuilders. The `mkimage` command and fixtures kept as text use it; the
// parser takes outside input and never crashes, hangs or allocates without
// bound on malformed text (see ParseLimits).
//
// The format. One statement per line: a keyword, then words, then key=value
// options, separated by blanks. '#' starts a comment anywhere outside a quoted
// string; blank lines are ignored; CR LF line ends are accepted. A value is a
// bare word (no blanks, '#', '"' or '=') or a quoted string with the escapes
// \\ \" \n \r \t \0 \xHH. Numbers are decimal or 0x hexadecimal. Paths use '/'
// between 8.3 components and are stored byte for byte (quote them to use
// escapes for OEM bytes: "\x80COLE.TXT"); "/" names the root.
//
//   volume KEY=VALUE ...        geometry; keys may be spread over several volume
//                               lines, each at most once per volume:
//       bytes-per-sector  sectors-per-cluster  reserved-sectors  fats
//       root-entries  total-sectors  sectors-per-fat (0: computed)  media
//       sectors-per-track  heads  hidden-sectors  oem (up to 8 bytes)
//       fat=auto|12|16  total-field=auto|large
//       extended=yes|no  drive-number  serial  boot-label (up to 11 bytes)
//   dir PATH [clusters=LIST] [min-clusters=N] [attr=A] [date=D] [time=T] [slot=N]
//   file PATH [CONTENT] [clusters=LIST] [attr=A] [date=D] [time=T] [slot=N]
//        [start=N] [size=N]
//   deleted PATH [the options of file] [fat=free|chained]
//   label TEXT [dir=PATH] [deleted=yes|no] [attr=A] [date=D] [time=T] [slot=N]
//   longname DIR sequence=N text=STRING (checksum=N | checksum-of=NAME) [slot=N]
//   raw DIR hex=32-BYTES [slot=N]
//   fill DIR [with=deleted|files]
//   fat CLUSTER=VALUE ... [copy=N]
//   patch (offset=N | sector=N [at=N]) (hex=BYTES | text=STRING)
//   disk [heads=N] [sectors-per-track=N] [total-sectors=N]
//   partition [start=N] [type=N] [boot=yes|no] [sectors=N]
//
// CONTENT is text=STRING, hex=BYTES, length=N (N zero bytes) or repeat=STRING
// length=N (the string repeated to N bytes). LIST is "2,3,10-12" (a range may
// run downwards). A is a number or letters from "rhsvda"; D is YYYY-MM-DD or a
// raw date word; T is HH:MM:SS (even seconds) or a raw time word. start and
// size replace the entry's start cluster and size fields; slot is the index in
// the directory. The meaning of each statement is ImageBuilder's (see
// image_builder.h): defaults, slot and cluster choice, deleted data, overrides.
//
// Without a disk statement the description is one volume. With one, disk comes
// first and every volume begins with a partition line; a partition's start
// defaults to 63 for the first and to the end of the previous one after that,
// its type to what a formatter would choose, and its volume's hidden sectors,
// heads and sectors per track to the partition's start and the disk's values.
#pragma once

#include "boot_sector.h"
#include "image_builder.h"
#include "partition_table.h"

#include "platform/kernel/error.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kv::mkimage {

struct ParseLimits {
    // The largest image (volume or disk) a description may ask for; contents,
    // lengths and the sum of all contents are held to it too (the sum to twice
    // it, since deleted data may share clusters). Never above max_image_bytes.
    std::uint64_t max_image_bytes = kv::mkimage::max_image_bytes;
    // The most clusters all cluster lists of a description may name together.
    std::size_t max_listed_clusters = 1u << 20;
};

struct DescribedVolume {
    ImageBuilder builder;
    int first_line = 1; // of its partition line, or 1
    // Partitions only:
    std::optional<std::uint32_t> first_sector;
    std::optional<std::uint8_t> type;
    BootFlag boot = BootFlag::Inactive;
    std::uint32_t sector_count = 0;
    bool hidden_sectors_given = false;
    bool heads_given = false;
    bool sectors_per_track_given = false;
};

struct Description {
    std::optional<DiskGeometry> disk;
    std::vector<DescribedVolume> volumes; // exactly one without a disk

    // The image: the one volume, or the disk with its partitions. Errors of a
    // volume name its line.
    [[nodiscard]] ErrorOr<Bytes> build() const;
};

// Parses a description. Errors read "line N: expected …, found …".
[[nodiscard]] ErrorOr<Description> parse_description(std::string_view text, const ParseLimits& limits = {});

} // namespace kv::mkimage
