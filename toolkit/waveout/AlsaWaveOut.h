// The wave-out devices of ALSA: a PCM device by name ("default" in the program), fed by a
// writer thread of its own. Every call on the PCM handle runs in that thread; the main
// thread hands it buffers and commands and reads the position it publishes, so the main
// thread never waits on the device. alsa-lib's own error lines go to the program's log,
// never to stderr.
#pragma once

#include "toolkit/waveout/WaveOut.h"

#include <string>

namespace vx {

class MainThread;

class TAlsaWaveOutSystem final : public TWaveOutSystem {
public:
    // main receives the devices' done notices; device is the PCM name to open.
    explicit TAlsaWaveOutSystem(MainThread& main, std::string device = "default");
    int DeviceCount() override;
    std::string NoDeviceReason() const override { return noDevice_; }
    std::unique_ptr<TWaveOut> CreateDevice() override;
    const std::string& DeviceName() const { return device_; }

private:
    MainThread& main_;
    std::string device_;
    std::string noDevice_ = "no output device";
};

// Routes alsa-lib's error printing to the program's log (once per process).
void RouteAlsaErrorsToLog();

}  // namespace vx
