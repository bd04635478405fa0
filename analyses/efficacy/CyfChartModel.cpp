/*
 * Works out what the efficacy views draw, in free functions that keep no state between calls.
 * State sits in two classes: TCyfOverlay keeps the samples last unpacked, TCyfRecordSummary the
 * block extremes of a whole record. For the raw overlay, CyfOverlayPlan turns a view into a sample
 * range and a mode, then TCyfOverlay::Update asks CyfOverlayNeedsUnpack whether to refill and
 * reads from the summary or unpacks. Update does not compare sensor lines with those of the kept
 * samples, so after a conversion change SensorChanged has to run first.
 */
#include "analyses/efficacy/CyfChartModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/common/widgets/CylinderColours.h"
#include "charts/pack/MinMaxSummary.h"
#include "charts/tools/BarMouseZoom.h"
#include "core/general/General.h"
#include "core/samples/Unpack.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

// ---- Legend ----

std::vector<std::pair<int, int>> CyfColumns(int width, int count) {
    std::vector<std::pair<int, int>> out;
    if (count <= 0) return out;
    // The width stays fractional and only the edges are rounded, so a column ends exactly where
    // the next begins and the last ends at width. Width 100 in 3 columns gives 0-33, 33-67 and
    // 67-100.
    const double w = static_cast<double>(width) / count;
    for (int j = 0; j < count; ++j)
        out.emplace_back(static_cast<int>(std::lround(j * w)),
                         static_cast<int>(std::lround((j + 1) * w)));
    return out;
}

int CyfFitCheckWidth(int boxHeight, int textWidth, int panelWidth) {
    // A panel narrower than the box would give a negative width, hence the outer max. Box 17, text
    // 40, panel 60 gives min(59, 43) = 43.
    return std::max(0, std::min(boxHeight + textWidth + 2, panelWidth - boxHeight));
}

TColor CyfTextColor(TColor background) {
    return TextColourOn(background);
}

std::vector<int> CyfLegendEntries(int cylinders, const std::array<bool, kCyfEntries>& shown) {
    std::vector<int> out;
    for (int s = 0; s < std::clamp(cylinders, 0, kCyfCylinderEntries); ++s) out.push_back(s);
    for (int e = kCyfSaEntry; e < kCyfEntries; ++e)
        if (shown[static_cast<std::size_t>(e)]) out.push_back(e);
    return out;
}

std::string CyfCylinderPanelHint(int cylinder) {
    const std::string c = std::to_string(cylinder);
    return "Щелкните по панели для выбора графика цилиндра " + c + " в качестве активного (Ctrl+" +
           c +
           "). Выделить график утолщением линии - двойной щелчок. Всплывающее меню оси - щелчок "
           "правой кнопкой";
}

// Expects the state after the box has toggled: a set box s is accepted at once, a cleared one only
// if another of the first n boxes is still set. Otherwise s is set again in the caller's array.
bool CyfCylinderCheckClick(std::array<bool, kCyfEntries>& checked, int cylinders, int s) {
    if (s < 0 || s >= kCyfCylinderEntries) return false;
    const int n = std::clamp(cylinders, 1, kCyfCylinderEntries);
    if (checked[static_cast<std::size_t>(s)]) return true;
    for (int k = 0; k < n; ++k)
        if (checked[static_cast<std::size_t>(k)]) return true;
    checked[static_cast<std::size_t>(s)] = true;  // the last one stays
    return false;
}

int CyfEmphasisAfterDblClick(int emphasised, int widthOfEmphasised, int e) {
    // Only an entry already drawn thicker than 1 loses its emphasis. With width 1 the double click
    // keeps it as the emphasised entry.
    if (emphasised == e && widthOfEmphasised > 1) return -1;
    return e;
}

// ---- Axis layouts ----

const std::array<const char*, 3> kCyfAxisAlignItems = {
    "Ускорение с&лева, остальные справа", "Ускорение с&верху, остальные снизу",
    "Ускорение сверху, УОЗ и обороты по &центру, АК снизу"};

