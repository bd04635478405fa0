// The efficacy window's views without widgets: the legend's columns and colours, the three
// axis layouts, the axis scaling rule, the point markers, the zero lines, the raw channel
// overlay's plan, the bar ranges and texts, the cursor read-outs and the spark-advance-by-
// load classes, points and hints. The widgets (CyfChart, CyfBarView, CyfSaLoad) apply them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analyses/efficacy/CyfSettings.h"
#include "core/samples/SignalSource.h"
#include "toolkit/Color.h"

namespace vx {

// ---- Legend ----

// Column j of count columns over width: [round(j w), round((j + 1) w)), w = width / count.
std::vector<std::pair<int, int>> CyfColumns(int width, int count);
// Width of a check box fitted to its caption: min(box + text + 2, panel - box).
int CyfFitCheckWidth(int boxHeight, int textWidth, int panelWidth);
// Black on a colour brighter than 128, else white.
TColor CyfTextColor(TColor background);
// The legend's columns: the n cylinder panels, then the shown panels of entries 12..21.
std::vector<int> CyfLegendEntries(int cylinders, const std::array<bool, kCyfEntries>& shown);
// The hint of cylinder panel of the cylinder number.
std::string CyfCylinderPanelHint(int cylinder);
// The check state after a click on cylinder box s: the last checked box stays checked.
// Returns false when the click was taken back.
bool CyfCylinderCheckClick(std::array<bool, kCyfEntries>& checked, int cylinders, int s);
// Emphasis after a double click on entry e: the emphasised entry or -1.
int CyfEmphasisAfterDblClick(int emphasised, int widthOfEmphasised, int e);

// ---- Axis layouts ----

struct TCyfAxisPlace {
    double Start = 0, End = 100;  // percent of the height from the top
    bool Left = true;
    bool Grid = false;
};
// The places of the 22 entries in layout 0..2; rpmVisible / saVisible: those axes are
// shown; firstChannel: the first channel entry whose panel is shown (-1 none). Channel
// entries take their side from the oscilloscope (channelLeft).
std::array<TCyfAxisPlace, kCyfEntries> CyfAxisLayout(int layout, bool rpmVisible, bool saVisible,
                                                     int firstChannel,
                                                     const std::array<bool, 8>& channelLeft);
extern const std::array<const char*, 3> kCyfAxisAlignItems;

// ---- Scaling ----

// mid +- 1.05 * half, half raised to floor while live (the online analysis runs and its
// last pass is not done). Infinite or NaN ends give nothing (first > second).
std::pair<double, double> CyfCentredRange(double min, double max, double floor, bool live);
// The same from the larger of the axis' design minimum and min to max; when every value
// lies below the design minimum, from min itself, so the values stay in view.
std::pair<double, double> CyfRangeAbove(double designMin, double min, double max, double floor,
                                        bool live);
inline constexpr double kCyfSaFloor = 10, kCyfRpmFloor = 400, kCyfAccFloor = 20;
inline constexpr double kCyfSaDesignMin = -10, kCyfSaDesignMax = 70;
inline constexpr double kCyfRpmDesignMin = 500, kCyfRpmDesignMax = 3500;
inline constexpr double kCyfAccDesignMin = -100, kCyfAccDesignMax = 100;
inline constexpr double kCyfSaLoadRpmMin = 800, kCyfSaLoadRpmMax = 6000;

// Point markers of the acceleration series for the visible points of the first one:
// 3 (3 x 3) under 26, 2 (2 x 2) under 121, else 0 (none).
int CyfMarkerSize(int visiblePoints);

// The zero lines of the acceleration axes, in axis order: true where an earlier axis drew
// its line at the same pixel, so this one is drawn in the contrast colour.
std::vector<bool> CyfZeroLineContrast(std::span<const int> pixels);
// Black on a chart brighter than 128, else white.
inline TColor CyfContrastColor(TColor chart) {
    return CyfTextColor(chart);
}

// ---- Raw channel overlay ----

struct TCyfOverlayView {
    std::int64_t Samples = 0;  // N of the record
    double D0 = 0, D1 = 0;     // the oscilloscope's data range
    double ViewStart = 0, ViewEnd = 0;
    int PlotWidth = 0;  // pixels
};
struct TCyfOverlayPlan {
    bool Valid = false;  // false: nothing is unpacked and the overlay is not drawn
    std::int64_t First = 0, End = 0;
    std::int64_t PerPixel = 0;
    bool MinMax = false;  // more than 100 samples per pixel
    int Step = 1;         // of the min/max pairs
};
TCyfOverlayPlan CyfOverlayPlan(const TCyfOverlayView& v);

struct TCyfOverlayCache {
    bool MinMax = false;
    std::int64_t First = 0, End = 0;  // range last unpacked (empty: none)
};
// Whether the view must be unpacked again: a wanted series empty, the last wanted one
// holding fewer than 5 points per pixel, the mode changed or the range outside the cache.
bool CyfOverlayNeedsUnpack(const TCyfOverlayPlan& plan, const TCyfOverlayCache& cache,
                           bool wantedEmpty, std::int64_t lastPointsInView, int plotWidth);

// The sensor conversion a channel was unpacked with: linear or not, and its line.
struct TCyfSensorCopy {
    bool Linear = false;
    double Slope = 0, Offset = 0;
    bool operator==(const TCyfSensorCopy&) const = default;
};
// Another kind, or linear with another line.
bool CyfSensorDiffers(const TCyfSensorCopy& kept, const TCyfSensorCopy& now);

class TMinMaxSummary;
struct TUnpackResult;

// Block extremes of a long record's channels, so that a view of much of the record reads
// them instead of unpacking every sample: UnpackMinMax over the whole record in blocks of
// kBlock samples, with a TMinMaxSummary over each channel's pairs. Made once per record and
// sensor lines, off the GUI thread. A view whose min/max groups are whole blocks gets from
// it what UnpackMinMax of that view gives, to the bit.
class TCyfRecordSummary {
public:
    static constexpr std::int64_t kBlock = 256;
    // Records from this length on are summarised (shorter ones unpack a view quickly).
    static constexpr std::int64_t kMinSamples = std::int64_t{1} << 24;
    // Groups of at least this many blocks are read from the summary.
    static constexpr std::int64_t kMinGroupBlocks = 4;
    // The record is unpacked in pieces of this length (a multiple of UnpackMinMax's
    // chunk), so a build can be stopped between them.
    static constexpr std::int64_t kPiece = std::int64_t{1} << 24;

