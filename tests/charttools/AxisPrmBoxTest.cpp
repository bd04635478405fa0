// The axis parameter boxes on a shown chart: placement beside the axes, the box popup and
// its commands (alone and with Ctrl for every axis), sizing by rows, the signal box's
// measurement of the visible points and the marker box's values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>

#include "charts/framework/MarkerToolEx.h"
#include "charts/tools/AxisBoxPopupMenu.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "tests/charttools/AxisToolTestUtil.h"

namespace vx {
namespace {

using namespace axistest;
using axisbox::BoxMenuClick;
using axisbox::BoxMenuSelect;
using axisbox::TBoxPopupMenu;

// Boxes can only be clicked or compared by position after ShowAll or a SetVisible call, then Show,
// then Paint, so the tests keep that order. Tests that only call box methods skip all three.
struct TBoxes : TAxisFixture {
    explicit TBoxes(int n = 2) : TAxisFixture(n, 480, 360) {}
    void ShowAll() {
        for (auto* t : tools) {
            t->SetVisibleCaptionBox(true);
            t->SetVisibleSignalBox(true);
            t->SetVisibleMarkerBox(true);
        }
    }
    // repaint draws at once but does nothing on a hidden widget, so Show has to come first.
    // processEvents then runs whatever the drawing posted.
    void Paint() {
        chart->repaint();
        QCoreApplication::processEvents();
    }
};

TEST(AxisBoxes, NewBoxesArePlacedBesideTheirAxis) {
    TBoxes f(2);
    f.T(1).SetAxisLayout(alRight);
    f.T(0).SetCaption("Давление");
    f.T(0).CaptionBox()->SetNumber("1");
    f.T(1).SetCaption("Ток");
    f.T(1).CaptionBox()->SetNumber("2");
    f.T(1).SignalBox()->SetDimension("А");
    f.ShowAll();
    ASSERT_TRUE(f.Show());
    f.Paint();
    const TRect plot = f.chart->ChartRect();
    for (int i = 0; i < 2; ++i) {
        TAxisControlToolEx& t = f.T(i);
        // The three boxes share the axis band: the caption starts at s, the signal box ends 7
        // pixels above the middle m and the marker box starts 7 below it, which leaves 14 pixels
        // between the two.
        const int s = t.Axis()->IStartPos(), e = t.Axis()->IEndPos(), m = (s + e) / 2;
        const bool right = i == 1;
        for (TCustomAxisPrmBox* b : t.Boxes()) {
            SCOPED_TRACE("axis " + std::to_string(i) + " box " + std::to_string(b->Kind()));
            EXPECT_TRUE(b->Placed);
            // A box at a right axis is checked by its right edge, so the expected position does
            // not depend on the box's width.
            const int edge = right ? b->LeftEx + b->Width : b->LeftEx;
            EXPECT_EQ(edge, right ? plot.Right - 7 : plot.Left + 7);
        }
        EXPECT_EQ(t.CaptionBox()->TopEx, s);
        EXPECT_EQ(t.SignalBox()->TopEx + t.SignalBox()->Height, m - 7);
        EXPECT_EQ(t.MarkerBox()->TopEx, m + 7);
    }
    // Placed once: a moved axis leaves a placed box where it is unless bound again.
    const int top = f.T(0).MarkerBox()->TopEx;
    // With two axes the first band was 0 to 50 percent. Ending it at 30 moves its middle from 25
    // to 15 percent, so a box placed again would show a different top.
    f.T(0).SetPosition(0, 30);
    f.Paint();
    EXPECT_EQ(f.T(0).MarkerBox()->TopEx, top);
    SaveForReview(Grab(*f.chart), "axis_boxes_two_axes");
}

TEST(AxisBoxes, PopupShowsTheItemsOfEachBox) {
    TBoxes f(1);
    TBoxPopupMenu& m = TBoxPopupMenu::Instance();
    // Items 0 to 16 are split among the boxes without overlap: 0 to 9 signal, 10 to 12 marker, 13
    // to 16 caption. An item added to one range shifts the ids used throughout these tests.
    struct TCase {
        TCustomAxisPrmBox* box;
        int from, to;  // shown items of 0..16
        bool snapRect;
    } cases[] = {
        {f.T().CaptionBox(), 13, 16, false},
        {f.T().SignalBox(), 0, 9, true},
        {f.T().MarkerBox(), 10, 12, true},
    };
    for (const auto& c : cases) {
        // One menu instance serves all boxes, so its items describe the box of the latest Prepare
        // call.
        m.Prepare(c.box);
        for (int i = 0; i <= 16; ++i)
            EXPECT_EQ(m.Item(i)->Visible(), i >= c.from && i <= c.to) << c.box->Kind() << " " << i;
        for (int i = 17; i < axisbox::kBoxMenuItemCount; ++i) EXPECT_TRUE(m.Item(i)->Visible());
        // A submenu entry is addressed as item * 256 + entry, while top items also answer to their
        // plain index. Click commands use the first form too, so 16 * 256 is item 16 itself.
        EXPECT_EQ(m.Item(axisbox::kItemSnap * 256 + 2)->Visible(), c.snapRect);
        EXPECT_EQ(m.Item(axisbox::kItemSnap * 256 + 2)->Caption(), "К смежному &блоку");
    }
    for (int i = 0; i <= 16; ++i) {
        if (i != 7) {
            EXPECT_FALSE(m.Item(i)->Bitmap().Empty()) << i;
        }
    }
    // Check marks come from the box: a caption box is locked in place and horizontal.
    m.Prepare(f.T().CaptionBox());
    EXPECT_TRUE(m.Item(18)->Checked());
    EXPECT_TRUE(m.Item(15)->Checked());
    EXPECT_FALSE(m.Item(16)->Checked());
    EXPECT_EQ(m.Item(16)->Caption(), "Вер&тикально");
}

TEST(AxisBoxes, VerticalTurnsTheCaptionBoxOnce) {
    TBoxes f(1);
    ASSERT_TRUE(f.Show());
    TAxisCaptionBox& cap = *f.T().CaptionBox();
    // Unequal sides make a swap visible: 80 by 13 has to become 13 by 80.
    cap.Width = 80;
    cap.Height = 13;
    BoxMenuClick(&cap, 16 * 256, false);
    EXPECT_EQ(cap.Alignment(), caVertical);
    EXPECT_EQ(cap.Width, 13);
    EXPECT_EQ(cap.Height, 80);
    // Choosing the orientation already in force must not swap the sides again, or the box would be
    // 80 by 13 while still marked vertical.
    BoxMenuClick(&cap, 16 * 256, false);
    EXPECT_EQ(cap.Width, 13);
    EXPECT_EQ(cap.Height, 80);
    BoxMenuClick(&cap, 15 * 256, false);
    EXPECT_EQ(cap.Alignment(), caHorizontal);
    EXPECT_EQ(cap.Width, 80);
    EXPECT_EQ(cap.Height, 13);
}

TEST(AxisBoxes, CtrlAppliesTheClickedBoxsNewStateToEveryAxis) {
    TBoxes f(3);
    ASSERT_TRUE(f.Show());
    // Axis 2 starts out of step with the others. If Ctrl toggled each box separately, its number
    // would appear while the other two vanished; copying the clicked box's new state hides all
    // three.
    f.T(2).CaptionBox()->SetVisibleNumber(false);
    // Ctrl + "Н&омер" on a box that shows its number: hidden everywhere.
    BoxMenuSelect(f.T(0).CaptionBox(), 13 * 256, ssCtrl);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.T(i).CaptionBox()->VisibleNumber()) << i;
    BoxMenuSelect(f.T(1).CaptionBox(), 13 * 256, ssCtrl);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.T(i).CaptionBox()->VisibleNumber()) << i;
    // Without Ctrl only the clicked box.
    BoxMenuSelect(f.T(1).CaptionBox(), 13 * 256, 0);
    EXPECT_FALSE(f.T(1).CaptionBox()->VisibleNumber());
    EXPECT_TRUE(f.T(0).CaptionBox()->VisibleNumber());
    // The other boxes ignore options that are not theirs.
    EXPECT_EQ(f.T(0).SignalBox()->Options(), kDefaultSignalOptions);

