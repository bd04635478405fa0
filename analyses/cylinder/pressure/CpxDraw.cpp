// What the cylinder-pressure window draws on its charts itself: the reference marks under
// the series, the valve events beside their squares, the markers' read-outs and the phase
// boxes on the polar chart (with their mouse).
#include <algorithm>
#include <cmath>

#include "analyses/cylinder/pressure/CpxWindow.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/LineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "charts/tools/AxisMarkerBox.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/SpeedButton.h"

namespace vx {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Half-size in pixels of the phase circles. DrawPhaseBoxes draws with it and PhaseMouse allows one
// pixel more around it, so drawing and hit test change together.
constexpr int kBoxRadius = 6;

// A corner in axis values, not pixels; Area converts it.
struct TPt {
    double X, Y;
};

// Fills a polygon given in axis values, so a mark follows the axes when their scales change.
void Area(TChart& chart, TCanvas& canvas, std::initializer_list<TPt> pts, TColor colour,
          int blend) {
    std::vector<TPoint> px;
    for (const TPt& p : pts)
        px.push_back({chart.BottomAxis()->CalcPosValue(p.X), chart.LeftAxis()->CalcPosValue(p.Y)});
    // The colour is mixed with the chart's background, and pen and brush share the result, so the
    // polygon has no separate outline.
    const TColor c = BlendColors(colour, chart.Color(), blend);
    canvas.Pen = TPen{c, 1, psSolid, pmCopy};
    canvas.Brush = TBrush{c, bsSolid};
    canvas.Polygon(px);
}

// The polar chart's first shown series (the geometry of the last drawing).
const TPolarSeries* ShownPolar(const TPolarSeries* cur, const TPolarSeries* avr) {
    // The average series wins when it is active and has a radius. The last fallback can still
    // return a series with radius 0, which is why callers test CircleRadius again before using the
    // geometry. Both pointers must be valid, since they are dereferenced here.
    if (avr->Active() && avr->CircleRadius() > 0) return avr;
    return cur->CircleRadius() > 0 ? cur : avr;
}

// Pixels of a radius on the polar chart.
double RadiusPixels(const TPolarSeries& s, double radius) {
    // The series itself places a point at angle 0, and its distance from the centre is the answer,
    // so the radial scale does not have to be repeated here.
    const TPoint p = s.CalcXY(0, radius);
    return std::hypot(p.X - s.CircleXCenter(), p.Y - s.CircleYCenter());
}

}  // namespace

