// The sensor box and its buttons: numbering, assignment and lookup, loading and saving with
// backups and temporary files, and the sensor menu.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <map>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/SensorCfg.h"
#include "catalogue/widgets/SensorBox.h"
#include "catalogue/widgets/SensorItem.h"
#include "tests/catalogueui/CatalogueFixtures.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::kIdA;
using test::kIdB;
using test::kIdC;
using test::TempDir;

// The order of a directory_iterator is unspecified, so the names are sorted to make the text
// comparable. The sort is by character code: '.' comes before '_', which puts Sensors.sns ahead of
// Sensors_v0.1.bak.
std::string Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// A button that has no order when it links gets the next free number, while a preset one is kept.
// After c with 7 the next is 8 and not 4, so the number does not come from the count of buttons.
TEST(SensorItemTest, ButtonsWithoutOrderAreNumberedInTheOrderTheyLink) {
    TSensorBox box;
    TSensorItem a, b, c, d;
    a.SetSensorBox(&box);
    b.SetSensorBox(&box);
    EXPECT_EQ(a.SensorOrder, 1u);
    EXPECT_EQ(b.SensorOrder, 2u);
    c.SensorOrder = 7;
    c.SetSensorBox(&box);
    d.SetSensorBox(&box);
    EXPECT_EQ(c.SensorOrder, 7u);
    EXPECT_EQ(d.SensorOrder, 8u);
    EXPECT_EQ(box.Items(), (std::vector<TSensorItem*>{&a, &b, &c, &d}));
    // Unlinking takes the button out of the list and leaves the others in their order.
    b.SetSensorBox(nullptr);
    EXPECT_EQ(box.Items(), (std::vector<TSensorItem*>{&a, &c, &d}));
}

// OnChange depends on the content of the record, not on the call, so assigning an equal record is
// silent.
TEST(SensorItemTest, AssigningTheSameRecordFiresNoChange) {
    TSensorItem item;
    int changes = 0;
    item.OnChange = [&] { ++changes; };
    const TSensorData s = test::MakeSensor("ДД-1", kIdA);
    item.AssignSensor(s);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(item.Caption(), "ДД-1");
    EXPECT_EQ(item.Hint(), "Подсказка ДД-1");
    ASSERT_NE(item.Picture(), nullptr);
    item.AssignSensor(s);
    EXPECT_EQ(changes, 1);
    // Any stored field, or the picture, makes it another record.
    TSensorData other = s;
    // Each step alters one thing against the record assigned just before: first XShift, then the
    // picture on top of it. Every count thus tests a single difference.
    other.XShift = 0.5;
    item.AssignSensor(other);
    EXPECT_EQ(changes, 2);
    other.Picture = test::Swatch(0x123456);
    item.AssignSensor(other);
    EXPECT_EQ(changes, 3);
    // A hint left empty shows the untitled hint.
    item.SetUntitledHint("Датчик не выбран");
    other.Hint.clear();
    item.AssignSensor(other);
    EXPECT_EQ(item.Hint(), "Датчик не выбран");
}

// What an unknown ID does depends on whether the catalogue is loaded. Before Load it is kept for
// later; afterwards it resets the button to the default sensor with an empty ID.
TEST(SensorItemTest, IdsResolveAgainstTheLoadedCatalogue) {
    TempDir dir;
    ASSERT_TRUE(SaveSensorFile(test::SensorCatalogue(), dir / "Sensors.sns"));
    TSensorBox box;
    box.ProgramDir = dir.path();
    box.DataFileName = "Sensors.sns";
    TSensorItem item;
    item.SetSensorBox(&box);
    item.SetSensorID(kIdC);  // before loading only the ID is kept
    EXPECT_EQ(item.ID(), kIdC);
    EXPECT_EQ(item.Sensor(), DefaultSensor());
    // Load looks up the ID that was kept, so the button gets its sensor without another
    // SetSensorID.
    box.Load();
    EXPECT_EQ(item.Sensor().Name, "Клещи");
    EXPECT_EQ(box.FileVersion(), 2);

    item.SetSensorID(kIdB);  // hidden sensors still resolve
    EXPECT_EQ(item.Sensor().Name, "ДД-2");
    // This ID has 32 characters but ends in X and matches no sensor. The button drops the sensor
    // it had as well.
    item.SetSensorID("0123456789ABCDEF0123456789ABCDEX");
    EXPECT_EQ(item.Sensor(), DefaultSensor());
    EXPECT_EQ(item.ID(), "");
    EXPECT_EQ(item.Caption(), "");
}

