// One run of the crank-sensor analyses over a recorded signal.
//
// The tooth seeking, the first-cylinder marker seeking and the TDC marking work on three
// records that see each other through pointers and share their stream buffers through
// one shift group. CrankAnalysis owns that chain: it takes the settings, reserves the
// buffers, links the records and, per chunk, shifts the buffers, takes the samples and
// calls the seekings in the order the tooth period asks for, then the TDC marking. The
// records stay readable for the results; only the chain writes them.
//
// Per run: construct with the settings, check AllocFailed, then Feed chunks (or write
// them in place through Room and Commit) while Done is false, and call End once the data
// ends. A chunk is one pass: the seekings run once over it, whatever its length. After a
// pass, Mark().TableRefined says whether the calibration replaced a tooth-angle table
// that was already in use; it is cleared when the next pass begins.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "core/crank/MarkCps.h"
#include "core/crank/SeekCps.h"
#include "core/crank/SeekLfc.h"

namespace vx {

// Which signals a run takes. With both, the TDC marking runs behind the seekings.
enum class TCrankSignals : std::uint8_t { Teeth, Marks, Both };

struct CrankSettings {
    TCrankSignals Signals = TCrankSignals::Both;
    double Rate = 0;  // sampling rate of both channels, Hz
    // Elements of each stream buffer; the longest chunk plus what the seekings keep.
    std::uint32_t Capacity = kSeekCpsCapacity;
    // Stream buffers the caller keeps from run to run and lends to this one (Capacity
    // elements each, whatever they hold); null: the run reserves its own. A lent buffer
    // must outlive the run and serve no other run at the same time.
    double* CpsBuffer = nullptr;
    std::uint8_t* LfcBuffer = nullptr;

    // ---- Tooth seeking ----
    std::int32_t Channel = 0;  // channel of the crank-sensor signal (0..7)
    std::string Pattern;       // the user's crank-sensor pattern text, may be empty
    double FullScale = 0;      // full scale of the channel's range, signal unit
    std::int32_t Rpm = 800;    // idle speed given by the user
    std::int32_t Cylinders = 4;
    bool Precise = true;           // fractional tooth positions in ToothTime
    bool CpsDigitalPeriod = true;  // stop at a digital tooth that misses its prediction
    double MarkA = std::numeric_limits<double>::quiet_NaN();  // cycle markers, s, or NaN
    double MarkB = std::numeric_limits<double>::quiet_NaN();

    // ---- Marker seeking ----
    bool OldSync = false;  // older data without the synchronisation flag

    // ---- TDC marking ----
    std::int32_t SparkAngle = 0;   // ignition advance given by the user, degrees
    std::uint8_t TriggerSlot = 0;  // firing-order place of the cylinder with the pickup
};

// Where the next chunk goes: the crank-sensor samples (volts) and the synchronisation
// bytes, each empty when the run does not take that signal.
struct TCrankRoom {
    std::span<double> Volts;
    std::span<std::uint8_t> Sync;
};

class CrankAnalysis {
public:
    explicit CrankAnalysis(const CrankSettings& settings);
    CrankAnalysis(CrankAnalysis&&) noexcept;
    CrankAnalysis& operator=(CrankAnalysis&&) noexcept;
    CrankAnalysis(const CrankAnalysis&) = delete;
    CrankAnalysis& operator=(const CrankAnalysis&) = delete;
    ~CrankAnalysis();

    const CrankSettings& Settings() const { return settings_; }

    // A stream buffer could not be reserved: the run cannot be prepared.
    bool AllocFailed() const;
    // A chunk did not fit behind what the seekings still need; the run stops there.
    bool Overflow() const;
    // No more data is wanted: the leading seeking has finished, the buffers overflowed,
    // the run could not be prepared or the data has ended.
    bool Done() const;

    // One chunk: the samples of the signals the run takes, of equal length (a signal it
    // does not take is ignored). False when nothing was taken: Done, unequal lengths, or
    // the chunk did not fit (Overflow).
    bool Feed(std::span<const double> volts, std::span<const std::uint8_t> sync = {});

    // The same in two steps, for a caller that unpacks straight into the buffers: Room
    // makes room for n samples and returns where they go (empty spans when nothing can be
    // taken); Commit runs the pass over the first n of them.
    TCrankRoom Room(std::uint32_t n);
    void Commit(std::uint32_t n);

    // The data has ended. A tooth seeking that learned no period by then reports it as
    // NoPeriod; the TDC marking gets its last pass. Later calls change nothing.
    void End();

    const TSeekCpsPrm& Cps() const { return *cps_; }
    const TSeekLfcPrm& Lfc() const { return *lfc_; }
    const TMarkCpsPrm& Mark() const { return *mark_; }

private:
    bool TakesTeeth() const { return settings_.Signals != TCrankSignals::Marks; }
    bool TakesMarks() const { return settings_.Signals != TCrankSignals::Teeth; }
    void MarkPass();

    CrankSettings settings_;
    // On the heap so that the pointers between them survive a move of the owner.
    std::unique_ptr<TSeekCpsPrm> cps_;
    std::unique_ptr<TSeekLfcPrm> lfc_;
    std::unique_ptr<TMarkCpsPrm> mark_;
    std::uint32_t room_ = 0;  // samples the last Room made place for
    bool ended_ = false;
};

}  // namespace vx
