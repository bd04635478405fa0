// The secondary analysis over the whole range users meet, on signals written here from the
// ignition's physics rather than by the project's simulator: 1 to 12 cylinders from idle to
// 12,000 rpm (or to the speed at which sparks come 2.5 ms apart), both probe polarities,
// whole records and random chunks. Each spark's coil is switched on a constant 3 ms before
// it (half the interval where that is shorter, or another share of it); the switch-on shows
// as a brief ringing, a lasting step or a decaying step with ringing; the breakdown varies
// from spark to spark; the burn line lasts 2 ms at idle and shortens to 1 ms at 12,000 rpm;
// the coil rings at the burn's end (3 to 10 kHz); the probe adds noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "analyses/secondary/engine/SecStatistics.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx {
namespace {

// How the coil's switch-on shows on the secondary: the primary current's step rings the
// secondary briefly; or the secondary stands raised until the spark (a lasting step); or
// it jumps and decays over the dwell while the secondary's own resonance rings on it.
enum class TSwitchOn { Ringing, LastingStep, DecayingStep };

struct TIgnition {
    int Cylinders = 4;
    double Rpm = 800;
    double Rate = 5e5;
    double Seconds = 1.6;
    std::uint32_t Seed = 1;
    double RingHz = 3.5e3;    // the coil's ringing after the burn
    double DwellShare = 0.5;  // of the interval, where that is shorter than 3 ms
    TSwitchOn SwitchOn = TSwitchOn::Ringing;
    double Spread = 0.12;  // of the breakdown voltage from spark to spark
    // Every other spark's burn level by this share (a cylinder whose plug burns lower).
    double AlternateBurn = 1;
    // Where set, the coil is switched on this long after the previous spark's burn ends
    // (negative: inside it) instead of a dwell share before the spark.
    double SwitchOnAfterBurn = std::numeric_limits<double>::quiet_NaN();
    // Where set, the arc restrikes halfway through each burn: a spike this many kV deeper
    // that collapses back onto the burn line within microseconds.
    double Restrike = 0;
    double BurnKv = 1.6;  // the burn line's mean, kV below rest
    // Where set, the burn line falls towards rest over the burn by this share of its mean
    // instead of climbing 0.14 of it (the voltage the lead's and plug's resistance drops
    // falling with the coil's current).
    double LineFall = 0;
    double RingKv = 2.5;  // the coil's first swing after the burn
    double StepKv = 1;    // the switch-on's step by this share
    // The coil's ringing after the burn decays with this time constant (0.15 ms: a 3 kHz
    // ringing dies down within about 1.3 periods, to a twentieth).
    double RingDecay = 0.15e-3;
    // Where set (a position in the firing order), that cylinder's lead is off its plug: the
    // coil climbs to about 30 kV before the gap flashes over, and the spark burns only
    // OpenBurn at 3.5 to 4 kV, the energy spent on the flash-over.
    int OpenLead = -1;
    // Where set (a position in the firing order), that cylinder's coil never fires: no
    // switch-on, no spark, nothing on its lead.
    int DeadCylinder = -1;
    double OpenBurn = 0.2e-3;
    // Where set, every spark burns this long (s) instead of the speed's burn.
    double BurnTime = 0;
    // Where set, the open lead's coil climbs as its own resonance does with nothing to fire it
    // (a sine reaching this many kV a quarter period, OpenRise, after the primary is switched
    // off), and the lead's gap flashes over OpenFlash after that peak (negative: before it, on
    // the climb; positive: the coil already falling back), collapsing onto the burn line with
    // the time constant OpenCollapse. The spark then burns at OpenBurnKv where set (else 3.5 to
    // 4 kV), and when it goes out the coil, much of its energy left, rings from the burn line:
    // its current swings the lead OpenRingKv further first (the lead's capacitance charged on
    // by the coil's current), then back through rest at RingHz.
    double OpenPeakKv = 0;
    double OpenRise = 25e-6;
    double OpenFlash = 0;
    double OpenCollapse = 1.5e-6;
    double OpenBurnKv = 0;
    double OpenRingKv = 0;
    // The probe's range: a code of this many kV, 2048 codes either side of rest.
    double KvPerCode = test::kSecKvPerCode;
    // Each burn line's level spread from spark to spark by this share.
    double BurnKvSpread = 0.06;
    // The probe's noise (rms, kV): white, or where NoiseBandHz is set limited to that band
    // (two poles).
    double NoiseKv = 0.02;
    double NoiseBandHz = 0;
    // Where set, bursts of the same noise at BurstTimes its level, 0.05 to 0.3 ms long, at
    // random times this many a second (a loose contact, a neighbouring lead's spark).
    double BurstsPerSecond = 0;
    double BurstTimes = 3;
    // Where set, the probe is AC-coupled: a first-order high-pass at this corner.
    double AcHz = 0;
};

// What the generator planted, per spark.
struct TPlanted {
    std::int64_t At = 0;   // sample of the breakdown's (noiseless) minimum
    double Breakdown = 0;  // that minimum, kV
    double BurnKv = 0;     // mean of the burn line, kV
    double Burn = 0;       // s from the breakdown to the burn's end
    double Dwell = 0;      // s from the switch-on to the breakdown
    double SwitchOn = 0;   // s, time of the switch-on
    double Spark = 0;      // s, time of the breakdown
    double Seen = 0;       // the breakdown's minimum as the probe gives it (noise and all)
    bool Open = false;     // the lead is off the plug
    bool Dead = false;     // the coil never fired
};

struct TIgnitionRecord {
    std::vector<double> Neg;
    std::vector<std::uint8_t> Sync;
    std::vector<TPlanted> Sparks;
};

// The coil is switched on a fixed time before the spark, or a share of the interval (half
// unless told) when that is shorter; the spark burns 2 ms at idle, 1 ms at 12,000 rpm.
double DwellOf(double interval, double share = 0.5) {
    return std::min(3e-3, share * interval);
}
double BurnOf(double rpm) {
    return std::clamp(2e-3 - 1e-3 * (rpm - 700) / (12000 - 700), 1e-3, 2e-3);
}

TIgnitionRecord MakeIgnition(const TIgnition& p) {
    TIgnitionRecord out;
    const auto n = static_cast<std::int64_t>(std::llround(p.Rate * p.Seconds));
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    out.Sync.assign(static_cast<std::size_t>(n), 128);
    std::mt19937 rng(p.Seed);
    std::normal_distribution<double> gauss(0, 1);
    const double interval = 120.0 / p.Rpm / p.Cylinders;
    const double burn = p.BurnTime > 0 ? p.BurnTime : BurnOf(p.Rpm);
    const double dwell = std::isnan(p.SwitchOnAfterBurn) ? DwellOf(interval, p.DwellShare)
                                                         : interval - burn - p.SwitchOnAfterBurn;
    const double dt = 1 / p.Rate;
    const auto sampleOf = [&](double t) {
        return static_cast<std::int64_t>(std::ceil(t * p.Rate));
    };
    // Adds f(t - from) over [from, to) seconds.
    const auto add = [&](double from, double to, const auto& f) {
        const std::int64_t a = std::max<std::int64_t>(0, sampleOf(from));
        const std::int64_t b = std::min<std::int64_t>(n, sampleOf(to));
        for (std::int64_t i = a; i < b; ++i)
            v[static_cast<std::size_t>(i)] += f(static_cast<double>(i) * dt - from);
    };
    constexpr double pi = std::numbers::pi;
    const double first = 0.0123;
    for (int k = 0;; ++k) {
        const double t = first + k * interval;
        if (t - dwell > p.Seconds) break;
        TPlanted s;
        s.Spark = t;
        s.SwitchOn = t - dwell;
        s.Dwell = dwell;
        if (k % p.Cylinders == p.DeadCylinder) {
            s.Dead = true;
            s.Burn = 0;
            out.Sparks.push_back(s);
            continue;
        }
        const bool open = k % p.Cylinders == p.OpenLead;
        s.Open = open;
        s.Burn = open ? p.OpenBurn : burn;
        double bd = -11 * std::clamp(1 + p.Spread * gauss(rng), 0.75, 1.35);
        s.BurnKv = -p.BurnKv * std::clamp(1 + p.BurnKvSpread * gauss(rng), 0.85, 1.15) *
                   (k % 2 == 1 ? p.AlternateBurn : 1.0);
        // The open coil's climb: a quarter period of its resonance to the peak.
        const double peak = open && p.OpenPeakKv > 0
                                ? p.OpenPeakKv * std::clamp(1 + 0.03 * gauss(rng), 0.9, 1.1)
                                : 0.0;
        const double rise = p.OpenRise, flash = rise + p.OpenFlash;
        const auto climb = [&](double x) { return -peak * std::sin(pi / 2 * x / rise); };
        if (open) {
            bd = -30 * std::clamp(1 + 0.03 * gauss(rng), 0.9, 1.1);
            s.BurnKv = -std::clamp(3.75 + 0.12 * gauss(rng), 3.5, 4.0);
            if (p.OpenPeakKv > 0) bd = climb(flash);
            if (p.OpenBurnKv > 0) s.BurnKv = -p.OpenBurnKv;
        }
        switch (p.SwitchOn) {
            case TSwitchOn::Ringing:
                // The primary current's step rings the secondary briefly, upward.
                add(s.SwitchOn, s.SwitchOn + 0.2e-3, [](double x) {
                    return 1.5 * std::sin(2 * pi * 14e3 * x) * std::exp(-x / 25e-6);
                });
                break;
            case TSwitchOn::LastingStep:
                // The secondary stands 0.8 kV up from the switch-on until the spark
                // collapses it, the edge a few microseconds long.
                add(s.SwitchOn, t,
                    [&](double x) { return p.StepKv * 0.8 * std::min(1.0, x / 5e-6); });
                break;
            case TSwitchOn::DecayingStep:
                // A 1.2 kV jump decaying as the primary current settles, the secondary's
                // resonance (20 kHz) ringing on its edge.
                add(s.SwitchOn, t, [&](double x) {
                    return p.StepKv * 1.2 * std::exp(-x / 0.4e-3) * std::min(1.0, x / 5e-6) +
                           0.5 * std::sin(2 * pi * 20e3 * x) * std::exp(-x / 60e-6);
                });
                break;
        }
        if (open && p.OpenPeakKv > 0) {
            // The coil climbs on its resonance, the lead's gap flashes over at or about its
            // peak and the voltage collapses onto the burn line.
            add(t - flash, t, climb);
            const double tau = p.OpenCollapse;
            add(t, t + 30 * tau, [&](double x) {
                return (bd - s.BurnKv * std::min(1.0, x / 4e-6)) * std::exp(-x / tau);
            });
        } else if (open) {
            // The coil climbs over 25 us with nothing to fire it, the lead's gap flashes over
            // at the top and the voltage collapses onto the burn line within microseconds.
            add(t - 25e-6, t, [&](double x) { return bd * 0.5 * (1 - std::cos(pi * x / 25e-6)); });
            add(t, t + 40e-6, [&](double x) {
                return (bd - s.BurnKv * std::min(1.0, x / 4e-6)) * std::exp(-x / 1.5e-6);
            });
        } else {
            // The breakdown: the plug's gap fires, the voltage collapses within microseconds.
            add(t, t + 40e-6, [&](double x) {
                const double q = x / 2e-6;
                return (bd - s.BurnKv) * q * std::exp(1 - q);
            });
        }
        // The burn line, rising a little as the spark stretches (or falling by LineFall), then
        // the spark goes out and what is left in the coil rings down.
        const double lo = (p.LineFall != 0 ? 1 + p.LineFall / 2 : 0.93) * s.BurnKv,
                     hi = (p.LineFall != 0 ? 1 - p.LineFall / 2 : 1.07) * s.BurnKv, len = s.Burn;
        add(t, t + len,
            [&](double x) { return (lo + (hi - lo) * x / len) * std::min(1.0, x / 4e-6); });
        if (p.Restrike != 0)
            add(t + len / 2, t + len / 2 + 40e-6, [&](double x) {
                const double q = x / 3e-6;
                return -p.Restrike * q * std::exp(1 - q);
            });
        if (open && p.OpenPeakKv > 0) {
            // The open coil rings from the burn line: the lead held at the line and the coil's
            // current charging it further first.
            const double w = 2 * pi * p.RingHz;
            add(t + len, t + len + 1.5e-3, [&](double x) {
                return (hi * std::cos(w * x) - p.OpenRingKv * std::sin(w * x)) *
                       std::exp(-x / p.RingDecay);
            });
        } else {
            add(t + len, t + len + 1.5e-3, [&](double x) {
                return hi * std::exp(-x / 5e-6) +
                       p.RingKv * std::sin(2 * pi * p.RingHz * x) * std::exp(-x / p.RingDecay);
            });
        }
        if (k % p.Cylinders == 0) {
            const std::int64_t a = std::max<std::int64_t>(0, sampleOf(t));
            const std::int64_t b = std::min<std::int64_t>(n, sampleOf(t + 2e-3));
            for (std::int64_t i = a; i < b; ++i) out.Sync[static_cast<std::size_t>(i)] = 40;
        }
        out.Sparks.push_back(s);
    }
    // The breakdown's noiseless minimum, as the samples hold it.
    for (TPlanted& s : out.Sparks) {
        const std::int64_t a = std::max<std::int64_t>(0, sampleOf(s.Spark - 5e-6)),
                           b = std::min<std::int64_t>(n, sampleOf(s.Spark + 20e-6));
        s.At = a;
        s.Breakdown = 0;
        for (std::int64_t i = a; i < b; ++i)
            if (v[static_cast<std::size_t>(i)] < s.Breakdown) {
                s.Breakdown = v[static_cast<std::size_t>(i)];
                s.At = i;
            }
    }
    if (p.AcHz > 0) {
        const double a = 1 / (1 + 2 * pi * p.AcHz * dt);
        double in = 0, out = 0;
        for (double& x : v) {
            out = a * (out + x - in);
            in = x;
            x = out;
        }
    }
    // The probe's noise: white, or two one-pole stages at the band's edge, scaled to the rms
    // asked for; each call a fresh stretch of it.
    const auto noise = [&](std::mt19937& g, std::normal_distribution<double>& unit) {
        std::vector<double> e(v.size());
        if (p.NoiseBandHz <= 0) {
            for (double& x : e) x = p.NoiseKv * unit(g);
            return e;
        }
        const double a = std::exp(-2 * pi * p.NoiseBandHz * dt);
        double y1 = 0, y2 = 0, sq = 0;
        for (double& x : e) {
            y1 = a * y1 + (1 - a) * unit(g);
            y2 = a * y2 + (1 - a) * y1;
            x = y2;
            sq += x * x;
        }
        const double scale = p.NoiseKv / std::sqrt(sq / static_cast<double>(e.size()));
        for (double& x : e) x *= scale;
        return e;
    };
    const std::vector<double> e = noise(rng, gauss);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] += e[i];
    if (p.BurstsPerSecond > 0) {
        // The bursts from a generator of their own, so that the rest of the record stays
        // as without them.
        std::mt19937 bg(p.Seed ^ 0x5bd1e995U);
        std::normal_distribution<double> unit(0, 1);
        const std::vector<double> b = noise(bg, unit);
        std::uniform_real_distribution<double> when(0, p.Seconds), length(0.05e-3, 0.3e-3);
        const auto count = static_cast<int>(std::lround(p.BurstsPerSecond * p.Seconds));
        for (int k = 0; k < count; ++k) {
            const double t = when(bg), len = length(bg);
            const std::int64_t a = std::max<std::int64_t>(0, sampleOf(t)),
                               z = std::min<std::int64_t>(n, sampleOf(t + len));
            for (std::int64_t i = a; i < z; ++i)
                v[static_cast<std::size_t>(i)] += p.BurstTimes * b[static_cast<std::size_t>(i)];
        }
    }
    // The breakdown's minimum as the samples (and the probe's codes, its range) give it.
    for (TPlanted& s : out.Sparks) {
        const std::int64_t a = std::max<std::int64_t>(0, sampleOf(s.Spark - 20e-6)),
                           b = std::min<std::int64_t>(n, sampleOf(s.Spark + 20e-6));
        s.Seen = 0;
        for (std::int64_t i = a; i < b; ++i)
            s.Seen = std::min(
                s.Seen, p.KvPerCode *
                            std::clamp(std::nearbyint(v[static_cast<std::size_t>(i)] / p.KvPerCode),
                                       -2048.0, 2047.0));
    }
    out.Neg = std::move(v);
    return out;
}

