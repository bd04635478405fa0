// Chart routines the windows share: reading values off series, naming axes by text, and
// exporting what a chart shows between two X limits (a fixed-width text table, a BIFF
// spreadsheet, a 16-bit PCM WAV, raw doubles per series, a PNG picture of the chart).
//
// File exports return a status with a message instead of throwing, so that a GUI handler
// can show it; a failed export removes what it began to write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Bitmap.h"

namespace vx {

class TChart;
class TChartAxis;
class TChartSeries;

using TSeriesList = std::vector<TChartSeries*>;

struct TExportStatus {
    bool Ok = true;
    std::string Message;  // why it failed, as the user reads it
    explicit operator bool() const { return Ok; }
};

// ---- Values ----

// Fractional index of x: -1 for an empty series (or an x that is not a number); 0 for one
// point or x at or below the first X; Count - 1 above the last X. equidistant: from the
// first step (-1 when that step is not positive); else by bisection between neighbours.
double GetSeriesIndexAt(const TChartSeries& series, bool equidistant, double x);
// Without the flag: by bisection.
inline double GetSeriesIndexAt(const TChartSeries& series, double x) {
    return GetSeriesIndexAt(series, false, x);
}
// The value at x on the straight line between the neighbouring points; NaN on failure.
double GetSeriesValueAt(const TChartSeries& series, double& index, bool equidistant, double x);
// The chart's active series in order, those in excluded left out.
void GetActiveSeries(const TChart& chart, std::span<TChartSeries* const> excluded,
                     TSeriesList& list);

// The series' title, or its component name when the title is empty.
std::string SeriesLabel(const TChartSeries& series);

// ---- Axis names ----

// "Left Axis", "Top Axis", "Right Axis", "Bottom Axis", "Custom Axis k" (k the custom
// axis's own index from 0); empty for an axis that is not the chart's.
std::string GetAxisName(const TChart& chart, const TChartAxis* axis);
// Exact, case-sensitive; nullptr when no axis has the name.
TChartAxis* GetAxisByName(const TChart& chart, std::string_view name);

// ---- Text table ----

enum class TTextEncoding : std::uint8_t { Utf8, Cp1251 };
// The table (UTF-8: ellipsis U+2026, thousands grouped by U+00A0; Windows-1251: 0x85 and
// 0xA0): cells of width characters (1..255) each followed by a blank, rows ending with
// CR LF; empty when no series is in range.
std::string SeriesToText(std::span<TChartSeries* const> series, std::string_view xTitle,
                         bool headers, int width, bool xColumn, double xMin, double xMax,
                         TTextEncoding encoding = TTextEncoding::Utf8);
// Helpers of the table, open for their tests.
std::string FitText(std::string_view text, int width);
std::string FormatCell(double value, std::string_view picture, int width);
std::string XColumnFormat(double xStep, int width);

// Unicode text on the clipboard.
TExportStatus CopySeriesAsText(std::span<TChartSeries* const> series, std::string_view xTitle,
                               bool headers, int width, bool xColumn, double xMin, double xMax);
// The table in Windows-1251, written to the file.
TExportStatus SaveSeriesAsText(const std::string& fileName, std::span<TChartSeries* const> series,
                               std::string_view xTitle, bool headers, int width, bool xColumn,
                               double xMin, double xMax);

// ---- Files ----
// Every file export replaces its target whole or not at all: it is written through a
// temporary file beside it (WriteFileAtomicWith); a failure leaves the old file as it was.

TExportStatus SaveSeriesAsXls(const std::string& fileName, std::span<TChartSeries* const> series,
                              std::string_view xTitle, bool xColumn, double xMin, double xMax);
TExportStatus SaveSeriesAsWav(const std::string& fileName, std::span<TChartSeries* const> series,
                              double xMin, double xMax);
TExportStatus SaveSeriesRaw(const std::string& fileName, std::span<TChartSeries* const> series,
                            std::string_view xName, bool xFlag, double xMin, double xMax);
// fileName with "_" + suffix before its extension; characters that would lead out of the
// folder or are invalid in a name become "_".
std::string RawFileName(const std::string& fileName, std::string_view suffix);

// ---- Pictures ----

// dither: 0 (nearest colour) is the only mode; compression 0..9; bitCount 4, 8 or 24.
std::vector<std::uint8_t> BitmapToPng(const TBitmap& bitmap, TColorReduction reduction, int dither,
                                      int compression, int bitCount);
// The chart drawn on white over its own size, as a PNG at compression 9.
TExportStatus SaveChartAsPng(const std::string& fileName, TChart& chart, TColorReduction reduction,
                             int bitCount, int dither);

// ---- Ranges (shared by the exports) ----

struct TSeriesRange {
    TChartSeries* Series = nullptr;
    int Start = 0;  // first index
    int End = 0;    // last index (inclusive)
};
// The series with a point, a first X below xMax and a last X above xMin, with their index
// ranges. A series that shows a summary (with a detail) is passed as its stand-in from
// TSignalSeriesList (charts/pack/SeriesSignal.h), as the exports do.
std::vector<TSeriesRange> SeriesIndexRanges(std::span<TChartSeries* const> series, double xMin,
                                            double xMax);

}  // namespace vx
