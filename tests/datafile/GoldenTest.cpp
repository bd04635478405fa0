// Golden files of the current generation: every block decodes to the fields written by
// hand at their offsets, and writes back byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "Blocks.h"
#include "Codec.h"
#include "Golden.h"

namespace vx {
namespace {

using test::LoadGolden;
using test::ReadBytes;
using test::WriteBytes;

// The parameter is the golden file's name, passed to LoadGolden.
class GoldenRoundTrip : public ::testing::TestWithParam<const char*> {};

// Reads a file into its content, writes that content and compares the result with the input. A
// field the reader drops or the writer moves shows up as a differing byte, even if no other test
// names the field.
TEST_P(GoldenRoundTrip, ReadsAndWritesBackByteForByte) {
    const auto file = LoadGolden(GetParam());
    TDataFileContent c;
    const TReadResult r = ReadBytes(file, c);
    ASSERT_TRUE(r) << r.Reason;
    TWriteResult w;
    // The content records where the samples lie, not the samples themselves, so the writer needs
    // the original bytes to copy them from.
    const auto again = WriteBytes(c, file, &w);
    ASSERT_TRUE(w) << w.Reason;
    ASSERT_EQ(again.size(), file.size());
    // Name the first block that differs, then compare the bytes.
    const auto a = test::SplitBlocks(file), b = test::SplitBlocks(again);
    // The loop indexes both lists by the length of the first, so a differing count has to stop the
    // test here.
    ASSERT_EQ(a.Blocks.size(), b.Blocks.size());
    for (std::size_t i = 0; i < a.Blocks.size(); ++i) {
        EXPECT_EQ(a.Blocks[i].Tag, b.Blocks[i].Tag);
        EXPECT_EQ(a.Blocks[i].Version, b.Blocks[i].Version) << "tag " << a.Blocks[i].Tag;
        EXPECT_EQ(a.Blocks[i].Payload, b.Blocks[i].Payload) << "tag " << a.Blocks[i].Tag;
    }
    // Catches what the block loop does not look at, such as the magic.
    EXPECT_EQ(again, file);
}

// view_v0.golden is not in the list: a version 0 view is written back as version 1, so its bytes
// are not meant to match.
INSTANTIATE_TEST_SUITE_P(Kinds, GoldenRoundTrip,
                         ::testing::Values("record.golden", "frames.golden", "recorder.golden"));

// Checks the decoded fields against the values in record.golden. Doubles are compared exactly,
// even 0.05: the number in the text and the literal here round to the same double, and the file
// carries its eight bytes unchanged.
TEST(GoldenRecord, ViewChannelsAndSensors) {
    const auto file = LoadGolden("record.golden");
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(file, c));
    EXPECT_EQ(c.Generation, TGeneration::Current);
    EXPECT_EQ(c.Kind, TSignalMode::Osc);
    const TViewBlock& v = c.View;
    EXPECT_EQ(v.DataStart, -0.5);
    EXPECT_EQ(v.DataEnd, 1.5);
    EXPECT_EQ(v.ViewStartFrac, 0.125);
    EXPECT_EQ(v.TimeBaseIndex, 9);
    EXPECT_EQ(v.RunTime, 46000.5);
    EXPECT_EQ(v.Rate, 100000);
    EXPECT_EQ(v.ViewSamples, 25001);
    EXPECT_EQ(v.PreTriggerSamples, 5000);
    EXPECT_EQ(v.TriggerFalling, 1);
    EXPECT_EQ(v.TriggerCh, 2);
    EXPECT_EQ(v.TriggerLevel, 1.25);
    EXPECT_EQ(v.PreTriggerTime, 0.05);