    // Ctrl + "&Скрыть блок" on a signal box hides the signal boxes of all axes.
    for (auto* t : f.tools) t->SetVisibleSignalBox(true);
    BoxMenuSelect(f.T(1).SignalBox(), axisbox::kItemHideBlock * 256, ssCtrl);
    for (int i = 0; i < 3; ++i) {
        // The tool's flag and the box's own flag are both checked, because hiding has to keep the
        // two in step.
        EXPECT_FALSE(f.T(i).VisibleSignalBox()) << i;
        EXPECT_FALSE(f.T(i).SignalBox()->Visible()) << i;
    }
    // Switches with Ctrl: every box of every axis gets the clicked box's new value.
    BoxMenuSelect(f.T(0).MarkerBox(), 19 * 256, ssCtrl);
    for (auto* t : f.tools)
        for (auto* b : t->Boxes()) EXPECT_FALSE(b->EnabledSize);
}

TEST(AxisBoxes, LockItemUnlocksTheCaptionBox) {
    TBoxes f(1);
    TAxisCaptionBox& cap = *f.T().CaptionBox();
    ASSERT_FALSE(cap.EnabledMove);
    // Item 18 is the lock, so its check mark is the inverse of EnabledMove: clicking the checked
    // item turns EnabledMove on.
    BoxMenuSelect(&cap, 18 * 256, 0);
    EXPECT_TRUE(cap.EnabledMove);
    // Anchors: the clicked anchor toggles on the box alone.
    cap.AutoAnchors = false;
    cap.Anchors = akLeft | akTop;
    // Entry 4 of the anchors submenu stands for akRight. It is added to the set, and the left and
    // top anchors stay.
    BoxMenuSelect(&cap, axisbox::kItemAnchors * 256 + 4, 0);
    EXPECT_EQ(cap.Anchors, akLeft | akTop | akRight);
}

