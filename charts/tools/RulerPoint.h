// A reference point of a crank-angle ruler: a small circle with a label that tells the ruler
// value of a place of the signal, optionally its angle relative to the nearest cylinder
// step, its value on a vertical axis and a remark. The user places it with a double click
// (the ruler's DblClickOutside), drags it with the left button, opens its settings with a
// right click (the ruler's OnRptSetup) and deletes it with a double click.
//
// The point belongs to its ruler (its owner), which keeps it in Points. Horizontally it
// follows RulerValue through the ruler's scale; vertically AxisValue through Axis, or,
// without an axis, its relative height in the plot. The fields are public: the windows'
// point dialog and data files read and write them directly.
#pragma once

#include <cstdint>
#include <string>

#include "charts/framework/ChartCustomToolEx.h"
#include "toolkit/Color.h"
#include "toolkit/Geometry.h"

namespace vx {

class TAxisControlToolEx;
class TRulerToolEx;

// The cursor of a point's drag and hover.
inline constexpr int crMoveRulerPoint = 600;
// The remark keeps at most this many characters.
inline constexpr int RulerPointRemarkLength = 64;

inline constexpr const char* RulerPointHintText =
    "Переместить точку - щелчок левой кнопкой и перетащить не отпуская кнопку. Окно настройки "
    "точки - щелчок правой кнопкой. Удалить точку - двойной щелчок";

// The settings a ruler copies from its PointDefaults into each new point.
struct TRulerPointDefaults {
    bool ShowRulerValue = true;
    bool ShowRelAngle = false;
    bool ShowAxisValue = false;
    bool ShowRemark = false;
    TAxisControlToolEx* Axis = nullptr;  // referenced, not owned
    int AxisChannel = -1;
    std::uint8_t TextCorner = 1;  // 0 above left, 1 above right, 2 below right, 3 below left
    TColor Color = clWhite;
    bool ColorAsAxis = false;
    bool Filled = true;
};

class TRulerPoint : public TChartCustomToolEx {
public:
    // owner: the ruler (any other owner leaves the point without ruler mapping).
    explicit TRulerPoint(QObject* owner = nullptr);

    // The ruler that owns the point; nullptr otherwise.
    TRulerToolEx* Ruler() const;

    // ---- Fields (public: the point dialog and the data files edit them) ----
    int Left = 0, Top = 0;  // the marker's top-left corner in chart pixels, set at each paint
    int Width = 9, Height = 9;
    // The plot rectangle's top and bottom at the latest paint or attachment.
    int StoredPlotTop = 0, StoredPlotBottom = 0;
    double RulerValue = 0;
    double AxisValue = 0;
    bool ShowRulerValue = true;
    bool ShowRelAngle = false;
    bool ShowAxisValue = false;
    bool ShowRemark = false;
    TAxisControlToolEx* Axis = nullptr;  // referenced; the windows clear it (SetAxis(nullptr))
    int AxisChannel = -1;                // for the windows; the point does not use it
    std::string Remark;                  // SetRemark keeps it within RulerPointRemarkLength
    std::uint8_t TextCorner = 1;
    TColor Color = clWhite;
    bool ColorAsAxis = false;
    bool Filled = true;
    TColor TextBgColor = clInfoBk;
    TColor TextRectColor = clBtnFace;
    bool Dragging = false;
    TPoint GripOffset;
    bool RightPressed = false;
    // Component words the windows keep with the point (Tag 1 marks a symmetry mark;
    // DesignInfo holds two 16-bit angles).
    int Tag = 0;
    std::int32_t DesignInfo = 0;

    // The ten settings of the ruler's defaults, and back.
    void ApplyDefaults(const TRulerPointDefaults& d);
    TRulerPointDefaults Defaults() const;
    // The remark cut to RulerPointRemarkLength characters (whole UTF-8 characters).
    void SetRemark(const std::string& value);

    // Binds the point to a vertical axis tool and reads its axis value at the marker's
    // middle; no repaint.
    void SetAxis(TAxisControlToolEx* axisTool);
    // The marker, edges included.
    bool HitTest(int x, int y) const;
    // The label's text as the next paint writes it (empty: marker only).
    std::string LabelText() const;
    // The label box (text extent plus the 2-pixel gap) at its corner for a text of size
    // extent; the text is written at the rectangle's top-left.
    TRect LabelRect(TSize extent) const;

    // ---- Tool ----
    void SetParentChart(TChart* value) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    void BringToTop() override;

private:
    void Press(TMouseButton button, int x, int y, bool& handled);
    void DragTo(int x, int y);
    void Release(TMouseButton button, int x, int y, bool& handled);
    void RemoveSelf();
    void ShowCursor(int cursor);

    bool ownsCursor_ = false;  // the chart shows the hover cursor this point set
};

// The relative angle of a ruler value: folded into -step/2 .. step/2 (exactly half a step
// is not folded).
double RulerRelAngle(double value, double step);
// Registers cursor 600 (its picture "MOVE_RPT" is drawn here); once.
void RegisterRulerPointCursor();

}  // namespace vx
