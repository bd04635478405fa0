// Reading the calibration block from the measuring unit over the link.
#pragma once

#include "core/link/DevLink.h"
#include "core/samples/Clbr.h"

namespace vx {

// Reads the 2258-byte block from the unit's memory (checking the connection first)
// into data; when the read fails or the block holds no calibration, data gets the
// nominal values dated today. Returns true when the calibration is missing.
bool ReadCalibration(DevLink& link, TClbrData& data);

// The link's own block and flag (link.Calibration()), read from its unit.
void ReadCalibration(DevLink& link);

}  // namespace vx
