// Series that knobs of the program carry as data instead of generating them.
#pragma once

#include "charts/framework/knob/KnobText.h"
#include "charts/framework/knob/KnobTypes.h"

namespace vx {

// The texts of the sample-rate knob: rates in Hz and the sample period in the hint.
TValueTextFormat FrecKnobTextFormat();

// The 13 sample rates of the sample-rate knob, 1 kHz to 6 MHz, with their labels, majors,
// label offsets and hints.
TSeriesValues FrecKnobSeries();

}  // namespace vx
