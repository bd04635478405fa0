// Data files damaged from outside, opened into the window: places and view values that
// the window must bound, headers that count more than their data holds, and foreign
// records the instrument cannot have made. Each opens to sound values or to the reader's
// error, never to undefined behaviour or a runaway allocation.
#include <QApplication>
#include <QTest>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/datafile/Blocks.h"
#include "tests/datafile/Golden.h"
#include "tests/oscilloscope/ForeignFileBytes.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/Mutate.h"

namespace vx {
namespace {

using test::JoinBlocks;
using test::LoadGolden;
using test::RawFile;
using test::SplitBlocks;

// Each test starts from sound bytes, damages them, writes them with Put and opens them through
// Read into a live window. Edited changes decoded fields and lets the codec write a well-formed
// file; the RawFile tests patch block payloads directly, and the foreign tests build their own
// records. Damage that can be bounded must open to finite, limited values, while the rest must be
// refused with the reader's text. Two of the refusal tests first open a good record, to prove that
// a failed read leaves its signal in place.
class OscFileDamage : public test::OscFileFixture {
protected:
    // A golden file read, changed and written again by the codec.
    std::vector<std::uint8_t> Edited(const char* golden,
                                     const std::function<void(TDataFileContent&)>& edit) {
        const std::vector<std::uint8_t> bytes = LoadGolden(golden);
        TMemorySource src(bytes);
        TDataFileContent c;
        // EXPECT is used because ASSERT cannot return from a function that has a result; a failed
        // read is reported and the edit still runs.
        EXPECT_TRUE(ReadDataFileContent(src, c));
        edit(c);
        TVectorSink sink;
        // The writer is given the source again beside the content, so src and the bytes under it
        // must live until this call ends.
        EXPECT_TRUE(WriteDataFileContent(c, src, sink));
        return sink.Bytes();
    }
    // Gives the text before the first percent sign, or the whole text when there is none, as find
    // then returns npos.
    static std::string Start(const std::string& text) { return text.substr(0, text.find('%')); }
};

TEST_F(OscFileDamage, BoxPlacesStayOnTheChart) {
    struct Case {
        const char* name;
        double left, top;
        std::int32_t width, height;
    };
    const double nan = std::nan("");
    // These values break arithmetic done before bounding: INT_MIN has no positive counterpart,
    // adding to INT_MAX overflows, and converting 1e300, an infinity or a NaN to int is undefined.
    const Case cases[] = {
        {"sizes at the int minimum", 0.5, 0.5, INT_MIN, INT_MIN},
        {"sizes at the int maximum", 0.5, 0.5, INT_MAX, INT_MAX},
        {"places far outside", 1e300, -1e300, 40, 20},
        {"places that are not numbers", nan, nan, 40, 20},
        {"infinite places", INFINITY, -INFINITY, 40, 20},
    };
    const int cw = Probe(*win_).chMain->width(), ch = Probe(*win_).chMain->height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Edited("record.golden", [&](TDataFileContent& f) {
            // The three boxes of all channel views are damaged, though only those of the first
            // channel are checked below.
            for (TChannelView& v : f.Channels.Views)
                for (TBoxPlace* b : {&v.SignalBox, &v.MarkerBox, &v.CaptionBox}) {
                    b->Left = c.left;
                    b->Top = c.top;
                    b->Width = c.width;
                    b->Height = c.height;
                }
        });
        // Bad places must not make the file refused: each case has to open. The window is not
        // rebuilt between cases.
        ASSERT_TRUE(Read(Put("boxes.vx4", bytes))) << Reader().ReadErrorText;
        const TAxisControlToolEx& a = *Probe(*win_).actxCh[0];
        const TCustomBoxToolEx* boxes[] = {a.SignalBox(), a.MarkerBox(), a.CaptionBox()};
        for (const TCustomBoxToolEx* b : boxes) {
            // An axis may have no such box, and then there is nothing to check.
            if (b == nullptr) continue;
            // Place and size are bounded separately, not their sum: a box at the right edge with a
            // width above zero may still reach past the chart. These checks come before the
            // repaint, so the values must already be sound when Read returns.
            EXPECT_GE(b->LeftEx, 0);
            EXPECT_LE(b->LeftEx, cw);
            EXPECT_GE(b->TopEx, 0);
            EXPECT_LE(b->TopEx, ch);
            EXPECT_GE(b->Width, 0);
            EXPECT_LE(b->Width, cw);
            EXPECT_GE(b->Height, 0);
            EXPECT_LE(b->Height, ch);
        }
        Probe(*win_).chMain->repaint();  // the first repaint lays the boxes out
    }
    Shot("osc_damaged_box_places");
}

TEST_F(OscFileDamage, ViewValuesThatAreNotNumbersKeepThePresentOnes) {
    const double nan = std::nan("");
    // A NaN makes every ordered comparison false, so a limit written with less-than and
    // greater-than can let it through; it needs a test of its own.
    const auto record = Edited("record.golden", [&](TDataFileContent& f) {
        for (TChannelView& v : f.Channels.Views) {
            v.Shift = nan;
            v.Drift = INFINITY;
            v.Scale = nan;
            v.Minimum = nan;
            v.StartPosition = nan;
        }
    });
    ASSERT_TRUE(Read(Put("views.vx4", record))) << Reader().ReadErrorText;
    for (int i = 0; i < kAllChannels; ++i) {
        const TAxisControlToolEx& a = *Probe(*win_).actxCh[static_cast<std::size_t>(i)];
        // The file holds no usable number for these three, so finite values here show that the
        // damaged ones were not taken over.
        EXPECT_TRUE(std::isfinite(a.Shift()) && std::isfinite(a.Drift()) &&
                    std::isfinite(a.Scale()))
            << "channel " << i;
        EXPECT_TRUE(std::isfinite(a.Minimum()) && std::isfinite(a.Maximum())) << "channel " << i;
    }
    Probe(*win_).chMain->repaint();

    // A recorder whose data range and view are no numbers: the header's range, a whole view.
    const auto recorder = Edited("recorder.golden", [&](TDataFileContent& f) {
        f.View.DataStart = nan;
        f.View.DataEnd = INFINITY;
        f.View.ViewStartFrac = nan;
        f.View.ViewLengthFrac = nan;
    });
    ASSERT_TRUE(Read(Put("recorder.vx4", recorder))) << Reader().ReadErrorText;
    const TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
    // Both ends of the range and of the view are checked, since one NaN would spread into any
    // width or scale computed from the pair.
    EXPECT_TRUE(std::isfinite(bar.DataMin) && std::isfinite(bar.DataMax));
    EXPECT_TRUE(std::isfinite(bar.ViewMin) && std::isfinite(bar.ViewMax));
    EXPECT_EQ(unit_->State.CurSignalMode, TSignalMode::Recorder);
    Probe(*win_).chMain->repaint();
    Shot("osc_damaged_view_values");
}

TEST_F(OscFileDamage, HeadersCountingMoreThanTheirDataAreRefused) {
    ASSERT_TRUE(Read(Put("good.vx4", LoadGolden("record.golden"))));
    // The good record's sample count is the mark that the refused reads below must not change.
    const int count = Probe(*win_).srCh[0]->Count();
    // 760 million samples announced with one packet there.
    RawFile record = SplitBlocks(LoadGolden("record.golden"));
    {
        // h refers to the payload inside record, so the copies below change the file that is
        // joined later.
        auto& h = record.Blocks[static_cast<std::size_t>(test::FindBlock(record, 96))].Payload;
        // Even at one byte a sample this would be 760 MB, so a buffer sized by the header alone
        // would be huge while the data hold one packet.
        const std::uint32_t samples = 760000000;
        const std::int32_t packets = 1;
        std::memcpy(h.data() + adcprm::Samples, &samples, 4);
        std::memcpy(h.data() + adcprm::Packets, &packets, 4);
        auto& s = record.Blocks[static_cast<std::size_t>(test::FindBlock(record, 112))];
        // The packet size is read low byte first: bytes 0x34 and 0x12 give 0x1234, or 4660. The
        // data block is cut to exactly that.
        s.Payload.resize(h[adcprm::PacketBytes] | (h[adcprm::PacketBytes + 1] << 8));
        // The length follows the payload, so the blocks still split correctly and the refusal is
        // due to the sample count, not to broken framing.
        s.Length = static_cast<std::int32_t>(s.Payload.size());
    }
    // A recorder counting one packet's samples past its stream: the next block is no signal.
    RawFile recorder = SplitBlocks(LoadGolden("recorder.golden"));
    {
        auto& h = recorder.Blocks[static_cast<std::size_t>(test::FindBlock(recorder, 98))].Payload;
        std::uint32_t samples = 0;
        std::memcpy(&samples, h.data() + adcprm::Samples, 4);
        samples += 512;
        std::memcpy(h.data() + adcprm::Samples, &samples, 4);
    }
    for (const RawFile* f : {&record, &recorder}) {
        EXPECT_FALSE(Read(Put("bad.vx4", JoinBlocks(*f))));
        EXPECT_TRUE(Reader().ReadFailed);
        EXPECT_EQ(Reader().ReadErrorText, kNoRegistrationDataText);
        // The good record left the mode at Osc; a refused recorder must not have switched it
        // before failing.
        EXPECT_EQ(unit_->State.CurSignalMode, TSignalMode::Osc);
        EXPECT_EQ(Probe(*win_).srCh[0]->Count(), count) << "the signal shown stays";
    }
}

// A header the reader refuses for its values: the box says the registration data are
// damaged (the system's own text), not that the file is busy; the signal shown stays.
TEST_F(OscFileDamage, HeadersWithImpossibleValuesAreReportedAsDamaged) {
    ASSERT_TRUE(Read(Put("good.vx4", LoadGolden("record.golden"))));
    const int count = Probe(*win_).srCh[0]->Count();
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        const char* name;
        std::size_t at;  // of the header
        double value;
    };
    // The rates 1e-300 and 1e308 are finite and positive, so testing only for those two properties
    // would accept them; the reader needs limits on the range as well.
    const Case cases[] = {
        {"gain NaN", adcprm::Gain, nan},
        {"gain infinite", adcprm::Gain, -inf},
        {"gain 0", adcprm::Gain, 0},
        {"offset NaN", adcprm::Offset, nan},
        {"offset infinite", adcprm::Offset, inf},
        {"rate 1e-300", adcprm::Rate, 1e-300},
        {"rate negative", adcprm::Rate, -1000},
        {"rate 0", adcprm::Rate, 0},
        {"rate NaN", adcprm::Rate, nan},
        {"rate infinite", adcprm::Rate, inf},
        {"rate 1e308", adcprm::Rate, 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header block has tag 96 in the record and 98 in the recorder, so both kinds go
        // through the same cases.
        for (const auto& [golden, tag] :
             {std::pair{"record.golden", 96}, std::pair{"recorder.golden", 98}}) {
            SCOPED_TRACE(golden);
            RawFile f = SplitBlocks(LoadGolden(golden));
            auto& h = f.Blocks[static_cast<std::size_t>(test::FindBlock(f, tag))].Payload;
            // The first channel the header scans.
            const std::size_t ch = c.at == adcprm::Rate ? 0 : h[adcprm::ScanList];
            // Gain and offset hold one 8-byte double per channel, while the rate is a single
            // value. If the scan list begins with channel 2, the gain is written 16 bytes past the
            // start of the gains; the rate is written at its own offset.
            std::memcpy(h.data() + c.at + 8 * ch, &c.value, 8);
            EXPECT_FALSE(Read(Put("bad.vx4", JoinBlocks(f))));
            EXPECT_TRUE(Reader().ReadFailed);
            EXPECT_EQ(Reader().ReadErrorText, kNoRegistrationDataText);
            EXPECT_EQ(Probe(*win_).srCh[0]->Count(), count) << "the signal shown stays";
        }
    }
    // A block elsewhere that does not hold: the file is damaged or of another program.
    RawFile sensors = SplitBlocks(LoadGolden("record.golden"));
    auto& s = sensors.Blocks[static_cast<std::size_t>(test::FindBlock(sensors, 81))];
    s.Payload.resize(100);
    // The stored length is changed together with the payload, so the file still splits into blocks
    // and only this block's content is wrong.
    s.Length = 100;
    const std::string path = Put("sensors.vx4", JoinBlocks(sensors));
    EXPECT_FALSE(Read(path));
    // The whole text is compared, and it is built from the path, so the message must be about the
    // very file that was opened.
    EXPECT_EQ(Reader().ReadErrorText, UnsupportedText(path));
}

TEST_F(OscFileDamage, ForeignRecordsTheInstrumentCannotHaveAreRefused) {
    std::vector<double> ramp(64);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i) / 64;
    struct Case {
        const char* name;
        double period;
        double value;  // the 3rd value of channel 1
    };
    // The first case has an ordinary period and one bad sample; the other two have ordinary
    // samples and a bad period. 4.9e-324 is the smallest positive double, and its reciprocal
    // overflows to infinity, so no finite rate follows from it. 3.2e7 s is about 370 days.
    const Case cases[] = {
        {"a value that is not a number", 1e-4, std::nan("")},
        {"a subnormal period", 4.9e-324, 0.5},
        {"a period of a year", 3.2e7, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool rec : {false, true}) {
            test::ForeignFile f;
            f.recorder = rec;
            f.period = c.period;
            f.ch1 = ramp;
            (*f.ch1)[2] = c.value;
            // The second channel stays sound, so one bad value in the first is enough to refuse
            // the whole file.
            f.ch2 = ramp;
            EXPECT_FALSE(Read(Put("foreign.dat", f.Bytes())));
            // With a percent sign in place of the path, Start keeps the fixed words before it.
            // rfind from position 0 returns 0 only if the error begins with those words, so the
            // path itself is not compared.
            EXPECT_EQ(Reader().ReadErrorText.rfind(Start(UnsupportedText("%")), 0), 0u)
                << Reader().ReadErrorText;
        }
    }
}

