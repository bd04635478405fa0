/*
 * Builds the ring-gear view of an analysis: crank-sensor signal pictures of one revolution around
 * a TDC, and per-tooth tables of position, amplitude and pitch deviation. The engine overload of
 * BuildGearTables gathers its input from the crank chain and hands it to the other overload, which
 * cuts the idle picture, then the picture of the fastest revolution, then walks the idle picture
 * tooth by tooth. Each result is built only while it is still empty, so the calls can be repeated
 * as passes bring more signal, and Clear must come before a new analysis. The last functions turn
 * a picture into a checked byte record and back.
 */
#include "analyses/efficacy/engine/CyfGear.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analyses/efficacy/engine/CyfEngine.h"
#include "platform/ByteRecord.h"
#include "platform/Files.h"

namespace vx {

namespace {

// The remainder of a negative number is negative in C++, so it is lifted by n: Wrap(-1, 58) gives
// 57. The tooth walk relies on this when it steps back past tooth 0.
std::int32_t Wrap(std::int64_t i, std::int32_t n) {
    const std::int64_t m = i % n;
    return static_cast<std::int32_t>(m < 0 ? m + n : m);
}

// Position of an angle, rounded and held inside 0 .. limit - 1; -1 when not a number.
std::int64_t PosOf(const TToothTables<double>& t, double angle, std::int64_t limit) {
    const double p = std::nearbyint(AngleToPos(t, angle));
    // Checked before the cast, since converting a non-finite double to an integer is undefined,
    // and a limit of 0 would give clamp reversed bounds.
    if (!std::isfinite(p) || limit <= 0) return -1;
    return static_cast<std::int64_t>(std::clamp(p, 0.0, static_cast<double>(limit - 1)));
}

// Brings an angle into -180 .. 180 with 180 itself excluded: 350 becomes -10, -200 becomes 160,
// and 180 becomes -180.
double WrapAngle(double a) {
    a = std::fmod(a, 360.0);
    if (a < -180) a += 360;
    if (a >= 180) a -= 360;
    return a;
}

}  // namespace

// Emptying the series and Teeth is what lets BuildGearTables fill them again. LeftMin and LeftMax,
// the axis range the amplitudes are scaled to, are kept.
void TCyfGear::Clear() {
    Idle.Clear();
    Max.Clear();
    Amp.Clear();
    Dev.Clear();
    Teeth.clear();
    AmpScale = {};
    MarkLevel = 0;
    Analogue = false;
    Calibrated = false;
}

// Degrees per picture point for a window of 2q degrees, or 0 to keep the raw samples when there is
// no more than one per degree or six per tooth. With 60 teeth and q = 186, more than 5580 samples
// give 0.2, more than 2232 give 0.5, and more than 372 give 1.
double CpsPictureStep(std::int64_t samples, double q, std::int32_t teeth) {
    const auto S = static_cast<double>(samples);
    if (teeth <= 0 || !(S > 2 * q) || !(S / teeth > 6)) return 0;
    if (S > 30 * q) return 0.2;
    if (S > 12 * q) return 0.5;
    return 1;
}

bool BuildCpsPicture(TCyfSeries& out, const TToothTables<double>& t, double c, double q,
                     std::int64_t limit, std::int32_t teeth, const TCpsReader& read, bool invert) {
    // Cleared first, so a failed read leaves an empty picture and a later call tries again.
    out.Clear();
    const std::int64_t a = PosOf(t, c - q, limit), b = PosOf(t, c + q, limit);
    if (a < 0 || b < a || !read) return false;
    std::vector<double> v;
    // Position b belongs to the picture, while the reader's end is exclusive, hence b + 1. The
    // reader may return fewer samples; what follows goes by the size it gave.
    if (!read(a, b + 1, v) || v.empty()) return false;
    if (invert)
        for (double& x : v) x = -x;
    const auto S = static_cast<std::int64_t>(v.size());
    const double step = CpsPictureStep(S, q, teeth);
    if (step > 0) {
        // For q = 186 and a step of 0.2 this makes 1860 points, the first centred at -185.9
        // degrees from c.
        const auto points = static_cast<std::int64_t>(std::nearbyint(2 * q / step));
        out.X.reserve(static_cast<std::size_t>(points));
        out.Y.reserve(static_cast<std::size_t>(points));
        // Boundaries relative to the first sample, held inside the unpacked range.
        const auto bound = [&](double angle) {
            const double p = std::nearbyint(AngleToPos(t, angle));
            if (!std::isfinite(p)) return std::int64_t{0};
            return static_cast<std::int64_t>(
                       std::clamp(p, static_cast<double>(a), static_cast<double>(a + S - 1))) -
                   a;
        };
        // Each point is the mean of samples prev .. cur - 1, and cur becomes the next start, so
        // neighbouring points share no sample.
        std::int64_t prev = 0;
        for (std::int64_t k = 0; k < points; ++k) {
            const std::int64_t cur = bound(c - q + static_cast<double>(k + 1) * step);
            double y;
            // An interval can hold no sample where the crank turns fast or the unpacked range has
            // ended. The sample at prev then stands in, which also avoids a division by zero.
            if (cur <= prev) {
                y = v[static_cast<std::size_t>(prev)];
            } else {
                double sum = 0;
                for (std::int64_t i = prev; i < cur; ++i) sum += v[static_cast<std::size_t>(i)];
                y = sum / static_cast<double>(cur - prev);
            }
            out.X.push_back(-q + step / 2 + static_cast<double>(k) * step);
            out.Y.push_back(y);
            prev = cur;
        }
    } else {
        out.X.reserve(v.size());
        out.Y = v;
        for (std::int64_t i = 0; i < S; ++i)
            out.X.push_back(PosToAngle(t, static_cast<double>(a + i)) - c);
    }
    return !out.X.empty();
}

// Finds the mean tooth amplitude and a rounded axis that maps amplitudes onto leftMin .. leftMax.
// atGap runs parallel to amps; a missing entry counts as not at a gap.
TCyfAmpScale CyfAmpScale(std::span<const double> amps, std::span<const std::uint8_t> atGap,
                         double leftMin, double leftMax) {
    TCyfAmpScale s;
    const std::size_t n = amps.size();
    if (n == 0) return s;
    std::vector<std::uint8_t> kept(n, 1);
    std::size_t count = n;
    double sum = 0, largest = amps[0];
    for (const double a : amps) {
        sum += a;
        largest = std::max(largest, a);
    }
    double mean = sum / static_cast<double>(n);
    // Gap teeth far off the mean leave it one at a time.
    for (bool dropped = true; dropped && count > 1;) {
        // The search restarts after each drop because the mean has moved. For 10, 10, 10, 20 with
        // the last at a gap, the mean is 12.5 and 20 exceeds 15, so it goes and the mean becomes
        // 10. Teeth away from a gap are always kept, and so is the last one left.
        dropped = false;
        for (std::size_t i = 0; i < n && count > 1; ++i) {
            if (!kept[i] || i >= atGap.size() || !atGap[i]) continue;
            if (amps[i] >= 0.8 * mean && amps[i] <= 1.2 * mean) continue;
            kept[i] = 0;
            --count;
            sum -= amps[i];
            mean = sum / static_cast<double>(count);
            dropped = true;
            break;
        }
    }
    double largestKept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (kept[i]) largestKept = std::max(largestKept, amps[i]);
    s.Mean = mean;
    s.LargestKept = largestKept;
    // A dominant tooth must not flatten the others: when the largest is over 1.2 times the mean,
    // the axis follows the largest kept tooth instead.
    const double A = largest > 1.2 * mean ? 1.2 * largestKept : largest;
    // Without a positive finite height no axis can be made; only Mean and LargestKept are set by
    // then.
    if (!(A > 0) || !std::isfinite(A)) return s;
    // The power of ten at or below A. trunc rounds towards zero, so below 1 it can land too high:
    // A = 0.35 gives 1, which the next line lowers to 0.1.
    double d = std::pow(10.0, std::trunc(std::log10(A)));
    if (d > A) d /= 10;
    const double r = A / d;
    // The top is rounded up to a whole step: A = 37 gives a top of 40 in steps of 10, A = 13 gives
    // 14 in steps of 2.
    if (r > 2.5) {
        s.Top = std::ceil(r) * d;
        s.Step = d;
    } else {
        s.Top = std::ceil(5 * r) / 5 * d;
        s.Step = 0.2 * d;
    }
    while (1.2 * largestKept > s.Top) s.Top += s.Step;
    s.Scale = (leftMax - leftMin) / s.Top;
    s.Origin = leftMin;
    s.Levels = {s.Origin + s.Scale * mean, s.Origin + s.Scale * 0.9 * mean,
                s.Origin + s.Scale * 1.1 * mean};
    return s;
}

namespace {

// The tooth tables from the idle picture.
class TToothWalk {
public:
    TToothWalk(TCyfGear& g, const TCyfGearInput& in) : g_(g), in_(in), T_(in.Teeth) {
        // The nominal pitch counts the missing teeth too: 58 teeth on 60 positions give 6 degrees.
        p_ = 360.0 / std::max(in.Positions, in.Teeth);
    }

