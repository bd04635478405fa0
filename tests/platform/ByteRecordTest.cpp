/*
 * Checks that the byte writer and reader agree on an unpadded little-endian layout, and that
 * running past the end sets a lasting failure and gives zeros or no write, not a partial value.
 */
#include "platform/ByteRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vx {
namespace {

TEST(ByteRecord, WritesAndReadsLittleEndian) {
    // The fields take 1 + 2 + 4 + 8 + 8 + 2 = 25 bytes, so the i32 starts at offset 3 and the u64
    // at 7, and the reader must end with nothing remaining.
    std::array<std::uint8_t, 25> buf{};
    ByteWriter w(buf);
    w.u8(0xAB);
    w.u16(0x1234);
    w.i32(-2);
    w.u64(0x0102030405060708ull);
    w.f64(-1.5);
    w.u16(0xBEEF);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(buf[1], 0x34);
    EXPECT_EQ(buf[2], 0x12);
    EXPECT_EQ(buf[3], 0xFE);
    EXPECT_EQ(buf[7], 0x08);
    EXPECT_EQ(buf[14], 0x01);

    ByteReader r(buf);
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_EQ(r.f64(), -1.5);
    EXPECT_EQ(r.u16(), 0xBEEF);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteRecord, ReadPastEndFailsAndYieldsZero) {
    std::array<std::uint8_t, 5> buf{1, 2, 3, 4, 5};
    ByteReader r(buf);
    EXPECT_EQ(r.u32(), 0x04030201u);
    EXPECT_EQ(r.u16(), 0u);  // only one byte left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0u);  // stays failed at the end
    EXPECT_EQ(ByteReader(buf).u64At(0), 0u);
    EXPECT_EQ(ByteReader(buf).u8At(4), 5u);
    EXPECT_EQ(ByteReader(buf).u8At(5), 0u);
    // Offset plus size would wrap round to 1 here, so a plain sum would wrongly look in range.
    EXPECT_FALSE(ByteReader(buf).has(std::size_t(-1), 2));

    std::array<std::uint8_t, 4> dst{9, 9, 9, 9};
    ByteReader r2(buf);
    r2.skip(3);
    // Two bytes are left for four: the target is zeroed whole, not partly filled.
    EXPECT_FALSE(r2.bytes(dst.data(), 4));
    EXPECT_EQ(dst, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(ByteRecord, WritePastEndIsDropped) {
    std::array<std::uint8_t, 3> buf{7, 7, 7};
    ByteWriter w(buf);
    w.u8(1);
    w.u32(0xFFFFFFFF);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(buf, (std::array<std::uint8_t, 3>{1, 7, 7}));
}

}  // namespace
}  // namespace vx
