// The cylinder-efficacy window offscreen: Calc on a recorder record fills the result list,
// the online analysis follows a registration step by step and stops with it, the firing
// order's red frame and the Calc button's down state are seen on the screen, the keys act
// as the table says (and not in the edits), and the data file's block and the car that
// waited for the window reach its panel.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "EfficacyFixture.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/CarBar.h"
#include "oscilloscope/datafile/WindowBlocks.h"
#include "platform/IniFile.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// Samples per second, used both to generate the crank signal and to build the record from it; the
// two have to agree or the speeds would come out wrong.
constexpr double kRate = 100000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps a picture for a person to look at. The result of save is not checked, so a picture that
// cannot be written does not fail a test.
void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

// The engine's record (idle, rev-up, coast-down; a weak third place), made once.
const test::TCyfRecord& Record() {
    // A function-local static is built on the first call and then shared by all tests of the
    // process, which saves generating the signal for each. The record is const; tests that need a
    // shorter one change the header in their own copy of the source.
    static const std::unique_ptr<test::TCyfRecord> rec = [] {
        const CrankSignal sig = GenerateCrank(test::EfficacyEngine(kRate), test::EfficacySeconds());
        return std::make_unique<test::TCyfRecord>(sig.Volts, sig.Sync, kRate);
    }();
    return *rec;
}

// The state the oscilloscope would report with this record loaded: recorder mode, the first
// channel and the synchronisation channel on, and the whole record in view. The time axis runs
// from 0 to samples divided by rate.
TOscSnapshot RecordSnapshot() {
    TOscSnapshot s;
    s.Source = Record().Source();
    s.Header = s.Source.Header;
    s.SignalMode = kSnapModeRecorder;
    s.ChannelOn[0] = true;
    s.SyncOn = true;
    s.DataMin = 0;
    s.DataMax = s.Header.Samples / s.Header.Rate;
    s.ViewMin = 0;
    s.ViewMax = s.DataMax;
    s.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                  "Канал 6", "Канал 7", "Канал 8", "Синхр."};
    return s;
}

// Stands in for the program around the window. The window's requests end in closures that read and
// write the fields here, so a test sets offline, registering, snap or car to make a situation and
// reads done, newSignals, selections and markers to see what the window asked for. Tests prepare
// the fields first and then call Make.
class CyfWindow : public ::testing::Test {
protected:
    TMainConfig config;
    std::unique_ptr<TCyfUnit> unit;
    std::unique_ptr<TCarBar> bar;
    std::unique_ptr<TfmCyf> w;
    TOscSnapshot snap;
    bool offline = true;
    bool registering = false;
    int done = 0;
    int newSignals = 0;
    TCarPrm car = EmptyCar();
    std::vector<std::pair<double, double>> selections, markers;

