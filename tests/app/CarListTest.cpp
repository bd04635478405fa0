/*
 * Covers the car list from file to menu to dialog. The list unit loads and saves an ini file with
 * one section per car, makes a car current and announces that with a broadcast, and builds the
 * popup menu from which a car or a bare firing order is picked. The dialog's model edits its own
 * copy of the list, and two conversion functions pass a car to the edit fields and back. The file
 * tests run in a temporary folder and mostly load again what was saved, since names and long texts
 * may change on the way.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CarList.h"
#include "app/SelectCarModel.h"
#include "charts/framework/MenuEx.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

// These values are also in the golden file, so changing one here means changing it there. The
// halves 12.5 and 53.5 are exact in binary and survive the trip through text unchanged.
TCarPrm Sedan() {
    TCarPrm c = EmptyCar();
    c.Name = "Лада 2107 | 1.5 | 2003";
    c.RpmIdle = 850;
    c.RpmIdleD = 50;
    c.IgnitionType = itClassic;
    c.SparkAngle = 12.5;
    c.CylinderOrder = "1-3-4-2";
    c.ToothCount = 60;
    c.ToothSkip = 2;
    c.ToothTdp = 20;
    c.OC = 47;
    c.OO = -14;
    c.CO = 20;
    c.CC = 53.5;
    c.ValveCount = 2;
    c.Vvt = 0;
    return c;
}

TCarPrm Named(std::string name) {
    TCarPrm c = EmptyCar();
    c.Name = std::move(name);
    return c;
}

// The unit is built on config, options and units, so these are declared before it. Its constructor
// runs before the program folder is set, which means that the paths must be worked out at load and
// save time. Codes sent to the Osc slot are collected to show what was broadcast.
class CarListTest : public ::testing::Test {
protected:
    CarListTest() : cars(config, options, units) {
        config.ProgramFolder = folder.path() + "/";
        units.SetReceiver(TNotifyUnit::Osc, [this](std::uint8_t code) { codes.push_back(code); });
    }
    std::string Path(const std::string& name) const { return folder / name; }
    void Write(const std::string& name, std::string_view lfText) {
        std::filesystem::create_directories(folder / "Options");
        std::string crlf;
        // Each line feed becomes CR LF, so "[A]\n" is written as five bytes. Pass plain line feeds
        // only; a text that already has CR LF would end up with two CRs.
        for (char c : lfText) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        TempDir::WriteBytes(Path(name), crlf);
    }

    TempDir folder;
    TMainConfig config;
    TMainOptions options;
    TUnitTable units;
    TCarListUnit cars;
    std::vector<std::uint8_t> codes;
};

TEST_F(CarListTest, GoldenFileWritesIntegersAlwaysAndFloatsOnlyWhenGiven) {
    // One car with its values given and one with none: together they show which keys are written
    // even for an empty car.
    cars.CarList = {Sedan(), EmptyCar()};
    cars.DefaultCarIndex = 0;
    ASSERT_TRUE(cars.SaveCarList());
    // Compared byte by byte, so key order, number format, encoding and line ends all count.
    EXPECT_EQ(TempDir::ReadBytes(Path("Options/Car.ini")),
              TempDir::ReadBytes(std::string(VX_TEST_DATA_DIR) + "/app/Car.ini"));

    TCarListUnit back(config, options, units);
    back.LoadCarList();
    ASSERT_EQ(back.CarList.size(), 2u);
    EXPECT_TRUE(SameCar(back.CarList[0], Sedan()));
    EXPECT_TRUE(SameCar(back.CarList[1], EmptyCar()));
    EXPECT_EQ(back.DefaultCarIndex, 0);
    // Loading marks the list as changed, which building the menu later resets, but it makes no car
    // current.
    EXPECT_TRUE(back.CarListChanged);
    EXPECT_TRUE(SameCar(back.CurrentCar, EmptyCar()));
}

TEST_F(CarListTest, OlderFileAloneGivesCarsWithoutDefaultAndTheNextSaveWritesTheNewOne) {
    const std::string ruler =
        "[Estate]\nCylinderOrder=1-5-3-6-2-4\nSparkPolar=+-+-+-+-+-+-+-+-\nVvt=300\nDefault=1\n"
        "[Coupe]\nIgnitionType=2\nRpmIdle=800.5\n";
    Write("Options/Ruler.ini", ruler);
    cars.LoadCarList();
    ASSERT_EQ(cars.CarList.size(), 2u);
    // The older file has Default=1 in its first section, and it is ignored there.
    EXPECT_EQ(cars.DefaultCarIndex, -1);
    EXPECT_EQ(cars.CarList[0].SparkPolar, "+-+-+-+-+-+-");  // cut to 12
    // The value is kept in one byte: 300 - 256 = 44.
    EXPECT_EQ(cars.CarList[0].Vvt, 300 & 0xFF);
    EXPECT_EQ(cars.CarList[1].RpmIdle, 800.5);
    // A float key missing from the section reads as NaN, not as 0.
    EXPECT_TRUE(std::isnan(cars.CarList[1].SparkAngle));
    cars.SelectDefaultCar();
    EXPECT_TRUE(codes.empty());

    // Kept to prove that saving goes to the new file and leaves the older one byte for byte as it
    // was.
    const std::string before = TempDir::ReadBytes(Path("Options/Ruler.ini"));
    ASSERT_TRUE(cars.SaveCarList());
    EXPECT_TRUE(std::filesystem::exists(Path("Options/Car.ini")));
    EXPECT_EQ(TempDir::ReadBytes(Path("Options/Ruler.ini")), before);
    // With both present the newer file wins.
    Write("Options/Car.ini", "[Van]\n");
    // The older file with its two cars is still there, so a single car shows that it was not read
    // or merged in.
    cars.LoadCarList();
    ASSERT_EQ(cars.CarList.size(), 1u);
    EXPECT_EQ(cars.CarList[0].Name, "Van");
}

TEST_F(CarListTest, AFiringOrderCutOnLoadingReadsBackAsSaved) {
    // 26 characters end in blanks before the rest: the cut keeps none of them.
    Write("Options/Car.ini",
          "[V12]\nCylinderOrder=1-7-5-11-3-9-6-12-2-8-    4-10\nSparkPolar=+-+-+-+-+-   +-\n");
    cars.LoadCarList();
    ASSERT_EQ(cars.CarList.size(), 1u);
    // The order is cut at 26 characters: 22 of text and 4 blanks, which are dropped. The polarity
    // is cut at 12, which leaves 10 signs once its 2 blanks are gone.
    EXPECT_EQ(cars.CarList[0].CylinderOrder, "1-7-5-11-3-9-6-12-2-8-");
    EXPECT_EQ(cars.CarList[0].SparkPolar, "+-+-+-+-+-");
    ASSERT_TRUE(cars.SaveCarList());
    const std::string saved = TempDir::ReadBytes(Path("Options/Car.ini"));
    TCarListUnit back(config, options, units);
    back.LoadCarList();
    ASSERT_EQ(back.CarList.size(), 1u);
    // Blanks left at the end could be lost in the file, and the car read back would then differ
    // from the one in memory.
    EXPECT_TRUE(SameCar(back.CarList[0], cars.CarList[0]));
    ASSERT_TRUE(back.SaveCarList());
    // A second round of saving must change nothing more.
    EXPECT_EQ(TempDir::ReadBytes(Path("Options/Car.ini")), saved);
}

TEST_F(CarListTest, EveryCarKeepsASectionOfItsOwn) {
    // Each letter takes two bytes in UTF-8 but one in cp1251, so these names tell a limit in
    // characters from one in bytes.
    std::string ya;
    for (int i = 0; i < 255; ++i) ya += "я";
    std::string ya251;
    for (int i = 0; i < 251; ++i) ya251 += "я";
    struct Case {
        std::string name;
        std::string section;
    };
    // Names are trimmed and compared without regard to case, and a taken one gets the next free
    // number. "Sedan (2)" collides with the name just made for "sedan" and becomes "Sedan (2)
    // (2)". Blanks alone trim to the empty name, already taken, which leaves "(2)". The last name
    // is over 255 characters; its cut form is taken, so it is shortened to 251 to make room for
    // the 4 of " (2)".
    const std::vector<Case> cases = {
        {"Coupe ] Focus", "Coupe ] Focus"},
        {"[Truck]", "[Truck]"},
        {"  Sedan  ", "Sedan"},
        {"sedan", "sedan (2)"},
        {"SEDAN\r\n", "SEDAN (3)"},
        {"Sedan (2)", "Sedan (2) (2)"},
        {"Van ✓", "Van ?"},  // what cp1251 lacks becomes '?'
        {"Van ✗", "Van ? (2)"},
        {"", ""},
        {"   ", "(2)"},
        {ya, ya},
        {ya + "ж", ya251 + " (2)"},
    };
    std::vector<TCarPrm> list;
    for (const Case& c : cases) list.push_back(Named(c.name));
    const std::vector<std::string> sections = TCarListUnit::SectionNames(list);
    ASSERT_EQ(sections.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(sections[i], cases[i].section) << i;

    // After the round trip a car is called what its section is called, so the names are compared
    // with the sections and not with the originals.
    cars.CarList = list;
    // Car 3 differs from car 2 only in case and number, so a mark stored under the wrong section
    // would show up as another index.
    cars.DefaultCarIndex = 3;
    ASSERT_TRUE(cars.SaveCarList());
    cars.LoadCarList();
    ASSERT_EQ(cars.CarList.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cars.CarList[i].Name, cases[i].section) << i;
    EXPECT_EQ(cars.DefaultCarIndex, 3);
}

TEST_F(CarListTest, DefaultCarBecomesCurrentWithCodeEight) {
    cars.CarList = {Named("A"), Sedan()};
    // One index below the list and one just past its end: both must be ignored without a
    // broadcast.
    for (int bad : {-1, 2}) {
        cars.DefaultCarIndex = bad;
        cars.SelectDefaultCar();
    }
    EXPECT_TRUE(codes.empty());
    cars.DefaultCarIndex = 1;
    cars.SelectDefaultCar();
    EXPECT_TRUE(SameCar(cars.CurrentCar, Sedan()));
    EXPECT_EQ(codes, std::vector<std::uint8_t>{ncode::CarChosen});
}

TEST_F(CarListTest, ReceiverReadsAtSixAndWritesAtNineWindowOrNot) {
    Write("Options/Car.ini", "[A]\nDefault=1\n[B]\n");
    cars.Notify(ncode::LoadSettings);
    ASSERT_EQ(cars.CarList.size(), 2u);
    cars.CarList.push_back(Named("C"));
    cars.Notify(ncode::SaveSettings);
    // Read afresh from disk, so the check does not depend on what the unit holds in memory.
    EXPECT_EQ(IniFile(Path("Options/Car.ini")).ReadSections(),
              (std::vector<std::string>{"A", "B", "C"}));

    ASSERT_TRUE(cars.CreateSelectCarForm());
    // The file still lists three cars. A reload would bring C back, so a count of two proves that
    // the list in memory was left alone.
    cars.CarList.pop_back();
    cars.Notify(ncode::LoadSettings);  // the window only applies its options now
    EXPECT_EQ(cars.CarList.size(), 2u);
    EXPECT_TRUE(cars.FormOptionsLoaded);
    // With the window open the save still writes the list, now without C.
    cars.Notify(ncode::SaveSettings);
    EXPECT_EQ(IniFile(Path("Options/Car.ini")).ReadSections(),
              (std::vector<std::string>{"A", "B"}));
}

TEST_F(CarListTest, CarMenuOffersFiringOrdersThenCarsAndAppliesTheClickedOne) {
    // The ampersand would mark a shortcut letter in a menu, so the caption must double it to show
    // one.
    cars.CarList = {Named("Pickup & Co"), Sedan()};
    cars.DefaultCarIndex = 1;
    cars.CarListChanged = true;
    QWidget mainWindow;
    TMenuEx painter(mainWindow);
    cars.MainMenuPainter = &painter;
    TPopupMenu menu;
    const auto onClick = [this](TMenuItem& item) { cars.ApplyCarMenuItem(item); };
    cars.BuildCarMenu(menu, onClick);
    cars.BuildCarMenu(menu, onClick);  // built again, not appended
    EXPECT_FALSE(cars.CarListChanged);
    EXPECT_TRUE(menu.OwnerDraw());

    TMenuItem& root = menu.Items();
    // The submenu of firing orders, a line and two cars. A second build that appended would give
    // more.
    ASSERT_EQ(root.Count(), 4);
    TMenuItem& general = *root.Items(0);
    EXPECT_EQ(general.Caption(), "&Общее");
    EXPECT_EQ(general.Hint, "Выберите общие параметры автомобиля");
    ASSERT_EQ(general.Count(), 19);
    // Compares both ways: 1-3-4-2 must be bold and the other 18 orders must not.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ((general.Items(i)->Tag & itBold) != 0, general.Items(i)->Caption() == "1-3-4-2");
    EXPECT_TRUE(root.Items(1)->IsLine());
    EXPECT_EQ(root.Items(2)->Caption(), "Pickup && Co");
    EXPECT_EQ(root.Items(2)->Tag & itBold, 0);
    // Car i stands at position i + 2, so default index 1 makes item 3 the bold one.
    EXPECT_NE(root.Items(3)->Tag & itBold, 0);
    EXPECT_EQ(general.Items(0)->Painter, &painter);  // in the program's look

    // The submenu's own entry and the line carry no car; clicking them must not broadcast.
    general.Click();
    root.Items(1)->Click();
    EXPECT_TRUE(codes.empty());

    general.Items(3)->Click();
    // A firing order alone gives an otherwise empty car, so nothing of an earlier choice is
    // carried over.
    TCarPrm expected = EmptyCar();
    expected.CylinderOrder = "1-3-4-2";
    EXPECT_TRUE(SameCar(cars.CurrentCar, expected));
    root.Items(3)->Click();
    EXPECT_TRUE(SameCar(cars.CurrentCar, Sedan()));
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{ncode::CarChosen, ncode::CarChosen}));
}

TEST(SelectCarModel, CopiesDefaultMarkSelectionAndListEdits) {
    TSelectCarModel m;
    const std::vector<TCarPrm> list = {Named("A"), Named("B"), Named("C")};
    // The arguments are the list, the default index and the current car. The current car is looked
    // up in the list: C is found at 2, an unknown car falls back to the first row, and an empty
    // list gives -1 and a null car.
    m.Fill(list, 1, list[2]);
    EXPECT_EQ(m.Selected(), 2);
    EXPECT_TRUE(m.Item(1).Default);
    m.Fill(list, -1, Named("nowhere"));
    EXPECT_EQ(m.Selected(), 0);
    m.Fill({}, -1, Named("A"));
    EXPECT_EQ(m.Selected(), -1);
    EXPECT_EQ(m.SelectedCar(), nullptr);

    m.Fill(list, 1, list[1]);
    m.ToggleDefault();  // on the default car: no default left
    EXPECT_EQ(m.DefaultIndex(), -1);
    m.Select(0);
    m.ToggleDefault();
    EXPECT_EQ(m.DefaultIndex(), 0);
    m.Select(2);
    m.ToggleDefault();  // moves the mark
    EXPECT_EQ(m.DefaultIndex(), 2);

    // From A, B, C with C marked and selected, the list becomes A, C, B. Selection and mark both
    // go from 2 to 1.
    m.MoveUp();
    EXPECT_EQ(m.Selected(), 1);
    EXPECT_EQ(m.List()[1].Name, "C");
    EXPECT_EQ(m.DefaultIndex(), 1);  // the mark travels with its car
    m.Select(2);
    m.MoveDown();  // already last
    EXPECT_EQ(m.Selected(), 2);
    // Removes B at the end, so the selection steps back from 2 to 1.
    m.Delete();  // the last: the new last is selected
    EXPECT_EQ(m.Selected(), 1);
    m.Select(0);
    // Removes A; C slides into index 0 and stays selected there.
    m.Delete();  // the one now at its index
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(m.List()[0].Name, "C");
    // The new car is appended, selected and empty, and it does not take over the default mark.
    m.Add();
    EXPECT_EQ(m.Selected(), 1);
    EXPECT_TRUE(SameCar(*m.SelectedCar(), EmptyCar()));
    EXPECT_FALSE(m.Item(1).Default);
}

TEST(SelectCarModel, FieldsShowNothingForValuesNotGivenAndReadBackClamped) {
    TCarPrm car = Sedan();
    car.RpmIdle = 3000;
    car.SparkAngle = kCarNotGiven;
    car.ToothCount = -1;
    car.ToothSkip = 12;
    car.Vvt = 7;
    TCarFields f = CarToFields(car);
    // Fields use NaN for "not given", for the integer tooth count too, whose own mark for that is
    // -1; reading back restores -1.
    EXPECT_TRUE(std::isnan(f.SparkAngle));
    EXPECT_TRUE(std::isnan(f.ToothCount));
    // Any Vvt beyond the known states ends in state 2, so 7 comes back as 2.
    EXPECT_EQ(f.VvtState, 2);
    FieldsToCar(f, car);
    // Out-of-range values are cut to the nearest limit on the way back: 3000 to 1500, and a tooth
    // skip of 12 to 9.
    EXPECT_EQ(car.RpmIdle, 1500);
    EXPECT_TRUE(std::isnan(car.SparkAngle));
    EXPECT_EQ(car.ToothCount, -1);
    EXPECT_EQ(car.ToothSkip, 9);
    EXPECT_EQ(car.Vvt, 2);

    f.ValveCount = 4.5;         // integers round halves to even
    f.CylinderOrder = "1-3-3";  // invalid: the copy keeps its order
    f.ShownPolarity.clear();    // no labels shown: the polarity stays
    FieldsToCar(f, car);
    // Rounding halves up would give 5 here.
    EXPECT_EQ(car.ValveCount, 4);
    EXPECT_EQ(car.CylinderOrder, "1-3-4-2");
    EXPECT_EQ(car.SparkPolar, "--++");
    // Unlike an invalid order, an empty one is accepted and clears the car's order.
    f.CylinderOrder = "";
    FieldsToCar(f, car);
    EXPECT_EQ(car.CylinderOrder, "");

    // Four cylinders show four signs for itDis and none for itClassic; an order that repeats a
    // cylinder shows none either.
    EXPECT_EQ(ShownPolarityCount("1-3-4-2", itDis), 4);
    EXPECT_EQ(ShownPolarityCount("1-3-4-2", itClassic), 0);
    EXPECT_EQ(ShownPolarityCount("1-3-3", itDis), 0);
    // Only a '+' reads as plus: another character, or a position past the end, gives '-'.
    EXPECT_EQ(PolaritySign("+x", 1), '-');
    EXPECT_EQ(PolaritySign("+", 5), '-');
    // Each sign under its number: the width of "N-" plus one pixel.
    const auto places = PolarityLayout(
        "1-10-2", 3, 4, [](std::string_view s) { return 6 * static_cast<int>(s.size()); });
    ASSERT_EQ(places.size(), 0u);  // "1-10-2" is no permutation
    const auto four = PolarityLayout(
        "1-3-4-2", 4, 4, [](std::string_view s) { return 6 * static_cast<int>(s.size()); });
    ASSERT_EQ(four.size(), 4u);
    // The measuring function counts 6 pixels a character, so "1-" is 12 wide and its place 13.
    // Starting at 4, the fourth place begins at 4 + 39 = 43.
    EXPECT_EQ(four[0].Left, 4);
    EXPECT_EQ(four[0].Width, 13);
    EXPECT_EQ(four[3].Left, 4 + 3 * 13);
}

}  // namespace
}  // namespace vx
