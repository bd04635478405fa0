// The sensor catalogue editor on the offscreen screen, driven by real mouse and keys.
#include "catalogue/widgets/SensorSetupDialog.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "SetupFixtures.h"
#include "catalogue/CatalogueFiles.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// Saves what the widget shows as a PNG in the output folder. No test compares the image, but a
// failed save does fail the test. The check is an EXPECT, so the steps after the shot still run.
void Shot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name + ".png"));
}

// Takes the place of message boxes and file dialogs, which would otherwise wait for a user. It
// answers from its fields and records what was asked. The callbacks hold a pointer to this object,
// so it must stay at its address for as long as a dialog may call them.
struct Messages {
    std::vector<std::pair<std::string, std::string>> Errors;
    std::vector<std::string> Questions;
    std::string FileToOpen;
    std::string FileToSave;
    bool Answer = true;

    // The callbacks read the fields when they are called, not when they are made, so a test may
    // change Answer or a file name between two clicks. An empty file name plays the user
    // cancelling the file dialog: the callback then returns false.
    TSetupPrompts Prompts() {
        TSetupPrompts p;
        p.Confirm = [this](const std::string& caption, const std::string&) {
            Questions.push_back(caption);
            return Answer;
        };
        p.Error = [this](const std::string& caption, const std::string& text) {
            Errors.emplace_back(caption, text);
        };
        p.OpenFile = [this](TSetupFileRequest& r) {
            r.FileName = FileToOpen;
            return !FileToOpen.empty();
        };
        p.SaveFile = [this](TSetupFileRequest& r) {
            r.FileName = FileToSave;
            return !FileToSave.empty();
        };
        return p;
    }
};

class SensorSetupDialogTest : public ::testing::Test {
protected:
    // The box gets three categories with four sensors each, named by their zero-based positions:
    // "Датчик 1.2" is the third sensor of the second category. Start() is left to the tests, so
    // that they can still change the host or set an item before the dialog takes the data.
    void SetUp() override {
        host.Data = MakeSetupCatalogue(3, 4);
        host.Dir = dir.path() + "/";
        dlg.SetPrompts(messages.Prompts());
        dlg.SetSensorBox(&host);
    }
    // Finds a child by its object name and its type, so renaming a widget in the dialog breaks the
    // tests at run time and not when they are built. A missing child is reported here by name, but
    // null is still returned and the caller will dereference it. ASSERT_NE cannot be used, as it
    // needs a function returning void.
    template <class T = QWidget>
    T* Child(const char* name) {
        T* w = dlg.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TSetupList* Sensors() { return Child<TSetupList>("lbSensor"); }
    TSetupList* Categories() { return Child<TSetupList>("lbCategory"); }
    // The point is in viewport coordinates, so the mouse event has to be sent to list->viewport()
    // and not to the list itself.
    QPoint RowCenter(TSetupList* list, int row) {
        return list->visualItemRect(list->item(row)).center();
    }

    // The order matters: members are destroyed from last to first, so the dialog goes while the
    // host and the prompts it refers to still exist.
    test::TempDir dir;
    TFakeSensorHost host;
    Messages messages;
    TSensorBoxSetupDialog dlg;
};

// A list row: the selection colour, the picture in the square at the left without its
// bottom-left colour, and grey text for an entry that is not shown.
TEST(SetupListRow, PictureSeeThroughAndHiddenText) {
    // The fill is magenta in either byte order, but 0x0000C0 is red 192 because red is the low
    // byte. That is why qRgb(192, 0, 0) is expected below.
    TPicture picture(16, 16, 0xFF00FF);  // 0x00BBGGRR
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) picture.SetPixel(x, y, 0x0000C0);
    struct Case {
        bool Selected;
        bool Visible;
        QRgb Back;
    };
    for (const Case c :
         {Case{true, true, qRgb(176, 210, 249)}, Case{false, false, qRgb(255, 255, 255)}}) {
        // Black is a colour the row must paint over entirely. Any part left unpainted would fail
        // the background check, or count as dark text in the hidden case.
        QImage image(200, 28, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The inner scope ends the painter, so drawing is complete before the pixels are read.
            QPainter p(&image);
            DrawSetupListEntry(p, image.rect(), {"Датчик", c.Visible, &picture}, c.Selected, 200,
                               QFont("Tahoma", 8));
        }
        EXPECT_EQ(image.pixel(1, 1), c.Back);
        // The square is 24 wide and the picture 16, so it starts at 2 + (24 - 16) / 2 = 6. Image
        // pixel (14,14) is therefore picture pixel (8,8), inside the red block of 4 to 11, and
        // (7,7) is picture pixel (1,1), which has the see-through colour.
        EXPECT_EQ(image.pixel(14, 14), qRgb(192, 0, 0));  // picture centred in (2,2)-(26,26)
        EXPECT_EQ(image.pixel(7, 7), c.Back);             // its see-through colour left out
        // The scan starts at x = 28, to the right of the picture square, so only the text can
        // answer. Grey must match exactly, while dark is a range, since smoothed glyph edges need
        // not be pure black.
        bool grey = false, dark = false;
        for (int y = 2; y < 26; ++y)
            for (int x = 28; x < 200; ++x) {
                const QRgb px = image.pixel(x, y);
                grey |= px == qRgb(128, 128, 128);
                dark |= qRed(px) < 64 && qGreen(px) < 64 && qBlue(px) < 64;
            }
        EXPECT_EQ(grey, !c.Visible);
        EXPECT_EQ(dark, c.Visible);
    }
}

