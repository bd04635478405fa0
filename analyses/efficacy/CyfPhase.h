// A phase window of the efficacy window: one phase channel as a picture over engine cycles
// (time along x, one column per cycle; crank angle 0..720 along y; the colour of each cell
// the channel's mean over that degree of that cycle), the cylinder bands in the left
// margin, the crank speed over the picture and the cursor read-out. The picture is computed
// into a cached 32-bit bitmap once per view and plot size (RenderPhasePicture) and copied on
// every paint.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/efficacy/CyfPhaseMarkers.h"
#include "analyses/efficacy/PhasePointSetupModel.h"
#include "analyses/efficacy/engine/CyfPhaseMap.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Keys.h"

class QDialog;

namespace vx {

class IniFile;
class TAxisControlToolEx;
class TChart;
class TChartSeries;
class TPhasePoint;
struct TPhasePointHost;
class TChartAxis;
class TChartScrollControlBar;
class TCanvas;
class TFastLineSeries;
class TGridBoxToolEx;
class TCustomGridBoxToolEx;
class TMarkerToolEx;
class TMenuItem;
class TSelectedToolEx;

class TfmCyfPhase final : public QWidget {
    Q_OBJECT
public:
    // number: the window's slot 0..5 in the phase data and its ini section.
    explicit TfmCyfPhase(int number, QWidget* parent = nullptr);
    ~TfmCyfPhase() override;

    int Number() const { return number_; }

    // No cycles, no picture, no conversion, no rpm; the view length kept within 0.1..100 s.
    void Clear();
    // New phase data (shared with the analysis while it runs in this thread, a copy
    // otherwise) and the efficacy window's rpm series: the data range follows them; the
    // picture is marked for redrawing when the data reach past what it shows.
    void Update(std::shared_ptr<const TCyfPhaseData> data, const TCyfSeries& rpm,
                bool finalOffline);
    // The same with the efficacy chart's rpm series, whose value arrays srRpm reads too
    // (a copy of its points when the series holds them itself).
    void Update(std::shared_ptr<const TCyfPhaseData> data, const TChartSeries& rpm,
                bool finalOffline);
    void SetConversion(double slope, double offset, const std::string& unit);
    const std::string& Unit() const { return unit_; }
    // The firing order the bands show; a change repaints.
    void SetOrder(int cylinders, const std::array<std::uint8_t, kCyfMaxCylinders>& order);
    void SetPhaseAxisView(bool value);

    // The read-out of the cursor at (x, y) of the chart.
    std::string CursorText(int x, int y) const;

    // A point at the chart pixel (x, y) or, when time and angle are given, at those; it
    // takes the defaults for new points.
    TPhasePoint* AddPoint(int x, int y, double time = kCyfNaN, double angle = kCyfNaN);
    void ClearPoints();
    const std::vector<TPhasePoint*>& Points() const { return points_; }
    // The defaults for new points, shared by the windows of one efficacy window.
    void SetPointDefaults(std::shared_ptr<TPhasePointFields> defaults);
    TPhasePointFields& PointDefaults() { return *defaults_; }
    // A double click on the chart: on a point deletes it, inside the plot adds one; false
    // when it did neither.
    bool ChartDblClick(int x, int y);

    // Section "Phase" + the window number; window 0 also the point defaults in "Phase".
    // loaded: the window is laid out, so the grid box's stored place fits the chart now.
    void LoadSettings(const IniFile& ini, bool loaded = true);
    void SaveSettings(IniFile& ini) const;
    // What the synchronisation of the phase windows takes of the source's two axis tools.
    void CopyAxisToolsFrom(const TfmCyfPhase& src);

    // Hints in dialogs by the program option; a runner for the point dialog (tests).
    std::function<bool()> ShowHints;
    std::function<int(QDialog& dialog)> ExecDialog;

