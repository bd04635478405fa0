// The spectrum window's plain models without a screen: which broadcast starts a run, the
// charts' ranges, the held spectra across a scale change, the read-outs, section "Spa"
// and block 208 with its point records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analyses/spectrum/SgmPointForm.h"
#include "analyses/spectrum/SpaPointFile.h"
#include "analyses/spectrum/SpaSettings.h"
#include "analyses/spectrum/SpaViews.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "analyses/spectrum/engine/SpaCalc.h"
#include "app/Broadcast.h"
#include "platform/ByteRecord.h"
#include "platform/IniFile.h"

namespace vx {
namespace {

// The answer hangs on the code together with the channel and the source, so one code appears with
// several partners. AxisToTop asks for a debounced run on channel 0 and for none on channel 2.
// SelectionChanged asks for a run with the selection as the source, but not with the ruler or the
// screen.
TEST(SpaViews, WhichCodeRunsAndHow) {
    struct Case {
        std::uint8_t code;
        int channel;
        std::uint8_t source;
        TSpaRun run;
    };
    const Case cases[] = {
        {ncode::SignalChanged, 3, kSpaSrcRuler, TSpaRun::Now},
        {ncode::ViewRebuild, 3, kSpaSrcSelect, TSpaRun::Now},
        {ncode::FileRead, 0, kSpaSrcScreen, TSpaRun::Now},  // a recorder record read
        {ncode::AxisToTop, 0, kSpaSrcScreen, TSpaRun::Debounced},
        {ncode::AxisToTop, 2, kSpaSrcScreen, TSpaRun::None},
        {ncode::SelectionChanged, 0, kSpaSrcSelect, TSpaRun::Debounced},
        {ncode::SelectionChanged, 0, kSpaSrcRuler, TSpaRun::None},
        {ncode::SelectionChanged, 0, kSpaSrcScreen, TSpaRun::None},
        {ncode::RulerChanged, 0, kSpaSrcRuler, TSpaRun::Debounced},
        {ncode::RulerChanged, 0, kSpaSrcSelect, TSpaRun::None},
        {ncode::DataCleared, 0, kSpaSrcScreen, TSpaRun::None},
        {ncode::ChannelOnOff, 0, kSpaSrcScreen, TSpaRun::None},
    };
    // The code and the source are eight-bit values, which a stream prints as characters; the casts
    // make a failure message show numbers.
    for (const Case& c : cases)
        EXPECT_EQ(SpaRunForCode(c.code, c.channel, c.source), c.run)
            << int(c.code) << " " << c.channel << " " << int(c.source);
    // The second argument holds the points back: the same code deletes them with false and keeps
    // them with true. ViewRebuild keeps them even with false.
    EXPECT_TRUE(SpaCodeDeletesPoints(ncode::SignalChanged, false));
    EXPECT_FALSE(SpaCodeDeletesPoints(ncode::SignalChanged, true));
    EXPECT_FALSE(SpaCodeDeletesPoints(ncode::ViewRebuild, false));
}

TEST(SpaViews, SpectrumRangesWithAndWithoutData) {
    const std::vector<double> none;
    // The list is not empty itself: it holds one pointer to an empty vector. The defaults must
    // therefore come from there being no values, not from there being no spectra.
    const std::vector<const std::vector<double>*> empty{&none};
    // No spectrum: 0..1000 Hz, and 0..1 or -100..0 dB.
    EXPECT_EQ(SpaFftXRange(empty, false).Range, (TSpaRange{0, 1000}));
    EXPECT_FALSE(SpaFftXRange(empty, false).HasData);
    EXPECT_EQ(SpaFftXRange(empty, true).Range, (TSpaRange{1e-6, 1000}));
    EXPECT_EQ(SpaFftYRange(empty, false), (TSpaRange{0, 1}));
    EXPECT_EQ(SpaFftYRange(empty, true), (TSpaRange{-100, 0}));

    // A first bin at 0 Hz starts a log axis at 1e-6; a held spectrum reaching higher
    // widens the range.
    const std::vector<double> x{0, 10, 20, 30}, held{0, 20, 40};
    // The list holds bare pointers, so the vectors must outlive it. The current spectrum ends at
    // 30 and the held one at 40, so an upper end of 40 can come from the held one alone.
    const std::vector<const std::vector<double>*> xs{&x, &held};
    EXPECT_EQ(SpaFftXRange(xs, true).Range, (TSpaRange{1e-6, 40}));
    EXPECT_EQ(SpaFftXRange(xs, false).Range, (TSpaRange{0, 40}));

    // Y: 2.5 % margins; linear from 0, dB not under -100.
    const std::vector<double> y{1, 5, 3};
    const std::vector<const std::vector<double>*> ys{&y};
    // The margin is a share of the span, not of the peak: 2.5 % of 5 - 1 is 0.1, which gives 5.1,
    // where 2.5 % of 5 would give 5.125. The lower end would be 0.9 and is replaced by 0.
    const TSpaRange lin = SpaFftYRange(ys, false);
    EXPECT_DOUBLE_EQ(lin.Min, 0);
    EXPECT_DOUBLE_EQ(lin.Max, 5.1);
    const std::vector<double> db{-100, -40, 0};
    const std::vector<const std::vector<double>*> dbs{&db};
    // The span of 100 dB gives a margin of 2.5 at the top. The bottom would fall to -102.5 and is
    // held at -100.
    EXPECT_EQ(SpaFftYRange(dbs, true), (TSpaRange{-100, 2.5}));
    const std::vector<double> db2{-60, -20};
    const std::vector<const std::vector<double>*> dbs2{&db2};
    // Here neither end meets the limit: the span of 40 gives a margin of 1 on both sides.
    EXPECT_EQ(SpaFftYRange(dbs2, true), (TSpaRange{-61, -19}));

    // With no samples the source chart still gets a range with some width, so an axis can be
    // drawn.
    EXPECT_EQ(SpaSrcYRange({}), (TSpaRange{-100, 100}));
    const std::vector<double> src{-2, 2};
    // The source signal has the same margin, 2.5 % of a span of 4, but on both sides, and its
    // lower end is not pulled to 0 as in the linear spectrum.
    EXPECT_EQ(SpaSrcYRange(src), (TSpaRange{-2.1, 2.1}));
    EXPECT_EQ(SpaNoDataXRange(true), (TSpaRange{0, 720}));
    EXPECT_EQ(SpaNoDataXRange(false), (TSpaRange{0, 1}));
}

TEST(SpaViews, TheUsersZoomStaysWithinATwentiethOfADecade) {
    struct Case {
        double top, old;
        bool moved;
    };
    const Case cases[] = {
        {5000, 5000, false}, {5600, 5000, false}, {5000, 5600, false}, {5650, 5000, true},
        {4400, 5000, true},  {5000, 0, true},     {5000, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpaTopMoved(c.top, c.old), c.moved) << c.top << " " << c.old;
}

// Both conversions work in place and need the same peak, since 0 dB stands for that peak. The
// level is 20 * log10(y / peak): with a peak of 4, the value 0.4 is a tenth and becomes -20 dB,
// and 4e-4 becomes -80 dB.
TEST(SpaViews, HeldSpectrumToDecibelsAndBack) {
    const double peak = 4;
    const std::vector<double> linear{4, 2, 0.4, 4e-4, 4e-7, 0};
    std::vector<double> y = linear;
    SpaHeldToDb(y, peak);
    EXPECT_DOUBLE_EQ(y[0], 0);
    EXPECT_NEAR(y[1], -6.0206, 1e-4);
    EXPECT_NEAR(y[2], -20, 1e-12);
    EXPECT_NEAR(y[3], -80, 1e-12);
    // 4e-7 would be -140 dB and 0 has no finite level, so both land on the floor of -100.
    EXPECT_DOUBLE_EQ(y[4], -100);  // below the floor
    EXPECT_DOUBLE_EQ(y[5], -100);
    SpaHeldToLinear(y, peak);
    // The first four values come back, within a tolerance scaled by the peak. The last two were
    // floored, so what they were is lost.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(y[i], linear[i], 1e-12 * peak) << i;
    // Floored values come back as peak * 10^-5.
    EXPECT_NEAR(y[4], peak * 1e-5, 1e-18);
    EXPECT_NEAR(y[5], peak * 1e-5, 1e-18);
}

// The tag carries the state between the calls: 0 means nothing is stored, another value is the
// series' own width from before the hold. The caller keeps one tag for a series and hands it to
// both the hold and the release.
TEST(SpaViews, HoldsForceAWidthOfThreeAndGiveTheOwnBack) {
    int tag = 0;
    EXPECT_EQ(SpaHoldWidth(true, 1, tag), 3);
    EXPECT_EQ(tag, 1);
    // A second hold keeps the stored width.
    EXPECT_EQ(SpaHoldWidth(true, 3, tag), 3);
    EXPECT_EQ(tag, 1);
    // The release returns the stored 1 and sets the tag back to 0. Without that reset a later
    // release would bring back an old width.
    EXPECT_EQ(SpaHoldWidth(false, 3, tag), 1);
    EXPECT_EQ(tag, 0);
    // A width of 3 or more is left alone and nothing is stored.
    EXPECT_EQ(SpaHoldWidth(true, 5, tag), 5);
    EXPECT_EQ(tag, 0);
    // A release with an empty tag returns the width it was given, so releasing a series that was
    // not widened changes nothing, for a wide line or a thin one.
    EXPECT_EQ(SpaHoldWidth(false, 5, tag), 5);
    EXPECT_EQ(SpaHoldWidth(false, 2, tag), 2);
}

TEST(SpaViews, MarkerClampAndHints) {
    EXPECT_DOUBLE_EQ(SpaClampToRange(5, 0, 2), 2);
    EXPECT_DOUBLE_EQ(SpaClampToRange(-1, 0, 2), 0);
    // The bounds may come in either order: with 2 and 0 swapped, 1 still counts as inside and is
    // left alone.
    EXPECT_DOUBLE_EQ(SpaClampToRange(1, 2, 0), 1);
    // Entry 0 belongs to marker 1 and entry 2 to the difference between the markers. The first
    // flag picks the frequency wording; without it the second flag chooses between time and
    // crankshaft angle.
    EXPECT_EQ(SpaMarkerHints(true, false)[2], "Разность значений частоты между маркерами");
    EXPECT_EQ(SpaMarkerHints(false, false)[0], "Значение времени под маркером 1");
    EXPECT_EQ(SpaMarkerHints(false, true)[2],
              "Разность значений углов поворота коленчатого вала между маркерами");
    // Item 0 is the active channel and shows its name alone; a numbered channel gets its number
    // and a dot in front.
    EXPECT_EQ(SpaChannelItemText(0, "Активный канал"), "Активный канал");
    EXPECT_EQ(SpaChannelItemText(7, "Звук"), "7. Звук");
}

TEST(SpaViews, CursorTexts) {
    TSpaCursorUnits u;
    u.SrcUnit = "В";
    u.FreqUnit = "Гц";
    u.FreqExponent = 3;
    struct Case {
        bool spectrumBar, dB;
        double y;
        const char* text;
    };
    // Decibels need both flags. In the last case dB is on but the cursor is not on the spectrum
    // bar, so the value stays in volts.
    const Case cases[] = {
        {true, false, 0.25, "X = 1 кГц; Y = 0,25 В"},
        {true, true, -12.5, "X = 1 кГц; Y = -12,5 дБ"},
        {false, true, 1.5, "X = 1 кГц; Y = 1,5 В"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpaCursorText("1 кГц", c.y, c.spectrumBar, c.dB, u), c.text);
    // A Z of NaN means there is no value under the cursor, and the whole Z part is left out. Y is
    // already in units of the exponent, so 1.25 with an exponent of 3 is printed as it is, with
    // the prefix added.
    EXPECT_EQ(SpaSgmCursorText("0,5 с", 1.25, std::numeric_limits<double>::quiet_NaN(), false, u),
              "X = 0,5 с; Y = 1,25 КГц");
    EXPECT_EQ(SpaSgmCursorText("0,5 с", 1.25, -12.34, true, u),
              "X = 0,5 с; Y = 1,25 КГц; Z = -12,3 дБ");
    // Without dB the Z value gets a prefix that suits its size, so 0.002 V reads as 2 mV; in dB,
    // as above, it is rounded to one decimal.
    EXPECT_EQ(SpaSgmCursorText("0,5 с", 1.25, 0.002, false, u),
              "X = 0,5 с; Y = 1,25 КГц; Z = 2 мВ");
}

// ---- Section "Spa" ----

TEST(SpaSettings, SectionKeysInTheirOrder) {
    IniFile ini;
    TSpaWindowSettings s;
    s.DockText = "dock";
    WriteSpaSettings(ini, s);
    // The docking text goes to section "Window" under the key "6", not to "Spa", so it is missing
    // from the list below.
    EXPECT_EQ(ini.ReadString("Window", "6", ""), "dock");
    // These are the values of a freshly made settings object, with the colour 16777215 being
    // 0xFFFFFF. The comparison covers the order too, so a key added, dropped or moved in the
    // writer has to change here as well.
    const std::vector<std::string> expected = {
        "RestoreOpt=1",
        "OpenFlt=",
        "SaveFlt=",
        "OpenSgm=",
        "SaveSgm=",
        "btScreen=1",
        "btSelect=0",
        "btRuler=0",
        "cbCh=0",
        "btXLg=0",
        "btYdB=0",
        "btAutoScale=0",
        "btSyncMarker=0",
        "btSyncScroll=0",
        "cbAutoFrec=0",
        "seFrec=8000",
        "pcFftPage=0",
        "actxFft.VisibleGrid=1",
        "actxFft.VisibleLabel=1",
        "actxFft.VisibleSignalBox=0",
        "actxFft.VisibleMarkerBox=0",
        "actxFft.SeriesWidth=1",
        "actxFlt.VisibleGrid=1",
        "actxFlt.VisibleLabel=0",
        "actxFlt.SeriesWidth=1",
        "cscbFft.GridStatic=0",
        "cscbFft.GridInc=1",
        "cscbFft.GridIncAuto=1",
        "cscbFft.GridIncVisible=1",
        "cscbFft.MGridVisible=0",
        "cscbFft.MGridInc=1",
        "cscbFft.MGridIncAuto=1",
        "cscbFft.MGridIncVisible=1",
        "actxSrc.VisibleGrid=1",
        "actxSrc.VisibleLabel=1",
        "actxSrc.VisibleSignalBox=0",
        "actxSrc.VisibleMarkerBox=0",
        "actxSrc.VisibleZoomViewfinder=1",
        "actxSrc.SeriesWidth=1",
        "cscbSrc.GridStatic=0",
        "cscbSrc.GridInc=1",
        "cscbSrc.GridIncAuto=1",
        "cscbSrc.GridIncVisible=1",
        "cscbSrc.MGridVisible=0",
        "cscbSrc.MGridInc=1",
        "cscbSrc.MGridIncAuto=1",
        "cscbSrc.MGridIncVisible=1",
        "actxSgm.VisibleLabel=1",
        "actxSgm.VisibleZoomViewfinder=1",
        "cscbSgm.GridStatic=0",
        "cscbSgm.GridInc=1",
        "cscbSgm.GridIncAuto=1",
        "cscbSgm.GridIncVisible=1",
        "cscbSgm.MGridVisible=0",
        "cscbSgm.MGridInc=1",
        "cscbSgm.MGridIncAuto=1",
        "cscbSgm.MGridIncVisible=1",
        "SgmPtVisibleX=1",
        "SgmPtVisibleY=1",
        "SgmPtVisibleZ=1",
        "SgmPtVisibleRem=1",
        "SgmPtTextCorner=1",
        "SgmPtColorBg=16777215",
        "SgmPtColorBgZ=0",
        "SgmPtDrawBg=1",
    };
    EXPECT_EQ(ini.ReadSectionValues("Spa"), expected);
}

TEST(SpaSettings, MarkerTableKeysSitAtTheirPlacesInTheOrder) {
    // The window writes the tables' keys in the box tools' form where the order has them.
    std::vector<std::string> read;
    // The two hooks stand in for the window's box tools. The settings code supplies the prefix and
    // the moment of the call, and the hook decides which keys to write under that prefix.
    TSpaBoxKeys boxes;
    boxes.Write = [](IniFile& ini, const std::string& prefix) {
        ini.WriteBool("Spa", prefix + ".Visible", true);
    };
    // The fallback is false, so a prefix is noted only if the key written under the same prefix is
    // found again. A prefix spelled differently in writing and reading would leave a gap in the
    // list.
    boxes.Read = [&read](const IniFile& ini, const std::string& prefix) {
        if (ini.ReadBool("Spa", prefix + ".Visible", false)) read.push_back(prefix);
    };
    IniFile ini;
    WriteSpaSettings(ini, TSpaWindowSettings{}, &boxes);
    const std::vector<std::string> keys = ini.ReadSection("Spa");
    // Gives the key that follows the named one, or an empty string if that key is missing or is
    // the last, so the end of the list is not dereferenced.
    const auto after = [&keys](const std::string& key) {
        const auto it = std::find(keys.begin(), keys.end(), key);
        return it == keys.end() || it + 1 == keys.end() ? std::string() : *(it + 1);
    };
    EXPECT_EQ(after("cscbFft.MGridIncVisible"), "FftMarkerPosBox.Visible");
    EXPECT_EQ(after("cscbSrc.MGridIncVisible"), "SrcMarkerPosBox.Visible");
    EXPECT_EQ(after("cscbSgm.MGridIncVisible"), "SgmMarkerPosBox.Visible");
    TSpaWindowSettings back;
    ReadSpaSettings(ini, back, &boxes);
    EXPECT_EQ(read,
              (std::vector<std::string>{"FftMarkerPosBox", "SrcMarkerPosBox", "SgmMarkerPosBox"}));
}

TEST(SpaSettings, RoundTripKeepsEverythingButThePage) {
    // The fields set here differ from the defaults where it matters, such as page 1 against 0 and
    // a line width of 2 against 1. A key that is written but not read back would leave the default
    // and break the comparison.
    TSpaWindowSettings s;
    s.OpenFlt = "/tmp/flt/";
    s.Controls = {kSpaSrcSelect, 7, true, true, true, true, false, true, 44100};
    s.FftPage = 1;
    s.Fft.SeriesWidth = 2;
    s.Src.VisibleZoomViewfinder = false;
    s.SgmGrid.GridInc = 0.5;
    s.Points.TextCorner = 3;
    s.Points.ColorBg = 0x123456;
    IniFile ini;
    WriteSpaSettings(ini, s);
    TSpaWindowSettings back;
    ReadSpaSettings(ini, back);
    EXPECT_EQ(back.FftPage, 0);  // "pcFftPage" is written, never read
    // The page is the one known difference; evening it out lets the rest be compared as a whole,
    // so new fields are covered without a change here.
    back.FftPage = s.FftPage;
    EXPECT_EQ(back, s);
}

TEST(SpaSettings, BadValuesKeepWhatWasThere) {
    IniFile ini;
    ini.WriteString("Spa", "cbCh", "9");
    ini.WriteString("Spa", "seFrec", "500");
    ini.WriteString("Spa", "SgmPtTextCorner", "4");
    ini.WriteString("Spa", "actxFft.SeriesWidth", "0");
    ini.WriteString("Spa", "btSelect", "1");
    TSpaWindowSettings s;
    // The channel starts at 3, not at its default of 0. This tells a refused value that leaves the
    // old one in place from one that resets the field.
    s.Controls.Channel = 3;
    ReadSpaSettings(ini, s);
    EXPECT_EQ(s.Controls.Channel, 3);
    EXPECT_EQ(s.Controls.Frec, 8000);
    EXPECT_EQ(s.Points.TextCorner, 1);
    EXPECT_EQ(s.Fft.SeriesWidth, 1);
    // A valid key among the bad ones is still taken, as the values are judged one by one.
    EXPECT_EQ(s.Controls.Source, kSpaSrcSelect);
}

// ---- Block 208 ----

TSpaPointRecord SamplePoint(double x, const std::string& remark) {
    // The numbers differ from each other, the colour has three different bytes, and BgFromZ and
    // DrawBg are opposite. Two fields swapped in the block would therefore show up.
    TSpaPointRecord p;
    p.X = x;
    p.Y = 1.25;
    p.Z = -12.5;
    p.Time = 0.75;
    p.Format = 2;
    p.ShowX = false;
    p.ShowRem = true;
    p.Remark = remark;
    p.Corner = 2;
    p.Colour = 0x00ABCDEF;
    p.BgFromZ = true;
    p.DrawBg = false;
    return p;
}

// The layout of the 96 bytes: eight single bytes, the frequency at 8, the selection's start and
// end as doubles at 12 and 20, 64 zero bytes from 28, and the number of points at 92. The offsets
// are the file format, so a change to them makes existing blocks unreadable.
TEST(SpaBlock, HeadBytesWithoutPoints) {
    TSpaFileHead head;
    head.Controls = {kSpaSrcSelect, 7, true, false, true, false, true, true, 22050};
    head.SelStart = 0.5;
    head.SelEnd = 1.75;
    const TSpaBlock b = EncodeSpaBlock(head, {});
    ASSERT_EQ(b.Record.size(), 96u);
    EXPECT_TRUE(b.Points.empty());
    const std::vector<std::uint8_t> flags(b.Record.begin(), b.Record.begin() + 8);
    // The first two bytes are the source and the channel, the other six are the switches in the
    // order of the Controls fields.
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{2, 7, 1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(LoadU32(&b.Record[8]), 22050u);
    EXPECT_DOUBLE_EQ(LoadF64(&b.Record[12]), 0.5);
    EXPECT_DOUBLE_EQ(LoadF64(&b.Record[20]), 1.75);
    for (std::size_t i = 28; i < 92; ++i) EXPECT_EQ(b.Record[i], 0) << i;
    EXPECT_EQ(LoadU32(&b.Record[92]), 0u);

    TSpaFileHead back;
    // The head needs just the first 28 bytes, up to the end of the selection; the zero bytes and
    // the point count are not part of it. One byte less is refused.
    ASSERT_TRUE(DecodeSpaHead(std::span(b.Record).first(28), back));
    EXPECT_EQ(back, head);
    EXPECT_FALSE(DecodeSpaHead(std::span(b.Record).first(27), back));
}

TEST(SpaBlock, HeadBytesOutsideTheirRanges) {
    std::vector<std::uint8_t> bytes(28, 0);
    bytes[0] = 9;   // neither screen nor selection: the ruler
    bytes[1] = 40;  // past the list
    StoreU32(&bytes[8], 500);
    TSpaFileHead h;
    // Values out of range do not make the decoding fail, they are brought into range: channel 40
    // becomes 8 and a frequency of 500 becomes 1000. Section "Spa" treats the same frequency
    // differently and keeps the earlier value.
    ASSERT_TRUE(DecodeSpaHead(bytes, h));
    EXPECT_EQ(h.Controls.Source, kSpaSrcRuler);
    EXPECT_EQ(h.Controls.Channel, 8);
    EXPECT_EQ(h.Controls.Frec, 1000);
}

TEST(SpaBlock, TwoPointRecords) {
    const std::vector<TSpaPointRecord> points{SamplePoint(0.1, "Пик"), SamplePoint(0.2, "")};
    const TSpaBlock b = EncodeSpaBlock({}, points);
    EXPECT_EQ(LoadU32(&b.Record[92]), 2u);
    ASSERT_EQ(b.Points.size(), 2u);
    const TSpaPointBytes& r = b.Points[0];
    EXPECT_DOUBLE_EQ(LoadF64(&r[0]), 0.1);
    EXPECT_DOUBLE_EQ(LoadF64(&r[8]), 1.25);
    EXPECT_DOUBLE_EQ(LoadF64(&r[16]), -12.5);
    EXPECT_DOUBLE_EQ(LoadF64(&r[24]), 0.75);
    // The format comes first, then the show flags for X, Y, Z and the remark. The 0 is ShowX,
    // which the sample turns off.
    const std::vector<std::uint8_t> flags(r.begin() + 32, r.begin() + 37);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{2, 0, 1, 1, 1}));
    // "Пик" in the code page, after its length byte.
    EXPECT_EQ(r[37], 3);
    EXPECT_EQ(r[38], 0xCF);
    EXPECT_EQ(r[39], 0xE8);
    EXPECT_EQ(r[40], 0xEA);
    EXPECT_EQ(r[41], 0);
    // The remark has a fixed field of 64 bytes from 38 to 101, whatever its length, so the corner
    // sits at 102 for every record.
    EXPECT_EQ(r[102], 2);
    EXPECT_EQ(LoadU32(&r[103]), 0x00ABCDEFu);
    EXPECT_EQ(r[107], 1);
    EXPECT_EQ(r[108], 0);
    for (std::size_t i = 109; i < 125; ++i) EXPECT_EQ(r[i], 0) << i;

    for (std::size_t k = 0; k < 2; ++k) {
        // The decoder takes only the leading part of the record, without the zero bytes at its
        // end. That part has to hold every field, or the comparison with the original point fails.
        TSpaPointHandOver h{};
        std::copy_n(b.Points[k].begin(), kSpaPointHandOver, h.begin());
        EXPECT_EQ(DecodeSpaPoint(h), points[k]) << k;
    }
}

TEST(SpaBlock, ARemarkLengthBeyondTheRecordIsCut) {
    TSpaPointHandOver h{};
    // The length byte claims 200, but the field has room for 64. Trusting it would run on into the
    // corner, the colour and beyond.
    h[37] = 200;
    for (std::size_t i = 38; i < 102; ++i) h[i] = 'a';
    h[102] = 1;
    // What lies past the remark must not join it.
    h[103] = 'Z';
    const TSpaPointRecord p = DecodeSpaPoint(h);
    EXPECT_EQ(p.Remark, std::string(64, 'a'));
    EXPECT_EQ(p.Corner, 1);
    // A longer remark is cut when written.
    TSpaPointRecord longer;
    longer.Remark = std::string(80, 'b');
    const TSpaPointBytes b = EncodeSpaPoint(longer);
    // The length byte gives the cut length, not the 80 of the original, so the written record
    // agrees with itself.
    EXPECT_EQ(b[37], 64);
}

// ---- Point files ----

TEST(SpaPointFile, RoundTripsAndRebuildsXByTheFormatRules) {
    TSpaPointRecord a;
    a.X = 1.25;
    a.Y = 1250;
    a.Time = 1.25;
    a.ShowZ = false;
    a.Remark = "тон";
    a.Corner = 3;
    a.Colour = 0x123456;
    a.BgFromZ = true;
    TSpaPointRecord b = a;
    b.X = 400;  // stored in degrees
    b.Format = 2;
    b.Time = 2.0;
    b.Remark.clear();
    IniFile ini;
    ini.WriteString("Other", "Key", "gone");  // the file is emptied first
    // The last argument is the start of the record. R holds each point's time from that start:
    // 1.25 - 0.25 = 1.0 for the first point and 2.0 - 0.25 = 1.75 for the second.
    WriteSpaPointFile(ini, std::vector<TSpaPointRecord>{a, b}, 0.25);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Sgm", "Sgm0", "Sgm1"}));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Sgm0", "R", 0), 1.0);

