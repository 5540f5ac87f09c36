// The FoundFileList / FoundFile byte layout shared with the applications:
// every field at its offset, little-endian.
#include "library/disk/found_file_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace kv::test {
namespace {

// The fields are written through the structures and read back as raw bytes, so a changed width,
// order or padding shows up at a known index. Multi-byte values have differing bytes to expose
// their order: 0x89ABCDEF must come back as EF, CD, AB, 89.
TEST(FoundFileList, EveryFieldAtItsOffset)
{
    // The buffer holds the 132-byte header and two 31-byte records, 194 bytes in all.
    alignas(8) std::array<BYTE, 132 + 2 * 31> bytes {};
    auto* list = reinterpret_cast<disk::FoundFileList*>(bytes.data());
    std::strcpy(list->spec, "C:\\DIR\\*.*");
    list->flags = 0x8110;
    list->count = 2;
    // Filling the second record instead of the first also checks the stride: it must begin at 132
    // + 31 = 163.
    disk::FoundFile& record = disk::found_file_records(list)[1];
    record.flags = 0x0001;
    std::strcpy(record.name, "?EPORT");
    std::strcpy(record.extension, "TXT");
    record.attributes = 0x0121;
    record.seconds = 58;
    record.minutes = 59;
    record.hours = 23;
    record.day = 31;
    record.month = 12;
    record.year = 2107;
    record.start_cluster = 0x1234;
    record.size = 0x89ABCDEF;
    record.status = 2;

    // Eleven bytes cover the ten characters and the terminating zero.
    EXPECT_EQ(std::memcmp(bytes.data(), "C:\\DIR\\*.*", 11), 0);
    EXPECT_EQ(bytes[128], 0x10);
    EXPECT_EQ(bytes[129], 0x81);
    EXPECT_EQ(bytes[130], 2);
    EXPECT_EQ(bytes[131], 0);
    const BYTE* r = bytes.data() + 132 + 31;
    EXPECT_EQ(r[0], 0x01);
    EXPECT_EQ(r[1], 0x00);
    EXPECT_EQ(std::memcmp(r + 2, "?EPORT", 7), 0);
    EXPECT_EQ(std::memcmp(r + 11, "TXT", 4), 0);
    EXPECT_EQ(r[15], 0x21);
    EXPECT_EQ(r[16], 0x01);
    EXPECT_EQ(r[17], 58);
    EXPECT_EQ(r[18], 59);
    EXPECT_EQ(r[19], 23);
    EXPECT_EQ(r[20], 31);
    EXPECT_EQ(r[21], 12);
    EXPECT_EQ(r[22], 0x3B); // 2107 = 0x083B
    EXPECT_EQ(r[23], 0x08);
    EXPECT_EQ(r[24], 0x34);
    EXPECT_EQ(r[25], 0x12);
    EXPECT_EQ(r[26], 0xEF);
    EXPECT_EQ(r[27], 0xCD);
    EXPECT_EQ(r[28], 0xAB);
    EXPECT_EQ(r[29], 0x89);
    EXPECT_EQ(r[30], 2);
    EXPECT_EQ(disk::found_file_list_bytes(2), 132u + 62u);
}

} // namespace
} // namespace kv::test
