// The boxes and their editors joined: a real click on the button's arrow, the setup entry of
// the menu, an edit in the editor and OK; the select and conflict dialogs an import shows.
#include "catalogue/widgets/CatalogueEditors.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "SetupFixtures.h"
#include "catalogue/CatalogueFiles.h"
#include "catalogue/widgets/ImportDialog.h"
#include "catalogue/widgets/OptionBox.h"
#include "catalogue/widgets/OptionSetupDialog.h"
#include "catalogue/widgets/SelectDialog.h"
#include "catalogue/widgets/SensorBox.h"
#include "catalogue/widgets/SensorItem.h"
#include "catalogue/widgets/SensorSetupDialog.h"
#include "tests/catalogueui/CatalogueFixtures.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

// Creates the output folder if it is missing. A failed save is recorded but does not stop the
// test.
void Shot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name + ".png"));
}

// Lets the event loop run until done() holds (a guard of about ten seconds keeps a broken
// path from hanging the run).
bool WaitFor(const std::function<bool()>& done) {
    // The condition is tested before each 10 ms wait, so one that already holds returns at once.
    // It is evaluated once more for the result, so done must be repeatable without side effects.
    for (int i = 0; i < 1000 && !done(); ++i) QTest::qWait(10);
    return done();
}

// Calls act once with the dialog of type T when it has become the modal window on top.
template <class T>
void OnModal(std::function<void(T&)> act) {
    // Must be called before the click that opens the dialog: a modal dialog blocks that click in
    // its own event loop, and this timer fires from inside that loop. The try counter is shared
    // because a non-mutable lambda could not change a captured int.
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        // A different modal window on top also gives null here and counts as a try. At 10 ms a
        // tick, the 1000th miss falls through to the failure below.
        if (!dialog && ++*tries < 1000) return;
        // Stopped before act runs, because act may open another dialog whose event loop would
        // otherwise fire this timer again. The timer cannot be deleted inside its own signal,
        // hence deleteLater.
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(*dialog);
        else
            ADD_FAILURE() << "the expected dialog did not show";
    });
    timer->start(10);
}

template <class T = QWidget>
T* Child(QWidget* parent, const char* name) {
    // The search goes through all descendants and needs both the object name and the class T to
    // match.
    T* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Select all, then the text typed key by key (key events carrying the characters, as the
// keyboard sends Cyrillic).
void Retype(QLineEdit* edit, const QString& text) {
    // With everything selected, the first typed character replaces the old text. Each event has
    // key code 0 and carries its character as text, so no key code for a Cyrillic letter is
    // needed. The final ASSERT leaves just this function; the calling test goes on.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }
    ASSERT_EQ(edit->text(), text);
}

// Opens the button's menu with a press in its arrow square and clicks the setup entry in
// the popup itself.
void ChooseSetupFromTheArrow(QWidget& button, TPopupMenu& menu) {
    // Five pixels in from the lower right corner: a 150 x 28 button is pressed at (145, 23),
    // inside its 12-pixel arrow square.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() - 5, button.height() - 5));
    // The menu has to be up as soon as the click returns, so it must open without blocking.
    ASSERT_TRUE(menu.PoppedUp());
    auto* popup = qobject_cast<QMenu*>(menu.PopupWidget());
    ASSERT_NE(popup, nullptr);
    QAction* setup = nullptr;
    // text() returns a copy, so stripping the mnemonic '&' for the comparison leaves the action
    // itself unchanged.
    for (QAction* a : popup->actions())
        if (a->text().remove('&') == "Настройка…") setup = a;
    ASSERT_NE(setup, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(setup).center());
}

// A sensor box with two categories of three sensors, and a button on a form showing the second
// sensor of the second category. The editor is one shared object that outlives each test, so a
// test must not leave it open on this fixture's box.
class SensorBoxEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.ProgramDir = dir.path();
        box.Load();
        box.SetData(MakeSetupCatalogue(2, 3));
        form.resize(220, 60);
        item = new TSensorItem(&form);
        item->setGeometry(10, 10, 150, 28);
        item->SetSensorBox(&box);
        item->FindAndAssign(box.Data()[1].Sensors[1].ID);
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the editor is closed while its box and button
        // still exist. The IfMade call avoids creating an editor just to close it.
        if (TSensorBoxSetupDialog* editor = SensorSetupEditorIfMade()) editor->done(0);
    }
    // The editor opened by the box's default setup path, with prompts that answer for the
    // user but keep the real conflict dialog.
    TSensorBoxSetupDialog& OpenWithPrompts(const std::string& fileToOpen) {
        box.OpenSetup();
        TSensorBoxSetupDialog& editor = SensorSetupEditor();
        TSetupPrompts p = DefaultSetupPrompts(&editor);
        // The path is captured by value because the editor keeps the prompt after this function
        // has returned. Returning true stands for a user who accepted the file dialog.
        p.OpenFile = [fileToOpen](TSetupFileRequest& r) {
            r.FileName = fileToOpen;
            return true;
        };
        editor.SetPrompts(p);
        return editor;
    }

    // Members are destroyed in reverse order: the form goes first and deletes the button it owns,
    // while the box that button uses is still alive.
    TempDir dir;
    TSensorBox box;
    QWidget form;
    TSensorItem* item = nullptr;
};

