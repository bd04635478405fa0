// Markers on a shown chart with the bottom axis at 0..10: following the screen or the
// signal while the view scrolls, the axis binding by name, the reset key, the icon glyphs,
// the remark during a drag, hints, and a drag through real mouse events.
#include <gtest/gtest.h>

#include <QTest>

#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/ChartFormat.h"
#include "charts/pack/LineSeries.h"
#include "tests/charts/ChartTestUtil.h"
#include "tests/charts/ToolTestUtil.h"

namespace vx {
namespace {

using tooltest::TChartFixture;

// Fixture for the marker tests: one series of 201 points at x = 0, 0.1 .. 20, a sawtooth rising
// from 0 to 9.75 and starting over every 40 points, that is every 4 units. Both axes are fixed at
// 0..10, so an axis fraction times ten is the value expected of a marker. The data reaches past
// the first view, so scrolling as far as 7..17 still shows the curve.
class MarkerTest : public ::testing::Test {
protected:
    TChartFixture f;

    void SetUp() override {
        auto* s = f.chart->AddSeries<TLineSeries>();
        std::vector<double> ys;
        for (int i = 0; i <= 200; ++i) ys.push_back((i % 40) * 0.25);
        s->SetValues(0, 0.1, std::move(ys));
        f.chart->BottomAxis()->SetMinMax(0, 10);
        f.chart->LeftAxis()->SetMinMax(0, 10);
    }
    // The position is a fraction of the axis, not a value: 0.3 on 0..10 places the marker at 3. It
    // is set before the marker joins the chart, so it is already there when the first placement
    // happens.
    TMarkerToolEx* Add(double initAxisPos) {
        auto* m = new TMarkerToolEx(f.chart.get());
        m->SetInitAxisPos(initAxisPos);
        m->SetParentChart(f.chart.get());
        return m;
    }
    TChartAxis& Bottom() { return *f.chart->BottomAxis(); }
    // repaint() paints a shown widget before it returns, unlike update(), so a test can read
    // marker positions and values right after it.
    void Paint() { f.chart->repaint(); }
    // The width of the view stays 10, so a fixed pixel keeps its distance from the minimum and its
    // value grows by exactly the scrolled amount.
    void Scroll(double min) {
        Bottom().SetMinMax(min, min + 10);
        Paint();
    }
};

TEST_F(MarkerTest, ScreenMarkerStaysWhileSignalMarkerMovesAndHides) {
    TMarkerToolEx* screen = Add(0.3);
    TMarkerToolEx* signal = Add(0.3);
    signal->SetAttach(maToSignal);
    signal->SetOptions(moHideOutsideRect);
    int changes = 0;
    screen->OnChange = [&](TMarkerToolEx*) { ++changes; };
    ASSERT_TRUE(f.Show());
    const int pos = screen->MarkerPos();
    EXPECT_EQ(pos, Bottom().CalcPosValue(3));
    EXPECT_DOUBLE_EQ(signal->Value(), 3);
    // Drops whatever was counted up to the first paint, so that the loop counts one change per
    // scroll.
    changes = 0;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        Scroll(step * 1.0);
        EXPECT_EQ(screen->MarkerPos(), pos);
        // The value is read back from a whole pixel, hence the tolerance: after two steps the view
        // is 2..12 and the pixel that stood for 3 now stands for about 5. The signal marker keeps
        // its stored 3 and can be compared exactly.
        EXPECT_NEAR(screen->Value(), 3 + step, 0.05);
        EXPECT_EQ(changes, step);
        EXPECT_DOUBLE_EQ(signal->Value(), 3);
        EXPECT_EQ(signal->MarkerPos(), Bottom().CalcPosValue(3));
        EXPECT_FALSE(signal->Hidden());
    }
    Scroll(5);  // 3 s is now left of the view
    EXPECT_TRUE(signal->Hidden());
    EXPECT_TRUE(signal->IconRect().IsEmpty());
    // SkipChange swallows one change.
    changes = 0;
    screen->SkipChange = true;
    Scroll(6);
    // The flag is not set again between the two scrolls, so the single change counted is the
    // second one.
    Scroll(7);
    EXPECT_EQ(changes, 1);
}

TEST_F(MarkerTest, ResetKeyPlacesEveryMarkerAgain) {
    TMarkerToolEx* a = Add(0.2);
    TMarkerToolEx* b = Add(0.7);
    ASSERT_TRUE(f.Show());
    a->ChangeValue(5);
    b->ChangeValue(9);
    Paint();
    ASSERT_NEAR(a->Value(), 5, 0.05);  // a screen marker's value is that of its pixel
    EXPECT_FALSE(f.Tools().ShortCut(TMarkerToolEx::kResetKey));  // never taken
    Paint();
    // The reset places from the stored fractions again, 0.2 * 10 = 2 and 0.7 * 10 = 7, so the
    // values are exact, not rounded to a pixel as after the move to 5.
    EXPECT_DOUBLE_EQ(a->Value(), 2);
    EXPECT_DOUBLE_EQ(b->Value(), 7);
}

TEST_F(MarkerTest, AxisBindingByName) {
    TMarkerToolEx* m = Add(0.5);
    EXPECT_EQ(m->AxisName(), "Bottom Axis");
    // An unknown name is ignored and the present binding stays.
    m->SetAxisName("No Such Axis");
    EXPECT_EQ(m->AxisName(), "Bottom Axis");
    EXPECT_EQ(m->Axis(), f.chart->BottomAxis());
    m->SetAxisName("Left Axis");
    EXPECT_EQ(m->Axis(), f.chart->LeftAxis());
    EXPECT_EQ(m->InitPending, 2);  // a run-time rebinding places by InitRePos
    TChartAxis* custom = f.chart->AddCustomAxis();
    m->SetAxis(custom);
    EXPECT_EQ(m->AxisName(), "Custom Axis 0");
    // A marker named for an axis its new chart lacks takes the bottom axis.
    TChart other;
    m->SetAxisName("Custom Axis 0");
    m->SetParentChart(&other);
    EXPECT_EQ(m->Axis(), other.BottomAxis());
    EXPECT_EQ(m->AxisName(), "Bottom Axis");
}

TEST_F(MarkerTest, IconSymbolsAndShapes) {
    TMarkerToolEx* m = Add(0.5);
    // The setter reports whether it took the symbol. A blank is accepted and means no glyph, which
    // the triangle below relies on.
    for (char c : std::string("G?a ")) {
        const bool ok = c == ' ';
        EXPECT_EQ(m->SetIconSymbol(c), ok) << c;
    }
    m->SetIconShape(msRectangle);
    m->SetIconWidth(7);
    m->SetIconHeight(7);
    m->SetPen({clBlack, 1, psSolid});
    ASSERT_TRUE(m->SetIconSymbol('7'));
    EXPECT_EQ(m->IconSymbol(), '7');
    const TBitmap& icon = m->IconImage();
    const TColor grey = ContrastGrey(clBlack, 128, 192, 192);
    // The glyph of 7 centred in a 7 x 7 box: rows 1..5, columns 2..4.
    const char* rows[] = {"111", "001", "010", "010", "010"};
    // The 3 x 5 glyph starts at column (7 - 3) / 2 = 2 and row (7 - 5) / 2 = 1. Cells with '0'
    // must keep the pen colour, which shows that the box behind the glyph is filled.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(icon.Pixel(2 + c, 1 + r), rows[r][c] == '1' ? grey : clBlack) << r << c;

    // A 15 x 8 triangle pointing down: full middle column, short edge columns.
    m->SetIconSymbol(' ');
    m->SetIconShape(msTriangleBottom);
    m->SetIconWidth(15);
    m->SetIconHeight(8);
    m->SetPen({clRed, 1, psSolid});
    const TBitmap& tri = m->IconImage();
    // Each column away from the middle one, column 7, loses a row: 8 pixels there, 8 - 7 = 1 at
    // column 0.
    int middle = 0, edge = 0;
    for (int y = 0; y < 8; ++y) {
        middle += tri.Pixel(7, y) == clRed;
        edge += tri.Pixel(0, y) == clRed;
    }
    EXPECT_EQ(middle, 8);
    EXPECT_EQ(edge, 1);
}

TEST_F(MarkerTest, DragShowsTheValueAndStaysInThePlot) {
    TMarkerToolEx* m = Add(0.3);
    m->SetOptions(moValueInRemark);
    std::vector<std::string> events;
    m->OnMoveStart = [&](TMarkerToolEx*) { events.push_back("start"); };
    m->OnMoveEnd = [&](TMarkerToolEx*) { events.push_back("end"); };
    ASSERT_TRUE(f.Show());
    const TRect plot = f.chart->ChartRect();
    // The grab point is the middle of the icon, two pixels below its top; the press has to land on
    // the marker to start a drag.
    const QPoint icon(m->IconRect().Left + m->IconRect().Width() / 2, m->IconRect().Top + 2);
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, icon);
    ASSERT_TRUE(m->Dragging());
    const int target = Bottom().CalcPosValue(6.5);
    QTest::mouseMove(f.chart.get(), QPoint(target, icon.y()));
    EXPECT_TRUE(m->RemarkVisible());
    // The remark shows the value of the pixel under the mouse, which need not be exactly 6.5, so
    // the expected text is built from the pixel too.
    EXPECT_EQ(m->Remark(), FormatFloatPicture("#,##0.###", Bottom().CalcPosPoint(target)));
    EXPECT_NEAR(m->Value(), 6.5, 0.05);
    EXPECT_FALSE(m->RemarkRect().IsEmpty());
    charttest::SaveOutput(f.chart->ShownImage(), "marker_drag.png");
    // 50 pixels past the plot the marker stops at the right edge, whose value is the axis maximum,
    // 10. The release out there still ends the drag, and the two moves add no further events.
    QTest::mouseMove(f.chart.get(), QPoint(plot.Right + 50, icon.y()));
    EXPECT_EQ(m->MarkerPos(), plot.Right);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, QPoint(plot.Right + 50, icon.y()));
    EXPECT_FALSE(m->RemarkVisible());
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_NEAR(m->Value(), 10, 0.05);
}

