#include "core/crank/CrankAnalysis.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/crank/MemManager.h"

namespace vx {

namespace {

// Write end past which the stream buffers are shifted early (elements): the buffers are
// reserved for the longest wait of a seeking, but a run that keeps little touches only
// this much of them.
constexpr std::uint32_t kStreamWindow = 1 << 18;

}  // namespace

CrankAnalysis::CrankAnalysis(const CrankSettings& settings)
    : settings_(settings),
      cps_(std::make_unique<TSeekCpsPrm>()),
      lfc_(std::make_unique<TSeekLfcPrm>()),
      mark_(std::make_unique<TMarkCpsPrm>()) {
    const CrankSettings& s = settings_;
    TSeekCpsPrm& C = *cps_;
    TSeekLfcPrm& L = *lfc_;
    if (TakesMarks()) {
        SeekLfcInit(L, s.Capacity, s.LfcBuffer);
        L.Rate = s.Rate;
        L.SamplePeriod = 1 / s.Rate;
        L.Rpm = s.Rpm;
        L.OldSync = s.OldSync;
        L.MarkA = s.MarkA;
        L.MarkB = s.MarkB;
        L.Mem.Window = kStreamWindow;
    }
    if (TakesTeeth()) {
        SeekCpsInit(C, s.Capacity, s.CpsBuffer);
        C.Channel = s.Channel;
        C.Rate = s.Rate;
        C.SamplePeriod = 1 / s.Rate;
        C.Pattern = s.Pattern;
        C.FullScale = s.FullScale;
        C.Rpm = s.Rpm;
        C.Cylinders = s.Cylinders;
        C.Precise = s.Precise;
        C.CpsDigitalPeriod = s.CpsDigitalPeriod;
        C.MarkA = s.MarkA;
        C.MarkB = s.MarkB;
        C.Mem.Window = kStreamWindow;
    }
    if (s.Signals == TCrankSignals::Both) {
        C.LfcMarks = &L.Marks;
        C.LfcCount = &L.MarkCount;
        C.LfcRpm = &L.LfcRpm;
        L.CpsTeeth = &C.ToothPos;
        L.CpsCount = &C.ToothCount;
        L.CpsCycleTeeth = &C.TeethPerCycle;
        TMarkCpsPrm& M = *mark_;
        M.Cps = &C;
        M.Lfc = &L;
        M.SparkAngle = s.SparkAngle;
        M.TriggerSlot = s.TriggerSlot;
    }
}

CrankAnalysis::CrankAnalysis(CrankAnalysis&&) noexcept = default;
CrankAnalysis& CrankAnalysis::operator=(CrankAnalysis&&) noexcept = default;

CrankAnalysis::~CrankAnalysis() {
    if (mark_) MarkCpsFree(*mark_);
}

bool CrankAnalysis::AllocFailed() const {
    return (TakesTeeth() && cps_->AllocFailed) || (TakesMarks() && lfc_->AllocFailed);
}

bool CrankAnalysis::Overflow() const {
    return (TakesTeeth() && cps_->Mem.Overflow) || (TakesMarks() && lfc_->Mem.Overflow);
}

bool CrankAnalysis::Done() const {
    // Once the tooth seeking has finished no more chunks are read, whatever the marker
    // seeking is doing; alone, the marker seeking decides.
    const bool finished = TakesTeeth() ? cps_->Finished : lfc_->Finished;
    return ended_ || finished || AllocFailed() || Overflow();
}

TCrankRoom CrankAnalysis::Room(std::uint32_t n) {
    room_ = 0;
    if (Done()) return {};
    // The tooth seeking's manager leads the group, as the efficacy analysis passes them.
    TMemManager* group[2];
    std::size_t members = 0;
    if (TakesTeeth()) group[members++] = &cps_->Mem;
    if (TakesMarks()) group[members++] = &lfc_->Mem;
    MemManagerShift(std::span<TMemManager* const>(group, members), n);
    if (Overflow()) return {};
    room_ = n;
    TCrankRoom r;
    if (TakesTeeth()) r.Volts = std::span<double>(cps_->Buffer + cps_->EndPos, n);
    if (TakesMarks()) r.Sync = std::span<std::uint8_t>(lfc_->Buffer + lfc_->EndPos, n);
    return r;
}

void CrankAnalysis::Commit(std::uint32_t n) {
    n = std::min(n, room_);
    room_ = 0;
    if (Done()) return;
    TSeekCpsPrm& C = *cps_;
    TSeekLfcPrm& L = *lfc_;
    const auto added = static_cast<std::int32_t>(n);
    switch (settings_.Signals) {
        case TCrankSignals::Teeth:
            C.EndPos += added;
            SeekCps(C);
            return;
        case TCrankSignals::Marks:
            L.EndPos += added;
            SeekLfc(L);
            return;
        case TCrankSignals::Both:
            break;
    }
    C.EndPos += added;
    L.EndPos += added;
    // While the tooth period is unknown the marker seeking goes first, so that its marks
    // and speed can help learn the period; once the teeth of a cycle are known it follows
    // them.
    if (C.TeethPerCycle == 0) {
        SeekLfc(L);
        SeekCps(C);
    } else {
        SeekCps(C);
        SeekLfc(L);
    }
    MarkPass();
}

bool CrankAnalysis::Feed(std::span<const double> volts, std::span<const std::uint8_t> sync) {
    if (Done()) return false;
    if (settings_.Signals == TCrankSignals::Both && volts.size() != sync.size()) return false;
    const std::size_t n = TakesTeeth() ? volts.size() : sync.size();
    if (n > std::numeric_limits<std::uint32_t>::max()) return false;
    const TCrankRoom r = Room(static_cast<std::uint32_t>(n));
    if (room_ != n) return false;
    if (n > 0) {
        if (TakesTeeth()) std::memcpy(r.Volts.data(), volts.data(), n * sizeof(double));
        if (TakesMarks()) std::memcpy(r.Sync.data(), sync.data(), n);
    }
    Commit(static_cast<std::uint32_t>(n));
    return true;
}

void CrankAnalysis::End() {
    if (ended_) return;
    ended_ = true;
    room_ = 0;
    if (AllocFailed()) return;
    // An aborted run did not reach the end of its data: nothing to conclude.
    if (TakesTeeth() && !Overflow()) SeekCpsEnd(*cps_);
    if (settings_.Signals == TCrankSignals::Both) MarkPass();
}

void CrankAnalysis::MarkPass() {
    // The flag says the calibration replaced a table in use during this pass; it stays
    // readable until the next pass.
    mark_->TableRefined = false;
    MarkCps(*mark_);
}

}  // namespace vx
