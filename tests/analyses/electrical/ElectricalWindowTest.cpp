// The electrical window offscreen: an analysis of the simulator's current and battery
// record from the Calc button fills the grid, the result list and the charts; the keys,
// the chart panels' buttons, the grid's header clicks, the settings and the data file's
// block act on the window as a user meets it.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <QPrinter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/electrical/PwrWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/IniFile.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/common/WindowTest.h"
#include "tests/analyses/electrical/ElectricalFixture.h"
#include "tests/platform/TempDir.h"
#include "toolkit/Bitmap.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace vx {
namespace {

void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

class PwrWindow : public test::TWindowTest<TfmPwr> {
protected:
    TMainConfig config;
    TPowerUnit unit{config};
    std::unique_ptr<test::TSimPwr> sim;
    test::TFakeHost host;
    std::vector<std::string> errors;
    struct TOscMarkers {
        int First, Second;
        double T1, T2;
    };
    std::vector<TOscMarkers> oscMarkers;
    // Test programs run side by side: each prints into a folder of its own (the page's
    // picture goes to the test output).
    test::TempDir printFolder;
    std::string pdf = printFolder / "electrical-print.pdf";

    void SetUp() override {
        const ElectricalScenario scenario;
        sim = std::make_unique<test::TSimPwr>(ElectricalTimeline(scenario).Period);
        ASSERT_TRUE(sim->Ok);
        host.Hooks.Snapshot = [this](TOscSnapshot& s) {
            s = sim->Snap;
            return true;
        };
        host.Hooks.Car = [] {
            TCarPrm car;
            car.CylinderOrder = "1-5-3-6-2-4";
            return car;
        };
        host.Hooks.ShowError = [this](const std::string& caption, const std::string& text) {
            errors.push_back(caption + ": " + text);
        };
        host.Hooks.SetOscMarkers = [this](std::uint8_t first, std::uint8_t second, double t1,
                                          double t2, std::uint8_t) {
            oscMarkers.push_back({first, second, t1, t2});
        };
        host.Hooks.PrinterSetup = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            return true;
        };
        Attach(std::make_unique<TfmPwr>(unit, host));
        ShowAt(1200, 800);
    }
    bool CalcByButton() { return ClickCalcAndWait(60000); }
    // "Анализ" on nothing recorded, a header without samples, in the mode and at the rate
    // given: the one-second line alone, the result panel shown.
    void CalcOnNothingRecorded(TSignalMode mode, double rate) {
        sim->Snap.SignalMode = mode;
        sim->Snap.Header.Rate = rate;
        sim->Snap.Header.Samples = 0;
        sim->Snap.Source.Header = sim->Snap.Header;
        ASSERT_TRUE(CalcByButton());
        ASSERT_EQ(w->Lines().Count(), 1u) << w->Lines().Text();
        EXPECT_EQ(w->Lines().Lines()[0],
                  "(!) Недостаточно данных для выполнения анализа. Минимальное время записи 1 "
                  "секунда.");
        EXPECT_TRUE(w->ResultPanelVisible());
    }
    std::string Cell(int tableRow, int col) {
        const int row = BuildPwrGrid(w->State()).ShownRowOf(tableRow);
        return row < 0 ? "<hidden>" : w->sgResult->Model().Cell(col, row);
    }
};

