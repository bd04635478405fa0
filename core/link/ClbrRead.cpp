#include "core/link/ClbrRead.h"

namespace vx {

bool ReadCalibration(DevLink& link, TClbrData& data) {
    TClbrBytes block{};
    const bool ok = link.ReadBlock(block.data(), static_cast<std::uint16_t>(block.size()), true);
    return AcceptClbrBlock(block, ok, data, ClbrDateToday());
}

void ReadCalibration(DevLink& link) {
    TUnitCalibration& c = link.Calibration();
    c.ClbrMissing = ReadCalibration(link, c.ClbrData);
}

}  // namespace vx