    // Stops the test if the count is wrong, since views 0 and 1 are indexed below.
    ASSERT_EQ(c.Channels.Views.size(), 2u);
    EXPECT_EQ(c.Channels.ActiveTab, 1);
    EXPECT_EQ(c.Channels.OnOff[8], 1);
    const TChannelView& ch = c.Channels.Views[0];
    EXPECT_EQ(ch.Caption, "Ch A");
    EXPECT_EQ(ch.Range, 20);
    EXPECT_EQ(ch.SensorID, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(ch.EndPosition, 50);
    EXPECT_EQ(ch.Minimum, -10);
    EXPECT_EQ(ch.Scale, 2);
    EXPECT_EQ(ch.VisibleGrid, 1);
    EXPECT_EQ(ch.VisibleFrame, 0);
    EXPECT_EQ(ch.VisibleMarker, 1);
    EXPECT_EQ(ch.SeriesWidth, 2);
    EXPECT_EQ(ch.Color, 255);
    EXPECT_EQ(ch.ImpLevel, 3);
    EXPECT_EQ(ch.SignalOptions, 5);
    EXPECT_EQ(ch.SignalBox.Width, 120);
    EXPECT_EQ(ch.SignalBox.Anchors, 5);
    EXPECT_EQ(ch.SignalBox.SnapToRect, 1);
    EXPECT_EQ(ch.MarkerOptions, 7);
    EXPECT_EQ(ch.MarkerBox.Left, -1);
    EXPECT_EQ(ch.Alignment, 2);
    EXPECT_EQ(ch.CaptionBox.Height, 18);
    EXPECT_EQ(ch.CaptionBox.Anchors, 3);
    EXPECT_EQ(ch.CaptionBox.SnapToPoint, 1);
    // The second view in the list belongs to channel index 8, so a view's place in the list is not
    // its channel number. Code that needs the channel has to use Index.
    EXPECT_EQ(c.Channels.Views[1].Index, 8);
    EXPECT_EQ(c.Channels.Views[1].InputFlags, 9);

    ASSERT_EQ(c.Sensors.size(), 1u);
    const TSensorData& s = c.Sensors[0];
    EXPECT_EQ(s.Name, "Pressure");
    EXPECT_EQ(s.Hint, "in-cylinder");
    EXPECT_FALSE(s.Picture);
    EXPECT_EQ(s.Category, 4);
    EXPECT_EQ(s.MaxOut, 100);
    EXPECT_EQ(s.Prefix, 5);
    EXPECT_EQ(s.Unit, "bar");
    EXPECT_EQ(s.XShift, 0.5);
}

// Goes through the rest of the same file: the ruler and its boxes, the notes, the window blocks,
// the signal header and the place of the samples.
TEST(GoldenRecord, RulerBoxesNotesAndSignal) {
    const auto file = LoadGolden("record.golden");
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(file, c));
    const TRulerRecord& r = c.Ruler.Record;
    EXPECT_EQ(r.EndPosition, 0.75);
    EXPECT_EQ(r.Maximum, 720);
    EXPECT_EQ(r.CylinderOrder, "1-3-4-2");
    // Neighbouring elements 0 and 1 pin the element size and the start of the array, and element
    // 47 shows that the spacing still holds far along it.
    EXPECT_EQ(r.ValveAngles[0], 10);
    EXPECT_EQ(r.ValveAngles[1], 20);
    EXPECT_EQ(r.ValveAngles[47], -5);
    EXPECT_EQ(r.CylinderShown[11], 1);
    EXPECT_EQ(r.ValveEventShown[2], 1);
    EXPECT_EQ(r.ValveTimeCylinder, 1);
    EXPECT_EQ(r.RangeOverlap, 0);
    EXPECT_EQ(r.VisibleMarkerBox, 1);
    EXPECT_EQ(r.MarkerBoxAlign, 2);
    EXPECT_EQ(r.RulerBox.Anchors, 12);
    EXPECT_EQ(r.MarkerBox.Height, 30);
    EXPECT_EQ(r.VisibleTableBox, 1);
    // A ruler without autotune values or points reads as empty lists, not as an error.
    EXPECT_TRUE(c.Ruler.AutotuneValues.empty());
    EXPECT_TRUE(c.Ruler.Points.empty());

    EXPECT_EQ(c.TableBox.Width, 200);
    EXPECT_EQ(c.TableBox.SnapToRect, 1);
    EXPECT_EQ(c.RulerBoxes.RpmCyl, 1);
    EXPECT_EQ(c.RulerBoxes.SparkAngle, 12.5);
    EXPECT_EQ(c.RulerBoxes.ToothTdp, 14);
    EXPECT_EQ(c.RulerBoxes.PhaseEnd, 270);
    EXPECT_EQ(c.RulerBoxes.PhaseBgTransparency, 0x40);
    EXPECT_EQ(c.RulerBoxes.ImageBox.SnapToPoint, 1);
    EXPECT_EQ(c.RulerBoxes.ImageSnapSides, 10);
    EXPECT_EQ(c.Autotune.Caption, "Auto");
    EXPECT_EQ(c.Autotune.PressedMask, 6);

    // Notes are optional, so their presence has to be settled before the fields behind the
    // pointer-like access are read.
    ASSERT_TRUE(c.Notes);
    EXPECT_EQ(c.Notes->FontName, "Arial");
    EXPECT_EQ(c.Notes->FontSize, 12);
    EXPECT_EQ(c.Notes->Pinned, 1);
    EXPECT_EQ(c.Notes->Transparency, 40);
    // The rich text is kept as raw bytes and turned into a string for the comparison. The literal
    // stands for the seven characters {\rtf1}, its backslash being escaped for C++.
    const std::string rtf(c.Notes->RichText.begin(), c.Notes->RichText.end());
    EXPECT_EQ(rtf, "{\\rtf1}");

