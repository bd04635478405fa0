// The tool list of a chart: the chart's tools in order, index 0 the head (first for the
// mouse, last painted within its layer). It dispatches the chart's input to the visible
// tools, paints them layer by layer, runs the hold timer and keeps the registry of the
// tools' shortcut variables.
//
// A handler may free or detach tools while a dispatch runs: each dispatch walks the tools
// the list held when it began and skips those freed or gone from the list meanwhile.
// Tools added meanwhile take part from the next dispatch on.
#pragma once

#include <QPointer>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "charts/framework/ChartCustomToolEx.h"
#include "charts/framework/EventToolEx.h"
#include "charts/pack/ChartToolList.h"
#include "toolkit/Geometry.h"
#include "toolkit/Timers.h"

namespace vx {

class TChart;

class TChartToolsEx final : public IChartToolList {
public:
    explicit TChartToolsEx(TChart& chart);
    // Frees the tools still in the list.
    ~TChartToolsEx() override;
    TChartToolsEx(const TChartToolsEx&) = delete;
    TChartToolsEx& operator=(const TChartToolsEx&) = delete;

    // The chart's list, installed on first use; nullptr from Find when there is none yet.
    static TChartToolsEx& Of(TChart& chart);
    static TChartToolsEx* Find(const TChart& chart);

    TChart& Chart() const { return *chart_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // nullptr out of range.
    TChartCustomToolEx* GetItem(int index) const;
    int IndexOf(const TChartCustomToolEx* tool) const;
    int VisibleCount() const;
    // Frees every tool.
    void Clear();

    // ---- Open to tools and windows ----
    TEventToolEx* EventTool = nullptr;  // the chart-wide hook, not owned
    // A repaint request repaints the tool layer at once. Writing the field directly skips
    // the catch-up repaint of SetAutoRepaint.
    bool AutoRepaint = true;
    bool RepaintPending = false;
    bool KeysEnabled = true;       // the chart passes its keys to the list
    bool ShortCutsEnabled = true;  // keys other than Esc reach the tools only when registered
    bool SkipMouseEvent = false;   // the next mouse event is dropped
    int HoldTime = 0;              // ms the buttons have been held, in steps of 100
    TPoint DownPos;                // cursor at the last press, client coordinates
    std::uint8_t HeldButtons = 0;  // bit b: button b pressed over the chart, not released

    // Off: a batch of tool changes is held back (a pending repaint is dropped); on: one
    // repaint when any was asked for meanwhile.
    void SetAutoRepaint(bool value);
    // Tools on an overlay copy of the chart image; with BufferedAuto only while a tool is
    // visible.
    bool Buffered() const { return buffered_; }
    void SetBuffered(bool value);
    bool BufferedAuto() const { return bufferedAuto_; }
    void SetBufferedAuto(bool value);

    // ---- Dispatch ----
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta) override;
    void GetHint(int x, int y, std::string& text) override;
    bool ShortCut(TShortCut key) override;
    void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj, int firstIndex) override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    bool TakesKeys() const override { return KeysEnabled; }
    void RequestRepaint() override;
    bool HoldTimerRunning() const { return holdTimer_ != 0; }

    // ---- Shortcut registry: pointers to the tools' shortcut variables ----
    // A pointer may be registered more than once; removing takes its first entry.
    void AddShortCutRefs(std::span<const TShortCut* const> refs);
    void RemoveShortCutRefs(std::span<const TShortCut* const> refs);
    void AddShortCutRefArray(const TShortCut* const* table, std::uint8_t count) {
        if (table) AddShortCutRefs({table, count});
    }
    void RemoveShortCutRefArray(const TShortCut* const* table, std::uint8_t count) {
        if (table) RemoveShortCutRefs({table, count});
    }
    bool IsShortCutRegistered(TShortCut key) const;
    // Over the entries whose value was a free modified shortcut at the last change of the
    // registry (IsFreeModifiedShortCut).
    bool IsModifiedShortCutRegistered(TShortCut key) const;
    const std::vector<const TShortCut*>& ShortCutList() const { return shortCuts_; }
    const std::vector<const TShortCut*>& ModifiedShortCutList() const { return modified_; }

private:
    friend class TChartCustomToolEx;
    using TSnapshot = std::vector<QPointer<TChartCustomToolEx>>;

    void Append(TChartCustomToolEx* tool);
    void Remove(TChartCustomToolEx* tool);
    void MoveToHead(TChartCustomToolEx* tool);
    // Overlay switches of the chart, after every change of the list or of a tool's
    // visibility.
    void UpdateBuffer();
    TSnapshot Snapshot(int first = 0) const;
    // The tool of a snapshot entry when it still lives and is still in this list.
    TChartCustomToolEx* Live(const QPointer<TChartCustomToolEx>& entry) const;
    void RebuildModified();
    void StartHold();
    void StopHold();
    void HoldTick();

    TChart* chart_;
    std::vector<TChartCustomToolEx*> items_;
    std::vector<const TShortCut*> shortCuts_;
    std::vector<const TShortCut*> modified_;
    bool buffered_ = true;
    bool bufferedAuto_ = true;
    TTimerService* holdTimers_ = nullptr;
    TTimerService::TTimerId holdTimer_ = 0;
};

// Holds a tool list's repaints for a scope (a batch of changes, each of which would draw
// again) and switches them back on at its end, with the one catch-up repaint, only if they
// were on at its start. Nothing with no list.
class TToolRepaintHold {
public:
    explicit TToolRepaintHold(TChartToolsEx* tools)
        : tools_(tools), was_(tools != nullptr && tools->AutoRepaint) {
        if (was_) tools_->SetAutoRepaint(false);
    }
    ~TToolRepaintHold() {
        if (was_) tools_->SetAutoRepaint(true);
    }
    TToolRepaintHold(const TToolRepaintHold&) = delete;
    TToolRepaintHold& operator=(const TToolRepaintHold&) = delete;

private:
    TChartToolsEx* tools_;
    bool was_;
};

}  // namespace vx
