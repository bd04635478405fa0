// The efficacy window and its phase windows' markers: the read-outs of the current phase
// window, a marker's double click leading to the efficacy chart and the oscilloscope, the
// selection handed on, and the synchronisation of the other windows from a panel's title bar
// or a tab.
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <map>

#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/StatPanel.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/ScrollBarControlBar.h"

namespace vx {

namespace {

// Double clicks on the phase panels' title bars (before the panel manager's own, which
// would maximise the panel) and on the phase tabs.
class TPhaseDblClicks final : public QObject {
public:
    // The window is the parent, so Qt deletes the filter together with it.
    explicit TPhaseDblClicks(TfmCyf& window) : QObject(&window), w_(window) {}
    // Maps each title bar object to its zero-based phase window; the caption panel, icon and label
    // of one panel share a number.
    std::map<QObject*, int> Titles;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false lets the event travel on to later filters and the widget itself; true
        // ends it here.
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        const TShiftState shift = ShiftStateOf(static_cast<int>(e->modifiers()));
        if (watched == w_.pcMain->tabBar()) {
            // tabAt gives -1 beside the tabs, and the loop condition then skips the search.
            const int index = w_.pcMain->tabBar()->tabAt(e->position().toPoint());
            for (int k = 0; index >= 0 && k < kCyfPhaseWindows; ++k)
                if (w_.pcMain->widget(index) == w_.tsPh[static_cast<std::size_t>(k)]) {
                    w_.DblClickPhaseTab(k, shift);
                    return true;
                }
            return false;
        }
        const auto found = Titles.find(watched);
        if (found == Titles.end()) return false;
        // The event is consumed even when DblClickPhasePanel ignores the window number, so the
        // panel is not maximised either way.
        w_.DblClickPhasePanel(found->second, shift);
        return true;
    }

private:
    TfmCyf& w_;
};

}  // namespace

// Needs every phase window and the phase panel to exist already, which is why BuildPhaseWindows
// calls it last.
void TfmCyf::BuildPhaseSync() {
    for (TfmCyfPhase* w : fmPhase) {
        w->OnMarkersChanged = [this](TfmCyfPhase& sender) {
            // Changes reported while one window is being copied to the others are ignored, so
            // lastPhase_ keeps naming the window the user worked in.
            if (phaseSyncing_) return;
            lastPhase_ = sender.Number();
            ChangePhaseMarkerPos();
        };
        w->OnMarkerDblClick = [this](TfmCyfPhase& sender, int marker, TShiftState shift) {
            PhaseMarkerDblClick(sender, marker, shift);
        };
        w->OnSelectionDblClick = [this](double start, double end) {
            if (views_ != nullptr) views_->SetSelectionEverywhere(start, end);
        };
        w->SetupBoxMenuItem = [this](TMenuItem& item, TCustomGridBoxToolEx* box) {
            host_.SetupBoxMenuItem(item, box);
        };
    }
    auto* filter = new TPhaseDblClicks(*this);
    const std::vector<TStatPanel::TControls>& panels = phasePanel_->Panels();
    for (int k = 0; k < static_cast<int>(panels.size()) && k < kCyfPhaseWindows; ++k) {
        const TStatPanel::TControls& c = panels[static_cast<std::size_t>(k)];
        for (QObject* o : {static_cast<QObject*>(c.CaptionPanel), static_cast<QObject*>(c.Icon),
                           static_cast<QObject*>(c.CaptionLabel)}) {
            if (o == nullptr) continue;
            filter->Titles[o] = k;
            // Qt asks the most recently installed filter first, so this one has to be installed
            // after the panel manager's to see the double click before it.
            o->installEventFilter(filter);
        }
    }
    pcMain->tabBar()->installEventFilter(filter);
}

// Looks only at the page, not at how many windows are in use, so it can be true while
// CurrentPhaseWindow gives null.
bool TfmCyf::PhaseTabShown() const {
    QWidget* page = pcMain->currentWidget();
    if (page == tsPhase) return true;
    for (QWidget* t : tsPh)
        if (page == t) return true;
    return false;
}

TfmCyfPhase* TfmCyf::CurrentPhaseWindow() const {
    const int count = PhaseWindowCount();
    if (count <= 0) return nullptr;
    QWidget* page = pcMain->currentWidget();
    // On the shared page the current window is the one whose markers changed last. The clamp
    // covers a count that has since shrunk: with lastPhase_ 5 and three windows, window 2 is
    // taken.
    if (page == tsPhase)
        return fmPhase[static_cast<std::size_t>(std::clamp(lastPhase_, 0, count - 1))];
    for (int k = 0; k < count; ++k)
        if (page == tsPh[static_cast<std::size_t>(k)]) return fmPhase[static_cast<std::size_t>(k)];
    return nullptr;
}

