#include "core/acquisition/SeqTracker.h"

#include <algorithm>

#include "core/acquisition/StartBlock.h"

namespace vx {

void TSeqTracker::Reset(int gapLimit) {
    gap_ = std::clamp(gapLimit, 8, kMaxMissing);
    expected_ = 0;
    counter_ = 0;
    count_ = 0;
    resends_ = 0;
    dropped_ = 0;
}

std::vector<std::uint32_t> TSeqTracker::Missing() const {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count_; ++i) out.push_back(list_[i].seq);
    return out;
}

TSeqTracker::Step TSeqTracker::Take(std::uint32_t seq, Io& io) {
    Step step;
    if (seq == kEndSequence) {
        step.Error = kErrUnitStopped;
        return step;
    }
    const std::uint32_t G = static_cast<std::uint32_t>(gap_);
    // Asked once per packet, and only while packets are missing.
    bool havePending = false;
    std::uint32_t pending = 0;
    auto Pending = [&] {
        if (!havePending) {
            pending = io.Pending();
            havePending = true;
        }
        return pending;
    };

    if (seq == expected_) {
        if (count_ == 0) ++counter_;
        step.Keep = true;
    } else if (seq > expected_) {
        // Packets expected .. seq - 1 were lost on the way.
        if (Pending() >= G) {
            step.Error = kErrTooManyWaiting;
            return step;
        }
        const std::uint64_t gap = std::uint64_t{seq} - expected_;
        if (gap + static_cast<std::uint64_t>(count_) >= G) {
            step.Error = kErrTooManyMissing;
            return step;
        }
        for (std::uint32_t m = expected_; m < seq; ++m) {
            if (!io.Resend(m)) {
                step.Error = kErrResendNotSent;
                return step;
            }
            ++resends_;
            list_[count_++] = {m, G / 8 + pending};
        }
        expected_ = seq;
        step.Keep = true;
    } else {
        // A packet sent again: wanted only while it is listed.
        int at = 0;
        while (at < count_ && list_[at].seq != seq) ++at;
        if (at == count_) {
            ++dropped_;
        } else {
            std::copy(list_ + at + 1, list_ + count_, list_ + at);
            --count_;
            if (count_ == 0) counter_ = expected_;
            step.Keep = true;
        }
    }

    if (count_ > 0) {
        for (int i = 0; i < count_; ++i) {
            Entry& e = list_[i];
            if (std::uint64_t{expected_} - e.seq > std::uint64_t{G} + Pending()) {
                step.Error = kErrResendLate;
                return step;
            }
            if (--e.countdown == 0) {
                e.countdown = G / 8;
                if (!io.Resend(e.seq)) {
                    step.Error = kErrResendAgainNotSent;
                    return step;
                }
                ++resends_;
            }
        }
        if (list_[0].seq != 0) counter_ = list_[0].seq;
    }

    if (seq >= expected_) {
        ++expected_;
        if (expected_ == 0) step.Error = kErrSequenceWrap;
    }
    return step;
}

}  // namespace vx