// The probe turned round.
std::vector<double> Inverted(std::vector<double> v) {
    for (double& x : v) x = -x;
    return v;
}

// Long enough for the chain, the first-cylinder pulses to bind it, and a dozen engine cycles
// (a single cylinder learns over ten idle intervals first).
double RecordSeconds(int cylinders, double rpm) {
    const double cycle = 120 / rpm;
    return cylinders == 1 ? 2.0 + 12 * cycle
                          : std::max(1.6, 1.0 + (std::max(4, cylinders) + 4) * cycle);
}

struct TPhysicsRun {
    TResultList List;
    std::unique_ptr<test::TSecRecord> Record;
    std::unique_ptr<TSecEngine> Engine;

    TPhysicsRun(const std::vector<double>& neg, const std::vector<std::uint8_t>& sync, double rate,
                int cylinders, double kvPerCode = test::kSecKvPerCode) {
        Engine = std::make_unique<TSecEngine>(List);
        Engine->BufferElements = 1 << 22;
        Record =
            std::make_unique<test::TSecRecord>(neg, std::vector<double>{}, sync, rate, kvPerCode);
        EXPECT_TRUE(Record->Ok());
        Record->SetUp(*Engine);
        TSecSettings& s = Engine->Input.Settings;
        s.CylinderCount = static_cast<std::uint8_t>(cylinders);
        s.FiringOrder = {};
        for (int i = 0; i < cylinders; ++i)
            s.FiringOrder[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
        s.TriggerIndex = 0;
        EXPECT_TRUE(Engine->PrepareCalc(true));
    }
    void Whole() { Engine->CalcRecordChunks(); }
    void Chunked(const std::function<std::int64_t()>& next) {
        TSecWork& w = Engine->Prm.Work;
        const auto samples = static_cast<std::int64_t>(w.Source.Header.Samples);
        while (!w.CalcError && w.Unpack.End < samples) {
            w.Unpack.First = w.Unpack.End;
            w.Unpack.End = std::min(w.Unpack.End + std::max<std::int64_t>(1, next()), samples);
            if (!Engine->LoadChunk()) break;
            Engine->CalcChunk();
            if (w.CalcError) break;
            Engine->ReleaseConsumed();
        }
    }
    // The whole record, or chunks of random lengths from 1 to 300,000 samples (evenly spread
    // over their logarithm) drawn from gen.
    void Run(bool chunked, std::mt19937& gen) {
        if (!chunked) return Whole();
        std::uniform_real_distribution<double> exponent(0, std::log(300000.0));
        Chunked([&] { return static_cast<std::int64_t>(std::exp(exponent(gen))); });
    }
};

// Everything the analysis should find in one record, checked spark by spark; the first
// fault of a kind is reported with the spark it concerns.
// The coil rings down half a millisecond after the spark goes out (the analysis finds the
// burn's end a little into the pulse that ends it).
constexpr double kRinging = 0.6e-3;

// How close the findings must come. The first table's bounds; the table of the fastest
// engines holds the accuracies the analysis reaches (the breakdown against the minimum as
// the probe gives it, the frames' speed, the dwell to 20 us).
struct TAccuracy {
    double Rpm = 0.005;          // share of the planted speed
    double Breakdown = 0.01;     // share of the planted minimum
    bool BreakdownSeen = false;  // against the minimum as the samples give it
    double Dwell = 0.1e-3;       // s
    // Where set, a burn time given is also within this share of the planted one.
    double BurnShare = 0;
    // s: a burn is measured where the next switch-on comes later; where it comes sooner, or
    // inside the burn, the right burn voltage and time or none.
    double BurnAfter = 0;
    // The share of the burns asked for that may be withheld all the same.
    double Withheld = 0;
    // s: how close an open lead's burn time given comes to the planted one, where BurnShare is
    // not set.
    double OpenBurnTime = 0.05e-3;
    // The burns' measures checked at all.
    bool Burns = true;
    // The dwells after the ringing: the right one or none (counted in TGiven) instead of
    // the right one.
    bool DwellOrNone = false;
    // A burn's time may be withheld where its voltage is given (the spark going out not told
    // from the coil's ringing after it).
    bool BurnTimeOrNone = false;
};

// A noisy lead's accuracy: every dwell right to 0.05 ms or none, any burn withheld, the
// breakdown against the minimum the samples give, within 5 %.
TAccuracy UnderNoise() {
    TAccuracy acc;
    acc.Dwell = 0.05e-3;
    acc.DwellOrNone = true;
    acc.Withheld = 1;
    acc.BreakdownSeen = true;
    acc.Breakdown = 0.05;
    acc.BurnShare = 0.05;
    acc.BurnTimeOrNone = true;
    return acc;
}

// What a record gave where the right value or none is asked for.
struct TGiven {
    int OpenBurns = 0, OpenGiven = 0;       // the open lead's burn voltages
    int OpenTimes = 0;                      // the open lead's burn times given
    int Ringing = 0, RingingGiven = 0;      // dwells switched on in the previous burn's ringing
    int AfterOpen = 0, AfterOpenGiven = 0;  // dwells of the sparks after an open lead's
    int After = 0, AfterGiven = 0;          // dwells switched on after the ringing
    int Wrong = 0;                          // dwells given more than 0.05 ms off
};

void CheckRecord(const TPhysicsRun& run, const TIgnition& p, const TIgnitionRecord& r,
                 const TAccuracy& acc = {}, TGiven* given = nullptr) {
    const std::vector<TSparkCycle>& cy = run.Engine->Prm.Results.Cycles;
    ASSERT_FALSE(cy.empty());
    EXPECT_EQ(cy.front().Kind, skChain);
    const double interval = 120.0 / p.Rpm / p.Cylinders;
    if (p.Cylinders >= 2) {
        EXPECT_LT(cy.front().Position, p.Rate * 1.0)
            << "the chain starts late, at " << cy.front().Position / p.Rate << " s";
    }
    // A burn time within 0.1 ms of the planted one, and within acc.BurnShare of it where set.
    const auto burnRight = [&](double burn, double planted) {
        const double off = std::fabs(burn - planted);
        return off <= 0.1e-3 && !(acc.BurnShare > 0 && off > acc.BurnShare * planted);
    };
    const auto near = static_cast<std::int64_t>(1e-4 * p.Rate);
    const auto first = std::find_if(r.Sparks.begin(), r.Sparks.end(), [&](const TPlanted& s) {
        return s.At >= cy.front().Position - near;
    });
    ASSERT_NE(first, r.Sparks.end());
    // The tracking waits up to three intervals on the newest sparks.
    const double last = p.Seconds - 4 * interval;
    std::size_t i = 0;
    int badBreakdown = 0, badBurnKv = 0, badBurn = 0, badDwell = 0, checkedBurn = 0,
        checkedDwell = 0, noDwell = 0, ringing = 0, withheldBurn = 0, openBurns = 0, openGiven = 0,
        wrongDwells = 0, ringingGiven = 0, afterOpen = 0, afterOpenGiven = 0, afterGiven = 0,
        openTimes = 0;
    for (auto s = first; s != r.Sparks.end() && s->Spark < last; ++s, ++i) {
        ASSERT_LT(i, cy.size()) << "spark at " << s->Spark << " s";
        const TSparkCycle& c = cy[i];
        ASSERT_LE(std::llabs(c.Position - s->At), near) << "spark at " << s->Spark << " s";
        if (s->Dead) {
            // No spark: a missing one where it was due, nothing taken from the lead's noise.
            EXPECT_EQ(c.Kind, skMissing) << "the dead cylinder's turn at " << s->Spark << " s";
            continue;
        }
        if (i > 0) {
            ASSERT_TRUE(c.Kind == skStrong || c.Kind == skWeak) << "spark at " << s->Spark << " s";
        }
        const double planted = acc.BreakdownSeen ? s->Seen : s->Breakdown;
        if (!(std::fabs(c.BreakdownVoltage - planted) <= acc.Breakdown * std::fabs(planted)) &&
            badBreakdown++ == 0)
            ADD_FAILURE() << "breakdown " << c.BreakdownVoltage << " kV, planted " << planted
                          << ", spark at " << s->Spark << " s";
        const auto next = s + 1;
        // A burn's measures are asked for where the next switch-on comes more than
        // acc.BurnAfter after its end; elsewhere they are the right ones or none.
        const bool burnFree = acc.Burns && next != r.Sparks.end() &&
                              s->Spark + s->Burn + acc.BurnAfter < next->SwitchOn;
        if (acc.Burns && !burnFree && next != r.Sparks.end()) {
            const double burn = c.BurnSamples / p.Rate;
            if (c.BurnVoltage != 0) {
                if (!(std::fabs(c.BurnVoltage - s->BurnKv) <= 0.05 * std::fabs(s->BurnKv)) &&
                    badBurnKv++ == 0)
                    ADD_FAILURE() << "burn voltage " << c.BurnVoltage << " kV, planted "
                                  << s->BurnKv << ", the next switch-on "
                                  << (next->SwitchOn - s->Spark - s->Burn) * 1e3
                                  << " ms after the burn's end, spark at " << s->Spark << " s";
            }
            if (c.BurnSamples != 0) {
                if (!burnRight(burn, s->Burn) && badBurn++ == 0)
                    ADD_FAILURE() << "burn time " << burn * 1e3 << " ms, planted " << s->Burn * 1e3
                                  << ", the next switch-on "
                                  << (next->SwitchOn - s->Spark - s->Burn) * 1e3
                                  << " ms after the burn's end, spark at " << s->Spark << " s";
            }
        }
        if (burnFree && s->Open) {
            // An open lead's short burn: the right measures or none, never the flash-over.
            ++openBurns;
            if (c.BurnVoltage != 0) {
                ++openGiven;
                if (!(std::fabs(c.BurnVoltage - s->BurnKv) <= 0.05 * std::fabs(s->BurnKv)) &&
                    badBurnKv++ == 0)
                    ADD_FAILURE() << "burn voltage " << c.BurnVoltage << " kV, planted "
                                  << s->BurnKv << " on the open lead's " << s->Burn * 1e3
                                  << " ms burn, spark at " << s->Spark << " s";
            }
            // Its time, where given, within acc.BurnShare of the planted one where set (its end
            // is found where the coil's ring comes back, 0.04 to 0.17 ms after the spark went
            // out, or a little into the pulse that ends it).
            const double burn = c.BurnSamples / p.Rate;
            const double off = acc.BurnShare > 0 ? acc.BurnShare * s->Burn : acc.OpenBurnTime;
            if (c.BurnSamples != 0) ++openTimes;
            if (c.BurnSamples != 0 && !(std::fabs(burn - s->Burn) <= off) && badBurn++ == 0)
                ADD_FAILURE() << "burn time " << burn * 1e3 << " ms, planted " << s->Burn * 1e3
                              << " on the open lead, spark at " << s->Spark << " s";
        } else if (burnFree && c.BurnVoltage == 0 && c.BurnSamples == 0) {
            ++withheldBurn;
        } else if (burnFree) {
            ++checkedBurn;
            if (!(std::fabs(c.BurnVoltage - s->BurnKv) <= 0.05 * std::fabs(s->BurnKv)) &&
                badBurnKv++ == 0)
                ADD_FAILURE() << "burn voltage " << c.BurnVoltage << " kV, planted " << s->BurnKv
                              << ", spark at " << s->Spark << " s";
            const double burn = c.BurnSamples / p.Rate;
            if (!(acc.BurnTimeOrNone && c.BurnSamples == 0) && !burnRight(burn, s->Burn) &&
                badBurn++ == 0)
                ADD_FAILURE() << "burn time " << burn * 1e3 << " ms, planted " << s->Burn * 1e3
                              << ", spark at " << s->Spark << " s";
        }
        // The dwell where the switch-on follows the previous spark's burn and its ringing;
        // none where it falls inside that burn; within the ringing the right one or none (and none
        // is asked of the chain's first cycle).
        if (i == 0 || s == r.Sparks.begin()) continue;
        const TPlanted& prev = *(s - 1);
        const double dwell = c.DwellSamples / p.Rate;
        const double end = prev.Spark + prev.Burn;
        if (c.DwellSamples != 0 && !(std::fabs(dwell - s->Dwell) <= 0.05e-3)) ++wrongDwells;
        if (prev.Open) {
            // After an open lead's burn the coil rings on strongly (its energy was not spent
            // in the spark): the pulses of that ringing stand up to 3.8 times over the next
            // switch-on; the dwell is the right one (the caller counts those given).
            ++afterOpen;
            if (c.DwellSamples != 0) ++afterOpenGiven;
            if (c.DwellSamples != 0 && !(std::fabs(dwell - s->Dwell) <= acc.Dwell) &&
                badDwell++ == 0)
                ADD_FAILURE() << "dwell " << dwell * 1e3 << " ms, planted " << s->Dwell * 1e3
                              << " after an open lead's burn, spark at " << s->Spark << " s";
        } else if (s->SwitchOn > end && s->SwitchOn <= end + kRinging) {
            ++ringing;
            if (c.DwellSamples != 0) ++ringingGiven;
            if (c.DwellSamples != 0 && !(std::fabs(dwell - s->Dwell) <= acc.Dwell) &&
                badDwell++ == 0)
                ADD_FAILURE() << "dwell " << dwell * 1e3 << " ms, planted " << s->Dwell * 1e3
                              << " in the previous burn's ringing, spark at " << s->Spark << " s";
        } else if (s->SwitchOn > end) {
            ++checkedDwell;
            if (c.DwellSamples != 0) ++afterGiven;
            if (!(acc.DwellOrNone && c.DwellSamples == 0) &&
                !(std::fabs(dwell - s->Dwell) <= acc.Dwell) && badDwell++ == 0)
                ADD_FAILURE() << "dwell " << dwell * 1e3 << " ms, planted " << s->Dwell * 1e3
                              << ", spark at " << s->Spark << " s";
        } else {
            ++noDwell;
            if (c.DwellSamples != 0 && badDwell++ == 0)
                ADD_FAILURE() << "dwell " << dwell * 1e3
                              << " ms where the switch-on lies inside the previous burn, spark at "
                              << s->Spark << " s";
        }
    }
    EXPECT_GT(i, 5u) << "sparks followed from " << cy.front().Position / p.Rate << " s";
    if (given != nullptr) {
        given->OpenBurns += openBurns;
        given->OpenGiven += openGiven;
        given->OpenTimes += openTimes;
        given->Ringing += ringing;
        given->RingingGiven += ringingGiven;
        given->AfterOpen += afterOpen;
        given->AfterOpenGiven += afterOpenGiven;
        given->After += checkedDwell;
        given->AfterGiven += afterGiven;
        given->Wrong += wrongDwells;
    }
    EXPECT_EQ(badBreakdown, 0) << "breakdowns off of " << i;
    EXPECT_EQ(badBurnKv, 0) << badBurnKv << " burn voltages off of " << checkedBurn;
    EXPECT_EQ(badBurn, 0) << badBurn << " burn times off of " << checkedBurn;
    EXPECT_EQ(badDwell, 0) << badDwell << " dwells off of "
                           << checkedDwell + noDwell + ringing + afterOpen;
    EXPECT_GT(
        checkedBurn + checkedDwell + noDwell + (acc.BurnAfter > 0 || !acc.Burns ? ringing : 0), 0);
    // An arc's restrike may be taken for a switch-on now and then; the burns are given.
    EXPECT_LE(withheldBurn, acc.Withheld * (checkedBurn + withheldBurn))
        << withheldBurn << " burns withheld of " << checkedBurn + withheldBurn;
    // The frames: one engine cycle each, at the planted speed.
    const TSecFrameList& f = run.Engine->Prm.Results.Frames;
    ASSERT_FALSE(f.empty());
    int badRpm = 0;
    for (const TSecFrame& x : f)
        if (!(std::fabs(x.Rpm - p.Rpm) <= acc.Rpm * p.Rpm) && badRpm++ == 0)
            ADD_FAILURE() << "frame at " << x.Rpm << " rpm";
    EXPECT_EQ(badRpm, 0) << "frames off of " << f.size();
}

// A table row's record upright and turned round, whole and in random chunks: each run checked
// by CheckRecord, then handed to `more` for what the row asks besides.
void RunEachWay(const TIgnition& p, const TIgnitionRecord& r, const TAccuracy& acc,
                std::mt19937& gen, const char* what,
                const std::function<void(const TPhysicsRun&)>& more) {
    const std::vector<double> inverted = Inverted(r.Neg);
    for (const bool invert : {false, true}) {
        for (const bool chunked : {false, true}) {
            SCOPED_TRACE(testing::Message() << what << ", " << (invert ? "inverted, " : "upright, ")
                                            << (chunked ? "random chunks" : "whole record"));
            TPhysicsRun a(invert ? inverted : r.Neg, r.Sync, p.Rate, p.Cylinders);
            a.Run(chunked, gen);
            CheckRecord(a, p, r, acc);
            more(a);
        }
    }
}

// Every spark a cycle with its breakdown, burn and dwell, and the frames at the engine's
// speed, from idle to the highest speed reported on 1 to 12 cylinders.
TEST(SecondaryPhysics, EverySparkAndItsMeasuresFromIdleToTopSpeed) {
    struct TCase {
        int Cylinders;
        double Rpm;
    };
    std::vector<TCase> cases;
    for (const int n : {1, 2, 3, 4, 5, 6, 8, 12}) {
        // Up to 12,000 rpm or sparks 2.5 ms apart.
        const double top = std::min(12000.0, 120 / (n * 2.5e-3));
        for (const double rpm : {750.0, 3000.0, 6000.0, 9000.0})
            if (rpm < top) cases.push_back({n, rpm});
        cases.push_back({n, top});
    }
    std::mt19937 gen(11);
    int k = 0;
    for (const TCase& c : cases) {
        TIgnition p;
        p.Cylinders = c.Cylinders;
        p.Rpm = c.Rpm;
        p.Seconds = RecordSeconds(c.Cylinders, c.Rpm);
        p.Seed = static_cast<std::uint32_t>(100 + k);
        // The unit's rates from 500 kHz to 1 MHz in turn.
        p.Rate = (k % 3 == 2) ? 1e6 : 5e5;
        const TIgnitionRecord r = MakeIgnition(p);
        const std::vector<double> inverted = Inverted(r.Neg);
        for (const bool chunked : {false, true}) {
            // One polarity whole, the other in random chunks, in turn.
            const bool invert = chunked == (k % 2 == 0);
            SCOPED_TRACE(testing::Message()
                         << c.Cylinders << " cylinders, " << c.Rpm << " rpm, " << p.Rate / 1e3
                         << " kHz, " << (invert ? "inverted, " : "upright, ")
                         << (chunked ? "random chunks" : "whole record"));
            TPhysicsRun a(invert ? inverted : r.Neg, r.Sync, p.Rate, c.Cylinders);
            a.Run(chunked, gen);
            CheckRecord(a, p, r);
        }
        ++k;
    }
}

// The first table's engines under four times the probe's default noise (0.08 kV rms, white):
// every spark kept, each value given right to a noisy lead's accuracy. The breakdown is read
// on the noisy signal, so it is checked against the minimum the samples give (against the
// noiseless one the noise moves it 2 to 3 %); a dwell or burn may be withheld.
TEST(SecondaryPhysics, EverySparkUnderFourTimesTheNoise) {
    std::vector<std::pair<int, double>> cases;
    for (const int n : {1, 2, 3, 4, 5, 6, 8, 12}) {
        const double top = std::min(12000.0, 120 / (n * 2.5e-3));
        for (const double rpm : {750.0, 3000.0, 6000.0, 9000.0})
            if (rpm < top) cases.emplace_back(n, rpm);
        cases.emplace_back(n, top);
    }
    std::mt19937 gen(13);
    int k = 0;
    for (const auto& [cylinders, rpm] : cases) {
        TIgnition p;
        p.Cylinders = cylinders;
        p.Rpm = rpm;
        p.Seconds = RecordSeconds(cylinders, rpm);
        p.Seed = static_cast<std::uint32_t>(100 + k);
        p.Rate = (k % 3 == 2) ? 1e6 : 5e5;
        p.NoiseKv = 4 * p.NoiseKv;
        const TIgnitionRecord r = MakeIgnition(p);
        const std::vector<double> inverted = Inverted(r.Neg);
        for (const bool chunked : {false, true}) {
            const bool invert = chunked == (k % 2 == 0);
            SCOPED_TRACE(testing::Message()
                         << cylinders << " cylinders, " << rpm << " rpm, " << p.Rate / 1e3
                         << " kHz, " << (invert ? "inverted, " : "upright, ")
                         << (chunked ? "random chunks" : "whole record"));
            TPhysicsRun a(invert ? inverted : r.Neg, r.Sync, p.Rate, cylinders);
            a.Run(chunked, gen);
            CheckRecord(a, p, r, UnderNoise());
        }
        ++k;
    }
}

// The fastest engines: every cylinder count at its top speed (sparks 2.5 ms apart, or
// 12,000 rpm) and a step below it, both polarities, whole records and random chunks of
// eight seeds each, the end-of-burn ringing from 3 to 10 kHz, the switch-on as a ringing,
// a lasting step and a decaying step with ringing, the dwell half and six tenths of a short
// interval. The chain starts within a second on 2 to 12 cylinders, keeps every spark after
// it and measures each to the analysis' accuracy (a burn's where the next switch-on comes
// more than 0.15 ms after its end, elsewhere the right one or none); a switch-on inside the
// previous burn gives no dwell.
TEST(SecondaryPhysics, SparksTwoAndAHalfMillisecondsApart) {
    struct TCase {
        int Cylinders;
        double Rpm;
    };
    std::vector<TCase> cases;
    for (const int n : {1, 2, 3, 4, 5, 6, 8, 12}) {
        const double top = std::min(12000.0, 120 / (n * 2.5e-3));
        cases.push_back({n, top});
        cases.push_back({n, top * 11 / 12});
    }
    // Sparks 2.2 ms apart, the switch-on inside the previous burn.
    cases.push_back({12, 4500});
    const TSwitchOn kinds[] = {TSwitchOn::Ringing, TSwitchOn::LastingStep, TSwitchOn::DecayingStep};
    const double rings[] = {3e3, 5e3, 7e3, 10e3};
    TAccuracy acc;
    acc.Rpm = 0.00041;
    acc.Breakdown = 0.00084;
    acc.BreakdownSeen = true;
    acc.Dwell = 0.02e-3;
    acc.BurnAfter = 0.15e-3;
    std::mt19937 gen(27);
    int k = 0;
    for (const TCase& c : cases) {
        double latest = 0;
        for (int variant = 0; variant < 6; ++variant, ++k) {
            TIgnition p;
            p.Cylinders = c.Cylinders;
            p.Rpm = c.Rpm;
            p.Seconds = RecordSeconds(c.Cylinders, c.Rpm);
            p.Seed = static_cast<std::uint32_t>(500 + k);
            p.Rate = (k % 3 == 2) ? 1e6 : 5e5;
            p.SwitchOn = kinds[variant % 3];
            p.DwellShare = variant < 3 ? 0.5 : 0.6;
            p.RingHz = rings[k % 4];
            const TIgnitionRecord r = MakeIgnition(p);
            const std::vector<double> inverted = Inverted(r.Neg);
            // Each polarity whole, and in random chunks of four seeds a variant (eight
            // seeds a polarity over two variants of a dwell share).
            for (const bool invert : {false, true}) {
                for (int seed = -1; seed < (variant % 3 == 0 ? 4 : 0); ++seed) {
                    const bool chunked = seed >= 0;
                    SCOPED_TRACE(testing::Message()
                                 << c.Cylinders << " cylinders, " << c.Rpm << " rpm, "
                                 << p.Rate / 1e3 << " kHz, ring " << p.RingHz / 1e3
                                 << " kHz, switch-on " << static_cast<int>(p.SwitchOn)
                                 << ", dwell share " << p.DwellShare << ", "
                                 << (invert ? "inverted, " : "upright, ")
                                 << (chunked ? "random chunks" : "whole record"));
                    TPhysicsRun a(invert ? inverted : r.Neg, r.Sync, p.Rate, c.Cylinders);
                    a.Run(chunked, gen);
                    CheckRecord(a, p, r, acc);
                    const auto& cy = a.Engine->Prm.Results.Cycles;
                    if (!cy.empty())
                        latest =
                            std::max(latest, static_cast<double>(cy.front().Position) / p.Rate);
                }
            }
        }
        std::printf("[ start    ] %d cylinders, %.0f rpm: the chain starts by %.3f s\n",
                    c.Cylinders, c.Rpm, latest);
    }
}

// A burn with the next spark's switch-on inside it, at its end or shortly after: the burn's
// voltage and time are the right ones or none, a switch-on inside the previous burn gives no
// dwell and one in its ringing the right one or none; where the switch-on comes 0.3 ms or more
// after the burn's end both are given, to the first table's accuracy, though the arc restrikes
// halfway through each burn. Engines of 4, 8 and 12 cylinders, the switch-on 0.4 to 0.05 ms
// before the burn's end, at it, and 0.04 to 0.4 ms after it, every kind of switch-on, both
// polarities, whole records and random chunks. Within 0.15 ms after the end the coil rings
// slowly (3, 4 and 5 kHz, each kind of switch-on meeting 3 kHz on one engine): there the
// switch-on rides the coil's first swing, and its step rings on past the ringing's half
// millisecond.
TEST(SecondaryPhysics, BurnMeasuresWhereTheNextSwitchOnFollowsTheBurn) {
    const struct {
        int Cylinders;
        double Rpm;
    } engines[] = {{4, 6000}, {8, 4000}, {12, 3000}};
    const double gaps[] = {-0.4e-3, -0.2e-3, -0.1e-3, -0.05e-3, 0,      0.04e-3, 0.06e-3,
                           0.08e-3, 0.1e-3,  0.12e-3, 0.15e-3,  0.2e-3, 0.4e-3};
    const TSwitchOn kinds[] = {TSwitchOn::Ringing, TSwitchOn::LastingStep, TSwitchOn::DecayingStep};
    const double rings[] = {3e3, 5e3, 7e3, 10e3};
    const double slowRings[] = {3e3, 4e3, 5e3};
    TAccuracy acc;
    acc.BurnAfter = 0.3e-3;
    // Up to 2 %: a 1.5 kV restrike halfway through the burn is taken for a switch-on in
    // about one burn of a hundred on the decaying step's rows (none where the rise the rule
    // asks for is dropped: nine burns of ten withheld).
    acc.Withheld = 0.02;
    std::mt19937 gen(41);
    int k = 0, engine = 0;
    for (const auto& e : engines) {
        for (const double gap : gaps) {
            int kindIndex = 0;
            for (const TSwitchOn kind : kinds) {
                TIgnition p;
                p.Cylinders = e.Cylinders;
                p.Rpm = e.Rpm;
                p.Seconds = 1.6;
                p.SwitchOnAfterBurn = gap;
                // Where the burn's measures are asked for, an arc that restrikes: its
                // spike's fall back onto the burn line is no switch-on.
                if (gap >= acc.BurnAfter) p.Restrike = 1.5;
                p.SwitchOn = kind;
                p.RingHz = gap > 0 && gap <= 0.15e-3 ? slowRings[(engine + kindIndex++) % 3]
                                                     : rings[k % 4];
                p.Rate = k % 3 == 2 ? 1e6 : 5e5;
                p.Seed = static_cast<std::uint32_t>(1300 + k++);
                const TIgnitionRecord r = MakeIgnition(p);
                const std::vector<double> inverted = Inverted(r.Neg);
                for (const bool invert : {false, true}) {
                    for (int seed = -1; seed < 2; ++seed) {
                        const bool chunked = seed >= 0;
                        SCOPED_TRACE(testing::Message()
                                     << e.Cylinders << " cylinders, " << e.Rpm << " rpm, "
                                     << "switch-on " << gap * 1e3 << " ms after the burn, "
                                     << p.Rate / 1e3 << " kHz, ring " << p.RingHz / 1e3
                                     << " kHz, switch-on " << static_cast<int>(kind) << ", "
                                     << (invert ? "inverted, " : "upright, ")
                                     << (chunked ? "random chunks" : "whole record"));
                        TPhysicsRun a(invert ? inverted : r.Neg, r.Sync, p.Rate, e.Cylinders);
                        a.Run(chunked, gen);
                        CheckRecord(a, p, r, acc);
                    }
                }
            }
        }
        ++engine;
    }
}

// An open lead on cylinder 3 of four whose gap flashes over near the coil's peak.
struct TOpenAtPeak {
    double Rpm, Ring, Rate, NoiseKv, BandHz, Burn, PeakKv, Rise, Flash, Collapse, RingKv, KvPerCode;
    std::uint32_t Seed;
    double LineFall = 0;
};

TIgnition OpenLeadAtItsPeak(const TOpenAtPeak& o) {
    TIgnition p;
    p.Rpm = o.Rpm;
    p.Seconds = RecordSeconds(4, o.Rpm);
    p.OpenLead = 2;
    p.OpenBurn = o.Burn;
    p.OpenPeakKv = o.PeakKv;
    p.OpenRise = o.Rise;
    p.OpenFlash = o.Flash;
    p.OpenCollapse = o.Collapse;
    p.OpenRingKv = o.RingKv;
    p.RingHz = o.Ring;
    p.NoiseKv = o.NoiseKv;
    p.NoiseBandHz = o.BandHz;
    p.Rate = o.Rate;
    p.KvPerCode = o.KvPerCode;
    p.Seed = o.Seed;
    p.LineFall = o.LineFall;
    return p;
}

// An open lead on cylinder 3 of four (the lead off its plug): its coil climbs to about
// 30 kV before the gap flashes over, and the spark burns 0.1 to 0.5 ms at 3.5 to 4 kV
// while the other cylinders burn as usual. Its burn voltage is the burning line's level
// (within 5 %) or none, never a value taken on the flash-over, and the statistics bar of
// the cylinder shows that level; the other cylinders' burns are all given. Every burn time given
// is within 5 %: the open lead's, where its end is found 12 to 33 us after the spark went out,
// timed to its line's end (the level just past it has left the line for rest). 800, 3,000 and
// 6,000 rpm, the burn's end ringing at 3, 6 and 10 kHz, both polarities, whole records and
// random chunks.
TEST(SecondaryPhysics, AnOpenLeadsBurnVoltageIsItsBurningLine) {
    const double rpms[] = {800, 3000, 6000};
    const double burns[] = {0.1e-3, 0.2e-3, 0.3e-3, 0.5e-3};
    const double rings[] = {3e3, 6e3, 10e3};
    // The breakdown against the minimum as the probe's codes give it.
    TAccuracy acc;
    acc.BreakdownSeen = true;
    acc.BurnShare = 0.05;
    std::mt19937 gen(53);
    int k = 0;
    // Each cylinder's bar "Напряжение горения": the mean level of the burning lines of the
    // sparks it shows, the open lead's too.
    const auto checkBars = [](const TPhysicsRun& a, const TIgnitionRecord& r,
                              int openMayBeEmpty = -1) {
        TSecStatistics st;
        FillStatistics(a.Engine->Prm, st, {});
        const auto& cy = a.Engine->Prm.Results.Cycles;
        for (std::size_t slot = 0; slot < 4; ++slot) {
            double line = 0;
            int shown = 0;
            for (const TSecFrame& f : a.Engine->Prm.Results.Frames) {
                const std::int64_t c = f.CycleIndex[slot];
                if (c < 0 || cy[static_cast<std::size_t>(c)].BurnVoltage >= 0) continue;
                const std::int64_t at = cy[static_cast<std::size_t>(c)].Position;
                line -= std::min_element(r.Sparks.begin(), r.Sparks.end(),
                                         [&](const TPlanted& x, const TPlanted& y) {
                                             return std::llabs(x.At - at) < std::llabs(y.At - at);
                                         })
                            ->BurnKv;
                ++shown;
            }
            SCOPED_TRACE(testing::Message() << "cylinder " << slot + 1);
            const TSecBar& bar = st.Bars[spBurnVoltage][slot];
            if (shown == 0 || !bar.Valid) {
                if (static_cast<int>(slot) == openMayBeEmpty) continue;
                ADD_FAILURE() << "no burn voltage shown";
                continue;
            }
            line /= shown;
            EXPECT_NEAR(bar.Mean, line, 0.05 * line) << "\"Напряжение горения\"";
        }
    };
    TGiven all;
    for (const double rpm : rpms) {
        for (const double burn : burns) {
            for (const double ring : rings) {
                TIgnition p;
                p.Cylinders = 4;
                p.Rpm = rpm;
                p.Seconds = RecordSeconds(4, rpm);
                p.OpenLead = 2;
                p.OpenBurn = burn;
                p.RingHz = ring;
                p.Rate = k % 3 == 2 ? 1e6 : 5e5;
                // The probe's range over the flash-over (40 kV) or clipping it (20 kV).
                p.KvPerCode = k % 2 == 0 ? 0.02 : 0.01;
                p.Seed = static_cast<std::uint32_t>(1700 + k++);
                const TIgnitionRecord r = MakeIgnition(p);
                const std::vector<double> inverted = Inverted(r.Neg);
                for (const bool invert : {false, true}) {
                    for (int seed = -1; seed < 2; ++seed) {
                        const bool chunked = seed >= 0;
                        SCOPED_TRACE(testing::Message()
                                     << "an open lead burning " << burn * 1e3 << " ms, " << rpm
                                     << " rpm, " << p.Rate / 1e3 << " kHz, ring " << ring / 1e3
                                     << " kHz, range " << p.KvPerCode * 2048 << " kV, "
                                     << (invert ? "inverted, " : "upright, ")
                                     << (chunked ? "random chunks" : "whole record"));
                        TPhysicsRun a(invert ? inverted : r.Neg, r.Sync, p.Rate, 4, p.KvPerCode);
                        a.Run(chunked, gen);
                        TGiven given;
                        CheckRecord(a, p, r, acc, &given);
                        all.OpenBurns += given.OpenBurns;
                        all.OpenGiven += given.OpenGiven;
                        all.OpenTimes += given.OpenTimes;
                        all.AfterOpen += given.AfterOpen;
                        all.AfterOpenGiven += given.AfterOpenGiven;
                        checkBars(a, r);
                    }
                }
            }
        }
    }
    // The flash-over at the coil's peak: the coil climbs on its resonance to 32 to 40 kV
    // over 40 us, the lead's gap flashes over at the top or just past it (the top rounded
    // and the collapse slowed to 3 us), and when the short burn goes out the coil's current
    // swings the lead 2.5 to 5 kV further before it rings back; 0.10 kV of noise, white and
    // limited to the input's band. Idle and 6,000 rpm, each ring, one polarity whole and the
    // other in random chunks. Without the line's start taken past the rounded top some of
    // these burns read the flash-over (10 to 38 kV), without its end taken before the swing
    // they read 6 to 14 % deep. The burn's end is found where the coil's ring comes back, 0.04 to
    // 0.17 ms after the spark went out: its time is withheld. Where every burn of the open lead is
    // withheld its bar stays empty: at least half of them are given over these rows. The first row
    // holds the line's end from above: ended where it stands 0.2 of its middle beyond, or 13 times
    // the spread its noise gives a mean, the line keeps the swing (2 of 10 burns 6.8 % deep).
    const struct {
        double Rpm, Ring, Burn, Flash, RingKv, Rate;
    } peaks[] = {
        {800, 3e3, 0.1e-3, 0, 5, 5e5},  {800, 6e3, 0.2e-3, 4e-6, 2.5, 1e6},
        {800, 10e3, 0.3e-3, 0, 5, 1e6}, {6000, 3e3, 0.2e-3, 4e-6, 5, 1e6},
        {6000, 6e3, 0.1e-3, 0, 5, 5e5}, {6000, 10e3, 0.15e-3, 4e-6, 2.5, 1e6},
    };
    TAccuracy noisy = UnderNoise();
    TGiven peaksGiven;
    for (const auto& row : peaks) {
        const TIgnition p = OpenLeadAtItsPeak(
            {row.Rpm, row.Ring, row.Rate, 0.10, k % 2 == 0 ? 0 : 100e3, row.Burn, 32.0 + k % 3 * 4,
             40e-6, row.Flash, 3e-6, row.RingKv, 0.02, static_cast<std::uint32_t>(1800 + k)});
        ++k;
        const TIgnitionRecord r = MakeIgnition(p);
        for (const bool chunked : {false, true}) {
            const bool invert = chunked == (k % 2 == 0);
            SCOPED_TRACE(testing::Message()
                         << "a flash-over at the coil's peak of " << p.OpenPeakKv << " kV, "
                         << row.Flash * 1e6 << " us past it, burning " << row.Burn * 1e3 << " ms, "
                         << row.Rpm << " rpm, " << p.Rate / 1e3 << " kHz, ring " << row.Ring / 1e3
                         << " kHz swinging " << row.RingKv << " kV on, "
                         << (invert ? "inverted, " : "upright, ")
                         << (chunked ? "random chunks" : "whole record"));
            TPhysicsRun a(invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, 4, p.KvPerCode);
            a.Run(chunked, gen);
            TGiven given;
            CheckRecord(a, p, r, noisy, &given);
            peaksGiven.OpenBurns += given.OpenBurns;
            peaksGiven.OpenGiven += given.OpenGiven;
            checkBars(a, r, p.OpenLead);
        }
    }
    // The burn's end found inside an open lead's burn, 10 to 55 us short of where the spark goes
    // out: the coil rings from the line, so the level over the 0.2 ms after the end stands short
    // of a spark gone out (0.60 to 0.73 of the burn voltage towards rest), but the two means just
    // after it lie on the line (-0.14 to -0.04 of it). Its voltage is given, its time withheld,
    // and the cylinder gets its bar; before, every such burn was withheld. The third row's burns
    // are withheld: a 6 kHz ring swinging the lead 4.7 kV on read into the line (-4.5 to -5.8 kV
    // against -3.5 to -3.8; the means just after the end 0.237 and more), or an end found so
    // early that the level after has hardly left the line (0.165 and less; a line read over its
    // first part, up to 5 % short). Upright, whole records.
    const struct {
        TOpenAtPeak Lead;
        bool Shown;  // the open lead's burn voltages given, nearly all, and its bar shown
    } ends[] = {
        {{6000, 3e3, 5e5, 0.043, 100e3, 0.171e-3, 38.3, 57e-6, -3.6e-6, 3.4e-6, 1.25, 0.02, 9126},
         true},
        {{800, 3e3, 3e5, 0.06, 100e3, 0.159e-3, 38.7, 40e-6, 1e-6, 1.7e-6, 4.22, 0.01, 9150}, true},
        {{3000, 6e3, 2e6, 0.058, 100e3, 0.136e-3, 32.6, 55e-6, 1.8e-6, 4.2e-6, 4.72, 0.02, 9137},
         false},
    };
    // One such lead, upright, its record whole and checked; then(run, record, given) after.
    const auto wholeAtPeak = [&](const TOpenAtPeak& lead, const auto& then) {
        const TIgnition p = OpenLeadAtItsPeak(lead);
        const TIgnitionRecord r = MakeIgnition(p);
        SCOPED_TRACE(testing::Message()
                     << "an open lead burning " << p.OpenBurn * 1e3 << " ms, " << p.Rpm << " rpm, "
                     << p.Rate / 1e3 << " kHz, ring " << p.RingHz / 1e3 << " kHz swinging "
                     << p.OpenRingKv << " kV on, upright, whole record");
        TPhysicsRun a(r.Neg, r.Sync, p.Rate, 4, p.KvPerCode);
        a.Whole();
        TGiven given;
        CheckRecord(a, p, r, noisy, &given);
        then(a, r, given);
    };
    for (const auto& row : ends)
        wholeAtPeak(row.Lead, [&](const TPhysicsRun& a, const TIgnitionRecord& r,
                                  const TGiven& given) {
            std::printf("[ open     ] end found inside the burn: %d of %d burn voltages given\n",
                        given.OpenGiven, given.OpenBurns);
            if (row.Shown) {
                EXPECT_GE(given.OpenGiven, 0.85 * given.OpenBurns);
                checkBars(a, r);
            }
        });
    // The coil's current swinging the lead on beyond the line too little for the line's end to
    // be taken before the swing: a 3 kHz ring dying as it swings (0.14 of the line beyond at
    // most) or a 10 kHz one beyond for 21 us (under three means). The line holds the swing up to
    // where it comes back through the line's level, 22 to 64 us: read as the line's mean, 19 of
    // 86 and 14 of 177 burn voltages stood over 5 % deep (the first row's bar 5.1 %); the burn
    // voltage is the line's median. Upright, whole records.
    const TOpenAtPeak swings[] = {
        {3000, 10e3, 1e6, 0.124, 0, 0.114e-3, 35.7, 16.1e-6, 4.05e-6, 5.7e-6, 3.2, 0.01, 9119},
        {6000, 3e3, 1e6, 0.081, 100e3, 0.105e-3, 33.1, 38.8e-6, -7.71e-6, 1.62e-6, 3.72, 0.01,
         9147},
    };
    for (const TOpenAtPeak& row : swings)
        wholeAtPeak(row, [&](const TPhysicsRun& a, const TIgnitionRecord& r, const TGiven& given) {
            EXPECT_EQ(given.OpenGiven, given.OpenBurns);
            checkBars(a, r);
        });
    // A line falling towards rest by 0.2 of its level over a 0.1 ms burn (the plain climb, 1 MHz):
    // its own first samples stand up to 0.1 of it beyond the middle of its first 0.1 ms. Every burn
    // voltage given, within 5 %; with the line's start cut where it stands 0.07 beyond, its first
    // 20 to 40 us go and one burn reads 5.1 % short. Upright, whole record.
    const TOpenAtPeak falls[] = {
        {3000, 3.5e3, 1e6, 0.04, 100e3, 0.1e-3, 0, 25e-6, 0, 1.5e-6, 0, 0.01, 21, 0.2},
    };
    for (const TOpenAtPeak& row : falls)
        wholeAtPeak(row, [&](const TPhysicsRun& a, const TIgnitionRecord& r, const TGiven& given) {
            EXPECT_EQ(given.OpenGiven, given.OpenBurns);
            checkBars(a, r);
        });
    // Where the spark went out (its time withheld) the voltage is read up to where two means in a
    // row stand beyond the line's middle by 0.067 of it: rows either side. The first two hold the
    // share from above, a 3 kHz swing read into the line: a burn 5.1 % deep with the share at
    // 0.087 (the first), at 0.0745 (the second; 21 of its 59 burns over 5 % deep read to the
    // line's end). The last two from below: noise limited to the input's band cuts the line where
    // the spark still burns and leaves its first part (a burn 6.3 and 5.2 % short at 0.04).
    const TOpenAtPeak goneOut[] = {
        {3000, 3e3, 1e6, 0.075, 0, 0.103e-3, 35.9, 45.5e-6, 0.61e-6, 5.26e-6, 2.99, 0.01, 52228},
        {6000, 3e3, 1e6, 0.146, 100e3, 0.101e-3, 35.9, 30.8e-6, -2.73e-6, 5.70e-6, 4.14, 0.02,
         52076},
        {6000, 3e3, 1e6, 0.142, 100e3, 0.280e-3, 32.8, 24.7e-6, 5.64e-6, 3.57e-6, 4.14, 0.02,
         52053},
        {3000, 10e3, 2e6, 0.129, 100e3, 0.238e-3, 35.6, 23.0e-6, 0.92e-6, 1.99e-6, 4.93, 0.02,
         52094},
    };
    for (const TOpenAtPeak& row : goneOut)
        wholeAtPeak(row, [&](const TPhysicsRun& a, const TIgnitionRecord& r, const TGiven& given) {
            EXPECT_EQ(given.OpenGiven, given.OpenBurns);
            checkBars(a, r);
        });
    // An open lead's swing after a 0.11 ms burn under 0.138 kV of noise limited to 100 kHz at
    // 2 MHz: the line ends before it where three means stand beyond by the share and 1.4 times the
    // spread the noise gives a mean; from 3.5 times a burn voltage reads 5.3 % deep. Upright,
    // whole.
    wholeAtPeak({800, 6e3, 2e6, 0.138317973, 100e3, 0.110565982e-3, 34.4647703, 40.9286663e-6,
                 1.0308436e-6, 4.74245255e-6, 3.72681289, 0.01, 44127},
                [](const TPhysicsRun&, const TIgnitionRecord&, const TGiven&) {});
    std::printf("[ open     ] %d of %d open-lead burn voltages given, %d times\n", all.OpenGiven,
                all.OpenBurns, all.OpenTimes);
    EXPECT_GE(all.OpenTimes, 480);
    std::printf("[ open     ] flash-over at the peak: %d of %d burn voltages given\n",
                peaksGiven.OpenGiven, peaksGiven.OpenBurns);
    EXPECT_GE(2 * peaksGiven.OpenGiven, peaksGiven.OpenBurns);
    std::printf("[ open     ] %d of %d dwells after an open lead given\n", all.AfterOpenGiven,
                all.AfterOpen);
    // The open lead's ringing stands up to 3.8 times over the next switch-on: all given.
    EXPECT_EQ(all.AfterOpenGiven, all.AfterOpen);
}

// An open lead's burn time, withheld where its spark went out before the burn's end as found:
// rows either side of each rule, from random open-lead records (cylinder 3 of four, its
// flash-over at the coil's peak, the end ringing at 3 or 10 kHz, 0.12 to 0.14 kV of white
// noise), whole. Every burn time given is right (the open lead's within 5 %), and at least Times
// of them are given. The first row's open lead has the mean inside its end 0.518 of the line
// towards rest, 0.167 over its noise (taken with the share at 0.53, 0.495 ms for 0.442), its
// time placed to 0.05 of the burn (taken at 0.06); the second's ordinary burns have the mean
// before the end come 1.08 of the way to rest (withheld with the line at 1.09, or with the time
// placed to 0.03); the third's open lead 2.059 (taken with the line past the rest at 2.05); the
// fourth's ordinary burns are all given.
// The fifth's open lead climbs plainly to its flash-over: its line ends where the spark went out
// and the level one mean on has left it for rest (1.055 of the line), its end is found 15 us late
// (timed to it, the burn reads 5.6 % long): timed to the line's end. The sixth's open lead has its
// line's end 23 us late, the level past it left (0.87) and the mean before the end come 1.799 of
// the way to rest: withheld. The seventh's (800 rpm, 2 MHz) has its end found where its 3 kHz ring
// crosses back over the line, 0.150 of the way to rest at most: withheld; the fifth's ordinary
// burns and open lead given with that mean at 1.006. The eighth's open lead (300 kHz, 0.145 kV
// limited to 100 kHz) burns on past the mean inside its end, 12.22 times the spread the line's
// noise gives that mean: given (withheld with the term at 12.1 times); the ninth's (0.115 kV
// limited) has gone out there, 14.46 times: withheld (given 13 % long at 14.5 times).
TEST(SecondaryPhysics, AnOpenLeadsBurnTimeIsWithheldWhereItsSparkWentOut) {
    const struct {
        TOpenAtPeak Lead;
        bool Invert;
        int Times;  // burn times given at least
    } rows[] = {
        {{3000, 10e3, 2e6, 0.1436, 0, 0.4421e-3, 33.43, 22.86e-6, -3.844e-6, 4.926e-6, 4.141, 0.02,
          9890},
         true,
         86},
        {{6000, 3e3, 5e5, 0.1219, 0, 0.2851e-3, 35.36, 25.17e-6, 5.59e-6, 4.882e-6, 2.095, 0.01,
          9868},
         false,
         181},
        {{3000, 10e3, 1e6, 0.1376, 0, 0.3249e-3, 36.46, 53.03e-6, -7.676e-6, 5.518e-6, 4.985, 0.02,
          9739},
         true,
         86},
        {{800, 3e3, 3e5, 0.1404, 0, 0.4664e-3, 36.94, 16.71e-6, -6.062e-6, 3.528e-6, 2.123, 0.02,
          9860},
         false,
         19},
        {{3000, 3e3, 2e6, 0.114672, 0, 0.340759e-3, 0, 25e-6, 0, 1.5e-6, 0, 0.02, 12501},
         false,
         90},
        {{6000, 10e3, 3e5, 0.090728, 0, 0.233676e-3, 33.137133, 44.885e-6, -2.102e-6, 2.171e-6,
          3.79039, 0.02, 14503},
         false,
         175},
        {{800, 3e3, 2e6, 0.033228, 100e3, 0.118663e-3, 39.868793, 37.643e-6, -4.051e-6, 5.988e-6,
          2.844523, 0.02, 14132},
         false,
         32},
        {{6000, 10e3, 3e5, 0.144720161, 100e3, 0.362711609e-3, 0, 25e-6, 0, 1.5e-6, 0, 0.01, 40515},
         true,
         170},
        {{3000, 10e3, 3e5, 0.115390984, 100e3, 0.443457618e-3, 38.1789449, 18.7287769e-6,
          1.23665171e-6, 2.74805932e-6, 4.44853924, 0.02, 41337},
         false,
         41},
    };
    for (const auto& row : rows) {
        const TIgnition p = OpenLeadAtItsPeak(row.Lead);
        const TIgnitionRecord r = MakeIgnition(p);
        SCOPED_TRACE(testing::Message()
                     << "an open lead burning " << p.OpenBurn * 1e3 << " ms, ring "
                     << p.RingHz / 1e3 << " kHz, " << p.Rate / 1e3 << " kHz, " << p.NoiseKv
                     << " kV, seed " << p.Seed);
        TPhysicsRun a(row.Invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, 4, p.KvPerCode);
        a.Whole();
        CheckRecord(a, p, r, UnderNoise());
        int times = 0, openTimes = 0;
        for (const TSparkCycle& c : a.Engine->Prm.Results.Cycles) {
            if (c.BurnSamples == 0) continue;
            ++times;
            const auto s = std::min_element(
                r.Sparks.begin(), r.Sparks.end(), [&](const TPlanted& x, const TPlanted& y) {
                    return std::llabs(x.At - c.Position) < std::llabs(y.At - c.Position);
                });
            openTimes += s->Open;
        }
        std::printf("[ gone out ] %d burn times given, %d of them the open lead's\n", times,
                    openTimes);
        EXPECT_GE(times, row.Times);
    }
}

// Each rule that withholds a burn's measures or a dwell, on the signals either side of its
// threshold. A burn's end is taken as the spark going out only where the level over the
// 0.2 ms after it has come back at least 0.9 of the burn voltage towards rest and the line's
// last 0.2 ms lies no more than 0.1 of it nearer rest than the line's mean; a switch-on inside
// the previous burn's ringing is told by an edge standing over 0.32 of the ringing's half swing
// (what rings on after it is then no switch-on). Each row gives what the rule's measure comes to on
// its signal; both polarities, whole records and random chunks. The rows of a lasting step 0.1 ms
// before the burn's end also hold the burning line's end from below: a line cut where it stands
// 0.075 of its middle beyond (on its own slope) ends before the step, which then goes unseen.
// Any burn given is within 5 %; the row of a 0.8 kV step also holds the timing to the line's end
// from below: the mean from the step to the end as found stands 0.85 of the burn voltage nearer
// rest, short of the coil's swing past rest.
TEST(SecondaryPhysics, EachWithholdingRuleHasARowEitherSide) {
    // RingDwells: in the previous burn's ringing, all right and nearly all given (the chain's
    // first sparks have no burn before them to tell the ringing by).
    // RingRight: in the previous burn's ringing, the right dwell or none.
    enum class TWant { Burns, NoBurns, Dwells, RingDwells, RingRight };
    const double half = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* What;
        int Cylinders;
        double Rpm;
        double SwitchOnAfterBurn;  // NaN: half the interval before the spark
        TSwitchOn Kind;
        double RingHz, RingKv, BurnKv, StepKv, Rate;
        std::uint32_t Seed;
        TWant Want;
        double LevelSpread = 0.06;  // each burn line's level from spark to spark
        double RingDecay = 0.15e-3;
        double Restrike = 0;  // kV, an arc restriking halfway through each burn
    } rows[] = {
        {"a burn ending into a weak, fast ringing (0.3 kV at 10 kHz): the level after it back "
         "at rest, 1.00 of the burn voltage on",
         4, 3000, half, TSwitchOn::LastingStep, 10e3, 0.3, 1.6, 1, 5e5, 11, TWant::Burns},
        {"a switch-on's 0.8 kV lasting step 0.28 ms before the end of a 1.0 kV burn, taken "
         "for its end: the level after it 0.65 to 0.88 of the burn voltage on",
         8, 6000, half, TSwitchOn::LastingStep, 5e3, 2.5, 1.0, 1, 1e6, 11, TWant::NoBurns},
        {"a switch-on's 0.4 kV lasting step 0.1 ms before the burn's end: the line's last "
         "0.2 ms 0.05 to 0.08 of the burn voltage nearer rest",
         4, 6000, -0.1e-3, TSwitchOn::LastingStep, 5e3, 2.5, 1.6, 0.5, 5e5, 11, TWant::Burns},
        {"a switch-on's 0.8 kV lasting step 0.1 ms before the burn's end: the line's last "
         "0.2 ms 0.14 to 0.21 of the burn voltage nearer rest",
         4, 6000, -0.1e-3, TSwitchOn::LastingStep, 5e3, 2.5, 1.6, 1, 5e5, 11, TWant::NoBurns},
        {"a switch-on's 0.56 kV lasting step 0.1 ms before the end of burns of one level: the "
         "line's last 0.2 ms 0.087 to 0.093 of the burn voltage nearer rest",
         4, 6000, -0.1e-3, TSwitchOn::LastingStep, 5e3, 2.5, 1.6, 0.7, 5e5, 12, TWant::Burns, 0},
        {"a switch-on's 0.64 kV lasting step 0.1 ms before the end of burns of one level: the "
         "line's last 0.2 ms 0.109 to 0.116 of the burn voltage nearer rest",
         4, 6000, -0.1e-3, TSwitchOn::LastingStep, 5e3, 2.5, 1.6, 0.8, 5e5, 12, TWant::NoBurns, 0},
        {"the coil switched on 0.8 ms after the burn's end, a 5 kV ringing at 3 kHz before "
         "it: the ringing's strongest pulse 1.9 to 2.3 times the switch-on's",
         4, 6000, 0.8e-3, TSwitchOn::LastingStep, 3e3, 5, 1.6, 1, 5e5, 11, TWant::Dwells},
        {"the coil switched on 0.08 ms after the burn's end as a brief ringing on a 3 kHz "
         "swing: its edge 0.59 of the ringing's half swing and more, the pulses after the "
         "ringing 2.9 times weaker than it and more",
         4, 6000, 0.08e-3, TSwitchOn::Ringing, 3e3, 2.5, 1.6, 1, 5e5, 1321, TWant::RingDwells},
        {"the coil switched on 0.08 ms after the burn's end as a lasting step on a 3 kHz "
         "swing: its edge told from the ringing, the half-waves ringing on after it 5.8 times "
         "weaker than it and more",
         8, 4000, 0.08e-3, TSwitchOn::LastingStep, 3e3, 2.5, 1.6, 1, 5e5, 11, TWant::RingDwells},
        {"the coil switched on 0.2 ms after the burn's end as a 0.48 kV lasting step on a "
         "3 kHz swing falling by e over two periods: its edge 0.34 of the ringing's half swing "
         "and more, some under 0.37",
         4, 10000, 0.2e-3, TSwitchOn::LastingStep, 3e3, 2.5, 1.6, 0.6, 5e5, 11, TWant::RingDwells,
         0.06, 2 / 3e3},
        {"the coil switched on 0.8 ms after the burn's end, its ringing at 13 kHz falling by e "
         "over two periods: the ringing's third difference up to 0.28 to 0.29 of its half "
         "swing, each half-wave's weaker than the one before, none taken for a switch-on",
         4, 6000, 0.8e-3, TSwitchOn::LastingStep, 13e3, 2.5, 1.6, 1, 5e5, 11, TWant::Dwells, 0.06,
         2 / 13e3},
        {"the coil switched on 0.4 ms after the burn's end as a lasting step, a 3 kHz ringing "
         "dying down within 1.3 periods before it and an arc restriking 1.5 kV deep halfway "
         "through each burn: the ringing's third difference up to 0.23 to 0.25 of its half "
         "swing, none taken for a switch-on",
         8, 4000, 0.4e-3, TSwitchOn::LastingStep, 3e3, 2.5, 1.6, 1, 5e5, 1376, TWant::RingDwells,
         0.06, 0.15e-3, 1.5},
        {"the coil switched on 0.08 ms after the burn's end as a decaying step on a 3 kHz "
         "swing, the burn's end now and then found on the switch-on: what rings on after it "
         "stands 6.75 to 7.5 times under the ringing's strongest pulse, the edge told",
         8, 4000, 0.08e-3, TSwitchOn::DecayingStep, 3e3, 2.5, 1.6, 1, 1e6, 1362, TWant::RingRight},
    };
    TAccuracy acc;
    acc.BurnAfter = 1;     // no burn must be given: the right one or none
    acc.BurnShare = 0.05;  // and any burn given within 5 %
    std::mt19937 gen(77);
    for (const auto& row : rows) {
        TIgnition p;
        p.Cylinders = row.Cylinders;
        p.Rpm = row.Rpm;
        p.Seconds = 1.6;
        p.SwitchOnAfterBurn = row.SwitchOnAfterBurn;
        p.SwitchOn = row.Kind;
        p.RingHz = row.RingHz;
        p.RingKv = row.RingKv;
        p.BurnKv = row.BurnKv;
        p.StepKv = row.StepKv;
        p.BurnKvSpread = row.LevelSpread;
        p.RingDecay = row.RingDecay;
        p.Restrike = row.Restrike;
        p.Rate = row.Rate;
        p.Seed = row.Seed;
        const TIgnitionRecord r = MakeIgnition(p);
        RunEachWay(p, r, acc, gen, row.What, [&](const TPhysicsRun& a) {
            // The cycles after the chain's first, up to the sparks the tracking still waits on.
            const std::vector<TSparkCycle>& cy = a.Engine->Prm.Results.Cycles;
            const double last = p.Seconds - 4 * 120 / p.Rpm / p.Cylinders;
            int cycles = 0, burns = 0, dwells = 0, rightDwells = 0;
            for (std::size_t i = 1; i < cy.size() && cy[i].Position < last * p.Rate; ++i) {
                ++cycles;
                if (cy[i].BurnSamples != 0 || cy[i].BurnVoltage != 0) ++burns;
                if (cy[i].DwellSamples == 0) continue;
                ++dwells;
                const auto near = std::min_element(r.Sparks.begin(), r.Sparks.end(),
                                                   [&](const TPlanted& x, const TPlanted& y) {
                                                       return std::llabs(x.At - cy[i].Position) <
                                                              std::llabs(y.At - cy[i].Position);
                                                   });
                if (std::fabs(cy[i].DwellSamples / p.Rate - near->Dwell) <= 0.02e-3) ++rightDwells;
            }
            ASSERT_GT(cycles, 50);
            switch (row.Want) {
                case TWant::Burns:
                    EXPECT_EQ(burns, cycles);
                    break;
                // Now and then the pulse that ends the burn starts at the switch-on's step
                // (the step's own pulse runs into it): the line is measured up to the
                // switch-on and the burn given, right.
                case TWant::NoBurns:
                    EXPECT_LE(burns, cycles / 20);
                    break;
                case TWant::Dwells:
                    EXPECT_EQ(dwells, cycles);
                    EXPECT_EQ(rightDwells, dwells);
                    break;
                case TWant::RingDwells:
                    EXPECT_GE(dwells, 0.98 * cycles);
                    EXPECT_EQ(rightDwells, dwells);
                    break;
                case TWant::RingRight:
                    EXPECT_EQ(rightDwells, dwells);
                    break;
            }
        });
    }
}

