/*
 * Builds test signals together with the values a detector should find in them. The makers start
 * from Begin, which sizes the signal and adds the marks, then write the samples and list the
 * planted values, mostly in a second loop over slots or compressions. Where a shape depends on the
 * time since a slot's event, SlotOf counts that time from the slot's first sample, and the
 * planting loops take their slot starts from the same SampleAt. Samples and list agree only while
 * both sides round alike, so a change to one needs the same change in the other.
 */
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

// The slot holding sample i (each slot from the first sample at or after its event) and
// the time since that sample: whole samples, so that what is planted is what is made.
long long SlotOf(const CmpEngine& e, std::size_t index, double rate, double& since) {
    const auto i = static_cast<std::int64_t>(index);
    // The division is only a first guess, as rounding can put it in the neighbouring slot; the two
    // loops settle it on sample numbers. With the default engine at 1000 Hz, the events at 0.02
    // and 0.0575 s start slots at samples 20 and 58, so sample 57 is still in slot 0. Samples
    // before slot 0 get a negative slot.
    long long k = static_cast<long long>(
        std::floor((static_cast<double>(i) / rate - e.FirstEvent) / e.SlotSeconds()));
    while (SampleAt(e.EventTime(k), rate) > i) --k;
    while (SampleAt(e.EventTime(k + 1), rate) <= i) ++k;
    since = static_cast<double>(i - SampleAt(e.EventTime(k), rate)) / rate;
    return k;
}

double At(std::int64_t sample) {
    return static_cast<double>(sample);
}

CmpSimRecord Begin(const CmpEngine& e, double rate, double seconds) {
    CmpSimRecord r;
    // The zeros matter to makers that do not write every sample: the slot sines leave those before
    // slot 0 untouched.
    r.Signal.assign(Samples(rate, seconds), 0.0);
    r.Sync = MakeCmpMarks(e, r.Signal.size(), rate, &r.MarkPositions);
    return r;
}

template <typename F>
void Fill(CmpSimRecord& r, double rate, F&& value) {
    for (std::size_t i = 0; i < r.Signal.size(); ++i)
        r.Signal[i] = value(static_cast<double>(i) / rate);
}

// By sample: value(i, t).
template <typename F>
void FillSamples(CmpSimRecord& r, double rate, F&& value) {
    for (std::size_t i = 0; i < r.Signal.size(); ++i)
        r.Signal[i] = value(i, static_cast<double>(i) / rate);
}

}  // namespace

