// The reference picture dialog: its rules as plain functions, then the dialog driven by a
// small oscilloscope-like chart (series, axis tools, a selection and a bar).
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/EtalonCreate.h"
#include "app/NumberedComboBox.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/platform/TempDir.h"
#include "toolkit/Bitmap.h"

namespace vx {
namespace {

// ---- Rules ----

TEST(EtalonModel, TrailerHoldsTheCentreAsFractionsOfThePlot) {
    // The plot is 600 x 400 and the box's centre lies 7 pixels in from its corner. (303, 213)
    // gives the centre (310, 220), which is 300/600 and 200/400, so both fractions are 0.5. The
    // trailer is the 8-character tag and two little-endian doubles, and 0.5 ends in the bytes E0
    // 3F.
    const TRect plot{10, 20, 610, 420};
    const auto t = RefPointTrailer(plot, {303, 213});
    const std::array<std::uint8_t, 24> expected = {'R', 'E', 'F', '-', 'P', 'T', 'R',  ':',
                                                   0,   0,   0,   0,   0,   0,   0xE0, 0x3F,
                                                   0,   0,   0,   0,   0,   0,   0xE0, 0x3F};
    EXPECT_EQ(t, expected);

    struct Case {
        TPoint box;
        double x, y;
    };
    // The last case by numbers: 153 + 7 - 10 = 150 of 600 and 113 + 7 - 20 = 100 of 400, both a
    // quarter. A centre on the plot's edge gives exactly 0 or 1.
    const Case cases[] = {
        {{3, 13}, 0.0, 0.0},       // centre on the top-left corner of the plot
        {{603, 413}, 1.0, 1.0},    // on the bottom-right corner
        {{153, 113}, 0.25, 0.25},  // a quarter in
    };
    for (const Case& c : cases) {
        const auto b = RefPointTrailer(plot, c.box);
        double x = 0, y = 0;
        // The fractions start at byte 8, after the tag, and at byte 16. They are copied out
        // because a byte array need not be aligned for a double.
        std::memcpy(&x, b.data() + 8, 8);
        std::memcpy(&y, b.data() + 16, 8);
        EXPECT_DOUBLE_EQ(x, c.x) << c.box.X;
        EXPECT_DOUBLE_EQ(y, c.y) << c.box.Y;
    }
}

TEST(EtalonModel, ChannelTexts) {
    struct Case {
        int channel;
        const char* caption;
        const char* text;
    };
    // Channels count from 0 and their default texts from 1, so channel 7 reads as 8. Channel 8 is
    // the synchronisation channel and has a text of its own. A caption that is not empty wins over
    // either default.
    const Case cases[] = {
        {0, "", "Аналоговый канал 1"},  {7, "", "Аналоговый канал 8"},
        {8, "", "Канал синхронизации"}, {2, "Давление", "Давление"},
        {8, "Синхр.", "Синхр."},
    };
    for (const Case& c : cases) EXPECT_EQ(EtalonChannelText(c.channel, c.caption), c.text);
}

TEST(EtalonModel, SampleSpanRoundsHalvesToEvenAndStaysInTheSeries) {
    TFastLineSeries s;
    std::vector<double> y(100, 0.0);
    s.SetValues(0.0, 1.0, std::move(y));  // x = index
    struct Case {
        double a, b;
        int start, end;
    };
    // With x equal to the index, the ends show the rounding directly: 10.5 goes down to 10 and
    // 19.5 up to 20, while 11.5 goes up to 12 and 20.5 down to 20. Ends outside the data are held
    // to the first and last index, so -5 becomes 0 and 500 becomes 99.
    const Case cases[] = {
        {10, 20, 10, 20},     {10.5, 19.5, 10, 20}, {11.5, 20.5, 12, 20},
        {10.4, 20.6, 10, 21}, {-5, 30, 0, 30},      {90, 500, 90, 99},
    };
    for (const Case& c : cases) {
        const TSampleSpan span = EtalonSampleSpan(s, c.a, c.b);
        EXPECT_EQ(span.Start, c.start) << c.a;
        EXPECT_EQ(span.End, c.end) << c.b;
    }
    TFastLineSeries empty;
    // A series without samples and a span whose end lies before its start both count as nothing,
    // never as a negative number.
    EXPECT_EQ(EtalonSampleSpan(empty, 1, 5).Count(), 0);
    EXPECT_EQ((TSampleSpan{7, 3}).Count(), 0);
}

TEST(EtalonModel, RemarkBoxKeepsASavedPlaceInsideTheChartOnly) {
    struct Case {
        const char* name;
        // A place that is kept also keeps its saved size, 80 x 40 in the first case, not the
        // memo's. The default puts the box 20 above the chart's bottom: 400 - 20 = 380, less the
        // memo's 60 gives the top 320. Its left is 20, or with labels shown 10 past the plot's
        // left, 45 + 10 = 55. The right and bottom edges still count as inside.
        TRect saved;
        bool labels;
        TRect placed;
    };
    // Chart 600 x 400, plot left 45, memo 200 x 60.
    const Case cases[] = {
        {"inside stays", {100, 50, 180, 90}, false, {100, 50, 180, 90}},
        {"origin is the default", {0, 0, 20, 20}, false, {20, 320, 220, 380}},
        {"outside is the default", {700, 50, 780, 90}, false, {20, 320, 220, 380}},
        {"above is the default", {10, -3, 90, 37}, true, {55, 320, 255, 380}},
        {"on the right edge stays", {600, 400, 620, 420}, false, {600, 400, 620, 420}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceRemarkBox(c.saved, 600, 400, 45, c.labels, 200, 60), c.placed) << c.name;
}

TEST(EtalonModel, SectionIsWrittenAndReadBack) {
    TEtalonSettings s;
    s.Width = 700;
    s.VisibleLabel = true;
    s.SeriesWidth = 2;
    s.SeriesColor = 0x00FF00;
    s.RefPoint = true;
    s.Font.Name = "Arial";
    s.Font.SetHeight(-14);
    s.Font.Style = fsBold | fsStrikeOut;
    s.Font.Color = clBlue;
    s.RemarkLeftEx = 30;
    s.RemarkTopEx = 40;
    s.RemarkWidth = 150;
    s.RemarkHeight = 50;
    IniFile ini;
    s.Write(ini);
    // The whole text is compared, so the names and order of the keys are fixed as well as the
    // values. Height and Remark were not set above and show that defaults are written too. Colours
    // are decimal with blue in the high byte: 0x00FF00 is 65280 and clBlue is 16711680.
    EXPECT_EQ(ini.SaveToText(),
              "[EtalonImg]\r\nWidth=700\r\nHeight=507\r\nVisibleLabel=1\r\nSeriesWidth=2\r\n"
              "SeriesColor=65280\r\nRefPoint=1\r\nRemark=0\r\nFont.Color=16711680\r\n"
              "Font.Height=-14\r\nFont.Name=Arial\r\nFont.Style.fsBold=1\r\n"
              "Font.Style.fsItalic=0\r\nFont.Style.fsUnderline=0\r\nFont.Style.fsStrikeOut=1\r\n"
              "Remark.LeftEx=30\r\nRemark.TopEx=40\r\nRemark.Width=150\r\nRemark.Height=50\r\n"
              "\r\n");
    TEtalonSettings back;
    back.Read(ini);
    EXPECT_EQ(back.Width, 700);
    EXPECT_EQ(back.Font, s.Font);
    EXPECT_EQ(back.SeriesColor, 0x00FF00);
    EXPECT_TRUE(back.VisibleLabel);
    EXPECT_EQ(back.RemarkHeight, 50);

    // Missing and damaged keys keep the defaults.
    IniFile partial;
    // "abc" is no number, so Height falls back to 507 without stopping the keys after it from
    // being read. The absent style keys leave italic as the only style.
    partial.LoadFromText("[EtalonImg]\r\nHeight=abc\r\nFont.Style.fsItalic=1\r\n");
    TEtalonSettings d;
    d.Read(partial);
    EXPECT_EQ(d.Height, 507);
    EXPECT_EQ(d.Font.Style, fsItalic);
    EXPECT_EQ(d.Font.Name, "Tahoma");
    EXPECT_EQ(d.Font.Height(), -11);
}

// ---- The dialog ----

// What the oscilloscope hands over: nine channel series on their axis tools (channel 2 and
// channels 4..7 without samples), a selection and a bar.
struct TScopeFixture {
    // Declared first and so destroyed last among the members. The raw pointers below refer to
    // objects made on this chart and are of use only while it lives.
    std::unique_ptr<TChart> chart = std::make_unique<TChart>();
    std::array<TFastLineSeries*, kEtalonChannels> series{};
    std::array<TAxisControlToolEx*, kEtalonChannels> tools{};
    TSelectedToolEx* selection = nullptr;
    std::unique_ptr<TChartScrollControlBar> bar = std::make_unique<TChartScrollControlBar>();
    test::TempDir dir;
    IniFile ini;

    TScopeFixture() {
        chart->resize(600, 400);
        static const TColor colors[] = {clRed,   clBlue,   clGreen,  clFuchsia, clTeal,
                                        clOlive, clPurple, clMaroon, clNavy};
        for (int ch = 0; ch < kEtalonChannels; ++ch) {
            TChartAxis* axis = chart->AddCustomAxis();
            auto* s = chart->AddSeries<TFastLineSeries>();
            s->SetVertAxis(axis);
            // These four channels are the ones the dialog should offer, under the numbers 1, 2, 4
            // and 9.
            const bool filled = ch == 0 || ch == 1 || ch == 3 || ch == 8;
            if (filled) {
                std::vector<double> y(1000);
                // The synchronisation channel is 4.0 for the first five samples of each hundred,
                // so sample 100 begins a pulse. The others are sines whose height and rate both
                // grow with the channel, which keeps their samples apart.
                for (int i = 0; i < 1000; ++i)
                    y[std::size_t(i)] = ch == 8 ? (i % 100 < 5 ? 4.0 : 0.0)
                                                : std::sin(i * 0.02 * (ch + 1)) * (ch + 1);
                s->SetValues(0.0, 0.001, std::move(y));  // 1 ms per sample
            }
            auto* t = new TAxisControlToolEx(chart.get());
            t->SetAxisVName("Custom Axis " + std::to_string(ch));
            t->SetParentChart(chart.get());
            t->SetSeries(s);
            t->SetColor(colors[ch]);
            series[std::size_t(ch)] = s;
            tools[std::size_t(ch)] = t;
        }
        // The only caption given, so the dialog's list has to mix a caption with default texts.
        tools[1]->SetCaption("Давление");
        // These limits and the shift of 0.5 are set on the first offered channel, and a test looks
        // for them again on the dialog's own axis.
        tools[0]->SetMinMax(-2, 2);
        tools[0]->SetSDS(0.5, 0, 1);
        selection = new TSelectedToolEx(chart.get());
        selection->SetParentChart(chart.get());
        selection->SetSelection(true, 0.1004, 0.2);  // indices 100.4 -> 100, 200
        bar->Model().SetAxisDimension("с");
        bar->Model().SetDataRange(false, 0, 0.999, 0.005, 0.999);
    }

    // The context holds plain pointers to the fixture's objects, so the fixture must outlive a
    // dialog made from it. Channels without samples are passed too, which leaves it to the dialog
    // to filter them out.
    TEtalonContext Context() {
        TEtalonContext c;
        for (int ch = 0; ch < kEtalonChannels; ++ch)
            c.Channels[std::size_t(ch)] = {series[std::size_t(ch)], tools[std::size_t(ch)]};
        c.Selection = selection;
        c.Bar = bar.get();
        c.SaveFolder = dir.path();
        c.Ini = &ini;
        return c;
    }
    std::string File(const std::string& name) const { return dir.path() + "/" + name; }
};

class EtalonDialog : public ::testing::Test {
protected:
    // Declared before the dialog, so the dialog is destroyed first, while the chart, bar and
    // settings it points to still exist.
    TScopeFixture scope;
    std::unique_ptr<TEtalonCreateDialog> dialog;

    // A test that needs saved settings must load them before calling this, since the dialog reads
    // them when shown. The font chooser is replaced by one that answers at once with height -16
    // and bold, so no modal window stops the test.
    void Open() {
        dialog = std::make_unique<TEtalonCreateDialog>(scope.Context());
        dialog->ChooseFont = [](const TFont& f) {
            TFont g = f;
            g.SetHeight(-16);
            g.Style = fsBold;
            return std::optional<TFont>(g);
        };
        dialog->show();
        // A failed assertion here leaves only Open; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // repaint draws at once instead of queueing the drawing, so the chart has been painted
        // before a test measures or clicks it.
        dialog->chMain->repaint();
    }
    // On the box itself: a press beside the text does not toggle a check box.
    static void Click(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    std::string ReadFile(const std::string& path) {
        std::string out;
        EXPECT_TRUE(ReadWholeFile(path, out));
        return out;
    }
    void Screenshot(const std::string& name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(
            dialog->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + QString::fromStdString(name)));
    }
};

TEST_F(EtalonDialog, OffersChannelsWithSamplesAndCopiesTheSelectedSamples) {
    Open();
    TNumberedComboBox& list = *dialog->cbCh;
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.ShownText(0).toStdString(), "1. Аналоговый канал 1");
    EXPECT_EQ(list.ShownText(1).toStdString(), "2. Давление");
    EXPECT_EQ(list.ShownText(2).toStdString(), "4. Аналоговый канал 4");
    EXPECT_EQ(list.ShownText(3).toStdString(), "9. Канал синхронизации");
    EXPECT_EQ(list.currentIndex(), 0);

    // Samples 100 .. 199: the sample at the selection's end is not copied.
    const TFastLineSeries& sr = *dialog->srMain;
    ASSERT_EQ(sr.Count(), 100);
    EXPECT_DOUBLE_EQ(sr.XValues[0], scope.series[0]->XValues[100]);
    EXPECT_DOUBLE_EQ(sr.YValues[99], scope.series[0]->YValues[199]);
    EXPECT_DOUBLE_EQ(dialog->actxMain->Minimum(), -2);
    EXPECT_DOUBLE_EQ(dialog->actxMain->Maximum(), 2);
    EXPECT_DOUBLE_EQ(dialog->actxMain->Shift(), 0.5);
    EXPECT_EQ(dialog->cscbMain->Model().AxisDimension(), "с");
    EXPECT_DOUBLE_EQ(dialog->cscbMain->Model().DataMin, sr.XValues[0]);
    EXPECT_DOUBLE_EQ(dialog->cscbMain->Model().DataMax, sr.XValues[99]);

    // Choosing the synchronisation channel with the keyboard fills the chart from it.
    list.setFocus();
    // End moves to the last entry, index 3 of the list, yet the channel must be 8. List positions
    // and channel numbers differ because channels without samples are left out.
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(dialog->CurrentChannel(), 8);
    ASSERT_EQ(sr.Count(), 100);
    EXPECT_DOUBLE_EQ(sr.YValues[0], 4.0);  // sample 100 starts a pulse
    Screenshot("TEtalonCreateDialog.png");
}

TEST_F(EtalonDialog, PictureIsThePlotInteriorAsA4BitPngWithoutTrailerWhenThePointIsOff) {
    Open();
    ASSERT_FALSE(dialog->cbRefPoint->isChecked());
    const std::string path = scope.File("plain.png");
    // Stands in for the file dialog: it is given the folder to start in and returns the chosen
    // path.
    dialog->ChooseSaveFile = [&](const std::string& folder) {
        EXPECT_EQ(folder, scope.dir.path());
        return path;
    };
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    const std::string bytes = ReadFile(path);
    // 33 bytes are the PNG signature (8) and the whole IHDR chunk (25), so the fixed offsets read
    // below exist.
    ASSERT_GT(bytes.size(), 33u);
    // IHDR: width, height, bit depth 4, colour type 3 (palette); the file ends with IEND.
    const auto be32 = [&](std::size_t at) {
        // PNG numbers have the high byte first. Each char is made unsigned before it is shifted,
        // as a byte of 0x80 or more could otherwise spread its sign over the higher bits.
        return (std::uint8_t(bytes[at]) << 24) | (std::uint8_t(bytes[at + 1]) << 16) |
               (std::uint8_t(bytes[at + 2]) << 8) | std::uint8_t(bytes[at + 3]);
    };
    const TRect plot = dialog->chMain->ChartRect();
    // One pixel less than the rectangle each way: a plot from 10 to 610 would give a picture 599
    // wide.
    EXPECT_EQ(int(be32(16)), plot.Right - plot.Left - 1);
    EXPECT_EQ(int(be32(20)), plot.Bottom - plot.Top - 1);
    EXPECT_EQ(bytes[24], 4);
    EXPECT_EQ(bytes[25], 3);
    // A PNG's last chunk ends with its four-letter name and a four-byte checksum, so the name
    // starts 8 bytes before the end. Anything appended to the picture would move it.
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
    EXPECT_EQ(bytes.find("REF-PTR:"), std::string::npos);
}

TEST_F(EtalonDialog, ReferencePointAtTheCentreWritesATrailerNearAHalf) {
    Open();
    Click(dialog->cbRefPoint);
    ASSERT_TRUE(dialog->btxRefPoint->Visible());
    const std::string path = scope.File("ref.png");
    dialog->ChooseSaveFile = [&](const std::string&) { return path; };
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 24u);
    const std::string trailer = bytes.substr(bytes.size() - 24);
    EXPECT_EQ(trailer.substr(0, 8), "REF-PTR:");
    double x = 0, y = 0;
    std::memcpy(&x, trailer.data() + 8, 8);
    std::memcpy(&y, trailer.data() + 16, 8);
    // The box sits on whole pixels, so its centre can miss the exact half a little.
    EXPECT_NEAR(x, 0.5, 0.03);
    EXPECT_NEAR(y, 0.5, 0.03);
    // The picture in front of the trailer still reads.
    QImage img;
    // The length leaves out the 24 trailer bytes, so the picture must be complete without them.
    EXPECT_TRUE(img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                 int(bytes.size() - 24), "PNG"));
}

