// vextor4-analyse: runs the analyses' engines on a data file outside the program, a
// development aid the engine work reads its figures from. This frame reads the file, feeds
// its record through the replay source in the chunks asked for, and prints; each engine
// adds its command beside "dump".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/common/ReplaySource.h"

namespace vx {

struct TAnalyseArgs {
    std::string Command;  // "dump"
    std::string File;
    TChunking Chunks;     // whole unless --chunks says otherwise
    bool Help = false;
};

// "--chunks whole", "--chunks N", "--chunks random" (seed 1) or "--chunks random:SEED".
bool ParseAnalyseArgs(const std::vector<std::string_view>& args, TAnalyseArgs& out,
                      std::string& error);
std::string AnalyseUsage();

// Runs the command; the report goes to out, a failure's text to error. 0 when done.
int RunAnalyse(const TAnalyseArgs& args, std::string& out, std::string& error);

}  // namespace vx
