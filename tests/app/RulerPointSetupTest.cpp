// The ruler point setup dialog: its rules as plain functions, then the dialog driven with
// the mouse and the keyboard over plain records of a point, the defaults and the ruler's
// other points.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/NumberedComboBox.h"
#include "app/RulerPointBinding.h"
#include "app/RulerPointSetup.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerPoint.h"
#include "charts/tools/RulerToolEx.h"
#include "toolkit/ColorEdit.h"

namespace vx {
namespace {

// ---- Rules ----

TEST(RulerPointModel, FormShowsTheRecordAndTheDefaultsColour) {
    // The record and the form name the same settings differently: ShowRulerValue appears as
    // ShowAbsValue, TextCorner as Corner and Filled as BgDraw. Values are chosen so that a swapped
    // pair of fields would be noticed.
    TRulerPointFields point;
    point.ShowRulerValue = false;
    point.ShowAxisValue = true;
    point.TextCorner = 3;
    point.Remark = "ВМТ";
    point.AxisChannel = 2;
    point.Color = clYellow;
    point.Filled = false;
    TRulerPointFields defaults;
    defaults.Color = clAqua;

    TRulerPointForm f = FormFromFields(point, defaults);
    EXPECT_FALSE(f.ShowAbsValue);
    EXPECT_TRUE(f.ShowAxisValue);
    EXPECT_EQ(f.Corner, 3);
    EXPECT_EQ(f.Remark, "ВМТ");
    EXPECT_EQ(f.AxisItem, 3);  // axis index + 1
    EXPECT_EQ(f.Color, clYellow);
    EXPECT_EQ(f.DefaultColor, clAqua);
    EXPECT_FALSE(f.BgDraw);

    struct Case {
        const char* name;
        int axis;
        bool asAxis, defaultsAsAxis;
        int item;
        TColor color, defaultColor;
    };
    // Item 0 means no axis, so channels 0..7 become items 1..8. Both -1 and the out-of-range 12
    // fall back to item 0. clNone stands for "use the axis colour" and hides the stored colour,
    // for the point and for the defaults separately.
    const Case cases[] = {
        {"no axis", -1, false, false, 0, clYellow, clAqua},
        {"last channel", 7, false, false, 8, clYellow, clAqua},
        {"damaged index", 12, false, false, 0, clYellow, clAqua},
        {"axis colour shows as none", 0, true, false, 1, clNone, clAqua},
        {"defaults use the axis colour", 0, false, true, 1, clYellow, clNone},
    };
    // The records are reused between cases, so the loop sets all three varied fields each time.
    // The stored colours stay yellow and aqua throughout, even where the form shows clNone.
    for (const Case& c : cases) {
        point.AxisChannel = c.axis;
        point.ColorAsAxis = c.asAxis;
        defaults.ColorAsAxis = c.defaultsAsAxis;
        f = FormFromFields(point, defaults);
        EXPECT_EQ(f.AxisItem, c.item) << c.name;
        EXPECT_EQ(f.Color, c.color) << c.name;
        EXPECT_EQ(f.DefaultColor, c.defaultColor) << c.name;
    }
}

TEST(RulerPointModel, ApplyWritesTheControlsBack) {
    struct Case {
        const char* name;
        int axisItem;
        TColor color;
        bool withRemark;
        int axis;
        TColor stored;
        bool asAxis;
        const char* remark;
    };
    // The record starts red, without the axis colour, with the remark "old".
    const Case cases[] = {
        {"axis colour keeps the stored colour", 4, clNone, true, 3, clRed, true, "new"},
        {"a colour switches the axis colour off", 0, clLime, true, -1, clLime, false, "new"},
        {"defaults keep no remark", 8, clBlue, false, 7, clBlue, false, "old"},
    };
    // The reverse of the form's filling: items 4, 0 and 8 become channels 3, -1 and 7. clNone
    // switches ColorAsAxis on and leaves the stored red alone, so the former colour is still there
    // when the axis colour is switched off later.
    for (const Case& c : cases) {
        TRulerPointFields t;
        t.Color = clRed;
        t.ColorAsAxis = false;
        t.Remark = "old";
        TRulerPointForm f;
        f.ShowAbsValue = false;
        f.ShowRelValue = true;
        f.Corner = 2;
        f.Remark = "new";
        f.AxisItem = c.axisItem;
        f.Color = c.color;
        f.BgDraw = false;
        ApplyForm(f, t, c.withRemark);
        EXPECT_EQ(t.AxisChannel, c.axis) << c.name;
        EXPECT_EQ(t.Color, c.stored) << c.name;
        EXPECT_EQ(t.ColorAsAxis, c.asAxis) << c.name;
        EXPECT_EQ(t.Remark, c.remark) << c.name;
        // These four are the same in all cases, and the form gives them values by other names:
        // ShowAbsValue lands in ShowRulerValue, ShowRelValue in ShowRelAngle, BgDraw in Filled.
        EXPECT_FALSE(t.ShowRulerValue);
        EXPECT_TRUE(t.ShowRelAngle);
        EXPECT_EQ(t.TextCorner, 2);
        EXPECT_FALSE(t.Filled);
    }
}

TEST(RulerPointModel, RemarkIsCutTo64CharactersAndCopiesLeaveRemarks) {
    const std::string ascii(70, 'a');
    std::string cyrillic;
    // The letter takes two bytes in UTF-8, so this string has 140 bytes for 70 characters. A cut
    // by bytes would keep 32 letters instead of 64.
    for (int i = 0; i < 70; ++i) cyrillic += "ж";
    EXPECT_EQ(CutRemark(ascii), std::string(64, 'a'));
    EXPECT_EQ(CutRemark(cyrillic).size(), 128u);  // 64 two-byte characters, none split
    EXPECT_EQ(CutRemark("коротко"), "коротко");
    EXPECT_EQ(CutRemark(""), "");

    TRulerPointFields from;
    from.ShowRemark = true;
    from.Remark = "from";
    from.AxisChannel = 5;
    from.Color = clGreen;
    TRulerPointFields to;
    to.Remark = "to";
    CopyAllButRemark(from, to);
    EXPECT_EQ(to.Remark, "to");
    // With the remarks made equal, comparing whole records finds any other field that was not
    // copied. ShowRemark is among the copied ones: whether a remark is shown travels, its text
    // does not.
    to.Remark = "from";
    EXPECT_EQ(to, from);
}

// Rows are shifted by one against the array: row 1 reads axes[0], which is on and red, and row 2
// reads axes[1], which is off and so grey despite its blue. Row 0 has no channel and row 9 lies
// past the last one; both are grey without reading the array.
TEST(RulerPointModel, AxisRowsAreGreyUnlessTheChannelIsOn) {
    std::array<TRulerAxisItem, kRulerPointAxes> axes{};
    axes[0] = {"Первичка", clRed, true};
    axes[1] = {"Вторичка", clBlue, false};
    EXPECT_EQ(AxisItemColor(0, axes), clGray);
    EXPECT_EQ(AxisItemColor(1, axes), clRed);
    EXPECT_EQ(AxisItemColor(2, axes), clGray);
    EXPECT_EQ(AxisItemColor(9, axes), clGray);
}

// ---- The dialog ----

class RulerPointDialog : public ::testing::Test {
protected:
    TRulerPointFields point, other1, other2, defaults;
    // The dialog works through pointers to the records above. Declared after them, it is destroyed
    // first.
    std::unique_ptr<TRulerPointSetupDialog> dialog;

