/*
 * Turns a stretch of samples into chart series with their values or codes, time axes and
 * insignificance levels. Sensor coefficients are computed first, because the unpacking and the
 * levels both take them. RecorderStretch gives a range in samples that UnpackSignal can fill, and
 * ApplyTimeShift afterwards moves only the first x of the finished series. No state is kept here
 * between calls: arrays worth reusing are passed in by the caller.
 */
#include "oscilloscope/signal/OscUnpack.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/link/DevCmd.h"
#include "core/samples/Unpack.h"
#include "oscilloscope/signal/RecordSummary.h"

namespace vx {

namespace {

// Halves go to the even neighbour, as the rest of the program rounds.
std::int64_t RoundEven(double x) {
    // Views and rates come from files: beyond +-2^62 (or not a number) is off any signal.
    constexpr double kFar = 4.6e18;
    // std::clamp lets NaN through and casting NaN to an integer is undefined, so it is settled
    // first.
    if (std::isnan(x)) return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(x, -kFar, kFar)));
}

}  // namespace

TSensorCoefs GetSensorCoefs(const TChannelSensors& sensors) {
    // Both coefficients start at 0 and a skipped channel keeps them; InsignificantLevels takes
    // slope 0 as the sign to stay in volts.
    TSensorCoefs c;
    for (int i = 0; i < kAnalogChannels; ++i) {
        const TSensorData& s = sensors[static_cast<std::size_t>(i)];
        const double outSpan = s.MaxOut - s.MinOut;
        // A line without an output span has no slope; it stays in volts.
        if (s.Conversion == 0 || outSpan == 0 || !std::isfinite(outSpan)) continue;
        c.Slope[i] = (s.MaxIn - s.MinIn) / outSpan;
        // The line passes through (MinOut, MinIn): output 1..5 V for input 0..400 gives slope 100
        // and offset -100, so 3 V reads 200.
        c.Offset[i] = s.MinIn - c.Slope[i] * s.MinOut;
    }
    return c;
}

double GetMinRecordTime(double rate) {
    return 100 * SamplePeriod(rate);
}

double GetMaxRecordTime(double rate, TSignalMode curSignalMode, int recordOscMax,
                        int recordRecMax) {
    return SamplePeriod(rate) *
           (curSignalMode == TSignalMode::Recorder ? recordRecMax : recordOscMax);
}

TUnpackStretch RecorderStretch(const TAdcPrm& h,
                               const std::array<double, kAnalogChannels>& xShiftMs, double dataMin,
                               double dataMax, double viewStart, double viewEnd,
                               std::int64_t unpackedFirst, std::int64_t unpackedEnd) {
    // Starting from 0 keeps minShift at or below zero and maxShift at or above it, so shifts in
    // one direction widen only one side of the stretch.
    double minShift = 0, maxShift = 0;
    const int on = std::min<int>(h.ChannelsOn, kAnalogChannels);
    for (int i = 0; i < on; ++i) {
        const int ch = h.ScanList[static_cast<std::size_t>(i)];
        if (ch >= kAnalogChannels) continue;
        minShift = std::min(minShift, xShiftMs[static_cast<std::size_t>(ch)]);
        maxShift = std::max(maxShift, xShiftMs[static_cast<std::size_t>(ch)]);
    }
    const auto n = static_cast<std::int64_t>(h.Samples);
    TUnpackStretch s;
    const double span = dataMax - dataMin;
    // With 1000 samples over a data range of 0..10, k is 100 and a view of 2..4 selects samples
    // 200..400.
    if (span > 0 && std::isfinite(span)) {
        const double k = static_cast<double>(n) / span;
        s.First = std::clamp<std::int64_t>(RoundEven((viewStart - dataMin) * k), 0, n);
        s.End = std::clamp<std::int64_t>(RoundEven((viewEnd - dataMin) * k), 0, n);
    } else {
        // Without a usable data range the view cannot be placed, so the whole signal is taken,
        // First staying 0.
        s.End = n;
    }
    // A negative shift draws a series earlier, so the view's right edge needs later samples: -50
    // ms at 1000 Hz moves End from 400 to 450. The limit to n is applied before rounding, while
    // the value is still a double.
    if (minShift < 0)
        s.End = RoundEven(std::min(static_cast<double>(s.End) - minShift / 1000 * h.Rate,
                                   static_cast<double>(n)));
    // A positive shift draws a series later, so samples from before the view come into sight: 50
    // ms at 1000 Hz moves First from 200 to 150.
    if (maxShift > 0)
        s.First = RoundEven(std::max(static_cast<double>(s.First) - maxShift / 1000 * h.Rate, 0.0));
    s.First = s.First > 10 ? s.First - 10 : 0;
    s.End += 10;
    s.First = std::clamp<std::int64_t>(s.First, 0, n);
    // The margin of 10 can carry End past the signal, so it is limited once more before the
    // comparison with what is already unpacked.
    s.End = std::clamp<std::int64_t>(s.End, 0, n);
    // An empty stretch is never "already shown": it goes on to fail as an unpacking.
    s.Skip = s.End > s.First && s.First >= unpackedFirst && s.End <= unpackedEnd;
    return s;
}