std::array<TCyfAxisPlace, kCyfEntries> CyfAxisLayout(int layout, bool rpmVisible, bool saVisible,
                                                     int firstChannel,
                                                     const std::array<bool, 8>& channelLeft) {
    std::array<TCyfAxisPlace, kCyfEntries> p{};
    layout = std::clamp(layout, 0, 2);
    // The entry that carries the grid of the shared spark advance and rpm band: rpm if shown, else
    // spark advance. -1 matches no entry, so that band then has no grid.
    const int a = rpmVisible ? kCyfRpmEntry : saVisible ? kCyfSaEntry : -1;
    for (int e = 0; e < kCyfEntries; ++e) {
        TCyfAxisPlace& q = p[static_cast<std::size_t>(e)];
        // Channels take their side from the caller in all layouts. In layout 0 spark advance
        // stands on the right with rpm; in the other two it moves left, opposite rpm, with which
        // it shares a band.
        if (e >= kCyfChannelEntry)
            q.Left = channelLeft[static_cast<std::size_t>(e - kCyfChannelEntry)];
        else if (layout == 0)
            q.Left = e < kCyfSaEntry;
        else
            q.Left = e <= kCyfSaEntry;
        // Layout 0 keeps the default 0 to 100, so its axes overlap over the full height. Layout 1
        // splits the height into two halves and layout 2 into three bands.
        if (layout == 1) {
            if (e < kCyfSaEntry)
                q.End = 50;
            else
                q.Start = 50;
        } else if (layout == 2) {
            const double third = 100.0 / 3, twoThirds = 200.0 / 3;
            if (e < kCyfSaEntry) {
                q.End = third;
            } else if (e <= kCyfRpmEntry) {
                q.Start = third;
                q.End = twoThirds;
            } else {
                q.Start = twoThirds;
            }
        }
        // At most one grid per band: entry 0 for the accelerations, a for the middle or lower
        // band, and firstChannel for the lowest band of layout 2.
        q.Grid = e == 0 || (layout >= 1 && e == a) || (layout == 2 && e == firstChannel);
    }
    return p;
}

// ---- Scaling ----

std::pair<double, double> CyfCentredRange(double min, double max, double floor, bool live) {
    // The inverted pair {1, 0} is the "no range" answer, so callers have to test first > second
    // before using the ends.
    if (!std::isfinite(min) || !std::isfinite(max) || min > max) return {1, 0};
    const double mid = (min + max) / 2;
    double half = (max - min) / 2;
    // The floor is applied before the 5 % margin. For 10..14 with floor 10, live gives 12 +- 10.5
    // = 1.5..22.5, and not live 12 +- 2.1 = 9.9..14.1.
    if (live) half = std::max(half, floor);
    half *= 1.05;
    return {mid - half, mid + half};
}

std::pair<double, double> CyfRangeAbove(double designMin, double min, double max, double floor,
                                        bool live) {
    // With design minimum 500, values 0..900 are scaled from 500, giving 490..910. Values 0..300
    // lie wholly below it, so 0 is used and the range is -7.5..307.5.
    const double lo = std::max(designMin, min);
    return CyfCentredRange(lo <= max ? lo : min, max, floor, live);
}

int CyfMarkerSize(int visiblePoints) {
    if (visiblePoints < 26) return 3;
    if (visiblePoints < 121) return 2;
    return 0;
}

std::vector<bool> CyfZeroLineContrast(std::span<const int> pixels) {
    std::vector<bool> out(pixels.size(), false);
    // The first line has no predecessor and stays false. Pixels 40, 80, 40 give false, false,
    // true.
    for (std::size_t i = 1; i < pixels.size(); ++i)
        out[i] = std::find(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(i),
                           pixels[i]) != pixels.begin() + static_cast<std::ptrdiff_t>(i);
    return out;
}

// ---- Raw channel overlay ----

