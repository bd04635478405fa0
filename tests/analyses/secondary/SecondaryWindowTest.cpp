// The secondary-ignition window offscreen: Calc on the simulator's record from the button,
// the control panel's rules through its widgets, the keys, the settings and the data file's
// block as a user meets them, and a screenshot with pixel probes.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "analyses/common/ReplaySource.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/SecWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/SmallDialogs.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/OscWindow.h"
#include "platform/IniFile.h"
#include "sim/EngineKinds.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/secondary/SecondaryFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/QtBridge.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// Holds a record's run at its n-th progress tick until the GUI thread lets it go on. Every
// tick is 100 ms after the last, so every chunk asks the dialog whether Stop was pressed.
struct TRunGate {
    std::atomic<int> Ticks{0};
    std::atomic<int> HoldAt{-1};  // none
    QSemaphore Reached, Go;
    std::function<std::int64_t()> Clock() {
        return [this] {
            const int n = ++Ticks;
            if (n == HoldAt.load()) {
                Reached.release();
                Go.acquire();
            }
            return std::int64_t{100} * n;
        };
    }
};

class SecWindow : public ::testing::Test {
protected:
    TMainConfig config;
    TSecondaryUnit unit{config};
    std::unique_ptr<test::TSecRecord> rec;
    test::TFakeHost host;
    std::unique_ptr<TfmSec> w;
    TOscSnapshot snap;
    bool recorded = true;
    bool running = false;
    int newRecordings = 0, starts = 0, changed = 0, cleared = 0;
    std::vector<int> chartKeys;
    TCarPrm car;
    struct TOscMarkers {
        int First, Second;
        double T1, T2;
    };
    std::vector<TOscMarkers> oscMarkers;

    void SetUp() override {
        SecondaryIgnition p;
        p.Seconds = 3;
        rec = std::make_unique<test::TSecRecord>(MakeSecondaryIgnition(p), 1e6);
        ASSERT_TRUE(rec->Ok());
        snap.Source = rec->Source();
        snap.Header = snap.Source.Header;
        snap.SignalMode = TSignalMode::Recorder;
        for (std::size_t ch = 0; ch < 8; ++ch)
            snap.ChannelOn[ch] = rec->Header().ChannelOn[ch] != 0;
        snap.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                         "Канал 6", "Канал 7", "Канал 8", "Синхр."};
        snap.SyncOn = rec->Header().SyncBytes > 0;
        unit.RecordedData = [this] { return recorded && !running; };
        unit.Notify(ncode::FileRead);
        host.Hooks.Snapshot = [this](TOscSnapshot& s) {
            s = snap;
            return true;
        };
        host.Hooks.Car = [this] { return car; };
        host.Hooks.NewRecording = [this] { ++newRecordings; };
        host.Hooks.StartRegistration = [this] {
            ++starts;
            running = true;
        };
        host.Hooks.StopRegistration = [this] { running = false; };
        host.Hooks.RegRunning = [this] { return running; };
        host.Hooks.SetOscMarkers = [this](std::uint8_t first, std::uint8_t second, double t1,
                                          double t2, std::uint8_t) {
            oscMarkers.push_back({first, second, t1, t2});
        };
        w = std::make_unique<TfmSec>(unit, host);
        w->ResultsChanged = [this] { ++changed; };
        w->ResultsCleared = [this] { ++cleared; };
        w->ChartKeys = [this](QKeyEvent* e) {
            if (e->key() != Qt::Key_C) return false;
            chartKeys.push_back(e->key());
            return true;
        };
        w->resize(1300, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->cbChNegative->setCurrentIndex(0);
    }
    void TearDown() override { w.reset(); }

    void Click(TSpeedButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }
    // The window's events are processed until a record's run on the worker pool has ended.
    void WaitForRun() {
        QElapsedTimer t;
        t.start();
        while (w->Calculating() && t.elapsed() < 120000) QTest::qWait(5);
        EXPECT_FALSE(w->Calculating()) << "the run did not end";
    }
    // Calc on the record from the button, until its results are shown.
    void Calc() {
        Click(w->btCalc);
        WaitForRun();
    }
    // A window of its own over the host as it stands, shown as the fixture's.
    void Remake() {
        w.reset();
        w = std::make_unique<TfmSec>(unit, host);
        w->resize(1300, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->cbChNegative->setCurrentIndex(0);
    }
    bool Key(int key, TShiftState shift = 0) {
        int k = key;
        return w->KeyDown(k, shift);
    }
    static QColor Pixel(QWidget* inWindow, QWidget* window, QPoint at) {
        return window->grab().toImage().pixelColor(inWindow->mapTo(window, at));
    }
};

// The window's letters (the statistics' Q, V, T …, the result list's R) are plain keys:
// with Ctrl or Alt the key goes on to the main menu, so that Ctrl+Q ends the program and
// Ctrl+R opens the notes even right after a click on the chart or a statistics panel.
TEST_F(SecWindow, LettersWithCtrlOrAltGoOnToTheMainMenu) {
    QTest::mouseClick(w->MainChart()->chMain, Qt::LeftButton, {}, QPoint(100, 100));
    const bool statistics = w->StatSide()->StatisticsShown();
    const bool results = w->gbResult->isVisibleTo(w.get());
    for (const TShiftState s : {ssCtrl, ssAlt, static_cast<TShiftState>(ssCtrl | ssShift)})
        for (const int k : {'Q', 'R', 'V', 'T', 'A', 'S'}) {
            int key = k;
            EXPECT_FALSE(w->KeyDown(key, s)) << char(k) << " with " << int(s);
            EXPECT_EQ(key, k);
        }
    EXPECT_EQ(w->StatSide()->StatisticsShown(), statistics);
    EXPECT_EQ(w->gbResult->isVisibleTo(w.get()), results);
    // Plain, they are the window's.
    EXPECT_TRUE(Key('Q'));
    EXPECT_NE(w->StatSide()->StatisticsShown(), statistics);
    EXPECT_TRUE(Key('R'));
    EXPECT_NE(w->gbResult->isVisibleTo(w.get()), results);
}

TEST_F(SecWindow, CalcOnARecordFromTheButtonGivesResultsAndTheScreenshot) {
    // The button's looks: recorded data, live up, live down.
    EXPECT_EQ(w->btCalc->Caption(), "Анализ");
    EXPECT_EQ(w->btCalc->property("fontColour").toInt(), 0x905050);
    EXPECT_EQ(w->btCalc->GroupIndex(), 0) << "on recorded data the button springs back";
    Calc();
    EXPECT_TRUE(w->HasResults()) << ::testing::PrintToString(w->Lines().Lines());
    EXPECT_FALSE(w->btCalc->Down());
    EXPECT_GT(w->Analysis().Engine().Prm.Results.FrameCount, 10);
    EXPECT_GE(changed, 1);
    EXPECT_GE(cleared, 1);
    EXPECT_TRUE(w->gbResult->isVisible()) << "the result lines are shown";
    ASSERT_TRUE(w->AnalysedHeader().has_value());
    EXPECT_EQ(w->AnalysedHeader()->Samples, snap.Header.Samples);

    // The markers: read-outs in the chart's mapping, a double click sends the oscilloscope
    // to the stretch, the clicked marker first; an unmapped marker does nothing.
    w->MapMarkerTime = [](double x) { return x < 0 ? std::nan("") : x / 10000; };
    w->ChangeMarkerPos(100, 250);
    EXPECT_EQ(w->lbM21Angle->text().toStdString(),
              "ΔA=" + w->MainChart()->FormatDegrees(150, true));
    EXPECT_TRUE(w->lbM21Angle->text().contains(QString::fromUtf8("°")));
    EXPECT_EQ(w->lbM21Time->text(), "ΔT=15 мс");
    // The chart's read-out box holds the same texts, the delta drawn from "@D".
    TGridBoxCell cell;
    ASSERT_TRUE(w->MainChart()->MarkerPosBox->GetCell(1, 2, cell));
    EXPECT_EQ(cell.Text, "@DT=15 мс");
    w->DblClickMarker(2, 100, 250);
    ASSERT_EQ(oscMarkers.size(), 1u);
    EXPECT_EQ(oscMarkers[0].First, 2);
    EXPECT_EQ(oscMarkers[0].Second, 1);
    EXPECT_DOUBLE_EQ(oscMarkers[0].T1, 0.025);
    EXPECT_DOUBLE_EQ(oscMarkers[0].T2, 0.01);
    w->DblClickMarker(1, -5, 250);
    EXPECT_EQ(oscMarkers.size(), 1u);
    w->DblClickMarker(2, -5, 250);
    ASSERT_EQ(oscMarkers.size(), 2u);
    EXPECT_EQ(oscMarkers[1].Second, 0) << "the other marker is not mapped";
    w->ChangeMarkerPos(-5, 250);
    EXPECT_EQ(w->lbM1Time->text(), "T1=-");

    // DIS shows the polarity signs under "1-3-4-2": "-" blue, "+" red.
    w->cbIgnitionType->setCurrentIndex(1);
    QApplication::processEvents();
    QLabel* minus = w->lbSparkPolarity[0];
    QLabel* plus = w->lbSparkPolarity[2];
    ASSERT_TRUE(minus->isVisible() && plus->isVisible());
    EXPECT_EQ(minus->text(), "-");
    EXPECT_EQ(plus->text(), "+");
    const QImage shot = w->grab().toImage();
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(shot.save(QString(VX_TEST_OUTPUT_DIR) + "/TfmSec-calc.png"));
    const auto at = [&](QWidget* c, QPoint p) { return shot.pixelColor(c->mapTo(w.get(), p)); };
    EXPECT_EQ(at(plus, QPoint(1, 1)), QColor(Qt::red));
    EXPECT_EQ(at(minus, QPoint(1, 1)), QColor(Qt::blue));

    // An order that is none: the list's frame turns red.
    w->cbCylinderOrder->setEditText("1-3-4");
    QApplication::processEvents();
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clRed);
    const QImage bad = w->grab().toImage();
    bad.save(QString(VX_TEST_OUTPUT_DIR) + "/TfmSec-bad-order.png");
    EXPECT_EQ(bad.pixelColor(
                  w->cbCylinderOrder->mapTo(w.get(), QPoint(0, w->cbCylinderOrder->height() / 2))),
              QColor(Qt::red));
    EXPECT_FALSE(plus->isVisible()) << "no signs under an invalid order";

