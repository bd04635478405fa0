// The window's parts reach each other here: the file commands, the reader, the workspace
// history, the ruler, the channel tabs, the reference picture and the channel toolbar.
#include <QGridLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "oscilloscope/OscSettingsBind.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFileWriter.h"
#include "oscilloscope/files/OscRulerFile.h"
#include "oscilloscope/files/OscRulerFileParts.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscChannelToolbar.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "oscilloscope/panel/OscHistoryButton.h"
#include "oscilloscope/panel/OscMarkerBox.h"
#include "oscilloscope/panel/OscMarkers.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/settings/OscSettings.h"
#include "toolkit/FlowLayout.h"
#include "toolkit/Keys.h"

namespace vx {

void TfmOsc::ConnectParts() {
    // The workspace history takes the present set-up before a file replaces it.
    auto push = [this] {
        if (TWorkspaceHistory* h = history_->History())
            h->PushWorkSpaceHistory(h->GetWorkSpaceName(false));
    };
    TOscFileMenuHooks& fm = fileMenu_->Hooks;
    fm.OpenClick = [this] { btOpenClick(); };
    fm.PushWorkSpaceHistory = push;
    fm.StopRulerPlay = [this] { ruler_->StopRulerPlay(); };
    fileMenu_->Writer().Hooks.FindTimeBaseIndex = [](double x) { return FindTimeBaseIndex(x); };
    // The file keeps the tab the panel shows, so that it opens on the same channel.
    fileMenu_->Writer().Hooks.CompleteChannelViews = [this](TChannelViews& cv) {
        cv.ActiveTab = static_cast<std::uint8_t>(std::max(0, tabs_->ActiveChannel()));
    };
    // A save of the selected stretch takes the selection's borders on the time axis; the
    // "Участок" button and the menu item follow whether there is one.
    fileMenu_->Writer().Hooks.Selection = [this]() -> std::optional<std::pair<double, double>> {
        if (!stxMain->Selected()) return std::nullopt;
        return std::pair{stxMain->SelMin(), stxMain->SelMax()};
    };
    markers_->Hooks.SelectionExists = [this](bool) {
        if (fileMenu_) fileMenu_->UpdateButtons();
    };
    fileMenu_->UpdateButtons();
    TFileOpenHooks& fo = fileOpen_->Hooks;
    fo.PushWorkSpaceHistory = push;
    fo.StopRulerPlay = [this] { ruler_->StopRulerPlay(); };
    // The questions about unsaved work before Open and before a new registration; a Yes
    // saves in the background and the operation goes on after a successful save.
    fo.AskBeforeOpen = [this](std::function<void()> go) {
        fileMenu_->AskBeforeNewSignal(true, std::move(go));
    };
    control_->View.AskSaveNew = [this] {
        return fileMenu_->Hooks.AskSaveNew && fileMenu_->Hooks.AskSaveNew();
    };
    control_->View.AskSaveSignal = [this] {
        const TAnswer a = fileMenu_->Ask(kAskSaveSignal);
        return a == TAnswer::Yes  ? TSaveAnswer::Yes
               : a == TAnswer::No ? TSaveAnswer::No
                                  : TSaveAnswer::Cancel;
    };
    control_->View.SaveSignal = [this](std::function<void(bool)> done) {
        fileMenu_->btSaveClick(std::move(done));
    };
    fileReader_->Hooks.SetActiveTab = [this](int tab) { tabs_->SelectTab(tab); };

    // The channel toolbar over the active channel's axis, in the tool bar's upper row.
    TOscChannelToolbarHooks th;
    th.ActiveAxis = [this] { return ChannelAxis(tabs_->pcCh->currentIndex()); };
    th.AllAxes = [this] { return std::vector<TAxisControlToolEx*>(actxCh.begin(), actxCh.end()); };
    th.CtrlDown = [] { return (KeyboardShiftState() & ssCtrl) != 0; };
    chToolbar_ = new TOscChannelToolbar(std::move(th), toolStrip_);
    upper_->addWidget(chToolbar_);
    tabs_->Hooks().UpdateChannelToolbar = [this] { chToolbar_->UpdateChannelToolbar(); };
    tabs_->Hooks().DrawCurrentChannelIndicator = [this] {
        chToolbar_->DrawCurrentChannelIndicator();
    };
    tabs_->Hooks().RefPictureVisible = [this] { return etalon_->ibtxEtalon->Visible(); };
    chToolbar_->UpdateChannelToolbar();
    chToolbar_->DrawCurrentChannelIndicator();

    // Tab "E" holds the reference picture's controls; its on/off is the picture's own.
    if (QWidget* page = tabs_->pcCh->widget(kOscChannels - 1))
        if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) {
            const int row = grid->rowCount();
            grid->addWidget(etalon_->Panel(), row, 0, 1, 3);
            grid->setRowStretch(row + 1, 1);
        }
    if (TChannelButton* on = tabs_->btOnOff[kOscChannels - 1]) on->hide();
    etalon_->Hooks.RepaintTabs = [this] { tabs_->pcCh->update(); };
    etalon_->Hooks.ShowChannelControls = [this](bool visible) {
        const int e = kOscChannels - 1;
        if (TKnob* k = tabs_->knRange[e]) k->setVisible(visible);
        if (QToolButton* b = tabs_->btInverse[e]) b->setVisible(visible);
        if (auto* s = tabs_->siSensor[kAnalogChannels]) s->setVisible(visible);
    };