TEST(SensorBoxTest, SetDataRefreshesButtonsAndMarksTheMenu) {
    TSensorBox box;
    // No file is named, so this leaves a catalogue that is empty but counts as loaded. That is why
    // the ID below is dropped at once and not kept.
    box.Load();
    TSensorItem item;
    item.SetSensorBox(&box);
    item.SetSensorID(kIdA);
    EXPECT_EQ(item.ID(), "");  // not in the empty catalogue
    // AssignSensor takes the whole record without a lookup, so it works although the catalogue is
    // empty.
    item.AssignSensor(test::MakeSensor("ДД-1", kIdA));
    // The menu is rebuilt before SetData, so that the dirty mark checked below can be put down to
    // SetData.
    box.RebuildMenu();
    int boxChanges = 0, itemChanges = 0;
    box.OnChange = [&] { ++boxChanges; };
    item.OnChange = [&] { ++itemChanges; };
    TCategorys data = test::SensorCatalogue();
    // The name changes but the ID does not. The button finds its sensor by ID, so it must pick up
    // the new name and fire its own OnChange once.
    data[0].Sensors[0].Name = "ДД-1М";
    box.SetData(data);
    EXPECT_EQ(boxChanges, 1);
    EXPECT_EQ(itemChanges, 1);
    EXPECT_EQ(item.Caption(), "ДД-1М");
    EXPECT_TRUE(box.MenuDirty());
    // With its sensor gone from the catalogue, the button falls back to the default one.
    data[0].Sensors.clear();
    box.SetData(data);
    EXPECT_EQ(item.Sensor(), DefaultSensor());
}

// Two files are involved: the catalogue in Sensors.sns and the buttons' sensors in Sensors.cfg.
// Both runs link a before b, so the buttons are numbered 1 and 2 each time and get back their own
// sensors.
TEST(SensorBoxTest, CataloguesAndAssignmentSurviveARestart) {
    TempDir dir;
    ASSERT_TRUE(SaveSensorFile(test::SensorCatalogue(), dir / "Sensors.sns"));
    {
        // The first box lives in its own block, so it is gone before the second one reads the
        // files.
        TSensorBox box;
        box.ProgramDir = dir.path();
        box.DataFileName = "Sensors.sns";
        box.SetupFileName = "Sensors.cfg";
        TSensorItem a, b;
        a.SetSensorBox(&box);
        b.SetSensorBox(&box);
        box.Load();
        a.SetSensorID(kIdC);
        b.SetSensorID(kIdA);
        TCategorys data = box.Data();
        data[2].Name = "Токовые";
        box.SetData(data);
        box.SaveData();
        EXPECT_TRUE(box.Saved());
    }
    // The backup is the catalogue written at the start of the test; SaveData set it aside before
    // writing the renamed one.
    EXPECT_EQ(Listing(dir.path()), "Sensors.bak Sensors.cfg Sensors.sns");
    TSensorBox box;
    box.ProgramDir = dir.path();
    box.DataFileName = "Sensors.sns";
    box.SetupFileName = "Sensors.cfg";
    TSensorItem a, b;
    a.SetSensorBox(&box);
    b.SetSensorBox(&box);
    box.Load();
    EXPECT_EQ(box.Data()[2].Name, "Токовые");
    EXPECT_EQ(a.Sensor().Name, "Клещи");
    EXPECT_EQ(b.Sensor().Name, "ДД-1");
    // Saved once only.
    box.SaveData();
    // With the file removed, a second save that really wrote would bring it back. It stays away,
    // so a box that has been saved does nothing more.
    std::filesystem::remove(dir / "Sensors.sns");
    box.SaveData();
    EXPECT_FALSE(std::filesystem::exists(dir / "Sensors.sns"));
}

// ---- Saving through backup and temporary file ----

std::string SensorBytes(const TCategorys& data) {
    // Goes through a real file, because SaveSensorFile takes a path. The bytes are in the returned
    // string before the folder is removed.
    TempDir dir;
    SaveSensorFile(data, dir / "x.sns");
    return TempDir::ReadBytes(dir / "x.sns");
}

