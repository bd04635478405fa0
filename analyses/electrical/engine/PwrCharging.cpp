// The charging step: start and end of charging, the charging voltages, the alternator's
// ripple frequency over time (it follows engine speed), the idle, medium-speed and load
// phases from it, their voltages and currents, and the alternator's power circuits.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrSamples.h"
#include "analyses/electrical/engine/PwrWide.h"
#include "analyses/electrical/engine/PwrWindows.h"
#include "core/dsp/FftR2.h"

namespace vx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const char* const kChargingCut =
    "Запись закончилась раньше окончания зарядки - длительность зарядки не определена. Для ее "
    "расчета продолжайте запись не менее 3 секунд после остановки двигателя.";

template <typename V>
double USumRange(const TPwrContext& c, V U, std::int64_t a, std::int64_t b) {  // (a, b]
    double s = 0;
    for (std::int64_t k = std::max<std::int64_t>(a + 1, 0); k <= b && k < c.N; ++k) s += U[k];
    return s;
}

// The current into the battery over [a, b).
template <typename V>
double ChargingCurrent(const TPwrContext& c, V I, std::int64_t a, std::int64_t b) {
    return -(c.Sign * RangeMeanOf(I, a, b) - c.ClampZero);
}

// Step 1. False when no start was found.
template <typename V>
bool FindChargeStart(TPwrContext& c, V I, V U, std::int64_t H) {
    const std::int64_t s0 = c.CrankStart + std::max(H / 5, c.CrankLength - H / 2);
    if (s0 < 0 || s0 + H >= c.N) return false;
    const double voltLevel = std::min(c.U0 + 0.2, 13.0) * static_cast<double>(H);
    const double curLevel = (c.ClampZero - 5.0) * static_cast<double>(H);
    const double sg = c.Sign;
    double su = 0, si = 0;
    for (std::int64_t k = s0; k < s0 + H; ++k) {
        su += U[k];
        si += sg * I[k];
    }
    std::int64_t fallback = 0;
    for (std::int64_t k = s0 + H; k < c.N; ++k) {
        su += U[k] - U[k - H];
        si += sg * (I[k] - I[k - H]);
        if (su > voltLevel) {
            c.ChargeStart = k - H / 2;
            break;
        }
        if (fallback == 0 && si < curLevel) fallback = k - H / 2;
    }
    if (c.ChargeStart == 0) c.ChargeStart = fallback;
    return c.ChargeStart != 0;
}

// The next start, when the record runs on into one: the first 100-ms window after this
// start's cranking and charging start in which the starter current enters a pulse by the
// cranking step's own level, 0.35 of the largest 100-ms mean. The window's first sample, or
// N. A running engine charges the battery, so no window of its charging comes near it.
template <typename V>
std::int64_t FindNextStart(const TPwrContext& c, V I) {
    const std::int64_t W = PwrWindow(c.Rate, 0.1);
    const std::int64_t from = std::max(c.ChargeStart, c.CrankStart + c.CrankLength);
    if (W < 1 || from < 0 || from + W > c.N) return c.N;
    const double level = 0.35 * c.Mean100 * static_cast<double>(W);
    const double sg = c.Sign;
    double s = 0;
    for (std::int64_t k = from; k < from + W; ++k) s += sg * I[k];
    for (std::int64_t k = from + W;; ++k) {  // s: the window [k - W, k)
        if (s > level) return k - W;
        if (k >= c.N) return c.N;
        s += sg * (I[k] - I[k - W]);
    }
}

// Step 2's search: the greatest fall of the 2-s mean, dropped when the mean rises again
// by half of it.
struct TChargeEnd {
    double W, Max, Half;
    std::int64_t End = -1;
    void See(std::int64_t k, double fall, double rise) {
        if (fall > Max) {
            Max = fall;
            Half = fall / 2;
            End = k;
        }
        if (End >= 0 && rise > Half) {
            End = -1;
            Max = Half = 0.3 * W;
        }
    }
};

