// The cylinder-pressure window offscreen on the simulated engine's record (pressure on
// channel 1, crank on channel 3, the first-cylinder mark on the synchronisation channel):
// Calc from the button, the six tabs, the frames, the button pairs, the markers and phase
// boxes towards the oscilloscope, the valve labels, the load maps, the control panel.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/cylinder/pressure/CpxWindow.h"
#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/tools/AnalyseTool.h"
#include "app/BackgroundWork.h"
#include "app/SmallDialogs.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisPopupMenus.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/IniFile.h"
#include "sim/EngineKinds.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/analyses/common/WindowTest.h"
#include "tests/platform/TempDir.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

void SaveShot(QWidget& w, const std::string& name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + QString::fromStdString(name));
}

QColor QColour(TColor c) {
    const TBGR b = ColorToBGR(c);
    return QColor(b.R, b.G, b.B);
}

// Pixels of the colour within r of p.
int ColourNear(const QImage& img, QPoint p, int r, TColor colour) {
    const QColor want = QColour(colour);
    int n = 0;
    for (int y = p.y() - r; y <= p.y() + r; ++y)
        for (int x = p.x() - r; x <= p.x() + r; ++x)
            if (img.rect().contains(x, y) && img.pixelColor(x, y) == want) ++n;
    return n;
}

// Pixels close to the colour (each component within 24).
int ColourCount(const QImage& img, TColor colour) {
    const QColor want = QColour(colour);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) <= 24 && std::abs(c.green() - want.green()) <= 24 &&
                std::abs(c.blue() - want.blue()) <= 24)
                ++n;
        }
    return n;
}

// The simulated engine: pressure on channel 1, crank on channel 3, the first-cylinder mark
// on the synchronisation channel.
const std::vector<std::string_view> kEngineArgs = {
    "pressure", "--sim",  "--signal 0=pressure --signal 1=vacuum --signal 2=crank",
    "--rate",   "200000", "--seconds",
    "4"};

// The simulated engine's record as the oscilloscope would hand it over.
struct TEngineRecord {
    TAnalyseInput In;
    TOscSnapshot Snap;
    bool Ok = false;
    // file: read the record from a data file instead of the generator.
    explicit TEngineRecord(bool crankOn = true, const std::string& file = {}) {
        TAnalyseArgs a;
        std::string error;
        std::vector<std::string_view> args = {kEngineArgs.begin(), kEngineArgs.end()};
        if (!file.empty()) args = {"pressure", file};
        Ok = ParseAnalyseArgs(args, a, error) && LoadInput(a, In, error);
        EXPECT_TRUE(Ok) << error;
        if (!Ok) return;
        Snap.Header = In.Record.Header;
        Snap.Source = In.Record;
        Snap.SignalMode = TSignalMode::Recorder;
        Snap.DataMax = Snap.Header.Rate > 0 ? Snap.Header.Samples / Snap.Header.Rate : 0;
        for (int ch = 0; ch < 8; ++ch) {
            Snap.ChannelOn[static_cast<std::size_t>(ch)] =
                Snap.Header.ChannelOn[static_cast<std::size_t>(ch)] != 0;
            Snap.Captions[static_cast<std::size_t>(ch)] = "Канал " + std::to_string(ch + 1);
            Snap.Colours[static_cast<std::size_t>(ch)] = 0x0000C0;
        }
        Snap.Captions[8] = "Синхр";
        if (!crankOn) Snap.ChannelOn[2] = false;
        Snap.SyncOn = Snap.Header.SyncBytes > 0;
        // The simulator's scale: bar = (code - 2048) / codes per bar.
        const double g = Snap.Header.Gain[0], o = Snap.Header.Offset[0];
        Snap.Sensors[0] = {1 / (kPressureCodesPerBar * g), (-o / g - 2048) / kPressureCodesPerBar};
        Snap.SensorLinear[0] = true;
    }
};

class CpxWindow : public test::TWindowTest<TfmCpx> {
protected:
    TMainConfig config;
    TCylinderPxUnit unit{config};
    std::unique_ptr<TEngineRecord> rec;
    test::TFakeHost host;
    struct TOscMarkers {
        int First, Second;
        double T1, T2;
    };
    std::vector<TOscMarkers> osc;

