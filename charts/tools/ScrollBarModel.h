// The view model of the scroll control bar: the data range, the visible range and its
// length limits, the pre-trigger of a live view, and from them the chart's bottom axis
// (range, unit exponent, label format, grid step, title), the axis texts and the zoom list.
// It runs with or without a chart: without one every operation does its own bookkeeping.
// The widget of the bar, its mouse, frames, menus and keys are built on top of it and read
// the zoom caption, hint, button states and scroll-bar numbers from here.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "charts/tools/ScrollBarTypes.h"
#include "toolkit/Color.h"

namespace vx {

inline constexpr double kBarNaN = std::numeric_limits<double>::quiet_NaN();
// The scroll bar's range: positions are normalised values times this.
inline constexpr int kBarScrollMax = 1000000000;

// The numbers of the bar's scroll bar after UpdateScrollBar.
struct TBarScrollState {
    int PageSize = kBarScrollMax;
    int Position = 0;
    int LargeChange = kBarScrollMax;
    int SmallChange = kBarScrollMax / 10;
};

class TScrollBarModel {
public:
    TScrollBarModel();

    // ---- View state (axis units unless said otherwise) ----
    bool DataMode = false;
    bool FixedRange = false;  // set by SetFixedRange, never cleared
    double DataMin = 0, DataMax = 1000;
    double MinLen = 10, MaxLen = 1000;
    double LiveMinLen = 10, LiveMaxLen = 1000;
    double Step = kBarNaN;  // live view ends and pre-trigger rounded to it (NaN: none)
    bool PreTrigOn = false;
    double PreTrigger = 100;
    double PreTrigMin = 5, PreTrigMax = 500;
    double PostTrigMin = 0;
    double ViewMin = 0, ViewMax = 1000, ViewLen = 1000;
    double NormStart = 0, NormLen = 1;
    double AxisLenDef = 1000;      // default zoom length (NaN: none)
    double AxisLenNext = kBarNaN;  // zoom length for the next live view
    int AxisExp = 0;               // unit exponent, a multiple of 3
    std::string TimeLabelFormat = "hh:nn:ss";
    std::string DegreeLabelFormat = "dm";
    double GridStep = -1;      // -1: not computed yet
    TDoubleDynArray ZoomLens;  // ascending, NaN = gap
    int ZoomIndex = -1, ZoomDefIndex = -1, ZoomNextIndex = -1;
    TMinMaxDynArray ZoomHistory;  // views before mouse zooms

    // ---- Plain published switches ----
    bool AxisLenViewEnable = false;
    bool AxisLenDefAuto = true;
    TZoomFormat ZoomFormat = zfAuto;
    TVisibleControlComponents VisibleControls = TVisibleControlComponents::FromBits(0x1FF);
    TEnabledControlComponents EnabledControls = {ecZoomButtonOut, ecZoomButton, ecZoomButtonIn,
                                                 ecScrollBar};
    // Read by the bar's mouse, hint, frame and menu handling.
    bool EnabledActionChart = true;
    bool EnabledShortCut = true;
    bool EnabledPopupMenu = true;
    bool CursorPosHint = false;
    TColor ZoomRectBrusColor = 0xCBB1A7;
    TColor ZoomRectPenColor = 0x6A240A;
    int ZoomRectTransparency = 70;  // percent
    int FrameInitialDelay = 400;    // ms
    int FrameDelay = 80;            // ms

    // ---- Switches a window sets around its updates ----
    bool DeferAxisLen = false;
    bool NoZoomListUpdate = false;
    bool NoChartInvalidate = false;
    // Owned by the oscilloscope: set while it updates the data range, and when it changed
    // the pre-trigger.
    bool Busy = false;
    bool PreTrigChanged = false;

    // ---- Internal flags (public for the widget and the tests) ----
    bool ForceApply = false;
    bool ForceAxisEvent = false;
    bool NoChangeView = false;
    bool PendingRefresh = false;
    bool ChartDirty = false;
    bool ScrollBarPending = false;

