// The volumes, the compression ratio with the losses, and the rebuilt clipped tops.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kAtm = 1.01;  // added to the gauge pressure for absolute values
// A stable run gives at most its first 20 cycles, the fallback at most 10, so a long recording
// costs no more than 20 cycle evaluations.
constexpr std::size_t kStableMost = 20;
constexpr std::size_t kFallbackMost = 10;
constexpr int kUFirst = 10, kULast = 180;  // the angles from TDC of the ratio curve
// The curve spans 171 angles (10 to 180), so a cycle is dropped once more than about a quarter of
// them fail.
constexpr std::int32_t kMostErrors = 42;

// The exponent grows with speed: 1.285 at 800 rpm, 1.37 at 2500. There is no guard for a speed of
// zero or NaN, so callers rely on range checks or on testing the result for finiteness.
double Polytropic(double rpm) {
    return 1.41 - 100 / rpm;
}

// Cycle 0 belongs to the pulse at FirstPulse, and both lists advance together from there. The
// result is null when the pulses run out first, and callers must test for it.
const TCpxPulse* PulseOf(const TCpxRun& run, const TCpxResults& res, std::size_t cycle) {
    const std::size_t i = static_cast<std::size_t>(res.FirstPulse) + cycle;
    return i < run.Pulses.size() ? &run.Pulses[i] : nullptr;
}

// A cycle without a pulse counts as not clean, the same as one with a flat top.
bool Clean(const TCpxRun& run, const TCpxResults& res, std::size_t cycle) {
    const TCpxPulse* p = PulseOf(run, res, cycle);
    return p != nullptr && !p->FlatTop;
}

// The longest run (the first of the greatest length) of [from, to) whose cycles pass.
template <class Pass>
std::pair<std::size_t, std::size_t> LongestRun(std::size_t from, std::size_t to, Pass pass) {
    // The strict comparison with bestLen keeps the earlier of two equal runs: if 3, 4, 7 and 8
    // pass, the result is {3, 2}. If nothing passes it is {from, 0}, so callers must check the
    // length.
    std::size_t bestStart = from, bestLen = 0, start = from, len = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (pass(i)) {
            if (len == 0) start = i;
            ++len;
            if (len > bestLen) {
                bestLen = len;
                bestStart = start;
            }
        } else {
            len = 0;
        }
    }
    return {bestStart, bestLen};
}

// The stable window of cycles within one speed band; false when the band has none.
bool StableWindow(const TCpxRun& run, const TCpxResults& res, double lo, double hi,
                  std::vector<std::int32_t>& list) {
    // Two searches are nested: first the longest run of clean cycles inside the absolute speed
    // band, then, within that run, the longest stretch close to its mean speed. Both need at least
    // 5 cycles. The list is touched only on success.
    const auto& cy = res.Cycles;
    const auto [start, len] = LongestRun(0, cy.size(), [&](std::size_t i) {
        return cy[i].Rpm >= lo && cy[i].Rpm <= hi && Clean(run, res, i);
    });
    if (len <= 4) return false;
    double sum = 0;
    for (std::size_t i = start; i < start + len; ++i) sum += cy[i].Rpm;
    const double m = sum / static_cast<double>(len);
    double f = 0.95, g = 1.05;
    // The tolerance starts at 5 % either way and is widened by repeated factors. The lower factor
    // goes 0.95, 0.9025, 0.857 and so on to 0.735, which makes six tries before it falls under 0.7
    // and the band is given up.
    while (f * m > 0.7 * m) {
        const double a = f * m, b = g * m;
        const auto [s, l] = LongestRun(
            start, start + len, [&](std::size_t i) { return cy[i].Rpm >= a && cy[i].Rpm <= b; });
        if (l > 4) {
            list.clear();
            for (std::size_t i = s; i < s + std::min(l, kStableMost); ++i)
                list.push_back(static_cast<std::int32_t>(i));
            return true;
        }
        f *= 0.95;
        g *= 1.05;
    }
    return false;
}

}  // namespace

// The share of the swept volume uncovered at an angle from TDC: 0 at 0 degrees, 0.5625 at 90 and 1
// at 180. It is even in the angle, so the compression and expansion sides share it.
double VolumeFraction(double degrees) {
    const double a = degrees * kDeg;
    return 0.5 * ((1 - std::cos(a)) + 0.0625 * (1 - std::cos(2 * a)));
}

