// A registration against a simulated unit over the loopback, with a stand-in for the
// oscilloscope that keeps its side of the events: frames appended to its temporary file
// on event 3 (code 140 when that fails), the next frame or the stop after each frame, the
// running header copied on event 2, and the end taken on event 4.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/acquisition/Registration.h"
#include "core/general/MainThread.h"
#include "core/general/ThreadJoiner.h"
#include "core/link/DevLink.h"
#include "core/samples/Unpack.h"
#include "sim/Packer.h"
#include "sim/SimStream.h"
#include "tests/platform/TempDir.h"
#include "tests/sim/LinkFixture.h"

namespace vx::test {

class FakeOsc {
public:
    FakeOsc(TRegistration& reg, LoopMainThread& main) : reg_(reg), main_(main) {}
    ~FakeOsc() {
        if (place.File >= 0) ::close(place.File);
    }

    // Frames to take before the stop (frame registrations).
    int wantFrames = 1;
    // Recorder: stop once this many packets are held (0: never).
    std::int32_t stopAtPackets = 0;
    // Fails the next frame append (the file is closed under its feet).
    bool failAppend = false;
    // Changes the trigger settings before each restart.
    std::function<void(TAdcPrm&)> beforeRestart;

    TAdcPrm header;
    TAdcPlace place;
    std::vector<std::uint8_t> events;
    std::vector<std::chrono::steady_clock::time_point> times;  // of each event
    std::vector<TRunningCopy> frames;
    TRunningCopy record;  // the last copy taken on event 2, or at the end
    std::int64_t fileBytes = 0;
    bool wrongThread = false;
    bool ended = false;
    std::uint8_t started = kStartPending;  // set by the start callback

