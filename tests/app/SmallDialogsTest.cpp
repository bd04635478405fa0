// The about window, the progress box and the three input dialogs, on the offscreen platform
// with real mouse and keys; pictures go to the build's test-output folder.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include <gtest/gtest.h>

#include "app/AboutForm.h"
#include "app/MainForm.h"
#include "app/SelectWindowDialog.h"
#include "app/SmallDialogs.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// Creates the folder first, since saving a pixmap does not create missing directories. The
// extension in name picks the image format, and a failed save marks the test failed but lets it
// run on.
void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name));
}

// Gives global coordinates, so that a widget nested in a dock can be compared with the geometry of
// a top-level window.
QPoint CentreOf(const QWidget& w) {
    return w.mapToGlobal(QPoint(w.width() / 2, w.height() / 2));
}

TEST(AboutBox, ShowsTheUnitOrEmptyFieldsAndAsksAgainWhileMissing) {
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    int reads = 0;
    TDeviceIdentity identity;
    // The reader captures identity by reference, so changes made to it between two shows reach the
    // next read. It answers before returning, so the labels can be checked without waiting for an
    // answer.
    TfmAbout about(&owner, [&](std::function<void(TDeviceIdentity)> done) {
        ++reads;
        done(identity);
    });
    about.ShowDeviceInfo();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_TRUE(about.lbNumDev->text().isEmpty());
    EXPECT_TRUE(about.lbMac->text().isEmpty());
    EXPECT_TRUE(about.lbIp->text().isEmpty());
    about.accept();

    // The first answer left Missing at its default and gave empty fields. Clearing it here makes
    // the second ShowDeviceInfo fill the labels, and reads reaching 2 proves that the form asked
    // again instead of keeping the first answer.
    identity.Missing = false;
    identity.Number = 4021;
    identity.Mac = "00:1A:2B:3C:4D:5E";
    identity.Ip = "192.168.0.57";
    about.ShowDeviceInfo();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(about.lbNumDev->text(), "4021");
    EXPECT_EQ(about.lbMac->text(), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(about.lbIp->text(), "192.168.0.57");
    EXPECT_EQ(about.size(), QSize(456, 159));
    SaveShot(about, "TfmAbout.png");
    QTest::mouseClick(about.findChild<QPushButton*>("btOk"), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(AboutBox, AnAnswerForAnEarlierShowIsDropped) {
    // The callbacks are stored instead of being called, so the test decides when each request is
    // answered.
    std::vector<std::function<void(TDeviceIdentity)>> pending;
    TfmAbout about(nullptr,
                   [&](std::function<void(TDeviceIdentity)> done) { pending.push_back(done); });
    about.ShowDeviceInfo();
    about.ShowDeviceInfo();
    TDeviceIdentity late;
    late.Missing = false;
    late.Number = 1;
    // This answers the first request after a second one has been made, so number 1 must not reach
    // the label. Only pending[1], which belongs to the latest ShowDeviceInfo, may fill it.
    pending[0](late);
    EXPECT_TRUE(about.lbNumDev->text().isEmpty());
    late.Number = 2;
    pending[1](late);
    EXPECT_EQ(about.lbNumDev->text(), "2");
}

TEST(ProgressBox, HeightFollowsCancelAndCancelSetsTheFlag) {
    QWidget owner;
    owner.setGeometry(100, 100, 500, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The box is 84 pixels high with the cancel button and 50 without it, so hiding the button
    // takes away 34 pixels.
    const struct {
        bool cancel;
        int height;
    } cases[] = {{true, 84}, {false, 50}};
    for (const auto& c : cases) {
        TProgressDialog dialog(&owner);
        dialog.lbCaption->setText("Расчёт…");
        dialog.btCancel->setText("Отмена");
        dialog.btCancel->setVisible(c.cancel);
        dialog.pbProgress->setMaximum(100);
        // The value 40 here and the raised Cancelled flag below are leftovers set on purpose:
        // showing the box must bring them back to 0 and false.
        dialog.pbProgress->setValue(40);
        dialog.Cancelled = true;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.height(), c.height);
        EXPECT_EQ(dialog.width(), 256);
        EXPECT_FALSE(dialog.Cancelled);
        EXPECT_EQ(dialog.pbProgress->value(), 0);
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(dialog.testAttribute(Qt::WA_ShowWithoutActivating));
        if (c.cancel) {
            SaveShot(dialog, "TProgressDialog.png");
            QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
            EXPECT_TRUE(dialog.Cancelled);
            EXPECT_TRUE(dialog.isVisible());  // the caller frees it
        }
    }
}

TEST(ProgressBox, CentredOverAFloatingDockedOwner) {
    QMainWindow window;
    window.setGeometry(0, 0, 900, 700);
    auto* dock = new QDockWidget("Анализатор спектра", &window);
    auto* inner = new QWidget;
    dock->setWidget(inner);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    // Floating makes the dock a top-level window of its own, so the owner's window is no longer
    // the main window. The geometry is set after this, because a docked panel is placed by the
    // main window's layout.
    dock->setFloating(true);
    dock->setGeometry(400, 300, 420, 260);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
    TProgressDialog dialog(inner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The dock's centre is near (610, 430) and the main window's near (450, 350), so a box centred
    // over the wrong window misses by far more than the tolerance.
    const QPoint want = CentreOf(*inner);
    const QPoint got = dialog.geometry().center();
    // One pixel is allowed for rounding: for a width of 256, CentreOf adds 128 to the left edge,
    // while QRect::center adds 127.
    EXPECT_LE(std::abs(got.x() - want.x()), 1);
    EXPECT_LE(std::abs(got.y() - want.y()), 1);
}

TEST(InputDialogs, CpsBlankReadsMinusOneAndKeysStayInRange) {
    TInputCpsDialog dialog(nullptr);
    dialog.seToothCount->SetValue(60);
    // NaN is the blank value of the spin edit, so the field starts empty and the typed keys are
    // its whole text.
    dialog.seToothSkip->SetValue(std::nan(""));
    dialog.seToothTdp->SetValue(20);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Параметры ДПКВ");
    auto* skip = dialog.seToothSkip->findChild<QLineEdit*>();
    QTest::keyClicks(skip, "27");  // one character at most
    EXPECT_EQ(skip->text(), "2");
    auto* tdp = dialog.seToothTdp->findChild<QLineEdit*>();
    // Emptying the field by keys must read as -1, which keeps a blank apart from a typed 0.
    tdp->selectAll();
    QTest::keyClick(tdp, Qt::Key_Delete);
    EXPECT_EQ(TInputCpsDialog::ValueOf(*dialog.seToothCount), 60);
    EXPECT_EQ(TInputCpsDialog::ValueOf(*dialog.seToothSkip), 2);
    EXPECT_EQ(TInputCpsDialog::ValueOf(*dialog.seToothTdp), -1);
    auto* label = dialog.findChild<QLabel*>("lbToothTdp");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), "Задайте номер зуба соответствующий ВМТ 0°");
    SaveShot(dialog, "TInputCpsDialog.png");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btCancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(InputDialogs, StringDialogReturnsTheTypedText) {
    TInputStrDialog dialog(nullptr);
    dialog.setWindowTitle("Имя");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(240, 59));
    QTest::keyClicks(dialog.edText, "Winter 2");
    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.edText->text(), "Winter 2");
}

TEST(InputDialogs, AxisPresetTitleFollowsTheFileUntilTyped) {
    TAlignAxisUserDialog dialog(nullptr);
    QString next;
    // Takes the place of the file picker. It returns next as it stands at the click, so each step
    // has to set next before pressing btFile.
    dialog.ChooseFile = [&] { return next; };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The steps share one dialog and build on each other. The title is the file name without its
    // folder and last extension, so axes.one.ini gives "axes.one". An empty path means that the
    // picker was cancelled.
    const struct {
        const char* file;
        const char* typed;
        const char* title;
    } steps[] = {
        {"/p/Options/axes.one.ini", nullptr, "axes.one"},
        {"/p/second.ini", nullptr, "second"},
        {"", nullptr, "second"},  // cancelled: nothing changes
        {"/p/third.ini", "Mine", "Mine"},
    };
    for (const auto& s : steps) {
        // The title is typed with real keys, because QLineEdit reports user edits separately from
        // text set by code.
        if (s.typed != nullptr) {
            dialog.edTitle->clear();
            QTest::keyClicks(dialog.edTitle, s.typed);
        }
        next = s.file;
        QTest::mouseClick(dialog.btFile, Qt::LeftButton);
        EXPECT_EQ(dialog.edTitle->text().toStdString(), s.title) << s.file;
    }
    // A typed title stops only the title from following; the file field still takes the new path.
    EXPECT_EQ(dialog.edFile->text(), "/p/third.ini");
    SaveShot(dialog, "TAlignAxisUserDialog.png");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(SelectWindowDialog, OnlyTheAnalysisWindowsChangeAndCancelKeepsTheChoice) {
    std::array<bool, kDockPanelCount> windows{true, false, false, false, false, true};
    std::array<bool, kDockPanelCount> chosen = windows;
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        // Queued before the call below, which blocks in the modal dialog's event loop; the timer
        // fires inside that loop and drives the dialog.
        QTimer::singleShot(0, [ok] {
            auto* d = dynamic_cast<TSelectWindowDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Выбор окон"));
            EXPECT_EQ(d->btCancel->text(), QString::fromUtf8("Отмена"));
            QListWidget* list = d->clList;
            ASSERT_EQ(list->count(), kDockPanelCount);
            EXPECT_EQ(list->item(dpCpx)->text(), QString::fromUtf8("Давление в цилиндре"));
            EXPECT_FALSE(list->item(dpOsc)->flags() & Qt::ItemIsEnabled);
            EXPECT_FALSE(list->item(dpGen)->flags() & Qt::ItemIsEnabled);
            EXPECT_EQ(list->item(dpOsc)->checkState(), Qt::Checked);
            // The user unticks pressure and ticks spectrum by clicking their boxes.
            for (int row : {int(dpCpx), int(dpSpa)}) {
                // Item rectangles are in viewport coordinates, so the click goes to the viewport.
                // Eight pixels from the left edge lands on the check box and not on the text.
                const QRect r = list->visualItemRect(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  QPoint(r.left() + 8, r.center().y()));
            }
            EXPECT_EQ(list->item(dpSpa)->checkState(), Qt::Checked);
            QDir().mkpath(VX_TEST_OUTPUT_DIR);
            d->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TSelectWindowDialog.png");
            // Either button ends the modal loop and lets SelectWorkspaceWindows return.
            QTest::mouseClick(ok ? d->btOk : d->btCancel, Qt::LeftButton);
        });
        // Each pass gets a fresh copy, as the function changes its argument in place. After Cancel
        // it must still equal windows, although both boxes were clicked.
        std::array<bool, kDockPanelCount> w = windows;
        EXPECT_EQ(SelectWorkspaceWindows(nullptr, w), ok);
        if (ok) {
            chosen[dpCpx] = false;
            chosen[dpSpa] = true;
        }
        EXPECT_EQ(w, ok ? chosen : windows);
    }
}

}  // namespace
}  // namespace vx
