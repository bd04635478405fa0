// The axis control tool: one vertical axis of a chart and the signal drawn against it. It
// keeps the reference range (Minimum..Maximum), shows it through Shift, Drift and Scale
// (AxisControlMath.h), places the axis in a band of the plot, colours axis, grid, labels and
// series alike, and paints the handles through which the user moves, stretches, shifts and
// scales the axis. Input (mouse, keys, hints) is in AxisControlInput.cpp, the two popup
// menus in AxisPopupMenus.h.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/framework/BoxTypes.h"
#include "charts/framework/ChartCustomToolEx.h"
#include "charts/tools/AxisControlMath.h"
#include "charts/tools/AxisResources.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"

namespace vx {

class TChartAxis;
class TChartSeries;
class TAxisControlToolEx;
class TCustomBoxToolEx;
class TCustomAxisPrmBox;
class TAxisCaptionBox;
class TAxisSignalBox;
class TAxisMarkerBox;

// What OnChange reports.
enum TActxProperty : std::uint8_t {
    apPosition,
    apMinMax,
    apSDS,
    apGrid,
    apGridMinor,
    apLabel,
    apFrame,
    apViewfinder,
    apMarker,
    apCaptionBox,
    apSignalBox,
    apMarkerBox,
    apLayout,
    apSeriesWidth,
    apColor,
    apGridTransparency
};

// The values a group action copies (bits).
enum TActionGroup : std::uint8_t { agShift = 1, agDrift = 2, agScale = 4 };
using TActionGroups = std::uint8_t;

enum TAxisVLayout : std::uint8_t { alLeft, alRight };

namespace axisctl {

// Items of the axis popup menu, in menu order (bits of TBasicMenuItems).
enum TBasicMenuItem : std::uint8_t {
    bmGrid,
    bmLabel,
    bmFrame,
    bmViewfinder,
    bmMarker,
    bmCaption,
    bmSeparator1,
    bmAxisLeft,
    bmAxisRight,
    bmSeparator2,
    bmSignalBox,
    bmMarkerBox,
    bmSeparator3,
    bmStretch,
    bmSeparator4,
    bmWidth,
    bmWidth1,
    bmWidth2,
    bmWidth3,
    bmWidth4,
    bmWidth5,
    bmColor,
    bmSetup,
    BasicMenuItemCount
};
using TBasicMenuItems = std::uint32_t;
inline constexpr TBasicMenuItems AllBasicMenuItems = (1u << BasicMenuItemCount) - 1;
constexpr TBasicMenuItems Item(TBasicMenuItem i) {
    return 1u << i;
}

// The tool's keys, shared by every axis tool; a changed entry changes the key everywhere.
inline constexpr int kShortCutCount = 37;
extern TShortCut AxisShortCuts[kShortCutCount];
extern const TShortCut* const AxisShortCutRefs[kShortCutCount];
// The key that turns a press in the axis area into a zoom gesture (scAlt, scShift or scCtrl).
extern TShortCut ZoomModifier;

// Options the main window reads and writes; UpdateAxisMarkerSize applies the second.
extern bool AxisBoxAutoPrefix;
extern bool AxisMarkerSizeBig;
void UpdateAxisMarkerSize();
// The handle sizes in force.
const THandleSize* HandleSizes();

}  // namespace axisctl

class TAxisControlToolEx : public TChartCustomToolEx {
public:
    explicit TAxisControlToolEx(QObject* owner = nullptr);
    ~TAxisControlToolEx() override;

    // ---- Binding ----
    void SetParentChart(TChart* value) override;
    TChartAxis* Axis() const { return axis_; }
    void SetAxis(TChartAxis* axis);
    const std::string& AxisVName() const { return axisVName_; }
    void SetAxisVName(const std::string& name);
    // After streaming: the designed copies are taken.
    void Loaded();
    bool Loading = false;     // set while the form streams the tool in
    bool DesignTime = false;  // set by a designer; takes over an axis's state on binding

    void SetVisible(bool value) override;

    // ---- Plain switches ----
    bool Enabled = true;
    std::uint8_t InitOrder = 0;
    bool EnabledPosition = true;
    bool EnabledActionGroup = true;
    bool EnabledBasicPM = true;
    bool EnabledZeroPM = true;
    axisctl::TBasicMenuItems VisibleBasicPM = axisctl::AllBasicMenuItems;
    bool VisibleZoomViewfinder = true;
    TColor ZoomRectBrusColor = 0xCBB1A7;
    TColor ZoomRectPenColor = 0x6A240A;
    TTransparency ZoomRectTransparency = 70;

    // ---- Caption and series ----
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    TChartSeries* Series() const { return series_; }
    void SetSeries(TChartSeries* value);