TEST_F(SensorBoxEditorTest, ArrowMenuSetupEditAndOkUpdateTheButton) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ChooseSetupFromTheArrow(*item, box.Menu());
    // The editor may not exist yet when the menu entry has been clicked, so the condition checks
    // the pointer before asking whether it is visible.
    ASSERT_TRUE(WaitFor(
        [] { return SensorSetupEditorIfMade() && SensorSetupEditorIfMade()->isVisible(); }));
    TSensorBoxSetupDialog& editor = *SensorSetupEditorIfMade();
    EXPECT_FALSE(box.Menu().PoppedUp());
    EXPECT_EQ(editor.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(editor.SensorBox(), &box);
    EXPECT_EQ(editor.SensorItem(), item);
    // Opened on the button's sensor, names fitted to the button.
    EXPECT_EQ(Child<QLineEdit>(&editor, "edSensorName")->text(), "Датчик 1.1");
    // 150 is the button's width from SetUp.
    EXPECT_EQ(editor.TextWidth(), 150);

    Retype(Child<QLineEdit>(&editor, "edSensorName"), "Клещи токовые");
    EXPECT_EQ(item->Caption(), "Датчик 1.1");  // only the working copy so far
    Shot(editor, "sensor-box-editor");
    // OK has to do four things: hide the editor, let go of the box, write the working copy into
    // the box and refresh the caption of the button showing that sensor.
    QTest::mouseClick(Child<QPushButton>(&editor, "btOk"), Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.SensorBox(), nullptr);
    EXPECT_EQ(box.Data()[1].Sensors[1].Name, "Клещи токовые");
    EXPECT_EQ(item->Caption(), "Клещи токовые");
    Shot(form, "sensor-box-after-editor");

    // The one editor serves the next opening too.
    box.OpenSetup();
    EXPECT_EQ(SensorSetupEditorIfMade(), &editor);
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(SensorBoxEditorTest, ImportShowsTheSelectAndConflictDialogs) {
    const std::string file = dir / "Other.sns";
    TCategorys other = MakeSetupCatalogue(1, 2);
    // The new ID leaves the name as the sole clash with the box's first sensor, which is what
    // brings up the conflict dialog. The second sensor gets both a new ID and a new name, so it
    // clashes with nothing.
    other[0].Sensors[0].ID = "ABCDEF00000000000000000000000001";  // name as in the box
    other[0].Sensors[1].ID = "ABCDEF00000000000000000000000002";
    other[0].Sensors[1].Name = "Новый";
    ASSERT_TRUE(SaveSensorFile(other, file));
    TSensorBoxSetupDialog& editor = OpenWithPrompts(file);
    ASSERT_TRUE(editor.isVisible());

    std::string selectCaption, dst, src;
    // Armed before btLoad is clicked, since that click returns once the import dialogs are closed.
    // This also keeps the captured references to the local strings valid while the handlers run.
    OnModal<TSensorBoxSelectDialog>([&](TSensorBoxSelectDialog& select) {
        selectCaption = select.windowTitle().toStdString();
        // Untick "Новый" with a click in its check square, then OK.
        QListWidget* items = select.ItemList();
        const QRect row = items->visualItemRect(items->item(1));
        // The check square sits at the left end of the row, so the click goes 8 pixels in from the
        // edge, at mid-height.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + 8, row.center().y()));
        Shot(select, "sensor-editor-import-select");
        // Armed inside the first handler and before its OK click, because accepting the selection
        // is what leads to the conflict dialog.
        OnModal<TSensorBoxImportDialog>([&](TSensorBoxImportDialog& conflict) {
            dst = conflict.DstLabel()->text().toStdString();
            src = conflict.SrcLabel()->text().toStdString();
            Shot(conflict, "sensor-editor-import-conflict");
            QTest::mouseClick(conflict.Button(TImportChoice::Rename), Qt::LeftButton);
        });
        QTest::mouseClick(select.OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(&editor, "btLoad"), Qt::LeftButton);
    EXPECT_EQ(selectCaption, "Импорт");
    // Both sides show the same path because the clash is by name; the IDs differ.
    EXPECT_EQ(dst, "Категория 0 / Датчик 0.0");
    EXPECT_EQ(src, "Категория 0 / Датчик 0.0");
    const TCategorys& working = editor.Model().Working();
    // Three sensors were there, the renamed one is appended and the unticked one is left out: 3 +
    // 1 = 4. Rename adds an underscore to the name and keeps the ID from the file.
    ASSERT_EQ(working[0].Sensors.size(), 4u);
    EXPECT_EQ(working[0].Sensors[3].Name, "Датчик 0.0_");
    EXPECT_EQ(working[0].Sensors[3].ID, other[0].Sensors[0].ID);

    // Cancel leaves the box as it was.
    const TCategorys before = box.Data();
    QTest::mouseClick(Child<QPushButton>(&editor, "btCancel"), Qt::LeftButton);
    EXPECT_EQ(box.Data(), before);
}

TEST_F(SensorBoxEditorTest, CtrlImportTakesTheFileWithoutTheSelectDialog) {
    const std::string file = dir / "Whole.sns";
    // One category with one sensor, against the box's two with three each. Equality with the file
    // therefore shows that the import replaced the working copy and did not merge into it.
    const TCategorys whole = MakeSetupCatalogue(1, 1);
    ASSERT_TRUE(SaveSensorFile(whole, file));
    TSensorBoxSetupDialog& editor = OpenWithPrompts(file);
    // The editor is shared between tests, so a select dialog may be left over from an earlier
    // import. Either none exists or it must stay hidden.
    auto* select = editor.findChild<TSensorBoxSelectDialog*>();
    QTest::mouseClick(Child<QPushButton>(&editor, "btLoad"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(!select || !select->isVisible());
    EXPECT_EQ(editor.Model().Working(), whole);
    QTest::mouseClick(Child<QPushButton>(&editor, "btOk"), Qt::LeftButton);
    EXPECT_EQ(box.Data(), whole);
}

TEST_F(SensorBoxEditorTest, ABoxOrButtonGoingAwayLeavesNoDanglingEditor) {
    box.OpenSetup();  // no menu opened: no calling button
    TSensorBoxSetupDialog& editor = SensorSetupEditor();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.SensorItem(), nullptr);
    editor.done(0);

    // Held by pointer so the test can destroy the box while the editor is open on it.
    auto other = std::make_unique<TSensorBox>();
    other->SetData(MakeSetupCatalogue(1, 1));
    auto* button = new TSensorItem(&form);
    button->SetSensorBox(other.get());
    // Makes the button the caller without showing a menu, so the OpenSetup that follows reports it
    // as SensorItem.
    other->PrepareDropDown(button, {1024, 768});
    other->OpenSetup();
    EXPECT_EQ(editor.SensorItem(), button);
    // Losing the button just clears the editor's link to it; the box is still there to be edited.
    // Losing the box, below, closes the editor.
    delete button;
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.SensorItem(), nullptr);
    other.reset();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.SensorBox(), nullptr);
}

// An option box loaded from a real file in a temporary folder. The form owns the box, so a test
// that deletes it early relies on Qt removing it from the form's children.
class OptionBoxEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        TempDir::WriteBytes(dir / "Ign.ini", "[Window]\r\n");
        TempDir::WriteBytes(dir / "Default.ini", "[Window]\r\n");
        // A fatal failure here makes the test framework skip the test body, so no test runs on a
        // catalogue that was not written.
        ASSERT_TRUE(
            SaveOptionFile(test::OptionCatalogue("Ign.ini"), dir / "WorkSpace.opt", "Default.ini"));
        form.resize(220, 60);
        box = new TOptionBox(&form);
        box->setGeometry(10, 10, 150, 28);
        // Load takes no arguments, so the folder and file name must be set before it.
        box->ProgramDir = dir.path();
        box->DataFileName = "WorkSpace.opt";
        box->Load();
    }
    void TearDown() override {
        if (TOptionBoxSetupDialog* editor = OptionSetupEditorIfMade()) editor->done(0);
    }

    TempDir dir;
    QWidget form;
    TOptionBox* box = nullptr;
};

