/*
 * Gives the detectors one way to reach samples, whether the run holds them in its vectors or reads
 * them through Source, and turns the flat event array into engine cycles. A detector fills Events,
 * MakeCmpCycles derives CycleStart and CycleLength from it, and CycleLengthAt then looks a length
 * up by position.
 */
#include "analyses/cylinder/compare/engine/CmpRun.h"

#include <algorithm>

namespace vx {

bool CmpRun::Poll(std::int64_t done) {
    // Once set, Cancelled stays set and the sink is not asked again until a reset clears it.
    if (Cancelled) return false;
    if (Progress == nullptr) return true;
    if (!Progress->Step(done, ProgressTotal > 0 ? ProgressTotal : Count())) Cancelled = true;
    return !Cancelled;
}

CmpSamples CmpRun::Samples(std::int64_t from, std::int64_t to) const {
    const std::int64_t n = Count();
    from = std::clamp<std::int64_t>(from, 0, n);
    to = std::clamp<std::int64_t>(to, from, n);
    if (Source != nullptr) return Source->Signal(from, to);
    // From is 0 here whatever was asked for, so callers must index by absolute sample number.
    return {Signal.data(), 0, n};
}

const std::uint8_t* CmpRun::SyncBytes(std::int64_t from, std::int64_t to) const {
    if (Source != nullptr) return Source->Sync(from, to);
    return Sync.data() + from;
}

void CmpRun::Convert(double k, double c) {
    if (Source != nullptr) return Source->Convert(k, c);
    for (double& v : Signal) v = k * v + c;
}

void CmpRun::ResetResults() {
    Events.clear();
    CycleStart.clear();
    CycleLength.clear();
    Marks.clear();
    FailureText.clear();
    Converted = false;
    ConvertSlope = 0;
    ConvertOffset = 0;
    Cancelled = false;
}

void MakeCmpCycles(CmpRun& run, int width, int offset) {
    run.CycleStart.clear();
    run.CycleLength.clear();
    if (width <= 0 || run.N <= 0) return;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t n = static_cast<std::size_t>(run.N);
    const std::size_t events = run.Events.size() / w;
    // Two full groups are the minimum, since a cycle ends where the next group starts: 13 events
    // with N = 4 make 3 groups and 2 cycles.
    if (events / n < 2) return;
    const std::size_t cycles = events / n - 1;
    run.CycleStart.reserve(cycles);
    run.CycleLength.reserve(cycles);
    for (std::size_t k = 0; k < cycles; ++k) {
        const double start = run.Events[k * n * w + static_cast<std::size_t>(offset)];
        const double next = run.Events[(k + 1) * n * w + static_cast<std::size_t>(offset)];
        run.CycleStart.push_back(start);
        run.CycleLength.push_back(next - start);
    }
}

std::optional<std::int64_t> CycleLengthAt(const CmpRun& run, double position) {
    const std::size_t count = std::min(run.CycleStart.size(), run.CycleLength.size());
    // On a shared boundary the earlier cycle is taken.
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (run.CycleStart[i] <= position && position <= run.CycleStart[i + 1])
            return CmpRound(run.CycleLength[i + 1]);
    return std::nullopt;
}

}  // namespace vx
