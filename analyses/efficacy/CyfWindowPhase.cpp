// The efficacy window's phase windows: six TfmCyfPhase in the panels of the "Фазы" tab (or
// one per tab), one for each distinct channel of the phase boxes, their captions and
// layout, and the phase data of the analysis handed to them.
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <vector>

#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/CyfWindow.h"
#include "analyses/efficacy/engine/CyfPhase.h"
#include "app/StatPanel.h"
#include "toolkit/SpeedButton.h"

namespace vx {

void TfmCyf::BuildPhaseWindows(const std::array<QWidget*, kCyfPhaseWindows>& panels) {
    // One set of defaults for new points, read and written with window 0.
    auto defaults = std::make_shared<TPhasePointFields>();
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        QWidget* panel = panels[static_cast<std::size_t>(k)];
        auto* w = new TfmCyfPhase(k, panel);
        w->SetPointDefaults(defaults);
        w->ShowHints = [this] { return host_.ShowHints(); };
        // The window fills its panel under the title bar.
        auto* fill = new QVBoxLayout(panel);
        fill->setContentsMargins(1, 19, 1, 1);
        fill->addWidget(w);
        fmPhase[static_cast<std::size_t>(k)] = w;
    }
    btPhTab->OnClick = [this] { LayoutPhaseWindows(); };
    btPhColumn1->OnClick = [this] { LayoutPhaseWindows(); };
    btPhColumn2->OnClick = [this] { LayoutPhaseWindows(); };
    btPhAlign->OnClick = [this] {
        if (phasePanel_) phasePanel_->ResetSizes();
    };
    BuildPhaseSync();
}

int TfmCyf::PhaseWindowCount() const {
    return std::clamp<int>(runPrm_.PhaseCount, 0, kCyfPhaseWindows);
}

void TfmCyf::UpdatePhaseChannels() {
    // While results are shown the windows keep the channels they were analysed with.
    if (HasResults() || calculating_) return;
    ApplyPhaseChannels();
}

void TfmCyf::ApplyPhaseChannels() {
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        TfmCyfPhase* w = fmPhase[static_cast<std::size_t>(k)];
        if (w != nullptr) w->SetOrder(runPrm_.Cylinders, runPrm_.Order);
    }
    UpdatePhaseCaptions();
    LayoutPhaseWindows();
    ChangePhaseMarkerPos();
}

void TfmCyf::UpdatePhaseCaptions() {
    TOscSnapshot s;
    const bool osc = Snapshot(s);
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        const int ch = std::clamp<int>(runPrm_.PhaseChannels[static_cast<std::size_t>(k)], 0, 7);
        const std::string caption = osc && !s.Captions[static_cast<std::size_t>(ch)].empty()
                                        ? s.Captions[static_cast<std::size_t>(ch)]
                                        : "Канал " + std::to_string(ch + 1);
        if (QLabel* l = phaseLabels_[static_cast<std::size_t>(k)]) {
            l->setText(QString::fromStdString(caption));
            if (osc) {
                const TColor c =
                    ColorToRGB(static_cast<TColor>(s.Colours[static_cast<std::size_t>(ch)]));
                l->setStyleSheet(QString("color: #%1%2%3")
                                     .arg(c & 0xFF, 2, 16, QChar('0'))
                                     .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
                                     .arg((c >> 16) & 0xFF, 2, 16, QChar('0')));
            }
        }
        pcMain->setTabText(pcMain->indexOf(tsPh[static_cast<std::size_t>(k)]),
                           QString::fromStdString("Фаза: " + caption));
    }
}

