// A channel of the record as its codes, never held whole: a window of them that follows a
// step along the range. The step says which samples it is about to read and which it may
// still go back to; the window drops those before, keeps the rest and reads the samples
// after them from the record, at least a piece at a time. Its memory is the owner's, kept
// from run to run, so a run of any length takes the same few megabytes.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "analyses/common/CodeView.h"
#include "analyses/common/ReusedBuffer.h"
#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

// The record could not be read again (or the memory for it was refused) while a step ran.
struct TCpxUnreadable : std::runtime_error {
    TCpxUnreadable() : std::runtime_error("the record could not be read") {}
};

// What rides along with a window's reading of the range from its start in order: another
// channel's codes and the synchronisation bytes of the same samples, read beside each piece
// of the window's, handed to Take piece by piece (Done: the samples handed so far).
struct TCpxRide {
    int Channel = -1;                // the other channel, -1 none
    std::uint16_t* Codes = nullptr;  // room for a piece of its codes
    std::uint8_t* Sync = nullptr;    // room for a piece of bytes, null: none wanted
    std::function<void(const std::uint16_t* codes, const std::uint8_t* sync, std::int64_t a,
                       std::int64_t b)>
        Take;
    std::int64_t Done = 0;
};

class TCpxCodeWindow {
public:
    // Samples first .. first + n - 1 of channel ch of the source (request: the unpacking's
    // range-free parameters), the values of the codes in value (kept by the caller), the
    // window in memory, read piece samples at a time at least.
    void Open(const TSignalSource& source, const TUnpackPrm& request, int ch, std::int64_t first,
              std::int64_t n, const double* value, TReusedBuffer& memory, std::int64_t piece);
    void Close();
    bool Open() const { return source_ != nullptr; }
    bool Has() const { return Open(); }
    std::int64_t Size() const { return n_; }

    // Holds samples from .. to - 1 (within 0 .. Size()) and returns the view of the range:
    // those samples and any held after them are valid until the next Need; none before from
    // is kept. Throws TCpxUnreadable when the record cannot be read.
    TCodeView Need(std::int64_t from, std::int64_t to);
    // The first sample past those held.
    std::int64_t HeldEnd() const { return hi_; }
    // Lets ride (null: nothing) ride along with the readings that go on from ride->Done.
    void SetRide(TCpxRide* ride) { ride_ = ride; }

private:
    void Read(std::int64_t a, std::int64_t b, std::uint16_t* to);

    const TSignalSource* source_ = nullptr;
    TUnpackPrm request_;
    int ch_ = 0;
    std::int64_t first_ = 0, n_ = 0, piece_ = 1;
    const double* value_ = nullptr;
    TReusedBuffer* memory_ = nullptr;
    std::uint16_t* codes_ = nullptr;
    std::int64_t room_ = 0;         // codes the memory holds
    std::int64_t lo_ = 0, hi_ = 0;  // the samples held: lo_ .. hi_ - 1 at codes_[0 ..]
    TCpxRide* ride_ = nullptr;
};

}  // namespace vx