// Sets up and restores the clip around DrawReferenceMarksClipped, which can then leave a case
// early without having to undo anything.
void TfmCpx::DrawReferenceMarks(int tab, TCanvas& canvas) {
    if (!HasResults()) return;
    TChart& chart = *charts[static_cast<std::size_t>(tab)];
    const TRect r = chart.ChartRect();
    // The marks stay inside the plot; the canvas's clip is given back afterwards.
    const bool hadClip = canvas.HasClip();
    const TRect oldClip = canvas.ClipRect();
    // The extra pixel on the right and bottom keeps the plot's border column and row inside the
    // clip.
    canvas.IntersectClipRect({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
    DrawReferenceMarksClipped(tab, chart, canvas);
    // A canvas that had no clip must lose this one altogether; setting the old rectangle instead
    // would leave a clip in force for later drawing.
    if (hadClip)
        canvas.SetClipRect(oldClip);
    else
        canvas.RemoveClip();
}

// Draws the marks of one tab; a tab without a case gets none.
void TfmCpx::DrawReferenceMarksClipped(int tab, TChart& chart, TCanvas& canvas) {
    const TRect r = chart.ChartRect();
    switch (tab) {
        case ctPs: {
            const int y = chart.LeftAxis()->CalcPosValue(0);
            canvas.Pen = TPen{clGray, 1, psSolid, pmCopy};
            canvas.MoveTo(r.Left, y);
            canvas.LineTo(r.Right, y);
            break;
        }
        case ctMA: {
            // The test is whether the pressure tab's average button is enabled, not whether it is
            // pressed, and it governs the marks on this tab.
            if (!btAvr[ctPs]->isEnabled()) break;
            const TCpxAverageStats& st = res_.Averages.Stats;
            // Each mean positions its own area and is checked separately, so one that is not
            // finite drops its area and leaves the others.
            const double mo = st.GasOuterMean, me = st.GasPowerMean, mi = st.GasIntakeMean;
            // A band of 5 either side of the mean over 0 to 15: a mean of 50 gives 45 to 55.
            if (std::isfinite(mo))
                Area(chart, canvas, {{0, mo - 5}, {15, mo - 5}, {15, mo + 5}, {0, mo + 5}},
                     kCpxGreen, 0);
            // The outline is fixed in shape and moves up and down with the mean: for 40 it starts
            // at 37 to 43 and peaks at 52 above 150.
            if (std::isfinite(me))
                Area(chart, canvas,
                     {{128, me - 3},
                      {128, me + 3},
                      {140, me + 3},
                      {150, me + 12},
                      {160, me + 6},
                      {150, me - 3}},
                     kCpxOlive, 0);
            if (std::isfinite(mi))
                Area(chart, canvas,
                     {{120, mi - 2},
                      {120, mi + 4},
                      {145, mi + 5},
                      {157.2, mi + 8.4},
                      {160, mi + 3},
                      {145, mi - 1}},
                     kCpxBlue, 0);
            break;
        }
        case ctPh: {
            const TPolarSeries* s = ShownPolar(srPh, srPhAvr);
            if (s == nullptr || s->CircleRadius() <= 0) break;
            const TCpxPair p = pairs_[ctPh];
            // With both series shown the circles take the average's figures.
            const TCpxAverageStats* st = p.Avr ? AvrStats(ctPh) : CurStats(ctPh);
            if (st == nullptr) break;
            // When both series are shown the rings are wider, 9 pixels against 5, and use a
            // different blend.
            const bool both = p.Cur && p.Avr;
            const int width = both ? 9 : 5;
            const int blend = both ? 90 : 80;
            const std::pair<double, TColor> circles[2] = {{st->GasIntakeMean, kCpxBlue},
                                                          {st->GasPowerMean, kCpxOlive}};
            for (const auto& [radius, colour] : circles) {
                if (!std::isfinite(radius)) continue;
                const int d = static_cast<int>(std::lround(RadiusPixels(*s, radius)));
                canvas.Pen =
                    TPen{BlendColors(colour, chart.Color(), blend), width, psSolid, pmCopy};
                // Without a clear brush each ellipse would be filled and hide what lies inside it.
                // The solid style is put back after the loop because the canvas keeps its brush.
                canvas.Brush.Style = bsClear;
                canvas.Ellipse(s->CircleXCenter() - d, s->CircleYCenter() - d,
                               s->CircleXCenter() + d, s->CircleYCenter() + d);
            }
            canvas.Brush.Style = bsSolid;
            break;
        }
        // These areas are constants in axis values and do not depend on the results.
        case ctIn:
            Area(chart, canvas, {{600, 15}, {1000, 15}, {1000, 30}, {600, 30}}, kCpxGreen, 90);
            Area(chart, canvas, {{500, 40}, {500, 60}, {6000, 95}, {6000, 60}}, kCpxRed, 90);
            break;
        case ctEx: {
            const TPointSeries* s = srMaps[1];
            if (s->Count() == 0) break;
            const double lo = s->MinXValue(), hi = s->MaxXValue();
            canvas.Pen = TPen{kCpxRed, 1, psSolid, pmCopy};
            canvas.MoveTo(chart.BottomAxis()->CalcPosValue(lo),
                          chart.LeftAxis()->CalcPosValue(0.0025 * lo + 10));
            canvas.LineTo(chart.BottomAxis()->CalcPosValue(hi),
                          chart.LeftAxis()->CalcPosValue(0.0025 * hi + 10));
            break;
        }
        // The blue and red bands do not overlap: at 3000 blue covers 30 to 50 and red 10 to 25.
        case ctSA:
            Area(chart, canvas, {{600, 0}, {1000, 0}, {1000, 20}, {600, 20}}, kCpxGreen, 90);
            Area(chart, canvas,
                 {{1000, 10},
                  {1000, 20},
                  {1500, 40},
                  {3000, 50},
                  {6000, 57.5},
                  {6000, 37.5},
                  {3000, 30}},
                 kCpxBlue, 90);
            Area(chart, canvas,
                 {{1000, -5}, {1000, 6}, {3000, 25}, {6000, 32.5}, {6000, 17.5}, {3000, 10}},
                 kCpxRed, 90);
            break;
        default:
            break;
    }
}

// Draws one event at a pixel position: a square on the point and a framed label that
// PlaceEventLabel puts near the requested corner. Without a place for the label, the square is
// left out too.
void TfmCpx::DrawEventMark(int tab, TCanvas& canvas, int x, int y, TColor colour,
                           const std::string& text, TCpxCorner corner) {
    TChart& chart = *charts[static_cast<std::size_t>(tab)];
    const TRect cr = chart.ChartRect();
    // The font is set before measuring, because the label's width and height depend on it.
    canvas.Font = TFont{};
    canvas.Font.Name = "Arial";
    canvas.Font.Size = 8;
    canvas.Font.Color = clBlack;
    const std::string label = " " + text + " ";
    // The 2 extra pixels leave one on each side for the frame, matching the offset of 1 at which
    // the text is written.
    const int w = canvas.TextWidth(label) + 2, h = canvas.TextHeight(label) + 2;
    const std::optional<TCpxRect> box =
        PlaceEventLabel(x, y, w, h, corner, {cr.Left, cr.Top, cr.Right, cr.Bottom});
    // A square on the chart's edge is not drawn.
    if (!box) return;
    canvas.Pen = TPen{colour, 1, psSolid, pmCopy};
    // Filling with the chart's colour hides the curve inside the square. The event's pen stays
    // selected and also frames the label.
    canvas.Brush = TBrush{chart.Color(), bsSolid};
    canvas.Rectangle(x - 4, y - 4, x + 4, y + 4);
    canvas.Brush = TBrush{clInfoBk, bsSolid};
    canvas.Rectangle(box->Left, box->Top, box->Right, box->Bottom);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(box->Left + 1, box->Top + 1, label);
    canvas.Brush.Style = bsSolid;
    // Keeps the text with its final box; DrawValveEvents empties this list at the start of each
    // drawing.
    eventLabels_[static_cast<std::size_t>(tab)].push_back({text, *box});
}

void TfmCpx::DrawValveEvents(int tab, TCanvas& canvas) {
    // Cleared before the early return, so labels from an earlier drawing do not remain listed when
    // the averages are no longer shown.
    eventLabels_[static_cast<std::size_t>(tab)].clear();
    if (!HasResults() || !pairs_[static_cast<std::size_t>(tab)].Avr || !res_.Averages.Enabled)
        return;
    TChart& chart = *charts[static_cast<std::size_t>(tab)];
    const auto& ev = res_.ValveEvents;
    struct TEvent {
        // Row of res_.ValveEvents from which the position on each chart is read.
        int Row;
        double Angle;  // the angle the label's text and the square take
        TColor Colour;
        std::string Text;
    };
    std::vector<TEvent> events;
    const double evo = ev[kCpxExhaustOpens][kCpxEventAngle];
    const double ivc = ev[kCpxIntakeCloses][kCpxEventAngle];
    // An angle that is not finite gives no event. The text is made from the unshifted angle, so
    // the shifts below move the mark without changing its label.
    if (std::isfinite(evo))
        events.push_back({kCpxExhaustOpens, evo, kCpxOlive, ExhaustOpensText(evo)});
    if (std::isfinite(ivc))
        events.push_back({kCpxIntakeCloses, ivc, kCpxBlue, IntakeClosesText(ivc)});
    for (const TEvent& e : events) {
        const bool isEvo = e.Row == kCpxExhaustOpens;
        int x = 0, y = 0;
        TCpxCorner corner = TCpxCorner::BelowLeft;
        if (tab == ctPs) {
            // Outside the second view the intake event is drawn 720 degrees earlier, so 580 lands
            // at -140; the exhaust event keeps its angle.
            const double ax = isEvo ? e.Angle : (view2_ ? e.Angle : e.Angle - 720);
            x = chart.BottomAxis()->CalcPosValue(ax);
            y = chart.LeftAxis()->CalcPosValue(
                ev[static_cast<std::size_t>(e.Row)][kCpxEventPressure]);
            corner = isEvo ? TCpxCorner::BelowLeft : TCpxCorner::BelowRight;
        } else if (tab == ctMA) {
            x = chart.BottomAxis()->CalcPosValue(FoldAngle(e.Angle));
            y = chart.LeftAxis()->CalcPosValue(ev[static_cast<std::size_t>(e.Row)][kCpxEventGas]);
            corner = isEvo ? TCpxCorner::BelowRight : TCpxCorner::AboveLeft;
        } else {
            const TPolarSeries* s = ShownPolar(srPh, srPhAvr);
            const double radius = ev[static_cast<std::size_t>(e.Row)][kCpxEventPolar];
            // Skips just this event; the other may still have a usable radius.
            if (s == nullptr || s->CircleRadius() <= 0 || !std::isfinite(radius)) continue;
            const double d = RadiusPixels(*s, radius);
            // Zero degrees points up and angles run clockwise, hence sine for x and a subtracted
            // cosine for y. At 90 degrees the mark is d pixels right of the centre, and 450 lands
            // on the same spot.
            const double a = e.Angle * kPi / 180;
            x = s->CircleXCenter() + static_cast<int>(std::lround(d * std::sin(a)));
            y = s->CircleYCenter() - static_cast<int>(std::lround(d * std::cos(a)));
            corner = isEvo ? TCpxCorner::AboveLeft : TCpxCorner::BelowLeft;
        }
        DrawEventMark(tab, canvas, x, y, e.Colour, e.Text, corner);
    }
}

// Writes the read-out as a grid, one column per entry of ReadoutColumns. The y array is indexed by
// shown row, not by marker: with options 1 and 4 set, the difference uses y[1].
void TfmCpx::DrawReadout(int tab, const TAxisMarkerBox& box, TCanvas& canvas, int x, const int* y) {
    const std::vector<std::array<TReadoutCell, 3>> columns = ReadoutColumns(tab);
    if (columns.empty()) return;
    // The rows the box shows: marker 1, marker 2, their difference.
    std::vector<std::size_t> rows;
    for (std::size_t k = 0; k < 3; ++k)
        if (box.Options() & (1u << k)) rows.push_back(k);
    // Cells with Indent set move right by the width of a minus sign, which lines their digits up
    // with those of signed numbers. Both widths are measured in the font the caller has selected.
    const int indent = canvas.TextWidth("-");
    const int pitch = canvas.TextWidth("-100 ");
    canvas.Brush.Style = bsClear;
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const TReadoutCell& cell = columns[c][rows[r]];
            canvas.Font.Color = cell.Colour;
            canvas.TextOut(x + static_cast<int>(c) * pitch + (cell.Indent ? indent : 0), y[r],
                           cell.Text);
        }
}

TPoint TfmCpx::PhaseBoxCentre(int i) const {
    // The mask keeps the index at 0 or 1 for whatever i is passed. The centre is the one stored by
    // the last DrawPhaseBoxes.
    return phaseCentres_[static_cast<std::size_t>(i & 1)];
}

// Draws the mean diameter, then for each phase a spoke, a circle on the rim and its symbol. The
// phase angles are in radians, clockwise from the top.
void TfmCpx::DrawPhaseBoxes(TCanvas& canvas) {
    const TPolarSeries* s = ShownPolar(srPh, srPhAvr);
    if (s == nullptr || s->CircleRadius() <= 0) return;
    const int cx = s->CircleXCenter(), cy = s->CircleYCenter(), r = s->CircleRadius();
    // Box 1 draws the dotted diameter along the mean of the two angles.
    const double mean = (phase_[0] + phase_[1]) / 2;
    canvas.Pen = TPen{clSilver, 1, psDot, pmCopy};
    // If one angle is a full turn further on, the mean moves by half a turn, which swaps the ends
    // of the diameter but leaves the line where it was.
    canvas.MoveTo(cx - static_cast<int>(std::lround(r * std::sin(mean))),
                  cy + static_cast<int>(std::lround(r * std::cos(mean))));
    canvas.LineTo(cx + static_cast<int>(std::lround(r * std::sin(mean))),
                  cy - static_cast<int>(std::lround(r * std::cos(mean))));
    for (int i = 0; i < 2; ++i) {
        const double a = phase_[static_cast<std::size_t>(i)];
        const int x = cx + static_cast<int>(std::lround(r * std::sin(a)));
        const int y = cy - static_cast<int>(std::lround(r * std::cos(a)));
        // Stored for PhaseMouse and PhaseBoxCentre, so the mouse is tested against what was last
        // drawn.
        phaseCentres_[static_cast<std::size_t>(i)] = {x, y};
        const TColor colour = markers[ctPs][static_cast<std::size_t>(i)]->Pen().Color;
        canvas.Pen = TPen{colour, 1, psSolid, pmCopy};
        canvas.MoveTo(cx, cy);
        canvas.LineTo(x, y);
        canvas.Brush = TBrush{colour, bsSolid};
        // The right and bottom bounds are exclusive, so the added 1 keeps the circle centred on
        // the point.
        canvas.Ellipse(x - kBoxRadius, y - kBoxRadius, x + kBoxRadius + 1, y + kBoxRadius + 1);
        const TBitmap& symbol = symbols_[static_cast<std::size_t>(i)];
        if (!symbol.Empty()) canvas.Draw(x + kBoxRadius, y - kBoxRadius - symbol.Height(), symbol);
    }
}

// Runs the drag of a phase box: a press picks it, moves turn it, a release drops it. The picked
// index stays in draggedPhase_ between calls, with -1 for none.
void TfmCpx::PhaseMouse(int kind, TShiftState shift, int x, int y, bool& handled) {
    const auto hit = [&]() -> int {
        for (int i = 0; i < 2; ++i) {
            const TPoint c = phaseCentres_[static_cast<std::size_t>(i)];
            // The target is a square reaching 7 pixels from the centre each way. Where the two
            // boxes overlap, the first one is taken.
            if (std::abs(c.X - x) <= kBoxRadius + 1 && std::abs(c.Y - y) <= kBoxRadius + 1)
                return i;
        }
        return -1;
    };
    const TPolarSeries* s = ShownPolar(srPh, srPhAvr);
    if (s == nullptr || s->CircleRadius() <= 0) return;
    switch (kind) {
        case tmeDown:
            draggedPhase_ = hit();
            handled = draggedPhase_ >= 0;
            break;
        case tmeMove:
            // The sideways distance goes first into atan2 and the upward one second, the inverse
            // of the sine and cosine used for drawing: a cursor level with the centre on its right
            // gives a quarter turn. The distance from the centre has no effect.
            if (draggedPhase_ < 0) break;
            // The box follows the cursor's direction from the polar centre.
            SetPhaseAngle(draggedPhase_,
                          std::atan2(x - s->CircleXCenter(), s->CircleYCenter() - y));
            handled = true;
            break;
        case tmeUp:
            // Read before the index is reset, so the release that ends a drag still counts as
            // handled.
            handled = draggedPhase_ >= 0;
            draggedPhase_ = -1;
            break;
        case tmeDblClick: {
            const int i = hit();
            // A double click beside the boxes leaves handled as the caller set it.
            if (i < 0) break;
            handled = true;
            DblClickMarker(ctPh, i, (shift & ssCtrl) != 0);
            break;
        }
        default:
            break;
    }
}

}  // namespace vx
