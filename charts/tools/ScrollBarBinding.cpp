/*
 * Ties a scroll bar's view model to a chart and to a selection tool, each through a small adapter
 * the model calls. Attaching installs callbacks on the chart, its bottom axis or the tool;
 * detaching hands the model a null pointer before the adapter is destroyed. Data flows both ways:
 * the model reads and writes the bottom axis through the chart adapter, while the chart asks the
 * model for label texts and the tool passes it new ranges. When a partner is destroyed, its Qt
 * signal runs the same detach code with a flag that keeps it off the dying object.
 */
#include "charts/tools/ScrollBarBinding.h"

#include <QObject>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/ScrollBarShortCuts.h"

namespace vx {

// ---- The chart link ----

double TScrollBarChartLink::AxisMinimum() const {
    return chart_.BottomAxis()->Minimum();
}
double TScrollBarChartLink::AxisMaximum() const {
    return chart_.BottomAxis()->Maximum();
}
void TScrollBarChartLink::SetAxisMinMax(double min, double max) {
    chart_.BottomAxis()->SetMinMax(min, max);
}
double TScrollBarChartLink::AxisIncrement() const {
    return chart_.BottomAxis()->Increment();
}
void TScrollBarChartLink::SetAxisIncrement(double value) {
    chart_.BottomAxis()->SetIncrement(value);
}
std::string TScrollBarChartLink::AxisTitle() const {
    return chart_.BottomAxis()->Title.Caption;
}
void TScrollBarChartLink::SetAxisTitle(const std::string& text) {
    chart_.BottomAxis()->Title.Caption = text;
}
int TScrollBarChartLink::AxisLength() const {
    return chart_.BottomAxis()->IAxisSize();
}
std::string TScrollBarChartLink::AxisValuesFormat() const {
    return chart_.BottomAxis()->AxisValuesFormat;
}
bool TScrollBarChartLink::AxisGridVisible() const {
    return chart_.BottomAxis()->Grid.Visible;
}
void TScrollBarChartLink::SetAxisGridStatic(bool value) {
    chart_.BottomAxis()->SetGridStatic(value);
}
void TScrollBarChartLink::SetAxisGridIncVisible(bool value) {
    chart_.BottomAxis()->SetGridIncVisible(value);
}
bool TScrollBarChartLink::AxisMinorGridVisible() const {
    return chart_.BottomAxis()->MinorGrid.Visible;
}
void TScrollBarChartLink::SetAxisMinorGridVisible(bool value) {
    auto& pen = chart_.BottomAxis()->MinorGrid;
    // The pen field is written directly, so the redraw has to be requested here; an unchanged
    // value returns early and costs no redraw.
    if (pen.Visible == value) return;
    pen.Visible = value;
    chart_.Invalidate();
}
void TScrollBarChartLink::SetAxisMinorTickCount(int value) {
    auto* axis = chart_.BottomAxis();
    if (axis->MinorTickCount == value) return;
    axis->MinorTickCount = value;
    chart_.Invalidate();
}
void TScrollBarChartLink::SetAxisAutomaticMinorTickCount(bool value) {
    chart_.BottomAxis()->SetAutomaticMinorTickCount(value);
}
void TScrollBarChartLink::SetAxisMinorGridIncVisible(bool value) {
    chart_.BottomAxis()->SetMinorGridIncVisible(value);
}
void TScrollBarChartLink::Invalidate() {
    chart_.Invalidate();
}
void TScrollBarChartLink::RepaintToolLayer(bool full) {
    chart_.RepaintToolLayer(full);
}
void TScrollBarChartLink::SuspendInvalidate() {
    // The chart switch the selection uses for its copies: changes only mark the image.
    if (suspended_++ == 0) {
        autoRepaint_ = chart_.AutoRepaint();
        chart_.SetAutoRepaint(false);
    }
}
void TScrollBarChartLink::ResumeInvalidate() {
    // A resume without a matching suspend is ignored, so the count cannot fall below zero.
    if (suspended_ == 0) return;
    if (--suspended_ == 0) chart_.SetAutoRepaint(autoRepaint_);
}

// ---- The selection link ----

class TScrollBarBinding::TSelectionLink final : public IScrollBarSelection {
public:
    explicit TSelectionLink(TSelectedToolEx& tool) : tool_(tool) {}
    void SetDataRange(double min, double max) override { tool_.SetDataRange(min, max); }
    void SetSelected(bool value) override { tool_.SetSelected(value); }

private:
    TSelectedToolEx& tool_;
};

// ---- The binding ----

TScrollBarBinding::TScrollBarBinding(TScrollBarModel& model) : model_(model) {}

// The installed callbacks capture this binding, so both partners must lose them before it goes. A
// partner destroyed earlier has already nulled its pointer, which makes its call here a no-op.
TScrollBarBinding::~TScrollBarBinding() {
    DetachSelected(true);
    DetachChart(true);
}

void TScrollBarBinding::DetachChart(bool chartAlive) {
    if (!chart_) return;
    QObject::disconnect(chartGone_);
    // The model must drop the link before chartLink_ is reset below, or it would keep a dangling
    // pointer.
    model_.AttachChart(nullptr);
    // A chart can also be in the middle of its own destruction while chartAlive is true, hence the
    // second test.
    if (chartAlive && !chart_->Destroying()) {
        if (auto* tools = TChartToolsEx::Find(*chart_)) {
            // The hook is cleared only if it is still ours; one installed by someone else since
            // then stays.
            if (tools->EventTool == &hook_) tools->EventTool = nullptr;
            tools->RemoveShortCutRefArray(BarShortCutRefs(), kBarShortCutCount);
        }
        chart_->OnGetAxisLabelValue = nullptr;
        chart_->BottomAxis()->OnGetGridInc = nullptr;
    }
    chart_ = nullptr;
    chartLink_.reset();
}

void TScrollBarBinding::SetChart(TChart* value) {
    if (value == chart_) return;
    if (chart_) {
        DetachChart(true);
        chartDefaultProperty_ = false;
    }
    if (!value) return;
    chart_ = value;
    chartLink_ = std::make_unique<TScrollBarChartLink>(*value);
    value->BufferedDisplay = true;
    auto& tools = TChartToolsEx::Of(*value);
    // The bar draws through the hook, so the overlay is always there.
    tools.SetBufferedAuto(false);
    tools.SetBuffered(true);
    // QObject emits destroyed from its base destructor, when the TChart part is already gone, so
    // the detach must not touch the chart. The connection has no receiver object, so DetachChart
    // has to disconnect it by hand.
    chartGone_ = QObject::connect(value, &QObject::destroyed, [this] { DetachChart(false); });
    tools.EventTool = &hook_;
    TChart* chart = value;
    value->OnGetAxisLabelValue = [this, chart](TChartAxis& axis, double v, std::string& text) {
        // Labels of other axes keep the text they came with.
        if (&axis == chart->BottomAxis()) text = model_.AxisLabelText(v);
    };
    value->BottomAxis()->OnGetGridInc = [this](TChartAxis&, double v, std::string& text) {
        text = model_.GridIncText(v);
    };
    // Keys reach the chart's tools through the bar.
    tools.KeysEnabled = false;
    tools.AddShortCutRefArray(BarShortCutRefs(), kBarShortCutCount);
    // The model gets the link last, so whatever it does to the chart on attaching finds the
    // callbacks in place.
    model_.AttachChart(chartLink_.get());
}

void TScrollBarBinding::SetChartDefaultProperty(bool) {
    chartDefaultProperty_ = true;
    if (!chart_) return;
    TChart& c = *chart_;
    // The top passed on is the chart's lower edge: a chart at y 10 with height 200 gives 210.
    if (OnPlaceUnderChart) OnPlaceUnderChart(c.x(), c.y() + c.height(), c.width());
    c.SetColor(clWhite);
    c.ExportWithoutBevel = true;
    TChartAxis* bottom = c.BottomAxis();
    bottom->SetVisible(true);
    bottom->LabelsSeparation = 75;
    bottom->SetMinMax(model_.DataMin, model_.DataMax);
    bottom->SetUseUtmostLabelsByCalcIncrement(true);
    bottom->SetUseNextStepMul2ByCalcIncrement(true);
    for (int i = 0; i < c.AxisCount(); ++i) {
        TChartAxis* axis = c.Axis(i);
        if (!axis->Visible()) continue;
        axis->AxisPen.Width = 1;
        axis->Grid.Style = psDot;
        axis->Grid.Color = clSilver;
        axis->Grid.SmallDots = true;
        axis->MinorGrid.Visible = true;
        axis->MinorGrid.Style = psDot;
        axis->MinorGrid.Color = clSilver;
        axis->MinorGrid.SmallDots = true;
        axis->SetAutomaticMinorTickCount(true);
    }
    // Must follow the loop, which has just switched on the minor grid and automatic tick count for
    // each visible axis, this one included. The model's settings win for the bottom axis, and its
    // minor grid shows only together with the major one.
    bottom->MinorGrid.Visible = model_.MGridVisible() && bottom->Grid.Visible;
    bottom->MinorTickCount = model_.MGridInc();
    bottom->SetAutomaticMinorTickCount(model_.MGridIncAuto());
    c.Invalidate();
}

void TScrollBarBinding::DetachSelected(bool toolAlive) {
    if (!selected_) return;
    QObject::disconnect(selectedGone_);
    model_.AttachSelection(nullptr);
    if (toolAlive) {
        selected_->OnSetViewRange = nullptr;
        selected_->OnRestoreView = nullptr;
    }
    selected_ = nullptr;
    selectionLink_.reset();
}

void TScrollBarBinding::SetSelected(TSelectedToolEx* value) {
    if (value == selected_) return;
    DetachSelected(true);
    if (!value) return;
    selected_ = value;
    selectionLink_ = std::make_unique<TSelectionLink>(*value);
    // A new tool starts with the model's current data limits.
    value->SetDataRange(model_.DataMin, model_.DataMax);
    value->SelfControlCursor = false;  // the bar drives the cursor
    value->OnSetViewRange = [this](double min, double max) { model_.ShowRange(min, max); };
    value->OnRestoreView = [this] { model_.RestoreRange(); };
    selectedGone_ = QObject::connect(value, &QObject::destroyed, [this] { DetachSelected(false); });
    model_.AttachSelection(selectionLink_.get());
}

}  // namespace vx
