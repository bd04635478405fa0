// The command line of vextor4-unitsim.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/UnitSim.h"

namespace vx {

struct UnitSimArgs {
    UnitSimConfig Config;
    bool Help = false;
    bool Verbose = false;
};

// Reads the arguments (without the program's name). Unit options apply to the unit of
// the last --mac before them, or to every unit when they come before the first --mac.
// False with a one-line reason.
bool ParseUnitSimArgs(std::span<const std::string_view> args, UnitSimArgs& out, std::string& error);

// The options written in one text (as a single argument of another program), split at
// blanks into the words ParseUnitSimArgs reads.
std::vector<std::string_view> SplitUnitSimText(std::string_view text);

// The text of --help.
std::string UnitSimUsage();

}  // namespace vx
