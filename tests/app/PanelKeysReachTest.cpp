// The function keys of each analysis window reach it through the main window while a list
// or a spin box of its panel has the focus, as they do from its chart: F8 folds the panel
// (the spectrum analyser's source chart, the electrical window's results and controls) from
// either, and unfolds it again. The pressure window has no keys of its own.
#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "analyses/cylinder/compare/CmpWindow.h"
#include "analyses/efficacy/CyfWindow.h"
#include "analyses/electrical/PwrWindow.h"
#include "analyses/secondary/SecWindow.h"
#include "analyses/spectrum/SpaWindow.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/NumberedComboBox.h"
#include "tests/app/MainWindowReach.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

struct TPanelKeysCase {
    TDockPanel Panel;
    const char* Item;
    const char* Name;
    std::function<QWidget*(QWidget&)> List, Spin;
    std::function<bool(QWidget&)> Folded;  // what F8 folds
};

template <class TWindow>
TWindow& PanelWindow(QWidget& w) {
    return dynamic_cast<TWindow&>(w);
}

const TPanelKeysCase kPanelKeysCases[] = {
    {dpSec, "miAnalyzeSecondary", "Secondary",
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmSec>(w).cbIgnitionType; },
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmSec>(w).seSparkAngle; },
     [](QWidget& w) { return !PanelWindow<TfmSec>(w).ControlPanelOpen(); }},
    {dpCyf, "miAnalyzeEfficacy", "Efficacy",
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmCyf>(w).cbEngine; },
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmCyf>(w).seSparkAngle; },
     [](QWidget& w) { return !PanelWindow<TfmCyf>(w).ControlPanelOpen(); }},
    {dpCmp, "miAnalyzeCompare", "Compare",
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmCmp>(w).cbSigType; },
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmCmp>(w).seCylinderTrigger; },
     [](QWidget& w) { return !PanelWindow<TfmCmp>(w).ControlPanelOpen(); }},
    {dpSpa, "miAnalyzeSpectrum", "Spectrum",
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmSpa>(w).cbCh; },
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmSpa>(w).seFrec; },
     [](QWidget& w) { return !PanelWindow<TfmSpa>(w).pnSrc->isVisibleTo(&w); }},
    {dpPwr, "miAnalyzeElectrical", "Electrical",
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmPwr>(w).cbEngine; },
     [](QWidget& w) -> QWidget* { return PanelWindow<TfmPwr>(w).seVh; },
     [](QWidget& w) { return !PanelWindow<TfmPwr>(w).pnSize->isVisibleTo(&w); }},
};

class PanelKeysReach : public test::MainWindowReach {};

TEST_F(PanelKeysReach, FunctionKeysActFromThePanelsListsAndSpinBoxes) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (const TPanelKeysCase& c : kPanelKeysCases) {
        SCOPED_TRACE(c.Name);
        form->Item(c.Item)->Click();
        QWidget* w = table.Window(c.Panel);
        ASSERT_NE(w, nullptr);
        form->Docks().SetActivePanel(c.Panel);
        for (QWidget* control : {c.List(*w), c.Spin(*w)}) {
            SCOPED_TRACE(control->objectName().toStdString());
            ASSERT_FALSE(c.Folded(*w));
            control->setFocus();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), control);
            QTest::keyClick(control, Qt::Key_F8);
            EXPECT_TRUE(c.Folded(*w)) << "F8 from the control";
            // Unfolded from wherever the focus went (the window itself when none is left).
            QWidget* now = QApplication::focusWidget();
            QTest::keyClick(now != nullptr ? now : w, Qt::Key_F8);
            EXPECT_FALSE(c.Folded(*w));
        }
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-panel-keys-" +
                                      c.Name + ".png"));
        form->Item(c.Item)->Click();
    }
}

}  // namespace
}  // namespace vx