TEST(CatalogueSaveTest, BackupsFollowTheLoadedVersion) {
    // The version is passed in and not read from the file, which is why the old file can be plain
    // text in these cases.
    struct Case {
        const char* what;
        bool file;             // a catalogue file is there
        std::uint8_t version;  // as loaded
        bool oldBackup;        // a Sensors.bak from before
        const char* listing;
        const char* backup;  // name holding the old file, or ""
    };
    // A version 2 file goes to plain .bak and replaces an older backup there. Version 1 gets its
    // number in the backup name instead. With no file there is nothing to back up.
    const Case cases[] = {
        {"no file: none", false, 0, false, "Sensors.sns", ""},
        {"version 1", true, 1, false, "Sensors.sns Sensors_v0.1.bak", "Sensors_v0.1.bak"},
        {"version 2", true, 2, false, "Sensors.bak Sensors.sns", "Sensors.bak"},
        {"version 2 replaces", true, 2, true, "Sensors.bak Sensors.sns", "Sensors.bak"},
    };
    const std::string newBytes = SensorBytes(test::SensorCatalogue());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.file) TempDir::WriteBytes(dir / "Sensors.sns", "old catalogue");
        if (c.oldBackup) TempDir::WriteBytes(dir / "Sensors.bak", "older backup");
        const TSaveResult r = SaveCatalogueSafely(
            dir / "Sensors.sns", c.version, false,
            [](const std::string& tmp) { return SaveSensorFile(test::SensorCatalogue(), tmp); },
            DefaultSaveFileOps());
        EXPECT_EQ(r, TSaveResult::Saved);
        EXPECT_EQ(Listing(dir.path()), c.listing);
        EXPECT_EQ(TempDir::ReadBytes(dir / "Sensors.sns"), newBytes);
        // An empty name means that no backup is expected. Otherwise the backup must hold the bytes
        // of the replaced file, which also shows that "older backup" is gone in the last case.
        if (*c.backup) {
            EXPECT_EQ(TempDir::ReadBytes(dir / c.backup), "old catalogue");
        }
    }
}

// The version byte is written as two hex digits with a dot between them: 0x23 gives v2.3 and 1
// gives v0.1. Version 2 is the exception and gets plain .bak.
TEST(CatalogueSaveTest, NamesOfBackupsAndFailedTemporaries) {
    EXPECT_EQ(CatalogueBackupName("/p/Sensors.sns", 2), "/p/Sensors.bak");
    EXPECT_EQ(CatalogueBackupName("/p/Sensors.sns", 1), "/p/Sensors_v0.1.bak");
    EXPECT_EQ(CatalogueBackupName("/p/WorkSpace.opt", 0x23), "/p/WorkSpace_v2.3.bak");
    // The dot in the folder name must not be taken for the start of an extension, so .bak is added
    // to the end of the file name.
    EXPECT_EQ(CatalogueBackupName("/p.d/Sensors", 2), "/p.d/Sensors.bak");
    // The name takes day, month and two-digit year, then the time with milliseconds padded to
    // three digits, then the error code. Here 2 ms and error 32 give the ending 002_32.
    EXPECT_EQ(FailedTempName("/p/Sensors.tmp", {2022, 9, 30, 15, 0, 1, 2}, 32),
              "/p/Sensors_30-09-22_15-00-01-002_32.tmp");
}

TEST(CatalogueSaveTest, FailedTemporariesAreSetAsideAndTheNextTryStartsFresh) {
    TempDir dir;
    TempDir::WriteBytes(dir / "Sensors.sns", "old catalogue");
    // Clock, sleep and error code are replaced, so the test does not wait and the names of the
    // failed files are known beforehand.
    TSaveFileOps ops = DefaultSaveFileOps();
    int sleeps = 0, ms = 0;
    ops.Sleep = [&](int) { ++sleeps; };
    // Each call moves on by one millisecond, so the two failed files get different names, 000 and
    // 001. With a fixed time they would share one.
    ops.Now = [&] { return TSaveTime{2022, 9, 30, 15, 0, 1, ms++}; };
    ops.LastError = [] { return 28; };
    int tries = 0;
    auto write = [&](const std::string& tmp) {
        ++tries;
        TempDir::WriteBytes(tmp, "partial");  // a half-written file is left behind
        // Fails twice and succeeds on the third try. All three write the same bytes, so the return
        // value alone decides whether a try counts, and "partial" ends up as the data file.
        return tries == 3;
    };
    EXPECT_EQ(SaveCatalogueSafely(dir / "Sensors.sns", 2, false, write, ops), TSaveResult::Saved);
    // There is one pause after each failed try and none after the successful one.
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(Listing(dir.path()),
              "Sensors.bak Sensors.sns Sensors_30-09-22_15-00-01-000_28.tmp "
              "Sensors_30-09-22_15-00-01-001_28.tmp");
    EXPECT_EQ(TempDir::ReadBytes(dir / "Sensors.sns"), "partial");

    // Ten failures: the data file stays as it was.
    TempDir dir2;
    TempDir::WriteBytes(dir2 / "Sensors.sns", "old catalogue");
    // Both writers count in the same variable, so it has to start again from zero.
    tries = 0;
    // This writer creates no file at all, so the loop must also cope with a failed try that left
    // nothing to set aside.
    auto never = [&](const std::string&) {
        ++tries;
        return false;
    };
    EXPECT_EQ(SaveCatalogueSafely(dir2 / "Sensors.sns", 2, false, never, ops), TSaveResult::Failed);
    EXPECT_EQ(tries, 10);
    EXPECT_EQ(TempDir::ReadBytes(dir2 / "Sensors.sns"), "old catalogue");
}

