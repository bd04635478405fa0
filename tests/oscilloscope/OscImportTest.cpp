// Files of another two-channel instrument opened into the window: the packing of the
// values, the channels set up, the recorder record through the temporary file, and the
// records the import refuses (nothing changes then).
#include <QApplication>

#include <cstring>
#include <fstream>
#include <optional>

#include "oscilloscope/files/OscImport.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "tests/oscilloscope/ForeignFileBytes.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

using test::ForeignFile;

// Builds instrument files with ForeignFile, reads them through the window's reader and checks what
// arrives. A test fills in the fields it needs, turns them into bytes, stores these with Put and
// passes the result to Read. The checks then look at the unit's AdcPrmFrame, which holds the
// header and the place of the data, and at the window's Controls and axes. A refused file must
// leave the frame of the file read before it in place.
class OscImport : public test::OscFileFixture {};

TEST_F(OscImport, TwoChannelsArePackedAndSetUp) {
    ForeignFile f;
    // A step of one volt per code: 0xABC and 0x123 land in the third pair.
    f.ch1 = std::vector<double>{0, 4090, 0xABC, 7, 1};
    // Both channels span 0 to 4090, so a value equals its code and the packed bytes below can be
    // read off directly.
    f.ch2 = std::vector<double>{0, 4090, 0x123, 9, 1};
    ASSERT_TRUE(Read(Put("two.dat", f.Bytes()))) << Reader().ReadErrorText;
    const TOscState& st = unit_->State;
    const TAdcPrm& h = st.AdcPrmFrame.Header;
    EXPECT_EQ(st.CurSignalMode, TSignalMode::Osc);
    EXPECT_EQ(st.FileOrigin, kOriginForeign);
    // Five values were given for each channel; the fifth is dropped and four stay.
    EXPECT_EQ(h.Samples, 4u) << "an odd count loses its last value";
    EXPECT_EQ(h.ScanList[0], 0);
    EXPECT_EQ(h.ScanList[1], 1);
    // The span divided by 4090 codes: (4090 - 0) / 4090 = 1.
    EXPECT_DOUBLE_EQ(h.Gain[0], 1.0);
    EXPECT_DOUBLE_EQ(h.Rate, 1e4);
    EXPECT_EQ(h.PreTrigger, 2u);
    ASSERT_NE(st.AdcPrmFrame.Place.Memory, nullptr);
    // A pair of 12-bit codes takes three bytes, so the third pair begins at 2 * 3 = 6.
    const std::uint8_t* p = st.AdcPrmFrame.Place.Memory + 6;
    // The first byte is the low byte of 0xABC. The second joins the top digits of both codes, 1
    // from 0x123 above A from 0xABC, and the third is the low byte of 0x123.
    EXPECT_EQ(p[0], 0xBC);
    EXPECT_EQ(p[1], 0x1A);
    EXPECT_EQ(p[2], 0x23);
    // Channels: range codes 9 and 12 give 1 V and 4 V, on the left and on the right.
    EXPECT_TRUE(win_->Controls.Ch[0].On);
    EXPECT_TRUE(win_->Controls.Ch[1].On);
    EXPECT_FALSE(win_->Controls.Ch[2].On);
    EXPECT_FALSE(Probe(*win_).actxCh[8]->Visible());
    EXPECT_EQ(win_->Controls.Ch[0].Range, 1);
    // 4 V is not on the range knob's series: the knob takes its nearest entry, the axis 4 V.
    EXPECT_EQ(win_->Controls.Ch[1].Range, win_->ChannelTabs().knRange[1]->SeriesValue());
    EXPECT_EQ(Probe(*win_).actxCh[1]->Minimum(), -4);
    EXPECT_EQ(Probe(*win_).actxCh[1]->Maximum(), 4);
    EXPECT_EQ(Probe(*win_).actxCh[0]->AxisLayout(), alLeft);
    EXPECT_EQ(Probe(*win_).actxCh[1]->AxisLayout(), alRight);
    EXPECT_EQ(activeTab_, 0);
    EXPECT_EQ(rulerHides_, 1);
    EXPECT_EQ(Probe(*win_).srCh[0]->Count(), 4);
    EXPECT_FALSE(win_->Controls.Trigger);
    EXPECT_EQ(st.TriggerCh, kTriggerOff);
}