TEST(AxisBoxes, RowsLimitTheSizeAndTheLastRowStays) {
    TBoxes f(1);
    TAxisSignalBox& sig = *f.T().SignalBox();
    // The default signal box has 4 rows, each 10 to 40 pixels high, so its height is held within
    // 40 and 160: 20 grows to 40, 500 shrinks to 160 and 80 stays. The last case tests the width
    // instead, where 1 has to grow to fit the content plus 5 pixels.
    struct TCase {
        int height, width;
        int expectHeight;
    } cases[] = {{20, 80, 40}, {500, 80, 160}, {80, 1, 80}};
    for (const auto& c : cases) {
        sig.Height = c.height;
        sig.Width = c.width;
        sig.UpdateLayout(false);
        EXPECT_EQ(sig.Height, c.expectHeight) << c.height;
        EXPECT_GE(sig.Width, sig.ContentWidth() + 5) << c.height;
    }
    // A window may move the width limits: here a wider minimum.
    double scale = 0;
    // The hook gets the scale and may change the limits before they are applied. At 80 pixels for
    // 4 rows a row is 20 high, twice the 10 pixel minimum, hence scale 2; the raised minimum then
    // widens the box from 80 to 120.
    sig.OnAdjustWidth = [&](TCustomAxisPrmBox*, double s, int& aMin, int&) {
        scale = s;
        aMin = 120;
    };
    sig.Height = 80;
    sig.Width = 80;
    sig.UpdateLayout(false);
    EXPECT_DOUBLE_EQ(scale, 2);
    EXPECT_EQ(sig.Width, 120);
    // Left in place, the hook would keep widening the box in the steps below, and it refers to a
    // local that ends before the fixture does.
    sig.OnAdjustWidth = nullptr;
    // Switching rows scales the height by the row count.
    sig.Height = 53;
    // Going from 4 rows to 2 keeps the row height: 53 * 2 / 4 = 26.5, rounded to 27. That lies
    // within the 20 to 80 allowed for two rows, so the limits do not disturb the result.
    sig.SetOptions(SignalOpt(soMaximum) | SignalOpt(soMinimum));
    EXPECT_EQ(sig.RowCount(), 2);
    EXPECT_EQ(sig.Height, 27);
    // The last shown row cannot be switched off.
    sig.SetMenuOption(0, false);
    sig.SetMenuOption(1, false);
    EXPECT_EQ(sig.Options(), SignalOpt(soMinimum));
    EXPECT_TRUE(sig.GetMenuOption(1));
    TAxisMarkerBox& mk = *f.T().MarkerBox();
    // The marker box numbers its rows 10 to 12 as in the menu. The first two go off and the
    // request for the third is refused.
    mk.SetMenuOption(10, false);
    mk.SetMenuOption(11, false);
    mk.SetMenuOption(12, false);
    EXPECT_EQ(mk.Options(), 1u << moMarker12);
}

