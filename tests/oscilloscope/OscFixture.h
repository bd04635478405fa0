// The oscilloscope's registration control against a simulated unit on the loopback, with
// a stand-in window that records what the control asks of it: buttons, boxes, broadcast
// codes, frames, and the series as the unpacking fills them.
#pragma once

#include <string>
#include <vector>

#include "app/Broadcast.h"
#include "oscilloscope/OscUnit.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "tests/sim/RegFixture.h"

namespace vx::test {

// Records what a registration control asks of its window and gives it answers that a test sets
// beforehand. Attach binds the view's callbacks to this object, the unit and the scroll bar model
// by pointer or reference, so all three must outlive the control's use of the view. Most callbacks
// just store or return a field. UnpackToSeries does real work: it unpacks the unit's frame into
// series and writes the unpacked bounds back to the unit's state, where its next call reads them.
struct FakeOscWindow {
    bool runDown = false, singleDown = false;
    std::vector<std::uint8_t> codes;
    std::vector<std::string> boxes;
    int frameCurrent = 0, frameCount = 0;
    int unpacks = 0;
    TUnpackedSignal series;
    TChannelSensors sensors{};
    TSaveAnswer answer = TSaveAnswer::No;
    bool askSaveNew = false;
    std::string runTime;
    bool runningAtStart = false;  // the registration ran when code 0 was told

    // Codes as "2 4 0 5 2 1", each run of one code shown once.
    std::string Codes() const {
        // Compares each code with its direct predecessor, so only adjacent repeats collapse: 2 4 4
        // 0 4 gives "2 4 0 4".
        std::string s;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (i > 0 && codes[i] == codes[i - 1]) continue;
            if (!s.empty()) s += ' ';
            s += std::to_string(codes[i]);
        }
        return s;
    }

    void Attach(TOscRegControl& c, TOscUnit& unit, TScrollBarModel& bar) {
        TOscRegView& v = c.View;
        v.RunDown = [this] { return runDown; };
        v.SingleDown = [this] { return singleDown; };
        v.RunButtonsUp = [this] { runDown = singleDown = false; };
        v.ErrorBox = [this](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + ": " + text);
        };
        v.ShowRunTime = [this](const std::string& t) { runTime = t; };
        v.Broadcast = [this, &unit](std::uint8_t code) {
            codes.push_back(code);
            // Sampled while the code is being delivered, because the run may be over by the time a
            // test looks; a later start overwrites it.
            if (code == ncode::RegStarted) runningAtStart = unit.State.RegRunning;
        };
        v.SetFrames = [this](int current, int count) {
            frameCurrent = current;
            frameCount = count;
        };
        v.FrameCurrent = [this] { return frameCurrent; };
        v.FrameCount = [this] { return frameCount; };
        v.AskSaveNew = [this] { return askSaveNew; };
        v.AskSaveSignal = [this] { return answer; };
        v.ClearSeries = [this] { series = {}; };
        v.UnpackToSeries = [this, &unit, &bar](bool) {
            TOscState& st = unit.State;
            // Logged before any early return, so the request shows in codes even when nothing gets
            // unpacked; unpacks counts the successes.
            codes.push_back(ncode::ViewRebuild);
            const TSignalSource src = st.FrameSource();
            std::int64_t first = 0, end = src.Header.Samples;
            if (src.Header.Recorder == 1) {
                std::array<double, 8> ms{};
                const TUnpackStretch s =
                    RecorderStretch(src.Header, ms, bar.DataMin, bar.DataMax, bar.ViewMin,
                                    bar.ViewMax, st.UnpackedFirst, st.UnpackedEnd);
                // A skip leaves series, its count and the stored bounds as they were.
                if (s.Skip) return;
                first = s.First;
                end = s.End;
            }
            TUnpackedSignal sig;
            // The result goes to a local first, so a failed unpacking keeps the previous series.
            if (!UnpackSignal(src, first, end, GetSensorCoefs(sensors), 0.02, sig)) return;
            ++unpacks;
            series = std::move(sig);
            // Read from series, since sig has been moved from.
            st.UnpackedFirst = static_cast<std::uint32_t>(series.First);
            st.UnpackedEnd = static_cast<std::uint32_t>(series.End);
        };
    }
};

}  // namespace vx::test