    const TSpaPointDefaults defaults;
    const auto degrees = [](double t) { return 360 * t; };
    struct Case {
        const char* name;
        double tStart;
        bool inDegrees;
        double x0, x1;  // the two points' X as read
    };
    // A point's time is the new start plus its R, so a later start moves the points along: 0.75 +
    // 1.0 = 1.75 and 0.75 + 1.75 = 2.5. In degrees the first point becomes 360 * 1.25 = 450. On a
    // time axis the point kept in degrees drops its 400 and takes its time.
    const Case cases[] = {
        {"time, same start", 0.25, false, 1.25, 2.0},
        {"time, later start", 0.75, false, 1.75, 2.5},
        // A point kept in time lands at the degrees of its time; one kept in degrees
        // keeps its X.
        {"degrees", 0.25, true, 450, 400},
    };
    for (const Case& c : cases) {
        // An empty function means the axis is in time; a filled one turns a time into degrees.
        // Both branches name the std::function type because a lambda and an empty function have no
        // common type by themselves.
        const std::vector<TSpaPointRecord> got = ReadSpaPointFile(
            ini, c.tStart,
            c.inDegrees ? std::function<double(double)>(degrees) : std::function<double(double)>(),
            defaults);
        ASSERT_EQ(got.size(), 2u) << c.name;
        EXPECT_DOUBLE_EQ(got[0].X, c.x0) << c.name;
        EXPECT_DOUBLE_EQ(got[1].X, c.x1) << c.name;
        // The format read back follows the axis in use now, not the one stored with the point.
        EXPECT_EQ(got[0].Format, c.inDegrees ? 2 : 0) << c.name;
        EXPECT_DOUBLE_EQ(got[0].Time, c.tStart + 1.0) << c.name;
        EXPECT_EQ(got[0].Y, 1250) << c.name;
        EXPECT_EQ(got[0].Remark, "тон");
        EXPECT_FALSE(got[0].ShowZ);
        EXPECT_EQ(got[0].Corner, 3);
        EXPECT_EQ(got[0].Colour, 0x123456);
        EXPECT_TRUE(got[0].BgFromZ);
    }
}

// The file as it stands, byte for byte (the keys in their order, floats with the decimal
// comma, R against the given start), and every key read back from those bytes.
TEST(SpaPointFile, WritesTheFileByteForByte) {
    // X, Y, Z, time, format, the four show flags, remark, corner, colour, BgFromZ, DrawBg.
    TSpaPointRecord a{0.125, 1250.5, 0,       0.625, 0,          true,  false,
                      true,  true,   "тон 1", 2,     0x00A0B0C0, false, false};
    // This point lies before the start given to the writer: 0.25 - 0.5 gives the negative R of
    // -0,25 in the text below.
    TSpaPointRecord b{540,  3125,  0,  0.25, kSpaFormatDegrees, true, true,
                      true, false, "", 1,    0x00FFFFFF,        true, true};
    IniFile ini;
    WriteSpaPointFile(ini, std::vector<TSpaPointRecord>{a, b}, 0.5);
    // The remark in the file's code page.
    const std::string golden =
        "[Sgm]\r\nCount=2\r\n\r\n"
        "[Sgm0]\r\nX=0,125\r\nY=1250,5\r\nR=0,125\r\nAxisFormat=0\r\nVisibleX=1\r\nVisibleY=0\r\n"
        "VisibleZ=1\r\nVisibleRem=1\r\nRemark=\xF2\xEE\xED "
        "1\r\nTextCorner=2\r\nColorBg=10531008\r\n"
        "ColorBgZ=0\r\nDrawBg=0\r\n\r\n"
        "[Sgm1]\r\nX=540\r\nY=3125\r\nR=-0,25\r\nAxisFormat=2\r\nVisibleX=1\r\nVisibleY=1\r\n"
        "VisibleZ=1\r\nVisibleRem=0\r\nRemark=\r\nTextCorner=1\r\nColorBg=16777215\r\n"
        "ColorBgZ=1\r\nDrawBg=1\r\n\r\n";
    // The whole text is compared, so line ends, blank lines, key order and number format all
    // count. The colour is written in decimal: 0xA0B0C0 is 10531008.
    EXPECT_EQ(ini.SaveToText(), golden);
    // Read back from those bytes in time format (X the time), every key as written; Z is
    // the spectrogram's to give.
    IniFile back;
    back.LoadFromText(golden);
    std::vector<TSpaPointRecord> got = ReadSpaPointFile(back, 0.5, {}, TSpaPointDefaults{});
    // The file has no Z key, so Z comes back as NaN. NaN is not equal even to itself, so it is
    // replaced by the 0 of the originals before the records are compared whole.
    for (TSpaPointRecord& p : got) {
        EXPECT_TRUE(std::isnan(p.Z));
        p.Z = 0;
    }
    // On a time axis X is rebuilt from R and not taken from the X key: 0.5 + 0.125 = 0.625 for the
    // first point, where the file says 0,125.
    a.X = a.Time;
    b.X = b.Time;
    b.Format = 0;
    EXPECT_EQ(got, (std::vector<TSpaPointRecord>{a, b}));
}

TEST(SpaPointFile, BadSectionsAHugeCountAndALongRemark) {
    IniFile ini;
    // The count is far beyond the two sections present. The reader must not reserve memory or
    // spend its time by this number.
    ini.WriteInteger("Sgm", "Count", 1000000000);
    ini.WriteFloat("Sgm0", "X", 1);
    ini.WriteFloat("Sgm0", "Y", 100);  // no "R": skipped
    ini.WriteFloat("Sgm1", "X", 1);
    ini.WriteFloat("Sgm1", "Y", 200);
    ini.WriteFloat("Sgm1", "R", 0.5);
    ini.WriteString("Sgm1", "Remark", std::string(100, 'r'));
    TSpaPointDefaults defaults;
    defaults.TextCorner = 2;
    defaults.DrawBg = false;
    const std::vector<TSpaPointRecord> got = ReadSpaPointFile(ini, 0, {}, defaults);
    // The faulty section 0 is passed over without ending the reading, so the point of section 1
    // still arrives.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Y, 200);
    EXPECT_EQ(got[0].Remark, std::string(64, 'r'));
    EXPECT_EQ(got[0].Corner, 2);  // the defaults where the file says nothing
    EXPECT_FALSE(got[0].DrawBg);
    // A file without the "Sgm" section gives an empty list, the same as a file with no points.
    EXPECT_TRUE(ReadSpaPointFile(IniFile{}, 0, {}, defaults).empty());
}

}  // namespace
}  // namespace vx

