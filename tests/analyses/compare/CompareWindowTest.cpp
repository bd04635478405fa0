// The cylinder-comparison window offscreen: an analysis of the simulator's intake record
// from the Calc button fills the speed, the main chart and the statistics; the one-mark
// fallback paints the firing order red; the keys, the data file's block and the car that
// waited for the window act on it as a user meets it.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "analyses/common/widgets/CylinderColours.h"

#include <cmath>
#include <limits>
#include <memory>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/cylinder/compare/CmpStatSide.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/IniSectionKeys.h"
#include "app/MainImages.h"
#include "app/StatPanel.h"
#include "charts/framework/BoxGeometry.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/RulerPopupMenu.h"
#include "charts/tools/RulerVtToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "oscilloscope/datafile/WindowBlocks.h"
#include "platform/IniFile.h"
#include "sim/CompareRecord.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/compare/CompareWindowFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

using namespace cmptest;

TEST_F(CmpWindow, CalcFromTheButtonShowsTheResult) {
    Make();
    EXPECT_EQ(w->lbRPMValue->text().toStdString(), "-   ");
    EXPECT_EQ(w->cbSigType->currentIndex(), 1) << "the intake type is designed";
    EXPECT_EQ(w->cbCylinderOrder->currentText().toStdString(), "1-3-4-2");
    EXPECT_LT(w->minimumSizeHint().width(), 1000) << "docked into a main window of its first size";
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults()) << (shown.empty() ? "" : shown[0]);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(w->Result().N, 4);
    const int rpm = w->lbRPMValue->text().toInt();
    EXPECT_NEAR(rpm, 800, 20) << w->lbRPMValue->text().toStdString();
    EXPECT_TRUE(w->btCalc->isEnabled());
    EXPECT_EQ(w->btCalc->text().toStdString(), "Анализ");
    ASSERT_TRUE(w->AnalysedHeader().has_value());
    EXPECT_EQ(EncodeAdcPrm(*w->AnalysedHeader()), EncodeAdcPrm(record->Snap.Header));
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clBtnShadow) << "the cylinders were identified";
    QApplication::processEvents();
    SaveShot(*w, "compare-window-calc.png");
    // The Calc button in its face colour, not greyed; the main chart draws lines on white.
    const QImage button = w->btCalc->grab().toImage();
    const QColor face = button.pixelColor(button.width() / 2, 3);
    EXPECT_GT(face.lightness(), 150) << face.name().toStdString();
    const QImage chart = w->chMain->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < chart.height(); y += 2)
        for (int x = 0; x < chart.width(); x += 2)
            if (const QColor c = chart.pixelColor(x, y); c.saturation() > 120) ++coloured;
    EXPECT_GT(coloured, 50) << "the cylinders' lines";
    // The panel and the curve of firing position k - 1 wear the colour of the cylinder
    // standing there (cylinder c always colour c); so does that position's history line.
    for (int k = 1; k <= 4; ++k) {
        const int cylinder = w->Result().Order[static_cast<std::size_t>(k - 1)];
        auto* panel = w->findChild<QWidget*>(QString("pnCylinder%1").arg(k));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->palette().color(QPalette::Window), CylinderQColor(cylinder)) << k;
        EXPECT_EQ(w->srC[static_cast<std::size_t>(k - 1)]->SeriesColor(), CylinderColour(cylinder))
            << k;
        EXPECT_EQ(w->chLine[0]->Series(k - 1)->SeriesColor(), CylinderColour(cylinder)) << k;
    }
}

TEST_F(CmpWindow, TheControlPanelIsPlacedForTheReadOutAndTheSignalType) {
    record = Pack(MakeCmpInjectors(CmpEngine{}, CmpInjectors{}, kRate, 3), 50);
    Make();
    // c widens the marker read-out in the time read-out, d the type combo; what follows
    // them moves right, the panel stays centred in its strip. The channel lists take what
    // the strip has beyond the panel's set width (g): all that follows them moves as far.
    const auto expectPanel = [&](int setWidth, int c, int setD) {
        const int type = w->cbSigType->currentIndex();
        const int g = w->cbChSig->width() - 74 + w->cbChTrigger->width() -
                      (type == 2 || type == 5 ? 91 : 116);
        EXPECT_GE(g, 0);
        const int width = setWidth + g, d = setD + g;
        const int strip = w->spControl->width();
        EXPECT_EQ(strip, w->width());
        EXPECT_EQ(w->pnControl->width(), width);
        EXPECT_EQ(w->pnControl->x(), (strip - width) / 2);
        EXPECT_EQ(w->cbSigType->width(), d + 146);
        EXPECT_EQ(w->seSigShift->x(), d + 394);
        EXPECT_EQ(w->seSigLen->x(), d + 442);
        EXPECT_EQ(w->pnMarker->x(), d + 488);
        EXPECT_EQ(w->pnMarker->width(), c + 59);
        EXPECT_EQ(w->btCalc->x(), c + d + 552);
        EXPECT_GT(w->btCalc->width(), 40);
        EXPECT_LE(w->btCalc->geometry().right(), width - 1) << "inside the panel";
        // Nothing on a row overlaps its neighbour.
        EXPECT_LT(w->cbSigType->geometry().right(), w->seSigShift->x());
        EXPECT_LT(w->seSigShift->geometry().right(), w->seSigLen->x());
        EXPECT_LT(w->seSigLen->geometry().right(), w->pnMarker->x());
        EXPECT_LT(w->pnMarker->geometry().right(), w->btCalc->x());
    };
    const auto expectTrigger = [&](int type) {
        const bool injector = type == 2 || type == 5;
        EXPECT_EQ(w->cbSigType->currentIndex(), type);
        EXPECT_GE(w->cbChTrigger->width(), injector ? 91 : 116) << type;
        EXPECT_EQ(w->seCylinderTrigger->x(), w->cbChTrigger->geometry().right() + 5) << type;
        EXPECT_EQ(w->btInjectorTrigger->isVisible(), injector) << type;
        EXPECT_LT(w->cbChTrigger->geometry().right(), w->seCylinderTrigger->x()) << type;
        if (injector) {
            EXPECT_LT(w->seCylinderTrigger->geometry().right(), w->btInjectorTrigger->x());
            EXPECT_LT(w->btInjectorTrigger->geometry().right(), w->seSigShift->x());
        }
    };
    {
        SCOPED_TRACE("angle read-out, intake");
        expectPanel(664, 0, 34);
        expectTrigger(1);
    }
    // The injectors chosen from the keyboard.
    w->cbSigType->setFocus();
    QTest::keyClick(w->cbSigType, Qt::Key_Down);
    expectTrigger(2);
    // Their run reads the markers out as times: the panel widens for the read-out.
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults()) << (shown.empty() ? "" : shown[0]);
    {
        SCOPED_TRACE("time read-out after the injectors' run");
        expectPanel(698, 34, 34);
        EXPECT_TRUE(w->lbM21->text().startsWith("T=")) << w->lbM21->text().toStdString();
        EXPECT_TRUE(
            w->pnMarker->geometry().contains(w->lbM21->geometry().translated(w->pnMarker->pos())));
    }
    QApplication::processEvents();
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w->spControl->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/compare-control-panel.png");
    QTest::keyClick(w->cbSigType, Qt::Key_Down);
    expectTrigger(3);
    QTest::keyClick(w->cbSigType, Qt::Key_Down);
    QTest::keyClick(w->cbSigType, Qt::Key_Down);
    expectTrigger(5);
    // A narrower strip takes its lack from the type combo; the read-out keeps its width.
    w->resize(690, w->height());
    QApplication::processEvents();
    ASSERT_EQ(w->width(), 690);
    SCOPED_TRACE("narrow strip");
    expectPanel(688, 34, 24);
}