    void Open(bool crankOn = true, const std::string& file = {}) {
        rec = std::make_unique<TEngineRecord>(crankOn, file);
        ASSERT_TRUE(rec->Ok);
        unit.Options.ChPs = 0;
        unit.Options.ChCp = 3;
        unit.Options.ChTr = 1;
        host.Hooks.Snapshot = [this](TOscSnapshot& s) {
            s = rec->Snap;
            return true;
        };
        host.Hooks.ChannelSensor = [](int, std::string& u, double&) { u = "бар"; };
        host.Hooks.SetOscMarkers = [this](std::uint8_t a, std::uint8_t b, double t1, double t2,
                                          std::uint8_t) {
            osc.push_back({a, b, t1, t2});
        };
        Attach(std::make_unique<TfmCpx>(unit, host));
        ShowAt(1100, 760);
        // Keys and focus need the active window (on a real X server too).
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    bool CalcByButton() {
        if (!ClickCalcAndWait(120000)) return false;
        // On a slow machine the progress dialog showed and took the activation; a window
        // manager hands it back to the window when the dialog closes.
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }))
            return false;
        w->activateWindow();
        return QTest::qWaitForWindowActive(w.get());
    }
    TChart* Chart(int tab) { return w->charts[static_cast<std::size_t>(tab)]; }
    QImage Shot(int tab) {
        w->pcMain->setCurrentIndex(tab);
        QApplication::processEvents();
        return Chart(tab)->grab().toImage();
    }
    QPoint At(int tab, double x, double y) {
        return {Chart(tab)->BottomAxis()->CalcPosValue(x), Chart(tab)->LeftAxis()->CalcPosValue(y)};
    }
    std::string ListText() const {
        std::string s;
        for (const std::string& l : w->Lines().Lines()) s += l + "\n";
        return s;
    }
};

TEST_F(CpxWindow, CalcListsTheRatioAndDrawsTheStrokesOfTheCycle) {
    Open();
    EXPECT_EQ(w->lbRpm->text(), "-   ");
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults()) << ListText();
    EXPECT_NE(ListText().find("Степень сжатия: 10,0 : 1"), std::string::npos) << ListText();
    EXPECT_NE(ListText().find("Откр. вып: "), std::string::npos);
    EXPECT_NE(ListText().find("[G] Состояние двигателя"), std::string::npos) << ListText();
    EXPECT_TRUE(w->ResultPanelVisible());
    const int cycles = w->Results().CycleCount;
    for (TChartScrollControlBar* b : w->bars) {
        EXPECT_EQ(b->FrameCount(), cycles);
        EXPECT_EQ(b->FrameCurrent(), 1);
    }
    EXPECT_EQ(w->ShownCycle(), 0);
    EXPECT_EQ(w->lbRpm->text().toStdString(),
              std::to_string(std::lround(w->Results().Cycles[0].Rpm)));
    EXPECT_EQ(w->srPs->Count(), 1260);
    EXPECT_GT(w->srPsAvr->Count(), 1000);

    // The pressure curve in its stroke colours: exhaust, intake, compression, power, exhaust.
    const QImage p = Shot(ctPs);
    const struct {
        double Angle;
        TColor Colour;
    } strokes[] = {{-270, kCpxGreen}, {-90, kCpxBlue}, {90, kCpxOlive}, {270, kCpxRed}};
    const TCpxCycleView& v = w->CycleView();
    for (const auto& s : strokes) {
        const double y = SeriesValueAt(v.Pressure.X, v.Pressure.Y, s.Angle);
        EXPECT_GT(ColourNear(p, At(ctPs, s.Angle, y), 2, s.Colour), 0) << s.Angle;
    }
    const char* names[kCpxTabs] = {"p", "m", "phases", "intake", "exhaust", "spark"};
    for (int t = 0; t < kCpxTabs; ++t) {
        w->pcMain->setCurrentIndex(t);
        QApplication::processEvents();
        SaveShot(*w, std::string("pressure-tab-") + names[t] + ".png");
    }
    // Each map has points.
    for (TPointSeries* s : w->srMaps) EXPECT_GT(s->Count(), 0);
}

// The pressure channel left on a sensor of volts (a linear line of 1 V a volt): Calc says
// the channel's setting is not a pressure sensor and shows no ratio nor speed, where read
// as bar the volts gave a ratio and a speed of nothing.
TEST_F(CpxWindow, ASensorOfVoltsOnThePressureChannelIsRefused) {
    Open();
    rec->Snap.Sensors[0] = {1, 0};
    host.Hooks.ChannelSensor = [](int, std::string& u, double& top) {
        u = "В";
        top = 1000;
    };
    ASSERT_TRUE(CalcByButton());
    EXPECT_FALSE(w->HasResults());
    EXPECT_EQ(w->Lines().Lines(), std::vector<std::string>{std::string("(!) ") + CpxMessage(4)});
    EXPECT_EQ(ListText().find("Степень сжатия"), std::string::npos);
    EXPECT_EQ(w->lbRpm->text(), "-   ");
    EXPECT_TRUE(w->ResultPanelVisible());
}

