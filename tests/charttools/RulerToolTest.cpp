// The ruler on a real chart on the offscreen platform: drags through the chart's mouse
// input, the group of satellites and points, reference points by double click, the hint,
// the painting of a degenerate range, and screenshots of a continuous and a piecewise
// degree ruler over a time chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "charts/framework/BoxToolEx.h"
#include "charts/pack/LineSeries.h"
#include "charts/tools/RulerToolEx.h"
#include "tests/charttools/RulerTestUtil.h"
#include "toolkit/Keys.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

using rulertest::TChartFixture;
using rulertest::TLog;

// A time chart of 0..1000 ms with a ruler on it.
struct TRulerFixture : TChartFixture {
    // The fixture has no code that deletes the ruler, and one test deletes it itself; after that
    // this pointer must not be used again.
    TRulerToolEx* ruler = nullptr;

    // Both axis ranges are fixed here so that tests can work out signal values from pixels: the
    // bottom axis covers 1000 ms over the plot width, and the ruler is created only once those
    // ranges stand.
    explicit TRulerFixture(int width = 640, int height = 300) : TChartFixture(width, height) {
        chart->BottomAxis()->SetMinMax(0, 1000);
        chart->LeftAxis()->SetMinMax(-1, 1);
        InstallKeyboardTracker();  // a double click reads the keys from it
        ruler = new TRulerToolEx(chart.get());
        ruler->SetTopEx(60);
        ruler->SetParentChart(chart.get());
    }
    // Places the band on plot pixels left..right and lays it out.
    void Band(int left, int right) {
        // The offsets count from the plot's left edge, not the chart's, so they are shifted by
        // plot.Left before being turned into positions. The repaint matters as well: tests read
        // BoxRect and GetWidth() right after this call, and those must reflect the new positions.
        const TRect plot = chart->ChartRect();
        ruler->SetPositions(ruler->PixelToPos(plot.Left + left),
                            ruler->PixelToPos(plot.Left + right));
        chart->repaint();
    }
    // A height inside the band for mouse input, eight pixels below its top edge. It relies on
    // BoxRect, so the band has to be laid out first.
    int Y() const { return ruler->BoxRect.Top + 8; }
};

// The event is built by hand because a drag needs the left button reported as held and the keys
// passed along, which QTest::mouseMove offers no parameters for. NoButton says that no button
// changed during the move. sendEvent delivers synchronously, so the repaint already shows the
// result.
void Move(TChart* chart, QPoint to, Qt::KeyboardModifiers keys) {
    QMouseEvent e(QEvent::MouseMove, QPointF(to), chart->mapToGlobal(QPointF(to)), Qt::NoButton,
                  Qt::LeftButton, keys);
    QApplication::sendEvent(chart, &e);
    chart->repaint();
}

// Press, a move to the halfway x, a move to the target, then release. The intermediate step makes
// the tool handle more than one move per drag, so an error that adds up from move to move would
// show in the final position. The y jumps to its final value on the first move.
void Drag(TChart* chart, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(chart, Qt::LeftButton, keys, from);
    Move(chart, {(from.x() + to.x()) / 2, to.y()}, keys);
    Move(chart, to, keys);
    QTest::mouseRelease(chart, Qt::LeftButton, keys, to);
    chart->repaint();
}