TEST(AxisBoxes, SizingDragIsUndoneBelowTenPixelsARow) {
    TBoxes f(1);
    f.T().SetVisibleSignalBox(true);
    ASSERT_TRUE(f.Show());
    f.Paint();
    TAxisSignalBox& sig = *f.T().SignalBox();
    const TRect r = sig.BoxRect;
    const int bottom = r.Bottom;
    // The press lands one pixel inside the bottom edge, at mid width, so that it takes hold of the
    // edge for sizing and not of a corner.
    const QPoint from((r.Left + r.Right) / 2, r.Bottom - 1);
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, from);
    // Ending 5 pixels below the top would leave about 6 pixels for 4 rows, far under the minimum
    // of 40.
    QTest::mouseMove(f.chart.get(), QPoint(from.x(), r.Top + 5));
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, QPoint(from.x(), r.Top + 5));
    f.Paint();
    EXPECT_EQ(sig.Height, 40);  // 4 rows of 10 pixels
    // The bottom edge must have moved up, which shows that the drag was limited and not simply
    // ignored.
    EXPECT_LT(sig.TopEx + sig.Height, bottom);
    EXPECT_GE(sig.Width, sig.ContentWidth() + 5);
}

TEST(AxisBoxes, SignalBoxMeasuresOnlyWhenTheViewOrDataChange) {
    TBoxes f(1);
    TAxisSignalBox& sig = *f.T().SignalBox();
    TChartSeries* s = f.T().Series();
    std::vector<double> y(400);
    // A period is 40 points of 0.001 s, or 0.04 s, which gives the 25 Hz expected below. The mean
    // of 2 plus the amplitude of 1 gives the maximum of 3.
    for (std::size_t k = 0; k < y.size(); ++k) y[k] = 2 + std::sin(2 * M_PI * double(k) / 40);
    s->SetValues(0, 0.001, std::move(y));
    f.chart->BottomAxis()->SetMinMax(0, 0.399);
    // The chart is not shown in this test, so the visible index range is refreshed by hand after
    // each change of the axis limits.
    s->CalcFirstLastVisibleIndex();
    sig.SetOptions(kDefaultSignalOptions | SignalOpt(soFreq));
    sig.CalcSignalParams();
    EXPECT_EQ(sig.MeasureCount(), 1);
    EXPECT_NEAR(sig.SigMax(), 3, 1e-9);
    EXPECT_NEAR(sig.SigFreq(), 25, 1e-6);
    EXPECT_EQ(sig.RowTexts(soFreq).Unit, "Гц");
    sig.CalcSignalParams();
    EXPECT_EQ(sig.MeasureCount(), 1);  // nothing changed
    // Options already measured need nothing; a pulse row after AC-only values does.
    sig.SetOptions(kDefaultSignalOptions);
    sig.CalcSignalParams();
    EXPECT_EQ(sig.MeasureCount(), 1);
    sig.SetOptions(kDefaultSignalOptions | SignalOpt(soDuty));
    sig.CalcSignalParams();
    EXPECT_EQ(sig.MeasureCount(), 1);  // the pulse values are there from the first pass
    // A narrower view measures again.
    f.chart->BottomAxis()->SetMinMax(0, 0.1);
    s->CalcFirstLastVisibleIndex();
    sig.CalcSignalParams();
    EXPECT_EQ(sig.MeasureCount(), 2);
    // Changed data too.
    s->SetYValue(10, 100);
    sig.CalcSignalParams();
    EXPECT_EQ(sig.MeasureCount(), 3);
    EXPECT_EQ(sig.SigMax(), 100);
    // Fewer than two visible points: reset.
    f.chart->BottomAxis()->SetMinMax(0.0101, 0.0102);
    s->CalcFirstLastVisibleIndex();
    sig.CalcSignalParams();
    EXPECT_TRUE(std::isnan(sig.SigMax()));
    EXPECT_EQ(sig.Computed(), 0);
}

