// Listening to the source trace: the rules of what plays, and the player against the fake
// device, whose WAV file holds what would have been heard.
#include "analyses/spectrum/SpaPlayback.h"
#include "toolkit/waveout/FakeWaveOut.h"

#include "core/general/MainThread.h"
#include "platform/Files.h"
#include "tests/platform/ScopedProgramLog.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace vx {
namespace {

// Checks the arithmetic of playback on plain vectors first, then runs a player against a fake
// device with hand-driven time. The fixture's fields stand in for the window: hooks hand the
// player the trace, selection and rate, and write back the button, marker and error texts it
// reports. Play cuts a range, scales it to 16 bits and hands it to the device, so a test compares
// the WAV file with the same range computed afresh. The marker and the end of a sound depend on
// Run, which moves the device, the main thread's queue and the timers in turn.
TEST(SpectrumWaveRules, PlayRange) {
    std::vector<double> x(100);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.1 * static_cast<double>(i);
    const std::optional<double> none;
    const struct {
        std::optional<double> a, b;
        // The sample to resume from. It counts when it lies inside the range and more than 10
        // samples before its end: with the end at 50, 39 is kept but 40 starts again at 20. The
        // selection itself needs just 10 samples between its ends.
        std::int64_t resume;
        TWaveRange expected;
    } cases[] = {
        {none, none, 0, {0, 99}},   {2.0, 5.0, 0, {20, 50}},
        {5.0, 2.0, 0, {20, 50}},  // dragged leftwards
        {2.0, 2.85, 0, {0, 99}},  // 9 samples apart: the whole trace
        {2.0, 3.0, 0, {20, 30}},  // 10 apart is enough
        {2.0, none, 0, {0, 99}},  // one end missing
        {none, none, 30, {30, 99}}, {none, none, 88, {88, 99}},
        {none, none, 89, {0, 99}},                             // only 10 before the end
        {none, none, 99, {0, 99}},  {2.0, 5.0, 10, {20, 50}},  // resume outside the selection
        {2.0, 5.0, 39, {39, 50}},   {2.0, 5.0, 40, {20, 50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WavePlayRange(x, c.a, c.b, c.resume), c.expected)
            << (c.a ? *c.a : -1) << " " << (c.b ? *c.b : -1) << " " << c.resume;
    // An empty trace gives a range of no samples instead of an index into nothing.
    EXPECT_EQ(WavePlayRange({}, none, none, 0).Count(), 0);
}

TEST(SpectrumWaveRules, ScaleAndSamples) {
    const std::vector<double> y = {2, -1, -2, 0.5, 1e-9};
    // The largest magnitude, 2, is brought to 32760, so the scale is 32760 / 2 = 16380. The
    // negative peak then lands on -32760, inside the 16-bit range.
    const double s = WaveScale(y);
    EXPECT_DOUBLE_EQ(s, 16380.0);
    EXPECT_EQ(WaveSamples(y, {0, 4}, s),
              (std::vector<std::int16_t>{32760, -16380, -32760, 8190, 0}));
    // Halves go to the even neighbour.
    const std::vector<double> halves = {0.5, 1.5, 2.5, -0.5, -1.5};
    EXPECT_EQ(WaveSamples(halves, {0, 4}, 1.0), (std::vector<std::int16_t>{0, 2, 2, 0, -2}));
    const std::vector<double> zeros(8, 0.0);
    // With no peak to divide by, the scale is 0 and the samples come out as silence. Both ends of
    // a range are included, so 2 to 5 gives four samples.
    EXPECT_EQ(WaveScale(zeros), 0.0);
    EXPECT_EQ(WaveSamples(zeros, {2, 5}, WaveScale(zeros)), std::vector<std::int16_t>(4, 0));
    // The last sample heard is base plus device position less one: -100 + 150 - 1 = 49. A negative
    // base stands for passes already played in a loop.
    EXPECT_EQ(WaveHeardIndex(-100, 150, 100), 49);
    // Results outside the trace are clamped: nothing heard yet would give -1 and becomes 0, and 50
    // + 80 - 1 = 129 becomes 99. With no samples there is no valid index, and -1 says so.
    EXPECT_EQ(WaveHeardIndex(0, 0, 100), 0);
    EXPECT_EQ(WaveHeardIndex(50, 80, 100), 99);
    EXPECT_EQ(WaveHeardIndex(0, 5, 0), -1);
}

// Each hook captures this and reads the fields when it is called, so a test can change the trace,
// selection or rate between two calls on one player. A player made in a test body is destroyed
// before these fields are.
class SpectrumPlayback : public testing::Test {
protected:
    SpectrumPlayback() {
        SetTrace(1000, 2.0);
        // The span is made anew at each call because SetTrace may reallocate the vectors, which
        // would leave an older span dangling.
        hooks.SourceX = [this] { return std::span<const double>(x); };
        hooks.SourceY = [this] { return std::span<const double>(y); };
        hooks.Selection = [this] { return selection; };
        hooks.Registering = [this] { return registering; };
        hooks.Rate = [this] { return rate; };
        hooks.SyncScroll = [this] { return syncScroll; };
        hooks.SetPlayDown = [this](bool d) { down = d; };
        hooks.PlaceMarkers = [this](double at) { marker = at; };
        hooks.ShowMarkers = [this](bool v, bool d) {
            markerVisible = v;
            markerDraggable = d;
        };
        hooks.CenterViews = [this](double at) { centred = at; };
        hooks.ShowError = [this](const std::string& e) { errors.push_back(e); };
    }
    ~SpectrumPlayback() override {
        // Removing a file that was never written just returns false, so tests that play nothing
        // need no check here.
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".beep.wav");
    }
    void SetTrace(std::size_t n, double peak) {
        x.resize(n);
        y.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Samples lie 0.001 apart, so index 300 is at 0.300 and a selection's ends convert to
            // indices by a factor of 1000.
            x[i] = 0.001 * static_cast<double>(i);
            y[i] = peak * std::sin(0.05 * static_cast<double>(i));
        }
    }
    // Moves the device's clock and the timers together, the device's notices running between.
    void Run(int ms) {
        for (int t = 0; t < ms; t += 10) {
            // The order matters: the device moves first, the pump delivers the notices this
            // raised, and the timers then see the new state. Time goes in steps of 10 ms, so a
            // length that is no multiple of 10 is rounded up.
            sound.Advance(10);
            main.Pump(0);
            timers.Advance(10);
        }
    }
    std::vector<std::int16_t> Heard() {
        TWavData wav;
        // An EXPECT, since the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(ReadWavFile(path, wav));
        heardRate = wav.Rate;
        return wav.Samples;
    }
    std::vector<std::int16_t> Expected(std::int64_t first, std::int64_t last) {
        // The scale comes from the whole trace even for a part of it, so a quiet stretch must not
        // be played louder than it is within the whole.
        return WaveSamples(y, {first, last}, WaveScale(y));
    }

    LoopMainThread main;
    // The process id keeps test processes running at the same time from writing to one file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("vx-spa-play-" + std::to_string(::getpid()) + ".wav"))
                           .string();
    // Built from main and path, so it has to stay declared after both: members are initialised in
    // the order of declaration.
    TFakeWaveOutSystem sound{main, path};
    TManualTimers timers;
    TSpaPlaybackHooks hooks;
    std::vector<double> x, y;
    std::optional<std::pair<double, double>> selection;
    bool registering = false, syncScroll = false, down = false, markerVisible = false,
         markerDraggable = false;
    // At 1000 samples a second one millisecond is one sample, which lets the tests read Run's
    // argument as a sample count. NAN equals nothing, so a marker or centre that was never placed
    // fails its comparison.
    double rate = 1000, marker = NAN, centred = NAN;
    int heardRate = 0;
    std::vector<std::string> errors;
};

TEST_F(SpectrumPlayback, PlaysTheTraceScaledAtTheRateSetClamped) {
    const struct {
        double set;
        int rate;
    } rates[] = {{500, 1000}, {8000, 8000}, {200000, 192000}};
    for (const auto& r : rates) {
        rate = r.set;
        // A new player for each rate; the previous one is gone before the next opens the device.
        TSpaPlayback player(sound, timers, hooks);
        ASSERT_TRUE(player.Play(false));
        const auto heard = Heard();
        EXPECT_EQ(heardRate, r.rate);
        EXPECT_EQ(heard, Expected(0, 999));
        EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 32760);
        EXPECT_EQ(*std::min_element(heard.begin(), heard.end()), -32760);
    }
    // A selection under 10 samples plays the whole trace; a wider one its samples.
    rate = 1000;
    TSpaPlayback player(sound, timers, hooks);
    selection = std::pair{0.100, 0.105};
    ASSERT_TRUE(player.Play(false));
    EXPECT_EQ(Heard(), Expected(0, 999));
    selection = std::pair{0.100, 0.300};
    ASSERT_TRUE(player.Play(false));
    EXPECT_EQ(Heard(), Expected(100, 300));
    // A trace of zeros plays silence.
    std::fill(y.begin(), y.end(), 0.0);
    // The selection from 0.100 to 0.300 is still set, hence 300 - 100 + 1 = 201 samples.
    ASSERT_TRUE(player.Play(false));
    EXPECT_EQ(Heard(), std::vector<std::int16_t>(201, 0));
}

