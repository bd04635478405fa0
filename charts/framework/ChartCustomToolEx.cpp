/*
 * Puts a tool on a chart's tool list and takes it off again, keeping its shortcut variables
 * registered there while it stays. The default event, hint, key and paint operations only call the
 * matching handler when one is set, so a tool can work without a subclass. Repaint goes through
 * list_ and so does nothing off a chart. chart_ and list_ are set and cleared together, which the
 * destructor relies on when it tests one and uses the other.
 */
#include "charts/framework/ChartCustomToolEx.h"

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"

namespace vx {

TChartCustomToolEx::TChartCustomToolEx(QObject* owner) : QObject(owner) {}

TChartCustomToolEx::~TChartCustomToolEx() {
    if (!list_) return;
    TChartToolsEx* list = list_;
    list->Remove(this);
    // A chart being destroyed frees its whole list: nothing to repaint or unregister.
    if (!chart_->Destroying()) {
        Repaint();
        UnregisterShortCuts(*list);
    }
    // Cleared only now, since Repaint above still reaches the chart through list_.
    list_ = nullptr;
    chart_ = nullptr;
}

void TChartCustomToolEx::SetParentChart(TChart* value) {
    if (value == chart_) return;
    if (list_) {
        // Removal, shortcuts and repaint all concern the old list, so they come before list_
        // changes.
        list_->Remove(this);
        UnregisterShortCuts(*list_);
        Repaint();  // the old chart, without the tool
    }
    chart_ = value;
    list_ = value ? &TChartToolsEx::Of(*value) : nullptr;
    if (list_) {
        list_->Append(this);
        RegisterShortCuts(*list_);
        Repaint();
    }
}

void TChartCustomToolEx::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    if (list_) list_->UpdateBuffer();
    Repaint();
}

void TChartCustomToolEx::SetLayer(std::uint8_t value) {
    if (layer_ == value) return;
    layer_ = value;
    Repaint();
}

void TChartCustomToolEx::SetShortCutRef(const TShortCut* value) {
    if (value == shortCutRef_) return;
    // The one-element span points at the member itself, so the old variable is taken off before
    // the assignment and the new one added after it.
    if (list_ && shortCutRef_) list_->RemoveShortCutRefs({&shortCutRef_, 1});
    shortCutRef_ = value;
    if (list_ && shortCutRef_) list_->AddShortCutRefs({&shortCutRef_, 1});
}

void TChartCustomToolEx::SetShortCutRefs(const TShortCut* const* table, std::uint8_t count) {
    if (table == shortCutRefs_ && count == shortCutRefCount_) return;
    // Removal needs the table and count that were registered, so it runs before either is
    // replaced.
    if (list_) list_->RemoveShortCutRefArray(shortCutRefs_, shortCutRefCount_);
    shortCutRefs_ = table;
    shortCutRefCount_ = count;
    if (list_) list_->AddShortCutRefArray(shortCutRefs_, shortCutRefCount_);
}

void TChartCustomToolEx::RegisterShortCuts(TChartToolsEx& list) const {
    if (shortCutRef_) list.AddShortCutRefs({&shortCutRef_, 1});
    list.AddShortCutRefArray(shortCutRefs_, shortCutRefCount_);
}

void TChartCustomToolEx::UnregisterShortCuts(TChartToolsEx& list) const {
    if (shortCutRef_) list.RemoveShortCutRefs({&shortCutRef_, 1});
    list.RemoveShortCutRefArray(shortCutRefs_, shortCutRefCount_);
}

void TChartCustomToolEx::ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) {
    if (OnToolChartEvent) OnToolChartEvent(this, kind, obj);
}

void TChartCustomToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button,
                                    TShiftState shift, int x, int y, int wheelDelta,
                                    bool& handled) {
    if (OnToolMouseEvent) OnToolMouseEvent(this, kind, button, shift, x, y, wheelDelta, handled);
}

void TChartCustomToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    if (OnToolGetHint) OnToolGetHint(this, x, y, text, handled);
}

void TChartCustomToolEx::ShortCut(TShortCut key, bool& handled) {
    if (OnToolShortCut) OnToolShortCut(this, key, handled);
}

void TChartCustomToolEx::Draw(TChart& chart, TCanvas& canvas) {
    if (OnToolDraw) OnToolDraw(chart, canvas);
}

void TChartCustomToolEx::Repaint() {
    if (list_) list_->RequestRepaint();
}

void TChartCustomToolEx::BringToTop() {
    // Index 0 is the head already, and a negative index is turned away with it; neither costs a
    // repaint.
    if (!list_ || list_->IndexOf(this) <= 0) return;
    list_->MoveToHead(this);
    Repaint();
}

}  // namespace vx