#if defined(VX_PWR_AVX2)
// Step 2's pass over codes from k (the first of a pair), four samples a round, until
// fewer than two pairs are left before last; returns that k, sums moved on with it. A
// round where no sample can change the search (no fall above the greatest, no rise above
// its half while one is kept) leaves it as it is; any other is seen sample by sample.
__attribute__((target("avx2"))) std::int64_t ChargeEndWide(TCodeView U, std::int64_t W2,
                                                           std::int64_t k, std::int64_t last,
                                                           std::array<double, 2>& sums,
                                                           TChargeEnd& e) {
    __m256d b0 = _mm256_set1_pd(sums[0]), b1 = _mm256_set1_pd(sums[1]);
    for (; k + 2 < last; k += 4) {
        const __m256d x0 = PwrLoad4(U, k);
        const __m256d s0 = PwrSums4(b0, _mm256_sub_pd(x0, PwrLoad4(U, k - W2)));
        const __m256d s1 = PwrSums4(b1, _mm256_sub_pd(PwrLoad4(U, k + W2), x0));
        const __m256d fall = _mm256_sub_pd(s0, s1), rise = _mm256_sub_pd(s1, s0);
        __m256d act = _mm256_cmp_pd(fall, _mm256_set1_pd(e.Max), _CMP_GT_OQ);
        if (e.End >= 0)
            act = _mm256_or_pd(act, _mm256_cmp_pd(rise, _mm256_set1_pd(e.Half), _CMP_GT_OQ));
        if (_mm256_movemask_pd(act) == 0) continue;
        alignas(32) double f[4], r[4];
        _mm256_store_pd(f, fall);
        _mm256_store_pd(r, rise);
        for (int i = 0; i < 4; ++i) e.See(k + i, f[i], r[i]);
    }
    sums = {_mm256_cvtsd_f64(b0), _mm256_cvtsd_f64(b1)};
    return k;
}
#endif

// Step 2: the end, where the 2-s mean falls for good, before n (the next start or N).
template <typename V>
void FindChargeEnd(TPwrContext& c, V U, std::int64_t W2, std::int64_t n) {
    if (c.ChargeStart + 2 * W2 >= n) return;
    const std::int64_t first = c.ChargeStart + W2, last = n - W2 - 1;
    const double W = static_cast<double>(W2);
    TChargeEnd e{W, 0.25 * W, 0.25 * W};
    std::array<double, 2> sums{USumRange(c, U, first - W2, first),
                               USumRange(c, U, first, first + W2)};
    const auto step = [&](std::int64_t k) {
        return std::array<double, 2>{U[k] - U[k - W2], U[k + W2] - U[k]};
    };
    const auto see = [&](std::int64_t k, const std::array<double, 2>& s, auto) {
        e.See(k, s[0] - s[1], s[1] - s[0]);
    };
    if (first <= last) {
        see(first, sums, TPwrLane<0>{});
        std::int64_t k = first + 1;
#if defined(VX_PWR_AVX2)
        if constexpr (std::is_same_v<V, TCodeView>) {
            if (PwrHasAvx2()) k = ChargeEndWide(U, W2, k, last, sums, e);
        }
#endif
        RunWindowsFrom<2>(k, last, sums, step, see);
    }
    if (e.End >= 0) c.ChargeLength = e.End - c.ChargeStart;
}