TEST_F(CpxWindow, CancelLeavesTheWindowAsBeforeCalc) {
    Open();
    ASSERT_TRUE(CalcByButton());
    ASSERT_GE(w->Results().CycleCount, 3);
    w->GoToFrame(3);
    const std::string lines = ListText();
    const int cycles = w->Results().CycleCount, points = w->srPs->Count();

    // The dialog at once; Cancel before the run's end arrives.
    w->Runner().ProgressDelayMs = 0;
    const int before = done;
    QTest::mouseClick(w->btCalc, Qt::LeftButton);
    TProgressDialog* dialog = w->Progress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(w->btCalc->isEnabled());
    EXPECT_EQ(w->btCalc->text(), "Идет анализ…");
    SaveShot(*dialog, "pressure-progress.png");
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->btCancel->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > before; }, 120000));
    EXPECT_EQ(w->Progress(), nullptr);
    EXPECT_TRUE(w->btCalc->isEnabled());
    EXPECT_EQ(w->btCalc->text(), "Анализ");
    // The old results, lines and frame stay.
    EXPECT_EQ(ListText(), lines);
    EXPECT_EQ(w->Results().CycleCount, cycles);
    EXPECT_EQ(w->ShownCycle(), 2);
    EXPECT_EQ(w->srPs->Count(), points);
    auto* box = w->findChild<QMessageBox*>("msgCpxCancelled");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_NE(box->text().indexOf("остановлен"), -1);
    SaveShot(*box, "pressure-cancelled.png");
    box->close();

    // The next Calc runs whole and starts from the first cycle.
    ASSERT_TRUE(CalcByButton());
    EXPECT_EQ(ListText(), lines);
    EXPECT_EQ(w->ShownCycle(), 0);

    // A window closed during a run: the run ends without it.
    QTest::mouseClick(w->btCalc, Qt::LeftButton);
    ASSERT_TRUE(w->Calculating());
    w.reset();
    WaitForBackgroundWork();
    QApplication::processEvents();
}