// The rule that withholds a burn's measures where a pulse inside the burn rises over the
// switch-on threshold against the level over the millisecond before it (a switch-on inside
// the burn), on the signals either side of that rise. Below it, an arc restriking 2.5 kV deep
// halfway through each burn on an engine whose switch-on threshold is learned low (0.07 kV):
// the strongest pulse inside a burn stands over 0.8 of the threshold on 3.7 % of the burns and
// over it on 1.2 % (at most 1.18 times it); the burns are given. Above it, the coil switched on
// 0.42 ms after the spark as a decaying step (threshold 0.51 kV): its strongest pulse 1.10 to
// 1.63 times the threshold (one in twenty under 1.17); given, such a burn's voltage reads 17 %
// short. The two overlap: no factor on the threshold parts them wholly. The window opens at the
// spark: the coil switched on 0.07 ms after it as a decaying step on 12 cylinders at 4,500 rpm
// rises over the threshold 74 to 80 us after the spark on a third of the sparks, and a window
// opening 0.1 ms after the spark gives those burns 16 % short. Both polarities, whole records and
// random chunks.
TEST(SecondaryPhysics, ASwitchOnInsideTheBurnHasARowEitherSideOfItsRise) {
    const struct {
        const char* What;
        int Cylinders;
        double Rpm;
        double SwitchOnAfterBurn;
        TSwitchOn Kind;
        double RingHz, Restrike, Rate;
        std::uint32_t Seed;
        bool Withheld;
    } rows[] = {
        {"a 2.5 kV restrike halfway through each burn, the switch-on ringing 0.4 ms after the "
         "burn's end: the strongest pulse in a burn over the threshold on 1.2 % of the burns",
         12, 3000, 0.4e-3, TSwitchOn::Ringing, 7e3, 2.5, 5e5, 1414, false},
        {"the coil switched on 0.42 ms after the spark as a decaying step: its strongest pulse "
         "1.10 to 1.63 times the threshold",
         4, 6000, 0.42e-3 - BurnOf(6000), TSwitchOn::DecayingStep, 5e3, 0, 5e5, 11, true},
        {"the coil switched on 0.07 ms after the spark as a decaying step on 12 cylinders at "
         "4,500 rpm: its rise over the threshold 74 to 80 us after the spark on a third of the "
         "sparks",
         12, 4500, 0.07e-3 - BurnOf(4500), TSwitchOn::DecayingStep, 5e3, 0, 5e5, 12, true},
    };
    TAccuracy acc;
    acc.BurnAfter = 1;  // no burn must be given: the right one or none
    std::mt19937 gen(79);
    for (const auto& row : rows) {
        TIgnition p;
        p.Cylinders = row.Cylinders;
        p.Rpm = row.Rpm;
        p.Seconds = 1.6;
        p.SwitchOnAfterBurn = row.SwitchOnAfterBurn;
        p.SwitchOn = row.Kind;
        p.RingHz = row.RingHz;
        p.Restrike = row.Restrike;
        p.Rate = row.Rate;
        p.Seed = row.Seed;
        const TIgnitionRecord r = MakeIgnition(p);
        RunEachWay(p, r, acc, gen, row.What, [&](const TPhysicsRun& a) {
            const std::vector<TSparkCycle>& cy = a.Engine->Prm.Results.Cycles;
            const double last = p.Seconds - 4 * 120 / p.Rpm / p.Cylinders;
            int cycles = 0, burns = 0;
            for (std::size_t i = 1; i < cy.size() && cy[i].Position < last * p.Rate; ++i) {
                ++cycles;
                if (cy[i].BurnSamples != 0 || cy[i].BurnVoltage != 0) ++burns;
            }
            ASSERT_GT(cycles, 200);
            if (row.Withheld)
                EXPECT_LE(burns, cycles / 20);
            else
                EXPECT_GE(burns, 0.98 * cycles) << cycles - burns << " burns withheld";
        });
    }
}