// Picks the first two runs of digits, commas and points: "120x5" gives 120 and 5. Text before the
// first number is skipped and text after the second is ignored. Both outputs are set to NaN up
// front, so a text with fewer than two numbers leaves them NaN.
bool ParseExtenderText(const std::string& text, double& length, double& diameter) {
    length = diameter = kCpxNaN;
    std::string num[2];
    int at = 0;
    const auto digit = [](char ch) { return (ch >= '0' && ch <= '9') || ch == ',' || ch == '.'; };
    for (const char ch : text) {
        if (digit(ch)) {
            num[at] += ch;
        } else if (!num[at].empty()) {
            if (at == 1) break;
            at = 1;
        }
    }
    if (num[0].empty() || num[1].empty()) return false;
    length = StrToFloatDef(num[0], kCpxNaN);
    diameter = StrToFloatDef(num[1], kCpxNaN);
    return std::isfinite(length) && std::isfinite(diameter);
}

double ExtenderVolumeOf(double length, double diameter) {
    // The negated comparisons also turn away NaN, which a plain "<= 0" would let through.
    if (!(length > 0) || !(diameter > 0)) return kCpxNaN;
    // With both sizes in millimetres, diameter / 20 is the radius and length / 10 the length in
    // centimetres, so the volume is in cubic centimetres. For 120 by 5 that is about 2.36, and the
    // fitting below adds about 1.24.
    double v = std::numbers::pi * (diameter / 20) * (diameter / 20) * length / 10;
    // The 120x5 hose's fitting adds its own bore.
    if (std::fabs(length - 120) <= 1 && std::fabs(diameter - 5) <= 1)
        v += std::numbers::pi * 0.6 * 0.6 * 11 / 10;
    return std::isfinite(v) ? v : kCpxNaN;
}

// The measured ratio includes the extender in the clearance volume; this takes it out again. With
// a ratio of 9, 400 swept and 3.6 in the extender, the clearance is 400 / 8 - 3.6 = 46.4 and the
// ratio becomes about 9.62. Unknown volumes leave the ratio as it was.
double CorrectForExtender(double ratio, double swept, double extender) {
    if (!std::isfinite(swept) || !std::isfinite(extender) || !(ratio > 1)) return ratio;
    const double clearance = swept / (ratio - 1) - extender;
    // An extender as large as the whole measured clearance would give a zero or negative volume,
    // so the uncorrected ratio is kept.
    if (!(clearance > 0)) return ratio;
    const double r = swept / clearance + 1;
    return std::isfinite(r) ? r : ratio;
}

void CalcExtenderVolume(TCpxRun& run, TCpxResults&) {
    // Both volumes start as NaN, and every early return leaves them so; CorrectForExtender then
    // passes the ratio through unchanged. This has to run before CalcCompressionRatio reads them.
    run.SweptVolume = run.ExtenderVolume = kCpxNaN;
    if (run.CylinderCount <= 0) return;
    double length = 0, diameter = 0;
    if (!ParseExtenderText(run.Extender, length, diameter)) return;
    const double ve = ExtenderVolumeOf(length, diameter);
    if (!std::isfinite(ve)) return;
    // A displacement of 0 is taken as 600, which gives 150 per cylinder for four cylinders. A NaN
    // comes through the clamp and is caught by the next test.
    const double displacement = std::clamp(run.Displacement, 600.0, 6000.0);
    if (!std::isfinite(displacement)) return;
    run.SweptVolume = displacement / run.CylinderCount;
    run.ExtenderVolume = ve;
}