TEST_F(SensorSetupDialogTest, WithoutBoxNothingShows) {
    // A dialog of its own is needed, as SetUp() has already given dlg a box. exec() has to return
    // at once: nothing here would close a modal dialog, so entering its loop would hang the test.
    TSensorBoxSetupDialog bare;
    EXPECT_FALSE(bare.Start());
    EXPECT_FALSE(bare.isVisible());
    EXPECT_EQ(bare.exec(), QDialog::Rejected);
}

TEST_F(SensorSetupDialogTest, OpensOnTheItemsSensorWithItsWidth) {
    TFakeSensorItem item;
    // The item points to its sensor by ID only; the dialog has to find category 1, row 2 from it.
    item.ID = host.Data[1].Sensors[2].ID;
    item.Width = 120;
    dlg.SetSensorItem(&item);
    ASSERT_TRUE(dlg.Start());
    EXPECT_EQ(Categories()->currentRow(), 1);
    EXPECT_EQ(Sensors()->currentRow(), 2);
    EXPECT_EQ(Child<QLineEdit>("edSensorName")->text(), "Датчик 1.2");
    EXPECT_EQ(dlg.TextWidth(), 120);
    EXPECT_FALSE(Child<QCheckBox>("cbSensorPowering")->isVisible());
    Shot(dlg, "sensor-setup-item");
}

TEST_F(SensorSetupDialogTest, EmptyCatalogueDisablesUntilACategoryIsAdded) {
    // This works only before Start(), which is where the dialog takes the catalogue from the host.
    host.Data.clear();
    ASSERT_TRUE(dlg.Start());
    for (const char* name : {"btCategoryDel", "btSensorAdd", "btSensorDel"})
        EXPECT_FALSE(Child(name)->isEnabled()) << name;
    EXPECT_FALSE(Child("btSave")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>("edSensorName")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>("edCategoryName")->isEnabled());
    QTest::mouseClick(Child<QToolButton>("btCategoryAdd"), Qt::LeftButton);
    EXPECT_TRUE(Child("btCategoryDel")->isEnabled());
    EXPECT_TRUE(Child("btSensorAdd")->isEnabled());
    EXPECT_TRUE(Child("btSave")->isEnabled());
    // The new category is still empty, so there is a place to add a sensor but none to delete.
    EXPECT_FALSE(Child("btSensorDel")->isEnabled());
    QTest::mouseClick(Child<QToolButton>("btSensorAdd"), Qt::LeftButton);
    EXPECT_TRUE(Child("btSensorDel")->isEnabled());
    // A new sensor starts with a filled-in range, not with blank edits.
    EXPECT_EQ(Child<QLineEdit>("edSensorMinIn")->text(), "-1000");
}