    // ---- Markers, selection and the grid box (CyfPhaseMarkers.cpp) ----
    // Any marker moved: the grid box's texts, the rpm read-out, then OnMarkersChanged.
    void ChangeMarkerPos();
    std::array<TMarkerToolEx*, 4> Markers() const;
    std::array<double, 4> MarkerValues() const;
    // The grid box's six texts as shown: T1, T2, @DT, A3, A4, @DA.
    std::array<std::string, 6> MarkerCellTexts() const;
    // The rpm at M1 and M2 and their difference, for the rpm axis' marker box.
    TPhaseRpmReadOut RpmReadOut(const std::string& unit) const;
    void SetMarkerBoxVisible(bool visible);
    bool MarkerBoxVisible() const;
    // Ctrl+F8 shows or hides the grid box; true when it took the key (key set to 0).
    bool KeyDown(int& key, TShiftState shift);
    // A selection from elsewhere, clamped to the data range.
    void SetSelection(double start, double end);
    // What the synchronisation copies: the phase axis' range, the view and the four marker
    // values; the bar's cursor and grid settings and the grid box's visibility; copies of
    // the source's points.
    void CopyMarkersAndViewFrom(const TfmCyfPhase& source);
    void CopyBarAndBoxFrom(const TfmCyfPhase& source);
    void CopyPointsFrom(const TfmCyfPhase& source);

    // The efficacy window's hooks: a marker changed; a marker (1..4) double-clicked with the
    // keys held; the selection double-clicked; the rpm read-out for the rpm axis.
    std::function<void(TfmCyfPhase& sender)> OnMarkersChanged;
    std::function<void(TfmCyfPhase& sender, int marker, TShiftState shift)> OnMarkerDblClick;
    std::function<void(double start, double end)> OnSelectionDblClick;
    std::function<void(const TPhaseRpmReadOut& texts)> ShowRpmReadOut;
    // The grid box's menu item, as the oscilloscope binds its own.
    std::function<void(TMenuItem& item, TCustomGridBoxToolEx* box)> SetupBoxMenuItem;

    // ---- State for tests ----
    int PictureBuilds() const { return builds_; }
    const TBitmap& Picture() const { return picture_; }
    std::int64_t Cycles() const { return data_ ? data_->Cycles : 0; }

    // ---- Components ----
    TChart* chMain = nullptr;
    TFastLineSeries* srRpm = nullptr;
    TChartAxis* axRpm = nullptr;
    TAxisControlToolEx* actxPhase = nullptr;  // the crank angle, on the left axis
    TAxisControlToolEx* actxRpm = nullptr;    // the crank speed, on the right
    TChartScrollControlBar* cscbMain = nullptr;
    TMarkerToolEx *mrtxM1 = nullptr, *mrtxM2 = nullptr, *mrtxM3 = nullptr, *mrtxM4 = nullptr;
    TSelectedToolEx* stxMain = nullptr;
    TGridBoxToolEx* MarkerPosBox = nullptr;

private:
    void BeforeDrawAxes(TCanvas& canvas);
    void DrawBands(TCanvas& canvas);
    void DrawPicture(TCanvas& canvas);
    void UpdatePhaseAxis();
    // The axis tools (CyfPhaseAxes.cpp).
    void MakeAxisTools();
    void LoadAxisKeys(const IniFile& ini, const std::string& section);
    void SaveAxisKeys(IniFile& ini, const std::string& section) const;
    void FitRpmRange();
    // New data after srRpm took its points.
    void TakeData(std::shared_ptr<const TCyfPhaseData> data, bool finalOffline);
    void MakePointHost();
    std::string TimeText(double time) const;
    void SetupPoint(TPhasePoint& point);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void BuildMarkers();
    void UpdateMarkerTexts();
    double RpmAtTime(double time) const;
    // A double click there belongs to a marker, the selection or the grid box.
    bool ToolTakesDblClick(int x, int y) const;
    void LoadMarkerBox(const IniFile& ini, bool loaded);
    void SaveMarkerBox(IniFile& ini) const;

    int number_ = 0;
    std::shared_ptr<const TCyfPhaseData> data_;
    double slope_ = 0, offset_ = 0;
    std::string unit_;
    int cylinders_ = 4;
    std::array<std::uint8_t, kCyfMaxCylinders> order_{1, 3, 4, 2};
    bool phaseAxisView_ = true;
    // The cached picture and what it was drawn for.
    TBitmap picture_;
    bool redraw_ = true;
    TPhaseView drawnView_;
    int drawnWidth_ = -1, drawnHeight_ = -1;
    double drawnLast_ = kCyfNaN;  // time of the last cycle boundary it covers
    int builds_ = 0;
    // The keys held at the chart's last double click.
    TShiftState dblShift_ = 0;
    // The points and what they ask of the window.
    std::unique_ptr<TPhasePointHost> pointHost_;
    std::vector<TPhasePoint*> points_;
    std::shared_ptr<TPhasePointFields> defaults_ = std::make_shared<TPhasePointFields>();
};

}  // namespace vx
