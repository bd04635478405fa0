// The oscilloscope's file commands: the save dialog flow and its refusals, the quick
// save's name, an export that leaves the view where it was, and New.
#include <QToolButton>

#include "app/Broadcast.h"
#include "oscilloscope/files/OscFileReader.h"
#include "tests/oscilloscope/OscSaveFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

// Checks the way from a file command to the bytes on disk and to the window's state afterwards.
// Apart from the name rules tested first, each test puts a signal into the state with HoldRecord
// or HoldRecorder, then runs a command by a click or a direct call, with Answer standing in for
// the dialog where one is needed. Saving goes on in the background, so a test waits for it before
// it reads the file back. Message boxes, recent files and the caption are compared as recorded
// lists and strings.
TEST(OscFileNames, QuickSaveNameAndFilterExtension) {
    struct Case {
        int y, mo, d, h, mi, s;
        const char* name;
    };
    // The rows fix the zero padding and the two-digit year: 2009 gives 09, 2100 gives 00, and
    // 14:07:09 gives 14-07-09.
    const Case cases[] = {
        {2024, 3, 5, 14, 7, 9, "/p/Data/Vextor 4 24.03.05 14-07-09.vx4"},
        {2009, 12, 31, 23, 59, 58, "/p/Data/Vextor 4 09.12.31 23-59-58.vx4"},
        {2100, 1, 1, 0, 0, 0, "/p/Data/Vextor 4 00.01.01 00-00-00.vx4"},
    };
    for (const Case& c : cases) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
        t.tm_year = c.y - 1900;
        t.tm_mon = c.mo - 1;
        t.tm_mday = c.d;
        t.tm_hour = c.h;
        t.tm_min = c.mi;
        t.tm_sec = c.s;
        EXPECT_EQ(QuickSaveFileName("/p/", "Vextor 4", t), c.name);
    }
    // The filter picks the extension to append. A name that already ends in it is not given a
    // second one, and index 9, which has no extension, leaves the name as it came.
    const std::tuple<const char*, int, const char*> names[] = {
        {"/d/sig", sfData, "/d/sig.vx4"},    {"/d/pic", sfPng, "/d/pic.png"},
        {"/d/t", sfText, "/d/t.txt"},        {"/d/x.vx4", sfData, "/d/x.vx4"},
        {"/d/raw", sfDoubles, "/d/raw.dbl"}, {"/d/a", 9, "/d/a"},
    };
    for (const auto& [in, filter, out] : names) EXPECT_EQ(WithFilterExtension(in, filter), out);
}

class OscFileMenu : public test::OscSaveFixture {
protected:
    // The save dialog answers with this name and filter, or is cancelled.
    void Answer(std::string name, int filter) {
        // Name and filter are captured by value because the hook runs after Answer has returned.
        Menu().Hooks.RunSaveDialog = [this, name, filter](TSaveDialogState& d) {
            // Stored before the answer is filled in, so dialogs_ holds what the program proposed
            // and not what the test replied.
            dialogs_.push_back(d);
            // An empty name plays the cancelled dialog and leaves the proposed state untouched.
            if (name.empty()) return false;
            d.FileName = name;
            d.FilterIndex = filter;
            return true;
        };
    }
    std::vector<TSaveDialogState> dialogs_;
};