    // Live data: the button stays down with its pressed colour.
    recorded = false;
    unit.Notify(ncode::RegStarted);
    EXPECT_EQ(w->btCalc->Caption(), "Пуск");
    EXPECT_EQ(w->btCalc->property("fontColour").toInt(), static_cast<int>(clGreen));
    w->btCalc->SetDown(true);
    w->UpdateCalcButton();
    EXPECT_EQ(w->btCalc->Caption(), "Стоп");
    EXPECT_EQ(w->btCalc->property("fontColour").toInt(), static_cast<int>(clRed));
    EXPECT_EQ(Pixel(w->btCalc, w.get(), QPoint(4, 4)), ToQColor(kSecRunDownColour));
}

TEST_F(SecWindow, PanelRulesThroughTheControls) {
    // DIS while single-cylinder: back to classic.
    ASSERT_TRUE(Key(VK_F1 + 5));
    EXPECT_TRUE(w->btSingleCylinder->Down());
    EXPECT_EQ(w->lbCylinderTrigger->text(), "Номер текущего цилиндра:");
    w->cbIgnitionType->setCurrentIndex(1);
    EXPECT_TRUE(w->btGeneral->Down());
    EXPECT_EQ(w->lbCylinderTrigger->text(), "Номер цилиндра синхронизации:");
    // A non-classic mode with DIS: the type back to "Классическое".
    ASSERT_TRUE(Key(VK_F1 + 6));
    EXPECT_TRUE(w->btContiguous->Down());
    EXPECT_EQ(w->cbIgnitionType->currentText(), "Классическое");
    EXPECT_FALSE(w->cbChTrigger->isEnabled());
    EXPECT_TRUE(w->property("contiEnabled").toBool());

    // DIS on one channel twice is not two-channel.
    ASSERT_TRUE(Key(VK_F1 + 4));
    w->cbIgnitionType->setCurrentIndex(1);
    w->cbChPositive->setCurrentIndex(0);
    EXPECT_EQ(w->PanelSettings().TwoChannels, 0);
    EXPECT_FALSE(w->property("wasteEnabled").toBool());
    w->cbChPositive->setCurrentIndex(1);
    EXPECT_EQ(w->PanelSettings().TwoChannels, 1);
    EXPECT_TRUE(w->property("wasteEnabled").toBool());

    // A letter typed into the order does nothing.
    QLineEdit* edit = w->cbCylinderOrder->lineEdit();
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-3-4-2");

    // A cylinder above the new count is clamped to it.
    w->seCylinderTrigger->SetValue(4);
    EXPECT_EQ(w->PanelSettings().TriggerIndex, 2);
    w->cbCylinderOrder->setEditText("1-3-2");
    EXPECT_EQ(w->seCylinderTrigger->Value(), 3);
    EXPECT_EQ(w->PanelSettings().TriggerCylinder, 3);

    // With a result, an order change leaves the views' settings alone.
    w->cbIgnitionType->setCurrentIndex(0);
    w->cbCylinderOrder->setEditText("1-3-4-2");
    Calc();
    ASSERT_TRUE(w->HasResults());
    const TSecSettings view = w->ViewSettings();
    w->cbCylinderOrder->setEditText("1-5-3-6-2-4");
    EXPECT_EQ(w->PanelSettings().CylinderCount, 6);
    EXPECT_EQ(w->ViewSettings().CylinderCount, view.CylinderCount);
    EXPECT_EQ(w->ViewSettings().FiringOrder, view.FiringOrder);
}