    // ---- Events ----
    // NewMin, NewMax: the normalised start and end of the view.
    std::function<void(double newMin, double newMax)> OnSetAxisMinMaxEvent;
    std::function<void()> OnChangeView;
    std::function<void(double& value)> OnGetLabelValue;
    // Seams for the widget: the zoom caption, buttons or hint changed; the scroll bar's
    // numbers changed.
    std::function<void()> OnZoomControlsChanged;
    std::function<void()> OnScrollBarChanged;

    // ---- Chart and selection ----
    IScrollBarChart* Chart() const { return chart_; }
    // The view-model half of binding a chart: a pending refresh runs, otherwise the bottom
    // axis gets the view, the title and the grid settings. nullptr detaches.
    void AttachChart(IScrollBarChart* chart);
    IScrollBarSelection* Selection() const { return selection_; }
    void AttachSelection(IScrollBarSelection* selection) { selection_ = selection; }

    // ---- Normalised positions ----
    double PosToValue(double x) const;
    double ValueToPos(double v) const;

    // ---- Pre-trigger ----
    double GetPreTrigMax() const;
    double GetPreTrigger() const;
    void SetPreTrigger(double value);

    // ---- Live mode ----
    void SetLiveParams(bool preTrig, bool reset, double preTrigMin, double preTrigMax,
                       double postTrigMin, double minLen, double maxLen, double step);
    void SetLiveLength(bool reset, double minLen, double len);
    void InitViewLen(double len);
    void SetMaxViewLen(double len);

    // ---- Data mode ----
    void SetDataMode(bool value);
    void SetDataRange(bool atEnd, double dataMin, double dataMax, double minLen, double maxLen);
    void SetDataRangeAuto(bool atEnd, bool show, double dataMin, double dataMax, double minLen);
    void SetFixedRange(bool show, double dataMin, double dataMax, double minLen);
    void SetDataStart(double value);

    // ---- The view ----
    void SetView(double aMin, double aMax);
    void SetViewLen(double len);
    void SetViewPos(bool check, double start, double len);
    void ShowRange(double aMin, double aMax);
    void ShowRangeNorm(double end, double start);
    void RestoreRange();
    void RefreshView(bool invalidate);
    void ChooseAxisLen(double len);
    void SetAxisLenDef(double len);
    void ApplyView();
    void ApplyNormView(double end, double start);
    void SetAxisRange(double end, double start);
    void ChooseAxisExponent(double end, double start);
    void UpdateAxisTitle();
    // The remembered bottom-axis title ("\r" until one was computed).
    const std::string& AxisTitleText() const { return axisTitle_; }

    // ---- Scroll bar ----
    void UpdateScrollBar();
    const TBarScrollState& ScrollState() const { return scroll_; }
    void ScrollBy(double d);
    // The user moved the scroll bar to position; returns the position the thumb keeps.
    int ScrollBarScroll(int position);

    // ---- Texts, grid steps (ScrollBarTexts.cpp) ----
    std::string FormatAxisValue(bool withUnit, bool isLength, double x) const;
    std::string FormatLength(bool forList, double x) const;
    std::string FormatLengthValue(TAxisFormat format, double x) const;
    // The time format for the view [start, end] (normalised) and for one length in seconds.
    std::string ChooseTimeFormat(double end, double start) const;
    static std::string ChooseTimeFormat(double length);
    std::string ChooseDegreeFormat(double end, double start) const;
    static std::string ChooseDegreeFormat(double length);
    void CalcGridStep(double end, double start);
    // The bottom-axis label of value and the text of the grid-increment indicator.
    std::string AxisLabelText(double value) const;
    std::string GridIncText(double value) const;

    // ---- Zoom list and zoom controls (ScrollBarZoom.cpp) ----
    void BuildZoomList();
    void UpdateZoomList();
    void UpdateZoomCaption();
    void UpdateZoomButtons();
    void UpdateZoomHint();
    const std::string& ZoomCaption() const { return zoomCaption_; }
    const std::string& ZoomHint() const { return zoomHint_; }
    bool ZoomMenuDirty = true;  // the zoom menu is built again before it opens
    // The zoom buttons: the next larger (Out) or smaller (In) entry, gaps skipped. False
    // when there is none.
    bool ZoomOut();
    bool ZoomIn();
    // A zoom-menu entry was chosen; with ctrl the view length becomes the default.
    void ChooseZoomEntry(int index, bool ctrl);
    // Ctrl+click or middle click on the zoom button.
    void SetDefaultFromView() { SetAxisLenDef(ViewLen); }

