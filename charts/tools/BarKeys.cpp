/*
 * Routes key messages to one scroll bar and carries out its shortcuts. AppMessage acts only for
 * the bar at the head of BarList and, on a press, gathers all bars in list order for BarHandleKey,
 * which picks a target and either runs a row of the bar's table or offers the key to the chart's
 * tools. Esc is then tried on unfinished mouse gestures, and a change of Shift, Ctrl or Alt is
 * replayed to the chart as a mouse move. List order decides between bars that could equally take a
 * key.
 */
#include "charts/tools/BarKeys.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "charts/tools/ScrollBarShortCuts.h"
#include "toolkit/Keys.h"

namespace vx {

namespace {

// Windows virtual-key codes, compared with the low byte of VirtualKeyOf.
constexpr int kVkEscape = 27, kVkShift = 16, kVkControl = 17, kVkMenu = 18;

std::span<const TShortCut* const> Table() {
    return {BarShortCutRefs(), kBarShortCutCount};
}

// Null both without a chart and when its tool list is of another type, so callers need a single
// test.
TChartToolsEx* ToolsOf(const TChart* chart) {
    return chart ? dynamic_cast<TChartToolsEx*>(chart->ToolList()) : nullptr;
}

}  // namespace

// If two rows hold the same key, the lower row wins.
int BarShortCutRow(TShortCut key) {
    const auto& keys = BarShortCuts();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<int>(i);
    return -1;
}

bool BarHandleKey(std::span<IBarKeyTarget* const> bars, TShortCut key) {
    // The low byte holds the key itself; when it is zero there is nothing to look up.
    if ((key & 0xFF) == 0) return false;
    const int row = BarShortCutRow(key);
    IBarKeyTarget* target = nullptr;
    for (IBarKeyTarget* b : bars)
        if (b->Focused()) {
            target = b;
            break;
        }
    // Without a focused bar, only keys from scShift up may choose one, so plain typing elsewhere
    // is left alone. A key of the bars' own table goes to the first bar on the active form with
    // shortcuts enabled, another key to the first whose chart knows it.
    if (!target && key >= scShift) {
        const bool own = ModifiedShortCutInList(key, Table());
        for (IBarKeyTarget* b : bars) {
            if (!b->OnActiveForm()) continue;
            if (own ? b->EnabledShortCut() : b->ChartKnowsModifiedKey(key)) {
                target = b;
                break;
            }
        }
        if (target) target->TakeFocus();
    }
    if (!target) return false;
    if (row < 0) return target->ChartShortCut(key);
    if (!target->EnabledShortCut()) return false;
    // The key counts as taken even if the row's own conditions then make it do nothing.
    target->RunShortCut(row);
    return true;
}

bool BarCancelByEsc(std::span<IBarKeyTarget* const> bars) {
    for (IBarKeyTarget* b : bars) {
        const int action = b->MouseAction();
        if (action == kMouseActionZoomRect1 || action == kMouseActionZoomRect2) {
            // A zoom rectangle has been drawn over the chart, so the image is restored before the
            // action is reset; a marker needs only the reset.
            b->RestoreChartImage();
            b->SetMouseAction(0);
            return true;
        }
        if (action == kMouseActionMarker1 || action == kMouseActionMarker2) {
            b->SetMouseAction(0);
            return true;
        }
    }
    return false;
}

// ---- A real bar ----

TBarKeys::TBarKeys(TChartScrollControlBar& bar) : bar_(bar) {
    bar.Listener().Callback = [this](const TAppMsg& msg, bool& handled, bool& stop) {
        AppMessage(msg, handled, stop);
    };
}

TBarKeys::~TBarKeys() {
    // The callback captured this, so it must not outlive the object.
    bar_.Listener().Callback = {};
}

void TBarKeys::AppMessage(const TAppMsg& msg, bool& handled, bool& stop) {
    // Each bar installs a callback; without this test one key press would be carried out once per
    // bar.
    if (BarList().empty() || BarList().front() != &bar_ || !msg.Event) return;
    const auto type = msg.Event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return;
    const auto* e = static_cast<const QKeyEvent*>(msg.Event);
    const int mods = static_cast<int>(e->modifiers());
    const int vk = VirtualKeyOf(e->key(), mods) & 0xFF;
    if (type == QEvent::KeyPress) {
        std::vector<IBarKeyTarget*> bars;
        // The targets are collected before routing, so a focus change made by TakeFocus cannot
        // disturb the list being walked.
        for (TChartScrollControlBar* b : std::vector(BarList())) bars.push_back(&b->Keys());
        if (BarHandleKey(bars, ShortCutOfKey(e->key(), mods))) handled = true;
        // Cancelling a gesture does not set handled, so Esc still goes on to its usual receiver.
        // If no bar had a gesture, the chart holding the mouse grab gets Esc through its tools.
        if (vk == kVkEscape && !BarCancelByEsc(bars)) {
            QWidget* grabber = QWidget::mouseGrabber();
            if (auto* chart = qobject_cast<TChart*>(grabber))
                if (TChartToolsEx* tools = ToolsOf(chart)) tools->ShortCut(kVkEscape);
        }
    }
    if (vk == kVkShift || vk == kVkControl || vk == kVkMenu) {
        // The key's own state as the message leaves it: held after a press, up after a release.
        Qt::KeyboardModifiers keys = e->modifiers();
        keys.setFlag(vk == kVkShift     ? Qt::ShiftModifier
                     : vk == kVkControl ? Qt::ControlModifier
                                        : Qt::AltModifier,
                     type == QEvent::KeyPress);
        if (ModifierMove(keys)) handled = true;
    }
    if (handled) stop = true;
}

bool TBarKeys::ModifierMove(Qt::KeyboardModifiers keys) {
    const QPoint global = QCursor::pos();
    QWidget* under = QApplication::widgetAt(global);
    auto* chart = qobject_cast<TChart*>(under);
    if (!chart) return false;
    // Drops other flags, such as the keypad's, from the simulated move.
    const Qt::KeyboardModifiers mods =
        keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QPointF local = chart->mapFromGlobal(QPointF(global));
    // A move has no button of its own, but the buttons held are passed on so that a drag in
    // progress continues. sendEvent delivers at once, which allows the event to live on the stack.
    QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton,
                     QApplication::mouseButtons(), mods);
    QCoreApplication::sendEvent(chart, &move);
    return true;
}

