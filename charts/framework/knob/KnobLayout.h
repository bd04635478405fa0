// The automatic placement of a knob's labels: each label just outside its tick, the bottom
// ends and the top of the arc told apart, overlapping pairs pushed apart sideways, and the
// labels along either side slid down their circles until they stand far enough apart. A pure
// function of the ticks and the label widths.
#pragma once

#include <span>
#include <vector>

#include "toolkit/Geometry.h"

namespace vx {

// One major item: its tick and the width of its label.
struct TKnobLabel {
    double Angle = 0;  // radians from straight down, clockwise
    int X2 = 0;        // outer end of the tick
    int Y2 = 0;
    double Ro = 0;  // outer radius of the tick
    int Width = 0;  // label text width
};

struct TKnobLabelFrame {
    int CenterX = 0;
    int CenterY = 0;
    double TextHeight = 0;  // H of the labels' font
    int BCDiameter = 0;
    int ControlHeight = 0;
};

// The left and top of every label, in the order of labels.
std::vector<TPoint> LayoutKnobLabels(const TKnobLabelFrame& frame,
                                     std::span<const TKnobLabel> labels);

}  // namespace vx
