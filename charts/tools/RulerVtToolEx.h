// The engine-cycle ruler: a crank-angle ruler over the four-stroke cycle of 0..720 degrees
// (TDC at 0, 360, 720). Over the chart it marks, for the first cylinder of the firing order
// or for every marked cylinder, the dead points, the four valve events with icons, arrows
// and angle texts, valve zones, and the crankshaft speed per cycle or per cylinder. The user
// drags a valve-event line to correct the timing of one cylinder, or with Ctrl (and every
// cylinder marked) of all of them. The owning window fills an autotune strip of buttons at
// the band's right end and hears its clicks and keys through OnAutotuneBtClick.
//
// The marks of a paint are planned by PlanRulerMarks (RulerMarking.h) and painted by
// RulerVtPaint.cpp, which also keeps the hit positions of the lines and buttons.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "charts/tools/RulerMarking.h"
#include "charts/tools/RulerToolEx.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

// The cursor over and while dragging a valve-event line.
inline constexpr int crValveLineMove = 601;

inline constexpr const char* RulerVtLineHint =
    "Переместить линию разметки фазы - щелчок левой кнопкой и перетащить линию не отпуская "
    "кнопку. Для синхронного перемещения текущей фазы всех цилиндров - удерживайте Ctrl";
inline constexpr const char* RulerVtShiftHint =
    ". Зафиксировать горизонтальную позицию - удерживайте нажатой клавишу Shift";

// Alt+Left, Alt+Right, Ctrl+Alt+Left, Ctrl+Alt+Right: previous and next autotune step.
extern TShortCut RulerVtShortCuts[4];

class TRulerVtToolEx : public TRulerToolEx, public TRulerCycle {
public:
    using TAutotuneButtonClickEvent =
        std::function<void(TRulerVtToolEx* sender, TAutotuneButton button)>;

    explicit TRulerVtToolEx(QObject* owner = nullptr);
    ~TRulerVtToolEx() override;

    // ---- Firing order and marking ----
    TCylinderMarking CylinderMarking() const { return Marking; }
    void SetCylinderMarking(TCylinderMarking value);
    const std::string& CylinderOrder() const { return cylinderOrder_; }
    // A text that does not parse changes nothing.
    void SetCylinderOrder(const std::string& value);
    int GetCylinderOrderItem(int pos) const { return CylinderNumbers[pos]; }
    // Writes the number alone: no check, no repaint, the order text stays.
    void SetCylinderOrderItem(int pos, int number) {
        CylinderNumbers[pos] = static_cast<std::uint8_t>(number);
    }
    bool GetCylinderVisible(int index) const { return CylinderVisible[index]; }
    bool GetDefaultCylinderVisible(int index) const { return defaults_.CylinderVisible[index]; }
    // The last marked cylinder stays marked.
    void SetCylinderVisible(int index, bool value);

    // ---- Valve timing ----
    // Flat index k * 4 + e; the published angles read position 0 (index 0..3).
    double GetValveTimeAngle(int index) const { return ValveAngles[index]; }
    double GetDefaultValveTimeAngle(int event) const { return defaults_.Angles[event]; }
    void SetValveTimeAngleAt(int index, double angle);
    // The event (mod 4) of all twelve positions.
    void SetValveTimeAngle(int event, double angle);
    void SetValveTimeAngles(double oc, double oo, double co, double cc);
    double ValveTimeAngleOC() const { return ValveAngles[veOC]; }
    double ValveTimeAngleOO() const { return ValveAngles[veOO]; }
    double ValveTimeAngleCO() const { return ValveAngles[veCO]; }
    double ValveTimeAngleCC() const { return ValveAngles[veCC]; }
    bool GetValveTimeMarking(int event) const { return ValveTimeMarking[event]; }
    bool GetDefaultValveTimeMarking(int event) const { return defaults_.ValveTimeMarking[event]; }
    void SetValveTimeMarking(int event, bool value);
    double SparkAngle = 0;  // degrees before TDC, painted by the phase box
    void SetSparkAngle(double angle);
    // What SaveDefaults kept of the cycle.
    TCylinderMarking DefaultCylinderMarking() const { return defaults_.Marking; }
    const std::string& DefaultCylinderOrder() const { return defaults_.CylinderOrder; }
    double DefaultSparkAngle() const { return defaults_.SparkAngle; }
    const TRulerSwitches& DefaultSwitches() const { return defaults_.Switches; }
    // What the table, phase and image boxes read of this ruler.
    bool GetCycleInfo(TRulerCycleInfo& info) const override;
    bool EnabledValveTimeMove = true;

