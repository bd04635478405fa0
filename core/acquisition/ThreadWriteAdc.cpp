/*
 * Runs the writer loop that turns packets of the ring into frames or a recorded file. Execute
 * copies the running header, then takes one phase per pass: BeginFrame picks the first scan,
 * SearchStep looks for the trigger if it is on, and PrepareFrame fixes the packet range and leads
 * to FillStep or RecordStep. A step that finds its packet not yet counted by Counter marks the
 * pass idle, and the loop sleeps. The need mark moves past a packet only after its bytes have been
 * searched, copied or written. Flags for the control side are stored before its wake-up is
 * signalled.
 */
#include "core/acquisition/ThreadWriteAdc.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Log.h"

namespace vx {

namespace {

// Packets copied or written in one pass at most, so that a restart request is seen soon.
constexpr int kPassPackets = 64;

bool WriteAll(int fd, const std::uint8_t* data, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t w = ::write(fd, data + done, bytes - done);
        // An interrupted call is repeated with the same bytes. A short write only advances done,
        // and a result of 0 counts as failure, so the loop cannot spin on it.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

std::uint32_t TThreadWriteAdc::Counter() const {
    return run_->counter.load(std::memory_order_acquire);
}

bool TThreadWriteAdc::SetNeed(std::int64_t packet) {
    return run_->ring.Need(packet);
}

void TThreadWriteAdc::Execute() {
    TRegRun& r = *run_;
    {
        std::lock_guard lock(r.spin);
        h_ = r.running;
    }
    // The packet formulas divide by n_, so it is at least 1. It and payload_ are set once here,
    // since a restart replaces only the trigger settings.
    n_ = std::clamp<int>(h_.ScanCount, 1, kAnalogChannels);
    payload_ = h_.PacketBytes;
    for (;;) {
        // Taken before the look, so that a change after it ends the wait below.
        const std::uint64_t seen = r.writerWake.Seen();
        if (phase_ == Phase::Done || !r.writerRunning.load(std::memory_order_acquire)) break;
        if (r.options.WriterPass) r.options.WriterPass();
        idle_ = false;
        switch (phase_) {
            case Phase::Start:
                BeginFrame();
                break;
            case Phase::Search:
                SearchStep();
                break;
            case Phase::Fill:
                FillStep();
                break;
            case Phase::Record:
                RecordStep();
                break;
            case Phase::Done:
                break;
        }
        if (idle_) r.writerWake.Wait(seen);
    }
    frame_.reset();
    // Stored before the signal, so that a control side woken by it finds the flag set.
    r.writerFinished.store(true, std::memory_order_release);
    r.controlWake.Signal();
}

void TThreadWriteAdc::BeginFrame() {
    TRegRun& r = *run_;
    r.triggered.store(false, std::memory_order_release);
    r.frameDone.store(false, std::memory_order_release);
    frame_.reset();
    {
        std::lock_guard lock(r.spin);
        r.running.Samples = 0;
        r.running.Packets = 0;
        r.frame.reset();
    }
    // The first scan after what has arrived, or the scan after the last frame when that
    // is close enough to make the frames continuous.
    const std::uint32_t c = Counter();
    // Rounds up to a scan that lies wholly in packets still to come: with 3 channels and 1 packet,
    // scan 170 covers samples 510 to 512 and straddles the border, so s0 is 171.
    std::int64_t s0 = c == 0 ? 0 : ScanAfterPackets(n_, c);
    // With RecordLength 1000 and a last frame ending at scan 4999, an s0 of 5080 is 81 scans on,
    // less than 100, so the frame starts at 5000 instead. Before any frame lastFrameEnd_ is -1,
    // which makes the candidate scan 0.
    if (c > 0 && static_cast<double>(s0 - lastFrameEnd_) < 0.1 * h_.RecordLength) {
        const std::int64_t candidate = lastFrameEnd_ + 1;
        // Only while the ring still holds it.
        if (SetNeed(FirstPacketOfScan(n_, candidate))) s0 = candidate;
    }
    // SetNeed both tests and reserves: false means the packet is gone, true that the mark now
    // protects it.
    if (!SetNeed(FirstPacketOfScan(n_, s0))) {
        r.Fail(kErrRingOverrun, 0,
               LogFormat("frame at scan %lld: its packets have left the ring, %u complete",
                         static_cast<long long>(s0), c));
        phase_ = Phase::Done;
        return;
    }
    searchBase_ = s0;
    if (!h_.TriggerOn) {
        PrepareFrame(s0);
        return;
    }
    // Starting PreTrigger scans later leaves room for the whole pre-trigger part after s0.
    search_.Start(h_, s0 + static_cast<std::int64_t>(h_.PreTrigger));
    phase_ = Phase::Search;
}

void TThreadWriteAdc::SearchStep() {
    TRegRun& r = *run_;
    if (r.restartRequest.load(std::memory_order_acquire)) {
        TakeRestart();
        return;
    }
    const std::int64_t k = search_.Packet();
    // The counter is a number of packets, so packet k is complete only once it reaches k + 1.
    if (Counter() <= k) {
        Wait();
        return;
    }
    const auto pre = static_cast<std::int64_t>(h_.PreTrigger);
    if (search_.Scan(r.ring.Payload(k))) {
        // A trigger on the synchronisation channel is converted back to a scan with rounding and
        // may land slightly early; the maximum keeps the frame from starting before searchBase_.
        PrepareFrame(std::max(search_.TriggerScan() - pre, searchBase_));
        // PrepareFrame can fail and end the run, and then no trigger is announced.
        if (phase_ != Phase::Done) {
            r.triggered.store(true, std::memory_order_release);
            r.controlWake.Signal();
        }
        return;
    }
    // A frame can no longer start before the earliest trigger point less the pre-trigger.
    SetNeed(FirstPacketOfScan(n_, std::max(searchBase_, search_.EarliestTrigger() - pre)));
}

void TThreadWriteAdc::PrepareFrame(std::int64_t first) {
    TRegRun& r = *run_;
    firstSample_ = first;
    const std::int64_t fp = FirstPacketOfScan(n_, first);
    if (!SetNeed(fp)) {
        r.Fail(kErrRingOverrun, 0,
               LogFormat("frame at scan %lld: packet %lld has left the ring",
                         static_cast<long long>(first), static_cast<long long>(fp)));
        phase_ = Phase::Done;
        return;
    }
    nextPacket_ = fp;
    // A recorder has no frame end and no buffer: its packets go straight from the ring to the
    // file, and Samples and Packets grow as they are written.
    if (h_.Recorder) {
        std::lock_guard lock(r.spin);
        r.running.FirstSample = first;
        r.running.Samples = 0;
        r.running.Packets = 0;
        phase_ = Phase::Record;
        return;
    }
    if (h_.RecordLength < 1) {
        r.Fail(kErrNoFrameBuffer, 0, LogFormat("record length %d", h_.RecordLength));
        phase_ = Phase::Done;
        return;
    }
    // The buffer holds whole packets, so it usually has some samples before and after the frame.
    // With 4 channels, first scan 100 and length 1000, the last scan is 1099, the packets are 0 to
    // 8, and 9 payloads are allocated.
    frameLast_ = first + h_.RecordLength - 1;
    lastPacket_ = LastPacketOfScan(n_, frameLast_);
    const std::int64_t packets = lastPacket_ - fp + 1;
    frame_ = TFrameBuffer::Make(static_cast<std::size_t>(packets * payload_));
    if (!frame_) {
        r.Fail(kErrNoFrameBuffer, 0,
               LogFormat("%lld packets of %lld bytes", static_cast<long long>(packets),
                         static_cast<long long>(payload_)));
        phase_ = Phase::Done;
        return;
    }
    {
        // Header fields and buffer change under one lock, so a reader holding it never pairs a new
        // buffer with the old counts.
        std::lock_guard lock(r.spin);
        r.running.FirstSample = first;
        r.running.Samples = static_cast<std::uint32_t>(h_.RecordLength);
        r.running.Packets = static_cast<std::int32_t>(packets);
        r.frame = frame_;
    }
    copied_ = 0;
    r.frameDelivered.store(false, std::memory_order_release);
    r.frameHeld.store(false, std::memory_order_release);
    phase_ = Phase::Fill;
}

void TThreadWriteAdc::FillStep() {
    TRegRun& r = *run_;
    const bool held = r.frameHeld.load(std::memory_order_acquire);
    // With the trigger on a new setting restarts at once; with it off the frame is
    // finished first. A finished frame stays until the oscilloscope has had its event 3,
    // so a request that came early never takes the frame from under it.
    const bool restart =
        held ? r.frameDelivered.load(std::memory_order_acquire) : h_.TriggerOn != 0;
    if (restart && r.restartRequest.load(std::memory_order_acquire)) {
        TakeRestart();
        return;
    }
    const std::uint32_t c = Counter();
    // A held frame leaves nextPacket_ at lastPacket_, so without the test of held that packet
    // would be copied again past the end of the buffer.
    if (held || c <= nextPacket_) {
        Wait();
        return;
    }
    for (int i = 0; i < kPassPackets && nextPacket_ < c; ++i) {
        std::memcpy(frame_->Data() + copied_ * payload_, r.ring.Payload(nextPacket_),
                    static_cast<std::size_t>(payload_));
        ++copied_;
        if (nextPacket_ == lastPacket_) {
            lastFrameEnd_ = frameLast_;
            // All packets of the frame are copied, so the ring is released while the frame waits.
            SetNeed(TAdcRing::kNoNeed);
            r.frameHeld.store(true, std::memory_order_release);
            r.frameDone.store(true, std::memory_order_release);
            r.controlWake.Signal();
            return;
        }
        ++nextPacket_;
    }
    // Moved only after the copies; earlier, the reader could overwrite a slot during memcpy.
    SetNeed(nextPacket_);
}

void TThreadWriteAdc::RecordStep() {
    TRegRun& r = *run_;
    const std::uint32_t c = Counter();
    if (c <= nextPacket_) {
        Wait();
        return;
    }
    for (int i = 0; i < kPassPackets && nextPacket_ < c; ++i) {
        if (!WriteAll(r.writeFile, r.ring.Payload(nextPacket_),
                      static_cast<std::size_t>(payload_))) {
            r.Fail(kErrRecorderWrite, 0,
                   "packet " + std::to_string(nextPacket_) + ": " + ErrorNumberText(errno));
            phase_ = Phase::Done;
            return;
        }
        ++nextPacket_;
        SetNeed(nextPacket_);
        // Counts only scans whose last channel has arrived. With 3 channels and firstSample_ 171,
        // two packets hold 341 whole scans, which gives 170 samples.
        const std::int64_t samples =
            std::max<std::int64_t>(WholeScans(n_, nextPacket_) - firstSample_, 0);
        {
            std::lock_guard lock(r.spin);
            // The header field has 32 bits, so the count stops at its maximum instead of wrapping.
            r.running.Samples =
                static_cast<std::uint32_t>(std::min<std::int64_t>(samples, UINT32_MAX));
            r.running.Packets += 1;
        }
        // Checked after the packet is written and counted; reaching the limit exactly is still
        // allowed.
        if (static_cast<std::uint64_t>(samples) > r.options.SampleLimit) {
            r.Fail(kErrTooManySamples, 0,
                   LogFormat("%lld samples, limit %llu", static_cast<long long>(samples),
                             static_cast<unsigned long long>(r.options.SampleLimit)));
            phase_ = Phase::Done;
            return;
        }
    }
    r.controlWake.Signal();
}

void TThreadWriteAdc::TakeRestart() {
    TRegRun& r = *run_;
    // Cleared before the settings are read, so a request raised from here on stays set and is
    // taken in a later pass.
    r.restartRequest.store(false, std::memory_order_release);
    TTriggerSettings s;
    {
        std::lock_guard lock(r.spin);
        s = r.restartSettings;
        ApplyTriggerSettings(r.running, s);
    }
    // h_ belongs to the writer alone and needs no lock. It must match the running header, because
    // BeginFrame works from it.
    ApplyTriggerSettings(h_, s);
    // The finished buffer goes with the oscilloscope, if it kept it.
    frame_.reset();
    r.frameHeld.store(false, std::memory_order_release);
    phase_ = Phase::Start;
}

}  // namespace vx
