#include "core/samples/Clbr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/ByteRecord.h"

namespace vx {
namespace {

// A block with a distinct value in every field.
TClbrData SampleBlock() {
    TClbrData d;
    d.Version = 3;
    d.Identity = "Вектор-4 №17";
    d.Date = "05.11.2021";
    d.UnitNumber = 0x01020304;
    d.Byte272 = 41;
    d.Byte273 = 7;
    for (int r = 0; r < kInputRanges; ++r)
        for (int c = 0; c < kClbrChannels; ++c) {
            d.Gain[r][c] = -0.001 * (r + 1) - 1e-6 * c;
            d.Offset[r][c] = 10.0 * r + c + 0.5;
        }
    for (std::size_t i = 0; i < d.Tail.size(); ++i) d.Tail[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    return d;
}

TEST(Clbr, EncodesEveryFieldAtItsOffsetAndDecodesBack) {
    const TClbrData d = SampleBlock();
    const TClbrBytes b = EncodeClbrData(d);

    EXPECT_EQ(b[0], 3);
    // Identity: length byte, then cp1251 ("Вектор" is C2 E5 EA F2 EE F0, "№" is B9).
    EXPECT_EQ(b[1], 12);
    const std::uint8_t identity[] = {0xC2, 0xE5, 0xEA, 0xF2, 0xEE, 0xF0,
                                     '-',  '4',  ' ',  0xB9, '1',  '7'};
    EXPECT_EQ(std::memcmp(&b[2], identity, sizeof identity), 0);
    EXPECT_EQ(b[2 + 12], 0);  // unused bytes are zero
    EXPECT_EQ(b[257], 10);
    EXPECT_EQ(std::memcmp(&b[258], "05.11.2021", 10), 0);
    EXPECT_EQ(LoadU32(&b[268]), 0x01020304u);
    EXPECT_EQ(b[272], 41);
    EXPECT_EQ(b[273], 7);
    // Range-major tables: entry 9 * range + channel.
    EXPECT_EQ(LoadF64(&b[274]), d.Gain[0][0]);
    EXPECT_EQ(LoadF64(&b[274 + 8 * (9 * 5 + 3)]), d.Gain[5][3]);
    EXPECT_EQ(LoadF64(&b[274 + 8 * 107]), d.Gain[11][8]);
    EXPECT_EQ(LoadF64(&b[1138]), d.Offset[0][0]);
    EXPECT_EQ(LoadF64(&b[1138 + 8 * (9 * 7 + 8)]), d.Offset[7][8]);
    EXPECT_EQ(LoadF64(&b[1138 + 8 * 107]), d.Offset[11][8]);
    EXPECT_EQ(b[2002], d.Tail[0]);
    EXPECT_EQ(b[2257], d.Tail[255]);

    TClbrData back;
    ASSERT_TRUE(DecodeClbrData(b, back));
    EXPECT_EQ(back, d);
    EXPECT_FALSE(DecodeClbrData(std::span(b).first(kClbrDataSize - 1), back));
}

TEST(Clbr, StringLengthsBeyondTheirCapacityAreCut) {
    TClbrBytes b = EncodeClbrData(SampleBlock());
    b[257] = 200;  // a date length that would run into the unit number
    TClbrData d;
    ASSERT_TRUE(DecodeClbrData(b, d));
    EXPECT_EQ(d.Date, "05.11.2021");

    d.Identity = std::string(300, 'x');
    d.Date = "2021-11-05 12:00";
    const TClbrBytes c = EncodeClbrData(d);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[257], 10);
    EXPECT_EQ(LoadU32(&c[268]), d.UnitNumber);  // nothing spilled over
}

TEST(Clbr, DefaultsFollowTheNominalConverterSpan) {
    // Range 11, the most sensitive.
    EXPECT_NEAR(DefaultClbrGain(11, 0), -8.2381228e-5, 1e-12);
    EXPECT_NEAR(DefaultClbrOffset(11, 0), 0.16871676, 1e-8);
    EXPECT_NEAR(DefaultClbrGain(11, 8), -0.0017398915, 1e-10);
    EXPECT_NEAR(DefaultClbrOffset(11, 8), 0.22270612, 1e-8);
    // Range 0: code 0 is +533.16 V, each code step -0.26033 V, mid-scale 0 V.
    EXPECT_NEAR(DefaultClbrOffset(0, 3), 533.16, 0.005);
    EXPECT_NEAR(DefaultClbrGain(0, 3), -0.26033, 0.000005);
    EXPECT_NEAR(2048 * DefaultClbrGain(0, 3) + DefaultClbrOffset(0, 3), 0.0, 1e-9);
    EXPECT_NEAR(128 * DefaultClbrGain(0, 8) + DefaultClbrOffset(0, 8), 0.0, 1e-9);
}

TEST(Clbr, NoUnitGivesTheNominalBlock) {
    TClbrData d;
    EXPECT_TRUE(AcceptClbrBlock({}, false, d, "01.02.2024"));
    EXPECT_EQ(d.Version, 1);
    EXPECT_EQ(d.Identity, "Vextor 4");
    EXPECT_EQ(d.Date, "01.02.2024");
    EXPECT_EQ(d.UnitNumber, 0u);
    EXPECT_EQ(d.Byte272, 40);
    EXPECT_EQ(d.Byte273, 0);
    for (int r = 0; r < kInputRanges; ++r)
        for (int c = 0; c < kClbrChannels; ++c) {
            EXPECT_EQ(d.Gain[r][c], DefaultClbrGain(r, c));
            EXPECT_EQ(d.Offset[r][c], DefaultClbrOffset(r, c));
        }
    // The encoded nominal block reads back as itself.
    TClbrData back;
    ASSERT_TRUE(DecodeClbrData(EncodeClbrData(d), back));
    EXPECT_EQ(back, d);
}

TEST(Clbr, DateTextIsDayMonthYear) {
    std::tm t{};
    t.tm_mday = 3;
    t.tm_mon = 0;
    t.tm_year = 125;
    EXPECT_EQ(ClbrDateText(t), "03.01.2025");
    EXPECT_EQ(ClbrDateToday().size(), 10u);
}

void PutF64(TClbrBytes& b, std::size_t off, std::uint64_t bits) {
    for (int i = 0; i < 8; ++i) b[off + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Every gain and offset is checked, not only the first: one non-finite entry makes
// the whole block nominal.
TEST(Clbr, ANonFiniteEntryAnywhereGivesTheDefaults) {
    constexpr std::uint64_t kQuietNan = 0x7FF8000000000000ull, kSignalNan = 0x7FF0000000000001ull,
                            kPlusInf = 0x7FF0000000000000ull, kMinusInf = 0xFFF0000000000000ull;
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint64_t bits;
    } cases[] = {
        {"first gain NaN", 274, kQuietNan},
        {"first gain signalling NaN", 274, kSignalNan},
        {"gain of range 5 channel 3 +Inf", 274 + 8 * (9 * 5 + 3), kPlusInf},
        {"last gain NaN", 274 + 8 * 107, kQuietNan},
        {"offset of range 7 channel 8 -Inf", 1138 + 8 * (9 * 7 + 8), kMinusInf},
        {"last offset NaN", 1138 + 8 * 107, kSignalNan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TClbrBytes b = EncodeClbrData(SampleBlock());
        PutF64(b, c.offset, c.bits);
        TClbrData d;
        EXPECT_TRUE(AcceptClbrBlock(b, true, d, "01.02.2024"));
        EXPECT_EQ(d.UnitNumber, 0u);
        EXPECT_EQ(d.Identity, "Vextor 4");
        EXPECT_EQ(d.Gain[5][3], DefaultClbrGain(5, 3));
        EXPECT_EQ(d.Offset[7][8], DefaultClbrOffset(7, 8));
        EXPECT_EQ(d.Tail, SampleBlock().Tail);  // the uninterpreted tail stays as read
    }
}

TEST(Clbr, AValidBlockIsTakenAsStored) {
    const TClbrData stored = SampleBlock();
    TClbrData d;
    EXPECT_FALSE(AcceptClbrBlock(EncodeClbrData(stored), true, d, "01.02.2024"));
    EXPECT_EQ(d, stored);
    EXPECT_EQ(d.UnitNumber, 0x01020304u);
}

TEST(Clbr, AFailedOrShortReadCountsAsMissing) {
    const TClbrBytes full = EncodeClbrData(SampleBlock());
    TClbrData d;
    // The read failed although the bytes look fine.
    EXPECT_TRUE(AcceptClbrBlock(full, false, d, "01.02.2024"));
    EXPECT_EQ(d.Gain[0][0], DefaultClbrGain(0, 0));
    // Two of the three requests arrived: a partly read block.
    EXPECT_TRUE(AcceptClbrBlock(std::span(full).first(2048), true, d, "01.02.2024"));
    EXPECT_EQ(d.UnitNumber, 0u);
    // The tail keeps what arrived (bytes 2002-2047) and is zero beyond.
    EXPECT_EQ(d.Tail[45], SampleBlock().Tail[45]);
    EXPECT_EQ(d.Tail[46], 0);
    EXPECT_EQ(d.Tail[255], 0);
}

}  // namespace
}  // namespace vx