    // This file has a block for each window slot, and a record keeps the full size given in
    // kWindowBlocks, reserved bytes included. The shorter hand-over size applies later, when a
    // block is passed to its window.
    for (std::size_t slot = 0; slot < kWindowSlots; ++slot) {
        ASSERT_TRUE(c.Windows[slot]) << slot;
        EXPECT_EQ(c.Windows[slot]->Record.size(), kWindowBlocks[slot].Size);
    }
    EXPECT_EQ(c.Windows[0]->Record[112], 4);  // the secondary window's mode
    EXPECT_TRUE(c.Windows[3]->Points.empty());

    EXPECT_EQ(c.Header.Rate, 100000);
    EXPECT_EQ(c.Header.Gain[0], 0.005);
    EXPECT_EQ(c.Header.FirstSample, 5);
    EXPECT_EQ(c.Header.Packets, 2);
    // The samples stay in the file: the payload of block 112 is the last 1544 bytes.
    EXPECT_EQ(c.Samples.Length, 1544u);
    EXPECT_EQ(c.Samples.Offset, file.size() - 1544);
}

// Covers what record.golden lacks: nine channel views, a sensor shared by two channels, filled
// ruler lists, spectrum points and samples split into frames.
TEST(GoldenFrames, NineChannelsRulerTableAndFrames) {
    const auto file = LoadGolden("frames.golden");
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(file, c));
    EXPECT_EQ(c.Kind, TSignalMode::Frames);
    ASSERT_EQ(c.Channels.Views.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(c.Channels.Views[i].Index, i);
    EXPECT_EQ(c.Channels.Views[5].InputFlags, 131);
    EXPECT_EQ(c.Channels.Views[8].Caption, "Sync");
    EXPECT_EQ(c.Channels.Views[8].CaptionBox.SnapToRect, 1);
    // Channels 1 and 2 share one sensor, listed once; the writer's choice agrees.
    ASSERT_EQ(c.Sensors.size(), 1u);
    EXPECT_EQ(c.Sensors[0].Name, "Shared");
    // Rebuilds the writer's input from what was read: the on/off state of the first eight
    // channels, and for each the listed sensor if the IDs match. The other channels keep an empty
    // sensor. SensorsToSave must then give back the file's own list, with the shared sensor once.
    std::array<std::uint8_t, 8> on{};
    std::array<TSensorData, 8> bySensor{};
    for (std::size_t i = 0; i < 8; ++i) {
        on[i] = c.Channels.OnOff[i];
        if (c.Channels.Views[i].SensorID == c.Sensors[0].ID) bySensor[i] = c.Sensors[0];
    }
    EXPECT_EQ(c.Channels.Views[1].SensorID, c.Sensors[0].ID);
    EXPECT_EQ(SensorsToSave(on, bySensor), c.Sensors);

    // Values and positions are two lists matched by index: 100 belongs to 0.25 and 200 to 0.5. The
    // writer refuses lists of different lengths.
    EXPECT_EQ(c.Ruler.AutotuneValues, (std::vector<double>{100, 200}));
    EXPECT_EQ(c.Ruler.AutotunePositions, (std::vector<double>{0.25, 0.5}));
    ASSERT_EQ(c.Ruler.Points.size(), 1u);
    const TRulerPointRecord& p = c.Ruler.Points[0];
    EXPECT_EQ(p.ScaleValue, 180);
    EXPECT_EQ(p.ShowAxis, 1);
    EXPECT_EQ(p.Channel, 8);
    EXPECT_EQ(p.Remark, "TDC");
    EXPECT_EQ(p.Color, 65280);
    EXPECT_EQ(p.Background, 1);
    EXPECT_EQ(p.DesignInfo, -3);
    EXPECT_EQ(c.RulerBoxes.ToothCount, 36);

    const auto& spa = c.Windows[static_cast<std::size_t>(TWindowSlot::Spectrum)];
    ASSERT_TRUE(spa);
    ASSERT_EQ(spa->Points.size(), 2u);
    // A byte deep inside the second point comes out right only if the first point was read with
    // its exact size.
    EXPECT_EQ(spa->Points[1][108], 1);
    // A window without a block in the file leaves its slot empty, which is not a read error.
    EXPECT_FALSE(c.Windows[0]);

    EXPECT_EQ(c.Frames.Current, 2);
    // Ends are running totals from the start of the samples, not lengths: frame 0 takes bytes 0 to
    // 1034 and frame 1 takes 1035 to 2069. The last end therefore equals the length of the
    // samples.
    EXPECT_EQ(c.Frames.Ends, (std::vector<std::uint32_t>{1035, 2070}));
    EXPECT_EQ(c.Samples.Length, c.Frames.Ends.back());
    // FramePlace counts from 0 and gives a position in the whole file, so the start of the samples
    // is added to the end of the frame before. Index 2 is past the two frames and gives no place.
    const auto second = FramePlace(c, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Offset, c.Samples.Offset + 1035);
    EXPECT_EQ(second->Length, 1035u);
    EXPECT_FALSE(FramePlace(c, 2));
}

// A recorder file with two sensors and no notes.
TEST(GoldenRecorder, TwoSensorsAndReservedHeaderBytes) {
    const auto file = LoadGolden("recorder.golden");
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(file, c));
    EXPECT_EQ(c.Kind, TSignalMode::Recorder);
    ASSERT_EQ(c.Sensors.size(), 2u);
    EXPECT_EQ(c.Sensors[1].ID, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
    EXPECT_EQ(c.Sensors[1].Unit, "V");
    EXPECT_EQ(c.Header.Recorder, 1);
    // The header's reserved bytes are kept as read. The round trip above relies on that for this
    // file, whereas reserved bytes in the window blocks are written as zero.
    EXPECT_EQ(c.Header.Reserved[0], 0x11);
    EXPECT_FALSE(c.Notes);
    EXPECT_EQ(c.Samples.Length, 768u);
}

// A version 0 view gets its pre-trigger time by division: 500 samples at a rate of 20000 give
// 0.025.
TEST(GoldenView, VersionZeroTakesPreTriggerFromSamplesAndRate) {
    const auto file = LoadGolden("view_v0.golden");
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(file, c));
    // ViewVersion keeps the version that was read, yet it does not choose the version written: the
    // output below has version 1.
    EXPECT_EQ(c.ViewVersion, 0);
    EXPECT_DOUBLE_EQ(c.View.PreTriggerTime, 500.0 / 20000.0);
    // Written back as the current version, with the derived time at 76.
    const auto out = test::SplitBlocks(WriteBytes(c, file));
    ASSERT_FALSE(out.Blocks.empty());
    EXPECT_EQ(out.Blocks[0].Version, 1);
    TDataFileContent again;
    ASSERT_TRUE(ReadBytes(WriteBytes(c, file), again));
    EXPECT_DOUBLE_EQ(again.View.PreTriggerTime, 0.025);
}