TEST_F(CmpWindow, AChannelSwitchedOnWearsItsColourInTheListAndClearsTheFrame) {
    Make();
    w->cbChSig->setCurrentIndex(2);
    unit->Notify(ncode::ChannelOnOff);
    const QColor off = w->cbChSig->ItemColor(2);
    EXPECT_EQ(off, w->cbChSig->ItemColor(5)) << "two channels off look alike";
    EXPECT_NE(off, w->cbChSig->ItemColor(0)) << "channel 1 is on";
    EXPECT_EQ(w->cbChSig->FrameColor(), clRed);
    record->Snap.ChannelOn[2] = true;
    unit->Notify(ncode::ChannelOnOff);
    EXPECT_NE(w->cbChSig->ItemColor(2), off);
    EXPECT_EQ(w->cbChSig->ItemColor(5), off);
    EXPECT_EQ(w->cbChSig->FrameColor(), clBtnShadow);
    EXPECT_EQ(w->cbChSig->currentIndex(), 2) << "the choice stays";
}

TEST_F(CmpWindow, WithoutAResultEachViewShowsItsWholeLiveRange) {
    Make();
    const TScrollBarModel& bar = w->cscbMain->Model();
    const struct {
        int Key;
        double Length;
    } steps[] = {{VK_F1 + 2, 180}, {VK_F1, 720}, {VK_F1 + 3, 180}, {VK_F1, 720}};
    for (const auto& s : steps) {
        EXPECT_TRUE(Key(s.Key));
        EXPECT_DOUBLE_EQ(bar.ViewMax - bar.ViewMin, s.Length) << s.Key - VK_F1 + 1;
        EXPECT_DOUBLE_EQ(bar.ViewMin, 0) << s.Key - VK_F1 + 1;
    }
}

TEST_F(CmpWindow, OneMarkFallbackPaintsTheOrderRed) {
    const CmpEngine e;
    CmpSimRecord r = MakeCmpInjectors(e, CmpInjectors{}, kRate, 3);
    std::fill(r.Sync.begin(), r.Sync.end(), 128);
    for (std::size_t i = 9000; i < 9020; ++i) r.Sync[i] = 40;  // one lone mark
    record = Pack(r, 50);
    Make();
    w->cbSigType->setCurrentIndex(2);
    answer = true;
    ASSERT_TRUE(CalcByButton());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Продолжить анализ без идентификации цилиндров?"), std::string::npos);
    ASSERT_TRUE(w->HasResults());
    EXPECT_FALSE(w->Result().CylindersIdentified);
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clRed);
    QApplication::processEvents();
    SaveShot(*w, "compare-window-one-mark.png");
    const QImage combo = w->cbCylinderOrder->grab().toImage();
    combo.save(QString(VX_TEST_OUTPUT_DIR) + "/compare-order-combo.png");
    const QColor frame = combo.pixelColor(0, combo.height() / 2);
    EXPECT_GT(frame.red(), 180) << frame.name().toStdString();
    EXPECT_LT(frame.green(), 80) << frame.name().toStdString();

    // Typing a new order takes the red back.
    w->cbCylinderOrder->setEditText("1-2-4-3");
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clBtnShadow);
}

TEST_F(CmpWindow, DigitsLettersAndFunctionKeys) {
    Make();
    w->cbCylinderOrder->setEditText("1-3-4-2");
    const struct {
        int Key;
        TShiftState Shift;
        int Axis;  // -1: the key is not taken
    } digits[] = {{'5', ssCtrl, kCmpCommonAxis},
                  {'3', ssCtrl, 1},
                  {'2', ssCtrl, 3},
                  {'0', ssCtrl, kCmpCommonAxis},
                  {'4', ssCtrl | ssShift, -1},
                  {'4', 0, -1}};
    for (const auto& d : digits) {
        w->BringAxisToTop(7);
        EXPECT_EQ(Key(d.Key, d.Shift), d.Axis >= 0) << static_cast<char>(d.Key);
        EXPECT_EQ(w->TopAxis(), d.Axis >= 0 ? d.Axis : 7) << static_cast<char>(d.Key);
    }
    const struct {
        int Key;
        TSpeedButton* Button;
    } letters[] = {{'B', w->btSeriesBold},     {'C', w->btCylinderPanel}, {'F', w->btRPM},
                   {'I', w->btSynchroScroll},  {'O', w->btCalcSelect},    {'S', w->btSeriesSynchro},
                   {'T', w->btAxisLabel},      {'U', w->btSeriesAvr},     {'V', w->btBarValue},
                   {'Z', w->btSeriesZeroLine}, {'A', w->btAutoScale},     {'M', w->btMarkerCycle}};
    for (const auto& l : letters) {
        const bool before = l.Button->Down();
        EXPECT_TRUE(Key(l.Key, ssShift)) << static_cast<char>(l.Key) << ": whatever the modifiers";
        EXPECT_NE(l.Button->Down(), before) << static_cast<char>(l.Key);
    }
    // The run below takes the whole record: the selection and marker buttons up again.
    EXPECT_TRUE(Key('O'));
    EXPECT_TRUE(Key('M'));
    EXPECT_FALSE(w->btCalcSelect->Down());
    EXPECT_FALSE(w->btMarkerCycle->Down());
    EXPECT_TRUE(Key('L'));
    EXPECT_TRUE(w->btLineChart->Down());
    EXPECT_FALSE(w->btBarChart->Down());
    EXPECT_TRUE(Key(VK_F1 + 3));
    EXPECT_TRUE(w->btOverlay->Down());
    EXPECT_FALSE(w->btParade->Down());

    ASSERT_TRUE(w->ControlPanelOpen());
    EXPECT_TRUE(Key(VK_F1 + 7));
    EXPECT_FALSE(w->ControlPanelOpen());
    EXPECT_TRUE(Key(VK_F1 + 7));
    EXPECT_TRUE(w->ControlPanelOpen());
    EXPECT_FALSE(w->MarkerPosBoxVisible());
    EXPECT_TRUE(Key(VK_F1 + 7, ssCtrl));
    EXPECT_TRUE(w->MarkerPosBoxVisible());
    EXPECT_TRUE(w->ControlPanelOpen()) << "Ctrl+F8 is the marker table's";
    ASSERT_TRUE(w->StatisticsOpen());
    EXPECT_TRUE(Key(VK_F1 + 11));
    EXPECT_FALSE(w->StatisticsOpen());

    // F9 runs the Calc path.
    const int before = done;
    EXPECT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > before; }, 60000));
    EXPECT_TRUE(w->HasResults());
    SaveShot(*w, "compare-window-keys.png");
}