// Step 4: the ripple frequency every Step samples between f0 and last.
template <typename V>
void TrackRipple(TPwrContext& c, V U, std::int64_t f0, std::int64_t last, std::int64_t step) {
    if (last - f0 <= step || step < 1) return;
    const double r25 = std::nearbyint(c.Rate / 25);
    if (!(r25 >= 4)) return;
    std::int64_t n = std::int64_t{1} << static_cast<int>(std::trunc(std::log2(r25)));
    if (c.Rate / static_cast<double>(n) > 30)
        n *= 2;
    else if (c.Rate / static_cast<double>(n) < 10)
        n /= 2;
    if (n < 8 || n > (std::int64_t{1} << 26)) return;
    const double df = c.Rate / static_cast<double>(n);
    const std::int64_t lo = static_cast<std::int64_t>(std::nearbyint(800 / df)) + 3;
    const std::int64_t hi = static_cast<std::int64_t>(std::nearbyint(8000 / df)) + 3;
    const std::int64_t top = std::min(hi, n / 2 - 1);
    const auto un = static_cast<std::size_t>(n);
    // Only the bins up to top (and the first six the sum starts with) are looked at:
    // their magnitudes alone are taken.
    const auto bins = static_cast<std::size_t>(std::max<std::int64_t>(top + 1, 6));
    std::vector<double> re(un), im(un), m(bins);
    for (std::int64_t s = f0; s < last && s + n <= c.N; s += step) {
        for (std::size_t i = 0; i < un; ++i) re[i] = U[s + static_cast<std::int64_t>(i)];
        std::fill(im.begin(), im.end(), 0.0);
        if (!FFT(static_cast<int>(n), false, re.data(), im.data())) return;
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
        double sum = 0;
        for (int i = 0; i < 6; ++i) sum += m[static_cast<std::size_t>(i)];
        double best = -kInf, closed = -kInf;
        std::int64_t bestBin = 0, closedBin = -1;
        for (std::int64_t j = 6; j <= top; ++j) {
            sum += m[static_cast<std::size_t>(j)] - m[static_cast<std::size_t>(j - 6)];
            if (j < lo) continue;
            if (sum > best) {
                best = sum;
                bestBin = j;
            } else if (sum < best / 2) {
                if (best > closed) {
                    closed = best;
                    closedBin = bestBin;
                }
                best = -kInf;
            }
        }
        if (closedBin >= 0) c.Track.push_back({static_cast<double>(closedBin - 3) * df, s});
    }
}

}  // namespace

// Step 5: outliers of the track replaced.
void CleanPwrTrack(TPwrTrack& t) {
    const auto count = static_cast<std::int64_t>(t.size());
    if (count < 10) return;
    auto f = [&](std::int64_t i) -> double& { return t[static_cast<std::size_t>(i)].first; };
    double avg0 = 0;
    for (std::int64_t i = 0; i < 8; ++i) avg0 += f(i);
    avg0 /= 8;
    // The window holds the 8 points up to j.
    double sum = 0;
    for (std::int64_t i = 1; i <= 8; ++i) sum += f(i);
    for (std::int64_t j = 8; j <= count - 2; ++j) {
        if (j > 8) sum += f(j) - f(j - 8);
        double m = sum / 8;
        if (f(j) < avg0 && f(j) < m - 500) {
            sum += f(j - 1) - f(j);
            f(j) = f(j - 1);
            m = sum / 8;
        }
        const double low = std::max(0.8 * m, 800.0), high = std::min(1.2 * m, 8000.0);
        const double x = f(j - 4);
        if (x < low || x > high) {
            const double prev = f(j - 5);
            const double with = prev >= low && prev <= high ? prev : m;
            sum += with - x;
            f(j - 4) = with;
        }
    }
}

