#include "core/crank/MarkCpsGear.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/crank/CpsPeriod.h"

namespace vx {

namespace {

// Below this speed (rpm) the starter turns the crank, and each compression swings the speed
// 2 to 3 times within its stroke; a running engine's swing is a few per cent. 500 lies
// between the fastest starters (about 450 rpm) and the lowest idles (550 rpm and up):
// CrankingRules (CpsPeriodTest) gives the swing line to an 8-1 wheel's mismatched pitches at
// 450 rpm and reports a wrong pattern of the same tooth count at 550 rpm.
constexpr double kSwingRpm = 500;

// Revolutions that must agree in length in the tolerance rounds 0.1 .. 0.4.
constexpr std::array<std::int32_t, 4> kGearAgree{6, 11, 15, 20};

// Speeds are held in 32 bits however odd the teeth.
std::int32_t Sat(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool InRange(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// Relative pitches of one revolution summed over the revolutions whose length lies
// within J of the mean L. Returns the number of revolutions used.
std::int32_t SumPitches(const TSeekCpsPrm& C, std::int32_t t, std::int64_t L, double J,
                        std::vector<double>& p) {
    const std::int32_t B = C.TeethPerRev, R = C.RefTooth;
    const std::int32_t* T = C.ToothPos.data();
    const std::int64_t lo = RoundI((1 - J) * static_cast<double>(L));
    const std::int64_t hi = RoundI((1 + J) * static_cast<double>(L));
    std::fill(p.begin(), p.end(), 0.0);
    std::int32_t K = 0;
    for (std::int32_t k = 0; k <= t - 2; ++k) {
        const std::int64_t base = R + static_cast<std::int64_t>(k) * B;
        const std::int64_t len = static_cast<std::int64_t>(T[base + B]) - T[base];
        if (len < lo || len > hi) continue;
        std::int64_t m = std::numeric_limits<std::int64_t>::max();
        for (std::int32_t j = 0; j < B; ++j)
            m = std::min(m, static_cast<std::int64_t>(T[base + j + 1]) - T[base + j]);
        if (m <= 0) continue;  // teeth out of order: this turn has no pitches
        ++K;
        for (std::int32_t j = 0; j < B; ++j)
            p[j] += static_cast<double>(static_cast<std::int64_t>(T[base + j + 1]) - T[base + j]) /
                    static_cast<double>(m);
    }
    return K;
}

// The user's pattern up to its plus part, as it is compared with the measured one.
std::string PatternWithoutTdc(const TSeekCpsPrm& C) {
    if (C.PatternTdc == -1) return C.Pattern;
    return C.Pattern.substr(0, C.Pattern.find('+'));
}

// The angles share a turn over the sum of the pitches. That is GearPositions wherever
// pitches and positions agree (teeth and whole gaps, a 1.5 beside its 2.5); a lone 1.5
// counts one position but spans its 1.5 pitches, and the turn must still be 360 degrees.
void BuildTable(TMarkCpsPrm& P, const std::vector<double>& p) {
    const std::size_t B = p.size();
    double sum = 0;
    for (const double v : p) sum += v;
    // Pitches scaled to the tooth count add up to it but for rounding: they keep it.
    const double turn = std::fabs(sum - P.GearPositions) > 1e-6 ? sum : P.GearPositions;
    P.TableReady = true;
    P.ToothAngle.assign(B + 1, 0.0);
    for (std::size_t j = 0; j < B; ++j) P.ToothAngle[j + 1] = P.ToothAngle[j] + p[j] * 360 / turn;
}

}  // namespace

std::int32_t TeethIn(const TSeekCpsPrm& C) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(C.ToothCount, 0), C.ToothPos.size()));
}

