// The option catalogue editor on the offscreen screen, driven by real mouse and keys.
#include "catalogue/widgets/OptionSetupDialog.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "SetupFixtures.h"
#include "catalogue/CatalogueFiles.h"
#include "catalogue/widgets/OptionSetupWindows.h"
#include "platform/Cp1251.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// mkpath also succeeds when the folder exists, so the shots may run in any order. A shot that
// cannot be saved fails the test but lets it go on.
void Shot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name + ".png"));
}

// Runs the real dialog against a fake host that holds the catalogue. The dialog is declared after
// the host and so is destroyed first, while the host it was given is still alive.
class OptionSetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "Options");
        // Settings files are written in cp1251.
        test::TempDir::WriteBytes(dir / "Options/w.ini",
                                  Utf8ToCp1251("[Window]\n0=Осциллограф!\n2=Спектр\n3=Анализ\n"));
        // The settings file lists windows 0, 2 and 3 but not 1, so a window's number and its row
        // in the list differ. The tests rely on that gap to tell the two apart.
        host.Data = MakeSetupOptions(2, 2);
        host.Data[0].Options[0].SettingsFile = ".\\Options\\w.ini";
        // Windows 0 and 3 start ticked and 3 is active. ActiveWindow holds a window number, not a
        // row.
        SetWindowInSet(host.Data[0].Options[0], 0, true);
        SetWindowInSet(host.Data[0].Options[0], 3, true);
        host.Data[0].Options[0].ActiveWindow = 3;
        host.Link.ProgramDir = dir.path() + "/";
        host.Category = 0;
        host.Option = 0;
        host.Default = ".\\Options\\w.ini";
        // These prompts replace the message and file dialogs, which would otherwise wait for a
        // user. The lambdas read fileToOpen, fileToSave and saveFilter when they are called, so a
        // test can set those at any time before its click. An empty name plays the user cancelling
        // the file dialog.
        TSetupPrompts p;
        p.Confirm = [](const std::string&, const std::string&) { return true; };
        p.Error = [this](const std::string& caption, const std::string&) {
            errors.push_back(caption);
        };
        p.OpenFile = [this](TSetupFileRequest& r) {
            r.FileName = fileToOpen;
            return !fileToOpen.empty();
        };
        p.SaveFile = [this](TSetupFileRequest& r) {
            r.FileName = fileToSave;
            r.FilterIndex = saveFilter;
            return !fileToSave.empty();
        };
        dlg.SetPrompts(p);
        dlg.SetOptionBox(&host);
    }
    // Finds a control by object name and type together, so a control that has the name but another
    // class counts as not found. The name is added to the failure message.
    template <class T = QWidget>
    T* Child(const char* name) {
        T* w = dlg.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // visualItemRect gives viewport coordinates, which is why the tests send their clicks to
    // list->viewport() and not to the list itself.
    QPoint Row(QListWidget* list, int row) {
        return list->visualItemRect(list->item(row)).center();
    }

    test::TempDir dir;
    TFakeOptionHost host;
    TOptionBoxSetupDialog dlg;
    std::vector<std::string> errors;
    std::string fileToOpen, fileToSave;
    int saveFilter = 1;
};

TEST_F(OptionSetupDialogTest, WindowListTicksAndRightClicks) {
    ASSERT_TRUE(dlg.Start());
    auto* list = Child<TWindowListBox>("cbWindow");
    ASSERT_EQ(list->count(), 3);
    // Tag is the row of the active window. Window 3 sits in row 2 because the file has no window
    // 1.
    EXPECT_EQ(dlg.Windows().Tag, 2);
    // Right click on an unticked window does nothing.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, Row(list, 1));
    EXPECT_EQ(dlg.Windows().Tag, 2);
    // Tick it in its square, then make it the active one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(6, Row(list, 1).y()));
    // A tick alone does not make a window active; it just makes the right click that follows
    // acceptable.
    EXPECT_TRUE(dlg.Windows().Entries[1].Checked);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, Row(list, 1));
    EXPECT_EQ(dlg.Windows().Tag, 1);
    EXPECT_EQ(dlg.Windows().Entries[0].Caption, "Осциллограф!");
    Shot(dlg, "option-setup-windows");
    // The mandatory window cannot be unticked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(6, Row(list, 0).y()));
    // The "!" at the end of the caption in the settings file marks window 0 as mandatory, so a
    // click in its square changes nothing.
    EXPECT_TRUE(dlg.Windows().Entries[0].Checked);
    QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    const TOptionData& o = host.Data[0].Options[0];
    // OK writes the window number back: row 1 of the list is window 2. Window 3 keeps its tick
    // although it is no longer the active one.
    EXPECT_EQ(o.ActiveWindow, 2);
    EXPECT_TRUE(WindowInSet(o, 0));
    EXPECT_TRUE(WindowInSet(o, 2));
    EXPECT_TRUE(WindowInSet(o, 3));
    EXPECT_EQ(host.Default, ".\\Options\\w.ini");
}