// A burn's end is found some way into the pulse that ends it, up to 90 us on where the coil
// rings at 3 kHz: 5 % of a 1.2-ms burn near top speed. The burn is timed to where its line ends
// where the mean between the two stands nearer rest than the line by 1.18 of it or more (the
// coil's first swing past rest). Each row gives that mean in shares of the burn voltage on the
// burns that read long to the end as found, or on those whose line strong noise limited to
// 100 kHz cuts short (a switch-on's step 0.1 ms before the end: SecondaryPhysics.
// EachWithholdingRuleHasARowEitherSide); every burn given within 5 %, both polarities, whole
// records and random chunks. The last row holds the open lead's rule (kEndPastRest) from above:
// burns 1.18 ms long whose end is found 62 us late, the mean before it 2.223 of the way to rest
// and their line's end left for rest, are timed to the line's end, not withheld (Times: the
// burn times given over the four runs at least).
TEST(SecondaryPhysics, ABurnEndsWhereItsLineEndsHasARowEitherSide) {
    const struct {
        const char* What;
        int Cylinders;
        double Rpm;
        double SwitchOnAfterBurn;
        TSwitchOn Kind;
        double RingHz, RingDecay, StepKv, Rate, NoiseKv, NoiseBandHz;
        std::uint32_t Seed;
        double Seconds = 1.0;
        int Times = 0;  // burn times given at least, over the four runs
    } rows[] = {
        {"burns into a 3 kHz ringing, the switch-on 0.5 ms after their end, 0.06 kV of white "
         "noise: 1.51 and more",
         4, 12000, 0.5e-3, TSwitchOn::LastingStep, 3e3, 2 / 3e3, 1, 1e6, 0.06, 0, 71098},
        {"burns into a 3 kHz ringing, the switch-on 0.5 ms after their end, 0.08 kV of white "
         "noise, 300 kHz: 1.62 and more",
         4, 12000, 0.5e-3, TSwitchOn::LastingStep, 3e3, 2 / 3e3, 1, 3e5, 0.08, 0, 71001},
        {"burns into a 5 kHz ringing, 0.15 kV of noise limited to 100 kHz cutting the line "
         "short, 2 MHz: 0.70 and less",
         4, 12000, 0.08e-3, TSwitchOn::LastingStep, 5e3, 2 / 5e3, 0.6, 2e6, 0.15, 100e3, 70025},
        {"burns into a 3 kHz ringing, the switch-on a decaying step 0.15 ms after their end, "
         "0.06 kV of noise limited to 100 kHz: ends found up to 62 us late, the mean before them "
         "2.22 of the way to rest and more",
         4, 10000, 0.15e-3, TSwitchOn::DecayingStep, 3e3, 2 / 3e3, 1, 5e5, 0.06, 100e3, 17500, 1.6,
         1576},
    };
    std::mt19937 gen(91);
    for (const auto& row : rows) {
        TIgnition p;
        p.Cylinders = row.Cylinders;
        p.Rpm = row.Rpm;
        p.Seconds = row.Seconds;
        p.SwitchOnAfterBurn = row.SwitchOnAfterBurn;
        p.SwitchOn = row.Kind;
        p.RingHz = row.RingHz;
        p.RingDecay = row.RingDecay;
        p.StepKv = row.StepKv;
        p.Rate = row.Rate;
        p.NoiseKv = row.NoiseKv;
        p.NoiseBandHz = row.NoiseBandHz;
        p.Seed = row.Seed;
        const TIgnitionRecord r = MakeIgnition(p);
        int times = 0;
        RunEachWay(p, r, UnderNoise(), gen, row.What, [&](const TPhysicsRun& a) {
            for (const TSparkCycle& c : a.Engine->Prm.Results.Cycles) times += c.BurnSamples != 0;
        });
        std::printf("[ line end ] %d burn times given\n", times);
        EXPECT_GE(times, row.Times);
    }
}

