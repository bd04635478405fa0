// The ruler's satellite boxes on a real chart on the offscreen platform: gluing to the
// ruler, the size rules under mouse drags, the marker values, the table columns, the phase
// rows and positions, the image box's menu and capture, the menu hook and a screenshot of
// a ruler with all four boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/LineSeries.h"
#include "charts/tools/RulerImageBox.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerSatelliteMath.h"
#include "charts/tools/RulerTableBox.h"
#include "charts/tools/RulerToolEx.h"
#include "charts/tools/RulerVtToolEx.h"
#include "tests/charttools/RulerTestUtil.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

using rulertest::TChartFixture;

// A ruler that hands its satellites an engine cycle.
class TCycleRuler : public TRulerToolEx {
public:
    using TRulerToolEx::TRulerToolEx;
    // Tests edit this copy directly. Once the chart is shown, an edit has to be followed by
    // Changed() on the ruler and a repaint before the boxes' new sizes are read.
    TRulerCycleInfo Cycle = TRulerCycleInfo::Defaults();
    // Returning true tells the boxes that a cycle exists; the whole structure is handed out by
    // value, so the boxes cannot alter the ruler's own copy through it.
    bool GetCycleInfo(TRulerCycleInfo& info) const override {
        info = Cycle;
        return true;
    }
};

// A 0..720 degree ruler over a 0..1000 ms chart, the band on plot pixels 100..500.
struct TSatFixture : TChartFixture {
    // Created with the chart as its constructor argument and not deleted by the tests. The
    // satellites are reached through it, so it must be set before the accessors below are used.
    TCycleRuler* ruler = nullptr;

    // The ruler gets its range, format, cylinder step and top before it is put on the chart. The
    // series has 1001 points for the 0..1000 axis, and its peak of 0.6 stays within the -1..1
    // scale.
    explicit TSatFixture(int top = 100, int width = 640, int height = 300)
        : TChartFixture(width, height) {
        chart->BottomAxis()->SetMinMax(0, 1000);
        chart->LeftAxis()->SetMinMax(-1, 1);
        auto* s = chart->AddSeries<TLineSeries>();
        std::vector<double> ys;
        for (int i = 0; i <= 1000; ++i) ys.push_back(std::sin(i * 0.05) * 0.6);
        s->SetValues(0, 1, std::move(ys));
        ruler = new TCycleRuler(chart.get());
        ruler->SetRange(0, 720);
        ruler->SetFormat(rfDegree);
        ruler->CylinderStep = 180;
        ruler->SetTopEx(top);
        ruler->SetParentChart(chart.get());
    }
    // The chart is shown first because the plot rectangle and the pixel conversion are needed to
    // place the band. The arguments count from the plot's left edge, not the window's. The final
    // repaint applies the new positions, so the boxes' rectangles can be read on return; false
    // means the chart did not show.
    bool ShowBand(int left = 100, int right = 500) {
        if (!Show()) return false;
        const TRect plot = chart->ChartRect();
        ruler->SetPositions(ruler->PixelToPos(plot.Left + left),
                            ruler->PixelToPos(plot.Left + right));
        chart->repaint();
        return true;
    }
    // These casts are unchecked: they rely on the ruler creating exactly this box type for each
    // slot.
    TRulerMarkerBox* Marker() { return static_cast<TRulerMarkerBox*>(ruler->MarkerBox()); }
    TRulerTableBox* Table() { return static_cast<TRulerTableBox*>(ruler->TableBox()); }
    TRulerPhaseBox* Phase() { return static_cast<TRulerPhaseBox*>(ruler->PhaseBox()); }
    TRulerImageBox* Image() { return static_cast<TRulerImageBox*>(ruler->ImageBox()); }
    // The box's own paint on a recording canvas, after the chart laid it out.
    std::vector<TCanvasRecord> Record(TChartCustomToolEx& box) {
        // Repainting first brings the box's rectangle and row or column counts up to date; drawing
        // alone would record the state of the last layout.
        chart->repaint();
        TRecordingCanvas rec(chart->width(), chart->height());
        box.Draw(*chart, rec);
        return rec.Records();
    }
    // The picture is written for viewing; the tests here do not compare it with a reference.
    void Save(const std::string& name) { rulertest::SaveOutput(chart->ShownImage(), name); }
};

