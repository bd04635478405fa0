#include "core/crank/MarkCps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/crank/CpsPeriod.h"
#include "core/crank/MarkCpsGear.h"

namespace vx {

namespace {

// Candidate marks needed in the speed tolerance rounds 0.1 .. 0.6.
constexpr std::array<std::size_t, 6> kMarkAgree{5, 9, 12, 16, 20, 24};

// Steps the TDC search may take from the mark: eight revolutions, far beyond any ignition
// advance and firing-order offset.
constexpr std::int32_t kTdcRevs = 8;

std::int32_t Sat(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t FloorDiv(std::int64_t a, std::int32_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

bool TableFits(const TMarkCpsPrm& P, std::int32_t B) {
    return B > 0 && P.ToothAngle.size() == static_cast<std::size_t>(B) + 1;
}

// Angle from the pickup's cylinder back to cylinder 1 in the firing order.
double SlotAngle(const TMarkCpsPrm& P) {
    const std::int32_t cyl = P.Cps->Cylinders;
    return cyl > 0 ? P.TriggerSlot * 720.0 / cyl : 0.0;
}

// Angle from tooth p to its neighbour p + dir: positive forward, negative backward.
double ToothStep(const TMarkCpsPrm& P, std::int64_t p, std::int32_t dir, std::int32_t B) {
    double s = P.ToothAngle[WrapTooth(p + dir, B)] - P.ToothAngle[WrapTooth(p, B)];
    if (dir * s < 0) s += dir * 360;
    return s;
}

void SetTdcAngle(TMarkCpsPrm& P, std::int32_t B) {
    const std::int64_t a = P.TdcTooth;
    P.TdcAngle =
        P.ToothAngle[WrapTooth(a, B)] + 360.0 * static_cast<double>(FloorDiv(a, B)) + SlotAngle(P);
}

// Tooth index p (from `start` on) with T(p) <= m <= T(p + 1), the first such; -1 when none.
std::int32_t ToothBefore(const std::int32_t* T, std::int32_t count, std::int32_t start,
                         std::int64_t m) {
    if (start < 0 || start > count - 2) return -1;
    const std::int32_t* it = std::lower_bound(T + start, T + count, m,
                                              [](std::int32_t t, std::int64_t v) { return t < v; });
    const auto q = static_cast<std::int32_t>(it - T);
    if (q >= count) return -1;
    if (q == start) return T[start] == m ? start : -1;
    return q - 1;
}

// The marks whose cycle speed agrees with the measured speed; empty while too few agree.
std::vector<std::int32_t> CandidateMarks(const TMarkCpsPrm& P, const std::int32_t* M,
                                         std::int32_t marks) {
    const TSeekCpsPrm& C = *P.Cps;
    std::vector<std::int32_t> cand;
    if (P.Lfc->Finished && marks == 2) return {M[0], M[1]};
    const double E = C.MeasuredRpm;
    const std::int64_t first = C.ToothPos[C.RefTooth];
    std::int32_t hi = 0;
    for (std::size_t round = 0; round < kMarkAgree.size(); ++round) {
        const double J = static_cast<double>(round + 1) / 10;
        const std::int32_t lo = RoundI((1 - J) * E);
        hi = RoundI((1 + J) * E);
        cand.clear();
        for (std::int32_t p = 0; p + 1 < marks; ++p) {
            const std::int64_t d = std::llabs(static_cast<std::int64_t>(M[p + 1])) -
                                   std::llabs(static_cast<std::int64_t>(M[p]));
            if (d == 0) continue;
            const std::int32_t r = RoundI(120 * C.Rate / static_cast<double>(d));
            if (M[p] > 0 && M[p] > first && lo <= r && r <= hi) cand.push_back(M[p]);
        }
        if (cand.size() >= kMarkAgree[round]) return cand;
    }
    if (cand.size() >= 2 && (hi > 2500 || C.Finished)) return cand;
    return {};
}

// Step 3: the mark's mean place in the engine cycle, in teeth from the reference tooth.
void FindMark(TMarkCpsPrm& P) {
    if (P.MarkFound || !P.TableReady || !P.Lfc) return;
    const TSeekCpsPrm& C = *P.Cps;
    const TSeekLfcPrm& F = *P.Lfc;
    const std::int32_t B = C.TeethPerRev, R = C.RefTooth;
    const std::int32_t count = TeethIn(C);
    const auto marks =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::max(F.MarkCount, 0), F.Marks.size()));
    if (marks < 2 || B <= 0 || R < 0 || R >= count) return;

    const std::vector<std::int32_t> cand = CandidateMarks(P, F.Marks.data(), marks);
    if (cand.empty()) return;

    const std::int64_t cycle = 2 * static_cast<std::int64_t>(B);
    const double lo2 = RoundI(0.5 * B), hi2 = RoundI(1.5 * B);
    const std::int32_t* T = C.ToothPos.data();
    double s = 0;
    std::int32_t n = 0, start = R;
    bool upper = false;
    for (const std::int32_t m : cand) {
        const std::int32_t p = ToothBefore(T, count, start, m);
        if (p < 0) continue;
        const double span = static_cast<double>(static_cast<std::int64_t>(T[p + 1]) - T[p]);
        const double y = (span > 0 ? (m - T[p]) / span : 0.0) + (p - R);
        const double whole = std::trunc(y);
        double v = static_cast<double>(static_cast<std::int64_t>(whole) % cycle) + (y - whole);
        if (n == 0) {
            upper = v > B;
        } else if (!upper && v > hi2) {
            v -= static_cast<double>(cycle);
        } else if (upper && v < lo2) {
            v += static_cast<double>(cycle);
        }
        s += v;
        ++n;
        start = p;
    }
    if (n == 0) return;
    P.MarkFound = true;
    P.MarkTooth = s / n;
    if (P.MarkTooth < 0) P.MarkTooth += static_cast<double>(cycle);
    if (P.MarkTooth >= static_cast<double>(cycle)) P.MarkTooth -= static_cast<double>(cycle);
}

// Step 4a: the mark as a crank angle, again when the calibration refined the table.
void MarkAngle(TMarkCpsPrm& P) {
    if (!P.MarkFound || (P.MarkAngleDone && !P.TableRefined)) return;
    const std::int32_t B = P.Cps->TeethPerRev;
    if (!TableFits(P, B)) return;
    P.MarkAngleDone = true;
    const double whole = std::trunc(P.MarkTooth);
    const std::int32_t q = WrapTooth(static_cast<std::int64_t>(whole), B);
    const double f = P.MarkTooth - whole;
    P.MarkAngle = P.ToothAngle[q] + f * (P.ToothAngle[q + 1] - P.ToothAngle[q]);
    if (P.MarkTooth >= B) P.MarkAngle += 360;
    if (P.TdcFromPattern) SetTdcAngle(P, B);
}

// Step 4b: the tooth at TDC of cylinder 1 and its place relative to the gap.
void FindTdc(TMarkCpsPrm& P) {
    if (!P.MarkFound || P.TdcDone) return;
    P.TdcDone = true;
    const TSeekCpsPrm& C = *P.Cps;
    const std::int32_t B = C.TeethPerRev;
    if (P.PatternMismatch || C.PatternArr.size() < 2 || !TableFits(P, B)) return;

    const double whole = std::trunc(P.MarkTooth);
    std::int64_t p = static_cast<std::int64_t>(whole);
    const std::int32_t q = WrapTooth(p, B);
    const double f = P.MarkTooth - whole;
    double h = f * (P.ToothAngle[q + 1] - P.ToothAngle[q]) + P.SparkAngle - SlotAngle(P);

    P.TdcFromGap = -B;
    // Walk tooth by tooth towards TDC while that brings it nearer (ties step on).
    const std::int32_t dir = h > 0 ? 1 : -1;
    double s = ToothStep(P, p, dir, B);
    std::int64_t steps = 0;
    while (std::fabs(h) >= std::fabs(h - s)) {
        // A flat table would never move the angle; an absurd advance never arrives.
        if (!(dir * s > 0) || ++steps > static_cast<std::int64_t>(kTdcRevs) * B) return;
        p += dir;
        h -= s;
        s = ToothStep(P, p, dir, B);
    }

    const std::int64_t g = 1 - static_cast<std::int64_t>(C.PatternArr[1]);
    const bool pitches = P.PitchCount.size() == static_cast<std::size_t>(B);
    std::int64_t gapTooth = 0;
    for (std::int64_t c = p; c >= p - 2 * static_cast<std::int64_t>(B); --c) {
        if (!pitches || P.PitchCount[WrapTooth(c, B)] != g) continue;
        if (C.PatternTdc < 0) {
            P.TdcFromGap = Sat(p - c);
            break;
        }
        if (std::llabs(p - c - C.PatternTdc) <
            std::llabs(static_cast<std::int64_t>(P.TdcFromGap) - C.PatternTdc)) {
            P.TdcFromGap = Sat(p - c);
            gapTooth = c;
        }
    }
    if (P.TdcFromGap == -B) return;
    P.TdcFound = true;
    if (C.PatternTdc < 0) {
        P.TdcTooth = Sat(p);
    } else {
        P.TdcFromPattern = true;
        P.TdcTooth = Sat(C.PatternTdc + gapTooth);
        SetTdcAngle(P, B);
    }
}

}  // namespace

void MarkCps(TMarkCpsPrm& P) {
    if (!P.Cps) return;
    MeasureGear(P);
    CalibrateGear(P);
    FindMark(P);
    MarkAngle(P);
    FindTdc(P);
}

void MarkCpsFree(TMarkCpsPrm& P) {
    P.PitchCount = {};
    P.GearText = std::string();
    P.ToothAngle = {};
    P.AngleSum = {};
}

}  // namespace vx