TEST_F(OscFileMenu, SaveThroughTheDialogAndCancel) {
    HoldRecord(3000);
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    // First round: cancelling must leave the signal unsaved, with no box, no recent entry and no
    // file in the folder.
    Answer("", sfData);
    QTest::mouseClick(Menu().btSave, Qt::LeftButton);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].FileName, files_ / kUntitled);
    EXPECT_EQ(dialogs_[0].FilterIndex, sfData);
    EXPECT_TRUE(State().SignalUnsaved);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(recent_.empty());
    EXPECT_EQ(test::FilesIn(files_.path()), std::vector<std::string>{});

    // Created only now, since the check above expects the folder to be empty.
    std::filesystem::create_directory(files_ / "out");
    Answer(files_ / "out/first", sfData);
    QTest::mouseClick(Menu().btSave, Qt::LeftButton);
    WaitForBackgroundWork();
    // SignalUnsaved clears once the save has succeeded, so the file is not read back before that.
    // A failed save would run into the 20 s limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !State().SignalUnsaved; }, 20000));
    const std::string saved = files_ / "out/first.vx4";
    test::ReadBack back(saved);
    ASSERT_TRUE(back.ok);
    // The expected length comes from the header in the state, so a file with too few samples fails
    // as well as one with wrong values.
    EXPECT_EQ(back.samples, test::Pattern(0, AnnouncedSampleBytes(State().AdcPrmFrame.Header)));
    EXPECT_EQ(caption_, "first.vx4");
    EXPECT_EQ(recent_, std::vector<std::string>{"+" + saved});
    EXPECT_EQ(Menu().sdSave.InitialDir, files_ / "out");
    Shot("osc-file-buttons");
}

TEST_F(OscFileMenu, RefusalsWriteNothing) {
    // One refusal: setup prepares a freshly reset state and act gives the command. The box member
    // is the whole expected text, or the key "temp" or "stretch" for messages that are searched
    // for a fragment.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> act;
        std::string box;
    };
    const std::string data = files_ / "rec.vx4";
    const Case cases[] = {
        {"no signal", [] {}, [&] { Menu().SaveAs(kSaveWhole); },
         std::string(kWriteErrorCaption) + ": " + kNoDataText},
        {"earlier-generation file",
         [&] {
             HoldRecord(1000);
             State().FileOrigin = kOriginOlder;
         },
         [&] { Menu().SaveAs(kSaveWhole); },
         std::string(kWriteErrorCaption) + ": " + kOlderFileText},
        {"the temporary file, spelled otherwise", [&] { HoldRecorder(1000); },
         [&] {
             // Leaves the folder and enters it again, as in /a/b/../b/TempData.tmp. The file is
             // the same but the string differs, so comparing path strings alone would not notice
             // it.
             Menu().SaveDataFile(files_.path() + "/../" +
                                     std::filesystem::path(files_.path()).filename().string() +
                                     "/TempData.tmp",
                                 kSaveWhole);
         },
         "temp"},
        {"a stretch of a recorder into its own file",
         [&] {
             HoldRecorder(1000, data);
             State().DataFileName = data;
         },
         [&] { Menu().SaveDataFile(files_.path() + "/./rec.vx4", kSaveScreen); }, "stretch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        // Each row starts from an empty state, which also drops the temporary file's name, so the
        // name is set again before setup runs.
        State() = TOscState{};
        State().TempFileName = files_ / kTempFileName;
        c.setup();
        // Taken after setup, because setup may create files of its own; only what the command adds
        // or removes should show.
        const std::vector<std::string> before = test::FilesIn(files_.path());
        // The list of names would not reveal a file overwritten in place, so the contents are
        // compared too.
        const std::string sourceBytes = test::ReadAll(data);
        c.act();
        WaitForBackgroundWork();
        QApplication::processEvents();
        ASSERT_EQ(boxes_.size(), 1u);
        if (c.box == "temp")
            EXPECT_NE(boxes_[0].find("в текущий временный файл"), std::string::npos);
        else if (c.box == "stretch")
            EXPECT_NE(boxes_[0].find("в текущий открытый файл данных"), std::string::npos);
        else
            EXPECT_EQ(boxes_[0], c.box);
        EXPECT_EQ(test::FilesIn(files_.path()), before);
        EXPECT_EQ(test::ReadAll(data), sourceBytes);
        // The descriptor a row leaves behind is closed here, before the next row replaces the
        // state, and -1 then marks that no file is held.
        if (State().AdcPrmFrame.Place.File >= 0) ::close(State().AdcPrmFrame.Place.File);
        State().AdcPrmFrame.Place.File = -1;
    }
    // A stretch of an oscilloscope record may overwrite the file it came from.
    HoldRecord(1000);
    // These three bytes are no data file, so a successful read back shows that the save replaced
    // them.
    test::WriteAll(data, "old");
    State().DataFileName = data;
    boxes_.clear();
    ASSERT_TRUE(Save(data, kSaveScreen));
    EXPECT_TRUE(test::ReadBack(data).ok);
}