TEST_F(OscImport, ChannelTwoAloneTakesTheSecondPlace) {
    ForeignFile f;
    // The lowest value becomes the offset and the span sets the gain: offset -1, gain (1 - -1) /
    // 4090. The value 1 is then code 4090 and 0 is code 2045.
    f.ch2 = std::vector<double>{-1, 1, 0.5, 0};
    ASSERT_TRUE(Read(Put("ch2.dat", f.Bytes()))) << Reader().ReadErrorText;
    const TAdcPrm& h = unit_->State.AdcPrmFrame.Header;
    EXPECT_EQ(h.ChannelsOn, 1);
    EXPECT_EQ(h.ChannelOn[0], 0);
    EXPECT_EQ(h.ChannelOn[1], 1);
    EXPECT_EQ(h.ScanList[0], 1);
    // This 0 does not mean that the first channel is on: ChannelsOn is 1 and ChannelOn[0] is 0, so
    // the list has to be read together with them.
    EXPECT_EQ(h.ScanList[1], 0);
    EXPECT_DOUBLE_EQ(h.Offset[1], -1);
    EXPECT_DOUBLE_EQ(h.Gain[1], 2.0 / 4090);
    EXPECT_EQ(h.Gain[0], 0);
    EXPECT_EQ(activeTab_, 1);
    EXPECT_FALSE(win_->Controls.Ch[0].On);
    EXPECT_TRUE(win_->Controls.Ch[1].On);
}

TEST_F(OscImport, RecorderRecordGoesThroughTheTemporaryFile) {
    ForeignFile f;
    f.recorder = true;
    f.ch1 = std::vector<double>(2000, 0.0);
    // A sawtooth from 0 to 49, repeated 40 times over the 2000 values.
    for (std::size_t i = 0; i < f.ch1->size(); ++i) (*f.ch1)[i] = static_cast<double>(i % 50);
    // Switched on beforehand, so that the check after the read proves the import turned it off.
    win_->Controls.Trigger = true;
    ASSERT_TRUE(Read(Put("rec.dat", f.Bytes()))) << Reader().ReadErrorText;
    const TOscState& st = unit_->State;
    EXPECT_EQ(st.CurSignalMode, TSignalMode::Recorder);
    EXPECT_EQ(st.ModeMet, TSignalMode::Recorder);
    EXPECT_FALSE(win_->Controls.Trigger);
    EXPECT_EQ(st.TriggerCh, kTriggerOff);
    // A recorder record is found by file and offset with no memory block, the reverse of the
    // two-channel record above, whose Memory is set.
    EXPECT_GE(st.AdcPrmFrame.Place.File, 0);
    EXPECT_EQ(st.AdcPrmFrame.Place.FileOffset, 0);
    EXPECT_EQ(st.AdcPrmFrame.Place.Memory, nullptr);
    const std::string temp = test::TempDir::ReadBytes(files_ / "TempData.tmp");
    // The file holds whole packets of 768 bytes and nothing else, which fits the offset of 0.
    EXPECT_EQ(temp.size(), static_cast<std::size_t>(st.AdcPrmFrame.Header.Packets) * 768);
}

TEST_F(OscImport, RefusedRecordsChangeNothing) {
    ForeignFile one;
    // With an odd count losing its last value, one value a channel leaves no samples.
    one.ch1 = std::vector<double>{1};
    one.ch2 = std::vector<double>{2};
    ForeignFile zeroPeriod;
    zeroPeriod.period = 0;
    zeroPeriod.ch1 = std::vector<double>{1, 2};
    std::vector<std::uint8_t> notForeign = one.Bytes();
    notForeign[0] = 100;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"one value each", one.Bytes()},
        {"no period", zeroPeriod.Bytes()},
        {"neither first tag", notForeign},
    };
    ForeignFile good;
    good.ch1 = std::vector<double>{0, 1, 2, 3};
    // A good file goes first, so that the loop has a known state to compare with: four samples and
    // the count of ruler hides.
    ASSERT_TRUE(Read(Put("good.dat", good.Bytes())));
    const int hides = rulerHides_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Read(Put("bad.dat", c.bytes)));
        // rfind with position 0 matches only at the start, so this tests a prefix and the message
        // may go on after it.
        EXPECT_EQ(Reader().ReadErrorText.rfind("Неподдерживаемый формат выбранного файла", 0), 0u);
        EXPECT_EQ(unit_->State.AdcPrmFrame.Header.Samples, 4u);
        EXPECT_EQ(rulerHides_, hides);
    }
}

}  // namespace
}  // namespace vx
