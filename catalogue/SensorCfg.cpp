/*
 * Writes and reads the sensor IDs of the buttons as fixed-size records. Saving builds the whole
 * file in memory first; loading fills in the IDs of items the caller has already listed, matched
 * by SensorOrder and not by position.
 */
#include "catalogue/SensorCfg.h"

#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"

namespace vx {

bool SaveSensorCfg(const std::vector<TSensorCfgItem>& items, const std::string& fileName) {
    std::string bytes(items.size() * kSensorCfgRecord, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (const TSensorCfgItem& item : items) {
        StoreU32(p, item.SensorOrder);
        Cp1251ToShortString(item.ID, p + 4, 32);
        p += kSensorCfgRecord;
    }
    return WriteFileAtomic(fileName, bytes);
}

bool LoadSensorCfg(std::vector<TSensorCfgItem>& items, const std::string& fileName) {
    if (items.empty()) return false;
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) return false;
    const std::size_t record = bytes.size() == kSensorCfgRecordLong * items.size()
                                   ? kSensorCfgRecordLong
                                   : kSensorCfgRecord;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Counts whole records only: 100 bytes hold two of 37, so with three items the third pass
        // fails after two records were applied.
        if (bytes.size() / record <= i) return false;
        const std::uint8_t* r = data + i * record;
        const std::uint32_t order = LoadU32(r);
        for (TSensorCfgItem& item : items) {
            // A record whose order matches no item is dropped; a later record with the same order
            // overwrites the earlier ID.
            if (item.SensorOrder == order) {
                item.ID = ShortStringToUtf8(r + 4, 32);
                break;
            }
        }
    }
    return true;
}

}  // namespace vx