TEST_F(EtalonDialog, ReferencePointIsDraggedWithTheMouseAndStaysInThePlot) {
    Open();
    Click(dialog->cbRefPoint);
    dialog->chMain->repaint();
    TBoxToolEx& pt = *dialog->btxRefPoint;
    // Seven pixels in is the box's centre, the same offset the trailer's fractions are taken from.
    const QPoint from(pt.LeftEx + 7, pt.TopEx + 7);
    QTest::mousePress(dialog->chMain, Qt::LeftButton, {}, from);
    QTest::mouseMove(dialog->chMain, from + QPoint(40, 30));
    // The box follows the distance from the press, not the sum of the moves: after (40, 30) and
    // then (50, 20) it has moved by (50, 20).
    QTest::mouseMove(dialog->chMain, from + QPoint(50, 20));
    QTest::mouseRelease(dialog->chMain, Qt::LeftButton, {}, from + QPoint(50, 20));
    EXPECT_EQ(pt.LeftEx + 7, from.x() + 50);
    EXPECT_EQ(pt.TopEx + 7, from.y() + 20);
    dialog->chMain->repaint();
    Screenshot("TEtalonCreateDialog-refpoint.png");

    // Far beyond the plot's top-left: the box stops at the plot.
    const QPoint at(pt.LeftEx + 7, pt.TopEx + 7);
    QTest::mousePress(dialog->chMain, Qt::LeftButton, {}, at);
    QTest::mouseMove(dialog->chMain, QPoint(1, 1));
    QTest::mouseRelease(dialog->chMain, Qt::LeftButton, {}, QPoint(1, 1));
    const TRect plot = dialog->chMain->ChartRect();
    EXPECT_GE(pt.LeftEx, plot.Left);
    EXPECT_GE(pt.TopEx, plot.Top);
}

