/*
 * Follows the sequence numbers of arriving packets, asks for lost ones again and counts how far
 * the stream is complete. Take sorts each number into next, ahead or behind, then walks the list
 * of missing numbers to repeat requests and to give up on late ones. The list stays in rising
 * order, so its first entry tells where the complete part ends. After Take fails, ErrorCause
 * describes the failure from the saved cause.
 */
#include "core/acquisition/SeqTracker.h"

#include <algorithm>

#include "core/acquisition/StartBlock.h"
#include "platform/Log.h"

namespace vx {

void TSeqTracker::Reset(int gapLimit) {
    // At least 8 keeps the repeat countdown G / 8 above 0, and at most 64 fits list_.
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
    if (seq == kEndSequence) return Failed(kErrUnitStopped, seq, 0, -1);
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
    auto Known = [&] { return havePending ? std::int64_t{pending} : std::int64_t{-1}; };

    if (seq == expected_) {
        if (count_ == 0) ++counter_;
        step.Keep = true;
    } else if (seq > expected_) {
        // Packets expected .. seq - 1 were lost on the way.
        if (Pending() >= G) return Failed(kErrTooManyWaiting, seq, 0, Known());
        // In 64 bits the sum cannot wrap, and staying below G keeps list_ from overflowing. With
        // 12 expected and 15 arriving, the gap is 3 and packets 12 to 14 are asked for.
        const std::uint64_t gap = std::uint64_t{seq} - expected_;
        if (gap + static_cast<std::uint64_t>(count_) >= G)
            return Failed(kErrTooManyMissing, seq, 0, Known());
        for (std::uint32_t m = expected_; m < seq; ++m) {
            if (!io.Resend(m)) return Failed(kErrResendNotSent, seq, m, Known());
            ++resends_;
            // Packets already waiting come before any answer, so they lengthen the first wait.
            // With G 64 and 5 waiting the countdown is 13; it drops once in this very call, so the
            // request is repeated at the 12th packet after this one.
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
            // The last gap is closed, so everything before expected_ has arrived.
            if (count_ == 0) counter_ = expected_;
            step.Keep = true;
        }
    }

    if (count_ > 0) {
        for (int i = 0; i < count_; ++i) {
            Entry& e = list_[i];
            // With G 64 and nothing waiting, missing packet 12 is tolerated while expected_ is up
            // to 76 and fails at 77.
            if (std::uint64_t{expected_} - e.seq > std::uint64_t{G} + Pending())
                return Failed(kErrResendLate, seq, e.seq, Known());
            if (--e.countdown == 0) {
                e.countdown = G / 8;
                if (!io.Resend(e.seq)) return Failed(kErrResendAgainNotSent, seq, e.seq, Known());
                ++resends_;
            }
        }
        if (list_[0].seq != 0) counter_ = list_[0].seq;
    }

    // Holds for the next packet and after a gap, where expected_ was moved up to seq; a packet
    // sent again does not advance it.
    if (seq >= expected_) {
        ++expected_;
        if (expected_ == 0) {
            cause_ = {kErrSequenceWrap, seq, seq, 0, -1, count_};
            // Unlike the failures that go through Failed, the wrap leaves Keep set.
            step.Error = kErrSequenceWrap;
        }
    }
    return step;
}

TSeqTracker::Step TSeqTracker::Failed(std::uint8_t code, std::uint32_t seq, std::uint32_t subject,
                                      std::int64_t pending) {
    cause_ = {code, seq, expected_, subject, pending, count_};
    Step step;
    step.Error = code;
    return step;
}

std::string TSeqTracker::ErrorCause() const {
    const Cause& c = cause_;
    // A count that was not asked for is -1 and is left out of the text.
    const std::string waiting =
        c.pending < 0 ? std::string()
                      : LogFormat(", %lld waiting", static_cast<long long>(c.pending));
    const std::string context =
        LogFormat("packet %u came, %u next expected, %d listed missing%s, gap limit %d", c.seq,
                  c.expected, c.listed, waiting.c_str(), gap_);
    switch (c.code) {
        case kErrUnitStopped:
            return LogFormat("end marker while packet %u was expected", c.expected);
        case kErrTooManyWaiting:
        case kErrTooManyMissing:
            return context;
        case kErrResendNotSent:
            return LogFormat("resend of packet %u not sent; ", c.subject) + context;
        case kErrResendLate:
            return LogFormat("packet %u still missing, %u behind; ", c.subject,
                             c.expected - c.subject) +
                   context;
        case kErrResendAgainNotSent:
            return LogFormat("repeated resend of packet %u not sent; ", c.subject) + context;
        case kErrSequenceWrap:
            return LogFormat("packet %u was the last number before the wrap", c.seq);
        default:
            return {};
    }
}

}  // namespace vx
