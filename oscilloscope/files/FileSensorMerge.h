// Makes the sensor a data file names for a channel known to the sensor catalogue: the
// catalogue's own sensor when it converts alike, else a copy or a hidden "Temp" entry.
#pragma once

#include <string>
#include <vector>

#include "catalogue/Records.h"

namespace vx {

// Equal conversion, inputs, prefix, unit, powering and shift; the outputs count too
// unless the conversion is limiting (0). Numbers compare exactly.
bool SameSensorConversion(const TSensorData& a, const TSensorData& b);

// id: the channel's sensor ID as the file has it; it may be changed to the ID of the
// catalogue sensor the channel is to use. fileSensors: the file's sensor list. Returns
// true when the catalogue changed (it then wants saving).
bool MergeFileSensor(std::string& id, const std::vector<TSensorData>& fileSensors,
                     TCategorys& catalogue, bool renameIdOpt);

// The first sensor of that ID in the catalogue, in category order.
TSensorData* FindCatalogueSensor(TCategorys& catalogue, const std::string& id);

}  // namespace vx
