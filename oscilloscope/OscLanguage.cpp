// The oscilloscope panel's language refresh (the first show and code 12), code 13 and the
// collapsible control panel with its hot spot.
#include "oscilloscope/OscLanguage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscAxisAlign.h"
#include "oscilloscope/panel/OscChannelToolbar.h"
#include "oscilloscope/panel/OscControlPanel.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "oscilloscope/panel/OscMarkerBox.h"
#include "oscilloscope/panel/OscPanelRules.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "toolkit/Menus.h"

namespace vx {

namespace {

// Slots count from 0. The two named here depart from the plain channels: the first has no sensor
// item, and the second keeps its item at another index than its slot number.
constexpr int kSyncSlot = 8;
constexpr int kEtalonSlot = 9;
constexpr const char* kVolts = "В";

}  // namespace

// Slot 2 with the unit "bar" gives "bar"; slot 2 with an empty unit and slot 8 with any unit both
// give volts.
std::string SlotUnit(int slot, const std::string& sensorUnit) {
    return slot != kSyncSlot && !sensorUnit.empty() ? sensorUnit : kVolts;
}

// Touches no widget. A field that does not apply to the slot stays empty, and UpdateLanguageTexts
// relies on that when it tests OnOffHint.
TSlotTexts LanguageSlotTexts(int slot, const std::string& sensorUnit) {
    TSlotTexts t;
    // Set first because the knob's hint ends with it: for the unit "bar" the template closes with
    // "%sbar".
    t.Unit = SlotUnit(slot, sensorUnit);
    // The knob puts its value where the template says: before the unit.
    t.KnobHint = RangeKnobHint(slot, "") + "%s" + t.Unit;
    t.CaptionHint = CaptionEditHint(slot);
    if (slot == kSyncSlot || slot == kEtalonSlot) t.OnOffHint = OnOffButtonHint(slot);
    if (slot != kSyncSlot) {
        t.SensorHint = kSensorItemHint;
        t.InverseHint = kInverseButtonHint;
        t.CalcHint = kCalcButtonHint;
    }
    return t;
}

// Rewrites every text with the chart's automatic repaint off, then restores the earlier setting
// and asks for one repaint. The parts must exist by then: tabs_, etalon_, chToolbar_, markers_,
// axisAlign_ and ruler_ are used without a check.
void TfmOsc::UpdateLanguageTexts() {
    const bool repaint = chMain->AutoRepaint();
    chMain->SetAutoRepaint(false);
    TChannelTabs& tabs = *tabs_;
    for (int slot = 0; slot < kOscChannels; ++slot) {
        const auto u = static_cast<std::size_t>(slot);
        // Slot 9's item follows the analog ones at index kAnalogChannels. Slot 8 gets null, which
        // leads to an empty sensor unit and so to volts.
        TSensorItem* item =
            slot == kSyncSlot ? nullptr : tabs.siSensor[slot == kEtalonSlot ? kAnalogChannels : u];
        const TSlotTexts t = LanguageSlotTexts(slot, item ? item->Sensor().Unit : std::string());
        if (item) item->SetUntitledHint(t.SensorHint);
        if (TAxisControlToolEx* a = ChannelAxis(slot)) {
            // The boxes and the knob below take the same unit, so the axis readouts and the range
            // agree after a change of sensor unit.
            if (TAxisMarkerBox* b = a->MarkerBox()) b->SetDimension(t.Unit);
            if (TAxisSignalBox* b = a->SignalBox()) b->SetDimension(t.Unit);
        }
        if (TKnob* k = tabs.knRange[u]) {
            k->SetSeriesDimension(t.Unit);
            k->SetHintMain(t.KnobHint);
        }
        if (QLineEdit* ed = tabs.edCaption[u]) {
            ed->setToolTip(QString::fromStdString(t.CaptionHint));
            const std::string now = ed->text().toStdString();
            // The text is written only when it differs, because setText also moves the cursor and
            // clears the edit's undo history.
            const std::string caption = CaptionAfterLanguageRefresh(now, slot);
            if (caption != now) ed->setText(QString::fromStdString(caption));
        }
        if (!t.OnOffHint.empty()) {
            const QString hint = QString::fromStdString(t.OnOffHint);
            // Slot 9 has two buttons, the tab's and the reference picture's own, and both get the
            // hint.
            if (QToolButton* b = tabs.btOnOff[u]) b->setToolTip(hint);
            if (slot == kEtalonSlot && etalon_->btOnOffEtalon)
                etalon_->btOnOffEtalon->setToolTip(hint);
        }
        // Slot 8's hint is empty, which leaves its button without a tooltip.
        if (QToolButton* b = tabs.btInverse[u])
            b->setToolTip(QString::fromStdString(t.InverseHint));
    }
    // The on/off buttons' and tabs' hints, the reference picture's controls.
    tabs.UpdateChannelHints();
    etalon_->UpdateLanguageTexts();
    // The indicator and the channel toolbar, with the axis tools' shortcuts.
    chToolbar_->UpdateHints();
    // The markers and their readouts.
    for (TMarkerToolEx* m : {mrtxM1, mrtxM2}) m->Hint = kMarkerHint;
    UpdateMarkerBox(nullptr);
    // The equivalent-speed menu's cylinder items.
    for (int i = 0; i < markers_->pmRpmAngle().Items().Count(); ++i) {
        TMenuItem* it = markers_->pmRpmAngle().Items().Items(i);
        // Picks items by a name of at least three characters ending in "cl". The length test comes
        // first, as size() - 2 would wrap round for a shorter name.
        if (it == nullptr || it->Name.size() < 3 ||
            it->Name.compare(it->Name.size() - 2, 2, "cl") != 0)
            continue;
        // The item's Tag is the number both texts are made from, so it must be set before a
        // refresh.
        it->SetCaption(RpmAngleCaption(it->Tag));
        it->Hint = RpmAngleHint(it->Tag);
    }
    // The control group, the presets' and the ruler's buttons.
    ChangeControlPrm();
    axisAlign_->UpdateAxisPresetHints();
    ruler_->UpdateRulerAutotuneHints();
    ruler_->rvtxMain->SetAutotuneHint(abLock, kRulerLockHint);
    // Puts back the value found at the start rather than true, so a caller that had switched
    // repainting off keeps it off.
    chMain->SetAutoRepaint(repaint);
    chMain->Invalidate();
}

void TfmOsc::OscReserved() {}

// Creates spControl_, so it has to run before ControlPanel() or the panel's key is used. The
// callbacks hold this window's pointer.
void TfmOsc::WireTextsAndPanel() {
    unit_.AttachTexts([this] { UpdateLanguageTexts(); }, [this] { OscReserved(); });
    // The hot spot sits between the chart and the widgets at its right.
    spControl_ = new TOscControlPanel(*body_, 1, this);
    spControl_->OnHotSpotChange = [this](bool collapsed) { spControlHotSpotChange(collapsed); };
}

// Dereferences without a check; valid only after WireTextsAndPanel.
TOscControlPanel& TfmOsc::ControlPanel() {
    return *spControl_;
}

void TfmOsc::spControlHotSpotChange(bool collapsed) {
    // An option hook that is not set counts as switched on.
    const bool option = !MarkerPosBoxOption || MarkerPosBoxOption();
    // This handler can only bring the marker box into view; no state of the hot spot hides it
    // here.
    if (ShowMarkerBoxOnHotSpot(collapsed, option) && MarkerPosBox) MarkerPosBox->SetVisible(true);
}

}  // namespace vx
