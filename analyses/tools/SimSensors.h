// The sensors that the simulated unit's signal kinds are read through: the pressure sensor,
// the current clamp, the battery probe and the secondary-ignition probe, each a linear
// sensor at the unit's 1 V range with its nominal calibration, and plain volts to clear a
// channel with. A run folder beside the
// simulator gets them once, so that every analysis works on a recording without sensors
// made by hand first.
#pragma once

#include <string>

#include "catalogue/Records.h"

namespace vx {

// One category, "Имитатор", with the five sensors (fixed IDs, so that a seeded folder's
// channel settings stay valid whenever it is seeded).
TCategorys SimulatorSensors();

enum class TSeedResult { Written, Kept, Failed };

// Writes folder's "Sensors.sns" through the catalogue's writer when the folder has none;
// an existing catalogue, empty or not, is the user's and is kept.
TSeedResult SeedSensorCatalogue(const std::string& folder);

}  // namespace vx