TEST_F(CpxWindow, TheFrameKeysStepTheCyclesOnAllThreeTabs) {
    Open();
    ASSERT_TRUE(CalcByButton());
    ASSERT_GE(w->Results().CycleCount, 3);
    // M and Фазы show the average alone at first: their bars have no frame controls then.
    for (int tab : {ctMA, ctPh}) {
        EXPECT_EQ(w->bars[static_cast<std::size_t>(tab)]->VisibleControls().Bits(), 7u);
        QTest::mouseClick(w->btCur[static_cast<std::size_t>(tab)], Qt::LeftButton);
    }
    for (int tab : {ctPs, ctMA, ctPh}) {
        SCOPED_TRACE(tab);
        w->pcMain->setCurrentIndex(tab);
        QApplication::processEvents();
        const int before = w->ShownCycle();
        // A click on the chart hands the keys to its bar.
        const TRect r = Chart(tab)->ChartRect();
        QTest::mouseClick(Chart(tab), Qt::LeftButton, {}, QPoint(r.Left + 15, r.Bottom - 15));
        ASSERT_TRUE(w->bars[static_cast<std::size_t>(tab)]->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        EXPECT_EQ(w->ShownCycle(), before + 1);
        for (TChartScrollControlBar* b : w->bars) EXPECT_EQ(b->FrameCurrent(), before + 2);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(w->ShownCycle(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w->ShownCycle(), w->Results().CycleCount - 1);
    // The last cycle's pressure reaches only as far as the grid.
    const TCpxCycleView& v = w->CycleView();
    const double c = std::nearbyint(w->Results().Cycles.back().Angle + 450);
    EXPECT_LE(v.Pressure.X.back(), 809);
    EXPECT_DOUBLE_EQ(v.Pressure.X.back(),
                     std::min(809.0, static_cast<double>(CpxGridLength(w->Results())) - 1 - c));
}

TEST_F(CpxWindow, ARebuiltCycleFadesItsTopAndColoursTheRpm) {
    Open();
    ASSERT_TRUE(CalcByButton());
    TCpxResults r = w->Results();
    ASSERT_GE(r.CycleCount, 2);
    // Cycle 0's top rebuilt from 20 degrees before its TDC to 20 after.
    const int c = static_cast<int>(std::nearbyint(r.Cycles[0].Angle + 450));
    r.Cycles[0].Rebuilt = 1;
    r.Cycles[0].RebuildStart = c - 20;
    r.Cycles[0].RebuildEnd = c + 20;
    w->ShowResults(r);
    EXPECT_EQ(w->lbRpm->property("colour").toLongLong(), kCpxRebuiltRpmColour);
    const QImage p = Shot(ctPs);
    const TCpxCycleView& v = w->CycleView();
    const double top = SeriesValueAt(v.Pressure.X, v.Pressure.Y, 10);
    EXPECT_GT(ColourNear(p, At(ctPs, 10, top), 2, BlendColors(kCpxOlive, clWhite, 50)), 0);
    EXPECT_EQ(ColourNear(p, At(ctPs, 10, top), 2, kCpxOlive), 0);
    SaveShot(*Chart(ctPs), "pressure-rebuilt-top.png");
    // The next cycle is not rebuilt: the normal text colour.
    w->GoToFrame(2);
    EXPECT_EQ(w->lbRpm->property("colour").toLongLong(), clWindowText);
}

TEST_F(CpxWindow, OneButtonOfAPairStaysDownAndTheBarFollowsIt) {
    Open();
    ASSERT_TRUE(CalcByButton());
    TSpeedButton* cur = w->btCur[ctPs];
    TSpeedButton* avr = w->btAvr[ctPs];
    ASSERT_TRUE(cur->Down());
    ASSERT_FALSE(avr->Down());
    QTest::mouseClick(cur, Qt::LeftButton);
    EXPECT_TRUE(cur->Down()) << "releasing the last one presses it again";
    EXPECT_TRUE(w->srPs->Active());
    EXPECT_EQ(w->bars[ctPs]->VisibleControls().Bits(), 511u);
    QTest::mouseClick(avr, Qt::LeftButton);
    EXPECT_TRUE(avr->Down());
    EXPECT_EQ(w->srPsAvr->Pen.Width, 5);
    EXPECT_EQ(w->srPsAvr->Transparency(), 70);
    QTest::mouseClick(cur, Qt::LeftButton);
    EXPECT_FALSE(cur->Down());
    EXPECT_FALSE(w->srPs->Active());
    EXPECT_EQ(w->srPsAvr->Pen.Width, w->srPs->Pen.Width);
    EXPECT_EQ(w->srPsAvr->Transparency(), 0);
    // Only the average: the frame controls are gone.
    EXPECT_EQ(w->bars[ctPs]->VisibleControls().Bits(), 7u);
    SaveShot(*w, "pressure-average-only.png");
}

TEST_F(CpxWindow, TheAxisToolsFitAroundTheDataAndCarryTheSeriesWidth) {
    Open();
    ASSERT_TRUE(CalcByButton());
    // P around 0, M around the gas mean beyond ±355°: the tool's range 1.1 times the data's,
    // the shown axis (its shift) keeping the data inside with room above.
    const TCpxCycleView& v = w->CycleView();
    const struct {
        int Tab;
        TCpxRange Data;
    } fits[] = {{ctPs, PressureRange(&v.Stats, nullptr, false)},
                {ctMA, GasRange(nullptr, &w->Results().Averages.Stats)}};
    for (const auto& f : fits) {
        SCOPED_TRACE(f.Tab);
        TAxisControlToolEx* a = w->actx[static_cast<std::size_t>(f.Tab)];
        ASSERT_TRUE(f.Data.Valid());
        const double ratio = (a->Maximum() - a->Minimum()) / (f.Data.Max - f.Data.Min);
        EXPECT_GE(ratio, 1.05 - 1e-9);
        EXPECT_LE(ratio, 1.1 + 1e-9);
        const TChartAxis* axis = Chart(f.Tab)->LeftAxis();
        EXPECT_DOUBLE_EQ(axis->Minimum(), a->AxisMinimum());
        EXPECT_DOUBLE_EQ(axis->Maximum(), a->AxisMaximum());
        EXPECT_LT(axis->Minimum(), f.Data.Min);
        EXPECT_GT(axis->Maximum(), f.Data.Max);
        EXPECT_NE(a->Shift(), 0.5);
    }
    // The fit sets range and shift only: the user's scale and drift stay.
    TAxisControlToolEx* ps = w->actx[ctPs];
    ps->SetSDS(ps->Shift(), 1.5, 0.5);
    ps->SetMinMax(-1000, 1000);
    w->GoToFrame(2);
    EXPECT_LT(ps->Maximum(), 1000);
    EXPECT_DOUBLE_EQ(ps->Drift(), 1.5);
    EXPECT_DOUBLE_EQ(ps->Scale(), 0.5);

    // The series width: the current curves at once, the average when it is shown alone.
    ps->SetSeriesWidth(3);
    EXPECT_EQ(w->srPs->Pen.Width, 3);
    EXPECT_EQ(w->srPsAvr->Pen.Width, 1);
    QTest::mouseClick(w->btAvr[ctPs], Qt::LeftButton);
    EXPECT_EQ(w->srPsAvr->Pen.Width, 5) << "both shown: the average wide";
    QTest::mouseClick(w->btCur[ctPs], Qt::LeftButton);
    EXPECT_EQ(w->srPsAvr->Pen.Width, 3) << "alone: the current curve's width";
    ps->SetSeriesWidth(2);
    EXPECT_EQ(w->srPsAvr->Pen.Width, 2);
    w->actx[ctMA]->SetSeriesWidth(4);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w->srMA[i]->Pen.Width, 4) << i;
        EXPECT_EQ(w->srMaAvr[i]->Pen.Width, 4) << i;  // M shows the average alone
    }
    SaveShot(*w, "pressure-axis-tools.png");
}

TEST_F(CpxWindow, ThePolarMenuSwitchesGridAndLabelsOfBothAxes) {
    Open();
    ASSERT_TRUE(CalcByButton());
    w->pcMain->setCurrentIndex(ctPh);
    QApplication::processEvents();
    TChart* ch = Chart(ctPh);
    TAxisControlToolEx* a = w->actx[ctPh];
    ASSERT_TRUE(w->srPhAvr->CircleLabels);
    ASSERT_TRUE(ch->BottomAxis()->Grid.Visible);
    // A right click on the circle, away from the phase boxes, opens the tool's menu.
    const TPoint centre{w->srPhAvr->CircleXCenter(), w->srPhAvr->CircleYCenter()};
    QTest::mouseClick(ch, Qt::RightButton, {}, QPoint(centre.X + 5, centre.Y + 5));
    TPopupMenu& menu = axisctl::TBasicPopupMenu::Instance().Menu();
    ASSERT_NE(menu.Items().Items(axisctl::bmGrid), nullptr);
    ASSERT_TRUE(menu.PoppedUp());
    EXPECT_EQ(axisctl::TBasicPopupMenu::Instance().Target(), a);
    QApplication::processEvents();
    SaveShot(*menu.PopupWidget(), "pressure-polar-menu.png");
    // Grid and labels off from the menu: rings and spokes, radius and circle labels alike.
    menu.Items().Items(axisctl::bmGrid)->Click();
    menu.ClosePopup();
    QApplication::processEvents();
    EXPECT_FALSE(a->VisibleGrid());
    EXPECT_FALSE(ch->LeftAxis()->Grid.Visible);
    EXPECT_FALSE(ch->BottomAxis()->Grid.Visible);
    a->SetVisibleLabel(false);
    EXPECT_FALSE(ch->LeftAxis()->Labels);
    EXPECT_FALSE(ch->BottomAxis()->Labels);
    EXPECT_FALSE(w->srPh->CircleLabels);
    EXPECT_FALSE(w->srPhAvr->CircleLabels);
    SaveShot(*ch, "pressure-polar-bare.png");
    a->SetVisibleGrid(true);
    a->SetVisibleLabel(true);
    EXPECT_TRUE(ch->BottomAxis()->Grid.Visible);
    EXPECT_TRUE(w->srPh->CircleLabels);
    // The bar's view still sets the radius through the tool.
    const double top = w->bars[ctPh]->Model().ViewMax;
    EXPECT_NEAR(ch->LeftAxis()->Maximum(), top, 1e-9 * top);
}

TEST_F(CpxWindow, TheReadoutBoxesHaveTheirWidthsAndColumns) {
    // round(f × scale × 6) with f = 10, 16, 9.
    const struct {
        int Tab;
        double Scale;
        int Width;
    } widths[] = {{ctPs, 1.5, 90}, {ctMA, 1.5, 144}, {ctPh, 1.5, 81},
                  {ctPs, 1, 60},   {ctMA, 2, 192},   {ctPh, 1.25, 68}};
    for (const auto& c : widths)
        EXPECT_EQ(TfmCpx::ReadoutBoxWidth(c.Tab, c.Scale), c.Width) << c.Tab;

    Open();
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(w->actx[static_cast<std::size_t>(t)]->MarkerBox()->Width,
                  TfmCpx::ReadoutBoxWidth(t, 1.5));
    ASSERT_TRUE(CalcByButton());
    // One column on P, a column per stroke on M, per revolution on Фазы.
    const std::size_t columns[3] = {1, 4, 2};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const auto r = w->ReadoutColumns(t);
        ASSERT_EQ(r.size(), columns[t]);
        for (const auto& column : r)
            for (const auto& cell : column) EXPECT_FALSE(cell.Text.empty());
    }
    const auto p = w->ReadoutColumns(ctPs);
    EXPECT_NE(p[0][0].Text.find("бар"), std::string::npos) << p[0][0].Text;
    const auto m = w->ReadoutColumns(ctMA);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(m[i][0].Colour, kCpxStrokePanelColours[i]);
    // A taller box widens to its scale.
    TAxisMarkerBox* box = w->actx[ctMA]->MarkerBox();
    box->SetHeight(box->RowCount() * 20);
    box->AdjustWidth();
    EXPECT_EQ(box->Width, TfmCpx::ReadoutBoxWidth(ctMA, 2));
    // The M box shows its strokes' colours.
    w->pcMain->setCurrentIndex(ctMA);
    QApplication::processEvents();
    const QImage img = Chart(ctMA)->grab().toImage();
    const TRect r = box->BoxRect;
    const QImage inBox = img.copy(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    for (TColor c : kCpxStrokePanelColours) EXPECT_GT(ColourCount(inBox, c), 0) << c;
    SaveShot(*Chart(ctMA), "pressure-readout-m.png");
}

TEST_F(CpxWindow, DoubleClicksSendTheCycleTimesToTheOscilloscope) {
    Open();
    ASSERT_TRUE(CalcByButton());
    const TCpxResults& r = w->Results();
    TMarkerToolEx* m1 = w->markers[ctPs][0];
    TMarkerToolEx* m2 = w->markers[ctPs][1];
    m1->SetValue(350);
    m2->SetValue(100);
    Shot(ctPs);
    // The chart's tools take the cursor's position.
    const QPoint on(m1->MarkerPos(), Chart(ctPs)->ChartRect().Top + 40);
    QTest::mouseMove(Chart(ctPs), on);
    QCursor::setPos(Chart(ctPs)->mapToGlobal(on));
    QTest::mouseDClick(Chart(ctPs), Qt::LeftButton, {}, on);
    ASSERT_EQ(osc.size(), 1u);
    // The click leaves the marker on its pixel, within a degree of where it was.
    EXPECT_NEAR(m1->Value(), 350, 1);
    EXPECT_EQ(osc[0].First, 1);
    EXPECT_EQ(osc[0].Second, 2);
    // 350 degrees after the shown cycle's TDC: its pulse and 350/720 of the interval.
    const double period = r.SamplePeriod;
    const double t =
        (static_cast<double>(r.Cycles[0].Position) +
         m1->Value() / 720 * static_cast<double>(r.Cycles[1].Position - r.Cycles[0].Position)) *
            period +
        r.StartTime;
    EXPECT_NEAR(osc[0].T1, t, 1e-9);
    EXPECT_NEAR(osc[0].T2, CycleAngleToTime(r, 0, m2->Value()), 1e-9);

    // Ctrl on a phase box at 30 degrees: 390.
    w->SetPhaseAngle(0, 30 * 3.14159265358979323846 / 180);
    Shot(ctPh);
    const QPoint box(w->PhaseBoxCentre(0).X, w->PhaseBoxCentre(0).Y);
    QTest::mouseMove(Chart(ctPh), box);
    QCursor::setPos(Chart(ctPh)->mapToGlobal(box));
    QTest::keyPress(Chart(ctPh), Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseDClick(Chart(ctPh), Qt::LeftButton, Qt::ControlModifier, box);
    QTest::keyRelease(Chart(ctPh), Qt::Key_Control);
    ASSERT_EQ(osc.size(), 2u);
    EXPECT_EQ(osc[1].First, 1);
    EXPECT_NEAR(osc[1].T1, CycleAngleToTime(r, 0, 390), 1e-9);
    // Dragging box 2 sets its angle by the direction from the centre.
    const QPoint b2(w->PhaseBoxCentre(1).X, w->PhaseBoxCentre(1).Y);
    QTest::mouseMove(Chart(ctPh), b2);
    QTest::mousePress(Chart(ctPh), Qt::LeftButton, {}, b2);
    QTest::mouseMove(Chart(ctPh), QPoint(b2.x() - 30, b2.y()));
    QTest::mouseRelease(Chart(ctPh), Qt::LeftButton, {}, QPoint(b2.x() - 30, b2.y()));
    EXPECT_NE(w->PhaseAngle(1), 3.6651914291880923);
    SaveShot(*w, "pressure-phase-boxes.png");
}

TEST_F(CpxWindow, AValveLabelNearTheRightEdgeFlipsLeft) {
    Open();
    ASSERT_TRUE(CalcByButton());
    const double ivc = w->Results().ValveEvents[kCpxIntakeCloses][kCpxEventAngle];
    ASSERT_TRUE(std::isfinite(ivc));
    QTest::mouseClick(w->btAvr[ctPs], Qt::LeftButton);
    // The view ends just right of the intake closing (view 1: at IVC - 720).
    const double x = ivc - 720;
    w->bars[ctPs]->Model().SetView(x - 300, x + 12);
    Shot(ctPs);
    const auto& labels = w->EventLabels(ctPs);
    const auto it = std::find_if(labels.begin(), labels.end(), [](const TfmCpx::TEventLabel& l) {
        return l.Text.rfind("Закр. вп: ", 0) == 0;
    });
    ASSERT_NE(it, labels.end());
    const int sx = Chart(ctPs)->BottomAxis()->CalcPosValue(x);
    EXPECT_LE(it->Box.Right, sx - 4) << "below-right became below-left";
    EXPECT_GE(it->Box.Top, 0);
    SaveShot(*Chart(ctPs), "pressure-flipped-label.png");
}

TEST_F(CpxWindow, LoadMapHintsClicksAndClassBoxes) {
    Open();
    ASSERT_TRUE(CalcByButton());
    const QImage before = Shot(ctIn);
    TPointSeries* s = w->srMaps[0];
    ASSERT_GT(s->Count(), 0);
    const int i = s->Count() / 2;
    const QPoint p = At(ctIn, s->XValues[i], s->YValues[i]);
    const int hit = w->MapPointAt(ctIn, p.x(), p.y());
    ASSERT_GE(hit, 0);
    const std::string hint = w->MapHint(ctIn, hit);
    int lines = 1;
    for (char ch : hint) lines += ch == '\n';
    EXPECT_EQ(lines, 4) << hint;
    EXPECT_EQ(hint.rfind("Впуск: ", 0), 0u) << hint;
    EXPECT_NE(hint.find("\r\nОбороты: "), std::string::npos);
    EXPECT_NE(hint.find("\r\nНагрузка: "), std::string::npos);
    EXPECT_NE(hint.find("\r\nКадр: "), std::string::npos);
    // A click on the point shows its cycle on the P tab.
    const std::size_t kadr = hint.find("Кадр: ");
    const int cycle = std::stoi(hint.substr(kadr + std::string("Кадр: ").size())) - 1;
    QTest::mouseMove(Chart(ctIn), p);
    QTest::mouseClick(Chart(ctIn), Qt::LeftButton, {}, p);
    EXPECT_EQ(w->pcMain->currentIndex(), ctPs);
    EXPECT_EQ(w->ShownCycle(), cycle);

    // Unticking the class of that point leaves none of its colour on the map.
    const TCpxMapPoint& mp = w->Results().Maps.Intake[static_cast<std::size_t>(
        std::find_if(w->Results().Maps.Intake.begin(), w->Results().Maps.Intake.end(),
                     [&](const TCpxMapPoint& q) { return q.Cycle == cycle; }) -
        w->Results().Maps.Intake.begin())];
    const TColor colour = kCpxClassColours[mp.LoadClass];
    const QRect plot(Chart(ctIn)->ChartRect().Left + 1, Chart(ctIn)->ChartRect().Top + 1,
                     Chart(ctIn)->ChartWidth() - 2, Chart(ctIn)->ChartHeight() - 2);
    EXPECT_GT(ColourCount(before.copy(plot), colour), 0);
    QCheckBox* box = w->classBoxes[0][mp.LoadClass];
    Shot(ctIn);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_FALSE(box->isChecked());
    const QImage after = Shot(ctIn);
    EXPECT_EQ(ColourCount(after.copy(plot), colour), 0);
    SaveShot(*w, "pressure-intake-unticked.png");
}

TEST_F(CpxWindow, TheOrderAndTheChannelFrames) {
    Open(false);
    QLineEdit* edit = w->cbCylinderOrder->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "1-3a-4");
    // The list completes "1-3-4" to "1-3-4-2" with the rest selected: Delete drops it.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-3-4") << "a letter is dropped";
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clRed);
    const QImage img = w->cbCylinderOrder->grab().toImage();
    EXPECT_EQ(img.pixelColor(0, img.height() / 2), QColour(clRed));
    edit->selectAll();
    QTest::keyClicks(edit, "1-3-4-2");
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clBtnShadow);
    EXPECT_EQ(w->CylinderCount(), 4);
    edit->selectAll();
    QTest::keyClicks(edit, "1-5-3-6-2-4");
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(w->CylinderCount(), 6);
    EXPECT_LE(w->seCylinderAdd->Value(), 6);
    // The crank channel is switched off in the oscilloscope: red, and Calc stops at once.
    EXPECT_EQ(w->cbChCp->FrameColor(), clRed);
    SaveShot(*w, "pressure-red-frames.png");
    ASSERT_TRUE(CalcByButton());
    EXPECT_FALSE(w->HasResults());
    EXPECT_NE(ListText().find(CpxMessage(2)), std::string::npos) << ListText();
}