    // ---- Range and mapping ----
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    void SetMinimum(double value) { SetMinMax(value, maximum_); }
    void SetMaximum(double value) { SetMinMax(minimum_, value); }
    void SetMinMax(double aMin, double aMax);
    double Shift() const { return sds_.Shift; }
    double Drift() const { return sds_.Drift; }
    double Scale() const { return sds_.Scale; }
    void SetShift(double value) { SetSDS(value, sds_.Drift, sds_.Scale); }
    void SetDrift(double value) { SetSDS(sds_.Shift, value, sds_.Scale); }
    void SetScale(double value) { SetSDS(sds_.Shift, sds_.Drift, value); }
    void SetSDS(double aShift, double aDrift, double aScale);
    void SetViewRange(double aMin, double aMax, double aZero, bool repaint);
    double AxisMinimum() const { return shown_.Min; }
    double AxisMaximum() const { return shown_.Max; }
    // The bound axis is inverted.
    bool Inverted() const;

    // ---- Band ----
    double StartPosition() const { return band_.Start; }
    double EndPosition() const { return band_.End; }
    void SetStartPosition(double value) { SetPosition(value, band_.End); }
    void SetEndPosition(double value) { SetPosition(band_.Start, value); }
    void SetPosition(double aStart, double aEnd);

    // ---- Layout and groups ----
    void AlignAxis(std::uint8_t action);
    void ApplySDSToList(TActionGroups actions, const std::vector<TAxisControlToolEx*>* list);
    // The chart's visible, bound axis tools; groupsOnly: those with EnabledActionGroup;
    // positionOnly: those with EnabledPosition.
    std::vector<TAxisControlToolEx*> CollectAxisTools(bool groupsOnly, bool positionOnly) const;
    void DoGroupEvent(TActionGroups action);
    std::vector<TAxisControlToolEx*> GroupList;
    bool GroupActive = false;
    bool Maximized = false;
    bool Minimized = false;
    bool StretchedCurrent = false;
    bool StretchedOther = false;
    double SavedStartPosition = 0;
    double SavedEndPosition = 0;

    // ---- Look ----
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    std::uint8_t SeriesWidth() const { return seriesWidth_; }
    void SetSeriesWidth(std::uint8_t value);
    TAxisVLayout AxisLayout() const { return layout_; }
    void SetAxisLayout(TAxisVLayout value);
    TTransparency GridTransparency() const { return gridTransparency_; }
    void SetGridTransparency(TTransparency value);
    bool VisibleGrid() const { return visibleGrid_; }
    void SetVisibleGrid(bool value);
    bool VisibleGridMinor() const { return visibleGridMinor_; }
    void SetVisibleGridMinor(bool value);
    bool VisibleLabel() const { return visibleLabel_; }
    void SetVisibleLabel(bool value);
    bool VisibleFrame() const { return visibleFrame_; }
    void SetVisibleFrame(bool value);
    bool VisibleMarker() const { return visibleMarker_; }
    void SetVisibleMarker(bool value);
    // The three parameter boxes: each is shown while the tool is visible and its flag is on.
    bool VisibleCaptionBox() const { return visibleCaptionBox_; }
    void SetVisibleCaptionBox(bool value);
    bool VisibleSignalBox() const { return visibleSignalBox_; }
    void SetVisibleSignalBox(bool value);
    bool VisibleMarkerBox() const { return visibleMarkerBox_; }
    void SetVisibleMarkerBox(bool value);
    void ApplyColors();

    // ---- Parameter boxes (owned by the tool) ----
    TAxisCaptionBox* CaptionBox() const;
    TAxisSignalBox* SignalBox() const;
    TAxisMarkerBox* MarkerBox() const;
    // The boxes' snap point on the axis and their default place beside it.
    void GetBoxSnapPoint(TCustomBoxToolEx* box, TSnapPoint& point) const;
    void GetBoxMoveSnapPoint(TCustomBoxToolEx* box, TSnapPoint& point) const;
    // The boxes that still exist, caption, signal, marker.
    std::vector<TCustomAxisPrmBox*> Boxes() const;

    // ---- Designed copies (taken by Loaded) ----
    struct TDesigned {
        double StartPosition = 0, EndPosition = 100, Maximum = 100, Minimum = -100;
        double Shift = 0.5, Drift = 0, Scale = 1;
        TColor Color = clRed;
        std::uint8_t SeriesWidth = 1;
        TAxisVLayout AxisLayout = alLeft;
        TTransparency GridTransparency = 50;
        bool VisibleGrid = true, VisibleGridMinor = true, VisibleLabel = false;
        bool VisibleFrame = false, VisibleMarker = true, VisibleZoomViewfinder = true;
        bool VisibleCaptionBox = false, VisibleSignalBox = false, VisibleMarkerBox = false;
    };
    TDesigned Designed;

    // ---- Handles (recomputed at every Draw; areas after every paint) ----
    TRect TopHandle, BodyHandle, BottomHandle, ZeroHandle, ScaleHandle;
    TRect AxisArea, HotArea;
    bool HandlesShown = false;
    bool HandlesDrawn = false;
    bool InBringToTop = false;
    // Empty until the first Draw; rebuilt when Color or AxisLayout changes.
    const axisctl::THandleBitmaps& HandleBitmaps() const { return bitmaps_; }

