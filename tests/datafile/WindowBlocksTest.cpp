// Which window blocks a file gets, and how a read block reaches its window.
#include <gtest/gtest.h>

#include <numeric>

#include "Codec.h"
#include "Golden.h"
#include "oscilloscope/datafile/WindowBlocks.h"

namespace vx {
namespace {

// Slot numbers shared by kWindowBlocks, the hook table and the block array. They have to follow
// the order of kWindowBlocks.
constexpr std::size_t kSec = 0, kCyf = 1, kCmp = 2, kSpa = 3, kPwr = 4;

// Stands in for one window. The defaults describe a window that exists, has results and allows
// restoring, so a test changes just the condition it is about. The member applied counts the Apply
// calls, and fill is the value given to all bytes of the record it hands out.
struct FakeWindow {
    bool exists = true;
    bool results = true;
    bool restore = true;
    std::optional<TAdcPrm> analysed;
    TWindowPending pending;
    int applied = 0;
    std::uint8_t fill = 0;
};

// Builds a hook table over the fake windows. The hooks hold pointers into w, so w must outlive the
// table, and changes made to w after this call are still seen by the hooks.
TWindowFileTable Hooks(std::array<FakeWindow, kWindowSlots>& w) {
    TWindowFileTable t;
    for (std::size_t i = 0; i < kWindowSlots; ++i) {
        FakeWindow* f = &w[i];
        t[i].Exists = [f] { return f->exists; };
        t[i].HasResults = [f] { return f->results; };
        // The other slots keep an empty hook, which tells GatherWindowBlocks to write them without
        // comparing headers.
        if (i == kSec) t[i].AnalysedHeader = [f] { return f->analysed; };
        t[i].Record = [f, i] {
            TWindowBlock b;
            b.Record.assign(kWindowBlocks[i].Size, f->fill);
            // Only the spectrum slot has points. Two of them let the tests tell a real count from
            // zero.
            if (i == kSpa) b.Points.assign(2, TSpectrumPoint{});
            return b;
        };
        t[i].RestoreOpt = [f] { return f->restore; };
        t[i].Pending = &f->pending;
        t[i].Apply = [f] { ++f->applied; };
    }
    return t;
}

// Makes signal headers that differ in their rate alone, so Frame(1000) and Frame(2000) stand for
// two different signals.
TAdcPrm Frame(double rate) {
    TAdcPrm h;
    h.Rate = rate;
    h.ChannelsOn = 1;
    return h;
}

// A block is written if its window exists and has results. The spectrum slot is written even
// without results, and a slot with a header hook also needs a header equal to that of the signal
// being saved.
TEST(GatherWindowBlocks, WhoWritesABlock) {
    struct Case {
        const char* name;
        void (*setup)(std::array<FakeWindow, kWindowSlots>&);
        std::array<bool, kWindowSlots> written;
    };
    const Case cases[] = {
        {"all_with_results", [](auto&) {}, {true, true, true, true, true}},
        {"no_results_spectrum_still",
         [](auto& w) {
             for (auto& f : w) f.results = false;
         },
         {false, false, false, true, false}},
        {"none_exist",
         [](auto& w) {
             for (auto& f : w) f.exists = false;
         },
         {false, false, false, false, false}},
        {"secondary_of_another_signal",
         [](auto& w) { w[kSec].analysed = Frame(2000); },
         {false, true, true, true, true}},
        {"secondary_without_header",
         [](auto& w) { w[kSec].analysed.reset(); },
         {false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        std::array<FakeWindow, kWindowSlots> w;
        // The matching header is set before the case's own setup, which may then replace or remove
        // it.
        w[kSec].analysed = Frame(1000);
        c.setup(w);
        const TWindowBlocks blocks = GatherWindowBlocks(Hooks(w), Frame(1000));
        for (std::size_t i = 0; i < kWindowSlots; ++i)
            EXPECT_EQ(blocks[i].has_value(), c.written[i]) << c.name << " slot " << i;
    }
}

// Saving b must drop the block and saving a must keep it, which shows that the sign bit of one
// zero is enough to make two headers differ.
TEST(GatherWindowBlocks, SecondaryHeaderComparedByteForByte) {
    std::array<FakeWindow, kWindowSlots> w;
    TAdcPrm a = Frame(1000), b = Frame(1000);
    a.Offset[0] = 0.0;
    b.Offset[0] = -0.0;  // equal as numbers, not as bytes
    w[kSec].analysed = a;
    EXPECT_FALSE(GatherWindowBlocks(Hooks(w), b)[kSec]);
    EXPECT_TRUE(GatherWindowBlocks(Hooks(w), a)[kSec]);
}

// Gives a second slot the header hook to show that the comparison follows from the hook being set
// and not from the slot number. The slot without a hook is written in all three cases.
TEST(GatherWindowBlocks, EverySlotWithAHeaderHookIsCompared) {
    const struct {
        const char* name;
        std::optional<TAdcPrm> analysed;
        bool written;
    } cases[] = {{"same_signal", Frame(1000), true},
                 {"after_a_new_recording", Frame(2000), false},
                 {"no_header", std::nullopt, false}};
    for (const auto& c : cases) {
        std::array<FakeWindow, kWindowSlots> w;
        w[kSec].analysed = Frame(1000);
        TWindowFileTable t = Hooks(w);
        t[kCmp].AnalysedHeader = [&c] { return c.analysed; };
        const TWindowBlocks blocks = GatherWindowBlocks(t, Frame(1000));
        EXPECT_EQ(blocks[kCmp].has_value(), c.written) << c.name;
        EXPECT_TRUE(blocks[kCyf].has_value()) << c.name << ": a slot without the hook";
    }
}

// A window gets the leading HandOver bytes of its record, the flag is set, and Apply is called if
// the window exists. For a missing window the record still waits in Pending.
TEST(HandOverWindowBlocks, CopiesLeadingBytesSetsFlagAndApplies) {
    std::array<FakeWindow, kWindowSlots> w;
    w[kPwr].exists = false;  // applies its pending record later itself
    TWindowBlocks blocks;
    for (std::size_t i = 0; i < kWindowSlots; ++i) {
        TWindowBlock b;
        b.Record.resize(kWindowBlocks[i].Size);
        // Byte k holds k + 1, so the last byte handed over equals the number of bytes: with 97
        // bytes, byte 96 holds 97. Values wrap past 255, hence the cast in the check below.
        std::iota(b.Record.begin(), b.Record.end(), std::uint8_t{1});
        if (i == kSpa) {
            b.Points.resize(2);
            // Starting at 100 tells the second point from the zeroed first one. Its last byte
            // handed over is 100 plus the hand-over size minus 1.
            std::iota(b.Points[1].begin(), b.Points[1].end(), std::uint8_t{100});
        }
        blocks[i] = b;
    }
    auto table = Hooks(w);
    HandOverWindowBlocks(blocks, table);
    for (std::size_t i = 0; i < kWindowSlots; ++i) {
        const TWindowPending& p = w[i].pending;
        EXPECT_TRUE(p.Flag) << i;
        ASSERT_EQ(p.Record.size(), kWindowBlocks[i].HandOver) << i;
        EXPECT_EQ(p.Record.back(), static_cast<std::uint8_t>(kWindowBlocks[i].HandOver)) << i;
        EXPECT_EQ(w[i].applied, i == kPwr ? 0 : 1) << i;
    }
    const TWindowPending& spa = w[kSpa].pending;
    ASSERT_EQ(spa.Points.size(), 2u);
    EXPECT_EQ(spa.Points[1].front(), 100);
    EXPECT_EQ(spa.Points[1].back(), 100 + kSpectrumPointHandOver - 1);
}

TEST(HandOverWindowBlocks, RestoreOptOffChangesNothing) {
    std::array<FakeWindow, kWindowSlots> w;
    for (auto& f : w) f.restore = false;
    // An older pending record has to survive, so the option must be looked at before anything in
    // Pending is replaced.
    w[kCmp].pending.Record = {7, 7};
    TWindowBlocks blocks;
    for (std::size_t i = 0; i < kWindowSlots; ++i)
        blocks[i] = TWindowBlock{std::vector<std::uint8_t>(kWindowBlocks[i].Size, 1), {}};
    auto table = Hooks(w);
    HandOverWindowBlocks(blocks, table);
    for (const FakeWindow& f : w) {
        EXPECT_FALSE(f.pending.Flag);
        EXPECT_EQ(f.applied, 0);
    }
    EXPECT_EQ(w[kCmp].pending.Record, (std::vector<std::uint8_t>{7, 7}));
}

TEST(HandOverWindowBlocks, SpectrumWithoutPointsGivesEmptyList) {
    const auto file = test::LoadGolden("record.golden");
    TDataFileContent c;
    ASSERT_TRUE(test::ReadBytes(file, c));
    std::array<FakeWindow, kWindowSlots> w;
    // Three stale points are put in first. The list can come out empty only if the hand-over
    // replaces it even when the block has no points.
    w[kSpa].pending.Points.resize(3);
    auto table = Hooks(w);
    HandOverWindowBlocks(c.Windows, table);
    EXPECT_TRUE(w[kSpa].pending.Flag);
    EXPECT_TRUE(w[kSpa].pending.Points.empty());
    // The efficacy block's byte 96 is reserved and hands over as zero.
    EXPECT_EQ(w[kCyf].pending.Record.size(), 97u);
    EXPECT_EQ(w[kCyf].pending.Record[96], 0);
}

// Takes gathered blocks through the writer and back through the reader, to check their order in
// the file and what the writer changes in the records.
TEST(WindowBlocksInFile, GatheredBlocksWriteInTagOrderAroundTheNotes) {
    const auto file = test::LoadGolden("record.golden");
    TDataFileContent c;
    ASSERT_TRUE(test::ReadBytes(file, c));
    std::array<FakeWindow, kWindowSlots> w;
    // Fills slot i with i + 1, so no record starts out with a zero byte. A zero read back was
    // therefore put there by the writer.
    for (std::size_t i = 0; i < kWindowSlots; ++i) w[i].fill = static_cast<std::uint8_t>(i + 1);
    // The secondary slot needs the header of the signal being saved, or its block would be left
    // out of the order checked below.
    w[kSec].analysed = c.Header;
    c.Windows = GatherWindowBlocks(Hooks(w), c.Header);
    const auto out = test::WriteBytes(c, file);
    TDataFileContent again;
    ASSERT_TRUE(test::ReadBytes(out, again));
    // Seven tags come before this group and two after it. The six between are the five window
    // blocks and the notes.
    const std::vector<std::int16_t> order(again.Tags.begin() + 7, again.Tags.end() - 2);
    EXPECT_EQ(order, (std::vector<std::int16_t>{144, 160, 176, 192, 208, 224}));
    ASSERT_TRUE(again.Windows[kSpa]);
    EXPECT_EQ(again.Windows[kSpa]->Points.size(), 2u);
    // q is set from the points, whatever the window left at 92.
    EXPECT_EQ(again.Windows[kSpa]->Record[kSpectrumCountOffset], 2);
    // What the window left in reserved bytes is written as zero.
    EXPECT_EQ(again.Windows[kPwr]->Record[24], 5);
    EXPECT_EQ(again.Windows[kPwr]->Record[25], 0);
    EXPECT_EQ(again.Windows[kPwr]->Record[88], 0);
    EXPECT_EQ(again.Windows[kSec]->Record[31], 0);
    EXPECT_EQ(again.Windows[kSec]->Record[32], 1);
    EXPECT_EQ(again.Windows[kSpa]->Record[27], 4);
    EXPECT_EQ(again.Windows[kSpa]->Record[28], 0);
}

}  // namespace
}  // namespace vx