    void SetUp() override {
        point.Remark = "точка";
        point.Color = clRed;
        other1.Remark = "первая";
        other2.Remark = "вторая";
        other2.TextCorner = 0;
        defaults.Color = clYellow;
    }
    // A null Point puts the dialog into its defaults mode. The edited point is also in AllPoints,
    // between the two others, as it would be on a ruler. Channels with an even index are on, the
    // rest off.
    void Open(bool withPoint) {
        TRulerPointSetupContext c;
        c.Point = withPoint ? &point : nullptr;
        c.Defaults = &defaults;
        c.AllPoints = {&other1, &point, &other2};
        for (int i = 0; i < kRulerPointAxes; ++i)
            c.Axes[std::size_t(i)] = {"Канал " + std::to_string(i + 1), clBlue, i % 2 == 0};
        dialog = std::make_unique<TRulerPointSetupDialog>(c);
        // Shown with show and not exec, so the call returns and the test can send clicks and keys
        // itself.
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Clicks near the left edge, where the indicator is. A check box can be wider than its text,
    // and a click on the empty part to the right would not toggle it.
    static void Click(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Steps a closed list with the keyboard to the row, as the user does.
    static void StepTo(QComboBox* box, int row) {
        // Home gives a known start, so the number of Down presses equals the row. The closing
        // assertion catches a list that is shorter than expected or does not react to the keys.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), row);
    }
    // Looks up a row by the kind of its entry, so tests do not depend on its place in the list.
    // Returns -1 when there is no such entry, which callers must check before using it as an
    // index.
    int ColorRow(TColorEditModel::TKind kind) const {
        const auto& e = dialog->ceColor->Model().Entries();
        for (std::size_t i = 0; i < e.size(); ++i)
            if (e[i].Kind == kind) return int(i);
        return -1;
    }
    void Screenshot(const std::string& name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(
            dialog->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + QString::fromStdString(name)));
    }
};

TEST_F(RulerPointDialog, OkWritesTheEditedSettingsIntoThePoint) {
    point.AxisChannel = 1;
    Open(true);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Настройка параметров точки");
    // Channel 1 is shown on row 2, because row 0 is the "not used" entry. That entry has no
    // number, while a channel row is numbered from one, so row 3 reads "3. Канал 3".
    EXPECT_EQ(dialog->cbAxis->currentIndex(), 2);
    EXPECT_EQ(dialog->cbAxis->ShownText(0).toStdString(), "Не использовать");
    EXPECT_EQ(dialog->cbAxis->ShownText(3).toStdString(), "3. Канал 3");
    EXPECT_EQ(dialog->edRemark->text().toStdString(), "точка");
    EXPECT_EQ(dialog->ceColor->SelectedColor(), clRed);
    Screenshot("TRulerPointSetupDialog.png");

    // A click toggles, so the results below also depend on the record's starting values:
    // ShowRemark ends up true and Filled ends up false.
    Click(dialog->cbShowRemark);
    Click(dialog->cbBgDraw);
    StepTo(dialog->cbCorner, 2);
    StepTo(dialog->cbAxis, 5);
    dialog->edRemark->setFocus();
    dialog->edRemark->selectAll();
    // The edit field itself stops at the limit, so 64 of the 70 typed letters remain before OK is
    // pressed, and the stored remark has the same length.
    QTest::keyClicks(dialog->edRemark, std::string(70, 'r').c_str());
    EXPECT_EQ(dialog->edRemark->text().size(), kRulerPointRemarkMax);
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(point.ShowRemark);
    EXPECT_FALSE(point.Filled);
    EXPECT_EQ(point.TextCorner, 2);
    EXPECT_EQ(point.AxisChannel, 4);
    EXPECT_EQ(point.Remark, std::string(64, 'r'));
    EXPECT_EQ(point.Color, clRed);
    EXPECT_FALSE(point.ColorAsAxis);
    // Nothing else was touched.
    EXPECT_EQ(other1.Remark, "первая");
    EXPECT_EQ(other2.TextCorner, 0);
    // A fresh record with the fixture's yellow is what the defaults started as. Comparing whole
    // records shows that OK changed none of their fields.
    TRulerPointFields untouched;
    untouched.Color = clYellow;
    EXPECT_EQ(defaults, untouched);
}

// Tab goes through the checks first, then the fields and the buttons.
TEST_F(RulerPointDialog, TabWalksTheChecksThenTheFieldsThenTheButtons) {
    Open(true);
    const std::vector<QWidget*> chain = {
        dialog->cbShowAbsValue,  dialog->cbShowRelValue, dialog->cbShowRemark,
        dialog->cbShowAxisValue, dialog->cbCorner,       dialog->edRemark,
        dialog->cbAxis,          dialog->ceColor,        dialog->cbBgDraw,
        dialog->btDefault,       dialog->btAll,          dialog->btOk,
        dialog->btCancel};
    // Each step begins at one control and follows Qt's focus chain to the first widget that would
    // take Tab. The chain is circular, but the walk ends: a Tab-focusable widget outside the
    // starting control stops it, and so would coming back to the start. The wrap from Cancel to
    // the first check is not covered.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        QWidget* next = chain[i]->nextInFocusChain();
        // What Tab passes over (labels, a compound control's own children) may stand between,
        // and the next control's focus may go to a child of its own.
        while (next != chain[i + 1] && !chain[i + 1]->isAncestorOf(next) &&
               (chain[i]->isAncestorOf(next) || (next->focusPolicy() & Qt::TabFocus) == 0))
            next = next->nextInFocusChain();
        EXPECT_TRUE(next == chain[i + 1] || chain[i + 1]->isAncestorOf(next)) << i;
    }
}

TEST_F(RulerPointDialog, AxisColourEntryKeepsTheColourAndSwitchesTheAxisColourOn) {
    Open(true);
    const int row = ColorRow(TColorEditModel::TKind::NoColor);
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog->ceColor->Model().Entries()[std::size_t(row)].Caption, "Цвет оси");
    // Choosing the axis colour makes the selected colour clNone. On OK this is stored as the
    // ColorAsAxis flag and not as a colour, so the point keeps its red.
    StepTo(dialog->ceColor, row);
    EXPECT_EQ(dialog->ceColor->SelectedColor(), clNone);
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);
    EXPECT_TRUE(point.ColorAsAxis);
    EXPECT_EQ(point.Color, clRed);
}

