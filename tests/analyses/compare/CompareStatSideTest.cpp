// The comparison's two statistics panels offscreen, on a result made by hand: the bars and
// lines by the firing order, captions and icons from the model, the bar labels and the zero
// line as painted, the panels' close, maximise and splitter, the deferred relayout on a
// manual clock, and the line charts' clicks.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/cylinder/compare/CmpStatSide.h"
#include "analyses/cylinder/compare/engine/CmpResult.h"
#include "app/MainImages.h"
#include "app/StatPanel.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"

namespace vx {
namespace {

void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

// Four cylinders in the order 1-3-4-2 over 20 cycles; the first panel's bars have both
// signs, the second's are all positive, one of them low.
CmpResult MakeResult(int type = 2) {
    CmpResult r;
    r.Valid = true;
    r.SignalType = type;
    r.N = 4;
    r.Order = {1, 3, 4, 2};
    r.Cycles.resize(20);
    const double bars0[] = {-2, 3.25, 0.5, 12.4};
    const double bars1[] = {20, 3, 60, 80};
    for (int p = 0; p < 2; ++p) {
        TCmpStatPanel& m = r.Panels[static_cast<std::size_t>(p)];
        m.Caption = p == 0 ? "Время открытия, мс" : "Относительный расход, %";
        m.Icon = 141 + p;
        m.Kind = kCmpStatBoth;
        m.Live = false;
        m.RangeFirst = 1;
        m.RangeLast = 20;
        for (int c = 0; c < 4; ++c) {
            const double v = p == 0 ? bars0[c] : bars1[c];
            m.Bars[static_cast<std::size_t>(c)] = v;
            for (int k = 1; k <= 20; ++k)
                m.Lines[static_cast<std::size_t>(c)].push_back({double(k), v + (k % 3)});
        }
        for (int k = 1; k <= 20; ++k) m.Speed.push_back({double(k), 800.0 + k});
    }
    return r;
}

class CmpStatSideTest : public ::testing::Test {
protected:
    TManualTimers timers;
    CmpResult result = MakeResult();
    std::unique_ptr<TCmpStatSide> side;