    // ---- Switches ----
    bool DeadPointVisible() const { return Switches.DeadPointVisible; }
    void SetDeadPointVisible(bool value);
    bool ValveTimeVisible() const { return Switches.ValveTimeVisible; }
    void SetValveTimeVisible(bool value);
    bool ValveTimeArrow() const { return Switches.ValveTimeArrow; }
    void SetValveTimeArrow(bool value);
    bool ValveTimeIcon() const { return Switches.ValveTimeIcon; }
    void SetValveTimeIcon(bool value);
    bool ValveTimeAbsAngle() const { return Switches.ValveTimeAbsAngle; }
    void SetValveTimeAbsAngle(bool value);
    bool ValveTimeRelAngle() const { return Switches.ValveTimeRelAngle; }
    void SetValveTimeRelAngle(bool value);
    bool ValveTimeCylinder() const { return Switches.ValveTimeCylinder; }
    void SetValveTimeCylinder(bool value);
    // At most one of the three zone kinds is on.
    bool RangeOpen() const { return Switches.RangeOpen; }
    void SetRangeOpen(bool value);
    bool RangeOverlap() const { return Switches.RangeOverlap; }
    void SetRangeOverlap(bool value);
    bool RangeValid() const { return Switches.RangeValid; }
    void SetRangeValid(bool value);
    bool RangeVvt() const { return Switches.RangeVvt; }
    void SetRangeVvt(bool value);
    // At most one speed label kind is on.
    bool RpmAvr() const { return Switches.RpmAvr; }
    void SetRpmAvr(bool value);
    bool RpmCyl() const { return Switches.RpmCyl; }
    void SetRpmCyl(bool value);

    // ---- Look ----
    const TPen& DeadPointPen() const { return deadPointPen_; }
    void SetDeadPointPen(const TPen& value);
    const TPen& ValveTimePenOut() const { return penOut_; }
    void SetValveTimePenOut(const TPen& value);
    const TPen& ValveTimePenIn() const { return penIn_; }
    void SetValveTimePenIn(const TPen& value);
    TTransparency DeadPointTransparency() const { return deadPointTransparency_; }
    void SetDeadPointTransparency(TTransparency value);
    TTransparency ValveTimeTransparency() const { return valveTimeTransparency_; }
    void SetValveTimeTransparency(TTransparency value);
    TColor ValveTimeTextBgColor() const { return textBgColor_; }
    void SetValveTimeTextBgColor(TColor value);
    TColor ValveTimeTextRectColor() const { return textRectColor_; }
    void SetValveTimeTextRectColor(TColor value);
    TColor RangeOutColor() const { return rangeOutColor_; }
    void SetRangeOutColor(TColor value);
    TTransparency RangeOutTransparency() const { return rangeOutTransparency_; }
    void SetRangeOutTransparency(TTransparency value);
    TColor RangeInColor() const { return rangeInColor_; }
    void SetRangeInColor(TColor value);
    TTransparency RangeInTransparency() const { return rangeInTransparency_; }
    void SetRangeInTransparency(TTransparency value);

    // ---- Autotune strip (driven by the owning window) ----
    std::string AutotuneCaption;  // empty: no strip, no keys
    TAutotuneButtons AutotuneButtons = 0;
    TAutotuneButtons AutotuneButtonsDown = 0;
    std::array<std::string, 4> AutotuneHints;
    // Where each button was painted by the latest paint; empty when not shown.
    std::array<TRect, 4> AutotuneButtonRects{};
    void SetAutotuneCaption(const std::string& value);
    void SetAutotuneButtons(TAutotuneButtons value);
    void SetAutotuneButtonsDown(TAutotuneButtons value);
    void SetAutotuneHint(int index, const std::string& value) { AutotuneHints[index] = value; }
    TAutotuneButtonClickEvent OnAutotuneBtClick;

