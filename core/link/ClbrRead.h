// Reading the calibration block from the measuring unit over the link.
#pragma once

#include "core/samples/Clbr.h"
#include "core/link/DevLink.h"

namespace vx {

// Reads the 2258-byte block from the unit's memory (checking the connection first)
// into data; when the read fails or the block holds no calibration, data gets the
// nominal values dated today. Returns true when the calibration is missing.
bool ReadCalibration(DevLink& link, TClbrData& data);

// The program's block and flag (ClbrData, ClbrMissing) from the program's link.
void ReadCalibration();

}  // namespace vx