TEST_F(OscFileMenu, QuickSaveGoesToTheDataFolder) {
    HoldRecord(1000);
    // A fixed clock makes the name predictable: year 124 is 2024 and month 2 is March, hence
    // 24.03.05.
    Menu().Hooks.Now = [] {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 14;
        t.tm_min = 7;
        t.tm_sec = 9;
        return t;
    };
    Menu().Hooks.ProgramTitle = [] { return std::string("Vextor 4"); };
    // Only the title and the clock supply the name here; the test gives no dialog answer.
    Menu().AutoSaveDataFile();
    const std::string path = files_ / "Data/Vextor 4 24.03.05 14-07-09.vx4";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !State().SignalUnsaved; }, 20000));
    EXPECT_TRUE(test::ReadBack(path).ok);
    EXPECT_EQ(recent_, std::vector<std::string>{"+" + path});
}

TEST_F(OscFileMenu, TextExportOfTheScreenKeepsTheView) {
    HoldRecord(2000);
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
    // Narrows the view to a part of the record, so that an export which reset it to the whole
    // would be noticed.
    bar.SetView(0.5, 0.7);
    // Lets the axis follow the scroll bar before its limits are taken as the reference.
    QApplication::processEvents();
    const double min = Probe(*win_).chMain->BottomAxis()->Minimum();
    const double max = Probe(*win_).chMain->BottomAxis()->Maximum();
    const double view0 = bar.ViewMin, view1 = bar.ViewMax;
    Answer(files_ / "screen", sfText);
    Menu().cscbMainExport(1, 2);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].FilterIndex, sfText);
    EXPECT_EQ(dialogs_[0].DefaultExt, "txt");
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    const std::string text = test::ReadAll(files_ / "screen.txt");
    std::size_t rows = 0;
    // Counts line ends, stepping two characters each time to get past the CR LF just found.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++rows;
    // One row a sample between the axis limits (1 ms apart), and the header rows.
    const auto samples =
        static_cast<std::size_t>(std::floor(max * 1000) - std::ceil(min * 1000)) + 1;
    // Limits of 0.25 and 0.5 s, for instance, hold 500 - 250 + 1 = 251 samples, both ends
    // included, so 251 to 255 rows pass.
    EXPECT_GE(rows, samples);
    EXPECT_LE(rows, samples + 4);
    EXPECT_DOUBLE_EQ(bar.ViewMin, view0);
    EXPECT_DOUBLE_EQ(bar.ViewMax, view1);
    EXPECT_DOUBLE_EQ(Probe(*win_).chMain->BottomAxis()->Minimum(), min);
    EXPECT_DOUBLE_EQ(Probe(*win_).chMain->BottomAxis()->Maximum(), max);
}