TEST_F(OptionSetupDialogTest, ChangingTheSettingsFileRefillsTheWindows) {
    ASSERT_TRUE(dlg.Start());
    auto* edit = Child<QLineEdit>("edOptionFile");
    // With the old text selected, the first key replaces it, so the field ends up holding exactly
    // none.ini. No such file exists, and the window list empties without waiting for OK.
    edit->selectAll();
    QTest::keyClicks(edit, "none.ini");
    EXPECT_TRUE(dlg.Windows().Entries.empty());
    test::TempDir::WriteBytes(dir / "Options/empty.ini", "[Other]\nA=1\n");
    // This file exists but has no [Window] section. Unlike a missing file, that resets the option:
    // no window is ticked and the active one is 0.
    fileToOpen = dir / "Options/empty.ini";
    QTest::mouseClick(Child<QPushButton>("btOptionFile"), Qt::LeftButton);
    // The file was picked with forward slashes, and the field shows backslashes, as the catalogue
    // stores its paths. Just the tail is compared, so the check does not depend on how the start
    // of the path is written.
    EXPECT_NE(edit->text().toStdString().find("Options\\empty.ini"), std::string::npos);
    EXPECT_EQ(dlg.Windows().Tag, 0);
    QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    const TOptionData& o = host.Data[0].Options[0];
    // The set is 32 bytes, one bit for each window from 0 to 255, so comparing it with a zeroed
    // array checks every window at once.
    EXPECT_EQ(o.Windows, (std::array<std::uint8_t, 32>{}));
    EXPECT_EQ(o.ActiveWindow, 0);
    // The folder of the picked file is handed to the host, with a trailing slash.
    EXPECT_EQ(host.Folder, dir.path() + "/Options/");
}