TEST_F(SensorSetupDialogTest, TypedNumbersAreCheckedAndFiltered) {
    ASSERT_TRUE(dlg.Start());
    // Without a calling item the dialog opens on the category page, so the row is clicked to bring
    // up the sensor's edits.
    QTest::mouseClick(Sensors()->viewport(), Qt::LeftButton, {}, RowCenter(Sensors(), 1));
    auto* minIn = Child<QLineEdit>("edSensorMinIn");
    auto* maxIn = Child<QLineEdit>("edSensorMaxIn");
    // With all text selected the typed key replaces the old number; otherwise the 5 would be added
    // to it.
    minIn->selectAll();
    QTest::keyClicks(minIn, "5");
    maxIn->selectAll();
    QTest::keyClicks(maxIn, "x5");  // the letter is refused
    EXPECT_EQ(maxIn->text(), "5");
    // The minimum was stored as 5 while the maximum was still 1000. Typing 5 as the maximum then
    // makes the pair equal, which marks both edits, although only the second one was changed.
    EXPECT_EQ(minIn->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(maxIn->palette().color(QPalette::Base), QColor(255, 0, 0));
    Shot(dlg, "sensor-setup-red-pair");
    // Red edits do not block OK. The host gets the last accepted values, so the maximum is still
    // 1000 and not the 5 shown in the edit.
    QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    EXPECT_EQ(host.SetDataCalls, 1);
    EXPECT_EQ(host.Data[0].Sensors[1].MinIn, 5);
    EXPECT_EQ(host.Data[0].Sensors[1].MaxIn, 1000);
}

TEST_F(SensorSetupDialogTest, UnitLabelsAndOutputSideFollowThePage) {
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Sensors()->viewport(), Qt::LeftButton, {}, RowCenter(Sensors(), 0));
    auto* unit = Child<QLineEdit>("edSensorDimension");
    // Combo item 5 is the prefix stored as 3, shown as "К"; with the unit "Па" the labels must
    // read "КПа".
    Child<QComboBox>("cbSensorPrefix")->setCurrentIndex(5);
    unit->setText("Па");  // the key simulation knows no Cyrillic letters
    // The label is searched for by its text among all labels of the dialog, so the test does not
    // depend on its object name.
    const auto labels = dlg.findChildren<QLabel*>();
    const bool shown =
        std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "КПа"; });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Child("edSensorMaxOut")->isVisible());  // limiting
    // A click goes to the widget's centre by default, which on a wide radio button can lie outside
    // the part that reacts. The point (5, 5) is near the indicator.
    QTest::mouseClick(Child("rbSensorLinear"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Child("edSensorMaxOut")->isVisible());
    QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    EXPECT_EQ(host.Data[0].Sensors[0].Prefix, 3);
    EXPECT_EQ(host.Data[0].Sensors[0].Unit, "Па");
    EXPECT_EQ(host.Data[0].Sensors[0].Conversion, 1);
}

