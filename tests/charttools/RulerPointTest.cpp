// Reference points of a ruler on a real chart on the offscreen platform: the label texts,
// the place they keep when the plot changes, the label's corner, the drag inside the plot,
// the right click that asks for the settings, the double clicks that delete and create, the
// outline look, and a screenshot of labelled points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "charts/pack/ChartAxis.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisSignalBox.h"
#include "charts/tools/RulerPoint.h"
#include "charts/tools/RulerVtToolEx.h"
#include "tests/charttools/AxisToolTestUtil.h"
#include "tests/charttools/RulerTestUtil.h"
#include "toolkit/Cursors.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

using rulertest::TChartFixture;

// A chart of 0..1 s with an engine-cycle ruler 720 pixels wide (one pixel a degree) and a
// vertical axis tool on a custom axis of -10..10.
struct TPointFixture : TChartFixture {
    TRulerVtToolEx* ruler = nullptr;
    TAxisControlToolEx* axisTool = nullptr;
    TChartAxis* axis = nullptr;

    TPointFixture() : TChartFixture(900, 360) {
        chart->BottomAxis()->SetMinMax(0, 1);
        chart->LeftAxis()->SetMinMax(-1, 1);
        InstallKeyboardTracker();  // a double click reads the keys from it
        axis = chart->AddCustomAxis();
        axisTool = new TAxisControlToolEx(chart.get());
        axisTool->SetAxisVName("Custom Axis 0");
        axisTool->SetParentChart(chart.get());
        axisTool->SetViewRange(-10, 10, 0, false);
        ruler = new TRulerVtToolEx(chart.get());
        ruler->SetTopEx(40);
        ruler->SetSigRange(0, 1);
        ruler->SetParentChart(chart.get());
    }
    bool ShowWithBand() {
        if (!Show()) return false;
        const TRect plot = chart->ChartRect();
        ruler->SetPositions(ruler->PixelToPos(plot.Left + 40), ruler->PixelToPos(plot.Left + 760));
        chart->repaint();
        return true;
    }
    // A point of the ruler at a ruler value and a marker top.
    TRulerPoint* Add(double value, int top) {
        auto* p = new TRulerPoint(ruler);
        p->RulerValue = value;
        p->Top = top;
        ruler->AddPoint(p);
        return p;
    }
    // The middle of a point's marker as of the latest paint.
    static QPoint Mid(const TRulerPoint* p) {
        return {p->Left + p->Width / 2, p->Top + p->Height / 2};
    }
};

// The chart reads a double click's place from the cursor.
void DoubleClick(TChart* chart, QPoint at) {
    QCursor::setPos(chart->mapToGlobal(at));
    QTest::mouseMove(chart, at);
    QTest::mouseDClick(chart, Qt::LeftButton, {}, at);
    chart->repaint();
}

void Move(TChart* chart, QPoint to, Qt::MouseButtons held) {
    QMouseEvent e(QEvent::MouseMove, QPointF(to), chart->mapToGlobal(QPointF(to)), Qt::NoButton,
                  held, {});
    QApplication::sendEvent(chart, &e);
    chart->repaint();
}

TEST(RulerPoint, LabelTellsRulerValueRelativeAngleAxisValueAndRemark) {
    struct TCase {
        const char* name;
        double value;
        bool ruler, rel, axis, remark;
        const char* text;
    } const cases[] = {
        {"value and relative angle", 370, true, true, false, false, "370° (10°)"},
        {"folded down", 280, true, true, false, false, "280° (-80°)"},
        {"half a step is not folded", 450, true, true, false, false, "450° (90°)"},
        {"negative value", -100, false, true, false, false, "(80°)"},
        {"relative angle alone", 280, false, true, false, false, "(-80°)"},
        {"axis value with prefix and unit", 10, false, false, true, false, "[2,5мВ]"},
        {"remark only", 10, false, false, false, true, "ВМТ"},
        {"everything", 10, true, true, true, true, "10° (10°) [2,5мВ] ВМТ"},
        {"nothing", 10, false, false, false, false, ""},
    };
    TPointFixture f;
    f.axisTool->SignalBox()->SetBaseExp(-3);
    f.axisTool->SignalBox()->SetDimension("В");
    for (const auto& c : cases) {
        TRulerPoint* p = f.Add(c.value, 100);
        p->ShowRulerValue = c.ruler;
        p->ShowRelAngle = c.rel;
        p->ShowAxisValue = c.axis;
        p->ShowRemark = c.remark;
        p->Axis = f.axisTool;
        p->AxisValue = 2.5;
        p->SetRemark("ВМТ");
        EXPECT_EQ(p->LabelText(), c.text) << c.name;
    }

    // A plain ruler has no cylinder step: no relative angle; its values carry its unit.
    TRulerToolEx plain;
    plain.SetDimension("мс");
    TRulerPoint p(&plain);
    p.RulerValue = 12.5;
    p.ShowRelAngle = true;
    EXPECT_EQ(p.LabelText(), "12,50 мс");
    // An axis value needs the axis shown.
    p.ShowRulerValue = false;
    p.ShowAxisValue = true;
    p.Axis = f.axisTool;
    f.axisTool->SetVisible(false);
    EXPECT_EQ(p.LabelText(), "");
}