std::array<double, kAnalogChannels> TimeShifts(const std::array<bool, kAnalogChannels>& shown,
                                               const std::array<double, kAnalogChannels>& xShiftMs,
                                               double step) {
    std::array<double, kAnalogChannels> s{};
    double lo = 0, hi = 0;
    bool any = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A hidden channel keeps shift 0 and has no say in lo and hi.
        if (!shown[i]) continue;
        const double v = xShiftMs[i] / 1000;
        s[i] = std::fabs(v) > step ? v : 0;
        // The first shown channel seeds both limits. Were they left at 0, their product would be 0
        // and a common shift would not be found.
        if (!any) {
            lo = hi = s[i];
            any = true;
        } else {
            lo = std::min(lo, s[i]);
            hi = std::max(hi, s[i]);
        }
    }
    // The product is positive only when every shown channel is shifted the same way. Shifts of 5
    // and 8 ms become 0 and 3, and -8 and -5 become -3 and 0; a shown channel without a shift
    // makes the product 0 and leaves the others alone.
    if (lo * hi > 0) {
        const double keep = lo > 0 ? lo : hi;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (shown[i] && s[i] != 0) s[i] -= keep;
    }
    // Taking the common shift away can leave a remainder no larger than a step, which is dropped
    // like a small shift above.
    for (double& v : s)
        if (std::fabs(v) <= step) v = 0;
    return s;
}

