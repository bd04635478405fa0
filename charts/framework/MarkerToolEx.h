// A marker line across a chart's plot at a value of one of its axes (vertical line for a
// horizontal axis, horizontal line for a vertical one), with an icon at one end as its
// handle and an optional remark box. The marker keeps either its screen position while the
// axis scrolls (its value follows) or its value (its position follows). Placement and
// following run at chart event 5, just before the tools paint.
#pragma once

#include <functional>
#include <string>

#include "charts/framework/ChartCustomToolEx.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/Cursors.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

class TChartAxis;

inline constexpr TCursor crMarkerV = 300;  // markers of vertical axes
inline constexpr TCursor crMarkerH = 301;  // markers of horizontal axes

enum TMarkerAttach : std::uint8_t { maToScreen, maToSignal };
using TMarkerOptions = std::uint8_t;
inline constexpr TMarkerOptions moHideOutsideRect = 1;
inline constexpr TMarkerOptions moClipOutsideRect = 2;
inline constexpr TMarkerOptions moValueInRemark = 4;
inline constexpr TMarkerOptions moHideLineStill = 8;
enum TMarkerInitPos : std::uint8_t { mipAxisInitPos, mipValue, mipPosition };
enum TMarkerLayoutAxis : std::uint8_t { mlaOnAxis, mlaOtherSide };
enum TMarkerLayoutRect : std::uint8_t { mlrInside, mlrOutside };
enum TMarkerShape : std::uint8_t {
    msTriangleLeft,
    msTriangleTop,
    msTriangleBottom,
    msTriangleRight,
    msTriangleAuto,
    msRectangle,
    msEllipse,
};
enum TRemarkLayout : std::uint8_t { rlInline, rlAcross };
enum TRemarkPosition : std::uint8_t { rpNearMarker, rpOtherSide };

// The 3 x 5 glyph of an icon symbol (' ', '0'..'9', 'A'..'F'): five rows of three bits, the
// high bit left; false for any other character.
bool MarkerSymbolGlyph(char symbol, std::uint8_t (&rows)[5]);

class TMarkerToolEx : public TChartCustomToolEx {
public:
    explicit TMarkerToolEx(QObject* owner = nullptr);

    void SetParentChart(TChart* value) override;

    bool Enabled = true;
    std::string Hint;
    bool RemarkHideInHint = true;
    std::string RemarkValueFormat = "#,##0.###";
    // Placement at the next paint: 0 none, 1 by InitPos, 2 by InitRePos.
    std::uint8_t InitPending = 0;
    // Suppresses one OnChange of a value that follows the screen.
    bool SkipChange = false;

    std::function<void(TMarkerToolEx*)> OnChange;
    std::function<void(TMarkerToolEx*)> OnMoveStart;
    std::function<void(TMarkerToolEx*)> OnMove;
    std::function<void(TMarkerToolEx*)> OnMoveEnd;
    std::function<void(TMarkerToolEx*, TShiftState, int x, int y)> OnRightClick;
    std::function<void(TMarkerToolEx*)> OnDblClick;

    // ---- Axis and value ----
    const std::string& AxisName() const { return axisName_; }
    void SetAxisName(const std::string& value);
    TChartAxis* Axis() const { return axis_; }
    void SetAxis(TChartAxis* axis);
    double Value() const { return value_; }
    void SetValue(double value);
    // SetValue, then OnChange (and the remark with moValueInRemark) when it changed.
    void ChangeValue(double value);
    int MarkerPos() const { return markerPos_; }
    double RelPos() const { return relPos_; }
    bool Hidden() const { return hidden_; }
    bool Dragging() const { return dragging_; }

    TMarkerAttach Attach() const { return attach_; }
    void SetAttach(TMarkerAttach value);
    TMarkerOptions Options() const { return options_; }
    void SetOptions(TMarkerOptions value);
    TMarkerInitPos InitPos = mipAxisInitPos;
    TMarkerInitPos InitRePos = mipAxisInitPos;
    void SetInitPos(TMarkerInitPos value) { InitPos = value; }
    double InitAxisPos() const { return initAxisPos_; }
    void SetInitAxisPos(double value) { initAxisPos_ = value; }

