// The workspace option selector: choosing options and the default, missing settings files,
// its menu, and its catalogue surviving a restart.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/widgets/OptionBox.h"
#include "tests/catalogueui/CatalogueFixtures.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

// Gives each test a box already loaded from a catalogue in its own temporary folder. The two
// callbacks turn the box's effects into something to check: changes counts OnChange, and errors
// keeps each message as "caption|text". Members are destroyed in reverse order, so box goes before
// the folder it reads from.
struct OptionBoxFixture : ::testing::Test {
    TempDir dir;
    TOptionBox box;
    int changes = 0;
    std::vector<std::string> errors;

    // The files must be on disk before Load, and the callbacks are set before it too. Just Ign.ini
    // and Default.ini are created, so the catalogue's other options have no file to open, and the
    // tests below use them as failure cases.
    void SetUp() override {
        std::filesystem::create_directories(dir / "Options/WorkSpace");
        TempDir::WriteBytes(dir / "Options/WorkSpace/Ign.ini", "[Window]\r\n");
        TempDir::WriteBytes(dir / "Default.ini", "[Window]\r\n");
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a
        // catalogue that was not written.
        ASSERT_TRUE(SaveOptionFile(test::OptionCatalogue(".\\Options\\WorkSpace\\Ign.ini"),
                                   dir / "WorkSpace.opt", "Default.ini"));
        box.ProgramDir = dir.path();
        box.DataFileName = "WorkSpace.opt";
        box.SetUntitledName("Без настроек");
        box.SetUntitledHint("Настройки не выбраны");
        box.OnChange = [this] { ++changes; };
        box.ShowError = [this](const std::string& caption, const std::string& text) {
            errors.push_back(caption + "|" + text);
        };
        box.Load();
    }
};

