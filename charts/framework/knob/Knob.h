// TKnob: a rotary knob that selects one value out of an ordered series by turning it with
// the mouse, the keys or the wheel. A bevelled disc with ticks along an arc, labels at the
// major ticks, a triangular cursor at the selected value and its caption in the disc.
//
// The picture is kept in three layers, each built from the one below: the background (fill,
// ring gradient, inner disc, focus frame), the ticks (ticks and labels) and the cursor
// (cursor and caption). A change marks the lowest layer it touches stale; the next paint, or
// RebuildLayers, rebuilds from there up. The ticks rebuild generates a pending automatic
// series, re-selects or snaps the value and places the labels; the cursor rebuild reports a
// changed value through OnValueChange.
//
// Angles are radians from straight down, clockwise on the screen: the point at radius r is
// (cx - sin a * r, cy + cos a * r). Property limits apply at run time, not while loading
// (between BeginLoading and Loaded).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "charts/framework/knob/KnobSelection.h"
#include "charts/framework/knob/KnobText.h"
#include "charts/framework/knob/KnobTypes.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/Color.h"

namespace vx {

class TKnob : public QWidget {
    Q_OBJECT

public:
    explicit TKnob(QWidget* parent = nullptr);
    ~TKnob() override;

    // ---- Loading: properties are stored as given, nothing is reported ----
    void BeginLoading();
    // Ends loading; rebuilds the layers at once with SeriesForceCalc.
    void Loaded();
    bool Loading() const { return loading_; }

    // ---- Disc ----
    int BgKnobCenterX() const { return centerX_; }
    void SetBgKnobCenterX(int value);
    int BgKnobCenterY() const { return centerY_; }
    void SetBgKnobCenterY(int value);
    TColor BgColor() const { return bgColor_; }
    void SetBgColor(TColor value);
    TColor BgBCStartColor() const { return bcStartColor_; }
    void SetBgBCStartColor(TColor value);
    TColor BgBCEndColor() const { return bcEndColor_; }
    void SetBgBCEndColor(TColor value);
    TColor BgTCColor() const { return tcColor_; }
    void SetBgTCColor(TColor value);
    // Ring diameter, BgTCDiameter..min(Height, Width).
    int BgBCDiameter() const { return bcDiameter_; }
    void SetBgBCDiameter(int value);
    // Inner disc diameter, 5..BgBCDiameter; a press inside it does not turn the knob.
    int BgTCDiameter() const { return tcDiameter_; }
    void SetBgTCDiameter(int value);
    bool ShowFocusRect() const { return showFocusRect_; }
    void SetShowFocusRect(bool value);

    // ---- Ticks and labels ----
    TColor TicksColor() const { return ticksColor_; }
    void SetTicksColor(TColor value);
    TColor TicksMinorColor() const { return ticksMinorColor_; }
    void SetTicksMinorColor(TColor value);
    // Ticks and labels of disabled values; cursor and caption of a disabled control.
    TColor TicksDisableColor() const { return ticksDisableColor_; }
    void SetTicksDisableColor(TColor value);
    const TFont& LabelsFont() const { return labelsFont_; }
    void SetLabelsFont(const TFont& value);
    TLabelDimension LabelsDimension() const { return labelsDimension_; }
    void SetLabelsDimension(TLabelDimension value);
    int TicksSpace() const { return ticksSpace_; }  // 0..10
    void SetTicksSpace(int value);
    int TicksLength() const { return ticksLength_; }  // 1..10
    void SetTicksLength(int value);
    int TicksMinorLength() const { return ticksMinorLength_; }  // 1..10
    void SetTicksMinorLength(int value);
    double TicksStartAngle() const { return startAngle_; }  // degrees, 0..180
    void SetTicksStartAngle(double value);
    double TicksEndAngle() const { return endAngle_; }  // degrees, 180..360
    void SetTicksEndAngle(double value);

    // ---- Series ----
    bool SeriesAutomatic() const { return automatic_; }
    void SetSeriesAutomatic(bool value);
    // Rebuild the layers at once on every invalidation and after loading.
    bool SeriesForceCalc() const { return forceCalc_; }
    void SetSeriesForceCalc(bool value);
    // Refreshes stale hints first. Writing is ignored for an automatic series, except while
    // loading.
    const TSeriesValues& SeriesValues();
    void SetSeriesValues(const TSeriesValues& value);
    double SeriesValue() const { return seriesValue_; }
    // Selects the enabled item nearest to the value; reported by the next cursor rebuild
    // (at once when the series is empty). While loading only stored.
    void SetSeriesValue(double value);
    // Stores the value as it is, without selecting or reporting: for callers that then
    // regenerate a pending automatic series, whose re-selection snaps to it.
    void StoreSeriesValue(double value) { seriesValue_ = value; }
    // Values below the minimum or above the maximum are disabled; 0 is no limit.
    double SeriesEnableMin() const { return enableMin_; }
    void SetSeriesEnableMin(double value);
    double SeriesEnableMax() const { return enableMax_; }
    void SetSeriesEnableMax(double value);
    // Range ends of a generated series; non-positive values are ignored.
    double SeriesValueDown() const { return valueDown_; }
    void SetSeriesValueDown(double value);
    double SeriesValueUp() const { return valueUp_; }
    void SetSeriesValueUp(double value);
    bool SeriesValueClip() const { return valueClip_; }
    void SetSeriesValueClip(bool value);
    TSeriesStep SeriesStep() const { return seriesStep_; }
    void SetSeriesStep(TSeriesStep value);
    TSeriesSign SeriesSign() const { return seriesSign_; }
    void SetSeriesSign(TSeriesSign value);
    const std::string& SeriesDimension() const { return dimension_; }
    void SetSeriesDimension(const std::string& value);
    int BaseExp() const { return baseExp_; }  // a signed byte
    void SetBaseExp(std::int8_t value);