// The event is built by hand so that the left button counts as held during the move, while the
// button that caused the event is none, as Qt expects for moves. It is delivered synchronously, so
// the repaint already shows its effect.
void Move(TChart* chart, QPoint to) {
    QMouseEvent e(QEvent::MouseMove, QPointF(to), chart->mapToGlobal(QPointF(to)), Qt::NoButton,
                  Qt::LeftButton, {});
    QApplication::sendEvent(chart, &e);
    chart->repaint();
}

// Press, two moves and release form one drag. The stop half way gives the tools an intermediate
// step, so rules that depend on the previous rectangle are applied more than once.
void Drag(TChart* chart, QPoint from, QPoint to) {
    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    Move(chart, {(from.x() + to.x()) / 2, (from.y() + to.y()) / 2});
    Move(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    chart->repaint();
}

// The drawing order is kept, which lets the tests address a table cell or a marker item by its
// index.
std::vector<std::string> Texts(const std::vector<TCanvasRecord>& recs) {
    std::vector<std::string> out;
    for (const auto& r : recs)
        if (r.Kind == TRecordKind::Text) out.push_back(r.Text);
    return out;
}

TEST(RulerSatellite, FourNamedBoxesGluedToTheRuler) {
    TSatFixture f;
    const char* names[] = {"MarkerBox", "TableBox", "PhaseBox", "ImageBox"};
    // The name list follows the order of the satellite enumeration, and the loop needs the count
    // to match its four entries.
    for (int i = 0; i < RulerSatelliteCount; ++i) {
        TCustomBoxToolEx* box = f.ruler->Satellite(static_cast<TRulerSatellite>(i));
        ASSERT_NE(box, nullptr) << i;
        EXPECT_EQ(box->objectName().toStdString(), names[i]);
        EXPECT_EQ(box->parent(), f.ruler);
    }
    EXPECT_TRUE(f.Marker()->Visible());
    EXPECT_FALSE(f.Table()->Visible());
    f.ruler->SetVisibleTableBox(true);
    f.ruler->SetVisiblePhaseBox(true);
    ASSERT_TRUE(f.ShowBand());
    const TRect r = f.ruler->BoxRect;
    // The marker box stands 13 pixels high on the ruler's top edge with the left edges aligned,
    // while the table hangs below with the right edges aligned.
    EXPECT_EQ(f.Marker()->BoxRect, (TRect{r.Left, r.Top - 13, r.Left + 239, r.Top}));
    EXPECT_EQ(f.Table()->BoxRect.Right, r.Right);
    EXPECT_EQ(f.Table()->BoxRect.Top, r.Bottom);
    // The phase box spans 0..720 degrees: the whole band.
    EXPECT_EQ(f.Phase()->BoxRect.Left, r.Left);
    EXPECT_EQ(f.Phase()->BoxRect.Right, r.Right);
    EXPECT_EQ(f.Phase()->BoxRect.Top, r.Bottom);

    // A dragged ruler takes the glued boxes along.
    Drag(f.chart.get(), {r.Left + 150, r.Top + 8}, {r.Left + 190, r.Top + 38});
    const TRect moved = f.ruler->BoxRect;
    // Asserting the 40 pixel shift first makes the checks below meaningful: if the drag had missed
    // the ruler, the boxes would still agree with it without having followed anything.
    ASSERT_EQ(moved.Left, r.Left + 40);
    EXPECT_EQ(f.Marker()->BoxRect.Left, moved.Left);
    EXPECT_EQ(f.Marker()->BoxRect.Bottom, moved.Top);
    EXPECT_EQ(f.Table()->BoxRect.Right, moved.Right);
    EXPECT_EQ(f.Phase()->BoxRect.Top, moved.Bottom);
    EXPECT_EQ(f.Phase()->BoxRect.Left, moved.Left);

    // The hint is the satellites' own.
    std::string hint;
    bool handled = false;
    // The point lies inside the box, 50 pixels right and 5 down from its corner. The text and the
    // flag come back through the references, so the flag starts as false.
    f.Marker()->GetHint(f.Marker()->BoxRect.Left + 50, f.Marker()->BoxRect.Top + 5, hint, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(hint, RulerSatelliteHintText);
}

TEST(RulerSatellite, MarkerBoxSizingDragsFollowItsRule) {
    TSatFixture f;
    ASSERT_TRUE(f.ShowBand(50, 550));
    TRulerMarkerBox* m = f.Marker();
    const int y = m->BoxRect.Top + 6;
    int right = m->BoxRect.Right;
    // The right edge is exclusive, so the grip is its last pixel, right - 1. The drag asks for
    // about 280, but the box is already past the cap of 234 and therefore keeps 239.
    Drag(f.chart.get(), {right - 1, y}, {right + 40, y});  // wider than ten characters an item
    EXPECT_EQ(m->Width, 239);
    // The edge is read again because the next drag must grab it where it now stands. That drag
    // would leave about 6 pixels and stops at the minimum of 36.
    right = m->BoxRect.Right;
    Drag(f.chart.get(), {right - 1, y}, {m->BoxRect.Left + 5, y});
    EXPECT_EQ(m->Width, 36);
    EXPECT_EQ(m->Height, 13);
    // Resizing at the right must not loosen the glued left edge.
    EXPECT_EQ(m->BoxRect.Left, f.ruler->BoxRect.Left);
    f.Save("ruler_satellite_marker_narrow.png");
}

TEST(RulerSatellite, VerticalMarkerBoxTriplesAndLiftsOffTheRuler) {
    // Turning the box makes it 39 high, so above a ruler at 100 it starts at 61. Above a ruler at
    // 20 it would start at -19, so it is held at the chart's top and overlaps the ruler.
    const struct { int rulerTop, expectTop; } cases[] = {{100, 61}, {20, 0}};
    for (const auto& c : cases) {
        TSatFixture f(c.rulerTop);
        ASSERT_TRUE(f.ShowBand());
        TRulerMarkerBox* m = f.Marker();
        m->SetAlign(baVertical);
        EXPECT_EQ(m->Height, 39) << c.rulerTop;
        // The width is divided by three in whole pixels: 239 / 3 = 79. Turning back multiplies it
        // again, 79 x 3 = 237, so a round trip loses two pixels.
        EXPECT_EQ(m->Width, 79) << c.rulerTop;
        EXPECT_EQ(m->TopEx, c.expectTop) << c.rulerTop;
        // Three rows, the texts in aligned columns.
        const auto recs = f.Record(*m);
        int rows = 0;
        // In rows the number is drawn as a text of its own, so an absent value is exactly "-". The
        // horizontal layout draws the whole line, where the same value reads "- " with a space.
        for (const auto& r : recs)
            if (r.Kind == TRecordKind::Text && r.Text == "-") ++rows;
        EXPECT_EQ(rows, 3) << c.rulerTop;  // no markers: three "-"
        f.Save("ruler_satellite_marker_vertical_" + std::to_string(c.rulerTop) + ".png");
        m->SetAlign(baHorizontal);
        EXPECT_EQ(m->Height, 13);
        EXPECT_EQ(m->Width, 237);
    }
}

TEST(RulerSatellite, MarkerValuesAndAFreedMarker) {
    TSatFixture f;
    auto* m1 = new TMarkerToolEx(f.chart.get());
    auto* m2 = new TMarkerToolEx(f.chart.get());
    // The marker positions are set before the markers join the chart, the first left of the
    // second, which makes the difference positive.
    m1->SetInitAxisPos(0.25);
    m2->SetInitAxisPos(0.4);
    m1->SetParentChart(f.chart.get());
    m2->SetParentChart(f.chart.get());
    f.Marker()->SetMarker1(m1);
    f.Marker()->SetMarker2(m2);
    ASSERT_TRUE(f.ShowBand());
    double p1, p2, d;
    f.Marker()->Values(p1, p2, d);
    // The expected value goes through the marker's pixel and the ruler's own scale, so the box
    // must read degrees from the ruler and not milliseconds from the axis.
    EXPECT_DOUBLE_EQ(p1, f.ruler->PixelToValue(m1->MarkerPos()));
    EXPECT_DOUBLE_EQ(p2, f.ruler->PixelToValue(m2->MarkerPos()));
    EXPECT_DOUBLE_EQ(d, p2 - p1);
    EXPECT_GT(d, 0);
    const auto texts = Texts(f.Record(*f.Marker()));
    ASSERT_EQ(texts.size(), 3u);
    // Comparing with the text function ties the painted string to the formatting checked in the
    // arithmetic tests. The third text is the difference, not a third marker.
    EXPECT_EQ(texts[0], rulersat::MarkerTexts(p1, rfDegree, "").Line);
    EXPECT_EQ(texts[2], rulersat::MarkerTexts(d, rfDegree, "").Line);
    f.Save("ruler_satellite_markers.png");

    // The box must notice the deletion and drop its pointer, or the next read would touch freed
    // memory. The difference turns into NaN too, since one of its operands is gone.
    delete m1;
    f.Marker()->Values(p1, p2, d);
    EXPECT_TRUE(std::isnan(p1));
    EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(f.Marker()->Marker1(), nullptr);
    const auto after = Texts(f.Record(*f.Marker()));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], "- ");
    EXPECT_EQ(after[2], "- ");
}

