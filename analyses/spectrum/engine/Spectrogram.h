// The spectrogram of the analysed window: frames of 512 samples every 128 samples, 256 bins
// each, their levels (linear, or dB below the largest cell), a colour per cell, and the
// automatic frequency range around the strongest bin. Also the pure pieces of its display:
// the values under a point, the cell edges and the cells a view shows, and the axis
// settings of the auto-range button.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vx {

inline constexpr int kSgmFrame = 512;
inline constexpr int kSgmHop = 128;
inline constexpr int kSgmBins = 256;
inline constexpr double kSgmDbFloor = -50;
// The automatic frequency range spans at least this many bin steps.
inline constexpr int kSgmAutoMinBins = 4;

// Colours as 0x00BBGGRR, the way the program stores colours.
inline constexpr std::uint32_t kSgmColourLow = 0xFF8000;
inline constexpr std::uint32_t kSgmColourMid = 0x00F0F0;
inline constexpr std::uint32_t kSgmColourHigh = 0x0000FF;

struct TSpectrogram {
    std::vector<double> FrameTimes;  // X of each frame's centre (s or degrees)
    std::vector<double> BinFreqs;    // 256, in the axis unit
    std::vector<double> Levels;      // frame-major: frame i, bin k at i * 256 + k
    std::vector<std::uint32_t> Colours;
    double AutoLow = 0, AutoHigh = 0;  // both 0 when there is no spectrogram

    int Frames() const { return static_cast<int>(FrameTimes.size()); }
    bool Empty() const { return FrameTimes.empty() || BinFreqs.empty(); }
    // Drops the arrays and their memory; the auto range goes back to 0.
    void Release();
    // The same, keeping the memory for the next computation.
    void Clear();
};

// Frames of a window of N samples (N >= 512): ((N - 512) >> 7) + 1.
int SgmFrameCount(int N);

// Computes from the N unfiltered values, fsScaled (the rate in the axis unit) and the X
// values of the source trace (N of them). False, with the arrays released, when N < 512,
// the X values are too few, memory runs out, or all levels are equal (nothing to colour).
bool ComputeSpectrogram(std::span<const double> values, double fsScaled, std::span<const double> x,
                        bool dB, TSpectrogram& out);

// The colour of level v on the map min -> low, (min + max) / 2 -> mid, max -> high; NaN
// takes the colour of min.
std::uint32_t SgmColour(double v, double min, double max);

// The level of the frame nearest x and the bin nearest freq; NaN without a spectrogram.
double SgmValueAt(const TSpectrogram& s, double freq, double x);
// The colour of that cell; nothing without a spectrogram.
std::optional<std::uint32_t> SgmColourAt(const TSpectrogram& s, double freq, double x);

// The axis settings of the auto-range button (scale, drift, shift of the axis tool).
struct TSgmSDS {
    double Scale = 1, Drift = 0, Shift = 0.5;
};
// False (nothing to do) when low and high are equal. down: the range low..high on the axis
// min..max with the axis' current shift; up: back to the whole axis.
bool SgmAutoScaleSDS(bool down, double low, double high, double axisMin, double axisMax,
                     double shift, TSgmSDS& out);

// Cell edges from n ascending centres (n + 1 of them): half a step beyond the first and the
// last centre, means between; one centre spans axisMin..axisMax.
std::vector<double> SgmCellEdges(std::span<const double> centres, double axisMin, double axisMax);

// The cells First..Last (inclusive) whose edges meet the view min..max; the scan stops at
// the first cell out of view after one in view. Empty (First > Last) when none.
struct TSgmCellRange {
    int First = 0, Last = -1;
    bool Empty() const { return First > Last; }
};
TSgmCellRange SgmVisibleCells(std::span<const double> edges, double min, double max);

}  // namespace vx