    TCyfRecordSummary();
    ~TCyfRecordSummary();
    TCyfRecordSummary(const TCyfRecordSummary&) = delete;
    TCyfRecordSummary& operator=(const TCyfRecordSummary&) = delete;

    // Summarises the wanted channels with their sensor lines. False (nothing held) when an
    // unpack fails, a value is not a number, or stop was set before the end.
    bool Build(const TSignalSource& source, const std::array<bool, 8>& wanted,
               const std::array<TCyfSensorCopy, 8>& sensors,
               const std::atomic<bool>* stop = nullptr);
    std::int64_t Samples() const { return samples_; }
    // Channel k is held, made with this sensor line.
    bool Holds(int k, const TCyfSensorCopy& sensor) const;
    // The min/max pairs of the wanted channels over [first, end) in groups of step samples,
    // as UnpackMinMax gives them. first and step are multiples of kBlock, end one too or
    // the record's end; false otherwise, or when a wanted channel is not held.
    bool Read(std::int64_t first, std::int64_t end, std::int64_t step,
              const std::array<bool, 8>& wanted, TUnpackResult& res) const;

private:
    struct TChannel;
    std::array<std::unique_ptr<TChannel>, 8> channels_;
    std::int64_t samples_ = 0;
};

// A min/max view of a record of these samples is read from a summary (its groups are then
// made of whole blocks): from samplesFrom on, with groups of kMinGroupBlocks blocks or more.
bool CyfSummarised(const TCyfOverlayPlan& plan, std::int64_t samples, std::int64_t samplesFrom);

// The overlay's samples of the eight channels, unpacked from the analysed record's own
// source for the view in the plan and kept while later views stay inside them.
class TCyfOverlay {
public:
    struct TChannel {
        std::vector<double> X, Y;
        TCyfSensorCopy Sensor;
    };
    // Unpacks when the plan asks for it (see CyfOverlayNeedsUnpack); wanted: channels to
    // show; lastPointsInView: points of the last wanted channel inside the view. Returns
    // true when the channels were replaced. A failed unpack leaves everything as it was.
    // A min/max view of a long record (CyfSummarised with summaryFrom) takes groups of whole
    // summary blocks, its range widened to them, and reads them from summary when that
    // holds the wanted channels with these sensor lines; otherwise it unpacks them.
    bool Update(const TSignalSource& source, const TCyfOverlayPlan& plan,
                const std::array<bool, 8>& wanted, const std::array<TCyfSensorCopy, 8>& sensors,
                double d0, double d1, std::int64_t lastPointsInView, int plotWidth,
                const TCyfRecordSummary* summary = nullptr,
                std::int64_t summaryFrom = TCyfRecordSummary::kMinSamples);
    // Code 4: nothing cached.
    void Clear();
    // A sensor change: the first kept channel whose conversion differs is dropped, so the
    // next paint unpacks again. Returns its index or -1.
    int SensorChanged(const std::array<TCyfSensorCopy, 8>& sensors);
    const TChannel& Channel(int k) const { return channels_[static_cast<std::size_t>(k)]; }
    const TCyfOverlayCache& Cache() const { return cache_; }
    int Unpacks() const { return unpacks_; }     // unpack calls made
    int SummaryReads() const { return reads_; }  // views read from a summary

private:
    std::array<TChannel, 8> channels_{};
    TCyfOverlayCache cache_;
    int unpacks_ = 0;
    int reads_ = 0;
};

// ---- Bars ----

struct TCyfBarRange {
    double Min = 0, Max = 0;
};
inline constexpr TCyfBarRange kCyfIdleDefault{-5, 5}, kCyfWorkDefault{-2, 2},
    kCyfCmpsDefault{0, 100};
TCyfBarRange CyfScaleBar(TCyfBarRange def, std::span<const double> values, bool hasResult,
                         bool autoScale, bool compression);
// A bar's value text: compression "%.0f"; else "%.0f" at |v| >= 10, "%.1f" at >= 1, "%.2f"
// below, "0" for zero, "+" before positive values (the decimal comma, halves away from
// zero).
std::string CyfBarText(double value, bool compression);
// Font height of the value texts: bar width / 2.5 rounded, 1..24.
int CyfBarFontHeight(double barWidth);
// Colour of a value text: the cylinder's where the band misses the bar, white where it
// covers at least 0.66 of the band or the background is dark, else black.
TColor CyfBarTextColor(TColor cylinder, int overlap, int bandHeight, bool darkBackground);

// ---- Cursor read-outs ----

enum class TCyfAxisKind : std::uint8_t { Acceleration, Sa, Rpm, Channel };
// "; ..." part for the value v on the topmost axis.
std::string CyfCursorValue(TCyfAxisKind kind, const std::string& caption, double v);

// ---- Spark advance by load ----

extern const std::array<TColor, kCyfSaLoadChecks> kCyfLoadColors;
// Each point's colour by its class, clNone where that class is hidden.
void CyfSaLoadColors(std::span<const std::uint8_t> classes,
                     const std::array<bool, kCyfSaLoadChecks>& checked,
                     std::vector<std::int32_t>& colours);
// The first point whose pixel lies within hsize of x and vsize of y, else -1.
int CyfPointAt(std::span<const int> px, std::span<const int> py, int x, int y, int hsize,
               int vsize);
// The hint (the part for the hint window, a NUL, the part for the status pane).
std::string CyfSaLoadHint(double rpm, double sa, int loadClass, const std::string& time,
                          const std::string& dimension);
// The view of the efficacy chart after a double click on a point at t.
std::pair<double, double> CyfJumpView(double t, bool shift, double viewLength);

}  // namespace vx
