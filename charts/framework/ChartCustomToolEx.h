// The base of every chart tool: a component that lives on a chart, receives the chart's
// mouse, hint, key and paint events through the chart's tool list (ChartToolsEx.h) and
// paints itself over the chart image. It is not a widget.
//
// Ownership: a tool belongs to the object that creates it (its QObject parent, the
// window), and the chart's list frees the tools still on the chart when the chart goes.
// Freeing a tool takes it off its chart.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "charts/pack/ChartToolList.h"
#include "toolkit/Keys.h"

namespace vx {

class TCanvas;
class TChart;
class TChartToolsEx;

class TChartCustomToolEx : public QObject {
public:
    explicit TChartCustomToolEx(QObject* owner = nullptr);
    ~TChartCustomToolEx() override;
    TChartCustomToolEx(const TChartCustomToolEx&) = delete;
    TChartCustomToolEx& operator=(const TChartCustomToolEx&) = delete;

    TChart* ParentChart() const { return chart_; }
    // Moves the tool to the end of the chart's list (the lowest for the mouse); nullptr
    // takes it off. Both charts' tool layers are repainted.
    virtual void SetParentChart(TChart* value);
    // The list of the parent chart; nullptr without one.
    TChartToolsEx* Tools() const { return list_; }

    // Invisible tools receive no event and are not painted.
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool value);
    // Paint layer: 255 is painted first (bottom), 0 last (top).
    std::uint8_t Layer() const { return layer_; }
    virtual void SetLayer(std::uint8_t value);

    // The tool takes part in shortcut dispatch.
    bool EnabledShortCut = true;
    // Shortcut variables registered with the chart's list while the tool is on a chart;
    // the list reads their values at each key, so a changed variable matches by its new
    // value. The variables must outlive their registration.
    const TShortCut* ShortCutRef() const { return shortCutRef_; }
    void SetShortCutRef(const TShortCut* value);
    const TShortCut* const* ShortCutRefs() const { return shortCutRefs_; }
    std::uint8_t ShortCutRefCount() const { return shortCutRefCount_; }
    void SetShortCutRefs(const TShortCut* const* table, std::uint8_t count);

    // Handlers of a light tool (the defaults of the operations below call them).
    std::function<void(TChartCustomToolEx* sender, TToolChartEventKind kind,
                       const TChartEventObj& obj)>
        OnToolChartEvent;
    std::function<void(TChartCustomToolEx* sender, TToolMouseEventKind kind, TMouseButton button,
                       TShiftState shift, int x, int y, int wheelDelta, bool& handled)>
        OnToolMouseEvent;
    std::function<void(TChartCustomToolEx* sender, int x, int y, std::string& text, bool& handled)>
        OnToolGetHint;
    std::function<void(TChartCustomToolEx* sender, TShortCut key, bool& handled)> OnToolShortCut;
    std::function<void(TChart& chart, TCanvas& canvas)> OnToolDraw;

    virtual void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj);
    // A tool that takes the event sets handled; the tools after it then get chart event 3.
    virtual void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x,
                            int y, int wheelDelta, bool& handled);
    // text arrives holding the chart's own hint; a tool that has a hint for the position
    // replaces it and sets handled.
    virtual void GetHint(int x, int y, std::string& text, bool& handled);
    virtual void ShortCut(TShortCut key, bool& handled);
    // chart: the chart (its axes and layout); canvas: what to paint on.
    virtual void Draw(TChart& chart, TCanvas& canvas);
    // Asks the chart for a tool-layer repaint (held back while the list's AutoRepaint is
    // off). Setters that change what is painted end here.
    virtual void Repaint();
    // Moves the tool to the head of its list (first for the mouse, last painted within
    // its layer) and repaints; nothing when it is there already.
    virtual void BringToTop();

private:
    friend class TChartToolsEx;
    void RegisterShortCuts(TChartToolsEx& list) const;
    void UnregisterShortCuts(TChartToolsEx& list) const;

    TChart* chart_ = nullptr;
    TChartToolsEx* list_ = nullptr;
    bool visible_ = true;
    std::uint8_t layer_ = 255;
    const TShortCut* shortCutRef_ = nullptr;
    const TShortCut* const* shortCutRefs_ = nullptr;
    std::uint8_t shortCutRefCount_ = 0;
};

}  // namespace vx
