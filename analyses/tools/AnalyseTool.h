// vextor4-analyse: runs the analyses' engines on a data file or a simulated engine outside
// the program, a development aid the engine work reads its figures from. This frame reads
// the input (LoadInput), feeds its record through the replay source in the chunks asked
// for, and prints; each engine adds its command beside "dump".
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ReplaySource.h"
#include "oscilloscope/datafile/DataFile.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"

namespace vx {

// Appends printf-style text to a report (a line is cut at 511 characters).
template <typename... A>
void AppendF(std::string& out, const char* format, A... a) {
    char line[512];
    const int n = std::snprintf(line, sizeof line, format, a...);
    if (n > 0) out.append(line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
}

// A generator preset: the simulated unit's engine options (vextor4-unitsim's --signal,
// --rpm, --profile, --calibration) over a time at a rate.
struct TAnalysePreset {
    std::string Text;  // as given to --sim
    SimUnitConfig Unit;
    double Rate = 10000;  // Hz asked; the header has what the unit's clock makes of it
    double Seconds = 2;
};

// What "compare" is asked for (CompareCommand.cpp).
struct TCompareOptions {
    int Type = -1;        // --type 0..6, the signal type
    int Channel = 1;      // --channel 1..8, the signal channel
    int Cylinders = 4;    // --cylinders 1..12
    double CodesPer = 0;  // --codes K: values as (code - 2048) / K; 0: volts as unpacked
};

struct TAnalyseArgs {
    std::string Command;  // "dump", "pressure", "secondary", "spectrum", "compare",
                          // "electrical", "efficacy"
    std::string File;     // or Preset (neither: compare runs the generator of its type)
    std::optional<TAnalysePreset> Preset;
    TChunking Chunks;  // whole unless --chunks says otherwise
    bool Help = false;
    TCompareOptions Compare;
    // A command's own settings after its input, as NAME=VALUE words.
    std::vector<std::string> Settings;
};

// "--chunks whole", "--chunks N", "--chunks random" (seed 1) or "--chunks random:SEED".
bool ParseAnalyseArgs(const std::vector<std::string_view>& args, TAnalyseArgs& out,
                      std::string& error);
// The commands, in the order the help lists them.
inline constexpr std::string_view kAnalyseCommands[] = {
    "dump", "pressure", "secondary", "spectrum", "compare", "electrical", "efficacy"};
// One command's part of the help: its usage lines (each the words after the program's
// name) and what it does.
struct TCommandHelp {
    std::string Usage;
    std::string Text;
};
// One usage block with a line for every command, then what each command does.
std::string AnalyseUsage();

// A command's setting word split at its first '=' (none: all name, no value).
struct TSettingWord {
    std::string_view Name, Value;
};
TSettingWord SplitSettingWord(std::string_view word);
// The whole text a decimal integer within [lo, hi]; value is left as it was otherwise.
bool ParseWholeInt(std::string_view text, int lo, int hi, int& value);
// The whole text a finite number above 0.
bool ParsePositive(std::string_view text, double& value);

// What a command works on: a data file's content and record, or a preset's record with a
// content made for it (current generation, recorder, the unit's header, no markers).
struct TAnalyseInput {
    std::string Name;  // "file: PATH" or "preset: TEXT"
    TDataFileContent Content;
    TSignalSource Record;  // not for frames
    // What the record's place points into.
    TFileSource File;
    std::vector<std::uint8_t> Memory;
    TSimRecord Simulated;
};

// Reads the file or builds the preset's record. False with the reason.
bool LoadInput(const TAnalyseArgs& args, TAnalyseInput& in, std::string& error);

// The secondary-ignition engine's check lines, derived lengths, thresholds and event
// counts (SecondaryCommand.cpp).
int SecondaryCommand(const TAnalyseArgs& args, std::string& out, std::string& error);
// spectrum: the spectrum analyser's engine over each channel (SpectrumCommand.cpp).
int RunSpectrum(const TAnalyseArgs& args, std::string& out, std::string& error);

// Runs the command; the report goes to out, a failure's text to error. 0 when done.
int RunAnalyse(const TAnalyseArgs& args, std::string& out, std::string& error);

// The cylinder-pressure analysis over the whole record (PressureCommand.cpp).
int RunPressure(const TAnalyseArgs& args, std::string& out, std::string& error);
// "compare": the cylinder comparison's detector and first-cylinder marks.
bool IsCompareOption(std::string_view option);
// Reads the option at args[i] (and its value, moving i on). False with the reason.
bool ParseCompareOption(const std::vector<std::string_view>& args, std::size_t& i,
                        TAnalyseArgs& out, std::string& error);
TCommandHelp CompareHelp();
int RunCompare(const TAnalyseArgs& args, std::string& out, std::string& error);
// The electrical analysis of the input: its result lines, record and starting map
// (ElectricalCommand.cpp). 2 for a bad setting.
int RunElectrical(const TAnalyseArgs& args, std::string& out, std::string& error);
TCommandHelp ElectricalHelp();
// The cylinder-efficacy analysis of the input: its lines, series, bars and compression
// (EfficacyCommand.cpp); SetUpEfficacy gives an engine the input as the window would.
class TCyfEngine;
int RunEfficacy(const TAnalyseArgs& args, std::string& out, std::string& error);
bool SetUpEfficacy(const TAnalyseArgs& args, const TAnalyseInput& in, TCyfEngine& e,
                   std::string& error);
TCommandHelp EfficacyHelp();

}  // namespace vx