// The learning's resting level on engines whose sparks come closer than its 3.5 ms event
// gap: each spark's level 3.5 ms on lies on the next spark's burn there, which the steps it
// keeps show (every spark's own falling step among them) while the spikes it keeps do not
// (the deepest of each 3.5 ms: with sparks of one breakdown voltage every other spark), so
// that an attempt reading that level for the resting one fails and the chain starts a
// learning span later. The sparks of one breakdown and of a spread one, at 2.5 ms (the step of the
// next spark as deep as this one's, well past half of it) and at 3.0 ms; and at 4.6 ms, where the
// level after is the resting one.
TEST(SecondaryPhysics, TheLearningsRestLevelOnSparksCloseTogether) {
    const struct {
        int Cylinders;
        double Rpm;
        double AlternateBurn = 1;
    } rows[] = {{12, 4000}, {8, 6000},       {6, 8000},     {4, 10000},
                {4, 6522},  {12, 4000, 0.6}, {6, 8000, 0.6}};
    std::mt19937 gen(5);
    int k = 0;
    for (const auto& row : rows) {
        for (const double spread : {0.0, 0.12}) {
            for (const bool invert : {false, true}) {
                TIgnition p;
                p.Cylinders = row.Cylinders;
                p.Rpm = row.Rpm;
                p.Spread = spread;
                p.AlternateBurn = row.AlternateBurn;
                p.Seconds = 1.6;
                p.Rate = k % 2 == 0 ? 1e6 : 5e5;
                p.Seed = static_cast<std::uint32_t>(900 + k++);
                const TIgnitionRecord r = MakeIgnition(p);
                const std::vector<double> neg = invert ? Inverted(r.Neg) : r.Neg;
                for (int seed = -1; seed < 2; ++seed) {
                    SCOPED_TRACE(testing::Message()
                                 << row.Cylinders << " cylinders, " << row.Rpm << " rpm, spread "
                                 << spread << ", burns " << row.AlternateBurn << ", "
                                 << p.Rate / 1e3 << " kHz, "
                                 << (invert ? "inverted, " : "upright, ")
                                 << (seed >= 0 ? "random chunks" : "whole record"));
                    TPhysicsRun a(neg, r.Sync, p.Rate, row.Cylinders);
                    a.Run(seed >= 0, gen);
                    CheckRecord(a, p, r);
                    // The learning passes at its first attempt: it reads ten intervals of the
                    // slowest idle (150 ms an engine cycle) and the chain starts a few
                    // sparks later (1.03 to 1.22 spans here); each failed attempt costs a
                    // span more.
                    const auto& cy = a.Engine->Prm.Results.Cycles;
                    const double span = 10 * 0.15 / row.Cylinders;
                    ASSERT_FALSE(cy.empty());
                    EXPECT_LT(static_cast<double>(cy.front().Position) / p.Rate, 1.5 * span);
                }
            }
        }
    }
}