TCyfOverlayPlan CyfOverlayPlan(const TCyfOverlayView& v) {
    TCyfOverlayPlan p;
    // A collapsed plot or an empty data range would divide by zero: nothing to draw then.
    if (v.Samples <= 0 || v.PlotWidth <= 0 || !std::isfinite(v.D0) || !std::isfinite(v.D1) ||
        !(v.D1 > v.D0) || !std::isfinite(v.ViewStart) || !std::isfinite(v.ViewEnd))
        return p;
    const double n = static_cast<double>(v.Samples), d = v.D1 - v.D0;
    // Maps a time to the nearest sample index, clamped to 0..Samples. Samples itself is allowed
    // because End is exclusive.
    const auto at = [&](double t) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::llround((t - v.D0) * n / d)),
                                        0, v.Samples);
    };
    p.First = at(v.ViewStart);
    p.End = at(v.ViewEnd);
    // A view wholly outside the data clamps both ends to the same index, which leaves the plan
    // invalid.
    if (p.End <= p.First) return p;
    // Whole division, so 100.9 samples per pixel count as 100 and stay in raw mode. A million
    // samples on 1000 pixels give PerPixel 1000, min/max mode and Step 50, that is 20 groups per
    // pixel.
    p.PerPixel = (p.End - p.First) / v.PlotWidth;
    p.MinMax = p.PerPixel > 100;
    p.Step = static_cast<int>(std::max<std::int64_t>(1, p.PerPixel / 20));
    p.Valid = true;
    return p;
}

bool CyfOverlayNeedsUnpack(const TCyfOverlayPlan& plan, const TCyfOverlayCache& cache,
                           bool wantedEmpty, std::int64_t lastPointsInView, int plotWidth) {
    if (!plan.Valid) return false;
    // Raw samples and min/max pairs cannot stand in for each other, so a mode change refills even
    // when the range is covered.
    if (wantedEmpty || plan.MinMax != cache.MinMax) return true;
    if (plan.First < cache.First || plan.End > cache.End) return true;
    // Too coarse for the view, where a new unpack can give more points.
    const std::int64_t enough = std::min<std::int64_t>(5LL * plotWidth, plan.End - plan.First);
    return lastPointsInView < enough;
}

// Two non-linear sensors count as equal whatever their slope and offset hold, unlike operator==,
// which compares all three fields.
bool CyfSensorDiffers(const TCyfSensorCopy& kept, const TCyfSensorCopy& now) {
    if (kept.Linear != now.Linear) return true;
    return kept.Linear && (kept.Slope != now.Slope || kept.Offset != now.Offset);
}

// ---- Record summary ----

struct TCyfRecordSummary::TChannel {
    TCyfSensorCopy Sensor;
    std::vector<double> Pairs;  // min and max of each block
    // Built over Pairs and queried together with it, so Pairs must not change after Update.
    TMinMaxSummary Summary;
};

// Defined here, where TChannel is complete: the unique_ptr members cannot destroy it from the
// header, which only declares it.
TCyfRecordSummary::TCyfRecordSummary() = default;
TCyfRecordSummary::~TCyfRecordSummary() = default;