// An unreadable file gives an empty catalogue with version 0. Saving that must not write over the
// file, which may be all that is left of the user's data.
TEST(CatalogueSaveTest, AnUnreadableCatalogueSurvives) {
    TempDir dir;
    TempDir::WriteBytes(dir / "Sensors.sns", "not a catalogue");
    {
        TSensorBox box;
        box.ProgramDir = dir.path();
        box.DataFileName = "Sensors.sns";
        box.Load();
        EXPECT_TRUE(box.Data().empty());
        EXPECT_EQ(box.FileVersion(), 0);
        // With the catalogue still empty, SaveData writes nothing: no new catalogue and no backup
        // appear.
        box.SaveData();
    }
    EXPECT_EQ(Listing(dir.path()), "Sensors.sns");
    EXPECT_EQ(TempDir::ReadBytes(dir / "Sensors.sns"), "not a catalogue");

    // Once the user builds a catalogue, the unreadable file goes to the backup first.
    TSensorBox box;
    box.ProgramDir = dir.path();
    box.DataFileName = "Sensors.sns";
    box.Load();
    // The data no longer comes from the file, but the version is still 0 from the failed load.
    // That is where the v0.0 in the backup name comes from.
    box.SetData(test::SensorCatalogue());
    box.SaveData();
    EXPECT_EQ(Listing(dir.path()), "Sensors.sns Sensors_v0.0.bak");
    EXPECT_EQ(TempDir::ReadBytes(dir / "Sensors_v0.0.bak"), "not a catalogue");
    EXPECT_EQ(TempDir::ReadBytes(dir / "Sensors.sns"), SensorBytes(test::SensorCatalogue()));
}

TEST(SensorBoxTest, AssignmentIsRetriedTenTimes) {
    TempDir dir;
    TSensorBox box;
    // The folder does not exist, so the assignment file cannot be created and each try fails. No
    // catalogue name is set, which leaves the assignment as the one file to write.
    box.ProgramDir = dir / "missing-folder";
    box.SetupFileName = "Sensors.cfg";
    int sleeps = 0;
    // Counts the pauses instead of waiting, and checks that each would last 10 ms.
    box.FileOps.Sleep = [&](int ms) {
        EXPECT_EQ(ms, 10);
        ++sleeps;
    };
    TSensorItem item;
    item.SetSensorBox(&box);
    box.SaveData();
    EXPECT_EQ(sleeps, 10);
    // Giving up still counts as saved, so the box will not go through the ten tries again on a
    // later save.
    EXPECT_TRUE(box.Saved());
}

// ---- The menu ----