// The engines and rings of a coil switched on in the previous burn's slow ringing: 4 cylinders
// at 6,000, 8,000 and 10,000 rpm and 6 at 6,000 rpm; 3 and 4 kHz, falling by e over one period
// or over two. The k-th record takes the kinds of switch-on in turn, at 500 kHz and 1 MHz.
struct TSlowEngine {
    int Cylinders;
    double Rpm;
};
constexpr TSlowEngine kSlowEngines[] = {{4, 6000}, {4, 8000}, {4, 10000}, {6, 6000}};
struct TSlowRing {
    double Hz, Decay;
};
constexpr TSlowRing kSlowRings[] = {{3e3, 1 / 3e3}, {3e3, 2 / 3e3}, {4e3, 1 / 4e3}, {4e3, 2 / 4e3}};
TIgnition SlowRinging(const TSlowEngine& e, const TSlowRing& ring, double gap, int k) {
    constexpr TSwitchOn kinds[] = {TSwitchOn::Ringing, TSwitchOn::LastingStep,
                                   TSwitchOn::DecayingStep};
    TIgnition p;
    p.Cylinders = e.Cylinders;
    p.Rpm = e.Rpm;
    p.SwitchOnAfterBurn = gap;
    p.RingHz = ring.Hz;
    p.RingDecay = ring.Decay;
    p.SwitchOn = kinds[k % 3];
    p.Rate = k % 3 == 2 ? 1e6 : 5e5;
    return p;
}

// The coil switched on 0.1 to 2.2 ms after the previous burn's end while the coil still
// rings from it slowly: 3 and 4 kHz, falling by e over one period or over two, and at 3 kHz
// dying down to a twentieth within 1.3 periods; 4 cylinders at 6,000, 8,000 and 10,000 rpm
// and 6 at 6,000 rpm (where the dwell left is 1.1 ms or more), then sparks 2.5 ms apart (8
// cylinders at 6,000 rpm, 6 at 8,000 rpm), the three kinds of switch-on in turn, both
// polarities, whole records and random chunks. Every dwell given is the right
// one (to 0.05 ms), and at each distance at least 85 % of them are given (0.4 ms: 93 %,
// 0.1 ms: 97 %, the others 99 % and more): the switch-on's edge rises within microseconds,
// the ringing's half-waves over a tenth of a millisecond. The burn's measures on these
// signals are not checked here.
TEST(SecondaryPhysics, DwellsSwitchedOnInASlowRinging) {
    const double gaps[] = {0.1e-3, 0.15e-3, 0.2e-3, 0.3e-3, 0.4e-3, 0.5e-3,
                           0.7e-3, 0.9e-3,  1.2e-3, 1.6e-3, 2.2e-3};
    const auto& rings = kSlowRings;
    const TSwitchOn kinds[] = {TSwitchOn::Ringing, TSwitchOn::LastingStep, TSwitchOn::DecayingStep};
    TAccuracy acc;
    acc.Dwell = 0.05e-3;
    acc.Burns = false;
    acc.DwellOrNone = true;
    std::mt19937 gen(61);
    int k = 0;
    const auto run = [&](const TIgnition& p, TGiven& given) {
        const TIgnitionRecord r = MakeIgnition(p);
        const bool invert = k % 2 == 1, chunked = k / 2 % 2 == 1;
        SCOPED_TRACE(testing::Message()
                     << p.Cylinders << " cylinders, " << p.Rpm << " rpm, switch-on "
                     << p.SwitchOnAfterBurn * 1e3 << " ms after the burn, ring " << p.RingHz / 1e3
                     << " kHz decaying " << p.RingDecay * 1e3 << " ms, " << p.Rate / 1e3
                     << " kHz, switch-on " << static_cast<int>(p.SwitchOn) << ", "
                     << (invert ? "inverted, " : "upright, ")
                     << (chunked ? "random chunks" : "whole record"));
        TPhysicsRun a(invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders);
        a.Run(chunked, gen);
        CheckRecord(a, p, r, acc, &given);
    };
    for (const double gap : gaps) {
        TGiven all;
        for (const auto& ring : kSlowRings) {
            for (const auto& e : kSlowEngines) {
                if (120 / e.Rpm / e.Cylinders - BurnOf(e.Rpm) - gap < 1.1e-3) continue;
                TIgnition p = SlowRinging(e, ring, gap, k);
                p.Seconds = 1.6;
                p.Seed = static_cast<std::uint32_t>(2100 + k);
                run(p, all);
                ++k;
            }
        }
        // The 3 kHz ringing dying down within 1.3 periods (to a twentieth) at 10,000 rpm.
        if (120 / 10000.0 / 4 - BurnOf(10000) - gap >= 1.1e-3) {
            TIgnition p;
            p.Rpm = 10000;
            p.SwitchOnAfterBurn = gap;
            p.RingHz = 3e3;
            p.RingDecay = 0.15e-3;
            p.SwitchOn = kinds[k % 3];
            p.Seed = static_cast<std::uint32_t>(2100 + k);
            run(p, all);
            ++k;
        }
        const int asked = all.Ringing + all.After, got = all.RingingGiven + all.AfterGiven;
        std::printf("[ dwells   ] switch-on %.2f ms after the burn: %d of %d dwells given\n",
                    gap * 1e3, got, asked);
        EXPECT_GE(got, 0.85 * asked) << "switch-on " << gap * 1e3 << " ms after the burn: " << got
                                     << " of " << asked << " dwells given";
    }
    // Sparks 2.5 ms apart, two records at each distance (half as long: they hold as many
    // sparks), the rings and kinds of switch-on in turn. 8 cylinders at 6,000 rpm burning 1 ms
    // (after the speed's 1.53 ms burn no switch-on leaves a dwell of 1 ms), 0.1 to 0.4 ms after
    // the burn: a brief ringing on the 3 kHz swing falling by e over two periods puts a weak
    // candidate at 0.77 of the interval after each spark, which must not hold the chain's start
    // back (0.2 ms, 500 kHz, turned round, in chunks: no chain where the interval's estimate
    // keeps a weak last candidate). 6 cylinders at 8,000 rpm with the speed's 1.35 ms burn,
    // 0.1 ms after it: the window from the burn's end to its close is 0.1 ms long and the
    // noise's spread is read on past it (80 % given where it is read over the window alone).
    // Left out: a decaying step 0.4 ms after the end of that slowly falling 3 kHz swing, which
    // withholds the burn and with it the dwell (README).
    const struct {
        int Cylinders;
        double Rpm, Burn, Gap;
        int Ring;
        TSwitchOn Kind;
        double Rate;
    } close[] = {
        {8, 6000, 1e-3, 0.1e-3, 1, TSwitchOn::Ringing, 5e5},
        {8, 6000, 1e-3, 0.1e-3, 2, TSwitchOn::DecayingStep, 1e6},
        {8, 6000, 1e-3, 0.15e-3, 0, TSwitchOn::LastingStep, 5e5},
        {8, 6000, 1e-3, 0.15e-3, 3, TSwitchOn::Ringing, 1e6},
        {8, 6000, 1e-3, 0.2e-3, 1, TSwitchOn::Ringing, 5e5},
        {8, 6000, 1e-3, 0.2e-3, 2, TSwitchOn::LastingStep, 1e6},
        {8, 6000, 1e-3, 0.3e-3, 1, TSwitchOn::DecayingStep, 5e5},
        {8, 6000, 1e-3, 0.3e-3, 3, TSwitchOn::LastingStep, 1e6},
        {8, 6000, 1e-3, 0.4e-3, 1, TSwitchOn::LastingStep, 5e5},
        {8, 6000, 1e-3, 0.4e-3, 0, TSwitchOn::DecayingStep, 1e6},
        {6, 8000, BurnOf(8000), 0.1e-3, 1, TSwitchOn::Ringing, 5e5},
        {6, 8000, BurnOf(8000), 0.1e-3, 3, TSwitchOn::DecayingStep, 5e5},
    };
    for (std::size_t i = 0; i < std::size(close); i += 2) {
        TGiven at;
        for (std::size_t j = i; j < i + 2; ++j) {
            const auto& c = close[j];
            TIgnition p;
            p.Cylinders = c.Cylinders;
            p.Rpm = c.Rpm;
            p.BurnTime = c.Burn;
            p.Seconds = 0.8;
            p.SwitchOnAfterBurn = c.Gap;
            p.RingHz = rings[c.Ring].Hz;
            p.RingDecay = rings[c.Ring].Decay;
            p.SwitchOn = c.Kind;
            p.Rate = c.Rate;
            p.Seed = static_cast<std::uint32_t>(2300 + j);
            run(p, at);
            ++k;
        }
        const int asked = at.Ringing + at.After, got = at.RingingGiven + at.AfterGiven;
        std::printf(
            "[ dwells   ] %d cylinders, %.0f rpm, switch-on %.2f ms after the burn: %d of "
            "%d dwells given\n",
            close[i].Cylinders, close[i].Rpm, close[i].Gap * 1e3, got, asked);
        EXPECT_GE(got, 0.85 * asked)
            << close[i].Cylinders << " cylinders, " << close[i].Rpm << " rpm, switch-on "
            << close[i].Gap * 1e3 << " ms after the burn: " << got << " of " << asked
            << " dwells given";
    }
}