// The view block's tag is the only place the signal's mode meets a stored number.
TEST(GoldenView, TagIsTheSignalMode) {
    // Tags with no mode, on both sides of the valid range 1 to 3, must give an empty result and
    // not a cast to some enum value.
    const struct {
        int tag;
        std::optional<TSignalMode> mode;
    } cases[] = {{-1, std::nullopt},       {0, std::nullopt},          {1, TSignalMode::Osc},
                 {2, TSignalMode::Frames}, {3, TSignalMode::Recorder}, {4, std::nullopt},
                 {16, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(SignalModeOfViewTag(c.tag), c.mode);
        // The way back is checked for tags that have a mode, since an empty optional has nothing
        // to convert.
        if (c.mode) {
            EXPECT_EQ(ViewTagOf(*c.mode), c.tag);
        }
    }
    // The mapping is one-way here: None becomes tag 0, but tag 0 does not read as None. The writer
    // refuses content of this kind, so such a tag does not reach a file.
    EXPECT_EQ(ViewTagOf(TSignalMode::None), 0);
    // Each golden file's mode comes back as the tag it was read from.
    const std::pair<const char*, std::int16_t> files[] = {
        {"record.golden", 1}, {"frames.golden", 2}, {"recorder.golden", 3}};
    for (const auto& [name, tag] : files) {
        SCOPED_TRACE(name);
        const auto file = LoadGolden(name);
        // Block 0 is the view block, whose tag carries the mode. Checking the input first shows
        // that a mismatch further down comes from the reader or the writer and not from the golden
        // text.
        ASSERT_EQ(test::SplitBlocks(file).Blocks[0].Tag, tag);
        TDataFileContent c;
        ASSERT_TRUE(ReadBytes(file, c));
        EXPECT_EQ(ViewTagOf(c.Kind), tag);
        EXPECT_EQ(test::SplitBlocks(WriteBytes(c, file)).Blocks[0].Tag, tag);
    }
}

}  // namespace
}  // namespace vx
