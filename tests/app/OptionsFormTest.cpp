/*
 * Drives the settings dialog with clicks and keys on its Qt widgets and checks both its layout and
 * what it hands on. TFormFixture joins unit settings, a chart and the dialog; Open prepares a page
 * from the chart's context and shows it. Edits reach the chart on OK, which broadcasts code 7,
 * while the default button writes to the units at once. The functions that fit and place the
 * dialog are also checked on plain tables of sizes, so those checks need no particular screen.
 * Many tests leave screenshots in VX_TEST_OUTPUT_DIR.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "app/MainStartup.h"
#include "app/OptionsForm.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "tests/app/OptionsTestUtil.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

using optest::TChartContext;
using optest::TUnitSettings;

// units has to stand before form, which is given a pointer to units.Targets when it is built. The
// callbacks capture this, so a fixture must stay where it was made and not be copied or moved.
struct TFormFixture {
    TUnitSettings units;
    TChartContext chart;
    TfmOptions form{&units.Targets};
    std::vector<int> codes;
    TFormFixture(int axes = 3, bool ruler = true) : chart(axes, ruler) {
        form.Broadcast = [this](std::uint8_t c) { codes.push_back(c); };
        // Answers yes to the question before the defaults are set, so no message box blocks the
        // test.
        form.AskDefault = [] { return true; };
    }
    // The wait matters, because sizes and clicks mean little before the window is shown. A failed
    // assertion leaves this helper but not the test that called it.
    void Open(int page, const TOptionsContext& c) {
        form.Prepare(page, &c);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void Open(int page) { Open(page, chart.Context()); }
    // Gives null if the control is of another type, so a test should assert the result before
    // using it.
    template <typename T>
    T* W(const char* name) {
        return dynamic_cast<T*>(form.Control(name));
    }
    // The row's rectangle is in the coordinates of the viewport, so the click goes there and not
    // to the list itself. Ctrl in mods adds the row to the selection.
    void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers mods = {}) {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
    }
    void Save(const std::string& name) {
        QTest::qWait(20);  // the pending layouts first
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(form.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name.c_str()));
    }
};

TEST(OptionsForm, ScreenshotsOfEveryPageCompactAndExtended) {
    TFormFixture f;
    f.Open(tsGeneral);
    // The design's heights, as far as the screen holds them.
    const int room = f.form.screen()->availableGeometry().height() -
                     (f.form.frameGeometry().height() - f.form.height());
    for (bool extended : {false, true}) {
        f.form.SetExtendedView(extended);
        // With room for 568, the extended view needs to reach 568 instead of 656, while the
        // compact one still has to reach 436.
        EXPECT_GE(f.form.height(), std::min(extended ? 656 : 436, room));
        EXPECT_GE(f.form.width(), 800);
        // The 38 pixels below the pages are the row of buttons.
        EXPECT_EQ(f.form.Pages()->height(), f.form.height() - 38);
        EXPECT_EQ(f.form.ViewModeButton()->text(), QString(extended ? "Меньше" : "Больше"));
        EXPECT_LE(f.form.OkButton()->geometry().bottom(), f.form.height());
        EXPECT_GE(f.form.OkButton()->y(), f.form.Pages()->geometry().bottom());
        const char* names[] = {"general", "view", "osc", "ruler", "analyze"};
        for (int page = 0; page < 5; ++page) {
            f.form.Pages()->setCurrentIndex(page);
            // Lets the event loop lay out the page just chosen.
            QTest::qWait(1);
            f.Save(std::string("TfmOptions_") + names[page] +
                   (extended ? "_extended" : "_compact") + ".png");
        }
    }
    // The mode button toggles.
    QTest::mouseClick(f.form.ViewModeButton(), Qt::LeftButton);
    // The loop ended in the extended view, so one click must lead back to the compact one.
    EXPECT_FALSE(f.form.ExtendedView());
}

// "Больше" on a laptop's screen: the dialog never grows past the screen, so that ОК,
// Отмена and По умолчанию stay on it; the view page scrolls what is then short. Runs on
// the offscreen screen and, under xvfb-run, at 1024 x 600.
TEST(OptionsForm, TheExtendedDialogFitsTheScreen) {
    // Only the height gives way: 656 is cut to 568, but a width of 900 stays even where 792 is
    // available. The default QSize is invalid and stands for an unknown screen.
    const struct {
        QSize Need, Room, Fit;
    } cases[] = {
        {{800, 656}, {1016, 568}, {800, 568}},  // 1024 x 600 less a frame
        {{800, 656}, {1592, 968}, {800, 656}},  // room to spare
        {{900, 436}, {792, 568}, {900, 436}},   // the width is the pages' own
        {{800, 656}, {}, {800, 656}},           // no screen known
    };
    for (const auto& c : cases) EXPECT_EQ(FitOptionsToScreen(c.Need, c.Room), c.Fit);

    TFormFixture f;
    f.Open(tsView);
    QTest::mouseClick(f.form.ViewModeButton(), Qt::LeftButton);
    ASSERT_TRUE(f.form.ExtendedView());
    const QRect area = f.form.screen()->availableGeometry();
    // Placed at the top of the screen, the whole dialog is on it.
    f.form.move(area.topLeft());
    // Gives the move time to take effect before positions are read.
    QTest::qWait(50);
    // A minimum above the screen's height would keep the dialog from shrinking to fit, whatever
    // size it was asked to take.
    EXPECT_LE(f.form.minimumHeight(), area.height());
    EXPECT_LE(f.form.height(), area.height());
    for (const QWidget* b :
         {static_cast<QWidget*>(f.form.OkButton()), static_cast<QWidget*>(f.form.CancelButton()),
          static_cast<QWidget*>(f.form.DefaultButton()),
          static_cast<QWidget*>(f.form.ViewModeButton())}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // In screen coordinates, to be compared with the available area; the check inside the
        // dialog further down uses the dialog's own coordinates.
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        // Within the screen's height (its width is the pages' own, narrower than any
        // screen the program runs on but the offscreen one).
        EXPECT_GE(onScreen.top(), area.top());
        EXPECT_LE(onScreen.bottom(), area.bottom()) << onScreen.y() << " in " << area.height();
        // A button may lie on the screen and still be cut off by the dialog's edge, so this is
        // checked as well.
        EXPECT_TRUE(f.form.rect().contains(QRect(b->mapTo(&f.form, QPoint(0, 0)), b->size())));
    }
    f.Save(QString("TfmOptions_extended-%1x%2.png")
               .arg(area.width())
               .arg(area.height())
               .toStdString());
}

// "Больше" grows the dialog where it stands: a dialog placed for its compact size near the
// top of a short screen moves up so that all of it, ОК, Отмена and По умолчанию included,
// stays on the screen; "Меньше" and "Больше" again keep it there.
TEST(OptionsForm, TheGrownDialogMovesUpToStayOnTheScreen) {
    const QRect area(0, 0, 1024, 600);
    // A frame 560 high fits in 600 down to y = 40, so 41 moves to 40; one 575 high moves to 600 -
    // 575 = 25. Likewise x = 300 moves to 1024 - 808 = 216. A height of 700 would give -100, and
    // there the top edge wins with 0.
    const struct {
        const char* name;
        QRect frame;
        QPoint at;
    } cases[] = {
        {"inside stays", {100, 33, 808, 560}, {100, 33}},
        {"just inside stays", {100, 40, 808, 560}, {100, 40}},
        {"one past the bottom moves up one", {100, 41, 808, 560}, {100, 40}},
        {"the compact place, grown", {108, 33, 808, 575}, {108, 25}},
        {"past the right edge moves left", {300, 10, 808, 400}, {216, 10}},
        {"taller than the screen keeps its top on it", {0, 33, 808, 700}, {0, 0}},
        {"above the screen comes down", {10, -20, 808, 400}, {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeepFrameOnScreen(c.frame, area), c.at);
    }
    EXPECT_EQ(KeepFrameOnScreen({5, 700, 10, 10}, {}), QPoint(5, 700)) << "no screen known";

    // The real dialog on a laptop's screen needs a real X server (its run in the x11 layout
    // test): the offscreen platform's screen of 800 x 800 is narrower than the dialog.
    if (QGuiApplication::platformName() != "xcb") return;
    TFormFixture f;
    f.Open(tsView);
    ASSERT_FALSE(f.form.ExtendedView());
    const QRect screen = f.form.screen()->availableGeometry();
    // As a window manager places the compact dialog on a laptop's screen: near the top.
    f.form.move(screen.left() + 100, screen.top() + 33);
    QTest::qWait(50);
    // Checks the outer frame, title bar included, and then each button, so a failure tells which
    // of them left the screen.
    const auto expectOnScreen = [&](const char* when) {
        SCOPED_TRACE(when);
        const QRect frame = f.form.frameGeometry();
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " on " << screen.width() << "x" << screen.height();
        for (const QWidget* b : {static_cast<QWidget*>(f.form.OkButton()),
                                 static_cast<QWidget*>(f.form.CancelButton()),
                                 static_cast<QWidget*>(f.form.DefaultButton()),
                                 static_cast<QWidget*>(f.form.ViewModeButton())}) {
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(screen.contains(onScreen)) << b->objectName().toStdString() << " at "
                                                   << onScreen.y() << ".." << onScreen.bottom();
        }
    };
    expectOnScreen("compact");
    for (const char* step : {"Больше", "Меньше", "Больше again"}) {
        // Taken before the click, because under X the new size arrives later and the wait below
        // needs something to compare with.
        const int before = f.form.height();
        QTest::mouseClick(f.form.ViewModeButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.form.height() != before; }, 2000));
        // The move may follow the resize, so the position is given a little longer to settle.
        QTest::qWait(100);
        expectOnScreen(step);
    }
    // Three toggles from the compact view end in the extended one.
    ASSERT_TRUE(f.form.ExtendedView());
    f.Save(QString("TfmOptions_grown-%1x%2.png")
               .arg(screen.width())
               .arg(screen.height())
               .toStdString());
}

// Every caption of every page shows whole in both view modes, and the dialog can be
// enlarged, its pages and buttons following the new size.
TEST(OptionsForm, NothingIsCutAndTheDialogResizes) {
    TFormFixture f;
    f.Open(tsGeneral);
    const auto expectWhole = [&f](const QWidget* w, const std::string& where) {
        // Labels and buttons have no common class with a text() method, so the text is read as a
        // Qt property.
        const QString text = w->property("text").toString();
        SCOPED_TRACE(where + ": " + w->objectName().toStdString() + " \"" + text.toStdString() +
                     "\"");
        // A widget smaller than its minimum size hint has no room for its whole caption.
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        const QRect inDialog(w->mapTo(&f.form, QPoint(0, 0)), w->size());
        // A page that scrolls up and down may hold it below the dialog's edge, never beside.
        bool scrolls = false;
        // Climbs through the parents up to the dialog to learn whether a scroll area holds the
        // widget.
        for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
            scrolls = scrolls || qobject_cast<const QScrollArea*>(p) != nullptr;
        if (scrolls) {
            // Inside a scroll area only left and right are checked; the height may run past the
            // dialog.
            EXPECT_GE(inDialog.left(), 0);
            EXPECT_LE(inDialog.right(), f.form.rect().right());
        } else {
            EXPECT_TRUE(f.form.rect().contains(inDialog));
        }
    };
    for (bool extended : {false, true}) {
        f.form.SetExtendedView(extended);
        for (int page = 0; page < 5; ++page) {
            f.form.Pages()->setCurrentIndex(page);
            QTest::qWait(1);
            const std::string where =
                (extended ? "extended page " : "compact page ") + std::to_string(page);
            // Takes the page now shown and skips its hidden widgets, whose sizes need not be laid
            // out.
            for (const QWidget* w : f.form.Pages()->currentWidget()->findChildren<QWidget*>())
                if (w->isVisible() &&
                    (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w)))
                    expectWhole(w, where);
            for (const QWidget* b : {f.form.OkButton(), f.form.CancelButton(),
                                     f.form.DefaultButton(), f.form.ViewModeButton()})
                expectWhole(b, where);
        }
    }
    // Equal limits would mean a dialog of fixed size that cannot be enlarged.
    EXPECT_LT(f.form.minimumWidth(), f.form.maximumWidth());
    EXPECT_LT(f.form.minimumHeight(), f.form.maximumHeight());
    const QSize before = f.form.size();
    f.form.resize(before + QSize(200, 120));
    QTest::qWait(1);
    // The size must be taken exactly, which shows that no layout pulls the dialog back.
    EXPECT_EQ(f.form.size(), before + QSize(200, 120));
    EXPECT_EQ(f.form.Pages()->width(), f.form.width() - 8);
    EXPECT_EQ(f.form.Pages()->height(), f.form.height() - 38);
    // right() is the last pixel inside the button, so width - 7 leaves a margin of 6 pixels; the
    // bottom edge below works the same way.
    EXPECT_EQ(f.form.CancelButton()->geometry().right(), f.form.width() - 7);
    EXPECT_EQ(f.form.OkButton()->geometry().bottom(), f.form.height() - 7);
    f.Save("TfmOptions_enlarged.png");
}

TEST(OptionsForm, PageChoiceAndRulerPage) {
    // The main menu: the analysis page while the secondary-ignition panel is active.
    TFormFixture f;
    f.Open(OptionsPageFor(dpSec));
    EXPECT_EQ(f.form.Pages()->currentIndex(), tsAnalyze);
    EXPECT_TRUE(f.form.Pages()->isTabVisible(tsRuler));
    // Closes the dialog so that it can be prepared again with another context.
    f.form.reject();
    // A box's setup: the view page, extended, with that box's entry current.
    TOptionsContext c = f.chart.Context();
    c.Axis = f.chart.tools[2];
    c.Box = f.chart.tools[2]->SignalBox();
    // Set to compact first, so the extended view found below must come from opening with a box.
    f.form.SetExtendedView(false);
    f.Open(tsView, c);
    EXPECT_EQ(f.form.Pages()->currentIndex(), tsView);
    EXPECT_TRUE(f.form.ExtendedView());
    // The entry follows c.Axis, the third tool, hence row 2.
    EXPECT_EQ(f.form.AxisList()->currentRow(), 2);
    EXPECT_TRUE(f.form.AxisList()->item(2)->isSelected());
    EXPECT_EQ(f.form.BoxList()->currentRow(), bkSignal);
    EXPECT_TRUE(f.form.BoxList()->item(bkSignal)->isSelected());
    f.Save("TfmOptions_box_setup.png");
    f.form.reject();
    // No ruler: no ruler page.
    TFormFixture g(1, false);
    g.Open(tsGeneral);
    EXPECT_FALSE(g.form.Pages()->isTabVisible(tsRuler));
}

TEST(OptionsForm, TwoAxesWithDifferentGridsClickWritesBoth) {
    TFormFixture f;
    // One grid on and two off, so that the first two axes disagree and the third can show that it
    // was not touched.
    f.chart.tools[0]->SetVisibleGrid(true);
    f.chart.tools[1]->SetVisibleGrid(false);
    f.chart.tools[2]->SetVisibleGrid(false);
    f.Open(tsView);
    f.ClickRow(f.form.AxisList(), 0);
    f.ClickRow(f.form.AxisList(), 1, Qt::ControlModifier);
    auto* grid = f.W<QCheckBox>("cbAxisGrid");
    ASSERT_NE(grid, nullptr);
    // The selected axes differ, so the box shows the state in between.
    EXPECT_EQ(grid->checkState(), Qt::PartiallyChecked);
    // Aimed at the tick box at the left end, since the widget may be wider than its caption.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(6, grid->height() / 2));
    // From the state in between, a click leads to checked, so both axes will get a grid.
    EXPECT_EQ(grid->checkState(), Qt::Checked);
    // Reaches the chart only on OK.
    EXPECT_FALSE(f.chart.tools[1]->VisibleGrid());
    QTest::mouseClick(f.form.OkButton(), Qt::LeftButton);
    EXPECT_TRUE(f.chart.tools[0]->VisibleGrid());
    EXPECT_TRUE(f.chart.tools[1]->VisibleGrid());
    // Not selected, and so left as it was.
    EXPECT_FALSE(f.chart.tools[2]->VisibleGrid());
    EXPECT_EQ(f.codes, std::vector<int>{7});
}

TEST(OptionsForm, OkStoresClampedValuesAndInvalidOrderKeepsTheOldOne) {
    TFormFixture f;
    // A valid order to fall back on when the typed one is refused.
    f.chart.ruler->SetCylinderOrder("1-3-4-2");
    f.Open(tsOsc);
    auto* angle = f.W<TSpinEdit>("seOscRpmAngle");
    ASSERT_NE(angle, nullptr);
    angle->setFocus();
    // Selects the old number so that typing replaces it instead of adding to it.
    QTest::keyClick(angle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(angle, "1000");
    f.form.Pages()->setCurrentIndex(tsRuler);
    QLineEdit* order = f.form.OrderCombo()->lineEdit();
    order->setFocus();
    order->selectAll();
    QTest::keyClicks(order, "3x-3");  // the letter is dropped
    EXPECT_EQ(order->text(), QString("3-3"));
    // Cylinder 3 appears twice, which is no valid order, and the red frame says so while the text
    // is still being edited.
    EXPECT_EQ(f.form.OrderCombo()->FrameColor(), clRed);
    QTest::mouseClick(f.form.OkButton(), Qt::LeftButton);
    // The typed 1000 is brought down to 720.
    EXPECT_EQ(f.units.EquivRpmAngle, 720);
    // OK still goes through with the invalid order: the ruler keeps its old one, and the other
    // settings are stored.
    EXPECT_EQ(f.chart.ruler->CylinderOrder(), "1-3-4-2");
    EXPECT_EQ(f.codes, std::vector<int>{7});
}

TEST(OptionsForm, TypicalAngleMenuSetsTheSpeedAngle) {
    TFormFixture f;
    f.Open(tsOsc);
    auto* angle = f.W<TSpinEdit>("seOscRpmAngle");
    ASSERT_NE(angle, nullptr);
    // The signal is emitted directly instead of sending a right click. PickTypicalAngle is not set
    // yet, so the value stays at the 90 it opened with.
    emit angle->customContextMenuRequested(QPoint(3, 3));  // no menu: nothing happens
    EXPECT_EQ(angle->Value(), 90);
    // Takes the place of the popup menu and returns the angle picked.
    f.form.PickTypicalAngle = [](QPoint) { return 360; };
    emit angle->customContextMenuRequested(QPoint(3, 3));
    EXPECT_EQ(angle->Value(), 360);
    QTest::mouseClick(f.form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(f.units.EquivRpmAngle, 360);
}

TEST(OptionsForm, StripBorderClickTogglesTheLeftColumn) {
    TFormFixture f;
    f.chart.ruler->SetCylinderOrder("1-3-4-2");
    // Makes the four cylinders visible, so that each column of the strip starts switched on.
    for (int i = 0; i < 4; ++i) f.chart.ruler->SetCylinderVisible(i, true);
    f.Open(tsRuler);
    TOptionsGroups& g = f.form.Groups();
    ASSERT_EQ(g.CylinderCount, 4);
    ASSERT_TRUE(g.StripVisible[0] && g.StripVisible[1]);
    // ColumnRight[0] is the border between the first two columns, and a click on it counts for the
    // column to its left.
    QTest::mouseClick(f.form.CylinderStrip(), Qt::LeftButton, {}, QPoint(g.ColumnRight[0], 5));
    EXPECT_FALSE(g.StripVisible[0]);
    EXPECT_TRUE(g.StripVisible[1]);
    f.Save("TfmOptions_strip.png");
    QTest::mouseClick(f.form.OkButton(), Qt::LeftButton);
    // The strip's state gets to the ruler with OK; the second cylinder proves that just one column
    // changed.
    EXPECT_FALSE(f.chart.ruler->GetCylinderVisible(0));
    EXPECT_TRUE(f.chart.ruler->GetCylinderVisible(1));
}

TEST(OptionsForm, DefaultThenCancelKeepsUnitDefaultsButNotTheChart) {
    TFormFixture f;
    // A colour set before the dialog opens, to show later that the chart was not changed.
    f.chart.tools[0]->SetColor(clYellow);
    f.Open(tsGeneral);
    QTest::mouseClick(f.form.DefaultButton(), Qt::LeftButton);
    EXPECT_EQ(f.W<QCheckBox>("cbShowHint")->checkState(), Qt::Unchecked);
    QTest::mouseClick(f.form.CancelButton(), Qt::LeftButton);
    // The default click wrote into the units right away, so Cancel has nothing to take back there.
    EXPECT_FALSE(f.units.ShowHint);
    EXPECT_EQ(f.units.ReadDataFileMode, 27);
    // The default of 720 replaces the 90 these settings start with.
    EXPECT_EQ(f.units.EquivRpmAngle, 720);
    EXPECT_TRUE(f.units.PwrRestoreOpt);
    EXPECT_EQ(f.units.ValveCount, 2);
    EXPECT_EQ(f.chart.tools[0]->Color(), clYellow);
    // Neither the default click nor Cancel broadcasts a code.
    EXPECT_TRUE(f.codes.empty());
}

TEST(OptionsForm, EnablePanelTreeLeavesChildPanelsUnlessRecursive) {
    TFormFixture f;
    f.Open(tsView);
    QWidget* area = f.form.Control("pnAxesArea");
    QWidget* panel = f.form.Control("pnAxis");
    // Disables the area and its direct controls, such as the axis list, but is told not to go into
    // child panels.
    TfmOptions::EnablePanelTree(area, false, false);
    EXPECT_FALSE(area->isEnabled());
    EXPECT_FALSE(f.form.AxisList()->isEnabled());
    // isEnabled() would be false here in any case, because Qt disables children along with their
    // parent. WA_ForceDisabled is set when a widget is disabled itself, so it shows that the panel
    // was left out.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ForceDisabled) == false);
    TfmOptions::EnablePanelTree(area, true, true);
    EXPECT_TRUE(panel->isEnabled());
}

TEST(OptionsUnit, NotifyActsOnlyWhileTheDialogExists) {
    TOptionsFormUnit unit;
    // Without a dialog the code is dropped, and creating the dialog afterwards does not catch up
    // on it.
    unit.Notify(6);
    EXPECT_FALSE(unit.SettingsLoaded);
    ASSERT_TRUE(unit.CreateOptionsForm());
    // The dialog exists now, but code 9 does not load the settings.
    unit.Notify(9);
    EXPECT_FALSE(unit.SettingsLoaded);
    // Code 6 is recognised with its top bit set as well.
    unit.Notify(0x80 | 6);
    EXPECT_TRUE(unit.SettingsLoaded);
    // Code 12 applies the language, which the form reports back by name.
    unit.Notify(12);
    EXPECT_EQ(unit.Form()->AppliedLanguage(), "Русский");
}

}  // namespace
}  // namespace vx