// The slow ringing of DwellsSwitchedOnInASlowRinging under four times the probe's default noise
// (0.08 kV rms, white): the switch-on's edge stands 3.7 to 7.3 times the noise's spread there,
// under the edge's noise line, and a scored charge pulse is taken only where such an edge rises
// just before it; a later half-wave of the ringing, which has none, gave dwells 0.1 to 1.3 ms
// short. Every dwell given is right (to 0.05 ms), and the table's share of them given is printed
// (about half: the others are withheld). 4 cylinders at 6,000 to 10,000 rpm and 6 at 6,000 rpm,
// the switch-on 0.2 to 1.6 ms after the burn, the rings and kinds of switch-on in turn, both
// polarities, whole records and random chunks (there the switch-on's edge stands up to 20 us
// before its pulse, in the ringing more). Then a record, whole, the other side of the pulse's edge
// span: a half-wave with a noise edge 54 us before it (taken with a span of 60 us, a dwell 0.56 ms
// short).
TEST(SecondaryPhysics, DwellsSwitchedOnInASlowRingingUnderFourTimesTheNoise) {
    TAccuracy acc = UnderNoise();
    acc.Burns = false;
    std::mt19937 gen(67);
    int k = 0;
    TGiven all;
    for (const double gap : {0.2e-3, 0.5e-3, 0.9e-3, 1.6e-3}) {
        for (const auto& e : kSlowEngines) {
            if (120 / e.Rpm / e.Cylinders - BurnOf(e.Rpm) - gap < 1.1e-3) continue;
            TIgnition p = SlowRinging(e, kSlowRings[k % 4], gap, k);
            p.Seconds = 0.8;
            p.NoiseKv = 0.08;
            p.Seed = static_cast<std::uint32_t>(4100 + k);
            const TIgnitionRecord r = MakeIgnition(p);
            const bool invert = k % 2 == 1, chunked = k / 2 % 2 == 1;
            ++k;
            SCOPED_TRACE(testing::Message()
                         << p.Cylinders << " cylinders, " << p.Rpm << " rpm, switch-on "
                         << gap * 1e3 << " ms after the burn, ring " << p.RingHz / 1e3
                         << " kHz decaying " << p.RingDecay * 1e3 << " ms, " << p.Rate / 1e3
                         << " kHz, " << (invert ? "inverted, " : "upright, ")
                         << (chunked ? "random chunks" : "whole record"));
            TPhysicsRun a(invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders);
            a.Run(chunked, gen);
            CheckRecord(a, p, r, acc, &all);
        }
    }
    // 481 of 1,191 given; where the pulse's edge is looked for only 19 us before it, 448.
    const int got = all.RingingGiven + all.AfterGiven;
    std::printf("[ dwells   ] slow ringing at 0.08 kV: %d of %d dwells given\n", got,
                all.Ringing + all.After);
    EXPECT_GE(got, 465) << got << " of " << all.Ringing + all.After << " dwells given";
    // The half-wave with a noise edge 54 us before it: 4 cylinders at 8,000 rpm, a lasting step
    // 0.1 ms after the burn's end on a 3 kHz swing falling by e over a period, turned round.
    TIgnition p;
    p.Rpm = 8000;
    p.SwitchOnAfterBurn = 0.1e-3;
    p.RingHz = 3e3;
    p.RingDecay = 1 / 3e3;
    p.SwitchOn = TSwitchOn::LastingStep;
    p.NoiseKv = 0.08;
    p.Seed = 9101;
    const TIgnitionRecord r = MakeIgnition(p);
    SCOPED_TRACE("a half-wave of the ringing with a noise edge 54 us before it");
    TPhysicsRun a(Inverted(r.Neg), r.Sync, p.Rate, p.Cylinders);
    a.Whole();
    TGiven one;
    CheckRecord(a, p, r, acc, &one);
    std::printf(
        "[ dwells   ] a half-wave with a noise edge 54 us before it: %d of %d dwells given\n",
        one.RingingGiven + one.AfterGiven, one.Ringing + one.After);
}

// The same slow ringing under the same noise at 300 kHz, where the means of 8 us hold two
// samples: the edge before a scored pulse is looked for on means of four (13 us). On two the
// noise's edges stand as high as the switch-on's and a later half-wave of the ringing was taken
// with one before it. 4 cylinders at 6,000 to 10,000 rpm and 6 at 6,000 rpm, the switch-on 0.2 to
// 1.6 ms after the burn, the rings and kinds of switch-on in turn, both polarities, whole records
// and random chunks; then a record, whole, whose half-wave a noise edge on means of three
// samples confirmed (a dwell 0.53 ms short): 4 cylinders at 6,000 rpm, a lasting step 0.15 ms
// after the burn's end on a 3 kHz swing falling by e over a period. Every dwell given is right
// (to 0.05 ms), the share given printed.
TEST(SecondaryPhysics, DwellsSwitchedOnInASlowRingingAt300kHzUnderFourTimesTheNoise) {
    TAccuracy acc = UnderNoise();
    acc.Burns = false;
    std::mt19937 gen(71);
    int k = 0;
    TGiven all;
    const auto run = [&](const TIgnition& p, bool invert, bool chunked, TGiven& given) {
        const TIgnitionRecord r = MakeIgnition(p);
        SCOPED_TRACE(testing::Message()
                     << p.Cylinders << " cylinders, " << p.Rpm << " rpm, switch-on "
                     << p.SwitchOnAfterBurn * 1e3 << " ms after the burn, ring " << p.RingHz / 1e3
                     << " kHz decaying " << p.RingDecay * 1e3 << " ms, switch-on "
                     << static_cast<int>(p.SwitchOn) << ", "
                     << (invert ? "inverted, " : "upright, ")
                     << (chunked ? "random chunks" : "whole record"));
        TPhysicsRun a(invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders);
        a.Run(chunked, gen);
        CheckRecord(a, p, r, acc, &given);
    };
    for (const double gap : {0.2e-3, 0.5e-3, 0.9e-3, 1.6e-3}) {
        for (const auto& e : kSlowEngines) {
            if (120 / e.Rpm / e.Cylinders - BurnOf(e.Rpm) - gap < 1.1e-3) continue;
            TIgnition p = SlowRinging(e, kSlowRings[k % 4], gap, k);
            p.Rate = 3e5;
            p.Seconds = 0.8;
            p.NoiseKv = 0.08;
            p.Seed = static_cast<std::uint32_t>(4400 + k);
            run(p, k % 2 == 1, k / 2 % 2 == 1, all);
            ++k;
        }
    }
    const int got = all.RingingGiven + all.AfterGiven;
    std::printf("[ dwells   ] slow ringing at 300 kHz, 0.08 kV: %d of %d dwells given\n", got,
                all.Ringing + all.After);
    EXPECT_GE(got, 245) << got << " of " << all.Ringing + all.After << " dwells given";
    TIgnition p;
    p.Rpm = 6000;
    p.Rate = 3e5;
    p.Seconds = 0.8;
    p.SwitchOnAfterBurn = 0.15e-3;
    p.RingHz = 3e3;
    p.RingDecay = 1 / 3e3;
    p.SwitchOn = TSwitchOn::LastingStep;
    p.NoiseKv = 0.08;
    p.Seed = 7116;
    TGiven one;
    run(p, false, false, one);
    std::printf("[ dwells   ] a half-wave confirmed on means of three samples: %d of %d given\n",
                one.RingingGiven + one.AfterGiven, one.Ringing + one.After);
}

// The same slow ringing at 300 kHz under 0.10 to 0.15 kV of noise limited to 100 kHz, where the
// switch-on's edge on the means of two samples stands under the edge's noise line: the edge before
// a scored pulse is taken only where it is the strongest of the window on the means of four, or
// stands 4.6 times over the noise's spread on them. Rows either side of each line, each record
// whole but the first (in chunks drawn from its seed), every dwell given right (to 0.05 ms), the
// dwells given printed with their floors: two later half-waves of the ringing whose noise edges
// an edge of the window (the switch-on's own) stood 1.011 and 1.104 times over (0.15 and 0.12 kV;
// taken past the line, dwells 0.21 ms short); a switch-on's edge the window's next strongest stands
// 0.998 of (0.15 kV), given; a half-wave's edge standing 4.26 times the noise's spread, which an
// edge of the window stands 1.78 times over (0.10 kV; a dwell 67 us short past the line); and a
// switch-on's edge standing 4.78 times over it, 1.04 times under another (0.12 kV), given.
TEST(SecondaryPhysics, DwellsSwitchedOnInASlowRingingAt300kHzUnderStrongNoise) {
    TAccuracy acc = UnderNoise();
    acc.Burns = false;
    const struct {
        double Rpm, Gap;
        int Ring;
        TSwitchOn Kind;
        double NoiseKv;
        std::uint32_t Seed;  // also of the chunks
        bool Invert, Chunked;
        int Given;  // dwells given at least
    } rows[] = {
        {10000, 0.5e-3, 1, TSwitchOn::LastingStep, 0.15, 8170, false, true, 0},
        {8000, 0.3e-3, 3, TSwitchOn::LastingStep, 0.12, 7161, true, false, 0},
        {6000, 0.7e-3, 1, TSwitchOn::Ringing, 0.15, 7184, false, false, 52},
        {6000, 0.7e-3, 1, TSwitchOn::Ringing, 0.10, 7184, false, false, 52},
        {8000, 1.2e-3, 2, TSwitchOn::LastingStep, 0.12, 7209, true, false, 93},
    };
    for (const auto& row : rows) {
        TIgnition p = SlowRinging({4, row.Rpm}, kSlowRings[row.Ring], row.Gap, 0);
        p.Rate = 3e5;
        p.Seconds = 0.8;
        p.SwitchOn = row.Kind;
        p.NoiseKv = row.NoiseKv;
        p.NoiseBandHz = 100e3;
        p.Seed = row.Seed;
        const TIgnitionRecord r = MakeIgnition(p);
        SCOPED_TRACE(testing::Message()
                     << p.Rpm << " rpm, switch-on " << row.Gap * 1e3 << " ms after the burn, "
                     << p.NoiseKv << " kV, seed " << p.Seed);
        TPhysicsRun a(row.Invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders);
        std::mt19937 chunks(row.Seed);
        a.Run(row.Chunked, chunks);
        TGiven one;
        CheckRecord(a, p, r, acc, &one);
        const int got = one.RingingGiven + one.AfterGiven;
        std::printf("[ dwells   ] %.2f kV, seed %u: %d of %d dwells given (at least %d)\n",
                    row.NoiseKv, row.Seed, got, one.Ringing + one.After, row.Given);
        EXPECT_GE(got, row.Given);
    }
}

// The probe's noise as a workshop gives it: 0.04 to 0.15 kV rms (two to six codes of a 20 kV
// range), white or limited to the input's band (100 kHz), at the unit's rates from 300 kHz to
// 2 MHz, on 4, 6, 8 and 12 cylinders from idle to 10,000 rpm, both polarities, whole records
// and random chunks; half the engines at each level and kind of noise in turn, a quarter from
// 0.12 kV (where the scored charge pulses withhold the dwells that do not stand 3.9 times over
// the noise's spread, and the switch-on edges most of those in the ringing). No dwell, burn
// time or burn voltage is taken from the noise: each one given is right (the dwell to 0.05
// ms); the chain starts and keeps every spark. Where the coil's switch-on shows nothing on the
// lead, the noise alone stands up to 5.8 times its own spread in the switch-on edge's measure:
// no dwell is taken from it.
TEST(SecondaryPhysics, TheProbesNoiseGivesNoValue) {
    const struct {
        int Cylinders;
        double Rpm;
    } engines[] = {{4, 800},   {4, 3000}, {4, 4500}, {4, 6000}, {4, 8000},
                   {4, 10000}, {6, 6000}, {8, 3000}, {8, 6000}, {12, 3000}};
    const double rates[] = {3e5, 5e5, 1e6, 2e6};
    TAccuracy acc = UnderNoise();
    std::mt19937 gen(97);
    int k = 0, level = 0;
    const auto run = [&](TIgnition& p, const char* what, double rate = 0) {
        p.Seconds = RecordSeconds(p.Cylinders, p.Rpm);
        p.Rate = rate > 0 ? rate : rates[k % 4];
        p.Seed = static_cast<std::uint32_t>(3100 + k);
        const TIgnitionRecord r = MakeIgnition(p);
        const bool invert = k % 2 == 1, chunked = k / 2 % 2 == 1;
        ++k;
        SCOPED_TRACE(testing::Message()
                     << what << ", " << p.Cylinders << " cylinders, " << p.Rpm << " rpm, noise "
                     << p.NoiseKv << " kV, band " << p.NoiseBandHz / 1e3 << " kHz, " << p.Rate / 1e3
                     << " kHz, " << (invert ? "inverted, " : "upright, ")
                     << (chunked ? "random chunks" : "whole record"));
        TPhysicsRun a(invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders);
        a.Run(chunked, gen);
        TGiven given;
        CheckRecord(a, p, r, acc, &given);
        std::printf(
            "[ noise    ] %s, %d cylinders %.0f rpm, %.2f kV, band %.0f kHz, %.0f kHz: %d of "
            "%d dwells given, %d wrong\n",
            what, p.Cylinders, p.Rpm, p.NoiseKv, p.NoiseBandHz / 1e3, p.Rate / 1e3,
            given.RingingGiven + given.AfterGiven, given.Ringing + given.After, given.Wrong);
        return given;
    };
    for (const double noise : {0.04, 0.06, 0.08, 0.10, 0.12, 0.15}) {
        for (const double band : {0.0, 100e3}) {
            for (std::size_t e = 0; e < std::size(engines); ++e) {
                // From 0.12 kV a quarter of the engines in turn; 4 cylinders at idle and 3,000
                // rpm below.
                const bool strong = noise > 0.11;
                if ((e + static_cast<std::size_t>(level)) % (strong ? 4 : 2) != 0) continue;
                if (strong && engines[e].Cylinders == 4 && engines[e].Rpm <= 3000) continue;
                TIgnition p;
                p.Cylinders = engines[e].Cylinders;
                p.Rpm = engines[e].Rpm;
                p.NoiseKv = noise;
                p.NoiseBandHz = band;
                run(p, "the switch-on shown");
            }
            ++level;
        }
    }
    // 0.12 and 0.15 kV at idle and 3,000 rpm: the noise gives the candidates one to three
    // spikes a spark besides the sparks' own, and the chain starts all the same (checked in
    // CheckRecord: within a second). The rates from 500 kHz to 2 MHz in turn, 2 MHz where the
    // white noise at 3,000 rpm held the start back longest.
    const double fast[] = {5e5, 1e6, 2e6};
    int row = 0;
    for (const double noise : {0.12, 0.15}) {
        for (const double band : {0.0, 100e3}) {
            for (const double rpm : {800.0, 3000.0}) {
                TIgnition p;
                p.Rpm = rpm;
                p.NoiseKv = noise;
                p.NoiseBandHz = band;
                run(p, "the switch-on shown", fast[row++ % 3]);
            }
        }
    }
    // The switch-on shows nothing where the coil is switched on after the previous burn's
    // ringing: every edge there is the noise's.
    for (const double noise : {0.04, 0.10}) {
        for (const double band : {0.0, 100e3}) {
            for (const double rpm : {6000.0, 8000.0, 10000.0}) {
                TIgnition p;
                p.Rpm = rpm;
                p.SwitchOn = TSwitchOn::LastingStep;
                p.StepKv = 0;
                p.NoiseKv = noise;
                p.NoiseBandHz = band;
                run(p, "no switch-on shown");
            }
        }
    }
    // Bursts of the noise at three times its level, 0.05 to 0.3 ms long, forty a second, white
    // and limited to the input's band: the sparks, their breakdowns and their burns as above,
    // each dwell given right, and at least 95 % of them given (a switch-on with a burst beside
    // it withheld; 95.4 % and more here).
    for (const double noise : {0.04, 0.15}) {
        for (const double band : {0.0, 100e3}) {
            for (const double rpm : {3000.0, 6000.0}) {
                TIgnition p;
                p.Rpm = rpm;
                p.NoiseKv = noise;
                p.NoiseBandHz = band;
                p.BurstsPerSecond = 40;
                const TGiven given = run(p, "bursts");
                EXPECT_GE(given.RingingGiven + given.AfterGiven,
                          0.95 * (given.Ringing + given.After));
            }
        }
    }
}

