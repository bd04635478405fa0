// The wave-out layer: ALSA's null and file devices stand in for a sound card (no card is
// needed), the fake device for the program's tests.
#include "toolkit/waveout/AlsaWaveOut.h"
#include "toolkit/waveout/FakeWaveOut.h"

#include "core/general/MainThread.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>

namespace vx {
namespace {

// Plays known samples through the wave-out devices and checks the position, the end-of-buffer
// notices and the files written. A test opens a device with a rate and a callback, writes a
// buffer, then pumps the main thread, which is where the callback runs; without pumping, no notice
// arrives. The ALSA tests wait for a real writer thread under a time limit, while the fake device
// moves only when its clock is advanced. File names carry the process id, so that test runs side
// by side do not overwrite each other's files.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("vx-waveout-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Samples rise by one from -32768, so a lost, repeated or swapped sample shows up in a comparison.
std::vector<std::int16_t> Ramp(std::size_t n) {
    std::vector<std::int16_t> v(n);
    // The remainder keeps the value in the 16-bit range: index 65535 gives 32767, and index 65536
    // starts again at -32768.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int16_t>(static_cast<int>(i % 65536) - 32768);
    return v;
}

TEST(WaveOut, RatesAndTone) {
    const struct {
        double in;
        int out;
    } rates[] = {{500, 1000},      {1000, 1000}, {8000.4, 8000}, {44100, 44100},
                 {200000, 192000}, {NAN, 1000},  {-5, 1000}};
    // Rates are rounded to whole numbers and held between 1000 and 192000; NaN ends at the lower
    // limit, as a negative rate does.
    for (const auto& r : rates) EXPECT_EQ(WaveRate(r.in), r.out) << r.in;

    const auto tone = ToneSamples(kBeepRate, kBeepFrequency, kBeepMs);
    ASSERT_EQ(tone.size(), 1600u);
    EXPECT_EQ(tone.front(), 0);
    int peak = 0;
    for (auto v : tone) peak = std::max(peak, std::abs(int{v}));
    // A loud middle shows that the fade at the end does not swallow the whole tone.
    EXPECT_GT(peak, 20000);
    EXPECT_LE(std::abs(int{tone.back()}), 2000);  // faded out: no click at the end
}

TEST(AlsaWaveOut, NullDeviceTakesABufferAndEndsIt) {
    LoopMainThread main;
    // Capturing starts before the system is created, because ALSA by default prints its errors to
    // stderr, and opening a device could already cause some.
    testing::internal::CaptureStderr();
    TAlsaWaveOutSystem system(main, "null");
    EXPECT_EQ(system.DeviceCount(), 1);
    auto device = system.CreateDevice();
    std::string error;
    int done = 0;
    ASSERT_TRUE(device->Open(
        8000, [&] { ++done; }, error))
        << error;
    ASSERT_TRUE(device->Write(Ramp(8000), error)) << error;
    std::int64_t last = 0;
    bool monotone = true;
    EXPECT_TRUE(main.PumpUntil(
        [&] {
            // Read again and again while the writer thread is at work: the position may stand
            // still, but must not fall back or pass the 8000 samples written.
            const auto p = device->Position();
            monotone = monotone && p >= last && p <= 8000;
            last = p;
            return done == 1;
        },
        5000));
    EXPECT_TRUE(monotone);
    EXPECT_EQ(device->Position(), 8000);
    // A second buffer continues the count.
    ASSERT_TRUE(device->Write(Ramp(4000), error));
    EXPECT_TRUE(main.PumpUntil([&] { return done == 2; }, 5000));
    EXPECT_EQ(device->Position(), 12000);
    device->Pause();
    device->Reset();
    // Both buffers have ended, so Reset has nothing to drop and the count of 8000 + 4000 stays,
    // even after Close.
    EXPECT_EQ(device->Position(), 12000);
    device->Close();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->Position(), 12000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AlsaWaveOut, FileDeviceHoldsExactlyTheSamplesAtTheRateAsked) {
    LoopMainThread main;
    const std::string path = TempPath("file.wav");
    // A file left over from an earlier run could satisfy the wait below with old samples.
    std::filesystem::remove(path);
    TAlsaWaveOutSystem system(main, "file:FILE=" + path + ",FORMAT=wav");
    auto device = system.CreateDevice();
    std::string error;
    int done = 0;
    ASSERT_TRUE(device->Open(
        22050, [&] { ++done; }, error))
        << error;
    const auto samples = Ramp(30000);
    ASSERT_TRUE(device->Write(samples, error));
    ASSERT_TRUE(main.PumpUntil([&] { return done == 1; }, 5000));
    device->Close();
    TWavData wav;
    // The writer closes the file by itself; wait until all of it is there.
    EXPECT_TRUE(main.PumpUntil(
        [&] { return ReadWavFile(path, wav) && wav.Samples.size() >= samples.size(); }, 5000));
    // The wait above also accepts a file with too many samples, so that an overlong one fails in
    // the exact comparison here instead of running into the time limit.
    EXPECT_EQ(wav.Rate, 22050);
    EXPECT_EQ(wav.Samples, samples);
    std::filesystem::remove(path);
}

TEST(AlsaWaveOut, AMissingDeviceIsRefusedWithAlsaTextAndNothingOnStderr) {
    LoopMainThread main;
    testing::internal::CaptureStderr();
    TAlsaWaveOutSystem system(main, "hw:99,0");
    EXPECT_EQ(system.DeviceCount(), 0);
    EXPECT_NE(system.NoDeviceReason().find("open \"hw:99,0\": "), std::string::npos)
        << system.NoDeviceReason();
    auto device = system.CreateDevice();
    std::string error;
    EXPECT_FALSE(device->Open(8000, {}, error));
    EXPECT_NE(error.find("hw:99,0"), std::string::npos) << error;
    // Longer than the bare prefix, so some explanation does follow the device name.
    EXPECT_GT(error.size(), std::string("open \"hw:99,0\": ").size()) << error;
    EXPECT_FALSE(device->IsOpen());
    std::string beepError;
    EXPECT_FALSE(system.Beep(beepError));
    EXPECT_FALSE(beepError.empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AlsaWaveOut, DroppedBuffersSendNoNotice) {
    LoopMainThread main;
    TAlsaWaveOutSystem system(main, "null");
    auto device = system.CreateDevice();
    std::string error;
    int done = 0;
    ASSERT_TRUE(device->Open(
        8000, [&] { ++done; }, error));
    ASSERT_TRUE(device->Write(Ramp(2000), error));
    device->Reset();  // before the main thread runs the notice of this buffer, if any came
    // Gives a notice that was already on its way the time to arrive, so that a late one would be
    // counted.
    main.Pump(50);
    EXPECT_EQ(done, 0);
    // After Reset the device takes a new buffer without being opened again, and the single notice
    // belongs to this one.
    ASSERT_TRUE(device->Write(Ramp(2000), error));
    EXPECT_TRUE(main.PumpUntil([&] { return done == 1; }, 5000));
    device->Close();
}

// Runs under ThreadSanitizer too: stops and closes racing the writer thread's buffer end.
TEST(WaveOutRace, StopsAndClosesRaceTheWriter) {
    LoopMainThread main;
    TAlsaWaveOutSystem system(main, "null");
    int done = 0;
    // The rate and the buffer length change with each round, which shifts the moment when the
    // buffer ends against the moment of the stop. The conditions below combine differently over 30
    // rounds: round 0 pauses, resets, pumps and destroys, while round 1 closes straight after the
    // write.
    for (int round = 0; round < 300; ++round) {
        auto device = system.CreateDevice();
        std::string error;
        ASSERT_TRUE(device->Open(
            8000 + round, [&] { ++done; }, error))
            << error;
        ASSERT_TRUE(device->Write(Ramp(256 + round), error));
        if (round % 3 == 0) {
            device->Pause();
            device->Reset();
            (void)device->Position();
        }
        if (round % 2 == 0) main.Pump(0);
        if (round % 5 == 0)
            device.reset();  // destroyed with its writer still running
        else
            device->Close();
    }
    // Notices still queued from devices already gone get their turn here, while the counter they
    // refer to is still alive.
    main.Pump(20);
    // How many buffers finish in time depends on thread timing, so the number is only reported.
    SUCCEED() << done << " buffers ended before their stop";
}

class FakeWaveOutTest : public testing::Test {
protected:
    void TearDown() override {
        // Removing a file that does not exist is no error, so tests that write only one of the two
        // files, or neither, pass through here as well.
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".beep.wav");
    }
    // The order matters: the system is built from the main thread and the path, so both must be
    // declared before it.
    LoopMainThread main;
    std::string path = TempPath("fake.wav");
    TFakeWaveOutSystem system{main, path};
};

TEST_F(FakeWaveOutTest, PlaysOnItsClockAndKeepsEveryBufferInItsFile) {
    auto device = system.CreateDevice();
    std::string error;
    int done = 0;
    ASSERT_TRUE(device->Open(
        1000, [&] { ++done; }, error));
    ASSERT_TRUE(device->Write(Ramp(300), error));
    // At 1000 samples a second one millisecond is one sample, so this plays 100 of the 300 and the
    // buffer has not ended yet.
    system.Advance(100);
    EXPECT_EQ(device->Position(), 100);
    main.Pump(0);
    EXPECT_EQ(done, 0);
    system.Advance(500);
    EXPECT_EQ(device->Position(), 300);  // never past what was written
    main.Pump(0);
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(device->Write(Ramp(50), error));
    device->Pause();
    // Far more than the 50 ms the second buffer needs, so only the pause can be holding it back.
    system.Advance(1000);
    main.Pump(0);
    EXPECT_EQ(done, 1);  // a paused buffer never ends
    EXPECT_EQ(device->Position(), 300);
    TWavData wav;
    ASSERT_TRUE(ReadWavFile(path, wav));
    EXPECT_EQ(wav.Rate, 1000);
    auto expected = Ramp(300);
    const auto second = Ramp(50);
    // The file must hold the paused buffer too: samples are stored when they are written, not when
    // they are played.
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(wav.Samples, expected);
}

TEST_F(FakeWaveOutTest, KnobsRefuse) {
    std::string error;
    system.RefuseFormat = true;
    auto device = system.CreateDevice();
    EXPECT_FALSE(device->Open(8000, {}, error));
    EXPECT_FALSE(error.empty());
    system.RefuseFormat = false;
    system.RefuseWrite = true;
    // The same device opens after its earlier refusal, so a failed Open leaves it usable.
    ASSERT_TRUE(device->Open(8000, {}, error));
    EXPECT_FALSE(device->Write(Ramp(10), error));
    system.NoDevice = true;
    EXPECT_EQ(system.DeviceCount(), 0);
    EXPECT_FALSE(system.Beep(error));
    // Only beeps that succeed are counted.
    EXPECT_EQ(system.Beeps, 0);
    system.NoDevice = false;
    EXPECT_TRUE(system.Beep(error));
    EXPECT_EQ(system.Beeps, 1);
    TWavData beep;
    ASSERT_TRUE(ReadWavFile(path + ".beep.wav", beep));
    EXPECT_EQ(beep.Samples, ToneSamples(kBeepRate, kBeepFrequency, kBeepMs));
}

}  // namespace
}  // namespace vx
