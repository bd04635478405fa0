// A record's summary against the record's own codes: any run of samples, read from the
// summary's levels and the codes at its ends, has the least and greatest code where they
// first occur, and the sum, of a plain pass over its codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/samples/Unpack.h"
#include "oscilloscope/signal/RecordSummary.h"
#include "sim/Packer.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// Three channels (scan list 5, 0, 2) of n scans in a file; few distinct codes, so the
// least and greatest recur in every block and where they first occur matters.
class RecordSummaryTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kScans = (std::int64_t{1} << 20) + 3 * 4096 + 77 * 2;

    void SetUp() override {
        const std::array<int, 3> channels = {5, 0, 2};
        h_ = MakeAdcPrm(channels, 50000);
        h_.Recorder = 1;
        const std::int64_t packets = (kScans * 3 + kPacketSamples - 1) / kPacketSamples;
        SetRecord(h_, 0, packets);
        h_.Samples = static_cast<std::uint32_t>(kScans);
        TPackSource src;
        src.Code = [](int channel, int, std::int64_t scan) {
            // A slow wave with a little noise: stretches where the codes rise, fall or stay.
            const std::uint64_t x = static_cast<std::uint64_t>(scan) * 2654435761u + channel * 97u;
            const auto noise = static_cast<int>((x >> 13) % 7);
            const auto wave = static_cast<int>((scan / (300 + 40 * channel)) % 40);
            return static_cast<std::uint16_t>(2000 + (channel == 0 ? -wave : wave) * 3 + noise);
        };
        // Synchronisation bytes: runs of marks over a little noise.
        src.Sync = [](std::int64_t i) {
            return static_cast<std::uint8_t>((i / 5) % 9 == 0 ? 200 + i % 3 : (i * 37) % 11);
        };
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(h_.PacketBytes) *
                                        static_cast<std::size_t>(packets));
        for (std::int64_t p = 0; p < packets; ++p)
            PackPayload(h_, src, p, bytes.data() + static_cast<std::size_t>(p) * h_.PacketBytes);
        const std::string path = dir_ / "record.bin";
        test::TempDir::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
        source_ = OwnSource(h_, TAdcPlace{nullptr, 0, fd_, 0});
        for (const int c : channels) {
            TUnpackPrm p;
            p.First = 0;
            p.End = kScans;
            p.AsCodes = 1;
            p.Wanted[static_cast<std::size_t>(c)] = 1;
            codes_[static_cast<std::size_t>(c)].resize(kScans);
            p.CodeBuffers[static_cast<std::size_t>(c)] = codes_[static_cast<std::size_t>(c)].data();
            TUnpackResult r;
            ASSERT_TRUE(Unpack(source_, p, r));
        }
        // The synchronisation bytes: values of gain 1 and offset 0.
        TSignalSource asBytes = source_;
        asBytes.Header.Gain[kSyncChannel] = 1;
        asBytes.Header.Offset[kSyncChannel] = 0;
        TUnpackPrm p;
        p.First = 0;
        p.End = kScans;
        p.Wanted[kSyncChannel] = 1;
        TUnpackResult r;
        ASSERT_TRUE(Unpack(asBytes, p, r));
        ASSERT_GT(r.SyncCount, 0);
        syncFirst_ = r.SyncFirst;
        sync_.assign(r.SyncValues.begin(), r.SyncValues.end());
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
    }

    test::TempDir dir_;
    TAdcPrm h_;
    int fd_ = -1;
    TSignalSource source_;
    std::array<std::vector<std::uint16_t>, kAnalogChannels> codes_;
    std::vector<std::uint16_t> sync_;
    std::int64_t syncFirst_ = 0;

    // The reader's statistics of runs of a channel against a plain pass over its codes.
    static void ExpectRuns(TSummaryReader& reader, int channel,
                           const std::vector<std::uint16_t>& codes,
                           const std::vector<std::pair<std::int64_t, std::int64_t>>& runs) {
        for (const auto& [first, last] : runs) {
            TCodeStats got;
            ASSERT_TRUE(reader.Stats(channel, first, last, got)) << first << ".." << last;
            const TCodeStats want =
                ScanCodes(codes.data() + first, static_cast<int>(last - first + 1), first);
            ASSERT_EQ(std::tie(got.Min, got.MinAt, got.Max, got.MaxAt, got.Sum, got.Count),
                      std::tie(want.Min, want.MinAt, want.Max, want.MaxAt, want.Sum, want.Count))
                << first << ".." << last << " ch " << channel;
        }
    }
};