TEST_F(EtalonDialog, CommentIsBurntInOnlyWhileItIsOn) {
    Open();
    // Taken with the comment and the reference point off, as the picture both later ones are
    // compared with.
    const TBitmap bare = dialog->RenderPicture();
    Click(dialog->cbRemark);
    ASSERT_TRUE(dialog->mmRemark->isEnabled());
    ASSERT_TRUE(dialog->btxRemark->Visible());
    // The box starts at the bottom left with the memo's size.
    EXPECT_EQ(dialog->btxRemark->LeftEx, 20);
    EXPECT_EQ(dialog->btxRemark->Width, dialog->mmRemark->width());
    // With the labels off this is the default place of the rule tested above, 20 from the left and
    // 20 above the bottom, but with the memo's real size.
    EXPECT_EQ(dialog->btxRemark->TopEx + dialog->btxRemark->Height, dialog->chMain->height() - 20);
    dialog->mmRemark->setFocus();
    QTest::keyClicks(dialog->mmRemark, "Ref A1");
    QTest::keyClick(dialog->mmRemark, Qt::Key_Return);
    QTest::keyClicks(dialog->mmRemark, "spark 2");
    EXPECT_EQ(dialog->mmRemark->toPlainText().toStdString(), "Ref A1\nspark 2");
    dialog->chMain->repaint();
    Screenshot("TEtalonCreateDialog-comment.png");
    const TBitmap withText = dialog->RenderPicture();
    EXPECT_FALSE(withText.Image() == bare.Image());

    // A right click on the box takes a font from the font dialog.
    const TRect r = dialog->btxRemark->BoxRect;
    // Measured from the box's drawn rectangle. The font that comes back is the one set up in Open,
    // height -16 and bold.
    const QPoint inBox(r.Left + 10, r.Top + 10);
    QTest::mousePress(dialog->chMain, Qt::RightButton, {}, inBox);
    QTest::mouseRelease(dialog->chMain, Qt::RightButton, {}, inBox);
    EXPECT_EQ(dialog->RemarkFont.Height(), -16);
    EXPECT_EQ(dialog->RemarkFont.Style, fsBold);

    Click(dialog->cbRemark);
    EXPECT_FALSE(dialog->mmRemark->isEnabled());
    // The typed text was not cleared, so an equal picture means the check box alone decides
    // whether the comment is drawn.
    const TBitmap off = dialog->RenderPicture();
    EXPECT_TRUE(off.Image() == bare.Image());
}