    void SetUp() override {
        side = std::make_unique<TCmpStatSide>(nullptr, timers);
        side->SetResult(&result);
        side->resize(360, 640);
        side->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(side.get()));
        QApplication::processEvents();
        side->LayoutStatisticsPanels();
    }
    void TearDown() override {
        side.reset();
        QApplication::processEvents();
    }
    TStatPanelLayout& Layout() { return side->Layout().Layout(); }
    int Folded() const { return side->Panel(0).Caption->height() + 1; }
    // The mouse goes dy pixels from the splitter in two moves; the splitter follows it, so
    // each move is half of dy from where the splitter then stands.
    void DragSplitter(int dy) {
        QWidget* s = side->Panel(0).Splitter;
        const QPoint at(s->width() / 2, 1);
        QTest::mousePress(s, Qt::LeftButton, {}, at);
        const QPointF to(at.x(), at.y() + dy / 2);
        for (int k = 0; k < 2; ++k) {
            QMouseEvent move(QEvent::MouseMove, to, s->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(s, &move);
        }
        QTest::mouseRelease(s, Qt::LeftButton, {}, to.toPoint());
    }
};

TEST_F(CmpStatSideTest, ResetLabelsAndColoursBarsAndLinesByTheOrder) {
    const std::uint8_t order[] = {1, 3, 4, 2};
    side->ResetStatisticsCharts(order, 4, false);
    for (int p = 0; p < 2; ++p) {
        const TCmpStatSide::TPanel& panel = side->Panel(p);
        ASSERT_EQ(panel.Bars->Count(), 4);
        EXPECT_EQ(panel.Bar->BottomAxis()->Minimum(), -0.5);
        EXPECT_EQ(panel.Bar->BottomAxis()->Maximum(), 3.5);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(panel.Bars->XValues.Value(i), i);
            EXPECT_EQ(panel.Bars->YValues.Value(i), 0);
            EXPECT_EQ(panel.Bars->XLabel(i), std::to_string(order[i]));
            EXPECT_EQ(panel.Bars->ValueColor(i), CylinderColour(order[i])) << i;
            EXPECT_EQ(panel.Lines[static_cast<std::size_t>(i)]->SeriesColor(),
                      CylinderColour(order[i]))
                << i;
            EXPECT_EQ(panel.Lines[static_cast<std::size_t>(i)]->Count(), 0);
        }
        EXPECT_DOUBLE_EQ(panel.Scroll->Model().ViewLen, 50) << "a live range of 50 cycles";
    }
    // While the result is being reset the line charts keep their range.
    side->Panel(0).Scroll->Model().SetDataRangeAuto(false, true, 1, 20, 1);
    side->ResetStatisticsCharts(order, 4, true);
    EXPECT_DOUBLE_EQ(side->Panel(0).Scroll->Model().ViewLen, 19);
}

TEST_F(CmpStatSideTest, ResultFillsCaptionsIconsBarsLinesAndRanges) {
    result.Panels[1].Kind = kCmpStatLines;
    result.Panels[1].Icon = 999;  // no such picture: an empty icon
    side->ShowResult();
    const TCmpStatSide::TPanel& a = side->Panel(0);
    const TCmpStatSide::TPanel& b = side->Panel(1);
    EXPECT_EQ(a.CaptionLabel->text().toStdString(), "Время открытия, мс");
    EXPECT_EQ(a.Icon->pixmap().toImage(), MainImagePixmap(141).toImage());
    EXPECT_FALSE(MainImagePixmap(141).isNull()) << "the picture is drawn";
    EXPECT_TRUE(b.Icon->pixmap().isNull());
    EXPECT_TRUE(a.Bar->isVisible()) << "kind 2 with the bar button down";
    EXPECT_FALSE(a.Line->isVisible());
    EXPECT_FALSE(b.Bar->isVisible()) << "kind 1: lines whatever the buttons";
    EXPECT_TRUE(b.Line->isVisible());
    EXPECT_TRUE(b.Scroll->isVisible());
    EXPECT_EQ(a.Bars->YValues.Value(3), 12.4);
    EXPECT_EQ(a.Lines[2]->Count(), 20);
    EXPECT_EQ(a.Rpm->Count(), 20);
    EXPECT_DOUBLE_EQ(a.Scroll->Model().ViewMin, 1);
    EXPECT_DOUBLE_EQ(a.Scroll->Model().ViewMax, 20);
    // Injectors with both signs: mid +- 1.05 half; all positive: 0 .. 1.025 max.
    EXPECT_NEAR(a.Bar->LeftAxis()->Minimum(), 5.2 - 1.05 * 7.2, 1e-9);
    EXPECT_NEAR(b.Bar->LeftAxis()->Maximum(), 82, 1e-9);
    EXPECT_EQ(b.Bar->LeftAxis()->Minimum(), 0);
    EXPECT_NEAR(a.Line->RightAxis()->Minimum(), 810.5 - 1.05 * 9.5, 1e-9);
    EXPECT_EQ(b.Line->RightAxis()->Maximum(), a.Line->RightAxis()->Maximum()) << "copied";

    // Auto-scale down: the injectors' bars zoom to the data.
    TCmpStatSide::TButtons buttons = side->Buttons();
    buttons.AutoScale = false;
    side->SetButtons(buttons);
    EXPECT_NEAR(b.Bar->LeftAxis()->Minimum(), 41.5 - 1.05 * 38.5, 1e-9);

    // A reset gives back the designed captions, icons and kinds.
    side->ResetStatisticsPanels();
    EXPECT_EQ(b.CaptionLabel->text().toStdString(), "Минимум");
    EXPECT_EQ(b.Icon->pixmap().toImage(), MainImagePixmap(140).toImage());
    EXPECT_TRUE(b.Bar->isVisible());
}

TEST_F(CmpStatSideTest, BarsPaintTheirColoursLabelsAndTheZeroLine) {
    side->ShowResult();
    QApplication::processEvents();
    TChart& chart = *side->Panel(0).Bar;
    SaveShot(chart, "compare-stat-bars.png");
    const QImage image = chart.grab().toImage();
    TChartAxis& x = *chart.BottomAxis();
    TChartAxis& y = *chart.LeftAxis();
    const int zero = y.CalcPosValue(0);
    // Each bar in its cylinder's colour, a little above or below the zero line.
    const double values[] = {-2, 3.25, 0.5, 12.4};
    const int order[] = {1, 3, 4, 2};
    for (int i = 0; i < 4; ++i) {
        const int row = (zero + y.CalcPosValue(values[i])) / 2;
        EXPECT_EQ(image.pixelColor(x.CalcPosValue(i - 0.35), row), CylinderQColor(order[i])) << i;
    }
    // The zero line crosses the plot in black between the bars.
    const int gap = (x.CalcPosValue(0) + x.CalcPosValue(1)) / 2;
    EXPECT_EQ(image.pixelColor(gap, zero), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(gap, zero - 3), QColor(Qt::white));
    // Labels at the plot's foot: under a bar above the zero line in the cylinder's colour
    // (cylinder 2 at position 3); on the second chart white on the tall dark bar and black
    // where a small bar barely reaches into the band.
    const auto hasColour = [](TChart& c, const QImage& img, int bar, const QColor& colour) {
        TChartAxis& cx = *c.BottomAxis();
        const int left = cx.CalcPosValue(bar - 0.45), right = cx.CalcPosValue(bar + 0.45);
        const int bottom = c.ChartRect().Bottom;
        for (int yy = bottom - 30; yy < bottom - 1; ++yy)
            for (int xx = left + 1; xx < right; ++xx)
                if (img.pixelColor(xx, yy) == colour) return true;
        return false;
    };
    EXPECT_TRUE(hasColour(chart, image, 3, CylinderQColor(2)));
    TChart& second = *side->Panel(1).Bar;
    SaveShot(second, "compare-stat-bars-2.png");
    const QImage image2 = second.grab().toImage();
    EXPECT_TRUE(hasColour(second, image2, 3, Qt::white)) << "white text on the tall bar";
    EXPECT_TRUE(hasColour(second, image2, 1, Qt::black)) << "black text over the low bar";

    // Without labels the band under the bar is plain chart.
    TCmpStatSide::TButtons b = side->Buttons();
    b.BarValue = false;
    side->SetButtons(b);
    QApplication::processEvents();
    EXPECT_FALSE(hasColour(chart, chart.grab().toImage(), 3, CylinderQColor(2)));

    // Lines as well.
    b.BarChart = false;
    b.LineChart = true;
    side->SetButtons(b);
    QApplication::processEvents();
    SaveShot(*side, "compare-stat-lines.png");
    const QImage lines = side->Panel(0).Line->grab().toImage();
    int coloured = 0;
    for (int yy = 0; yy < lines.height(); ++yy)
        for (int xx = 0; xx < lines.width(); ++xx)
            if (lines.pixelColor(xx, yy) == CylinderQColor(4)) ++coloured;
    EXPECT_GT(coloured, 20) << "cylinder 4's line";
}

TEST_F(CmpStatSideTest, CloseMaximiseAndSplitter) {
    const TCmpStatSide::TPanel& a = side->Panel(0);
    const TCmpStatSide::TPanel& b = side->Panel(1);
    // Shares of 0.5 each.
    EXPECT_EQ(Layout().Panels[0].Height, 0.5);
    EXPECT_NEAR(a.Panel->height(), b.Panel->height(), 2);
    // The last open panel cannot be closed; a closed one reopens.
    QTest::mouseClick(a.Close, Qt::LeftButton);
    EXPECT_EQ(a.Panel->height(), Folded());
    QTest::mouseClick(b.Close, Qt::LeftButton);
    EXPECT_FALSE(Layout().Panels[1].Closed);
    EXPECT_EQ(b.Close->property("ImageIndex").toInt(), mi::PanelClose);
    QTest::mouseClick(a.Close, Qt::LeftButton);
    EXPECT_FALSE(Layout().Panels[0].Closed);
    EXPECT_GT(a.Panel->height(), Folded());

    // Maximise and restore bring back exactly the panels closed before.
    QTest::mouseClick(a.Close, Qt::LeftButton);
    QTest::mouseClick(b.Maximize, Qt::LeftButton);
    EXPECT_TRUE(Layout().Panels[1].Maximized);
    EXPECT_EQ(b.Maximize->property("ImageIndex").toInt(), mi::PanelRestore);
    QTest::mouseClick(b.Maximize, Qt::LeftButton);
    EXPECT_TRUE(Layout().Panels[0].Closed);
    EXPECT_FALSE(Layout().Panels[1].Closed);
    QTest::mouseClick(a.Close, Qt::LeftButton);
    QTest::mouseClick(a.Maximize, Qt::LeftButton);
    EXPECT_TRUE(Layout().Panels[1].Closed);
    QTest::mouseClick(a.Maximize, Qt::LeftButton);
    EXPECT_FALSE(Layout().Panels[0].Closed);
    EXPECT_FALSE(Layout().Panels[1].Closed);

    // The splitter to the top closes the first panel, to the bottom the second.
    DragSplitter(-2000);
    EXPECT_TRUE(Layout().Panels[0].Closed);
    EXPECT_EQ(a.Panel->height(), Folded());
    QTest::mouseClick(a.Close, Qt::LeftButton);
    EXPECT_FALSE(Layout().Panels[0].Closed);
    DragSplitter(2000);
    EXPECT_TRUE(Layout().Panels[1].Closed);
    SaveShot(*side, "compare-stat-closed.png");
    // A closed panel shows its caption bar only.
    EXPECT_EQ(b.Panel->height(), Folded());
    // A drag of 30 pixels moves the share and the release keeps it.
    QTest::mouseClick(b.Close, Qt::LeftButton);
    side->btStatPanelAlignClick();
    EXPECT_EQ(Layout().Panels[0].Height, 0.5);
    const int before = a.Panel->height();
    DragSplitter(30);
    EXPECT_NEAR(a.Panel->height(), before + 30, 2);
    EXPECT_GT(Layout().Panels[0].Height, 0.5);
}

TEST_F(CmpStatSideTest, RelayoutDuringALayoutRunsOnce50msLater) {
    TStatPanelLayout& l = Layout();
    l.LayoutBusy = true;
    side->Area()->resize(side->Area()->width(), 500);
    EXPECT_TRUE(l.TimerArmed());
    const int armedHeight = side->Panel(1).Panel->y() + side->Panel(1).Panel->height();
    EXPECT_NE(armedHeight, 500);
    l.LayoutBusy = false;
    timers.Advance(49);
    EXPECT_EQ(side->Panel(1).Panel->y() + side->Panel(1).Panel->height(), armedHeight);
    timers.Advance(1);
    EXPECT_EQ(side->Panel(1).Panel->y() + side->Panel(1).Panel->height(), 500);
    EXPECT_FALSE(l.TimerArmed()) << "once";
}

TEST_F(CmpStatSideTest, LineChartsDoubleClickAndScrollTogether) {
    side->ShowResult();
    TCmpStatSide::TButtons b = side->Buttons();
    b.BarChart = false;
    b.LineChart = true;
    side->SetButtons(b);
    QApplication::processEvents();
    std::vector<int> frames;
    side->ShowFrame = [&](int c) { frames.push_back(c); };
    TChart& line = *side->Panel(0).Line;
    line.grab();
    TChartAxis& x = *line.BottomAxis();
    const int row = line.height() / 2;
    // Inside 1..20: that cycle; outside (the view widened past the data): nothing.
    QTest::mouseDClick(&line, Qt::LeftButton, {}, QPoint(x.CalcPosValue(7), row));
    ASSERT_EQ(frames, std::vector<int>{7});
    side->Panel(0).Scroll->Model().SetView(-10, 40);
    line.grab();
    QTest::mouseDClick(&line, Qt::LeftButton, {}, QPoint(x.CalcPosValue(-5), row));
    QTest::mouseDClick(&line, Qt::LeftButton, {}, QPoint(x.CalcPosValue(30), row));
    EXPECT_EQ(frames, std::vector<int>{7});

    // Synchronised: a view change of one bar moves the other.
    TScrollBarModel& first = side->Panel(0).Scroll->Model();
    TScrollBarModel& second = side->Panel(1).Scroll->Model();
    first.SetView(3, 9);
    EXPECT_DOUBLE_EQ(second.ViewMin, 3);
    EXPECT_DOUBLE_EQ(second.ViewMax, 9);
    // Not synchronised: it stays, until a Shift-click on the first chart.
    b.SynchroScroll = false;
    side->SetButtons(b);
    first.SetView(5, 12);
    EXPECT_DOUBLE_EQ(second.ViewMin, 3);
    QTest::mouseClick(&line, Qt::LeftButton, {}, QPoint(x.CalcPosValue(8), row));
    EXPECT_DOUBLE_EQ(second.ViewMin, 3) << "a plain click";
    QTest::mouseClick(&line, Qt::LeftButton, Qt::ShiftModifier, QPoint(x.CalcPosValue(8), row));
    EXPECT_DOUBLE_EQ(second.ViewMin, 5);
    EXPECT_DOUBLE_EQ(second.ViewMax, 12);
}

TEST_F(CmpStatSideTest, DoubleClickWithoutAResultDoesNothing) {
    result.Valid = false;
    int shown = 0;
    side->ShowFrame = [&](int) { ++shown; };
    side->DblClickLineChart(0, side->Panel(0).Line->BottomAxis()->CalcPosValue(3));
    EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace vx