TEST_F(CmpWindow, BlockFromTheControlsAndTheResult) {
    Make();
    EXPECT_TRUE(w->BlockRecord().size() == kCmpBlockSize);
    ASSERT_TRUE(CalcByButton());
    const std::vector<std::uint8_t> b = w->BlockRecord();
    ASSERT_EQ(b.size(), kCmpBlockSize);
    const auto f = DecodeCmpBlock(b);
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(std::isnan(f->SelectionStart)) << "the whole record: no selection";
    EXPECT_EQ(f->Order, "1-3-4-2");
    EXPECT_EQ(f->SignalType, 1);
    EXPECT_EQ(f->SigLen, "");
    for (std::size_t i = kCmpBlockHandOver; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;

    // The writer's table over this window: the block goes with the analysed record only.
    TWindowFileTable table;
    TWindowFileHooks& h = table[static_cast<std::size_t>(TWindowSlot::Comparison)];
    h.Exists = [] { return true; };
    h.HasResults = [this] { return w->HasResults(); };
    h.AnalysedHeader = [this] { return w->AnalysedHeader(); };
    h.Record = [this] { return TWindowBlock{w->BlockRecord(), {}}; };
    const auto slot = static_cast<std::size_t>(TWindowSlot::Comparison);
    const TWindowBlocks same = GatherWindowBlocks(table, record->Snap.Header);
    ASSERT_TRUE(same[slot].has_value());
    EXPECT_EQ(same[slot]->Record, b);
    TAdcPrm next = record->Snap.Header;
    next.Samples += 1;  // a new recording
    EXPECT_FALSE(GatherWindowBlocks(table, next)[slot].has_value());
    w->ResetCalc();
    EXPECT_FALSE(GatherWindowBlocks(table, record->Snap.Header)[slot].has_value())
        << "without a valid result no block";
}

TEST_F(CmpWindow, PendingBlockRestoresPanelSelectionAndMarkersOnlyInRange) {
    const double end = 3.0;  // the record's length, s
    const struct {
        const char* Name;
        double SelA, SelB, M1, M2;
        bool Selection, Markers;
    } cases[] = {
        {"inside", 0.5, 1.5, 1.0, 1.25, true, true},
        {"outside", 2.5, end + 1, -0.5, 1.0, false, false},
        {"none", kNaN, kNaN, kNaN, kNaN, false, false},
    };
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        selections.clear();
        markers.clear();
        TCmpBlockState s;
        s.ViewMode = 1;
        s.Buttons.CalcSelect = true;
        s.Buttons.MarkerCycle = true;
        s.Buttons.SeriesBold = true;
        s.SelectionStart = c.SelA;
        s.SelectionEnd = c.SelB;
        s.Marker1 = c.M1;
        s.Marker2 = c.M2;
        s.CylinderVisible.fill(true);
        s.CylinderVisible[2] = false;
        s.Controls.Order = "1-5-3-6-2-4";
        s.Controls.SignalChannel = 0;
        s.Controls.SignalType = 0;
        s.Controls.SigShift = "-30";
        s.Controls.SigLen = "";
        HandOver(EncodeCmpBlock(s));
        w->seSigLen->SetValue(60);
        unit->Notify(ncode::OptionsApplied);  // code 7
        EXPECT_FALSE(unit->FileOptionsPending);
        EXPECT_EQ(selections.size(), c.Selection ? 1u : 0u);
        EXPECT_EQ(markers.size(), c.Markers ? 1u : 0u);
        EXPECT_TRUE(w->btCalcSelect->Down()) << "the buttons are restored whatever the range";
        EXPECT_TRUE(w->btMarkerCycle->Down());
        EXPECT_TRUE(w->btRaster->Down());
        EXPECT_FALSE(w->cbCylinder[2]->isChecked());
        EXPECT_EQ(w->cbCylinderOrder->currentText().toStdString(), "1-5-3-6-2-4");
        EXPECT_EQ(w->cbSigType->currentIndex(), 0);
        EXPECT_TRUE(w->seSigLen->IsBlank()) << "the automatic length";
        EXPECT_EQ(w->seSigShift->Value(), -30);
    }
    // Damaged fields keep their controls; code 2 before the apply drops the block.
    TCmpBlockState s;
    s.Controls.Order = "1-2";
    std::vector<std::uint8_t> bytes = EncodeCmpBlock(s);
    bytes[93] = 9;   // signal type
    bytes[90] = 12;  // channel
    bytes[0] = 5;    // view
    HandOver(bytes);
    w->cbSigType->setCurrentIndex(3);
    unit->Notify(ncode::OptionsApplied);
    EXPECT_EQ(w->cbSigType->currentIndex(), 3);
    EXPECT_TRUE(w->btRaster->Down());
    EXPECT_EQ(w->cbCylinderOrder->currentText().toStdString(), "1-2");
    HandOver(EncodeCmpBlock(TCmpBlockState{}));
    unit->Notify(ncode::SignalChanged);
    unit->Notify(ncode::OptionsApplied);
    EXPECT_EQ(w->cbCylinderOrder->currentText().toStdString(), "1-2") << "dropped by code 2";
}

TEST_F(CmpWindow, CarOfCodeEightBeforeTheWindowIsAppliedAtItsFirstLoad) {
    car.CylinderOrder = "1-5-3-6-2-4";
    car.SparkAngle = 12;
    unit->Notify(ncode::CarChosen);
    ASSERT_TRUE(unit->CarPending());
    config.MainIni()->WriteString("Cmp", "cbCylinderOrder", "1-2-3");
    config.MainIni()->WriteInteger("Cmp", "cbSigType", 4);
    Make();  // the show loads the options, then the car
    EXPECT_FALSE(unit->CarPending());
    EXPECT_EQ(w->cbCylinderOrder->currentText().toStdString(), "1-5-3-6-2-4");
    EXPECT_EQ(w->seSparkAngle->Value(), 12);
    EXPECT_EQ(w->cbSigType->currentIndex(), 4) << "the options were read first";

    // Options written through the window and read back by a new one.
    w->btSeriesZeroLine->Click();
    w->cbCylinder[5]->setChecked(false);
    unit->Notify(ncode::SaveSettings);
    IniFile& ini = *config.MainIni();
    EXPECT_TRUE(ini.ReadBool("Cmp", "btSeriesZeroLine", false));
    EXPECT_FALSE(ini.ReadBool("Cmp", "CylinderVisible5", true));
    EXPECT_EQ(ini.ReadString("Window", "4", ""), "Сравнение цилиндров");
}

TEST_F(CmpWindow, RulerFollowsItsKeysAndTheCar) {
    IniFile& ini = *config.MainIni();
    ini.WriteBool("Cmp", "Ruler.Visible", true);
    ini.WriteFloat("Cmp", "Ruler.StartPosition", 0.5);
    ini.WriteFloat("Cmp", "Ruler.EndPosition", 0.55);  // narrower than the least width
    ini.WriteFloat("Cmp", "RulerMin", -360);
    ini.WriteFloat("Cmp", "RulerMax", 360);
    ini.WriteBool("Cmp", "RulerShowDP", false);
    car.OC = 48;
    car.Vvt = 1;
    unit->Notify(ncode::CarChosen);
    Make();
    TRulerVtToolEx& r = *w->rvtxMain;
    EXPECT_TRUE(r.Visible());
    EXPECT_EQ(r.Minimum(), -360);
    EXPECT_EQ(r.Maximum(), 360);
    EXPECT_FALSE(r.DeadPointVisible());
    EXPECT_GE(r.EndPosition() - r.StartPosition(), 0.1 - 1e-9);
    EXPECT_EQ(r.ValveTimeAngleOC(), 48) << "the car after the options";
    EXPECT_TRUE(r.RangeVvt());
    SaveShot(*w, "compare-ruler.png");

    r.SetRange(0, 720);
    r.SetVisible(false);
    unit->Notify(ncode::SaveSettings);
    EXPECT_FALSE(ini.ReadBool("Cmp", "Ruler.Visible", true));
    EXPECT_EQ(ini.ReadFloat("Cmp", "RulerMax", 0), 720);
    EXPECT_EQ(ini.ReadFloat("Cmp", "RulerAngleOC", 0), 48);
}

