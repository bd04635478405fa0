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
#include <system_error>

#include "analyses/common/Messages.h"
#include "analyses/common/ReusedBuffer.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/secondary/engine/SecLoader.h"
#include "core/samples/Unpack.h"

namespace vx {

namespace {

constexpr std::int64_t kD = sizeof(double);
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
    DropLoadAhead();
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
    // Advice only: the window faults in 2 MiB steps where the system has huge pages.
    for (const TVirtualRange* r : {&w.RawNeg, &w.FiltNeg, &w.RawPos, &w.FiltPos})
        if (r->Reserved()) AdviseHugePages(r->Data(), r->Size());
    return ok && w.Capacity > 0;
}

void TSecEngine::FreeCalcBuffers() {
    DropLoadAhead();
    TSecWork& w = Prm.Work;
    w.RawNeg.Release();
    w.FiltNeg.Release();
    w.RawPos.Release();
    w.FiltPos.Release();
    w.SyncRuns = {};
    w.SyncRunsFirst = 0;
    w.Committed = 0;
    w.SpikeList = {};
    w.StepList = {};
    w.BurnEndList = {};
    w.ChargeList = {};
    w.BurnVolt = {};
    w.Scores = {};
    w.ScoresHeld = 0;
    w.ScoreCount = 0;
    SequentialVisible = false;
    Step({TSecStepKind::ShowSequential, 0, 0, false});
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
    w.BaseIndex += w.KeptBase;
    w.ScanPos -= w.KeptBase;
    w.WritePos -= w.KeptBase;
    w.FiltEnd -= w.KeptBase;
    w.ReleaseLimit -= w.KeptBase;
    w.KeptBase = 0;
}

std::int64_t TSecEngine::WindowFor(std::int64_t need) const {
    const TSecWork& w = Prm.Work;
    const std::int64_t margin = std::max<std::int64_t>(0, WindowMargin);
    if (need >= w.Capacity - margin) return w.Capacity;
    return std::min(w.Capacity,
                    (need + margin + kSecWindowStep - 1) / kSecWindowStep * kSecWindowStep);
}

bool TSecEngine::TooWide(std::int64_t need) const {
    return Prm.Work.Committed > WindowFor(need + std::max<std::int64_t>(0, WindowMargin));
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
    const std::int64_t need = w.WritePos - w.KeptBase + count;
    const std::int64_t target = WindowFor(need);
    const bool grow = w.WritePos + count > w.Committed;
    const bool shrink = TooWide(need);
    if (!grow && !shrink) return true;
    Slide();
    if (grow && w.WritePos + count > w.Committed) {
        const auto at = static_cast<std::size_t>(w.Committed * kD);
        const auto bytes = static_cast<std::size_t>((target - w.Committed) * kD);
        bool ok = w.RawNeg.Commit(at, bytes) && w.FiltNeg.Commit(at, bytes);
        if (ok && w.UseTwo) ok = w.RawPos.Commit(at, bytes) && w.FiltPos.Commit(at, bytes);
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
        w.Committed = target;
    }
    return true;
}

bool TSecEngine::BeginLoad(TSecLoad& job, std::int64_t first, std::int64_t end, bool ahead,
                           bool filter) {
    TSecWork& w = Prm.Work;
    // Ahead of the analysis a chunk is only prepared when nothing can fail and the window
    // holds it as it is; otherwise it is loaded in its turn, where a failure ends the
    // analysis and a full window lets the release limit trail.
    const auto fail = [&] {
        if (!ahead) AccessFailed();
        return false;
    };
    job.Side.Want = job.Side.FromPrev = job.Side.Ok = false;
    job.Prev = nullptr;
    job.Unpacked = false;
    job.Filter = filter;
    if (w.CalcError) return false;
    if (!w.RawNeg.Reserved() || w.Design == nullptr) return fail();
    // A chunk filtered along continues the histories after the last sample loaded.
    if (filter) FilterUpTo(w.WritePos);
    const std::int64_t samples = w.Source.Header.Samples;
    job.First = first;
    job.End = end;
    job.Count =
        std::clamp<std::int64_t>(end, 0, samples) - std::clamp<std::int64_t>(first, 0, samples);
    if (job.Count <= 0) return true;  // nothing new arrived
    const TUnpackPrm& u = w.Unpack;
    for (int ch = 0; ch < 8; ++ch)
        if (u.Wanted[static_cast<std::size_t>(ch)] &&
            (!std::isfinite(u.Slope[static_cast<std::size_t>(ch)]) ||
             !std::isfinite(u.SensorOffset[static_cast<std::size_t>(ch)])))
            return fail();
    // Behind chunks still loading ahead the window cannot move: it must hold the chunk as
    // it stands.
    const std::int64_t at = LoadEnd();
    if (ahead && at - w.KeptBase + job.Count > w.Capacity) return false;
    // Nor is it cut back: one wider than the samples analysed so far want waits until
    // nothing is loading ahead.
    if (!ahead_.empty()) {
        if (at + job.Count > w.Committed || TooWide(w.WritePos - w.KeptBase + job.Count))
            return false;
    } else if (!FitWindow(job.Count)) {
        return fail();
    }
    job.Source = w.Source;
    job.Unpack = u;
    job.Unpack.First = first;
    job.Unpack.End = end;
    const std::size_t neg = Prm.Settings.NegChannel % 8, pos = Prm.Settings.PosChannel % 8;
    // FitWindow may have slid the window (only with nothing loading ahead: at is WritePos).
    const std::int64_t pos0 = ahead_.empty() ? w.WritePos : at;
    job.RawNeg = Doubles(w.RawNeg) + pos0;
    job.FiltNeg = Doubles(w.FiltNeg) + pos0;
    job.RawPos = w.UseTwo ? Doubles(w.RawPos) + pos0 : nullptr;
    job.FiltPos = w.UseTwo ? Doubles(w.FiltPos) + pos0 : nullptr;
    job.RawNeg0 = Doubles(w.RawNeg);
    job.FiltNeg0 = Doubles(w.FiltNeg);
    job.RawPos0 = w.UseTwo ? Doubles(w.RawPos) : nullptr;
    job.FiltPos0 = w.UseTwo ? Doubles(w.FiltPos) : nullptr;
    job.Unpack.Buffers = {};
    job.Unpack.Buffers[neg] = job.RawNeg;
    if (w.UseTwo) job.Unpack.Buffers[pos] = job.RawPos;
    job.Unpack.SyncBuffer = nullptr;
    job.SyncRuns.clear();
    job.Unpack.SyncRuns = w.UseSync ? &job.SyncRuns : nullptr;
    job.Design = w.Design;
    job.NegIn = w.NegInState;
    job.NegOut = w.NegOutState;
    job.PosIn = w.PosInState;
    job.PosOut = w.PosOutState;
    if (!ahead_.empty()) job.Prev = ahead_.back().get();  // the histories come from it
    job.Ok = false;
    if (ahead && filter) PlanSideSums(job, pos0);
    return true;
}

void TSecEngine::PlanSideSums(TSecLoad& job, std::int64_t at) {
    const TSecWork& w = Prm.Work;
    if (!w.SumsReady || w.W02 == 0 || w.W05 == 0 || w.FiltHalf >= w.W1) return;
    // The sums' rows are held per chunk: a longer chunk (a caller's own size) goes without.
    if (job.Count > kSecChunk) return;
    TSecSideSums& s = job.Side;
    // The walk over this chunk goes from W1 before it to W1 before its end.
    const std::int64_t first = w.BaseIndex + at - w.W1;
    if (!ahead_.empty() && ahead_.back()->Side.Want && ahead_.back()->Side.End == first) {
        // The chunk loading ahead before it carries them up to here.
        s.From = first;
        s.FromPrev = true;
    } else if (ahead_.empty() && taken_ && taken_->Side.Ok && taken_->Side.End == first) {
        // The chunk before it carried them up to here.
        s.From = first;
        s.ShortBefore = taken_->Side.ShortBefore;
        s.ShortAfter = taken_->Side.ShortAfter;
        s.Filt = taken_->Side.Filt;
    } else if (w.SumsAt <= first) {
        // From where the last walk left them, over the chunk being analysed now (and the
        // chunks loading ahead before it: the loader has loaded them by then).
        s.From = w.SumsAt;
        s.ShortBefore = w.SumShortBefore;
        s.ShortAfter = w.SumShortAfter;
        s.Filt = w.SumFilt;
    } else {
        return;
    }
    // Every sample the sums read is still held.
    const std::int64_t reach = std::max<std::int64_t>(w.W02, w.FiltHalf);
    if (s.From - w.BaseIndex - reach < w.KeptBase) return;
    s.First = first;
    s.End = first + job.Count;
    s.Base = w.BaseIndex;
    s.Lag = w.W1;
    s.Short = w.W02;
    s.Half = w.FiltHalf;
    s.InvShort = 1.0 / w.W02;
    s.InvFilt = 1.0 / w.W05;
    s.Want = true;
}

const TSecSideSums* TSecEngine::SideSumsFor(std::int64_t first, std::int64_t end) const {
    if (!taken_ || !taken_->Side.Ok) return nullptr;
    const TSecSideSums& s = taken_->Side;
    return s.First == first && s.End == end ? &s : nullptr;
}

bool TSecEngine::EndLoad(const TSecLoad& job) {
    TSecWork& w = Prm.Work;
    if (job.Count <= 0) return true;
    if (!job.Ok) {
        AccessFailed();
        return false;
    }
    if (w.UseSync) {
        // The chunk's runs follow those of the samples before it.
        if (w.SyncRuns.empty()) w.SyncRunsFirst = w.BaseIndex + w.WritePos;
        w.SyncRuns.insert(w.SyncRuns.end(), job.SyncRuns.begin(), job.SyncRuns.end());
    }
    w.WritePos += job.Count;
    if (!job.Filter) return true;
    w.NegInState = job.NegIn;
    w.NegOutState = job.NegOut;
    if (w.UseTwo) {
        w.PosInState = job.PosIn;
        w.PosOutState = job.PosOut;
    }
    w.FiltEnd = w.WritePos;
    return true;
}

void TSecEngine::FilterUpTo(std::int64_t end) {
    TSecWork& w = Prm.Work;
    if (w.FiltEnd >= end || w.Design == nullptr || !w.FiltNeg.Reserved()) return;
    const std::int64_t at = w.FiltEnd, n = end - at;
    SecFilter(*w.Design, Doubles(w.RawNeg) + at, Doubles(w.FiltNeg) + at, n, w.NegInState,
              w.NegOutState);
    if (w.UseTwo)
        SecFilter(*w.Design, Doubles(w.RawPos) + at, Doubles(w.FiltPos) + at, n, w.PosInState,
                  w.PosOutState);
    w.FiltEnd = end;
}

std::int64_t TSecEngine::LoadEnd() const {
    std::int64_t at = Prm.Work.WritePos;
    for (const auto& job : ahead_) at += job->Count;
    return at;
}

void TSecEngine::DropLoadAhead() {
    // Side sums stand on the sums of the walks before them: whatever resets the analysis
    // or loads a chunk in its turn leaves none behind. The chunks loading ahead may still
    // read the last one taken over.
    if (!ahead_.empty()) {
        loader_->WaitAll();
        for (auto& job : ahead_) spare_.push_back(std::move(job));
        ahead_.clear();
    }
    if (taken_) taken_->Side.Ok = false;
}

static_assert(kSecLoadAhead < TSecLoader::kQueue);

void TSecEngine::StartLoadAhead(std::int64_t first, std::int64_t end, std::int64_t chunk) {
    if (!LoadAhead) return;
    if (!loader_) {
        try {
            loader_ = std::make_unique<TSecLoader>();
        } catch (const std::system_error&) {
            LoadAhead = false;  // no second thread: every chunk in its turn
            return;
        }
    }
    if (!ahead_.empty()) first = ahead_.back()->End;
    // Where the analysis had to wait for the loader, or the loader still has two chunks or
    // more to do, the analysis unpacks the first chunk it hands over behind another itself,
    // so that the two sides share the work (the loader filters the ones before it
    // meanwhile).
    bool unpackHere = loaderBehind_ || UnpackAheadHere || loader_->Unfinished() >= 2;
    loaderBehind_ = false;
    while (first < end && static_cast<int>(ahead_.size()) < kSecLoadAhead) {
        std::unique_ptr<TSecLoad> job;
        if (spare_.empty()) {
            job = std::make_unique<TSecLoad>();
        } else {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
        if (!BeginLoad(*job, first, std::min(first + chunk, end), true, !WalkFilters) ||
            job->Count <= 0) {
            spare_.push_back(std::move(job));
            return;
        }
        first = job->End;
        if (unpackHere && !ahead_.empty()) {
            UnpackSecLoad(*job);
            ++unpackedHere_;
            unpackHere = UnpackAheadHere;
        }
        ahead_.push_back(std::move(job));
        loader_->Start(*ahead_.back());
    }
}

bool TSecEngine::FinishLoadAhead(std::int64_t first, std::int64_t end, bool& loaded) {
    loaded = false;
    if (ahead_.empty()) return true;
    // A window the kept samples shrank from is cut back at this chunk, as it would be
    // loaded in its turn: the chunks loaded ahead into it are dropped.
    TSecWork& w = Prm.Work;
    if (ahead_.front()->First != first || ahead_.front()->End != end ||
        TooWide(w.WritePos - w.KeptBase + ahead_.front()->Count)) {
        DropLoadAhead();
        return true;
    }
    loaderBehind_ = loader_->WaitOldest();
    loaded = true;
    if (taken_) spare_.push_back(std::move(taken_));
    taken_ = std::move(ahead_.front());
    ahead_.erase(ahead_.begin());
    return EndLoad(*taken_);
}

bool TSecEngine::LoadChunk() {
    return LoadInTurn(true);
}

bool TSecEngine::LoadInTurn(bool filter) {
    TSecWork& w = Prm.Work;
    DropLoadAhead();
    TSecLoad job;
    if (!BeginLoad(job, w.Unpack.First, w.Unpack.End, false, filter)) return false;
    if (job.Count <= 0) return true;
    RunSecLoad(job);
    return EndLoad(job);
}

}  // namespace vx