// A channel switched on or off in the oscilloscope (code 16) recolours its item in every
// list (its colour while on, grey while off) as well as the frames.
TEST_F(CpxWindow, AChannelSwitchedOnOrOffRecoloursItsItems) {
    Open(false);  // the crank channel, 3, is off
    const auto item = [](TChannelCombo* c) { return c->FirstChannelItem() + 2; };
    EXPECT_EQ(w->cbChCp->FrameColor(), clRed);
    for (TChannelCombo* c : {w->cbChPs, w->cbChCp})
        EXPECT_EQ(c->ItemColor(item(c)), QColour(clGray));
    rec->Snap.ChannelOn[2] = true;
    unit.Notify(ncode::ChannelOnOff);
    for (TChannelCombo* c : {w->cbChPs, w->cbChCp})
        EXPECT_EQ(c->ItemColor(item(c)), QColour(rec->Snap.Colours[2]))
            << c->objectName().toStdString();
    EXPECT_EQ(w->cbChCp->FrameColor(), clBtnShadow);
    EXPECT_EQ(w->cbChCp->Channel(), 2);
    rec->Snap.ChannelOn[2] = false;
    unit.Notify(ncode::ChannelOnOff);
    EXPECT_EQ(w->cbChCp->ItemColor(item(w->cbChCp)), QColour(clGray));
    EXPECT_EQ(w->cbChCp->FrameColor(), clRed);
}