    // Workspaces: the marker box, its texts and the signal a restore drops.
    TOscSettingsHooks& sh = settings_->Hooks;
    sh.UpdateMarkerBox = [this] { UpdateMarkerBox(nullptr); };
    sh.MarkerPosBox = [this]() -> TCustomGridBoxToolEx* { return MarkerPosBox; };
    sh.ClearData = [this] { control_->ClearData(true); };
    // Workspace keys of the ruler and the sensor items.
    sh.RulerToKeys = [this](TOscRulerKeys& keys) { vx::RulerToKeys(*ruler_, keys); };
    sh.KeysToRuler = [this](const TOscRulerKeys& keys, TOscSettingsParts parts) {
        vx::KeysToRuler(*this, *ruler_, keys, parts);
    };
    sh.CarToRuler = [this](const TCarPrm& car) { vx::CarToRuler(*ruler_, car); };
    sh.SelectSensor = [this](int slot, const std::string* id, bool setUp) {
        SelectSlotSensor(*this, *tabs_, slot, id, setUp);
    };

    // The ruler on a new signal: play and saved span go with the old one; New also drops
    // the autotune table and points.
    control_->View.RulerSignalCleared = [this] { ruler_->SignalCleared(); };
    fm.ResetRuler = [this] { ruler_->NewSignal(); };

    // Data files: the ruler with its points, box places, boxes block and autotune strip goes
    // into a save and comes back with an open.
    fileReader_->Hooks.RulerReset = [this] { ResetFileRuler(*ruler_->rvtxMain); };
    fileReader_->Hooks.RulerHide = [this] { ruler_->rvtxMain->SetVisible(false); };
    {
        const auto chart = [this] { return TChartExtent{chMain->width(), chMain->height()}; };
        const auto values = [this] {
            const TOscRuler& o = *ruler_;
            return TRulerWindowValues{
                o.RulerValveCount,      o.RulerToothCount,   o.RulerToothSkip,    o.RulerToothTdp,
                o.RulerAutotuneChannel, o.RulerAutotuneType, o.RulerAutotuneParam};
        };
        TOscSaveHooks& wh = fileMenu_->Writer().Hooks;
        wh.Ruler = [this, chart] {
            TRulerSave s = RulerForSave(*ruler_->rvtxMain);
            AddRulerPlaces(s, *ruler_->rvtxMain, chart());
            return s;
        };
        wh.TableBox = [this, chart] { return TableBoxForSave(*ruler_->rvtxMain, chart()); };
        wh.RulerBoxes = [this, chart, values] {
            return RulerBoxesForSave(*ruler_->rvtxMain, values(), chart());
        };
        wh.Autotune = [this, values] { return AutotuneForSave(*ruler_->rvtxMain, values()); };
        fileReader_->Hooks.RulerApply = [this, chart, values](const TFileRuler& f) {
            TRulerVtToolEx& r = *ruler_->rvtxMain;
            ApplyFileRuler(r, f);
            TRulerApplyEnv env;
            env.Chart = chart();
            env.RestoreBoxPlace = [this, parts = f.Parts](TCustomBoxToolEx& box,
                                                          const TBoxPlace& p) {
                fileReader_->RestoreBoxPlace(box, p, parts);
            };
            env.ChannelAxis = [this](int channel) { return ChannelAxis(channel); };
            TRulerWindowValues v = values();
            const bool autotune = ApplyFileRulerParts(r, f, v, env);
            TOscRuler& o = *ruler_;
            o.RulerValveCount = v.ValveCount;
            o.RulerToothCount = v.ToothCount;
            o.RulerToothSkip = v.ToothSkip;
            o.RulerToothTdp = v.ToothTdp;
            o.RulerAutotuneChannel = v.AutotuneChannel;
            o.RulerAutotuneType = v.AutotuneType;
            o.RulerAutotuneParam = v.AutotuneParam;
            if (autotune) {
                o.UpdateRulerAutotuneHints();
                o.UpdateRulerAutoScaleHint();
            }
        };
    }

    // The settings dialog sees the markers, the selection and the ruler.
    ContextHook = [this](TOptionsContext& c) {
        c.Selection = stxMain;
        c.Marker1 = mrtxM1;
        c.Marker2 = mrtxM2;
        c.Ruler = ruler_->rvtxMain;
    };
}

}  // namespace vx