TEST_F(PwrWindow, CalcFromTheButtonFillsGridListAndCharts) {
    EXPECT_EQ(Cell(1, 0), "Начальное напряжение, В") << "before an analysis: cut captions";
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults()) << w->Lines().Text();
    EXPECT_TRUE(w->btCalc->isEnabled());
    EXPECT_EQ(w->sgResult->Model().ColCount(), 2);
    EXPECT_NE(Cell(1, 0).find("Начальное напряжение при 20°"), std::string::npos) << Cell(1, 0);
    EXPECT_FALSE(Cell(1, 1).empty());
    // The grid's pane widens to show the values beside their (now longer) captions.
    const TRect value = w->sgResult->Model().CellRect(1, BuildPwrGrid(w->State()).ShownRowOf(1));
    EXPECT_LE(value.Right, w->sgResult->width()) << "the value column is in view";
    EXPECT_GT(w->srStrA->Count(), 1000);
    EXPECT_EQ(w->srStrA->Count(), w->srStrV->Count());
    EXPECT_GT(w->srChrIdle->Count(), 0);
    EXPECT_TRUE(w->State().MapValid);
    EXPECT_TRUE(w->AnalysedHeader().has_value());
    if (!w->Lines().Lines().empty()) {
        EXPECT_TRUE(w->ResultPanelVisible());
    }

    // The grid paints a value cell out of its outer range pink.
    w->spMain->setSizes({500, 700});
    TPwrState probe = w->State();
    const TPwrGrid g = BuildPwrGrid(probe);
    for (std::size_t r = 0; r < g.Cells.size(); ++r) {
        if (g.Cells[r].size() < 2 || g.Cells[r][1].Colour != TPwrCellColour::OutsideOuter) continue;
        const TRect rect = w->sgResult->Model().CellRect(1, static_cast<int>(r));
        const QColor c = Pixel(w->sgResult, {rect.Left + 2, rect.Top + 2});
        EXPECT_EQ(c, QColor(0xFF, 0xA0, 0xA0)) << r;
        break;
    }
    SaveShot(*w, "electrical-window.png");

    // Copy the column to the right from row 0, then Ctrl-delete keeps the latest.
    const TRect head = w->sgResult->Model().CellRect(1, 0);
    QTest::mouseClick(w->sgResult, Qt::LeftButton, {}, QPoint(head.Left + 5, head.Top + 5));
    EXPECT_EQ(w->State().Results.size(), 2u);
    EXPECT_EQ(w->sgResult->Model().ColCount(), 3);
    const TRect copy = w->sgResult->Model().CellRect(2, 0);
    QTest::mouseClick(w->sgResult, Qt::LeftButton, Qt::ControlModifier,
                      QPoint(copy.Left + 5, copy.Top + 5));
    EXPECT_EQ(w->State().Results.size(), 1u);
}

// The window shows what the engine's run gives back for its recording, inputs and kept
// analyses: a second Calc beside a copied column continues that column.
TEST_F(PwrWindow, ShowsWhatTheRunGivesBack) {
    sim->Snap.DataFileName = "/data/start.vx4";  // the record's name: no clock in it
    ASSERT_TRUE(CalcByButton());
    const TRect head = w->sgResult->Model().CellRect(1, 0);
    QTest::mouseClick(w->sgResult, Qt::LeftButton, {}, QPoint(head.Left + 5, head.Top + 5));
    ASSERT_EQ(w->State().Results.size(), 2u);
    TPwrRunSettings settings;
    settings.Earlier = w->State();
    ASSERT_TRUE(CalcByButton());
    PwrInputsFromControls(unit.Settings.Inputs, settings.Inputs);
    TProgressSink progress;
    const TPwrRun run = RunPwr(sim->Snap, settings, progress);
    ASSERT_TRUE(run.Result.State.Valid) << run.Lines.Text();
    EXPECT_TRUE(w->State() == run.Result.State);
    EXPECT_EQ(w->State().Results.size(), 2u);
    EXPECT_EQ(w->Lines().Lines(), run.Lines.Lines());
    EXPECT_EQ(w->srStrA->Count(), static_cast<int>(run.Result.Crank.Current.Count()));
    EXPECT_EQ(w->srChrIdle->Count(), static_cast<int>(run.Result.Charge.Idle.Count()));
    EXPECT_EQ(w->srChrLoad->Count(), static_cast<int>(run.Result.Charge.Load.Count()));
    EXPECT_EQ(w->srGlw->Count(), static_cast<int>(run.Result.Glow.Current.Count()));
    SaveShot(*w, "electrical-window-second-calc.png");
}

