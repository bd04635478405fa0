#include "analyses/efficacy/engine/CyfPhase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/common/Messages.h"
#include "analyses/efficacy/engine/CyfEngine.h"

namespace vx {

void TCyfPhaseData::Clear() {
    Start = kCyfNaN;
    NextStart = kCyfNaN;
    Cycles = 0;
    Restarted = false;
    CycleStart.clear();
    CycleTime.clear();
    for (auto& v : Values) v.clear();
    Min.fill(kCyfInf);
    Max.fill(-kCyfInf);
}

double TCyfPhaseData::Value(int window, std::int64_t cycle, int degree) const {
    if (window < 0 || window >= kCyfPhaseWindows || cycle < 0 || cycle >= Cycles || degree < 0 ||
        degree >= kPhaseDegrees)
        return kCyfNaN;
    const auto& v = Values[static_cast<std::size_t>(window)];
    const auto i = static_cast<std::size_t>(cycle * kPhaseDegrees + degree);
    return i < v.size() ? v[i] : kCyfNaN;
}

namespace {

// Rounded sample position of an angle, NaN when the tables cannot place it.
double RoundedPos(const TToothTables<double>& t, double angle) {
    const double p = AngleToPos(t, angle);
    return std::isfinite(p) ? std::nearbyint(p) : kCyfNaN;
}

// The cycles c .. j - 1 from the block's samples (cycle P's start at sample 0).
void FillBlock(TCyfPhaseData& ph, const TToothTables<double>& t, std::int64_t P, std::int64_t j,
               const std::vector<std::vector<double>>& samples) {
    const std::int64_t from = ph.CycleStart[static_cast<std::size_t>(P)];
    const std::int64_t to = ph.CycleStart[static_cast<std::size_t>(j)];
    const std::int64_t len = to - from;
    const std::int64_t degrees = (j - P) * kPhaseDegrees;
    // Boundary sample of every degree, clamped to the block; a degree the tables cannot
    // place keeps the boundary before it.
    std::vector<std::int64_t> b(static_cast<std::size_t>(degrees + 1));
    std::int64_t last = 0;
    for (std::int64_t k = 0; k <= degrees; ++k) {
        const double p = RoundedPos(t, static_cast<double>(k) + ph.NextStart);
        if (std::isfinite(p))
            last = std::clamp<std::int64_t>(static_cast<std::int64_t>(p), from, to) - from;
        b[static_cast<std::size_t>(k)] = last;
    }
    for (int w = 0; w < ph.Count; ++w) {
        const auto wi = static_cast<std::size_t>(w);
        const std::vector<double>& s = samples[wi];
        const auto have = std::min<std::int64_t>(len, static_cast<std::int64_t>(s.size()));
        std::vector<double>& out = ph.Values[wi];
        out.resize(static_cast<std::size_t>(j * kPhaseDegrees), kCyfNaN);
        double lo = ph.Min[wi], hi = ph.Max[wi];
        for (std::int64_t k = 0; k < degrees; ++k) {
            const std::int64_t a = std::min(b[static_cast<std::size_t>(k)], have);
            const std::int64_t e = std::min(b[static_cast<std::size_t>(k + 1)], have);
            double v = kCyfNaN;
            if (e > a) {
                double sum = 0;
                for (std::int64_t i = a; i < e; ++i) sum += s[static_cast<std::size_t>(i)];
                v = sum / static_cast<double>(e - a);
            } else if (have > 0) {
                // Fewer samples than degrees: the sample at the boundary.
                v = s[static_cast<std::size_t>(std::min(a, have - 1))];
            }
            out[static_cast<std::size_t>(P * kPhaseDegrees + k)] = v;
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        ph.Min[wi] = lo;
        ph.Max[wi] = hi;
    }
}

}  // namespace

bool BuildPhaseData(TCyfPhaseData& ph, const TPhaseBuildIn& in, const TCyfPassData& d,
                    const TPhaseReader& read) {
    ph.Restarted = false;
    if (ph.Count <= 0) return true;
    const TToothTables<double>& t = d.Tables;
    // 1. A restarted marking starts over; the first time, the phase start.
    if (d.Restarted && ph.Cycles > 0) {
        ph.Clear();
        ph.Restarted = true;
    }
    if (ph.Cycles == 0) {
        if (!std::isfinite(in.RefAngle)) return true;
        const int n = std::clamp(in.Cylinders, 1, kCyfMaxCylinders);
        const int tp = std::clamp(in.SyncPosition, 0, n - 1);
        double start = (((n - tp) % n) * 720.0) / n + in.RefAngle;
        while (start < 0) start += 720;
        ph.Start = start;
        ph.NextStart = start;
        ph.CycleStart.clear();
        ph.CycleTime.clear();
        ph.Min.fill(kCyfInf);
        ph.Max.fill(-kCyfInf);
    }
    if (!t.Usable() || !std::isfinite(ph.Start)) return true;
    // 2. The cycles the tables cover.
    const double span = PosToAngle(t, t.P[static_cast<std::size_t>(t.Count - 1)]) - ph.Start;
    if (!(span >= 0) || !std::isfinite(span)) return true;
    std::int64_t L = static_cast<std::int64_t>(std::trunc(span)) / kPhaseDegrees;
    std::int64_t P = ph.Cycles;
    if (P >= L) return true;
    // 3. Cycle starts P .. L; a start the tables cannot place (or out of order) ends the
    // cycles there.
    ph.CycleStart.resize(static_cast<std::size_t>(P));
    ph.CycleTime.resize(static_cast<std::size_t>(P));
    for (std::int64_t c = P; c <= L; ++c) {
        const double p = RoundedPos(t, ph.Start + 720.0 * static_cast<double>(c));
        const bool ok = std::isfinite(p) && p >= 0 && p <= std::numeric_limits<std::int32_t>::max() &&
                        (ph.CycleStart.empty() || p >= ph.CycleStart.back());
        if (!ok) {
            L = c - 1;
            break;
        }
        ph.CycleStart.push_back(static_cast<std::int32_t>(p));
        ph.CycleTime.push_back(p * d.Period + d.Origin);
    }
    // 4. Blocks ending at the first boundary past the block size, or at the last cycle.
    std::vector<int> channels(ph.Channel.begin(), ph.Channel.begin() + ph.Count);
    std::vector<std::vector<double>> samples;
    for (std::int64_t j = P + 1; j <= L; ++j) {
        const std::int64_t from = ph.CycleStart[static_cast<std::size_t>(P)];
        const std::int64_t to = ph.CycleStart[static_cast<std::size_t>(j)];
        if (j != L && to - from <= in.Block) continue;
        samples.assign(static_cast<std::size_t>(ph.Count), {});
        if (to > from && !read(from, to, channels, samples)) {
            ph.CycleStart.resize(static_cast<std::size_t>(P + 1));
            ph.CycleTime.resize(static_cast<std::size_t>(P + 1));
            return false;
        }
        samples.resize(static_cast<std::size_t>(ph.Count));
        FillBlock(ph, t, P, j, samples);
        P = j;
        ph.Cycles = P;
        ph.NextStart = ph.Start + 720.0 * static_cast<double>(P);
    }
    return true;
}

void BuildPhaseData(TCyfPhaseData& ph, TCyfEngine& e) {
    TPhaseBuildIn in;
    in.Cylinders = e.Prm.Panel.Cylinders;
    in.SyncPosition = e.Prm.Panel.TriggerPos;
    in.RefAngle = e.Prm.RefAngle;
    const TCyfPassData d = e.PassData(false);
    const TPhaseReader read = [&e](std::int64_t first, std::int64_t end, std::span<const int> channels,
                                   std::vector<std::vector<double>>& out) {
        return e.ReadChannels(first, end, channels, out);
    };
    if (!BuildPhaseData(ph, in, d, read))
        e.AddResult(std::string(cyf_text::kNoAccess) + " " + kSupportSentence, 0);
}

void PreparePhaseData(TCyfPhaseData& ph, const TCyfPanelPrm& panel) {
    ph.Count = std::clamp<int>(panel.PhaseCount, 0, kCyfPhaseWindows);
    for (int w = 0; w < kCyfPhaseWindows; ++w)
        ph.Channel[static_cast<std::size_t>(w)] =
            std::clamp<int>(panel.PhaseChannels[static_cast<std::size_t>(w)], 0, 7);
    ph.Clear();
}

}  // namespace vx
