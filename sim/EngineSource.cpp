#include "sim/EngineSource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "sim/CrankGenerator.h"
#include "sim/EngineSignals.h"
#include "sim/Generators.h"

namespace vx {

namespace {

constexpr std::int64_t kMaxCycle = 4'000'000;  // samples kept per channel and cycle

// Codes about mid-scale: the signal scaled so that its largest swing takes `share` of
// half the scale; a rising value a rising code.
std::vector<std::uint16_t> ToScale(const std::vector<double>& v, double share) {
    double peak = 0;
    for (double x : v) peak = std::max(peak, std::fabs(x));
    const double k = peak > 0 ? share * 2047 / peak : 0;
    std::vector<std::uint16_t> codes(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) codes[i] = ToCode(2048 + v[i] * k);
    return codes;
}

}  // namespace

bool EngineSource::Any() const {
    return std::any_of(Channels.begin(), Channels.end(),
                       [](EngineSignal s) { return s != EngineSignal::Sine; });
}

bool ParseEngineSignal(std::string_view text, EngineSignal& out) {
    if (text == "sine")
        out = EngineSignal::Sine;
    else if (text == "pressure")
        out = EngineSignal::Pressure;
    else if (text == "vacuum")
        out = EngineSignal::Vacuum;
    else if (text == "crank")
        out = EngineSignal::Crank;
    else
        return false;
    return true;
}

TPackSource MakeEngineSource(const EngineSource& engine, double scanRate, double syncRate) {
    if (!(scanRate > 0) || !(engine.Rpm > 0)) return DefaultStreamSource();
    const double cycle = 120 / engine.Rpm;  // seconds of 720 degrees
    const auto length = std::clamp<std::int64_t>(std::llround(cycle * scanRate), 1, kMaxCycle);
    // Cylinder 1 at TDC a quarter into each cycle.
    const double tdc = cycle / 4;
    auto tables = std::make_shared<std::array<std::vector<std::uint16_t>, kAnalogChannels>>();
    for (int c = 0; c < kAnalogChannels; ++c) {
        std::vector<double> v(static_cast<std::size_t>(length), 0.0);
        switch (engine.Channels[static_cast<std::size_t>(c)]) {
            case EngineSignal::Sine:
                continue;
            case EngineSignal::Pressure: {
                CylinderPressure p;
                p.Rpm = engine.Rpm;
                p.Losses = 0.05;
                p.FirstTdc = tdc;
                AddCylinderPressure(v, scanRate, p);
                (*tables)[static_cast<std::size_t>(c)] = ToScale(v, 0.9);
                break;
            }
            case EngineSignal::Vacuum: {
                IntakeVacuum iv;
                iv.Rpm = engine.Rpm;
                iv.FirstCrossing = tdc;
                AddIntakeVacuum(v, scanRate, iv);
                (*tables)[static_cast<std::size_t>(c)] = ToScale(v, 0.6);
                break;
            }
            case EngineSignal::Crank: {
                CrankConfig cc;
                cc.Rate = scanRate;
                cc.Profile = {{cycle * 2, engine.Rpm, engine.Rpm, 0}};
                CrankGenerator g(cc);
                g.Generate(v);
                (*tables)[static_cast<std::size_t>(c)] = ToScale(v, 0.7);
                break;
            }
        }
    }
    TPackSource s;
    s.Code = [tables](int channel, int, std::int64_t scan) {
        const auto& t = (*tables)[static_cast<std::size_t>(channel) % kAnalogChannels];
        if (t.empty()) return DefaultStreamCode(channel, scan);
        return t[static_cast<std::size_t>(scan % static_cast<std::int64_t>(t.size()))];
    };
    if (syncRate > 0) {
        // The first-cylinder mark, 2 ms long, the spark advance before cylinder 1's TDC.
        const auto syncLength = std::max<std::int64_t>(1, std::llround(cycle * syncRate));
        const double mark = tdc - engine.SparkAdvance / (engine.Rpm * 6);
        const auto from = std::llround(mark * syncRate);
        const auto width = std::max<std::int64_t>(1, std::llround(0.002 * syncRate));
        s.Sync = [syncLength, from, width](std::int64_t index) -> std::uint8_t {
            const std::int64_t at = index % syncLength;
            return at >= from && at < from + width ? 220 : 25;
        };
    } else {
        s.Sync = DefaultStreamSync;
    }
    return s;
}

}  // namespace vx