// "Анализ" with nothing recorded (a fresh start) says that the record is missing, not that
// its rate is low, and opens the result panel; the recorded start's run has no lines, and the
// panel goes again: the bottom panel shrinks to the control bar.
TEST_F(PwrWindow, TheResultPanelTakesRoomOnlyForLines) {
    const TOscSnapshot recorded = sim->Snap;
    CalcOnNothingRecorded(TSignalMode::Recorder, 0);
    if (HasFatalFailure()) return;
    const int withPanel = w->pnSize->height();

    sim->Snap = recorded;
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults());
    ASSERT_TRUE(w->Lines().Lines().empty()) << w->Lines().Text();
    EXPECT_FALSE(w->ResultPanelVisible());
    EXPECT_FALSE(w->btResultPanel->Down());
    EXPECT_LE(w->pnSize->height(), withPanel - 100) << "the empty panel keeps its room";
    SaveShot(*w, "electrical-window-no-lines.png");
}

// "Анализ" at a fresh start of the program with "Запись" chosen and nothing recorded (no
// signal, an empty header with the knob's rate): the record is missing, not the mode. The
// diesel recorded for 35 s, its engine still running: the list says the record ended
// before the charging's end, and the charging chart shows the idle it holds; at 45 s the
// time is there without the line.
TEST_F(PwrWindow, NothingRecordedAndACutChargingSaySo) {
    CalcOnNothingRecorded(TSignalMode::None, sim->Snap.Header.Rate);
    if (HasFatalFailure()) return;

    const std::string cut = "/!\\ Запись закончилась раньше окончания зарядки";
    for (const double seconds : {35.0, 45.0}) {
        SCOPED_TRACE(seconds);
        sim = std::make_unique<test::TSimPwr>(seconds, true);
        ASSERT_TRUE(CalcByButton());
        ASSERT_TRUE(w->HasResults()) << w->Lines().Text();
        const bool cutShort = seconds < 40;
        EXPECT_EQ(test::HasLine(w->Lines(), cut), cutShort) << w->Lines().Text();
        EXPECT_EQ(w->ResultPanelVisible(), !w->Lines().Lines().empty());
        EXPECT_EQ(Cell(24, 1).empty(), cutShort) << Cell(24, 1);
        EXPECT_GT(w->srChrIdle->Count(), 0);
    }
    SaveShot(*w, "electrical-window-cut-charging.png");
}

TEST_F(PwrWindow, FitsTheMainWindowOfTheFirstStart) {
    // The main window starts about 1080 pixels wide: the docked window, its control bar and
    // its Calc button included, must fit beside the dock's frame.
    EXPECT_LE(w->minimumSizeHint().width(), 1000);
    w->resize(1000, 700);
    QApplication::processEvents();
    const QPoint calc = w->btCalc->mapTo(w.get(), QPoint(w->btCalc->width(), 0));
    EXPECT_LE(calc.x(), w->width()) << "the Calc button is in view";
}

TEST_F(PwrWindow, KeysPressTheirButtons) {
    const struct {
        int Key;
        TShiftState Shift;
        std::function<bool()> After;
    } cases[] = {
        {'R', 0, [&] { return w->ResultPanelVisible(); }},
        {'T', 0, [&] { return w->btAxisLabel->Down(); }},
        {'A', 0, [&] { return w->btResultAutoHeight->Down(); }},
        {VK_F1 + 7, 0, [&] { return !w->pnSize->isVisible(); }},
    };
    for (const auto& k : cases) {
        int key = k.Key;
        EXPECT_TRUE(w->KeyDown(key, k.Shift)) << k.Key;
        EXPECT_EQ(key, 0);
        EXPECT_TRUE(k.After()) << k.Key;
    }
    int f1 = VK_F1;
    w->KeyDown(f1, 0);
    EXPECT_FALSE(w->ZoomCranking(1)) << "F1 without an analysis does nothing";
    int f9 = VK_F1 + 8;
    const int before = done;
    ASSERT_TRUE(w->KeyDown(f9, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > before; }, 60000));
    EXPECT_TRUE(w->HasResults());
    EXPECT_TRUE(w->ZoomCranking(2));
    EXPECT_TRUE(w->ZoomCranking(3));

    // The markers: their times in the labels, a double click moves the oscilloscope's.
    w->mrtxM1->ChangeValue(0.1);
    w->mrtxM2->ChangeValue(0.35);
    // The marker lands on the chart's pixel grid near 0.1 s; the label shows where it is.
    EXPECT_NEAR(w->mrtxM1->Value(), 0.1, 0.002);
    EXPECT_EQ(w->lbT1->text().toStdString(),
              "T1=" + w->cscbStr->Model().FormatAxisValue(true, false, w->mrtxM1->Value()));
    EXPECT_NE(w->lbT1->text().toStdString().find("с"), std::string::npos) << "the time's unit";
    EXPECT_EQ(w->lbInterval->text().toStdString().rfind("T=0,2", 0), 0u)
        << w->lbInterval->text().toStdString();
    w->DblClickMarker(w->mrtxM2);
    ASSERT_EQ(oscMarkers.size(), 1u);
    EXPECT_EQ(oscMarkers[0].First, 2);
    EXPECT_EQ(oscMarkers[0].Second, 1);
    EXPECT_GT(oscMarkers[0].T1, oscMarkers[0].T2);
    EXPECT_NEAR(oscMarkers[0].T1 - oscMarkers[0].T2, w->mrtxM2->Value() - w->mrtxM1->Value(),
                1e-12);
    EXPECT_NEAR(oscMarkers[0].T1 - oscMarkers[0].T2, 0.25, 0.01);
}