    // ---- Icon ----
    const TPen& Pen() const { return pen_; }
    void SetPen(const TPen& value);
    char IconSymbol() const { return iconSymbol_; }
    // False, and nothing changed, for a symbol other than blank, 0..9 and A..F.
    bool SetIconSymbol(char value);
    TMarkerLayoutAxis IconLayoutAxis() const { return layoutAxis_; }
    void SetIconLayoutAxis(TMarkerLayoutAxis value);
    TMarkerLayoutRect IconLayoutRect() const { return layoutRect_; }
    void SetIconLayoutRect(TMarkerLayoutRect value);
    TMarkerShape IconShape() const { return shape_; }
    void SetIconShape(TMarkerShape value);
    int IconWidth() const { return iconW_; }
    int IconHeight() const { return iconH_; }
    void SetIconWidth(int value);
    void SetIconHeight(int value);

    // ---- Remark ----
    const std::string& Remark() const { return remark_; }
    void SetRemark(const std::string& value);
    bool RemarkVisible() const { return remarkVisible_; }
    void SetRemarkVisible(bool value);
    TFont RemarkFont;
    TRemarkLayout RemarkLayout = rlInline;
    TRemarkPosition RemarkPosition = rpOtherSide;
    TColor RemarkBrushColor = clInfoBk;
    TColor RemarkPenColor = clBtnFace;
    TTransparency RemarkTransparency = 0;
    // Call after changing the plain remark options above.
    void RemarkChanged();

    // On the icon or the remark box of the last paint.
    bool HitTest(TPoint p) const;
    // On the line band (unless the line is hidden) or the icon.
    bool OnMarker(TPoint p) const;
    TRect IconRect() const { return iconRect_; }
    TRect RemarkRect() const { return remarkRect_; }
    TRect LineRect() const { return lineRect_; }
    // The icon as painted (the pen colour on the shape, black around it).
    const TBitmap& IconImage();

    static constexpr TShortCut kResetKey = 0x604D;  // Ctrl+Shift+M

    void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void ShortCut(TShortCut key, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;

private:
    bool Horizontal() const;
    void Bind(TChartAxis* axis);
    void Place();
    void DoChange();
    double ValueAt(int pos) const;
    int PosOf(double value) const;
    int PosFromRel() const;
    double RelFromPos(int pos) const;
    TMarkerShape ResolvedShape() const;
    bool IconAtLowEnd() const;
    void RebuildIcon();
    void RepaintIfShown();
    bool RemarkPainted() const;
    void DrawIcon(TCanvas& canvas);
    void DrawRemark(TCanvas& canvas, const TRect& plot, bool iconLow, bool iconOutside);
    TCursor MarkerCursor() const { return Horizontal() ? crMarkerH : crMarkerV; }

    std::string axisName_;
    TChartAxis* axis_ = nullptr;
    double value_ = 0;
    TMarkerAttach attach_ = maToScreen;
    TMarkerOptions options_ = 0;
    double initAxisPos_ = 0;
    TPen pen_;
    char iconSymbol_ = ' ';
    TMarkerLayoutAxis layoutAxis_ = mlaOtherSide;
    TMarkerLayoutRect layoutRect_ = mlrOutside;
    TMarkerShape shape_ = msTriangleBottom;
    TMarkerShape builtShape_ = msTriangleBottom;
    int iconW_ = 15, iconH_ = 8;
    std::string remark_;
    bool remarkVisible_ = false;

    int markerPos_ = 0;
    double relPos_ = 0;
    int axisStart_ = 0, axisEnd_ = 0, plotLo_ = 0, plotHi_ = 0;
    bool followValue_ = false;
    bool hidden_ = false;
    bool dragging_ = false;
    int dragOffset_ = 0;
    bool rightPressed_ = false;
    bool iconDirty_ = true;
    TBitmap mask_, image_;
    TRect lineRect_, iconRect_, remarkRect_;
    TShortCut resetKey_ = kResetKey;
};

}  // namespace vx