TPwrPhases FindPwrPhases(const TPwrTrack& t, std::uint8_t fuel) {
    TPwrPhases p;
    const auto points = static_cast<std::int64_t>(t.size());
    if (points <= 10) return p;
    auto freq = [&](std::int64_t i) { return t[static_cast<std::size_t>(i)].first; };
    for (std::int64_t i = 0; i < 10; ++i) p.FIdle += freq(i);
    p.FIdle /= 10;
    const double idleLevel = 1.25 * p.FIdle;
    const double workLevel = (fuel == 1 ? 1.5 : 2.0) * p.FIdle;
    // The first run of idle points; an end still at 0 counts as no run yet.
    std::int64_t start = 0, end = 0;
    for (std::int64_t i = 0; i < points; ++i) {
        if (freq(i) > idleLevel) continue;
        if (end == 0)
            start = end = i;
        else if (i == end + 1)
            end = i;
    }
    if (end > 0 || freq(0) <= idleLevel) p.Idle = {start, end + 1};
    for (std::int64_t i = 0; i < points;) {
        if (freq(i) < workLevel) {
            ++i;
            continue;
        }
        std::int64_t j = i;
        while (j < points && freq(j) >= workLevel) ++j;
        if (j - i > p.Work.Length()) p.Work = {i, j};
        i = j;
    }
    if (p.Work.End > 0 && p.Work.Length() > 0) {
        double sum = 0;
        for (std::int64_t i = p.Work.First; i < p.Work.End; ++i) sum += freq(i);
        p.FWork = sum / static_cast<double>(p.Work.Length());
    }
    return p;
}

