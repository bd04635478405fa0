// The selection tool on a shown chart with the bottom axis at 0..10: keys, drags through
// real mouse events (the crossing swap, the data-range limit, removal of a narrow band),
// the copy-size rule, copies that restore the view, hints and the painted band.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/LineSeries.h"
#include "tests/charts/ChartTestUtil.h"
#include "tests/charts/ToolTestUtil.h"
#include "toolkit/Clipboard.h"

namespace vx {
namespace {

using tooltest::TChartFixture;

// Holds one shown chart and one selection tool per test. The series has 101 points from x = 0 in
// steps of 0.1, so the value at x is sin(2x) * 5, and the axis is pinned to 0..10, which fixes the
// numbers expected below.
class SelectionTest : public ::testing::Test {
protected:
    TChartFixture f;
    TSelectedToolEx* tool = nullptr;
    // Raised by the two callbacks set in SetUp and never reset there, so a test comparing counts
    // after several actions has to zero them itself.
    int changes = 0, selectedChanges = 0;

    void SetUp() override {
        auto* s = f.chart->AddSeries<TLineSeries>();
        std::vector<double> ys;
        for (int i = 0; i <= 100; ++i) ys.push_back(std::sin(i * 0.2) * 5);
        s->SetValues(0, 0.1, std::move(ys));
        f.chart->BottomAxis()->SetMinMax(0, 10);
        tool = new TSelectedToolEx(f.chart.get());
        tool->SetParentChart(f.chart.get());
        tool->SetDataRange(0, 10);
        tool->OnChange = [this](TSelectedToolEx*) { ++changes; };
        tool->OnChangeSelected = [this](TSelectedToolEx*) { ++selectedChanges; };
        // Comes last because the mouse and pixel helpers need a laid-out chart; a failure here is
        // fatal, and gtest then skips the test body.
        ASSERT_TRUE(f.Show());
    }
    TChartAxis& Axis() { return *f.chart->BottomAxis(); }
    // Gives a whole pixel, so a border set by dragging only comes near a round axis value; hence
    // the 0.02 tolerances in the drag test.
    int Px(double v) { return Axis().CalcPosValue(v); }
    // Three pixels below the plot, the row where the band test finds the painted handle triangles.
    int HandleY() { return f.chart->ChartRect().Bottom + 3; }
    void Press(int x) {
        QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, QPoint(x, HandleY()));
    }
    void MoveTo(int x) { QTest::mouseMove(f.chart.get(), QPoint(x, HandleY())); }
    void Release(int x) {
        QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, QPoint(x, HandleY()));
    }
};