namespace {

// Works on any grid type GridWindowMeanOf accepts, so the cached and the plain grid share one
// calculation. The simple ratio is found first and stays the answer on each early return that does
// not drop the cycle; the plateau replaces it only at the end.
template <typename G>
TCpxCycleRatio CycleRatioOn(const TCpxRun& run, const TCpxResults& res, const G& grid,
                            std::int32_t cycle) {
    TCpxCycleRatio out;
    out.Cycle = cycle;
    if (cycle < 0 || static_cast<std::size_t>(cycle) >= res.Cycles.size()) {
        out.Dropped = true;
        return out;
    }
    const TCpxCycle& cy = res.Cycles[static_cast<std::size_t>(cycle)];
    const TCpxPulse* pulse = PulseOf(run, res, static_cast<std::size_t>(cycle));
    const double a = cy.Angle, r = cy.Rpm;
    // Without a pulse both values are NaN and carry through the arithmetic, so the simple ratio
    // ends as NaN without a branch of its own.
    const double peak = pulse != nullptr ? pulse->Peak : kCpxNaN;
    const double delta = pulse != nullptr ? pulse->ZeroAngle - a : kCpxNaN;

    // The simple ratio from the peak and the pressure mirrored about TDC at the zero crossing.
    {
        const double p2 = GridWindowMeanOf(grid, 0.5, a - delta);
        const double k = std::pow((peak + 1) / (p2 / 2 + 1), 0.71);
        // The sine of 90 - delta is the cosine of delta. With delta at 60 degrees and k = 3 this
        // gives 2 * 2 / 0.5 + 1 = 9. At delta 0 the divisor vanishes, and the finiteness test
        // below turns the result into NaN.
        const double s = 2 * (k - 1) / (1 - std::sin((90 - delta) / 180 * std::numbers::pi)) + 1;
        out.Simple = std::isfinite(s) ? s : kCpxNaN;
    }
    out.Ratio = out.Simple;
    // Outside 500 to 2500 rpm, or with a NaN speed, only the simple ratio is given; Plateau and
    // Loss are not set here.
    if (!(r >= 500 && r <= 2500)) return out;

    // Losses and the ratio curve over U = 10 .. 180 degrees from TDC.
    const double n = Polytropic(r);
    // Without a zero crossing there is no window for the losses.
    const bool lossWindow = std::isfinite(delta);
    // Angles here are counted back from TDC, so a zero crossing 60 degrees before it (delta = -60)
    // gives a loss window of 60 to 100, or 80 to 130 with a flexible extender. If lower ends up
    // above upper, no angle contributes to the loss.
    std::int64_t lower =
        lossWindow ? std::clamp<std::int64_t>(RoundHalfEven(-delta), -1000, 1000) : 0;
    std::int64_t upper = lower < 100 ? 100 : 120;
    if (run.FlexibleExtender) {
        lower = std::min<std::int64_t>(lower + 20, 110);
        upper = std::min<std::int64_t>(upper + 30, 140);
    }
    constexpr int kCount = kULast + 1;
    std::array<double, kCount> ratio, diff;
    ratio.fill(kCpxNaN);
    diff.fill(kCpxNaN);
    double lossSum = 0, last = kCpxNaN;
    std::int32_t terms = 0;
    for (int u = kUFirst; u <= kULast; ++u) {
        // c is the pressure u degrees before TDC and e the one u degrees after it, so d is what
        // was lost between the two strokes at the same volume.
        const double c = GridWindowMeanOf(grid, 0.5, a - u);
        const double e = GridWindowMeanOf(grid, 0.5, a + u);
        const double d = c - e;
        bool ok = std::isfinite(c) && std::isfinite(e);
        if (ok) {
            diff[static_cast<std::size_t>(u)] = d;
            // Keeping c at -0.9 or more holds the divisor c + kAtm at 0.11 or above, so a term
            // cannot blow up near zero absolute pressure.
            if (d > 0 && c >= -0.9 && c <= 0 && lossWindow && u >= lower && u <= upper) {
                const double term = d / (c + kAtm);
                if (std::isfinite(term)) {
                    lossSum += term;
                    ++terms;
                }
            }
            // e + d / 2 is the mean of the two strokes. By the polytropic law w is the clearance
            // volume over the volume at u, and the next line solves that for the ratio: at 90
            // degrees, w = 0.25 gives 1 + 0.75 / (0.25 * 0.5625), about 6.33.
            const double w = std::pow((e + kAtm + d / 2) / (peak + kAtm), 1 / n);
            const double ru = 1 + (1 - w) / (w * VolumeFraction(u));
            ok = std::isfinite(ru);
            if (ok) last = ru;
        }
        if (!ok) ++out.Errors;
        // A failed angle repeats the last good value, so after the first success the curve has no
        // gaps for the means below to trip over.
        ratio[static_cast<std::size_t>(u)] = last;
    }
    if (out.Errors > kMostErrors) {
        out.Dropped = true;
        out.Ratio = out.Loss = kCpxNaN;
        return out;
    }
    if (terms > 0) out.Loss = lossSum / terms;

    // The plateau of the ratio curve.
    if (std::isnan(ratio[kUFirst])) {
        // Leading gaps have no earlier value to repeat, so they take the first good one. There is
        // one, because a cycle with more than 42 failures has already returned.
        double first = kCpxNaN;
        for (int u = kUFirst; u <= kULast && std::isnan(first); ++u)
            first = ratio[static_cast<std::size_t>(u)];
        for (int u = kUFirst; u <= kULast && std::isnan(ratio[static_cast<std::size_t>(u)]); ++u)
            ratio[static_cast<std::size_t>(u)] = first;
    }
    // The longest run of angles where compression stays above expansion, at 0, -0.1, -0.2.
    int x = 0, w = 0, step = 0;
    bool accepted = false;
    // The length asked for grows as the threshold drops: more than 20 angles at 0, 25 at -0.1 and
    // 30 at -0.2. The run must also reach into 41 to 149. If no try is accepted, the run from the
    // last one is still used.
    for (; step < 3 && !accepted; ++step) {
        const double h = -0.1 * step;
        const auto [s, l] =
            LongestRun(kUFirst, kULast + 1, [&](std::size_t u) { return diff[u] > h; });
        x = static_cast<int>(s);
        w = static_cast<int>(l);
        accepted = w > 20 - 50 * h && x < 150 && x + w - 1 > 40;
    }
    // The threshold the search ended at was below 0.
    const bool negative = !accepted || step > 1;
    // The loop increments step even after accepting, so step is 1 when the run was accepted at
    // threshold 0, and anything higher means a lower threshold was needed.
    if (negative) ++out.Distortions;
    if (w <= 0) return out;

    // The 30-degree means of the curve and the mean steps between them.
    constexpr int kCmFirst = 25, kCmLast = 165;
    // The ranges are chained so that no mean reads a missing value: cm at 25 to 165 needs ratio
    // from 11 to 180, and sm at 40 to 150 needs cm from exactly 25 to 165. Changing one bound
    // means changing the others.
    std::array<double, kCount> cm, sm;
    cm.fill(kCpxNaN);
    sm.fill(kCpxNaN);
    for (int u = kCmFirst; u <= kCmLast; ++u) {
        double sum = 0;
        for (int v = u - 14; v <= u + 15; ++v) sum += ratio[static_cast<std::size_t>(v)];
        cm[static_cast<std::size_t>(u)] = sum / 30;
    }
    for (int u = 40; u <= 150; ++u) {
        double sum = 0;
        for (int v = u - 14; v <= u + 15; ++v)
            sum += std::fabs(cm[static_cast<std::size_t>(v)] - cm[static_cast<std::size_t>(v - 1)]);
        sm[static_cast<std::size_t>(u)] = sum / 30;
    }
    const auto CM = [&](int u) { return cm[static_cast<std::size_t>(u)]; };
    const auto SM = [&](int u) { return sm[static_cast<std::size_t>(u)]; };
    // Only the part of the run inside 40 to 150 is searched, since sm exists nowhere else. An
    // unaccepted run may miss that range entirely; highest and smallest then stay NaN and the
    // simple ratio is returned.
    const int runLo = std::max(40, x), runHi = std::min(150, x + w - 1);
    double lowest = kCpxNaN, highest = kCpxNaN, smallest = kCpxNaN;
    int uMax = 0, uS = 0;
    for (int u = 40; u <= 150; ++u)
        if (CM(u) < lowest || (std::isnan(lowest) && std::isfinite(CM(u)))) lowest = CM(u);
    for (int u = runLo; u <= runHi; ++u) {
        if (CM(u) > highest || (std::isnan(highest) && std::isfinite(CM(u)))) {
            highest = CM(u);
            uMax = u;
        }
        if (SM(u) < smallest || (std::isnan(smallest) && std::isfinite(SM(u)))) {
            smallest = SM(u);
            uS = u;
        }
    }
    if (!std::isfinite(lowest) || !std::isfinite(highest) || !std::isfinite(smallest)) return out;

    // The flattest angle at an end of the run stands for the cycle unless the curve's top
    // lies more than 0.25 above it: a ratio that climbs on by more than a quarter away from
    // TDC (the heat lost near it matters less there) is read nearer its top. The rows of a
    // rise of 0.245 and 0.255 in TheRatioLeavesTheFlattestAngleForTheTopOnlyBeyondAQuarter
    // (PressureRulesTest) hold it.
    int angle = uS, window = 40;
    if (smallest <= 0.0075) {
        if ((uS < runLo + 5 || uS > runHi - 5) && std::abs(uMax - uS) > 5 &&
            std::fabs(CM(uMax) - CM(uS)) > 0.25) {
            const double span = highest - lowest;
            // The starting score is that of uS itself, whose flatness factor is 1, so another
            // angle must beat it outright. A score adds the height within the curve's span to the
            // flatness weighted by nearness to the top; that weight turns negative beyond 40
            // degrees from uMax.
            double best = (CM(uS) - lowest) / span + (1 - std::abs(uMax - uS) / 40.0);
            for (int u = runLo; u <= runHi; ++u) {
                const double score =
                    (CM(u) - lowest) / span + (smallest / SM(u)) * (1 - std::abs(uMax - u) / 40.0);
                if (std::isfinite(score) && score > best) {
                    best = score;
                    angle = u;
                    window = 50;
                }
            }
        }
    } else {
        // No part of the curve is flat enough to trust its slope, so the highest point is taken,
        // with a wider window to average over.
        angle = uMax;
        window = 60;
    }

    // The band about the chosen angle, widened until enough angles lie within it.
    const int runFirst = x, runLast = x + w - 1;
    // The band must cover 80 % of the window or of the usable run, whichever is shorter. A run of
    // 30 to 120 with a window of 40 needs 32 angles.
    const int cutLo = std::max(runFirst, kCmFirst), cutHi = std::min(runLast, kCmLast);
    const int width = std::min(std::max(0, cutHi - cutLo + 1), window);
    const std::int64_t needed = RoundHalfEven(0.8 * width);
    const double centre = CM(angle);
    int steps = 0, down = 0, up = 0;
    // The half-width goes from 0.1 to at most 0.5 in five passes. Values within 0.1 of the centre
    // count even outside the run, while wider ones must lie inside it.
    do {
        ++steps;
        const double half = 0.1 * steps;
        const auto within = [&](int u) {
            const double v = CM(u);
            return (std::fabs(v - centre) <= half && u >= runFirst && u <= runLast) ||
                   std::fabs(v - centre) <= 0.1;
        };
        down = 0;
        for (int u = angle; u >= kCmFirst && within(u); --u) ++down;
        up = 0;
        for (int u = angle; u <= kCmLast && within(u); ++u) ++up;
    } while (down + up < needed && steps + 1 <= 5);
    // The band after the last widening: wider than 0.6 is a distortion, wider than 1 ends.
    if (steps + 1 > 3) ++out.Distortions;
    double sum = 0;
    int count = 0;
    // down and up both count the chosen angle, hence the - 1 on each side: angle 90 with down 5
    // and up 10 averages 86 to 99, which is 14 angles. The chosen angle is within 0.1 of itself,
    // so count is at least 1.
    for (int u = angle - std::max(down - 1, 0); u <= angle + std::max(up - 1, 0); ++u) {
        sum += CM(u);
        ++count;
    }
    const double plateau = sum / count;
    out.Ratio = std::isfinite(plateau) ? plateau : kCpxNaN;
    out.Plateau = true;
    return out;
}

}  // namespace

