// Sound output for the program: one stream of mono 16-bit PCM at a chosen rate, written a
// buffer at a time, with the position of the sample being heard. The program plays
// through ALSA (AlsaWaveOut.h); tests use a fake device on a manual clock that writes
// what it is given into a WAV file (FakeWaveOut.h).
//
// Every call is made in the main thread. A device tells the end of each written buffer
// by running its done notice in the main thread (posted there, never called from the
// device's own thread), so the owner may restart or stop from the notice directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

inline constexpr int kWaveMinRate = 1000;
inline constexpr int kWaveMaxRate = 192000;

// The playback rate a rate setting gives: rounded, clamped to what devices take.
int WaveRate(double rate);

class TWaveOut {
public:
    virtual ~TWaveOut() = default;
    // Opens the device for mono 16-bit PCM at rate (kWaveMinRate..kWaveMaxRate). done runs
    // in the main thread once for each written buffer the device has played to its end.
    // False with the device's reason when it cannot be opened or refuses the format; an
    // open device is closed first.
    virtual bool Open(int rate, std::function<void()> done, std::string& error) = 0;
    // Queues one buffer; false with the reason when the device refuses it.
    virtual bool Write(std::vector<std::int16_t> samples, std::string& error) = 0;
    // Samples played since the device was opened; it never goes back and never passes
    // what was written, and it stays where it was at a pause or reset.
    virtual std::int64_t Position() const = 0;
    // Stops the sound at once; the position stays.
    virtual void Pause() = 0;
    // Drops every queued buffer (their done notices never come); the position stays.
    virtual void Reset() = 0;
    // Releases the device; the main thread never waits for the device's own thread.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

class TWaveOutSystem {
public:
    virtual ~TWaveOutSystem() = default;
    // How many output devices can be opened (0 or 1 here: the one the system is set to).
    virtual int DeviceCount() = 0;
    // Why DeviceCount found none, in the device layer's words.
    virtual std::string NoDeviceReason() const { return "no output device"; }
    virtual std::unique_ptr<TWaveOut> CreateDevice() = 0;
    // The short warning tone (200 Hz for 200 ms) on a device of its own; false with the
    // reason when it cannot sound.
    virtual bool Beep(std::string& error);

private:
    std::vector<std::unique_ptr<TWaveOut>> beeps_;
};

inline constexpr int kBeepRate = 8000;
inline constexpr double kBeepFrequency = 200.0;
inline constexpr int kBeepMs = 200;

// A sine tone of the given length at three quarters of full scale, faded in and out
// over 5 ms so that it starts and ends without a click.
std::vector<std::int16_t> ToneSamples(int rate, double frequency, int ms);

}  // namespace vx
