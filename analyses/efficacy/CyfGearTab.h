// The efficacy window's ring-gear tab: the polar gear chart (chGear: the numbered gear
// outline, amplitude and pitch deviation per tooth over their reference rings), the
// crank-sensor picture chart (chCps: idle, fastest revolution, reference curve, tooth
// marks, its two markers and scroll bar), the two gear marker boxes on the circle, the six
// axis tools with their popups, the legend panels and the reference file's open and save
// buttons. The logic is in CyfGearModel and the engine's CyfGear; the tab shows a copy of
// the gear taken after a pass. Drawing is in CyfGearDraw.cpp, the markers, axis tools and
// legend panels in CyfGearTools.cpp.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/efficacy/CyfGearModel.h"
#include "analyses/efficacy/CyfLegendPanel.h"
#include "analyses/efficacy/CyfSettings.h"
#include "toolkit/Geometry.h"

class QCheckBox;
class QPushButton;
class QSplitter;

namespace vx {

class TChart;
class TCanvas;
class TPolarSeries;
class TFastLineSeries;
class TAxisControlToolEx;
class TBoxToolEx;
class TChartScrollControlBar;
class TChartSeries;
class TCustomBoxToolEx;
class TEventToolEx;
class TMarkerToolEx;

class TCyfGearTab final : public QWidget {
public:
    // The tab asks the host for the program folder, the data file's name, the reference
    // file's dialogs and its error box (the tab's own where the host has none). The gear
    // markers lead the picture's while the window's synchronisation button is down
    // (settings' GearMarkerSynchro).
    TCyfGearTab(TCyfWindowSettings& settings, TAnalysisHost& host, QWidget* parent = nullptr);
    // The marker read-outs for the control panel in angle mode (empty texts: none).
    std::function<void(const TGearAngleReadOut&)> OnReadOut;
    ~TCyfGearTab() override;

    // The gear of the analysis (a copy); results: the analysis has results.
    void ShowGear(const TCyfGear& g, bool results);
    void ClearGearTab();
    // The legend boxes from the window's settings (a workspace or the ini was read).
    void ShowSettings();
    void DisableGearTabBoxes();
    void OpenEtalon();
    void SaveEtalon();
    // The marker read-outs: the control panel's angles and the gear tools' marker boxes.
    // sender: the gear marker box or picture marker that moved, nullptr for a refresh.
    void ChangeMarkerPos(QObject* sender = nullptr);
    // The axis tools' state into the settings and back (a workspace).
    void CollectState();
    void ApplyState();
    double GearMarkerAngle(int i) const {
        return gearAngle_[static_cast<std::size_t>(i == 1 ? 1 : 0)];
    }
    // Sets a gear marker's angle as a move of its box would.
    void SetGearMarkerAngle(int i, double angle);
    const std::array<bool, 6>& Bold() const { return bold_; }

    const TCyfGear& Gear() const { return gear_; }
    const TCyfSeries& Etalon() const { return etalon_; }
    const TCyfGearLegend& Legend() const { return legend_; }

    TChart *chGear = nullptr, *chCps = nullptr;
    TPolarSeries *srGearTooth = nullptr, *srGearAmp = nullptr, *srGearDev = nullptr;
    TFastLineSeries *srCpsRpmIdle = nullptr, *srCpsRpmMax = nullptr, *srCpsEtalon = nullptr;
    std::array<QCheckBox*, kGearCheckCount> Boxes{};
    std::array<QWidget*, kGearCheckCount> Panels{};  // pnGearTooth .. pnCpsEtalon
    QPushButton *btCpsEtalonOpen = nullptr, *btCpsEtalonSave = nullptr;
    QSplitter* spGear = nullptr;
    TChartScrollControlBar* cscbCps = nullptr;
    TMarkerToolEx *mrtxCpsM1 = nullptr, *mrtxCpsM2 = nullptr;
    TBoxToolEx *btxGear1 = nullptr, *btxGear2 = nullptr;
    // actxGearTooth, actxGearAmp, actxGearDev, actxCpsRpmIdle, actxCpsRpmMax, actxCpsEtalon
    std::array<TAxisControlToolEx*, 6> Axes{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTools();
    void BuildMarkers();
    void LayoutPanels();
    void BuildLegendMouse();
    void UpdatePanelColors();
    void PanelDblClick(int box);
    void AxisChanged(int axis, int prop);
    void ShowAxisPopup(int axis, QPoint global);
    void ApplyBold();
    void PlaceGearBox(int i, TCanvas& c, TRect& rect);
    void GearBoxMoved(int i);
    void DrawGearBox(int i, TCanvas& c, const TRect& rect);
    void DrawGearCps(TCanvas& c);
    void DrawGearArrow(TCanvas& c);
    void DrawRightLabels(TCanvas& c);
    void FitAxes();
    TChartSeries* SeriesOf(int axis) const;
    void Fill();
    void ApplyLegend();
    void BoxClicked(int box, bool checked);
    void DrawRings(TCanvas& c);
    void DrawGearOutline(TCanvas& c);
    void DrawToothMarks(TCanvas& c);

    TCyfWindowSettings& settings_;
    TAnalysisHost& host_;
    void ErrorBox(const std::string& caption, const std::string& text);
    TCyfGear gear_;
    TCyfSeries etalon_;
    TCyfGearLegend legend_;
    bool results_ = false;
    bool setting_ = false;
    std::array<double, 2> gearAngle_{kGearMarker1Start, kGearMarker2Start};
    TGearMarkerSync sync_;
    bool following_ = false;  // a marker follows another: no echo back
    std::array<bool, 6> bold_{};
    TLegendPanelActions legendMouse_;  // the legend panels' mouse
    std::unique_ptr<TEventToolEx> gearEvents_;
};

}  // namespace vx
