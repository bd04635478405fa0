// What a workspace pack takes of the oscilloscope: the sensors its channels use. The option
// box asks for the catalogue and the checks when it exports a pack, and for the checks of
// each workspace file it places in one.
#pragma once

#include <string>
#include <vector>

#include "catalogue/Records.h"
#include "platform/IniFile.h"

namespace vx {

// Checks the first sensor (categories in order, then sensors in order) whose ID equals the
// "ID" of each analogue channel section "Osc.Ch0".."Osc.Ch7"; the synchronisation and
// reference sections are not looked at. An ID no sensor has checks nothing.
void OscPackCheck(const IniFile& ini, const TCategorys& sensors, TSensorCheck& checked);

// The checks of an export: one list per category, all clear; then with a file list every
// listed file that exists (relative names under programDir) is checked as above, and
// without one every sensor shown in a shown category is checked.
TSensorCheck OscPackChecks(const std::vector<std::string>* fileList, const std::string& programDir,
                           const TCategorys& sensors);

}  // namespace vx