void MeasureGear(TMarkCpsPrm& P) {
    const TSeekCpsPrm& C = *P.Cps;
    const std::int32_t B = C.TeethPerRev, R = C.RefTooth;
    const std::int32_t count = TeethIn(C);
    if (P.GearPositions != 0 || B <= 0 || count <= P.NextCheck) return;
    if (R < 0 || R >= count) return;

    const std::int32_t t = (count - R) / B;
    P.NextCheck = count + t;
    if (t < 10) return;

    const std::int32_t* T = C.ToothPos.data();
    const std::int64_t L =
        (static_cast<std::int64_t>(T[R + static_cast<std::int64_t>(t - 1) * B]) - T[R]) / (t - 1);
    std::vector<double> p(B);
    bool agreed = false;
    std::int32_t K = 0;
    for (std::size_t round = 0; round < kGearAgree.size(); ++round) {
        const double J = static_cast<double>(round + 1) / 10;
        K = SumPitches(C, t, L, J, p);
        if (K >= kGearAgree[round]) {
            agreed = true;
            break;
        }
    }
    if (!agreed && t <= 30) return;  // wait for more teeth
    // Not one revolution near the mean: nothing to measure yet.
    if (K == 0) return;
    const double least = *std::min_element(p.begin(), p.end());
    if (!(least > 0)) return;
    for (double& v : p) v /= least;
    // Teeth learned while the speed swung within the turn measure the swing: naming a
    // wheel from them would name one that is not there. Steadier turns may come later.
    P.GearSwing = FewAlike(p);
    if (P.GearSwing) return;

    std::vector<std::uint8_t> pitchCount(B, 1);
    std::int32_t positions = 0;
    bool halfPitches = false;
    std::vector<std::int32_t> gaps;  // missing teeth of each gap, from the reference tooth on
    if (C.PeriodFromLfc) {
        positions = B;
        double S = 0;
        for (const double v : p) S += v;
        const double mean = S / B;
        const bool even = B >= 18 && std::all_of(p.begin(), p.end(), [&](double v) {
                              return InRange(v, 0.8 * mean, 1.2 * mean);
                          });
        for (double& v : p) v = even ? 1.0 : v * B / S;
    } else {
        for (std::int32_t j = 0; j < B; ++j) {
            const auto half = [&](std::int32_t k) {
                return InRange(p[WrapTooth(k, B)], 1.25, 1.75);
            };
            if (InRange(p[j], 1.25, 1.75)) {
                p[j] = 1.5;
            } else if (InRange(p[j], 2.25, 2.99) && (half(j - 1) || half(j + 1))) {
                p[j] = 2.5;
                halfPitches = true;
            } else {
                p[j] = std::nearbyint(p[j]);
            }
            if (p[j] > 1.5) {
                const std::int32_t n = RoundI(p[j] + 1e-7);  // 2.5 counts 3
                positions += n;
                gaps.push_back(n - 1);
                pitchCount[j] = static_cast<std::uint8_t>(std::min(n, 255));
            } else {
                positions += 1;
            }
        }
    }
    // The turn is read from the reference tooth, wherever that lies; gaps of more than one
    // width (an extra tooth's pieces) are named in the pattern's order when some start of
    // the turn gives it, so that the wheel the pattern names is not taken for another.
    const auto named = [&](std::size_t from) {
        std::string t = std::to_string(positions);
        for (std::size_t k = 0; k < gaps.size(); ++k)
            t += "-" + std::to_string(gaps[(from + k) % gaps.size()]);
        return t;
    };
    std::string text = named(0);
    bool mismatch = !C.PatternArr.empty() && text != PatternWithoutTdc(C);
    for (std::size_t from = 1; mismatch && from < gaps.size(); ++from) {
        if (named(from) != PatternWithoutTdc(C)) continue;
        text = named(from);
        mismatch = false;
    }
    // The pattern's teeth but other pitches, at the speed the starter turns the crank:
    // a coarse wheel's few teeth may each come alike turn by turn while the compressions
    // swing the speed between them. Its pitches are the swing's, not another wheel's.
    if (mismatch && B == C.PatternTeeth && C.Rate * 60 / static_cast<double>(L) < kSwingRpm) {
        P.GearSwing = true;
        return;
    }
    P.GearPositions = positions;
    P.PitchCount = std::move(pitchCount);
    P.HalfPitches = halfPitches;
    P.GearText = std::move(text);
    P.PatternMismatch = mismatch;
    if (!P.Calibrated) BuildTable(P, p);
}

