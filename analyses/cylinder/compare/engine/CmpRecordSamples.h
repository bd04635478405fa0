// The analysed range of a record's signal channel and synchronisation bytes as a run reads
// them: unpacked a window at a time, so that a run over an hour-long record holds a few
// megabytes of samples, not nine bytes for every one. A window moves on when a scan asks
// past it, keeping what it still holds of the one before (each sample of a forward scan is
// unpacked once). A source that does not unpack in sub-ranges exactly as at once, and a
// range no longer than one window, are unpacked whole when opened.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpRun.h"
#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

// Samples a window holds at least (512 KiB of values: the scans read what was just unpacked
// from the processor's cache).
inline constexpr std::int64_t kCmpWindowSamples = std::int64_t{1} << 16;

// A window that could not be read from the record (a file cut short or unreadable).
class CmpReadError : public std::exception {
public:
    const char* what() const noexcept override { return "the record could not be read"; }
};

// The windows' memory, kept by the owner of the comparison (the window) from one run to the
// next, so that a run takes no fresh pages. One per owner; a run uses it alone.
struct TCmpMemory {
    std::vector<double> Signal;
    std::vector<std::uint8_t> Sync;
};

class CmpRecordSamples final : public CmpSampleSource {
public:
    // req: the signal channel wanted with its sensor line and inversion (its range, buffers
    // and synchronisation channel are set here); samples first .. end of the record. memory,
    // when given, holds the windows (else they are the object's own).
    CmpRecordSamples(const TSignalSource& src, const TUnpackPrm& req, int channel,
                     std::int64_t first, std::int64_t end, TCmpMemory* memory,
                     std::int64_t window = kCmpWindowSamples);
    ~CmpRecordSamples() override;
    CmpRecordSamples(const CmpRecordSamples&) = delete;
    CmpRecordSamples& operator=(const CmpRecordSamples&) = delete;

    // Reads the first windows; false when the record cannot be read. May throw bad_alloc.
    bool Open();
    // Whether the whole range was unpacked at once.
    bool Whole() const { return whole_; }

    std::int64_t Count() const override { return end_ - first_; }
    // Throw CmpReadError when the record cannot be read.
    CmpSamples Signal(std::int64_t from, std::int64_t to) override;
    const std::uint8_t* Sync(std::int64_t from, std::int64_t to) override;
    void Convert(double k, double c) override;

private:
    struct TWindow {
        std::int64_t From = 0, To = 0;
    };
    bool Read(std::int64_t from, std::int64_t to, double* values, std::uint8_t* sync) const;
    void Converted(double* v, std::int64_t count) const;
    // Moves a window to hold at least [from, to) of its kind: what it holds from the new
    // start on is kept, the rest read.
    template <typename T>
    void Move(std::vector<T>& buffer, TWindow& w, std::int64_t from, std::int64_t to);

    TSignalSource src_;
    TUnpackPrm req_;
    int channel_ = 0;
    std::int64_t first_ = 0, end_ = 0;
    std::int64_t window_ = kCmpWindowSamples;
    bool whole_ = false;
    TCmpMemory own_;
    TCmpMemory& memory_;
    bool kept_ = false;
    TWindow signal_, sync_;
    // The conversions asked for, in order; each window read applies them all.
    std::vector<std::pair<double, double>> conversions_;
};

}  // namespace vx