// The three labels are shared with other pages, the gear tab among them, so nothing is written
// unless a phase page is showing.
void TfmCyf::ChangePhaseMarkerPos() {
    if (!PhaseTabShown()) return;
    const TfmCyfPhase* w = CurrentPhaseWindow();
    // A missing window yields a value that fails the finite test below, so the labels are cleared
    // and w is never null after that test.
    const double t1 = w != nullptr ? w->mrtxM1->Value() : kCyfNaN;
    const double t2 = w != nullptr ? w->mrtxM2->Value() : kCyfNaN;
    if (!std::isfinite(t1) || !std::isfinite(t2)) {
        lbM1Time->clear();
        lbM2Time->clear();
        lbM21Time->clear();
        return;
    }
    const TScrollBarModel& bar = w->cscbMain->Model();
    lbM1Time->setText(QString::fromStdString(bar.FormatAxisValue(true, false, t1)));
    lbM2Time->setText(QString::fromStdString(bar.FormatAxisValue(true, false, t2)));
    lbM21Time->setText(QString::fromStdString(bar.FormatAxisValue(true, true, t2 - t1)));
}

void TfmCyf::SetPhaseSelections(double start, double end) {
    // While the online analysis runs, the windows keep the selection they have.
    if (Engine().LiveRunning) return;
    for (int k = 0; k < PhaseWindowCount(); ++k)
        fmPhase[static_cast<std::size_t>(k)]->SetSelection(start, end);
}

void TfmCyf::PhaseMarkerDblClick(TfmCyfPhase& source, int marker, TShiftState shift) {
    // Rate must be above zero because the jump is computed with 1 / Rate: a rate of 10000 gives a
    // step of 0.0001. The negated comparison also rejects NaN.
    if (calculating_ || !HasResults() || PhaseData().Cycles <= 0 || !analysedHeader_ ||
        !(analysedHeader_->Rate > 0))
        return;
    const std::array<double, 4> m = source.MarkerValues();
    const TPhaseMarkerJump j = PhaseMarkerJump(PhaseData(), Engine().Prm, 1 / analysedHeader_->Rate,
                                               marker, m[0], m[1], m[2], m[3]);
    if (!j.Valid) return;
    const bool ctrl = (shift & ssCtrl) != 0, shifted = (shift & ssShift) != 0;
    // The efficacy chart's view: five cycles either side of the clicked marker's cycle with
    // Shift, else this window's view.
    TScrollBarModel& bar = views_->cscbMain->Model();
    if (shifted) {
        const TPhaseSpan span = PhaseCyclesAround(PhaseData(), j.Cycle);
        // An empty span leaves the efficacy chart's view as it was.
        if (span.Max > span.Min) bar.SetView(span.Min, span.Max);
    } else {
        const TScrollBarModel& own = source.cscbMain->Model();
        bar.SetView(own.ViewMin, own.ViewMax);
    }
    views_->mrtxM1->ChangeValue(j.T1);
    views_->mrtxM2->ChangeValue(j.T2);
    views_->chMain->Invalidate();
    // Ctrl hands the markers and view to the other phase windows and stays on this page. Without
    // Ctrl the window switches to the efficacy chart, and the oscilloscope follows only if Shift
    // is also up and the option is set. Ctrl with Shift therefore combines the five-cycle view
    // with the copying.
    if (ctrl) {
        PhaseMarkerViewSynchronize(source);
    } else if (!shifted && settings_.Options.MrDblClickOsc) {
        // The oscilloscope shows the clicked one.
        if (marker == 2 || marker == 4)
            host_.SetOscMarkers(1, 2, j.T2, j.T1, 0);
        else
            host_.SetOscMarkers(1, 2, j.T1, j.T2, 0);
    }
    if (!ctrl) pcMain->setCurrentWidget(tsMain);
}

void TfmCyf::PhaseMarkerViewSynchronize(const TfmCyfPhase& source) {
    // The flag stays set for the whole loop so that marker changes in the targets do not reach
    // ChangePhaseMarkerPos or move lastPhase_.
    phaseSyncing_ = true;
    for (int k = 0; k < PhaseWindowCount(); ++k) {
        TfmCyfPhase* w = fmPhase[static_cast<std::size_t>(k)];
        if (w != &source) w->CopyMarkersAndViewFrom(source);
    }
    phaseSyncing_ = false;
}

// Makes the other windows in use match the source in markers, view, axis tools, bar and box. With
// no modifier their points stay untouched; Ctrl copies the source's points without clearing first,
// and Shift clears the old ones before copying.
void TfmCyf::PhaseSynchronize(const TfmCyfPhase& source, TShiftState shift) {
    phaseSyncing_ = true;
    for (int k = 0; k < PhaseWindowCount(); ++k) {
        TfmCyfPhase* w = fmPhase[static_cast<std::size_t>(k)];
        if (w == &source) continue;
        w->CopyMarkersAndViewFrom(source);
        w->CopyAxisToolsFrom(source);
        w->CopyBarAndBoxFrom(source);
        // Clearing has to come before the copy, or the points just copied would be removed again.
        if ((shift & ssShift) != 0) w->ClearPoints();
        if ((shift & (ssCtrl | ssShift)) != 0) w->CopyPointsFrom(source);
    }
    phaseSyncing_ = false;
}

void TfmCyf::DblClickPhasePanel(int window, TShiftState shift) {
    // Filters are installed for all panels, whatever the count, so a number beyond the windows in
    // use is dropped here.
    if (window < 0 || window >= PhaseWindowCount()) return;
    PhaseSynchronize(*fmPhase[static_cast<std::size_t>(window)], shift);
}

// A tab takes the same path as a title bar, modifiers included.
void TfmCyf::DblClickPhaseTab(int window, TShiftState shift) {
    DblClickPhasePanel(window, shift);
}

}  // namespace vx