std::vector<std::uint8_t> MakeCmpMarks(const CmpEngine& e, std::size_t n, double rate,
                                       std::vector<double>* positions) {
    SyncPulses p;
    p.Period = e.CycleSeconds();
    p.Width = kMarkWidth;
    p.Level = kMarkDip;
    p.Baseline = kMarkRest;
    // With the default engine the first mark comes at 0.015 s and the next one cycle, 0.15 s,
    // later.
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

CmpSimRecord MakeCmpSlotSines(const CmpEngine& e, const CmpSlotSines& p, double rate,
                              double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    // An empty list would make the modulo below divide by zero, so the record goes back flat, with
    // only its marks.
    if (p.Amplitudes.empty()) return r;
    const std::int64_t n = static_cast<std::int64_t>(r.Signal.size());
    for (long long k = 0;; ++k) {
        const std::int64_t first = SampleAt(e.EventTime(k), rate);
        const std::int64_t end = std::min(n, SampleAt(e.EventTime(k + 1), rate));
        // Must come before the subspan: for a slot starting past the record, end - first would be
        // negative and turn into a huge length. A last window cut short by the record's end is
        // still planted.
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
    // The engine replaces these three fields whatever the caller set, so that the pulsation keeps
    // step with the marks.
    v.Rpm = e.Rpm;
    v.Cylinders = e.Cylinders;
    v.FirstCrossing = e.FirstEvent;
    AddIntakeVacuum(r.Signal, rate, v);
    const double period = e.SlotSeconds();
    // Accumulated rather than taken from EventTime, because a stretched interval moves all the
    // crossings after it.
    double t = e.FirstEvent;
    for (int k = 0; SampleAt(t, rate) < static_cast<std::int64_t>(r.Signal.size()); ++k) {
        // The first sample above zero after the crossing.
        std::int64_t s = SampleAt(t, rate);
        // A crossing that falls on a sample reads zero there, so the position moves on by one:
        // 0.02 s at 1000 Hz plants 21, not 20.
        if (At(s) / rate - t < 1e-12) ++s;
        r.Planted.push_back(At(s));
        t += period * (k == v.LongPeriod ? v.LongPeriodScale : 1);
    }
    return r;
}

double CmpInjectorVolts(const CmpInjectors& p, int cylinders, double sinceEvent) {
    const bool open = sinceEvent >= 0 && sinceEvent < p.OpenTime;
    // With 14 V and four cylinders an open injector reads 14 - 3.5 = 10.5 V.
    return open ? p.Battery - p.Battery / cylinders : p.Battery;
}

CmpSimRecord MakeCmpInjectors(const CmpEngine& e, const CmpInjectors& p, double rate,
                              double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    FillSamples(r, rate, [&](std::size_t i, double) {
        double since = 0;
        const long long k = SlotOf(e, i, rate, since);
        return k == p.Missing ? p.Battery : CmpInjectorVolts(p, e.Cylinders, since);
    });
    const double n = static_cast<double>(r.Signal.size());
    for (long long k = 0; e.EventTime(k) + p.OpenTime < seconds; ++k) {
        if (k == p.Missing) {
            // A missing injection still takes its two places, so that pair k stays slot k's. With
            // nothing planted before it, the position counts from sample 0.
            const double at = (r.Planted.empty() ? 0 : r.Planted.back()) + e.SlotSeconds() * rate;
            r.Planted.push_back(at);
            r.Planted.push_back(at);
            continue;
        }
        const double open = At(SampleAt(e.EventTime(k), rate));
        // The width is rounded up by itself, as the samples see it: 0.003 s at 1500 Hz is 4.5, so
        // five samples are low and the closing is the first one back at Battery.
        const double close = open + At(SampleAt(p.OpenTime, rate));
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
        // The standstill includes StopAt and excludes RestartAt; a negative RestartAt means that
        // it lasts to the end of the record.
        return p.StopAt >= 0 && t >= p.StopAt && (p.RestartAt < 0 || t < p.RestartAt);
    };
    FillSamples(r, rate, [&](std::size_t i, double t) {
        double since = 0;
        const long long k = SlotOf(e, i, rate, since);
        // The default Missing of -1 also matches the slot before slot 0, so the signal is flat
        // until the first event; with another Missing, the end of slot -1's sine shows there.
        return k == p.Missing || stopped(t) ? 0.0 : CmpExhaustBar(p, e.SlotSeconds(), since);
    });
    const double slot = e.SlotSeconds();
    for (long long k = 0; e.EventTime(k + 1) <= seconds; ++k) {
        const double t = e.EventTime(k);
        // The second test drops a pulse whose end falls in the standstill. The factor 0.999 stays
        // inside the slot, so a stop exactly at the next event keeps this pulse. A missing pulse
        // gets no entry here, unlike a missing injection.
        if (k == p.Missing || stopped(t) || stopped(t + slot * 0.999)) continue;
        const double first = At(SampleAt(t, rate));
        r.Planted.push_back(first + slot / 4 * rate);
        r.Planted.push_back(p.Amplitude);
        r.Planted.push_back(first + 3 * slot / 4 * rate);
        r.Planted.push_back(-p.Amplitude);
    }
    return r;
}

double CmpStarterVolts(const CmpStarter& p, int cylinders, double t) {
    if (t < p.StartAt || t >= p.StopAt || cylinders <= 0 || !(p.CrankRpm > 0)) return p.Battery;
    const double c = 120 / (p.CrankRpm * cylinders);
    const double first = p.StartAt + p.FirstCompression;
    // The nearest valley owns the time t. By default c is 0.1 s and the first valley lies at 0.55
    // s, so 0.62 s belongs to valley 1 at 0.65 s.
    const long long j = std::llround((t - first) / c);
    const double valley = first + static_cast<double>(j) * c;
    // A compression whose whole interval does not fit between StartAt and StopAt is not drawn.
    if (j < 0 || valley - c / 2 < p.StartAt || valley + c / 2 > p.StopAt) return p.Cranking;
    const double depth = j == p.Missing ? 0.0 : j == p.HalfDepth ? p.Depth / 2 : p.Depth;
    // The cosine term is 1 at the valley and 0 half an interval away, so neighbouring valleys meet
    // at Cranking without a step, even when their depths differ. The default valley reaches 10 -
    // 1.45 = 8.55 V.
    return p.Cranking - depth * (1 + std::cos(2 * std::numbers::pi * (t - valley) / c)) / 2;
}

// The depth itself lowers the cranking mean, so it stands on both sides and is solved for. A share
// of 0.45 from 12.5 to 10 V gives 1.125 / 0.775, about 1.45. The share must stay below 2.
double CmpStarterDepth(double battery, double cranking, double share) {
    // depth = share (battery - cranking + depth / 2)
    return share * (battery - cranking) / (1 - share / 2);
}

CmpSimRecord MakeCmpStarter(const CmpEngine& e, const CmpStarter& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    Fill(r, rate, [&](double t) { return CmpStarterVolts(p, e.Cylinders, t); });
    // Compressions follow CrankRpm; e.Rpm sets only the spacing of the marks here.
    const double c = 120 / (p.CrankRpm * e.Cylinders);
    const double first = p.StartAt + p.FirstCompression;
    for (long long j = 0;; ++j) {
        const double valley = first + static_cast<double>(j) * c;
        if (valley + c / 2 > p.StopAt || valley * rate >= static_cast<double>(r.Signal.size()))
            break;
        r.Planted.push_back(valley * rate);
        r.Planted.push_back(j == p.Missing ? 0.0 : j == p.HalfDepth ? p.Depth / 2 : p.Depth);
    }
    return r;
}

double CmpRailBar(const CmpRail& p, double sinceEvent) {
    return sinceEvent >= 0 && sinceEvent < p.Width ? p.Pressure - p.Depth : p.Pressure;
}

CmpSimRecord MakeCmpRail(const CmpEngine& e, const CmpRail& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    FillSamples(r, rate, [&](std::size_t i, double) {
        double since = 0;
        const long long k = SlotOf(e, i, rate, since);
        return k == p.Missing ? p.Pressure : CmpRailBar(p, since);
    });
    const std::int64_t n = static_cast<std::int64_t>(r.Signal.size());
    for (long long k = 0;; ++k) {
        const std::int64_t first = SampleAt(e.EventTime(k), rate);
        const std::int64_t end = first + SampleAt(p.Width, rate);
        if (end >= n) break;
        if (k == p.Missing) {
            // Entries come in threes, so the third from the end is the previous dip's centre.
            const double at =
                (r.Planted.empty() ? 0 : r.Planted[r.Planted.size() - 3]) + e.SlotSeconds() * rate;
            r.Planted.insert(r.Planted.end(), {at, 0.0, 0.0});
            continue;
        }
        // The mean of the dip's first and last samples: for samples 20 and 21 the centre is 20.5,
        // the width 2 and the area 0.2 x 2 = 0.4.
        r.Planted.push_back(At(first + end - 1) / 2);
        r.Planted.push_back(p.Depth * At(end - first));
        r.Planted.push_back(At(end - first));
    }
    return r;
}

double CmpPrimaryVolts(const CmpPrimary& p, int cylinders, double slotSeconds, double sinceEvent) {
    // With four cylinders the burn reads 14 + 30 / 4 = 21.5 V and the dwell 10.5 V. The burn is
    // tested first, so it wins if the two overlap in a short slot.
    if (sinceEvent >= 0 && sinceEvent < p.Burn) return p.Battery + p.BurnVolts / cylinders;
    if (sinceEvent >= slotSeconds - p.Dwell && sinceEvent < slotSeconds)
        return p.Battery - p.Battery / cylinders;
    return p.Battery;
}

CmpSimRecord MakeCmpPrimary(const CmpEngine& e, const CmpPrimary& p, double rate, double seconds) {
    CmpSimRecord r = Begin(e, rate, seconds);
    const double slot = e.SlotSeconds();
    FillSamples(r, rate, [&](std::size_t i, double) {
        double since = 0;
        const long long k = SlotOf(e, i, rate, since);
        // The burn after slot k's spark is coil k's; the dwell before slot k + 1's, coil k + 1's.
        if ((k == p.Missing && since < p.Burn) || (k + 1 == p.Missing && since >= slot - p.Dwell))
            return p.Battery;
        return CmpPrimaryVolts(p, e.Cylinders, slot, since);
    });
    const std::int64_t n = static_cast<std::int64_t>(r.Signal.size());
    for (long long k = 0;; ++k) {
        const double spark = e.EventTime(k);
        if (SampleAt(spark, rate) + SampleAt(p.Burn, rate) >= n) break;
        if (k == p.Missing) {
            // Entries come in fours, so the third from the end is the previous spark.
            const double at =
                (r.Planted.empty() ? 0 : r.Planted[r.Planted.size() - 3]) + slot * rate;
            r.Planted.insert(r.Planted.end(), {at, at, at, 0.0});
            continue;
        }
        const std::int64_t first = SampleAt(spark, rate);
        // The dwell is drawn in the slot before its spark, so its start is counted from that
        // slot's first sample. At 1000 Hz the dwell for slot 1 starts at 20 + 35 = 55, and its
        // spark is at 58.
        r.Planted.push_back(
            At(SampleAt(e.EventTime(k - 1), rate) + SampleAt(slot - p.Dwell, rate)));
        r.Planted.push_back(At(first));
        r.Planted.push_back(At(first + SampleAt(p.Burn, rate)));
        // The coil's own voltage, 44 V by default, not the 21.5 V that the probe reads.
        r.Planted.push_back(p.Battery + p.BurnVolts);
    }
    return r;
}

}  // namespace vx
