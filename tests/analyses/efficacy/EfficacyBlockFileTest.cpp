// The efficacy window's block 176 between the window and the data file: the data file's
// golden block hands over to the window the fields it was written with, the window writes
// that block byte for byte from the same state, and a block the window wrote comes back
// through the codec's writer and reader unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "analyses/efficacy/CyfSettings.h"
#include "oscilloscope/datafile/WindowBlocks.h"
#include "tests/datafile/Codec.h"
#include "tests/datafile/Golden.h"

namespace vx {
namespace {

constexpr auto kSlot = static_cast<std::size_t>(TWindowSlot::Efficacy);
static_assert(kWindowBlocks[kSlot].Size == kCyfBlockSize);
static_assert(kWindowBlocks[kSlot].HandOver == kCyfBlockHandOver);

// What a data file's block hands over to the window's pending record.
std::vector<std::uint8_t> HandedOver(const TWindowBlocks& blocks) {
    TWindowFileTable table;
    TWindowPending pending;
    table[kSlot].RestoreOpt = [] { return true; };
    table[kSlot].Pending = &pending;
    HandOverWindowBlocks(blocks, table);
    EXPECT_TRUE(pending.Flag);
    return pending.Record;
}

// The state of the golden data file's block, field by field as its text writes them.
TCyfBlockState GoldenState() {
    TCyfBlockState s;
    s.Buttons = {};
    s.Buttons.SeriesPoint = true;
    s.Buttons.SeriesZeroLine = true;
    s.Buttons.SeriesBold = false;
    s.Buttons.CsPanel = true;
    s.Buttons.AutoScale = true;
    s.Buttons.SeriesSynchro = false;
    s.Buttons.AxisLabel = true;
    s.Buttons.BarValue = false;
    s.Buttons.CalcSelect = true;
    s.Buttons.MarkerCycle = false;
    s.Controls.Order = "1-2";
    s.Controls.SparkAngle = 5;
    s.Controls.ChCps = 1;
    s.Controls.ChTrigger = 2;
    s.Controls.CylinderTrigger = 1;
    s.SelectionStart = 0.1;
    s.SelectionEnd = 0.9;
    s.Marker1 = 0.2;
    s.Marker2 = 0.8;
    return s;
}

void ExpectFields(const TCyfBlockFields& f, const TCyfBlockState& s) {
    EXPECT_EQ(f.Buttons.SeriesPoint, s.Buttons.SeriesPoint);
    EXPECT_EQ(f.Buttons.SeriesZeroLine, s.Buttons.SeriesZeroLine);
    EXPECT_EQ(f.Buttons.SeriesBold, s.Buttons.SeriesBold);
    EXPECT_EQ(f.Buttons.CsPanel, s.Buttons.CsPanel);
    EXPECT_EQ(f.Buttons.AutoScale, s.Buttons.AutoScale);
    EXPECT_EQ(f.Buttons.SeriesSynchro, s.Buttons.SeriesSynchro);
    EXPECT_EQ(f.Buttons.AxisLabel, s.Buttons.AxisLabel);
    EXPECT_EQ(f.Buttons.BarValue, s.Buttons.BarValue);
    EXPECT_EQ(f.Buttons.CalcSelect, s.Buttons.CalcSelect);
    EXPECT_EQ(f.Buttons.MarkerCycle, s.Buttons.MarkerCycle);
    EXPECT_EQ(f.Checked, s.Checked);
    EXPECT_EQ(f.Order, s.Controls.Order);
    EXPECT_EQ(f.SparkAngle, s.Controls.SparkAngle);
    EXPECT_EQ(f.ChCps, s.Controls.ChCps);
    EXPECT_EQ(f.ChTrigger, s.Controls.ChTrigger);
    EXPECT_EQ(f.CylinderTrigger, s.Controls.CylinderTrigger);
    // NaN (none) comes back as NaN.
    const std::pair<double, double> values[] = {{f.SelectionStart, s.SelectionStart},
                                                {f.SelectionEnd, s.SelectionEnd},
                                                {f.Marker1, s.Marker1},
                                                {f.Marker2, s.Marker2}};
    for (const auto& [got, want] : values) {
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(got, want);
    }
}

TEST(CyfBlockInFile, TheGoldenFilesBlockIsTheOneTheWindowWritesAndReads) {
    const auto file = test::LoadGolden("record.golden");
    TDataFileContent c;
    ASSERT_TRUE(test::ReadBytes(file, c));
    ASSERT_TRUE(c.Windows[kSlot]);
    // The window writes the file's block byte for byte from the state it was made with...
    EXPECT_EQ(EncodeCyfBlock(GoldenState()), c.Windows[kSlot]->Record);
    // ...and reads that state back from what the file hands over.
    const std::vector<std::uint8_t> handed = HandedOver(c.Windows);
    ASSERT_EQ(handed.size(), kCyfBlockHandOver);
    const auto f = DecodeCyfBlock(handed);
    ASSERT_TRUE(f);
    ExpectFields(*f, GoldenState());
}

TEST(CyfBlockInFile, AWrittenBlockComesBackThroughTheFile) {
    const auto file = test::LoadGolden("record.golden");
    TDataFileContent c;
    ASSERT_TRUE(test::ReadBytes(file, c));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values whose every byte differs from zero, so a byte cut or shifted shows.
    const struct {
        const char* Name;
        double Start, End, M1, M2;
        int Cps, Trigger, Cylinder;
    } cases[] = {
        {"all set", -1.0 / 3, 1e-300, -7.123456789, 12345.678901, 7, 1, 12},
        {"no selection, no markers", nan, nan, nan, nan, 0, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TCyfBlockState s = GoldenState();
        s.Checked = {true, false, true, false, false, true, false, false, false, false, true, true};
        s.Controls.Order = "1-5-3-6-2-4";
        s.Controls.SparkAngle = -12.75;
        s.Controls.ChCps = k.Cps;
        s.Controls.ChTrigger = k.Trigger;
        s.Controls.CylinderTrigger = k.Cylinder;
        s.Buttons.MarkerCycle = true;
        s.SelectionStart = k.Start;
        s.SelectionEnd = k.End;
        s.Marker1 = k.M1;
        s.Marker2 = k.M2;
        TWindowFileTable writer;
        writer[kSlot].Exists = [] { return true; };
        writer[kSlot].HasResults = [] { return true; };
        writer[kSlot].Record = [&s] { return TWindowBlock{EncodeCyfBlock(s), {}}; };
        c.Windows = GatherWindowBlocks(writer, c.Header);
        const auto out = test::WriteBytes(c, file);
        TDataFileContent again;
        ASSERT_TRUE(test::ReadBytes(out, again));
        ASSERT_TRUE(again.Windows[kSlot]);
        EXPECT_EQ(again.Windows[kSlot]->Record, EncodeCyfBlock(s));
        const auto f = DecodeCyfBlock(HandedOver(again.Windows));
        ASSERT_TRUE(f);
        ExpectFields(*f, s);
    }
}

}  // namespace
}  // namespace vx
