#include "charts/framework/knob/KnobSeriesData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "charts/framework/knob/KnobPresets.h"

namespace vx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The golden stream of the sample-rate knob's series, made by this writer. Run the test with
// VX_UPDATE_GOLDEN=1 to write it again after a deliberate change of the format.
const char* kGolden = VX_TEST_DATA_DIR "/knob/frec-series-data.bin";

Bytes ReadFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The stored fields of two series agree.
void ExpectSameStored(const TSeriesValues& a, const TSeriesValues& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i].Value),
                  std::bit_cast<std::uint64_t>(b[i].Value))
            << i;
        EXPECT_EQ(a[i].Text, b[i].Text) << i;
        EXPECT_EQ(a[i].Major, b[i].Major) << i;
        EXPECT_EQ(a[i].Hint, b[i].Hint) << i;
        EXPECT_EQ(a[i].OffsetX, b[i].OffsetX) << i;
        EXPECT_EQ(a[i].OffsetY, b[i].OffsetY) << i;
    }
}

TEST(KnobSeriesData, FrecSeriesRoundTripsByteExactAgainstTheGolden) {
    const TSeriesValues series = FrecKnobSeries();
    const Bytes written = WriteSeriesData(series);
    if (std::getenv("VX_UPDATE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()),
                   static_cast<std::streamsize>(written.size()));
    }
    const Bytes golden = ReadFile(kGolden);
    ASSERT_FALSE(golden.empty()) << kGolden;
    EXPECT_EQ(written, golden);
    const std::optional<TSeriesValues> read = ReadSeriesData(golden);
    ASSERT_TRUE(read);
    ExpectSameStored(*read, series);
    EXPECT_EQ(WriteSeriesData(*read), golden);
}

TEST(KnobSeriesData, ItemEncoding) {
    TSeriesValue item;
    item.Value = 1;
    item.Text = "1К";  // not ASCII: UTF-8 with a 4-byte length
    item.Major = true;
    item.Hint = "Set";
    item.OffsetX = -1;
    item.OffsetY = 300;
    item.LabelX = 77;  // computed fields are not stored
    item.Angle = 2;
    // clang-format off
    const Bytes want = {
        1, 2, 1,                                  // list, one item (int8)
        5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, // 1.0 as extended
        20, 3, 0, 0, 0, '1', 0xD0, 0x9A,          // "1К" in UTF-8
        9,                                        // true
        6, 3, 'S', 'e', 't',                      // short ASCII text
        2, 0xFF,                                  // -1 as int8
        3, 0x2C, 0x01,                            // 300 as int16
        0,                                        // end of list
    };
    // clang-format on
    EXPECT_EQ(WriteSeriesData({item}), want);

    // The smallest integer that holds the value; long ASCII texts take a 4-byte length.
    TSeriesValue wide;
    wide.OffsetX = 70000;
    wide.OffsetY = -129;
    wide.Text = std::string(300, 'a');
    const Bytes w = WriteSeriesData({wide});
    ASSERT_GT(w.size(), 14u + 5u + 300u);
    EXPECT_EQ(w[14], 12);  // tag of Text
    EXPECT_EQ(w[15], 0x2C);
    EXPECT_EQ(w[16], 0x01);
    const std::size_t offsets = 14 + 5 + 300 + 1 + 2;  // after Text, Major and the empty Hint
    EXPECT_EQ(Bytes(w.begin() + static_cast<std::ptrdiff_t>(offsets), w.end()),
              (Bytes{4, 0x70, 0x11, 0x01, 0x00, 3, 0x7F, 0xFF, 0}));
}

TEST(KnobSeriesData, ReadsEveryIntegerAndTextForm) {
    // clang-format off
    const Bytes stream = {
        1, 3, 1, 0,                               // one item, the count as int16
        5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40, // 5.0
        6, 2, '5', 0xCA,                          // "5К" in Windows-1251
        8,                                        // false
        12, 2, 0, 0, 0, 0xC3, 0xF6,               // "Гц" in Windows-1251, long form
        4, 0xFE, 0xFF, 0xFF, 0xFF,                // -2 as int32
        2, 6,                                     // 6 as int8
        0,                                        // end of list
    };
    // clang-format on
    const std::optional<TSeriesValues> read = ReadSeriesData(stream);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].Value, 5);
    EXPECT_EQ((*read)[0].Text, "5К");
    EXPECT_FALSE((*read)[0].Major);
    EXPECT_EQ((*read)[0].Hint, "Гц");
    EXPECT_EQ((*read)[0].OffsetX, -2);
    EXPECT_EQ((*read)[0].OffsetY, 6);
}

