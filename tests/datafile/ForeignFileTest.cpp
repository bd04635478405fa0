/*
 * Builds foreign records in memory, parses them with ReadForeignFile and turns the parsed record
 * into a signal with BuildForeignSignal. Refusals come at two stages: broken structure gives a
 * reader status other than Ok, while a record that parses but cannot be shown gives an empty
 * result from the builder. ForeignWriter lays down the opening part in its constructor, so channel
 * blocks can only follow it. Codes unpacks the built packets again, which lets the tests compare
 * them with the values put in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "oscilloscope/datafile/ForeignFile.h"

namespace vx {
namespace {

// Builds a foreign record file the way the other instrument writes it.
class ForeignWriter {
public:
    // The tag decides both the size and the layout of the first block. Offsets passed to Put count
    // from the block's body, so the position in the file is 5 higher.
    explicit ForeignWriter(std::uint8_t tag, double period = 1e-5) {
        std::vector<std::uint8_t> body(tag == kForeignRecTag ? 40 : 60, 0);
        Put(body, 1, period);
        if (tag == kForeignRecTag) {
            Put<std::uint16_t>(body, 15, 9);
            Put<std::uint16_t>(body, 17, 12);
        } else {
            // The two range codes sit two bytes earlier here than in the recorder's block; 0 and 8
            // come back as 0.1 and 0.9 volts in the first test.
            Put<std::uint16_t>(body, 13, 0);
            Put<std::uint16_t>(body, 15, 8);
            // Two times in seconds. The builder is expected to start the data at the earlier one,
            // -0.001.
            Put(body, 33, -0.001);
            Put(body, 41, -0.0005);
        }
        Block(tag, body);
        // The 9-byte record and the 3 bytes it announces.
        std::vector<std::uint8_t> second(9, 0);
        // The count fills the last four of the nine bytes. This part has no tag or length of its
        // own, so it is appended directly and not through Block.
        Put<std::int32_t>(second, 5, 3);
        bytes_.insert(bytes_.end(), second.begin(), second.end());
        bytes_.insert(bytes_.end(), {7, 7, 7});
    }
    // The body is a 32-bit count followed by the doubles, so 100 values make a block of 5 + 4 +
    // 800 = 809 bytes.
    ForeignWriter& Channel(std::uint8_t tag, const std::vector<double>& values) {
        std::vector<std::uint8_t> body(4 + values.size() * 8);
        Put<std::int32_t>(body, 0, static_cast<std::int32_t>(values.size()));
        // An empty vector may return a null pointer, which memcpy does not accept even for a size
        // of 0.
        if (!values.empty()) std::memcpy(body.data() + 4, values.data(), values.size() * 8);
        Block(tag, body);
        return *this;
    }
    ForeignWriter& Block(std::uint8_t tag, const std::vector<std::uint8_t>& body) {
        bytes_.push_back(tag);
        // The stored length includes the tag and the length field themselves, so an empty body is
        // written as 5.
        const auto len = static_cast<std::int32_t>(body.size() + 5);
        std::uint8_t l[4];
        std::memcpy(l, &len, 4);
        bytes_.insert(bytes_.end(), l, l + 4);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        return *this;
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

    // Copies bytes because the offsets are not aligned for T. There is no bounds check, so b must
    // already be long enough. T sets the width written: 16-bit fields have to name it, as a plain
    // 9 would be an int and overwrite the two bytes after the field.
    template <typename T>
    static void Put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
        std::memcpy(b.data() + at, &v, sizeof v);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

TForeignRead Read(const std::vector<std::uint8_t>& bytes) {
    return ReadForeignFile(TMemorySource(bytes));
}

// Both ends are included, so ten values from 0 to 1 lie 1/9 apart. n must not be 1, since the
// division would be 0 by 0.
std::vector<double> Ramp(std::size_t n, double from, double to) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = from + (to - from) * static_cast<double>(i) / static_cast<double>(n - 1);
    return v;
}

// The codes of the packed pairs, in order.
std::vector<std::uint16_t> Codes(const std::vector<std::uint8_t>& p, std::size_t count) {
    std::vector<std::uint16_t> c;
    // Each three bytes hold two 12-bit codes, with the middle byte giving its low half to the
    // first and its high half to the second: FA 0F 01 gives 0xFFA = 4090 and 1. Codes are added in
    // pairs, so an odd count returns one more than asked.
    for (std::size_t i = 0; c.size() < count; i += 3) {
        c.push_back(static_cast<std::uint16_t>(p[i] | ((p[i + 1] & 0x0F) << 8)));
        c.push_back(static_cast<std::uint16_t>(p[i + 2] | ((p[i + 1] >> 4) << 8)));
    }
    return c;
}

TEST(ForeignFileTest, TwoChannelOscilloscopeRecord) {
    ForeignWriter w(kForeignOscTag);
    const auto a = Ramp(1001, -1, 3);  // odd: one value dropped
    const auto b = Ramp(1001, 2, 2.5);
    w.Channel(129, a).Channel(130, b).Block(0, {});
    const TForeignRead read = Read(w.Bytes());
    ASSERT_EQ(read.Status, TForeignStatus::Ok) << read.Reason;
    const auto s = BuildForeignSignal(read.Record);
    ASSERT_TRUE(s);
    const TAdcPrm& h = s->Header;
    EXPECT_EQ(h.ChannelsOn, 2);
    EXPECT_EQ(h.ScanCount, 2);
    EXPECT_EQ(h.ScanList[0], 0);
    EXPECT_EQ(h.ScanList[1], 1);
    // The 1001 values are cut to an even 1000 per channel.
    EXPECT_EQ(h.RecordLength, 1000);
    EXPECT_EQ(h.Samples, 1000u);
    EXPECT_DOUBLE_EQ(h.Rate, 1e5);
    EXPECT_EQ(h.Recorder, 0);
    EXPECT_EQ(h.PreTrigger, 100u);  // the earlier first time, -1 ms, over 10 us
    // 512 samples of 12 bits take 512 * 3 / 2 = 768 bytes.
    EXPECT_EQ(h.PacketBytes, 768);
    EXPECT_EQ(h.Packets, 4);  // 2000 samples in packets of 512
    // Packets are stored whole: 4 * 768 = 3072 bytes, although 2000 samples need only 3000.
    EXPECT_EQ(s->Packets.size(), 4u * 768);
    EXPECT_EQ(s->Mode, TSignalMode::Osc);
    EXPECT_DOUBLE_EQ(s->Range[0], 0.1);
    EXPECT_DOUBLE_EQ(s->Range[1], 0.9);
    EXPECT_DOUBLE_EQ(s->DataStart, -0.001);
    // The time of the last sample, index 999, not the end of the interval after it.
    EXPECT_DOUBLE_EQ(s->DataEnd, -0.001 + 999 * 1e-5);
    EXPECT_DOUBLE_EQ(s->ViewLength, 1.0);
    // Every value comes back within half a code step.
    const auto codes = Codes(s->Packets, 2000);
    // The channels alternate, so sample i has codes 2i and 2i + 1. The small extra tolerance
    // absorbs floating-point rounding.
    for (std::size_t i = 0; i < 1000; ++i) {
        EXPECT_NEAR(codes[2 * i] * h.Gain[0] + h.Offset[0], a[i], h.Gain[0] / 2 + 1e-12);
        EXPECT_NEAR(codes[2 * i + 1] * h.Gain[1] + h.Offset[1], b[i], h.Gain[1] / 2 + 1e-12);
    }
    // Channel 1 starts at its smallest value, which maps to code 0; the largest code used is 4090,
    // below the 4095 that 12 bits allow.
    EXPECT_EQ(codes[0], 0);
    EXPECT_LE(*std::max_element(codes.begin(), codes.end()), 4090);
}

TEST(ForeignFileTest, ChannelTwoAloneAndRecorderRecord) {
    ForeignWriter w(kForeignRecTag);
    // An unknown block between the channels is skipped by its length.
    w.Block(77, std::vector<std::uint8_t>(11, 0xEE)).Channel(162, Ramp(600, 0, 1));
    const TForeignRead read = Read(w.Bytes());  // ends without a tag 0: the end of the file
    ASSERT_EQ(read.Status, TForeignStatus::Ok) << read.Reason;
    const auto s = BuildForeignSignal(read.Record);
    ASSERT_TRUE(s);
    const TAdcPrm& h = s->Header;
    EXPECT_EQ(h.ChannelsOn, 1);
    EXPECT_EQ(h.ChannelOn[0], 0);
    EXPECT_EQ(h.ChannelOn[1], 1);
    // The scan list is filled from the front with the channels present, while gains and ranges
    // stay at the channel's own index. That is why slot 0 names channel index 1 but Gain[0] is 0.
    EXPECT_EQ(h.ScanList[0], 1);
    EXPECT_EQ(h.ScanList[1], 0);
    EXPECT_EQ(h.Gain[0], 0);
    EXPECT_DOUBLE_EQ(h.Gain[1], 1.0 / 4090);
    EXPECT_EQ(h.Recorder, 1);
    EXPECT_EQ(h.PreTrigger, 0u);
    EXPECT_EQ(s->Mode, TSignalMode::Recorder);
    EXPECT_FALSE(s->Present[0]);
    EXPECT_DOUBLE_EQ(s->Range[1], 4);  // code 12
    // One channel: its values in consecutive pairs.
    const auto codes = Codes(s->Packets, 600);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[599], 4090);
    // 4090 / 599 is about 6.83, so the second value gets code 7. An absent channel leaves no gaps
    // between the codes.
    EXPECT_EQ(codes[1], static_cast<std::uint16_t>(std::nearbyint(4090.0 / 599)));
}

TEST(ForeignFileTest, UnequalCountsFlatChannelsAndRejections) {
    {
        // Unequal counts: the smaller; a flat channel: code 0, the gain of a volt over the
        // codes, a header that holds (a gain of 0 does not).
        ForeignWriter w(kForeignOscTag);
        w.Channel(129, Ramp(300, 0, 1)).Channel(130, std::vector<double>(500, 0.25));
        const auto s = BuildForeignSignal(Read(w.Bytes()).Record);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Header.RecordLength, 300);
        EXPECT_DOUBLE_EQ(s->Header.Gain[1], 1.0 / 4090);
        EXPECT_TRUE(AdcPrmValuesHold(s->Header));
        EXPECT_EQ(s->Header.Offset[1], 0.25);
        // The flat channel's codes are all 0, so its value comes entirely from the offset: 0 *
        // gain + 0.25.
        for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(Codes(s->Packets, 600)[2 * i + 1], 0);
    }
    {
        // A later block of a channel replaces the earlier one.
        ForeignWriter w(kForeignOscTag);
        // Tag 161 reaches the same channel as 129 even though the file opened with the
        // oscilloscope tag, and its 20 values are neither added to the first 10 nor cut to them.
        w.Channel(129, Ramp(10, 0, 1)).Channel(161, Ramp(20, 0, 1));
        EXPECT_EQ(BuildForeignSignal(Read(w.Bytes()).Record)->Header.RecordLength, 20);
    }
    // One value per channel, no values, a period of 0: nothing to show.
    ForeignWriter one(kForeignOscTag);
    one.Channel(129, {1.0}).Channel(130, {2.0});
    EXPECT_FALSE(BuildForeignSignal(Read(one.Bytes()).Record));
    ForeignWriter none(kForeignOscTag);
    EXPECT_FALSE(BuildForeignSignal(Read(none.Bytes()).Record));
    // The rate is one over the period, so a period of 0 has no finite rate.
    ForeignWriter still(kForeignOscTag, 0.0);
    still.Channel(129, Ramp(10, 0, 1));
    EXPECT_FALSE(BuildForeignSignal(Read(still.Bytes()).Record));
}

TEST(ForeignFileTest, DamageIsRefusedBeforeAnythingIsAllocated) {
    ForeignWriter good(kForeignOscTag);
    good.Channel(129, Ramp(100, 0, 1));
    // Steps back over the last block, 5 bytes of header, 4 of count and 800 of values, to its tag
    // at 77. Its length is then at channelAt + 1 and its count at channelAt + 5.
    const std::size_t channelAt = good.Bytes().size() - (5 + 4 + 800);
    struct Case {
        const char* Name;
        std::function<void(std::vector<std::uint8_t>&)> Spoil;
        TForeignStatus Status;
    };
    // Each row breaks one field. A count of 1 << 30 times 8 bytes is 2^33, which wraps to 0 in 32
    // bits, so the size check has to hold without that product overflowing. A lone tag at the end
    // is damage, whereas ending right after a whole block is not.
    const Case cases[] = {
        {"other first tag", [](auto& b) { b[0] = 129; }, TForeignStatus::NotForeign},
        {"empty", [](auto& b) { b.clear(); }, TForeignStatus::NotForeign},
        {"first block too short", [](auto& b) { ForeignWriter::Put<std::int32_t>(b, 1, 20); },
         TForeignStatus::Damaged},
        {"huge count",
         [&](auto& b) { ForeignWriter::Put<std::int32_t>(b, channelAt + 5, 1 << 30); },
         TForeignStatus::Damaged},
        {"negative count", [&](auto& b) { ForeignWriter::Put<std::int32_t>(b, channelAt + 5, -1); },
         TForeignStatus::Damaged},
        {"block past the end",
         [&](auto& b) { ForeignWriter::Put<std::int32_t>(b, channelAt + 1, 1 << 20); },
         TForeignStatus::Damaged},
        {"block shorter than its header",
         [&](auto& b) { ForeignWriter::Put<std::int32_t>(b, channelAt + 1, 2); },
         TForeignStatus::Damaged},
        {"cut in a header", [](auto& b) { b.push_back(129); }, TForeignStatus::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case, so that damage does not add up from one to the next.
        std::vector<std::uint8_t> bytes = good.Bytes();
        c.Spoil(bytes);
        EXPECT_EQ(Read(bytes).Status, c.Status);
    }
    // Shows that the undamaged bytes do read, so the refusals above come from the single change
    // made.
    EXPECT_EQ(Read(good.Bytes()).Status, TForeignStatus::Ok);
}

TEST(ForeignFileTest, PeriodsAndValuesTheInstrumentCannotHaveAreRefused) {
    struct Case {
        const char* name;
        double period;
        double value;  // put in as channel 1's 5th value
        bool built;
    };
    const double nan = std::nan("");
    // Both limits are inclusive: 1e-12 and 86400 build, 0.9e-12 and 86401 do not. The reciprocal
    // of the subnormal period overflows to infinity. NaN compares false with everything, so a
    // check that only asks whether a value is too small or too large would let it pass.
    const Case cases[] = {
        {"a sound record", 1e-5, 0.5, true},
        {"a picosecond", 1e-12, 0.5, true},
        {"a day", 86400, 0.5, true},
        {"a subnormal period", 4.9e-324, 0.5, false},
        {"below a picosecond", 0.9e-12, 0.5, false},
        {"above a day", 86401, 0.5, false},
        {"an infinite period", INFINITY, 0.5, false},
        {"a period that is not a number", nan, 0.5, false},
        {"a value that is not a number", 1e-5, nan, false},
        {"an infinite value", 1e-5, -INFINITY, false},
        {"a value beyond a million volts", 1e-5, 2e6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds are run because their first blocks differ. The channel tags follow the file's
        // tag by 1 and 2.
        for (const std::uint8_t tag : {kForeignOscTag, kForeignRecTag}) {
            ForeignWriter w(tag, c.period);
            std::vector<double> v = Ramp(64, -1, 1);
            // Channel 2 keeps ordinary values, so one bad value in one channel is enough to refuse
            // the whole record.
            v[4] = c.value;
            w.Channel(static_cast<std::uint8_t>(tag + 1), v)
                .Channel(static_cast<std::uint8_t>(tag + 2), Ramp(64, 0, 2));
            const TForeignRead r = Read(w.Bytes());
            // The structure is intact in every case, so the reader accepts it and the refusal has
            // to come from the builder.
            ASSERT_EQ(r.Status, TForeignStatus::Ok);
            const auto s = BuildForeignSignal(r.Record);
            EXPECT_EQ(s.has_value(), c.built);
            if (s) {
                EXPECT_TRUE(std::isfinite(s->DataEnd));
                EXPECT_TRUE(std::isfinite(s->Header.Rate));
            }
        }
    }
}

TEST(ForeignFileTest, RangeCodes) {
    // Codes 0 to 8 span 0.8 volts and codes 9 to 12 span 3, so 8 and 9 pin the place where the
    // step between codes changes.
    const std::pair<std::uint16_t, double> cases[] = {{0, 0.1}, {8, 0.9}, {9, 1}, {12, 4}};
    for (const auto& [code, volts] : cases) EXPECT_DOUBLE_EQ(RangeCodeToVolts(code), volts);
}

}  // namespace
}  // namespace vx