// The band is 200 pixels wide for 720 units, or 3.6 units per pixel. Pulling it 10 pixels wider
// with Ctrl keeps that density and adds 36, giving 756. Without Ctrl the range stays at 720 and is
// stretched over 210 pixels.
TEST(RulerTool, SizingTheRightEdgeWithCtrlContinuesTheScale) {
    struct TCase {
        const char* name;
        Qt::KeyboardModifiers keys;
        double maximum;
    } const cases[] = {{"with Ctrl", Qt::ControlModifier, 756}, {"without Ctrl", {}, 720}};
    for (const auto& c : cases) {
        TRulerFixture f;
        f.ruler->SetRange(0, 720);
        ASSERT_TRUE(f.Show());
        f.Band(100, 300);
        ASSERT_EQ(f.ruler->GetWidth(), 200) << c.name;
        const int right = f.ruler->BoxRect.Right;
        // The grab is one pixel inside the right edge and ends nine pixels beyond it, a travel of
        // exactly ten, which is why the width must be 210 and the end position must map to right +
        // 10.
        Drag(f.chart.get(), {right - 1, f.Y()}, {right + 9, f.Y()}, c.keys);
        EXPECT_EQ(f.ruler->GetWidth(), 210) << c.name;
        EXPECT_NEAR(f.ruler->Maximum(), c.maximum, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(f.ruler->Minimum(), 0) << c.name;
        EXPECT_EQ(f.ruler->PosToPixel(f.ruler->EndPosition()), right + 10) << c.name;
        // The release must end the drag; a mode left set would let later mouse moves go on sizing
        // the band.
        EXPECT_EQ(f.ruler->DragMode, dmNone) << c.name;
        rulertest::SaveOutput(f.chart->ShownImage(),
                              std::string("ruler_sized_") + (c.keys ? "ctrl" : "plain") + ".png");
    }
}

TEST(RulerTool, MovingTheBandShiftsItAlongTheSignalWithinIt) {
    TRulerFixture f;
    ASSERT_TRUE(f.Show());
    f.Band(100, 300);
    const TRect plot = f.chart->ChartRect();
    const int left = f.ruler->BoxRect.Left;
    // The press lands in the middle of the 200-pixel band, far from both edges, so it moves the
    // band instead of sizing it.
    Drag(f.chart.get(), {left + 100, f.Y()}, {left + 150, f.Y()});
    EXPECT_EQ(f.ruler->GetLeftEx(), left + 50);
    EXPECT_EQ(f.ruler->GetWidth(), 200);
    // The start position, read back as a signal value, must agree with what the axis itself gives
    // for that pixel, so the ruler and the chart share one mapping.
    EXPECT_NEAR(f.ruler->PosToSig(f.ruler->StartPosition()),
                f.chart->BottomAxis()->CalcPosPoint(left + 50), 1e-9);
    EXPECT_DOUBLE_EQ(f.ruler->Maximum(), 100);  // a move keeps the scale

    // Far to the right: the band stops at the end of the signal.
    Drag(f.chart.get(), {left + 100, f.Y()}, {plot.Right + 200, f.Y()});
    // The pointer travels well past the plot, but the right edge stays on the pixel of 1000 ms,
    // the end of the axis range.
    EXPECT_EQ(f.ruler->BoxRect.Right, f.chart->BottomAxis()->CalcPosValue(1000));
    EXPECT_LE(f.ruler->EndPosition(), 1.0);
}

TEST(RulerTool, TheViewMovesTheBandWithItsSignal) {
    TRulerFixture f;
    ASSERT_TRUE(f.Show());
    // With the view on 0..1000 ms, the positions 0.3 and 0.4 set next stand for 300 and 400 ms.
    f.ruler->SetSignalView(0, 1000, 0, 1);
    f.ruler->SetPositions(0.3, 0.4);
    f.chart->repaint();
    // The chart zooms to 200..700 ms: positions now count over that stretch.
    f.chart->BottomAxis()->SetMinMax(200, 700);
    // The last two arguments fit new = old * 2 - 0.4: 0.3 becomes 0.2 and 0.4 stays 0.4. Over the
    // 500 ms that start at 200 these are again 300 and 400 ms, so the band keeps to its stretch of
    // signal while its positions change.
    f.ruler->MoveView(200, 700, -0.4, 2);
    f.chart->repaint();
    const TChartAxis* axis = f.chart->BottomAxis();
    EXPECT_EQ(f.ruler->BoxRect.Left, axis->CalcPosValue(300));
    EXPECT_EQ(f.ruler->BoxRect.Right, axis->CalcPosValue(400));
}

// Three satellite stand-ins that ask the ruler for the top, as satellites do.
TCustomBoxToolEx* AddSatellite(TRulerToolEx& ruler, TRulerSatellite slot, int left) {
    auto* box = new TBoxToolEx;
    box->SetLeftEx(left);
    box->SetTopEx(150);
    box->setObjectName(QString("sat%1").arg(int(slot)));
    // The box hands its request to the ruler together with the cancel flag, so the ruler decides
    // the order of the whole group. The lambda holds the ruler by reference and must not be called
    // once the ruler is gone.
    box->OnBringToTop = [&ruler](TCustomBoxToolEx* sender, bool& cancel) {
        ruler.SatelliteBringToTop(sender, cancel);
    };
    ruler.SetSatellite(slot, box);
    // This ties the box's visibility to the ruler's. A satellite that is set without this call
    // stays hidden when the ruler is shown.
    ruler.SetVisibleSatellite(slot, true);
    return box;
}

TEST(RulerTool, GroupComesToTheTopWithTheAskingSatelliteAboveItsSiblings) {
    TRulerFixture f;
    TLog log;
    TCustomBoxToolEx* sat[3];
    for (int i = 0; i < 3; ++i)
        sat[i] = AddSatellite(*f.ruler, static_cast<TRulerSatellite>(i), 100 + 60 * i);
    f.ruler->SetSatellite(rsImageBox, nullptr);  // three stand-ins, the fourth slot empty
    auto* p0 = new TRulerPoint;
    auto* p1 = new TRulerPoint;
    f.ruler->AddPoint(p0);
    f.ruler->AddPoint(p1);
    TChartCustomToolEx* other = rulertest::AddPaintProbe(*f.chart, "other", log);
    other->BringToTop();
    // sat2 and sat1 above sat0.
    sat[1]->TChartCustomToolEx::BringToTop();
    // Naming the base class bypasses virtual dispatch, so the starting order is set directly.
    // Raising sat2 after sat1 leaves sat2 the higher of the two.
    sat[2]->TChartCustomToolEx::BringToTop();
    ASSERT_TRUE(f.Show());

    QTest::mouseClick(f.chart.get(), Qt::LeftButton, {}, {110, 160});  // on sat0
    const TChartToolsEx& list = f.Tools();
    // Index 0 is the topmost tool. The ruler leads, the clicked sat0 follows, sat2 and sat1 keep
    // their order between themselves, then come the points in the order they were added. The tool
    // that was on top before ends up last.
    const std::vector<TChartCustomToolEx*> expected = {f.ruler, sat[0], sat[2], sat[1],
                                                       p0,      p1,     other};
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetItem(i), expected[i]) << i;
    // The flag must be down again after the group has been raised, or the ruler would still count
    // as being in the middle of it.
    EXPECT_FALSE(f.ruler->InBringToTop);

    // The ruler's own press brings the group up with the satellites in their order.
    other->BringToTop();
    f.ruler->BringToTop();
    EXPECT_EQ(list.GetItem(0), f.ruler);
    // No satellite asked this time, so sat0 keeps the place among its siblings that the earlier
    // click gave it.
    EXPECT_EQ(list.GetItem(1), sat[0]);
    EXPECT_EQ(list.GetItem(6), other);
}

