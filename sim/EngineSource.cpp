/*
 * Turns engine settings into the callbacks that a packed stream asks for sample codes and
 * synchronisation bytes. MakeEngineSource builds one constant crank and one signal per analogue
 * channel up front. Each later request turns its scan or byte index into a time, the crank turns
 * that time into angle and speed, and the channel's signal turns those into a code. The marks come
 * from the same crank unless a channel's kind supplies its own.
 */
#include "sim/EngineSource.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "sim/Generators.h"

namespace vx {

bool EngineSource::Any() const {
    return Profile != EngineProfile::Constant ||
           std::any_of(Channels.begin(), Channels.end(),
                       [](const std::string& s) { return !s.empty() && s != "sine"; });
}

EngineCrank::EngineCrank(const EngineSource& engine)
    : profile_(MakeSpeedProfile(engine.Profile, engine.Rpm)), markAngle_(-engine.SparkAdvance) {}

EngineSample EngineCrank::SampleAt(std::int64_t scan, double scanRate) const {
    EngineSample s;
    s.Scan = scan;
    s.Time = static_cast<double>(scan) / scanRate;
    s.Angle = AngleAt(s.Time);
    s.Rpm = RpmAt(s.Time);
    return s;
}

std::uint8_t EngineCrank::SyncAt(double t) const {
    // A passing of the mark angle within (t - width, t]: the crank only turns forward.
    const auto cycles = [this](double at) { return std::floor((AngleAt(at) - markAngle_) / 720); };
    // Counting whole cycles at both ends of the window needs no stored state. With a 10 degree
    // advance at a constant 800 rpm (4800 degrees/s) the crank goes from -180 to -10 in 35.4 ms,
    // so the byte dips from there to 37.4 ms.
    return cycles(t) > cycles(t - kMarkWidth) ? kMarkDip : kMarkRest;
}

TPackSource MakeEngineSource(const EngineSource& engine, double scanRate, double syncRate) {
    // Negated comparisons, so that NaN also ends in the default stream.
    if (!(scanRate > 0) || !(engine.Rpm > 0)) return DefaultStreamSource();
    auto crank = std::make_shared<const EngineCrank>(engine);
    auto channels = std::make_shared<std::array<EngineChannelSignal, kAnalogChannels>>();
    // A kind whose engine turns its own way gives the marks of its own crank (the first such).
    EngineSyncSignal own;
    for (int c = 0; c < kAnalogChannels; ++c) {
        const EngineKind* kind = FindEngineKind(engine.Channels[static_cast<std::size_t>(c)]);
        if (kind == nullptr) kind = FindEngineKind("sine");
        EngineKindSetup setup;
        setup.Channel = c;
        setup.ScanRate = scanRate;
        setup.Rpm = engine.Rpm;
        setup.SparkAdvance = engine.SparkAdvance;
        setup.Cylinders = engine.Cylinders;
        setup.Inverted = engine.Inverted;
        setup.Diesel = engine.Diesel;
        setup.Wheel = engine.Wheel;
        setup.Compression = engine.Compression;
        (*channels)[static_cast<std::size_t>(c)] = kind->Make(setup);
        // Once a mark signal is held, the later channels are not asked for one.
        if (!own && kind->MakeSync != nullptr) own = kind->MakeSync(setup);
    }
    TPackSource s;
    // The callbacks hold shared pointers, so the crank and the signals outlive this call and
    // copies of the source share them.
    s.Code = [crank, channels, scanRate](int channel, int, std::int64_t scan) {
        const auto& signal = (*channels)[static_cast<std::size_t>(channel) % kAnalogChannels];
        return ToCode(signal(crank->SampleAt(scan, scanRate)));
    };
    if (syncRate > 0 && own)
        s.Sync = [own = std::move(own), syncRate](std::int64_t index) {
            return own(static_cast<double>(index) / syncRate);
        };
    else if (syncRate > 0)
        s.Sync = [crank, syncRate](std::int64_t index) {
            return crank->SyncAt(static_cast<double>(index) / syncRate);
        };
    else
        s.Sync = DefaultStreamSync;
    return s;
}

}  // namespace vx