TEST_F(SensorSetupDialogTest, CtrlImportThenCancelLeavesTheBox) {
    const std::string file = dir / "Other.sns";
    ASSERT_TRUE(SaveSensorFile(MakeSetupCatalogue(1, 1), file));
    messages.FileToOpen = file;
    // A copy, because the host's own data is what must prove unchanged at the end.
    const TCategorys before = host.Data;
    ASSERT_TRUE(dlg.Start());
    // Ctrl takes the whole file in place of the working copy, with no question asked. The three
    // categories become one, but only in the dialog.
    QTest::mouseClick(Child<QPushButton>("btLoad"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(messages.Questions.empty());
    EXPECT_EQ(dlg.Model().Working().size(), 1u);
    EXPECT_EQ(Categories()->count(), 1);
    Shot(dlg, "sensor-setup-imported");
    QTest::mouseClick(Child<QPushButton>("btCancel"), Qt::LeftButton);
    // Cancel must not call the host at all; handing back equal data would be a failure too.
    EXPECT_EQ(host.SetDataCalls, 0);
    EXPECT_EQ(host.Data, before);
}

TEST_F(SensorSetupDialogTest, ImportWithoutCtrlMergesTheChosenSensors) {
    const std::string file = dir / "Other.sns";
    TCategorys other = MakeSetupCatalogue(1, 2);
    // The sensors get IDs of their own so they count as new ones, while the category stays as the
    // builder made it and can be matched with the box's first category.
    other[0].Sensors[0].ID = "ABCDEF00000000000000000000000001";
    other[0].Sensors[1].ID = "ABCDEF00000000000000000000000002";
    other[0].Sensors[1].Name = "Новый";
    ASSERT_TRUE(SaveSensorFile(other, file));
    messages.FileToOpen = file;
    std::string caption;
    dlg.SetSelectHook([&](const std::string& c, const TCategorys&, int, TSensorCheck& checks) {
        caption = c;
        // The outer list is by category and the inner one by sensor, so this takes the second
        // sensor and leaves the first.
        checks = {{false, true}};
        return true;
    });
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Child<QPushButton>("btLoad"), Qt::LeftButton);
    EXPECT_EQ(caption, "Импорт");
    QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    // No category was added: the chosen sensor joined the first one, behind its four, which makes
    // five.
    ASSERT_EQ(host.Data.size(), 3u);
    EXPECT_EQ(host.Data[0].Sensors.size(), 5u);
    EXPECT_EQ(host.Data[0].Sensors.back().ID, other[0].Sensors[1].ID);
}

TEST_F(SensorSetupDialogTest, UnreadableImportAndFailedExportLeaveTheCopy) {
    const std::string bad = dir / "Bad.sns";
    test::TempDir::WriteBytes(bad, "not a catalogue");
    messages.FileToOpen = bad;
    // The folder is never created, so opening the file for writing has to fail.
    messages.FileToSave = dir / "missing-folder/out.sns";
    ASSERT_TRUE(dlg.Start());
    // Ctrl skips the choice of sensors in both directions, so each click goes straight to the file
    // and the errors arrive in click order, reading first.
    QTest::mouseClick(Child<QPushButton>("btLoad"), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(Child<QPushButton>("btSave"), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(messages.Errors.size(), 2u);
    EXPECT_EQ(messages.Errors[0].first, "Ошибка чтения");
    EXPECT_NE(messages.Errors[0].second.find("\"" + bad + "\""), std::string::npos);
    EXPECT_EQ(messages.Errors[1].first, "Ошибка записи");
    // A failed read must not leave the copy empty or half filled.
    EXPECT_EQ(dlg.Model().Working(), host.Data);
}

TEST_F(SensorSetupDialogTest, ExportWritesTheWholeCopyOrTheSelection) {
    messages.FileToSave = dir / "All.sns";
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Child<QPushButton>("btSave"), Qt::LeftButton, Qt::ControlModifier);
    TCategorys back;
    std::uint8_t version = 0;
    ASSERT_TRUE(LoadSensorFile(back, messages.FileToSave, version));
    // Equality over the whole catalogue means that the file format loses none of the compared
    // fields.
    EXPECT_EQ(back, host.Data);

    messages.FileToSave = dir / "Some.sns";
    dlg.SetSelectHook([](const std::string&, const TCategorys& d, int, TSensorCheck& checks) {
        // The check list has to have the catalogue's shape before one sensor can be ticked by
        // index: here category 2, row 3.
        checks = MakeSensorCheck(d, false);
        checks[2][3] = true;
        return true;
    });
    QTest::mouseClick(Child<QPushButton>("btSave"), Qt::LeftButton);
    ASSERT_TRUE(LoadSensorFile(back, messages.FileToSave, version));
    // Categories without a ticked sensor are left out of the file. The variable still held three
    // categories from the first load, so this also shows that loading replaces its contents.
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].Sensors.size(), 1u);
    EXPECT_EQ(back[0].Sensors[0].ID, host.Data[2].Sensors[3].ID);
}