TEST(RulerPoint, RemarkKeepsSixtyFourCharacters) {
    TRulerPoint p;
    std::string longText;
    for (int i = 0; i < 70; ++i) longText += "ж";
    p.SetRemark(longText);
    EXPECT_EQ(p.Remark, longText.substr(0, 128));  // 64 two-byte letters
}

TEST(RulerPoint, HitTestIncludesTheEdges) {
    TRulerPoint p;
    p.Left = 100;
    p.Top = 50;
    struct TCase {
        int x, y;
        bool hit;
    } const cases[] = {{100, 50, true},  {109, 59, true},  {104, 55, true}, {99, 55, false},
                       {110, 55, false}, {104, 49, false}, {104, 60, false}};
    for (const auto& c : cases) EXPECT_EQ(p.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(RulerPoint, LabelSitsAtItsCorner) {
    TRulerPoint p;
    p.Left = 100;
    p.Top = 50;
    const TSize text{40, 12};
    struct TCase {
        std::uint8_t corner;
        TRect rect;
    } const cases[] = {
        {0, {60, 36, 100, 50}},   // above left
        {1, {109, 36, 149, 50}},  // above right
        {2, {109, 59, 149, 73}},  // below right
        {3, {60, 59, 100, 73}},   // below left: right edge at the marker's left edge
    };
    for (const auto& c : cases) {
        p.TextCorner = c.corner;
        const TRect r = p.LabelRect(text);
        EXPECT_EQ(r.Left, c.rect.Left) << int(c.corner);
        EXPECT_EQ(r.Top, c.rect.Top) << int(c.corner);
        EXPECT_EQ(r.Right, c.rect.Right) << int(c.corner);
        EXPECT_EQ(r.Bottom, c.rect.Bottom) << int(c.corner);
    }
}

// The records of one paint of a point.
std::vector<TCanvasRecord> PaintRecords(TPointFixture& f, TRulerPoint& p) {
    TRecordingCanvas canvas(f.chart->width(), f.chart->height());
    p.Draw(*f.chart, canvas);
    return canvas.Records();
}

TEST(RulerPoint, PaintsMarkerAndLabelBoxFilledOrAsOutlines) {
    TPointFixture f;
    ASSERT_TRUE(f.ShowWithBand());
    TRulerPoint* p = f.Add(90, 150);
    p->TextCorner = 3;
    p->Color = clYellow;
    for (const bool filled : {true, false}) {
        p->Filled = filled;
        const auto recs = PaintRecords(f, *p);
        ASSERT_EQ(recs.size(), 3u) << filled;
        EXPECT_EQ(recs[0].Kind, TRecordKind::Ellipse);
        EXPECT_EQ(recs[0].Rect.Left, f.ruler->ValueToPixel(90) - 4);
        EXPECT_EQ(recs[0].Brush.Style, filled ? bsSolid : bsClear);
        EXPECT_EQ(recs[0].Brush.Color, clYellow);
        EXPECT_EQ(recs[1].Kind, TRecordKind::Rectangle);
        EXPECT_EQ(recs[1].Brush.Style, filled ? bsSolid : bsClear);
        EXPECT_EQ(recs[1].Brush.Color, clInfoBk);
        EXPECT_EQ(recs[1].Pen.Color, clBtnFace);
        // Corner 3: below the marker, its right edge at the marker's left edge.
        EXPECT_EQ(recs[1].Rect.Right, p->Left);
        EXPECT_EQ(recs[1].Rect.Top, p->Top + p->Height);
        EXPECT_EQ(recs[2].Kind, TRecordKind::Text);
        EXPECT_EQ(recs[2].Text, " 90° ");
    }
    // The axis colour instead of its own; an empty label leaves the marker alone.
    p->ColorAsAxis = true;
    p->Axis = f.axisTool;
    p->ShowRulerValue = false;
    const auto recs = PaintRecords(f, *p);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].Brush.Color, f.axisTool->Color());
}