TEST_F(RulerPointDialog, DefaultsModeDisablesOkAndApplyAllAndStoresThroughDefault) {
    defaults.ColorAsAxis = true;
    defaults.TextCorner = 3;
    // Without a point there is nothing for OK, Apply to all or the remark to act on, so they are
    // disabled and the Default button is the one way to store. The controls show the defaults
    // record instead: corner 3, and clNone for its axis colour.
    Open(false);
    EXPECT_FALSE(dialog->btOk->isEnabled());
    EXPECT_FALSE(dialog->btAll->isEnabled());
    EXPECT_FALSE(dialog->edRemark->isEnabled());
    EXPECT_FALSE(dialog->lbRemark->isEnabled());
    EXPECT_TRUE(dialog->btDefault->isEnabled());
    EXPECT_EQ(dialog->cbCorner->currentIndex(), 3);
    EXPECT_EQ(dialog->ceColor->SelectedColor(), clNone);
    Screenshot("TRulerPointSetupDialog-defaults.png");

    Click(dialog->cbShowAxisValue);
    StepTo(dialog->cbAxis, 1);
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);  // disabled: nothing happens
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(defaults.ShowAxisValue);
    // Default writes the controls into the defaults record and leaves the dialog open. Row 1
    // becomes channel 0, and because the colour list still stands on the axis entry, the stored
    // yellow survives.
    QTest::mouseClick(dialog->btDefault, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(defaults.ShowAxisValue);
    EXPECT_EQ(defaults.AxisChannel, 0);
    EXPECT_TRUE(defaults.ColorAsAxis);
    EXPECT_EQ(defaults.Color, clYellow);
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(defaults.ShowAxisValue);  // stays after the cancel
    // The fixture's point is in AllPoints even in this mode, so its unchanged remark shows that
    // storing defaults did not reach it.
    EXPECT_EQ(point.Remark, "точка");
}

