// "Sensors.cfg": which sensor each sensor button of the sensor box shows. One record per
// button, in the order the buttons registered: u32 SensorOrder and the sensor ID as a
// length byte and 32 characters. Files of 69-byte records (32 more bytes, ignored) are
// read too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

inline constexpr std::size_t kSensorCfgRecord = 37;
inline constexpr std::size_t kSensorCfgRecordLong = 69;

struct TSensorCfgItem {
    std::uint32_t SensorOrder = 0;
    std::string ID;
};

bool SaveSensorCfg(const std::vector<TSensorCfgItem>& items, const std::string& fileName);
// Reads as many records as there are items (69-byte records when the file is exactly 69
// bytes per item); each whole record gives its ID to the first item of its order. False
// with no items, an unreadable file, or a file that ends before the last record (the
// records read whole until then are applied).
bool LoadSensorCfg(std::vector<TSensorCfgItem>& items, const std::string& fileName);

}  // namespace vx