TEST(RulerPoint, FollowsTheAxisOrItsRelativeHeightInThePlot) {
    TPointFixture f;
    ASSERT_TRUE(f.ShowWithBand());
    const TRect plot = f.chart->ChartRect();
    TRulerPoint* free = f.Add(100, (plot.Top + plot.Bottom) / 2);
    TRulerPoint* bound = f.Add(200, 0);
    bound->Axis = f.axisTool;
    bound->AxisValue = 5;
    f.chart->repaint();
    const double half = double(free->Top - plot.Top) / (plot.Bottom - plot.Top);

    // Taller, and the plot's top moves down with a title margin.
    f.chart->resize(900, 500);
    f.chart->MarginTop = 15;
    f.chart->repaint();
    const TRect now = f.chart->ChartRect();
    ASSERT_NE(now.Top, plot.Top);
    ASSERT_NE(now.Height(), plot.Height());
    EXPECT_NEAR(double(free->Top - now.Top) / (now.Bottom - now.Top), half, 0.01);
    EXPECT_EQ(free->StoredPlotTop, now.Top);
    EXPECT_EQ(bound->Top, f.axis->CalcPosValue(5) - 4);
    EXPECT_EQ(free->Left, f.ruler->ValueToPixel(100) - 4);

    // SetAxis reads the value under the marker's middle; the same axis again changes nothing.
    free->SetAxis(f.axisTool);
    EXPECT_DOUBLE_EQ(free->AxisValue, f.axis->CalcPosPoint(free->Top + 4));
    free->AxisValue = 123;
    free->SetAxis(f.axisTool);
    EXPECT_EQ(free->AxisValue, 123);
}

TEST(RulerPoint, DragStaysInsideThePlotAndUpdatesBothValues) {
    TPointFixture f;
    ASSERT_TRUE(f.ShowWithBand());
    TRulerPoint* p = f.Add(300, 150);
    p->SetAxis(f.axisTool);
    f.chart->repaint();
    const TRect plot = f.chart->ChartRect();
    const QPoint from = TPointFixture::Mid(p) + QPoint(1, 1);
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, from);
    EXPECT_TRUE(p->Dragging);
    Move(f.chart.get(), from + QPoint(50, -20), Qt::LeftButton);
    EXPECT_EQ(p->Left, f.ruler->ValueToPixel(300) - 4 + 50);
    EXPECT_NEAR(p->RulerValue, 350, 1.0);
    EXPECT_DOUBLE_EQ(p->AxisValue, f.axis->CalcPosPoint(p->Top + 4));
    // Far beyond the plot's bottom right corner: the marker stays inside.
    Move(f.chart.get(), {plot.Right + 100, plot.Bottom + 100}, Qt::LeftButton);
    EXPECT_EQ(p->Left, plot.Right - p->Width);
    EXPECT_EQ(p->Top, plot.Bottom - p->Height);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, {plot.Right + 100, plot.Bottom + 100});
    EXPECT_FALSE(p->Dragging);
    EXPECT_DOUBLE_EQ(p->RulerValue, f.ruler->PixelToValue(p->Left + 4));
}