TEST_F(PwrWindow, DraggingTheBordersSetsHeights) {
    w->ShowResultPanel();
    QWidget* border = w->findChild<QWidget*>("spSize");
    ASSERT_NE(border, nullptr);
    const int before = w->gbResult->height();
    QTest::mousePress(border, Qt::LeftButton, {}, {5, 1});
    QTest::mouseRelease(border, Qt::LeftButton, {}, {5, -60});
    EXPECT_EQ(unit.Settings.PnResultHeight, before + 61);
    EXPECT_EQ(w->gbResult->height(), before + 61);
    // Dragged far up, the group stops where the charts keep eight captions' height.
    QTest::mousePress(border, Qt::LeftButton, {}, {5, 1});
    QTest::mouseRelease(border, Qt::LeftButton, {}, {5, -3000});
    QApplication::processEvents();
    EXPECT_LT(unit.Settings.PnResultHeight, w->height());
    EXPECT_GE(w->Panel(0)->parentWidget()->height(), 8 * 18 - 10);
    QTest::mousePress(border, Qt::LeftButton, {}, {5, 1});
    QTest::mouseRelease(border, Qt::LeftButton, {}, {5, 3000});
    EXPECT_EQ(unit.Settings.PnResultHeight, 116) << "and not below its least height";
    unit.Settings.PnResultHeight = before;
    w->ShowSettings();
    QApplication::processEvents();

    // The splitter under the cranking panel moves the border to the panel below.
    const int crank = w->Panel(0)->height();
    QWidget* under = nullptr;
    for (QWidget* c :
         w->Panel(0)->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->cursor().shape() == Qt::SizeVerCursor)
            under = under == nullptr || c->y() < under->y() ? c : under;
    ASSERT_NE(under, nullptr);
    QTest::mousePress(under, Qt::LeftButton, {}, {5, 1});
    QTest::mouseRelease(under, Qt::LeftButton, {}, {5, 31});
    EXPECT_EQ(w->Panel(0)->height(), crank + 30);
    EXPECT_GT(unit.Settings.Panels[0].Height, 0.25);
}

TEST_F(PwrWindow, PanelButtonsCloseMaximizeAndKeepTheLastOpen) {
    QTest::mouseClick(w->PanelCloseButton(1), Qt::LeftButton);
    EXPECT_TRUE(unit.Settings.Panels[1].Closed);
    EXPECT_LE(w->Panel(1)->height(), 19 + 1);
    QTest::mouseClick(w->PanelMaxButton(2), Qt::LeftButton);
    EXPECT_EQ(unit.Settings.SerPanelMax, 2);
    EXPECT_GT(w->Panel(2)->height(), w->Panel(0)->height() * 4);
    QTest::mouseClick(w->PanelMaxButton(2), Qt::LeftButton);
    EXPECT_EQ(unit.Settings.SerPanelMax, -1);
    EXPECT_TRUE(unit.Settings.Panels[1].Closed) << "restored as it was";
    for (int i : {0, 2}) QTest::mouseClick(w->PanelCloseButton(i), Qt::LeftButton);
    QTest::mouseClick(w->PanelCloseButton(3), Qt::LeftButton);
    EXPECT_FALSE(unit.Settings.Panels[3].Closed) << "the last open panel stays";
    SaveShot(*w, "electrical-panels.png");
}