    std::uint8_t Start(const std::string& file) {
        return reg_.StartAdc(
            header, place, file, [this](std::uint8_t e) { OnEvent(e); },
            [this](std::uint8_t code, const TAdcPlace& p) {
                started = code;
                place = p;
            });
    }
    // The outcome of a pending start.
    bool WaitStarted(int ms = 20000) {
        return main_.PumpUntil([this] { return started != kStartPending; }, ms);
    }
    bool WaitEnd(int ms = 20000) {
        return main_.PumpUntil([this] { return ended; }, ms);
    }
    // The events without repeats of 2: "1 2 4" for 1 2 2 2 4.
    std::string Summary() const {
        std::string s;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (i > 0 && events[i] == kEventRecorder && events[i - 1] == kEventRecorder) continue;
            if (!s.empty()) s += ' ';
            s += std::to_string(events[i]);
        }
        return s;
    }

private:
    void OnEvent(std::uint8_t e) {
        if (!main_.InOwnerThread()) wrongThread = true;
        events.push_back(e);
        times.push_back(std::chrono::steady_clock::now());
        switch (e) {
            case kEventRecorder:
                record = reg_.CopyRunningHeader();
                if (stopAtPackets > 0 && record.Header.Packets >= stopAtPackets) reg_.StopAdc();
                break;
            case kEventFrame: {
                TRunningCopy c = reg_.CopyRunningHeader();
                Append(c);
                frames.push_back(c);
                if (static_cast<int>(frames.size()) < wantFrames) {
                    if (beforeRestart) beforeRestart(header);
                    reg_.RequestRestart(header);
                } else {
                    reg_.StopAdc();
                }
                break;
            }
            case kEventFinished:
                if (header.Recorder == 1) record = reg_.CopyRunningHeader();
                ended = true;
                break;
            default:
                break;
        }
    }
    void Append(const TRunningCopy& c) {
        if (failAppend && place.File >= 0) {
            ::close(place.File);
            place.File = -1;
        }
        const TAdcPrmBytes head = EncodeAdcPrm(c.Header);
        const std::size_t bytes = static_cast<std::size_t>(c.Header.Packets) * c.Header.PacketBytes;
        if (!c.Frame || c.Frame->Size() < bytes || place.File < 0 ||
            ::write(place.File, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
            ::write(place.File, c.Frame->Data(), bytes) != static_cast<ssize_t>(bytes)) {
            reg_.SetError(kErrFrameAppend);
            return;
        }
        fileBytes += static_cast<std::int64_t>(head.size() + bytes);
    }

    TRegistration& reg_;
    LoopMainThread& main_;
};

// A header for the channels at the rate, with unit gains so that unpacked values are
// the codes themselves.
inline TAdcPrm CodeHeader(std::vector<int> channels, double rate) {
    TAdcPrm h = MakeAdcPrm(channels, rate);
    h.Rate = rate;
    for (int c = 0; c < kAllChannels; ++c) {
        h.Gain[c] = 1;
        h.Offset[c] = 0;
    }
    return h;
}

// Unpacks a whole frame or record and counts the values that differ from the unit's
// default source (analogue channels and the synchronisation channel).
inline std::int64_t MismatchesWithSource(const TRunningCopy& c) {
    TUnpackPrm p;
    p.First = 0;
    p.End = c.Header.Samples;
    for (int i = 0; i < c.Header.ChannelsOn; ++i) p.Wanted[c.Header.ScanList[i]] = 1;
    p.Wanted[kSyncChannel] = 1;
    TUnpackResult r;
    if (!Unpack(OwnSource(c.Header, c.Place), p, r)) return -1;
    std::int64_t bad = 0;
    for (int i = 0; i < c.Header.ChannelsOn; ++i) {
        const int ch = c.Header.ScanList[i];
        for (std::int64_t j = 0; j < r.Count; ++j)
            if (r.Values[ch][j] != DefaultStreamCode(ch, c.Header.FirstSample + j)) ++bad;
    }
    for (std::int64_t j = 0; j < r.SyncCount; ++j)
        if (r.SyncValues[j] != DefaultStreamSync(r.SyncFirst + j)) ++bad;
    return bad;
}

class RegistrationLink : public LoopbackLink {
protected:
    void TearDown() override {
        reg_.reset();  // first: no event reaches the oscilloscope after this
        osc_.reset();
        link_.reset();
        LoopbackLink::TearDown();
    }
    // Everything of Connect gone again, for the next case of a table.
    void Disconnect() {
        reg_.reset();
        osc_.reset();
        link_.reset();
        sim_.reset();
    }
    // The unit, the link connected to it, the registration and the oscilloscope.
    void Connect(const SimUnitConfig& unit) {
        StartSim({unit});
        link_ = std::make_unique<DevLink>(LinkOptions());
        // The unit answers the discovery within the protocol's 100 ms; a machine busy with a
        // whole build may not run the simulator's thread that soon, so a missed answer is
        // asked for again. What the tests look at starts after the connection.
        bool up = false;
        for (int attempt = 0; attempt < 3 && !up; ++attempt) {
            up = link_->InitDevice(nullptr);
            if (!up) link_->CloseDevice();
        }
        ASSERT_TRUE(up) << link_->ErrorText();
        reg_ = std::make_unique<TRegistration>(*link_, main_, joiner_, options_);
        osc_ = std::make_unique<FakeOsc>(*reg_, main_);
    }
    static SimUnitConfig Unit(SimPacing pacing = SimPacing::RealTime) {
        SimUnitConfig u = MakeUnit(1);
        u.Stream.Pacing = pacing;
        return u;
    }
    bool SentStop() const {
        for (const SimRequest& r : sim_->Requests(0))
            if (r.Bytes == std::vector<std::uint8_t>{kCmdStop}) return true;
        return false;
    }
    std::vector<std::uint32_t> ResendRequests() const {
        std::vector<std::uint32_t> out;
        for (const SimRequest& r : sim_->Requests(0))
            if (r.Bytes.size() == kResendSize && r.Bytes[0] == kCmdResend)
                out.push_back(r.Bytes[1] | r.Bytes[2] << 8 | r.Bytes[3] << 16 |
                              std::uint32_t{r.Bytes[4]} << 24);
        return out;
    }

    LoopMainThread main_;
    // After the main thread and before everything else: it joins the threads of the
    // registrations let go.
    ThreadJoiner joiner_;
    TRegistrationOptions options_;
    std::unique_ptr<DevLink> link_;
    std::unique_ptr<TRegistration> reg_;
    std::unique_ptr<FakeOsc> osc_;
    TempDir files_;
};

}  // namespace vx::test
