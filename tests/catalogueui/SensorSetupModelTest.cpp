/*
 * Checks the logic behind the sensor editor without widgets: reading typed numbers, mapping
 * prefixes to combo items, and editing a working copy of the catalogue. The model tests call
 * Open() first, since it fills the copy and sets the selections that later calls act on. Page
 * edits leave the model through SensorPage() and come back as a whole through StoreSensor(), which
 * is also told which edit changed. That source matters when two numbers clash, because it decides
 * which one is refused. Results are read back from Working() and the selections, and no test
 * depends on another.
 */
#include "catalogue/widgets/SensorSetupModel.h"

#include <gtest/gtest.h>

#include "SetupFixtures.h"

namespace vx {
namespace {

// Two edits are judged together, and lowChanged says which was typed last. In the first case low 5
// is stored and the typed high 5 equals it, so both turn red and high stays 1000.
TEST(SensorSetupNumbers, PairChecksColourAndStore) {
    struct Case {
        const char* low;
        const char* high;
        bool lowChanged;
        bool lowRed, highRed;
        double low0, high0;  // stored before
        double lowAfter, highAfter;
    };
    // The limits are inclusive: 1000000 either way is stored, while -1000000,5 and 1e7 are
    // refused. A comma works as decimal sign, spaces around a number are ignored, and blank or
    // unreadable text is red. A bad edit does not stop the other from being stored.
    const Case cases[] = {
        // Typing the same value as the other edit: both red, the typed one not stored.
        {"5", "5", false, true, true, 5, 1000, 5, 1000},
        {"5", "5", true, true, true, -1000, 5, -1000, 5},
        {"1e7", "1000", true, true, false, -1000, 1000, -1000, 1000},
        {"-1000000", "1000000", true, false, false, 0, 1, -1000000, 1000000},
        {"-1000000,5", "2", true, true, false, 0, 1, 0, 2},
        {"0,25", "abc", true, false, true, 0, 1, 0.25, 1},
        {" 3 ", "", false, false, true, 0, 1, 3, 1},
    };
    for (const Case& c : cases) {
        // Both values go in as stored and are changed in place, so a refused edit shows as an
        // unchanged number.
        double low = c.low0, high = c.high0;
        const TPairMarks m = ApplyNumberPair(c.low, c.high, c.lowChanged, low, high);
        EXPECT_EQ(m.LowRed, c.lowRed) << c.low << " / " << c.high;
        EXPECT_EQ(m.HighRed, c.highRed) << c.low << " / " << c.high;
        EXPECT_EQ(low, c.lowAfter) << c.low;
        EXPECT_EQ(high, c.highAfter) << c.high;
    }
}

TEST(SensorSetupNumbers, TextRoundTripsThroughTheEdit) {
    // The values cover zero, a sign, a very small number and one with nine digits, which rounding
    // to six would spoil.
    for (double v : {0.0, -1000.0, 0.5, 1e-5, 123456.789}) {
        const auto back = ParseSetupNumber(SetupNumberText(v), kConversionLimit);
        ASSERT_TRUE(back) << SetupNumberText(v);
        EXPECT_DOUBLE_EQ(*back, v);
    }
}

TEST(SensorSetupPrefix, ItemOfStoredPrefix) {
    // Items stand three powers of ten apart, with item 4 for no prefix. The results fit 4 + prefix
    // / 3 with the division cut toward zero: -4 gives 4 - 1 = 3, and 14 gives 4 + 4 = 8. Beyond
    // that, at 15 and -15, it falls back to item 4.
    const std::pair<int, int> cases[] = {{-12, 0}, {-4, 3}, {-3, 3}, {0, 4},  {2, 4},
                                         {5, 5},   {12, 8}, {14, 8}, {15, 4}, {-15, 4}};
    for (const auto& [prefix, item] : cases) EXPECT_EQ(PrefixToItem(prefix), item) << prefix;
    for (int i = 0; i < kPrefixItems; ++i) EXPECT_EQ(PrefixToItem(ItemToPrefix(i)), i);
    EXPECT_STREQ(PrefixItemText(2), "мк");
    EXPECT_STREQ(PrefixItemText(4), "");
}

TEST(SensorSetupModel, StoresPageFieldsOfTheShownSensor) {
    TSensorSetupModel m;
    m.Open(MakeSetupCatalogue(2, 3), nullptr);
    m.SelectEntry(1);
    TSensorFields f = m.SensorPage();
    EXPECT_EQ(f.Name, "Датчик 0.1");
    // Long text is cut, not refused: the name to 100 characters and the eleven-letter unit to ten.
    f.Name = std::string(120, 'x');
    f.Unit = "ньютонметры";
    f.PrefixItem = 5;
    // 150 is out of range, so the shift turns red and stays 0, yet the other fields of the same
    // call are stored.
    f.XShift = "150";
    f.Conversion = 1;
    const TSensorMarks marks = m.StoreSensor(f, TSensorSource::Other);
    EXPECT_TRUE(marks.XShiftRed);
    const TSensorData& s = m.Working()[0].Sensors[1];
    EXPECT_EQ(s.Name.size(), 100u);
    EXPECT_EQ(s.Unit, "ньютонметр");
    EXPECT_EQ(s.Prefix, 3);
    EXPECT_EQ(s.XShift, 0);
    EXPECT_EQ(s.Conversion, 1);
    f.XShift = "-100";
    EXPECT_FALSE(m.StoreSensor(f, TSensorSource::XShift).XShiftRed);
    EXPECT_EQ(m.Working()[0].Sensors[1].XShift, -100);
}

TEST(SensorSetupModel, MinInThenMaxInEqual) {
    TSensorSetupModel m;
    m.Open(MakeSetupCatalogue(1, 1), nullptr);
    m.SelectEntry(0);
    TSensorFields f = m.SensorPage();
    // The order decides the result: 5 is fine as minimum while the maximum is 1000. The same 5
    // typed as maximum then meets the stored minimum and is refused.
    f.MinIn = "5";
    EXPECT_FALSE(m.StoreSensor(f, TSensorSource::MinIn).MinInRed);
    f.MaxIn = "5";
    const TSensorMarks marks = m.StoreSensor(f, TSensorSource::MaxIn);
    EXPECT_TRUE(marks.MinInRed);
    EXPECT_TRUE(marks.MaxInRed);
    EXPECT_EQ(m.Working()[0].Sensors[0].MinIn, 5);
    EXPECT_EQ(m.Working()[0].Sensors[0].MaxIn, 1000);
}

TEST(SensorSetupModel, OpensOnTheCallingItemsSensor) {
    const TCategorys cat = MakeSetupCatalogue(3, 4);
    TSensorSetupModel m;
    const std::string id = cat[2].Sensors[3].ID;
    m.Open(cat, &id);
    EXPECT_EQ(m.CategorySelection(), 2);
    EXPECT_EQ(m.EntrySelection(), 3);
    EXPECT_EQ(m.ShownEntry(), 3);
    EXPECT_EQ(m.ActivePage(), TSetupPage::Entry);

    // An unknown ID and an empty one are treated alike: the first category and its first sensor
    // are selected, but the category page is shown and not the sensor's.
    for (const std::string& other : {std::string("00FF"), std::string()}) {
        m.Open(cat, &other);
        EXPECT_EQ(m.CategorySelection(), 0);
        EXPECT_EQ(m.EntrySelection(), 0);
        EXPECT_EQ(m.ActivePage(), TSetupPage::Category);
    }
    // With nothing to select the shown indexes are -1, and SensorPage() must still be callable,
    // returning a page marked as not visible.
    m.Open({}, nullptr);
    EXPECT_EQ(m.ShownCategory(), -1);
    EXPECT_EQ(m.ShownEntry(), -1);
    EXPECT_FALSE(m.SensorPage().Visible);
    m.AddCategory();
    EXPECT_EQ(m.ShownCategory(), 0);
    EXPECT_EQ(m.Working()[0].Name, kNewEntryName);
}

TEST(SensorSetupModel, DeleteSelectsTheNextOrTheLast) {
    TSensorSetupModel m;
    m.Open(MakeSetupCatalogue(3, 3), nullptr);
    // The selection keeps its row if a sensor moves up into it, otherwise it takes the new last
    // row. Deleting row 2 of three gives 1, deleting row 0 of two stays at 0, and deleting the
    // last one left gives -1.
    m.SelectEntry(2);
    m.DeleteEntry();
    EXPECT_EQ(m.EntrySelection(), 1);
    EXPECT_EQ(m.Working()[0].Sensors.size(), 2u);
    m.SelectEntry(0);
    m.DeleteEntry();
    EXPECT_EQ(m.EntrySelection(), 0);
    EXPECT_EQ(m.Working()[0].Sensors[0].Name, "Датчик 0.1");
    m.DeleteEntry();
    EXPECT_EQ(m.EntrySelection(), -1);
    EXPECT_EQ(m.ShownEntry(), -1);

    m.ClickCategory(2);
    m.DeleteCategory();
    EXPECT_EQ(m.CategorySelection(), 1);
    m.ClickCategory(0);
    m.DeleteCategory();
    EXPECT_EQ(m.CategorySelection(), 0);
    EXPECT_EQ(m.Working()[0].Name, "Категория 1");
    m.DeleteCategory();
    EXPECT_EQ(m.CategorySelection(), -1);
}

TEST(SensorSetupModel, MoveByCategoryComboGoesToTheEnd) {
    TSensorSetupModel m;
    m.Open(MakeSetupCatalogue(2, 3), nullptr);
    m.SelectEntry(1);
    const std::string id = m.Working()[0].Sensors[1].ID;
    ASSERT_TRUE(m.MoveEntryToCategory(1));
    EXPECT_EQ(m.CategorySelection(), 1);
    EXPECT_EQ(m.EntrySelection(), 3);
    EXPECT_EQ(m.ShownEntry(), 3);
    EXPECT_EQ(m.Working()[1].Sensors[3].ID, id);
    // The sensor carries its category's ID, which has to be rewritten on the move or it would
    // still name the old category.
    EXPECT_EQ(m.Working()[1].Sensors[3].Category, m.Working()[1].ID);
    EXPECT_EQ(m.Working()[0].Sensors.size(), 2u);
    EXPECT_FALSE(m.MoveEntryToCategory(1));  // already there
}

TEST(SensorSetupModel, UpAndDownKeepShowingTheSameSensor) {
    TSensorSetupModel m;
    m.Open(MakeSetupCatalogue(2, 3), nullptr);
    m.SelectEntry(0);
    // A step beyond the end of the list is ignored and does not wrap around.
    m.MoveEntry(-1);  // already first
    EXPECT_EQ(m.EntrySelection(), 0);
    m.MoveEntry(1);
    EXPECT_EQ(m.EntrySelection(), 1);
    EXPECT_EQ(m.SensorPage().Name, "Датчик 0.0");
    // Moving the category takes its sensors along, and the shown sensor stays the same although
    // its category index changed.
    m.MoveCategory(1);
    EXPECT_EQ(m.CategorySelection(), 1);
    EXPECT_EQ(m.Working()[1].Name, "Категория 0");
    EXPECT_EQ(m.SensorPage().Name, "Датчик 0.0");
}

TEST(SensorSetupModel, DropsAcceptedAndCarriedOut) {
    TSensorSetupModel m;
    m.Open(MakeSetupCatalogue(3, 4), nullptr);
    m.SelectEntry(1);
    using L = TSetupListId;
    struct Case {
        L source, target;
        int row;
        bool ok;
    };
    // Category 0 and entry 1 are selected. Refused are a drop onto the dragged entry itself, onto
    // row 4 of a four-row list, onto the sensor's own category, and a category onto the sensor
    // list.
    const Case cases[] = {
        {L::Entry, L::Entry, 3, true},        {L::Entry, L::Entry, 1, false},
        {L::Entry, L::Entry, 4, false},       {L::Entry, L::Category, 2, true},
        {L::Entry, L::Category, 0, false},    {L::Category, L::Category, 1, true},
        {L::Category, L::Category, 0, false}, {L::Category, L::Entry, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.CanDrop(c.source, c.target, c.row), c.ok)
            << int(c.source) << int(c.target) << c.row;

    // The target row is the final position: 0.0, 0.1, 0.2, 0.3 becomes 0.0, 0.2, 0.3, 0.1.
    m.Drop(L::Entry, L::Entry, 3);
    EXPECT_EQ(m.EntrySelection(), 3);
    const TSensors& s = m.Working()[0].Sensors;
    EXPECT_EQ(s[1].Name, "Датчик 0.2");
    EXPECT_EQ(s[3].Name, "Датчик 0.1");

    m.SelectEntry(3);
    m.Drop(L::Entry, L::Category, 2);
    // Unlike the move by combo box, a drop onto a category leaves the source category selected.
    EXPECT_EQ(m.CategorySelection(), 0);
    EXPECT_EQ(m.EntrySelection(), 2);  // min(3, count - 1)
    EXPECT_EQ(m.Working()[2].Sensors.back().Name, "Датчик 0.1");

    m.Drop(L::Category, L::Category, 2);
    EXPECT_EQ(m.CategorySelection(), 2);
    EXPECT_EQ(m.Working()[2].Name, "Категория 0");
    EXPECT_EQ(m.Working()[0].Name, "Категория 1");

    TSensorSetupModel empty;
    empty.Open({}, nullptr);
    // With no category selected there is nothing to drag, so even row 0 is refused.
    EXPECT_FALSE(empty.CanDrop(L::Category, L::Category, 0));
}

}  // namespace
}  // namespace vx
