// The panel's language refresh (first show, code 12), code 13, the collapsible control panel
// with F8 and its hot spot, and F12 on the workspace selector of the main side.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/Broadcast.h"
#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/knob/Knob.h"
#include "charts/tools/AxisMarkerBox.h"
#include "oscilloscope/OscLanguage.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscControlPanel.h"
#include "oscilloscope/panel/OscMarkerBox.h"
#include "oscilloscope/panel/OscPanelRules.h"
#include "tests/oscilloscope/OscScreenFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "toolkit/Menus.h"

namespace vx {
namespace {

// Checks the panel's texts and its collapsing at two levels. The first tests call plain functions
// for a slot's hints and captions, and a unit whose callbacks only count. The later ones drive a
// shown window with keys, clicks and language codes and read the widgets back. Slots 0 to 7 are
// the analogue channels, 8 is the synchronisation channel and 9 the reference, and several rules
// differ for slot 8. Within a window test the steps build on each other, so their order matters.
TEST(OscLanguage, SlotTexts) {
    struct TCase {
        int Slot;
        const char* SensorUnit;
        const char* Unit;
        const char* Knob;
        const char* Caption;
        const char* OnOff;
        bool HasSensorItem;
    };
    // A sensor's unit replaces "В" in both the unit and the knob hint, except in slot 8, which
    // keeps "В" even when given "бар". The %s stays in the knob hint as a placeholder.
    const TCase cases[] = {
        {0, "", "В", "Выберете входной диапазон канала %sВ",
         "Задайте название аналогового канала 1", "", true},
        {7, "бар", "бар", "Выберете входной диапазон канала %sбар",
         "Задайте название аналогового канала 8", "", true},
        {8, "бар", "В", "Выберете диапазон входа канала синхронизации %sВ",
         "Задайте название канала синхронизации", "Показать / скрыть график канала (Alt+9)", false},
        {9, "", "В", "Выберете размах графика эталона %sВ", "Задайте название графика эталона",
         "Показать / скрыть график эталона (Alt+0)", true},
        {9, "кПа", "кПа", "Выберете размах графика эталона %sкПа",
         "Задайте название графика эталона", "Показать / скрыть график эталона (Alt+0)", true},
    };
    for (const TCase& c : cases) {
        const TSlotTexts t = LanguageSlotTexts(c.Slot, c.SensorUnit);
        SCOPED_TRACE(c.Slot);
        EXPECT_EQ(t.Unit, c.Unit);
        EXPECT_EQ(t.KnobHint, c.Knob);
        EXPECT_EQ(t.CaptionHint, c.Caption);
        EXPECT_EQ(t.OnOffHint, c.OnOff);
        // A slot without a sensor item must get empty texts for all three hints, not the shared
        // constants.
        EXPECT_EQ(t.SensorHint, c.HasSensorItem ? kSensorItemHint : "");
        EXPECT_EQ(t.InverseHint, c.HasSensorItem ? kInverseButtonHint : "");
        EXPECT_EQ(t.CalcHint, c.HasSensorItem ? kCalcButtonHint : "");
    }
}

TEST(OscLanguage, CaptionsThroughARefresh) {
    struct TCase {
        int Slot;
        const char* Typed;
        const char* After;
    };
    // Only an empty caption is replaced by the slot's default, whose number is the slot plus one.
    // A single space counts as typed, and so does the default name of another slot.
    const TCase cases[] = {
        {0, "", "Аналоговый канал 1"},
        {0, "Аналоговый канал 1", "Аналоговый канал 1"},
        {0, "Впуск", "Впуск"},
        {3, "Аналоговый канал 1", "Аналоговый канал 1"},  // another slot's name was typed
        {8, "", "Канал синхронизации"},
        {9, "", "Эталон"},
        {9, " ", " "},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CaptionAfterLanguageRefresh(c.Typed, c.Slot), c.After) << c.Slot << c.Typed;
}

TEST(OscLanguage, MarkerBoxOnlyOnCollapseWithTheOption) {
    // Both conditions are needed: the panel is collapsing and the option is on. A restore does not
    // bring the box up even with the option on.
    EXPECT_TRUE(ShowMarkerBoxOnHotSpot(true, true));
    EXPECT_FALSE(ShowMarkerBoxOnHotSpot(true, false));
    EXPECT_FALSE(ShowMarkerBoxOnHotSpot(false, true));
}

TEST(OscLanguage, Code13ReachesTheWindowsEmptyOperation) {
    TMainConfig config;
    TOscUnit unit(config);
    int reserved = 0, texts = 0;
    unit.AttachTexts([&] { ++texts; }, [&] { ++reserved; });
    unit.OscNotify(ncode::Reserved);
    EXPECT_EQ(reserved, 0) << "no window yet";
    unit.AttachWindow({});
    unit.AttachTexts([&] { ++texts; }, [&] { ++reserved; });
    unit.OscNotify(ncode::Reserved);
    // The code with its top bit set is delivered as the same code, which makes the count 2.
    unit.OscNotify(ncode::Reserved | 0x80);
    EXPECT_EQ(reserved, 2);
    unit.OscNotify(ncode::LanguageChanged);
    EXPECT_EQ(texts, 1) << "the first check applies the texts";
    unit.OscNotify(ncode::LanguageChanged);
    EXPECT_EQ(texts, 1) << "the same language again: nothing";
}

class OscPanel : public test::OscScreen {
protected:
    void Key(int key, TShiftState shift = 0) { win_->FormKeyDown(key, shift); }
    TChannelTabs& Tabs() { return win_->ChannelTabs(); }
    QLineEdit* Caption(int slot) { return Tabs().edCaption[static_cast<std::size_t>(slot)]; }
    // Types text into the slot's caption edit as the user would (on its own tab).
    void Type(int slot, const QString& text) {
        // The edit must be on the current page before the click, as a widget on a hidden page
        // cannot take the focus.
        Tabs().pcCh->setCurrentIndex(slot);
        QLineEdit* ed = Caption(slot);
        Click(ed);
        // Selects the old text, so that typing replaces it. An empty text types nothing, so
        // Backspace has to delete the selection instead.
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(ed, Qt::Key_Backspace);
        else
            QTest::keyClicks(ed, text);
    }
    // The name is set before the code is sent, because the code carries no language: the unit
    // compares the configured name with the one applied last and refreshes only if they differ.
    void LanguageCode(const std::string& language) {
        config_.LanguageName = language;
        unit_->OscNotify(ncode::LanguageChanged);
    }
};

TEST_F(OscPanel, TheFirstShowAppliesEveryText) {
    // No code has been sent here, so the show itself must have applied the language.
    EXPECT_EQ(unit_->AppliedLanguage(), kRussianLanguage);
    for (int slot = 0; slot < kOscChannels; ++slot) {
        const TSlotTexts t = LanguageSlotTexts(slot, "");
        const auto u = static_cast<std::size_t>(slot);
        SCOPED_TRACE(slot);
        // Nothing has been typed yet, so the expected caption is the default for an empty one.
        EXPECT_EQ(Caption(slot)->text().toStdString(), CaptionAfterLanguageRefresh("", slot));
        EXPECT_EQ(Caption(slot)->toolTip().toStdString(), t.CaptionHint);
        EXPECT_EQ(Tabs().knRange[u]->HintMain(), t.KnobHint);
        EXPECT_EQ(Tabs().knRange[u]->SeriesDimension(), "В");
        // Not every slot need have this button, nor the marker box below; a null pointer skips the
        // check.
        if (QToolButton* b = Tabs().btInverse[u]) {
            EXPECT_EQ(b->toolTip().toStdString(), t.InverseHint);
        }
        if (TAxisMarkerBox* b = win_->ChannelAxis(slot)->MarkerBox()) {
            EXPECT_EQ(b->Dimension(), "В");
        }
    }
    EXPECT_EQ(Tabs().siSensor[8]->UntitledHint(), kSensorItemHint);
    EXPECT_EQ(Tabs().btOnOff[8]->toolTip().toStdString(),
              "Показать / скрыть график канала (Alt+9)");
    EXPECT_EQ(Probe(*win_).mrtxM1->Hint, kMarkerHint);
    EXPECT_EQ(Probe(*win_).mrtxM2->Hint, kMarkerHint);
    const TMenuItem& items = win_->Markers().pmRpmAngle().Items();
    std::vector<std::string> captions;
    for (int i = 0; i < items.Count(); ++i) captions.push_back(items.Items(i)->Caption());
    // Comparing the whole list checks the order and number of items as well as the texts. The
    // angles by cylinders are 720 divided by their count, such as 720 / 3 = 240 and 720 / 8 = 90.
    // The last caption begins with a space.
    EXPECT_EQ(captions, (std::vector<std::string>{"720° (полный цикл)", "360° (пол цикла)",
                                                  "360° (2 цилиндра)", "240° (3 цилиндра)",
                                                  "180° (4 цилиндра)", "120° (6 цилиндров)",
                                                  " 90° (8 цилиндров)"}));
    EXPECT_EQ(items.Items(6)->Hint, "Период повторения общих процессов 8-х цилиндрового двигателя");
}

TEST_F(OscPanel, Code12RefreshesOnlyOnANewLanguageAndKeepsTypedCaptions) {
    // Prepares three kinds of caption for the refresh: slot 1 typed, slot 2 emptied, and slot 3
    // emptied and then given its own default again.
    Type(1, "Inlet");
    Type(2, {});
    Type(3, "Inlet");
    Type(3, {});
    Caption(3)->insert(QString::fromUtf8("Аналоговый канал 4"));  // the default, typed back
    EXPECT_EQ(win_->Controls.Ch[1].Caption, "Inlet");
    EXPECT_EQ(Caption(2)->text(), "");
    QToolButton* inverse = Tabs().btInverse[0];
    // A marker text: a refresh would overwrite it, so finding it later proves that none took
    // place.
    inverse->setToolTip("x");

    LanguageCode(kRussianLanguage);
    EXPECT_EQ(inverse->toolTip(), "x") << "the same language: nothing";
    EXPECT_EQ(Caption(2)->text(), "");

    // The new name is enough to trigger the refresh; the texts expected afterwards are the same
    // constants and Russian defaults as before.
    LanguageCode("English");
    EXPECT_EQ(inverse->toolTip().toStdString(), kInverseButtonHint);
    EXPECT_EQ(Caption(1)->text().toStdString(), "Inlet") << "a typed caption survives";
    EXPECT_EQ(Caption(2)->text().toStdString(), "Аналоговый канал 3") << "an empty one is reset";
    EXPECT_EQ(Caption(3)->text().toStdString(), "Аналоговый канал 4");
    // The reset caption must reach the controls too, not just the edit.
    EXPECT_EQ(win_->Controls.Ch[2].Caption, "Аналоговый канал 3");
}

TEST_F(OscPanel, F8CollapsesTheControlPanelAndShowsTheMarkerBox) {
    TOscControlPanel& panel = win_->ControlPanel();
    QWidget* tabs = Tabs().pcCh;
    QGroupBox* group = win_->Markers().gbMarker;
    ASSERT_FALSE(Probe(*win_).MarkerPosBox->Visible());
    // Taken before the collapse, as the width to beat once the chart gains the panel's room.
    const int chartWidth = Probe(*win_).chMain->width();
    Shot("osc-control-panel-expanded");

    Key(VK_F1 + 7);
    EXPECT_TRUE(panel.Collapsed());
    // Waits with events being served, because the layout may resize the chart only after the key
    // has been handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Probe(*win_).chMain->width() > chartWidth; }));
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_FALSE(group->isVisible());
    EXPECT_TRUE(Probe(*win_).MarkerPosBox->Visible()) << "the readouts move onto the chart";
    // The button has to follow the box even though the box was opened by the collapse and not by a
    // click on it.
    EXPECT_TRUE(win_->Markers().btMarkerPosBox->isChecked());
    Shot("osc-control-panel-collapsed");

    Key(VK_F1 + 7);
    EXPECT_FALSE(panel.Collapsed());
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(Probe(*win_).MarkerPosBox->Visible()) << "a restore leaves the box";

    // With Ctrl the key acts on the box alone, and the panel stays expanded.
    Key(VK_F1 + 7, ssCtrl);
    EXPECT_FALSE(Probe(*win_).MarkerPosBox->Visible()) << "Ctrl+F8 hides the box";
    EXPECT_FALSE(panel.Collapsed());
}

TEST_F(OscPanel, TheHotSpotClickCollapsesWithoutTheBoxWhenTheOptionIsOff) {
    // Set before the click, since the collapse depends on it.
    win_->MarkerPosBoxOption = [] { return false; };
    QWidget* hidden = Tabs().pcCh;
    hidden->hide();  // hidden by something else: a restore keeps it hidden
    Click(win_->ControlPanel().HotSpot());
    EXPECT_TRUE(win_->ControlPanel().Collapsed());
    EXPECT_FALSE(win_->Markers().gbMarker->isVisible());
    EXPECT_FALSE(Probe(*win_).MarkerPosBox->Visible());
    Click(win_->ControlPanel().HotSpot());
    EXPECT_FALSE(win_->ControlPanel().Collapsed());
    EXPECT_TRUE(win_->Markers().gbMarker->isVisible());
    // The restore must bring back only what the collapse itself hid; showing every widget of the
    // panel would fail here.
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(OscPanel, F12DropsTheWorkspaceSelectorWhenEnabled) {
    bool enabled = true;
    int drops = 0;
    // Captured by reference, so the loop can change the answer without setting the callback again.
    win_->WorkspaceSelectorEnabled = [&] { return enabled; };
    win_->DropDownWorkspaceSelector = [&] { ++drops; };
    struct TCase {
        TShiftState Shift;
        bool Enabled;
        int Drops;
    };
    // Only plain F12 with the selector enabled drops it; Ctrl, Shift or Alt blocks the key.
    const TCase cases[] = {
        {0, true, 1}, {0, false, 0}, {ssCtrl, true, 0}, {ssShift, true, 0}, {ssAlt, true, 0},
    };
    for (const TCase& c : cases) {
        enabled = c.Enabled;
        // Cleared for each row, so that a drop in one cannot count in the next.
        drops = 0;
        Key(VK_F1 + 11, c.Shift);
        EXPECT_EQ(drops, c.Drops) << c.Shift << " " << c.Enabled;
    }
    // The last row left enabled true and drops at 0, so the missing callback is the only thing
    // that can stop the drop here.
    win_->WorkspaceSelectorEnabled = nullptr;
    Key(VK_F1 + 11);
    EXPECT_EQ(drops, 0) << "no selector on the main side";
}

}  // namespace
}  // namespace vx