TCpxCycleRatio CpxCycleRatio(const TCpxRun& run, const TCpxResults& res, std::int32_t cycle) {
    // The cache takes precedence over res.Grid whenever the run has one, and RebuildClippedPulses
    // makes the same choice.
    if (run.GridCache) return CycleRatioOn(run, res, *run.GridCache, cycle);
    return CycleRatioOn(run, res, res.Grid, cycle);
}

// Returns 0 for a stable window in the first two bands (650 to 1100, 600 to 1200), 1 for one in a
// wider band, 2 for single cycles gathered without a stable run, and 3 when there are none.
// CalcCompressionRatio picks its messages by this code.
int CpxSelectStableCycles(const TCpxRun& run, const TCpxResults& res,
                          std::vector<std::int32_t>& list) {
    list.clear();
    const auto& cy = res.Cycles;
    // The stable window: idle first, then ever wider bands.
    double lo = 650, hi = 1100;
    while (hi < 4000) {
        if (StableWindow(run, res, lo, hi, list)) return lo < 550 || hi > 1200 ? 1 : 0;
        lo = std::max(400.0, lo - 50);
        hi = std::min(4000.0, hi + 100);
    }
    // The band widens until it holds 10 clean cycles, each taken once; fewer are used when
    // the widest band has no more.
    bool found = false;
    lo = 750;
    hi = 1000;
    // Each band contains the one before, so without these marks a cycle would be listed again on
    // each widening. The list is ordered by band first and by index only within a band.
    std::vector<bool> taken(cy.size(), false);
    while (hi < 3000 && !found) {
        for (std::size_t i = 0; i < cy.size() && !found; ++i) {
            if (!taken[i] && cy[i].Rpm >= lo && cy[i].Rpm <= hi && Clean(run, res, i)) {
                taken[i] = true;
                list.push_back(static_cast<std::int32_t>(i));
                found = list.size() >= kFallbackMost;
            }
        }
        lo = std::max(500.0, lo - 25);
        hi = std::min(3000.0, hi + 50);
    }
    return list.empty() ? 3 : 2;
}

