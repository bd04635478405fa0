/*
 * Computes what the chart shows and where, from values passed in, without touching a widget or
 * keeping state between calls. SecApplyView turns settings and view state into a layout of axes,
 * boxes and panels. SecPlanFrame needs that layout to choose the sample window and channel of each
 * slot for one frame. SecSlotGeometry then places the fetched samples of a slot on the bottom axis
 * and records a scale, and SecMapChartX and SecDisplayToTime use those scales to turn an axis
 * position back into a signal time. The remaining functions supply names, colours, box sizes and
 * value texts.
 */
#include "analyses/secondary/SecChartModel.h"

#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/CylinderColours.h"
#include "core/general/General.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

// Interleaves the two halves of the tags: 0 to 12 take the even places and 13 to 25 the odd ones.
// Tag 1 gives 2 and tag 14 gives 3, so a main axis is followed directly by its waste axis.
int SecAxisInitOrder(int tag) {
    return tag <= 12 ? 2 * tag : 2 * tag - 25;
}

TColor SecMainColour(int cylinder) {
    return CylinderColour(cylinder);
}

TColor SecWasteColour(int cylinder) {
    return BlendColors(CylinderColour(cylinder), clWhite, 40);
}

namespace {

// The count is used as a divisor and as a bound for the slot arrays, so 0 becomes 1 and too large
// a count is cut to kSecSlots.
int CylinderCount(const TSecSettings& s) {
    return std::clamp<int>(s.CylinderCount, 1, kSecSlots);
}

// A firing order entry outside 1 to kSecSlots falls back to the slot's own number: slot 3 with
// entry 0 counts as cylinder 4. The slot itself is not checked.
int CylinderAt(const TSecSettings& s, int slot) {
    const int c = s.FiringOrder[static_cast<std::size_t>(slot)];
    return c >= 1 && c <= kSecSlots ? c : slot + 1;
}

// Appends marks to the cylinder number in a fixed order: one for waste, one for a slot other than
// the marked one in sequential mode, then the polarity. Cylinder 3 with all of them and positive
// polarity reads 3''+. It reads AllCylinders and MarkedSlot from the layout, so those must be set
// first.
std::string Caption(const TSecViewInput& in, const TSecLayout& l, int slot, bool waste) {
    std::string c = std::to_string(CylinderAt(in.Settings, slot));
    if (waste) c += "'";
    const bool frameSelected = in.CurrentFrame >= 1 && in.CurrentFrame <= in.FrameCount;
    if (in.Settings.Mode == kSecModeSequential && l.AllCylinders && frameSelected &&
        slot != l.MarkedSlot)
        c += "'";
    if (in.Settings.IgnitionType == kSecIgnitionDis)
        c += in.Settings.Polarity[static_cast<std::size_t>(slot)] ? "+" : "-";
    return c;
}

}  // namespace

