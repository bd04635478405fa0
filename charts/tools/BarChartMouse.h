// What the scroll bar does on its chart: the chart mouse (gestures of the X axis, zoom steps
// and rectangles, selection start, markers by hold time, the pre-trigger drag), the wheel,
// the zoom history, the chart-area hints and the overlay (zoom rectangle, viewfinder,
// pre-trigger marker, hollow cross). The bar widget derives from it and gives it its focus
// and scroll bar; the chart's hook is wired to it at construction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "charts/tools/BarMouse.h"
#include "charts/tools/BarMouseZoom.h"
#include "charts/tools/BarOverlay.h"
#include "charts/tools/ScrollBarBinding.h"
#include "toolkit/ScrollBarPro.h"

namespace vx {

class TChartAxis;
class TMarkerToolEx;

// Draws the bar's cursors 100-108 and registers them (once per program).
void RegisterBarCursors();

class TBarChartMouse {
public:
    TBarChartMouse() = default;
    // Takes the binding's hook; the hook is given back by DetachBar or at destruction.
    TBarChartMouse(TScrollBarModel& model, TScrollBarBinding& binding) {
        AttachBar(model, binding);
    }
    virtual ~TBarChartMouse() { DetachBar(); }
    void AttachBar(TScrollBarModel& model, TScrollBarBinding& binding);
    void DetachBar();
    TBarChartMouse(const TBarChartMouse&) = delete;
    TBarChartMouse& operator=(const TBarChartMouse&) = delete;

    // The gesture in progress (TBarGesture); Esc reads it.
    std::uint8_t MouseAction = bgNone;
    int PressX = 0;
    int LastX = 0;
    // The chart's two markers that the right button places (kept alive by the window).
    TMarkerToolEx* Marker1 = nullptr;
    TMarkerToolEx* Marker2 = nullptr;

    // ---- Cursor aids ----
    bool HollowCross() const { return hollowCross_; }
    void SetHollowCross(bool value);
    bool Viewfinder() const { return viewfinder_; }
    void SetViewfinder(bool value);
    bool ViewfinderSuspended() const { return viewfinderSuspended_; }
    TPoint ViewfinderPos() const { return viewfinderPos_; }
    // 0, 105 or 106 for a point of the chart.
    TCursor HollowCrossCursor(int x, int y) const;

    // ---- Zoom ----
    // 0 one step in, 1 one step out, 2 the default length; the value at x stays put.
    void ZoomAt(int kind, int x);
    // NaN: the current view.
    void PushZoomHistory(double min = kBarNaN, double max = kBarNaN);
    void ZoomBack();
    void ClearZoomHistory() {
        if (model_) model_->ZoomHistory.clear();
    }

    // ---- Overlay ----
    const TRect& PreTrigMarkerRect() const { return preTrigRect_; }
    const TBitmap* SavedImage() const { return savedImage_.get(); }
    const TBitmap* WorkImage() const { return workImage_.get(); }
    // Puts the overlay back as it was before the zoom rectangle (Esc, loss of focus).
    void RestoreChartImage();

    // ---- Hook handlers (the binding's hook calls these) ----
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled);
    void GetHint(int x, int y, std::string& text, bool& handled);
    void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj);
    void PaintChart(TChart& chart, TCanvas& canvas);
    // A wheel message of the bar: delta in 1/120 notches, the cursor in chart coordinates.
    void Wheel(int delta, TShiftState shift, TPoint cursor);
    void FocusLost();

    // ---- Events and seams ----
    // The chart popup menu and the grid menu open at a screen point.
    std::function<void(TPoint screen)> OnOpenChartPopup;
    std::function<void(TPoint screen)> OnOpenGridPopup;
    // The cursor-position hint; axis: the front vertical axis, or nullptr.
    std::function<void(TBarChartMouse* sender, int x, int y, TChartAxis* axis, std::string& text)>
        OnGetCursorPos;
    // The system beep (ZoomBack with nothing to go back to).
    std::function<void()> Beep;
    // Filled by the bar widget: its enabled state, taking the focus, a scroll notification.
    std::function<bool()> BarEnabled;
    std::function<void()> TakeBarFocus;
    std::function<void(TScrollCode code)> ScrollNotify;

private:
    TChart* Chart() const { return binding_ ? binding_->Chart() : nullptr; }
    TBarMouseInput Facts(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x,
                         int y, bool handled) const;
    void Carry(const TBarMouseOutput& out, std::uint8_t before, int x, int y);
    void AxisDragStep(int d, bool fast, TShiftState shift);
    double ValueAt(int x) const;
    double ValueAtClamped(int x) const;
    bool OnAxisArea(int x, int y) const;
    bool InPlot(int x, int y) const;
    bool SelectionUsable() const;
    bool MarkersUsable() const;
    TPoint ScreenPoint(int x, int y) const;
    void ShowCursorNow();
    void SetChartCursor(TCursor c);
    // Overlay (BarOverlay.cpp).
    void CaptureChartImage();
    void DrawZoomRect(TCanvas* canvas, int x);
    void ShowWorkImage();
    void DrawViewfinder(TCanvas& canvas, bool atStored, TPoint cursor);
    void FollowViewfinder(TPoint cursor);
    void PaintPreTrigMarker(TChart& chart, TCanvas& canvas);
    TBitmap* Overlay() const;
    TPoint CursorInChart() const;

    TScrollBarModel* model_ = nullptr;
    TScrollBarBinding* binding_ = nullptr;
    bool hollowCross_ = false;
    bool viewfinder_ = false;
    bool viewfinderSuspended_ = false;
    TPoint viewfinderPos_{0, 0};
    TRect preTrigRect_{};
    std::shared_ptr<TBitmap> savedImage_;
    std::shared_ptr<TBitmap> workImage_;
    std::shared_ptr<TBitmap> spareImage_;  // the composition the window may still show
    TRect workDirty_{}, spareDirty_{};     // what differs from SavedImage in each
    TCursor cursor_ = crDefault;
};

}  // namespace vx