    void SetUp() override {
        // Stops the test at once if the shared record could not be made, since the later checks
        // would then fail for reasons of their own.
        ASSERT_TRUE(Record().Ok());
        // The folder is one that does not exist, so no settings file is picked up from it and the
        // tests begin with the defaults.
        config.ProgramFolder = "/nonexistent-vx-folder/";
        config.OpenMainIni();
        unit = std::make_unique<TCyfUnit>(config);
        // Read through this at each call, so a test can flip offline while the window is open.
        unit->OfflineReadyNow = [this] { return offline; };
        bar = std::make_unique<TCarBar>(nullptr, "/nonexistent-vx-folder/");
        bar->cbCps->setEditText("60-2");
        snap = RecordSnapshot();
    }
    // Builds the window on the fixture's fields and shows it. Whatever has to be in place at the
    // first show, such as a pending block, a chosen car or an option, must be set before this
    // call.
    void Make() {
        TfmCyf::TEnv env;
        // Hands out the fixture's snapshot but takes Running from registering, so the two cannot
        // contradict each other whatever a test puts into snap.
        env.Snapshot = [this](TOscSnapshot& s) {
            s = snap;
            s.Running = registering;
            return true;
        };
        env.Car = [this] { return car; };
        env.CarBar = [this] { return bar.get(); };
        env.RegistrationBusy = [this] { return registering; };
        env.RegistrationRunning = [this] { return registering; };
        env.StartRegistration = [this] { registering = true; };
        env.StopRegistration = [this] { registering = false; };
        env.RebuildOwnHeader = [] { return Record().Header(); };
        env.NewSignal = [this] {
            // A new empty signal: nothing recorded is shown any more.
            ++newSignals;
            // Cleared before the notification, so that anyone who asks OfflineReadyNow while
            // handling it already hears that no record is there.
            offline = false;
            unit->Notify(ncode::SignalChanged);
        };
        env.SetOscSelection = [this](double a, double b) { selections.push_back({a, b}); };
        env.SetOscMarkers = [this](double a, double b) { markers.push_back({a, b}); };
        w = std::make_unique<TfmCyf>(*unit, env);
        w->OnCalcDone = [this] { ++done; };
        unit->Notify(ncode::FileRead);  // the mode as the oscilloscope shows it
        w->resize(1200, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    // The order matters: the window goes first, then work still running in the background is
    // waited for, and then the events it left behind are delivered. All this happens while the
    // fixture's fields exist, as the closures point to them.
    void TearDown() override {
        w.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
    }
    // Compares with the count before the click, so an earlier calculation does not pass for this
    // one. The wait keeps the event loop running, which lets the result arrive, and gives up after
    // 120000 ms.
    bool CalcByButton() {
        const int before = done;
        QTest::mouseClick(w->btCalc, Qt::LeftButton);
        return QTest::qWaitFor([&] { return done > before; }, 120000);
    }
    // KeyDown takes the key by reference and sets it to 0 when it has used it up. Both signs are
    // required, so false means that the key was left for the focused control.
    bool Key(int key, TShiftState shift = 0) {
        int k = key;
        return w->KeyDown(k, shift) && k == 0;
    }
    static QColor Pixel(QWidget* widget, QPoint p) { return widget->grab().toImage().pixelColor(p); }
    // Brings the block to the length in which the reader hands it over, cutting or filling with
    // zeros, and marks it as waiting. The closure keeps its own copy of the bytes, so the caller's
    // may go.
    void HandOver(std::vector<std::uint8_t> bytes) {
        bytes.resize(kCyfBlockHandOver);
        unit->PendingBlock = [bytes] { return bytes; };
        unit->FileOptionsPending = true;
    }
};

// The result lines as one text, added to failed checks so that the analysis's own messages can be
// read there.
std::string Dump(const TResultList& l) {
    std::string s;
    for (const std::string& line : l.Lines()) s += line + "\n";
    return s;
}

// The offline path from end to end: a click on the button, the calculation, the lines, the panel
// that opens and the header remembered for the data file.
TEST_F(CyfWindow, CalcOnARecordFillsTheResultListWithIcons) {
    Make();
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-3-4-2") << "the car-parameter bar's order";
    EXPECT_EQ(w->btCalc->text(), "Анализ");
    ASSERT_TRUE(CalcByButton());
    EXPECT_TRUE(w->HasResults()) << Dump(w->Lines());
    EXPECT_FALSE(w->Lines().HasError()) << Dump(w->Lines());
    EXPECT_GT(w->Lines().Lines().size(), 1u);
    EXPECT_GE(w->lbResult->count(), 2);
    EXPECT_TRUE(w->gbResult->isVisible()) << "the result panel opens with the lines";
    ASSERT_TRUE(w->AnalysedHeader());
    EXPECT_EQ(w->AnalysedHeader()->Samples, snap.Header.Samples);
    QApplication::processEvents();
    // The first line's icon: coloured pixels in the icon column.
    const QImage list = w->lbResult->viewport()->grab().toImage();
    // Looks at a square of 16 by 16 pixels. Grey, black and white have saturation 0, so text and
    // background do not count, and more than 10 coloured pixels mean that an icon is there.
    int coloured = 0;
    for (int x = 2; x < 18; ++x)
        for (int y = 2; y < 18; ++y) {
            const QColor c = list.pixelColor(x, y);
            if (c.saturation() > 60) ++coloured;
        }
    EXPECT_GT(coloured, 10) << "the result icons are drawn";
    SaveShot(*w, "efficacy-window-calc.png");
}

TEST_F(CyfWindow, InvalidOrderShowsARedFrameAndLettersAreDropped) {
    Make();
    QLineEdit* edit = w->cbCylinderOrder->lineEdit();
    edit->selectAll();
    // Typed key by key so that the edit's filter is exercised: 'a', '+' and the blank are dropped
    // and "1-3-4-2" is left.
    QTest::keyClicks(edit, "1a-3+-4 -2");
    EXPECT_EQ(edit->text(), "1-3-4-2") << "only digits and '-' go in";
    EXPECT_EQ(w->PanelPrm().Cylinders, 4);
    // Cylinder 3 appears twice and 4 is missing, so this is no order. The edit shows it in red
    // while the parameters go on with the last good order.
    w->cbCylinderOrder->setEditText("1-3-3-2");
    EXPECT_FALSE(w->OrderValid());
    EXPECT_EQ(w->PanelPrm().Cylinders, 4) << "the previous order stays";
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clRed);
    // A point on the left edge at half height, where only the frame is painted. This checks the
    // picture itself, beyond the colour property tested above.
    const QColor frame = Pixel(w->cbCylinderOrder, QPoint(0, w->cbCylinderOrder->height() / 2));
    EXPECT_GT(frame.red(), 200);
    EXPECT_LT(frame.green(), 80);
    SaveShot(*w, "efficacy-window-red-order.png");
    edit->selectAll();
    QTest::keyClicks(edit, "1-5-3-6-2-4");
    EXPECT_TRUE(w->OrderValid());
    EXPECT_EQ(w->PanelPrm().Cylinders, 6);
    EXPECT_NE(w->cbCylinderOrder->FrameColor(), clRed);
}

// With no record loaded the button starts a live analysis instead of a calculation. The
// registration is fed in four parts, then stopped by key.
TEST_F(CyfWindow, OnlineAnalysisFollowsTheRegistrationAndStops) {
    offline = false;
    // Set before the window exists, so the later check shows that the option travels from the
    // unit's settings through the window to the crank chain.
    unit->Settings.Options.CpsDigitalPeriod = false;
    Make();
    EXPECT_EQ(w->btCalc->text(), "Пуск");
    // Taken before the key is pressed, to compare with the pressed button afterwards.
    const QImage up = w->btCalc->grab().toImage();
    // VK_F1 + 8 is F9, as the function keys are numbered in sequence.
    ASSERT_TRUE(Key(VK_F1 + 8));
    EXPECT_TRUE(registering) << "the analysis starts a registration itself";
    EXPECT_TRUE(w->LiveRunning());
    EXPECT_TRUE(w->btCalc->isChecked());
    EXPECT_EQ(w->btCalc->text(), "Стоп");
    ASSERT_NE(w->Engine().Crank(), nullptr);
    EXPECT_FALSE(w->Engine().Crank()->Settings().CpsDigitalPeriod) << "the option reaches the crank chain";
    EXPECT_NE(w->btCalc->grab().toImage(), up) << "the down state is drawn";
    SaveShot(*w, "efficacy-window-online.png");

    // The registration grows: code 2 runs one step per change.
    const TSignalSource whole = Record().Source();
    // The source goes on pointing at the complete record and only the header's sample count grows,
    // to 1/4, 2/4, 3/4 and all of it, as a running registration would look. Multiplying before
    // dividing keeps the last step at exactly the full count.
    for (int step = 1; step <= 4; ++step) {
        snap.Source = whole;
        snap.Source.Header.Samples = static_cast<std::uint32_t>(whole.Header.Samples * step / 4);
        snap.Header = snap.Source.Header;
        unit->Notify(ncode::SignalChanged);
    }
    EXPECT_GT(w->Engine().Prm.Res.Rpm.Count(), 100u) << Dump(w->Lines());
    ASSERT_TRUE(Key(VK_F1 + 10));  // F11
    EXPECT_FALSE(w->LiveRunning());
    EXPECT_FALSE(registering) << "the registration it started stops with it";
    EXPECT_EQ(w->btCalc->text(), "Пуск");
    EXPECT_TRUE(w->HasResults());
}

// Plain F9 would analyse the loaded record; with Ctrl the window asks for a new signal first. The
// closure for that clears offline, and from there on the analysis runs as a live one.
TEST_F(CyfWindow, CtrlF9OnARecordStartsANewRegistrationAnalysedOnline) {
    Make();
    ASSERT_EQ(w->btCalc->text(), "Анализ");
    ASSERT_TRUE(Key(VK_F1 + 8, ssCtrl));
    EXPECT_EQ(newSignals, 1);
    EXPECT_TRUE(registering);
    EXPECT_TRUE(w->LiveRunning());
    EXPECT_TRUE(w->btCalc->isChecked());
    EXPECT_EQ(w->btCalc->text(), "Стоп");
    // The new signal now has data: the whole record arrives at once and a single notification has
    // to make the engine read some of it.
    snap.Source = Record().Source();
    snap.Header = snap.Source.Header;
    unit->Notify(ncode::SignalChanged);
    EXPECT_GT(w->Engine().SamplesRead(), 0) << "code 2 in recorder mode runs a step";
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_FALSE(w->LiveRunning());
    EXPECT_FALSE(registering);
}

TEST_F(CyfWindow, CodeOneStopsTheOnlineAnalysisAndCodeTwoOutsideRecorderModeDoesNothing) {
    offline = false;
    Make();
    ASSERT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(w->LiveRunning());
    // The analysis is running, but the snapshot now reports a mode other than the recorder, so the
    // change notification must not lead to a step.
    snap.SignalMode = kSnapModeNone;
    unit->Notify(ncode::SignalChanged);
    EXPECT_EQ(w->Engine().SamplesRead(), 0) << "no step outside recorder mode";
    // Here the registration ends by itself and not through the window, so the field is cleared by
    // hand before the notification that reports it.
    registering = false;
    unit->Notify(ncode::RegStopped);
    EXPECT_FALSE(w->LiveRunning());
    EXPECT_FALSE(w->btCalc->isChecked());
}

TEST_F(CyfWindow, KeysActAsTheTableSaysAndNotInTheEdits) {
    Make();
    // The digit names a cylinder, not a place. In 1-3-4-2 cylinder 3 stands second, which is entry
    // 1 when counting from 0.
    ASSERT_TRUE(Key('3', ssCtrl));
    EXPECT_EQ(w->TopEntry(), 1) << "Ctrl+3 with 1-3-4-2 tops the second position";
    ASSERT_TRUE(Key('5', ssCtrl));
    EXPECT_EQ(w->TopEntry(), 1) << "no fifth cylinder: nothing";
    const bool autoScale = w->btAutoScale->Down();
    ASSERT_TRUE(Key('A'));
    EXPECT_NE(w->btAutoScale->Down(), autoScale);
    // Shift+F8 opens the control view, and with it the phase row and a panel limited to a height
    // of 108.
    ASSERT_TRUE(Key(VK_F1 + 7, ssShift));
    EXPECT_TRUE(w->btControlView->Down());
    EXPECT_TRUE(w->pnPhaseRow->isVisible());
    EXPECT_EQ(w->spControl->maximumHeight(), 108);
    // A widget gets the keyboard focus only in an active window, and the loop below depends on the
    // focus being in the edits.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

    // Two kinds of edit, the line inside a combo box and a number field. In both, letters and F9
    // must come back unused while F12 still moves the splitter.
    for (QWidget* edit : {static_cast<QWidget*>(w->cbCylinderOrder->lineEdit()),
                          static_cast<QWidget*>(w->seSparkAngle)}) {
        edit->setFocus();
        QApplication::processEvents();
        const bool before = w->btAutoScale->Down();
        EXPECT_FALSE(Key('A')) << "letters stay in the edit";
        EXPECT_FALSE(Key(VK_F1 + 8)) << "F9 stays in the edit";
        EXPECT_EQ(w->btAutoScale->Down(), before);
        // Read anew for each edit, as every F12 changes the sizes again.
        const QList<int> sizes = w->spMain->sizes();
        EXPECT_TRUE(Key(VK_F1 + 11)) << "F12 acts in an edit";
        EXPECT_NE(w->spMain->sizes(), sizes);
    }
}

// Encodes a window block as a data file would carry it. Two buttons are pressed and one check,
// number 2, is off, so that a test can tell restored values from defaults. Both markers are NaN,
// which stands for no marker.
std::vector<std::uint8_t> Block(const std::string& order, double spark, int cps, int trigger,
                                double selStart, double selEnd) {
    TCyfBlockState s;
    s.Buttons = {};
    s.Buttons.SeriesBold = true;
    s.Buttons.CalcSelect = true;
    s.Checked.fill(true);
    s.Checked[2] = false;
    s.Controls.Order = order;
    s.Controls.SparkAngle = spark;
    s.Controls.ChCps = cps;
    s.Controls.CylinderTrigger = trigger;
    s.SelectionStart = selStart;
    s.SelectionEnd = selEnd;
    s.Marker1 = kNaN;
    s.Marker2 = kNaN;
    return EncodeCyfBlock(s);
}

TEST_F(CyfWindow, PendingBlockWaitsForTheFirstShowAndBadFieldsAreLeftAlone) {
    const double end = RecordSnapshot().DataMax;
    // The selection from 1 to 2 lies inside the record, so it is to be restored; trigger 5 is
    // valid because the order has six cylinders.
    HandOver(Block("1-5-3-6-2-4", 15, 2, 5, 1, 2));
    Make();  // the first show applies it
    EXPECT_FALSE(unit->FileOptionsPending);
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-5-3-6-2-4");
    EXPECT_EQ(w->seSparkAngle->Value(), 15);
    EXPECT_EQ(w->cbChCps->currentIndex(), 2);
    EXPECT_EQ(w->seCylinderTrigger->Value(), 5);
    EXPECT_TRUE(w->btSeriesBold->Down());
    EXPECT_TRUE(w->btCalcSelect->Down());
    EXPECT_FALSE(unit->Settings.Checked[2]);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], std::make_pair(1.0, 2.0));
    EXPECT_TRUE(markers.empty()) << "markers of NaN are not restored";
    EXPECT_EQ(w->RunPrm().Cylinders, 6);

    // Outside input: NaN spark, a channel beyond the list, trigger 13, selection outside.
    std::vector<std::uint8_t> bad = Block("1-3-4-2", kNaN, 9, 13, end - 1, end + 5);
    // Byte 20 is the length of the order text, which begins at byte 21. A length of 200 goes far
    // beyond the field, and still only the seven characters of "1-3-4-2" may come out.
    bad[20] = 200;
    HandOver(bad);
    // The window is already shown, so the block is applied by this direct call and not by the
    // first show.
    w->ApplySettings();
    EXPECT_EQ(w->cbCylinderOrder->currentText().size(), 7) << "the text of the 26-byte field";
    EXPECT_EQ(w->seSparkAngle->Value(), 15);
    EXPECT_EQ(w->cbChCps->currentIndex(), 2);
    EXPECT_EQ(w->seCylinderTrigger->Value(), 4) << "5 limited by the four cylinders, 13 not taken";
    EXPECT_EQ(selections.size(), 1u);

    // Code 2 before the window applies it drops it.
    HandOver(Block("1-2", 0, 0, 1, 1, 2));
    // A changed signal makes the waiting block meaningless, as it belongs to the file read before.
    // The call after it then finds nothing to apply, and the order remains 1-3-4-2.
    unit->Notify(ncode::SignalChanged);
    w->ApplySettings();
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-3-4-2");
}

