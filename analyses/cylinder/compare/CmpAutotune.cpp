/*
 * Fits the ruler's scale to a vacuum sensor signal. RulerAutotuneDR finds the signal's positive
 * sections, checks that they are evenly spaced and gives them angles one cylinder step apart. From
 * neighbouring sections it derives where the scale's ends lie, and it keeps the sections between
 * as a table. When points are asked for, a temporary ruler with this scale decides which sections
 * lie on it, and valleys and peaks near those become reference points. A failed check returns
 * early with Ok false and a message.
 */
#include "analyses/cylinder/compare/CmpAutotune.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "charts/tools/RulerModel.h"

namespace vx {

namespace {

const char* const kHead = "Не удалось выполнить автоподстройку шкалы и границ линейки.\r\n";

void Fail(TCmpAutotuneResult& r, std::string text) {
    r.Ok = false;
    r.Error = std::move(text);
}

// The sections: positive runs longer than R after more than R samples at or below zero,
// higher than half the largest sample and, from the second on, apart from the previous one
// by more than a third of both lengths.
std::vector<TCmpAutotuneSection> FindSections(const TCmpAutotuneInput& in, double ymax,
                                              std::int64_t R) {
    // A run is judged at the first sample at or below zero after it, so one still open at the last
    // sample is not taken.
    std::vector<TCmpAutotuneSection> out;
    const std::size_t m = std::min(in.X.size(), in.Y.size());
    std::size_t start = 0, length = 0;
    double peak = 0;
    std::int64_t nonPositive = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const double y = in.Y[j];
        if (y > 0) {
            if (length == 0) {
                start = j;
                peak = y;
            }
            peak = std::max(peak, y);
            ++length;
            continue;
        }
        if (length > 0) {
            // Because nonPositive must exceed R for the first section too, a run that begins right
            // at the left edge is skipped.
            bool accept =
                static_cast<std::int64_t>(length) > R && nonPositive > R && peak > ymax / 2;
            if (accept && !out.empty()) {
                const TCmpAutotuneSection& prev = out.back();
                const double gap =
                    static_cast<double>(start) - static_cast<double>(prev.Start + prev.Length);
                // Runs of 100 and 140 samples need a gap of more than 0.33 * 240 = 79.2 samples.
                accept = gap > 0.33 * static_cast<double>(prev.Length + length);
            }
            if (accept) {
                TCmpAutotuneSection s;
                s.Peak = peak;
                s.Start = start;
                s.Length = length;
                s.Position = (in.X[start] - in.SigMin) / (in.SigMax - in.SigMin);
                out.push_back(s);
                // Reset only after an accepted section: a rejected short run does not interrupt
                // the count of samples at or below zero.
                nonPositive = 0;
            }
        }
        ++nonPositive;
        length = 0;
    }
    return out;
}

// Backward from the section's start down to lo: the last of the valleys wanted, if all
// were found.
std::optional<std::size_t> FindValley(std::span<const double> y, std::size_t start, std::size_t lo,
                                      double peak, int wanted) {
    // A valley must lie this far below the highest sample passed, and counts once the signal has
    // risen by as much again. For a peak of 10 that is 0.2, which keeps small ripple out.
    const double thr = 0.02 * peak;
    double mx = -std::numeric_limits<double>::infinity();
    double valley = std::numeric_limits<double>::infinity();
    std::size_t at = start;
    bool inValley = false;
    int found = 0;
    std::optional<std::size_t> last;
    // Visits start down to lo, both included; testing before the decrement lets the unsigned index
    // stop correctly at lo = 0.
    for (std::size_t j = start + 1; j-- > lo;) {
        const double v = y[j];
        mx = std::max(mx, v);
        if (v < mx - thr && v < valley) {
            valley = v;
            at = j;
            inValley = true;
        } else if (inValley && v > valley + thr) {
            last = at;
            if (++found == wanted) return last;
            inValley = false;
            valley = std::numeric_limits<double>::infinity();
            // The maximum restarts here, so the next valley needs a fresh fall from this point.
            mx = v;
        }
    }
    return std::nullopt;
}

// Forward from the start to hi: the first rise above the running minimum that falls again
// from a height above 0.66 of the section's peak.
std::optional<std::size_t> FindPeak(std::span<const double> y, std::size_t start, std::size_t hi,
                                    double peak) {
    // hi is included in the search, so it must be a valid index. For a section peak of 10, a
    // candidate must rise 0.8 above the minimum and then fall by more than 0.8.
    const double thr = 0.08 * peak;
    double mn = std::numeric_limits<double>::infinity();
    double cand = -std::numeric_limits<double>::infinity();
    std::size_t at = start;
    bool has = false;
    for (std::size_t j = start; j <= hi; ++j) {
        const double v = y[j];
        mn = std::min(mn, v);
        if (v > mn + thr && v > cand) {
            cand = v;
            at = j;
            has = true;
        } else if (has && v < cand - thr) {
            // A bump no higher than 0.66 of the peak is dropped, and the search starts again from
            // the current sample.
            if (cand > 0.66 * peak) return at;
            has = false;
            cand = -std::numeric_limits<double>::infinity();
            mn = v;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string CmpAutotuneNoSections() {
    return std::string(kHead) +
           "Не найдено характерных участков сигнала датчика разряжения.\r\n"
           "Для автоподстройки линейки по сигналу датчика разряжения\r\n"
           "необходимо наличие на экране как минимум 2-х пересечений\r\n"
           "нулевого уровня нарастающим фронтом сигнала (соответствующих BMT).\r\n"
           "Пожалуйста, расширите границы отображаемого на экране участка сигнала\r\n"
           "или выберете другой участок сигнала.";
}

std::string CmpAutotuneNotPeriodic() {
    return std::string(kHead) +
           "Нарушена периодичность характерных участков сигнала датчика разряжения.\r\n"
           "Возможно, обнаружен ложный или пропущен истинный характерный участок.\r\n"
           "Пожалуйста, убедитесь в исправности датчика разряжения и правильности\r\n"
           "местоположения его подключения к входному коллектору.";
}

TCmpAutotuneResult RulerAutotuneDR(const TCmpAutotuneInput& in) {
    TCmpAutotuneResult r;
    const std::size_t m = std::min(in.X.size(), in.Y.size());
    // A ruler without a signal range or an analysis without cylinders has nothing to tune.
    if (!(in.SigMax != in.SigMin) || !std::isfinite(in.SigMax - in.SigMin) || in.N < 1 ||
        in.N > 12 || !(in.Maximum > in.Minimum)) {
        Fail(r, std::string(kHead) + "Линейка не привязана к участку сигнала.");
        return r;
    }
    // 1: the ruler's cylinders, two positions on from the sync cylinder.
    const int n = in.N;
    const int sync = ((in.SyncIndex % n) + n) % n;
    // For N = 4, SyncIndex 0 and the order 1-3-4-2, this gives 4, 2, 1, 3.
    for (int i = 0; i < n; ++i)
        r.RulerOrder.push_back(in.Order[static_cast<std::size_t>((sync + i + 2) % n)]);
    // 2, 3: the sections.
    double ymax = -std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < m; ++j) ymax = std::max(ymax, in.Y[j]);
    // R scales with the samples per cylinder: 8000 samples and 4 cylinders give 8000 * 0.15 / 2 /
    // 4 = 150. Without samples no section is found and the check below fails.
    const auto R = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(m) * 0.15 / 2 / n));
    r.Sections = FindSections(in, ymax, R);
    std::vector<TCmpAutotuneSection>& s = r.Sections;
    // 4, 5: at least two, evenly spaced.
    if (s.size() < 2) {
        Fail(r, CmpAutotuneNoSections());
        return r;
    }
    const double g = (s.back().Position - s.front().Position) / static_cast<double>(s.size() - 1);
    for (std::size_t h = 1; h < s.size(); ++h) {
        const double d = s[h].Position - s[h - 1].Position;
        // Positions 0.1, 0.3 and 0.7 have a mean gap of 0.3; their gaps 0.2 and 0.4 lie within
        // 0.15 to 0.6 and pass.
        if (d < 0.5 * g || d > 2 * g) {
            Fail(r, CmpAutotuneNotPeriodic());
            return r;
        }
    }
    // 6: one cylinder step between sections.
    const double step = std::nearbyint(720.0 / n);
    // The first section is angle 0. Four cylinders give steps of 180; seven give 103 after
    // rounding.
    for (std::size_t h = 0; h < s.size(); ++h) s[h].Angle = static_cast<double>(h) * step;
    // 7: the ends by the neighbouring sections, the sections inside the scale as the table.
    bool startEqual = false;
    for (std::size_t h = 1; h < s.size(); ++h) {
        const double a0 = s[h - 1].Angle, p0 = s[h - 1].Position, a = s[h].Angle;
        const double v = (s[h].Position - p0) / step;
        if (!r.StartSet) {
            if (a < in.Minimum) continue;
            // Works along the line through two neighbouring sections, also beyond them when
            // Minimum is below 0. With Minimum 90, a step of 180 and positions 0.2 and 0.4, the
            // start is 0.2 + 90 * 0.2 / 180 = 0.3.
            r.StartPosition = p0 + (in.Minimum - a0) * v;
            r.StartSet = true;
            startEqual = a == in.Minimum;
        }
        if (h + 1 < s.size() && a < in.Maximum) {
            if (a > in.Minimum && !(startEqual && a == in.Minimum)) {
                r.TableValues.push_back(a);
                r.TablePositions.push_back(s[h].Position);
            }
            continue;
        }
        // Reached at the first section at or past Maximum, or at the last section, whose line is
        // then extended. If the sections all lie below Minimum, neither end is set.
        r.EndPosition = p0 + (in.Maximum - a0) * v;
        r.EndSet = true;
        break;
    }
    r.Ok = true;
    // The scale is already valid here; sections without usable points do not turn the result into
    // a failure.
    if (!in.Points) return r;
    // 9: reference points around each section, where its start lies on the scale.
    TRulerModel tuned;
    tuned.SetSigRange(in.SigMin, in.SigMax);
    tuned.SetRange(in.Minimum, in.Maximum);
    tuned.SetPositionsRaw(r.StartSet ? r.StartPosition : 0, r.EndSet ? r.EndPosition : 1);
    tuned.AutotuneValues = r.TableValues;
    tuned.AutotunePositions = r.TablePositions;
    if (!r.TableValues.empty()) tuned.SetScale(rsPiecewise);
    const std::span<const double> y = in.Y.first(m);
    // The previous section's smallest sample, where it had one (kNone otherwise).
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t lastMin = kNone;
    for (std::size_t t = 0; t < s.size(); ++t) {
        const std::size_t start = s[t].Start;
        // The backward search stops at the previous section's smallest sample, or at its start if
        // no peak was found there.
        const std::size_t lo = t == 0 ? 0 : (lastMin != kNone ? lastMin : s[t - 1].Start);
        std::size_t hi = 0;
        if (t + 1 < s.size()) {
            hi = s[t + 1].Start;
        } else {
            // The last section has no successor, so the previous distance is repeated: starts at
            // 3000 and 5000 give 7000, limited to the last sample. At least two sections exist
            // here, so s[t - 1] is valid.
            const std::int64_t far =
                2 * static_cast<std::int64_t>(start) - static_cast<std::int64_t>(s[t - 1].Start);
            hi = static_cast<std::size_t>(
                std::clamp<std::int64_t>(far, 0, static_cast<std::int64_t>(m) - 1));
        }
        hi = std::min(hi, m - 1);
        const double value = tuned.SigToValue(in.X[start]);
        // One unit of tolerance at each end. A section outside is still searched, because its
        // smallest sample bounds the next section's valley search.
        const bool place = value >= in.Minimum - 1 && value <= in.Maximum + 1;
        lastMin = kNone;
        // With ValveCount below 3 the first valley back from the start is taken, otherwise the
        // second.
        if (const auto valley =
                FindValley(y, start, std::min(lo, start), s[t].Peak, in.ValveCount < 3 ? 1 : 2);
            valley && place)
            r.Points.push_back({*valley, true, false});
        const auto peak = hi >= start ? FindPeak(y, start, hi, s[t].Peak) : std::nullopt;
        if (!peak) continue;
        std::size_t largest = *peak;
        // The first confirmed peak need not be the highest, so the largest sample is sought up to
        // hi; of equal samples the earliest stays.
        for (std::size_t j = *peak; j <= hi; ++j)
            if (y[j] > y[largest]) largest = j;
        std::size_t smallest = largest;
        for (std::size_t j = largest; j <= hi; ++j)
            if (y[j] < y[smallest]) smallest = j;
        lastMin = smallest;
        if (!place) continue;
        // When both are the same sample, one point carries both flags instead of two points
        // sharing a place.
        if (largest == *peak) {
            r.Points.push_back({*peak, true, true});
        } else {
            r.Points.push_back({*peak, true, false});
            r.Points.push_back({largest, false, true});
        }
        r.Points.push_back({smallest, false, true});
    }
    return r;
}

}  // namespace vx
