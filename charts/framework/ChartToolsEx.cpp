/*
 * Routes a chart's input, hints, shortcuts, events and painting to its tools. A dispatch copies
 * items_ into guarded pointers through Snapshot, passes an entry through Live just before using
 * the tool, and then gives EventTool its turn. A press starts a timer whose ticks come back
 * through MouseEvent as hold events until HeldButtons is empty. Changes of the list's content or
 * of the buffer flags end in UpdateBuffer, which keeps the chart's overlay switches in step. Tools
 * put themselves on and off the list, so deleting one shortens items_.
 */
#include "charts/framework/ChartToolsEx.h"

#include <algorithm>
#include <bitset>

#include "charts/pack/Chart.h"

namespace vx {

TChartToolsEx::TChartToolsEx(TChart& chart) : chart_(&chart) {
    // Both buffer flags start on and the list is still empty, so this first call sets both overlay
    // switches off.
    UpdateBuffer();
}

TChartToolsEx::~TChartToolsEx() {
    // The timer's callback captures this, so the timer must stop before the object goes.
    StopHold();
    // Each tool takes itself off the list as it goes.
    while (!items_.empty()) delete items_.front();
}

TChartToolsEx& TChartToolsEx::Of(TChart& chart) {
    if (TChartToolsEx* list = Find(chart)) return *list;
    auto list = std::make_unique<TChartToolsEx>(chart);
    TChartToolsEx& ref = *list;
    chart.SetToolList(std::move(list));
    return ref;
}

TChartToolsEx* TChartToolsEx::Find(const TChart& chart) {
    // Also nullptr when the chart holds a tool list of another class; Of then installs a new list.
    return dynamic_cast<TChartToolsEx*>(chart.ToolList());
}

TChartCustomToolEx* TChartToolsEx::GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

int TChartToolsEx::IndexOf(const TChartCustomToolEx* tool) const {
    const auto it = std::find(items_.begin(), items_.end(), tool);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TChartToolsEx::VisibleCount() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](auto* t) { return t->Visible(); }));
}

// Reads the front afresh on each pass: deleting a tool erases its entry, which would invalidate an
// iterator kept across the delete.
void TChartToolsEx::Clear() {
    while (!items_.empty()) delete items_.front();
}

// Adds at the tail, so a new tool is asked last for the mouse and painted first within its layer.
void TChartToolsEx::Append(TChartCustomToolEx* tool) {
    items_.push_back(tool);
    // A chart that is being destroyed gets no more overlay changes.
    if (!chart_->Destroying()) UpdateBuffer();
}

void TChartToolsEx::Remove(TChartCustomToolEx* tool) {
    const auto it = std::find(items_.begin(), items_.end(), tool);
    if (it == items_.end()) return;
    items_.erase(it);
    if (!chart_->Destroying()) UpdateBuffer();
}

// Keeps the order of the other tools: in [A, B, C, D], moving C gives [C, A, B, D]. The number of
// visible tools stays the same, so UpdateBuffer is not needed.
void TChartToolsEx::MoveToHead(TChartCustomToolEx* tool) {
    const auto it = std::find(items_.begin(), items_.end(), tool);
    if (it == items_.end()) return;
    std::rotate(items_.begin(), it, it + 1);
}

void TChartToolsEx::SetAutoRepaint(bool value) {
    if (!value) {
        AutoRepaint = false;
        RepaintPending = false;
        return;
    }
    AutoRepaint = true;
    if (RepaintPending) chart_->RepaintToolLayer(true);
}

void TChartToolsEx::SetBuffered(bool value) {
    if (buffered_ == value) return;
    buffered_ = value;
    UpdateBuffer();
}

void TChartToolsEx::SetBufferedAuto(bool value) {
    if (bufferedAuto_ == value) return;
    bufferedAuto_ = value;
    UpdateBuffer();
}