TEST_F(SensorSetupDialogTest, RestoreWithoutTheFactoryFileChangesNothing) {
    // The name has to be set before Start(); without one the button stays disabled, as the next
    // test checks.
    host.Restore = "Sensors.def";
    ASSERT_TRUE(dlg.Start());
    EXPECT_TRUE(Child("btRestore")->isEnabled());
    // The confirmation comes first and is answered yes by default. Only then is the file looked
    // for, so one click gives both a question and an error.
    QTest::mouseClick(Child<QPushButton>("btRestore"), Qt::LeftButton);
    ASSERT_EQ(messages.Questions.size(), 1u);
    EXPECT_EQ(messages.Questions[0], "Подтверждение восстановления");
    ASSERT_EQ(messages.Errors.size(), 1u);
    EXPECT_EQ(messages.Errors[0].first, "Ошибка восстановления");
    EXPECT_NE(messages.Errors[0].second.find("Не найден файл"), std::string::npos);
    EXPECT_EQ(dlg.Model().Working(), host.Data);

    // With the file in place the copy is replaced; only OK hands it over.
    ASSERT_TRUE(SaveSensorFile(MakeSetupCatalogue(1, 2), dir / "Sensors.def"));
    QTest::mouseClick(Child<QPushButton>("btRestore"), Qt::LeftButton);
    EXPECT_EQ(dlg.Model().Working().size(), 1u);
    EXPECT_EQ(host.Data.size(), 3u);
    QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    EXPECT_EQ(host.Data.size(), 1u);
}

TEST_F(SensorSetupDialogTest, RestoreIsOffWithoutAFactoryFileName) {
    ASSERT_TRUE(dlg.Start());
    EXPECT_FALSE(Child("btRestore")->isEnabled());
}

TEST_F(SensorSetupDialogTest, DeleteAsksAndNoKeepsTheSensor) {
    ASSERT_TRUE(dlg.Start());
    // The last row is chosen so that no sensor follows it: after the deletion the selection has to
    // step back from 3 to 2.
    QTest::mouseClick(Sensors()->viewport(), Qt::LeftButton, {}, RowCenter(Sensors(), 3));
    messages.Answer = false;
    QTest::mouseClick(Child<QToolButton>("btSensorDel"), Qt::LeftButton);
    EXPECT_EQ(Sensors()->count(), 4);
    messages.Answer = true;
    QTest::mouseClick(Child<QToolButton>("btSensorDel"), Qt::LeftButton);
    EXPECT_EQ(Sensors()->count(), 3);
    EXPECT_EQ(Sensors()->currentRow(), 2);
    EXPECT_EQ(messages.Questions, (std::vector<std::string>{"Подтверждение удаления датчика",
                                                            "Подтверждение удаления датчика"}));
}

TEST_F(SensorSetupDialogTest, CategoryComboMovesTheSensor) {
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Sensors()->viewport(), Qt::LeftButton, {}, RowCenter(Sensors(), 0));
    // Changing the index in code has to act like a user's choice. The sensor goes to the end of
    // category 2, row 4 of now five, and both selections follow it, so the name edit still shows
    // the same sensor.
    Child<QComboBox>("cbSensorCategory")->setCurrentIndex(2);
    EXPECT_EQ(Categories()->currentRow(), 2);
    EXPECT_EQ(Sensors()->count(), 5);
    EXPECT_EQ(Sensors()->currentRow(), 4);
    EXPECT_EQ(Child<QLineEdit>("edSensorName")->text(), "Датчик 0.0");
}

TEST_F(SensorSetupDialogTest, PictureOpenedIntoTheSensorAndSavedFromThePreview) {
    TPicture pic(20, 10, 0xFFFFFF);
    for (int x = 2; x < 18; ++x) pic.SetPixel(x, 5, 0x0000FF);
    const std::string file = dir / "p.bmp";
    ASSERT_TRUE(SavePictureFile(file, pic));
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(Sensors()->viewport(), Qt::LeftButton, {}, RowCenter(Sensors(), 2));
    messages.FileToOpen = file;
    QTest::mouseClick(Child<QPushButton>("btSensorImage"), Qt::LeftButton);
    // This reference is used again after the next click. It stays valid only because nothing in
    // between adds, removes or replaces sensors in the working copy.
    const TSensorData& s = dlg.Model().Working()[0].Sensors[2];
    ASSERT_TRUE(s.Picture);
    EXPECT_EQ(*s.Picture, pic);
    // A file that cannot be read is ignored without a message.
    messages.FileToOpen = dir / "none.bmp";
    QTest::mouseClick(Child<QPushButton>("btSensorImage"), Qt::LeftButton);
    EXPECT_EQ(*s.Picture, pic);
    EXPECT_TRUE(messages.Errors.empty());
    Shot(dlg, "sensor-setup-picture");
    messages.FileToSave = dir / "out.bmp";
    // A double click on the preview saves the picture. The comparison is exact, so both the file
    // format and the stored copy must keep each pixel.
    QTest::mouseDClick(Child("imSensorImage"), Qt::LeftButton);
    const auto saved = LoadPictureFile(messages.FileToSave);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, pic);
}