    // Needs a non-empty idle picture and tables that span one revolution. From here on idx is the
    // tooth, which may leave 0 .. T_ - 1 and is wrapped on use, a is its angle from the TDC, and
    // count is its number from the gap before wrapping.
    void Run() {
        const TCyfSeries& pic = g_.Idle;
        const std::span<const double> A = in_.Tables.A;
        // a. The starting tooth and its angle relative to the TDC.
        std::int64_t idx = 0;
        double a = 0;
        if (in_.TdcFromPattern) {
            idx = Wrap(in_.TdcTooth, T_);
        } else {
            // Takes the tooth nearest the TDC on either side and keeps its signed offset as the
            // start angle; with a TDC tooth given by the pattern the offset is 0.
            double best = kCyfInf;
            for (std::int32_t i = 0; i < T_; ++i) {
                const double rel = WrapAngle(A[static_cast<std::size_t>(i)] - in_.Tdc1);
                if (std::fabs(rel) < std::fabs(best)) {
                    best = rel;
                    idx = i;
                }
            }
            a = best;
        }
        // The count from the gap: teeth back to the nearest interval of more than one pitch.
        std::int64_t count = 0;
        bool known = false;
        for (std::int32_t m = 0; m < T_ && !known; ++m)
            if (PitchCount(idx - m - 1) > 1) {
                // The tooth right after the gap gets 1. With 58 teeth and the gap in interval 57,
                // tooth 3 finds it at m = 3 and gets 4.
                count = m + 1;
                known = true;
            }
        // b. Back to the picture's start.
        while (a - Pitch(idx - 1) - 0.33 * p_ > pic.X.front()) {
            // The previous tooth is taken only if it lies more than a third of a pitch inside the
            // picture. All three values step together; count may fall to 0 or below, which Number
            // wraps.
            a -= Pitch(idx - 1);
            --idx;
            --count;
        }
        known_ = known;
        if (in_.Analogue)
            Analogue(idx, a, count);
        else
            Digital(idx, a, count);
    }

private:
    // Nominal pitches in the interval from tooth i to the next one, 1 where none is given.
    std::int32_t PitchCount(std::int64_t i) const {
        const auto k = static_cast<std::size_t>(Wrap(i, T_));
        return k < in_.PitchCount.size() ? in_.PitchCount[k] : 1;
    }
    // Interval k ends at A[k + 1], so the tables need one entry more than there are teeth.
    double Pitch(std::int64_t i) const {
        const auto k = static_cast<std::size_t>(Wrap(i, T_));
        return in_.Tables.A[k + 1] - in_.Tables.A[k];
    }
    // Maps the running count to 1 .. T_: with 58 teeth, 0 becomes 58 and 59 becomes 1.
    std::int32_t Number(std::int64_t count) const { return Wrap(count - 1, T_) + 1; }
    // Percent by which the interval after tooth i differs from its nominal length: 18.36 degrees
    // over three pitches of 6 gives 2.
    double Deviation(std::int64_t i) const {
        const int k = PitchCount(i);
        double g = Pitch(i);
        if (g < 0) g += 360;
        double d = (g / (k * p_) - 1) * 100;
        // A gap may be half a pitch shorter and an interval beside it half a pitch longer. The
        // reading with the smaller deviation wins: 15 degrees at k = 3 is -16.7 % as three pitches
        // but 0 % as two and a half. With no candidate, the NaN comparison fails and d stays.
        if (in_.HalfPitches) {
            double cand = kCyfNaN;
            if (k > 1)
                cand = (g / ((k - 0.5) * p_) - 1) * 100;
            else if (PitchCount(i - 1) > 1 || PitchCount(i + 1) > 1)
                cand = (g / ((k + 0.5) * p_) - 1) * 100;
            if (std::fabs(cand) < std::fabs(d)) d = cand;
        }
        return d;
    }
    void Add(std::int64_t idx, double a, std::int64_t& count, bool& first, double start, double end,
             double amp) {
        // Without a gap the count starts at the picture's first tooth.
        if (first && !known_) count = a >= -180 ? 1 : 0;
        first = false;
        TCyfGearTooth t;
        t.No = Number(count);
        t.Start = start;
        t.End = end;
        t.Centre = a;
        t.Amp = amp;
        t.Dev = Deviation(idx);
        g_.Teeth.push_back(t);
        // One flag per entry of Teeth, in the same order, set when the interval on either side is
        // a gap; CyfAmpScale takes them as atGap.
        gap_.push_back(PitchCount(idx) > 1 || PitchCount(idx - 1) > 1 ? 1 : 0);
        ++count;
    }

