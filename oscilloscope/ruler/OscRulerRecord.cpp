/*
 * Copies a run of one analog channel's values out of the stored record by unpacking just that
 * sample range. A failed check gives an empty vector, not a shorter run.
 */
#include "oscilloscope/ruler/OscRulerRecord.h"

#include "core/samples/Unpack.h"

namespace vx {

std::vector<double> RecordValuesBefore(const TSignalSource& src, int channel, std::int64_t first,
                                       std::size_t count, const TSensorCoefs& coefs) {
    if (channel < 0 || channel >= kAnalogChannels || count == 0) return {};
    const auto n = static_cast<std::int64_t>(count);
    // Keeps p.First from going negative: first 100 with count 30 unpacks samples 70 to 99.
    if (n > first || first > static_cast<std::int64_t>(src.Header.Samples)) return {};
    const auto ch = static_cast<std::size_t>(channel);
    // Only this channel, through its sensor line like the series.
    TUnpackPrm p;
    p.First = first - n;
    p.End = first;
    p.Wanted[ch] = 1;
    p.Slope = coefs.Slope;
    p.SensorOffset = coefs.Offset;
    TUnpackResult r;
    if (!Unpack(src, p, r) || r.FirstDone != p.First || r.Count != n) return {};
    const TValues& v = r.Values[ch];
    if (v.size() != count) return {};
    return {v.begin(), v.end()};
}

}  // namespace vx
