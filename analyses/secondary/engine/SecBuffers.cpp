// The sample buffers: ranges reserved once per analysis, of which a window at their start is
// committed (advised to huge pages) and reused: the chunks are written behind the kept
// samples, and when the window's end is reached the kept samples slide back to its start.
// Memory written for the first time costs a fault and a zeroing per page, far more than
// the writing; the window takes it once, not per chunk.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "analyses/common/Messages.h"
#include "analyses/common/ReusedBuffer.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "core/samples/Unpack.h"

namespace vx {

namespace {

constexpr std::int64_t kD = sizeof(double);
// A filter call takes an int count.
constexpr std::int64_t kFilterSlice = std::int64_t{1} << 30;

double* Doubles(const TVirtualRange& r) {
    return reinterpret_cast<double*>(r.Data());
}

// Moves the kept samples [kept, end) of elements of size bytes to the start of the range,
// inside the committed window.
void SlideRange(TVirtualRange& r, std::int64_t kept, std::int64_t end, std::int64_t size) {
    const std::int64_t k = end - kept;
    if (k > 0) std::memmove(r.Data(), r.Data() + kept * size, static_cast<std::size_t>(k * size));
}

}  // namespace

bool TSecEngine::ReserveBuffers() {
    TSecWork& w = Prm.Work;
    w.Committed = 0;
    // A size no address space holds is a failed reservation, not an overflow.
    if (BufferElements <= 0 || BufferElements > std::numeric_limits<std::int64_t>::max() / kD) {
        w.Capacity = 0;
        return false;
    }
    w.Capacity = BufferElements;
    const auto bytes = static_cast<std::size_t>(w.Capacity * kD);
    bool ok = w.RawNeg.Reserve(bytes) & w.FiltNeg.Reserve(bytes);
    if (w.UseTwo) ok = ok & w.RawPos.Reserve(bytes) & w.FiltPos.Reserve(bytes);
    if (w.UseSync) ok = ok & w.SyncBytes.Reserve(static_cast<std::size_t>(w.Capacity));
    // Advice only: the window faults in 2 MiB steps where the system has huge pages.
    for (const TVirtualRange* r : {&w.RawNeg, &w.FiltNeg, &w.RawPos, &w.FiltPos, &w.SyncBytes})
        if (r->Reserved()) AdviseHugePages(r->Data(), r->Size());
    return ok && w.Capacity > 0;
}

void TSecEngine::FreeCalcBuffers() {
    TSecWork& w = Prm.Work;
    w.RawNeg.Release();
    w.FiltNeg.Release();
    w.RawPos.Release();
    w.FiltPos.Release();
    w.SyncBytes.Release();
    w.Committed = 0;
    w.SpikeList = {};
    w.StepList = {};
    w.BurnEndList = {};
    w.ChargeList = {};
    w.BurnVolt = {};
    w.Scores = {};
    w.ScoreCount = 0;
    if (hooks_.HideSequential) hooks_.HideSequential();
}

void TSecEngine::AccessFailed() {
    Prm.Work.CalcError = 1;
    list_.AddError(std::string(kAnalysisAborted) + sec_text::kNoAccess);
}

void TSecEngine::ReleaseConsumed() {
    // What lies before the kept base is never read again; its memory stays in the window
    // for the samples the next slide brings.
    TSecWork& w = Prm.Work;
    if (w.KeptBase >= w.ReleaseLimit) return;
    const auto page = static_cast<std::int64_t>(PageSize());
    const std::int64_t perPage = page / kD;
    w.KeptBase = w.ReleaseLimit / perPage * perPage;
    if (w.UseSync) w.SyncReleased = std::max(w.SyncReleased, w.ReleaseLimit / page * page);
}

void TSecEngine::Slide() {
    TSecWork& w = Prm.Work;
    if (w.KeptBase == 0) return;
    SlideRange(w.RawNeg, w.KeptBase, w.WritePos, kD);
    SlideRange(w.FiltNeg, w.KeptBase, w.WritePos, kD);
    if (w.UseTwo) {
        SlideRange(w.RawPos, w.KeptBase, w.WritePos, kD);
        SlideRange(w.FiltPos, w.KeptBase, w.WritePos, kD);
    }
    if (w.UseSync) SlideRange(w.SyncBytes, w.KeptBase, w.WritePos, 1);
    w.BaseIndex += w.KeptBase;
    w.ScanPos -= w.KeptBase;
    w.WritePos -= w.KeptBase;
    w.ReleaseLimit -= w.KeptBase;
    w.KeptBase = 0;
    w.SyncReleased = 0;
}

bool TSecEngine::FitWindow(std::int64_t count) {
    TSecWork& w = Prm.Work;
    const auto full = [&] { return w.WritePos - w.KeptBase + count > w.Capacity; };
    if (full()) {
        // With no chain to move the release limit (an engine that stopped after the
        // learning), let it trail as far as the period estimation may look back, but never
        // past what the detector still reads.
        const bool classic = Prm.Settings.Mode == kSecModeClassic;
        const std::int64_t periods =
            classic ? 4 * std::max<std::int64_t>(1, Prm.Settings.CylinderCount) : 8;
        const std::int64_t trail = (periods + 1) * static_cast<std::int64_t>(w.Period300);
        if (trail < w.WritePos) {
            const std::int64_t limit =
                std::min(w.WritePos - trail, w.ScanPos - static_cast<std::int64_t>(w.W1));
            w.ReleaseLimit = std::max(w.ReleaseLimit, limit);
            ReleaseConsumed();
        }
    }
    if (full()) return false;
    // The window the kept samples and the chunk need with the margin, in whole huge pages;
    // one larger by a second margin is cut back to it (the kept samples shrank).
    const std::int64_t margin = std::max<std::int64_t>(0, WindowMargin);
    const std::int64_t need = w.WritePos - w.KeptBase + count;
    const auto window = [&](std::int64_t n) {
        if (n >= w.Capacity - margin) return w.Capacity;
        return std::min(w.Capacity,
                        (n + margin + kSecWindowStep - 1) / kSecWindowStep * kSecWindowStep);
    };
    const std::int64_t target = window(need);
    const bool grow = w.WritePos + count > w.Committed;
    const bool shrink = w.Committed > window(need + margin);
    if (!grow && !shrink) return true;
    Slide();
    if (grow && w.WritePos + count > w.Committed) {
        const auto at = static_cast<std::size_t>(w.Committed * kD);
        const auto bytes = static_cast<std::size_t>((target - w.Committed) * kD);
        const auto at1 = static_cast<std::size_t>(w.Committed);
        const auto bytes1 = static_cast<std::size_t>(target - w.Committed);
        bool ok = w.RawNeg.Commit(at, bytes) && w.FiltNeg.Commit(at, bytes);
        if (ok && w.UseTwo) ok = w.RawPos.Commit(at, bytes) && w.FiltPos.Commit(at, bytes);
        if (ok && w.UseSync) ok = w.SyncBytes.Commit(at1, bytes1);
        if (!ok) return false;
        // The new pages are written soon: one call brings them all, where a fault per page
        // at the first write costs several times as much. Where the system cannot, they
        // fault as before.
        w.RawNeg.Prefault(at, bytes);
        w.FiltNeg.Prefault(at, bytes);
        if (w.UseTwo) {
            w.RawPos.Prefault(at, bytes);
            w.FiltPos.Prefault(at, bytes);
        }
        if (w.UseSync) w.SyncBytes.Prefault(at1, bytes1);
        w.Committed = target;
    } else if (shrink) {
        const auto at = static_cast<std::size_t>(target * kD);
        const auto bytes = static_cast<std::size_t>((w.Committed - target) * kD);
        w.RawNeg.Decommit(at, bytes);
        w.FiltNeg.Decommit(at, bytes);
        if (w.UseTwo) {
            w.RawPos.Decommit(at, bytes);
            w.FiltPos.Decommit(at, bytes);
        }
        if (w.UseSync)
            w.SyncBytes.Decommit(static_cast<std::size_t>(target),
                                 static_cast<std::size_t>(w.Committed - target));
        w.Committed = target;
    }
    return true;
}

bool TSecEngine::LoadChunk() {
    TSecWork& w = Prm.Work;
    if (w.CalcError) return false;
    if (!w.RawNeg.Reserved() || w.Design == nullptr) {
        AccessFailed();
        return false;
    }
    TUnpackPrm& u = w.Unpack;
    const std::int64_t samples = w.Source.Header.Samples;
    const std::int64_t first = std::clamp<std::int64_t>(u.First, 0, samples);
    const std::int64_t end = std::clamp<std::int64_t>(u.End, 0, samples);
    const std::int64_t count = end - first;
    if (count <= 0) return true;  // nothing new arrived
    for (int ch = 0; ch < 8; ++ch)
        if (u.Wanted[static_cast<std::size_t>(ch)] &&
            (!std::isfinite(u.Slope[static_cast<std::size_t>(ch)]) ||
             !std::isfinite(u.SensorOffset[static_cast<std::size_t>(ch)]))) {
            AccessFailed();
            return false;
        }
    if (!FitWindow(count)) {
        AccessFailed();
        return false;
    }
    const std::size_t neg = Prm.Settings.NegChannel % 8, pos = Prm.Settings.PosChannel % 8;
    u.Buffers = {};
    u.Buffers[neg] = Doubles(w.RawNeg) + w.WritePos;
    if (w.UseTwo) u.Buffers[pos] = Doubles(w.RawPos) + w.WritePos;
    u.SyncBuffer = w.UseSync ? w.SyncBytes.Data() + w.WritePos : nullptr;
    TUnpackResult res;
    const bool ok = Unpack(w.Source, u, res) && res.Count == count;
    u.Buffers = {};
    u.SyncBuffer = nullptr;
    if (!ok) {
        AccessFailed();
        return false;
    }
    const auto filter = [&](const TVirtualRange& raw, const TVirtualRange& out,
                            std::array<double, 2>& in, std::array<double, 2>& st) {
        for (std::int64_t done = 0; done < count; done += kFilterSlice) {
            const std::int64_t n = std::min(kFilterSlice, count - done);
            IirFilter(*w.Design, Doubles(raw) + w.WritePos + done, Doubles(out) + w.WritePos + done,
                      static_cast<int>(n), in.data(), st.data());
        }
    };
    filter(w.RawNeg, w.FiltNeg, w.NegInState, w.NegOutState);
    if (w.UseTwo) filter(w.RawPos, w.FiltPos, w.PosInState, w.PosOutState);
    w.WritePos += count;
    return true;
}

}  // namespace vx