TEST(RulerSatellite, TableColumnsFollowTheFiringOrderAndTheHeaderTheBackground) {
    TSatFixture f;
    f.ruler->SetVisibleTableBox(true);
    ASSERT_TRUE(f.ShowBand());
    TRulerTableBox* t = f.Table();
    // One label column plus four cylinders makes five columns, at 160 / 5 = 32 pixels each.
    EXPECT_EQ(t->Columns, 5);
    EXPECT_EQ(t->Width, 160);
    f.ruler->Cycle.CylinderCount = 6;
    f.ruler->Cycle.CylinderNumbers = {1, 5, 3, 6, 2, 4};
    // The cycle was edited behind the ruler's back, so the ruler has to be told before the repaint
    // can change the columns.
    f.ruler->Changed();
    f.chart->repaint();
    EXPECT_EQ(t->Columns, 7);
    EXPECT_EQ(t->Width, 224);  // 32 pixels a column, as before
    // The table is glued by its right edge, so the 64 extra pixels must extend it to the left.
    EXPECT_EQ(t->BoxRect.Right, f.ruler->BoxRect.Right);
    f.Save("ruler_satellite_table_6.png");

    // The dark background is lightened by 32 a channel, 40 to 72 and 60 to 92; the light one is
    // darkened by 20, 255 to 235 and 225 to 205.
    const struct {
        TColor bg, header;
    } cases[] = {{RGB(40, 40, 60), RGB(72, 72, 92)}, {RGB(255, 255, 225), RGB(235, 235, 205)}};
    for (const auto& c : cases) {
        t->SetBgColor(c.bg);
        const auto recs = f.Record(*t);
        const TRect b = t->BoxRect;
        // The header fill is found by its corner, one pixel inside the box's frame. Each matching
        // fill overwrites the flag, so the last one drawn at that corner decides.
        bool header = false;
        for (const auto& r : recs)
            if (r.Kind == TRecordKind::FillRect && r.Rect.Left == b.Left + 1 &&
                r.Rect.Top == b.Top + 1)
                header = r.Brush.Color == c.header;
        EXPECT_TRUE(header) << std::hex << c.bg;
        const auto texts = Texts(recs);
        // Four rows of seven columns make 28 texts, drawn row by row: the cell at row r and column
        // c has index 7r + c. Index 3 is therefore the third cylinder in firing order.
        ASSERT_EQ(texts.size(), 28u);
        EXPECT_EQ(texts[7 + 0], "Откр");
        EXPECT_EQ(texts[7 + 1], "20,0°");
        EXPECT_EQ(texts[3], "3");
    }
}