    // ---- Gesture state ----
    std::uint8_t GestureMode = 0;
    int ZeroRow = 0;  // pointer row of a drift drag, where the ring is painted

    // ---- Events ----
    std::function<void(TAxisControlToolEx* sender, TActxProperty prop)> OnChange;
    std::function<void(TAxisControlToolEx* sender)> OnBringToTop;
    std::function<void(TAxisControlToolEx* sender)> OnSetup;
    // list is GroupList: the window may change the group before the values are copied.
    std::function<void(TAxisControlToolEx* sender, std::vector<TAxisControlToolEx*>& list,
                       TActionGroups action)>
        OnGroupEvent;
    std::function<void(TAxisControlToolEx* sender)> OnAlignOriginal;
    std::function<void(TAxisControlToolEx* sender, std::uint8_t index)> OnAlignUser;
    std::function<void(TAxisControlToolEx* sender)> OnBasicPopupMenu;
    std::function<void(TAxisControlToolEx* sender)> OnZeroPopupMenu;
    std::function<void(TAxisControlToolEx* sender, TShortCut key, bool& disabled)> OnShortCut;
    std::function<void(TAxisControlToolEx* sender)> OnSelectColor;

    // ---- Tool operations ----
    void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void ShortCut(TShortCut key, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    void BringToTop() override;
    static void DoToolShortCut(TAxisControlToolEx* tool, TShortCut key);

    // ---- Menus (AxisPopupMenus.cpp) ----
    void ShowBasicPopupMenu(TPoint screenPoint);
    void ShowZeroPopupMenu(int x, int y);

    // Viewfinder state, for tests and descendants.
    bool ViewfinderShown() const { return vfShown_; }
    int ViewfinderRow() const { return vfRow_; }
    bool ZoomRectActive() const { return savedImage_ != nullptr; }

protected:
    // The bound axis's pixels: start S, end E, size H.
    int AxisS() const;
    int AxisE() const;

private:
    void BindAxis(TChartAxis* axis);
    void UpdateAxisRange();
    void PushRangeToAxis();
    void StoreSDS(const axisctl::TSDS& sds);
    void StorePosition(double aStart, double aEnd);
    void StoreBand(const axisctl::TBand& band) { StorePosition(band.Start, band.End); }
    void ApplyBand(const axisctl::TBand& band);
    void ClearAlignFlags();
    void SaveBand();
    bool HasSavedBand() const { return SavedStartPosition != 0 || SavedEndPosition != 0; }
    void RestoreSavedBand();
    void Changed(TActxProperty prop) {
        if (OnChange) OnChange(this, prop);
    }
    void RepaintIfShown();
    void ApplyGrid();
    bool EnsureBitmaps();
    void StoreDesignedState();

    // Input (AxisControlInput.cpp).
    void Apply(TActionGroups group);
    void GroupStart(TActionGroups action, TShiftState shift);
    void SetCursor(int cursor);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y, bool& handled);
    void MouseMove(TShiftState shift, int x, int y, bool& handled);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y, bool& handled);
    bool OnAnyHandle(int x, int y) const;
    int HandleHeight(int handle) const;
    void UpdateViewfinder();
    void PaintViewfinder(TCanvas& canvas);
    void BeginZoomRect();
    void DrawZoomRect(int row);
    void EndZoomRect();
    bool ZoomModifierHeld(TShiftState shift) const;
    bool RunKey(int index);

    TChartAxis* axis_ = nullptr;
    std::string axisVName_;
    std::string caption_;
    TChartSeries* series_ = nullptr;
    double minimum_ = -100;
    double maximum_ = 100;
    axisctl::TSDS sds_;
    axisctl::TAxisRange shown_;
    axisctl::TBand band_;
    TColor color_ = clRed;
    std::uint8_t seriesWidth_ = 1;
    TAxisVLayout layout_ = alLeft;
    TTransparency gridTransparency_ = 50;
    bool visibleGrid_ = true;
    bool visibleGridMinor_ = true;
    bool visibleLabel_ = false;
    bool visibleFrame_ = false;
    bool visibleMarker_ = true;
    bool visibleCaptionBox_ = false;
    bool visibleSignalBox_ = false;
    bool visibleMarkerBox_ = false;

    axisctl::THandleBitmaps bitmaps_;
    bool bitmapsStale_ = true;

    QPointer<TAxisCaptionBox> captionBox_;
    QPointer<TAxisSignalBox> signalBox_;
    QPointer<TAxisMarkerBox> markerBox_;
    void RaiseBoxes();

    // Gestures.
    int grip_ = 0;
    double driftStart_ = 0;
    int driftPressRow_ = 0;
    int zoomStartRow_ = 0;
    int lastRow_ = 0;
    bool vfWanted_ = false;
    int vfWantedRow_ = 0;
    bool vfShown_ = false;
    int vfRow_ = 0;
    std::int64_t lastDblClick_ = -1000000;
    bool ownsCursor_ = false;
    std::shared_ptr<TBitmap> savedImage_;
    std::shared_ptr<TBitmap> workImage_;
};

}  // namespace vx