// ---- Spectrogram points ----

namespace vx {
namespace {

// Picks the copies on one side of x and keeps the plan's own order, so the tests can check the
// direction of the numbering too. With forward false, a copy exactly at x would be counted in.
std::vector<int> Cylinders(const TSgmCopyPlan& plan, bool forward, double x) {
    std::vector<int> out;
    for (const TSgmCopy& c : plan.Copies)
        if ((c.X > x) == forward) out.push_back(c.Cylinder);
    return out;
}

TEST(SgmCopy, ABlankStepInDegreesCopiesEveryFiringIntervalNumberedByTheOrder) {
    const std::vector<int> order = SgmFiringOrder("1-3-4-2");
    ASSERT_EQ(order, (std::vector<int>{1, 3, 4, 2}));
    // A blank step in degrees means the 720° of a working cycle shared among the cylinders: 720 /
    // 4 = 180.
    const std::optional<double> step = SgmCopyStep("", true, 4, 0);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(*step, 180);
    // A point at 100° on 0..1440°: forward 280, 460, ..., 1360; backward none below 100 - 180.
    const TSgmCopyPlan plan = SgmCopyPoints(100, *step, 0, 1440, order, true);
    // The point itself takes the first cylinder of the order, and the copies count on from there.
    EXPECT_EQ(plan.OwnCylinder, 1);
    std::vector<double> forward;
    for (const TSgmCopy& c : plan.Copies)
        if (c.X > 100) forward.push_back(c.X);
    EXPECT_EQ(forward, (std::vector<double>{280, 460, 640, 820, 1000, 1180, 1360}));
    // The numbering goes round the order: 280 is cylinder 3, 460 is 4, 640 is 2, and 820, a full
    // cycle after the point, is 1 again.
    EXPECT_EQ(Cylinders(plan, true, 100), (std::vector<int>{3, 4, 2, 1, 3, 4, 2}));
    // From the middle: those before the point run the order backwards.
    const TSgmCopyPlan middle = SgmCopyPoints(730, 180, 0, 1440, order, true);
    // The copies at 550, 370, 190 and 10 are listed from the nearest outwards. The one just before
    // cylinder 1 is the last of the order, cylinder 2.
    EXPECT_EQ(Cylinders(middle, false, 730), (std::vector<int>{2, 4, 3, 1}));
    EXPECT_EQ(Cylinders(middle, true, 730), (std::vector<int>{3, 4, 2}));
    // Without Ctrl, or with one cylinder, nothing is numbered.
    for (const auto& [o, numbered] :
         {std::pair{order, false}, std::pair{std::vector<int>{1}, true}}) {
        const TSgmCopyPlan plain = SgmCopyPoints(730, 180, 0, 1440, o, numbered);
        EXPECT_EQ(plain.OwnCylinder, 0);
        // Numbering does not affect the positions: there are still four copies before the point
        // and three after it.
        EXPECT_EQ(plain.Copies.size(), 7u);
        for (const TSgmCopy& c : plain.Copies) EXPECT_EQ(c.Cylinder, 0);
    }
    EXPECT_EQ(SgmNumberedRemark(3, ""), "[3]");
    EXPECT_EQ(SgmNumberedRemark(3, "тон"), "[3] тон");
}

TEST(SgmCopy, StepsThatCopyNothingOrAreOutOfRange) {
    const std::vector<int> order{1, 3, 4, 2};
    struct Case {
        const char* text;
        bool degrees;
        int cylinders, exponent;
        // The exponent scales a step typed in time, so 5 with -3 is 0.005. An empty field works
        // only in degrees, as it needs the cylinders. In degrees 1000 is accepted and 1001 is not.
        // Having no step at all differs from a step of 0, which is a valid answer that copies
        // nothing.
        std::optional<double> step;
    } cases[] = {
        {"5", false, 4, -3, 0.005},  // milliseconds on the bar
        {"5", false, 4, 0, 5},
        {"0,5", true, 4, 0, 0.5},
        {"1000", true, 4, 0, 1000},
        {"", true, 6, 0, 120},
        {"", true, 0, 0, 0},  // no cylinders: a step of 0
        {"", false, 4, 0, std::nullopt},
        {"0", false, 4, 0, std::nullopt},
        {"1001", true, 4, 0, std::nullopt},
        {"abc", true, 4, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> s = SgmCopyStep(c.text, c.degrees, c.cylinders, c.exponent);
        // This has to stop the test on a mismatch, since the step expected is dereferenced below.
        ASSERT_EQ(s.has_value(), c.step.has_value());
        if (s) {
            EXPECT_DOUBLE_EQ(*s, *c.step);
        }
    }
    // A step of 0 and a range of 100 steps or more copy nothing.
    EXPECT_TRUE(SgmCopyPoints(1, 0, 0, 2, order, true).Copies.empty());
    EXPECT_EQ(SgmCopyPoints(1, 0, 0, 2, order, true).OwnCylinder, 0);
    // The range of 1 holds exactly 100 steps of 0.01, which is already too many. With 0.0101 it
    // holds about 99, and 49 copies fit on each side of 0.5, which makes 98.
    EXPECT_TRUE(SgmCopyPoints(0.5, 0.01, 0, 1, order, false).Copies.empty());
    EXPECT_EQ(SgmCopyPoints(0.5, 0.0101, 0, 1, order, false).Copies.size(), 98u);
    // A point far outside the range stops (no endless copying).
    EXPECT_LE(SgmCopyPoints(-1e12, 0.5, 0, 10, order, false).Copies.size(), 10000u);
}

TEST(SgmPointText, PartsCornersAndNoTextBox) {
    TSgmPointText t;
    t.XText = "0,5 с";
    t.YText = "1,25";
    t.ZText = "-3,2";
    t.Remark = "тон";
    // The parts are joined with "; " and the label has a space at each end. A part that is empty
    // or switched off takes its separator with it, and with no parts left the label is empty,
    // without the two spaces.
    EXPECT_EQ(SgmPointLabel(t), " X=0,5 с; Y=1,25; Z=-3,2; тон ");
    t.ZText.clear();  // no spectrogram there
    EXPECT_EQ(SgmPointLabel(t), " X=0,5 с; Y=1,25; тон ");
    t.ShowX = t.ShowY = t.ShowZ = false;
    t.Remark.clear();
    EXPECT_EQ(SgmPointLabel(t), "");
    t.ShowRem = false;
    t.Remark = "тон";
    EXPECT_EQ(SgmPointLabel(t), "");

    const TSgmRect box{100, 50, 109, 59};
    // The text of 40 by 12 touches the marker's box at one corner and does not cover it: above
    // left it starts at 100 - 40 = 60 and 50 - 12 = 38. The corners are numbered clockwise from
    // above left.
    const TSgmRect expected[4] = {
        {60, 38, 100, 50},   // above left
        {109, 38, 149, 50},  // above right
        {109, 59, 149, 71},  // below right
        {60, 59, 100, 71},   // below left
    };
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(SgmTextRect(box, corner, 40, 12), expected[corner]) << corner;
}

TEST(SgmPointForm, TheColourEntryOfTheSpectrogramAndTheDefaults) {
    TSpaPointDefaults d;
    TSpaPointRecord p;
    p.Remark = "a";
    p.BgFromZ = true;
    p.Colour = 0x123456;
    TPointForm f = SgmFormFromPoint(p, d);
    // The form has no switch for the spectrogram's colour; clNone in the colour field stands for
    // it. The point's own 0x123456 is therefore not shown while BgFromZ is set.
    EXPECT_EQ(f.Color, clNone);
    EXPECT_EQ(f.DefaultColor, 0xFFFFFF);
    f.Color = 0x00FF00;
    f.Remark = std::string(100, 'r');
    // Choosing a real colour is what turns BgFromZ off again. The remark is cut to 64, the room it
    // has in the block's record.
    SgmFormToPoint(f, p);
    EXPECT_FALSE(p.BgFromZ);
    EXPECT_EQ(p.Colour, 0x00FF00);
    EXPECT_EQ(p.Remark.size(), 64u);
    f.Color = clNone;
    f.Corner = 3;
    // For the defaults, clNone sets the flag and must not be stored as a colour, or the earlier
    // background would be lost.
    SgmFormToDefaults(f, d);
    EXPECT_TRUE(d.ColorBgZ);
    EXPECT_EQ(d.ColorBg, 0xFFFFFF) << "the stored colour stays";
    EXPECT_EQ(d.TextCorner, 3);
    EXPECT_EQ(SgmFormFromPoint(p, d).DefaultColor, clNone);
    TSpaPointRecord q;
    q.Remark = "own";
    // The look goes from the first point to the second, while the remark stays the receiver's own.
    SgmCopyLook(p, q);
    EXPECT_EQ(q.Remark, "own");
    EXPECT_EQ(q.Colour, p.Colour);
}

TEST(SpaRulerTime, DegreesBackToTimeLinearAndThroughTheTable) {
    TSpaRuler r;
    r.StartTime = 1;
    r.EndTime = 3;
    r.StartPosition = 0.1;
    r.EndPosition = 0.3;
    r.Minimum = 0;
    r.Maximum = 720;
    // The two conversions must undo each other. Times 0.5 and 4.2 lie outside the ruler's span of
    // 1 to 3, so both must carry the line on past its ends instead of stopping there.
    for (double t : {0.5, 1.0, 1.7, 3.0, 4.2}) EXPECT_NEAR(r.ValueToSig(r.SigToValue(t)), t, 1e-9);
    r.Scale = true;
    // The positions and the degrees rise together and lie within the ruler's ends. Such a table
    // gives one time for each angle, which the way back depends on.
    r.Positions = {0.15, 0.25};
    r.Degrees = {100, 600};
    for (double t : {0.5, 1.0, 1.4, 2.0, 2.9, 3.5})
        EXPECT_NEAR(r.ValueToSig(r.SigToValue(t)), t, 1e-9);
}

}  // namespace
}  // namespace vx