// A drag within the sensor list reorders; a drag onto a category moves the sensor there.
TEST_F(SensorSetupDialogTest, DragAndDropWithFocusFeedback) {
    ASSERT_TRUE(dlg.Start());
    TSetupList* sensors = Sensors();
    TSetupList* cats = Categories();
    // The press selects row 0, and that entry is the one being dragged. The button stays down
    // through the moves until the release below.
    QTest::mousePress(sensors->viewport(), Qt::LeftButton, {}, RowCenter(sensors, 0));
    QTest::mouseMove(sensors->viewport(), RowCenter(sensors, 0) + QPoint(0, 8));
    QTest::mouseMove(sensors->viewport(), RowCenter(sensors, 2));
    // The feedback rectangle is the whole row under the mouse, in the list's viewport coordinates.
    EXPECT_EQ(sensors->Feedback(), sensors->visualItemRect(sensors->item(2)));
    Shot(dlg, "sensor-setup-drag-sensor");
    // Over the selected entry nothing is accepted and no rectangle shows.
    QTest::mouseMove(sensors->viewport(), RowCenter(sensors, 0));
    EXPECT_TRUE(sensors->Feedback().isEmpty());
    QTest::mouseMove(sensors->viewport(), RowCenter(sensors, 2));
    QTest::mouseRelease(sensors->viewport(), Qt::LeftButton, {}, RowCenter(sensors, 2));
    EXPECT_TRUE(sensors->Feedback().isEmpty());
    EXPECT_EQ(sensors->currentRow(), 2);
    const TSensors& s = dlg.Model().Working()[0].Sensors;
    // Taking row 0 out and putting it in at row 2 turns 0.0, 0.1, 0.2 into 0.1, 0.2, 0.0. The
    // selection goes with the dragged sensor.
    EXPECT_EQ(s[0].Name, "Датчик 0.1");
    EXPECT_EQ(s[2].Name, "Датчик 0.0");

    QTest::mousePress(sensors->viewport(), Qt::LeftButton, {}, RowCenter(sensors, 3));
    QTest::mouseMove(sensors->viewport(), RowCenter(sensors, 3) + QPoint(0, -8));
    const QPoint overCat =
        cats->viewport()->mapFromGlobal(cats->viewport()->mapToGlobal(RowCenter(cats, 1)));
    // The press was in the sensor list, but the move and the release go to the category list. The
    // drag's source must therefore be known to both lists, and the rectangle appears in the one
    // under the mouse.
    QTest::mouseMove(cats->viewport(), overCat);
    EXPECT_EQ(cats->Feedback(), cats->visualItemRect(cats->item(1)));
    Shot(dlg, "sensor-setup-drag-to-category");
    QTest::mouseRelease(cats->viewport(), Qt::LeftButton, {}, overCat);
    EXPECT_TRUE(cats->Feedback().isEmpty());
    EXPECT_EQ(dlg.Model().Working()[0].Sensors.size(), 3u);
    EXPECT_EQ(dlg.Model().Working()[1].Sensors.back().Name, "Датчик 0.3");
    // The view stays on the source category. Row 3 no longer exists there, so the selection falls
    // back to the last row, 2.
    EXPECT_EQ(sensors->currentRow(), 2);

    // Categories reorder the same way.
    QTest::mousePress(cats->viewport(), Qt::LeftButton, {}, RowCenter(cats, 0));
    QTest::mouseMove(cats->viewport(), RowCenter(cats, 2));
    QTest::mouseRelease(cats->viewport(), Qt::LeftButton, {}, RowCenter(cats, 2));
    // Category 0 goes from row 0 to row 2, so the order becomes 1, 2, 0.
    EXPECT_EQ(dlg.Model().Working()[2].Name, "Категория 0");
    EXPECT_EQ(cats->currentRow(), 2);
}

}  // namespace
}  // namespace vx
