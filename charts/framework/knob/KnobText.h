// Value texts of the knob: the labels at the ticks and the hints of the values. Qt-free.
#pragma once

#include <string>

#include "charts/framework/knob/KnobTypes.h"

namespace vx {

// The knob settings the texts depend on.
struct TValueTextFormat {
    int BaseExp = 0;  // decimal exponent of the unit the values are given in
    TSeriesSign Sign = TSeriesSign::ssReal;
    TLabelDimension LabelsDimension = TLabelDimension::ldNone;
    std::string Dimension;            // unit text
    std::string HintMain = "Set %s";  // hint format; "%s" takes the value
    std::string HintInvert;           // format of the reciprocal part of the hint
};

// A label (forHint false: number and prefix without a space, sign, maybe the unit) or a
// hint (forHint true: filled into HintMain, with the reciprocal through HintInvert). Numbers
// are rounded to thousandths after scaling into the SI prefix range, with the decimal comma.
std::string FormatValueText(const TValueTextFormat& format, bool forHint, double value);

}  // namespace vx
