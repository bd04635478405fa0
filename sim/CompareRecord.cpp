/*
 * Turns a comparison signal in physical units into 12-bit codes by handing the packer two
 * functions, one for signal codes and one for synchronisation bytes, and adjusts the caller's
 * header to match the data.
 */
#include "sim/CompareRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace vx {

TAdcPrm CmpRecordHeader(int channel, double rate) {
    const std::array<int, 1> channels{channel};
    return MakeAdcPrm(channels, rate);
}

bool PackCmpRecord(const std::vector<double>& signal, const std::vector<std::uint8_t>& sync,
                   int channel, double codesPer, TAdcPrm& h, TSimRecord& out, std::string& error) {
    if (channel < 0 || channel >= kAnalogChannels || !(codesPer > 0) || signal.empty()) {
        error = "nothing to pack";
        return false;
    }
    const auto n = static_cast<std::int64_t>(signal.size());
    const int scan = std::max<int>(h.ScanCount, 1);
    SetRecord(h, 0, LastPacketOfScans(scan, n) + 1);
    h.Samples = static_cast<std::uint32_t>(std::min<std::int64_t>(h.Samples, n));
    const auto c = static_cast<std::size_t>(channel);
    // Code x Gain + Offset undoes the coding: at 100 codes per unit, 1.5 becomes 2198, and 2198 /
    // 100 - 20.48 is 1.5 again.
    h.Gain[c] = 1 / codesPer;
    h.Offset[c] = -2048 / codesPer;
    const double perSync = h.SyncRate > 0 ? h.Rate / h.SyncRate : 1;
    TPackSource src;
    src.Code = [&signal, n, codesPer](int, int, std::int64_t i) {
        const double v = i < n ? signal[static_cast<std::size_t>(i)] : 0;
        return static_cast<std::uint16_t>(
            std::clamp<long long>(std::llround(2048 + v * codesPer), 0, 4095));
    };
    src.Sync = [&sync, perSync](std::int64_t j) -> std::uint8_t {
        // With 4 samples per sync byte, byte 10 takes the mark of sample 40.
        const auto i = static_cast<std::size_t>(static_cast<double>(j) * perSync);
        return i < sync.size() ? sync[i] : 128;
    };
    return out.Pack(h, src, error);
}

}  // namespace vx