TEST_F(RulerPointDialog, ApplyAllCopiesEverythingButRemarksAndStaysOpen) {
    Open(true);
    Click(dialog->cbShowRelValue);
    StepTo(dialog->cbCorner, 3);
    StepTo(dialog->cbAxis, 8);
    dialog->edRemark->setFocus();
    QTest::keyClick(dialog->edRemark, Qt::Key_End);
    QTest::keyClicks(dialog->edRemark, "!");
    QTest::mouseClick(dialog->btAll, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // The edited point receives its new remark along with the other settings. The other two get
    // the settings without the text, as CopyAllButRemark does.
    EXPECT_EQ(point.Remark, "точка!");
    for (const TRulerPointFields* p : {&other1, &other2}) {
        EXPECT_TRUE(p->ShowRelAngle);
        EXPECT_EQ(p->TextCorner, 3);
        EXPECT_EQ(p->AxisChannel, 7);
        EXPECT_EQ(p->Color, clRed);
    }
    EXPECT_EQ(other1.Remark, "первая");
    EXPECT_EQ(other2.Remark, "вторая");

    // Cancel keeps what was applied and writes nothing more.
    Click(dialog->cbShowRemark);
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    // The check box was toggled after the apply, so its change is dropped by Cancel, while
    // ShowRelAngle, applied earlier, stays. Cancel is not an undo.
    EXPECT_FALSE(point.ShowRemark);
    EXPECT_TRUE(point.ShowRelAngle);
}

// ---- On a real ruler ----

// A chart with eight channel axis tools and a ruler with three points, the middle one edited.
class RulerPointBinding : public RulerPointDialog {
protected:
    TChart chart;
    TRulerAxisTools tools{};
    TRulerToolEx* ruler = nullptr;
    TRulerPoint* p1 = nullptr;
    TRulerPoint* p2 = nullptr;
    TRulerPoint* p3 = nullptr;
    TAxisControlToolEx* foreign = nullptr;
    std::unique_ptr<TRulerPointRecords> records;

    // Replaces the base SetUp without calling it, so the plain records there keep their initial
    // values; these tests work on the ruler's own points.
    void SetUp() override {
        chart.resize(400, 300);
        // Axis and tool are added in step, so the tool for channel n is named after the custom
        // axis added n-th from zero and sits at tools[n].
        for (int ch = 0; ch < kRulerPointAxes; ++ch) {
            chart.AddCustomAxis();
            auto* t = new TAxisControlToolEx(&chart);
            t->SetAxisVName("Custom Axis " + std::to_string(ch));
            t->SetParentChart(&chart);
            tools[std::size_t(ch)] = t;
        }
        // This tool is left out of the tools array, so no channel number leads to it. It serves as
        // a binding that the dialog cannot express.
        foreign = new TAxisControlToolEx(&chart);
        ruler = new TRulerToolEx(&chart);
        ruler->SetParentChart(&chart);
        for (TRulerPoint** p : {&p1, &p2, &p3}) {
            *p = new TRulerPoint(ruler);
            ruler->AddPoint(*p);
        }
        p1->SetRemark("один");
        p1->SetAxis(foreign);  // bound by a window, not through a channel
        p2->SetRemark("два");
        // The channel number and the axis pointer are separate fields and have to be set as a
        // pair; tools[1] is the tool for channel 1.
        p2->AxisChannel = 1;
        p2->SetAxis(tools[1]);
        p3->SetRemark("три");
    }
    void OpenOn(TRulerPoint* point) {
        // The dialog edits records, not the ruler. FillContext points the dialog at them, so they
        // must exist first and stay while it is in use, and the ruler's points change when Store
        // is called.
        records = std::make_unique<TRulerPointRecords>(*ruler, point, tools);
        TRulerPointSetupContext c;
        records->FillContext(c);
        dialog = std::make_unique<TRulerPointSetupDialog>(c);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
};

TEST_F(RulerPointBinding, ApplyAllBindsEveryPointToTheChosenAxisAndKeepsRemarks) {
    OpenOn(p2);
    EXPECT_EQ(dialog->edRemark->text().toStdString(), "два");
    EXPECT_EQ(dialog->cbAxis->currentIndex(), 2);
    StepTo(dialog->cbAxis, 4);
    Click(dialog->cbShowAxisValue);
    QTest::mouseClick(dialog->btAll, Qt::LeftButton);
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    // Cancel came after the apply, so the records already hold the new settings and Store carries
    // them to the ruler. Row 4 becomes channel 3, which selects tools[3], and this replaces even
    // the foreign axis of the first point.
    records->Store();
    for (TRulerPoint* p : {p1, p2, p3}) {
        EXPECT_EQ(p->AxisChannel, 3);
        EXPECT_EQ(p->Axis, tools[3]);
        EXPECT_TRUE(p->ShowAxisValue);
    }
    EXPECT_EQ(p1->Remark, "один");
    EXPECT_EQ(p3->Remark, "три");
    EXPECT_EQ(ruler->PointDefaults.AxisChannel, -1);
}

TEST_F(RulerPointBinding, OkTouchesOnlyThePointAndDefaultsGetTheirAxisTool) {
    OpenOn(p2);
    StepTo(dialog->cbAxis, 0);
    QTest::mouseClick(dialog->btOk, Qt::LeftButton);
    // Row 0 gives channel -1, which clears the axis of the edited point. The first point has no
    // channel in its record either, so writing it back would clear its foreign axis in the same
    // way.
    records->Store();
    EXPECT_EQ(p2->AxisChannel, -1);
    EXPECT_EQ(p2->Axis, nullptr);
    EXPECT_EQ(p1->Axis, foreign);  // unchanged records are not written back

    // A null point opens the dialog on the ruler's defaults. Row 8 becomes channel 7, and Store
    // must set the matching axis tool as well as the number.
    OpenOn(nullptr);
    StepTo(dialog->cbAxis, 8);
    StepTo(dialog->cbCorner, 0);
    QTest::mouseClick(dialog->btDefault, Qt::LeftButton);
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    records->Store();
    EXPECT_EQ(ruler->PointDefaults.AxisChannel, 7);
    EXPECT_EQ(ruler->PointDefaults.Axis, tools[7]);
    EXPECT_EQ(ruler->PointDefaults.TextCorner, 0);
    // The defaults now have corner 0, while an existing point keeps its 1: changing the defaults
    // does not restyle points already on the ruler.
    EXPECT_EQ(p1->TextCorner, 1);
}

}  // namespace
}  // namespace vx