void TfmCyf::LayoutPhaseWindows() {
    const int count = PhaseWindowCount();
    const bool tabs = btPhTab->Down();
    QWidget* active = pcMain->currentWidget();
    pcMain->setTabVisible(pcMain->indexOf(tsPhase), count > 0 && !tabs);
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        TfmCyfPhase* w = fmPhase[static_cast<std::size_t>(k)];
        QWidget* tab = tsPh[static_cast<std::size_t>(k)];
        const bool on = k < count;
        pcMain->setTabVisible(pcMain->indexOf(tab), on && tabs);
        if (w == nullptr) continue;
        w->SetPhaseAxisView(settings_.Options.PhaseAxisView);
        // The window moves between its panel and its own tab.
        if (tabs && w->parentWidget() != tab) {
            if (tab->layout() == nullptr) {
                auto* fill = new QVBoxLayout(tab);
                fill->setContentsMargins(0, 0, 0, 0);
            }
            tab->layout()->addWidget(w);
        } else if (!tabs && w->parentWidget() == tab) {
            QWidget* panel = phasePanelHosts_[static_cast<std::size_t>(k)];
            panel->layout()->addWidget(w);
        }
        w->setVisible(on);
    }
    // A page never shown yet has no size of its own: the panels are laid out in the one it
    // will have, else every panel would be closed for want of room.
    QWidget* shown = pcMain->currentWidget();
    if (!tsPhase->isVisible() && shown != nullptr && shown != tsPhase)
        tsPhase->resize(shown->size());
    if (phasePanel_)
        LayPhasePanels(
            [&] { phasePanel_->SetLayout(btPhColumn2->Down() ? 2 : 1, tabs ? 0 : count); });
    // The active page became hidden: the first phase tab, else the phases, else the chart.
    const int at = pcMain->indexOf(active);
    if (at >= 0 && !pcMain->isTabVisible(at)) {
        if (pcMain->isTabVisible(pcMain->indexOf(tsPh[0])))
            pcMain->setCurrentWidget(tsPh[0]);
        else if (pcMain->isTabVisible(pcMain->indexOf(tsPhase)))
            pcMain->setCurrentWidget(tsPhase);
        else
            pcMain->setCurrentWidget(tsMain);
    }
}

void TfmCyf::LayPhasePanels(const std::function<void()>& step, const std::vector<bool>* wanted) {
    // A phase panel is closed by its button or splitter only. A layout in a page with too
    // little room (the window not shown yet, its pages not laid out, a docking panel at its
    // first small size) would close the panels that do not fit, and they would stay closed:
    // they keep their state instead (squeezed to their title bars), and the page's next
    // size lays them out again (its resize checks the layout).
    TStatPanelLayout& layout = phasePanel_->Layout();
    std::vector<bool> closed;
    if (wanted != nullptr)
        closed = *wanted;
    else
        for (const TStatPanelItem& p : layout.Panels) closed.push_back(p.Closed);
    step();
    bool reopened = false;
    for (std::size_t i = 0; i < closed.size() && i < layout.Panels.size(); ++i) {
        reopened = reopened || (layout.Panels[i].Closed && !closed[i]);
        layout.Panels[i].Closed = closed[i];
    }
    if (reopened) phasePanel_->UpdateHints();
}

void TfmCyf::SetPhaseConversions() {
    TOscSnapshot s;
    const bool osc = Snapshot(s);
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        TfmCyfPhase* w = fmPhase[static_cast<std::size_t>(k)];
        if (w == nullptr) continue;
        const auto ch = static_cast<std::size_t>(
            std::clamp<int>(runPrm_.PhaseChannels[static_cast<std::size_t>(k)], 0, 7));
        // The unit the channel's signal box shows; without a sensor line the values are volts.
        const bool linear = osc && s.SensorLinear[ch];
        std::string unit;
        double top = 0;
        host_.ChannelSensor(static_cast<int>(ch), unit, top);
        if (unit.empty() && !linear) unit = "В";
        if (linear)
            w->SetConversion(s.Sensors[ch].Slope, s.Sensors[ch].Offset, unit);
        else
            w->SetConversion(0, 0, unit);
    }
}

void TfmCyf::ClearPhaseWindows() {
    for (TfmCyfPhase* w : fmPhase)
        if (w != nullptr) w->Clear();
}

void TfmCyf::UpdatePhaseWindows() {
    if (calculating_) return;
    const TCyfEngine& e = Engine();
    const int count = std::min(phaseData_->Count, PhaseWindowCount());
    const bool finalOffline = e.Prm.Offline && e.FinalPassDone;
    for (int k = 0; k < count; ++k) {
        TfmCyfPhase* w = fmPhase[static_cast<std::size_t>(k)];
        // The windows read the data only here and while they paint, in this thread; an
        // offline run builds new data on its worker, the online steps write theirs here.
        if (w == nullptr) continue;
        // The rpm curve is the efficacy chart's own series, whose arrays the windows share.
        if (views_ != nullptr)
            w->Update(phaseData_, *views_->series[kCyfRpmEntry], finalOffline);
        else
            w->Update(phaseData_, e.Prm.Res.Rpm, finalOffline);
    }
}

}  // namespace vx
