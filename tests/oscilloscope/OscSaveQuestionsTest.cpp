// The questions about unsaved work before Open and before a new run: the answers, the
// save a Yes starts in the background and the operation that waits for it.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <deque>

#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscSaveQuestions.h"
#include "tests/datafile/Golden.h"
#include "tests/oscilloscope/OscSaveFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

using A = TAnswer;

// Runs AskSaveQuestions on its own, without a window. Each row scripts the answers and the results
// of the saves, then compares the questions asked, the saves started and whether the waiting
// operation ran.
TEST(SaveQuestions, AnswersSavesAndTheOperation) {
    TCloseState unsaved;
    unsaved.AskSaveNew = unsaved.SignalUnsaved = true;
    TCloseState both = unsaved;
    both.AskSaveRem = both.NotesModified = true;
    TCloseState bothRecorded = both;
    // A recorded signal changes where the notes go: the question becomes kAskSaveNotesVx4 instead
    // of kAskSaveNotesRtf, and a Yes is then counted in signalSaves, not in notesSaves.
    bothRecorded.RecordedSignal = true;
    TCloseState notesOnly;
    notesOnly.AskSaveRem = notesOnly.NotesModified = true;
    struct Case {
        const char* what;
        TCloseState state;
        bool notes;
        // One answer for each question, taken from the front; a row must list as many as it
        // expects questions.
        std::vector<A> answers;
        std::vector<bool> saves;  // the results of the signal's saves, in turn
        // What SaveNotes returns when a row gets that far. A false there has to stop the
        // operation, as in "notes not saved".
        bool notesSaved;
        std::vector<std::string> asked;
        int signalSaves, notesSaves;
        bool proceeds;
    };
    const Case cases[] = {
        {"nothing unsaved", {}, true, {}, {}, true, {}, 0, 0, true},
        {"option off", {false, true, false, false, false}, true, {}, {}, true, {}, 0, 0, true},
        {"cancel", unsaved, true, {A::Cancel}, {}, true, {kAskSaveSignal}, 0, 0, false},
        {"no", unsaved, true, {A::No}, {}, true, {kAskSaveSignal}, 0, 0, true},
        {"yes, saved", unsaved, true, {A::Yes}, {true}, true, {kAskSaveSignal}, 1, 0, true},
        {"yes, not saved", unsaved, true, {A::Yes}, {false}, true, {kAskSaveSignal}, 1, 0, false},
        {"both no",
         both,
         true,
         {A::No, A::No},
         {},
         true,
         {kAskSaveSignal, kAskSaveNotesRtf},
         0,
         0,
         true},
        {"cancel ends before the notes",
         both,
         true,
         {A::Cancel},
         {},
         true,
         {kAskSaveSignal},
         0,
         0,
         false},
        {"notes cancelled",
         both,
         true,
         {A::No, A::Cancel},
         {},
         true,
         {kAskSaveSignal, kAskSaveNotesRtf},
         0,
         0,
         false},
        {"notes saved by their window",
         notesOnly,
         true,
         {A::Yes},
         {},
         true,
         {kAskSaveNotesRtf},
         0,
         1,
         true},
        {"notes not saved", notesOnly, true, {A::Yes}, {}, false, {kAskSaveNotesRtf}, 0, 1, false},
        {"notes go into the data file",
         bothRecorded,
         true,
         {A::No, A::Yes},
         {true},
         true,
         {kAskSaveSignal, kAskSaveNotesVx4},
         1,
         0,
         true},
        {"the run asks no notes question",
         both,
         false,
         {A::No},
         {},
         true,
         {kAskSaveSignal},
         0,
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets queues of its own, so an answer left over from one row cannot reach the
        // next.
        std::deque<A> answers(c.answers.begin(), c.answers.end());
        std::deque<bool> saves(c.saves.begin(), c.saves.end());
        std::vector<std::string> asked;
        // The completion callbacks of the signal saves that have been started, in the order of
        // their start.
        std::vector<std::function<void(bool)>> pending;
        int notesSaves = 0;
        bool proceeded = false;
        // The hooks capture this pass's locals by reference, so nothing may call them after the
        // pass has ended.
        auto q = std::make_shared<TSaveQuestions>();
        q->State = [&] { return c.state; };
        q->Ask = [&](const std::string& text) {
            asked.push_back(text);
            EXPECT_FALSE(answers.empty());
            // With the script used up, Cancel ends the questions and avoids reading an empty
            // queue; the failure is already recorded by the line before.
            const A a = answers.empty() ? A::Cancel : answers.front();
            if (!answers.empty()) answers.pop_front();
            return a;
        };
        // The signal's save ends later, as the background save does.
        q->SaveSignal = [&](std::function<void(bool)> done) { pending.push_back(std::move(done)); };
        // The comma counts the call first and then returns the row's result.
        q->SaveNotes = [&] { return ++notesSaves, c.notesSaved; };
        AskSaveQuestions(q, c.notes, [&] { proceeded = true; });
        for (std::size_t i = 0; i < pending.size(); ++i) {
            // Until its callback has run the save counts as unfinished, so the operation must
            // still be waiting. In "yes, not saved" the callback then gets false, and proceeded
            // has to stay false to the end.
            EXPECT_FALSE(proceeded) << "the operation went on before the save had ended";
            ASSERT_FALSE(saves.empty());
            const bool ok = saves.front();
            saves.pop_front();
            pending[i](ok);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(static_cast<int>(pending.size()), c.signalSaves);
        EXPECT_EQ(notesSaves, c.notesSaves);
        EXPECT_EQ(proceeded, c.proceeds);
    }
}

// A recorded signal that was never saved, the option on, and a file to open.
class OscSaveQuestions : public test::OscSaveFixture {
protected:
    // The base goes first because it makes the window through which Menu() and FileOpen() are
    // reached. The hooks read the test's members at each call, so a test can change answers and
    // options after SetUp.
    void SetUp() override {
        OscSaveFixture::SetUp();
        HoldRecord(3000);
        TOscFileMenuHooks& h = Menu().Hooks;
        h.AskSaveNew = [this] { return askSaveNew_; };
        h.AskSaveRem = [this] { return askSaveRem_; };
        h.NotesModified = [this] { return notesModified_; };
        h.SaveNotes = [] { return true; };
        h.Ask = [this](const std::string& text) {
            asked_.push_back(text);
            // An unscripted question is answered with Cancel; its text still lands in asked_,
            // where a comparison shows it.
            if (answers_.empty()) return A::Cancel;
            const A a = answers_.front();
            answers_.pop_front();
            return a;
        };
        // Plays the save dialog: an empty saveAs_ is a user who cancels, otherwise the path and
        // the data file filter are filled in as if chosen.
        Menu().Hooks.RunSaveDialog = [this](TSaveDialogState& d) {
            ++dialogs_;
            if (saveAs_.empty()) return false;
            d.FileName = saveAs_;
            d.FilterIndex = sfData;
            return true;
        };
        TOscFileOpen& open = win_->FileOpen();
        open.OnOpened = [this](bool ok) {
            ++opened_;
            shown_ = ok;
        };
        // Takes the place of the open dialog. The count tells whether the questions let the
        // command get this far.
        open.Hooks.ChooseFile = [this](const QString&) {
            ++chosen_;
            return other_;
        };
        // The other file must not hold 3000 samples, because the sample count is how the tests
        // tell it from the record in memory.
        const std::vector<std::uint8_t> bytes = test::LoadGolden("record.golden");
        test::WriteAll(other_, std::string(bytes.begin(), bytes.end()));
    }

    // The record held is still there, unsaved.
    void ExpectUntouched() {
        // Counts only since the last reset, so a test that opens files more than once must set
        // opened_ back to 0 first.
        EXPECT_EQ(opened_, 0);
        EXPECT_EQ(State().CurSignalMode, TSignalMode::Osc);
        EXPECT_EQ(State().AdcPrmFrame.Header.Samples, 3000u);
        EXPECT_TRUE(State().SignalUnsaved);
    }

    // With these defaults only the signal question can come; the notes question needs the other
    // two set by the test.
    bool askSaveNew_ = true, askSaveRem_ = false, notesModified_ = false;
    std::deque<A> answers_;
    std::vector<std::string> asked_;
    std::string saveAs_;
    int dialogs_ = 0, opened_ = 0, chosen_ = 0;
    bool shown_ = false;
    std::string other_ = files_ / "other.vx4";
};

// Opens the other file over an unsaved record, with each answer and each outcome of the save, and
// checks that the open either follows a finished save or leaves the record alone.
TEST_F(OscSaveQuestions, OpenWaitsForTheAnswerAndItsSave) {
    struct Case {
        const char* what;
        std::vector<A> answers;
        std::string saveAs;  // empty: the save dialog is cancelled
        bool opens;
    };
    // Only "out" is created. The folder "missing" does not exist, which is what makes the save of
    // the fourth row fail.
    std::filesystem::create_directory(files_ / "out");
    const Case cases[] = {
        {"cancel leaves all as it was", {A::Cancel}, {}, false},
        {"no opens", {A::No}, {}, true},
        {"yes, the save dialog cancelled", {A::Yes}, {}, false},
        {"yes, the save fails", {A::Yes}, files_ / "missing/x.vx4", false},
        {"yes, saved, then opened", {A::Yes}, files_ / "out/saved.vx4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the record back, since a row that opens the other file replaces the signal and
        // clears the unsaved flag.
        HoldRecord(3000);
        answers_.assign(c.answers.begin(), c.answers.end());
        asked_.clear();
        boxes_.clear();
        saveAs_ = c.saveAs;
        dialogs_ = opened_ = 0;
        win_->OpenDataFile(other_, true);
        // Checked straight after the call: the question is asked inside OpenDataFile, before any
        // event loop runs here.
        EXPECT_EQ(asked_, std::vector<std::string>{kAskSaveSignal});
        // Nothing is read before the save has ended in the background.
        if (c.opens && !c.saveAs.empty()) {
            EXPECT_TRUE(Menu().Writer().Busy());
            EXPECT_FALSE(win_->FileOpen().Busy());
            EXPECT_EQ(opened_, 0);
        }
        if (c.opens) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return opened_ == 1; }, 20000));
            EXPECT_TRUE(shown_);
            EXPECT_NE(State().AdcPrmFrame.Header.Samples, 3000u) << "the other file is open";
            EXPECT_FALSE(State().SignalUnsaved);
        } else {
            // No callback tells that an open did not happen, so the background work is finished
            // and events get 50 ms before the state is checked.
            WaitForBackgroundWork();
            QTest::qWait(50);
            ExpectUntouched();
        }
        if (!c.saveAs.empty() && c.opens) {
            // By now the window shows the other file, so the saved bytes are compared with the
            // pattern instead of with the signal held.
            test::ReadBack back(c.saveAs);
            ASSERT_TRUE(back.ok) << "the saved file is complete";
            EXPECT_EQ(back.samples, test::Pattern(0, AnnouncedSampleBytes(back.c.Header)));
            EXPECT_EQ(back.c.Header.Samples, 3000u);
        }
        EXPECT_EQ(dialogs_, c.answers[0] == A::Yes ? 1 : 0);
        // Only a save that fails shows an error box; a cancelled dialog is no error.
        EXPECT_EQ(boxes_.size(), c.saveAs.find("missing") != std::string::npos ? 1u : 0u);
    }
}