// The ruler's tables open readable: at the table's own size in a new program, and a size
// stored too small is lifted to the table's least.
TEST_F(CmpWindow, TheRulerTableOpensAtItsOwnSize) {
    Make();
    w->rvtxMain->SetVisible(true);
    w->rvtxMain->SetVisibleTableBox(true);
    const TCustomBoxToolEx* t = w->rvtxMain->TableBox();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width, 160);
    EXPECT_EQ(t->Height, 53);
    // The phase table spans the ruler as it is drawn.
    w->rvtxMain->SetVisiblePhaseBox(true);
    w->chMain->grab();
    const TCustomBoxToolEx* ph = w->rvtxMain->PhaseBox();
    ASSERT_NE(ph, nullptr);
    EXPECT_GT(ph->Width, 100);
    EXPECT_GE(ph->Height, 10);
    SaveShot(*w, "compare-ruler-table.png");

    IniFile& ini = *config.MainIni();
    ini.WriteInteger("Cmp", "RulerTab.Width", 20);
    ini.WriteInteger("Cmp", "RulerTab.Height", 20);
    unit->LoadSettings(&ini);
    t = w->rvtxMain->TableBox();
    EXPECT_GE(t->Width, 50);
    EXPECT_GE(t->Height, 40);
}

// Box sizes of a workspace that no chart can hold: the signal and marker boxes of every
// axis tool are bound as every box is, the chart paints, and the next save writes them
// within the bound.
TEST_F(CmpWindow, AxisBoxSizesOfAWorkspaceAreBound) {
    Make();
    IniFile& ini = *config.MainIni();
    std::vector<std::string> axes;
    for (int i = 1; i <= 12; ++i) axes.push_back("actxC" + std::to_string(i));
    axes.push_back("actxCx");
    for (const char* value : {"2147483647", "-2147483648", "1000000000", "1e308"}) {
        SCOPED_TRACE(value);
        for (const std::string& a : axes) {
            ini.WriteBool("Cmp", a + ".VisibleSignalBox", true);
            ini.WriteBool("Cmp", a + ".VisibleMarkerBox", true);
            for (const char* box : {".SignalBox", ".MarkerBox"})
                for (const char* k : {".Width", ".Height"})
                    ini.WriteString("Cmp", a + box + k, value);
        }
        unit->LoadSettings(&ini);
        w->chMain->grab();
        ini.EraseSection("Cmp");
        unit->Notify(ncode::SaveSettings);
        for (const std::string& a : axes)
            for (const char* box : {".SignalBox", ".MarkerBox"})
                for (const char* k : {".Width", ".Height"}) {
                    const int n = ini.ReadInteger("Cmp", a + box + k, -1);
                    EXPECT_GE(n, 0) << a << box << k;
                    EXPECT_LE(n, kBoxMaxSide) << a << box << k;
                }
    }
    SaveShot(*w, "compare-axis-boxes-bound.png");
}

TEST_F(CmpWindow, StatisticsPanelsCloseMaximiseSplitAndKeepTheirState) {
    Make();
    QWidget* area = w->pnStat[0]->parentWidget();
    QWidget* splitter = w->StatControls[0].Splitter;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->pnStat[1]->isVisible() && w->pnStat[1]->y() > 40; }));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(w->StatControls[1].Splitter, nullptr) << "no splitter under the last panel";

    // The splitter dragged up 30 pixels: the first panel is lower by as much.
    const int before = w->pnStat[0]->height();
    const QPoint at(splitter->width() / 2, 1);
    QTest::mousePress(splitter, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), at.y() - 30),
                     splitter->mapToGlobal(QPointF(at.x(), at.y() - 30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(at.x(), at.y() - 30));
    EXPECT_NEAR(w->pnStat[0]->height(), before - 30, 2);

    // Maximise the second panel: the first folds to its title bar; a second click gives it back.
    const int folded = w->StatControls[0].Caption->height() + 1;
    QTest::mouseClick(w->StatControls[1].Maximize, Qt::LeftButton);
    EXPECT_EQ(w->pnStat[0]->height(), folded);
    EXPECT_GT(w->pnStat[1]->height(), area->height() - folded - 10);
    unit->Notify(ncode::SaveSettings);
    IniFile& ini = *config.MainIni();
    EXPECT_EQ(ini.ReadInteger("Cmp", "StatPanelMax", -1), 1);
    EXPECT_TRUE(ini.ReadBool("Cmp", "StatPanel1.Maximized", false));
    SaveShot(*w, "compare-stat-maximised.png");
    QTest::mouseClick(w->StatControls[1].Maximize, Qt::LeftButton);
    EXPECT_GT(w->pnStat[0]->height(), folded);

    // Close the first: closed it goes into the section and comes back from it.
    QTest::mouseClick(w->StatControls[0].Close, Qt::LeftButton);
    EXPECT_EQ(w->pnStat[0]->height(), folded);
    unit->Notify(ncode::SaveSettings);
    EXPECT_TRUE(ini.ReadBool("Cmp", "StatPanel0.Closed", false));
    EXPECT_EQ(ini.ReadInteger("Cmp", "StatPanelMax", 0), -1);
    ini.WriteBool("Cmp", "StatPanel0.Closed", false);
    unit->Notify(ncode::LoadSettings);
    EXPECT_GT(w->pnStat[0]->height(), folded);
    ini.WriteBool("Cmp", "StatPanel0.Closed", true);
    unit->Notify(ncode::LoadSettings);
    EXPECT_TRUE(w->StatPanels().Layout().Panels[0].Closed);
    EXPECT_EQ(w->pnStat[0]->height(), folded);
    EXPECT_GT(w->pnStat[1]->height(), area->height() / 2);
}