TEST(RulerSatellite, PlainRulerTableShowsOnlyItsFrame) {
    TChartFixture f(400, 200);
    auto* ruler = new TRulerToolEx(f.chart.get());
    ruler->SetParentChart(f.chart.get());
    ruler->SetVisibleTableBox(true);
    ASSERT_TRUE(f.Show());
    auto* t = static_cast<TRulerTableBox*>(ruler->TableBox());
    // Without a cycle the table keeps its five columns, and the recording shows that none of the
    // cells gets a text.
    EXPECT_EQ(t->Columns, 5);
    TRecordingCanvas rec(400, 200);
    t->Draw(*f.chart, rec);
    EXPECT_TRUE(Texts(rec.Records()).empty());
    // Its phase box takes Up and Down without effect.
    auto* p = static_cast<TRulerPhaseBox*>(ruler->PhaseBox());
    bool handled = false;
    p->ShortCut(VK_UP, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(p->BgTransparency(), 0);
}

// The engine-cycle ruler hands its own firing order, marking and valve timing to the boxes.
TEST(RulerSatellite, EngineCycleRulerFeedsItsBoxes) {
    TChartFixture f(640, 300);
    f.chart->BottomAxis()->SetMinMax(0, 1000);
    auto* ruler = new TRulerVtToolEx(f.chart.get());
    ruler->SetTopEx(100);
    ruler->SetParentChart(f.chart.get());
    // The width is read before the chart is shown, so it is the box's starting size on this kind
    // of ruler, narrower than the 239 of the other one.
    EXPECT_EQ(ruler->MarkerBox()->Width, 144);
    ruler->SetCylinderOrder("1-5-3-6-2-4");
    ruler->SetValveTimeAngles(41, 21, 22, 42);
    ruler->SetSparkAngle(12);
    ruler->SetVisibleTableBox(true);
    ruler->SetVisiblePhaseBox(true);
    ASSERT_TRUE(f.Show());

    TRulerCycleInfo info;
    ASSERT_TRUE(ruler->GetCycleInfo(info));
    EXPECT_EQ(info.CylinderCount, 6);
    // Items are counted from zero, so item 1 is the second cylinder of the order string, and angle
    // 3 is the last of the four passed above.
    EXPECT_EQ(info.GetCylinderOrderItem(1), 5);
    EXPECT_EQ(info.GetValveTimeAngle(3), 42);
    EXPECT_EQ(info.SparkAngle, 12);
    EXPECT_FALSE(info.MarkAll);

    auto* table = static_cast<TRulerTableBox*>(ruler->TableBox());
    f.chart->repaint();
    // Six cylinders and the label column. The count is read after a repaint, as are the phase rows
    // below.
    EXPECT_EQ(table->Columns, 7);
    auto* phase = static_cast<TRulerPhaseBox*>(ruler->PhaseBox());
    EXPECT_EQ(phase->RowCount, 1);
    // Total marking changes the phase box from a single row to one for each of the six cylinders.
    ruler->SetCylinderMarking(cmTotal);
    f.chart->repaint();
    EXPECT_EQ(phase->RowCount, 6);
}

TEST(RulerSatellite, PhaseRowsFollowTheMarkedCylinders) {
    TSatFixture f;
    f.ruler->SetVisiblePhaseBox(true);
    f.ruler->Cycle.MarkAll = true;
    ASSERT_TRUE(f.ShowBand(150, 550));
    TRulerPhaseBox* p = f.Phase();
    EXPECT_EQ(p->RowCount, 4);
    // A row is 13 pixels high, so four rows take 52, and the three left after one is unmarked take
    // 39.
    EXPECT_EQ(p->Height, 52);
    // The number column just outside the box, from top to bottom in firing order.
    const auto recs = f.Record(*p);
    std::vector<std::string> numbers, names;
    for (const auto& r : recs) {
        if (r.Kind != TRecordKind::Text) continue;
        // Both kinds of text arrive in one list; the bold style separates the row numbers from the
        // band names.
        if (r.Font.Style & fsBold)
            numbers.push_back(r.Text);
        else
            names.push_back(r.Text);
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "3", "4", "2"}));
    EXPECT_FALSE(names.empty());
    f.Save("ruler_satellite_phase_total.png");

    f.ruler->Cycle.CylinderVisible[2] = false;
    f.ruler->Changed();
    f.chart->repaint();
    EXPECT_EQ(p->RowCount, 3);
    EXPECT_EQ(p->Height, 39);
}