void CalcCompressionRatio(TCpxRun& run, TCpxResults& res) {
    // Results of an earlier call are cleared first, as the loop below appends and adds up.
    run.StableCycles.clear();
    run.CycleRatios.clear();
    run.Distortions = 0;
    const int how = CpxSelectStableCycles(run, res, run.StableCycles);
    if (how == 1) run.AddCpxMessage(CpxMessage(18), false);
    if (how >= 2) run.AddCpxMessage(CpxMessage(19), false);
    // With no usable cycle both this message and the one above are given, and Compression and
    // Losses keep the values they had.
    if (how == 3) {
        run.AddCpxMessage(CpxMessage(20), false);
        return;
    }

    double ratioSum = 0, lossSum = 0;
    std::int32_t ratios = 0, losses = 0;
    for (const std::int32_t c : run.StableCycles) {
        const TCpxCycleRatio one = CpxCycleRatio(run, res, c);
        // Dropped cycles are stored too, so CycleRatios stays in step with StableCycles entry by
        // entry.
        run.CycleRatios.push_back(one);
        if (one.Dropped) continue;
        run.Distortions += one.Distortions;
        if (std::isfinite(one.Ratio)) {
            ratioSum += one.Ratio;
            ++ratios;
        }
        if (std::isfinite(one.Loss)) {
            lossSum += one.Loss;
            ++losses;
        }
    }
    const double mean = ratios > 0 ? ratioSum / ratios : kCpxNaN;
    // A mean that is no ratio at all is treated as none: 10:1 stays.
    if (!std::isfinite(mean) || !(mean > 1)) {
        run.AddCpxMessage(CpxMessage(22), false);
    } else {
        // The division is on integers: with 5 ratios the message comes from 3 distortions on. One
        // cycle can add two, one for the run and one for the band.
        if (run.Distortions > ratios / 2) run.AddCpxMessage(CpxMessage(21), false);
        res.Compression = CorrectForExtender(mean, run.SweptVolume, run.ExtenderVolume);
    }
    if (losses > 0) {
        const double l = lossSum / losses * 100;
        if (std::isfinite(l)) res.Losses = l;
    }
}