TEST_F(PwrWindow, SettingsRoundTripAndTheFileBlock) {
    w->seVh->SetValue(2400);
    w->cbChSp->setCurrentIndex(3);
    QTest::mouseClick(w->PanelCloseButton(2), Qt::LeftButton);
    IniFile ini("");
    unit.SaveSettings(&ini);
    EXPECT_EQ(ini.ReadInteger("Pwr", "seVh", 0), 2400);
    EXPECT_EQ(ini.ReadInteger("Pwr", "cbChSp", 0), 3);
    EXPECT_TRUE(ini.ReadBool("Pwr", "SerPanel2.Closed", false));
    w->seVh->SetValue(1000);
    QTest::mouseClick(w->PanelCloseButton(2), Qt::LeftButton);
    ASSERT_FALSE(unit.Settings.Panels[2].Closed);
    unit.LoadSettings(&ini);
    EXPECT_EQ(w->seVh->Value(), 2400);
    EXPECT_TRUE(unit.Settings.Panels[2].Closed);
    EXPECT_LE(w->Panel(2)->height(), 20) << "the layout follows the loaded records";

    // Code 8: the car's firing order gives the cylinder count.
    unit.Notify(8);
    EXPECT_EQ(w->seCylinderCount->Value(), 6);

    // A block that chooses a switched-off current channel: the red frame.
    TPwrSettings blockSettings;
    blockSettings.Inputs.ChA = 5;
    std::vector<std::uint8_t> block = EncodePwrBlock(blockSettings);
    block.resize(kPwrBlockHandOver);
    unit.FileBlock = block;
    unit.FileOptionsPending = true;
    w->ApplyFileBlock();
    EXPECT_FALSE(unit.FileOptionsPending);
    EXPECT_EQ(w->cbChA->currentIndex(), 5);
    EXPECT_EQ(w->cbChA->FrameColor(), clRed);
    EXPECT_TRUE(CalcByButton());
    EXPECT_FALSE(w->HasResults());
    EXPECT_TRUE(test::HasLine(w->Lines(), "(!) Выключен один или несколько каналов"))
        << w->Lines().Text();
    // No valid analysis: no block goes into a file.
    EXPECT_FALSE(w->HasResults());

    // The channel switched on in the oscilloscope (code 16): its item takes the channel's
    // colour and the frame clears.
    const auto rgb = [](TColor c) {
        const TColor v = ColorToRGB(c);
        return QColor(GetRValue(v), GetGValue(v), GetBValue(v));
    };
    EXPECT_EQ(w->cbChA->ItemColor(5), rgb(clGray));
    sim->Snap.ChannelOn[5] = true;
    unit.Notify(ncode::ChannelOnOff);
    EXPECT_EQ(w->cbChA->ItemColor(5), rgb(sim->Snap.Colours[5]));
    EXPECT_EQ(w->cbChA->FrameColor(), clBtnShadow);
    EXPECT_EQ(w->cbChA->currentIndex(), 5);
}

// The output of a command, or empty.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(PwrWindow, SavesTheResultListUnderTheFileName) {
    test::TempDir scratch;
    const std::string folder = scratch.path() + "/";
    sim->Snap.DataFileName = "/data/старт.vx4";
    std::string offered;
    w.reset();
    host.Hooks = {};
    host.Hooks.Snapshot = [this](TOscSnapshot& s) {
        s = sim->Snap;
        return true;
    };
    host.Hooks.SaveDialog = [&](const std::string& f, const std::string& name) {
        offered = f + name;
        return std::optional<std::string>(folder + name);
    };
    host.Hooks.ShowError = [this](const std::string& c, const std::string& t) {
        errors.push_back(c + t);
    };
    unit.Settings.SaveResult = folder;
    w = std::make_unique<TfmPwr>(unit, host);
    w->OnCalcDone = [this] { ++done; };
    w->show();
    unit.Settings.Inputs.ChA = 3;  // a channel that is off: lines to save
    w->ShowSettings();
    ASSERT_TRUE(CalcByButton());
    ASSERT_FALSE(w->Lines().Lines().empty());
    w->SaveResultList();
    EXPECT_EQ(offered, folder + "старт.txt");
    EXPECT_TRUE(errors.empty());
    std::ifstream in(folder + "старт.txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("(!) ", 0), 0u) << first;
}