// Collects into a local array and moves it into the members only after the last check, so a
// failure or a stop leaves the object empty, never half filled. No lock is taken, so nothing else
// may use this object while a build runs.
bool TCyfRecordSummary::Build(const TSignalSource& source, const std::array<bool, 8>& wanted,
                              const std::array<TCyfSensorCopy, 8>& sensors,
                              const std::atomic<bool>* stop) {
    // The previous summary goes first, so a failed build cannot leave one of another record
    // behind.
    for (auto& c : channels_) c.reset();
    samples_ = 0;
    const std::int64_t n = source.Header.Samples;
    if (n <= 0) return false;
    TUnpackPrm prm;
    std::array<std::unique_ptr<TChannel>, 8> made;
    for (std::size_t k = 0; k < 8; ++k) {
        if (!wanted[k]) continue;
        prm.Wanted[k] = 1;
        prm.Slope[k] = sensors[k].Linear ? sensors[k].Slope : 0;
        prm.SensorOffset[k] = sensors[k].Linear ? sensors[k].Offset : 0;
        made[k] = std::make_unique<TChannel>();
        made[k]->Sensor = sensors[k];
        // Two values per block, with a short last block counted whole: 1000 samples make 4 blocks
        // and 8 values.
        made[k]->Pairs.reserve(static_cast<std::size_t>((n + kBlock - 1) / kBlock * 2));
    }
    // Each piece starts on a block, so its groups are the record's blocks.
    TUnpackResult res;
    for (std::int64_t first = 0; first < n; first += kPiece) {
        // Relaxed order is enough because the flag only asks for a stop and guards no other data.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
        prm.First = first;
        prm.End = std::min(n, first + kPiece);
        if (!UnpackMinMax(source, prm, static_cast<std::uint32_t>(kBlock), res)) return false;
        for (std::size_t k = 0; k < 8; ++k) {
            if (!made[k]) continue;
            const TValues& v = res.Values[k];
            // A piece with missing values would shift the later pairs away from their blocks, and
            // Read finds a block by its index alone.
            if (static_cast<std::int64_t>(v.size()) != res.Count) return false;
            made[k]->Pairs.insert(made[k]->Pairs.end(), v.begin(), v.end());
        }
    }
    for (auto& c : made) {
        if (!c) continue;
        // A value that is not a number (damaged coefficients) takes UnpackMinMax's own
        // order of comparisons, which block extremes cannot repeat.
        if (std::any_of(c->Pairs.begin(), c->Pairs.end(), [](double v) { return std::isnan(v); }))
            return false;
        // Read passes indices into Pairs as int, so a longer array could not be addressed.
        if (c->Pairs.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return false;
        c->Summary.Update(c->Pairs, 0, false);
    }
    channels_ = std::move(made);
    samples_ = n;
    return true;
}

// Uses the strict operator==, so a difference in any field, even in the slope of a non-linear
// sensor, means the channel is not held.
bool TCyfRecordSummary::Holds(int k, const TCyfSensorCopy& sensor) const {
    if (k < 0 || k >= 8) return false;
    const auto& c = channels_[static_cast<std::size_t>(k)];
    return c && c->Sensor == sensor;
}

bool TCyfRecordSummary::Read(std::int64_t first, std::int64_t end, std::int64_t step,
                             const std::array<bool, 8>& wanted, TUnpackResult& res) const {
    res.Clear();
    res.FirstDone = first;
    res.EndDone = end;
    res.Count = 0;
    // Groups must begin and end on block borders, since a block's extremes cannot be split. Only
    // the record's end may fall inside a block, because Build made a short last block there. On
    // refusal Count stays 0.
    if (step <= 0 || step % kBlock != 0 || first < 0 || first % kBlock != 0 || end <= first ||
        end > samples_ || (end % kBlock != 0 && end != samples_))
        return false;
    for (std::size_t k = 0; k < 8; ++k)
        if (wanted[k] && !channels_[k]) return false;
    const std::int64_t groups = (end - first + step - 1) / step;
    res.Count = groups * 2;
    for (std::size_t k = 0; k < 8; ++k) {
        if (!wanted[k]) continue;
        const TChannel& c = *channels_[k];
        const std::span<const double> pairs(c.Pairs);
        TValues& out = res.Values[k];
        out.resize(static_cast<std::size_t>(res.Count));
        for (std::int64_t g = 0; g < groups; ++g) {
            // The last group may be shorter than step. For 0..2560 with step 1024 there are 3
            // groups; the third covers 2048..2560, which is blocks 8 and 9 and so pairs 16 to 19.
            const std::int64_t a = first + g * step, b = std::min(end, a + step);
            // Blocks a / kBlock .. ceil(b / kBlock) - 1: their pairs hold the group's values.
            const auto i = static_cast<int>(a / kBlock * 2);
            const auto j = static_cast<int>((b + kBlock - 1) / kBlock * 2 - 1);
            // The query runs over minima and maxima mixed together, which is harmless: the lowest
            // of them is always a block minimum and the highest a block maximum.
            const TMinMaxSummary::TStats st = c.Summary.Query(pairs, i, j, false);
            out[static_cast<std::size_t>(2 * g)] = st.Min;
            out[static_cast<std::size_t>(2 * g + 1)] = st.Max;
        }
    }
    return true;
}

// The step limit is 4 * 256 = 1024 samples. As a plan's Step is a twentieth of PerPixel, that
// means 20480 samples per pixel or more.
bool CyfSummarised(const TCyfOverlayPlan& plan, std::int64_t samples, std::int64_t samplesFrom) {
    return plan.Valid && plan.MinMax && samples >= samplesFrom &&
           plan.Step >= TCyfRecordSummary::kMinGroupBlocks * TCyfRecordSummary::kBlock;
}

bool TCyfOverlay::Update(const TSignalSource& source, const TCyfOverlayPlan& plan,
                         const std::array<bool, 8>& wanted,
                         const std::array<TCyfSensorCopy, 8>& sensors, double d0, double d1,
                         std::int64_t lastPointsInView, int plotWidth,
                         const TCyfRecordSummary* summary, std::int64_t summaryFrom) {
    bool any = false, empty = false;
    for (int k = 0; k < 8; ++k) {
        if (!wanted[static_cast<std::size_t>(k)]) continue;
        any = true;
        // One wanted channel without data forces a refill of all wanted ones, as they share one
        // range and one X axis.
        if (channels_[static_cast<std::size_t>(k)].X.empty()) empty = true;
    }
    if (!any || !CyfOverlayNeedsUnpack(plan, cache_, empty, lastPointsInView, plotWidth))
        return false;
    TUnpackPrm prm;
    // Some margin either side, so that panning a little stays inside what is kept.
    const std::int64_t samples = source.Header.Samples;
    const std::int64_t span = plan.End - plan.First;
    // Half a view is added on each side: 1000..2000 becomes 500..2500, cut to the record.
    prm.First = std::max<std::int64_t>(0, plan.First - span / 2);
    prm.End = std::min<std::int64_t>(samples, plan.End + span / 2);
    std::int64_t step = plan.Step;
    const bool summarised = CyfSummarised(plan, samples, summaryFrom);
    if (summarised) {
        // Groups of whole blocks, whether read from the summary or unpacked, so that the
        // picture is the same either way.
        constexpr std::int64_t b = TCyfRecordSummary::kBlock;
        // The start goes down and the end up, so the view stays covered, while step goes down:
        // 1000..3000 with step 1100 becomes 768..3072 with step 1024. These are the borders that
        // Read demands.
        prm.First = prm.First / b * b;
        prm.End = std::min(samples, (prm.End + b - 1) / b * b);
        step = step / b * b;
    }
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(k);
        prm.Wanted[i] = wanted[i] ? 1 : 0;
        prm.Slope[i] = sensors[i].Linear ? sensors[i].Slope : 0;
        prm.SensorOffset[i] = sensors[i].Linear ? sensors[i].Offset : 0;
    }
    // The summary has to match in record length and, for each wanted channel, in sensor line. One
    // mismatch sends the whole view to the unpack.
    bool fromSummary = summarised && summary != nullptr && summary->Samples() == samples;
    for (int k = 0; k < 8 && fromSummary; ++k)
        if (wanted[static_cast<std::size_t>(k)] &&
            !summary->Holds(k, sensors[static_cast<std::size_t>(k)]))
            fromSummary = false;
    TUnpackResult res;
    bool ok = false;
    if (fromSummary) {
        ++reads_;
        ok = summary->Read(prm.First, prm.End, step, wanted, res);
    } else {
        ++unpacks_;
        ok = plan.MinMax ? UnpackMinMax(source, prm, static_cast<std::uint32_t>(step), res)
                         : Unpack(source, prm, res);
    }
    // Returns before the channels or the cache are touched, so the old picture stays usable.
    if (!ok || res.Count <= 0) return false;
    const double n = static_cast<double>(std::max<std::int64_t>(1, samples));
    const double dt = (d1 - d0) / n;
    const std::int64_t count = res.Count;
    std::vector<double> x(static_cast<std::size_t>(count));
    // Both values of a pair get the same X and so draw as a vertical stroke: j = 6 and 7 both
    // stand at FirstDone + 3 * step.
    for (std::int64_t j = 0; j < count; ++j) {
        // Min/max pairs stand at the start of their step.
        const std::int64_t sample =
            plan.MinMax ? res.FirstDone + (j / 2) * step : res.FirstDone + j;
        x[static_cast<std::size_t>(j)] = d0 + static_cast<double>(sample) * dt;
    }
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(k);
        TChannel& c = channels_[i];
        c.X.clear();
        c.Y.clear();
        // Unwanted channels are left empty, so that wanting one later counts as empty above and
        // triggers a refill.
        if (!wanted[i]) continue;
        c.X = x;
        c.Y.assign(
            res.Values[i].begin(),
            res.Values[i].begin() +
                std::min<std::int64_t>(count, static_cast<std::int64_t>(res.Values[i].size())));
        // X and Y must have equal lengths, and a channel may have brought fewer values than count.
        c.X.resize(c.Y.size());
        c.Sensor = sensors[i];
    }
    cache_.MinMax = plan.MinMax;
    // The range reported by the read or unpack is kept, not the one asked for, since later views
    // are checked against what is really held.
    cache_.First = res.FirstDone;
    cache_.End = res.EndDone;
    return true;
}