// A record of one row either side of a switch-on line, whole: every dwell given right, at least
// Given of them.
struct TLineRow {
    int Cylinders;
    double Rpm, NoiseKv, BandHz, Rate;
    std::uint32_t Seed;
    bool Invert;
    int Given;  // dwells given at least
    TSwitchOn Kind = TSwitchOn::Ringing;
    double BurstsPerSecond = 0;
};

void CheckLineRows(const char* line, std::initializer_list<TLineRow> rows) {
    for (const TLineRow& row : rows) {
        TIgnition p;
        p.Cylinders = row.Cylinders;
        p.Rpm = row.Rpm;
        p.NoiseKv = row.NoiseKv;
        p.NoiseBandHz = row.BandHz;
        p.Rate = row.Rate;
        p.SwitchOn = row.Kind;
        p.BurstsPerSecond = row.BurstsPerSecond;
        p.Seed = row.Seed;
        p.Seconds = RecordSeconds(p.Cylinders, p.Rpm);
        const TIgnitionRecord r = MakeIgnition(p);
        SCOPED_TRACE(testing::Message()
                     << p.Cylinders << " cylinders, " << p.Rpm << " rpm, " << p.NoiseKv
                     << " kV, band " << p.NoiseBandHz / 1e3 << " kHz, seed " << p.Seed);
        TPhysicsRun a(row.Invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders);
        a.Whole();
        TGiven given;
        CheckRecord(a, p, r, UnderNoise(), &given);
        std::printf("[ %-8s ] %d of %d given, %d wrong\n", line,
                    given.RingingGiven + given.AfterGiven, given.Ringing + given.After,
                    given.Wrong);
        EXPECT_EQ(given.Wrong, 0);
        EXPECT_GE(given.RingingGiven + given.AfterGiven, row.Given);
    }
}

// The line a charge pulse stands over the record's own noise, a row either side: 4 cylinders
// at 8,000 rpm under 0.10 kV of white noise at 300 kHz, whose weakest switch-on pulses stand
// 4.46 to 5 times the noise's spread (the other dwells there are switched on in the previous
// burn's ringing and withheld), all 126 of them given; 8 cylinders at 3,000 rpm under 0.08 kV
// limited to 100 kHz at 500 kHz, whose noise pulses, taken, gave 27 dwells 0.5 to 1.5 ms wrong.
// Each dwell given is right.
TEST(SecondaryPhysics, TheChargePulsesNoiseLineHasARowEitherSide) {
    CheckLineRows("line", {{4, 8000, 0.10, 0, 3e5, 5088, false, 126},
                           {8, 3000, 0.08, 100e3, 5e5, 5077, true, 0}});
}

// A charge pulse a stronger one follows within 0.62 ms is no switch-on, a row either side: 8
// cylinders at 3,000 rpm, the coil switched on 0.7 ms after the burn's end, under 0.15 kV of noise.
// White at 300 kHz, the last swing of the burn's ringing with the noise on it stands 0.123 ms
// before a switch-on and, taken, gives its dwell that much long; limited to 100 kHz at 1 MHz, a
// noise pulse stronger than a switch-on's follows it 1.09 ms later and, were the switch-on passed
// over for it, would give its dwell 1.09 ms short. Each dwell given is right.
TEST(SecondaryPhysics, AChargePulseAStrongerOneFollowsHasARowEitherSide) {
    CheckLineRows("stronger", {{8, 3000, 0.15, 0, 3e5, 10033, true, 0},
                               {8, 3000, 0.15, 100e3, 1e6, 10133, true, 0}});
}

// A charge pulse in a window opening at the end of the previous burn's ringing, away from the
// dwell expected, is a switch-on only where it stands 1.29 times the threshold learned: rows
// either side, 4 cylinders at 8,000 rpm, the coil switched on 0.52 ms after the burn's end. Under
// 0.12 kV of white noise at 300 kHz, with no dwell expected, the weakest switch-on taken stands
// 1.314 times it (118 dwells given); under 0.15 kV limited to 100 kHz at 1 MHz, where the
// switch-on lies at the window's opening or before it, the noise alone stands 1.007 to 1.058 times
// it, 0.235 to 0.322 of the dwell off it, and, taken, gave three dwells 0.45 to 0.61 ms short; at
// 300 kHz a switch-on at the dwell expected stands 1.288 times it (80 given, the others withheld
// where the edge before the pulse is not the window's strongest). Each dwell given is right.
TEST(SecondaryPhysics, AStrayChargePulseAfterTheRingingHasARowEitherSide) {
    CheckLineRows("stray", {{4, 8000, 0.12, 0, 3e5, 9032, false, 118},
                            {4, 8000, 0.15, 100e3, 1e6, 9132, false, 141},
                            {4, 8000, 0.15, 100e3, 3e5, 9128, false, 80}});
}

// A charge pulse off the dwell expected, in a window that does not open at the end of the
// previous burn's ringing, is a switch-on only where it stands 4.13 times the noise's spread: a
// row either side in one record, 6 cylinders at 3,000 rpm under 0.15 kV limited to 100 kHz at
// 300 kHz. A noise pulse 0.42 of the dwell off it stands 3.93 times the spread and, taken, gives
// a dwell 1.2 ms long; a switch-on 1.8 of the dwell off it (the dwell learned from the chain's
// first cycle, 1.06 ms) stands 4.34 times it and is given, 181 dwells in all (the pulses with no
// switch-on edge before them, or one not the window's strongest, withheld). Each dwell given is
// right.
TEST(SecondaryPhysics, AChargePulseFarFromTheDwellHasARowEitherSide) {
    CheckLineRows("far", {{6, 3000, 0.15, 100e3, 3e5, 30528, false, 181}});
}

// Two charge pulses within 0.095 ms of each other, the later under 1.575 times the earlier, are
// one rise, its time the first's: rows either side of each line, every dwell given right (to
// 0.05 ms), the dwells given printed with their floors. At 300 kHz a lasting step's pulse and the
// noise on its top 0.090 ms after it (12 cylinders at 1,500 rpm, 0.15 kV limited to 100 kHz, in
// chunks; taken, the later gives a dwell 0.097 ms short), and 1.224 times it (4 cylinders at
// 3,000 rpm, 0.15 kV white; 0.06 ms short); at 1 MHz a noise pulse 0.100 ms before a switch-on's
// ringing 1.441 times it (8 cylinders at 3,000 rpm, 0.12 kV limited; taken, 0.085 ms long), and
// 0.076 ms before one 1.620 times it (0.15 kV limited; 0.063 ms long).
TEST(SecondaryPhysics, AChargePulsesRiseHasARowEitherSide) {
    const struct {
        int Cylinders;
        double Rpm, NoiseKv, BandHz, Rate;
        std::uint32_t Seed;  // also of the chunks
        bool Invert, Chunked;
        TSwitchOn Kind;
        int Given;  // dwells given at least
    } rows[] = {
        {12, 1500, 0.15, 100e3, 3e5, 13610, false, true, TSwitchOn::LastingStep, 273},
        {4, 3000, 0.15, 0, 3e5, 12601, true, false, TSwitchOn::LastingStep, 114},
        {8, 3000, 0.12, 100e3, 1e6, 12620, false, false, TSwitchOn::Ringing, 273},
        {8, 3000, 0.15, 100e3, 1e6, 12620, false, false, TSwitchOn::Ringing, 265},
    };
    for (const auto& row : rows) {
        TIgnition p;
        p.Cylinders = row.Cylinders;
        p.Rpm = row.Rpm;
        p.Rate = row.Rate;
        p.Seconds = RecordSeconds(p.Cylinders, p.Rpm);
        p.SwitchOn = row.Kind;
        p.NoiseKv = row.NoiseKv;
        p.NoiseBandHz = row.BandHz;
        p.Seed = row.Seed;
        const TIgnitionRecord r = MakeIgnition(p);
        SCOPED_TRACE(testing::Message()
                     << p.Cylinders << " cylinders, " << p.Rpm << " rpm, " << p.NoiseKv
                     << " kV, band " << p.NoiseBandHz / 1e3 << " kHz, seed " << p.Seed);
        TPhysicsRun a(row.Invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders);
        std::mt19937 chunks(row.Seed);
        a.Run(row.Chunked, chunks);
        TGiven one;
        CheckRecord(a, p, r, UnderNoise(), &one);
        const int got = one.RingingGiven + one.AfterGiven;
        std::printf(
            "[ rise     ] %.2f kV, seed %u: %d of %d dwells given (at least %d), %d wrong\n",
            row.NoiseKv, row.Seed, got, one.Ringing + one.After, row.Given, one.Wrong);
        EXPECT_EQ(one.Wrong, 0);
        EXPECT_GE(got, row.Given);
    }
}

// No dwell is taken after a spark whose burn is not known where none is expected: the window
// then opens 4.5 ms after that spark, at 6 cylinders and 3,000 rpm 1.17 ms long, and a 3 ms dwell
// starts before it. Limited to 100 kHz, 0.06 kV at 500 kHz and 0.12 kV at 1 MHz, a noise pulse
// in it standing 5.13 and 4.31 times the noise's spread, taken, gave the chain's second or third
// dwell 1.9 ms short. Each dwell given is right.
TEST(SecondaryPhysics, NoDwellIsTakenFromAWindowOpenedOnAGuess) {
    CheckLineRows("guessed", {{6, 3000, 0.06, 100e3, 5e5, 110, false, 188},
                              {6, 3000, 0.12, 100e3, 1e6, 105, false, 192}});
}

// The share of its size a switch-on edge keeps over longer means, a row either side: 6 cylinders
// at 6,000 rpm under 0.06 kV of white noise at 300 kHz, a lasting step, whose weakest edge keeps
// 0.711 of it (35 dwells given; the others, switched on in the previous burn's ringing, are
// withheld); 6 at 3,000 rpm under 0.06 kV limited to 100 kHz at 1 MHz with bursts of it three
// times as strong, one of which, taken, kept 0.694 and gave a dwell 1.7 ms wrong. Each dwell
// given is right.
TEST(SecondaryPhysics, TheSwitchOnEdgesKeepingHasARowEitherSide) {
    CheckLineRows("keep", {{6, 6000, 0.06, 0, 3e5, 9028, false, 35, TSwitchOn::LastingStep},
                           {6, 3000, 0.06, 100e3, 1e6, 9038, false, 0, TSwitchOn::Ringing, 40}});
}

// A charge pulse in a burst of noise, a row either side of the line the noise around it stands
// over the record's: 12 cylinders at 1,500 rpm under 0.06 kV of white noise at 300 kHz, a decaying
// step, one of whose switch-on pulses stands 1.817 times the record's noise (311 dwells given);
// 12 cylinders at 1,500 rpm under 0.12 kV limited to 100 kHz at 500 kHz, turned round, with
// bursts of it three times as strong, one of whose pulses, standing 2.11 times it, taken, gave a
// dwell 0.21 ms short. Each dwell given is right.
TEST(SecondaryPhysics, ABurstsChargePulseHasARowEitherSide) {
    CheckLineRows("burst", {{12, 1500, 0.06, 0, 3e5, 9032, false, 311, TSwitchOn::DecayingStep},
                            {12, 1500, 0.12, 100e3, 5e5, 9109, true, 309, TSwitchOn::Ringing, 40}});
}

// A switch-on edge in a burst of noise, a row either side of the line the noise after it stands
// over the record's: 6 cylinders at 3,000 rpm under 0.06 kV of white noise at 2 MHz, turned round,
// one of whose switch-on edges stands 1.828 times the record's noise (196 dwells given); 6
// cylinders at 6,000 rpm under 0.12 kV of white noise at 1 MHz, a decaying step, with bursts of it
// three times as strong, one of whose edges, 14 us after the burn's end and standing 1.970 times
// it, taken, gave a dwell 0.1 ms long. Each dwell given is right.
TEST(SecondaryPhysics, AnEdgeInABurstOfNoiseHasARowEitherSide) {
    CheckLineRows("edge", {{6, 3000, 0.06, 0, 2e6, 9027, true, 196},
                           {6, 6000, 0.12, 0, 1e6, 9094, false, 379, TSwitchOn::DecayingStep, 40}});
}

// The faults the analysis shows under the probe's noise (0.04, 0.10 and 0.15 kV rms): an open
// lead on cylinder 3 of four in a 3, 6 and 10 kHz ringing, a plug burning lower every other
// spark, a lean mixture's higher burn line, a range that clips the breakdowns, a probe
// AC-coupled at 10 Hz and a dead cylinder (its turn a missing spark, nothing taken from the
// noise in its place); 4 cylinders at 3,000 and 6,000 rpm in turn, the rates in turn, both
// polarities, whole and in chunks. Every value given is right, as in the table above (the
// AC-coupled probe's burn voltages stand on its drifting zero and are not checked: README).
TEST(SecondaryPhysics, FaultsUnderTheProbesNoiseGiveNoValueFromIt) {
    enum class TFault {
        OpenLead3,
        OpenLead6,
        OpenLead10,
        LowerPlug,
        Lean,
        Clipped,
        AcCoupled,
        Dead
    };
    const double rates[] = {3e5, 5e5, 1e6, 2e6};
    std::mt19937 gen(101);
    int k = 0;
    for (const TFault fault :
         {TFault::OpenLead3, TFault::OpenLead6, TFault::OpenLead10, TFault::LowerPlug, TFault::Lean,
          TFault::Clipped, TFault::AcCoupled, TFault::Dead}) {
        for (const double noise : {0.04, 0.10, 0.15}) {
            TIgnition p;
            p.Rpm = k % 2 == 0 ? 3000 : 6000;
            p.Seconds = RecordSeconds(4, p.Rpm);
            p.NoiseKv = noise;
            p.Rate = rates[k % 4];
            p.Seed = static_cast<std::uint32_t>(3700 + k);
            TAccuracy acc = UnderNoise();
            switch (fault) {
                case TFault::OpenLead3:
                case TFault::OpenLead6:
                case TFault::OpenLead10:
                    p.OpenLead = 2;
                    p.RingHz = fault == TFault::OpenLead3   ? 3e3
                               : fault == TFault::OpenLead6 ? 6e3
                                                            : 10e3;
                    break;
                case TFault::LowerPlug:
                    p.AlternateBurn = 0.6;
                    break;
                case TFault::Lean:
                    p.BurnKv = 2.4;
                    break;
                case TFault::Clipped:
                    p.KvPerCode = 0.005;
                    break;
                case TFault::AcCoupled:
                    p.AcHz = 10;
                    acc.Burns = false;
                    break;
                case TFault::Dead:
                    p.DeadCylinder = 2;
                    break;
            }
            const TIgnitionRecord r = MakeIgnition(p);
            const bool invert = k % 2 == 1, chunked = k / 2 % 2 == 1;
            ++k;
            SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << ", " << p.Rpm
                                            << " rpm, noise " << noise << " kV, " << p.Rate / 1e3
                                            << " kHz, " << (invert ? "inverted, " : "upright, ")
                                            << (chunked ? "random chunks" : "whole record"));
            TPhysicsRun a(invert ? Inverted(r.Neg) : r.Neg, r.Sync, p.Rate, p.Cylinders,
                          p.KvPerCode);
            a.Run(chunked, gen);
            CheckRecord(a, p, r, acc);
        }
    }
}

}  // namespace
}  // namespace vx
