// The keys of all scroll control bars and of the chart tools of every chart with a bar. One
// place serves them: the listener of the most recently focused bar (the head of BarList) on
// the program's message tap. It picks the bar a key is meant for, runs the bar's 29
// shortcuts, hands other registered keys to the chart's tools, cancels gestures on Esc and
// lets the chart under the mouse refresh its cursor when Shift, Ctrl or Alt change.
// The routing works on IBarKeyTarget, so it runs with fake bars as well as real ones.
#pragma once

#include <QFlags>
#include <Qt>
#include <functional>
#include <span>
#include <vector>

#include "toolkit/AppMsgTapping.h"
#include "toolkit/Canvas.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

class TChartScrollControlBar;
class TChart;

// Mouse actions of a bar that Esc cancels: a zoom rectangle, a marker being placed.
inline constexpr int kMouseActionZoomRect1 = 7, kMouseActionZoomRect2 = 8;
inline constexpr int kMouseActionMarker1 = 11, kMouseActionMarker2 = 12;

// A bar as the key routing sees it.
class IBarKeyTarget {
public:
    virtual ~IBarKeyTarget() = default;
    virtual bool Focused() const = 0;
    // The bar's window is visible and its form is the active form.
    virtual bool OnActiveForm() const = 0;
    virtual bool EnabledShortCut() const = 0;
    // The tool list of the bar's chart knows the modified key (false without a chart).
    virtual bool ChartKnowsModifiedKey(TShortCut key) const = 0;
    // The chart's tools take a key outside the bar's table when their list has shortcuts
    // on and the key registered; the result is the list's answer (false without a chart).
    virtual bool ChartShortCut(TShortCut key) = 0;
    virtual void TakeFocus() = 0;
    // One row (0..28) of the bar's table, its condition checked by the bar.
    virtual void RunShortCut(int row) = 0;
    virtual int MouseAction() const = 0;
    virtual void SetMouseAction(int value) = 0;
    virtual void RestoreChartImage() = 0;
};

// The row of the bar's table that holds the key; -1 when none.
int BarShortCutRow(TShortCut key);
// The target of a key and what it does there; true when the key was taken.
bool BarHandleKey(std::span<IBarKeyTarget* const> bars, TShortCut key);
// Cancels the first zoom rectangle or armed marker from the head; true when one was.
bool BarCancelByEsc(std::span<IBarKeyTarget* const> bars);

// A real bar's side of the routing: its listener callback and its 29 rows. The bar's chart
// mouse plugs in through the seams below.
class TBarKeys final : public IBarKeyTarget {
public:
    explicit TBarKeys(TChartScrollControlBar& bar);
    ~TBarKeys() override;
    TBarKeys(const TBarKeys&) = delete;
    TBarKeys& operator=(const TBarKeys&) = delete;

    // ---- Seams of the bar's chart mouse ----
    std::function<int()> GetMouseAction;
    std::function<void(int)> PutMouseAction;
    std::function<void()> RestoreImage;
    std::function<void()> ZoomBack;
    // Ctrl+M: the chart popup menu at a screen point.
    std::function<void(TPoint screen)> OpenChartPopup;

    // The listener callback (the bar's listener on the message tap).
    void AppMessage(const TAppMsg& msg, bool& handled, bool& stop);

    bool Focused() const override;
    bool OnActiveForm() const override;
    bool EnabledShortCut() const override;
    bool ChartKnowsModifiedKey(TShortCut key) const override;
    bool ChartShortCut(TShortCut key) override;
    void TakeFocus() override;
    void RunShortCut(int row) override;
    int MouseAction() const override { return GetMouseAction ? GetMouseAction() : 0; }
    void SetMouseAction(int value) override {
        if (PutMouseAction) PutMouseAction(value);
    }
    void RestoreChartImage() override {
        if (RestoreImage) RestoreImage();
    }

private:
    // A mouse move into the chart under the cursor with the shift state the key message
    // gives (the modifier pressed counts as held); true when there was a chart.
    bool ModifierMove(Qt::KeyboardModifiers keys);

    TChartScrollControlBar& bar_;
};

}  // namespace vx