TEST_F(SpectrumPlayback, PauseResumesAtTheMarkerAndTheMarkerFollowsTheSound) {
    TSpaPlayback player(sound, timers, hooks);
    syncScroll = true;
    player.PlayClick(true, false);
    EXPECT_TRUE(player.Playing());
    Run(300);
    // After 300 samples the last one heard is 299, while the pause below resumes at 300, the first
    // one not yet heard.
    EXPECT_DOUBLE_EQ(marker, x[299]);
    EXPECT_DOUBLE_EQ(centred, x[299]);
    EXPECT_TRUE(markerVisible);
    EXPECT_FALSE(markerDraggable);
    player.PlayClick(false, false);  // pause
    EXPECT_EQ(player.ResumeIndex(), 300);
    EXPECT_TRUE(markerVisible);
    EXPECT_TRUE(markerDraggable);
    EXPECT_FALSE(down);
    player.PlayClick(true, false);
    EXPECT_EQ(Heard(), Expected(300, 999));
    Run(100);
    // The device counts from 0 again after the resume, and the base of 300 is added: 300 + 100 - 1
    // = 399.
    EXPECT_DOUBLE_EQ(marker, x[399]);
    player.PlayClick(false, false);
    player.MarkerMoved(x[600]);
    EXPECT_EQ(player.ResumeIndex(), 600);
    player.PlayClick(true, false);
    EXPECT_EQ(Heard(), Expected(600, 999));
    player.PlayClick(false, false);
    player.MarkerMoved(x[995]);  // within 10 samples of the end: the whole range again
    player.PlayClick(true, false);
    EXPECT_EQ(Heard(), Expected(0, 999));
    // A new calculation stops and forgets the place.
    Run(200);
    player.CalculationStarts();
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.ResumeIndex(), 0);
    EXPECT_FALSE(markerVisible);
    EXPECT_FALSE(down);
    EXPECT_EQ(timers.RunningCount(), 0);
}

