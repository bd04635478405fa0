// The window's side of its settings: the widgets into the record before a write or a read,
// the record back into the widgets by parts, the grid-box pair and the two appliers.
#include <QEvent>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/BoxPlace.h"
#include "app/Broadcast.h"
#include "app/CarPrm.h"
#include "app/IniRoutines.h"
#include "app/MainStartup.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "oscilloscope/OscSettingsBind.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscCarButton.h"
#include "oscilloscope/panel/OscControlPanel.h"
#include "oscilloscope/panel/OscHistoryButton.h"
#include "oscilloscope/settings/OscSettings.h"

namespace vx {

namespace {

// True as soon as one bit is shared: a combined mask asks for "any of these", not "all of these".
bool Has(TOscSettingsParts parts, TOscSettingsParts bit) {
    return (parts & bit) != 0;
}

// Without a box the keys stay as they came in, so the stored place of a box that is missing at the
// moment survives a save. Relayout and the pending place are not captured; they serve ApplyBox
// after a read.
void CaptureBox(const TCustomAxisPrmBox* box, TOscBoxKeys& k) {
    if (box == nullptr) return;
    k.IsAxisBox = true;
    k.Visible = box->Visible();
    k.Placed = box->Placed;
    k.LeftEx = box->LeftEx;
    k.TopEx = box->TopEx;
    k.Width = box->Width;
    k.Height = box->Height;
    k.EnabledMove = box->EnabledMove;
    k.EnabledSize = box->EnabledSize;
    k.AutoAnchors = box->AutoAnchors;
    k.Anchors = box->Anchors;
    k.SnapToChartRect = box->SnapToChartRect;
    k.SnapToBounds = box->SnapToBounds;
    k.SnapToPoint = box->SnapToPoint;
    k.SnapToRect = box->SnapToRect;
    k.BgColorAsChart = box->BgColorAsChart();
    k.BgColor = box->BgColor();
    k.BgTransparency = box->BgTransparency();
}

// Puts the keys back by parts: place and size with the channels, behaviour with the axis look,
// background with the axis colours. Visible is captured but not applied here, because the axis
// tool switches its boxes through its own SetVisible calls.
void ApplyBox(TCustomAxisPrmBox* box, const TOscBoxKeys& k, TOscSettingsParts parts) {
    if (box == nullptr) return;
    if (Has(parts, osp::spChannels)) {
        box->Placed = k.Placed;
        // Raised when asked and not cleared otherwise, so a flag that is already set stays set.
        if (k.Relayout) box->PositionRestored = true;
        box->SetLeftEx(k.LeftEx);
        box->SetTopEx(k.TopEx);
        // NaN means that no pending place was read. Both coordinates must be present, so a
        // half-read pair leaves the earlier pending place alone.
        if (!std::isnan(k.PendingLeft) && !std::isnan(k.PendingTop)) {
            box->PendingRelLeft = k.PendingLeft;
            box->PendingRelTop = k.PendingTop;
        }
        box->SetSize(k.Width, k.Height);
    }
    if (Has(parts, osp::spAxisLook)) {
        box->EnabledMove = k.EnabledMove;
        box->EnabledSize = k.EnabledSize;
        box->AutoAnchors = k.AutoAnchors;
        box->Anchors = k.Anchors;
        box->SnapToChartRect = k.SnapToChartRect;
        box->SnapToBounds = k.SnapToBounds;
        box->SnapToPoint = k.SnapToPoint;
        box->SnapToRect = k.SnapToRect;
    }
    // A workspace load leaves box backgrounds as they are, even when it brings axis colours:
    // spAxisColors alone enters this block, spAxisColors with spWorkSpace does not.
    if (Has(parts, osp::spAxisColors) && !Has(parts, osp::spWorkSpace)) {
        box->SetBgColorAsChart(k.BgColorAsChart);
        // A box that follows the chart's colour gets no colour of its own here.
        if (!k.BgColorAsChart) box->SetBgColor(k.BgColor);
        box->SetBgTransparency(static_cast<TTransparency>(k.BgTransparency));
    }
}

}  // namespace

// ---- The window ----

TOscWindowHooks TfmOsc::UnitHooks() {
    // The hooks capture this window, so they must not be called after it is gone. The unit passes
    // real ini objects, hence the null fallback to the main configuration is not used on this way.
    TOscWindowHooks h;
    h.ReadSettings = [this](const IniFile& ini) { LoadSettings(&ini, osp::spAll); };
    h.WriteSettings = [this](IniFile& ini) { SaveSettings(&ini); };
    h.ApplyHint = [this] { ApplyHintOption(); };
    h.ApplyCar = [this] { ApplyCarToRuler(); };
    // Codes 0 and 1: the workspace controls during a registration.
    h.RegStarted = [this] { settings_->RegistrationChanged(true); };
    h.RegStopped = [this] { settings_->RegistrationChanged(false); };
    return h;
}

// Overwrites the fields that the window can answer and leaves the rest, so callers pass a copy of
// the stored record and not an empty one. Nothing in the window changes.
void TfmOsc::CaptureSettings(TOscSettings& s) const {
    const TOscState& st = unit_.State;
    s.WindowCaption = kDockPanelCaptions[dpOsc];
    for (std::size_t i = 0; i < s.Ch.size(); ++i) s.Ch[i] = Controls.Ch[i].On;
    // No active tab is reported as -1 and stored as channel 0, so the key is a valid tab when it
    // is read back.
    s.ChActive = std::max(0, tabs_->ActiveChannel());
    // "Control": the control panel collapsed.
    if (spControl_) s.Control = spControl_->Collapsed();
    // LoadSettings hands the record's chart size to the box loader together with the
    // marker-position box.
    s.ChartWidth = chMain->width();
    s.ChartHeight = chMain->height();
    const TScrollBarModel& bar = cscbMain->Model();
    s.GridStatic = bar.GridStatic();
    s.GridInc = bar.GridInc();
    s.GridIncAuto = bar.GridIncAuto();
    s.GridIncVisible = bar.GridIncVisible();
    s.MGridVisible = bar.MGridVisible();
    s.MGridInc = bar.MGridInc();
    s.MGridIncAuto = bar.MGridIncAuto();
    s.MGridIncVisible = bar.MGridIncVisible();
    s.FrameDelay = bar.FrameDelay;
    // Both the hook and the box it returns may be missing; the stored keys of the box are then
    // kept.
    if (TCustomGridBoxToolEx* box =
            settings_->Hooks.MarkerPosBox ? settings_->Hooks.MarkerPosBox() : nullptr)
        s.MarkerPosBox = GridBoxKeysOf(*box);
    s.ChartColor = chMain->Color();
    s.FrameColor = chMain->Frame.Color;
    const TChartAxis& bottom = *chMain->BottomAxis();
    // The axis pen's colour stands for the whole axis: ApplySettings gives this one value to the
    // labels and ticks as well.
    s.BottomAxisColor = bottom.AxisPen.Color;
    s.BottomTitleColor = bottom.Title.Font.Color;
    s.BottomGridColor = bottom.Grid.Color;
    s.BottomGridVisible = bottom.Grid.Visible;
    s.ZoomRectBrushColor = static_cast<int>(bar.ZoomRectBrusColor);
    s.ZoomRectTransparency = bar.ZoomRectTransparency;
    // Stored as a key and not as the enum value; ModeMetOfKey turns it back in ApplySettings.
    s.ModeMet = ModeMetKey(st.ModeMet);
    s.Frec = Controls.Frec;
    s.AxisLen = bar.ViewLen;
    s.PreValue = bar.GetPreTrigger();
    s.TriggerCh = st.TriggerCh;
    s.Trigger = Controls.Trigger;
    // The key has the opposite sense of the control: a falling edge is stored as false, and
    // ApplySettings negates it again, which gives falling back.
    s.TriggerEdge = !Controls.TriggerEdgeFalling;
    s.TriggerAbsLev = Controls.TriggerMarker;
    if (settings_->Hooks.RulerToKeys) settings_->Hooks.RulerToKeys(s.Ruler);
    // The ruler image box, the reference picture and the axis presets keep their own keys.
    RulerImageToKeys(*ruler_, s);
    EtalonToKeys(*etalon_, s);
    PresetsToKeys(*axisAlign_, s);
    // The open and save dialogs' folders.
    if (!fileOpen_->Folder().empty()) s.OpenDataFileDir = fileOpen_->Folder();
    // An empty folder does not overwrite the stored one, so saving before any dialog was used
    // keeps the last known folder.
    if (!fileMenu_->sdSave.InitialDir.empty()) s.SaveDataFileDir = fileMenu_->sdSave.InitialDir;

    // More slots may be written than ApplySettings reads back, as the two loops have separate
    // bounds; the reference slot is among those that are not read.
    for (int n = 0; n < kOscSettingSlots; ++n) {
        TOscChannelKeys& c = s.Channels[static_cast<std::size_t>(n)];
        const TOscChannelControls& ch = Controls.Ch[static_cast<std::size_t>(n)];
        c.Caption = ch.Caption;
        c.Range = ch.Range;
        c.ID = ch.Sensor.ID;
        // These keys exist for certain slots only. In the others Mux, Pga and the four sync
        // switches keep whatever the record held.
        if (n == kChSync) {
            c.ThCh9 = Controls.ThCh9;
            c.ThPdP = Controls.ThPdP;
            c.ThPdN = Controls.ThPdN;
            c.ThAutoLfc = Controls.ThAutoLfc;
        } else if (n == 5) {
            // Slot 5 pairs DifCh5 with PgaCh6, and slot 7 pairs DifCh7 with PgaCh8. ApplySettings
            // uses the same pairs, so a change here has to be made in both places.
            c.Mux = Controls.DifCh5;
            c.Pga = st.PgaCh6;
        } else if (n == 7) {
            c.Mux = Controls.DifCh7;
            c.Pga = st.PgaCh8;
        }
        // Used without a null check: the axis tools of all these slots must exist before settings
        // are captured or applied.
        const TAxisControlToolEx* t = actxCh[static_cast<std::size_t>(n)];
        c.Shift = t->Shift();
        c.Drift = t->Drift();
        c.Scale = t->Scale();
        c.Minimum = t->Minimum();
        c.Maximum = t->Maximum();
        c.StartPosition = t->StartPosition();
        c.EndPosition = t->EndPosition();
        c.AxisLayout = static_cast<int>(t->AxisLayout());
        c.VisibleGrid = t->VisibleGrid();
        c.VisibleGridMinor = t->VisibleGridMinor();
        c.VisibleLabel = t->VisibleLabel();
        c.VisibleFrame = t->VisibleFrame();
        c.VisibleZoomViewfinder = t->VisibleZoomViewfinder;
        c.VisibleMarker = t->VisibleMarker();
        c.VisibleCaptionBox = t->VisibleCaptionBox();
        c.VisibleSignalBox = t->VisibleSignalBox();
        c.VisibleMarkerBox = t->VisibleMarkerBox();
        c.Color = t->Color();
        c.SeriesWidth = t->SeriesWidth();
        c.GridTransparency = t->GridTransparency();
        c.ZoomRectBrushColor = t->ZoomRectBrusColor;
        c.ZoomRectTransparency = t->ZoomRectTransparency;
        // A box counts as offered when its item is in the tool's basic menu mask. ApplySettings
        // touches a box when this flag is set and the box exists, so both conditions have to hold.
        c.HasCaptionBox = (t->VisibleBasicPM & axisctl::Item(axisctl::bmCaption)) != 0;
        c.HasSignalBox = (t->VisibleBasicPM & axisctl::Item(axisctl::bmSignalBox)) != 0;
        c.HasMarkerBox = (t->VisibleBasicPM & axisctl::Item(axisctl::bmMarkerBox)) != 0;
        // The keys of a missing box are left as they were, here and for the two boxes below.
        if (const TAxisCaptionBox* b = t->CaptionBox()) {
            c.CaptionVisibleNumber = b->VisibleNumber();
            c.CaptionVisibleCaption = b->VisibleCaption();
            c.CaptionAlignment = b->Alignment();
            CaptureBox(b, c.CaptionBox);
        }
        if (const TAxisSignalBox* b = t->SignalBox()) {
            c.SignalOptions = b->Options();
            c.SignalImpLevel = b->ImpLevel();
            CaptureBox(b, c.SignalBox);
        }
        if (const TAxisMarkerBox* b = t->MarkerBox()) {
            c.MarkerOptions = b->Options();
            CaptureBox(b, c.MarkerBox);
        }
    }
}

// Brings the record into the widgets, one block per part bit, and leaves the widgets of absent
// parts alone. The order counts: knob and trigger values first, then sensors and channels, and the
// device header at the end, when all the values it is built from are in place.
void TfmOsc::ApplySettings(const TOscSettings& s, TOscSettingsParts parts) {
    TOscState& st = unit_.State;
    TScrollBarModel& bar = cscbMain->Model();
    const bool all = Has(parts, osp::spAll);
    // The chart grid and the frame delay belong to a full load and to a workspace, but not to the
    // smaller parts.
    const bool allOrWs = all || Has(parts, osp::spWorkSpace);
    // These three get the part bits and decide for themselves what to apply, so no test stands
    // around them.
    KeysToPresets(*axisAlign_, s, parts);
    KeysToRulerImage(*ruler_, s, parts);
    KeysToEtalon(*etalon_, s, parts);
    // "Control": the control panel collapsed or restored; the marker-position box keeps
    // the visibility the workspace gave it.
    if (all && spControl_) spControl_->SetCollapsed(s.Control, false);
    // The open and save dialogs start in the folders the settings keep.
    if (all) {
        // An empty key leaves the dialog's present folder, the mirror of the test in
        // CaptureSettings.
        if (!s.OpenDataFileDir.empty()) fileOpen_->Folder() = s.OpenDataFileDir;
        if (!s.SaveDataFileDir.empty()) fileMenu_->sdSave.InitialDir = s.SaveDataFileDir;
    }
    if (allOrWs) {
        bar.SetGridStatic(s.GridStatic);
        bar.SetGridInc(s.GridInc);
        bar.SetGridIncAuto(s.GridIncAuto);
        bar.SetGridIncVisible(s.GridIncVisible);
        bar.SetMGridVisible(s.MGridVisible);
        bar.SetMGridInc(s.MGridInc);
        bar.SetMGridIncAuto(s.MGridIncAuto);
        bar.SetMGridIncVisible(s.MGridIncVisible);
        bar.FrameDelay = s.FrameDelay;
    }
    if (Has(parts, osp::spViewOpt)) {
        chMain->SetColor(s.ChartColor);
        chMain->Frame.Color = s.FrameColor;
        TChartAxis& bottom = *chMain->BottomAxis();
        bottom.AxisPen.Color = s.BottomAxisColor;
        // Labels and all tick kinds take the pen's colour, since one key is stored for them
        // together; the grid key below serves the major and the minor grid alike.
        bottom.LabelsFont.Color = s.BottomAxisColor;
        bottom.Ticks.Color = s.BottomAxisColor;
        bottom.TicksInner.Color = s.BottomAxisColor;
        bottom.MinorTicks.Color = s.BottomAxisColor;
        bottom.Title.Font.Color = s.BottomTitleColor;
        bottom.Grid.Color = s.BottomGridColor;
        bottom.MinorGrid.Color = s.BottomGridColor;
        bottom.Grid.Visible = s.BottomGridVisible;
        bar.ZoomRectBrusColor = static_cast<TColor>(s.ZoomRectBrushColor);
        bar.ZoomRectTransparency = s.ZoomRectTransparency;
    }
    if (Has(parts, osp::spControls)) {
        // In a full load the channel switches are set in the channel loop further down, next to
        // the axis visibility that follows them.
        if (!all) {
            // Covers the analog channels; the sync channel's switch is set with the channels part.
            for (int i = 0; i < kAnalogChannels; ++i)
                Controls.Ch[static_cast<std::size_t>(i)].On = s.Ch[static_cast<std::size_t>(i)];
            // When the channels part is loaded too, widgets and broadcast follow once after the
            // channel loop, so listeners are not told of a half-loaded state.
            if (!Has(parts, osp::spChannels)) {
                ControlsToWidgets();
                if (env_.Broadcast) env_.Broadcast(ncode::ChannelOnOff);
            }
        }
        // The header is built once at the end, not on each value.
        auto onValue = std::move(knFrec->OnValueChange);
        // Cleared explicitly, because a std::function that was moved from is in an unspecified
        // state and might still be called.
        knFrec->OnValueChange = nullptr;
        knFrec->SetSeriesEnableMax(0);
        knFrec->SetSeriesValue(s.Frec);
        // Read back from the knob instead of copied from the record, so the control holds the
        // value the knob really took.
        Controls.Frec = knFrec->SeriesValue();
        // Put back before the buttons and axes are set; from here on a turn of the knob works as
        // usual again.
        knFrec->OnValueChange = std::move(onValue);
        bar.InitViewLen(s.AxisLen);
        bar.SetPreTrigger(s.PreValue);
        st.TriggerCh = static_cast<std::uint8_t>(s.TriggerCh);
        Controls.Trigger = s.Trigger;
        // The control and its button are set side by side, because nothing in this block copies
        // the controls into the widgets when the channels part is missing.
        SetButtonDown(btTrigger, s.Trigger);
        Controls.TriggerEdgeFalling = !s.TriggerEdge;
        Controls.TriggerMarker = s.TriggerAbsLev;
        st.ModeMet = ModeMetOfKey(s.ModeMet);
        // The three buttons are compared with one mode value, so at most one of them is down
        // afterwards, and none if the mode is something else.
        SetButtonDown(btOsc, st.ModeMet == TSignalMode::Osc);
        SetButtonDown(btFrame, st.ModeMet == TSignalMode::Frames);
        SetButtonDown(btRec, st.ModeMet == TSignalMode::Recorder);
    }
    if (Has(parts, osp::spRuler) && settings_->Hooks.KeysToRuler)
        settings_->Hooks.KeysToRuler(s.Ruler, parts);

    // One shared loop serves four parts; it is entered if any of them is loaded, and each block
    // inside tests its own bit.
    if (parts & (osp::spChannels | osp::spAxisPos | osp::spAxisLook | osp::spAxisColors)) {
        // The sensor set-up leaves inversion, scale and range to the workspace meanwhile.
        st.LoadingChannels = true;
        // The main configuration names no sensors: the items keep what "Sensors.cfg" gave
        // them, and on the first load every channel is set up from its item's sensor (the
        // reference slot's too, whose section is not read), before the controls reach the
        // items again.
        const bool firstLoad = !unit_.SettingsLoaded();
        // The null ID tells the sensor set-up to use the item's own sensor. The reference slot is
        // handled here because the loop below ends before it.
        if (Has(parts, osp::spChannels) && firstLoad && settings_->Hooks.SelectSensor)
            settings_->Hooks.SelectSensor(kChEtalon, nullptr, true);
        for (int n = 0; n < kOscReadSlots; ++n) {
            const TOscChannelKeys& c = s.Channels[static_cast<std::size_t>(n)];
            TOscChannelControls& ch = Controls.Ch[static_cast<std::size_t>(n)];
            TAxisControlToolEx* t = actxCh[static_cast<std::size_t>(n)];
            if (Has(parts, osp::spChannels)) {
                ch.On = s.Ch[static_cast<std::size_t>(n)];
                // The axis is shown or hidden together with the switch, so a channel that is off
                // leaves no axis on the chart.
                t->SetVisible(ch.On);
                // A full load passes no ID and keeps the item's sensor, while a workspace or
                // another partial load selects the sensor it names. The sync channel has no sensor
                // to select.
                if (n != kChSync && settings_->Hooks.SelectSensor)
                    settings_->Hooks.SelectSensor(n, all ? nullptr : &c.ID, firstLoad);
                if (n == 5) {
                    Controls.DifCh5 = c.Mux;
                    st.PgaCh6 = static_cast<std::uint8_t>(c.Pga);
                } else if (n == 7) {
                    Controls.DifCh7 = c.Mux;
                    st.PgaCh8 = static_cast<std::uint8_t>(c.Pga);
                } else if (n == kChSync) {
                    Controls.ThCh9 = c.ThCh9;
                    Controls.ThPdP = c.ThPdP;
                    Controls.ThPdN = c.ThPdN;
                    Controls.ThAutoLfc = c.ThAutoLfc;
                }
                // Comes after the sensor selection, so the stored caption, range and scale win
                // over anything the sensor set-up may have put there.
                ch.Caption = c.Caption;
                ch.Range = c.Range;
                // Shift, drift and scale are set before the limits, so the stored minimum and
                // maximum are the last word on the visible range.
                t->SetSDS(c.Shift, c.Drift, c.Scale);
                t->SetMinMax(c.Minimum, c.Maximum);
            }
            if (Has(parts, osp::spAxisPos)) {
                t->SetPosition(c.StartPosition, c.EndPosition);
                t->SetAxisLayout(static_cast<TAxisVLayout>(c.AxisLayout));
            }
            if (Has(parts, osp::spAxisLook)) {
                t->SetVisibleGrid(c.VisibleGrid);
                t->SetVisibleGridMinor(c.VisibleGridMinor);
                t->SetVisibleLabel(c.VisibleLabel);
                t->SetVisibleFrame(c.VisibleFrame);
                t->VisibleZoomViewfinder = c.VisibleZoomViewfinder;
                t->SetVisibleMarker(c.VisibleMarker);
                // The visibility of the boxes goes through the axis tool, which is why ApplyBox
                // leaves it out.
                t->SetVisibleCaptionBox(c.VisibleCaptionBox);
                t->SetVisibleSignalBox(c.VisibleSignalBox);
                t->SetVisibleMarkerBox(c.VisibleMarkerBox);
            }
            if (Has(parts, osp::spAxisColors)) {
                t->SetColor(c.Color);
                t->SetSeriesWidth(static_cast<std::uint8_t>(c.SeriesWidth));
                // Colour and line width come with a workspace too, but grid transparency and the
                // zoom rectangle stay as the user has them, as the box backgrounds do.
                if (!Has(parts, osp::spWorkSpace)) {
                    t->SetGridTransparency(static_cast<TTransparency>(c.GridTransparency));
                    t->ZoomRectBrusColor = c.ZoomRectBrushColor;
                    t->ZoomRectTransparency = static_cast<TTransparency>(c.ZoomRectTransparency);
                }
            }
            const bool channels = Has(parts, osp::spChannels);
            // The box is fetched anew, after the visibility calls above, and not kept from before
            // them. What it displays belongs to the channels part; its place, behaviour and
            // background are sorted out by ApplyBox.
            if (TAxisCaptionBox* b = t->CaptionBox(); b != nullptr && c.HasCaptionBox) {
                if (channels) {
                    b->SetVisibleNumber(c.CaptionVisibleNumber);
                    b->SetVisibleCaption(c.CaptionVisibleCaption);
                    b->SetAlignment(static_cast<TCaptionAlignment>(c.CaptionAlignment));
                }
                ApplyBox(b, c.CaptionBox, parts);
            }
            if (TAxisSignalBox* b = t->SignalBox(); b != nullptr && c.HasSignalBox) {
                if (channels) {
                    b->SetOptions(c.SignalOptions);
                    b->SetImpLevel(static_cast<TSignalImpLevel>(c.SignalImpLevel));
                }
                ApplyBox(b, c.SignalBox, parts);
            }
            if (TAxisMarkerBox* b = t->MarkerBox(); b != nullptr && c.HasMarkerBox) {
                if (channels) b->SetOptions(c.MarkerOptions);
                ApplyBox(b, c.MarkerBox, parts);
            }
        }
        // Cleared before the widgets are refreshed and the change is broadcast, so whatever these
        // set off runs under the normal rules again.
        st.LoadingChannels = false;
        // The loop has changed switches, captions and ranges in Controls without touching the
        // widgets, so one refresh and one broadcast cover all channels.
        if (Has(parts, osp::spChannels)) {
            ControlsToWidgets();
            if (env_.Broadcast) env_.Broadcast(ncode::ChannelOnOff);
            // The tab the settings were saved on: the panel, the tab's look and the
            // channel the analyses read as the active one come back together.
            tabs_->SelectTab(s.ChActive);
        }
    }
    // Last, because the header depends on the rate, the trigger and the channels alike; built
    // earlier, it would miss the ranges that the loop sets.
    if (Has(parts, osp::spControls)) ChangeControlPrm();
}

// Reads the chosen parts and applies them. A null ini means the main configuration and makes no
// history entry; a given file does so when it is loaded as a workspace. Without any ini the
// widgets stay untouched and the hint option alone is applied.
void TfmOsc::LoadSettings(const IniFile* ini, TOscSettingsParts parts) {
    TOscSettingsHost& host = *settings_;
    if (ini == nullptr) {
        ini = host.Hooks.MainIni ? host.Hooks.MainIni() : nullptr;
    } else if (host.History != nullptr && Has(parts, osp::spWorkSpace)) {
        // A workspace file: the present set-up goes onto the history first.
        host.History->BeforeLoadSettings(*ini, spWorkSpace);
    }
    if (ini != nullptr) {
        // Done before reading and applying, so that both work on the same set of parts.
        parts = WidenParts(parts);
        {
            // Holds back the repaints of the chart tools while many properties change one by one.
            // The braces end the hold before the chart is invalidated, so one drawing shows the
            // finished state.
            const TToolRepaintHold hold(actxCh[0]->Tools());
            // Sampled once, so the options, the reader and the box loader agree on whether this is
            // the first load.
            const bool loadedBefore = unit_.SettingsLoaded();
            // On the first load the unit's options are not read here; later a full load or a
            // workspace refreshes them before the window's own keys.
            if (loadedBefore && (parts & (osp::spAll | osp::spWorkSpace)))
                unit_.ReadOscOptions(*ini);
            // The record is built in three layers: the stored copy for fields that no widget
            // holds, the window's present state over it, and the file on top. A box that does not
            // exist now, for example, keeps its stored keys unless the file brings others.
            TOscSettings s = host.Stored;
            CaptureSettings(s);
            ReadOscSettings(*ini, parts, {loadedBefore, unit_.ProgramFolder()}, s);
            // The marker-position box is loaded straight from the ini and not through
            // ApplySettings. It comes after the read, so the chart size in the record may be the
            // one from the file.
            if (TCustomGridBoxToolEx* box =
                    host.Hooks.MarkerPosBox ? host.Hooks.MarkerPosBox() : nullptr;
                box != nullptr && (parts & (osp::spAll | osp::spWorkSpace)))
                LoadBoxTool(*ini, kOscSection, *box, "MarkerPosBox", s.ChartWidth, s.ChartHeight,
                            loadedBefore);
            ApplySettings(s, parts);
            // Replaced after everything was applied: if reading or applying throws, the former
            // record stays in force.
            host.Stored = s;
        }
        chMain->Invalidate();
    }
    // Outside the test for an ini, so hints are brought up to date even when there was nothing to
    // read.
    ApplyHintOption();
}

// Builds the record as LoadSettings does, stored copy first and present window over it, but does
// not put it back into Stored. With neither a given nor a main ini nothing is written.
void TfmOsc::SaveSettings(IniFile* ini) {
    TOscSettingsHost& host = *settings_;
    if (ini == nullptr) ini = host.Hooks.MainIni ? host.Hooks.MainIni() : nullptr;
    if (ini == nullptr) return;
    TOscSettings s = host.Stored;
    CaptureSettings(s);
    // The unit's options are saved from within the writer, into the file that the writer passes to
    // the callback, so they land where the writer puts the window's keys at that moment.
    WriteOscSettings(*ini, s, [this](IniFile& target) { unit_.SaveOptions(&target); });
}

// The chart size lets the loader relate the place to the chart, and the last argument tells
// whether settings had been loaded before; LoadSettings supplies both for the marker-position box.
void TfmOsc::LoadBoxTool(const IniFile& ini, const std::string& section, TCustomBoxToolEx& box,
                         const std::string& prefix, int chartWidth, int chartHeight, bool loaded) {
    LoadBoxPlace(ini, section, box, prefix, chartWidth, chartHeight, loaded);
}

// The counterpart of LoadBoxTool: both must be given the same section and prefix, or the place is
// not found again.
void TfmOsc::SaveBoxTool(IniFile& ini, const std::string& section, const TCustomBoxToolEx& box,
                         const std::string& prefix) {
    SaveBoxPlace(ini, section, box, prefix);
}

// Spreads the current car's data to two places, the stored ruler keys and the live ruler. Without
// a current car both keep what they have.
void TfmOsc::ApplyCarToRuler() {
    TOscSettingsHost& host = *settings_;
    const TCarPrm* car = host.Hooks.CurrentCar ? host.Hooks.CurrentCar() : nullptr;
    if (car == nullptr) return;
    // The crank-sensor and valve data are the window's; the ruler takes the rest.
    ApplyCarToRulerKeys(*car, host.Stored.Ruler);
    // Runs after the stored keys were updated, so a ruler that looks at them during this call
    // finds the new car's values.
    if (host.Hooks.CarToRuler) host.Hooks.CarToRuler(*car);
}

void TfmOsc::ApplyHintOption() {
    const TOscSettingsHooks& h = settings_->Hooks;
    // Hints are on when no option is connected. The marker box is updated afterwards, so it can
    // follow the new setting.
    ApplyShowHint(*this, h.ShowHint ? h.ShowHint() : true);
    if (h.UpdateMarkerBox) h.UpdateMarkerBox();
}

}  // namespace vx