    // ---- Format and grid properties (setters act only on a change) ----
    TAxisFormat AxisFormat() const { return axisFormat_; }
    void SetAxisFormat(TAxisFormat value);
    bool EnableJmpTime() const { return enableJmpTime_; }
    void SetEnableJmpTime(bool value);
    double RangeJmpTime() const { return rangeJmpTime_; }
    void SetRangeJmpTime(double value);
    const std::string& AxisName() const { return axisName_; }
    void SetAxisName(const std::string& value);
    const std::string& AxisDimension() const { return axisDimension_; }
    void SetAxisDimension(const std::string& value);
    bool AxisNormAutoFormat() const { return axisNormAutoFormat_; }
    void SetAxisNormAutoFormat(bool value);
    double AxisDegreePeriod() const { return axisDegreePeriod_; }
    void SetAxisDegreePeriod(double value);
    int AxisExpMin() const { return axisExpMin_; }
    void SetAxisExpMin(int value);
    int AxisExpMax() const { return axisExpMax_; }
    void SetAxisExpMax(int value);
    bool AxisLenNextEnable() const { return axisLenNextEnable_; }
    void SetAxisLenNextEnable(bool value);
    bool EnabledGridPopupMenu() const { return enabledGridPopupMenu_; }
    void SetEnabledGridPopupMenu(bool value);

    bool GridStatic() const { return gridStatic_; }
    void SetGridStatic(bool value);
    double GridInc() const { return gridInc_; }
    void SetGridInc(double value);
    // Stores the step without applying it to the axis.
    void StoreGridInc(double value) { gridInc_ = value; }
    bool GridIncAuto() const { return gridIncAuto_; }
    void SetGridIncAuto(bool value);
    bool GridIncVisible() const { return gridIncVisible_; }
    void SetGridIncVisible(bool value);
    bool MGridVisible() const { return mGridVisible_; }
    void SetMGridVisible(bool value);
    int MGridInc() const { return mGridInc_; }
    void SetMGridInc(int value);
    bool MGridIncAuto() const { return mGridIncAuto_; }
    void SetMGridIncAuto(bool value);
    bool MGridIncVisible() const { return mGridIncVisible_; }
    void SetMGridIncVisible(bool value);

private:
    void ApplyAxisIncrement();
    void FireChangeView() {
        if (OnChangeView) OnChangeView();
    }
    void ControlsChanged() {
        if (OnZoomControlsChanged) OnZoomControlsChanged();
    }

    IScrollBarChart* chart_ = nullptr;
    IScrollBarSelection* selection_ = nullptr;
    std::string axisTitle_ = "\r";
    double savedNormStart_ = 0, savedNormLen_ = 1;
    TBarScrollState scroll_;
    std::string zoomCaption_;
    std::string zoomHint_;

    TAxisFormat axisFormat_ = afNorm;
    bool enableJmpTime_ = false;
    double rangeJmpTime_ = 600;
    std::string axisName_;
    std::string axisDimension_;
    bool axisNormAutoFormat_ = true;
    double axisDegreePeriod_ = 0;
    int axisExpMin_ = -12;
    int axisExpMax_ = 12;
    bool axisLenNextEnable_ = false;
    bool enabledGridPopupMenu_ = false;
    bool gridStatic_ = false;
    double gridInc_ = 100;
    bool gridIncAuto_ = true;
    bool gridIncVisible_ = false;
    bool mGridVisible_ = true;
    int mGridInc_ = 1;
    bool mGridIncAuto_ = true;
    bool mGridIncVisible_ = false;
};

// Equal, with NaN equal to NaN ("none" compared with "none").
inline bool BarSame(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace vx