// In automatic mode both switches follow whether a tool is visible. Otherwise the first follows
// buffered_ and the second stays on.
void TChartToolsEx::UpdateBuffer() {
    if (buffered_ && bufferedAuto_) {
        const bool any = VisibleCount() > 0;
        chart_->SetOverlaySwitches(any, any);
    } else {
        chart_->SetOverlaySwitches(buffered_, true);
    }
}

void TChartToolsEx::RequestRepaint() {
    // Set even while AutoRepaint is off, so that SetAutoRepaint(true) finds the request later.
    RepaintPending = true;
    if (AutoRepaint) chart_->RepaintToolLayer(true);
}

// ---- Dispatch ----

TChartToolsEx::TSnapshot TChartToolsEx::Snapshot(int first) const {
    TSnapshot s;
    if (first < 0) first = 0;
    if (first >= Count()) return s;
    s.reserve(items_.size() - static_cast<std::size_t>(first));
    for (auto it = items_.begin() + first; it != items_.end(); ++it) s.emplace_back(*it);
    return s;
}

// The QPointer turns null when its tool is deleted. The list_ test catches a tool that still lives
// but has left this list.
TChartCustomToolEx* TChartToolsEx::Live(const QPointer<TChartCustomToolEx>& entry) const {
    TChartCustomToolEx* t = entry.data();
    return t && t->list_ == this ? t : nullptr;
}

void TChartToolsEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                               int x, int y, int wheelDelta) {
    // HeldButtons has eight bits: button 2 gets the mask 4, while a button of 8 or above gets an
    // empty mask and is not tracked.
    const bool known = button < 8;
    const auto bit = static_cast<std::uint8_t>(known ? 1u << button : 0u);
    if (SkipMouseEvent) {
        // The release that closed a popup menu: dropped, but the button is no longer held.
        if (kind == tmeUp) HeldButtons &= static_cast<std::uint8_t>(~bit);
        SkipMouseEvent = false;
        return;
    }
    if (kind == tmeDown) {
        // Only one timer may run, and its first tick is to come a full interval after this press.
        StopHold();
        // A second button pressed while another is held keeps the running time.
        if (HeldButtons == 0) HoldTime = 0;
        HeldButtons |= bit;
        DownPos = chart_->CursorPos();
        StartHold();
    } else if (kind == tmeUp) {
        // The timer is left running; the next HoldTick finds no button held and stops it.
        HeldButtons &= static_cast<std::uint8_t>(~bit);
    }
    bool handled = false;
    const TSnapshot tools = Snapshot();
    std::size_t i = 0;
    for (; i < tools.size() && !handled; ++i) {
        TChartCustomToolEx* t = Live(tools[i]);
        if (t && t->Visible()) t->MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
    }
    if (handled) {
        // i already stands past the tool that handled the event, so only the tools behind it learn
        // that the mouse was taken.
        for (; i < tools.size(); ++i) {
            TChartCustomToolEx* t = Live(tools[i]);
            if (t && t->Visible()) t->ChartEvent(tceMouseTaken, {});
        }
    }
    // EventTool is read only now, after the tools ran, so a hook that one of them has cleared is
    // not called.
    if (EventTool && EventTool->OnMouseEvent)
        EventTool->OnMouseEvent(EventTool, kind, button, shift, x, y, wheelDelta, handled);
}

void TChartToolsEx::GetHint(int x, int y, std::string& text) {
    bool handled = false;
    for (const auto& entry : Snapshot()) {
        TChartCustomToolEx* t = Live(entry);
        if (t && t->Visible()) t->GetHint(x, y, text, handled);
        if (handled) break;
    }
    if (EventTool && EventTool->OnGetHint) EventTool->OnGetHint(EventTool, x, y, text, handled);
}

bool TChartToolsEx::ShortCut(TShortCut key) {
    // Esc always goes to the tools; other keys only when registered.
    if (key != VK_ESCAPE && !(ShortCutsEnabled && IsShortCutRegistered(key))) return false;
    bool handled = false;
    for (const auto& entry : Snapshot()) {
        TChartCustomToolEx* t = Live(entry);
        if (t && t->Visible() && t->EnabledShortCut) t->ShortCut(key, handled);
        if (handled) break;
    }
    return handled;
}