TEST(RulerSatellite, PhaseNamesOnlyWhereTheyFit) {
    TSatFixture f;
    f.ruler->SetVisiblePhaseBox(true);
    ASSERT_TRUE(f.ShowBand(100, 500));
    const auto wide = Texts(f.Record(*f.Phase()));
    // Five bands are drawn but four names appear, because the short band between the second and
    // third name has an empty one.
    EXPECT_EQ(wide, (std::vector<std::string>{"раб. ход", "выпуск", "впуск", "сжатие"}));
    f.Save("ruler_satellite_phase_single.png");
    // Narrower bands: a name only where its width and 4 pixels fit inside the band.
    const TRect plot = f.chart->ChartRect();
    // The new positions need no repaint of their own here, since recording the box repaints the
    // chart first.
    for (int width : {300, 200, 60}) {
        f.ruler->SetPositions(f.ruler->PixelToPos(plot.Left + 100),
                              f.ruler->PixelToPos(plot.Left + 100 + width));
        const auto recs = f.Record(*f.Phase());
        // The bitmap is used only to measure text, so its size does not matter. Its font must
        // equal the one the box draws with, or the expected list would differ from the painted
        // one.
        TBitmap probe(4, 4);
        probe.Canvas().Font.Name = "Arial";
        probe.Canvas().Font.SetHeight(-11);
        const struct {
            const char* name;
            double from, to;
        } bands[] = {
            {"раб. ход", 0, 140}, {"выпуск", 140, 340}, {"впуск", 380, 580}, {"сжатие", 580, 720}};
        std::vector<std::string> expected;
        for (const auto& b : bands) {
            int xb = f.ruler->ValueToPixel(b.from), xc = f.ruler->ValueToPixel(b.to);
            // A band's visible part ends one pixel inside the frame, so the outer two bands are
            // narrower than their degrees suggest. The comparison below is strict: a name that
            // needs exactly the available width is left out.
            xb = std::max(xb, f.Phase()->BoxRect.Left + 1);
            xc = std::min(xc, f.Phase()->BoxRect.Right - 1);
            if (probe.Canvas().TextWidth(b.name) + 4 < xc - xb) expected.push_back(b.name);
        }
        EXPECT_EQ(Texts(recs), expected) << width;
        // The two extremes pin down the computed list, so it cannot be empty or full at each
        // width. At 60 pixels a band of 140 degrees has about 12 pixels, at 300 about 58.
        if (width == 60) {
            EXPECT_TRUE(expected.empty());
        }
        if (width == 300) {
            EXPECT_EQ(expected.size(), 4u);
        }
    }
    f.Phase()->SetVisibleName(false);
    EXPECT_TRUE(Texts(f.Record(*f.Phase())).empty());
}

