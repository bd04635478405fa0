// A wave-out system for tests: its devices play on a manual clock that the test moves,
// post their done notices to the test's main thread, and append every written buffer
// to a WAV file (RIFF, PCM, mono, 16-bit, the opened rate), which a test reads back as
// the oracle of what would have been heard. Knobs make it refuse.
#pragma once

#include "toolkit/waveout/WaveOut.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

class MainThread;

class TFakeWaveOutSystem final : public TWaveOutSystem {
public:
    // Each device opened writes path (the beep has a file of its own: path + ".beep.wav").
    TFakeWaveOutSystem(MainThread& main, std::string path);
    ~TFakeWaveOutSystem() override;

    int DeviceCount() override { return NoDevice ? 0 : 1; }
    std::unique_ptr<TWaveOut> CreateDevice() override;
    bool Beep(std::string& error) override;

    // Moves the clock of every open device: each plays up to rate * ms / 1000 more samples;
    // a buffer that reaches its end posts its done notice.
    void Advance(int ms);

    bool NoDevice = false;      // no device can be opened
    bool RefuseFormat = false;  // Open fails as a device that does not take the format
    bool RefuseWrite = false;   // Write fails
    bool BeepFails = false;     // the beep cannot sound either
    int Beeps = 0;              // beeps that sounded
    int Opens = 0;              // devices opened
    int OpenDevices() const;    // devices open now

    const std::string& Path() const { return path_; }

    class Device;

private:
    friend class Device;
    MainThread& main_;
    std::string path_;
    std::vector<Device*> devices_;
};

// A WAV file as the fake device writes it; false when the file is missing or not such a file.
struct TWavData {
    int Rate = 0;
    std::vector<std::int16_t> Samples;
};
bool ReadWavFile(const std::string& path, TWavData& wav);

}  // namespace vx