// The extension is compared with its case, so .PCK is not taken for a pack and the file is read as
// an option list. That read fails, and because no pack was imported, Cancel stays enabled.
TEST_F(OptionSetupDialogTest, CapitalPackExtensionIsReadAsAnOptionList) {
    TOptionCheck all = MakeOptionCheck(host.Data, true);
    const std::string pack = dir / "Some.PCK";
    // The pack is exported properly, so the read error below comes from the choice of format and
    // not from a damaged file.
    ASSERT_TRUE(ExportPack(host.Data, pack, all, host.Link, true));
    fileToOpen = pack;
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Child<QPushButton>("btLoad"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(errors, std::vector<std::string>{"Ошибка чтения"});
    EXPECT_TRUE(Child("btCancel")->isEnabled());
}

// Once a pack has been imported the dialog can be left through OK alone: the button, Escape and
// close() must all refuse. The one-by-one catalogue in the pack differs from the host's
// two-by-two, so the comparison after OK shows a real replacement.
TEST_F(OptionSetupDialogTest, PackImportDisablesCancel) {
    TCtgrOptns other = MakeSetupOptions(1, 1);
    TOptionCheck all = MakeOptionCheck(other, true);
    const std::string pack = dir / "Some.pck";
    ASSERT_TRUE(ExportPack(other, pack, all, host.Link, true));
    fileToOpen = pack;
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Child<QPushButton>("btLoad"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(Child("btCancel")->isEnabled());
    EXPECT_FALSE(dlg.CanCancel());
    // Escape and close() do not go through the Cancel button, so disabling the button is not
    // enough; each has to be refused separately.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    Shot(dlg, "option-setup-after-pack");
    QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(host.Data, other);
    // The next show may be cancelled again.
    dlg.SetOptionBox(&host);
    ASSERT_TRUE(dlg.Start());
    EXPECT_TRUE(Child("btCancel")->isEnabled());
}

// Counterpart of the pack import: a plain list changes the dialog's working copy and nothing else,
// so Cancel stays available and discards it.
TEST_F(OptionSetupDialogTest, CtrlImportOfAListThenCancelLeavesTheBox) {
    const std::string file = dir / "Other.opt";
    ASSERT_TRUE(SaveOptionFile(MakeSetupOptions(1, 1), file, ".\\x.ini"));
    fileToOpen = file;
    const TCtgrOptns before = host.Data;
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Child<QPushButton>("btLoad"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(dlg.Model().Working().size(), 1u);
    // An option list carries its default file with it, and the import puts that into the field as
    // well.
    EXPECT_EQ(Child<QLineEdit>("edFileDefault")->text(), ".\\x.ini");
    QTest::mouseClick(Child<QPushButton>("btCancel"), Qt::LeftButton);
    // Comparing data alone would miss a Cancel that wrote the same catalogue back, so the calls
    // are counted too.
    EXPECT_EQ(host.SetDataCalls, 0);
    EXPECT_EQ(host.Data, before);
    EXPECT_EQ(host.Default, ".\\Options\\w.ini");
}

// FilterIndex 2 writes an option list and 1 writes a pack. Each file is read back with the loader
// for its own format, which would fail on the other one.
TEST_F(OptionSetupDialogTest, ExportFormatFollowsTheChosenFilter) {
    ASSERT_TRUE(dlg.Start());
    fileToSave = dir / "list.opt";
    saveFilter = 2;
    QTest::mouseClick(Child<QPushButton>("btSave"), Qt::LeftButton, Qt::ControlModifier);
    TCtgrOptns back;
    std::string def;
    std::uint8_t version = 0;
    ASSERT_TRUE(LoadOptionFile(back, fileToSave, def, version));
    EXPECT_EQ(back, host.Data);
    EXPECT_EQ(def, ".\\Options\\w.ini");

    fileToSave = dir / "pack.pck";
    saveFilter = 1;
    QTest::mouseClick(Child<QPushButton>("btSave"), Qt::LeftButton, Qt::ControlModifier);
    TCtgrOptns imported;
    ASSERT_TRUE(ImportPack(imported, host.Link, fileToSave, true, true));
    EXPECT_EQ(imported.size(), host.Data.size());
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionSetupDialogTest, DragAnOptionOntoAnotherCategory) {
    ASSERT_TRUE(dlg.Start());
    auto* options = Child<TSetupList>("lbOption");
    auto* cats = Child<TSetupList>("lbCategory");
    QTest::mousePress(options->viewport(), Qt::LeftButton, {}, Row(options, 0));
    // The press and a first small move happen inside the source list, so the drag is under way
    // before the pointer reaches the category list.
    QTest::mouseMove(options->viewport(), Row(options, 0) + QPoint(0, 8));
    QTest::mouseMove(cats->viewport(), Row(cats, 1));
    // While the pointer is over a category, the list marks that row as the drop target; the
    // release must clear the mark again.
    EXPECT_EQ(cats->Feedback(), cats->visualItemRect(cats->item(1)));
    Shot(dlg, "option-setup-drag");
    QTest::mouseRelease(cats->viewport(), Qt::LeftButton, {}, Row(cats, 1));
    EXPECT_TRUE(cats->Feedback().isEmpty());
    const TCtgrOptns& d = dlg.Model().Working();
    ASSERT_EQ(d[0].Options.size(), 1u);
    // The dropped option goes to the end of the target category.
    EXPECT_EQ(d[1].Options.back().Name, "Настройка 0.0");
    // The next option moves up into the emptied row 0 and becomes current, and the name field has
    // to follow it. Otherwise it would still show the option that left.
    EXPECT_EQ(options->currentRow(), 0);
    EXPECT_EQ(Child<QLineEdit>("edOptionName")->text(), "Настройка 0.1");
}

TEST_F(OptionSetupDialogTest, RestoreWithoutTheFactoryFile) {
    // The name is relative to the program folder. The file does not exist yet, so the first
    // restore fails and must leave the working copy as it was.
    host.Restore = "WorkSpace.def";
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Child<QPushButton>("btRestore"), Qt::LeftButton);
    EXPECT_EQ(errors, std::vector<std::string>{"Ошибка восстановления"});
    EXPECT_EQ(dlg.Model().Working(), host.Data);
    ASSERT_TRUE(SaveOptionFile(MakeSetupOptions(3, 1), dir / "WorkSpace.def", ".\\d.ini"));
    // The same open dialog tries again now that the file is there, so a failed restore does not
    // block a later one. Three categories instead of two show that the catalogue was replaced.
    QTest::mouseClick(Child<QPushButton>("btRestore"), Qt::LeftButton);
    EXPECT_EQ(dlg.Model().Working().size(), 3u);
    EXPECT_EQ(Child<QLineEdit>("edFileDefault")->text(), ".\\d.ini");
}

}  // namespace
}  // namespace vx