TEST_F(RecordSummaryTest, AnyRunGivesWhatItsCodesGive) {
    TRecordSummary summary;
    ASSERT_TRUE(summary.Build(source_));
    EXPECT_EQ(summary.Samples(), kScans);
    EXPECT_TRUE(summary.Holds(0) && summary.Holds(2) && summary.Holds(5) &&
                summary.Holds(kSyncChannel));
    EXPECT_FALSE(summary.Holds(1));
    EXPECT_EQ(summary.SyncFirst(), syncFirst_);
    EXPECT_EQ(summary.Count(kSyncChannel), static_cast<std::int64_t>(sync_.size()));
    // Besides the synchronisation bytes, far below the record's 1.5 bytes a sample.
    EXPECT_LT(summary.Bytes() - sync_.size(), static_cast<std::size_t>(kScans * 3 / 10));

    constexpr std::int64_t b = TRecordSummary::kBlock, n = kScans;
    struct Run {
        const char* what;
        std::int64_t first, last;
    };
    const Run runs[] = {
        {"one sample", 1000, 1000},
        {"inside a block", 3 * b + 5, 4 * b - 2},
        {"across one block edge", 3 * b + 5, 4 * b + 7},
        {"one whole block", 7 * b, 8 * b - 1},
        {"whole blocks and both ends", 5 * b - 1, 40 * b},
        {"up the levels", 17, (std::int64_t{1} << 19) + 12345},
        {"a top block exactly", 0, (std::int64_t{1} << 20) - 1},
        {"the whole record", 0, n - 1},
        {"to the record's short last block", n - 3 * b - 100, n - 1},
        {"the short last block alone", n - 154, n - 1},
        {"over a second top block's start", (std::int64_t{1} << 20) - 5000,
         (std::int64_t{1} << 20) + 9000},
    };
    TSummaryReader reader(summary);
    reader.Begin(source_);
    for (const int c : {5, 0, 2}) {
        std::vector<std::pair<std::int64_t, std::int64_t>> list;
        for (const Run& r : runs) list.emplace_back(r.first, r.last);
        ExpectRuns(reader, c, codes_[static_cast<std::size_t>(c)], list);
    }
    // The synchronisation bytes alike, counted from the first.
    const auto m = static_cast<std::int64_t>(sync_.size());
    ExpectRuns(reader, kSyncChannel, sync_,
               {{0, m - 1},
                {1000, 1000},
                {3 * b + 5, 4 * b - 2},
                {5 * b - 1, 40 * b},
                {17, m / 2},
                {m / 3 + 1, m - 1}});

    // Columns side by side read in order, as a view reads them.
    std::mt19937_64 rng(5);
    reader.Begin(source_);
    for (const int c : {5, 0, 2, kSyncChannel}) {
        const auto& codes = c == kSyncChannel ? sync_ : codes_[static_cast<std::size_t>(c)];
        const auto count = static_cast<std::int64_t>(codes.size());
        std::vector<std::pair<std::int64_t, std::int64_t>> columns;
        for (std::int64_t a = 300; a < count;) {
            const std::int64_t e = std::min(count - 1, a + static_cast<std::int64_t>(rng() % 3000));
            columns.emplace_back(a, e);
            a = e + 1;
        }
        ExpectRuns(reader, c, codes, columns);
    }
}