TEST_F(SpectrumPlayback, AnEndStopsAndALoopStartsAgainWhileTheDeviceCountsOn) {
    // 100 samples last 100 ms, so Run(100) reaches exactly the end of one pass.
    SetTrace(100, 1.0);
    {
        TSpaPlayback player(sound, timers, hooks);
        ASSERT_TRUE(player.Play(false));
        Run(100);
        EXPECT_FALSE(player.Playing());
        Run(60);  // the stop comes 50 ms after the end
        EXPECT_FALSE(markerVisible);
        EXPECT_EQ(timers.RunningCount(), 0);
    }
    TSpaPlayback player(sound, timers, hooks);
    ASSERT_TRUE(player.Play(true));
    for (int pass = 1; pass <= 3; ++pass) {
        Run(50);
        // The base falls by 100 at each pass: in the second one the device is at 150 and the base
        // at -100, which gives 49 again.
        EXPECT_DOUBLE_EQ(marker, x[49]) << pass;  // the device is at 100 (pass - 1) + 50
        Run(50);
        EXPECT_TRUE(player.Playing()) << pass;
    }
    EXPECT_EQ(player.BaseIndex(), -300);
    auto expected = Expected(0, 99);
    const auto once = expected;
    // Three more copies after the first make 400 samples. A pass is queued when the one before it
    // ends, so the file runs one pass ahead of the sound.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(Heard(), expected);  // three passes ended, the fourth queued
    player.StopClick();
    EXPECT_FALSE(player.Playing());
}

