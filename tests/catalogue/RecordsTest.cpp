// Record layouts and the array edits.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "catalogue/Edits.h"
#include "catalogue/Records.h"
#include "platform/ByteRecord.h"
#include "tests/catalogue/Samples.h"

namespace vx {
namespace {

using test::SampleOptions;
using test::SampleSensors;
using test::SampleSlogics;

// Takes exactly n bytes and does not stop at a zero, so padding can be compared too.
std::string Bytes(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Each field at its file offset, checked on the encoded bytes; then the whole record back.
TEST(CatalogueRecords, FieldsSitAtTheirOffsets) {
    // A copy, because the picture is taken off before the final comparison.
    TSensorData s = SampleSensors()[0].Sensors[0];
    std::uint8_t b[kSensorDataSize];
    // The filler makes a byte the encoder skips show up as 0xEE where a check expects zero.
    std::memset(b, 0xEE, sizeof b);
    EncodeSensor(s, b);
    // A text is a length byte and a fixed room of cp1251 characters. The name takes 1 + 100 bytes,
    // so the next text starts at 101; that one takes 1 + 255 and ends before 357.
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(Bytes(b + 1, 4), "\xC4\xC4-1");
    EXPECT_EQ(b[101], 14);            // "Подсказка ДД-1"
    EXPECT_EQ(LoadU32(b + 357), 0u);  // the picture place
    EXPECT_EQ(b[361], 32);
    EXPECT_EQ(Bytes(b + 362, 32), s.ID);
    EXPECT_EQ(b[394], 1);
    EXPECT_EQ(b[395], 3);
    EXPECT_EQ(b[396], 1);
    // The numbers are packed without alignment: doubles at 397, 405, 413 and 421, then four bytes
    // at 429 and the unit at 433. Inserting or widening a field would shift all that follow and
    // break existing files.
    EXPECT_EQ(LoadF64(b + 397), -100);
    EXPECT_EQ(LoadF64(b + 405), 100);
    EXPECT_EQ(LoadF64(b + 413), 0.5);
    EXPECT_EQ(LoadF64(b + 421), 4.5);
    EXPECT_EQ(static_cast<std::int32_t>(LoadU32(b + 429)), 3);
    EXPECT_EQ(Bytes(b + 433, 3), "\x02\xCF\xE0");
    EXPECT_EQ(b[436], 0);  // bytes behind a text are zero
    EXPECT_EQ(b[444], 1);
    EXPECT_EQ(LoadF64(b + 445), -2.25);
    TSensorData back;
    DecodeSensor(b, back);
    // The record holds only zeros in the picture place, so the decoded sensor has no picture and
    // the original must lose its own to compare equal.
    s.Picture.reset();
    EXPECT_EQ(back, s);

    TCategoryData cat = SampleSensors()[0];
    std::uint8_t c[kCategoryDataSize];
    EncodeCategory(cat, c);
    EXPECT_EQ(c[361], 3);
    EXPECT_EQ(c[362], 1);
    EXPECT_EQ(LoadU32(c + 363), 0u);

    const TSlogicData lg = SampleSlogics()[0];
    std::uint8_t l[kSlogicDataSize];
    EncodeSlogic(lg, l);
    EXPECT_EQ(Bytes(l + 362, 32), lg.ID);
    EXPECT_EQ(LoadF64(l + 395), 20);
    EXPECT_EQ(LoadF64(l + 403), 2.5);
    EXPECT_EQ(l[411], 1);

    TCtgrOptnData oc = SampleOptions()[1];
    std::uint8_t k[kCtgrOptnDataSize];
    EncodeCtgrOptn(oc, k);
    EXPECT_EQ(k[361], 0);
    EXPECT_EQ(LoadU32(k + 362), 0u);

    TOptionData o = SampleOptions()[0].Options[0];
    std::uint8_t r[kOptionDataSize];
    EncodeOption(o, r);
    EXPECT_EQ(r[361], 1);
    EXPECT_EQ(LoadU32(r + 362), 0u);  // the settings file travels as its own block
    EXPECT_EQ(r[366], 6);
    EXPECT_EQ(r[367], 0x45);
    EXPECT_EQ(r[398], 0x80);
    TOptionData ob;
    DecodeOption(r, ob);
    // Compared field by field, since the settings file is not in the record and comes back empty.
    EXPECT_EQ(ob.Windows, o.Windows);
    EXPECT_EQ(ob.ActiveWindow, 6);
    EXPECT_TRUE(ob.SettingsFile.empty());
}

// The limits count characters on disk, not UTF-8 bytes. The Cyrillic case has 99 + 2 characters,
// in UTF-8 99 + 4 bytes; the cut at 100 keeps one whole Ж, stored as 0xC6. A character that cp1251
// lacks becomes a question mark and is lost for good.
TEST(CatalogueRecords, TextsAreCutClampedAndMapped) {
    struct Case {
        const char* what;
        std::string name;    // written
        std::string onDisk;  // length byte and characters expected at offset 0
        std::string readBack;
    };
    const std::string longName(150, 'x');
    const Case cases[] = {
        {"ellipsis is 0x85", "\u2026", "\x01\x85", "\u2026"},
        {"cut at 100 characters", longName, "\x64" + std::string(100, 'x'), std::string(100, 'x')},
        {"Cyrillic cut by characters", std::string(99, 'a') + "ЖЖ",
         "\x64" + std::string(99, 'a') + "\xC6", std::string(99, 'a') + "Ж"},
        {"missing in cp1251", "\u4E2D", "\x01?", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSensorData s;
        s.Name = c.name;
        std::uint8_t b[kSensorDataSize];
        EncodeSensor(s, b);
        EXPECT_EQ(Bytes(b, c.onDisk.size()), c.onDisk);
        TSensorData back;
        DecodeSensor(b, back);
        EXPECT_EQ(back.Name, c.readBack);
    }
    // A length byte above the capacity (outside input) reads as the capacity.
    std::uint8_t b[kSensorDataSize] = {};
    b[433] = 200;
    std::memset(b + 434, 'u', 10);
    // The unit has room for 10 characters, so the next field starts at 433 + 1 + 10 = 444. Its own
    // value shows that the oversized length neither swallows nor shifts it.
    b[444] = 7;
    TSensorData s;
    DecodeSensor(b, s);
    EXPECT_EQ(s.Unit, std::string(10, 'u'));
    EXPECT_EQ(s.Powering, 7);
}

TEST(CatalogueEdits, AddCategoryTakesTheSmallestFreeIdAndStopsAtTheFileLimit) {
    TCategorys cats(3);
    cats[0].ID = 0;
    cats[1].ID = 1;
    cats[2].ID = 3;
    ASSERT_TRUE(AddCategory(cats));
    ASSERT_EQ(cats.size(), 4u);
    // IDs 0, 1 and 3 are taken, so the gap 2 is used. The new category still goes to the end, so
    // the array is not ordered by ID.
    EXPECT_EQ(cats[3].ID, 2);
    EXPECT_EQ(cats[3].Name, "\u2026");
    EXPECT_EQ(cats[3].Visible, 1);
    EXPECT_TRUE(cats[3].Sensors.empty());

    TCategorys full;
    // Ends only when AddCategory refuses; without its limit this loop would not stop.
    while (AddCategory(full)) {
    }
    EXPECT_EQ(full.size(), kMaxCategories);
    std::set<int> ids;
    for (const auto& c : full) ids.insert(c.ID);
    EXPECT_EQ(ids.size(), kMaxCategories);
    // Every ID in use: 0.
    TCategorys all(256);
    // IDs run down from 255 to 0, so the search cannot lean on an ID matching its position.
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)].ID = static_cast<std::uint8_t>(255 - i);
    // The 0 returned here is already in use, so the result alone does not prove that an ID is
    // free.
    EXPECT_EQ(FreeCategoryID(all), 0);
}

// Moves at the ends and positions outside the arrays change nothing.
TEST(CatalogueEdits, EdgeEditsChangeNothing) {
    // The indices below depend on the samples: two categories in each array, three sensors in the
    // first sensor category and two options in the first option category. Other sample sizes would
    // turn some edge cases into real edits.
    const TCategorys sensors = SampleSensors();
    const TCtgrOptns options = SampleOptions();
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture. Each gets both arrays and
        // leaves the one it does not use unnamed.
        void (*edit)(TCategorys&, TCtgrOptns&);
    };
    const Case cases[] = {
        {"first category up", [](TCategorys& c, TCtgrOptns&) { MoveCategoryUp(c, 0); }},
        {"last category down", [](TCategorys& c, TCtgrOptns&) { MoveCategoryDown(c, 1); }},
        {"first sensor up", [](TCategorys& c, TCtgrOptns&) { MoveSensorUp(c, 0, 0); }},
        {"last sensor down", [](TCategorys& c, TCtgrOptns&) { MoveSensorDown(c, 0, 2); }},
        {"first option category up",
         [](TCategorys&, TCtgrOptns& o) { MoveOptionCategoryUp(o, 0); }},
        {"last option category down",
         [](TCategorys&, TCtgrOptns& o) { MoveOptionCategoryDown(o, 1); }},
        {"first option up", [](TCategorys&, TCtgrOptns& o) { MoveOptionUp(o, 0, 0); }},
        {"last option down", [](TCategorys&, TCtgrOptns& o) { MoveOptionDown(o, 0, 1); }},
        {"delete category outside", [](TCategorys& c, TCtgrOptns&) { DeleteCategory(c, 2); }},
        {"delete category -1", [](TCategorys& c, TCtgrOptns&) { DeleteCategory(c, -1); }},
        {"delete sensor outside", [](TCategorys& c, TCtgrOptns&) { DeleteSensor(c, 0, 3); }},
        {"swap with outside", [](TCategorys& c, TCtgrOptns&) { SwapSensors(c, 0, 0, 9); }},
        {"sensor to own category",
         [](TCategorys& c, TCtgrOptns&) { MoveSensorToCategory(c, 0, 1, 0); }},
        {"sensor to missing category",
         [](TCategorys& c, TCtgrOptns&) { MoveSensorToCategory(c, 0, 1, 5); }},
        {"add sensor to missing category", [](TCategorys& c, TCtgrOptns&) { AddSensor(c, 2); }},
        {"option to own category",
         [](TCategorys&, TCtgrOptns& o) { MoveOptionToCategory(o, 0, 0, 0); }},
        {"add option to missing category", [](TCategorys&, TCtgrOptns& o) { AddOption(o, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh copies for each case, and both arrays are compared, so an edit that touches the
        // wrong one is seen as well.
        TCategorys s = sensors;
        TCtgrOptns o = options;
        c.edit(s, o);
        EXPECT_EQ(s, sensors);
        EXPECT_EQ(o, options);
    }
}

TEST(CatalogueEdits, AddSensorCopyAndMoveKeepWhatTheyShould) {
    TCategorys cats = SampleSensors();
    const TSensorData& source = cats[0].Sensors[0];
    // A value copy, because source refers into a vector that the calls below grow and shrink.
    const TSensorData keep = source;

    // Outside the category: a plain new sensor.
    ASSERT_TRUE(AddSensorCopy(cats, 1, 7));
    // Position 7 does not exist in category 1, so the call still succeeds but falls back to a
    // default sensor. The reference holds only until that category gets another sensor.
    const TSensorData& plain = cats[1].Sensors.back();
    EXPECT_EQ(plain.Name, "\u2026");
    EXPECT_EQ(plain.Category, cats[1].ID);
    EXPECT_EQ(plain.Conversion, 0);
    EXPECT_EQ(plain.MinIn, -1000);
    EXPECT_EQ(plain.MaxOut, 1000);
    EXPECT_FALSE(plain.Picture);
    ASSERT_EQ(plain.ID.size(), 32u);
    EXPECT_EQ(plain.ID.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // A valid source: everything but the ID, the picture a copy.
    ASSERT_TRUE(AddSensorCopy(cats, 0, 0));
    TSensorData copy = cats[0].Sensors.back();
    EXPECT_NE(copy.ID, keep.ID);
    EXPECT_EQ(copy.ID.size(), 32u);
    ASSERT_TRUE(copy.Picture);
    EXPECT_EQ(*copy.Picture, *keep.Picture);
    // With the IDs made equal, one comparison covers all the other fields, including those added
    // later.
    copy.ID = keep.ID;
    EXPECT_EQ(copy, keep);
    // Painting the copy must leave the source alone, which fails if both share one picture.
    cats[0].Sensors.back().Picture->SetPixel(0, 0, 0x123456);
    EXPECT_EQ(cats[0].Sensors[0], keep);  // deep copy

    // A moved sensor keeps its ID and picture and takes the new category's ID.
    ASSERT_TRUE(MoveSensorToCategory(cats, 0, 0, 1));
    // Three sensors plus the copy less the moved one leave three.
    EXPECT_EQ(cats[0].Sensors.size(), 3u);
    const TSensorData& moved = cats[1].Sensors.back();
    EXPECT_EQ(moved.ID, keep.ID);
    EXPECT_EQ(moved.Category, cats[1].ID);
    EXPECT_EQ(moved.Picture, keep.Picture);

    // A full category takes no more sensors, by copy or by move.
    cats[1].Sensors.resize(kMaxSensors);
    const TCategorys before = cats;
    EXPECT_FALSE(AddSensorCopy(cats, 1, 0));
    EXPECT_FALSE(AddSensor(cats, 1));
    // The move has to check the target before it takes the sensor out of its category, or a
    // refusal would lose the sensor. The comparison with before catches that.
    EXPECT_FALSE(MoveSensorToCategory(cats, 0, 0, 1));
    EXPECT_EQ(cats, before);
}

TEST(CatalogueEdits, Descriptions) {
    TSensorData s;
    s.Conversion = 1;
    s.MinIn = -100;
    s.MaxIn = 100;
    s.Prefix = 3;
    s.MinOut = 0;
    s.MaxOut = 5;
    s.Unit = "А";
    struct Case {
        std::uint8_t conversion;
        std::int32_t prefix;
        double maxIn;
        const char* text;
    };
    // The prefix is divided by 3, rounding towards zero, and picks the unit letter: -4 gives -1
    // and м, -13 gives -4 and п, and 40 gives 13, which is held at the largest, Т. Numbers use a
    // decimal comma and up to 15 significant digits. The output range appears only with conversion
    // 1.
    const Case cases[] = {
        {1, 3, 100, "Линейное, вх: -100 / 100 КА, вых: 0 / 5 В"},
        {0, 3, 100, "Ограничение, вх: -100 / 100 КА"},
        {0, 0, 0.25, "Ограничение, вх: -100 / 0,25 А"},
        {0, -6, 100, "Ограничение, вх: -100 / 100 мкА"},
        {0, -4, 100, "Ограничение, вх: -100 / 100 мА"},  // -4 div 3 = -1
        {0, -13, 100, "Ограничение, вх: -100 / 100 пА"},
        {0, 40, 100, "Ограничение, вх: -100 / 100 ТА"},
        {0, 12, 1.0 / 3, "Ограничение, вх: -100 / 0,333333333333333 ТА"},
    };
    // Each row sets all three varying fields, so the rows do not depend on their order.
    for (const Case& c : cases) {
        s.Conversion = c.conversion;
        s.Prefix = c.prefix;
        s.MaxIn = c.maxIn;
        EXPECT_EQ(DescribeSensor(s), c.text);
    }
    TSlogicData l = DefaultSlogic();
    EXPECT_EQ(DescribeSlogic(l), "Диапазон: 1000, порог: 500, детектор: выкл");
    l.PulseDetector = 1;
    l.Threshold = 2.5;
    EXPECT_EQ(DescribeSlogic(l), "Диапазон: 1000, порог: 2,5, детектор: вкл");
    TOptionData o;
    // Only the last part of the path is shown, without its folders.
    o.SettingsFile = ".\\Options\\WorkSpace\\Мой.ini";
    EXPECT_EQ(DescribeOption(o), "Мой.ini");
}

}  // namespace
}  // namespace vx