TEST(RulerTool, GroupFollowsTheRulersVisibilityChartAndEnabling) {
    TRulerFixture f;
    TCustomBoxToolEx* marker = AddSatellite(*f.ruler, rsMarkerBox, 100);
    auto* table = new TBoxToolEx;
    f.ruler->SetSatellite(rsTableBox, table);  // not shown with the ruler
    auto* point = new TRulerPoint;
    f.ruler->AddPoint(point);
    int changes = 0;
    f.ruler->OnVisibleChange = [&](TRulerToolEx*) { ++changes; };

    f.ruler->SetVisible(false);
    EXPECT_FALSE(marker->Visible());
    EXPECT_FALSE(point->Visible());
    f.ruler->SetVisible(true);
    EXPECT_TRUE(marker->Visible());
    EXPECT_FALSE(table->Visible());
    EXPECT_TRUE(point->Visible());
    // One call for hiding and one for showing; the changes to the satellites and the point add
    // none.
    EXPECT_EQ(changes, 2);

    f.ruler->SetEnabled(false);
    EXPECT_FALSE(marker->Enabled);
    // Enabling reaches the table too, although it is not shown with the ruler: the visibility
    // choice does not limit it.
    EXPECT_FALSE(table->Enabled);

    // Being declared after f, this chart is destroyed before it. The ruler is taken off it again
    // below, while both still exist.
    TChart second;
    f.ruler->SetParentChart(&second);
    EXPECT_EQ(marker->ParentChart(), &second);
    EXPECT_EQ(point->ParentChart(), &second);
    // Zero tools left on the first chart shows that the ruler, both satellites and the point all
    // moved, with nothing left behind.
    EXPECT_EQ(f.Tools().Count(), 0);
    f.ruler->SetParentChart(nullptr);
    EXPECT_EQ(table->ParentChart(), nullptr);

    // The satellites and points go with the ruler.
    QPointer<TCustomBoxToolEx> m = marker;
    // A QPointer turns null when its object is destroyed, so it can be checked after the delete,
    // where the raw pointers could not be.
    QPointer<TRulerPoint> p = point;
    delete f.ruler;
    EXPECT_TRUE(m.isNull());
    EXPECT_TRUE(p.isNull());
}

