// The spectrum window's view rules as plain functions: which broadcast starts a run and
// how, the charts' ranges after a run, the held spectra across a scale change and the
// series width they force, the marker synchronisation's clamp, and the read-out texts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

// ---- The broadcast ----
enum class TSpaRun : std::uint8_t { None, Now, Debounced };
// What a code does: 2, 3 and 5 run at once (3: a file's signal has come, which a recorder
// record announces no other way while the oscilloscope's chart is not painted); 20 only
// with the active channel chosen, 21 only with the selection source, 22 only with the
// ruler source, after the draw timer.
// source: 1 screen, 2 selection, 3 ruler.
TSpaRun SpaRunForCode(std::uint8_t code, int channelItem, std::uint8_t source);
// Code 2 outside recorded-data mode deletes the spectrogram's points.
bool SpaCodeDeletesPoints(std::uint8_t code, bool recorded);

inline constexpr int kSpaDrawDelayMs = 250;

// ---- Ranges ----
struct TSpaRange {
    double Min = 0, Max = 0;
    bool operator==(const TSpaRange&) const = default;
};

inline constexpr double kSpaLogLow = 1e-6;
inline constexpr double kSpaNoDataTop = 1000;

// The spectrum's X range over its series (empty ones skipped): from 1e-6 on a log axis,
// else 0, to the largest X; without data up to 1000 Hz. HasData tells which.
struct TSpaFftX {
    TSpaRange Range;
    bool HasData = false;
};
TSpaFftX SpaFftXRange(std::span<const std::vector<double>* const> xs, bool log);
// The whole range is shown again only when the top moved by more than 0.05 decade (12 %
// keeps the user's zoom, 13 % does not). A previous top of 0 or less counts as moved.
bool SpaTopMoved(double newTop, double oldTop);
// The spectrum's Y range over its series: without data -100..0 dB or 0..1; else 2.5 % of
// the span above the top, and below the bottom in dB (not under -100), from 0 in linear.
TSpaRange SpaFftYRange(std::span<const std::vector<double>* const> ys, bool dB);
// The source trace's Y range: 2.5 % of the span on each side, -100..100 without data.
TSpaRange SpaSrcYRange(std::span<const double> y);
// The fixed X range of the source and spectrogram bars without data.
TSpaRange SpaNoDataXRange(bool rulerSource);

// ---- Held spectra ----
// To dB against the peak at hold time (floored at -100), or back to linear.
void SpaHeldToDb(std::span<double> y, double peak);
void SpaHeldToLinear(std::span<double> y, double peak);

// The spectrum tool's series width while holds are down: at least 3, the own width kept
// in tag (0: none kept). Returns the width to set.
int SpaHoldWidth(bool anyHeld, int width, int& tag);

// ---- Markers ----
// The spectrogram's marker for a source marker's value: clamped to the spectrogram bar's
// data range.
double SpaClampToRange(double value, double min, double max);

// ---- Texts ----
// The cursor read-out. x: the bar's formatted X with its unit; on the spectrogram's bar
// freq is "Y" and z (NaN: none) follows; else y is the value under the cursor.
struct TSpaCursorUnits {
    std::string SrcUnit;   // the source axis' unit
    int SrcExponent = 0;   // the source axis' base exponent
    std::string FreqUnit;  // the spectrum bar's unit
    int FreqExponent = 0;  // the spectrogram frequency axis' base exponent
};
std::string SpaCursorText(const std::string& x, double y, bool spectrumBar, bool dB,
                          const TSpaCursorUnits& u);
std::string SpaSgmCursorText(const std::string& x, double freq, double z, bool dB,
                             const TSpaCursorUnits& u);

// The rows' hints of a marker table: 1, 2 and their difference. degrees: the bar shows
// crank angles; spectrum: the frequency table.
std::array<std::string, 3> SpaMarkerHints(bool spectrum, bool degrees);

// The combo's item text: "k. caption", item 0 plain.
std::string SpaChannelItemText(int item, const std::string& caption);

}  // namespace vx