TEST(AxisBoxes, MarkerBoxValuesUnderTheMarkers) {
    TBoxes f(1);
    TAxisMarkerBox& mk = *f.T().MarkerBox();
    TChartSeries* s = f.T().Series();
    s->SetValues(0, 1, std::vector<double>{0, 10, 20, 30});
    auto* m1 = new TMarkerToolEx(f.chart.get());
    m1->SetValue(1.5);
    mk.SetMarker1(m1);
    mk.SetDimension("В");
    double v[3];
    mk.CalcValues(v);
    // The marker stands halfway between points 1 and 2, so the value is interpolated: (10 + 20) /
    // 2 = 15.
    EXPECT_DOUBLE_EQ(v[0], 15);
    EXPECT_TRUE(std::isnan(v[1]));
    // The third value is a difference and needs both markers, so it stays NaN along with the
    // missing second one.
    EXPECT_TRUE(std::isnan(v[2]));
    EXPECT_EQ(mk.RowTexts(v[1]).Value, "-");
    EXPECT_EQ(mk.RowTexts(v[1]).Unit, "");
    EXPECT_EQ(mk.RowTexts(v[0]).Unit, "В");
    auto* m2 = new TMarkerToolEx(f.chart.get());
    m2->SetValue(0.5);
    mk.SetMarker2(m2);
    mk.CalcValues(v);
    // The difference is second minus first: 5 at x = 0.5 less 15 at x = 1.5 gives -10. Its minus
    // sign is returned in Sign, apart from the digits.
    EXPECT_DOUBLE_EQ(v[2], 5 - 15);
    EXPECT_EQ(mk.RowTexts(v[2]).Sign, "-");
}

TEST(AxisBoxes, BeforeDrawTextMayWriteItsOwnTexts) {
    TBoxes f(1);
    f.T().SetVisibleMarkerBox(true);
    int calls = 0;
    int rows[3] = {};
    // The row positions are copied out during the call so that their order from top to bottom can
    // be checked once painting is over.
    f.T().MarkerBox()->BeforeDrawText = [&](TCustomAxisPrmBox*, TCanvas&, const TRect&, int,
                                            const int* y, bool& cancel) {
        ++calls;
        for (int k = 0; k < 3; ++k) rows[k] = y[k];
        EXPECT_TRUE(cancel);
    };
    ASSERT_TRUE(f.Show());
    f.Paint();
    // Showing the chart may paint it as well as Paint, so the number of calls has only a lower
    // bound.
    EXPECT_GE(calls, 1);
    EXPECT_LT(rows[0], rows[1]);
    EXPECT_LT(rows[1], rows[2]);
}

TEST(AxisBoxes, RightClickOpensTheBoxPopupForThatBox) {
    TBoxes f(1);
    f.ShowAll();
    ASSERT_TRUE(f.Show());
    f.Paint();
    TAxisSignalBox& sig = *f.T().SignalBox();
    int opened = 0;
    sig.OnPopupMenu = [&](TCustomBoxToolEx* b) {
        ++opened;
        EXPECT_EQ(b, &sig);
    };
    const TRect r = sig.BoxRect;
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {},
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    TPopupMenu& menu = TBoxPopupMenu::Instance().Menu();
    // This has to be an ASSERT, since the popup's widget is dereferenced further down.
    ASSERT_TRUE(menu.PoppedUp());
    EXPECT_EQ(TBoxPopupMenu::Instance().Target(), &sig);
    EXPECT_EQ(opened, 1);
    QCoreApplication::processEvents();
    SaveForReview(Grab(*menu.PopupWidget()), "axis-box-popup-signal");
    // The menu instance outlives the fixture, so the popup is closed before the chart and the
    // target box are destroyed.
    menu.ClosePopup();
}

}  // namespace
}  // namespace vx