// The argument of HasSelection says whether the default entry counts as a selection. With the
// default chosen, true gives true and false gives false; a real option gives true for both.
TEST_F(OptionBoxFixture, ChoicesAndWhatHasSelectionSays) {
    ASSERT_EQ(box.Data().size(), 2u);
    EXPECT_EQ(box.DefaultFile, "Default.ini");
    struct Case {
        const char* what;
        std::function<void(TOptionBox&)> act;
        bool withDefault, withoutDefault;
        const char* caption;
        const char* file;
    };
    // The cases run in this order on one box, each starting from the state the last one left.
    // "cleared" therefore has the option chosen before it to clear, so moving or removing a case
    // can empty the next one of meaning.
    const Case cases[] = {
        {"start", [](TOptionBox&) {}, false, false, "Без настроек", ""},
        {"default", [](TOptionBox& b) { b.SelectDefault(); }, true, false, "По умолчанию",
         "Default.ini"},
        {"option", [](TOptionBox& b) { b.OptionChosen(0 * 65536 + 0); }, true, true, "Зажигание",
         ".\\Options\\WorkSpace\\Ign.ini"},
        {"cleared", [](TOptionBox& b) { b.ClearSelection(); }, false, false, "Без настроек", ""},
        {"set data clears",
         [](TOptionBox& b) {
             // Something must be selected first, or SetData would have nothing to drop. Passing
             // the box its own data shows that the selection goes even when the catalogue is
             // unchanged.
             b.OptionChosen(0);
             b.SetData(b.Data());
         },
         false, false, "Без настроек", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(box);
        EXPECT_EQ(box.HasSelection(true), c.withDefault);
        EXPECT_EQ(box.HasSelection(false), c.withoutDefault);
        EXPECT_EQ(box.Caption(), c.caption);
        EXPECT_EQ(box.CurrentFile(), c.file);
    }
    EXPECT_TRUE(errors.empty());
}

// A position packs both indexes into one number, category * 65536 + option. So 0 is the first
// option of category 0, and 65536 is the first option of category 1.
TEST_F(OptionBoxFixture, OptionPositionsAndDisplay) {
    box.OptionChosen(0);
    EXPECT_EQ(box.SelCategory(), 0);
    EXPECT_EQ(box.SelOption(), 0);
    EXPECT_EQ(box.Hint(), "Вторичное напряжение");
    EXPECT_NE(box.Picture(), nullptr);
    EXPECT_EQ(changes, 1);
    // Positions outside the catalogue change nothing.
    box.OptionChosen(5 * 65536);
    // Category 1 exists but has a single option, so index 3 fails on the option part, while 5 *
    // 65536 above fails on the category part.
    box.OptionChosen(1 * 65536 + 3);
    EXPECT_EQ(box.SelCategory(), 0);
    EXPECT_EQ(changes, 1);
    // This position is valid but its option cannot be loaded, so the earlier selection is dropped
    // instead of kept. The single error also proves that the two out-of-range choices reported
    // nothing.
    box.OptionChosen(1 * 65536 + 0);  // no settings file at all
    EXPECT_EQ(box.SelCategory(), -1);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(OptionBoxFixture, AMissingSettingsFileLeavesTheButtonUntitled) {
    // Option 1 of category 0 names missing.ini, which SetUp does not create. OnChange stays silent
    // because nothing was selected before and nothing is selected after.
    box.OptionChosen(0 * 65536 + 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(box.SelCategory(), -1);
    EXPECT_EQ(box.SelOption(), -1);
    EXPECT_EQ(box.Caption(), "Без настроек");
    EXPECT_EQ(box.CurrentFile(), "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Ошибка загрузки|Не удалось открыть файл настроек:\r\nmissing.ini\r\n"
              "Возможно, файл был удален или занят другим приложением.");

    // The default entry with no default file behaves the same.
    box.DefaultFile.clear();
    // The errors add up over the test, so the count of 2 means that this call reported exactly one
    // more.
    box.SelectDefault();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(box.HasSelection(true));
    EXPECT_EQ(box.Picture(), nullptr);
    EXPECT_EQ(errors.size(), 2u);
}

// The root holds one item for each of the two categories, then the separator, the default entry
// and the setup entry, five in all. A hidden category keeps its item and is just made invisible,
// so item indexes still match catalogue positions.
TEST_F(OptionBoxFixture, MenuListsVisibleCategoriesThenDefaultAndSetup) {
    box.setObjectName("ob");
    box.resize(120, 28);
    box.PrepareDropDown({1024, 768});
    TMenuItem& root = box.Menu().Items();
    ASSERT_EQ(root.Count(), 5);
    EXPECT_TRUE(root.Items(0)->Visible());
    EXPECT_FALSE(root.Items(1)->Visible());
    EXPECT_EQ(root.Items(0)->Items(1)->Name, "miobOption0_1");
    EXPECT_TRUE(root.Items(2)->IsLine());
    EXPECT_TRUE(root.Items(2)->Visible());
    EXPECT_EQ(root.Items(3)->Caption(), "По умолчанию");
    EXPECT_EQ(root.Items(3)->Hint, "Настройки по умолчанию");
    EXPECT_EQ(root.Items(4)->Hint, "Открыть окно настройки");
    // A frame of 6, one visible category row of 28 and the separator of 4 make 38. The hidden
    // category adds nothing, and neither do the default and setup entries.
    EXPECT_EQ(box.LastEstimate().Height, 6 + 28 + 4);

    // Click runs the item's handler directly, so the choices can be tested without opening a
    // popup.
    root.Items(0)->Items(0)->Click();
    EXPECT_EQ(box.Caption(), "Зажигание");
    root.Items(3)->Click();
    EXPECT_EQ(box.Caption(), "По умолчанию");
    int setups = 0;
    box.OnOpenSetup = [&](TOptionBox&) { ++setups; };
    root.Items(4)->Click();
    EXPECT_EQ(setups, 1);

    // Category 1 is hidden already, so hiding category 0 leaves no visible category. The separator
    // then has nothing to divide and must go, while the default and setup entries stay.
    TCtgrOptns hidden = box.Data();
    hidden[0].Visible = 0;
    box.SetData(hidden);
    box.PrepareDropDown({1024, 768});
    EXPECT_FALSE(box.Menu().Items().Items(2)->Visible());
    EXPECT_TRUE(box.Menu().Items().Items(3)->Visible());
    EXPECT_TRUE(box.Menu().Items().Items(4)->Visible());
}

TEST_F(OptionBoxFixture, TheArrowOpensTheMenu) {
    QWidget form;
    form.resize(200, 60);
    box.setParent(&form);
    box.setGeometry(10, 10, 150, 28);
    box.SelectDefault();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    form.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/option-box.png");
    // The point is relative to the box, which is 150 by 28, so it lies 5 pixels in from the right
    // and bottom edges, on the arrow.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(145, 23));
    ASSERT_TRUE(box.Menu().PoppedUp());
    box.Menu().PopupWidget()->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/option-box-menu.png");
    box.Menu().ClosePopup();
    // A QWidget deletes its children. The box is a member of the fixture, not a heap object, so it
    // must leave the form before the form is destroyed.
    box.setParent(nullptr);
}

// A second box reading the same file stands in for the restarted program. It gets nothing from the
// first one but the folder and file name, so the new name and the new default must both have come
// from disk.
TEST_F(OptionBoxFixture, CatalogueSurvivesARestart) {
    TCtgrOptns data = box.Data();
    data[1].Name = "Дизели";
    box.SetData(data);
    box.DefaultFile = "Other.ini";
    box.SaveData();
    TOptionBox again;
    again.ProgramDir = dir.path();
    again.DataFileName = "WorkSpace.opt";
    again.Load();
    EXPECT_EQ(again.Data()[1].Name, "Дизели");
    EXPECT_EQ(again.DefaultFile, "Other.ini");
    // The file that SetUp wrote is kept as the backup when SaveData replaces it.
    EXPECT_TRUE(std::filesystem::exists(dir / "WorkSpace.bak"));
    // ProgramDir was set without a trailing slash; PackLink adds it.
    EXPECT_EQ(box.PackLink().ProgramDir, dir.path() + "/");
}

}  // namespace
}  // namespace vx