TEST_F(EtalonDialog, SettingsAreReadAtShowAndWrittenAtClose) {
    // Loaded before Open so that the first show finds it. There is no Font.Name here, yet the text
    // saved at the end must have one.
    scope.ini.LoadFromText(
        "[EtalonImg]\r\nWidth=720\r\nHeight=540\r\nRefPoint=1\r\nRemark=1\r\nSeriesWidth=3\r\n"
        "SeriesColor=255\r\nVisibleLabel=1\r\nRemark.LeftEx=0\r\nRemark.TopEx=0\r\n");
    Open();
    EXPECT_EQ(dialog->width(), 720);
    EXPECT_TRUE(dialog->cbRefPoint->isChecked());
    EXPECT_TRUE(dialog->btxRefPoint->Visible());
    EXPECT_TRUE(dialog->btxRemark->Visible());
    EXPECT_EQ(dialog->actxMain->SeriesWidth(), 3);
    // The saved place (0, 0) gives way to the default beside the shown labels.
    EXPECT_EQ(dialog->btxRemark->LeftEx, dialog->chMain->ChartRect().Left + 10);
    Click(dialog->cbRefPoint);
    // Cancel gives up the picture but not the settings: the reference point unticked just before
    // must still be stored as off.
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // The fallback is the opposite of the expected value here and in the next check, so a key that
    // was never written fails.
    EXPECT_FALSE(scope.ini.ReadBool(kEtalonSection, "RefPoint", true));
    EXPECT_TRUE(scope.ini.ReadBool(kEtalonSection, "Remark", false));
    EXPECT_EQ(scope.ini.ReadInteger(kEtalonSection, "Width", 0), 720);
    // The place written is the default the box was moved to, not the 0 that was loaded.
    EXPECT_EQ(scope.ini.ReadInteger(kEtalonSection, "Remark.LeftEx", 0), dialog->btxRemark->LeftEx);
    EXPECT_EQ(scope.ini.ReadString(kEtalonSection, "Font.Name", ""), "Tahoma");
}

TEST_F(EtalonDialog, AFailedWriteReportsAndKeepsTheDialogOpen) {
    Open();
    std::string reported;
    dialog->ShowError = [&](const std::string& text) { reported = text; };
    // The folder does not exist, so the write fails. The path has to appear in the reported text,
    // and the dialog stays open where a successful save would have closed it.
    dialog->ChooseSaveFile = [&](const std::string&) { return scope.File("missing-folder/x.png"); };
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);
    EXPECT_NE(reported.find("missing-folder/x.png"), std::string::npos);
    EXPECT_TRUE(dialog->isVisible());
    // The grids are back on after the rendering.
    EXPECT_TRUE(dialog->chMain->BottomAxis()->Grid.Visible);
    EXPECT_TRUE(dialog->chMain->BottomAxis()->MinorGrid.Visible);
}

}  // namespace
}  // namespace vx