TEST_F(MarkerTest, HintCarriesAHiddenRemark) {
    TMarkerToolEx* m = Add(0.5);
    ASSERT_TRUE(f.Show());
    const TPoint on{m->MarkerPos(), f.chart->ChartRect().Top + 50};
    struct Case {
        const char* hint;
        const char* remark;
        bool remarkVisible;
        const char* want;
    };
    const Case cases[] = {
        {"", "Метка", false, "Метка"},
        {"Маркер 1", "Метка", false, "Маркер 1 (Метка)"},
        {"Маркер 1", "Метка", true, "Маркер 1"},
        {"", "", false, "chart"},
    };
    // All cases use one marker, so each sets the hint, the remark and its visibility anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        m->Hint = c.hint;
        m->SetRemark(c.remark);
        m->SetRemarkVisible(c.remarkVisible);
        Paint();
        // The text goes in with the chart's own hint; a marker with nothing to say leaves it as it
        // was.
        std::string text = "chart";
        f.Tools().GetHint(on.X, on.Y, text);
        EXPECT_EQ(text, c.want);
    }
    EXPECT_TRUE(m->HitTest({m->RemarkRect().Left + 1, m->RemarkRect().Top + 1}) ||
                m->RemarkRect().IsEmpty());
}

TEST_F(MarkerTest, LayoutsForAScreenshot) {
    TMarkerToolEx* a = Add(0.25);
    a->SetRemark("Маркер 1");
    a->SetRemarkVisible(true);
    a->SetIconSymbol('1');
    TMarkerToolEx* b = Add(0.75);
    b->SetPen({clBlue, 3, psSolid});
    b->SetIconShape(msTriangleAuto);
    b->SetIconLayoutAxis(mlaOnAxis);
    b->SetIconSymbol('2');
    b->RemarkLayout = rlAcross;
    b->SetRemark("Across");
    b->SetRemarkVisible(true);
    TMarkerToolEx* level = Add(0.6);
    // On a vertical axis MarkerPos() is a y coordinate, so the pixel check below passes it second,
    // while for the first marker it is the x.
    level->SetAxis(f.chart->LeftAxis());
    level->SetIconShape(msTriangleAuto);
    level->SetPen({clGreen, 1, psSolid});
    level->SetRemark("Уровень");
    level->SetRemarkVisible(true);
    ASSERT_TRUE(f.Show());
    Paint();
    const TBitmap& img = f.chart->ShownImage();
    EXPECT_EQ(img.Pixel(a->MarkerPos(), f.chart->ChartRect().Top + 100), clBlack);
    EXPECT_EQ(img.Pixel(f.chart->ChartRect().Left + 100, level->MarkerPos()), clGreen);
    charttest::SaveOutput(img, "markers.png");
}

}  // namespace
}  // namespace vx
