/*
 * Turns a pass's tooth tables and sync pulses into chart data: speed, acceleration and bars per
 * cylinder, spark advance and debug marks. The three series builders append after the points
 * already present and start again from zero when the pass is marked Restarted; the debug marks are
 * rebuilt at each call. BuildCylinderAcceleration sets the reference angle that the spark advance
 * and the debug marks use, so it must run before them. The spark read-out also looks at the newest
 * speed point, so the speed series should be current by then.
 */
#include <algorithm>
#include <cmath>

#include "analyses/efficacy/engine/CyfCalc.h"
#include "core/general/General.h"

namespace vx {

namespace {

// Red goes into the lowest byte and blue into the third, so Bgr(0xFF, 0, 0) is 0x0000FF.
constexpr std::int32_t Bgr(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// Load-class colours, classes 0 .. 10.
constexpr std::array<std::int32_t, kCyfLoadClasses> kClassColours{
    Bgr(0x00, 0x00, 0x60), Bgr(0x00, 0x00, 0x80), Bgr(0x00, 0x00, 0xC0), Bgr(0x00, 0x40, 0xFF),
    Bgr(0x00, 0x80, 0xFF), Bgr(0x00, 0x80, 0x00), Bgr(0x60, 0x80, 0x00), Bgr(0x80, 0x80, 0x00),
    Bgr(0xA0, 0x40, 0x00), Bgr(0xC0, 0x00, 0x00), Bgr(0xFF, 0x00, 0x00)};

int Cylinders(const TCyfCalcPrm& c) {
    return std::clamp<int>(c.Panel.Cylinders, 1, kCyfMaxCylinders);
}

// With no points all classes are enabled. The first point stored later turns them all off, and
// from then on only classes that have points are on.
void ClearSaLoad(TCyfResults& r) {
    r.SaLoad.Clear();
    r.SaLoadClass.clear();
    r.SaLoadTime.clear();
    r.SaLoadColour.clear();
    r.SaLoadEnabled.fill(true);
}

}  // namespace

// For 4 cylinders this gives -49.5, 9, 130.5 and a step of 180 degrees. Start to End always equals
// one step, so neighbouring windows meet without overlapping.
TCyfWindows CyfWindows(int cylinders) {
    const double n = std::max(cylinders, 1);
    return {-234 / n + 9, 9, 486 / n + 9, 720 / n};
}

// Works from the tables saved in the results, so an angle can be converted without a pass's data.
double AngleToPosSaved(const TCyfCalcPrm& c, double angle) {
    const TCyfResults& r = c.Res;
    TToothTables<std::int32_t> t;
    t.A = r.SavedAngles;
    t.P = r.SavedPos;
    t.Base = r.SavedBase;
    t.Count = static_cast<std::int64_t>(r.SavedPos.size());
    return AngleToPos(t, angle);
}

// Classes are 6 units wide around multiples of 6: -18 gives class 0, 0 gives 3 and 42 or more
// gives 10. NaN fails the comparison and falls into class 0.
int LoadClass(double acceleration) {
    const double k = std::nearbyint((acceleration + 18) / 6);
    if (!(k >= 0)) return 0;
    return static_cast<int>(std::min(k, 10.0));
}

void BuildRpmSeries(TCyfCalcPrm& c, const TCyfPassData& d) {
    TCyfResults& r = c.Res;
    std::size_t i = r.Rpm.Count();
    if (d.Restarted && i > 0) {
        i = 0;
        r.RpmMin = kCyfInf;
        r.RpmMax = -kCyfInf;
    }
    const TToothTables<double>& t = d.Tables;
    if (t.Usable()) {
        const std::int64_t b = t.Base;
        const std::int32_t T = t.Teeth();
        // A point describes the interval between two teeth, so there is one point fewer than teeth
        // from the base on.
        const auto count = static_cast<std::size_t>(t.Count - b - 1);
        if (i < count || (d.Restarted && count > 0)) {
            r.Rpm.Resize(count);
            c.PointsAdded = true;
            for (; i < count; ++i) {
                const std::int64_t j = b + static_cast<std::int64_t>(i);
                // k is the tooth within the revolution. A[k + 1] reaches index T, so the angle
                // table needs one entry more than the teeth.
                const std::size_t k = i % static_cast<std::size_t>(T);
                const double x = t.P[j] * d.Period + d.Origin;
                const double x1 = t.P[j + 1] * d.Period + d.Origin;
                // Degrees per second divided by 6 are rpm: 6 degrees in 0.001 s make 1000.
                double y = (t.A[k + 1] - t.A[k]) / 6 / (x1 - x);
                if (!std::isfinite(y)) y = kCyfNaN;  // a repeated tooth: the point is left out
                r.Rpm.X[i] = x;
                r.Rpm.Y[i] = y;
                if (!std::isfinite(y)) continue;
                r.RpmMin = std::min(r.RpmMin, y);
                if (y > r.RpmMax) {
                    r.RpmMax = y;
                    r.RpmMaxPos = std::llround(t.P[j + 1]);
                }
            }
        }
    }
    if (d.Online && r.Rpm.Count() > 0) {
        // The read-out averages the points of the last revolution, or fewer at the start, and
        // skips those without a value. If none has one, the old text stays.
        const std::size_t m = std::min<std::size_t>(r.Rpm.Count(), std::max(t.Teeth(), 1));
        double s = 0;
        std::size_t used = 0;
        for (std::size_t k = r.Rpm.Count() - m; k < r.Rpm.Count(); ++k)
            if (std::isfinite(r.Rpm.Y[k])) {
                s += r.Rpm.Y[k];
                ++used;
            }
        if (used > 0) r.RpmText = std::to_string(std::llround(std::nearbyint(s / used)));
    }
}

void BuildCylinderAcceleration(TCyfCalcPrm& c, const TCyfPassData& d) {
    TCyfResults& r = c.Res;
    const int n = Cylinders(c);
    // All cylinders are resized together, so the first one's count tells how many cycles are done
    // for all.
    std::size_t i = r.Cyl[0].Count();
    if (d.Restarted && i > 0) {
        i = 0;
        c.NextAngle = 0;
        c.RefAngle = kCyfNaN;
    }
    // The reference is kept once found, so that cycles already stored stay aligned with later
    // ones. While it is still NaN, the next pass tries again.
    if (std::isnan(c.RefAngle))
        c.RefAngle = d.TdcFromPattern ? d.TdcAngle : d.MarkAngle + c.Panel.SparkAngle;
    const TToothTables<double>& t = d.Tables;
    if (!t.Usable() || !std::isfinite(c.RefAngle)) return;
    const double span = PosToAngle(t, t.P[t.Count - 1]) - c.RefAngle;
    if (!std::isfinite(span)) return;
    // Only complete cycles count: a span of 2000 degrees gives 2.
    const double cycles = std::trunc(span / 720);
    if (!(cycles > static_cast<double>(i))) return;
    const auto C = static_cast<std::size_t>(cycles);
    c.PointsAdded = true;
    for (int k = 0; k < n; ++k) {
        r.Cyl[static_cast<std::size_t>(k)].Resize(C);
        r.Bars[static_cast<std::size_t>(k)].resize(C, kCyfNaN);
    }
    const TCyfWindows& w = c.Win;
    const double before = w.Middle - w.Start, after = w.End - w.Middle;
    const double ref = c.RefAngle;
    const auto at = [&](double angle) { return AngleToTime(d, ref, angle); };
    double a = c.NextAngle;
    for (; i < C; ++i) {
        const double tc = at(a + 720) - at(a);
        // The reference angle belongs to the trigger position, so filling starts there and wraps:
        // with n = 4 and position 2 the order is 2, 3, 0, 1.
        int j = std::clamp<int>(c.Panel.TriggerPos, 0, n - 1);
        for (int m = 0; m < n; ++m) {
            const double t1 = at(a + w.Start), t2 = at(a + w.Middle), t3 = at(a + w.End);
            // w1 and w2 are the mean speeds, in degrees per second, before and after the middle of
            // the window.
            const double w1 = before / (t2 - t1), w2 = after / (t3 - t2);
            double y = 0.001 * (w2 - w1) / (t2 - t1);
            // The speed change in percent of the cycle's mean speed, 720 / tc. With tc = 0.12 s
            // the mean is 6000 degrees/s, so a change of 300 gives 5.
            double bar = (w2 - w1) * tc / 7.2;
            if (!std::isfinite(y)) y = kCyfNaN;
            if (!std::isfinite(bar)) bar = kCyfNaN;
            TCyfSeries& s = r.Cyl[static_cast<std::size_t>(j)];
            s.X[i] = at(a);
            s.Y[i] = y;
            r.Bars[static_cast<std::size_t>(j)][i] = bar;
            a += w.Step;
            j = (j + 1) % n;
        }
    }
    // Each cycle advanced a by n steps, or 720 degrees, so the next pass continues exactly where
    // this one ended.
    c.NextAngle = a;
}

void BuildSparkAdvance(TCyfCalcPrm& c, const TCyfPassData& d) {
    TCyfResults& r = c.Res;
    std::size_t i = r.Sa.Count();
    if (d.Restarted && i > 0) {
        i = 0;
        ClearSaLoad(r);
        r.SaMin = kCyfInf;
        r.SaMax = -kCyfInf;
        r.SaLoadSaMin = r.SaLoadRpmMin = kCyfInf;
        r.SaLoadSaMax = r.SaLoadRpmMax = -kCyfInf;
    }
    const std::size_t M = d.Pulses.size();
    const TToothTables<double>& t = d.Tables;
    if (M > 2 && i < M && t.Usable()) {
        r.Sa.Resize(M);
        r.SaFlags.resize(M, 0);
        const double ref = c.RefAngle;
        const auto at = [&](double angle) { return AngleToTime(d, ref, angle); };
        for (; i < M; ++i) {
            const std::int64_t raw = d.Pulses[i];
            // The sign carries the reliability and the magnitude the position.
            const bool unreliable = raw < 0;
            const double p = static_cast<double>(unreliable ? -raw : raw);
            r.SaFlags[i] = unreliable ? 1 : 0;
            const double theta = PosToAngle(t, p) - ref;
            // Compares the speed over the full cycle centred on the pulse with that of the cycle
            // before it; their difference gives the load class.
            const double t1 = at(theta - 1080), t2 = at(theta - 360), t3 = at(theta + 360);
            const double w1 = 720 / (t2 - t1), w2 = 720 / (t3 - t2);
            const double L = 0.001 * (w2 - w1) / (t2 - t1);
            // Takes off the nearest whole number of cycles, leaving -360 to 360. A theta of 710
            // becomes -10, which is stored as an advance of 10 degrees.
            const double thetaW = theta - 720 * std::nearbyint(theta / 720);
            r.Sa.X[i] = p * d.Period + d.Origin;
            r.Sa.Y[i] = std::isfinite(thetaW) ? -thetaW : kCyfNaN;
            if (!std::isfinite(thetaW)) continue;
            r.SaMin = std::min(r.SaMin, -thetaW);
            r.SaMax = std::max(r.SaMax, -thetaW);
            const double rpm = w2 / 6;
            // An unreliable pulse, or one without both neighbouring cycles, stays in the time
            // series but is left out of the load chart.
            if (unreliable || !std::isfinite(rpm) || !std::isfinite(L)) continue;
            if (r.SaLoad.Count() == 0) r.SaLoadEnabled.fill(false);
            const int cls = LoadClass(L);
            r.SaLoad.X.push_back(rpm);
            r.SaLoad.Y.push_back(-thetaW);
            // Points of unchecked classes are still stored, only without a colour, so the load
            // arrays keep equal lengths.
            r.SaLoadColour.push_back(c.Options.SaLoadChecked[static_cast<std::size_t>(cls)]
                                         ? kClassColours[static_cast<std::size_t>(cls)]
                                         : kCyfNoColour);
            r.SaLoadClass.push_back(static_cast<std::uint8_t>(cls));
            r.SaLoadTime.push_back(r.Sa.X[i]);
            r.SaLoadEnabled[static_cast<std::size_t>(cls)] = true;
            r.SaLoadSaMin = std::min(r.SaLoadSaMin, -thetaW);
            r.SaLoadSaMax = std::max(r.SaLoadSaMax, -thetaW);
            r.SaLoadRpmMin = std::min(r.SaLoadRpmMin, rpm);
            r.SaLoadRpmMax = std::max(r.SaLoadRpmMax, rpm);
        }
    }
    if (d.Online && r.Sa.Count() > 0 && r.Rpm.Count() > 0) {
        // When speed points run more than 1 s past the last pulse, its angle is out of date and a
        // dash is shown.
        if (r.Rpm.X.back() - r.Sa.X.back() > 1)
            r.SaText = "-°  ";
        else
            r.SaText = FormatAngle("d", r.Sa.Y.back());
    }
}

void BuildDebugMarks(TCyfCalcPrm& c, const TCyfPassData& d, const TCyfMarkLook& look) {
    TCyfResults& r = c.Res;
    r.DebugMarks.clear();
    const TToothTables<double>& t = d.Tables;
    if (!t.Usable() || !std::isfinite(c.RefAngle)) return;
    const int n = Cylinders(c);
    const double step = 720.0 / n;
    const int tp = std::clamp<int>(c.Panel.TriggerPos, 0, n - 1);
    // The angle from the trigger position's TDC to that of position 0: n = 4 and position 1 give 3
    // * 180 = 540.
    const double cOff = ((n - tp) % n) * step;
    double dAngle = c.RefAngle + cOff;
    const double firstPulse =
        d.Pulses.empty() ? 0 : std::fabs(static_cast<double>(d.Pulses.front()));
    // Moves on by whole cycles, at most five, until the point 360 degrees after the first mark
    // lies beyond the first pulse.
    for (int k = 0; k < 5 && AngleToPos(t, dAngle + 360) <= firstPulse; ++k) dAngle += 720;
    const double offset = look.TdcData ? look.CpsOffset : 0;
    const auto time = [&](double pos) { return pos * d.Period + d.Origin; };
    const bool visible = c.Options.Debug;

    for (int i = 0; i < n; ++i) {
        TCyfDbgPoint p;
        p.Channel = c.Panel.CpsChannel;
        p.Corner = 1;
        p.Text = "ВМТ ц" + std::to_string(c.Panel.Order[static_cast<std::size_t>(i)]);
        p.Colour = look.CylColours[static_cast<std::size_t>(i)];
        p.Value = look.CpsMean + offset;
        p.Time = time(AngleToPos(t, dAngle + i * step));
        p.Visible = visible;
        r.DebugMarks.push_back(p);
    }
    const double from = AngleToPos(t, dAngle - cOff - 180), to = AngleToPos(t, dAngle - cOff + 900);
    for (const std::int32_t raw : d.Pulses) {
        if (raw < 0) continue;
        const double p = raw;
        if (p < from) continue;
        // Stopping here relies on the pulses being in ascending order.
        if (p > to) break;
        TCyfDbgPoint m;
        m.Channel = 8;
        m.Corner = 0;
        m.Text = "МПЦ";
        m.Colour = look.SyncColour;
        m.Value = 0;
        m.Time = time(p);
        m.Visible = visible;
        r.DebugMarks.push_back(m);
    }
    if (!look.TdcData) return;
    const std::int32_t T = t.Teeth();
    // Revolutions to number: the lead-in teeth plus the stretch from the first TDC to the last.
    // With T = 60, tooth 20 and 4 cylinders, 0.33 + 1.5 rounds up to 2.
    const double revs = std::ceil(static_cast<double>(look.TdcToothNo) / T + (2.0 * n - 2) / n);
    // The tooth at the first TDC, then back to the tooth the numbering starts from.
    const double tdcPos = AngleToPos(t, dAngle);
    const std::int64_t b = t.Base, N = t.Count;
    std::int64_t j = b;
    while (j + 1 < N && t.P[j + 1] <= tdcPos) ++j;
    // Near the start of the record the lead-in may be cut short, since teeth before the base are
    // not used.
    j = std::max<std::int64_t>(b, j - look.TdcToothNo);
    const std::int64_t last =
        std::min<std::int64_t>(N - 1, j + static_cast<std::int64_t>(revs) * T - 1);
    for (std::int64_t k = j; k <= last; ++k) {
        TCyfDbgPoint m;
        m.Channel = c.Panel.CpsChannel;
        m.Corner = 2;
        // Numbers run from 1 to T and begin again with the next revolution.
        m.Text = std::to_string((k - j) % T + 1);
        m.Colour = look.CpsColour;
        m.Value = look.CpsMean;
        m.Time = time(t.P[k]);
        m.Visible = visible;
        r.DebugMarks.push_back(m);
    }
    // Leaves a margin of one eighth of the numbered stretch on both sides.
    const double widen = (t.P[last] - t.P[j]) / 8;
    r.DebugMin = time(t.P[j] - widen);
    r.DebugMax = time(t.P[last] + widen);
}

}  // namespace vx