// Runs told from the summary alone have the extremes of their codes where those first
// occur, their count, and a range that holds their sum; the others are left to the codes.
// The codes are few, so a run's ends often hold its extremes again.
TEST_F(RecordSummaryTest, ExtremesToldFromTheSummaryAloneAreTheCodes) {
    TRecordSummary summary;
    ASSERT_TRUE(summary.Build(source_));
    TSummaryReader reader(summary);
    reader.Begin(source_);
    std::mt19937_64 rng(11);
    for (const int c : {5, 0, 2}) {
        const auto& codes = codes_[static_cast<std::size_t>(c)];
        int told = 0, left = 0;
        for (std::int64_t a = 100; a < kScans;) {
            const std::int64_t e =
                std::min(kScans - 1, a + 200 + static_cast<std::int64_t>(rng() % 4000));
            TCodeStats got;
            std::int64_t lo = -1, hi = -1;
            if (reader.Extremes(c, a, e, got, lo, hi)) {
                ++told;
                const TCodeStats want = ScanCodes(codes.data() + a, static_cast<int>(e - a + 1), a);
                ASSERT_EQ(std::tie(got.Min, got.MinAt, got.Max, got.MaxAt, got.Count),
                          std::tie(want.Min, want.MinAt, want.Max, want.MaxAt, want.Count))
                    << a << ".." << e << " ch " << c;
                EXPECT_LE(lo, want.Sum) << a << ".." << e;
                EXPECT_GE(hi, want.Sum) << a << ".." << e;
                EXPECT_EQ(got.Sum, lo);
            } else {
                ++left;
            }
            a = e + 1;
        }
        EXPECT_GT(told, 20) << c;
        EXPECT_GT(left, 20) << c;
    }
    TCodeStats st;
    std::int64_t lo = 0, hi = 0;
    EXPECT_FALSE(reader.Extremes(kSyncChannel, 0, 5000, st, lo, hi));
    EXPECT_FALSE(reader.Extremes(0, 1000, 1100, st, lo, hi)) << "no whole block";
}

// The scan of a run of codes against one plain pass, at lengths around the widths it
// works in, with the extremes first, last, recurring, and words beyond 12 bits.
TEST(ScanCodes, GivesWhatAPlainPassGives) {
    std::mt19937 rng(5);
    struct Pattern {
        const char* what;
        std::uint16_t (*code)(int i, std::mt19937& rng);
    };
    const Pattern patterns[] = {
        {"rising", [](int i, std::mt19937&) { return static_cast<std::uint16_t>(i & 0xFFF); }},
        {"falling",
         [](int i, std::mt19937&) { return static_cast<std::uint16_t>(4095 - (i & 0xFFF)); }},
        {"flat", [](int, std::mt19937&) { return std::uint16_t{1234}; }},
        {"few codes",
         [](int, std::mt19937& r) { return static_cast<std::uint16_t>(2000 + r() % 3); }},
        {"whole words", [](int, std::mt19937& r) { return static_cast<std::uint16_t>(r()); }},
        {"about the top bit",
         [](int i, std::mt19937&) { return static_cast<std::uint16_t>(0x7FFE + i % 5); }},
    };
    for (const Pattern& p : patterns)
        for (const int n : {1, 7, 8, 9, 15, 16, 17, 31, 33, 255, 256, 257, 40000}) {
            std::vector<std::uint16_t> c(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) c[static_cast<std::size_t>(i)] = p.code(i, rng);
            for (const int at : {0, n - 1, n / 2}) {
                // The extremes of the words placed at one place as well.
                std::vector<std::uint16_t> v = c;
                if (at > 0) {
                    v[static_cast<std::size_t>(at)] = 0;
                    v[static_cast<std::size_t>(n - 1 - at / 2)] = 0xFFFF;
                }
                TCodeStats want;
                want.Min = 0xFFFF;
                for (int i = 0; i < n; ++i) {
                    const std::uint16_t x = v[static_cast<std::size_t>(i)];
                    if (i == 0 || x < want.Min) want.Min = x, want.MinAt = 100 + i;
                    if (i == 0 || x > want.Max) want.Max = x, want.MaxAt = 100 + i;
                    want.Sum += x;
                }
                want.Count = n;
                const TCodeStats got = ScanCodes(v.data(), n, 100);
                EXPECT_EQ(
                    std::tie(got.Min, got.MinAt, got.Max, got.MaxAt, got.Sum, got.Count),
                    std::tie(want.Min, want.MinAt, want.Max, want.MaxAt, want.Sum, want.Count))
                    << p.what << " n " << n << " at " << at;
            }
        }
}

// A line stands for the unpacking only where it maps the codes one to one and in order.
TEST(CodeLineDirection, RisingFallingOrNeither) {
    struct Case {
        const char* what;
        TCodeLine line;
        int direction;
    };
    const Case cases[] = {
        {"volts", {0.005, -10}, 1},
        {"a falling sensor line", {-0.05, 100}, -1},
        {"no gain", {0, 1}, 0},
        {"a gain too small to part the codes", {1e-300, 1}, 0},
        {"not a number", {std::nan(""), 0}, 0},
        {"beyond the doubles", {1e306, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeLineDirection(c.line), c.direction) << c.what;
}

}  // namespace
}  // namespace vx
