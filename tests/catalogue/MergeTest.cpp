// Import merging with a scripted resolver in place of the conflict dialog.
#include <gtest/gtest.h>

#include "catalogue/Edits.h"
#include "catalogue/Merge.h"
#include "tests/catalogue/Samples.h"

namespace vx {
namespace {

using C = TImportChoice;

class ScriptedResolver : public IImportResolver {
public:
    explicit ScriptedResolver(std::vector<TImportChoice> script) : script_(std::move(script)) {}
    TImportChoice Resolve(const TImportConflict& conflict) override {
        seen.push_back(conflict);
        if (seen.size() > script_.size()) {
            ADD_FAILURE() << "unexpected conflict " << conflict.Src;
            return C::Cancel;
        }
        return script_[seen.size() - 1];
    }
    std::vector<TImportConflict> seen;

private:
    std::vector<TImportChoice> script_;
};

// Target: category "Давление" (ID 3) with ДД-1, ДД-2…, Ток. Source: the same category with
// every sensor changed (new limits, new IDs) plus one new sensor "Новый".
struct SensorMerge : ::testing::Test {
    TCategorys target = test::SampleSensors();
    TCategorys source = [] {
        TCategorys s(1);
        s[0].Name = "Давление";
        s[0].ID = 9;
        int n = 0;
        for (const char* name : {"ДД-1", "ДД-2…", "Ток", "Новый"}) {
            s[0].Sensors.push_back(
                test::Sensor(name, std::string(31, 'D') + std::to_string(++n), 9));
            s[0].Sensors.back().MaxIn = 777;
        }
        return s;
    }();
    TSensorCheck all = MakeSensorCheck(source, true);
};

TEST_F(SensorMerge, ForAllAnswersAndCancel) {
    struct Case {
        const char* what;
        std::vector<TImportChoice> script;
        int prompts;
        bool cancelled;
        std::vector<double> maxIn;  // of the target category's sensors afterwards
    };
    const Case cases[] = {
        {"replace all asks once", {C::ReplaceAll}, 1, false, {777, 777, 777, 777}},
        {"skip all asks once", {C::SkipAll}, 1, false, {100, 100, 100, 777}},
        {"one by one", {C::Skip, C::Replace, C::Skip}, 3, false, {100, 777, 100, 777}},
        {"cancel keeps what went before", {C::Replace, C::Cancel}, 2, true, {777, 100, 100}},
        {"rename all", {C::RenameAll}, 1, false, {100, 100, 100, 777, 777, 777, 777}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCategorys t = target;
        ScriptedResolver resolver(c.script);
        const TMergeResult r = MergeSensors(t, source, all, resolver);
        EXPECT_EQ(static_cast<int>(resolver.seen.size()), c.prompts);
        EXPECT_EQ(r.Cancelled, c.cancelled);
        EXPECT_TRUE(r.Skipped.empty());
        ASSERT_EQ(t.size(), 2u);
        std::vector<double> maxIn;
        for (const TSensorData& s : t[0].Sensors) {
            maxIn.push_back(s.MaxIn);
            EXPECT_EQ(s.Category, 3);  // the target category's ID, whatever came in
        }
        EXPECT_EQ(maxIn, c.maxIn);
    }
}

TEST_F(SensorMerge, RenameKeepsTheIdAndTheDialogShowsBothSides) {
    // The incoming ДД-1 shares its name with the first sensor and nothing else; "Ток"
    // shares the name and also gets the ID of ДД-2… : the first in catalogue order wins.
    source[0].Sensors[2].ID = target[0].Sensors[1].ID;
    source[0].Sensors[2].Name = "Ток";
    target[0].Sensors[0].Name = std::string(100, 'n');
    source[0].Sensors[0].Name = std::string(100, 'n');
    TSensorCheck checks = MakeSensorCheck(source, false);
    checks[0][0] = checks[0][2] = true;
    ScriptedResolver resolver({C::Rename, C::Rename});
    ASSERT_FALSE(MergeSensors(target, source, checks, resolver).Cancelled);
    ASSERT_EQ(resolver.seen.size(), 2u);
    const TImportConflict& first = resolver.seen[0];
    EXPECT_EQ(first.Dst, "Давление / " + std::string(100, 'n'));  // IDs differ: no ID shown
    EXPECT_EQ(first.DstData, DescribeSensor(test::SampleSensors()[0].Sensors[0]));
    EXPECT_EQ(first.SrcData, "Линейное, вх: -100 / 777 КПа, вых: 0,5 / 4,5 В");
    const TImportConflict& second = resolver.seen[1];
    const std::string id = target[0].Sensors[1].ID;
    EXPECT_EQ(second.Dst, "Давление / ДД-2… (ID: " + id + ")");
    EXPECT_EQ(second.Src, "Давление / Ток (ID: " + id + ")");

    ASSERT_EQ(target[0].Sensors.size(), 5u);
    EXPECT_EQ(target[0].Sensors[3].Name, std::string(100, 'n'));  // at capacity: unchanged
    EXPECT_EQ(target[0].Sensors[3].ID, source[0].Sensors[0].ID);
    EXPECT_EQ(target[0].Sensors[4].Name, "Ток_");
    EXPECT_EQ(target[0].Sensors[4].ID, id);  // two sensors with one ID now
}

TEST_F(SensorMerge, NewCategoryAndFullListsAreReported) {
    source[0].Name = "Новая";
    source[0].Picture = test::Gradient(2, 2, 9);
    source[0].Hint = "Подсказка";
    ScriptedResolver none({});
    ASSERT_TRUE(MergeSensors(target, source, all, none).Skipped.empty());
    ASSERT_EQ(target.size(), 3u);
    const TCategoryData& made = target[2];
    EXPECT_EQ(made.ID, 1);  // the smallest free one (0 and 3 are taken)
    EXPECT_EQ(made.Hint, "Подсказка");
    EXPECT_EQ(made.Picture, source[0].Picture);
    ASSERT_EQ(made.Sensors.size(), 4u);
    EXPECT_EQ(made.Sensors[0].Category, 1);

    // A full catalogue: the new category's selected sensors are skipped and reported.
    TCategorys full;
    while (AddCategory(full)) {
    }
    TSensorCheck some = MakeSensorCheck(source, false);
    some[0][1] = some[0][3] = true;
    TMergeResult r = MergeSensors(full, source, some, none);
    EXPECT_EQ(r.Skipped, (std::vector<TMergeSkip>{{0, 1}, {0, 3}}));
    EXPECT_EQ(full.size(), kMaxCategories);

    // A category with room for one: one added, the rest reported; renames count too.
    full[0].Name = "Новая";
    full[0].Sensors.resize(kMaxSensors - 1);
    full[0].Sensors[0].Name = "ДД-1";
    ScriptedResolver rename({C::RenameAll});
    r = MergeSensors(full, source, all, rename);
    EXPECT_EQ(full[0].Sensors.size(), kMaxSensors);
    EXPECT_EQ(full[0].Sensors.back().Name, "ДД-1_");
    EXPECT_EQ(r.Skipped, (std::vector<TMergeSkip>{{0, 1}, {0, 2}, {0, 3}}));
}

TEST(MergeSlogicsAndOptions, ConflictsAndLimits) {
    TSlogics target = test::SampleSlogics();
    TSlogics source = test::SampleSlogics();
    source[0].Range = 5;
    source[1].Name = "Другое имя";  // the same ID still collides
    source.push_back(test::SampleSlogics()[0]);
    source[2].Name = "Третья";
    source[2].ID = std::string(32, 'C');
    ScriptedResolver resolver({C::Replace, C::Skip});
    TMergeResult r = MergeSlogics(target, source, MakeSlogicCheck(source, true), resolver);
    ASSERT_EQ(resolver.seen.size(), 2u);
    EXPECT_EQ(resolver.seen[0].Dst, "Логика (ID: " + std::string(32, 'A') + ")");
    EXPECT_EQ(resolver.seen[0].SrcData, "Диапазон: 5, порог: 2,5, детектор: вкл");
    EXPECT_EQ(resolver.seen[1].Src, "Другое имя (ID: " + std::string(32, 'B') + ")");
    ASSERT_EQ(target.size(), 3u);
    EXPECT_EQ(target[0].Range, 5);
    EXPECT_EQ(target[1].Name, "Вторая");
    EXPECT_EQ(target[2].Name, "Третья");

    TSlogics full(kMaxSlogics);
    ScriptedResolver none({});
    r = MergeSlogics(full, {source[2]}, {true}, none);
    EXPECT_EQ(r.Skipped, (std::vector<TMergeSkip>{{-1, 0}}));

    // Options: matched by name only, the merged list names every option added, replaced
    // or renamed.
    TCtgrOptns options = test::SampleOptions();
    TCtgrOptns incoming = test::SampleOptions();
    incoming[0].Options[0].SettingsFile = "C:\\Другой\\sec2.ini";
    incoming[1].Name = "Новая";
    ScriptedResolver optionResolver({C::Replace, C::Rename});
    TMergedOptions merged;
    ASSERT_FALSE(
        MergeOptions(options, incoming, MakeOptionCheck(incoming, true), optionResolver, &merged)
            .Cancelled);
    ASSERT_EQ(optionResolver.seen.size(), 2u);
    EXPECT_EQ(optionResolver.seen[0].Dst, "Зажигание / Вторичка");
    EXPECT_EQ(optionResolver.seen[0].DstData, "sec.ini");
    EXPECT_EQ(optionResolver.seen[0].SrcData, "sec2.ini");
    EXPECT_EQ(merged, (TMergedOptions{{0, 0}, {0, 2}, {2, 0}}));
    EXPECT_EQ(options[0].Options[0].SettingsFile, "C:\\Другой\\sec2.ini");
    EXPECT_EQ(options[0].Options[2].Name, "Без файла_");
    EXPECT_EQ(options[2].Name, "Новая");
    EXPECT_EQ(options[2].Options, incoming[1].Options);
}

}  // namespace
}  // namespace vx
