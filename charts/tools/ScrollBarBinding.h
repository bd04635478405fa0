// Binds a scroll bar's view model to a real chart and its selection tool: the chart-wide
// hook, the bar's shortcuts, the label and increment texts, the overlay switches, the
// bar's default look of the chart and the hooks of the selection. The widget of the bar
// owns one binding beside its model.
#pragma once

#include <QMetaObject>
#include <functional>
#include <memory>

#include "charts/framework/EventToolEx.h"
#include "charts/tools/ScrollBarModel.h"

namespace vx {

class TChart;
class TSelectedToolEx;

// The bottom axis of a real chart as the view model sees it.
class TScrollBarChartLink final : public IScrollBarChart {
public:
    explicit TScrollBarChartLink(TChart& chart) : chart_(chart) {}
    double AxisMinimum() const override;
    double AxisMaximum() const override;
    void SetAxisMinMax(double min, double max) override;
    double AxisIncrement() const override;
    void SetAxisIncrement(double value) override;
    std::string AxisTitle() const override;
    void SetAxisTitle(const std::string& text) override;
    int AxisLength() const override;
    std::string AxisValuesFormat() const override;
    bool AxisGridVisible() const override;
    void SetAxisGridStatic(bool value) override;
    void SetAxisGridIncVisible(bool value) override;
    bool AxisMinorGridVisible() const override;
    void SetAxisMinorGridVisible(bool value) override;
    void SetAxisMinorTickCount(int value) override;
    void SetAxisAutomaticMinorTickCount(bool value) override;
    void SetAxisMinorGridIncVisible(bool value) override;
    void Invalidate() override;
    void RepaintToolLayer(bool full) override;
    void SuspendInvalidate() override;
    void ResumeInvalidate() override;

private:
    TChart& chart_;
    int suspended_ = 0;
    bool autoRepaint_ = true;
};

class TScrollBarBinding {
public:
    explicit TScrollBarBinding(TScrollBarModel& model);
    // The chart loses the hook and the shortcuts, the selection its hooks.
    ~TScrollBarBinding();
    TScrollBarBinding(const TScrollBarBinding&) = delete;
    TScrollBarBinding& operator=(const TScrollBarBinding&) = delete;

    TChart* Chart() const { return chart_; }
    void SetChart(TChart* value);
    // Applies the bar's default look to the chart (the written value is ignored).
    bool ChartDefaultProperty() const { return chartDefaultProperty_; }
    void SetChartDefaultProperty(bool value = true);
    TSelectedToolEx* Selected() const { return selected_; }
    void SetSelected(TSelectedToolEx* value);

    // The chart-wide hook; the bar's chart-event, mouse, hint and draw handlers go here.
    TEventToolEx& Hook() { return hook_; }
    // Where the bar should stand: directly under the chart (left, top, width).
    std::function<void(int left, int top, int width)> OnPlaceUnderChart;

private:
    class TSelectionLink;
    void DetachChart(bool chartAlive);
    void DetachSelected(bool toolAlive);

    TScrollBarModel& model_;
    TEventToolEx hook_;
    TChart* chart_ = nullptr;
    std::unique_ptr<TScrollBarChartLink> chartLink_;
    QMetaObject::Connection chartGone_;
    bool chartDefaultProperty_ = false;
    TSelectedToolEx* selected_ = nullptr;
    std::unique_ptr<TSelectionLink> selectionLink_;
    QMetaObject::Connection selectedGone_;
};

}  // namespace vx
