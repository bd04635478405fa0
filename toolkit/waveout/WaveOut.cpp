/*
 * Supplies what wave-out systems share: a rate limiter, a tone generator and a default beep built
 * on CreateDevice. Beep opens a device, writes one tone and lets that buffer's done notice close
 * it. The closed device stays in beeps_ until a later Beep drops it, so it is not destroyed inside
 * its own notice.
 */
#include "toolkit/waveout/WaveOut.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

int WaveRate(double rate) {
    // NaN fails the comparison and gives the lowest rate; an infinity gives the limit on its side.
    if (!std::isfinite(rate)) return rate > 0 ? kWaveMaxRate : kWaveMinRate;
    const double clamped =
        std::clamp(std::nearbyint(rate), double{kWaveMinRate}, double{kWaveMaxRate});
    return static_cast<int>(clamped);
}

std::vector<std::int16_t> ToneSamples(int rate, double frequency, int ms) {
    const std::size_t n =
        rate > 0 && ms > 0 ? static_cast<std::size_t>(std::int64_t{rate} * ms / 1000) : 0;
    std::vector<std::int16_t> out(n);
    const double fade = std::max(1.0, rate * 0.005);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // At 8000 Hz fade is 40 samples, so the first and last samples both get a gain of 1/40.
        const double edge = std::min({1.0, (i + 1) / fade, (n - i) / fade});
        out[i] = static_cast<std::int16_t>(
            std::lround(24575.0 * edge * std::sin(2 * std::numbers::pi * frequency * t)));
    }
    return out;
}

bool TWaveOutSystem::Beep(std::string& error) {
    // Tones that have ended give their devices back before a new one is made.
    std::erase_if(beeps_, [](const std::unique_ptr<TWaveOut>& d) { return !d->IsOpen(); });
    auto device = CreateDevice();
    if (!device) {
        error = "no output device";
        return false;
    }
    TWaveOut* raw = device.get();
    if (!raw->Open(
            kBeepRate, [raw] { raw->Close(); }, error))
        return false;
    if (!raw->Write(ToneSamples(kBeepRate, kBeepFrequency, kBeepMs), error)) {
        raw->Close();
        return false;
    }
    beeps_.push_back(std::move(device));
    return true;
}

}  // namespace vx
