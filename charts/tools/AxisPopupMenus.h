// The two popup menus of the axis control tools, one of each for the whole program: the
// axis popup (grid, labels, frame, viewfinder, handles, boxes, side, stretch, line width,
// colour, setup) and the zero popup (zero point share and signal drift). The tool that opens
// one becomes its target; a command acts on it or, with Ctrl, on every axis tool of its chart.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "charts/tools/AxisControlToolEx.h"
#include "toolkit/Menus.h"

namespace vx::axisctl {

// Frees both menus (at the end of the application).
void FreeAxisMenus();

// The shared axis popup (apart from the scroll bar's menu of the same name).
class TBasicPopupMenu {
public:
    static TBasicPopupMenu& Instance();
    TPopupMenu& Menu() { return *menu_; }
    TAxisControlToolEx* Target() const { return target_; }
    // Sets the target, the check marks and the visible items from the tool.
    void Prepare(TAxisControlToolEx* tool);

private:
    TBasicPopupMenu();
    std::unique_ptr<TPopupMenu> menu_;
    QPointer<TAxisControlToolEx> target_;
    friend void FreeAxisMenus();
};

class TZeroPopupMenu {
public:
    static TZeroPopupMenu& Instance();
    TPopupMenu& Menu() { return *menu_; }
    TAxisControlToolEx* Target() const { return target_; }
    void Prepare(TAxisControlToolEx* tool) { target_ = tool; }

private:
    TZeroPopupMenu();
    std::unique_ptr<TPopupMenu> menu_;
    QPointer<TAxisControlToolEx> target_;
    friend void FreeAxisMenus();
};

// Command = item index * 256 + index in the width submenu.
// A choice with the keys held at the click: Ctrl for every axis of the chart; on the setup
// item with Ctrl, Shift or Alt the tool's Shift, Drift or Scale are copied to its group.
void BasicMenuSelect(TAxisControlToolEx* tool, int command, TShiftState shift);
void BasicMenuClick(TAxisControlToolEx* tool, int command, bool allAxes);
void ZeroMenuSelect(TAxisControlToolEx* tool, int index, TShiftState shift);
void ZeroMenuClick(TAxisControlToolEx* tool, int index, bool allAxes);

// The colour dialog of "&Цвет…" when the tool has no OnSelectColor: true with the chosen
// colour. Qt's colour dialog by default; tests put their own.
extern std::function<bool(TColor& color)> SelectColorDialog;

}  // namespace vx::axisctl
