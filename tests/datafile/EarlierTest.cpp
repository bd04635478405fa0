// Files of the earlier generation map onto the current records when read.
#include <gtest/gtest.h>

#include <cstring>

#include "Codec.h"
#include "Golden.h"
#include "oscilloscope/datafile/EarlierBlocks.h"

namespace vx {
namespace {

using test::LoadGolden;
using test::ReadBytes;

// The read is asserted with its reason as the message, so a refused file ends the test here
// instead of failing on every field of a half-filled c.
TEST(EarlierRecord, ViewChannelsSensorsRulerAndHeaderMapped) {
    const auto file = LoadGolden("earlier_record.golden");
    TDataFileContent c;
    const TReadResult r = ReadBytes(file, c);
    ASSERT_TRUE(r) << r.Reason;
    EXPECT_EQ(c.Generation, TGeneration::Earlier);

    EXPECT_EQ(c.View.DataEnd, 2);
    EXPECT_EQ(c.View.RunTime, 40000.25);
    EXPECT_EQ(c.View.TriggerOn, 1);
    EXPECT_EQ(c.View.TriggerCh, 3);  // from 68, not the unused 67
    EXPECT_EQ(c.View.TriggerLevel, 0.75);
    EXPECT_EQ(c.View.PreTriggerTime, 0.01);  // from 88

    // An assert, because the lines below index Views up to 2, and an expectation would carry on
    // past the end of a shorter vector.
    ASSERT_EQ(c.Channels.Views.size(), 3u);
    EXPECT_EQ(c.Channels.OnOff[8], 1);
    EXPECT_EQ(c.Channels.Views[0].Caption, "Six");
    EXPECT_EQ(c.Channels.Views[0].InputFlags, 0);
    const TChannelView& ch8 = c.Channels.Views[1];
    // 0x83 is 0x80 from the earlier bit 0x08 joined with 0x03 from the earlier bit 0x10, as in the
    // ch8_both row of the flag table below.
    EXPECT_EQ(ch8.InputFlags, 0x83);
    EXPECT_EQ(ch8.ImpLevel, 6);
    EXPECT_EQ(ch8.StartPosition, 1.5);
    EXPECT_EQ(ch8.SeriesWidth, 3);
    EXPECT_EQ(ch8.Color, 65280);
    EXPECT_EQ(ch8.SignalOptions, 9);
    EXPECT_EQ(ch8.CaptionBox.Left, 0.125);
    EXPECT_EQ(ch8.CaptionBox.SnapToRect, 1);
    EXPECT_EQ(c.Channels.Views[2].InputFlags, 4 | 8);

    ASSERT_EQ(c.Sensors.size(), 1u);
    EXPECT_EQ(c.Sensors[0].Unit, "kPa");

    const TRulerRecord& ru = c.Ruler.Record;
    EXPECT_EQ(ru.Visible, 1);
    EXPECT_EQ(ru.EndPosition, 0.9);
    EXPECT_EQ(ru.Maximum, 720);
    // Twelve groups of four angles, 48 in all. Only the first and last of each group are compared,
    // so cylinder 11 is checked at indices 44 and 47.
    for (int cyl = 0; cyl < 12; ++cyl) {
        EXPECT_EQ(ru.ValveAngles[cyl * 4 + 0], -10);
        EXPECT_EQ(ru.ValveAngles[cyl * 4 + 3], -150);
    }
    EXPECT_EQ(ru.VisibleMarkerBox, 1);
    EXPECT_EQ(ru.ValveTimeVisible, 0);
    EXPECT_EQ(ru.ValveTimeArrow, 1);
    // This one is looked up in OldRuler, which the reader fills beside the current ruler record.
    EXPECT_EQ(c.OldRuler.ValveTimeIcon, 1);
    EXPECT_EQ(ru.MarkerBoxAlign, 2);
    EXPECT_EQ(ru.RulerBox.Top, 0.25);
    EXPECT_EQ(ru.MarkerBox.Left, 0.7);
    EXPECT_EQ(ru.MarkerBox.SnapToChartRect, 1);

    EXPECT_EQ(c.OldFrameHeader.Rate, 10000);
    EXPECT_EQ(c.OldFrameHeader.RecordLength, 8u);
    // The expected header comes from the same conversion, run on the old header the reader kept.
    // This proves that the reader applied it, not that the conversion itself is right.
    TAdcPrm expected;
    ConvertOldHeaderA(c.OldFrameHeader, expected);
    EXPECT_EQ(c.Header, expected);
    EXPECT_EQ(c.Samples.Length, 16u);  // the size the header's u32 at 41 gives
    // With a length of 16 this puts the samples at the very end of the file, with nothing after
    // them.
    EXPECT_EQ(c.Samples.Offset, file.size() - 16);
}

TEST(EarlierRecorder, VersionZeroClearsMarkerPairs) {
    const auto file = LoadGolden("earlier_recorder.golden");
    TDataFileContent c;
    const TReadResult r = ReadBytes(file, c);
    ASSERT_TRUE(r) << r.Reason;
    EXPECT_EQ(c.Kind, TSignalMode::Recorder);
    EXPECT_EQ(c.View.PreTriggerTime, 0.5);
    EXPECT_EQ(c.Channels.Views[0].InputFlags, 2);  // bit 0 set, no "-" in the text
    EXPECT_FALSE(c.OldRecorderHeader.HasMarkerPairs());
    // The phase and the period are still delivered although the pairs are reported as absent.
    EXPECT_EQ(c.OldRecorderHeader.MarkerPhase(), 1);
    EXPECT_EQ(c.OldRecorderHeader.MarkerPeriod, 3);
    EXPECT_EQ(c.OldRecorderHeader.StreamBytes, 12u);
    EXPECT_EQ(c.Samples.Length, 12u);

    // Version 1 keeps the bit.
    auto v1 = file;
    const std::size_t hdr = 8 + 8 + 104 + 8 + 272;  // block 98's header
    // The offset adds up to 400 by hand. If the golden file's layout changes, the test stops here
    // rather than patching some other byte.
    ASSERT_EQ(v1[hdr], 98);
    v1[hdr + 2] = 1;
    // c still holds the first read, so this also shows that a second read replaces the cleared
    // bit.
    ASSERT_TRUE(ReadBytes(v1, c));
    EXPECT_TRUE(c.OldRecorderHeader.HasMarkerPairs());
}

TEST(EarlierFrames, FramesCarryLongerHeaders) {
    const auto file = LoadGolden("earlier_frames.golden");
    TDataFileContent c;
    const TReadResult r = ReadBytes(file, c);
    ASSERT_TRUE(r) << r.Reason;
    // Ends are running totals: the first frame covers bytes 0 to 315, the second the 385 bytes up
    // to 700, which is also the length of the samples.
    EXPECT_EQ(c.Frames.Ends, (std::vector<std::uint32_t>{315, 700}));
    EXPECT_EQ(c.Samples.Length, 700u);

    // A frame shorter than the earlier header does not hold.
    auto bad = file;
    // Comes to 155, the low byte of the first frame's end. 315 is 0x013B, so writing 0x3A there
    // gives 314; as 315 is accepted above, this probes the limit exactly.
    const std::size_t ends = 8 + 8 + 104 + 8 + 11 + 8 + 8;
    bad[ends] = 0x3A;  // 314
    EXPECT_EQ(ReadBytes(bad, c).Verdict, TReadVerdict::Damaged);
}

// Content read from an earlier file is refused by the writer. Both signs are checked: no bytes
// come out and the result converts to false.
TEST(EarlierFiles, AreNotWritten) {
    const auto file = LoadGolden("earlier_record.golden");
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(file, c));
    TWriteResult w;
    EXPECT_TRUE(test::WriteBytes(c, file, &w).empty());
    EXPECT_FALSE(w);
}

// One row of the remapping table. The index counts from 0, so 7 is channel 8. The name becomes
// part of the test's name, so it must be unique and made of letters, digits and underscores.
struct FlagCase {
    const char* name;
    std::uint8_t index;
    std::uint8_t flags;
    const char* text;  // at 76
    std::uint8_t expected;
};

class EarlierFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(EarlierFlags, RemapByChannel) {
    const FlagCase& fc = GetParam();
    std::uint8_t rec[kEarlierChannelViewSize] = {};
    rec[0] = fc.index;
    rec[74] = fc.flags;
    // The text is stored with its length at 76 and its characters from 77, without a terminator.
    rec[76] = static_cast<std::uint8_t>(std::strlen(fc.text));
    std::memcpy(rec + 77, fc.text, std::strlen(fc.text));
    EXPECT_EQ(MapEarlierInputFlags(rec), fc.expected);
    // Left unset on purpose of the check below: byte 74 has to be written by the mapping itself.
    std::uint8_t mapped[kChannelViewSize];
    MapEarlierChannelView(rec, mapped);
    EXPECT_EQ(mapped[74], fc.expected);
}

// At index 7 only bits 0x08 and 0x10 count, hence 0xE7, all the others, gives 0. At index 8 a
// clear bit 0x01 gives 1 whatever the text; a set one gives 2, or 4 when the text has a "-"
// anywhere. Bit 0x02 adds 8, so 0x03 with "a-b" gives 4 + 8 = 0x0C.
INSTANTIATE_TEST_SUITE_P(Table, EarlierFlags,
                         ::testing::Values(FlagCase{"ch8_none", 7, 0x00, "", 0x00},
                                           FlagCase{"ch8_differential", 7, 0x08, "", 0x80},
                                           FlagCase{"ch8_amplifier", 7, 0x10, "", 0x03},
                                           FlagCase{"ch8_both", 7, 0x18, "", 0x83},
                                           FlagCase{"ch8_other_bits_dropped", 7, 0xE7, "", 0x00},
                                           FlagCase{"ch6_not_carried", 5, 0x18, "", 0x00},
                                           FlagCase{"ch1_not_carried", 0, 0xFF, "", 0x00},
                                           FlagCase{"sync_threshold", 8, 0x00, "-", 0x01},
                                           FlagCase{"sync_threshold_auto", 8, 0x02, "", 0x09},
                                           FlagCase{"sync_positive", 8, 0x01, "+10", 0x02},
                                           FlagCase{"sync_negative", 8, 0x01, "-10", 0x04},
                                           FlagCase{"sync_negative_auto", 8, 0x03, "a-b", 0x0C}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
