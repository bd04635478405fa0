// The efficacy window's keys: what the key table (CyfKeyAction) says, acted on here.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <algorithm>

#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/CyfWindow.h"
#include "toolkit/SpeedButton.h"

namespace vx {

// Handles key presses for the window. KeyDown asks CyfKeyAction for an action, giving it the shift
// state, the current run parameters and whether focus sits in an edit control. It then carries the
// action out through the same buttons, views and calculation calls the mouse uses. A key that was
// acted on is set to zero and reported as true, and a key left alone keeps its value and gives
// false.
bool TfmCyf::FocusInEdit() const {
    // The walk goes up the parents, so a focused child inside a combo box or spin box counts as
    // editing too.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return true;
        if (w == this) break;
    }
    return false;
}

bool TfmCyf::KeyDown(int& key, TShiftState shift) {
    // This test comes before the table, so the result list's copy key passes on unchanged.
    if (IsResultListCopy(lbResult, key, shift)) return false;
    const TCyfKeyAction a = CyfKeyAction(key, shift, FocusInEdit(), runPrm_);
    const auto take = [&] {
        key = 0;
        return true;
    };
    switch (a.Kind) {
        case TCyfKey::None:
            return false;
        case TCyfKey::Button:
            // With no button of that name the key is not consumed and stays available to the
            // caller.
            if (TSpeedButton* b = ButtonNamed(a.Button)) {
                b->Click();
                return take();
            }
            return false;
        case TCyfKey::CylinderToTop:
            // A negative entry raises nothing, yet the key is still consumed.
            if (a.Entry >= 0) views_->BringToTop(a.Entry);
            return take();
        case TCyfKey::RpmToTop:
            views_->BringToTop(kCyfRpmEntry);
            return take();
        case TCyfKey::SaToTop:
            views_->BringToTop(kCyfSaEntry);
            return take();
        case TCyfKey::MenuRpm:
        case TCyfKey::MenuSa:
        case TCyfKey::ChannelGraph: {
            const int entry = a.Kind == TCyfKey::MenuRpm  ? kCyfRpmEntry
                              : a.Kind == TCyfKey::MenuSa ? kCyfSaEntry
                                                          : kCyfChannelEntry + a.Entry;
            views_->SelectSa(entry);
            return take();
        }
        case TCyfKey::AxisAlign:
            views_->SelectAxisAlign(a.Entry);
            return take();
        case TCyfKey::PhColumn:
            (a.Entry == 0 ? btPhColumn1 : btPhColumn2)->Click();
            return take();
        case TCyfKey::ClearResult:
            // SetBusy disables the button during an offline run, so the key does nothing then.
            if (btClearResult->isEnabled()) ClearResults();
            return take();
        case TCyfKey::MarkerPosBox:
            // On the phase tabs the current phase window's grid box.
            if (TfmCyfPhase* phase = CurrentPhaseWindow()) {
                phase->KeyDown(key, shift);
                return take();
            }
            btMarkerPosBox->Click();
            return take();
        case TCyfKey::ControlView:
            // The result panel has a row of its own above the control panel: the extra
            // settings change only the control panel's height, results shown or not.
            btControlView->Click();
            return take();
        case TCyfKey::ControlPanel:
            SetControlPanelOpen(!ControlPanelOpen());
            return take();
        case TCyfKey::Calc:
            // Offline, CalcClick gets the Ctrl state, which selects a new recording instead of the
            // whole run. Otherwise the button must be checked first, because CalcClick decides
            // between start and stop from its state.
            if (unit_.OfflineReady()) {
                CalcClick((shift & ssCtrl) != 0);
            } else if (!btCalc->isChecked()) {
                btCalc->setChecked(true);
                CalcClick(false);
            }
            return take();
        case TCyfKey::Stop:
            if (!unit_.OfflineReady() && btCalc->isChecked()) {
                btCalc->setChecked(false);
                CalcClick(false);
            }
            return take();
        case TCyfKey::Splitter:
            if (pcMain->currentWidget() == tsMain) {
                // Toggles the second pane. If its size is 0, a width of 1000 at 70 percent gives
                // 700 and 300; otherwise the first pane takes all 1000. At 100 percent the second
                // pane stays at 0.
                const QList<int> sizes = spMain->sizes();
                const int w = std::max(spMain->width(), 100);
                const int left = w * std::clamp(settings_.SpMainPercent, 10, 100) / 100;
                spMain->setSizes(sizes.size() == 2 && sizes[1] == 0 ? QList<int>{left, w - left}
                                                                    : QList<int>{w, 0});
            }
            return take();
    }
    return false;
}

}  // namespace vx