    void Analogue(std::int64_t idx, double a, std::int64_t count) {
        const TCyfSeries& pic = g_.Idle;
        const std::size_t n = pic.Count();
        bool first = true;
        std::size_t i = 0;
        while (static_cast<std::int32_t>(g_.Teeth.size()) < T_) {
            // The window runs from half a pitch after the previous tooth to half a pitch before
            // the next, so beside a gap it reaches into the gap. With a pitch of 6 and an
            // 18-degree gap before the tooth, it starts at a - 15.
            const double from = a - (Pitch(idx - 1) - 0.5 * p_);
            const double to = a + (Pitch(idx) - 0.5 * p_);
            // The first point of the window.
            i = static_cast<std::size_t>(std::lower_bound(pic.X.begin(), pic.X.end(), from) -
                                         pic.X.begin());
            double hi = -kCyfInf, lo = kCyfInf, hiAt = a, loAt = a;
            bool done = false;
            for (; i < n; ++i) {
                const double x = pic.X[i], y = pic.Y[i];
                // Past half a pitch the first point above the minimum ends the tooth, so later
                // swings inside a gap are not taken for its low point.
                if (x >= to || (x > a + 0.5 * p_ && y > lo)) {
                    done = true;
                    break;
                }
                // The tooth's angle lies on the falling flank: the peak is sought up to a, the
                // trough after it.
                if (x <= a) {
                    if (y > hi) hi = y, hiAt = x;
                } else if (y < lo) {
                    lo = y, loAt = x;
                }
            }
            // The picture ended inside this tooth's window, so its extremes are not certain and
            // the walk stops without it.
            if (!done) break;
            Add(idx, a, count, first, hiAt, loAt,
                std::isfinite(hi) && std::isfinite(lo) ? hi - lo : kCyfNaN);
            a += Pitch(idx);
            ++idx;
        }
    }