// The chart reads a double click's place from the cursor.
void DoubleClick(TChart* chart, QPoint at, Qt::KeyboardModifiers keys) {
    QCursor::setPos(chart->mapToGlobal(at));
    QTest::mouseMove(chart, at);
    QTest::mouseDClick(chart, Qt::LeftButton, keys, at);
}

TEST(RulerTool, DoubleClickPlacesAReferencePointOnlyWhereItMay) {
    struct TCase {
        const char* name;
        Qt::KeyboardModifiers keys;
        bool onPlot, pointsEnabled;
        std::size_t points;
    } const cases[] = {
        {"plain, on the plot", {}, true, true, 1},
        {"with Ctrl", Qt::ControlModifier, true, true, 0},
        {"with Alt", Qt::AltModifier, true, true, 0},
        {"outside the plot", {}, false, true, 0},
        {"points switched off", {}, true, false, 0},
    };
    for (const auto& c : cases) {
        TRulerFixture f;
        f.ruler->PointDefaults.Color = clYellow;
        f.ruler->SetEnabledPoints(c.pointsEnabled);
        ASSERT_TRUE(f.Show());
        const TRect plot = f.chart->ChartRect();
        // The outside case clicks five pixels left of the plot at the same height, so only the
        // horizontal place differs in kind.
        const QPoint at = c.onPlot ? QPoint(plot.Left + 200, plot.Top + 150)
                                   : QPoint(plot.Left - 5, plot.Top + 150);
        DoubleClick(f.chart.get(), at, c.keys);
        ASSERT_EQ(f.ruler->Points.size(), c.points) << c.name;
        if (!c.points) continue;
        TRulerPoint* p = f.ruler->Points[0];
        // The point's corner lies four pixels left of and above the click, so the clicked pixel
        // falls inside the point.
        EXPECT_EQ(p->Left, at.x() - 4) << c.name;
        EXPECT_EQ(p->Top, at.y() - 4) << c.name;
        EXPECT_EQ(p->Color, clYellow) << c.name;
        EXPECT_DOUBLE_EQ(p->RulerValue, f.ruler->PixelToValue(at.x())) << c.name;
        EXPECT_EQ(p->ParentChart(), f.chart.get()) << c.name;

        // A double click on the point places no second one (the point itself goes).
        f.chart->repaint();
        // The repaint comes first so that the new point is laid out and can be hit. An offset of
        // (2, 1) is six and five pixels in from its corner. The list ends up empty instead of
        // holding two points, so p must not be used after this.
        DoubleClick(f.chart.get(), at + QPoint(2, 1), {});
        EXPECT_TRUE(f.ruler->Points.empty()) << c.name;
    }
}

TEST(RulerTool, ClearingPointsWithoutRepaintPaintsNothing) {
    TRulerFixture f;
    TLog log;
    rulertest::AddPaintProbe(*f.chart, "P", log);
    for (int i = 0; i < 3; ++i) f.ruler->AddPoint(new TRulerPoint);
    ASSERT_TRUE(f.Show());
    QPointer<TRulerPoint> first = f.ruler->Points[0];
    // Paints caused by showing the chart are dropped here, so the log covers the clearing alone.
    log.clear();
    f.ruler->ClearPoints(false);
    // Repaints and deletions may be queued, so the event loop has to run before the checks;
    // otherwise an empty log would prove nothing.
    QApplication::processEvents();
    EXPECT_TRUE(f.ruler->Points.empty());
    EXPECT_TRUE(first.isNull());
    // Automatic repainting must be on again afterwards, or later changes to the tools would no
    // longer show.
    EXPECT_TRUE(f.Tools().AutoRepaint);
    EXPECT_EQ(log, TLog{});

    for (int i = 0; i < 2; ++i) f.ruler->AddPoint(new TRulerPoint);
    // Adding the points may queue a repaint of its own; it is flushed before the log is cleared so
    // that it is not counted below.
    QApplication::processEvents();
    log.clear();
    f.ruler->ClearPoints(true);
    QApplication::processEvents();
    // Two points go but the tool layer is painted once, not once per point.
    EXPECT_EQ(log, TLog{"P:draw"});
}

