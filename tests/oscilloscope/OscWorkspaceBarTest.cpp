#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "catalogue/widgets/OptionBox.h"
#include "oscilloscope/OscWorkspaceBar.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// The window's set-up is one named value; the history saves and loads it.
struct OscWorkspaceBar : ::testing::Test {
    std::string setup = "A";
    int cleared = 0;
    std::vector<std::string> errors;
    test::TempDir dir;
    std::unique_ptr<TOscWorkspaceBar> bar;

    void SetUp() override {
        TOscWorkspaceBarHooks h;
        h.ProgramDir = dir.path() + "/";
        h.History.SaveSettings = [this](IniFile& ini) { ini.WriteString("Osc", "Setup", setup); };
        h.History.LoadSettings = [this](IniFile& ini, TOscSettingsPart) {
            setup = ini.ReadString("Osc", "Setup", "?");
        };
        h.History.ClearData = [this] { ++cleared; };
        h.History.PanelCaption = [] { return std::string("Осциллограф"); };
        h.History.Now = [] { return 45000.0 + (14 * 3600 + 3 * 60 + 27) / 86400.0; };
        h.History.AskWorkSpace = [] { return false; };
        bar = std::make_unique<TOscWorkspaceBar>(std::move(h));
        bar->resize(420, 30);
    }

    void Load(const std::string& next) {
        // A workspace read from a file pushes the present set-up first.
        IniFile file((dir / "ws.ini"));
        bar->History().BeforeLoadSettings(file, spWorkSpace);
        setup = next;
    }
};

TEST_F(OscWorkspaceBar, TheHistoryButtonWalksBackAndTheListShowsTheEntries) {
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    Load("B");
    Load("C");
    ASSERT_EQ(bar->History().Count(), 2);
    EXPECT_TRUE(bar->btWorkSpaceHistory->isEnabled());
    EXPECT_EQ(bar->btWorkSpaceHistory->property("picture").toInt(), kHistoryPictureAvailable);

    QTest::mouseClick(bar->btWorkSpaceHistory, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(setup, "B");
    EXPECT_EQ(cleared, 1);
    QTest::mouseClick(bar->btWorkSpaceHistory, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(setup, "A");
    EXPECT_EQ(bar->btWorkSpaceHistory->property("picture").toInt(), kHistoryPictureEmpty);
    QTest::mouseClick(bar->btWorkSpaceHistory, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(setup, "A") << "nothing is left to restore";
    EXPECT_EQ(cleared, 2);

    // Shift+click adds the present set-up under the panel caption and the time.
    QTest::mouseClick(bar->btWorkSpaceHistory, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
    ASSERT_EQ(bar->History().Count(), 1) << "the restored entries went first";
    EXPECT_EQ(bar->History().EntryName(0), "Осциллограф 14:03:27");
    EXPECT_TRUE(bar->History().IsBase(0));

    // The arrow opens the list; the set-up pushed now is named after the last restore.
    setup = "E";
    Load("D");
    const QPoint arrow(bar->btWorkSpaceHistory->width() - 5, 10);
    QTest::mouseClick(bar->btWorkSpaceHistory, Qt::LeftButton, {}, arrow);
    ASSERT_TRUE(bar->pmWorkSpaceHistory().PoppedUp());
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    bar->pmWorkSpaceHistory().PopupWidget()->grab().save(QString(VX_TEST_OUTPUT_DIR) +
                                                         "/osc_workspace_history.png");
    TMenuItem& root = bar->pmWorkSpaceHistory().Items();
    EXPECT_EQ(root.Items(0)->Caption(), "&1 Осциллограф 14:03:27");
    EXPECT_EQ(root.Items(1)->Caption(), "&2 Осциллограф 14:03:27");
    EXPECT_FALSE(root.Items(2)->Visible());
    bar->pmWorkSpaceHistory().ClosePopup();
    EXPECT_EQ(setup, "D") << "opening the list restores nothing";

    // A plain click on an item restores it; a right click on the button empties the list.
    root.Items(1)->Click();
    EXPECT_EQ(setup, "A");
    EXPECT_EQ(bar->History().Pos(), 2);
    QTest::mouseClick(bar->btWorkSpaceHistory, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(bar->History().Count(), 0);
}

TEST_F(OscWorkspaceBar, TheSelectorLoadsItsDefaultWorkspace) {
    TOptionBox* box = new TOptionBox;
    box->ProgramDir = dir.path() + "/";
    box->DataFileName = "WorkSpace.opt";
    box->DefaultFile = "Default.ini";
    box->ShowError = [this](const std::string& caption, const std::string&) {
        errors.push_back(caption);
    };
    std::vector<std::string> chosen;
    box->OnChange = [&] { chosen.push_back(box->CurrentFile()); };
    bar->SetOptionBox(box);
    EXPECT_EQ(box->Caption(), kWorkSpaceUntitledName);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));

    // Automatic loads skip a missing default file; the right click tells the user.
    bar->LoadDefaultWorkSpace(false);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(errors.empty());
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_TRUE(chosen.empty());
    ASSERT_EQ(errors.size(), 1u);

    test::TempDir::WriteBytes(dir / "Default.ini", "[Osc]\r\n");
    bar->LoadDefaultWorkSpace(false);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], "Default.ini");
    // A click on the body applies the chosen (default) workspace again.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(chosen.size(), 2u);

    // During a registration the selector and the history button are off.
    Load("B");
    EXPECT_TRUE(bar->btWorkSpaceHistory->isEnabled());
    bar->SetSelectorEnabled(false);
    EXPECT_FALSE(bar->btWorkSpaceHistory->isEnabled());
    bar->SetSelectorEnabled(true);
    EXPECT_TRUE(bar->btWorkSpaceHistory->isEnabled());
}

}  // namespace
}  // namespace vx