TEST_F(SelectionTest, KeysMoveBordersWithinTheDataRange) {
    struct Case {
        const char* name;
        bool selected;
        double a, b;
        TShortCut key;
        bool handled;
        double wantMin, wantMax;
        bool wantSelected;
    };
    // In the key codes 0x2000 is Shift, which moves the left border, and 0x4000 is Ctrl, which
    // moves the right one. A step is 1 % of the 0..10 view, so 2 becomes 1.9. In the last row 2 +
    // 0.1 would pass 2.05, so the border stays put, yet the key still counts as handled, as it
    // does at the data limits.
    const Case cases[] = {
        {"Shift+Left: 1 % of the view", true, 2, 5, 0x2025, true, 1.9, 5, true},
        {"Shift+Left stops at DataMin", true, 0, 5, 0x2025, true, 0, 5, true},
        {"Shift+Right", true, 2, 5, 0x2027, true, 2.1, 5, true},
        {"Ctrl+Right stops at DataMax", true, 2, 10, 0x4027, true, 2, 10, true},
        {"Ctrl+Left", true, 2, 5, 0x4025, true, 2, 4.9, true},
        {"Ctrl+A without a selection", false, 0, 0, 0x4041, true, 0, 10, true},
        {"Ctrl+Shift+A: the view", false, 0, 0, 0x6041, true, 0, 10, true},
        {"Ctrl+Right without a selection", false, 0, 0, 0x4027, false, 0, 0, false},
        {"Ctrl+Shift+D removes", true, 2, 5, 0x6044, true, 2, 5, false},
        {"borders may not cross", true, 2, 2.05, 0x2027, true, 2, 2.05, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row left selected, so each row starts from its own state.
        tool->SetSelected(false);
        tool->SetSelection(c.selected, c.a, c.b);
        EXPECT_EQ(f.Tools().ShortCut(c.key), c.handled);
        EXPECT_NEAR(tool->SelMin(), c.wantMin, 1e-9);
        EXPECT_NEAR(tool->SelMax(), c.wantMax, 1e-9);
        EXPECT_EQ(tool->Selected(), c.wantSelected);
    }
    tool->Enabled = false;
    EXPECT_FALSE(f.Tools().ShortCut(0x4041));
}

TEST_F(SelectionTest, RealKeyPressSelectsTheData) {
    // Narrower than the 0..10 view, so the result shows that Ctrl+A takes the data range and not
    // the visible one.
    tool->SetDataRange(1, 9);
    QTest::keyClick(f.chart.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(tool->Selected());
    EXPECT_EQ(tool->SelMin(), 1);
    EXPECT_EQ(tool->SelMax(), 9);
    EXPECT_EQ(selectedChanges, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(SelectionTest, DragPastTheOtherBorderSwapsAndStaysInTheData) {
    tool->SetDataRange(1, 9);
    tool->SetSelection(true, 4, 6);
    const int left = Px(4), right = Px(6);
    // The tool keeps the grab offset: the border stays 2 px right of the mouse, so moving to left
    // - 42 puts it at left - 40.
    Press(right - 2);  // on the right handle, 2 px left of the border
    EXPECT_EQ(tool->DragMode(), 1);
    MoveTo(left - 42);  // the border goes 40 px left of the old left border
    // The mode goes from 1 to 2 because the dragged border is now the left one; the old left
    // border at 4 has become the maximum.
    EXPECT_EQ(tool->DragMode(), 2);
    EXPECT_NEAR(tool->SelMin(), Axis().CalcPosPoint(left - 40), 1e-9);
    EXPECT_NEAR(tool->SelMax(), 4, 0.02);
    MoveTo(0);  // far beyond DataMin
    EXPECT_NEAR(tool->SelMin(), 1, 0.02);
    Release(0);
    EXPECT_EQ(tool->DragMode(), 0);
    EXPECT_TRUE(tool->Selected());
    charttest::SaveOutput(f.chart->ShownImage(), "selection_drag.png");
}

TEST_F(SelectionTest, ReleaseCloserThanFivePixelsRemoves) {
    for (int gap : {4, 5}) {
        SCOPED_TRACE(gap);
        tool->SetSelection(true, 4, 6);
        // Zeroed after SetSelection so that only the announcements of the press, move and release
        // are counted.
        changes = selectedChanges = 0;
        const int left = Px(4);
        Press(Px(6) - 1);
        // The press was 1 px left of the border, so this mouse position puts the border exactly
        // gap pixels from the left one: 4 is removed, 5 is kept.
        MoveTo(left + gap - 1);
        Release(left + gap - 1);
        EXPECT_EQ(tool->Selected(), gap == 5);
        // The press re-announces the selection; a removal announces its end and a change.
        EXPECT_EQ(selectedChanges, gap == 5 ? 1 : 2);
        EXPECT_GE(changes, gap == 5 ? 1 : 2);
    }
}

TEST_F(SelectionTest, CopySizeKeepsThePixelScaleUnlessStretchedOrCompressed) {
    const int W = f.chart->ChartWidth();
    const int left = f.chart->ChartRect().Left + 5;
    const TSize full{f.chart->width(), f.chart->height()};
    struct Case {
        int d;  // w - W
        bool stretch, compress;
        int wantWidth;
    };
    // A selection within 2 px of the chart width copies at full size, while 3 px narrower already
    // gives full.cx - 3. Stretch brings the narrower -100 case back to full width, and compress
    // does the same for +100.
    const Case cases[] = {
        {-2, false, true, full.cx},         {-3, false, true, full.cx - 3},
        {-100, false, true, full.cx - 100}, {-100, true, true, full.cx},
        {2, false, false, full.cx},         {100, false, false, full.cx + 100},
        {100, false, true, full.cx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        tool->EnabledStretch = c.stretch;
        tool->EnabledCompress = c.compress;
        // For positive d the right border lies beyond the axis maximum, so SetSelection must take
        // it unclamped for the wide rows to hold.
        tool->SetSelection(true, Axis().CalcPosPoint(left), Axis().CalcPosPoint(left + W + c.d));
        const TSize size = tool->CopySize();
        EXPECT_EQ(size.cx, c.wantWidth);
        EXPECT_EQ(size.cy, full.cy);
    }
}

TEST_F(SelectionTest, CopiesShowTheSelectionAndRestoreTheView) {
    tool->SetSelection(true, 2, 4);
    tool->CopySelectionBitmap();
    // The copy shows 2..4 on this axis for a while; limits, manual scaling and auto repaint must
    // all be back afterwards.
    EXPECT_EQ(Axis().Minimum(), 0);
    EXPECT_EQ(Axis().Maximum(), 10);
    EXPECT_FALSE(Axis().Automatic());
    EXPECT_TRUE(f.chart->AutoRepaint());
    tool->CopySelectionMetafile(true);
    EXPECT_NE(ClipboardSvg().find("<svg"), std::string::npos);

    // With the scroll bar's hooks the tool leaves the axis alone.
    std::vector<std::string> calls;
    tool->OnSetViewRange = [&](double a, double b) {
        calls.push_back("set " + std::to_string(a) + " " + std::to_string(b));
    };
    tool->OnRestoreView = [&] { calls.push_back("restore"); };
    const TTextExportOptions options{"t", false, 6, true};
    ASSERT_TRUE(tool->CopySelectionText({}, {}, options));
    EXPECT_EQ(calls, (std::vector<std::string>{"set 2.000000 4.000000", "restore"}));
    const std::string text = ClipboardText();
    // The first row is the selection start, x = 2, which is point 20: sin(20 * 0.2) * 5 = -3.784,
    // written with a decimal comma.
    EXPECT_EQ(text.substr(0, 16), "2      -3,784 \r\n");  // sin(4) * 5
}

TEST_F(SelectionTest, HintsNameTheHandleAndItsKeys) {
    tool->SetSelection(true, 4, 6);
    std::string text;
    // The handles lie inside the band, so the left one is hit to the right of its border and the
    // right one to the left.
    f.Tools().GetHint(Px(4) + 2, HandleY(), text);
    EXPECT_EQ(text, "Переместить левую границу выделенной области (Shift+Left, Shift+Right)");
    tool->OnDblClick = [](TSelectedToolEx*) {};
    text.clear();
    f.Tools().GetHint(Px(6) - 2, HandleY(), text);
    EXPECT_EQ(text,
              "Переместить правую границу выделенной области (Ctrl+Right, Ctrl+Left). Выделить "
              "эту же область в других окнах - двойной щелчок");
    // Between the handles GetHint must leave the caller's text alone, which a preset string shows
    // and an empty one would not.
    text = "chart";
    f.Tools().GetHint(Px(5), HandleY(), text);
    EXPECT_EQ(text, "chart");
}

TEST_F(SelectionTest, BandIsPaintedWithHandles) {
    tool->SetSelection(true, 4, 6);
    // Qt's repaint paints at once, so the image read next already contains the band.
    f.chart->repaint();
    const TBitmap& img = f.chart->ShownImage();
    const TRect plot = f.chart->ChartRect();
    const int l = Px(4), r = Px(6);
    EXPECT_EQ(img.Pixel(l + 1, plot.Bottom + 3), tool->SelectedMarkerColor());  // left triangle
    EXPECT_EQ(img.Pixel(r - 2, plot.Bottom + 3), tool->SelectedMarkerColor());
    EXPECT_EQ(img.Pixel((l + r) / 2, plot.Top + 1), tool->SelectedPenColor());
    EXPECT_NE(img.Pixel((l + r) / 2, plot.Top + 20), clWhite);  // the translucent fill
    // 20 px right of the band the background is still white, so the fill ends at the border.
    EXPECT_EQ(img.Pixel(r + 20, plot.Top + 20), clWhite);
    charttest::SaveOutput(img, "selection_band.png");
    // Switched off, the band stays but its handles do not react.
    tool->Enabled = false;
    // The same spot starts a drag in the swap test, so only Enabled makes the difference here.
    Press(r - 2);
    EXPECT_EQ(tool->DragMode(), 0);
    Release(r - 2);
    f.chart->repaint();
    EXPECT_EQ(f.chart->ShownImage().Pixel(l + 1, plot.Bottom + 3), tool->SelectedMarkerColor());
}

}  // namespace
}  // namespace vx
