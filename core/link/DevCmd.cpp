/*
 * Translates between the unit's command packets and program values, and picks range codes and scan
 * positions from tables and headers. Each Encode function fills a fixed-size array that starts
 * with its command byte; the matching Decode function, where there is one, accepts only that size
 * and that first byte. Nothing here sends or keeps anything.
 */
#include "core/link/DevCmd.h"

#include <algorithm>

#include "platform/ByteRecord.h"
#include "platform/Format.h"

namespace vx {

std::array<std::uint8_t, kAssignSize> EncodeAssign(const MacAddress& mac, std::uint32_t ip) {
    std::array<std::uint8_t, kAssignSize> out{};
    out[0] = kCmdAssign;
    std::copy(mac.begin(), mac.end(), out.begin() + 1);
    out[7] = static_cast<std::uint8_t>(ip >> 24);
    out[8] = static_cast<std::uint8_t>(ip >> 16);
    out[9] = static_cast<std::uint8_t>(ip >> 8);
    out[10] = static_cast<std::uint8_t>(ip);
    return out;
}

bool DecodeAssign(std::span<const std::uint8_t> b, MacAddress& mac, std::uint32_t& ip) {
    // The size is tested before b[0] is read, so an empty span is refused without being touched.
    // On refusal mac and ip stay unchanged.
    if (b.size() != kAssignSize || b[0] != kCmdAssign) return false;
    std::copy(b.begin() + 1, b.begin() + 7, mac.begin());
    ip = (std::uint32_t{b[7]} << 24) | (std::uint32_t{b[8]} << 16) | (std::uint32_t{b[9]} << 8) |
         b[10];
    return true;
}

std::array<std::uint8_t, kReadMemorySize> EncodeReadMemory(std::uint16_t offset,
                                                           std::uint16_t count) {
    std::array<std::uint8_t, kReadMemorySize> out{};
    out[0] = kCmdReadMemory;
    StoreU16(out.data() + 1, offset);
    StoreU16(out.data() + 3, count);
    return out;
}

bool DecodeReadMemory(std::span<const std::uint8_t> b, std::uint16_t& offset,
                      std::uint16_t& count) {
    if (b.size() != kReadMemorySize || b[0] != kCmdReadMemory) return false;
    offset = LoadU16(b.data() + 1);
    count = LoadU16(b.data() + 3);
    return true;
}

std::array<std::uint8_t, kMeasureSyncSize> EncodeMeasureSync(const TAdcPrm& h) {
    const TAdcPrmBytes bytes = EncodeAdcPrm(h);
    std::array<std::uint8_t, kMeasureSyncSize> out{};
    out[0] = kCmdMeasureSync;
    // Header bytes 18 to 39 land in bytes 1 to 22, right behind the command byte.
    std::copy_n(bytes.begin() + kSyncConfigOffset, kSyncConfigBytes, out.begin() + 1);
    return out;
}

std::uint8_t GetRangeCode(std::uint8_t& index, double voltage) {
    // Starts at the smallest range and walks towards larger ones, which relies on the table being
    // sorted by falling full scale. For 2.3 the walk stops at index 7 (full scale 2.5, code 1);
    // for 600 it reaches index 0, code 16.
    index = static_cast<std::uint8_t>(kRangeTable.size() - 1);
    // Written as "not at least" so that NaN walks down to range 0.
    while (index > 0 && !(kRangeTable[index].FullScale >= voltage)) --index;
    return kRangeTable[index].Code;
}

std::uint8_t ChannelPos(const TAdcPrm& h, int channel) {
    // Capped by the list's size, so a larger ChannelsOn cannot lead the search past its end.
    const int count = std::min<int>(h.ChannelsOn, static_cast<int>(h.ScanList.size()));
    for (int i = 0; i < count; ++i)
        if (h.ScanList[i] == channel) return static_cast<std::uint8_t>(i);
    return 0;
}

std::string MacToStr(const MacAddress& mac) {
    return Format("%.2x:%.2x:%.2x:%.2x:%.2x:%.2x",
                  {mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]});
}

std::string IpToStr(std::uint32_t ip) {
    return Ip4ToText(ip);
}

}  // namespace vx