// Starts from a fresh layout, so a field no branch sets keeps its default. Corrections to the
// input, such as a changed view mode or an added tick, go into the layout alone and the input
// stays as it was. Later sections read results of earlier ones, so their order matters.
TSecLayout SecApplyView(const TSecViewInput& in) {
    TSecLayout l;
    const TSecSettings& s = in.Settings;
    const int n = CylinderCount(s);
    const bool sequential = s.Mode == kSecModeSequential;
    l.AllCylinders = s.Mode == kSecModeClassic || (sequential && in.ContiSpark);
    l.WasteShown = s.TwoChannels != 0 && in.WasteSpark;
    l.SelectedSlot = std::clamp<int>(s.TriggerIndex, 0, n - 1);
    l.MarkedSlot = in.HasResults ? static_cast<std::uint8_t>(l.SelectedSlot) : kSecNoSlot;
    l.RasterEnabled = l.OverlayEnabled = l.AllCylinders;
    l.ViewMode = std::clamp(in.ViewMode, 0, 3);
    // Raster and overlay set several cylinders against each other, so with a single one the view
    // falls back to the parade.
    if (!l.AllCylinders && l.ViewMode >= svRaster) l.ViewMode = svParade;
    const bool parade = l.ViewMode <= svCompact;
    l.CylinderVisible = in.CylinderVisible;
    // Looks at the first n ticks alone, as later ones belong to no cylinder. At least one slot
    // thus stays visible.
    if (std::none_of(l.CylinderVisible.begin(), l.CylinderVisible.begin() + n,
                     [](bool b) { return b; }))
        l.CylinderVisible[0] = true;

    // Without a result: the fixed range of one cycle, or one slot.
    l.SlotOffset.fill(SecNaN());
    // With 4 cylinders and a spark angle of 0, w is 180 and h is 90: the parade runs from -90 to
    // 630 with the slots at 0, 180, 360 and 540, raster and overlay from -90 to 90, and slot 2
    // alone from 270 to 450. A spark angle of 10 moves all of these down by 10.
    if (!in.HasResults) {
        const double w = 720.0 / n, h = w / 2, e = l.SelectedSlot * w;
        l.FixedRange = true;
        if (l.AllCylinders) {
            const double len = parade ? 720 : w;
            l.RangeMin = -h - s.SparkAngle;
            l.RangeMax = len - h - s.SparkAngle;
            for (int m = 0; m < n; ++m)
                l.SlotOffset[static_cast<std::size_t>(m)] = m * w - s.SparkAngle;
        } else {
            l.RangeMin = e - h - s.SparkAngle;
            l.RangeMax = e + h - s.SparkAngle;
            l.SlotOffset[static_cast<std::size_t>(l.SelectedSlot)] = e - s.SparkAngle;
        }
    }

    // Axes.
    for (int i = 0; i < kSecSlots; ++i) {
        const int cyl = CylinderAt(s, i);
        TSecAxisLayout& m = l.Axes[static_cast<std::size_t>(SecMainAxis(i))];
        TSecAxisLayout& w = l.Axes[static_cast<std::size_t>(SecWasteAxis(i))];
        m.Color = SecMainColour(cyl);
        w.Color = SecWasteColour(cyl);
        m.Caption = Caption(in, l, i, false);
        w.Caption = Caption(in, l, i, true);
        const bool ticked = l.CylinderVisible[static_cast<std::size_t>(i)];
        // In the parade views the slots share the two common axes set up below, so their own axes
        // are not switched on here.
        if (!parade) {
            m.Visible = i < n && ((sequential && l.AllCylinders) || ticked);
            w.Visible = i < n && ticked && l.WasteShown;
        }
    }
    TSecAxisLayout& cpx = l.Axes[kSecAxisCpx];
    TSecAxisLayout& cwx = l.Axes[kSecAxisCwx];
    // A shared axis has one colour: cylinder 1 stands for all when all are drawn, otherwise the
    // selected slot's cylinder.
    const int refCyl = l.AllCylinders ? 1 : CylinderAt(s, l.SelectedSlot);
    cpx.Color = SecMainColour(refCyl);
    cwx.Color = SecWasteColour(refCyl);
    if (parade) {
        cpx.Visible = true;
        cwx.Visible = l.WasteShown;
        l.Align = 5;
    } else if (l.ViewMode == svOverlay) {
        for (int i = 0; i < kSecSlots; ++i) {
            TSecAxisLayout& m = l.Axes[static_cast<std::size_t>(SecMainAxis(i))];
            TSecAxisLayout& w = l.Axes[static_cast<std::size_t>(SecWasteAxis(i))];
            m.Band = w.Band = true;
            // The main curves take one half of the height and the waste curves the other, so the
            // two groups do not overlap; without waste the main curves get all of it.
            if (l.WasteShown) {
                m.Start = 0, m.End = 50;
                w.Start = 50, w.End = 100;
                w.Right = true;
            } else {
                m.Start = 0, m.End = 100;
            }
        }
    } else {
        l.Align = l.WasteShown ? 6 : 5;
        if (l.WasteShown)
            for (int i = 0; i < kSecSlots; ++i) {
                TSecAxisLayout& w = l.Axes[static_cast<std::size_t>(SecWasteAxis(i))];
                w.Right = true;
                w.Grid = false;
            }
    }

    // Boxes.
    for (int b = 0; b < kSecSlots; ++b) {
        const int cyl = CylinderAt(s, b);
        TSecBoxLayout& m = l.Boxes[static_cast<std::size_t>(b)];
        TSecBoxLayout& w = l.Boxes[static_cast<std::size_t>(kSecSlots + b)];
        m.FrameColor = SecMainColour(cyl);
        w.FrameColor = SecWasteColour(cyl);
        // Just one main box is shown here, and its waste partner is left at its default.
        if (!l.AllCylinders) {
            m.Visible = b == l.SelectedSlot;
            continue;
        }
        const bool shown = b < n && ((sequential && l.AllCylinders) || parade ||
                                     l.CylinderVisible[static_cast<std::size_t>(b)]);
        m.Visible = shown;
        w.Visible = shown && l.WasteShown;
    }

    // Cylinder panels.
    l.PanelsShare = s.Mode == kSecModeClassic || (sequential && l.AllCylinders);
    for (int j = 0; j < kSecSlots; ++j) {
        TSecPanelLayout& p = l.Panels[static_cast<std::size_t>(j)];
        const int cyl = CylinderAt(s, j);
        p.Color = SecMainColour(cyl);
        // Picks the text colour that stands out: black on a bright panel, white on a dark one.
        p.TextColor = ColorBrightness(p.Color) > 128 ? clBlack : clWhite;
        if (s.Mode != kSecModeClassic) {
            p.Visible = j == l.SelectedSlot || (l.AllCylinders && j < n);
            // Reuses the axis caption with its marks, so the axes must have been laid out before.
            // Classic mode shows a check box with the bare cylinder number instead.
            p.Caption = l.Axes[static_cast<std::size_t>(SecMainAxis(j))].Caption;
            p.CheckVisible = false;
        } else {
            p.Visible = j < n;
            p.CheckVisible = p.Visible;
            p.CheckCaption = std::to_string(cyl);
        }
    }

    // The history charts' series.
    for (int j = 0; j < kSecSlots; ++j)
        l.HistoryActive[static_cast<std::size_t>(j)] =
            s.Mode == kSecModeSingle
                ? j == l.SelectedSlot
                : j < n && (sequential || l.CylinderVisible[static_cast<std::size_t>(j)]);
    return l;
}

