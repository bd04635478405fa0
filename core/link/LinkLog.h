// The link's lines in the program's log: the steps of finding, claiming and addressing
// the unit, and every failed step with its text, what the step does and the system's
// reason, so that a unit that cannot be found in the field can be diagnosed afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Adapters.h"
#include "platform/NetAddress.h"

namespace vx {

// What a step of ConnectDevice does: "no unclaimed unit answered" for step 12.
const char* ConnectStepName(int step);

void LogAdapters(const std::vector<AdapterInfo>& adapters, const std::string& configured);
void LogConnecting(const AdapterInfo& adapter);
// A failed step: errorText is the link's error text of it, error the system's error
// number (0: none).
void LogStepFailed(const std::string& errorText, int step, int error);
void LogUnitClaimed(const MacAddress& mac);
void LogAddressChosen(std::uint32_t address);
void LogConnected(const MacAddress& mac, std::uint32_t address, std::uint8_t status);
void LogInitResult(bool ok, const std::string& adapter);
void LogClosed(const MacAddress& mac, std::uint32_t address);
// The calibration block: read (or not), and whether its nominal values stand in.
void LogCalibration(bool read, bool missing, unsigned unitNumber);
// CheckConnection: the unit did not answer at its address.
void LogNoAnswer(std::uint32_t address, bool assignedAgain);

}  // namespace vx