void TCyfOverlay::Clear() {
    for (TChannel& c : channels_) {
        c.X.clear();
        c.Y.clear();
    }
    cache_ = {};
}

// Dropping one channel is enough while it is still wanted: its empty X makes the next Update
// replace all channels with the current sensor lines.
int TCyfOverlay::SensorChanged(const std::array<TCyfSensorCopy, 8>& sensors) {
    for (int k = 0; k < 8; ++k) {
        TChannel& c = channels_[static_cast<std::size_t>(k)];
        if (c.X.empty() || !CyfSensorDiffers(c.Sensor, sensors[static_cast<std::size_t>(k)]))
            continue;
        c.X.clear();
        c.Y.clear();
        return k;
    }
    return -1;
}

// ---- Bars ----

TCyfBarRange CyfScaleBar(TCyfBarRange def, std::span<const double> values, bool hasResult,
                         bool autoScale, bool compression) {
    // The bounds start inverted, so lo > hi below means that no finite value was found.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : values)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (lo > hi) return def;
    // For values -1 and 3 with default -2..2, auto scaling gives 1 +- 2.1 = -1.1..3.1, otherwise
    // the default is only widened, to -2..3.
    if (hasResult && autoScale) {
        const auto [a, b] = CyfCentredRange(lo, hi, 0, false);
        // The 5 % margin can push the lower end below zero, which compression cannot have: 1..99
        // would start at -1.45 and starts at 0.
        return {compression ? std::max(0.0, a) : a, b};
    }
    return {std::min(def.Min, lo), std::max(def.Max, hi)};
}