TEST(RulerSatellite, PhaseUpAndDownStepTheBandTransparency) {
    TSatFixture f;
    f.ruler->SetVisiblePhaseBox(true);
    ASSERT_TRUE(f.ShowBand());
    TRulerPhaseBox* p = f.Phase();
    // The key goes through the chart's tool list and reaches the phase box from there. A press
    // changes the value by 5, so twenty would add 100, but it stops at 80; presses at the limit
    // still count as handled.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(f.Tools().ShortCut(VK_UP));
    EXPECT_EQ(p->BgTransparency(), 80);
    f.Tools().ShortCut(VK_DOWN);
    EXPECT_EQ(p->BgTransparency(), 75);
    // Fifteen presses take 75 down to 0, and the remaining five must not make it negative.
    for (int i = 0; i < 20; ++i) f.Tools().ShortCut(VK_DOWN);
    EXPECT_EQ(p->BgTransparency(), 0);
}

TEST(RulerSatellite, PhaseBoxDraggedTakesNewPositionsThenFollowsTheScale) {
    TSatFixture f;
    f.ruler->SetVisiblePhaseBox(true);
    f.ruler->SetVisibleMarkerBox(false);
    ASSERT_TRUE(f.ShowBand(100, 460));  // 2 degrees a pixel
    TRulerPhaseBox* p = f.Phase();
    const TRect b = p->BoxRect;
    // 40 pixels at 2 degrees each shift the box by 80 degrees, so it covers 80..800 and passes the
    // ruler's end at 720. The tolerance of 2.1 allows for one pixel of rounding.
    Drag(f.chart.get(), {b.Left + 100, b.Top + 6}, {b.Left + 140, b.Top + 6});
    EXPECT_EQ(p->BoxRect.Left, b.Left + 40) << b.Left << " " << f.ruler->BoxRect.Left;
    EXPECT_NEAR(p->StartPosition(), 80, 2.1);
    EXPECT_NEAR(p->EndPosition(), 800, 2.1);
    // The positions are kept in the ruler's units, so they have to come through the zoom exactly;
    // the pixel edges are derived from them again.
    const double start = p->StartPosition();
    const double end = p->EndPosition();
    // The time axis zooms in: the box stretches with the ruler.
    f.chart->BottomAxis()->SetMinMax(0, 500);
    f.ruler->MoveView(0, 500, 0, 2);
    f.chart->repaint();
    EXPECT_EQ(p->StartPosition(), start);
    EXPECT_EQ(p->EndPosition(), end);
    EXPECT_EQ(p->BoxRect.Left, f.ruler->ValueToPixel(start));
    EXPECT_EQ(p->BoxRect.Right, f.ruler->ValueToPixel(end));
    // Halving the time range doubles the pixels for each degree, so the box of about 360 pixels
    // grows to about 720, well beyond the margin of 100.
    EXPECT_GT(p->BoxRect.Width(), b.Width() + 100);
}

