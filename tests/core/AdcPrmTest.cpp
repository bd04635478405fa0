/*
 * Checks the fixed byte layout of an acquisition header by encoding a filled-in TAdcPrm and
 * comparing the result with hand-written offsets and little-endian bytes. The other tests go
 * through DecodeAdcPrm and back, covering which bytes survive, which are cleared on encoding and
 * which input length is refused.
 */
#include "core/samples/AdcPrm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vx {
namespace {

// A header with a distinct value in every field.
TAdcPrm SampleHeader() {
    TAdcPrm p;
    p.ChannelsOn = 5;
    p.ScanCount = 6;
    p.ChannelOn = {1, 1, 1, 1, 1, 0, 0, 0};
    p.ScanList = {0, 1, 2, 3, 4, 2, 0, 0};
    for (int i = 0; i < 9; ++i) {
        // The high parts are 0 or 1 and the low parts 2 to 10, so swapping the two tables cannot
        // go unnoticed.
        p.RangeHi[i] = static_cast<std::uint8_t>(i & 1);
        p.RangeLo[i] = static_cast<std::uint8_t>(i + 2);
        p.Gain[i] = 0.0048828125 * (i + 1);
        p.Offset[i] = -10.0 - i;
    }
    p.DifCh6 = 1;
    p.DifCh8 = 0;
    p.PgaCh6 = 3;
    p.PgaCh8 = 5;
    p.SyncDetectors = 2;
    p.Rate = 100000.0;
    p.SyncRate = 2500000.0;
    p.Recorder = 1;
    p.RecordLength = 100001;
    // Four different bytes, so a wrong byte order shows up: stored as 4, 3, 2, 1.
    p.PreTrigger = 0x01020304;
    p.TriggerOn = 1;
    p.TriggerPos = 8;
    p.TriggerFalling = 1;
    p.TriggerLevel = 2048;
    p.PacketBytes = 768 + 24;
    p.SyncBytes = 24;
    p.FirstSample = 0x0102030405060708LL;
    p.Samples = 4000000000u;
    p.Packets = -7;
    return p;
}

// Shifts out the lowest n bytes of v, least significant first, so the result does not depend on
// the host's byte order.
std::vector<std::uint8_t> Le(std::uint64_t v, int n) {
    std::vector<std::uint8_t> b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}
std::vector<std::uint8_t> LeF64(double d) {
    std::uint64_t u;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&u, &d, 8);
    return Le(u, 8);
}

TEST(AdcPrm, EncodesEveryFieldAtItsOffset) {
    const auto bytes = EncodeAdcPrm(SampleHeader());
    struct Field {
        std::size_t offset;
        std::vector<std::uint8_t> expect;
    };
    // Gain and Offset hold nine doubles, 72 bytes each, and are compared at entries 0 and 8 only:
    // the last gain starts at 71 + 64 = 135.
    const Field fields[] = {
        {0, {5, 6, 1, 1, 1, 1, 1, 0, 0, 0}},
        {10, {0, 1, 2, 3, 4, 2, 0, 0}},
        {18, {0, 1, 0, 1, 0, 1, 0, 1, 0}},
        {27, {1, 0}},
        {29, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {38, {3, 5, 2}},
        {41, LeF64(100000.0)},
        {49, LeF64(2500000.0)},
        {57, {1}},
        {58, Le(100001, 4)},
        {62, {4, 3, 2, 1}},
        {66, {1, 8, 1, 0x00, 0x08}},
        {71, LeF64(0.0048828125)},
        {71 + 8 * 8, LeF64(0.0048828125 * 9)},
        {143, LeF64(-10.0)},
        {143 + 8 * 8, LeF64(-18.0)},
        {215, {0x18, 0x03, 24, 0}},
        {219, {8, 7, 6, 5, 4, 3, 2, 1}},
        {227, Le(4000000000u, 4)},
        {231, {0xF9, 0xFF, 0xFF, 0xFF}},
        {235, std::vector<std::uint8_t>(28, 0)},
    };
    for (const auto& f : fields) {
        for (std::size_t i = 0; i < f.expect.size(); ++i)
            EXPECT_EQ(bytes[f.offset + i], f.expect[i]) << "offset " << f.offset + i;
    }
}

TEST(AdcPrm, RoundTripsAndIgnoresRunTimeFields) {
    const TAdcPrm p = SampleHeader();
    auto bytes = EncodeAdcPrm(p);
    // A stored header may carry stale run-time values from the program that wrote it.
    for (std::size_t i = adcprm::MemoryPtr; i < adcprm::Reserved; ++i) bytes[i] = 0xCC;
    TAdcPrm q;
    ASSERT_TRUE(DecodeAdcPrm(bytes, q));
    EXPECT_EQ(p, q);
    const auto again = EncodeAdcPrm(q);
    for (std::size_t i = 0; i < kAdcPrmSize; ++i) {
        const bool runTime = i >= adcprm::MemoryPtr && i < adcprm::Reserved;
        EXPECT_EQ(again[i], runTime ? 0 : bytes[i]) << "offset " << i;
    }
}

TEST(AdcPrm, KeepsReservedBytesAndRefusesShortInput) {
    TAdcPrmBytes bytes{};
    // A nonzero reserved byte must survive decoding and encoding, unlike the run-time bytes.
    bytes[adcprm::Reserved + 3] = 0x5A;
    TAdcPrm q;
    ASSERT_TRUE(DecodeAdcPrm(bytes, q));
    EXPECT_EQ(EncodeAdcPrm(q)[adcprm::Reserved + 3], 0x5A);
    // One byte less than the full size is already refused.
    EXPECT_FALSE(DecodeAdcPrm(std::span(bytes.data(), kAdcPrmSize - 1), q));
}

TEST(AdcPrm, RangeCodeJoinsNibbles) {
    TAdcPrm p;
    // 0x3B splits into high nibble 3 and low nibble 11; index 8 is the last entry.
    p.SetRangeCode(8, 0x3B);
    EXPECT_EQ(p.RangeHi[8], 3);
    EXPECT_EQ(p.RangeLo[8], 11);
    EXPECT_EQ(p.RangeCode(8), 0x3B);
}

}  // namespace
}  // namespace vx
