#include "analyses/cylinder/pressure/engine/CpxWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/samples/SignalSource.h"
#include "core/samples/Unpack.h"

namespace vx {

TCpxWindow::TCpxWindow(const TSignalSource& src, const TUnpackPrm& req, int ch, std::int64_t first,
                       std::int64_t n, std::uint16_t* buffer, std::int64_t capacity,
                       std::int64_t behind)
    : src_(src),
      req_(req),
      ch_(ch),
      first_(first),
      n_(std::max<std::int64_t>(n, 0)),
      codes_(buffer),
      capacity_(std::max<std::int64_t>(capacity, 2)),
      behind_(std::clamp<std::int64_t>(behind, 0, capacity_ - 1)) {
    req_.Wanted = {};
    req_.Wanted[static_cast<std::size_t>(ch)] = 1;
    req_.AsCodes = 1;
    req_.CodeBuffers = {};
    req_.SyncBuffer = nullptr;
    req_.Times = 0;
}

void TCpxWindow::Fill(std::int64_t from) {
    from = std::clamp<std::int64_t>(from, 0, std::max<std::int64_t>(n_ - capacity_, 0));
    const std::int64_t to = std::min(n_, from + capacity_);
    // What the window holds of the new one stays: moved to the front when the window moves
    // forward over it, else read again.
    std::int64_t read = from;
    if (len_ > 0 && from >= base_ && from < base_ + len_) {
        read = std::min(to, base_ + len_);
        std::memmove(codes_, codes_ + (from - base_),
                     static_cast<std::size_t>(read - from) * sizeof(std::uint16_t));
    }
    base_ = from;
    len_ = read - from;
    if (read < to) {
        TUnpackPrm req = req_;
        req.First = first_ + read;
        req.End = first_ + to;
        req.CodeBuffers[static_cast<std::size_t>(ch_)] = codes_ + (read - from);
        TUnpackResult data;
        if (!Unpack(src_, req, data) || data.Count != to - read) throw TCpxUnreadable{};
    }
    len_ = to - from;
}

std::int64_t CpxWindowBehind(double rate) {
    const double samples = std::isfinite(rate) && rate > 0 ? rate * 0.15 : 0;
    return static_cast<std::int64_t>(std::min(samples, 1e9)) + 4096;
}

}  // namespace vx