TEST(RulerTool, SwitchingPointsOffHidesThemWithOneRepaint) {
    TRulerFixture f;
    TLog log;
    rulertest::AddPaintProbe(*f.chart, "P", log);
    for (int i = 0; i < 3; ++i) f.ruler->AddPoint(new TRulerPoint);
    ASSERT_TRUE(f.Show());
    log.clear();
    f.ruler->SetEnabledPoints(false);
    QApplication::processEvents();
    // Hiding three points must likewise cost a single paint.
    EXPECT_EQ(log, TLog{"P:draw"});
    for (const auto& p : f.ruler->Points) EXPECT_FALSE(p->Visible());
    EXPECT_TRUE(f.Tools().AutoRepaint);

    // Hidden points stay hidden when the ruler is shown again.
    f.ruler->SetVisible(false);
    f.ruler->SetVisible(true);
    for (const auto& p : f.ruler->Points) EXPECT_FALSE(p->Visible());
    f.ruler->SetEnabledPoints(true);
    for (const auto& p : f.ruler->Points) EXPECT_TRUE(p->Visible());
}

TEST(RulerTool, HintAndRightClickHook) {
    TRulerFixture f;
    ASSERT_TRUE(f.Show());
    f.Band(100, 300);
    std::string text;
    bool handled = false;
    f.ruler->GetHint(f.ruler->BoxRect.Left + 50, f.Y(), text, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(text, RulerHintText);
    f.ruler->OnHint = [](TCustomBoxToolEx*, std::string& t) { t += "!"; };
    f.ruler->GetHint(f.ruler->BoxRect.Left + 50, f.Y(), text, handled);
    // The variable still held the first hint when it was passed in. One hint plus "!" shows that
    // the text is set afresh before the hook adds to it.
    EXPECT_EQ(text, std::string(RulerHintText) + "!");

    int menus = 0;
    // The comparison adds one only if the hook receives this very ruler, so the count checks the
    // argument as well as the call.
    f.ruler->OnShowRulerMenu = [&](TRulerToolEx* r, TPoint) { menus += r == f.ruler; };
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, {f.ruler->BoxRect.Left + 50, f.Y()});
    EXPECT_EQ(menus, 1);
}

TEST(RulerTool, DefaultsComeBackWithTheScale) {
    TRulerFixture f;
    f.ruler->SetRange(0, 720);
    f.ruler->SetFormat(rfDegree);
    f.ruler->SetLabelColor(clNavy);
    // Whatever is set up to this point is what comes back. The marker box was not touched before
    // the save, so its initial visible state is saved with the rest.
    f.ruler->SaveDefaults();
    ASSERT_TRUE(f.Show());
    f.ruler->SetRange(-10, 10);
    f.ruler->SetFormat(rfNorm);
    f.ruler->SetLabelColor(clRed);
    f.ruler->SetVisibleMarkerBox(false);
    f.ruler->SetPositions(0.3, 0.5);
    f.ruler->RestoreDefaults();
    EXPECT_DOUBLE_EQ(f.ruler->Maximum(), 720);
    EXPECT_EQ(f.ruler->Format(), rfDegree);
    EXPECT_EQ(f.ruler->LabelColor(), clNavy);
    EXPECT_TRUE(f.ruler->VisibleMarkerBox());
    EXPECT_DOUBLE_EQ(f.ruler->StartPosition(), 0.3);  // positions are not defaults
}