// Goes through the Open button, where the file is chosen only after both questions have been
// answered.
TEST_F(OscSaveQuestions, OpenButtonAsksBothQuestionsOnce) {
    askSaveRem_ = notesModified_ = true;
    answers_ = {A::No, A::No};
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    QTest::mouseClick(Menu().btOpen, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened_ == 1; }, 20000));
    // The notes question has the data file wording, as for the row with RecordedSignal in the
    // table above.
    EXPECT_EQ(asked_, (std::vector<std::string>{kAskSaveSignal, kAskSaveNotesVx4}));
    EXPECT_EQ(chosen_, 1);
    EXPECT_TRUE(shown_);

    // Cancel in the notes question: no open dialog.
    HoldRecord(3000);
    // The second round stops at the notes question: two questions are asked, but ChooseFile is not
    // reached.
    answers_ = {A::No, A::Cancel};
    asked_.clear();
    chosen_ = opened_ = 0;
    QTest::mouseClick(Menu().btOpen, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_EQ(chosen_, 0);
    ExpectUntouched();
}

// Clicks Run over an unsaved record. A start shows as a call of RereadCalibration, and it must
// come only after No or after a save that has succeeded.
TEST_F(OscSaveQuestions, RunStartsOnlyAfterASuccessfulSave) {
    struct Case {
        const char* what;
        A answer;
        std::string saveAs;
        bool starts;
    };
    std::filesystem::create_directory(files_ / "out");
    const Case cases[] = {
        {"cancel", A::Cancel, {}, false},
        {"no", A::No, {}, true},
        {"yes, the save dialog cancelled", A::Yes, {}, false},
        {"yes, saved", A::Yes, files_ / "out/run.vx4", true},
    };
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoldRecord(3000);
        answers_ = {c.answer};
        asked_.clear();
        saveAs_ = c.saveAs;
        // The start goes on to the calibration block's reading: that is where it is caught.
        int starts = 0;
        TOscRegView& v = win_->Control().View;
        v.CalibrationWanted = [] { return true; };
        // The continuation passed in is never called, so the start goes no further than this hook
        // and needs no unit.
        v.RereadCalibration = [&](std::function<void()>) {
            ++starts;
            // Reading the file at the very moment of the start proves the order; reading it after
            // the wait would not.
            if (!c.saveAs.empty()) {
                test::ReadBack back(c.saveAs);
                EXPECT_TRUE(back.ok) << "the save has ended before the start";
            }
        };
        QTest::mouseClick(Probe(*win_).btRun, Qt::LeftButton);
        EXPECT_EQ(asked_, std::vector<std::string>{kAskSaveSignal});
        if (c.starts) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return starts == 1; }, 20000));
        } else {
            WaitForBackgroundWork();
            QTest::qWait(50);
            EXPECT_EQ(starts, 0);
            EXPECT_FALSE(Probe(*win_).btRun->isChecked()) << "the button is up again";
            EXPECT_TRUE(State().SignalUnsaved);
        }
        // The hook holds references to starts and c, which end with this pass, so both hooks are
        // removed before the next row.
        v.CalibrationWanted = {};
        v.RereadCalibration = {};
        v.RunButtonsReact(true);
        // The button's signals are blocked so that raising it is not taken for another click on
        // Run. The Run flag is then cleared by hand for the next row.
        Probe(*win_).btRun->blockSignals(true);
        Probe(*win_).btRun->setChecked(false);
        Probe(*win_).btRun->blockSignals(false);
        win_->Controls.Run = false;
        QApplication::processEvents();
    }
}

// Without the Ask hook the real message box comes up, and its text, title and picture are checked.
TEST_F(OscSaveQuestions, TheQuestionBox) {
    Menu().Hooks.Ask = {};
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    QString text, title;
    bool shot = false;
    // OpenDataFile does not return while the modal box is open, so the timer is started beforehand
    // and works from the box's own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up yet; the next tick looks again.
        if (box == nullptr || !box->isVisible()) return;
        // Stopped before the picture and the click, so that no further tick handles the same box.
        poll.stop();
        text = box->text();
        title = box->windowTitle();
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        shot = box->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc-save-question.png");
        // Cancel closes the box, which lets OpenDataFile return and leaves the record as it was.
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    poll.start(20);
    win_->OpenDataFile(other_, true);
    EXPECT_EQ(text.toStdString(), kAskSaveSignal);
    EXPECT_EQ(title.toStdString(), kAppTitle);
    EXPECT_TRUE(shot);
    QTest::qWait(50);
    ExpectUntouched();
}

}  // namespace
}  // namespace vx
