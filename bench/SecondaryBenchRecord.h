// A secondary-ignition record of 10^8 samples for the benchmarks: a simulated engine (by
// default 4 cylinders at 800 rpm), 32 spark intervals of codes repeated, packed once per
// rate and engine as a recorder record in a file in memory, as a registration leaves it
// (channel 1 the negative probe, the first-cylinder mark on the synchronisation channel).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sim/Generators.h"
#include "sim/Packer.h"
#include "sim/SecondaryIgnition.h"
#include "sim/SimRecord.h"

namespace vx::bench {

inline constexpr std::int64_t kSecBenchSamples = 100'000'000;
inline constexpr double kSecBenchKvPerCode = 0.01;

struct TSecBenchRecord {
    TSimRecord File;
    TSignalSource Source;
    std::int64_t Sparks = 0;
};

// Packs the simulated negative probe (kV, kvPerCode a code around 2048) and its
// synchronisation bytes, both repeated, into file as channel 1 of a recorder record of
// packets packets; the header is returned as packed.
inline TAdcPrm PackSecondaryLoop(TSimRecord& file, const SecondaryRecord& sig, double rate,
                                 double kvPerCode, std::int64_t packets) {
    auto codes = std::make_shared<std::vector<std::uint16_t>>(sig.Neg.size());
    for (std::size_t i = 0; i < sig.Neg.size(); ++i)
        (*codes)[i] = static_cast<std::uint16_t>(
            std::clamp(std::nearbyint(sig.Neg[i] / kvPerCode) + 2048, 0.0, 4095.0));
    auto sync = std::make_shared<std::vector<std::uint8_t>>(sig.Sync);
    TAdcPrm h = MakeAdcPrm(std::vector<int>{0}, rate);
    h.Rate = rate;
    for (int ch = 0; ch < 8; ++ch) {
        h.Gain[static_cast<std::size_t>(ch)] = kvPerCode;
        h.Offset[static_cast<std::size_t>(ch)] = -2048 * kvPerCode;
    }
    SetRecord(h, 0, packets);
    const double syncPerScan = h.SyncRate > 0 ? h.SyncRate / h.Rate : 1;
    TPackSource src;
    src.Code = [codes](int, int, std::int64_t scan) {
        return (*codes)[static_cast<std::size_t>(scan % static_cast<std::int64_t>(codes->size()))];
    };
    src.Sync = [sync, syncPerScan](std::int64_t index) {
        const auto scan = static_cast<std::int64_t>(static_cast<double>(index) / syncPerScan);
        return (*sync)[static_cast<std::size_t>(scan % static_cast<std::int64_t>(sync->size()))];
    };
    std::string error;
    if (!file.Pack(h, src, error)) std::fprintf(stderr, "packing failed: %s\n", error.c_str());
    return h;
}

// The record of an engine of cylinders at rpm; 32 intervals must be a whole number of
// samples and engine cycles for the repeat to be seamless.
inline const TSecBenchRecord& SecBenchRecord(std::int64_t rate, int cylinders = 4,
                                             double rpm = 800) {
    static std::map<std::tuple<std::int64_t, int, double>, std::unique_ptr<TSecBenchRecord>>
        records;
    auto& r = records[{rate, cylinders, rpm}];
    if (r) return *r;
    r = std::make_unique<TSecBenchRecord>();
    SecondaryIgnition p;
    p.Rate = static_cast<double>(rate);
    p.Cylinders = cylinders;
    p.Rpm = rpm;
    // One coil charges and burns within each spark interval.
    p.Dwell = std::min(p.Dwell, 0.5 * SparkInterval(rpm, cylinders));
    p.BurnTime = std::min(p.BurnTime, 0.4 * SparkInterval(rpm, cylinders));
    p.FirstSpark = 0;
    p.Seconds = 32 * SparkInterval(p.Rpm, p.Cylinders);
    const SecondaryRecord sig = MakeSecondaryIgnition(p);
    PackSecondaryLoop(r->File, sig, p.Rate, kSecBenchKvPerCode,
                      (kSecBenchSamples + kPacketSamples - 1) / kPacketSamples);
    r->Source = r->File.Source();
    r->Sparks = kSecBenchSamples /
                static_cast<std::int64_t>(std::llround(SparkInterval(p.Rpm, p.Cylinders) * p.Rate));
    return *r;
}

}  // namespace vx::bench
