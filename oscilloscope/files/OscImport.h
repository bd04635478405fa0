// A record of another two-channel instrument made into the oscilloscope's signal: the
// old signal goes, the packed samples become the frame (a recorder record through the
// temporary file), the two channels and the controls are set up as if the unit had
// registered them.
#pragma once

#include <string>

#include "app/MainOptions.h"
#include "oscilloscope/datafile/ForeignFile.h"

namespace vx {

class TOscFilesWindow;
class TOscFileReader;

// False (error holds the text) when the temporary file of a recorder record cannot be
// written; the old signal has gone by then.
bool ImportForeignFile(TOscFileReader& reader, TForeignSignal&& signal, TReadDataFileSet parts,
                       const std::string& path, std::string& error);

// Channel 0 or 1: no sensor, no inversion, the range on the knob and the axis from
// -range to +range, channel 1 on the left and channel 2 on the right.
void SetupImportedChannel(TOscFilesWindow& osc, int channel, double range);

}  // namespace vx