// Each signal type's generator through Calc: the panels take the captions, icons and kinds
// of the engine's table and its bars.
TEST_F(CmpWindow, StatisticsFollowEachSignalType) {
    const CmpEngine e;
    // The starter turns the engine at its cranking speed, the marks with it.
    CmpEngine cranking;
    cranking.Rpm = 300;
    CmpStarter starter;
    starter.StopAt = 3.5;
    const struct {
        int Type;
        CmpSimRecord Record;
        double CodesPer;
        const char* Caption0;
        const char* Caption1;
        int Icon0, Icon1, Kind0, Kind1;
    } cases[] = {
        {1, MakeCmpIntake(e, IntakeVacuum{}, kRate, 3), 1000, "Компрессия на перекрытии, %",
         "Компрессия на впуске, %", 139, 140, 2, 2},
        {2, MakeCmpInjectors(e, CmpInjectors{}, kRate, 3), 50, "Время открытия, мс",
         "Относительный расход, %", 141, 142, 2, 2},
        {3, MakeCmpExhaust(e, CmpExhaust{}, kRate, 3), 10000, "Относительный выхлоп, %",
         "Пропуски воспламенения", 143, 144, 2, 2},
        {4, MakeCmpStarter(cranking, starter, kRate, 4.5), 50, "Относительная компрессия, %",
         "Относительная компрессия, %", 129, 129, 0, 1},
        {5, MakeCmpRail(e, CmpRail{}, kRate, 3), 500, "Время впрыска, мс",
         "Относительный впрыск, %", 145, 145, 2, 2},
        {6, MakeCmpPrimary(e, CmpPrimary{}, kRate, 3), 50, "Время горения, мс",
         "Время накопления, мс", 28, 29, 2, 2},
    };
    record = Pack(cases[0].Record, cases[0].CodesPer);
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        record = Pack(c.Record, c.CodesPer);
        w->cbSigType->setCurrentIndex(c.Type);
        ASSERT_TRUE(CalcByButton());
        ASSERT_TRUE(w->HasResults()) << (shown.empty() ? "" : shown.back());
        const TCmpStatSide& side = *w->StatSide;
        const char* captions[] = {c.Caption0, c.Caption1};
        const int icons[] = {c.Icon0, c.Icon1}, kinds[] = {c.Kind0, c.Kind1};
        for (int p = 0; p < 2; ++p) {
            const TCmpStatSide::TPanel& panel = side.Panel(p);
            EXPECT_EQ(panel.CaptionLabel->text().toStdString(), captions[p]) << p;
            EXPECT_EQ(panel.IconNumber, icons[p]) << p;
            EXPECT_FALSE(panel.Icon->pixmap().isNull()) << "icon " << icons[p] << " is drawn";
            EXPECT_EQ(panel.Icon->pixmap().toImage(), MainImagePixmap(icons[p]).toImage()) << p;
            // The picture's ground is see-through (its mask colour is the bottom-left pixel's).
            EXPECT_EQ(panel.Icon->pixmap().toImage().pixelColor(15, 0).alpha(), 0) << icons[p];
            EXPECT_EQ(panel.Kind, kinds[p]) << p;
            EXPECT_EQ(panel.Bar->isVisible(), kinds[p] != 1) << p;
            EXPECT_EQ(panel.Line->isVisible(), kinds[p] == 1) << p;
            // The bars are the model's, by firing-order position.
            const TCmpStatPanel& m = w->Result().Panels[static_cast<std::size_t>(p)];
            ASSERT_EQ(panel.Bars->Count(), w->Result().N);
            for (int k = 0; k < w->Result().N; ++k)
                EXPECT_EQ(panel.Bars->YValues.Value(k),
                          m.Bars[static_cast<std::size_t>(k)].value_or(0));
        }
        QApplication::processEvents();
        const std::string name = "compare-stat-type" + std::to_string(c.Type) + ".png";
        SaveShot(*w->StatSide, name.c_str());
    }
}

TEST_F(CmpWindow, StatisticsKeysReachThePanels) {
    Make();
    ASSERT_TRUE(CalcByButton());
    TCmpStatSide& side = *w->StatSide;
    ASSERT_TRUE(side.Panel(0).Bar->isVisible());
    ASSERT_TRUE(Key('L'));
    EXPECT_TRUE(side.Panel(0).Line->isVisible());
    EXPECT_FALSE(side.Panel(0).Bar->isVisible());
    ASSERT_TRUE(Key('G'));
    EXPECT_TRUE(side.Panel(0).Bar->isVisible());

    // A: auto-scale down zooms the intake's bars to the data.
    const double low = side.Panel(0).Bar->LeftAxis()->Minimum();
    ASSERT_TRUE(Key('A'));
    EXPECT_FALSE(side.Buttons().AutoScale);
    EXPECT_NE(side.Panel(0).Bar->LeftAxis()->Minimum(), low);
    ASSERT_TRUE(Key('A'));
    EXPECT_EQ(side.Panel(0).Bar->LeftAxis()->Minimum(), low);

    const bool synchro = side.Buttons().SynchroScroll;
    ASSERT_TRUE(Key('I'));
    EXPECT_NE(side.Buttons().SynchroScroll, synchro);
    const bool values = side.Buttons().BarValue;
    ASSERT_TRUE(Key('V'));
    EXPECT_NE(side.Buttons().BarValue, values);
    const bool labels = side.Panel(1).Line->RightAxis()->Labels;
    ASSERT_TRUE(Key('T'));
    EXPECT_NE(side.Panel(1).Line->RightAxis()->Labels, labels);
    EXPECT_EQ(side.Panel(0).Bar->LeftAxis()->Labels, side.Buttons().AxisLabel);

    // J gives both panels half again.
    TStatPanelLayout& layout = w->StatPanels().Layout();
    layout.Panels[0].Height = 0.8;
    layout.Panels[1].Height = 0.2;
    ASSERT_TRUE(Key('J'));
    EXPECT_EQ(layout.Panels[0].Height, 0.5);
    EXPECT_EQ(layout.Panels[1].Height, 0.5);

    // F12 folds the statistics side and brings it back.
    ASSERT_TRUE(w->StatisticsOpen());
    ASSERT_TRUE(Key(VK_F1 + 11));
    EXPECT_FALSE(w->StatisticsOpen());
    ASSERT_TRUE(Key(VK_F1 + 11));
    EXPECT_TRUE(w->StatisticsOpen());
}

TEST_F(CmpWindow, StatisticsDoubleClickShowsThatCycle) {
    Make();
    ASSERT_TRUE(CalcByButton());
    TCmpStatSide& side = *w->StatSide;
    ASSERT_TRUE(Key('L'));
    QApplication::processEvents();
    TChart& line = *side.Panel(1).Line;
    line.grab();
    const int cycles = static_cast<int>(w->Result().Cycles.size());
    ASSERT_GT(cycles, 3);
    QTest::mouseDClick(&line, Qt::LeftButton, {},
                       QPoint(line.BottomAxis()->CalcPosValue(3), line.height() / 2));
    EXPECT_EQ(w->cscbMain->FrameCurrent(), 3);
}

TEST_F(CmpWindow, StatisticsLayoutSurvivesTheSection) {
    Make();
    TStatPanelLayout& layout = w->StatPanels().Layout();
    layout.Panels[0].Height = 0.3;
    layout.Panels[1].Height = 0.6;
    layout.Layout();
    unit->Notify(ncode::SaveSettings);
    IniFile& ini = *config.MainIni();
    EXPECT_EQ(ini.ReadFloat("Cmp", "StatPanel0.Height", 0), 0.3);
    EXPECT_EQ(ini.ReadFloat("Cmp", "StatPanel1.Height", 0), 0.6);
    EXPECT_EQ(ini.ReadInteger("Cmp", "StatPanelMax", 0), -1);
    layout.Panels[0].Height = 0.5;
    unit->Notify(ncode::LoadSettings);
    EXPECT_EQ(layout.Panels[0].Height, 0.3);
    EXPECT_EQ(layout.Panels[1].Height, 0.6);
    EXPECT_EQ(layout.MaximizedIndex(), TStatPanelLayout::kNoMaximized);

    // Shares past the whole, or not numbers, fall back to half each.
    for (const char* damaged : {"0,8", "-0,2"}) {
        ini.WriteString("Cmp", "StatPanel0.Height", damaged);
        unit->Notify(ncode::LoadSettings);
        EXPECT_EQ(layout.Panels[0].Height, 0.5) << damaged;
        EXPECT_EQ(layout.Panels[1].Height, 0.5) << damaged;
    }
}