TEST(RulerPoint, HoverShowsTheMoveCursorOnlyOverThePoint) {
    TPointFixture f;
    ASSERT_TRUE(f.ShowWithBand());
    TRulerPoint* p = f.Add(300, 150);
    f.chart->repaint();
    ASSERT_TRUE(ScreenCursorRegistered(crMoveRulerPoint));
    std::string hint;
    bool handled = false;
    p->GetHint(TPointFixture::Mid(p).x(), TPointFixture::Mid(p).y(), hint, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(hint, RulerPointHintText);
    Move(f.chart.get(), TPointFixture::Mid(p), Qt::NoButton);
    EXPECT_EQ(f.chart->cursor().shape(), Qt::BitmapCursor);
    Move(f.chart.get(), TPointFixture::Mid(p) + QPoint(30, 30), Qt::NoButton);
    EXPECT_EQ(f.chart->cursor().shape(), Qt::ArrowCursor);
}

TEST(RulerPoint, RightClickOnThePointAsksForItsSettings) {
    TPointFixture f;
    ASSERT_TRUE(f.ShowWithBand());
    TRulerPoint* p = f.Add(300, 150);
    f.chart->repaint();
    std::vector<TRulerPoint*> asked;
    f.ruler->OnRptSetup = [&](TRulerToolEx* r, TRulerPoint* point) {
        EXPECT_EQ(r, f.ruler);
        asked.push_back(point);
    };
    const QPoint on = TPointFixture::Mid(p);
    // Pressed on the point, released elsewhere: nothing.
    QTest::mousePress(f.chart.get(), Qt::RightButton, {}, on);
    QTest::mouseRelease(f.chart.get(), Qt::RightButton, {}, on + QPoint(40, 40));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(p->RightPressed);
    // Pressed elsewhere, released on the point: nothing either.
    QTest::mousePress(f.chart.get(), Qt::RightButton, {}, on + QPoint(40, 40));
    QTest::mouseRelease(f.chart.get(), Qt::RightButton, {}, on);
    EXPECT_TRUE(asked.empty());
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, on);
    EXPECT_EQ(asked, std::vector<TRulerPoint*>{p});
}

TEST(RulerPoint, DoubleClickDeletesThePointOrCreatesOneBesideThePoints) {
    TPointFixture f;
    ASSERT_TRUE(f.ShowWithBand());
    TRulerPoint* a = f.Add(100, 150);
    QPointer<TRulerPoint> b = f.Add(200, 150);
    TRulerPoint* c = f.Add(300, 150);
    f.chart->repaint();
    DoubleClick(f.chart.get(), TPointFixture::Mid(b));
    EXPECT_TRUE(b.isNull());
    ASSERT_EQ(f.ruler->Points.size(), 2u);
    EXPECT_EQ(f.ruler->Points[0], a);
    EXPECT_EQ(f.ruler->Points[1], c);
    EXPECT_GE(f.Tools().IndexOf(a), 0);
    EXPECT_GE(f.Tools().IndexOf(c), 0);

    const QPoint beside = TPointFixture::Mid(c) + QPoint(60, 80);
    DoubleClick(f.chart.get(), beside);
    ASSERT_EQ(f.ruler->Points.size(), 3u);
    // The click that ends the double click brought the new point to the head.
    TRulerPoint* added = f.ruler->Points[0];
    EXPECT_TRUE(added != a && added != c);
    EXPECT_EQ(TPointFixture::Mid(added), beside);
    EXPECT_NEAR(added->RulerValue, f.ruler->PixelToValue(beside.x()), 1e-9);
}

TEST(RulerPoint, PressBringsThePointToTheHeadOfThePointsAndTheGroupUp) {
    TPointFixture f;
    ASSERT_TRUE(f.ShowWithBand());
    TRulerPoint* a = f.Add(100, 150);
    TRulerPoint* b = f.Add(200, 150);
    f.chart->repaint();
    QTest::mouseClick(f.chart.get(), Qt::LeftButton, {}, TPointFixture::Mid(b));
    ASSERT_EQ(f.ruler->Points.size(), 2u);
    EXPECT_EQ(f.ruler->Points[0], b);
    EXPECT_EQ(f.ruler->Points[1], a);
    EXPECT_EQ(f.Tools().GetItem(0), f.ruler);
    EXPECT_LT(f.Tools().IndexOf(b), f.Tools().IndexOf(a));
}

TEST(RulerPoint, ScreenshotOfLabelledPoints) {
    TPointFixture f;
    f.axisTool->SignalBox()->SetDimension("В");
    ASSERT_TRUE(f.ShowWithBand());
    const TRect plot = f.chart->ChartRect();
    const double values[] = {10, 190, 370, 450, 640};
    for (int i = 0; i < 5; ++i) {
        TRulerPoint* p = f.Add(values[i], plot.Top + 120 + 30 * i);
        p->ShowRelAngle = true;
        p->TextCorner = static_cast<std::uint8_t>(i % 4);
        p->Filled = i != 2;
        if (i == 3) {
            p->SetAxis(f.axisTool);
            p->ShowAxisValue = true;
            p->ColorAsAxis = true;
            p->SetRemark("впуск");
            p->ShowRemark = true;
        }
    }
    f.ruler->Repaint();  // the fields were written directly
    f.chart->repaint();
    rulertest::SaveOutput(axistest::Grab(*f.chart), "ruler-points.png");
    EXPECT_EQ(f.ruler->Points.size(), 5u);
}

}  // namespace
}  // namespace vx