// The main chart's markers after Calc: the panel's read-outs follow the frame's first paint,
// a real double click on a marker sends the oscilloscope to the markers' times, and the
// Edit menu's copy items follow the chart's selection.
TEST_F(SecWindow, TheChartsMarkersReachTheReadOutsAndTheOscilloscope) {
    Calc();
    ASSERT_TRUE(w->HasResults());
    TSecMainChart* chart = w->MainChart();
    chart->ShowFrameNumber(2);
    QApplication::processEvents();
    w->grab();
    const double x1 = chart->mrtxM1->Value(), x2 = chart->mrtxM2->Value();
    EXPECT_EQ(w->lbM1Angle->text().toStdString(), "A1=" + chart->FormatDegrees(x1, false));
    const double t1 = chart->MarkerTime(x1), t2 = chart->MarkerTime(x2);
    ASSERT_FALSE(std::isnan(t1));
    ASSERT_FALSE(std::isnan(t2));
    EXPECT_NE(w->lbM1Time->text(), "T1=-");

    const TRect r = chart->chMain->ChartRect();
    // The chart reads a double click's place from the cursor.
    const QPoint at(chart->mrtxM1->MarkerPos(), (r.Top + r.Bottom) / 2);
    QCursor::setPos(chart->chMain->mapToGlobal(at));
    QTest::mouseMove(chart->chMain, at);
    QTest::mouseDClick(chart->chMain, Qt::LeftButton, {}, at);
    ASSERT_EQ(oscMarkers.size(), 1u);
    EXPECT_EQ(oscMarkers[0].First, 1);
    EXPECT_EQ(oscMarkers[0].Second, 2);
    EXPECT_DOUBLE_EQ(oscMarkers[0].T1, t1);
    EXPECT_DOUBLE_EQ(oscMarkers[0].T2, t2);

    EXPECT_EQ(w->UpdateCopySelectMenu(), (TCopySelectItems{false, false, false}));
    chart->stxMain->SetSelection(true, x1, x2);
    EXPECT_EQ(w->UpdateCopySelectMenu(), (TCopySelectItems{true, true, true}));
}