std::string CyfBarText(double value, bool compression) {
    if (!std::isfinite(value)) return "-";
    if (compression) return Format("%.0f", {value});
    if (value == 0) return "0";
    const double a = std::fabs(value);
    // The decimals follow the value before rounding, so 9.97 still gets one decimal.
    const char* f = a >= 10 ? "%.0f" : a >= 1 ? "%.1f" : "%.2f";
    std::string s = Format(f, {value});
    return value > 0 ? "+" + s : s;
}

int CyfBarFontHeight(double barWidth) {
    return std::clamp(static_cast<int>(std::lround(barWidth / 2.5)), 1, 24);
}

TColor CyfBarTextColor(TColor cylinder, int overlap, int bandHeight, bool darkBackground) {
    if (overlap <= 0) return cylinder;
    // The dark background is tested first and gives white for any overlap. On a light one with a
    // 20 pixel band the limit is 13.2, so 13 gives black and 14 white.
    if (darkBackground || overlap >= 0.66 * bandHeight) return clWhite;
    return clBlack;
}

// ---- Cursor read-outs ----

std::string CyfCursorValue(TCyfAxisKind kind, const std::string& caption, double v) {
    switch (kind) {
        case TCyfAxisKind::Sa:
            return "; " + caption + " = " + FormatAngle("d", v);
        case TCyfAxisKind::Rpm:
            return "; Rpm = " +
                   (std::isfinite(v) ? std::to_string(std::llround(v)) : std::string("-"));
        case TCyfAxisKind::Channel:
            return "; Amp \"" + caption + "\" = " + BarYValueText(v);
        case TCyfAxisKind::Acceleration:
            return "; Acc" + caption + " = " + BarYValueText(v);
    }
    return {};
}

