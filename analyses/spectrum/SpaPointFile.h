// The spectrogram points' files: section "Sgm" with "Count" and a section "Sgm"i per point
// ("X", "Y", "R" the point's time after the source's start, the format, the four show
// flags, the remark, the corner and the background). A plain model over the points as the
// data file's block carries them.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "analyses/spectrum/SpaSettings.h"

namespace vx {

class IniFile;

inline constexpr const char* kSgmSection = "Sgm";

// The file emptied, then "Count" and the points. tStart: the signal time at the
// start of the source chart's data range.
void WriteSpaPointFile(IniFile& ini, std::span<const TSpaPointRecord> points, double tStart);

// The points of a file. A section without "X", "Y" or "R" is skipped; "Count" is believed
// only as far as the file holds sections. degrees: the ruler's degrees of a signal time
// while the spectrogram shows crank angles, empty in time format; then X = tStart + R (in
// time), the ruler's degrees of tStart + R (a point stored in time), or the stored X (a
// point stored in degrees). A point starts with the defaults; its keys override them and
// its remark is cut to 64 characters.
std::vector<TSpaPointRecord> ReadSpaPointFile(const IniFile& ini, double tStart,
                                              const std::function<double(double)>& degrees,
                                              const TSpaPointDefaults& defaults);

}  // namespace vx
