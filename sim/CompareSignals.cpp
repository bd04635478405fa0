#include "sim/CompareSignals.h"

#include <cmath>
#include <numbers>

#include "sim/EngineSource.h"
#include "sim/Generators.h"

namespace vx {

namespace {

std::size_t Samples(double rate, double seconds) {
    return rate > 0 && seconds > 0 ? static_cast<std::size_t>(std::llround(rate * seconds)) : 0;
}

// The slot holding time t and the time since its event.
long long SlotOf(const CmpEngine& e, double t, double& since) {
    const long long k = static_cast<long long>(std::floor((t - e.FirstEvent) / e.SlotSeconds()));
    since = t - e.EventTime(k);
    return k;
}

double At(std::int64_t sample) { return static_cast<double>(sample); }

CmpSimRecord Begin(const CmpEngine& e, double rate, double seconds) {
    CmpSimRecord r;
    r.Signal.assign(Samples(rate, seconds), 0.0);
    r.Sync = MakeCmpMarks(e, r.Signal.size(), rate, &r.MarkPositions);
    return r;
}

template <typename F>
void Fill(CmpSimRecord& r, double rate, F&& value) {
    for (std::size_t i = 0; i < r.Signal.size(); ++i) r.Signal[i] = value(static_cast<double>(i) / rate);
}

}  // namespace

std::vector<std::uint8_t> MakeCmpMarks(const CmpEngine& e, std::size_t n, double rate,
                                       std::vector<double>* positions) {
    SyncPulses p;
    p.Period = e.CycleSeconds();
    p.Width = kMarkWidth;
    p.Level = kMarkDip;
    p.Baseline = kMarkRest;
    p.Delay = e.FirstEvent - e.MarkLead;
    if (positions != nullptr) {
        positions->clear();
        for (long long k = 0;; ++k) {
            const double t = p.Delay + static_cast<double>(k) * p.Period;
            const std::int64_t s = SampleAt(t, rate);
            if (t < 0 || s >= static_cast<std::int64_t>(n)) break;
            positions->push_back(At(s));
        }
    }
    return MakeSyncPulses(n, rate, p);
}

CmpSimRecord MakeCmpSlotSines(const CmpEngine& e, const CmpSlotSines& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    if (p.Amplitudes.empty()) return r;
    const std::int64_t n = static_cast<std::int64_t>(r.Signal.size());
    for (long long k = 0;; ++k) {
        const std::int64_t first = SampleAt(e.EventTime(k), rate);
        const std::int64_t end = std::min(n, SampleAt(e.EventTime(k + 1), rate));
        if (first >= n) break;
        SineWave s;
        s.Amplitude = p.Amplitudes[static_cast<std::size_t>(k) % p.Amplitudes.size()];
        s.Frequency = 1 / e.SlotSeconds();
        // The slot's own sine, from its window's first sample.
        s.Phase = 2 * std::numbers::pi * s.Frequency * (At(first) / rate - e.EventTime(k));
        AddSine(std::span<double>(r.Signal).subspan(static_cast<std::size_t>(first),
                                                    static_cast<std::size_t>(end - first)),
                rate, s);
        r.Planted.push_back(At(first));
        r.Planted.push_back(s.Amplitude);
    }
    return r;
}

CmpSimRecord MakeCmpIntake(const CmpEngine& e, IntakeVacuum v, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    v.Rpm = e.Rpm;
    v.Cylinders = e.Cylinders;
    v.FirstCrossing = e.FirstEvent;
    AddIntakeVacuum(r.Signal, rate, v);
    const double period = e.SlotSeconds();
    double t = e.FirstEvent;
    for (int k = 0; SampleAt(t, rate) < static_cast<std::int64_t>(r.Signal.size()); ++k) {
        // The first sample above zero after the crossing.
        std::int64_t s = SampleAt(t, rate);
        if (At(s) / rate - t < 1e-12) ++s;
        r.Planted.push_back(At(s));
        t += period * (k == v.LongPeriod ? v.LongPeriodScale : 1);
    }
    return r;
}

double CmpInjectorVolts(const CmpInjectors& p, int cylinders, double sinceEvent) {
    const bool open = sinceEvent >= 0 && sinceEvent < p.OpenTime;
    return open ? p.Battery - p.Battery / cylinders : p.Battery;
}

CmpSimRecord MakeCmpInjectors(const CmpEngine& e, const CmpInjectors& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    Fill(r, rate, [&](double t) {
        double since = 0;
        const long long k = SlotOf(e, t, since);
        return k == p.Missing ? p.Battery : CmpInjectorVolts(p, e.Cylinders, since);
    });
    const double n = static_cast<double>(r.Signal.size());
    for (long long k = 0; e.EventTime(k) + p.OpenTime < seconds; ++k) {
        if (k == p.Missing) {
            const double at = (r.Planted.empty() ? 0 : r.Planted.back()) + e.SlotSeconds() * rate;
            r.Planted.push_back(at);
            r.Planted.push_back(at);
            continue;
        }
        const double open = At(SampleAt(e.EventTime(k), rate));
        const double close = At(SampleAt(e.EventTime(k) + p.OpenTime, rate));
        if (close >= n) break;
        r.Planted.push_back(open);
        r.Planted.push_back(close);
    }
    return r;
}

double CmpExhaustBar(const CmpExhaust& p, double slotSeconds, double sinceEvent) {
    return p.Amplitude * std::sin(2 * std::numbers::pi * sinceEvent / slotSeconds);
}

CmpSimRecord MakeCmpExhaust(const CmpEngine& e, const CmpExhaust& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    const auto stopped = [&](double t) {
        return p.StopAt >= 0 && t >= p.StopAt && (p.RestartAt < 0 || t < p.RestartAt);
    };
    Fill(r, rate, [&](double t) {
        double since = 0;
        const long long k = SlotOf(e, t, since);
        return k == p.Missing || stopped(t) ? 0.0 : CmpExhaustBar(p, e.SlotSeconds(), since);
    });
    const double slot = e.SlotSeconds();
    for (long long k = 0; e.EventTime(k + 1) <= seconds; ++k) {
        const double t = e.EventTime(k);
        if (k == p.Missing || stopped(t) || stopped(t + slot * 0.999)) continue;
        r.Planted.push_back((t + slot / 4) * rate);
        r.Planted.push_back(p.Amplitude);
        r.Planted.push_back((t + 3 * slot / 4) * rate);
        r.Planted.push_back(-p.Amplitude);
    }
    return r;
}

CmpSimRecord MakeCmpStarter(const CmpEngine& e, const CmpStarter& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    const double c = 120 / (p.CrankRpm * e.Cylinders);
    const double first = p.StartAt + p.FirstCompression;
    const auto depth = [&](long long j) {
        return j == p.Missing ? 0.0 : j == p.HalfDepth ? p.Depth / 2 : p.Depth;
    };
    const auto made = [&](long long j) {
        const double v = first + static_cast<double>(j) * c;
        return j >= 0 && v - c / 2 >= p.StartAt && v + c / 2 <= p.StopAt;
    };
    Fill(r, rate, [&](double t) {
        if (t < p.StartAt || t >= p.StopAt) return p.Battery;
        const long long j = std::llround((t - first) / c);
        if (!made(j)) return p.Cranking;
        const double dist = t - (first + static_cast<double>(j) * c);
        return p.Cranking - depth(j) * (1 + std::cos(2 * std::numbers::pi * dist / c)) / 2;
    });
    for (long long j = 0; made(j); ++j) {
        r.Planted.push_back((first + static_cast<double>(j) * c) * rate);
        r.Planted.push_back(depth(j));
    }
    return r;
}

double CmpRailBar(const CmpRail& p, double sinceEvent) {
    return sinceEvent >= 0 && sinceEvent < p.Width ? p.Pressure - p.Depth : p.Pressure;
}

CmpSimRecord MakeCmpRail(const CmpEngine& e, const CmpRail& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    Fill(r, rate, [&](double t) {
        double since = 0;
        const long long k = SlotOf(e, t, since);
        return k == p.Missing ? p.Pressure : CmpRailBar(p, since);
    });
    const std::int64_t n = static_cast<std::int64_t>(r.Signal.size());
    for (long long k = 0;; ++k) {
        const std::int64_t first = SampleAt(e.EventTime(k), rate);
        const std::int64_t end = SampleAt(e.EventTime(k) + p.Width, rate);
        if (end >= n) break;
        if (k == p.Missing) {
            const double at = (r.Planted.empty() ? 0 : r.Planted[r.Planted.size() - 3]) +
                              e.SlotSeconds() * rate;
            r.Planted.insert(r.Planted.end(), {at, 0.0, 0.0});
            continue;
        }
        r.Planted.push_back(At(first + end - 1) / 2);
        r.Planted.push_back(p.Depth * At(end - first));
        r.Planted.push_back(At(end - first));
    }
    return r;
}

double CmpPrimaryVolts(const CmpPrimary& p, int cylinders, double slotSeconds, double sinceEvent) {
    if (sinceEvent >= 0 && sinceEvent < p.Burn) return p.Battery + p.BurnVolts / cylinders;
    if (sinceEvent >= slotSeconds - p.Dwell && sinceEvent < slotSeconds)
        return p.Battery - p.Battery / cylinders;
    return p.Battery;
}

CmpSimRecord MakeCmpPrimary(const CmpEngine& e, const CmpPrimary& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    const double slot = e.SlotSeconds();
    Fill(r, rate, [&](double t) {
        double since = 0;
        const long long k = SlotOf(e, t, since);
        // The burn after slot k's spark is coil k's; the dwell before slot k + 1's, coil k + 1's.
        if ((k == p.Missing && since < p.Burn) || (k + 1 == p.Missing && since >= slot - p.Dwell))
            return p.Battery;
        return CmpPrimaryVolts(p, e.Cylinders, slot, since);
    });
    const std::int64_t n = static_cast<std::int64_t>(r.Signal.size());
    for (long long k = 0;; ++k) {
        const double spark = e.EventTime(k);
        if (SampleAt(spark + p.Burn, rate) >= n) break;
        if (k == p.Missing) {
            const double at = (r.Planted.empty() ? 0 : r.Planted[r.Planted.size() - 3]) + slot * rate;
            r.Planted.insert(r.Planted.end(), {at, at, at, 0.0});
            continue;
        }
        r.Planted.push_back(At(SampleAt(spark - p.Dwell, rate)));
        r.Planted.push_back(At(SampleAt(spark, rate)));
        r.Planted.push_back(At(SampleAt(spark + p.Burn, rate)));
        r.Planted.push_back(p.Battery + p.BurnVolts);
    }
    return r;
}

}  // namespace vx
