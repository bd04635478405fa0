// The search for the most sensitive input range of the synchronisation channel that
// still holds the first-cylinder pulses. The unit is asked for the channel's minimum
// and maximum at one range after another; the caller supplies the measurement (a
// command to the unit and its reply) and the cancel check between measurements.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vx {

inline constexpr int kLfcRanges = 12;

enum class TLfcResult : std::uint8_t {
    Ok = 0,
    NoConnection = 1,
    SendFailed = 2,
    NoReply = 3,
    Overload = 4,  // even at the least sensitive range
    TooSmall = 5,  // even at the most sensitive range
    Cancelled = 6,
};

struct TLfcReading {
    TLfcResult Status = TLfcResult::Ok;  // Ok, SendFailed or NoReply
    std::uint8_t Min = 0;
    std::uint8_t Max = 0;
};

struct TLfcSearch {
    TLfcResult Result = TLfcResult::Ok;
    int Index = 0;          // the range chosen (0 least sensitive .. 11)
    bool Positive = false;  // the positive excursion of the last reading is larger
    int Measurements = 0;
};

// What a reading v at range i predicts at range j.
double PredictLfcReading(double v, int i, int j, const std::array<double, kLfcRanges>& factor);

// measure(i): one measurement at range i. afterMeasurement(): called after each one
// (progress); true cancels the search.
TLfcSearch SearchLfcRange(const std::function<TLfcReading(int)>& measure,
                          const std::function<bool()>& afterMeasurement,
                          const std::array<double, kLfcRanges>& factor);

}  // namespace vx