TEST_F(CpxWindow, TabWalksTheControlPanelAndTheExtenderList) {
    Open();
    const std::vector<QWidget*> order = {w->cbCylinderOrder, w->cbExtender, w->btExtenderAdd,
                                         w->btExtenderDel,   w->seVe,       w->cbChPs,
                                         w->cbChCp,          w->cbChTr,     w->btCalc};
    w->activateWindow();
    w->cbCylinderOrder->setFocus();
    QApplication::processEvents();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        while (f != nullptr && f != order[i] && !order[i]->isAncestorOf(f)) f = nullptr;
        EXPECT_NE(f, nullptr) << i << " "
                              << QApplication::focusWidget()->objectName().toStdString();
    }
    // The extender list: add only what is not there, delete what is.
    const int count = w->cbExtender->count();
    w->cbExtender->setEditText("200x6 Сталь");
    QTest::mouseClick(w->btExtenderAdd, Qt::LeftButton);
    QTest::mouseClick(w->btExtenderAdd, Qt::LeftButton);
    EXPECT_EQ(w->cbExtender->count(), count + 1);
    w->cbExtender->setEditText("60x4 Сталь");
    QTest::mouseClick(w->btExtenderDel, Qt::LeftButton);
    EXPECT_EQ(w->cbExtender->count(), count);
    EXPECT_EQ(w->cbExtender->findText("60x4 Сталь"), -1);
    SaveShot(*w, "pressure-control-panel.png");
}