// The box speaks the program's language; what the device layer said goes to the log.
TEST_F(SpectrumPlayback, FailuresPutTheButtonUpBeepAndLeaveNothingOpen) {
    enum Cause { NoDevice, Registering, EmptyTrace, RefusedFormat, RefusedWrite };
    const struct {
        Cause cause;
        // The beep is the first sign of a failure and the box the fallback when it cannot sound.
        // Without a device there is nothing to beep on, so the box comes even though this flag is
        // false.
        bool beepFails;
        bool box;
        const char* secondLine;  // the box's cause after its first line; nullptr: none
        const char* logged;      // the device layer's words in the log; nullptr: none
    } cases[] = {
        {NoDevice, false, true, nullptr, "no output device"},
        {Registering, false, false, nullptr, nullptr},
        {EmptyTrace, false, false, nullptr, nullptr},
        {RefusedFormat, false, false, nullptr, "does not take mono 16-bit"},
        {RefusedWrite, false, false, nullptr, "refused the buffer"},
        {RefusedFormat, true, true, kSpaSoundOpenFailed, "does not take mono 16-bit"},
        {RefusedWrite, true, true, kSpaSoundWriteFailed, "refused the buffer"},
        // nothing to play, and not even the beep can sound
        {EmptyTrace, true, true, nullptr, "no output device"},
    };
    for (const auto& c : cases) {
        // Declared before the log, so the directory outlives it on every way out of the case.
        test::TempDir logDir;
        test::ScopedProgramLog log(logDir.path());
        ASSERT_TRUE(log.Open());
        TFakeWaveOutSystem fresh(main, path);
        TSpaPlayback player(fresh, timers, hooks);
        // Restores the trace that an earlier EmptyTrace case may have emptied.
        SetTrace(1000, 1.0);
        registering = c.cause == Registering;
        if (c.cause == EmptyTrace) SetTrace(0, 1.0);
        fresh.NoDevice = c.cause == NoDevice;
        fresh.RefuseFormat = c.cause == RefusedFormat;
        fresh.RefuseWrite = c.cause == RefusedWrite;
        fresh.BeepFails = c.beepFails;
        errors.clear();
        // The state after the user's click; it shows that the player itself puts the button up.
        down = true;
        player.PlayClick(true, false);
        EXPECT_FALSE(down) << c.cause;
        EXPECT_FALSE(player.Playing()) << c.cause;
        EXPECT_EQ(fresh.OpenDevices(), 0) << c.cause;
        // The condition groups as (beepFails or NoDevice) ? 0 : 1, because the conditional
        // operator binds more loosely than the or.
        EXPECT_EQ(fresh.Beeps, c.beepFails || c.cause == NoDevice ? 0 : 1) << c.cause;
        // An ASSERT, because errors[0] is read below.
        ASSERT_EQ(errors.size(), c.box ? 1u : 0u) << c.cause;
        if (c.box) {
            EXPECT_EQ(errors[0].rfind(kSpaNoSoundDevice, 0), 0u) << errors[0];
            const std::string expected = std::string(kSpaNoSoundDevice) +
                                         (c.secondLine ? std::string("\n") + c.secondLine : "");
            EXPECT_EQ(errors[0], expected) << c.cause;
            EXPECT_EQ(
                std::count_if(errors[0].begin(), errors[0].end(),
                              [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); }),
                0)
                << "no words of the device layer in the box: " << errors[0];
        }
        EXPECT_EQ(timers.RunningCount(), 0) << c.cause;
        // Closed before it is read back, so that the file is complete.
        CloseProgramLog();
        std::string logged;
        ReadWholeFile(logDir / kLogFileName, logged);
        if (c.logged != nullptr) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << c.cause << ": " << logged;
        }
    }
    registering = false;
}

}  // namespace
}  // namespace vx