void TChartToolsEx::ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj,
                               int firstIndex) {
    for (const auto& entry : Snapshot(firstIndex)) {
        TChartCustomToolEx* t = Live(entry);
        if (t && t->Visible()) t->ChartEvent(kind, obj);
    }
    if (kind != tceMouseTaken && EventTool && EventTool->OnChartEvent)
        EventTool->OnChartEvent(EventTool, kind, obj);
}

void TChartToolsEx::Draw(TChart& chart, TCanvas& canvas) {
    const TChartEventObj target{&canvas, nullptr};
    if (!items_.empty()) {
        ChartEvent(tceBeforeDraw, target, 0);
        // Collected after tceBeforeDraw, so tools shown or hidden by that event are painted or
        // left out accordingly.
        TSnapshot visible;
        std::bitset<256> layers;
        for (auto* t : items_) {
            if (!t->Visible()) continue;
            visible.emplace_back(t);
            layers.set(t->Layer());
        }
        // Layer 255 first; within a layer from the tail to the head, so the head (first for
        // the mouse) ends on top.
        for (int layer = 255; layer >= 0; --layer) {
            if (!layers.test(static_cast<std::size_t>(layer))) continue;
            for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
                TChartCustomToolEx* t = Live(*it);
                if (t && t->Layer() == layer) t->Draw(chart, canvas);
            }
        }
    }
    if (EventTool && EventTool->OnDraw) EventTool->OnDraw(chart, canvas);
    ChartEvent(tceAfterDraw, target, 0);
}

// ---- Hold timer ----

void TChartToolsEx::StartHold() {
    holdTimers_ = &chart_->Timers();
    // Call StopHold first: a second start would overwrite the id of the running timer, which could
    // then no longer be stopped.
    holdTimer_ = holdTimers_->Start(100, [this] { HoldTick(); });
}

void TChartToolsEx::StopHold() {
    if (holdTimer_) holdTimers_->Stop(holdTimer_);
    holdTimer_ = 0;
}

void TChartToolsEx::HoldTick() {
    if (HeldButtons == 0) {
        StopHold();
        return;
    }
    // Counted before the event goes out, so the first hold event after a press sees 100 and the
    // third 300.
    HoldTime += 100;
    const TPoint p = chart_->CursorPos();
    MouseEvent(tmeHold, mbLeft, KeyboardShiftState(), p.X, p.Y, 0);
}

// ---- Shortcut registry ----

void TChartToolsEx::AddShortCutRefs(std::span<const TShortCut* const> refs) {
    if (refs.empty()) return;
    // Stores addresses, not keys: the variables must stay alive until RemoveShortCutRefs, because
    // RebuildModified reads through them.
    shortCuts_.insert(shortCuts_.end(), refs.begin(), refs.end());
    RebuildModified();
}

void TChartToolsEx::RemoveShortCutRefs(std::span<const TShortCut* const> refs) {
    bool removed = false;
    for (const TShortCut* ref : refs) {
        // Matches by address, so two variables holding the same key remain separate entries.
        const auto it = std::find(shortCuts_.begin(), shortCuts_.end(), ref);
        if (it == shortCuts_.end()) continue;
        shortCuts_.erase(it);
        removed = true;
    }
    if (removed) RebuildModified();
}

void TChartToolsEx::RebuildModified() {
    modified_.clear();
    for (const TShortCut* ref : shortCuts_) {
        if (ref && IsFreeModifiedShortCut(*ref)) modified_.push_back(ref);
    }
}

bool TChartToolsEx::IsShortCutRegistered(TShortCut key) const {
    return ShortCutInList(key, shortCuts_);
}

bool TChartToolsEx::IsModifiedShortCutRegistered(TShortCut key) const {
    return ShortCutInList(key, modified_);
}

}  // namespace vx
