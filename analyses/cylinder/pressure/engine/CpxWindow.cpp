#include "analyses/cylinder/pressure/engine/CpxWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/samples/Unpack.h"

namespace vx {

void TCpxCodeWindow::Open(const TSignalSource& source, const TUnpackPrm& request, int ch,
                          std::int64_t first, std::int64_t n, const double* value,
                          TReusedBuffer& memory, std::int64_t piece) {
    source_ = &source;
    request_ = request;
    ch_ = ch;
    first_ = first;
    n_ = std::max<std::int64_t>(n, 0);
    piece_ = std::max<std::int64_t>(piece, 1);
    value_ = value;
    memory_ = &memory;
    codes_ = nullptr;
    room_ = 0;
    lo_ = hi_ = 0;
    ride_ = nullptr;
}

void TCpxCodeWindow::Close() {
    source_ = nullptr;
    value_ = nullptr;
    memory_ = nullptr;
    codes_ = nullptr;
    room_ = 0;
    lo_ = hi_ = 0;
    ride_ = nullptr;
}

void TCpxCodeWindow::Read(std::int64_t a, std::int64_t b, std::uint16_t* to) {
    const auto c = static_cast<std::size_t>(ch_);
    TUnpackPrm req = request_;
    req.Buffers = {};
    req.SyncRuns = nullptr;
    req.Times = 0;
    req.AsCodes = 1;
    // A piece at a time: what rides along has room for a piece.
    for (std::int64_t s = a; s < b; s += piece_) {
        const std::int64_t e = std::min(b, s + piece_);
        const bool ride = ride_ != nullptr && ride_->Done == s;
        req.First = first_ + s;
        req.End = first_ + e;
        req.Wanted = {};
        req.Wanted[c] = 1;
        req.CodeBuffers = {};
        req.CodeBuffers[c] = to + (s - a);
        req.SyncBuffer = nullptr;
        req.SyncAsBytes = 0;
        // What rides along comes in the same reading: the record's bytes are read and its
        // packets gone through once for all of them.
        if (ride) {
            if (ride_->Channel >= 0 && ride_->Channel != ch_) {
                const auto r = static_cast<std::size_t>(ride_->Channel);
                req.Wanted[r] = 1;
                req.CodeBuffers[r] = ride_->Codes;
            }
            if (ride_->Sync != nullptr) {
                req.Wanted[kSyncChannel] = 1;
                req.SyncAsBytes = 1;
                req.SyncBuffer = ride_->Sync;
            }
        }
        TUnpackResult data;
        if (!Unpack(*source_, req, data) || data.Count != e - s) throw TCpxUnreadable();
        if (ride) {
            // The same channel riding along is a copy of the window's own codes.
            if (ride_->Channel >= 0 && ride_->Channel == ch_)
                std::memcpy(ride_->Codes, to + (s - a),
                            static_cast<std::size_t>(e - s) * sizeof(std::uint16_t));
            ride_->Take(ride_->Codes, ride_->Sync, s, e);
            ride_->Done = e;
        }
    }
}

TCodeView TCpxCodeWindow::Need(std::int64_t from, std::int64_t to) {
    if (source_ == nullptr) throw TCpxUnreadable();
    from = std::clamp<std::int64_t>(from, 0, n_);
    to = std::clamp<std::int64_t>(to, from, n_);
    if (codes_ == nullptr || from < lo_ || to > hi_) {
        // The held samples from `from` on stay; the rest comes from the record, a piece at
        // least, so a step walking along reads each sample about once.
        const std::int64_t keep = codes_ != nullptr && from >= lo_ && from < hi_ ? hi_ - from : 0;
        const std::int64_t want = std::min(n_, std::max(to, from + piece_));
        const std::int64_t need = std::max<std::int64_t>(want - from, 1);
        if (need > room_) {
            // A step going back further than a piece: more room, the kept samples moved over.
            std::vector<std::uint16_t> kept;
            if (keep > 0) kept.assign(codes_ + (from - lo_), codes_ + (from - lo_) + keep);
            codes_ = memory_->Get<std::uint16_t>(
                static_cast<std::size_t>(std::min(n_, need + std::min(piece_, n_))));
            if (codes_ == nullptr) {
                room_ = 0;
                throw TCpxUnreadable();
            }
            room_ = static_cast<std::int64_t>(memory_->Capacity() / sizeof(std::uint16_t));
            if (keep > 0) std::memcpy(codes_, kept.data(), kept.size() * sizeof(std::uint16_t));
        } else if (keep > 0 && from > lo_) {
            std::memmove(codes_, codes_ + (from - lo_),
                         static_cast<std::size_t>(keep) * sizeof(std::uint16_t));
        }
        lo_ = from;
        hi_ = from + keep;
        Read(hi_, want, codes_ + keep);
        hi_ = want;
    }
    return {codes_ - lo_, value_};
}

}  // namespace vx
