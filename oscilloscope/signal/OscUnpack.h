// Unpacking of the current signal into the oscilloscope's series, as plain functions over
// explicit arguments: the sensor lines, the record-time limits, the stretch of a recorder
// signal worth unpacking, the insignificance levels and the sensors' time shifts. The
// window (TfmOsc) hands the results to its chart; the tests run them without one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "catalogue/Records.h"
#include "core/samples/AdcPrm.h"
#include "core/samples/SignalMode.h"
#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

// Per analog channel: value = Slope × volts + Offset; both 0 for a limiting sensor (the
// unpacking then leaves volts).
struct TSensorCoefs {
    std::array<double, kAnalogChannels> Slope{};
    std::array<double, kAnalogChannels> Offset{};
};
using TChannelSensors = std::array<TSensorData, kAnalogChannels>;

TSensorCoefs GetSensorCoefs(const TChannelSensors& sensors);

// 100 sample periods of the rate.
double GetMinRecordTime(double rate);
// The sample period times "RecordRecMax" for a recorder signal (mode 3), else "RecordOscMax".
double GetMaxRecordTime(double rate, TSignalMode curSignalMode, int recordOscMax, int recordRecMax);

// The stretch of a recorder signal to unpack for the view [viewStart, viewEnd] of the data
// range [dataMin, dataMax]: the visible samples, widened by the time shifts of the channels
// on and by 10 samples each side. Skip when [unpackedFirst, unpackedEnd) already holds it.
struct TUnpackStretch {
    std::int64_t First = 0, End = 0;
    bool Skip = false;
};
TUnpackStretch RecorderStretch(const TAdcPrm& h,
                               const std::array<double, kAnalogChannels>& xShiftMs, double dataMin,
                               double dataMax, double viewStart, double viewEnd,
                               std::int64_t unpackedFirst, std::int64_t unpackedEnd);

// The shift (seconds) each shown analog series is drawn with: XShift / 1000 when larger
// than step, else 0; when every shifted series goes the same way, the one nearest zero
// keeps its place.
std::array<double, kAnalogChannels> TimeShifts(const std::array<bool, kAnalogChannels>& shown,
                                               const std::array<double, kAnalogChannels>& xShiftMs,
                                               double step);

// One series' points: x = FirstX + i × StepX, Y adopted by the chart; or, unpacked as
// codes, Y empty and the channel's codes with the line of their values (value = code ×
// Gain + Offset, the values Y would hold to the bit).
struct TSeriesPoints {
    double FirstX = 0, StepX = 0;
    std::vector<double> Y;
    std::vector<std::uint16_t> Codes;
    double Gain = 0, Offset = 0;

    std::size_t Count() const { return Y.empty() ? Codes.size() : Y.size(); }
};

// What an unpacking gives the chart: eight analog series (empty when the channel is off)
// and the synchronisation series, the range produced and each series' insignificance level.
struct TUnpackedSignal {
    std::array<TSeriesPoints, kAllChannels> Series;
    std::int64_t First = 0, End = 0;
    std::array<double, kAllChannels> Insignificant{};
};

// Unpacks samples First..End of src (every channel, the synchronisation channel as values,
// the sensor lines of coefs) into out. fileOrigin picks the volts at code 0 for the
// insignificance levels (0 own, 1 older file, 2 import). False, out untouched, when the
// unpacking fails or the arrays cannot be had.
// storage (optional): per analog channel, an array whose memory the channel's values reuse
// when it holds enough (its contents are overwritten; it is left empty when taken); an
// array too small is replaced by a fresh one with a little room. Which arrays are worth
// keeping is the caller's choice. syncStorage (optional): the same for the synchronisation
// series. asCodes: the analog channels as their codes and lines (a quarter of the memory),
// where the signal has codes (not one of the older generation) and no storage is given.
using TSeriesStorage = std::array<std::vector<double>, kAnalogChannels>;
bool UnpackSignal(const TSignalSource& src, std::int64_t first, std::int64_t end,
                  const TSensorCoefs& coefs, double insignificant, TUnpackedSignal& out,
                  TSeriesStorage* storage = nullptr, std::vector<double>* syncStorage = nullptr,
                  bool asCodes = false);

// The insignificance level of each series (the volts at code 0 through the sensor line,
// times insignificant), as UnpackSignal gives them.
std::array<double, kAllChannels> InsignificantLevels(const TSignalSource& src,
                                                     const TSensorCoefs& coefs,
                                                     double insignificant);

// Where the series of samples first..end (clamped into the signal) lie in time, read from
// their first samples alone: the analog series' first x and step, the synchronisation
// series' first x and step, as UnpackSignal gives them.
struct TStretchTimes {
    std::int64_t First = 0, End = 0;
    double FirstX = 0, StepX = 0;
    double SyncFirstX = 0, SyncStepX = 0;
};
bool StretchTimes(const TSignalSource& src, std::int64_t first, std::int64_t end,
                  TStretchTimes& out);

// Unpacks samples first..end of the analog channels wanted piece by piece into the
// buffers (kept by the caller and reused: a long stretch needs no memory of its length),
// calling feed(index of the piece's first sample, values per channel (null when not
// wanted), count) for each piece in order. False when a piece cannot be unpacked.
struct TPieceBuffers {
    static constexpr std::int64_t kPiece = 8192;
    std::array<TValues, kAnalogChannels> Values;  // written before read: never cleared
};
using TPieceFeed = std::function<void(
    std::int64_t from, const std::array<const double*, kAnalogChannels>& values, int count)>;
bool UnpackPieces(const TSignalSource& src, std::int64_t first, std::int64_t end,
                  const TSensorCoefs& coefs, const std::array<bool, kAnalogChannels>& wanted,
                  TPieceBuffers& buffers, const TPieceFeed& feed);

// Moves the analog series by the sensors' time shifts (more than one channel on only; the
// caller checks that). step is one sample period.
void ApplyTimeShift(TUnpackedSignal& sig, const std::array<double, kAnalogChannels>& xShiftMs,
                    double step);

}  // namespace vx