// Rewrites the samples strictly between start and end; the two end samples are the anchors and
// stay as measured. g points at the sample with index first. Compression must be above 1, or the
// clearance term below is infinite or negative.
void CpxRebuildTop(double* g, std::int64_t first, const TCpxCycle& cy, std::int64_t start,
                   std::int64_t end, double compression) {
    // The clearance volume in units of the swept volume, about 0.111 at a ratio of 10. Added to
    // VolumeFraction it gives the cylinder volume on the same scale.
    const double a = 1 / (compression - 1);
    const std::int64_t e = RoundHalfEven(cy.Angle + 450);
    const double n = Polytropic(cy.Rpm);
    const double centre = cy.Angle + 450;
    const auto v = [&](std::int64_t j) {
        return a + VolumeFraction(static_cast<double>(j) - centre);
    };
    const auto at = [&](std::int64_t j) -> double& { return g[j - first]; };
    const double ps = at(start) + kAtm;
    const double pe = at(end) + kAtm;
    for (std::int64_t j = start + 1; j < end; ++j) {
        // The weight runs from 0 at start through 0.5 at TDC to 1 at end, linear on each side.
        // Neither divisor can be zero: j <= e implies start < e, and j > e implies end > e.
        const double w =
            j <= e ? 0.5 * static_cast<double>(j - start) / static_cast<double>(e - start)
                   : 0.5 + 0.5 * static_cast<double>(j - e) / static_cast<double>(end - e);
        const double vj = v(j);
        // Two polytropic curves, one from each anchor, are blended in absolute pressure, and kAtm
        // is taken off again to return to gauge values.
        const double p =
            std::pow(v(start) / vj, n) * ps * (1 - w) + w * std::pow(v(end) / vj, n) * pe - kAtm;
        if (std::isfinite(p)) at(j) = p;
    }
}