TEST_F(CyfWindow, BlockRecordOnlyAfterAnAnalysisAndCarOfCodeEightAtTheFirstLoad) {
    car.CylinderOrder = "1-5-3-6-2-4";
    car.SparkAngle = 7;
    // Sent while only the unit exists, so the unit has to keep the car until the window is made
    // and can take its order and angle.
    unit->Notify(ncode::CarChosen);  // before the window
    Make();
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-5-3-6-2-4");
    EXPECT_EQ(w->seSparkAngle->Value(), 7);
    EXPECT_FALSE(w->HasResults());
    w->cbCylinderOrder->setEditText("1-3-4-2");
    // The order is changed after the car was applied, so the record below must show the edited
    // order next to the car's spark angle of 7.
    ASSERT_TRUE(CalcByButton());
    const std::vector<std::uint8_t> b = w->BlockRecord();
    ASSERT_EQ(b.size(), kCyfBlockSize);
    // The angle's value plays no part here: byte 20 is the order's length, 7 characters, followed
    // by the text itself.
    EXPECT_EQ(b[20], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 21), 7), "1-3-4-2");

    // Through the data file's tables: gathered only for the signal analysed, handed over
    // by the reader when RestoreOpt is on, and restored by the window.
    const auto slot = static_cast<std::size_t>(TWindowSlot::Efficacy);
    TWindowFileTable writer;
    TWindowFileHooks& wh = writer[slot];
    wh.Exists = [] { return true; };
    wh.HasResults = [this] { return w->HasResults(); };
    wh.AnalysedHeader = [this] { return w->AnalysedHeader(); };
    wh.Record = [this] {
        TWindowBlock block;
        block.Record = w->BlockRecord();
        return block;
    };
    TAdcPrm other = snap.Header;
    // Only the rate differs, which is enough to make the header that of another signal, so the
    // window's block must not be gathered for it.
    other.Rate = 1234;
    EXPECT_FALSE(GatherWindowBlocks(writer, other)[slot].has_value()) << "another signal";
    const TWindowBlocks blocks = GatherWindowBlocks(writer, snap.Header);
    ASSERT_TRUE(blocks[slot].has_value());
    TWindowFileTable reader;
    TWindowPending pending;
    bool restore = false;
    TWindowFileHooks& rh = reader[slot];
    // Captured by reference, so the same reader can be run first with the option off and then with
    // it on.
    rh.RestoreOpt = [&restore] { return restore; };
    rh.Exists = [] { return true; };
    rh.Pending = &pending;
    // Does what the program does after a file is read: marks the block as waiting and lets the
    // window fetch it through PendingBlock, which reads the record the reader has just put into
    // pending.
    rh.Apply = [this] {
        unit->FileOptionsPending = true;
        w->ApplySettings();
    };
    unit->PendingBlock = [&pending] { return pending.Record; };
    // An order that differs from the block's, so that both outcomes can be seen: it stays while
    // the option is off and gives way to 1-3-4-2 once it is on.
    w->cbCylinderOrder->setEditText("1-2");
    HandOverWindowBlocks(blocks, reader);
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-2") << "RestoreOpt off skips the block";
    restore = true;
    HandOverWindowBlocks(blocks, reader);
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-3-4-2");
    EXPECT_FALSE(w->HasResults()) << "the block clears the results it does not belong to";
}

TEST_F(CyfWindow, WorkspaceRoundTripKeepsTheKeys) {
    Make();
    // Three settings of different kinds are changed, a button, a list and a view, so that each has
    // a value other than its default when it is saved.
    w->btSeriesPoint->Click();
    w->cbChCps->setCurrentIndex(3);
    ASSERT_TRUE(Key(VK_F1 + 7, ssShift));
    IniFile ini("");
    unit->SaveSettings(&ini);
    EXPECT_TRUE(ini.ReadBool("Cyf", "btSeriesPoint", false));
    EXPECT_EQ(ini.ReadInteger("Cyf", "cbChCps", 0), 3);
    EXPECT_TRUE(ini.ReadBool("Cyf", "btControlView", false));
    EXPECT_FALSE(ini.ReadString("Cyf", "StatPanel0.Height", "").empty());
    // Puts the button and the list back before loading, so that the checks at the end can pass
    // only if LoadSettings restores them in the open window.
    w->btSeriesPoint->Click();
    w->cbChCps->setCurrentIndex(0);
    unit->LoadSettings(&ini);
    EXPECT_TRUE(w->btSeriesPoint->Down());
    EXPECT_EQ(w->cbChCps->currentIndex(), 3);
}

}  // namespace
}  // namespace vx
