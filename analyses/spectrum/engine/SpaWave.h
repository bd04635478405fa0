// What the spectrum analyser plays of its source trace: the range of samples, where a
// paused playback resumes, the scale to 16-bit PCM and the sample being heard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vx {

// Samples First..Last (both played) of the source trace.
struct TWaveRange {
    std::int64_t First = 0, Last = -1;
    std::int64_t Count() const { return Last - First + 1; }
    bool operator==(const TWaveRange&) const = default;
};

// A selection or resume point closer than this to the range's end plays the whole range.
inline constexpr std::int64_t kWaveMinSamples = 10;

// The range to play of a trace with X values x: the source samples nearest to the
// selection's ends when there is a selection at least kWaveMinSamples wide, else the whole
// trace; a resume index inside it and more than kWaveMinSamples before its end starts it
// there. Empty (Count() 0) for an empty trace.
TWaveRange WavePlayRange(std::span<const double> x, std::optional<double> selectionStart,
                         std::optional<double> selectionEnd, std::int64_t resume);

// 32760 over the largest magnitude of the whole trace, so peaks land at +-32760; 0 for a
// trace of zeros (it plays silence) or one with no finite value.
double WaveScale(std::span<const double> y);

// The range's samples times scale, rounded half to even into 16 bits.
std::vector<std::int16_t> WaveSamples(std::span<const double> y, TWaveRange range, double scale);

// The source sample being heard: base + device position - 1, within the trace of count
// samples; -1 for an empty trace.
std::int64_t WaveHeardIndex(std::int64_t base, std::int64_t position, std::size_t count);

}  // namespace vx