bool TBarKeys::Focused() const {
    return bar_.hasFocus();
}

bool TBarKeys::OnActiveForm() const {
    QWidget* active = QApplication::activeWindow();
    return active && bar_.window() == active && bar_.isVisible();
}

bool TBarKeys::EnabledShortCut() const {
    return bar_.Model().EnabledShortCut;
}

bool TBarKeys::ChartKnowsModifiedKey(TShortCut key) const {
    const TChartToolsEx* tools = ToolsOf(bar_.Binding().Chart());
    return tools && tools->IsModifiedShortCutRegistered(key);
}

bool TBarKeys::ChartShortCut(TShortCut key) {
    TChartToolsEx* tools = ToolsOf(bar_.Binding().Chart());
    // Being registered is not enough: the list's shortcuts must also be switched on.
    if (!tools || !tools->ShortCutsEnabled || !tools->IsShortCutRegistered(key)) return false;
    return tools->ShortCut(key);
}

void TBarKeys::TakeFocus() {
    bar_.setFocus(Qt::OtherFocusReason);
}

// Rows check the same visible and enabled sets as the bar's controls, so a key cannot reach a
// command whose control is hidden or disabled. Row 0 has no action here.
void TBarKeys::RunShortCut(int row) {
    TScrollBarModel& m = bar_.Model();
    const auto shown = [&m](TVisibleControlComponent c) { return m.VisibleControls.Has(c); };
    const auto enabled = [&m](TEnabledControlComponent c) { return m.EnabledControls.Has(c); };
    const auto click = [this](TBarChild child) {
        if (TSpeedButtonCSCB* b = bar_.Button(child)) b->Click();
    };
    // Shared by rows 8..13; scrolling needs data mode as well as an enabled scroll bar.
    const bool scroll = m.DataMode && enabled(ecScrollBar);
    const auto scrollBy = [this, scroll](TScrollCode code) {
        if (scroll) bar_.ScrollBar()->Scroll(code);
    };
    switch (row) {
        case 1:
        case 2:
            if (shown(vcZoomButtonOut) && enabled(ecZoomButtonOut)) click(bcZoomOut);
            break;
        case 3:
        case 4:
            // Skipped when the zoom already is the default one or when no default length is known
            // (NaN).
            if (shown(vcZoomButton) && enabled(ecZoomButton) && m.ZoomIndex != m.ZoomDefIndex &&
                !std::isnan(m.AxisLenDef))
                m.SetViewLen(m.AxisLenDef);
            break;
        case 5:
        case 6:
            if (shown(vcZoomButtonIn) && enabled(ecZoomButtonIn)) click(bcZoomIn);
            break;
        case 7:
            if (shown(vcZoomButton) && enabled(ecZoomButton) && ZoomBack) ZoomBack();
            break;
        case 8:
            scrollBy(scLineUp);
            break;
        case 9:
            scrollBy(scPageUp);
            break;
        case 10:
            scrollBy(scLineDown);
            break;
        case 11:
            scrollBy(scPageDown);
            break;
        case 12:
            // Moves to the start of the data and keeps the view's length.
            if (scroll) m.SetView(m.DataMin, m.DataMin + m.ViewLen);
            break;
        case 13:
            if (scroll) {
                // A view already reaching past the data is not pulled back. With ViewLen 10 and
                // DataMax 100, a ViewMax of 95 leads to 90..100, while a ViewMax of 105 stays at
                // 95..105.
                const double t = std::max(m.ViewMax, m.DataMax);
                m.SetView(t - m.ViewLen, t);
            }
            break;
        case 14:
            if (shown(vcFrameButtonFirst) && enabled(ecFrameButtonFirst)) click(bcFirst);
            break;
        case 15:
            if (shown(vcFrameButtonPrev) && enabled(ecFrameButtonPrev)) click(bcPrev);
            break;
        case 16:
            if (shown(vcFrameButtonNext) && enabled(ecFrameButtonNext)) click(bcNext);
            break;
        case 17:
            if (shown(vcFrameButtonEnd) && enabled(ecFrameButtonEnd)) click(bcLast);
            break;
        case 18:
            if (m.EnabledPopupMenu) {
                QWidget* over = bar_.Binding().Chart();
                // Without a chart the popup opens over the centre of the bar itself.
                if (!over) over = &bar_;
                const QPoint c = over->mapToGlobal(over->rect().center());
                if (OpenChartPopup) OpenChartPopup({c.x(), c.y()});
            }
            break;
        default:
            // Row 19 is the first entry of kCommands, so row 21 runs 2304. The range test and the
            // array's ten entries must change together.
            if (row >= 19 && row <= 28 && m.EnabledPopupMenu) {
                static constexpr int kCommands[10] = {0,    256,  2304, 2305, 2306,
                                                      3328, 3329, 3330, 4096, 4352};
                bar_.ExecCommand(kCommands[row - 19]);
            }
            break;
    }
}

}  // namespace vx
