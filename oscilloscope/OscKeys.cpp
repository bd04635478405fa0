// The oscilloscope's keyboard map: the window's state read into the rules' record, and what
// the rules answer carried out on the widgets; a key the map acts on is the window's.
#include <QApplication>
#include <QToolButton>

#include "catalogue/widgets/SensorItem.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscCarButton.h"
#include "oscilloscope/panel/OscControlPanel.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "oscilloscope/panel/OscHistoryButton.h"
#include "oscilloscope/panel/OscMarkerBox.h"
#include "oscilloscope/panel/OscPanelRules.h"
#include "oscilloscope/ruler/OscRuler.h"

namespace vx {

namespace {

// A null pointer counts as disabled, so the state record can be filled even where a widget has not
// been created.
bool Usable(const QWidget* w) {
    return w != nullptr && w->isEnabled();
}

}  // namespace

// Works in three steps: the widgets' state is copied into s, OscKeyCommand picks an action from
// it, and the switch carries that action out. Most actions click the real button, so a key takes
// the same path as the mouse. True means the key was used up here.
bool TfmOsc::FormKeyDown(int key, TShiftState shift) {
    TOscKeyState s;
    s.ActiveTab = tabs_->pcCh->currentIndex();
    const QWidget* focus = QApplication::focusWidget();
    // Focus on a child of the bar counts as well as focus on the bar itself; with no focus widget
    // the flag stays false.
    s.ChartOrBarFocused =
        focus != nullptr && (focus == chMain || cscbMain->isAncestorOf(focus) || focus == cscbMain);
    s.RulerPlaying = ruler_->RulerPlay;
    for (int i = 0; i < kOscChannels; ++i) {
        const QWidget* b = tabs_->btOnOff[static_cast<std::size_t>(i)];
        // The last slot asks the reference picture's own button, as ConnectParts hides that slot's
        // button on the tab. An enabled button that lets mouse events through counts as not
        // pressable.
        s.OnOffMouseDown[static_cast<std::size_t>(i)] =
            i == kOscChannels - 1
                ? Usable(etalon_->btOnOffEtalon)
                : Usable(b) && !b->testAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The pointer is kept for the switch, where RestoreHistory and PushHistory use it unchecked. A
    // null history therefore has to make HistoryEnabled false.
    TWorkspaceHistory* history = history_->History();
    s.HistoryEnabled = Usable(history_->Button()) && history != nullptr;
    s.SelectCarEnabled = Usable(car_->Button());
    TOscFileMenu& f = *fileMenu_;
    s.NewEnabled = Usable(f.btNew);
    s.OpenEnabled = Usable(f.btOpen);
    s.SaveEnabled = Usable(f.btSave);
    // The order matters: ModeMouseDown and the Index of ToggleMode both count in this array, 0 for
    // btOsc, 1 for btFrame, 2 for btRec.
    const std::array<QToolButton*, 3> modes = {btOsc, btFrame, btRec};
    for (std::size_t i = 0; i < modes.size(); ++i)
        s.ModeMouseDown[i] =
            Usable(modes[i]) && !modes[i]->testAttribute(Qt::WA_TransparentForMouseEvents);
    s.RunDown = btRun->isChecked();
    s.RunEnabled = Usable(btRun);
    s.RunSingleDown = btRunSingle->isChecked();
    s.RunSingleVisible = btRunSingle->isVisible();
    s.RunSingleEnabled = Usable(btRunSingle);
    // F12: the workspace selector of the main side.
    s.WorkspaceSelectorEnabled = WorkspaceSelectorEnabled && WorkspaceSelectorEnabled();

    const TOscKeyCommand c = OscKeyCommand(key, shift, s);
    using A = TOscKeyAction;
    switch (c.Action) {
        case A::StopRulerPlay:
            ruler_->StopRulerPlay();
            break;
        case A::DropSensorList:
            // Without a sensor item in that place no list opens, yet the key still counts as
            // handled.
            if (TSensorItem* si = tabs_->siSensor[static_cast<std::size_t>(c.Index)])
                si->DropDown();
            break;
        case A::SelectTab:
            // Moving the focus to the bar keeps ChartOrBarFocused true for the next key.
            tabs_->pcCh->setCurrentIndex(c.Index);
            cscbMain->setFocus();
            break;
        case A::ToggleChannel:
            if (c.Index == kOscChannels - 1)
                etalon_->ToggleOnOff();
            else if (QAbstractButton* b = tabs_->btOnOff[static_cast<std::size_t>(c.Index)])
                b->click();
            cscbMain->setFocus();
            break;
        case A::OnlyActiveChannel:
            // The tab index was read before the rules ran. With ActiveTab 2, analog channel 2 goes
            // on and the others off; a tab beyond the analog ones would switch them all off.
            for (int i = 0; i < kAnalogChannels; ++i)
                Controls.Ch[static_cast<std::size_t>(i)].On = i == s.ActiveTab;
            // The loop changed the control record and not the buttons, so the widgets have to be
            // brought in line with it here.
            ControlsToWidgets();
            ChangeControlPrm();
            // As the on/off button's click: the analyses' channel lists follow.
            tabs_->UpdateChannelOnOff(true);
            break;
        case A::RestoreHistory:
            history->RestoreWorkSpaceHistory();
            break;
        case A::DropCarList:
            car_->DropDownSelectCar();
            break;
        case A::OpenCarWindow:
            car_->OpenSelectCar();
            break;
        case A::ClickNew:
            f.btNew->click();
            break;
        case A::ClickOpen:
            f.btOpen->click();
            break;
        case A::ClickSave:
            f.btSave->click();
            break;
        case A::ToggleMode:
            modes[static_cast<std::size_t>(c.Index)]->click();
            break;
        case A::ToggleMarkerPositionBox:
            if (QToolButton* b = markers_->btMarkerPosBox) b->click();
            break;
        case A::StartRun:
        case A::StopRun:
            // Start and stop share one click, since the button is a toggle and its checked state
            // went into RunDown.
            btRun->click();
            break;
        case A::StartRunSingle:
        case A::StopRunSingle:
            btRunSingle->click();
            break;
        case A::DropHistoryList:
            history_->DropDownWorkSpaceHistory();
            break;
        case A::PushHistory:
            // Passes the history button a left-button release with Shift held, so the key runs the
            // button's own handler.
            history->ButtonMouseUp(mbLeft, ssShift);
            break;
        // F8 and F12: the control panel and the workspace selector's list.
        case A::ToggleControlPanel:
            spControl_->Toggle();
            break;
        case A::DropWorkspaceList:
            if (DropDownWorkspaceSelector) DropDownWorkspaceSelector();
            break;
        // A::None has no case of its own and leaves here too, so an unmapped key goes back to the
        // caller as not handled.
        default:  // the generator is not here
            return false;
    }
    return c.Action != A::None;
}

}  // namespace vx
