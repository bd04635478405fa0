// The car-list window driven as a user would: mouse clicks and keys on the offscreen
// platform; a picture of it goes to the build's test-output folder.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

#include "app/CarList.h"
#include "app/SelectCarForm.h"
#include "tests/platform/TempDir.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// Seeds a car-list unit with two cars, opens its window and drives the window through its child
// widgets, found by object name. Edits go into copies the window makes when it is shown, so the
// tests compare the widgets with the unit's list, current car and default index before and after
// OK or Cancel. The notification codes recorded in the fixture tell whether the choice was
// announced.
class SelectCarForm : public ::testing::Test {
protected:
    SelectCarForm() : cars(config, options, units) {
        config.ProgramFolder = folder.path() + "/";
        units.SetReceiver(TNotifyUnit::Osc, [this](std::uint8_t code) { codes.push_back(code); });
        TCarPrm a = EmptyCar();
        a.Name = "Москвич 412";
        a.RpmIdle = 3000;  // beyond the edit's range
        a.ToothSkip = 2;
        TCarPrm b = EmptyCar();
        b.Name = "Coupe Two";
        b.IgnitionType = itDis;
        b.CylinderOrder = "1-3-4-2";
        b.SparkPolar = "+-+-";
        cars.CarList = {a, b};
        cars.DefaultCarIndex = 1;
        cars.CurrentCar = b;
        // The list, default index and current car are filled in first because the window takes its
        // rows from them when shown; with index 1 as default and b as current, it opens on row 1.
        cars.CreateSelectCarForm();
        form = cars.Form();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    template <class T>
    T* Find(const char* name) const {
        // ASSERT_NE cannot be used in a function that returns a value, so a wrong name is reported
        // here and the null pointer still goes back to the caller.
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Reads the inner line edit because an unset value shows as empty text, which a number could
    // not express.
    QString Text(const char* spin) const {
        return Find<TSpinEdit>(spin)->findChild<QLineEdit*>()->text();
    }
    void ClickRow(int row) {
        auto* list = Find<QListWidget>("lbList");
        // Item rectangles are in viewport coordinates, so the click must go to the viewport and
        // not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    std::string Signs() const {
        std::string s;
        for (int i = 1; i <= 12; ++i) {
            auto* l = Find<QLabel>(QString("lbSparkPolarity%1").arg(i).toUtf8().constData());
            // isHidden() looks at the label's own state, so the result does not depend on whether
            // its parents are on screen.
            if (!l->isHidden()) s += l->text().toStdString();
        }
        return s;
    }

    // The order of these members matters: cars is built from config, options and units, so they
    // must be declared before it.
    test::TempDir folder;
    TMainConfig config;
    TMainOptions options;
    TUnitTable units;
    TCarListUnit cars;
    TfmSelectCar* form = nullptr;
    std::vector<std::uint8_t> codes;
};

TEST_F(SelectCarForm, EditsACopyWithMouseAndKeysAndHandsItOverOnOk) {
    // The current car is selected, the default car drawn bold, its polarity under the order.
    auto* list = Find<QListWidget>("lbList");
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->data(Qt::UserRole + 1).toBool());
    EXPECT_EQ(Find<QComboBox>("cbIgnitionType")->currentText(), "DIS");
    EXPECT_EQ(Signs(), "+-+-");

    ClickRow(0);
    EXPECT_EQ(Find<QLineEdit>("edCar")->text(), "Москвич 412");
    EXPECT_EQ(Text("seRpmIdle"), "1500");  // pulled into range
    EXPECT_EQ(Text("seSparkAngle"), "");   // NaN
    EXPECT_EQ(Text("seToothCount"), "");   // -1
    EXPECT_EQ(Text("seToothSkip"), "2");
    EXPECT_EQ(Find<QCheckBox>("cbVvt")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Signs(), "");

    // Letters cannot be typed into the firing order; an invalid order turns the frame red.
    auto* order = Find<TFramedComboBox>("cbCylinderOrder");
    QTest::mouseClick(order->lineEdit(), Qt::LeftButton);
    // The x is refused, so 1-3-3 remains, and the repeated 3 makes the order invalid.
    QTest::keyClicks(order->lineEdit(), "1-3x-3");
    EXPECT_EQ(order->currentText(), "1-3-3");
    EXPECT_EQ(order->FrameColor(), clRed);
    order->lineEdit()->selectAll();
    // The first key replaces the selected text; without selectAll() the new order would be added
    // to the old one.
    QTest::keyClicks(order->lineEdit(), "1-3-4-2");
    EXPECT_EQ(order->FrameColor(), clBtnShadow);
    EXPECT_EQ(Signs(), "");  // not DIS yet

    auto* ignition = Find<QComboBox>("cbIgnitionType");
    ignition->setFocus();
    QTest::keyClick(ignition, Qt::Key_Down);
    QTest::keyClick(ignition, Qt::Key_Down);
    EXPECT_EQ(ignition->currentText(), "DIS");
    EXPECT_EQ(Signs(), "--++");  // the copy's polarity
    auto* second = Find<QLabel>("lbSparkPolarity2");
    // Clicking a sign flips only that cylinder: the second of --++ turns to plus, giving -+++.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(Signs(), "-+++");
    // The signs stand one after the other under the numbers.
    EXPECT_EQ(Find<QLabel>("lbSparkPolarity1")->geometry().right() + 1, second->geometry().left());

    auto* name = Find<QLineEdit>("edCar");
    name->selectAll();
    QTest::keyClicks(name, "Hatch 968");
    EXPECT_EQ(list->item(0)->text(), "Hatch 968");
    QTest::mouseClick(Find<QPushButton>("btDef"), Qt::LeftButton);
    EXPECT_TRUE(list->item(0)->data(Qt::UserRole + 1).toBool());
    EXPECT_FALSE(list->item(1)->data(Qt::UserRole + 1).toBool());

    // Nothing reaches the unit before OK.
    EXPECT_EQ(cars.CarList[0].Name, "Москвич 412");
    // The picture is taken before OK, which hides the window.
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmSelectCar.png"));

    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(codes, std::vector<std::uint8_t>{ncode::CarChosen});
    const TCarPrm& current = cars.CurrentCar;
    EXPECT_EQ(current.Name, "Hatch 968");
    // The seeded 3000 is stored as the 1500 the edit showed, although the test never typed in that
    // field.
    EXPECT_EQ(current.RpmIdle, 1500);
    EXPECT_EQ(current.IgnitionType, itDis);
    EXPECT_EQ(current.CylinderOrder, "1-3-4-2");
    EXPECT_EQ(current.SparkPolar, "-+++");
    // NaN is not equal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(current.SparkAngle));
    EXPECT_EQ(current.ToothCount, -1);
    EXPECT_TRUE(SameCar(cars.CarList[0], current));
    EXPECT_EQ(cars.DefaultCarIndex, 0);
    EXPECT_TRUE(cars.CarListChanged);
}

TEST_F(SelectCarForm, CancelDropsTheEditsAndDeleteAsksFirst) {
    int asked = 0;
    bool answer = false;
    // Answers in place of a question box; answer is captured by reference, so changing it below
    // changes the next reply.
    form->ConfirmDelete = [&](const QString& name) {
        ++asked;
        EXPECT_EQ(name, "Coupe Two");
        return answer;
    };
    auto* del = Find<QPushButton>("btDel");
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(Find<QListWidget>("lbList")->count(), 2);
    answer = true;
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    auto* list = Find<QListWidget>("lbList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);  // the last one left
    QTest::mouseClick(Find<QPushButton>("btCancel"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // The confirmed deletion removed only the window's copy, so after Cancel the unit still has
    // both cars.
    EXPECT_EQ(cars.CarList.size(), 2u);
    EXPECT_TRUE(codes.empty());

    // Shown again: fresh copies; with the list emptied OK keeps the current car.
    cars.CarList.clear();
    form->show();
    EXPECT_EQ(Find<QListWidget>("lbList")->count(), 0);
    EXPECT_FALSE(Find<QLineEdit>("edCar")->isEnabled());
    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    EXPECT_EQ(cars.CurrentCar.Name, "Coupe Two");
    EXPECT_TRUE(codes.empty());
    // The index was still 1 after Cancel; OK with no rows sets it to -1 but announces nothing.
    EXPECT_EQ(cars.DefaultCarIndex, -1);
}

}  // namespace
}  // namespace vx