// Returns the left and right edge of panel j. Both come from the same rounding, so neighbours meet
// without gap or overlap: 3 panels in a width of 100 have edges at 0, 33, 67 and 100. Panels that
// do not share each take the full width.
std::pair<int, int> SecPanelSpan(const TSecLayout& l, int j, int n, int width) {
    if (!l.PanelsShare) return {0, width};
    n = std::clamp(n, 1, kSecSlots);
    const auto at = [&](int k) {
        return static_cast<int>(std::lround(static_cast<double>(k) * width / n));
    };
    return {at(j), at(j + 1)};
}

// Returns true if a tick is left among the first n. Otherwise it sets the tick at index again and
// returns false, so the caller knows that the array was changed.
bool SecCylinderClick(std::array<bool, kSecSlots>& visible, int index, int n) {
    // Ticks of positions beyond the cylinder count show nothing.
    n = std::clamp(n, 1, kSecSlots);
    if (std::any_of(visible.begin(), visible.begin() + n, [](bool b) { return b; })) return true;
    visible[static_cast<std::size_t>(std::clamp(index, 0, kSecSlots - 1))] = true;
    return false;
}

// A small box grows with its caption: at height 20, one character gives a width of 20, two or
// three give 30, and four or more give 40. A large box ignores the caption, and height 100 gives
// 66.
int SecBoxWidth(int height, bool large, const std::string& caption) {
    double k = 0.66;
    if (!large) {
        // Characters, not bytes.
        const auto chars = std::count_if(caption.begin(), caption.end(), [](char c) {
            // In UTF-8 the continuation bytes have the top bits 10; counting the other bytes
            // counts each character once.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        k = chars >= 4 ? 2 : chars < 2 ? 1 : 1.5;
    }
    return static_cast<int>(std::lround(height * k));
}

// Drops decimals as the magnitude grows: 0.256 gives 0.26, 3.456 gives 3.5 and 12.34 gives 12. The
// limit is tested before rounding, so 9.96 reads 10.0. NaN, which marks a value not measured,
// gives a dash without a unit.
std::string SecBoxValueText(double v, const std::string& unit) {
    if (std::isnan(v)) return "-";
    const double a = std::fabs(v);
    const char* f = a >= 10 ? "%.0f" : a >= 1 ? "%.1f" : "%.2f";
    return Format(f, {v}, '.') + " " + unit;
}

std::string SecVoltUnit(int exponent) {
    // Integer division groups the exponents by three and cuts toward zero: 3, 4 and 5 give 1,
    // while -2 gives 0. The clamp keeps g + 4 within 0 to 8.
    const int g = std::clamp(exponent / 3, -4, 4);
    return std::string(SIPrefixTexts[static_cast<std::size_t>(g + 4)]) + "В";
}

// NaN rather than zero, so that a missing value can be told from a measured 0.
void TSecBoxValues::Clear() {
    for (auto* a : {&Breakdown, &Burn, &BurnTime, &StorageMs, &StorageDeg, &StoragePct})
        a->fill(SecNaN());
}

// Writes just the values the cycle really has and leaves the others as they were, so old values
// stay unless Clear ran before. The test on rate is written negated to refuse NaN as well as zero
// and negative rates.
void SecFillBoxValues(TSecBoxValues& v, int slot, const std::vector<TSparkCycle>& cycles,
                      std::int64_t cycle, double rate, double degFactor, double pctFactor) {
    if (slot < 0 || slot >= kSecSlots || cycle < 0 ||
        cycle >= static_cast<std::int64_t>(cycles.size()) || !(rate > 0))
        return;
    const auto i = static_cast<std::size_t>(slot);
    const TSparkCycle& c = cycles[static_cast<std::size_t>(cycle)];
    if (c.Kind == skMissing) return;  // a predicted spark has nothing measured
    // The sign is turned, so a voltage stored as negative is shown as positive.
    v.Breakdown[i] = -c.BreakdownVoltage;
    if (c.BurnSamples > 0) {
        v.Burn[i] = -c.BurnVoltage;
        // Samples over the rate give seconds, hence the factor: 150 samples at a rate of 100000
        // are 1.5 ms.
        v.BurnTime[i] = c.BurnSamples / rate * 1000;
    }
    if (c.DwellSamples > 0) {
        v.StorageMs[i] = c.DwellSamples / rate * 1000;
        // Degrees and percent relate the dwell to the distance to the next spark, so the last
        // cycle gets milliseconds alone. A dwell of 500 samples in an interval of 10000 with a
        // degFactor of 720 gives 36 degrees.
        if (cycle + 1 < static_cast<std::int64_t>(cycles.size())) {
            const auto interval = static_cast<double>(
                cycles[static_cast<std::size_t>(cycle + 1)].Position - c.Position);
            if (interval > 0) {
                v.StorageDeg[i] = c.DwellSamples * degFactor / interval;
                v.StoragePct[i] = c.DwellSamples * pctFactor / interval;
            }
        }
    }
}

// Keeps the current range while it contains the wanted one with at most a fifth of s to spare on
// each side, so small changes do not move the axis. With s at 10 and 0 to 10 wanted, -1 to 11
// stays, but -3 to 11 is replaced by 0 to 10.
TSecRange SecKeepRange(TSecRange current, TSecRange wanted, double s) {
    const double tol = 0.2 * std::fabs(s);
    const bool inside = current.Min <= wanted.Min && current.Max >= wanted.Max;
    const bool near = wanted.Min - current.Min <= tol && current.Max - wanted.Max <= tol;
    return inside && near ? current : wanted;
}

namespace {

// The end is exclusive, as SecSlotGeometry takes end minus start for the sample count.
void Window(const TSecFrame& f, int slot, bool burn, std::int64_t& a, std::int64_t& b) {
    const auto i = static_cast<std::size_t>(slot);
    a = burn ? f.BurnStart[i] : f.WinStart[i];
    b = burn ? f.BurnEnd[i] : f.WinEnd[i];
}

}  // namespace

TSecFramePlan SecPlanFrame(const TSecViewInput& in, const TSecLayout& l,
                           const TSecFrameList& frames, std::int64_t frame) {
    TSecFramePlan p;
    const auto count = static_cast<std::int64_t>(frames.size());
    // Frames count from 1, so 0 means none. An invalid frame gives a plan whose Valid stays at its
    // default.
    if (frame < 1 || frame > count || frame > std::max<std::int64_t>(in.FrameCount, 0)) return p;
    p.Valid = true;
    const TSecSettings& s = in.Settings;
    const int n = CylinderCount(s);
    const bool burn = l.ViewMode == svCompact;
    const TSecFrame& f = frames[static_cast<std::size_t>(frame - 1)];
    if (s.Mode == kSecModeClassic) {
        for (int i = 0; i < n; ++i) {
            TSecSlotPlan& sp = p.Slots[static_cast<std::size_t>(i)];
            // A negative index means the frame has no cycle for this slot, which then stays
            // unfilled.
            if (f.CycleIndex[static_cast<std::size_t>(i)] < 0) continue;
            sp.Filled = true;
            sp.Frame = frame - 1;
            Window(f, i, burn, sp.Start, sp.End);
            if (!s.TwoChannels) {
                sp.Channel = 0;
            } else if (l.WasteShown) {
                // The polarity picks the channel of the main curve and the waste curve takes the
                // other: set polarity gives 1 and 0, clear polarity 0 and 1.
                sp.Channel = s.Polarity[static_cast<std::size_t>(i)] ? 1 : 0;
                sp.WasteCurve = true;
                sp.WasteChannel = 1 - sp.Channel;
            } else {
                sp.Channel = 2;
            }
        }
        p.OneFetch = true;
        return p;
    }
    // Outside classic mode a frame belongs to one cylinder, and Cylinder serves as a slot index
    // counted from 0, hence the clamp.
    const int shown = std::clamp<int>(f.Cylinder, 0, kSecSlots - 1);
    p.ShownSlot = shown;
    const auto fill = [&](int slot, std::int64_t index) {
        TSecSlotPlan& sp = p.Slots[static_cast<std::size_t>(slot)];
        sp.Filled = true;
        sp.Frame = index;
        Window(frames[static_cast<std::size_t>(index)], slot, burn, sp.Start, sp.End);
        sp.Channel = 0;
    };
    fill(shown, frame - 1);
    // The other slots borrow the frame of their cylinder that is nearest in speed to the shown
    // one. The test on Rpm also keeps the division below from meeting zero.
    if (s.Mode == kSecModeSequential && in.ContiSpark && f.Rpm > 0) {
        for (int i = 0; i < n; ++i) {
            if (i == shown) continue;
            std::int64_t best = -1;
            double bestDiff = 6000;  // differences this large never count
            for (std::int64_t k = 0; k < count; ++k) {
                const TSecFrame& g = frames[static_cast<std::size_t>(k)];
                if (g.Cylinder != i) continue;
                const double d = std::fabs(g.Rpm - f.Rpm);
                // The strict comparison keeps the earliest frame when two are equally near.
                if (d < bestDiff) bestDiff = d, best = k;
            }
            // A borrowed frame must lie within a tenth of the shown speed. At 800 rpm a frame at
            // 860 passes with 0.075, and one at 900 fails with 0.125, leaving the slot empty.
            if (best >= 0 && bestDiff / f.Rpm < 0.1) fill(i, best);
        }
    }
    return p;
}

// Cuts the slot's window to the fetched samples and gives the axis position of the first one and
// the step between them. Without any overlap the result stays at its defaults.
TSecSlotDraw SecSlotGeometry(int view, const TSecFrame& frame, int slot, const TSecFrame& ref,
                             int refSlot, std::int64_t sparkPosition, std::int64_t fetchFirst,
                             std::int64_t fetchEnd) {
    TSecSlotDraw d;
    const auto i = static_cast<std::size_t>(slot);
    const auto r = static_cast<std::size_t>(refSlot);
    const bool compact = view == svCompact;
    const std::int64_t e = compact ? frame.BurnStart[i] : frame.WinStart[i];
    const std::int64_t end = compact ? frame.BurnEnd[i] : frame.WinEnd[i];
    const double deg0 = compact ? frame.BurnStartDeg[i] : frame.WinStartDeg[i];
    const double deg1 = compact ? frame.BurnEndDeg[i] : frame.WinEndDeg[i];
    const double t0 = compact ? frame.BurnStartTime[i] : frame.WinStartTime[i];
    const double t1 = compact ? frame.BurnEndTime[i] : frame.WinEndTime[i];
    const std::int64_t u = std::max(e, fetchFirst);
    const std::int64_t last = std::min(end, fetchEnd);
    if (end <= e || last <= u) return d;
    d.First = u;
    d.Count = last - u;
    const double len = static_cast<double>(end - e);
    const auto lerp = [&](double a, double b, std::int64_t at) {
        return a + (b - a) * static_cast<double>(at - e) / len;
    };
    if (compact) {
        // The compact view stretches the burn part over the slot's whole range: 300 samples across
        // 0 to 90 degrees get a step of 0.3. Axis positions then differ from true degrees, which
        // is why the scale stores both.
        d.XStep = (frame.WinEndDeg[i] - frame.WinStartDeg[i]) / static_cast<double>(d.Count);
        d.XStart = frame.WinStartDeg[i];
    } else {
        // The parade draws a slot at its own degrees. Raster and overlay stretch it to the
        // reference slot's range, so windows of different lengths line up: 200 samples over 0 to
        // 90 step by 0.45, and a fetch that begins 50 samples late starts at 22.5.
        const bool own = view == svParade;
        const double x0 = own ? deg0 : ref.WinStartDeg[r];
        const double x1 = own ? deg1 : ref.WinEndDeg[r];
        d.XStep = (x1 - x0) / len;
        d.XStart = x0 + d.XStep * static_cast<double>(u - e);
    }
    TSecSlotScale& s = d.Scale;
    s.Valid = true;
    s.X0 = d.XStart;
    // The scale ends on the last sample, not one past it, so Count - 1 is used for position,
    // degrees and time alike. A single sample makes X0 equal X1.
    s.X1 = d.XStart + d.XStep * static_cast<double>(d.Count - 1);
    s.Deg0 = lerp(deg0, deg1, u);
    s.Deg1 = lerp(deg0, deg1, u + d.Count - 1);
    s.Time0 = lerp(t0, t1, u);
    s.Time1 = lerp(t0, t1, u + d.Count - 1);
    // The spark's position on the axis, counted from the first drawn sample. It needs no sample
    // there, so a spark before the fetched part is extrapolated.
    if (view <= svCompact) d.Offset = d.XStart + d.XStep * static_cast<double>(sparkPosition - u);
    return d;
}

// Takes the slot whose range holds x, or the nearest one, and interpolates its time; beyond the
// range the line is extended. In the compact view x is also rewritten to true degrees: with X0
// 100, X1 190, Deg0 110 and Deg1 130, an x of 145 lies halfway and becomes 120.
double SecMapChartX(const std::array<TSecSlotScale, kSecSlots>& scales, int view, double& x) {
    const TSecSlotScale* best = nullptr;
    double bestDist = 0;
    for (const TSecSlotScale& s : scales) {
        if (!s.Valid) continue;
        const double lo = std::min(s.X0, s.X1), hi = std::max(s.X0, s.X1);
        const double dist = x < lo ? lo - x : x > hi ? x - hi : 0;
        // On equal distance the lower slot wins.
        if (best == nullptr || dist < bestDist) best = &s, bestDist = dist;
    }
    if (best == nullptr) return SecNaN();
    const double span = best->X1 - best->X0;
    // A one-sample slot has no width, so its start values are used instead of dividing by zero.
    const double q = span != 0 ? (x - best->X0) / span : 0;
    if (view == svCompact) x = best->Deg0 + q * (best->Deg1 - best->Deg0);
    return best->Time0 + q * (best->Time1 - best->Time0);
}

// Tag 0 gives actxCpx, 3 gives actxCp3 and kSecAxisCwx gives actxCwx. The workspace keys are built
// from these names, so changing them cuts off stored settings.
std::string SecAxisName(int tag) {
    const char* kind = tag < kSecAxisCwx ? "Cp" : "Cw";
    const int n = tag < kSecAxisCwx ? tag : tag - kSecAxisCwx;
    return n == 0 ? Format("actx%sx", {kind}) : Format("actx%s%d", {kind, n});
}

// Box 0 is btxCp1 and box kSecSlots is btxCw1. The names also prefix the stored height keys.
std::string SecBoxName(int box) {
    return Format("btx%s%d", {box < kSecSlots ? "Cp" : "Cw", box % kSecSlots + 1});
}

// Unlike SecMapChartX this takes the first valid scale whatever x is, which suits views whose
// slots are stretched to one reference range. It returns NaN when no slot was drawn.
double SecDisplayToTime(const std::array<TSecSlotScale, kSecSlots>& scales, double x) {
    for (const TSecSlotScale& s : scales) {
        if (!s.Valid) continue;
        const double span = s.X1 - s.X0;
        const double q = span != 0 ? (x - s.X0) / span : 0;
        return s.Time0 + q * (s.Time1 - s.Time0);
    }
    return SecNaN();
}

}  // namespace vx