// ---------------------------------------------------------------------------------------
// The main chart's views

// The rows of chart image column x that show colour c.
int RowsOf(const QImage& img, int x, QColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(x, y) == c) ++n;
    return n;
}

TEST_F(CmpWindow, TheCycleShowsAsParadeRasterAndOverlay) {
    Make();
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults());
    const CmpResult& r = w->Result();
    ASSERT_EQ(r.N, 4);
    EXPECT_EQ(w->cscbMain->FrameCount(), static_cast<int>(r.Cycles.size()));
    EXPECT_EQ(w->cscbMain->FrameCurrent(), 1);
    ASSERT_GT(w->srCx->Count(), 100);
    QApplication::processEvents();
    // Parade: inside each slot the line wears its cylinder's colour, nowhere else.
    QImage img = w->chMain->grab().toImage();
    SaveShot(*w, "compare-view-parade.png");
    const TCmpCycle& c = r.Cycles.front();
    for (int k = 0; k < 4; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const int x = w->chMain->BottomAxis()->CalcXPosValue((c.AngleStart[u] + c.AngleEnd[u]) / 2);
        const QColor own = CylinderQColor(r.Order[u]);
        EXPECT_GT(RowsOf(img, x, own), 0) << "position " << k;
        const QColor other = CylinderQColor(r.Order[(u + 1) % 4]);
        EXPECT_EQ(RowsOf(img, x, other), 0) << "position " << k;
    }
    EXPECT_TRUE(w->actx[0]->Visible());
    for (int k = 1; k <= 4; ++k) EXPECT_FALSE(w->actx[static_cast<std::size_t>(k)]->Visible());
    // The zero line of the parade axis: black across the plot.
    EXPECT_TRUE(Key('Z'));
    QApplication::processEvents();
    img = w->chMain->grab().toImage();
    const int zero = w->actx[0]->Axis()->CalcYPosValue(0);
    const TRect plot = w->chMain->ChartRect();
    int black = 0;
    for (int x = plot.Left + 2; x < plot.Right - 2; x += 7)
        if (img.pixelColor(x, zero) == QColor(Qt::black)) ++black;
    EXPECT_GT(black, (plot.Right - plot.Left) / 7 / 2) << "row " << zero;
    EXPECT_TRUE(Key('Z'));
    // Raster: one axis per cylinder, one under the other, each strip over the window.
    EXPECT_TRUE(Key(VK_F1 + 2));
    EXPECT_TRUE(w->btRaster->Down());
    EXPECT_FALSE(w->actx[0]->Visible());
    for (int k = 1; k <= 4; ++k) {
        const TAxisControlToolEx* t = w->actx[static_cast<std::size_t>(k)];
        EXPECT_TRUE(t->Visible()) << k;
        EXPECT_EQ(t->Caption(), std::to_string(r.Order[static_cast<std::size_t>(k - 1)])) << k;
        EXPECT_GT(w->srC[static_cast<std::size_t>(k - 1)]->Count(), 10) << k;
    }
    EXPECT_LT(w->actx[1]->EndPosition(), w->actx[2]->StartPosition() + 1e-9)
        << "spread one under the other";
    QApplication::processEvents();
    SaveShot(*w, "compare-view-raster.png");
    // A click on a later cylinder's panel puts its axis on top; the strips stay in firing
    // order when the raster is laid out again.
    QTest::mouseClick(w->pnCylinder[2], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w->TopAxis(), 2);
    EXPECT_TRUE(Key(VK_F1));
    EXPECT_TRUE(Key(VK_F1 + 2));
    for (int k = 1; k < 4; ++k) {
        EXPECT_LT(w->actx[static_cast<std::size_t>(k)]->EndPosition(),
                  w->actx[static_cast<std::size_t>(k + 1)]->StartPosition() + 1e-9)
            << "strip " << k << " above strip " << k + 1;
    }
    // Overlay: every axis over the whole height.
    EXPECT_TRUE(Key(VK_F1 + 3));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_DOUBLE_EQ(w->actx[static_cast<std::size_t>(k)]->StartPosition(), 0);
        EXPECT_DOUBLE_EQ(w->actx[static_cast<std::size_t>(k)]->EndPosition(), 100);
    }
    QApplication::processEvents();
    SaveShot(*w, "compare-view-overlay.png");
    // The axes of the cylinders share one fit of all four strips.
    EXPECT_DOUBLE_EQ(w->actx[1]->Maximum(), w->actx[4]->Maximum());
}

TEST_F(CmpWindow, UntickingEveryCylinderKeepsTheLastAndTheSynchronisedAxesZoomTogether) {
    Make();
    ASSERT_TRUE(CalcByButton());
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(w->cbCylinder[static_cast<std::size_t>(i)], Qt::LeftButton, {},
                          QPoint(6, 8));
    int checked = 0;
    for (int i = 0; i < 4; ++i)
        checked += w->cbCylinder[static_cast<std::size_t>(i)]->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(w->cbCylinder[3]->isChecked());
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w->cbCylinder[static_cast<std::size_t>(i)], Qt::LeftButton, {},
                          QPoint(6, 8));
    // Overlay with the synchronised scale: zooming the axis on top zooms all four.
    EXPECT_TRUE(Key(VK_F1 + 3));
    if (!w->btSeriesSynchro->Down()) {
        EXPECT_TRUE(Key('S'));
    }
    QTest::mouseClick(w->pnCylinder[1], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w->TopAxis(), 1);
    w->actx[2]->SetSDS(0.4, 0.1, 0.5);
    w->chMain->grab();  // a paint
    for (int k = 1; k <= 4; ++k) {
        EXPECT_DOUBLE_EQ(w->actx[static_cast<std::size_t>(k)]->Scale(), 0.5) << k;
        EXPECT_DOUBLE_EQ(w->actx[static_cast<std::size_t>(k)]->Shift(), 0.4) << k;
    }
    // A double click on a panel makes that line bold, a second one thin again.
    QTest::mouseDClick(w->pnCylinder[2], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w->srC[2]->Pen.Width, 2);
    EXPECT_EQ(w->srC[1]->Pen.Width, 1);
    QTest::mouseDClick(w->pnCylinder[2], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w->srC[2]->Pen.Width, 1);
}

