// The rest of the ruler in a data file: its reference points, the places of the ruler and
// its boxes (marker, table, phase, image box), the ranges and crank-sensor pattern, and the
// autotune strip. Box and point places travel as fractions of the chart's size, so they
// land on the same spot of a chart of another size.
#pragma once

#include <cstdint>
#include <functional>

#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFileWriter.h"

namespace vx {

class TAxisControlToolEx;
class TCustomBoxToolEx;
class TRulerVtToolEx;

// The chart the fractions are taken of.
struct TChartExtent {
    int Width = 0;
    int Height = 0;
};

// What the window keeps beside the ruler and the file carries with it.
struct TRulerWindowValues {
    int ValveCount = 2;
    int ToothCount = 60, ToothSkip = 2, ToothTdp = 20;
    std::uint8_t AutotuneChannel = 0;
    std::uint8_t AutotuneType = 0;
    // The autotune parameter of the file's autotune block: nothing uses it here, but a
    // save gives it back as it came.
    std::uint8_t AutotuneParam = 0;
};

// A box's place: fractions of the chart (-1 while the box is not shown), size and switches.
TBoxPlace BoxPlaceForSave(const TCustomBoxToolEx& box, TChartExtent chart);

// Adds the ruler's and its marker box's places, the marker box's alignment and the
// reference points to a ruler taken by RulerForSave.
void AddRulerPlaces(TRulerSave& save, const TRulerVtToolEx& ruler, TChartExtent chart);
TBoxPlace TableBoxForSave(const TRulerVtToolEx& ruler, TChartExtent chart);
TRulerBoxes RulerBoxesForSave(const TRulerVtToolEx& ruler, const TRulerWindowValues& values,
                              TChartExtent chart);
TAutotune AutotuneForSave(const TRulerVtToolEx& ruler, const TRulerWindowValues& values);

// How an open reaches the window: the box-place rule of the reader and the axis tool of a
// channel (nullptr for none).
struct TRulerApplyEnv {
    TChartExtent Chart;
    std::function<void(TCustomBoxToolEx& box, const TBoxPlace& place)> RestoreBoxPlace;
    std::function<TAxisControlToolEx*(int channel)> ChannelAxis;
};

// After ApplyFileRuler: the places of the ruler and its marker box, the points, and the
// blocks the file's rules let through (130 to 132). True when the autotune block came back
// (the window then renews the strip's hints).
bool ApplyFileRulerParts(TRulerVtToolEx& ruler, const TFileRuler& file, TRulerWindowValues& values,
                         const TRulerApplyEnv& env);

}  // namespace vx