TEST(RulerSatellite, ImageBoxHalfTheChartHiddenThroughItsMenuAndCaptured) {
    TSatFixture f;
    f.ruler->SetVisibleImageBox(true);
    ASSERT_TRUE(f.ShowBand());
    TRulerImageBox* img = f.Image();
    EXPECT_TRUE(img->HeightInitialised);
    // The height starts as half of the chart's 300 pixels.
    EXPECT_EQ(img->Height, 150);
    EXPECT_EQ(img->BoxRect.Top, f.ruler->BoxRect.Bottom);
    EXPECT_EQ(img->BoxRect.Left, f.ruler->BoxRect.Left);

    img->CaptureChart(true);
    // The result of the capture is read after this repaint: the box has left the ruler, lies at
    // the plot's left edge and is no longer capturing.
    f.chart->repaint();
    EXPECT_EQ(img->RectSnap, 0);
    const TRect plot = f.chart->ChartRect();
    // The box's start is held as a ruler value that matches its left pixel, which lets a box that
    // is no longer glued keep its place on the scale.
    EXPECT_NEAR(img->StartPosition(), f.ruler->PixelToValue(img->BoxRect.Left), 1e-9);
    EXPECT_EQ(img->BoxRect.Left, plot.Left);
    EXPECT_FALSE(img->Capturing);

    // Hiding and showing the ruler keeps the box's switch.
    f.ruler->SetVisible(false);
    EXPECT_FALSE(img->Visible());
    f.ruler->SetVisible(true);
    EXPECT_TRUE(img->Visible());
    // The ruler keeps a switch for each box apart from the box's momentary visibility, and showing
    // the ruler again restores the box from it.
    EXPECT_TRUE(f.ruler->VisibleSatellite(rsImageBox));

    img->MenuCommand(12);  // the box's own "hide"
    EXPECT_FALSE(img->Visible());
    // Unlike hiding the ruler, the box's own command clears the switch as well.
    EXPECT_FALSE(f.ruler->VisibleSatellite(rsImageBox));
}

TEST(RulerSatellite, SnapSidesGlueThePhaseAndImageBoxesAbove) {
    // The ruler stands at 200 so that the image box, 150 pixels high, has room above it; at the
    // default top of 100 it would not fit.
    TSatFixture f(200);
    f.ruler->SetVisiblePhaseBox(true);
    f.ruler->SetVisibleImageBox(true);
    f.ruler->SetVisibleMarkerBox(false);
    ASSERT_TRUE(f.ShowBand());
    EXPECT_EQ(f.Phase()->BoxRect.Top, f.ruler->BoxRect.Bottom);
    f.Phase()->SetSnapSides(esTop);
    f.Image()->SetSnapSides(esTop);
    // The new sides are checked after this repaint, when the boxes have been placed again.
    f.chart->repaint();
    EXPECT_EQ(f.Phase()->BoxRect.Bottom, f.ruler->BoxRect.Top);
    EXPECT_EQ(f.Image()->BoxRect.Bottom, f.ruler->BoxRect.Top);
    EXPECT_EQ(f.Image()->BoxRect.Left, f.ruler->BoxRect.Left);
    f.Save("ruler_satellite_glued_above.png");
}

TEST(RulerSatellite, RightClickOpensTheRulerMenuForTheSatellite) {
    TSatFixture f;
    TCustomBoxToolEx* asked = nullptr;
    TRulerToolEx* ruler = nullptr;
    // The satellite is picked up inside the callback, because the ruler holds it only while the
    // menu is being asked for; after the click it is null again.
    f.ruler->OnShowRulerMenu = [&](TRulerToolEx* r, TPoint) {
        ruler = r;
        asked = r->MenuSatellite;
    };
    ASSERT_TRUE(f.ShowBand());
    const TRect b = f.Marker()->BoxRect;
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, {b.Left + 60, b.Top + 6});
    EXPECT_EQ(ruler, f.ruler);
    EXPECT_EQ(asked, f.Marker());
    EXPECT_EQ(f.ruler->MenuSatellite, nullptr);
    // A left press on the satellite brought the group up, the ruler first.
    EXPECT_EQ(f.Tools().GetItem(0), f.ruler);
    EXPECT_EQ(f.Tools().GetItem(1), f.Marker());
}