TEST_F(OscFileMenu, VectorExportWritesAMetafile) {
    HoldRecord(2000);
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    Answer(files_ / "picture", sfEmf);
    Menu().cscbMainExport(1, 1);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].DefaultExt, "emf");
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    const std::string emf = test::ReadAll(files_ / "picture.emf");
    // Has to be fatal, as the reads below index the string directly up to byte 55.
    ASSERT_GE(emf.size(), 108u);
    // Reads four bytes as a little-endian number, the highest byte first: 20 45 4D 46 becomes
    // 0x464D4520.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(emf[at + i]);
        return v;
    };
    EXPECT_EQ(u32(0), 1u);            // EMR_HEADER
    EXPECT_EQ(u32(40), 0x464D4520u);  // " EMF"
    EXPECT_EQ(u32(48), emf.size());   // the header's byte count
    std::size_t pos = 0;
    std::uint32_t last = 0, records = 0;
    // Every record starts with its type and its size, four bytes each, and the size includes these
    // eight bytes. Adding it leads to the next record.
    while (pos + 8 <= emf.size()) {
        const std::uint32_t size = u32(pos + 4);
        // A size of 0 would keep pos in place and the loop would never end.
        ASSERT_GE(size, 8u);
        last = u32(pos);
        pos += size;
        ++records;
    }
    // A last record that claims more bytes than remain carries pos past the end and fails here.
    EXPECT_EQ(pos, u32(48));  // the records add up to the header's count
    EXPECT_EQ(u32(52), records);
    EXPECT_EQ(last, 14u);     // EMR_EOF
    EXPECT_GT(records, 10u);  // the chart was drawn into it
}

// The autotune block's parameter has no use here; a file opened and saved again keeps it.
TEST_F(OscFileMenu, AnOpenedFileSavedAgainKeepsItsAutotuneParameter) {
    HoldRecord(2000);
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    const std::string first = files_ / "first.vx4";
    ASSERT_TRUE(Save(first, kSaveWhole));
    // The same file with a parameter in its autotune block.
    std::vector<std::uint8_t> bytes;
    {
        TFileSource src;
        ASSERT_TRUE(src.Open(first));
        TDataFileContent c;
        ASSERT_TRUE(ReadDataFileContent(src, c));
        // Set in the decoded content, since the window offers no use for it, and written out again
        // as a complete file.
        c.Autotune.Param = 7;
        TVectorSink sink;
        ASSERT_TRUE(WriteDataFileContent(c, src, sink));
        bytes = sink.Bytes();
    }
    const std::string withParam = files_ / "param.vx4";
    test::WriteAll(withParam, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(test::ReadBack(withParam).ok);
    // Makes sure the parameter really is in the input; otherwise a failure at the end could not be
    // blamed on the window.
    ASSERT_EQ(test::ReadBack(withParam).c.Autotune.Param, 7);

    // Replaces the record held so far, so the next save can only get the 7 from what the reader
    // kept.
    ASSERT_TRUE(win_->FileReader().ReadDataFile(withParam, kDefaultReadDataFileSet));
    const std::string again = files_ / "again.vx4";
    ASSERT_TRUE(Save(again, kSaveWhole));
    const test::ReadBack back(again);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.c.Autotune.Param, 7);
}

TEST_F(OscFileMenu, NewClearsTheSignal) {
    // A recorder signal keeps its samples in a file, so New has a descriptor and a temporary file
    // to give up besides the state.
    HoldRecorder(1000);
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    bool car = false, ruler = false;
    Menu().Hooks.SelectDefaultCar = [&] { car = true; };
    Menu().Hooks.ResetRuler = [&] { ruler = true; };
    QTest::mouseClick(Menu().btNew, Qt::LeftButton);
    EXPECT_EQ(State().CurSignalMode, TSignalMode::None);
    EXPECT_EQ(State().AdcPrmFrame.Place.File, -1);
    EXPECT_FALSE(std::filesystem::exists(State().TempFileName));
    EXPECT_EQ(caption_, kUntitled);
    EXPECT_TRUE(car && ruler);
    EXPECT_TRUE(std::find(codes_.begin(), codes_.end(), ncode::DataCleared) != codes_.end());
    // Nothing left to save.
    Menu().SaveAs(kSaveWhole);
    ASSERT_EQ(boxes_.size(), 1u);
    // After New the save is refused with the same text as when there never was a signal.
    EXPECT_EQ(boxes_[0], std::string(kWriteErrorCaption) + ": " + kNoDataText);
    Shot("osc-after-new");
}

}  // namespace
}  // namespace vx