TEST_F(CpxWindow, OptionsGoThroughTheUnitAndBack) {
    Open();
    QTest::mouseClick(w->btView2, Qt::LeftButton);
    QTest::mouseClick(w->btCur[ctMA], Qt::LeftButton);
    QTest::mouseClick(w->btAvr[ctMA], Qt::LeftButton);
    w->seVe->SetValue(2400);
    w->cbExtender->setEditText("80x4 Сталь");
    QTest::mouseClick(w->btCyclePanel, Qt::LeftButton);
    IniFile ini;
    unit.SaveSettings(&ini);
    EXPECT_EQ(ini.ReadString("Cpx", "btView2", ""), "1");
    EXPECT_EQ(ini.ReadString("Cpx", "btView1", ""), "0");
    EXPECT_EQ(ini.ReadString("Cpx", "btMaCur", ""), "1");
    EXPECT_EQ(ini.ReadString("Cpx", "btMaAvr", ""), "0");
    EXPECT_EQ(ini.ReadString("Cpx", "seVe", ""), "2400");
    EXPECT_EQ(ini.ReadString("Cpx", "cbExtender", ""), "80x4 Сталь");
    EXPECT_EQ(ini.ReadString("Cpx", "btCyclePanel", ""), "0");
    EXPECT_EQ(ini.ReadString("Cpx", "cbChCp", ""), "3");
    // A fresh window over a fresh unit reads them back.
    w.reset();
    TCylinderPxUnit other(config);
    other.LoadSettings(&ini);
    test::TFakeHost bare;
    TfmCpx again(other, bare);
    EXPECT_TRUE(again.View2());
    EXPECT_TRUE(again.Pair(ctMA).Cur);
    EXPECT_FALSE(again.Pair(ctMA).Avr);
    EXPECT_EQ(again.seVe->Value(), 2400);
    EXPECT_EQ(again.cbExtender->currentText(), "80x4 Сталь");
    EXPECT_FALSE(again.btCyclePanel->Down());
    EXPECT_EQ(again.cbChCp->currentIndex(), 3);
    // A workspace without the section leaves every control as it was.
    IniFile empty;
    other.LoadSettings(&empty);
    EXPECT_TRUE(again.View2());
    EXPECT_EQ(again.seVe->Value(), 2400);
}

TEST_F(CpxWindow, ASavedRecordReopenedGivesTheSameLines) {
    Open();
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults()) << ListText();
    const std::string first = ListText();
    // Saved by the program's writer, reopened by its reader in a fresh window and unit.
    test::TempDir dir;
    const std::string path = dir / "Давление.vx4";
    ASSERT_EQ(test::SavePresetRecord(kEngineArgs, path), "");
    w.reset();
    WaitForBackgroundWork();
    TCylinderPxUnit fresh(config);
    unit.Options = fresh.Options;
    Open(true, path);
    ASSERT_TRUE(CalcByButton());
    EXPECT_EQ(ListText(), first);
    EXPECT_TRUE(w->HasResults());
}

}  // namespace
}  // namespace vx