    // ---- Line drag ----
    bool LineDragging = false;
    int DragIndex = -1;
    int DragEvent = 0;
    double DragStartValue = 0;
    bool DragAllCylinders = false;
    std::array<double, RulerCylinderMax> DragSavedAngles{};

    // Hit positions of the valve-event lines of the latest paint.
    std::vector<int> LinePixels;
    std::vector<int> LineIndices;
    // The flat index of the first line within 2 pixels of x; -1 when none.
    int LineAt(int x) const;
    // The shown button whose latest rectangle holds (x, y), edges included, sought in the
    // order next, lock, scale, prev; -1 when none.
    int AutotuneButtonAt(int x, int y) const;

    // The plan of the latest paint (for tests and the satellites).
    const TRulerMarks& Marks() const { return marks_; }

    // ---- Tool ----
    void SaveDefaults() override;
    void RestoreDefaults() override;
    void ShortCut(TShortCut key, bool& handled) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void DoBeforeDraw(TCanvas& canvas, TRect& rect) override;
    // The engine-cycle items of the ruler menu and the commands of its marking submenu.
    void UpdatePopupMenu() override;
    void MenuCommand(std::uint16_t command) override;

private:
    struct TCycleDefaults {
        TCylinderMarking Marking = cmSingle;
        std::string CylinderOrder = "1-3-4-2";
        std::array<double, ValveEventCount> Angles = DefaultValveAngles;
        double SparkAngle = 0;
        std::array<bool, RulerCylinderMax> CylinderVisible{};
        std::array<bool, ValveEventCount> ValveTimeMarking{};
        TRulerSwitches Switches;
    };

    void RepaintMarking();
    void RepaintDeadPoints();
    void RepaintValveTime();
    void RepaintValveText();
    void RepaintRanges();
    void SetSwitch(bool TRulerSwitches::*field, bool value);
    void SetZoneSwitch(bool TRulerSwitches::*field, bool value);
    void SetRpmSwitch(bool TRulerSwitches::*field, bool value);
    bool ChartHoldsMouse() const;
    void ShowCursor(int cursor);
    void LinePress(TMouseButton button, TShiftState shift, int x, int y, bool& handled);
    void LineMove(TShiftState shift, int x, int y, bool& handled);
    void LineRelease(TMouseButton button, TShiftState shift, int x, int y, bool& handled);
    void PaintMarks(TCanvas& canvas);
    void PaintLine(TCanvas& canvas, const TRulerLineMark& m, const TPen& pen, TColor lineColor);
    void PaintStrip(TCanvas& canvas);
    // A framed text block (background, frame, texts one under the other) as painted.
    void PaintTextBlock(TCanvas& canvas, const TRect& r, const std::string* texts, const int* textX,
                        int count, int step, int charHeight);

    std::string cylinderOrder_ = "1-3-4-2";
    TPen deadPointPen_{clGreen, 1, psDashDot, pmCopy};
    TPen penOut_{clRed, 1, psSolid, pmCopy};
    TPen penIn_{clBlue, 1, psSolid, pmCopy};
    TTransparency deadPointTransparency_ = 50;
    TTransparency valveTimeTransparency_ = 50;
    TColor textBgColor_ = clInfoBk;
    TColor textRectColor_ = clBtnFace;
    TColor rangeOutColor_ = clRed;
    TTransparency rangeOutTransparency_ = 90;
    TColor rangeInColor_ = clBlue;
    TTransparency rangeInTransparency_ = 90;
    TCycleDefaults defaults_;
    TRulerMarks marks_;
    bool ownsLineCursor_ = false;
    // Text widths and painted text blocks of earlier paints: a drag repaints the same
    // texts over and over. Used with the default text metrics only.
    std::unordered_map<std::string, int> textWidths_;
    std::unordered_map<std::string, TBitmap> textBlocks_;
};

// The four valve icons ("VT_OC", "VT_OO", "VT_CO", "VT_CC"), drawn once; transparent.
const TBitmap& ValveIcon(TValveEvent event);
// Registers cursor 601 once.
void RegisterValveLineCursor();

}  // namespace vx