TEST_F(CmpWindow, AnotherRecordOnScreenStopsTheRedrawAndMarkersReachTheOscilloscope) {
    Make();
    ASSERT_TRUE(CalcByButton());
    ASSERT_GE(w->cscbMain->FrameCount(), 2);
    // Markers: angles and times of the shown cycle; a double click places the
    // oscilloscope's markers at their times.
    w->mrtx[0]->ChangeValue(100);
    w->mrtx[1]->ChangeValue(400);
    EXPECT_EQ(w->lbM1Angle->text().toStdString(), "A1=100°");
    // The marker table: Ctrl+F8 shows it, its rows follow the markers ("@D" draws a delta).
    EXPECT_FALSE(w->MarkerPosBoxVisible());
    EXPECT_TRUE(Key(VK_F1 + 7, ssCtrl));
    EXPECT_TRUE(w->MarkerPosBoxVisible());
    TGridBoxCell cell;
    ASSERT_TRUE(w->CmpMarkerPosBox->GetCell(0, 2, cell));
    EXPECT_EQ(cell.Text, "@DA=" + FormatAngle("d", w->mrtx[1]->Value() - w->mrtx[0]->Value()));
    ASSERT_TRUE(w->CmpMarkerPosBox->GetCell(0, 1, cell));
    EXPECT_EQ(cell.Text, w->lbM2Angle->text().toStdString());
    const double t1 = w->TimeAtAngle(w->mrtx[0]->Value()), t2 = w->TimeAtAngle(w->mrtx[1]->Value());
    ASSERT_FALSE(std::isnan(t1));
    ASSERT_FALSE(std::isnan(t2));
    w->DblClickMarker(1);
    ASSERT_EQ(oscMarkers.size(), 1u);
    EXPECT_EQ(oscMarkers[0].First, 2);
    EXPECT_EQ(oscMarkers[0].Second, 1);
    EXPECT_DOUBLE_EQ(oscMarkers[0].T1, t2);
    EXPECT_DOUBLE_EQ(oscMarkers[0].T2, t1);
    // The next frame draws its own cycle.
    const int draws = w->CycleDraws();
    const double first = w->TimeAtAngle(100);
    w->cscbMain->SetFrameCurrent(2);
    w->ShowCycleFrame();
    EXPECT_EQ(w->CycleDraws(), draws + 1);
    EXPECT_GT(w->srCx->Count(), 100);
    EXPECT_GT(w->TimeAtAngle(100), first + 0.1) << "a cycle later";
    // Another record on screen: nothing is unpacked or drawn.
    record->Snap.Header.Samples -= 1;
    w->ShowCycleFrame();
    EXPECT_EQ(w->CycleDraws(), draws + 1);
    EXPECT_EQ(w->srCx->Count(), 0);
    w->DblClickMarker(0);
    EXPECT_EQ(oscMarkers.size(), 1u);
}

TEST_F(CmpWindow, RulerTunesItselfOnTheIntakeCycleInTheParadeOnly) {
    unit->RulerAutotune = true;
    Make();
    ASSERT_TRUE(CalcByButton());
    ASSERT_EQ(w->Result().SignalType, 1);
    QTest::mouseClick(w->btRulerVt, Qt::LeftButton);
    EXPECT_TRUE(w->rvtxMain->Visible());
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
    EXPECT_EQ(w->rvtxMain->AutotuneCaption, "ДР исх");
    EXPECT_EQ(w->rvtxMain->Scale(), rsPiecewise);
    EXPECT_FALSE(w->rvtxMain->AutotuneValues.empty());
    QApplication::processEvents();
    SaveShot(*w, "compare-view-ruler-tuned.png");
    // A new Calc tunes it again; in the raster nothing is tuned.
    ASSERT_TRUE(CalcByButton());
    EXPECT_EQ(w->rvtxMain->AutotuneCaption, "ДР исх");
    EXPECT_TRUE(Key(VK_F1 + 2));
    QTest::mouseClick(w->btRulerVt, Qt::LeftButton);
    EXPECT_FALSE(w->rvtxMain->Visible());
    QTest::mouseClick(w->btRulerVt, Qt::LeftButton);
    EXPECT_TRUE(w->rvtxMain->Visible());
    EXPECT_EQ(w->rvtxMain->AutotuneCaption, "");
    EXPECT_EQ(w->rvtxMain->Scale(), rsContinuous);
    // A car without an order or valve angles leaves the ruler's own.
    const std::string order = w->rvtxMain->CylinderOrder();
    const double oc = w->rvtxMain->ValveTimeAngleOC();
    w->SelectRulerCar(EmptyCar());
    EXPECT_EQ(w->rvtxMain->CylinderOrder(), order);
    EXPECT_EQ(w->rvtxMain->ValveTimeAngleOC(), oc);
}

TEST_F(CmpWindow, InjectorTypesNarrowTheTriggerAndShowItsButton) {
    Make();
    for (int type : {1, 2, 5, 0}) {
        w->cbSigType->setCurrentIndex(type);
        const bool injector = type == 2 || type == 5;
        EXPECT_EQ(w->cbChTrigger->width(), injector ? 91 : 116) << type;
        EXPECT_EQ(w->btInjectorTrigger->isVisibleTo(w.get()), injector) << type;
    }
}

// Item 2 of the frame bar's popup menu is bound to the marker table at each opening.
TEST_F(CmpWindow, TheBarsMenuItemTwoShowsAndHidesTheMarkerTable) {
    Make();
    cscb::TBasicPopupMenu& menu = cscb::TBasicPopupMenu::Instance();
    for (const bool shownAfter : {true, false}) {
        menu.Prepare(w->cscbMain->PopupCommands());
        ASSERT_EQ(boxItems.size(), shownAfter ? 1u : 2u);
        EXPECT_EQ(boxItems.back(), w->CmpMarkerPosBox);
        EXPECT_EQ(menu.Menu().Items().Items(2)->Checked(), !shownAfter);
        menu.Menu().Items().Items(2)->Click();
        EXPECT_EQ(w->MarkerPosBoxVisible(), shownAfter);
    }
    menu.Menu().ClosePopup();
}

TEST_F(CmpWindow, RulerMenuOffersTheAutotuneAndHidesWhatTheWindowLacks) {
    Make();
    ASSERT_TRUE(CalcByButton());
    TRulerPopupMenu& menu = TRulerPopupMenu::Instance();
    const struct {
        int View;
        bool Avr;
        bool Tune, Average;
    } cases[] = {{0, false, true, false},
                 {0, true, true, true},
                 {1, false, false, false},
                 {2, true, false, true}};
    for (const auto& c : cases) {
        w->ChangeViewMode(c.View);
        if (w->btSeriesAvr->Down() != c.Avr) w->btSeriesAvr->Click();
        PrepareRulerMenu(*w->rvtxMain, *w->rvtxMain);
        TMenuItem& tune = menu.Item(rmAutotune);
        EXPECT_TRUE(tune.Visible());
        EXPECT_EQ(tune.Enabled(), c.Tune) << c.View;
        ASSERT_EQ(tune.Count(), 4);
        EXPECT_FALSE(tune.Items(0)->Enabled()) << "the scale is not tuned";
        EXPECT_EQ(tune.Items(2)->Caption(), "ДР (исходный)");
        EXPECT_EQ(tune.Items(3)->Tag, 1);
        EXPECT_EQ(tune.Items(3)->Enabled(), c.Average) << c.View;
        EXPECT_FALSE(menu.Item(rmList).Visible()) << "no cars";
        for (int i : {19, 20, 21}) EXPECT_FALSE(menu.Item(rmMarking, i).Visible()) << i;
        EXPECT_FALSE(menu.Item(rmRpt, 9).Visible());
        EXPECT_FALSE(menu.Item(rmRulerSetup).Visible());
    }
    // Another window's ruler meets the shared menu as it was.
    TChart other;
    TRulerVtToolEx ruler(&other);
    ruler.SetParentChart(&other);
    PrepareRulerMenu(ruler, ruler);
    for (int i : {19, 20, 21}) EXPECT_TRUE(menu.Item(rmMarking, i).Visible()) << i;
    EXPECT_TRUE(menu.Item(rmRpt, 9).Visible());
    EXPECT_TRUE(menu.Item(rmRulerSetup).Visible());
}

