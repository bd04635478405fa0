// The crank-angle ruler: a horizontal band over a time chart that maps the chart's time axis
// onto a second scale, as a rule crank angle in degrees. It is a movable, sizable box whose
// horizontal extent is kept as two positions inside the signal (TRulerModel), so the band
// stays on its stretch of signal when the view scrolls or zooms; each paint lays it out
// from the positions and paints its own scale (RulerToolPaint.cpp, arithmetic in
// RulerScale.h).
//
// The ruler leads a group: four satellite boxes (slots filled by the boxes that belong to
// it) and its reference points. The group is shown, hidden, enabled, moved between charts
// and brought to the top together, the ruler topmost.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "charts/framework/BoxToolEx.h"
#include "charts/tools/RulerModel.h"
#include "charts/tools/RulerPoint.h"

namespace vx {

class TChartAxis;
struct TRulerCycleInfo;

// Slots of the satellite boxes.
enum TRulerSatellite : std::uint8_t { rsMarkerBox, rsTableBox, rsPhaseBox, rsImageBox };
inline constexpr int RulerSatelliteCount = 4;

inline constexpr const char* RulerHintText =
    "Всплывающее меню - щелчок правой кнопкой. Продолжить шкалу - удерживайте нажатой "
    "клавишу Ctrl при изменении горизонтального размера";

class TRulerToolEx : public TCustomBoxToolEx, public TRulerModel {
public:
    using TNotify = std::function<void(TRulerToolEx* sender)>;

    explicit TRulerToolEx(QObject* owner = nullptr);
    ~TRulerToolEx() override;

    // ---- Colours ----
    TColor LabelColor() const { return labelColor_; }
    void SetLabelColor(TColor value);
    TColor TickColor() const { return tickColor_; }
    void SetTickColor(TColor value);
    // Used only while a drag runs: no repaint of its own.
    TColor GuideColor() const { return guideColor_; }
    void SetGuideColor(TColor value) { guideColor_ = value; }

    // ---- Mapping through the bottom axis; without a chart every pixel is pixel 0 ----
    using TRulerModel::PixelToPos;
    using TRulerModel::PixelToValue;
    using TRulerModel::PosToPixel;
    using TRulerModel::ValueToPixel;
    double PixelToPos(int px) const;
    int PosToPixel(double p) const;
    double PixelToValue(int px) const;
    int ValueToPixel(double v) const;
    // The band in chart pixels as of the latest layout.
    int GetLeftEx() const { return LeftEx; }
    int GetWidth() const { return Width; }

    // ---- Satellite boxes ----
    // The ruler adopts the box (owner and chart); the slot's previous box is freed.
    void SetSatellite(TRulerSatellite slot, TCustomBoxToolEx* box);
    TCustomBoxToolEx* Satellite(TRulerSatellite slot) const { return satellites_[slot]; }
    TCustomBoxToolEx* MarkerBox() const { return Satellite(rsMarkerBox); }
    TCustomBoxToolEx* TableBox() const { return Satellite(rsTableBox); }
    TCustomBoxToolEx* PhaseBox() const { return Satellite(rsPhaseBox); }
    TCustomBoxToolEx* ImageBox() const { return Satellite(rsImageBox); }
    // Whether each box is shown with the ruler.
    bool VisibleSatellite(TRulerSatellite slot) const { return visibleBox_[slot]; }
    void SetVisibleSatellite(TRulerSatellite slot, bool value);
    bool VisibleMarkerBox() const { return visibleBox_[rsMarkerBox]; }
    void SetVisibleMarkerBox(bool value) { SetVisibleSatellite(rsMarkerBox, value); }
    void SetVisibleTableBox(bool value) { SetVisibleSatellite(rsTableBox, value); }
    void SetVisiblePhaseBox(bool value) { SetVisibleSatellite(rsPhaseBox, value); }
    void SetVisibleImageBox(bool value) { SetVisibleSatellite(rsImageBox, value); }
    // What SaveDefaults kept of the scale and the satellites.
    double DefaultMinimum() const { return defaults_.Minimum; }
    double DefaultMaximum() const { return defaults_.Maximum; }
    bool DefaultVisibleSatellite(TRulerSatellite slot) const { return defaults_.VisibleBox[slot]; }
    // A satellite asking for the top: the whole group comes up with that box above its
    // siblings (cancel is set, the group moves it). Nothing while the group is moving.
    void SatelliteBringToTop(TCustomBoxToolEx* box, bool& cancel);
    bool InBringToTop = false;
    // Set while the ruler itself shows or hides a satellite (the box leaves the switches).
    bool InShowSatellite = false;
    // The switch alone, the box untouched: a box that hid itself through its own menu.
    void SetVisibleSatelliteFlag(TRulerSatellite slot, bool value) { visibleBox_[slot] = value; }
    // The ruler menu opened from a satellite; MenuSatellite names that box while it runs.
    void ShowSatelliteMenu(TCustomBoxToolEx* satellite, TPoint screen);
    TCustomBoxToolEx* MenuSatellite = nullptr;
    // The engine cycle the satellites mark; false from a plain ruler (an engine-cycle ruler
    // fills info and returns true).
    virtual bool GetCycleInfo(TRulerCycleInfo& info) const { return false; }