TEST_F(PwrWindow, PrintsThePageAndSaysWhyItCannot) {
    QTest::mouseClick(w->btPrint, Qt::LeftButton);
    ASSERT_EQ(errors, std::vector<std::string>{"Ошибка печати: Нет данных для вывода на печать."});
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults());

    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    std::filesystem::remove(pdf);
    int key = 'P';
    ASSERT_TRUE(w->KeyDown(key, 0));
    ASSERT_EQ(errors.size(), 1u) << errors.back();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Результаты анализа электрооборудования"), std::string::npos) << text;
    EXPECT_NE(text.find("Начальное напряжение при 20°"), std::string::npos);
    EXPECT_NE(text.find(Cell(1, 1)), std::string::npos) << Cell(1, 1);
    RunCommand("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + std::string(VX_TEST_OUTPUT_DIR) +
               "/electrical-print'");
    EXPECT_TRUE(std::filesystem::exists(std::string(VX_TEST_OUTPUT_DIR) + "/electrical-print.png"));

    // The same page on a bitmap: grey cells where the screen has colours.
    TBitmap page;
    page.SetSize(794, 1123);
    page.Canvas().Brush.Color = clWhite;
    page.Canvas().FillRect({0, 0, 794, 1123});
    PaintPwrPage(page.Canvas(), w->PrintPage(), 96 / 25.4);
    bool grey = false;
    for (int y = 0; y < 1123 && !grey; y += 2)
        for (int x = 0; x < 794 && !grey; x += 2) grey = page.Canvas().Pixel(x, y) == 0xB0B0B0;
    EXPECT_TRUE(grey) << "a cell outside its outer range prints in 0xB0B0B0";

    // A printer that cannot be written to: the reason in the box.
    pdf = "/nonexistent-folder/page.pdf";
    key = 'P';
    w->KeyDown(key, 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("Ошибка печати: Не удалось начать печать"), std::string::npos)
        << errors[1];
}

// The printed page shows the charts as the screen does: each under its panel's caption,
// with the axes' names and units while the window shows them (T).
TEST_F(PwrWindow, PrintedChartsCarryTheirCaptionsAndTheAxisNamesShown) {
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->State().Valid);
    // Lines of the page's text (pdftotext's order; rotated names come as their own lines).
    const auto lines = [this] {
        std::vector<std::string> out;
        std::string text = RunCommand("pdftotext '" + pdf + "' -"), line;
        for (char ch : text) {
            if (ch != '\n') {
                line += ch;
                continue;
            }
            out.push_back(line);
            line.clear();
        }
        return out;
    };
    const auto has = [](const std::vector<std::string>& ls, const std::string& s) {
        return std::find(ls.begin(), ls.end(), s) != ls.end();
    };
    std::vector<std::string> captions = {"Прокрутка", "Пусковые качества", "Зарядка"};
    if (w->srGlw->Count() > 0) captions.push_back("Свечи накала");
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names);
        if (w->btAxisLabel->Down() != names) QTest::mouseClick(w->btAxisLabel, Qt::LeftButton);
        ASSERT_EQ(w->btAxisLabel->Down(), names);
        std::filesystem::remove(pdf);
        int key = 'P';
        ASSERT_TRUE(w->KeyDown(key, 0));
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::vector<std::string> page = lines();
        for (const std::string& c : captions) EXPECT_TRUE(has(page, c)) << c;
        for (const char* name : {"t, с", "T, °C"}) EXPECT_EQ(has(page, name), names) << name;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace vx