// The ruler's two tables opened from its menu with the mouse come up where the ruler puts
// them and ride along with it; boxes with places of their own keep them, and a restart
// brings back what was saved.
TEST_F(CmpWindow, TheRulerTablesComeUpWhereTheRulerPutsThemOrWhereTheyWereStored) {
    struct TCase {
        const char* Home;
        std::vector<std::pair<const char*, std::string>> Keys;
        bool Stored;  // the ruler and both tables have places of their own
    };
    const TCase cases[] = {
        {"fresh", {}, false},
        {"stored places",
         {{"Ruler.Visible", "1"},
          {"Ruler.Left", "0"},
          {"Ruler.Top", "0,25"},
          {"RulerShowTab", "1"},
          {"RulerTab.Left", "0,5"},
          {"RulerTab.Top", "0,25"},
          {"Ruler.PhaseBox", "1"},
          {"RulerPhs.Left", "0"},
          {"RulerPhs.Top", "0,75"},
          {"RulerPhs.SnapRectEdges.esBottom", "0"}},
         true},
    };
    const auto item = [](const char* text) -> QAction* {
        auto* popup = qobject_cast<QMenu*>(TRulerPopupMenu::Instance().Menu().PopupWidget());
        if (popup == nullptr) return nullptr;
        for (QAction* a : popup->actions())
            if (a->isVisible() && a->text().contains(QString::fromUtf8(text))) return a;
        return nullptr;
    };
    // A right click on the ruler's band and a left click on the item, which shows or hides
    // box.
    const auto choose = [&](const char* text, const TCustomBoxToolEx& box) {
        const bool shown = box.Visible();
        const TRect band = w->rvtxMain->BoxRect;
        QTest::mouseClick(w->chMain, Qt::RightButton, {},
                          QPoint((band.Left + band.Right) / 2, (band.Top + band.Bottom) / 2));
        QAction* a = item(text);
        ASSERT_NE(a, nullptr) << text;
        auto* popup = qobject_cast<QMenu*>(TRulerPopupMenu::Instance().Menu().PopupWidget());
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.Visible() != shown; })) << text;
        w->chMain->repaint();
    };
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(w->chMain, Qt::LeftButton, {}, from);
        for (const QPoint p : {(from + to) / 2, to}) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), w->chMain->mapToGlobal(QPointF(p)),
                          Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(w->chMain, &e);
        }
        QTest::mouseRelease(w->chMain, Qt::LeftButton, {}, to);
        w->chMain->repaint();
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Home);
        IniFile& ini = *config.MainIni();
        ini.EraseSection("Cmp");
        for (const auto& [key, value] : c.Keys) ini.WriteString("Cmp", key, value);
        unit = std::make_unique<TCylinderCompareUnit>(config);
        Make();
        TRulerVtToolEx& r = *w->rvtxMain;
        const TCustomBoxToolEx& tab = *r.TableBox();
        const TCustomBoxToolEx& phs = *r.PhaseBox();
        const int cw = w->chMain->width(), ch = w->chMain->height();
        if (c.Stored) {
            w->chMain->repaint();
            EXPECT_EQ(r.TopEx, IniRoundHalfEven(0.25 * ch));
            // Each table comes up shown where it was; the menu hides it and shows it again there.
            for (int i = 0; i < 2; ++i) choose("Таблица &углов", tab);
            for (int i = 0; i < 2; ++i) choose("Таблица &фаз", phs);
        } else {
            QTest::mouseClick(w->btRulerVt, Qt::LeftButton);
            w->chMain->repaint();
            EXPECT_EQ(r.TopEx, (ch - r.Height) / 2) << "in the middle of the chart";
            choose("Таблица &углов", tab);
            choose("Таблица &фаз", phs);
        }
        ASSERT_TRUE(r.Visible() && tab.Visible() && phs.Visible());
        SaveShot(*w, c.Stored ? "compare-ruler-tables-stored.png" : "compare-ruler-tables.png");
        // tableBeside: where it was stored, beside the ruler; else glued below it.
        const auto expectPlaces = [&](const TfmCmp& f, bool tableBeside) {
            const TRulerVtToolEx& ruler = *f.rvtxMain;
            const TRect& b = ruler.BoxRect;
            const TRect& t = ruler.TableBox()->BoxRect;
            const TRect& p = ruler.PhaseBox()->BoxRect;
            if (tableBeside) {
                EXPECT_EQ(t.Left, IniRoundHalfEven(0.5 * cw));
                EXPECT_EQ(t.Top, IniRoundHalfEven(0.25 * ch));
            } else {
                EXPECT_EQ(t.Top, b.Bottom) << "below the ruler";
                EXPECT_EQ(t.Right, b.Right) << "right edges aligned";
            }
            EXPECT_EQ(t.Right - t.Left, 160);
            EXPECT_EQ(t.Bottom - t.Top, 53);
            // Stuck to nothing: where it was stored.
            const int stored =
                IniRoundHalfEven(ini.ReadFloat("Cmp", "RulerPhs.Top", 0) * f.chMain->height());
            EXPECT_EQ(p.Top, c.Stored ? stored : b.Bottom);
            // The phase table spans the ruler's cycle.
            EXPECT_EQ(p.Left, b.Left);
            EXPECT_EQ(p.Right, b.Right);
            EXPECT_GE(p.Bottom - p.Top, 13);
        };
        expectPlaces(*w, c.Stored);
        // The ruler dragged down by its band: glued tables ride along, the phase table stuck
        // to nothing stays, the table beside it is glued once the ruler has left its side.
        const int top = r.TopEx;
        const QPoint grip(r.BoxRect.Left + 40, r.BoxRect.Top + r.Height / 2);
        drag(grip, grip + QPoint(0, 60));
        EXPECT_EQ(r.TopEx, top + 60);
        expectPlaces(*w, false);

        // A restart with the same home: everything where it was saved.
        const TRect ruler = r.BoxRect;
        unit->Notify(ncode::SaveSettings);
        w.reset();
        unit = std::make_unique<TCylinderCompareUnit>(config);
        Make();
        w->chMain->repaint();
        ASSERT_EQ(w->chMain->height(), ch);
        EXPECT_EQ(w->rvtxMain->TopEx, ruler.Top);
        expectPlaces(*w, false);
        // Read again against a smaller chart than the places were written with: a table that
        // touched the ruler still sticks to it.
        w->resize(1000, 560);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->chMain->height() < ch; }));
        unit->LoadSettings(&ini);
        w->chMain->repaint();
        const int h = w->chMain->height();
        EXPECT_EQ(w->rvtxMain->TopEx, IniRoundHalfEven(ini.ReadFloat("Cmp", "Ruler.Top", 0) * h));
        expectPlaces(*w, false);
        w.reset();
    }
}

}  // namespace
}  // namespace vx