namespace {

// The tops over the grid g; apply(cycle) rebuilds one once its ends are set.
template <typename G, typename Apply>
void RebuildOn(TCpxRun& run, TCpxResults& res, const G& g, Apply apply) {
    const std::int64_t len = static_cast<std::int64_t>(g.size());
    if (len == 0 || !(res.Compression > 1)) return;
    for (std::size_t ci = 0; ci < res.Cycles.size(); ++ci) {
        TCpxCycle& cy = res.Cycles[ci];
        const TCpxPulse* pulse = PulseOf(run, res, ci);
        if (pulse == nullptr || !pulse->FlatTop || !std::isfinite(cy.Angle)) continue;
        const std::int64_t e = RoundHalfEven(cy.Angle + 450);
        if (e < 0 || e >= len) continue;
        const double d = 0.9 * pulse->Peak;
        // The first run of 6 values at or below 90 % of the peak on each side.
        const auto edge = [&](std::int64_t step, std::int64_t stop) -> std::int64_t {
            // Walks outward from TDC and returns the first of six values in a row at or below d,
            // the one nearest the peak, so a short dip in a noisy top does not end it. The sample
            // at stop is still tested; -1 means no edge within 120 steps.
            std::int64_t count = 0, first = -1;
            for (std::int64_t j = e;; j += step) {
                if (g[static_cast<std::size_t>(j)] <= d) {
                    if (count == 0) first = j;
                    if (++count == 6) return first;
                } else {
                    count = 0;
                }
                if (j == stop) break;
            }
            return -1;
        };
        const std::int64_t start = edge(-1, std::max<std::int64_t>(0, e - 120));
        const std::int64_t end = edge(1, std::min(len - 1, e + 120));
        // Without both edges there is nothing to rebuild between.
        if (start < 0 || end < 0) continue;
        // The ends must be stored before apply runs, because the plain-grid version reads them
        // from the cycle. Rebuilt is set last, so skipped cycles are never marked here.
        cy.RebuildStart = static_cast<std::int32_t>(start);
        cy.RebuildEnd = static_cast<std::int32_t>(end);
        apply(cy);
        cy.Rebuilt = 1;
    }
}

}  // namespace

// Depends on res.Compression, so it belongs after CalcCompressionRatio; with a ratio of 1 or less,
// or NaN, no top is changed.
void RebuildClippedPulses(TCpxRun& run, TCpxResults& res) {
    if (run.GridCache) {
        TCpxGridCache& cache = *run.GridCache;
        RebuildOn(run, res, cache,
                  [&](const TCpxCycle& cy) { cache.Rebuilt(cy, res.Compression); });
        return;
    }
    auto& g = res.Grid;
    RebuildOn(run, res, g, [&](const TCpxCycle& cy) {
        CpxRebuildTop(g.data(), 0, cy, cy.RebuildStart, cy.RebuildEnd, res.Compression);
    });
}

}  // namespace vx
