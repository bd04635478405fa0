// The analyses' shared plain pieces: the result-list model with its tags, copy and safe
// save, the progress sink's 50 ms polling and cancel, and the snapshot's sensor lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analyses/common/Messages.h"
#include "analyses/common/OscSnapshot.h"
#include "analyses/common/Progress.h"
#include "analyses/common/ResultList.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// A tag counts only when its marker and the blank after it open the line. Otherwise the tag is
// Plain and the body is the whole line, as for "(!)no blank" with its missing blank, or "[X] a"
// with a letter that is no tag.
TEST(ResultList, TagsAreRecognisedOnlyAtTheStartOfALine) {
    const struct {
        const char* Line;
        TResultTag Tag;
        const char* Body;
    } cases[] = {
        {"(!) Ошибка", TResultTag::Error, "Ошибка"},
        {"/!\\ Внимание", TResultTag::Warning, "Внимание"},
        {"{i} Начало анализа", TResultTag::Info, "Начало анализа"},
        {"[R] a", TResultTag::Red, "a"},
        {"[Y] a", TResultTag::Yellow, "a"},
        {"[G] a", TResultTag::Green, "a"},
        {"[?] a", TResultTag::Unknown, "a"},
        {"[X] a", TResultTag::Plain, "[X] a"},
        {"(!)no blank", TResultTag::Plain, "(!)no blank"},
        {"text (!) later", TResultTag::Plain, "text (!) later"},
        {"", TResultTag::Plain, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ResultTagOf(c.Line), c.Tag);
        EXPECT_EQ(ResultBody(c.Line), c.Body);
    }
}

TEST(ResultList, LinesKeepTheirTagsInTheCopyAndTheSavedFile) {
    TResultList list;
    list.AddInfo("Начало анализа: 12:00:00");
    list.AddWarning("Выполнена автоматическая инверсия исходных данных.");
    // Information and warnings do not count as errors; the flag turns on only with the AddError
    // below.
    EXPECT_FALSE(list.HasError());
    list.AddError(std::string(kAnalysisAborted) + kSupportSentence);
    list.Add(TResultTag::Plain, "итог");
    EXPECT_TRUE(list.HasError());
    // Text puts each tag's marker and a blank before its line, nothing before a plain one, and
    // joins the lines with a newline but adds none after the last. The saved file does end in a
    // newline, hence the text + "\n" compared below.
    const std::string text =
        "{i} Начало анализа: 12:00:00\n/!\\ Выполнена автоматическая инверсия исходных "
        "данных.\n(!) Аварийное завершение процесса анализа. Пожалуйста, отправьте текущий "
        "файл данных разработчикам на support@vextor4.example.\nитог";
    EXPECT_EQ(list.Text(), text);

    test::TempDir dir;
    const std::string path = dir / "Отчёт.txt";
    // An old file of the same name makes the save replace something, so leftover bytes of "old"
    // would show in the comparison.
    test::TempDir::WriteBytes(path, "old");
    ASSERT_TRUE(list.SaveToFile(path));
    EXPECT_EQ(test::TempDir::ReadBytes(path), text + "\n");
    EXPECT_EQ(dir.Listing(), "Отчёт.txt;");  // no temporary file left behind
}

TEST(ResultList, AFailedSaveLeavesTheOldFile) {
    test::TempDir dir;
    TResultList list;
    list.AddInfo("x");
    EXPECT_FALSE(list.SaveToFile(dir / "missing/folder.txt"));
    // A folder that cannot take the temporary file keeps its old report.
    const std::string sub = dir / "ro";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    test::TempDir::WriteBytes(sub + "/r.txt", "old");
    // Mode 0500 forbids creating files in the folder, while r.txt itself stays writable to its
    // owner. A save that wrote straight into r.txt would therefore succeed and lose the old
    // report; one that needs a temporary file beside it has to fail.
    ASSERT_EQ(::chmod(sub.c_str(), 0500), 0);
    // Root is not held back by the mode bits, so the save would go through and the check makes
    // sense only for other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(list.SaveToFile(sub + "/r.txt"));
        EXPECT_EQ(test::TempDir::ReadBytes(sub + "/r.txt"), "old");
    }
    ::chmod(sub.c_str(), 0700);
}