void CalibrateGear(TMarkCpsPrm& P) {
    TSeekCpsPrm& C = *P.Cps;
    const std::int32_t B = C.TeethPerRev, R = C.RefTooth;
    const std::int32_t count = TeethIn(C);
    if (P.Calibrated || P.CalibState == 4 || B <= 0) return;
    if (R < 0 || R >= count) return;
    const std::int32_t* T = C.ToothPos.data();

    if (!P.CalibInit) {
        P.CalibInit = true;
        P.RpmFloor = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(C.Rpm) + 100, 1500, 2500));
        P.HighSince = T[R];
        P.RpmGoal = P.RpmFloor;
        P.LastRpm = std::numeric_limits<double>::infinity();
        P.AngleSum.assign(B, 0.0);
        P.ScanIdx = R;
        if (C.Precise && C.Mode == 1) C.ToothLevel.assign(B, 0.0);
    }
    if (P.AngleSum.size() != static_cast<std::size_t>(B)) return;
    const double rate = C.Rate;

    if (P.CalibState < 3) {
        std::int64_t i = std::max(P.ScanIdx, R);
        while (i + B < count) {
            const std::int64_t len = static_cast<std::int64_t>(T[i + B]) - T[i];
            const std::int32_t r = len > 0 ? RoundI(60 * rate / static_cast<double>(len)) : 0;
            const double ti = T[i];
            if (P.CalibState == 0) {
                if (r < P.RpmGoal && ti - P.HighSince > rate) {
                    P.RpmGoal = Sat(std::max<std::int64_t>(P.RpmFloor + 100LL, r + 200LL));
                    P.CalibState = 1;
                } else if (r >= P.RpmGoal) {
                    P.HighSince = T[i];
                    if (static_cast<double>(P.HighSince) - T[R] > 5 * rate) {
                        P.RpmGoal = Sat(r + 500LL);
                        P.CalibState = 1;
                    }
                }
            } else if (P.CalibState == 1) {
                if (r > P.RpmGoal) {
                    P.RpmFloor = P.RpmGoal;
                    P.RpmGoal = r;
                    P.PeakIdx = static_cast<std::int32_t>(i);
                    P.CalibState = 2;
                }
            } else {
                if (r > P.RpmGoal) {
                    P.RpmGoal = r;
                    P.PeakIdx = static_cast<std::int32_t>(i);
                } else if (ti - T[P.PeakIdx] > 2 * rate) {
                    i = P.PeakIdx;
                    P.CalibState = 3;
                    break;
                }
            }
            i += B;
        }
        P.ScanIdx = static_cast<std::int32_t>(i);
    }
    if (P.CalibState != 3) return;

    const bool precise = C.Precise && C.ToothTime.size() >= static_cast<std::size_t>(count);
    const bool levels =
        C.Precise && C.Mode == 1 && C.ToothLevel.size() == static_cast<std::size_t>(B);
    const auto time = [&](std::int64_t k) {
        return precise ? C.ToothTime[k] : static_cast<double>(T[k]);
    };
    const double sp = C.SamplePeriod;
    std::int64_t i = std::max(P.ScanIdx, R);
    while (i + 2 * static_cast<std::int64_t>(B) < count) {
        const double t0 = time(i), t1 = time(i + B), t2 = time(i + 2 * B);
        const double r1 = 60 / ((t1 - t0) * sp), r2 = 60 / ((t2 - t1) * sp);
        const double d = (r2 - r1) / ((t2 - t1) * sp);
        if (P.LastRpm > r2 && r1 > r2 && InRange(r1, 1500, 3500) &&
            std::fabs((P.LastDecel - d) / d) < 0.05) {
            // Angle over time through (t0, -360), (t1, 0), (t2, 360); times are taken from
            // t1 so that long records keep their precision.
            const double s0 = t0 - t1, s1 = 0, s2 = t2 - t1;
            const double D = s0 * s0 * s1 + s1 * s1 * s2 + s0 * s2 * s2 - s1 * s2 * s2 -
                             s0 * s1 * s1 - s0 * s0 * s2;
            if (D != 0) {
                const double a = 360 * (s0 + s2 - 2 * s1) / D;
                const double b = 360 * (2 * s1 * s1 - s0 * s0 - s2 * s2) / D;
                const double c =
                    360 * (s0 * s0 * s1 - s0 * s1 * s1 - s1 * s1 * s2 + s1 * s2 * s2) / D;
                for (std::int32_t j = 0; j < B; ++j) {
                    const std::int64_t k = i + B + j;
                    const double s = time(k) - t1;
                    P.AngleSum[j] += a * s * s + b * s + c;
                    if (levels && static_cast<std::size_t>(k) < C.OddTooth.size() && C.OddTooth[k])
                        C.ToothLevel[k % B] += 1;
                }
                P.LastRpm = r2;
                if (P.WindowCount == 0) P.FirstWindow = static_cast<std::int32_t>(i);
                P.LastWindow = static_cast<std::int32_t>(i);
                ++P.WindowCount;
            }
        }
        P.LastDecel = d;
        if (P.WindowCount > 0 &&
            (r2 < 1500 || r2 > P.LastRpm + 200 ||
             (r2<P.RpmFloor&& static_cast<double>(T[i]) - T[P.LastWindow]> 2 * rate))) {
            P.CalibState = 4;
            break;
        }
        i += B;
    }
    P.ScanIdx = static_cast<std::int32_t>(i);

    if (P.WindowCount >= 5 &&
        (C.Finished || P.CalibState == 4 ||
         static_cast<double>(T[P.LastWindow]) - T[P.FirstWindow] > 10 * rate)) {
        P.Calibrated = true;
        P.TableRefined = P.TableReady;
        P.TableReady = true;
        P.ToothAngle.assign(B + 1, 0.0);
        for (std::int32_t j = 0; j < B; ++j) P.ToothAngle[j] = P.AngleSum[j] / P.WindowCount;
        P.ToothAngle[B] = P.ToothAngle[0] + 360;
        P.AngleSum = {};
        if (levels) {
            C.UseLevels = true;
            C.OddTooth = {};
            for (double& v : C.ToothLevel) v /= P.WindowCount;
        }
    }
}

}  // namespace vx