TEST(RulerSatellite, RestoreDefaultsPutsTheBoxesOwnSettingsBack) {
    TSatFixture f;
    ASSERT_TRUE(f.ShowBand());
    // The current settings become the defaults at this moment, so the changes have to come after
    // it. The values expected at the end are those the boxes had here.
    f.Marker()->SaveDefaults();
    f.Phase()->SaveDefaults();
    f.Marker()->SetM1Color(clRed);
    f.Phase()->SetVisibleDp(true);
    f.Phase()->SetVisibleName(false);
    f.Marker()->RestoreDefaults();
    f.Phase()->RestoreDefaults();
    EXPECT_EQ(f.Marker()->M1Color(), clPurple);
    EXPECT_FALSE(f.Phase()->VisibleDp());
    EXPECT_TRUE(f.Phase()->VisibleName());
    // Restoring must leave automatic repainting switched on.
    EXPECT_TRUE(f.Tools().AutoRepaint);
}

TEST(RulerSatellite, ScreenshotOfAllFourSatellites) {
    TSatFixture f(110, 720, 400);
    f.ruler->Cycle.SparkAngle = 10;
    f.ruler->SetVisibleTableBox(true);
    f.ruler->SetVisiblePhaseBox(true);
    f.ruler->SetVisibleImageBox(true);
    // The table moves above the ruler, next to the marker box. At their starting widths, 239 from
    // the left and 160 from the right, both fit over the 500 pixel band without touching.
    f.Table()->RectSnap = esRight | esTop;
    f.Phase()->SetVisibleDp(true);
    // A picture for the image box: stripes of the signal's colours.
    TBitmap pic;
    pic.SetSize(120, 60);
    pic.Canvas().Brush = {RGB(230, 240, 255), bsSolid};
    pic.Canvas().FillRect({0, 0, 120, 60});
    pic.Canvas().Pen = {clNavy, 2, psSolid, pmCopy};
    // Short strokes, 2 pixels wide in x with a gap of 2, lean up or down from the middle line by
    // as much as 20 pixels, so they stay inside the 60 pixel picture.
    for (int x = 0; x < 120; x += 4) {
        pic.Canvas().MoveTo(x, 30);
        pic.Canvas().LineTo(x + 2, 30 + static_cast<int>(20 * std::sin(x * 0.1)));
    }
    const std::string file = std::string(VX_TEST_OUTPUT_DIR) + "/ruler_satellite_picture.png";
    // The folder must exist before the picture is saved, and the file before the image box loads
    // it; each later step is asserted so that a failure stops the test there.
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    ASSERT_TRUE(pic.SavePngFile(file));
    ASSERT_TRUE(f.Image()->LoadImage(file, false));
    f.Image()->SetTransparency(50);
    auto* m1 = new TMarkerToolEx(f.chart.get());
    auto* m2 = new TMarkerToolEx(f.chart.get());
    m1->SetInitAxisPos(0.2);
    m2->SetInitAxisPos(0.45);
    m1->SetParentChart(f.chart.get());
    m2->SetParentChart(f.chart.get());
    f.Marker()->SetMarker1(m1);
    f.Marker()->SetMarker2(m2);
    ASSERT_TRUE(f.ShowBand(60, 560));
    // The phase and image boxes both hang below the ruler and overlap, so the phase box is brought
    // forward. The ruler stays first in the tool list, with the raised box right after it.
    f.Phase()->BringToTop();
    f.chart->repaint();
    const TRect r = f.ruler->BoxRect;
    EXPECT_EQ(f.Marker()->BoxRect.Bottom, r.Top);
    EXPECT_EQ(f.Table()->BoxRect.Bottom, r.Top);
    EXPECT_EQ(f.Phase()->BoxRect.Top, r.Bottom);
    EXPECT_EQ(f.Image()->BoxRect.Top, r.Bottom);
    EXPECT_EQ(f.Tools().GetItem(0), f.ruler);
    EXPECT_EQ(f.Tools().GetItem(1), f.Phase());
    f.Save("ruler_satellites_all.png");
}

}  // namespace
}  // namespace vx