// A short fuzz run of opening files into the window, seeded with the golden files and a
// foreign record: each input opens or gives the reader's error, without a fault.
TEST_F(OscFileDamage, ShortFuzzRunOpensOrRefuses) {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const char* name : {"record.golden", "frames.golden", "recorder.golden",
                             "earlier_record.golden", "earlier_recorder.golden"})
        seeds.push_back(LoadGolden(name));
    // Constant channels with a single differing sample; the same object gives two seeds, first as
    // a record and then, with the flag set, as a recorder.
    test::ForeignFile foreign;
    foreign.ch1 = std::vector<double>(300, 0.25);
    (*foreign.ch1)[7] = 1;
    foreign.ch2 = std::vector<double>(300, -1);
    seeds.push_back(foreign.Bytes());
    foreign.recorder = true;
    seeds.push_back(foreign.Bytes());
    // The fixed seed gives the same number sequence on every run, so a failing input can be found
    // again by its index.
    std::mt19937_64 rng(55);
    int opened = 0;
    // The loop ends at the first failure, so the index reported is that of the input which caused
    // it.
    for (int i = 0; i < 120 && !HasFailure(); ++i) {
        const auto input = test::Mutate(seeds[rng() % seeds.size()], rng);
        // Odd inputs get the .vx4 name and even ones .dat, so both extensions are tried. All go
        // into the same window, so each file opens over what the earlier ones left.
        if (Read(Put(i % 2 ? "fuzz.vx4" : "fuzz.dat", input))) {
            ++opened;
            Probe(*win_).chMain->repaint();
        } else {
            // A refusal without a text counts as a failure, as the user would not learn why
            // nothing opened.
            EXPECT_FALSE(Reader().ReadErrorText.empty()) << "input " << i;
        }
    }
    // If every input were refused, the run would never have tried the opening and drawing path, so
    // at least one must open.
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace vx