TEST_F(SecWindow, KeysOfTheShell) {
    // F8 closes and opens the control panel, Ctrl+F8 the marker box, F12 the statistics side.
    ASSERT_TRUE(Key(VK_F1 + 7));
    EXPECT_FALSE(w->ControlPanelOpen());
    ASSERT_TRUE(Key(VK_F1 + 7));
    EXPECT_TRUE(w->ControlPanelOpen());
    ASSERT_TRUE(Key(VK_F1 + 7, ssCtrl));
    EXPECT_TRUE(w->btMarkerPosBox->Down());
    EXPECT_TRUE(w->MainChart()->MarkerBoxVisible()) << "the read-outs on the chart";
    EXPECT_TRUE(w->ControlPanelOpen());
    // Hidden on the chart (its menu), the button follows.
    w->MainChart()->MarkerPosBox->SetVisible(false);
    EXPECT_FALSE(w->btMarkerPosBox->Down());
    ASSERT_TRUE(Key(VK_F1 + 7, ssCtrl));
    EXPECT_TRUE(w->MainChart()->MarkerBoxVisible());
    ASSERT_TRUE(Key(VK_F1 + 11));
    EXPECT_FALSE(w->StatSideOpen());
    ASSERT_TRUE(Key(VK_F1 + 11));
    EXPECT_TRUE(w->StatSideOpen());
    // A letter the chart takes goes to its hook; R shows the result list.
    ASSERT_TRUE(Key('C', ssShift));
    EXPECT_EQ(chartKeys, std::vector<int>{Qt::Key_C});
    EXPECT_FALSE(w->gbResult->isVisible());
    ASSERT_TRUE(Key('R'));
    EXPECT_TRUE(w->gbResult->isVisible());
    EXPECT_FALSE(Key('Y'));

    // F11 on recorded data does nothing.
    EXPECT_TRUE(Key(VK_F1 + 10));
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(w->btCalc->Down());

    // Ctrl+F9 on recorded data: a new recording and the live diagnosis.
    ASSERT_TRUE(Key(VK_F1 + 8, ssCtrl));
    EXPECT_EQ(newRecordings, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(running);
    EXPECT_EQ(w->Analysis().Engine().LiveCalc, 1);
    recorded = false;
    unit.Notify(ncode::RegStarted);
    EXPECT_TRUE(w->btCalc->Down());
    EXPECT_EQ(w->btCalc->Caption(), "Стоп");
    // F11 stops it.
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_FALSE(w->btCalc->Down());
    EXPECT_EQ(w->Analysis().Engine().LiveCalc, 0);
    EXPECT_FALSE(running);
}

TEST_F(SecWindow, SettingsAndTheFileBlockReachTheControls) {
    // A workspace: the panel's keys show.
    IniFile ini("");
    ini.WriteInteger("Sec", "cbIgnitionType", 2);
    ini.WriteString("Sec", "cbCylinderOrder", "1-5-3-6-2-4");
    ini.WriteInteger("Sec", "seCylinderTrigger", 5);
    ini.WriteInteger("Sec", "ModeMet", 1);
    ini.WriteBool("Sec", "SparkPolar0", true);
    ini.WriteInteger("Sec", "ViewMode", 9);
    unit.LoadSettings(&ini);
    EXPECT_EQ(w->cbIgnitionType->currentIndex(), 2);
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-5-3-6-2-4");
    EXPECT_EQ(w->seCylinderTrigger->Value(), 5);
    EXPECT_TRUE(w->btSingleCylinder->Down());
    EXPECT_EQ(w->lbSparkPolarity[0]->text(), "+");
    EXPECT_EQ(unit.Settings.Chart.ViewMode, 0);
    IniFile out("");
    unit.SaveSettings(&out);
    EXPECT_EQ(out.ReadString("Sec", "cbCylinderOrder", ""), "1-5-3-6-2-4");
    EXPECT_EQ(out.ReadInteger("Sec", "ModeMet", -1), 1);

    // The block of a data file, RestoreOpt on: applied at once, a result cleared.
    ASSERT_TRUE(Key(VK_F1 + 4));
    w->cbIgnitionType->setCurrentIndex(0);
    w->cbCylinderOrder->setEditText("1-3-4-2");
    Calc();
    ASSERT_TRUE(w->HasResults());
    TSecWindowSettings s;
    s.Panel.CylinderOrder = "1-2-3";
    s.Panel.ChNegative = 3;
    s.Panel.ModeMet = 2;
    const std::vector<std::uint8_t> block = EncodeSecBlock(s);
    unit.FileBlock.assign(block.begin(), block.begin() + kSecBlockHandOver);
    unit.FileOptionsPending = true;
    unit.Notify(ncode::OptionsApplied);
    EXPECT_FALSE(unit.FileOptionsPending);
    EXPECT_FALSE(w->HasResults());
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-2-3");
    EXPECT_EQ(w->cbChNegative->currentIndex(), 3);
    EXPECT_TRUE(w->btContiguous->Down());
    // The block gathered from the controls.
    const std::vector<std::uint8_t> again = w->BlockRecord();
    ASSERT_EQ(again.size(), kSecBlockSize);
    EXPECT_EQ(again[108], 3);
    EXPECT_EQ(again[112], 2);

    // A car chosen with the window: type, order and signs.
    car.IgnitionType = 2;
    car.CylinderOrder = "1-2";
    car.SparkPolar = "+-";
    unit.Notify(ncode::CarChosen);
    EXPECT_EQ(w->cbIgnitionType->currentIndex(), 0) << "DIS falls back in the sequential mode";
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-2");
    EXPECT_EQ(w->lbSparkPolarity[0]->text(), "+");
    EXPECT_EQ(w->lbSparkPolarity[1]->text(), "-");
}

TEST_F(SecWindow, CalcFillsTheMainChartAndTheStatisticsSideAndTheirKeysArrive) {
    // The window as the program makes it: its own chart and statistics side in the hosts.
    w.reset();
    w = std::make_unique<TfmSec>(unit, host);
    w->resize(1300, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->cbChNegative->setCurrentIndex(0);
    ASSERT_NE(w->MainChart(), nullptr);
    ASSERT_NE(w->StatSide(), nullptr);
    EXPECT_TRUE(w->ChartHost()->isAncestorOf(w->MainChart()));
    EXPECT_TRUE(w->StatHost()->isAncestorOf(w->StatSide()));
    Calc();
    ASSERT_TRUE(w->HasResults()) << ::testing::PrintToString(w->Lines().Lines());
    QApplication::processEvents();
    EXPECT_TRUE(w->MainChart()->FrameDrawn()) << "the newest frame is drawn";
    EXPECT_GT(w->MainChart()->cscbMain->FrameCount(), 10);
    // Keys through the window: F2 the compact parade (the chart), L the history charts (the side).
    EXPECT_TRUE(Key(VK_F1 + 1));
    EXPECT_EQ(w->ChartState ? w->ChartState().ViewMode : -1, 1);
    EXPECT_TRUE(Key('B'));
    EXPECT_FALSE(w->StatSide()->State().LineChart);
    EXPECT_TRUE(Key('L'));
    EXPECT_TRUE(w->StatSide()->State().LineChart);
    // Home and End step a frame back and on; with Ctrl to the first and the last frame.
    TChartScrollControlBar& bar = *w->MainChart()->cscbMain;
    const int count = bar.FrameCount();
    EXPECT_TRUE(Key(VK_HOME, ssCtrl));
    EXPECT_EQ(bar.FrameCurrent(), 1);
    EXPECT_TRUE(Key(VK_END));
    EXPECT_EQ(bar.FrameCurrent(), 2);
    EXPECT_TRUE(Key(VK_END, ssCtrl));
    EXPECT_EQ(bar.FrameCurrent(), count);
    EXPECT_TRUE(Key(VK_HOME));
    EXPECT_EQ(bar.FrameCurrent(), count - 1);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/secondary-window-whole.png"));
}

// The probe's channel on a sensor in kilovolts (as the simulator's "Вторичное напряжение",
// prefix exponent 3) labels the voltages in kilovolts wherever they show: the boxes of the
// main chart's axis, the large value boxes beside the sparks and the captions of the two
// voltage panels of the statistics. A sensor in volts, and a channel without a sensor, read
// volts. The record reads about 10 at the breakdown, so the axis box's largest magnitude
// stays in the unit's own group whichever the unit. Calc runs again on the same window for
// each sensor: the labels follow the sensor of each analysis.
TEST_F(SecWindow, TheProbesSensorPrefixLabelsTheVoltagesInTheChartBoxesAndStatistics) {
    const struct {
        std::string Id;
        int Prefix;
        std::string Unit;
        const char* Shot;
    } cases[] = {
        {"5A1B0C2D3E4F50617283940000000004", 3, "КВ", "TfmSec-kilovolts.png"},
        {"5A1B0C2D3E4F50617283940000000005", 0, "В", "TfmSec-volts.png"},
        {"", 0, "В", nullptr},
    };
    // The window as the program makes it: the results reach its chart and statistics side.
    Remake();
    TSecMainChart& chart = *w->MainChart();
    QLabel* breakdownCaption = w->StatSide()->findChild<QLabel*>("pnVoltageDisruptionLabel");
    QLabel* burnCaption = w->StatSide()->findChild<QLabel*>("pnVoltageBurningLabel");
    QLabel* timeCaption = w->StatSide()->findChild<QLabel*>("pnTimeBurningLabel");
    ASSERT_TRUE(breakdownCaption && burnCaption && timeCaption);
    EXPECT_EQ(breakdownCaption->text(), "Напряжение пробоя") << "no unit before a result";
    if (!chart.LargeBoxes()) Click(chart.btIgnitionParam);
    ASSERT_TRUE(chart.LargeBoxes());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sensor prefix " << c.Prefix << " " << c.Unit);
        snap.SensorIds[0] = c.Id;
        snap.SensorPrefix[0] = c.Prefix;
        Calc();
        ASSERT_TRUE(w->HasResults()) << ::testing::PrintToString(w->Lines().Lines());
        QApplication::processEvents();
        ASSERT_TRUE(chart.FrameDrawn());

        // The main chart: the signal box and the marker box of the shown axis.
        TAxisControlToolEx& axis = *chart.axes[kSecAxisCpx];
        ASSERT_TRUE(axis.Visible());
        TAxisSignalBox& signal = *axis.SignalBox();
        signal.CalcSignalParams();
        const bool maxLarger = std::fabs(signal.SigMax()) >= std::fabs(signal.SigMin());
        const TSignalOption largest = maxLarger ? soMaximum : soMinimum;
        ASSERT_GE(std::fabs(signal.Sig(largest)), 1.0);
        ASSERT_LT(std::fabs(signal.Sig(largest)), 1000.0);
        EXPECT_EQ(signal.RowTexts(largest).Unit, c.Unit);
        EXPECT_EQ(axis.MarkerBox()->RowTexts(signal.Sig(largest)).Unit, c.Unit);

        // The value box of the first cylinder: breakdown and burning voltage.
        const std::array<std::string, 5> lines = chart.LargeBoxLines(0);
        for (const int k : {1, 2}) {
            SCOPED_TRACE(lines[static_cast<std::size_t>(k)]);
            const std::string& line = lines[static_cast<std::size_t>(k)];
            ASSERT_GT(line.size(), c.Unit.size() + 1);
            EXPECT_NE(line, "-");
            EXPECT_EQ(line.substr(line.size() - c.Unit.size() - 1), " " + c.Unit);
            EXPECT_NE(line[0], ' ');
        }

        // The statistics: the two voltage panels name the unit, the others do not.
        EXPECT_EQ(breakdownCaption->text().toStdString(), "Напряжение пробоя, " + c.Unit);
        EXPECT_EQ(burnCaption->text().toStdString(), "Напряжение горения, " + c.Unit);
        EXPECT_EQ(timeCaption->text(), "Время горения");
        if (c.Shot != nullptr) {
            QDir().mkpath(VX_TEST_OUTPUT_DIR);
            EXPECT_TRUE(w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + c.Shot));
        }
    }
}