TEST_F(OptionBoxEditorTest, ArrowMenuSetupEditAndOkUpdateTheBox) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ChooseSetupFromTheArrow(*box, box->Menu());
    ASSERT_TRUE(WaitFor(
        [] { return OptionSetupEditorIfMade() && OptionSetupEditorIfMade()->isVisible(); }));
    TOptionBoxSetupDialog& editor = *OptionSetupEditorIfMade();
    EXPECT_FALSE(box->Menu().PoppedUp());
    EXPECT_EQ(editor.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(editor.OptionBox(), box);
    // This name was given to SaveOptionFile in SetUp, so it has travelled through the file, the
    // box and the editor.
    EXPECT_EQ(Child<QLineEdit>(&editor, "edFileDefault")->text(), "Default.ini");

    Retype(Child<QLineEdit>(&editor, "edCategoryName"), "Бензиновые");
    Retype(Child<QLineEdit>(&editor, "edFileDefault"), "Other.ini");
    Shot(editor, "option-box-editor");
    QTest::mouseClick(Child<QPushButton>(&editor, "btOk"), Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(box->Data()[0].Name, "Бензиновые");
    EXPECT_EQ(box->DefaultFile, "Other.ini");
    // The menu is built again from the new catalogue.
    EXPECT_TRUE(box->MenuDirty());
    // Marking the menu dirty does not rebuild it; this call does, after which the first item
    // carries the new category name.
    box->PrepareDropDown({1024, 768});
    EXPECT_EQ(box->Menu().Items().Items(0)->Caption(), "Бензиновые");
}

TEST_F(OptionBoxEditorTest, ImportShowsTheOptionSelectDialogAndAGoneBoxClosesTheEditor) {
    const std::string file = dir / "More.opt";
    TCtgrOptns more(1);
    more[0].Name = "Дизель";
    more[0].Options.resize(2);
    more[0].Options[0].Name = "Форсунки";
    more[0].Options[1].Name = "ТНВД";
    ASSERT_TRUE(SaveOptionFile(more, file, ""));
    box->OpenSetup();
    TOptionBoxSetupDialog& editor = OptionSetupEditor();
    ASSERT_TRUE(editor.isVisible());
    TSetupPrompts p = DefaultSetupPrompts(&editor);
    p.OpenFile = [file](TSetupFileRequest& r) {
        r.FileName = file;
        return true;
    };
    editor.SetPrompts(p);

    std::string caption;
    OnModal<TOptionBoxSelectDialog>([&](TOptionBoxSelectDialog& select) {
        caption = select.windowTitle().toStdString();
        QListWidget* items = select.ItemList();
        const QRect row = items->visualItemRect(items->item(0));
        // Unticks the first row, "Форсунки", so that "ТНВД" is the one option left to import.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + 8, row.center().y()));
        Shot(select, "option-editor-import-select");
        QTest::mouseClick(select.OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(&editor, "btLoad"), Qt::LeftButton);
    EXPECT_EQ(caption, "Импорт");
    const TCtgrOptns& working = editor.Model().Working();
    // The box's two categories stay and "Дизель" is appended at index 2, holding just the ticked
    // option.
    ASSERT_EQ(working.size(), 3u);
    ASSERT_EQ(working[2].Options.size(), 1u);
    EXPECT_EQ(working[2].Options[0].Name, "ТНВД");

    // The editor is still open on this box, so deleting the box must close it and clear its link.
    // TearDown works on the editor alone and does not need the box.
    delete box;
    box = nullptr;
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.OptionBox(), nullptr);
}

// Each answer of the conflict dialog, and Esc.
TEST(ImportConflictDialog, EveryButtonGivesItsAnswer) {
    // The first pair describes the sensor already in the box, the second the incoming one;
    // SrcLabel shows the third string.
    const TImportConflict conflict{"Давление / ДД-1", "0…5 В", "Давление / ДД-1 (ID: 1)", "0…10 В"};
    TSensorBoxImportDialog dialog;
    // The values 1 to 7 each have a button. One dialog object serves every round, so an earlier
    // answer must not leak into the next Ask.
    for (int i = 1; i <= 7; ++i) {
        const auto choice = static_cast<TImportChoice>(i);
        // The click is armed first because Ask blocks until an answer is given.
        OnModal<TSensorBoxImportDialog>([choice](TSensorBoxImportDialog& d) {
            QTest::mouseClick(d.Button(choice), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.Ask(conflict), choice) << i;
    }
    // Esc presses no button, yet must still come back as Cancel.
    OnModal<TSensorBoxImportDialog>(
        [](TSensorBoxImportDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(dialog.Ask(conflict), TImportChoice::Cancel);
    EXPECT_EQ(dialog.windowTitle(), "Подтверждение замены настройки");
    EXPECT_EQ(dialog.SrcLabel()->text(), "Давление / ДД-1 (ID: 1)");
    EXPECT_GE(dialog.width(), 412);
    EXPECT_TRUE(dialog.Button(TImportChoice::Replace)->isDefault());
}

}  // namespace
}  // namespace vx