    void Digital(std::int64_t idx, double a, std::int64_t count) {
        const double last = g_.Idle.X.back();
        bool first = true;
        while (a < last && static_cast<std::int32_t>(g_.Teeth.size()) < T_) {
            // A digital signal has no amplitude, so the mark is a fixed half pitch wide around the
            // tooth: 1.5 degrees each side for a pitch of 6.
            Add(idx, a, count, first, a - 0.25 * p_, a + 0.25 * p_, kCyfNaN);
            a += Pitch(idx);
            ++idx;
        }
    }

public:
    std::vector<std::uint8_t> gap_;

private:
    TCyfGear& g_;
    const TCyfGearInput& in_;
    std::int32_t T_;
    double p_ = 0;
    bool known_ = false;
};

void ToothTables(TCyfGear& g, const TCyfGearInput& in) {
    g.Teeth.clear();
    g.Analogue = in.Analogue;
    TToothWalk walk(g, in);
    walk.Run();
    if (g.Teeth.empty()) return;
    g.Calibrated = in.Calibrated;
    if (in.Calibrated) {
        for (const TCyfGearTooth& t : g.Teeth) {
            // Tooth centres are relative to the TDC in the middle of the picture; adding 180 puts
            // the TDC at 180 on the chart.
            g.Dev.X.push_back(t.Centre + 180);
            g.Dev.Y.push_back(t.Dev);
        }
    }
    if (!in.Analogue) return;
    g.MarkLevel = in.Inverted ? in.Mean : -in.Mean;
    std::vector<double> amps;
    for (const TCyfGearTooth& t : g.Teeth) amps.push_back(t.Amp);
    g.AmpScale = CyfAmpScale(amps, walk.gap_, g.LeftMin, g.LeftMax);
    for (const TCyfGearTooth& t : g.Teeth) {
        g.Amp.X.push_back(t.Centre + 180);
        g.Amp.Y.push_back(t.Amp * g.AmpScale.Scale + g.AmpScale.Origin);
    }
}

}  // namespace

void BuildGearTables(TCyfGear& g, const TCyfGearInput& in) {
    const TToothTables<double>& t = in.Tables;
    if (!t.Usable() || in.Teeth <= 0 || t.Teeth() != in.Teeth || !std::isfinite(in.Tdc1)) return;
    // Half a revolution and one mean pitch on each side of the TDC, 186 degrees for 60 teeth, so
    // that the teeth at the edges of the revolution are covered.
    const double q = 360.0 / in.Teeth + 180;
    const double last = t.P[static_cast<std::size_t>(t.Count - 1)];
    // 1. The idle picture.
    if (g.Idle.Count() == 0) {
        // A late start moves the picture on by six revolutions. Whole turns are then added until
        // the window starts at angle 0 or later: a TDC at 120 with q = 186 moves to 480.
        double c = in.Tdc1 + (in.LateStart ? 2160 : 0);
        while (c < q) c += 360;
        // Until the tooth tables reach past the window the picture stays empty, and the next call
        // tries again.
        if (AngleToPos(t, c + q) < last)
            BuildCpsPicture(g.Idle, t, c, q, in.Limit, in.Teeth, in.Read, in.Inverted);
    }
    // 2. The fastest revolution.
    if (in.FinalPass && g.Max.Count() == 0) {
        // The TDC nearest the fastest position: for 1000 degrees and Tdc1 = 120, 880 / 360 rounds
        // to 2 and c is 840. A built picture is not replaced, so this waits for the final pass.
        double c = in.Tdc1 +
                   360 * std::nearbyint(
                             (PosToAngle(t, static_cast<double>(in.FastestPos)) - in.Tdc1) / 360);
        // Steps back by whole turns until the window ends within the tables; the bound on k keeps
        // the loop finite.
        for (int k = 0; k < 1000000 && std::isfinite(c) && AngleToPos(t, c + q) > last; ++k)
            c -= 360;
        if (std::isfinite(c) && c > q)
            BuildCpsPicture(g.Max, t, c, q, in.Limit, in.Teeth, in.Read, in.Inverted);
    }
    // 3. The tooth tables.
    if (g.Idle.Count() > 0 && g.Teeth.empty() &&
        std::fabs(t.A[static_cast<std::size_t>(in.Teeth)] - t.A[0] - 360) <= 0.001)
        ToothTables(g, in);
}

// Does nothing outside an analysis, when there is no crank chain.
void BuildGearTables(TCyfGear& g, TCyfEngine& e) {
    const CrankAnalysis* crank = e.Crank();
    if (!crank) return;
    const TSeekCpsPrm& C = crank->Cps();
    const TMarkCpsPrm& M = crank->Mark();
    const TCyfPassData d = e.PassData(e.FinalPassDone);
    TCyfGearInput in;
    in.Tables = d.Tables;
    in.Teeth = C.TeethPerRev;
    in.Positions = M.GearPositions;
    in.PitchCount = M.PitchCount;
    in.HalfPitches = M.HalfPitches;
    in.Calibrated = M.Calibrated;
    in.TdcFromPattern = M.TdcFromPattern;
    in.TdcTooth = M.TdcTooth;
    const int n = std::clamp<int>(e.Prm.Panel.Cylinders, 1, kCyfMaxCylinders);
    const int tp = std::clamp<int>(e.Prm.Panel.TriggerPos, 0, n - 1);
    // Angle of the first cylinder's TDC from the trigger position in the firing order: four
    // cylinders and position 1 give RefAngle + 540. The remainder makes position 0 add 0 rather
    // than 720.
    in.Tdc1 = e.Prm.RefAngle + ((n - tp) % n) * 720.0 / n;
    in.LateStart = C.LateStart;
    in.Analogue = C.Mode == 1;
    in.Inverted = C.Mode == 1 && C.Polarity == 2;
    in.Mean = C.Mean;
    in.FastestPos = e.Prm.Res.RpmMaxPos;
    in.Limit = e.AnalysedSamples();
    in.FinalPass = d.FinalPass;
    in.Read = [&e](std::int64_t first, std::int64_t end, std::vector<double>& out) {
        return e.ReadCps(first, end, out);
    };
    BuildGearTables(g, in);
}

// Layout: the magic, a four-byte count, then all X and all Y as eight-byte doubles. Three points
// take 48 bytes after the head; surplus values of the longer array are left out.
std::string EncodeCps(const TCyfSeries& s) {
    const std::size_t n = std::min(s.X.size(), s.Y.size());
    std::string out(kCpsMagic.size() + 4 + 16 * n, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    std::memcpy(p, kCpsMagic.data(), kCpsMagic.size());
    p += kCpsMagic.size();
    StoreU32(p, static_cast<std::uint32_t>(n));
    p += 4;
    for (std::size_t i = 0; i < n; ++i, p += 8) StoreF64(p, s.X[i]);
    for (std::size_t i = 0; i < n; ++i, p += 8) StoreF64(p, s.Y[i]);
    return out;
}

bool DecodeCps(std::string_view bytes, TCyfSeries& out) {
    const std::size_t head = kCpsMagic.size() + 4;
    if (bytes.size() < head || bytes.substr(0, kCpsMagic.size()) != kCpsMagic) return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + kCpsMagic.size();
    const auto n = static_cast<std::int32_t>(LoadU32(p));
    // The count is outside input: the bytes must be there before anything is allocated.
    if (n < 1 || (bytes.size() - head) / 16 < static_cast<std::size_t>(n)) return false;
    const auto N = static_cast<std::size_t>(n);
    TCyfSeries s;
    s.X.resize(N);
    s.Y.resize(N);
    p += 4;
    for (std::size_t i = 0; i < N; ++i, p += 8) s.X[i] = LoadF64(p);
    for (std::size_t i = 0; i < N; ++i, p += 8) s.Y[i] = LoadF64(p);
    // The picture chart scales its axes to the points: a value it cannot label is damage.
    const auto shown = [](double v) { return std::fabs(v) <= kCpsValueLimit; };
    if (!std::all_of(s.X.begin(), s.X.end(), shown) || !std::all_of(s.Y.begin(), s.Y.end(), shown))
        return false;
    // out changes only here, so a refused record leaves the caller's series as it was.
    out = std::move(s);
    return true;
}

bool SaveCpsFile(const std::string& path, const TCyfSeries& s) {
    return WriteFileAtomic(path, EncodeCps(s));
}

bool LoadCpsFile(const std::string& path, TCyfSeries& out) {
    std::string bytes;
    return ReadWholeFile(path, bytes) && DecodeCps(bytes, out);
}

}  // namespace vx