// The control panel in the page the dock gives on a laptop's 1024 x 600, in a narrower one
// and on a 1600 x 1000 screen, with the result list shown: every group and button shows
// whole inside the window (no part of the panel scrolls or cuts it), no group covers
// another, and where the width lets them the groups stand on one line as before.
TEST_F(SecWindow, TheControlPanelShowsWholeAtEveryWidth) {
    struct Case {
        int Width, Height;
        bool OneLine;
    };
    w->gbResult->show();
    // 1440: a 1600 x 1000 screen's window that is not maximised.
    for (const Case c : {Case{1024, 518, false}, Case{800, 518, false}, Case{1440, 800, false},
                         Case{1600, 918, true}}) {
        SCOPED_TRACE(c.Width);
        w->resize(c.Width, c.Height);
        QTest::qWait(50);
        const QRect window = w->rect();
        std::vector<QWidget*> groups;
        for (const char* name : {"gbIgnition", "gbConnection", "gbMarker", "gbControl"})
            groups.push_back(w->findChild<QWidget*>(name));
        groups.push_back(w->gbResult);
        std::vector<QWidget*> shown = groups;
        for (QWidget* b : std::initializer_list<QWidget*>{
                 w->btCalc, w->btGeneral, w->btSingleCylinder, w->btContiguous, w->cbIgnitionType,
                 w->cbCylinderOrder, w->cbChNegative, w->seCylinderTrigger, w->lbM21Time,
                 w->gbResult->btResultSave, w->gbResult->btResultClose})
            shown.push_back(b);
        for (QWidget* g : shown) {
            ASSERT_NE(g, nullptr);
            ASSERT_TRUE(g->isVisible()) << g->objectName().toStdString();
            // Whole within every host up to the window.
            for (QWidget* host = g->parentWidget(); host != nullptr; host = host->parentWidget()) {
                const QRect r(g->mapTo(host, QPoint(0, 0)), g->size());
                EXPECT_TRUE(host->rect().contains(r)) << g->objectName().toStdString() << " cut by "
                                                      << host->objectName().toStdString();
                if (host == w.get()) break;
            }
            EXPECT_TRUE(window.contains(QRect(g->mapTo(w.get(), QPoint(0, 0)), g->size())));
        }
        // Never squeezed below what its controls and captions need.
        for (QWidget* g : groups)
            EXPECT_GE(g->width(), g->minimumSizeHint().width()) << g->objectName().toStdString();
        EXPECT_GE(w->gbResult->lbCaption->width(), w->gbResult->lbCaption->sizeHint().width());
        for (std::size_t i = 0; i < groups.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(groups[i]->geometry().intersects(groups[j]->geometry()))
                    << groups[i]->objectName().toStdString() << " over "
                    << groups[j]->objectName().toStdString();
        const bool oneLine = std::all_of(groups.begin(), groups.end(),
                                         [&](QWidget* g) { return g->y() == groups[0]->y(); });
        EXPECT_EQ(oneLine, c.OneLine);
        // The main chart keeps a readable height above the panel.
        EXPECT_GE(w->MainChart()->chMain->height(), 120);
        EXPECT_TRUE(w->grab().save(QString(VX_TEST_OUTPUT_DIR) +
                                   QString("/TfmSec-control-%1.png").arg(c.Width)));
    }
    // Without the results the groups share the whole line.
    w->gbResult->hide();
    QTest::qWait(50);
    EXPECT_EQ(w->gbControl->y(), w->findChild<QWidget*>("gbIgnition")->y());
    EXPECT_EQ(w->gbControl->geometry().right(), w->spControl->width() - 3);
    EXPECT_GT(w->gbMarker->width(), w->gbMarker->minimumSizeHint().width());
    EXPECT_TRUE(w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmSec-control-1600-plain.png"));
}

// The statistics bars on a laptop's page and on a large one: V writes each bar's average
// into it and T labels the value axis, whatever the size; without them neither shows.
TEST_F(SecWindow, TheStatisticsBarsShowTheirValuesAndAxisAtEverySize) {
    Calc();
    ASSERT_TRUE(w->HasResults()) << ::testing::PrintToString(w->Lines().Lines());
    TSecStatSide& side = *w->StatSide();
    // White text pixels inside a bar's lower part (the bars are the cylinders' colours).
    const auto valuePixels = [](TChart* chart, const QImage& image, int bar) {
        const int left = chart->BottomAxis()->CalcPosValue(bar - 0.45) + 2;
        const int right = chart->BottomAxis()->CalcPosValue(bar + 0.45) - 2;
        const int bottom = chart->LeftAxis()->CalcPosValue(0) - 2;
        int n = 0;
        for (int x = left; x <= right; ++x)
            for (int y = std::max(0, bottom - 30); y <= bottom; ++y)
                if (image.pixelColor(x, y) == QColor(Qt::white)) ++n;
        return n;
    };
    // Dark label pixels left of the plot.
    const auto axisPixels = [](TChart* chart, const QImage& image) {
        const TRect r = chart->ChartRect();
        int n = 0;
        for (int x = 0; x < r.Left - 2; ++x)
            for (int y = std::max(0, r.Top); y < std::min(image.height(), r.Bottom); ++y)
                if (image.pixelColor(x, y).value() < 100) ++n;
        return n;
    };
    struct Case {
        const char* Screen;
        int Width, Height;
        bool Shown;
    };
    for (const Case c : {Case{"1024x600", 1024, 518, true}, Case{"1024x600", 1024, 518, false},
                         Case{"1600x1000", 1600, 918, true}, Case{"1600x1000", 1600, 918, false}}) {
        SCOPED_TRACE(std::string(c.Screen) + (c.Shown ? " V and T" : " plain"));
        w->resize(c.Width, c.Height);
        if (side.State().BarAvrValue != c.Shown) {
            EXPECT_TRUE(Key('V'));
        }
        if (side.State().AxisLabel != c.Shown) {
            EXPECT_TRUE(Key('T'));
        }
        QTest::qWait(50);
        for (int panel : {0, 1}) {
            TChart* chart = side.BarChart(panel);
            ASSERT_TRUE(chart->isVisible());
            EXPECT_GE(chart->height(), 60);
            const QImage image = chart->grab().toImage();
            for (int bar = 0; bar < 4; ++bar) {
                if (c.Shown)
                    EXPECT_GT(valuePixels(chart, image, bar), 10) << panel << " bar " << bar;
                else
                    EXPECT_EQ(valuePixels(chart, image, bar), 0) << panel << " bar " << bar;
            }
            if (c.Shown)
                EXPECT_GT(axisPixels(chart, image), 5) << panel;
            else
                EXPECT_EQ(axisPixels(chart, image), 0) << panel;
        }
        EXPECT_TRUE(w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmSec-bars-" + c.Screen +
                                   (c.Shown ? "-VT" : "") + ".png"));
    }
}

// A record's run on the worker pool behind the progress dialog: the GUI answers while the
// run waits in its middle (the test clicks Stop then), Stop ends the run with the frames
// found so far shown like a normal end, and Calc runs the whole record again afterwards.
TEST_F(SecWindow, StopInTheProgressDialogShowsTheFramesSoFarAndCalcRunsAgain) {
    TRunGate gate;
    host.Clock = gate.Clock();
    // Codes 11 and 10 reach this window too, as the program broadcasts them to every unit.
    host.Hooks.Broadcast = [this](std::uint8_t code) { unit.Notify(code); };
    Remake();
    gate.HoldAt = 12;
    Click(w->btCalc);
    ASSERT_TRUE(w->Calculating());
    TProgressDialog* dialog = w->Progress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(w->HasResults()) << "the views let go of the analysis during the run";
    EXPECT_FALSE(w->AnalysedHeader().has_value()) << "no block for a file saved meanwhile";
    ASSERT_TRUE(gate.Reached.tryAcquire(1, 60000)) << "the run reaches its twelfth tick";
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->btCancel->isEnabled()) << "the window's own code 11 leaves Stop usable";
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    gate.Go.release();
    WaitForRun();
    EXPECT_TRUE(w->Analysis().Stopped());
    EXPECT_EQ(w->Progress(), nullptr);
    EXPECT_TRUE(w->isEnabled()) << "code 10 enabled the window again";
    const std::vector<std::string>& lines = w->Lines().Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Завершение анализа: "), std::string::npos)
        << ::testing::PrintToString(lines);
    const std::int64_t partial = w->Analysis().Engine().Prm.Results.FrameCount;
    EXPECT_GT(partial, 0);
    ASSERT_TRUE(w->HasResults());
    EXPECT_EQ(w->MainChart()->cscbMain->FrameCount(), partial) << "the frames so far are shown";
    EXPECT_EQ(w->lbResult->count(), static_cast<int>(lines.size()));

    // Calc again: the whole record.
    gate.HoldAt = -1;
    Calc();
    EXPECT_FALSE(w->Analysis().Stopped());
    EXPECT_GT(w->Analysis().Engine().Prm.Results.FrameCount, partial);
    EXPECT_EQ(w->MainChart()->cscbMain->FrameCount(),
              w->Analysis().Engine().Prm.Results.FrameCount);
}

