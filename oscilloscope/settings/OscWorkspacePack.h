// What a workspace pack takes of the oscilloscope: the sensors its workspace files name in
// their analogue channel sections, or every shown sensor when the pack has no file list.
// The workspace selector's pack events call these.
#pragma once

#include <string>
#include <vector>

#include "catalogue/Records.h"
#include "platform/IniFile.h"

namespace vx {

// Checks, for each of the channel sections "Osc.Ch0".."Osc.Ch7", the first sensor whose ID
// equals its "ID" (cut to 32 characters); an empty or unknown ID checks nothing.
void OscPackCheck(const IniFile& ini, const TCategorys& sensors, TSensorCheck& checked);

// sensors := the catalogue; checks one list per category, all false, then set from the
// files of fileList that exist (names relative to programFolder) or, without a list, for
// every sensor shown in a shown category. The logic-channel lists stay empty.
void OscPackData(const std::vector<std::string>* fileList, const TCategorys& catalogue,
                 const std::string& programFolder, TCategorys& sensors, TSlogics& slogics,
                 TSensorCheck& checked, TSlogicCheck& slogicChecked);

}  // namespace vx