    // ---- Cursor and caption ----
    TColor CursorColor() const { return cursorColor_; }
    void SetCursorColor(TColor value);
    int CursorPosition() const { return cursorPosition_; }  // 1..min(Height, Width)
    void SetCursorPosition(int value);
    int CursorHeight() const { return cursorHeight_; }  // 1..min(Height, Width) div 2
    void SetCursorHeight(int value);
    int CursorWidth() const { return cursorWidth_; }  // 1..min(Height, Width) div 2
    void SetCursorWidth(int value);
    const TFont& CaptionFont() const { return captionFont_; }
    void SetCaptionFont(const TFont& value);
    bool CaptionVisible() const { return captionVisible_; }
    void SetCaptionVisible(bool value);

    // ---- Hints ----
    bool HintAutomatic() const { return hintAutomatic_; }
    void SetHintAutomatic(bool value);
    const std::string& HintMain() const { return hintMain_; }
    void SetHintMain(const std::string& value);
    const std::string& HintInvert() const { return hintInvert_; }
    void SetHintInvert(const std::string& value);
    // The selected item's hint (empty when none), stale hints refreshed first; it is also the
    // control's tooltip, which follows every change of the item or of the hint formats.
    std::string Hint();

    // ---- State ----
    int Count() const { return static_cast<int>(series_.size()); }
    int ItemIndex() const { return itemIndex_; }
    // An automatic series waits to be generated by the next ticks rebuild.
    bool SeriesPending() const { return seriesPending_; }
    // Refreshes stale hints, then copies the item; throws std::out_of_range outside
    // 0..Count-1.
    void GetSeriesItem(int index, TSeriesValue& item);
    // Assigns SeriesValue and reports a changed selection at once.
    void ChangeSeriesValue(double value);
    // Rebuilds the stale layers now (generating a pending series), as a paint would.
    void RebuildLayers();

    // ---- The series as the form stores it ("SeriesData", explicit series only) ----
    // False and nothing written for an automatic series.
    bool WriteSeriesData(std::vector<std::uint8_t>& out);
    // A damaged stream gives an empty series.
    void ReadSeriesData(std::span<const std::uint8_t> bytes);

    // ---- Events ----
    // After the series changed and a value was re-selected; the handler may change value.
    std::function<void(TKnob& sender, double& value)> OnSeriesChange;
    // The selected value differs from the last value reported.
    std::function<void(TKnob& sender, double value)> OnValueChange;
    std::function<void(TKnob& sender)> OnMouseEnter;
    std::function<void(TKnob& sender)> OnMouseLeave;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Change routines.
    void BackgroundChanged(bool geometry);
    void TicksChanged(bool regenerate);
    void CursorChanged();
    void HintsChanged();
    void InvalidateKnob();
    void LimitsChanged();

    // Layers (KnobPaint.cpp).
    void BuildBackground();
    void BuildTicks();
    void BuildCursor();
    void GenerateSeries(double textHeight);
    void PlaceLabels(double textHeight, std::span<const TPoint> outer, std::span<const double> ro);

    // Selection.
    void SelectIndex(int index, bool clearOnMinusOne);
    void Snap();
    void Reselect();
    void TrackPoint(int x, int y);
    void ReportValue();
    void RefreshHints();
    TValueTextFormat TextFormat() const;
    int MinSide() const;

    // Options.
    int centerX_ = 45, centerY_ = 35;
    TColor bgColor_ = clBtnFace;
    TColor bcStartColor_ = 0xEBEBEB, bcEndColor_ = 0x848484;
    TColor tcColor_ = clBtnFace;
    int bcDiameter_ = 40, tcDiameter_ = 24;
    bool showFocusRect_ = false;
    TColor ticksColor_ = clBlack, ticksMinorColor_ = clBtnShadow, ticksDisableColor_ = clMedGray;
    TFont labelsFont_;
    TLabelDimension labelsDimension_ = TLabelDimension::ldNone;
    int ticksSpace_ = 1, ticksLength_ = 5, ticksMinorLength_ = 3;
    double startAngle_ = 50, endAngle_ = 310;
    bool automatic_ = true;
    bool forceCalc_ = false;
    double seriesValue_ = 0;
    double enableMin_ = 0, enableMax_ = 0;
    double valueDown_ = 0.001, valueUp_ = 1000;
    bool valueClip_ = true;
    TSeriesStep seriesStep_ = TSeriesStep::ssAuto;
    TSeriesSign seriesSign_ = TSeriesSign::ssReal;
    std::string dimension_;
    std::int8_t baseExp_ = 0;
    TColor cursorColor_ = clRed;
    int cursorPosition_ = 14, cursorHeight_ = 4, cursorWidth_ = 5;
    TFont captionFont_;
    bool captionVisible_ = true;
    bool hintAutomatic_ = true;
    std::string hintMain_ = "Set %s";
    std::string hintInvert_;

    // State.
    bool loading_ = false;
    bool geometryChanged_ = true;
    bool bgStale_ = true;
    TBitmap bg_;
    bool ticksStale_ = false;
    TBitmap ticks_;
    TSeriesValues series_;
    int itemIndex_ = -1;
    bool reselectPending_ = false;
    double lastReported_ = 0;
    TEnabledRange range_;
    bool limitsChanged_ = false;
    bool seriesPending_ = false;
    bool labelsNeedPlacing_ = false;
    bool dragging_ = false;
    bool cursorStale_ = false;
    TBitmap cursor_;
    bool hintsStale_ = false;
    bool rebuilding_ = false;
};

}  // namespace vx