// ---- Spark advance by load ----

const std::array<TColor, kCyfSaLoadChecks> kCyfLoadColors = {
    RGB(0, 0, 96),    RGB(0, 0, 128), RGB(0, 0, 192),  RGB(0, 64, 255),
    RGB(0, 128, 255), RGB(0, 128, 0), RGB(96, 128, 0), RGB(128, 128, 0),
    RGB(160, 64, 0),  RGB(192, 0, 0), RGB(255, 0, 0)};

void CyfSaLoadColors(std::span<const std::uint8_t> classes,
                     const std::array<bool, kCyfSaLoadChecks>& checked,
                     std::vector<std::int32_t>& colours) {
    // With no points the function returns before the resize, so colours keeps its former contents.
    if (classes.empty()) return;
    colours.resize(classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        // Classes past the table share its last colour and check box, which also keeps both
        // lookups in range.
        const int c = std::min<int>(classes[i], kCyfSaLoadChecks - 1);
        colours[i] = checked[static_cast<std::size_t>(c)]
                         ? static_cast<std::int32_t>(kCyfLoadColors[static_cast<std::size_t>(c)])
                         : static_cast<std::int32_t>(clNone);
    }
}

int CyfPointAt(std::span<const int> px, std::span<const int> py, int x, int y, int hsize,
               int vsize) {
    const std::size_t n = std::min(px.size(), py.size());
    // The lowest index wins where points overlap, and the edges of the box count as hits.
    for (std::size_t i = 0; i < n; ++i)
        if (std::abs(px[i] - x) <= hsize && std::abs(py[i] - y) <= vsize)
            return static_cast<int>(i);
    return -1;
}

std::string CyfSaLoadHint(double rpm, double sa, int loadClass, const std::string& time,
                          const std::string& dimension) {
    const std::string r = std::isfinite(rpm) ? std::to_string(std::llround(rpm)) : "-";
    const std::string a = FormatAngle("d", sa);
    // Classes are steps of ten percent, so class 7 reads 70%.
    const std::string l = std::to_string(loadClass * 10) + "%";
    std::string hint = "Обороты: " + r + " об/мин\r\nУОЗ: " + a + "\r\nНагрузка: " + l +
                       "\r\nВремя: " + time + " " + dimension;
    // The NUL lies inside the string, so the result must be passed on with its length; read as a C
    // string it ends after the first part.
    hint.push_back('\0');
    hint += "Rpm = " + r + "; УОЗ = " + a + "; L = " + l + "; T = " + time +
            ". Перейти к соответствующему участку графика ЭРЦ - двойной щелчок, детализировать "
            "график ЭРЦ + Shift";
    return hint;
}

std::pair<double, double> CyfJumpView(double t, bool shift, double viewLength) {
    // Shift zooms to a fixed length of 2 around t, otherwise the view keeps its length and is
    // centred: t = 12.5 gives 11.5..13.5 with Shift and 7.5..17.5 for a view of 10.
    const double half = shift ? 1.0 : viewLength / 2;
    return {t - half, t + half};
}

}  // namespace vx