TEST(KnobSeriesData, DamagedStreamsAreRefused) {
    const Bytes good = WriteSeriesData(FrecKnobSeries());
    ASSERT_TRUE(ReadSeriesData(good));
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes halfway(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    Bytes noList = good;
    noList[0] = 2;
    Bytes moreItems = good;
    moreItems[2] = 14;  // one item more than there is
    Bytes hugeCount = {1, 4, 0xFF, 0xFF, 0xFF, 0x7F, 0};
    Bytes valueTag = good;
    valueTag[3] = 4;  // the first Value is not an extended
    Bytes majorTag = {1,    2,    1, 5, 0, 0, 0, 0, 0, 0, 0, 0x80,
                      0xFF, 0x3F, 6, 0, 7, 6, 0, 2, 0, 2, 0, 0};
    Bytes textLength = {1,  2,    1,    5, 0, 0,   0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F,
                        20, 0xFF, 0xFF, 0, 0, 'a', 8, 6, 0, 2, 0, 2,    0,    0};
    Bytes negativeLength = textLength;
    negativeLength[15] = negativeLength[16] = negativeLength[17] = negativeLength[18] = 0xFF;
    Bytes infinity = majorTag;
    infinity[16] = 8;
    infinity[11] = 0x80;
    infinity[12] = 0xFF;
    infinity[13] = 0x7F;  // exponent all ones
    const Case cases[] = {
        {"empty", {}},
        {"no end of list", truncated},
        {"cut in the middle", halfway},
        {"no list tag", noList},
        {"count beyond the items", moreItems},
        {"count beyond the data", hugeCount},
        {"negative count", {1, 2, 0xFF, 0}},
        {"wrong value tag", valueTag},
        {"wrong Boolean tag", majorTag},
        {"text longer than the data", textLength},
        {"negative text length", negativeLength},
        {"infinite value", infinity},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadSeriesData(c.bytes)) << c.name;
}

TEST(KnobSeriesData, ExtendedFloatsAreExact) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -2.5,
                             0.1,
                             6000000,
                             1.0 / 3,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             std::numeric_limits<double>::denorm_min(),
                             DBL_MIN / 3,  // a subnormal with several bits
                             std::nextafter(1.0, 2.0)};
    for (double v : values) {
        const std::array<std::uint8_t, 10> x = DoubleToExtended(v);
        const std::optional<double> back = ExtendedToDouble(x);
        ASSERT_TRUE(back) << v;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v)) << v;
    }
    // 0.1 (0x3FB999999999999A): exponent 0x3FFB, the integer bit and the 52 bits of the
    // fraction at the top of the mantissa.
    EXPECT_EQ(DoubleToExtended(0.1), (std::array<std::uint8_t, 10>{0x00, 0xD0, 0xCC, 0xCC, 0xCC,
                                                                   0xCC, 0xCC, 0xCC, 0xFB, 0x3F}));
}

// Extended values with more precision or range than a double: nearest, halves to even.
TEST(KnobSeriesData, ExtendedFloatsRoundToTheNearestDouble) {
    const auto ext = [](std::uint64_t mantissa, int exponent) {
        std::array<std::uint8_t, 10> b{};
        for (int i = 0; i < 8; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
        b[8] = static_cast<std::uint8_t>(exponent);
        b[9] = static_cast<std::uint8_t>(exponent >> 8);
        return b;
    };
    const std::uint64_t one = std::uint64_t{1} << 63;
    struct Case {
        const char* name;
        std::uint64_t mantissa;
        int exponent;
        double want;
    };
    const double ulp = std::nextafter(1.0, 2.0) - 1;
    const Case cases[] = {
        {"below half an ulp", one | 0x3FF, 16383, 1.0},
        {"half an ulp, even stays", one | 0x400, 16383, 1.0},
        {"half an ulp, odd goes up", one | 0xC00, 16383, 1 + 2 * ulp},
        {"above half an ulp", one | 0x401, 16383, 1 + ulp},
        {"carry into the next power", ~std::uint64_t{0}, 16383, 2.0},
        {"smallest subnormal", one, 16383 - 1074, std::numeric_limits<double>::denorm_min()},
        {"half the smallest subnormal", one, 16383 - 1075, 0.0},
        {"above half the smallest", one | 1, 16383 - 1075,
         std::numeric_limits<double>::denorm_min()},
        {"below every double", one, 100, 0.0},
        {"extended denormal", 1, 0, 0.0},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = ExtendedToDouble(ext(c.mantissa, c.exponent));
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(*v, c.want) << c.name;
    }
    EXPECT_FALSE(ExtendedToDouble(ext(one, 16383 + 1024))) << "beyond the doubles";
    EXPECT_FALSE(ExtendedToDouble(ext(~std::uint64_t{0}, 16383 + 1023))) << "rounds beyond";
    EXPECT_FALSE(ExtendedToDouble(ext(one | 1, 0x7FFF))) << "NaN";
}

}  // namespace
}  // namespace vx