    // ---- Reference points (owned) ----
    std::vector<QPointer<TRulerPoint>> Points;
    TRulerPointDefaults PointDefaults;
    // Adopts a point a window made and puts it on the ruler's chart.
    void AddPoint(TRulerPoint* point);
    // Frees every point; without repaint nothing is repainted and the chart's list keeps
    // its AutoRepaint.
    void ClearPoints(bool repaint);
    bool EnabledPoints() const { return enabledPoints_; }
    void SetEnabledPoints(bool value);

    // ---- Events ----
    TNotify OnVisibleChange;
    TNotify OnRulerSetup;
    // The settings of a point (point given: its right click) or of the defaults of new
    // points (point nullptr: the ruler menu).
    std::function<void(TRulerToolEx* ruler, TRulerPoint* point)> OnRptSetup;
    TNotify OnPopupMenu;
    // When set, the right click calls this hook (screen position) instead of showing the
    // ruler menu (RulerPopupMenu.h).
    std::function<void(TRulerToolEx* ruler, TPoint screen)> OnShowRulerMenu;

    // ---- Tool and box ----
    void SetParentChart(TChart* value) override;
    void SetVisible(bool value) override;
    // The ruler and its satellites.
    void SetEnabled(bool value);
    void Draw(TChart& chart, TCanvas& canvas) override;
    void BringToTop() override;
    void BgChanged(bool force) override;
    void RectChanged(bool force) override;
    void SaveDefaults() override;
    void RestoreDefaults() override;
    void DoBounding(TRect& rect) override;
    void DoMoveEnd(TShiftState shift, int x, int y) override;
    void DoSizeEnd() override;
    void DoRightClick(TShiftState shift, int x, int y, bool& handled) override;
    void DblClickOutside(TShiftState shift, int x, int y, bool& handled) override;
    void DoHint(std::string& text, bool& handled) override;
    void DoBeforeDraw(TCanvas& canvas, TRect& rect) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    // A command of the ruler menu (group * 256 + index) for the box the menu was prepared
    // for; the groups it does not handle go to MenuCommand.
    void HandleMenuCommand(std::uint16_t command);
    // The ruler menu's own items of a ruler kind and their commands; empty here.
    virtual void UpdatePopupMenu() {}
    virtual void MenuCommand(std::uint16_t command) {}

protected:
    void ModelChanged() override { Changed(); }
    // A new reference point for a double click.
    virtual TRulerPoint* NewPoint() { return new TRulerPoint(this); }
    virtual void ShowRulerMenu(TPoint screen);
    // The bottom axis when it has a range to map through; nullptr otherwise.
    const TChartAxis* MappingAxis() const;

private:
    struct TScaleDefaults {
        double Minimum = 0, Maximum = 100;
        TRulerFormat Format = rfNorm;
        TRulerScale Scale = rsContinuous;
        std::string Dimension;
        double CylinderStep = 0;
        TColor LabelColor = clBlack, TickColor = clBlack, GuideColor = clGreen;
        std::array<bool, RulerSatelliteCount> VisibleBox = {true, false, false, false};
        bool EnabledPoints = true;
    };
    void BringGroupToTop(TCustomBoxToolEx* asker);
    void ShowSatellite(TCustomBoxToolEx& box, bool value);
    void PaintScale(TChart& chart, TCanvas& canvas);

    TColor labelColor_ = clBlack;
    TColor tickColor_ = clBlack;
    TColor guideColor_ = clGreen;
    std::array<QPointer<TCustomBoxToolEx>, RulerSatelliteCount> satellites_;
    std::array<bool, RulerSatelliteCount> visibleBox_ = {true, false, false, false};
    bool enabledPoints_ = true;
    TScaleDefaults defaults_;
    TShiftState dragShift_ = 0;  // keys of the latest mouse move
};

}  // namespace vx
