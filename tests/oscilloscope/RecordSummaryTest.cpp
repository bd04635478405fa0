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
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
    }

    test::TempDir dir_;
    TAdcPrm h_;
    int fd_ = -1;
    TSignalSource source_;
    std::array<std::vector<std::uint16_t>, kAnalogChannels> codes_;
};

TEST_F(RecordSummaryTest, AnyRunGivesWhatItsCodesGive) {
    TRecordSummary summary;
    ASSERT_TRUE(summary.Build(source_));
    EXPECT_EQ(summary.Samples(), kScans);
    EXPECT_TRUE(summary.Holds(0) && summary.Holds(2) && summary.Holds(5));
    EXPECT_FALSE(summary.Holds(1));
    // Far below the record's 1.5 bytes a sample.
    EXPECT_LT(summary.Bytes(), static_cast<std::size_t>(kScans * 3 / 10));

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
        {"over a second top block's start", (std::int64_t{1} << 20) - 5000, (std::int64_t{1} << 20) + 9000},
    };
    TSummaryReader reader(summary);
    for (const int c : {5, 0, 2}) {
        reader.Begin(source_);
        for (const Run& r : runs) {
            TCodeStats got;
            ASSERT_TRUE(reader.Stats(c, r.first, r.last, got)) << r.what;
            const auto& codes = codes_[static_cast<std::size_t>(c)];
            const TCodeStats want = ScanCodes(codes.data() + r.first, static_cast<int>(r.last - r.first + 1), r.first);
            EXPECT_EQ(got.Min, want.Min) << r.what << " ch " << c;
            EXPECT_EQ(got.MinAt, want.MinAt) << r.what << " ch " << c;
            EXPECT_EQ(got.Max, want.Max) << r.what << " ch " << c;
            EXPECT_EQ(got.MaxAt, want.MaxAt) << r.what << " ch " << c;
            EXPECT_EQ(got.Sum, want.Sum) << r.what << " ch " << c;
            EXPECT_EQ(got.Count, want.Count) << r.what << " ch " << c;
        }
    }
    // Columns side by side read in order, as a view reads them.
    std::mt19937_64 rng(5);
    reader.Begin(source_);
    for (std::int64_t a = 300; a < n;) {
        const std::int64_t e = std::min(n - 1, a + static_cast<std::int64_t>(rng() % 3000));
        for (const int c : {5, 0, 2}) {
            TCodeStats got;
            ASSERT_TRUE(reader.Stats(c, a, e, got));
            const TCodeStats want =
                ScanCodes(codes_[static_cast<std::size_t>(c)].data() + a, static_cast<int>(e - a + 1), a);
            ASSERT_EQ(std::tie(got.Min, got.MinAt, got.Max, got.MaxAt, got.Sum),
                      std::tie(want.Min, want.MinAt, want.Max, want.MaxAt, want.Sum))
                << a << ".." << e << " ch " << c;
        }
        a = e + 1;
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