TEST(CatalogueMenuTest, PlacementKeepsClearOfTheScreenEdges) {
    // height and fixed are the two parts of the menu's height, and the placement adds them
    // together to see whether the menu fits.
    struct Case {
        const char* what;
        TPoint anchor;
        int width, height, fixed;
        TPoint at;
        bool above;
    };
    const TSize screen{1024, 768};
    // Below the button, y is anchor + 28 + 1, so 500 gives 529. Then 529 + 209 + 30 is exactly 768
    // and fits, while 210 is one too many, and the menu goes above at 500 - 1. At the right edge x
    // is 1024 - 118 - 4 = 902. A width of 1100 would make that negative, so x stops at 0.
    const Case cases[] = {
        {"room below", {100, 100}, 118, 200, 30, {100, 129}, false},
        {"right edge", {950, 100}, 118, 200, 30, {902, 129}, false},
        {"wider than the screen", {10, 100}, 1100, 200, 30, {0, 129}, false},
        {"bottom edge: above", {100, 600}, 118, 120, 30, {100, 599}, true},
        {"just fits below", {100, 500}, 118, 209, 30, {100, 529}, false},
        {"one pixel short", {100, 500}, 118, 210, 30, {100, 499}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMenuPlacement p =
            PlaceCatalogueMenu(c.anchor, 28, {c.width, c.height, c.fixed}, screen);
        EXPECT_EQ(p.At, c.at);
        EXPECT_EQ(p.Above, c.above);
    }
}

TEST(SensorBoxMenuTest, HiddenCategoriesAndSensorsAreLeftOut) {
    TSensorBox box;
    box.Name = "sb";
    box.Load();
    box.SetData(test::SensorCatalogue());
    TSensorItem item;
    item.resize(150, 28);
    item.SetSensorBox(&box);
    // Builds and measures the menu without showing it, and clears the dirty mark on the way.
    box.PrepareDropDown(&item, {1024, 768});
    EXPECT_FALSE(box.MenuDirty());
    TMenuItem& root = box.Menu().Items();
    // Three categories, the separator and the setup entry. The hidden category keeps its item, so
    // index 2 is still the third category of the catalogue.
    ASSERT_EQ(root.Count(), 5);
    EXPECT_EQ(root.Items(0)->Name, "misbCategory0");
    EXPECT_TRUE(root.Items(0)->Visible());
    EXPECT_FALSE(root.Items(1)->Visible());
    EXPECT_TRUE(root.Items(2)->Visible());
    EXPECT_EQ(root.Items(0)->Items(1)->Name, "misbSensor0_1");
    EXPECT_TRUE(root.Items(0)->Items(0)->Visible());
    EXPECT_FALSE(root.Items(0)->Items(1)->Visible());
    EXPECT_TRUE(root.Items(3)->IsLine());
    EXPECT_TRUE(root.Items(3)->Visible());
    EXPECT_EQ(root.Items(4)->Caption(), "&Настройка…");
    EXPECT_EQ(root.Items(4)->Hint, "Открыть окно настройки параметров датчиков");
    EXPECT_FALSE(root.Items(4)->Bitmap().Empty());
    // Two visible rows of 24 + 4, the separator of 4, a frame of 3 twice.
    const TMenuEstimate e = box.LastEstimate();
    // The width is the frame of 6, the button's 150 and another 12. The 12 is there while a
    // category is visible; further down, without one, the sum is 156.
    EXPECT_EQ(e.Width, 6 + 150 + 12);
    // The setup entry is not part of this height, which comes to 6 + 56 + 4 = 66.
    EXPECT_EQ(e.Height, 6 + 2 * 28 + 4);
    EXPECT_GT(e.FixedHeight, 0);

    // No visible category: the separator goes too.
    TCategorys data = test::SensorCatalogue();
    for (auto& c : data) c.Visible = 0;
    box.SetData(data);
    box.PrepareDropDown(&item, {1024, 768});
    EXPECT_FALSE(box.Menu().Items().Items(3)->Visible());
    EXPECT_EQ(box.LastEstimate().Width, 6 + 150);
    // Neither rows nor separator are left, so just the frame remains.
    EXPECT_EQ(box.LastEstimate().Height, 6);
}

TEST(SensorBoxMenuTest, TheArrowOpensTheMenuAndAChoiceSetsTheButton) {
    TSensorBox box;
    box.Load();
    box.SetData(test::SensorCatalogue());
    QWidget form;
    form.resize(200, 80);
    // The form owns this button and deletes it. The form is declared after the box, so the button
    // is gone before the box it is linked to.
    auto* item = new TSensorItem(&form);
    item->setGeometry(10, 10, 150, 28);
    item->SetSensorBox(&box);
    TSensorItem* setupFor = nullptr;
    box.OnOpenSetup = [&](TSensorBox&, TSensorItem* i) { setupFor = i; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The button is 150 by 28, so the click lands 5 pixels in from its right and bottom edges,
    // where the arrow is.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(145, 23));
    // The menu belongs to the box, not to the button, so the box has to remember which button
    // opened it to know where a choice goes.
    EXPECT_EQ(box.OpenedFor(), item);
    ASSERT_TRUE(box.Menu().PoppedUp());
    QWidget* popup = box.Menu().PopupWidget();
    ASSERT_NE(popup, nullptr);
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    popup->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/sensor-box-menu.png");
    box.Menu().ClosePopup();

    // The popup is closed by now, yet the choice still reaches the button that opened it. Item 2
    // is the third category and its first entry is the sensor with kIdC.
    box.Menu().Items().Items(2)->Items(0)->Click();
    EXPECT_EQ(item->ID(), kIdC);
    EXPECT_EQ(item->Caption(), "Клещи");
    // The setup entry hands over the same button, so the setup can start from the one the user
    // came from.
    box.Menu().Items().Items(4)->Click();
    EXPECT_EQ(setupFor, item);
}

}  // namespace
}  // namespace vx