// Everything is built in a local signal and moved to out at the very end, which keeps out intact
// on failure. Arrays already taken from storage or syncStorage are not handed back in that case,
// so the caller may find them empty.
bool UnpackSignal(const TSignalSource& src, std::int64_t first, std::int64_t end,
                  const TSensorCoefs& coefs, double insignificant, TUnpackedSignal& out,
                  TSeriesStorage* storage, std::vector<double>* syncStorage, bool asCodes) {
    const TAdcPrm& h = src.Header;
    const std::int64_t a = std::clamp<std::int64_t>(first, 0, h.Samples);
    const std::int64_t b = std::clamp<std::int64_t>(end, 0, h.Samples);
    // An empty stretch counts as a failure here, whereas UnpackPieces accepts it.
    if (b <= a) return false;
    TUnpackPrm p;
    p.First = a;
    p.End = b;
    p.Wanted.fill(1);
    // Without synchronisation bytes the synchronisation line is zeros, one per scan: they
    // are written straight into the series' array, not unpacked into a fresh one and copied.
    const bool syncZeros = !src.Older() && h.SyncBytes == 0;
    if (syncZeros) p.Wanted[kSyncChannel] = 0;
    p.Slope = coefs.Slope;
    p.SensorOffset = coefs.Offset;
    // The series keep their times as a rule: no time arrays for the whole stretch.
    p.Times = 0;
    p.AsCodes = asCodes && !src.Older() && storage == nullptr ? 1 : 0;

    // The analog values go straight into the arrays the series adopt.
    TUnpackedSignal sig;
    const auto n = static_cast<std::size_t>(b - a);
    try {
        const int on = std::min<int>(h.ChannelsOn, kAnalogChannels);
        for (int i = 0; i < on; ++i) {
            const int ch = h.ScanList[static_cast<std::size_t>(i)];
            // A channel can stand in the scan list more than once; a filled series shows that its
            // buffer is already set up.
            if (ch >= kAnalogChannels || sig.Series[static_cast<std::size_t>(ch)].Count() > 0)
                continue;
            if (p.AsCodes) {
                TSeriesPoints& sp = sig.Series[static_cast<std::size_t>(ch)];
                sp.Codes.resize(n);
                // The pointer is taken after the resize, and the array must keep its size until
                // Unpack has written through it.
                p.CodeBuffers[static_cast<std::size_t>(ch)] = sp.Codes.data();
                const TCodeLine line = CodeLine(h, ch, coefs.Slope[static_cast<std::size_t>(ch)],
                                                coefs.Offset[static_cast<std::size_t>(ch)]);
                sp.Gain = line.G;
                sp.Offset = line.O;
                continue;
            }
            std::vector<double>& y = sig.Series[static_cast<std::size_t>(ch)].Y;
            // Memory already in place: no fresh pages to fault in and clear on every view.
            if (storage) {
                std::vector<double>& old = (*storage)[static_cast<std::size_t>(ch)];
                // For n = 32000 an array with room for 30000 is passed over and a fresh one
                // reserves 33000. An array that is large enough keeps its capacity through the
                // move, so the resize below allocates nothing.
                if (old.capacity() >= n) {
                    y = std::move(old);
                } else {
                    // A little room, so the next view of about this length fits.
                    y.reserve(n + n / 32);
                }
            }
            y.resize(n);
            p.Buffers[static_cast<std::size_t>(ch)] =
                sig.Series[static_cast<std::size_t>(ch)].Y.data();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    TUnpackResult r;
    if (!Unpack(src, p, r) || r.Count <= 0) return false;
    TStretchTimes t;
    // The times are asked for the range really produced, not the one requested, so that FirstX
    // belongs to the first value held.
    if (!StretchTimes(src, r.FirstDone, r.EndDone, t)) return false;

    // The arrays were sized for the request; cutting them to r.Count keeps elements that were not
    // produced out of the chart.
    for (int ch = 0; ch < kAnalogChannels; ++ch) {
        TSeriesPoints& sp = sig.Series[static_cast<std::size_t>(ch)];
        if (sp.Count() == 0) continue;
        if (sp.Y.empty())
            sp.Codes.resize(static_cast<std::size_t>(r.Count));
        else
            sp.Y.resize(static_cast<std::size_t>(r.Count));
        sp.FirstX = t.FirstX;
        sp.StepX = t.StepX;
    }
    TSeriesPoints& sync = sig.Series[kSyncChannel];
    // Zeros follow the analog count, while real synchronisation values have a count of their own,
    // which need not match it.
    if (syncZeros ? r.Count > 0 : (r.SyncCount > 0 && !r.SyncValues.empty())) {
        const auto m = static_cast<std::size_t>(syncZeros ? r.Count : r.SyncCount);
        try {
            if (syncStorage && syncStorage->capacity() >= m)
                sync.Y = std::move(*syncStorage);
            else if (syncStorage)
                sync.Y.reserve(m + m / 32);  // room for the next view of about this length
            // Both assignments fill the memory taken or reserved above, when there is some.
            if (syncZeros)
                sync.Y.assign(m, 0.0);
            else
                sync.Y.assign(r.SyncValues.begin(), r.SyncValues.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
        sync.FirstX = t.SyncFirstX;
        sync.StepX = t.SyncStepX;
    }
    sig.First = r.FirstDone;
    sig.End = r.EndDone;
    sig.Insignificant = InsignificantLevels(src, coefs, insignificant);
    // The first and only write to out: no step that can fail comes after it.
    out = std::move(sig);
    return true;
}

bool StretchTimes(const TSignalSource& src, std::int64_t first, std::int64_t end,
                  TStretchTimes& out) {
    const TAdcPrm& h = src.Header;
    // The first times of both time lines, from the first samples alone.
    TUnpackPrm q;
    q.First = first;
    // Two samples are enough for a first time and a difference; a stretch of one sample gives just
    // one.
    q.End = std::min<std::int64_t>(first + 2, end);
    q.Wanted[kSyncChannel] = 1;
    q.Times = 1;
    TUnpackResult t;
    if (!Unpack(src, q, t) || t.Time.empty()) return false;
    const double dt = SamplePeriod(h.Rate);
    out.First = first;
    out.End = end;
    out.FirstX = t.Time.front();
    out.StepX = dt;
    out.SyncFirstX = t.SyncTime.empty() ? t.Time.front() : t.SyncTime.front();
    // The step is measured from two synchronisation times when they exist. Otherwise it comes from
    // the synchronisation rate, and without a positive rate the analog step stands in.
    out.SyncStepX = t.SyncTime.size() > 1 ? t.SyncTime[1] - t.SyncTime[0]
                    : h.SyncRate > 0      ? 1 / h.SyncRate
                                          : dt;
    return true;
}

std::array<double, kAllChannels> InsignificantLevels(const TSignalSource& src,
                                                     const TSensorCoefs& coefs,
                                                     double insignificant) {
    const TAdcPrm& h = src.Header;
    std::array<double, kAllChannels> levels{};

    for (int i = 0; i < kAllChannels; ++i) {
        double zero = 0;
        switch (src.SignalOrigin) {
            case kOriginOwn:
                zero = h.Offset[static_cast<std::size_t>(i)];
                break;
            case kOriginOlder: {
                // For this origin the offset is found by the position ChannelPos returns, not by
                // the channel number as in the other cases.
                zero = h.Offset[ChannelPos(h, i)];
                break;
            }
            default:
                zero = h.Gain[static_cast<std::size_t>(i)] * 2000;
                break;
        }
        // The synchronisation channel has no sensor line and stays in volts. With slope 100,
        // offset -100 and -5 V at code 0, an analog channel gets |-600| × 0.02 = 12; without a
        // line it would get 0.1.
        if (i < kAnalogChannels && coefs.Slope[static_cast<std::size_t>(i)] != 0)
            zero = coefs.Slope[static_cast<std::size_t>(i)] * zero +
                   coefs.Offset[static_cast<std::size_t>(i)];
        levels[static_cast<std::size_t>(i)] = std::fabs(zero) * insignificant;
    }
    return levels;
}

bool UnpackPieces(const TSignalSource& src, std::int64_t first, std::int64_t end,
                  const TSensorCoefs& coefs, const std::array<bool, kAnalogChannels>& wanted,
                  TPieceBuffers& buffers, const TPieceFeed& feed) {
    const TAdcPrm& h = src.Header;
    const std::int64_t a = std::clamp<std::int64_t>(first, 0, h.Samples);
    const std::int64_t b = std::clamp<std::int64_t>(end, 0, h.Samples);
    TUnpackPrm p;
    p.Slope = coefs.Slope;
    p.SensorOffset = coefs.Offset;
    // Channels not wanted keep a null pointer here, so feed must check before reading.
    std::array<const double*, kAnalogChannels> values{};
    try {
        for (std::size_t c = 0; c < kAnalogChannels; ++c) {
            if (!wanted[c]) continue;
            p.Wanted[c] = 1;
            // Sized once: later pieces write over the same memory.
            if (buffers.Values[c].size() < TPieceBuffers::kPiece)
                buffers.Values[c].resize(TPieceBuffers::kPiece);
            p.Buffers[c] = buffers.Values[c].data();
            values[c] = p.Buffers[c];
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    TUnpackResult r;
    // A stretch of 0..20000 goes out as pieces from 0, 8192 and 16384 with 8192, 8192 and 3616
    // samples. An empty stretch runs no piece and still returns true.
    for (std::int64_t at = a; at < b; at += TPieceBuffers::kPiece) {
        p.First = at;
        p.End = std::min(b, at + TPieceBuffers::kPiece);
        // A piece shorter than asked is a failure too, since the next one would leave a gap.
        // Earlier pieces have already been fed by then, so on false the caller holds a partial
        // result.
        if (!Unpack(src, p, r) || r.Count != p.End - p.First) return false;
        // The pointers stay the same from piece to piece while the contents change, so feed must
        // use or copy the values before it returns.
        feed(at, values, static_cast<int>(r.Count));
    }
    return true;
}

// The shift is added to FirstX, so a second call on the same signal would move it again. Values
// and the synchronisation series are left as they are.
void ApplyTimeShift(TUnpackedSignal& sig, const std::array<double, kAnalogChannels>& xShiftMs,
                    double step) {
    std::array<bool, kAnalogChannels> shown{};
    for (int i = 0; i < kAnalogChannels; ++i)
        shown[static_cast<std::size_t>(i)] = sig.Series[static_cast<std::size_t>(i)].Count() > 0;
    const auto s = TimeShifts(shown, xShiftMs, step);
    for (int i = 0; i < kAnalogChannels; ++i)
        if (shown[static_cast<std::size_t>(i)] && s[static_cast<std::size_t>(i)] != 0)
            sig.Series[static_cast<std::size_t>(i)].FirstX += s[static_cast<std::size_t>(i)];
}

}  // namespace vx
