/*
 * Fetches the calibration block over the link and lets AcceptClbrBlock turn it, together with the
 * outcome of the read, into calibration data and a missing flag.
 */
#include "core/link/ClbrRead.h"

#include "core/link/LinkLog.h"

namespace vx {

bool ReadCalibration(DevLink& link, TClbrData& data) {
    // Zeroed, so a failed read leaves no indeterminate bytes.
    TClbrBytes block{};
    const bool ok = link.ReadBlock(block.data(), static_cast<std::uint16_t>(block.size()), true);
    const bool missing = AcceptClbrBlock(block, ok, data, ClbrDateToday());
    LogCalibration(ok, missing, data.UnitNumber);
    return missing;
}

void ReadCalibration(DevLink& link) {
    TUnitCalibration& c = link.Calibration();
    c.ClbrMissing = ReadCalibration(link, c.ClbrData);
}

}  // namespace vx