namespace {

template <typename V>
double QuietestOf(const TPwrContext& c, V x, std::int64_t& first, std::int64_t& end,
                  std::int64_t length) {
    double bestMean = 0, bestDev = kInf;
    std::int64_t bestFirst = -1;
    if (length >= 1)
        for (std::int64_t b = std::max<std::int64_t>(first, 0); b < end && b + length <= c.N;
             b += length) {
            const double m = RangeMeanOf(x, b, b + length);
            double d0 = 0, d1 = 0;
            std::int64_t k = b;
            for (; k + 1 < b + length; k += 2) {
                d0 += std::abs(x[k] - m);
                d1 += std::abs(x[k + 1] - m);
            }
            if (k < b + length) d0 += std::abs(x[k] - m);
            const double dev = d0 + d1;
            if (dev < bestDev) {
                bestDev = dev;
                bestMean = m;
                bestFirst = b;
            }
        }
    if (bestFirst < 0) {
        first = end = 0;
        return 0;
    }
    first = bestFirst;
    end = bestFirst + length;
    return bestMean;
}

template <typename V>
void Charging(TPwrContext& c, V I, V U) {
    const std::int64_t W50 = PwrWindow(c.Rate, 0.05), H = PwrWindow(c.Rate, 0.5),
                       W2 = PwrWindow(c.Rate, 2.0), block = PwrWindow(c.Rate, 0.1);
    const std::int64_t s1 = PwrWindow(c.Rate, 1.0), s2 = PwrWindow(c.Rate, 2.0),
                       s3 = PwrWindow(c.Rate, 3.0);
    if (H < 1 || W50 < 1 || !FindChargeStart(c, I, U, H)) return;
    AddPwrMark(c, "Cs", c.ChargeStart);
    // A record that runs on into the next start: its rest, cranking and charging are not
    // this start's, and the recovery of the voltage there would undo this charging's end.
    c.NextStart = FindNextStart(c, I);
    FindChargeEnd(c, U, W2, c.NextStart);
    if (c.ChargeLength > 0)
        AddPwrMark(c, "Ce", c.ChargeStart + c.ChargeLength);
    else if (c.NextStart >= c.N)
        // The engine still ran, or had stopped less than the end search's 2 s before the
        // record ended: what was recorded is rated, and the line says why no time is given.
        AddPwrMessage(c, kChargingCut, false);

    // Step 3: the charging voltage.
    const std::int64_t endC = c.ChargeLength > 0 ? c.ChargeStart + c.ChargeLength : c.NextStart;
    bool isShort = true;
    if (endC - c.ChargeStart > W2 + W50) {
        isShort = false;
        const std::int64_t first = c.ChargeStart + W2 / 2 + W50, last = endC - W2 / 2;
        double total = 0;
        std::array<double, 2> best{-kInf, -kInf};  // per lane
        const double W = static_cast<double>(W50);
        // Sums of window sums, divided by the window once at the end.
        RunWindowsLanes<1>(
            first, last, {USumRange(c, U, first - W50, first)},
            [&](std::int64_t k) { return std::array<double, 1>{U[k] - U[k - W50]}; },
            [&](std::int64_t, const std::array<double, 1>& s, auto lane) {
                total += s[0];
                double& b = std::get<decltype(lane)::value>(best);
                b = std::max(b, s[0]);
            });
        c.ChargeUMax = std::max(best[0], best[1]) / W;
        c.ChargeUAvg = total / W / static_cast<double>(endC - c.ChargeStart - W2 - W50 + 1);
    }

    // Steps 4 to 6: the ripple track and the phases.
    TrackRipple(c, U, c.ChargeStart + s3, endC - s2, PwrWindow(c.Rate, 0.2));
    CleanPwrTrack(c.Track);
    auto place = [&](std::int64_t i) { return c.Track[static_cast<std::size_t>(i)].second; };
    const TPwrPhases phases = FindPwrPhases(c.Track, c.Fuel);
    const TPwrSpan idle = phases.Idle, work = phases.Work;
    c.FIdle = phases.FIdle;
    c.FWork = phases.FWork;
    if (idle.Length() > 0) {
        AddPwrMark(c, "IA", place(idle.First));
        AddPwrMark(c, "IB", place(idle.End - 1));
    }
    if (work.Length() > 0) {
        AddPwrMark(c, "WA", place(work.First));
        AddPwrMark(c, "WB", place(work.End - 1));
    }

    // Step 7: load switch-ons at medium speed, steps down of the 50-ms mean voltage.
    const bool runUp = work.Length() > 25;
    std::int64_t ls = 0, le = 0;
    if (runUp) {
        ls = place(work.First) + s3;
        le = place(work.End - 1) - s1;
        const double stepLevel = -0.05 * static_cast<double>(W50);
        const std::int64_t gap = block;
        const std::int64_t first = std::max(ls + W50, W50),
                           last = std::min(le - W50 - 1, c.N - W50 - 1);
        if (first <= last) {
            double riseMax = -kInf, minStep = stepLevel, riseBefore = 0, afterMax = 0;
            std::int64_t risePos = first, minPos = 0, countdown = 0;
            RunWindows<2>(
                first, last,
                {USumRange(c, U, first - W50, first), USumRange(c, U, first, first + W50)},
                [&](std::int64_t k) {
                    return std::array<double, 2>{U[k] - U[k - W50], U[k + W50] - U[k]};
                },
                // Inlined: called for every sample, with the state in registers.
                [&](std::int64_t k, const std::array<double, 2>& s) __attribute__((always_inline)) {
                    const double d = s[1] - s[0];
                    if (d < minStep) {
                        minStep = d;
                        minPos = k;
                        riseBefore = riseMax;
                        afterMax = d;
                        countdown = gap;
                    } else if (countdown > 0) {
                        if (--countdown > 0) {
                            afterMax = std::max(afterMax, d);
                        } else {
                            if (-minStep > 3 * riseBefore &&
                                3 * afterMax >
                                    std::min(-minStep, 0.25 * static_cast<double>(W50))) {
                                std::string name(1, 'L');
                                name += std::to_string(c.Loads.size());
                                AddPwrMark(c, name, minPos);
                                c.Loads.push_back({minStep / static_cast<double>(W50), minPos});
                            }
                            minStep = stepLevel;
                        }
                    }
                    if (d > riseMax || k - risePos >= gap) {
                        riseMax = d;
                        risePos = k;
                    }
                });
        }
    }

    // Step 8: the quietest blocks of each phase.
    const bool loads = !c.Loads.empty();
    bool noRunUp = false;
    if (loads) {
        c.WorkFirst = c.Loads.front().second - s3;
        c.WorkEnd = c.Loads.front().second - s1;
        c.UWork = QuietestOf(c, U, c.WorkFirst, c.WorkEnd, block);
        c.LoadFirst = c.Loads.back().second + s1;
        c.LoadEnd = c.Loads.back().second + s2;
        c.ULoad = QuietestOf(c, U, c.LoadFirst, c.LoadEnd, block);
    } else if (runUp) {
        c.WorkFirst = ls;
        c.WorkEnd = le;
        c.UWork = QuietestOf(c, U, c.WorkFirst, c.WorkEnd, block);
    } else {
        noRunUp = true;
    }
    const bool idleShort = idle.Length() <= 25;
    if (!idleShort) {
        c.IdleFirst = place(idle.First) + s2;
        c.IdleEnd = place(idle.End - 1) - s2;
        c.UIdle = QuietestOf(c, U, c.IdleFirst, c.IdleEnd, block);
    }

    // Step 9.
    if (isShort) {
        AddPwrMessage(c,
                      "Слишком малая длительность зарядки - не возможно рассчитать все параметры "
                      "генератора.",
                      false);
    } else {
        if (idleShort)
            AddPwrMessage(c, "Слишком малая длительность работы двигателя на холостом ходу.",
                          false);
        if (noRunUp)
            AddPwrMessage(c,
                          "Не обнаружено плавного разгона двигателя до средних оборотов (2500 - "
                          "3000 об/мин) и их удержания в течение 5-10 сек.",
                          false);
        else if (!loads)
            AddPwrMessage(c,
                          "Не обнаружено включение потребителей электроэнергии (обогреватель "
                          "заднего стекла, вентилятор обогревателя, фары) на средних оборотах "
                          "двигателя (2500 - 3000 об/мин).",
                          false);
    }

    // Step 10: the currents and the alternator's circuits.
    c.DropPhase = 0;
    std::int64_t bFirst = 0, bEnd = 0;
    double current = 0, voltage = 0;
    if (loads && c.LoadEnd > c.LoadFirst) {
        c.ILoad = ChargingCurrent(c, I, c.LoadFirst, c.LoadEnd);
        c.DropPhase = 2;
        bFirst = c.LoadFirst;
        bEnd = c.LoadEnd;
        current = c.ILoad;
        voltage = c.ULoad;
    }
    if (c.WorkEnd > c.WorkFirst) {
        c.IWork = ChargingCurrent(c, I, c.WorkFirst, c.WorkEnd);
        if (c.DropPhase == 0) {
            c.DropPhase = 1;
            bFirst = c.WorkFirst;
            bEnd = c.WorkEnd;
            current = c.IWork;
            voltage = c.UWork;
        }
    }
    if (c.DropPhase == 0) {
        if (idleShort || c.IdleEnd <= c.IdleFirst) return;
        bFirst = c.IdleFirst;
        bEnd = c.IdleEnd;
        current = ChargingCurrent(c, I, bFirst, bEnd);
        voltage = c.UIdle;
    }
    auto terminal = [&](int ch) { return ch == c.ChI || ch == c.ChU ? -1 : ch; };
    const TPwrPair t =
        UnpackPwrPair(c, bFirst, bEnd, terminal(c.ChAltMinus), terminal(c.ChAltPlus));
    if (t.HasMinus) {
        c.DropMinusAlt =
            std::max(0.0, -RangeMean(t.Minus.Values, bFirst - t.Minus.First, bEnd - t.Minus.First));
        if (current > 1.0) c.RMinusAlt = c.DropMinusAlt / current;
    }
    if (t.HasPlus) {
        c.DropPlusAlt = std::max(
            0.0, RangeMean(t.Plus.Values, bFirst - t.Plus.First, bEnd - t.Plus.First) - voltage);
        if (current > 1.0) c.RPlusAlt = c.DropPlusAlt / current;
    }
}

}  // namespace

double QuietestBlockMean(const TPwrContext& c, std::int64_t& first, std::int64_t& end,
                         std::int64_t length) {
    return WithPwrSamples(c, [&](auto, auto U) { return QuietestOf(c, U, first, end, length); });
}

void CalcCharging(TPwrContext& c) {
    WithPwrSamples(c, [&](auto I, auto U) { Charging(c, I, U); });
}

}  // namespace vx