TEST(ResultList, DefaultFileNameTakesTheDataFilesName) {
    // The folder is dropped and the last extension replaced by .txt. The dot in the folder v2.0 is
    // not taken for an extension, nor is the leading dot of .hidden, and an empty data file name
    // gives a fixed name.
    const struct {
        const char* DataFile;
        const char* Expected;
    } cases[] = {
        {"/data/Пуск 1.vx4", "/rep/Пуск 1.txt"},
        {"/data/v2.0/noext", "/rep/noext.txt"},
        {"", "/rep/Безымянный.txt"},
        {"/data/.hidden", "/rep/.hidden.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DataFile);
        EXPECT_EQ(DefaultResultFileName(c.DataFile, "/rep/"), c.Expected);
    }
}

// A clock the test moves.
struct TFakeClock {
    std::int64_t Now = 1000;
    TProgressSink::TClock Fn() {
        // The function holds a pointer to this clock, so a sink sees each change of Now at its
        // next call. The clock must stay in place and outlive the sink, which is why the tests
        // declare it first.
        return [this] { return Now; };
    }
};

TEST(ProgressSink, TheWindowIsAskedAtMostEvery50Ms) {
    TFakeClock clock;
    std::vector<std::pair<std::int64_t, std::int64_t>> shown;
    TProgressSink sink(
        [&](std::int64_t done, std::int64_t total) {
            shown.push_back({done, total});
            return false;
        },
        clock.Fn());
    // The count runs from the sink's making at 1000 and more than 50 ms must pass: 1050 is not
    // enough, 1051 is. Each asking restarts it, so after 1051 the next is due at 1102, not 1101.
    // The long gap up to 5000 brings one call, not one for each 50 ms missed.
    const struct {
        std::int64_t At;
        bool Shown;
    } steps[] = {{1000, false}, {1030, false}, {1050, false}, {1051, true},
                 {1052, false}, {1101, false}, {1102, true},  {5000, true}};
    std::int64_t done = 0;
    std::size_t expected = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.At);
        clock.Now = s.At;
        EXPECT_TRUE(sink.Step(++done, 100));
        expected += s.Shown;
        // This must be an ASSERT: with nothing shown, the back() below would read an empty vector.
        ASSERT_EQ(shown.size(), expected);
        if (s.Shown) {
            EXPECT_EQ(shown.back().first, done);
        }
    }
}

TEST(ProgressSink, ACancelStaysUntilTheNextStart) {
    TFakeClock clock;
    int asked = 0;
    // The handler's true means cancel, and it comes on the second asking only.
    TProgressSink sink([&](std::int64_t, std::int64_t) { return ++asked == 2; }, clock.Fn());
    clock.Now += 51;
    EXPECT_TRUE(sink.Step(1, 10));
    clock.Now += 51;
    // The step whose asking brings the cancel already returns false, so the caller can stop at
    // once.
    EXPECT_FALSE(sink.Step(2, 10));
    clock.Now += 51;
    EXPECT_FALSE(sink.Step(3, 10));  // not asked again
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(sink.Cancelled());
    sink.Start();
    EXPECT_FALSE(sink.Cancelled());
    EXPECT_TRUE(sink.Step(4, 10));  // within 50 ms of the start
    // Without a window nothing is ever cancelled.
    TProgressSink none;
    EXPECT_TRUE(none.Step(1, 1));
}

// A long run asks for its dialog through the sink: the handler hears the total, and the
// 50 ms count starts afresh as the dialog shows.
TEST(ProgressSink, ShowAsksTheHandlerAndStartsTheCountAfresh) {
    TFakeClock clock;
    int asked = 0;
    std::vector<std::int64_t> totals;
    // The counter is raised before it is compared, so it is never 0 there: the handler counts its
    // calls and never cancels.
    TProgressSink sink([&](std::int64_t, std::int64_t) { return ++asked == 0; }, clock.Fn());
    sink.Show(7);  // no handler yet: nothing but the count
    sink.SetShow([&](std::int64_t total) { totals.push_back(total); });
    clock.Now += 40;
    sink.Show(1234);
    EXPECT_EQ(totals, std::vector<std::int64_t>{1234});
    // The dialog was shown at 1040 and the time is now 1090: 90 ms after the sink was made, but
    // just 50 after the show. Without the fresh count this step would ask the window; with it, the
    // asking comes at 1091.
    clock.Now += 50;
    EXPECT_TRUE(sink.Step(1, 1234));
    EXPECT_EQ(asked, 0) << "within 50 ms of the dialog's show";
    clock.Now += 1;
    EXPECT_TRUE(sink.Step(2, 1234));
    EXPECT_EQ(asked, 1);
}

TEST(OscSnapshot, OnlyLinearSensorsConvert) {
    TOscSnapshot s;
    s.Sensors[0] = {2.5, -1};
    s.SensorLinear[0] = true;
    s.Sensors[1] = {3, 4};  // a table sensor: its line is not used
    // Both arrays start at zero, so the zeros expected for the second sensor hold whether
    // SensorCoefs writes them or leaves them alone.
    std::array<double, 8> slopes{}, offsets{};
    SensorCoefs(s, slopes, offsets);
    EXPECT_EQ(slopes[0], 2.5);
    EXPECT_EQ(offsets[0], -1);
    EXPECT_EQ(slopes[1], 0);
    EXPECT_EQ(offsets[1], 0);
}

}  // namespace
}  // namespace vx