// Draws the laid-out ruler onto a recording canvas.
std::vector<TCanvasRecord> Record(TRulerFixture& f) {
    // The ruler draws straight onto its own canvas, so the records hold the ruler's output alone,
    // without the axes, the series or other tools.
    TRecordingCanvas canvas(f.chart->width(), f.chart->height());
    f.ruler->Draw(*f.chart, canvas);
    return canvas.Records();
}

int CountKind(const std::vector<TCanvasRecord>& records, TRecordKind kind) {
    int n = 0;
    for (const auto& r : records) n += r.Kind == kind;
    return n;
}

TEST(RulerTool, DegenerateRangePaintsBandAndFrameOnly) {
    struct TCase {
        const char* name;
        double min, max;
        bool scale;
    } const cases[] = {
        {"0..720", 0, 720, true}, {"empty", 50, 50, false}, {"reversed", 10, 0, false}};
    for (const auto& c : cases) {
        TRulerFixture f;
        f.ruler->SetFormat(rfDegree);
        f.ruler->SetRange(c.min, c.max);
        ASSERT_TRUE(f.Show());
        f.Band(50, 450);
        const auto records = Record(f);
        // The single rectangle is the frame, expected whether or not there is a scale.
        EXPECT_EQ(CountKind(records, TRecordKind::Rectangle), 1) << c.name;
        EXPECT_EQ(CountKind(records, TRecordKind::Text) > 0, c.scale) << c.name;
        if (!c.scale) {
            // One line per row of the band, nothing else.
            EXPECT_EQ(CountKind(records, TRecordKind::Polyline), f.ruler->Height) << c.name;
            // A step of zero is how the ruler reports that it has no scale, for the empty and the
            // reversed range alike.
            EXPECT_EQ(f.ruler->LabelStep, 0) << c.name;
        } else {
            EXPECT_GT(f.ruler->LabelStep, 0) << c.name;
        }
    }
}

// A time chart of one second with a decaying signal and a degree ruler on it.
void TimeChart(TRulerFixture& f) {
    f.chart->BottomAxis()->SetMinMax(0, 1000);
    auto* s = f.chart->AddSeries<TLineSeries>();
    s->SetColor(clGreen);
    // There are 501 samples two milliseconds apart, the last at 1000 ms, so the curve fills the
    // axis. The amplitude falls from 1 to about 0.22 and stays within the left axis range of -1 to
    // 1.
    for (int i = 0; i <= 500; ++i) s->AddXY(i * 2.0, std::sin(i * 0.09) * std::exp(-i * 0.003));
    f.ruler->SetFormat(rfDegree);
    f.ruler->SetRange(0, 720);
    f.ruler->SetBgColor(0xC8F0FF);
}

TEST(RulerTool, ScreenshotsOfContinuousAndPiecewiseDegreeRulers) {
    {
        TRulerFixture f(720, 320);
        TimeChart(f);
        ASSERT_TRUE(f.Show());
        f.Band(60, 620);
        EXPECT_GT(f.ruler->LabelStep, 0);
        rulertest::SaveOutput(f.chart->ShownImage(), "ruler_continuous.png");
    }
    {
        TRulerFixture f(720, 320);
        TimeChart(f);
        f.ruler->SetPositions(0.1, 0.9);
        // Values and positions pair up by index, so both lists need the same length and the same
        // ascending order. With the band ends at 0.1 and 0.9, the four stretches of 180 degrees
        // take 0.15, 0.2, 0.25 and 0.2 of the position range.
        f.ruler->AutotuneValues = {180, 360, 540};
        f.ruler->AutotunePositions = {0.25, 0.45, 0.7};
        f.ruler->SetScale(rsPiecewise);
        ASSERT_TRUE(f.Show());
        // The node at 360 degrees sits where its position says.
        const int x360 = f.ruler->ValueToPixel(360);
        // A continuous scale would put 360 halfway between 0.1 and 0.9, at 0.5, so landing on 0.45
        // shows that the node is really used.
        EXPECT_EQ(x360, f.ruler->PosToPixel(0.45));
        EXPECT_GT(f.ruler->LabelStep, 0);
        rulertest::SaveOutput(f.chart->ShownImage(), "ruler_piecewise.png");
    }
}

}  // namespace
}  // namespace vx