// Live diagnosis from an empty signal (as after Ctrl+F9's new recording) records at the
// oscilloscope's rate knob: the shown signal has no rate to check.
TEST_F(SecWindow, LiveDiagnosisFromAnEmptySignalTakesTheRateKnob) {
    const TAdcPrm own = snap.Header;  // the controls: the record's channels at 1 MHz
    host.Hooks.OwnHeader = [own] { return std::optional<TAdcPrm>(own); };
    Remake();
    snap.Header.Rate = 0;
    snap.Header.Samples = 0;
    snap.SignalMode = TSignalMode::None;
    recorded = false;
    unit.Notify(ncode::FileRead);
    ASSERT_EQ(w->btCalc->Caption(), "Пуск");
    ASSERT_TRUE(Key(VK_F1 + 8));
    EXPECT_EQ(starts, 1) << ::testing::PrintToString(w->Lines().Lines());
    EXPECT_EQ(w->Analysis().Engine().LiveCalc, 1);
    EXPECT_TRUE(w->btCalc->Down());
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_EQ(w->Analysis().Engine().LiveCalc, 0);
    EXPECT_FALSE(running);
}

// Calc starts a live diagnosis with a registration of its own unless one runs already, and
// its end stops only the registration it started; a registration that does not start
// leaves the button up and the analysis idle.
TEST_F(SecWindow, LiveCalcStopsOnlyTheRegistrationItStarted) {
    const struct {
        const char* Name;
        bool Running, Starts;
        int StartCalls;
        bool Live, RunningAfter;
    } cases[] = {
        {"Calc starts the registration", false, true, 1, true, false},
        {"a registration runs already", true, true, 0, true, true},
        {"the registration does not start", false, false, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        starts = 0;
        running = c.Running;
        host.Hooks.StartRegistration = [this, &c] {
            ++starts;
            running = c.Starts;
        };
        Remake();
        recorded = false;
        unit.Notify(ncode::FileRead);
        ASSERT_EQ(w->btCalc->Caption(), "Пуск");
        ASSERT_TRUE(Key(VK_F1 + 8));
        EXPECT_EQ(starts, c.StartCalls);
        EXPECT_EQ(w->Analysis().Engine().LiveCalc, c.Live ? 1 : 0);
        EXPECT_EQ(w->btCalc->Down(), c.Live);
        if (c.Live) {
            ASSERT_TRUE(Key(VK_F1 + 10));
            EXPECT_EQ(w->Analysis().Engine().LiveCalc, 0);
            EXPECT_FALSE(w->btCalc->Down());
            EXPECT_EQ(w->Lines().Lines().back(), std::string("{i} ") + sec_text::kNoCycle);
        }
        EXPECT_EQ(running, c.RunningAfter);
    }
}

// A record above a million samples runs behind the progress dialog with the other windows
// disabled (code 11) and enabled again at its end (code 10); a shorter one without either.
TEST_F(SecWindow, ALongRecordRunsBehindTheDialogBetweenCodes11And10) {
    std::vector<int> codes;
    host.Hooks.Broadcast = [this, &codes](std::uint8_t code) {
        codes.push_back(code);
        unit.Notify(code);
    };
    Remake();
    for (const test::TDialogCase& c : test::kDialogCases) {
        SCOPED_TRACE(c.Samples);
        codes.clear();
        snap.Source = TReplaySource(rec->Source()).Grown(c.Samples);
        snap.Header = snap.Source.Header;
        Click(w->btCalc);
        EXPECT_EQ(w->Progress() != nullptr, c.Dialog);
        if (c.Dialog) {
            EXPECT_EQ(w->Progress()->lbCaption->text().toStdString(), "Идет анализ…");
            EXPECT_EQ(codes, std::vector<int>{kSecWindowsDisabled});
        }
        WaitForRun();
        EXPECT_EQ(codes, c.Dialog ? (std::vector<int>{11, 10}) : std::vector<int>{});
        EXPECT_EQ(w->Progress(), nullptr);
        EXPECT_TRUE(w->isEnabled());
        ASSERT_FALSE(w->Lines().Lines().empty());
        EXPECT_EQ(w->Lines().Lines().front().rfind("{i} Начало анализа: ", 0), 0u);
    }
}

// What the set-up asks of the views and the oscilloscope: every series of the main chart
// draws a column's points within the negative channel's full scale x Insignificant (0.02)
// of its mean at the mean; a live Calc fits the axes afresh, and with the option LockDraw
// holds the oscilloscope's drawing (bit 1) till the analysis ends, by Stop or with the window.
TEST_F(SecWindow, TheSetUpsToleranceAxesAndDrawLockReachTheChartAndTheOscilloscope) {
    // The tolerance is the oscilloscope's option, not the default share.
    snap.Insignificant = 0.035;
    Calc();
    ASSERT_TRUE(w->HasResults());
    const double tolerance = std::fabs(rec->Header().Offset[0]) * 0.035;
    ASSERT_GT(tolerance, 0);
    for (const TFastLineSeries* s : w->MainChart()->series)
        EXPECT_DOUBLE_EQ(s->Insignificant, tolerance);
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/secondary-draw-tolerance.png");

    const struct {
        const char* Name;
        bool LockDraw, CloseWindow;
        std::vector<std::string> Locks;
    } cases[] = {
        {"without the option (the end frees the bit all the same)", false, false, {"1 off"}},
        {"stopped", true, false, {"1 on", "1 off"}},
        {"closed with the window", true, true, {"1 on", "1 off"}},
    };
    std::vector<std::string> locks;
    host.Hooks.SetDrawLock = [&locks](std::uint32_t bit, bool on) {
        locks.push_back(std::to_string(bit) + (on ? " on" : " off"));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        unit.Options.LockDraw = c.LockDraw;
        running = false;
        Remake();
        recorded = false;
        unit.Notify(ncode::FileRead);
        w->MainChart()->axes[0]->SetMinMax(-7.5, 12.25);
        locks.clear();
        ASSERT_TRUE(Key(VK_F1 + 8));
        ASSERT_EQ(w->Analysis().Engine().LiveCalc, 1);
        EXPECT_DOUBLE_EQ(w->MainChart()->axes[0]->Minimum(), -20);
        EXPECT_DOUBLE_EQ(w->MainChart()->axes[0]->Maximum(), 20);
        EXPECT_EQ(locks.size(), c.LockDraw ? 1u : 0u);
        if (c.CloseWindow)
            w.reset();
        else
            ASSERT_TRUE(Key(VK_F1 + 10));
        EXPECT_EQ(locks, c.Locks);
    }
    host.Hooks.SetDrawLock = nullptr;
}

// A Ctrl start on a record clears the signal first: the live diagnosis takes the own header
// the new recording left where the one before had no offset on the negative channel.
TEST_F(SecWindow, ACtrlStartReadsTheOwnHeaderAfterTheNewRecording) {
    TAdcPrm before = rec->Header();
    for (auto& offset : before.Offset) offset = 0;  // not built yet
    TAdcPrm after = rec->Header();
    after.Rate = 2 * before.Rate;
    bool cleared = false;
    host.Hooks.NewRecording = [&cleared] { cleared = true; };
    host.Hooks.OwnHeader = [&] { return std::optional<TAdcPrm>(cleared ? after : before); };
    Remake();
    Key(VK_F1 + 8, ssCtrl);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(w->Analysis().Engine().Prm.Work.ResultHeader.Rate, after.Rate);
    if (w->Analysis().Engine().LiveCalc != 0) Key(VK_F1 + 10);
    host.Hooks.NewRecording = nullptr;
    host.Hooks.OwnHeader = nullptr;
}

// A live step that brings new frames draws the main chart once before they are painted:
// the layout's axis alignment, the frame change and the view's refresh for the frames and
// again for their statistics each drew it before.
TEST_F(SecWindow, ALiveStepDrawsTheMainChartOnce) {
    const TReplaySource replay(rec->Source());
    const TAdcPrm own = replay.Record().Header;
    host.Hooks.OwnHeader = [own] { return std::optional<TAdcPrm>(own); };
    Remake();
    snap.Source = {};
    snap.Header = own;
    snap.Header.Samples = 0;
    recorded = false;
    unit.Notify(ncode::FileRead);
    ASSERT_TRUE(Key(VK_F1 + 8, ssCtrl));
    ASSERT_EQ(w->Analysis().Engine().LiveCalc, 1) << ::testing::PrintToString(w->Lines().Lines());
    snap.SignalMode = TSignalMode::Recorder;
    TChart& chart = *w->MainChart()->chMain;
    int draws = 0;
    chart.OnAfterDraw = [&draws, drawn = chart.OnAfterDraw](TChart& c, TCanvas& canvas) {
        ++draws;
        if (drawn) drawn(c, canvas);
    };
    const TSecEngine& e = w->Analysis().Engine();
    int stepsWithFrames = 0;
    TChunking chunks;
    chunks.Kind = TChunking::TKind::Fixed;
    chunks.Size = 100000;
    replay.Run(chunks, [&](const TReplayChunk& c) {
        const std::int64_t frames = e.Prm.Results.FrameCount;
        QApplication::processEvents();
        draws = 0;
        snap.Source = c.Source;
        snap.Header = c.Source.Header;
        unit.Notify(ncode::SignalChanged);
        QApplication::processEvents();
        if (e.Prm.Results.FrameCount == frames) return true;
        ++stepsWithFrames;
        EXPECT_EQ(draws, 1) << "at sample " << c.End << ", " << e.Prm.Results.FrameCount
                            << " frames";
        EXPECT_EQ(w->MainChart()->cscbMain->FrameCurrent(), e.Prm.Results.FrameCount);
        return !HasFailure();
    });
    EXPECT_GT(stepsWithFrames, 5);
    ASSERT_TRUE(Key(VK_F1 + 10));
}

// The simulator's probe moved by hand from lead to lead over two whole rounds of the firing
// order and into a third, analysed live as the recording grows: after every step the chart
// shows the newest frame, which is of the cylinder the probe is on (the second round too,
// not the last cylinder of the first again and again), the no-signal panel shows in every
// pull, and the history bars show the last 50 frames. A user who went back to an older
// frame keeps it while the frames come. "Номер текущего цилиндра" names the lead the probe
// is on: while the probe sits on the k-th lead of a stay it shows that lead's cylinder of
// 1-3-4-2, round after round.
TEST_F(SecWindow, TheLiveSequentialViewFollowsTheProbeOverTwoRounds) {
    constexpr double kLiveRate = 250000;
    SimUnitConfig sim;
    sim.Engine.Channels[0] = "lead";
    TSimRecord record;
    std::string error;
    constexpr double kStay = kLeadPresence + kLeadAbsence;
    const double seconds = 8 * kStay + kLeadPresence;
    ASSERT_TRUE(MakeEngineRecord(sim, kLiveRate, seconds, record, error)) << error;
    const TReplaySource replay(record.Source());

    // Ctrl+F9 from an empty signal: the registration starts at the record's rate.
    TAdcPrm own = replay.Record().Header;
    host.Hooks.OwnHeader = [own] { return std::optional<TAdcPrm>(own); };
    Remake();
    snap = {};
    snap.Header = own;
    snap.Header.Samples = 0;
    snap.ChannelOn[0] = true;
    recorded = false;
    unit.Notify(ncode::FileRead);
    ASSERT_TRUE(Key(VK_F1 + 6));  // F7: "Поочередно"
    ASSERT_TRUE(w->btContiguous->Down());
    ASSERT_TRUE(Key(VK_F1 + 8, ssCtrl));
    ASSERT_EQ(w->Analysis().Engine().LiveCalc, 1) << ::testing::PrintToString(w->Lines().Lines());
    snap.SignalMode = TSignalMode::Recorder;

    const TSecEngine& e = w->Analysis().Engine();
    TSecMainChart& chart = *w->MainChart();
    TChartScrollControlBar& bar = *chart.cscbMain;
    std::vector<int> probed;  // the cylinders (firing-order places) shown, in turn
    std::vector<int> pulls;   // the stays whose pull showed the no-signal panel
    std::vector<int> boxed;  // the numbers "Номер текущего цилиндра" showed, in turn
    EXPECT_EQ(w->lbCylinderTrigger->text(), "Номер текущего цилиндра:");
    int heldFrame = 0;
    TChunking chunks;
    chunks.Kind = TChunking::TKind::Fixed;
    chunks.Size = static_cast<std::int64_t>(kLiveRate / 4);
    replay.Run(chunks, [&](const TReplayChunk& c) {
        snap.Source = c.Source;
        snap.Header = c.Source.Header;
        unit.Notify(ncode::SignalChanged);
        const auto count = static_cast<int>(e.Prm.Results.FrameCount);
        if (count == 0) return true;
        const double t = static_cast<double>(c.End) / kLiveRate;
        const int stay = static_cast<int>(t / kStay);
        const double inStay = t - stay * kStay;
        if (inStay > kLeadPresence + 3 && !chart.pnContiguous->isHidden() &&
            (pulls.empty() || pulls.back() != stay))
            pulls.push_back(stay);
        SCOPED_TRACE(testing::Message() << "at " << t << " s, " << count << " frames");
        const int boxNow = static_cast<int>(std::lround(w->seCylinderTrigger->Value()));
        if (boxed.empty() || boxed.back() != boxNow) boxed.push_back(boxNow);
        // On the lead of this stay (the probe moved 10 s into the last pull).
        if (inStay < kLeadPresence) {
            constexpr int kOrder[] = {1, 3, 4, 2};
            EXPECT_EQ(boxNow, kOrder[stay % 4]) << "the box names the probed lead";
        }
        if (heldFrame > 0) {
            EXPECT_EQ(bar.FrameCurrent(), heldFrame) << "the frame the user chose stays";
            Key(VK_END, ssCtrl);
            heldFrame = 0;
        }
        EXPECT_EQ(bar.FrameCount(), count);
        EXPECT_EQ(bar.FrameCurrent(), count) << "the newest frame is shown";
        const int cylinder = e.Prm.Results.Frames.back().Cylinder;
        EXPECT_EQ(chart.Layout().SelectedSlot, cylinder);
        EXPECT_TRUE(chart.FrameDrawn());
        if (probed.empty() || probed.back() != cylinder) probed.push_back(cylinder);
        if (count > 50) {
            const TScrollBarModel& m = w->StatSide()->LineBar(0)->Model();
            EXPECT_DOUBLE_EQ(m.DataMax, count);
            EXPECT_DOUBLE_EQ(m.DataMin, count - 49);
        }
        // Once, in the second stay: the user steps back a frame.
        if (t > kLeadPresence + kLeadAbsence + 3 && t < kLeadPresence + kLeadAbsence + 3.3) {
            Key(VK_HOME);
            heldFrame = count - 1;
            EXPECT_EQ(bar.FrameCurrent(), heldFrame);
        }
        return !HasFailure();
    });
    EXPECT_EQ(probed, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(pulls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(boxed, (std::vector<int>{1, 3, 4, 2, 1, 3, 4, 2, 1}));
    EXPECT_EQ(e.Prm.Work.AllDone, 1);
    QApplication::processEvents();
    w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/secondary-live-round.png");
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_EQ(e.LiveCalc, 0);
}

// A window closed while its run waits on the worker pool: the run ends on its own and its
// end finds no window.
TEST_F(SecWindow, AWindowClosedDuringARunLeavesTheRunToEndAlone) {
    TRunGate gate;
    host.Clock = gate.Clock();
    Remake();
    gate.HoldAt = 3;
    Click(w->btCalc);
    ASSERT_TRUE(gate.Reached.tryAcquire(1, 60000));
    w.reset();
    gate.Go.release();
    WaitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_LE(gate.Ticks.load(), 5) << "the run stopped at its next chunk";
}

// The marker read-out box keeps its visibility, place and size in the workspace as the
// oscilloscope keeps its own box, its keys after the main bar's; no oscilloscope window
// is needed for it.
TEST_F(SecWindow, TheMarkerBoxKeepsItsPlaceInTheWorkspace) {
    Remake();
    // The split as a loaded workspace sets it, so that both windows' charts are as wide.
    IniFile designed;
    unit.LoadSettings(&designed);
    QApplication::processEvents();
    TGridBoxToolEx* box = w->MainChart()->MarkerPosBox;
    w->btMarkerPosBox->Click();
    ASSERT_TRUE(box->Visible());
    box->SetSize(300, 60);
    // Away from the plot's edges, where a box snaps to them.
    box->SetLeftEx(300);
    box->SetTopEx(120);
    w->MainChart()->chMain->repaint();
    const TPoint place{box->LeftEx, box->TopEx};
    IniFile out;
    unit.SaveSettings(&out);
    EXPECT_EQ(out.ReadString("Sec", "MarkerPosBox.Visible", ""), "1");
    EXPECT_EQ(out.ReadInteger("Sec", "MarkerPosBox.Width", 0), 300);
    EXPECT_EQ(out.ReadInteger("Sec", "MarkerPosBox.Height", 0), 60);
    const std::vector<std::string> keys = out.ReadSection("Sec");
    const auto at = [&](const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    };
    EXPECT_LT(at("cscbMain.FrameDelay"), at("MarkerPosBox.Visible"));
    EXPECT_LT(at("MarkerPosBox.SnapToBounds"), at("actxCpx.Shift"));

    // A fresh window over the workspace: the box where it was, its button down; without
    // the keys it would stay hidden in the chart's corner.
    Remake();
    unit.LoadSettings(&out);
    box = w->MainChart()->MarkerPosBox;
    w->MainChart()->chMain->repaint();
    EXPECT_TRUE(box->Visible());
    EXPECT_TRUE(w->btMarkerPosBox->Down());
    EXPECT_EQ(box->Width, 300);
    EXPECT_EQ(box->Height, 60);
    // Kept as fractions of the chart: within the rounding of a layout.
    EXPECT_NEAR(box->LeftEx, place.X, 3);
    EXPECT_NEAR(box->TopEx, place.Y, 3);

    // Hidden and saved, a load hides it again; a workspace without its keys leaves it be.
    box->SetVisible(false);
    IniFile hidden;
    unit.SaveSettings(&hidden);
    box->SetVisible(true);
    unit.LoadSettings(&hidden);
    EXPECT_FALSE(box->Visible());
    EXPECT_FALSE(w->btMarkerPosBox->Down());
    IniFile without;
    without.WriteInteger("Sec", "ViewMode", 1);
    unit.LoadSettings(&without);
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(box->Width, 300);
}

TEST(SecWindowFirstShow, APendingBlockAndCarWaitForTheFirstShowUnlessCodeTwoCame) {
    for (const bool codeTwo : {false, true}) {
        SCOPED_TRACE(codeTwo);
        TMainConfig config;
        config.ProgramFolder = "/nonexistent-vx-folder/";
        config.OpenMainIni();
        TSecondaryUnit unit{config};
        TSecWindowSettings s;
        s.Panel.CylinderOrder = "1-2-3";
        s.Panel.SparkAngle = 30;
        const std::vector<std::uint8_t> block = EncodeSecBlock(s);
        unit.FileBlock = block;
        unit.FileOptionsPending = true;
        TCarPrm car;
        car.SparkAngle = 15;
        unit.Notify(ncode::CarChosen);
        if (codeTwo) unit.Notify(ncode::SignalChanged);
        test::TFakeHost host;
        host.Hooks.Car = [&] { return car; };
        TfmSec w(unit, host);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.cbCylinderOrder->currentText(), codeTwo ? "1-3-4-2" : "1-2-3");
        // The car comes at the end of the first load, the file's block after it.
        EXPECT_EQ(w.seSparkAngle->Value(), codeTwo ? 15 : 30);
        EXPECT_TRUE(unit.SettingsLoaded());
    }
}

}  // namespace
}  // namespace vx
