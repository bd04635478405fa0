// The sample buffers: ranges reserved once per analysis, committed page by page as chunks
// arrive, decommitted behind the detector, and slid back to their start when full.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "analyses/common/Messages.h"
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

// Moves the kept window [kept, end) of elements of size bytes to the start of the range and
// gives back the pages of the old window that the moved one does not occupy.
bool SlideRange(TVirtualRange& r, std::int64_t kept, std::int64_t end, std::int64_t size) {
    const std::int64_t k = end - kept;
    if (k > 0) {
        if (!r.Commit(0, static_cast<std::size_t>(k * size))) return false;
        std::memmove(r.Data(), r.Data() + kept * size, static_cast<std::size_t>(k * size));
    }
    const std::int64_t from = std::max(k, kept);
    if (end > from)
        r.Decommit(static_cast<std::size_t>(from * size),
                   static_cast<std::size_t>((end - from) * size));
    return true;
}

}  // namespace

bool TSecEngine::ReserveBuffers() {
    TSecWork& w = Prm.Work;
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
    return ok && w.Capacity > 0;
}

void TSecEngine::FreeCalcBuffers() {
    TSecWork& w = Prm.Work;
    w.RawNeg.Release();
    w.FiltNeg.Release();
    w.RawPos.Release();
    w.FiltPos.Release();
    w.SyncBytes.Release();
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
    TSecWork& w = Prm.Work;
    if (w.KeptBase >= w.ReleaseLimit) return;
    const auto page = static_cast<std::int64_t>(PageSize());
    const std::int64_t bytes = w.ReleaseLimit * kD / page * page - w.KeptBase * kD;
    if (bytes > 0) {
        const auto at = static_cast<std::size_t>(w.KeptBase * kD);
        w.RawNeg.Decommit(at, static_cast<std::size_t>(bytes));
        w.FiltNeg.Decommit(at, static_cast<std::size_t>(bytes));
        if (w.UseTwo) {
            w.RawPos.Decommit(at, static_cast<std::size_t>(bytes));
            w.FiltPos.Decommit(at, static_cast<std::size_t>(bytes));
        }
    }
    const std::int64_t perPage = page / kD;
    w.KeptBase = w.ReleaseLimit / perPage * perPage;
    if (w.UseSync) {
        const std::int64_t c = w.ReleaseLimit / page * page;
        if (c > w.SyncReleased)
            w.SyncBytes.Decommit(static_cast<std::size_t>(w.SyncReleased),
                                 static_cast<std::size_t>(c - w.SyncReleased));
        w.SyncReleased = std::max(w.SyncReleased, c);
    }
}

bool TSecEngine::Slide(std::int64_t count) {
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
    if (w.KeptBase == 0) return true;
    bool ok = SlideRange(w.RawNeg, w.KeptBase, w.WritePos, kD) &&
              SlideRange(w.FiltNeg, w.KeptBase, w.WritePos, kD);
    if (ok && w.UseTwo)
        ok = SlideRange(w.RawPos, w.KeptBase, w.WritePos, kD) &&
             SlideRange(w.FiltPos, w.KeptBase, w.WritePos, kD);
    if (ok && w.UseSync) ok = SlideRange(w.SyncBytes, w.KeptBase, w.WritePos, 1);
    if (!ok) return false;
    w.BaseIndex += w.KeptBase;
    w.ScanPos -= w.KeptBase;
    w.WritePos -= w.KeptBase;
    w.ReleaseLimit -= w.KeptBase;
    w.KeptBase = 0;
    w.SyncReleased = 0;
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
    if (w.WritePos + count > w.Capacity && !Slide(count)) {
        AccessFailed();
        return false;
    }
    // Commit, then unpack straight into the committed stretch.
    const auto at = static_cast<std::size_t>(w.WritePos * kD);
    const auto bytes = static_cast<std::size_t>(count * kD);
    bool ok = w.RawNeg.Commit(at, bytes) && w.FiltNeg.Commit(at, bytes);
    if (ok && w.UseTwo) ok = w.RawPos.Commit(at, bytes) && w.FiltPos.Commit(at, bytes);
    if (ok && w.UseSync)
        ok = w.SyncBytes.Commit(static_cast<std::size_t>(w.WritePos),
                                static_cast<std::size_t>(count));
    if (!ok) {
        AccessFailed();
        return false;
    }
    // The chunk's pages are written at once below: one call brings them all, where a
    // fault per page at the first write costs several times as much. Where the system
    // cannot, they fault as before.
    w.RawNeg.Prefault(at, bytes);
    w.FiltNeg.Prefault(at, bytes);
    if (w.UseTwo) {
        w.RawPos.Prefault(at, bytes);
        w.FiltPos.Prefault(at, bytes);
    }
    if (w.UseSync)
        w.SyncBytes.Prefault(static_cast<std::size_t>(w.WritePos), static_cast<std::size_t>(count));
    const std::size_t neg = Prm.Settings.NegChannel % 8, pos = Prm.Settings.PosChannel % 8;
    u.Buffers = {};
    u.Buffers[neg] = Doubles(w.RawNeg) + w.WritePos;
    if (w.UseTwo) u.Buffers[pos] = Doubles(w.RawPos) + w.WritePos;
    u.SyncBuffer = w.UseSync ? w.SyncBytes.Data() + w.WritePos : nullptr;
    TUnpackResult res;
    ok = Unpack(w.Source, u, res) && res.Count == count;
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
