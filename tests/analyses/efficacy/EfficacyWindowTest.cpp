// The cylinder-efficacy window offscreen: Calc on a recorder record fills the result list,
// the firing order's red frame and the Calc button's down state are seen on the screen, the keys
// act as the table says (and not in the edits), and the data file's block and the car that waited
// for the window reach its panel.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/CyfPhasePoint.h"
#include "analyses/efficacy/CyfSettings.h"
#include "analyses/efficacy/CyfWindow.h"
#include "analyses/efficacy/engine/CyfPhaseMap.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/CarBar.h"
#include "app/StatPanel.h"
#include "charts/framework/BoxGeometry.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/MenuEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/datafile/WindowBlocks.h"
#include "platform/IniFile.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/efficacy/EfficacyFixture.h"
#include "tests/analyses/efficacy/EfficacyWindowFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

using namespace test;

constexpr double kRate = kCyfWindowRate;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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
    int coloured = 0;
    for (int x = 2; x < 18; ++x)
        for (int y = 2; y < 18; ++y) {
            const QColor c = list.pixelColor(x, y);
            if (c.saturation() > 60) ++coloured;
        }
    EXPECT_GT(coloured, 10) << "the result icons are drawn";
    SaveShot(*w, "efficacy-window-calc.png");
}

// The simulator's efficacy crank on channel 1 and its phase channel on channel 2, made once.
const TSimRecord& PhaseRecord() {
    static const std::unique_ptr<TSimRecord> rec = [] {
        SimUnitConfig unit;
        unit.Engine.Channels[0] = "efficacy";
        unit.Engine.Channels[1] = "phase";
        unit.Engine.Rpm = 800;
        auto r = std::make_unique<TSimRecord>();
        std::string error;
        EXPECT_TRUE(MakeEngineRecord(unit, kRate, 3, *r, error)) << error;
        return r;
    }();
    return *rec;
}

// The oscilloscope shows the phase record with channels 1 and 2 on.
void UsePhaseRecord(TOscSnapshot& s) {
    s.Source = PhaseRecord().Source();
    s.Header = s.Source.Header;
    s.ChannelOn[1] = true;
    s.DataMax = s.Header.Samples / s.Header.Rate;
    s.ViewMax = s.DataMax;
}

TEST_F(CyfWindow, PhaseChannelsFillThePhaseTabWithPictures) {
    UsePhaseRecord(snap);
    // The phase channel's sensor converts volts to bar.
    snap.SensorLinear[1] = true;
    snap.Sensors[1] = {2, 1};
    units[1] = "бар";
    Make();
    // Two boxes naming one channel give one window; a box with "Нет" none.
    w->btControlView->Click();
    w->cbChPhase[0]->setCurrentIndex(2);
    w->cbChPhase[2]->setCurrentIndex(2);
    w->cbChPhase[1]->setCurrentIndex(0);
    EXPECT_EQ(w->PhaseWindowCount(), 1);
    EXPECT_TRUE(w->pcMain->isTabVisible(w->pcMain->indexOf(w->tsPhase)));
    EXPECT_FALSE(w->pcMain->isTabVisible(w->pcMain->indexOf(w->tsPh[0])));
    EXPECT_EQ(w->pcMain->tabText(w->pcMain->indexOf(w->tsPh[0])), "Фаза: Канал 2");
    ASSERT_TRUE(CalcByButton());
    EXPECT_FALSE(w->Lines().HasError()) << Dump(w->Lines());
    TfmCyfPhase* ph = w->fmPhase[0];
    ASSERT_GE(ph->Cycles(), 10);
    EXPECT_EQ(w->PhaseData().Cycles, ph->Cycles());
    w->pcMain->setCurrentWidget(w->tsPhase);
    QApplication::processEvents();
    EXPECT_TRUE(ph->isVisible());
    EXPECT_FALSE(w->fmPhase[1]->isVisible());
    const QImage img = ph->chMain->grab().toImage();
    EXPECT_GE(ph->PictureBuilds(), 1);
    // The simulator's pulse on degree 30 stands in the map's top colour, the rest between the
    // humps in its bottom one (a few columns: the rpm curve or a marker may cross one).
    {
        const TRect plot = ph->chMain->ChartRect();
        const TChartAxis& phase = *ph->chMain->LeftAxis();
        int pulses = 0, rests = 0;
        for (int k = 1; k <= 5; ++k) {
            const int x = plot.Left + (plot.Right - plot.Left) * (2 * k - 1) / 12;
            bool top = false;
            for (int y = phase.CalcYPosValue(34); y <= phase.CalcYPosValue(27); ++y)
                top = top || img.pixel(x, y) == (0xFF000000u | kPhaseColourHi);
            pulses += top;
            // Off the grid's rows (every 45 degrees here).
            rests += img.pixel(x, phase.CalcYPosValue(100)) == (0xFF000000u | kPhaseColourLo);
        }
        EXPECT_GE(pulses, 3);
        EXPECT_GE(rests, 3);
    }
    EXPECT_GT(ph->srRpm->Count(), 100);
    // The rpm curve reads the efficacy chart's own arrays; the values carry the sensor's unit.
    const TChartSeries& rpm = *w->Views()->series[kCyfRpmEntry];
    ASSERT_NE(rpm.XValues.SharedValues(), nullptr);
    EXPECT_EQ(ph->srRpm->XValues.SharedValues(), rpm.XValues.SharedValues());
    EXPECT_EQ(ph->srRpm->YValues.SharedValues(), rpm.YValues.SharedValues());
    EXPECT_EQ(ph->Unit(), "бар");
    const std::string readOut =
        ph->CursorText(ph->chMain->ChartRect().Left + 50, ph->chMain->ChartRect().Top + 50);
    EXPECT_NE(readOut.find(" бар; Rpm = "), std::string::npos) << readOut;
    SaveShot(*w, "efficacy-window-phases.png");
    // One tab per window.
    w->btPhTab->Click();
    QApplication::processEvents();
    EXPECT_FALSE(w->pcMain->isTabVisible(w->pcMain->indexOf(w->tsPhase)));
    EXPECT_TRUE(w->pcMain->isTabVisible(w->pcMain->indexOf(w->tsPh[0])));
    EXPECT_EQ(w->pcMain->currentWidget(), w->tsPh[0]);
    EXPECT_EQ(ph->parentWidget(), w->tsPh[0]);
    SaveShot(*w, "efficacy-window-phase-tab.png");
}

// A phase channel chosen after a run: the result on the screen keeps the channels it was
// computed with, the next "Анализ" takes the panel's and brings the tab "Фазы" with its
// pictures; chosen again with a result shown, "Очистить" brings the tab (empty) at once, and
// "Нет" in the box takes it away with the next run.
TEST_F(CyfWindow, APhaseChannelChosenAfterARunShowsItsTabWithTheNextRun) {
    UsePhaseRecord(snap);
    Make();
    const auto tabShown = [&] { return w->pcMain->isTabVisible(w->pcMain->indexOf(w->tsPhase)); };
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults());
    EXPECT_FALSE(tabShown());
    w->btControlView->Click();
    w->cbChPhase[0]->setCurrentIndex(2);
    EXPECT_FALSE(tabShown()) << "the shown result has no phase data";
    ASSERT_TRUE(CalcByButton());
    EXPECT_FALSE(w->Lines().HasError()) << Dump(w->Lines());
    EXPECT_TRUE(tabShown());
    EXPECT_EQ(w->PhaseWindowCount(), 1);
    EXPECT_EQ(w->RunPrm().PhaseCount, 1);
    EXPECT_GE(w->fmPhase[0]->Cycles(), 10);
    EXPECT_EQ(w->PhaseData().Cycles, w->fmPhase[0]->Cycles());
    w->pcMain->setCurrentWidget(w->tsPhase);
    QApplication::processEvents();
    EXPECT_TRUE(w->fmPhase[0]->isVisible());
    SaveShot(*w, "efficacy-phase-after-a-run.png");

    // "Нет": the next run takes the tab away and shows the chart.
    w->cbChPhase[0]->setCurrentIndex(0);
    EXPECT_TRUE(tabShown()) << "the shown result keeps its phase windows";
    ASSERT_TRUE(CalcByButton());
    EXPECT_FALSE(tabShown());
    EXPECT_EQ(w->pcMain->currentWidget(), w->tsMain);

    // Chosen with a result shown, then the result cleared.
    w->cbChPhase[0]->setCurrentIndex(2);
    EXPECT_FALSE(tabShown());
    w->btClearResult->Click();
    EXPECT_FALSE(w->HasResults());
    EXPECT_TRUE(tabShown());
    EXPECT_EQ(w->PhaseWindowCount(), 1);
}

// Two phase windows: the phase channel (2) in the first box, the crank (1) in the second.
void ChooseTwoPhaseChannels(TfmCyf& w) {
    // Within the screen, where the cursor can follow the clicks.
    w.move(0, 0);
    w.resize(790, 590);
    w.btControlView->Click();
    w.cbChPhase[0]->setCurrentIndex(2);
    // The second window while the tab shows (its panels are laid out in its size).
    w.pcMain->setCurrentWidget(w.tsPhase);
    QApplication::processEvents();
    w.cbChPhase[1]->setCurrentIndex(1);
    ASSERT_EQ(w.PhaseWindowCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.fmPhase[1]->chMain->height() > 100; }, 5000));
    for (TfmCyfPhase* p : {w.fmPhase[0], w.fmPhase[1]}) p->chMain->grab();
}

// On the phases' page the first count panels are open, their windows with room.
void ExpectPhasePanelsOpen(TfmCyf& w, int count) {
    w.pcMain->setCurrentWidget(w.tsPhase);
    QApplication::processEvents();
    const TStatPanelLayout& layout = w.PhasePanel()->Layout();
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(layout.Panels[static_cast<std::size_t>(i)].Closed) << i;
        EXPECT_GT(w.fmPhase[static_cast<std::size_t>(i)]->height(), 100) << i;
    }
}

// A double click where the chart's tools look for it: the cursor there too.
void DblClickAt(QWidget* w, Qt::KeyboardModifiers keys, QPoint at) {
    QCursor::setPos(w->mapToGlobal(at));
    QTest::mouseDClick(w, Qt::LeftButton, keys, at);
}

// The same marker values, within a pixel and a half of each axis (a painted marker's value
// follows its pixel).
void ExpectSameMarkers(TfmCyfPhase& a, TfmCyfPhase& b) {
    a.chMain->grab();
    b.chMain->grab();
    const std::array<double, 4> x = a.MarkerValues(), y = b.MarkerValues();
    const TRect plot = b.chMain->ChartRect();
    const TChartAxis* t = b.chMain->BottomAxis();
    const TChartAxis* g = b.chMain->LeftAxis();
    const double dt = 1.5 * (t->Maximum() - t->Minimum()) / (plot.Right - plot.Left);
    const double da = 1.5 * (g->Maximum() - g->Minimum()) / (plot.Bottom - plot.Top);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(x[k], y[k], k < 2 ? dt : da) << k;
}

QPoint TimeMarkerAt(TfmCyfPhase& p, TMarkerToolEx& m) {
    return {m.MarkerPos(), p.chMain->LeftAxis()->CalcYPosValue(360)};
}

TEST_F(CyfWindow, APhaseMarkersDoubleClickLeadsTheEfficacyChartTheOscilloscopeAndTheOtherWindows) {
    UsePhaseRecord(snap);
    Make();
    w->Settings().Options.MrDblClickOsc = true;
    ChooseTwoPhaseChannels(*w);
    ASSERT_TRUE(CalcByButton());
    const TCyfPhaseData& ph = w->PhaseData();
    ASSERT_GE(ph.Cycles, 12);
    TfmCyfPhase& p = *w->fmPhase[0];
    TfmCyfPhase& other = *w->fmPhase[1];
    TCyfViews& v = *w->Views();
    const auto show = [&] {
        w->pcMain->setCurrentWidget(w->tsPhase);
        QApplication::processEvents();
        p.chMain->grab();
    };
    show();
    // M1 in cycle 3, M2 in cycle 6; M3 at 90.04°, M4 at 450°.
    const auto mid = [&](int c) {
        return (ph.CycleTime[static_cast<std::size_t>(c)] +
                ph.CycleTime[static_cast<std::size_t>(c) + 1]) /
               2;
    };
    p.cscbMain->Model().SetView(ph.CycleTime[1], ph.CycleTime[11]);
    p.chMain->grab();
    p.mrtxM1->ChangeValue(mid(3));
    p.mrtxM2->ChangeValue(mid(6));
    p.mrtxM3->ChangeValue(90.04);
    p.mrtxM4->ChangeValue(450);
    p.chMain->grab();
    // The read-outs show this window's markers.
    EXPECT_EQ(w->lbM1Time->text().toStdString(),
              p.cscbMain->Model().FormatAxisValue(true, false, mid(3)));
    EXPECT_EQ(w->CurrentPhaseWindow(), &p);

    // Plain: the efficacy markers at 90° of cycle 3 and 450° of cycle 6, the chart takes this
    // window's view, the oscilloscope the two times (M1's first) and the chart's tab shows.
    DblClickAt(p.chMain, Qt::NoModifier, TimeMarkerAt(p, *p.mrtxM1));
    const double len3 = ph.CycleTime[4] - ph.CycleTime[3], len6 = ph.CycleTime[7] - ph.CycleTime[6];
    const double t1 = v.mrtxM1->Value(), t2 = v.mrtxM2->Value();
    // Within six degrees of an even turn (the crank's speed ripples within a cycle).
    EXPECT_NEAR(t1, ph.CycleTime[3] + len3 * 90 / 720, len3 * 6 / 720);
    EXPECT_NEAR(t2, ph.CycleTime[6] + len6 * 450 / 720, len6 * 6 / 720);
    // The efficacy markers' values follow their pixels once painted.
    const double pixel = (v.cscbMain->Model().ViewMax - v.cscbMain->Model().ViewMin) / 200;
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_NEAR(markers[0].first, t1, pixel);
    EXPECT_NEAR(markers[0].second, t2, pixel);
    EXPECT_EQ(w->pcMain->currentWidget(), w->tsMain);
    EXPECT_DOUBLE_EQ(v.cscbMain->Model().ViewMin, p.cscbMain->Model().ViewMin);
    EXPECT_DOUBLE_EQ(v.cscbMain->Model().ViewMax, p.cscbMain->Model().ViewMax);
    EXPECT_TRUE(p.Points().empty());

    // Shift on M2: five cycles either side of cycle 6; the oscilloscope is left alone.
    show();
    DblClickAt(p.chMain, Qt::ShiftModifier, TimeMarkerAt(p, *p.mrtxM2));
    EXPECT_DOUBLE_EQ(v.cscbMain->Model().ViewMin, ph.CycleTime[1]);
    EXPECT_DOUBLE_EQ(v.cscbMain->Model().ViewMax, ph.CycleTime[11]);
    EXPECT_EQ(markers.size(), 1u);
    EXPECT_EQ(w->pcMain->currentWidget(), w->tsMain);

    // Ctrl on M3: the other window takes the markers and the view; the tab stays.
    show();
    const TRect plot = p.chMain->ChartRect();
    DblClickAt(p.chMain, Qt::ControlModifier,
               QPoint((plot.Left + plot.Right) / 2, p.mrtxM3->MarkerPos()));
    EXPECT_EQ(w->pcMain->currentWidget(), w->tsPhase);
    ExpectSameMarkers(other, p);
    EXPECT_DOUBLE_EQ(other.cscbMain->Model().ViewMin, p.cscbMain->Model().ViewMin);
    EXPECT_DOUBLE_EQ(other.cscbMain->Model().ViewMax, p.cscbMain->Model().ViewMax);
    EXPECT_EQ(markers.size(), 1u);
    EXPECT_EQ(w->CurrentPhaseWindow(), &p)
        << "the copies do not make the other window the active one";
    SaveShot(*w, "efficacy-phase-markers.png");

    // The efficacy chart's selection reaches both phase bars.
    const double a = ph.CycleTime[2], b = ph.CycleTime[5];
    v.SetSelectionEverywhere(a, b);
    for (TfmCyfPhase* q : {&p, &other}) {
        EXPECT_TRUE(q->stxMain->Selected());
        EXPECT_DOUBLE_EQ(q->stxMain->SelMin(), a);
        EXPECT_DOUBLE_EQ(q->stxMain->SelMax(), b);
    }
}

TEST_F(CyfWindow, ADoubleClickOnAPhasePanelOrTabSynchronisesTheOtherWindows) {
    snap.ChannelOn[1] = true;
    Make();
    ChooseTwoPhaseChannels(*w);
    TfmCyfPhase& src = *w->fmPhase[0];
    TfmCyfPhase& dst = *w->fmPhase[1];
    src.cscbMain->Model().SetView(0.5, 1.5);
    src.chMain->grab();
    src.mrtxM1->ChangeValue(0.7);
    src.mrtxM2->ChangeValue(1.1);
    src.mrtxM3->ChangeValue(100);
    src.mrtxM4->ChangeValue(500);
    src.cscbMain->SetHollowCross(!dst.cscbMain->HollowCross());
    src.cscbMain->Model().SetMGridInc(3);
    src.SetMarkerBoxVisible(true);
    src.actxRpm->SetColor(clBlue);
    src.actxPhase->SetSDS(0, 90, 0.5);
    src.AddPoint(0, 0, 0.8, 200);
    src.AddPoint(0, 0, 1.2, 300)->F.Remark = "выпуск";
    dst.AddPoint(0, 0, 1.0, 50);
    QApplication::processEvents();
    src.mrtxM1->ChangeValue(0.71);
    ASSERT_EQ(w->CurrentPhaseWindow(), &src);

    // Ctrl+F8 on the phases' tab toggles the current window's box, not the chart's.
    ASSERT_TRUE(Key(VK_F1 + 7, ssCtrl));
    EXPECT_FALSE(src.MarkerBoxVisible());
    EXPECT_FALSE(w->Views()->MarkerPosBox->Visible());
    ASSERT_TRUE(Key(VK_F1 + 7, ssCtrl));
    EXPECT_TRUE(src.MarkerBoxVisible());

    // A double click on window 1's title with Ctrl: window 2 takes everything and copies of
    // the points beside its own; the panel is not maximised. The mouse lands where the title
    // shows: on the caption's first letters the caption is the widget there, and the window's
    // chart is at its own top-left corner.
    QWidget* title = w->PhasePanel()->Panels()[0].CaptionLabel;
    QWidget* top = w->window();
    const auto under = [top](QWidget* on, QPoint at) { return top->childAt(on->mapTo(top, at)); };
    const QPoint letters(4, title->height() / 2);
    ASSERT_EQ(under(title, letters), title);
    QWidget* chart = under(src.chMain, {3, 3});
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart == src.chMain || src.chMain->isAncestorOf(chart));
    QTest::mouseDClick(title, Qt::LeftButton, Qt::ControlModifier, letters);
    ExpectSameMarkers(dst, src);
    // The axis tools too: the speed's colour, the angle scale's shift, drift and scale.
    EXPECT_EQ(dst.actxRpm->Color(), clBlue);
    EXPECT_DOUBLE_EQ(dst.actxPhase->Scale(), src.actxPhase->Scale());
    EXPECT_DOUBLE_EQ(dst.actxPhase->Drift(), src.actxPhase->Drift());
    EXPECT_DOUBLE_EQ(dst.cscbMain->Model().ViewMin, 0.5);
    EXPECT_DOUBLE_EQ(dst.cscbMain->Model().ViewMax, 1.5);
    EXPECT_EQ(dst.cscbMain->HollowCross(), src.cscbMain->HollowCross());
    EXPECT_EQ(dst.cscbMain->Model().MGridInc(), 3);
    EXPECT_TRUE(dst.MarkerBoxVisible());
    ASSERT_EQ(dst.Points().size(), 3u);
    EXPECT_EQ(dst.Points()[2]->F.Remark, "выпуск");
    EXPECT_DOUBLE_EQ(dst.Points()[2]->Time, 1.2);
    EXPECT_EQ(w->PhasePanel()->Layout().MaximizedIndex(), TStatPanelLayout::kNoMaximized);
    EXPECT_EQ(src.Points().size(), 2u);
    SaveShot(*w, "efficacy-phase-synchronised.png");
    // Shift: its own points go first.
    QTest::mouseDClick(title, Qt::LeftButton, Qt::ShiftModifier, title->rect().center());
    EXPECT_EQ(dst.Points().size(), 2u);
    // Plain: the points stay as they are.
    src.mrtxM3->ChangeValue(140);
    QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, title->rect().center());
    EXPECT_EQ(dst.Points().size(), 2u);
    ExpectSameMarkers(dst, src);

    // One tab per window: a double click on window 2's tab with Ctrl synchronises window 1.
    w->btPhTab->Click();
    QApplication::processEvents();
    dst.mrtxM1->ChangeValue(0.9);
    dst.cscbMain->Model().SetView(0.6, 1.4);
    QTabBar* bar = w->pcMain->tabBar();
    const QPoint tab = bar->tabRect(w->pcMain->indexOf(w->tsPh[1])).center();
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::ControlModifier, tab);
    // A marker's value follows its pixel once painted: within a pixel of the view.
    EXPECT_NEAR(src.mrtxM1->Value(), 0.9, 0.8 / 400);
    EXPECT_DOUBLE_EQ(src.cscbMain->Model().ViewMin, 0.6);
    EXPECT_EQ(src.Points().size(), 4u);
    // The read-outs on a phase window's tab are that window's markers.
    w->pcMain->setCurrentWidget(w->tsPh[1]);
    EXPECT_EQ(w->CurrentPhaseWindow(), &dst);
    EXPECT_EQ(w->lbM1Time->text().toStdString(),
              dst.cscbMain->Model().FormatAxisValue(true, false, dst.mrtxM1->Value()));
}

TEST_F(CyfWindow, InvalidOrderShowsARedFrameAndLettersAreDropped) {
    Make();
    QLineEdit* edit = w->cbCylinderOrder->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "1a-3+-4 -2");
    EXPECT_EQ(edit->text(), "1-3-4-2") << "only digits and '-' go in";
    EXPECT_EQ(w->PanelPrm().Cylinders, 4);
    w->cbCylinderOrder->setEditText("1-3-3-2");
    EXPECT_FALSE(w->OrderValid());
    EXPECT_EQ(w->PanelPrm().Cylinders, 4) << "the previous order stays";
    EXPECT_EQ(w->cbCylinderOrder->FrameColor(), clRed);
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

TEST_F(CyfWindow, KeysActAsTheTableSaysAndNotInTheEdits) {
    Make();
    ASSERT_TRUE(Key('3', ssCtrl));
    EXPECT_EQ(w->TopEntry(), 1) << "Ctrl+3 with 1-3-4-2 tops the second position";
    ASSERT_TRUE(Key('5', ssCtrl));
    EXPECT_EQ(w->TopEntry(), 1) << "no fifth cylinder: nothing";
    const bool autoScale = w->btAutoScale->Down();
    ASSERT_TRUE(Key('A'));
    EXPECT_NE(w->btAutoScale->Down(), autoScale);
    ASSERT_TRUE(Key(VK_F1 + 7, ssShift));
    EXPECT_TRUE(w->btControlView->Down());
    EXPECT_TRUE(w->pnPhaseRow->isVisible());
    // The designed 108 pixels and the room of the sideways bar of a panel wider than the page.
    const auto* sideways = w->spControl->findChild<QScrollArea*>("scControl");
    ASSERT_NE(sideways, nullptr);
    EXPECT_EQ(w->spControl->maximumHeight(),
              108 + sideways->horizontalScrollBar()->sizeHint().height());
    EXPECT_EQ(w->pnControl->maximumHeight(), 100);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

    // The edits and the channel combos alike: the letters stay with them, the function keys
    // are the window's.
    for (QWidget* edit :
         {static_cast<QWidget*>(w->cbCylinderOrder->lineEdit()),
          static_cast<QWidget*>(w->seSparkAngle), static_cast<QWidget*>(w->cbChCps)}) {
        edit->setFocus();
        QApplication::processEvents();
        const bool before = w->btAutoScale->Down();
        EXPECT_FALSE(Key('A')) << "letters stay in the edit";
        EXPECT_EQ(w->btAutoScale->Down(), before);
        EXPECT_TRUE(Key(VK_F1 + 7)) << "F8 acts from the edit";
        EXPECT_FALSE(w->ControlPanelOpen());
        ASSERT_TRUE(Key(VK_F1 + 7));
        ASSERT_TRUE(w->ControlPanelOpen());
        edit->setFocus();
        QApplication::processEvents();
        const QList<int> sizes = w->spMain->sizes();
        EXPECT_TRUE(Key(VK_F1 + 11)) << "F12 acts in an edit";
        EXPECT_NE(w->spMain->sizes(), sizes);
    }
}

// Recipe 4 by keys, through the key preview as the main window routes them: after a run
// (the result panel up) Shift+F8 shows the phase row; channel 2 is chosen from the list
// "Фаза 1:" and F9 pressed there runs the analysis again; F8 from a spin box folds the panel.
TEST_F(CyfWindow, FunctionKeysActFromThePanelsListsWithTheResultsShown) {
    UsePhaseRecord(snap);
    Make();
    TKeyPreview<TfmCyf> preview(*w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->gbResult->isVisible());
    ASSERT_FALSE(w->btControlView->Down());
    const int resultHeight = w->gbResult->height();

    w->btCalc->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w->btCalc, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_TRUE(w->btControlView->Down()) << "Shift+F8 with the results shown";
    EXPECT_TRUE(w->pnPhaseRow->isVisible());
    EXPECT_TRUE(w->gbResult->isVisible());
    EXPECT_EQ(w->gbResult->height(), resultHeight) << "the results keep their room";

    QComboBox* phase = w->cbChPhase[0];
    phase->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), phase);
    QTest::keyClick(phase, Qt::Key_Down);
    QTest::keyClick(phase, Qt::Key_Down);
    ASSERT_EQ(phase->currentIndex(), 2) << "cursor keys stay with the list";
    const int before = done;
    QTest::keyClick(phase, Qt::Key_F9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > before; }, 120000)) << "F9 from the list";
    EXPECT_FALSE(w->Lines().HasError()) << Dump(w->Lines());
    EXPECT_EQ(w->PhaseWindowCount(), 1);
    EXPECT_TRUE(w->pcMain->isTabVisible(w->pcMain->indexOf(w->tsPhase)));
    SaveShot(*w, "efficacy-keys-from-the-panel.png");

    w->seSparkAngle->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_FALSE(w->ControlPanelOpen()) << "F8 from the spin box";
}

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
    bad[20] = 200;
    HandOver(bad);
    w->ApplyFileBlock();
    EXPECT_EQ(w->cbCylinderOrder->currentText().size(), 7) << "the text of the 26-byte field";
    EXPECT_EQ(w->seSparkAngle->Value(), 15);
    EXPECT_EQ(w->cbChCps->currentIndex(), 2);
    EXPECT_EQ(w->seCylinderTrigger->Value(), 4) << "5 limited by the four cylinders, 13 not taken";
    EXPECT_EQ(selections.size(), 1u);

    // Code 2 before the window applies it drops it.
    HandOver(Block("1-2", 0, 0, 1, 1, 2));
    unit->Notify(ncode::SignalChanged);
    w->ApplyFileBlock();
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-3-4-2");
}

TEST_F(CyfWindow, BlockRecordOnlyAfterAnAnalysisAndCarOfCodeEightAtTheFirstLoad) {
    car.CylinderOrder = "1-5-3-6-2-4";
    car.SparkAngle = 7;
    unit->Notify(ncode::CarChosen);  // before the window
    Make();
    EXPECT_EQ(w->cbCylinderOrder->currentText(), "1-5-3-6-2-4");
    EXPECT_EQ(w->seSparkAngle->Value(), 7);
    EXPECT_FALSE(w->HasResults());
    w->cbCylinderOrder->setEditText("1-3-4-2");
    ASSERT_TRUE(CalcByButton());
    const std::vector<std::uint8_t> b = w->BlockRecord();
    ASSERT_EQ(b.size(), kCyfBlockSize);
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
    other.Rate = 1234;
    EXPECT_FALSE(GatherWindowBlocks(writer, other)[slot].has_value()) << "another signal";
    const TWindowBlocks blocks = GatherWindowBlocks(writer, snap.Header);
    ASSERT_TRUE(blocks[slot].has_value());
    TWindowFileTable reader;
    TWindowPending pending;
    bool restore = false;
    TWindowFileHooks& rh = reader[slot];
    rh.RestoreOpt = [&restore] { return restore; };
    rh.Exists = [] { return true; };
    rh.Pending = &pending;
    rh.Apply = [this, &pending] {
        unit->FileBlock = pending.Record;
        unit->FileOptionsPending = true;
        w->ApplyFileBlock();
    };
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
    w->btSeriesPoint->Click();
    w->cbChCps->setCurrentIndex(3);
    ASSERT_TRUE(Key(VK_F1 + 7, ssShift));
    IniFile ini("");
    unit->SaveSettings(&ini);
    EXPECT_TRUE(ini.ReadBool("Cyf", "btSeriesPoint", false));
    EXPECT_EQ(ini.ReadInteger("Cyf", "cbChCps", 0), 3);
    EXPECT_TRUE(ini.ReadBool("Cyf", "btControlView", false));
    EXPECT_FALSE(ini.ReadString("Cyf", "StatPanel0.Height", "").empty());
    w->btSeriesPoint->Click();
    w->cbChCps->setCurrentIndex(0);
    unit->LoadSettings(&ini);
    EXPECT_TRUE(w->btSeriesPoint->Down());
    EXPECT_EQ(w->cbChCps->currentIndex(), 3);
}

// ---------------------------------------------------------------------------------------
// The chart, the legend, the bars and the spark advance by load

TEST_F(CyfWindow, LegendFollowsTheFiringOrderAndKeepsOneCylinder) {
    Make();
    TCyfViews& v = *w->Views();
    const int order[] = {1, 3, 4, 2};
    const QColor want[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(128, 0, 0),
                           QColor(0, 0, 255)};
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(v.pnEntry[static_cast<std::size_t>(s)]->isVisible()) << s;
        EXPECT_EQ(v.cbEntry[static_cast<std::size_t>(s)]->text(), QString::number(order[s]));
        EXPECT_EQ(Pixel(v.pnEntry[static_cast<std::size_t>(s)], QPoint(2, 2)), want[s]) << s;
        EXPECT_EQ(v.axes[static_cast<std::size_t>(s)]->Caption(), std::to_string(order[s]));
    }
    EXPECT_FALSE(v.pnEntry[4]->isVisible());
    EXPECT_TRUE(v.pnEntry[kCyfRpmEntry]->isVisible());
    // Panels side by side: the rpm panel after the cylinders.
    EXPECT_LT(v.pnEntry[3]->x(), v.pnEntry[kCyfRpmEntry]->x());
    EXPECT_FALSE(v.pnEntry[kCyfSaEntry]->isVisible());
    // Unchecking every box by the mouse: the last one stays checked, its axis shown.
    for (int s = 0; s < 4; ++s)
        QTest::mouseClick(v.cbEntry[static_cast<std::size_t>(s)], Qt::LeftButton);
    EXPECT_TRUE(v.cbEntry[3]->isChecked());
    EXPECT_TRUE(v.axes[3]->Visible());
    for (int s = 0; s < 3; ++s) {
        EXPECT_FALSE(v.cbEntry[static_cast<std::size_t>(s)]->isChecked()) << s;
        EXPECT_FALSE(v.axes[static_cast<std::size_t>(s)]->Visible()) << s;
    }
    QTest::mouseClick(v.cbEntry[0], Qt::LeftButton);
    EXPECT_TRUE(v.axes[0]->Visible());
    // A click on a panel tops its axis; a double click emphasises, a second one ends it.
    QTest::mouseClick(v.pnEntry[1], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w->TopEntry(), 1);
    QTest::mouseDClick(v.pnEntry[1], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(v.Emphasised(), 1);
    EXPECT_EQ(v.axes[1]->SeriesWidth(), 2);
    QTest::mouseDClick(v.pnEntry[1], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(v.Emphasised(), -1);
    for (TAxisControlToolEx* a : v.axes) EXPECT_EQ(a->SeriesWidth(), 1);
    SaveShot(*w, "efficacy-legend.png");
}

TEST_F(CyfWindow, AxisLayoutsSparkAdvanceMenuAndZeroLines) {
    Make();
    TCyfViews& v = *w->Views();
    // Shift+Ctrl+3: layout 2 without a channel panel: grid on entry 0 and the rpm axis.
    ASSERT_TRUE(Key('3', ssShift | ssCtrl));
    EXPECT_EQ(w->Settings().AxisAlign, 2);
    std::vector<int> grid;
    for (int e = 0; e < kCyfEntries; ++e)
        if (v.axes[static_cast<std::size_t>(e)]->VisibleGrid()) grid.push_back(e);
    EXPECT_EQ(grid, (std::vector<int>{0, kCyfRpmEntry}));
    EXPECT_NEAR(v.axes[0]->EndPosition(), 100.0 / 3, 0.01);
    EXPECT_NEAR(v.axes[kCyfRpmEntry]->StartPosition(), 100.0 / 3, 0.01);
    // Alt+2 adds channel 2's graph: its panel joins the legend, its axis comes on top.
    ASSERT_TRUE(Key('2', ssAlt));
    EXPECT_TRUE(v.pnEntry[kCyfChannelEntry + 1]->isVisible());
    EXPECT_TRUE(v.axes[kCyfChannelEntry + 1]->Visible());
    EXPECT_EQ(w->TopEntry(), kCyfChannelEntry + 1);
    ASSERT_TRUE(Key('2', ssAlt));
    EXPECT_FALSE(v.pnEntry[kCyfChannelEntry + 1]->isVisible());

    // Zero lines without a result: one cylinder draws its own colour; with four the later
    // lines on the same pixel are drawn in the contrast colour.
    w->btSeriesZeroLine->Click();
    ASSERT_TRUE(w->btSeriesZeroLine->Down());
    for (const auto& [order, colour] :
         {std::pair{"1", QColor(255, 0, 0)}, std::pair{"1-3-4-2", QColor(0, 0, 0)}}) {
        w->cbCylinderOrder->setEditText(order);
        w->ReadCalcPrm();
        QApplication::processEvents();
        const QImage img = v.chMain->grab().toImage();
        const int y = v.axes[0]->Axis()->CalcYPosValue(0);
        const int x = (v.chMain->ChartRect().Left + v.chMain->ChartRect().Right) / 2;
        EXPECT_EQ(img.pixelColor(x, y), colour) << order;
    }
    EXPECT_EQ(v.LastZeroContrast(), (std::vector<bool>{false, true, true, true}));
    SaveShot(*w, "efficacy-zero-lines.png");
}

TEST_F(CyfWindow, CalcFillsTheChartBarsAndSparkAdvanceByLoad) {
    Make();
    TCyfViews& v = *w->Views();
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults()) << Dump(w->Lines());
    QApplication::processEvents();
    EXPECT_GT(v.series[0]->Count(), 50);
    EXPECT_GT(v.series[kCyfRpmEntry]->Count(), 50);
    // The weak cylinder (4, third in the order) has the shortest idle bar, in its colour.
    TBarSeries& idle = *v.srBars[0];
    ASSERT_EQ(idle.Count(), 4);
    int lowest = 0;
    for (int k = 1; k < 4; ++k)
        if (idle.YValues.Value(k) < idle.YValues.Value(lowest)) lowest = k;
    EXPECT_EQ(lowest, 2);
    // The compression bars: the weak cylinder lowest, its bar in its colour.
    TBarSeries& cmps = *v.srBars[2];
    for (int k = 0; k < 4; ++k) {
        if (k != 2) {
            EXPECT_LT(cmps.YValues.Value(2), cmps.YValues.Value(k)) << k;
        }
    }
    {
        // With the designed range (automatic scaling centres the range on the bars, so the
        // lowest one is a sliver at the bottom) and without the value texts.
        TChart& c = *v.chBars[2];
        if (w->btAutoScale->Down()) w->btAutoScale->Click();
        if (w->btBarValue->Down()) w->btBarValue->Click();
        const QImage img = c.grab().toImage();
        const TRect rc = c.ChartRect();
        const int x = c.BottomAxis()->CalcXPosValue(2) - 3;
        const int y0 = std::clamp(c.LeftAxis()->CalcYPosValue(0), rc.Top + 1, rc.Bottom - 1);
        const int y1 = c.LeftAxis()->CalcYPosValue(cmps.YValues.Value(2));
        ASSERT_GT(std::abs(y1 - y0), 6);
        EXPECT_EQ(img.pixelColor(x, (y0 + y1) / 2), QColor(128, 0, 0)) << "cylinder 4 in maroon";
    }

    // Spark advance by load: hiding 50 % leaves exactly those points undrawn.
    w->pcMain->setCurrentWidget(w->tsSaLoad);
    QApplication::processEvents();
    TPointSeries& pts = *v.srSaLoad;
    ASSERT_GT(pts.Count(), 10);
    const TCyfResults& r = w->Engine().Prm.Res;
    std::array<int, 11> perClass{};
    for (std::uint8_t c : r.SaLoadClass) ++perClass[c];
    const int busiest =
        static_cast<int>(std::max_element(perClass.begin(), perClass.end()) - perClass.begin());
    QCheckBox* box = v.cbSaLoads[static_cast<std::size_t>(busiest)];
    QTest::mouseClick(box, Qt::LeftButton);
    int hidden = 0;
    for (int i = 0; i < pts.Count(); ++i) hidden += pts.ValueColor(i) == clNone;
    EXPECT_EQ(hidden, perClass[static_cast<std::size_t>(busiest)]);
    // A hidden point: no hint and the background under it, yet a double click jumps.
    v.chSaLoad->grab();
    int hiddenPoint = -1;
    for (int i = 0; i < pts.Count() && hiddenPoint < 0; ++i) {
        if (pts.ValueColor(i) != clNone) continue;
        const int px = v.chSaLoad->BottomAxis()->CalcXPosValue(pts.XValues.Value(i));
        const int py = pts.GetVertAxis()->CalcYPosValue(pts.YValues.Value(i));
        bool alone = true;
        for (int j = 0; j < pts.Count(); ++j)
            if (j != i && pts.ValueColor(j) != clNone &&
                std::abs(v.chSaLoad->BottomAxis()->CalcXPosValue(pts.XValues.Value(j)) - px) < 4 &&
                std::abs(pts.GetVertAxis()->CalcYPosValue(pts.YValues.Value(j)) - py) < 4)
                alone = false;
        if (alone) hiddenPoint = i;
    }
    ASSERT_GE(hiddenPoint, 0);
    const QPoint at(v.chSaLoad->BottomAxis()->CalcXPosValue(pts.XValues.Value(hiddenPoint)),
                    pts.GetVertAxis()->CalcYPosValue(pts.YValues.Value(hiddenPoint)));
    EXPECT_TRUE(v.SaLoadHint(at.x(), at.y()).empty());
    SaveShot(*w, "efficacy-spark-advance-by-load.png");
    // The chart's tools take the double click where the cursor is; an X server that keeps
    // its pointer where it is gets the tool's handler at the point instead.
    const QPoint global = v.chSaLoad->mapToGlobal(at);
    QCursor::setPos(global);
    QTest::mouseMove(v.chSaLoad, at);
    if (QTest::qWaitFor([&] { return QCursor::pos() == global; }, 1000))
        QTest::mouseDClick(v.chSaLoad, Qt::LeftButton, Qt::ShiftModifier, at);
    else
        v.SaLoadDblClick(at.x(), at.y(), true);
    EXPECT_EQ(w->pcMain->currentWidget(), w->tsMain);
    const TScrollBarModel& m = v.cscbMain->Model();
    EXPECT_NEAR(m.ViewMax - m.ViewMin, 2, 1e-6) << "Shift: two seconds";
    // Checking the class again restores its colour.
    w->pcMain->setCurrentWidget(w->tsSaLoad);
    QTest::mouseClick(box, Qt::LeftButton);
    for (int i = 0; i < pts.Count(); ++i) EXPECT_NE(pts.ValueColor(i), clNone);
    EXPECT_EQ(pts.ValueColor(hiddenPoint), kCyfLoadColors[static_cast<std::size_t>(busiest)]);
    EXPECT_FALSE(v.SaLoadHint(at.x(), at.y()).empty());
    w->pcMain->setCurrentWidget(w->tsMain);
    QApplication::processEvents();
    SaveShot(*w, "efficacy-chart-after-calc.png");
    // Marker 1 went to the point's time; marker 2's double click hands both times to the
    // oscilloscope, marker 2's first, and the read-outs show them.
    const double t = v.mrtxM1->Value();
    double nearest = 1e9;
    for (double p : r.SaLoadTime) nearest = std::min(nearest, std::fabs(p - t));
    EXPECT_LT(nearest, 0.01) << "within a pixel of the point's time";
    EXPECT_GE(t, m.ViewMin);
    EXPECT_LE(t, m.ViewMax);
    v.DblClickMarker(v.mrtxM2);
    ASSERT_FALSE(markers.empty());
    EXPECT_DOUBLE_EQ(markers.back().first, v.mrtxM2->Value());
    EXPECT_DOUBLE_EQ(markers.back().second, v.mrtxM1->Value());
    EXPECT_FALSE(w->lbM1Time->text().isEmpty());
}

TEST_F(CyfWindow, WorkspaceKeepsTheAxisLayoutAndHiddenEntries) {
    Make();
    TCyfViews& v = *w->Views();
    ASSERT_TRUE(Key('2', ssShift | ssCtrl));  // layout 1
    ASSERT_TRUE(Key('F'));                    // the rpm graph off
    ASSERT_FALSE(v.pnEntry[kCyfRpmEntry]->isVisible());
    IniFile ini("");
    unit->SaveSettings(&ini);
    ASSERT_TRUE(Key('1', ssShift | ssCtrl));
    ASSERT_TRUE(Key('F'));
    ASSERT_TRUE(v.pnEntry[kCyfRpmEntry]->isVisible());
    unit->LoadSettings(&ini);
    EXPECT_EQ(w->Settings().AxisAlign, 1);
    EXPECT_FALSE(v.pnEntry[kCyfRpmEntry]->isVisible());
    EXPECT_FALSE(v.axes[kCyfRpmEntry]->Visible());
    EXPECT_NEAR(v.axes[0]->EndPosition(), 50, 1e-9);
    EXPECT_NEAR(v.axes[kCyfSaEntry]->StartPosition(), 50, 1e-9);
}

// Box sizes of a workspace that no chart can hold: the signal and marker boxes of every
// axis tool are bound as every box is, the chart paints, and the next save writes them
// within the bound.
TEST_F(CyfWindow, AxisBoxSizesOfAWorkspaceAreBound) {
    Make();
    TCyfViews& v = *w->Views();
    std::vector<std::string> keys;
    for (int e = 0; e < kCyfEntries; ++e) {
        const std::string a = CyfAxisName(e);
        for (const char* k : {".Width", ".Height"}) {
            keys.push_back(a + ".MarkerBox" + k);
            if (e >= kCyfChannelEntry) keys.push_back(a + ".SignalBox" + k);
        }
    }
    ASSERT_EQ(keys.size(), 60u);
    for (const char* value : {"2147483647", "-2147483648", "1000000000", "1e308"}) {
        SCOPED_TRACE(value);
        IniFile ini("");
        unit->SaveSettings(&ini);
        for (int e = 0; e < kCyfEntries; ++e) {
            ini.WriteBool("Cyf", CyfAxisName(e) + ".VisibleMarkerBox", true);
            ini.WriteBool("Cyf", CyfAxisName(e) + ".VisibleSignalBox", true);
        }
        for (const std::string& k : keys) ini.WriteString("Cyf", k, value);
        unit->LoadSettings(&ini);
        v.chMain->grab();
        IniFile again("");
        unit->SaveSettings(&again);
        for (const std::string& k : keys) {
            const int n = again.ReadInteger("Cyf", k, -1);
            EXPECT_GE(n, 0) << k;
            EXPECT_LE(n, kBoxMaxSide) << k;
        }
    }
    SaveShot(*w, "efficacy-axis-boxes-bound.png");
}

TEST_F(CyfWindow, WorkspaceKeepsThePhaseWindowsSettingsAndThePointDefaults) {
    Make();
    w->fmPhase[0]->PointDefaults().TextCorner = 0;
    w->fmPhase[0]->PointDefaults().DrawBg = false;
    w->fmPhase[4]->cscbMain->SetViewfinder(!w->fmPhase[4]->cscbMain->Viewfinder());
    const bool finder = w->fmPhase[4]->cscbMain->Viewfinder();
    IniFile ini("");
    unit->SaveSettings(&ini);
    EXPECT_EQ(ini.ReadInteger("Phase", "PhPtTextCorner", 1), 0);
    EXPECT_EQ(ini.ReadBool("Phase4", "cscbMain.VisibleViewfinder", !finder), finder);
    w->fmPhase[0]->PointDefaults() = TPhasePointFields{};
    w->fmPhase[4]->cscbMain->SetViewfinder(!finder);
    unit->LoadSettings(&ini);
    // Every window shares the defaults read with window 0.
    EXPECT_EQ(w->fmPhase[3]->PointDefaults().TextCorner, 0);
    EXPECT_FALSE(w->fmPhase[5]->PointDefaults().DrawBg);
    EXPECT_EQ(w->fmPhase[4]->cscbMain->Viewfinder(), finder);
}

// Without an oscilloscope window too.
TEST_F(CyfWindow, WorkspaceKeepsEachPhaseWindowsGridBox) {
    Make();
    TfmCyfPhase& p = *w->fmPhase[2];
    p.SetMarkerBoxVisible(true);
    p.MarkerPosBox->SetWidth(251);
    p.MarkerPosBox->EnabledMove = false;
    IniFile ini("");
    unit->SaveSettings(&ini);
    EXPECT_EQ(ini.ReadString("Phase2", "MarkerBox.Visible", ""), "1");
    EXPECT_EQ(ini.ReadInteger("Phase2", "MarkerBox.Width", 0), 251);
    EXPECT_EQ(ini.ReadString("Phase0", "MarkerBox.Visible", ""), "0");
    p.SetMarkerBoxVisible(false);
    p.MarkerPosBox->SetWidth(120);
    p.MarkerPosBox->EnabledMove = true;
    w->fmPhase[0]->SetMarkerBoxVisible(true);
    unit->LoadSettings(&ini);
    EXPECT_TRUE(p.MarkerBoxVisible());
    EXPECT_EQ(p.MarkerPosBox->Width, 251);
    EXPECT_FALSE(p.MarkerPosBox->EnabledMove);
    EXPECT_FALSE(w->fmPhase[0]->MarkerBoxVisible());
}

// A grid box never shown keeps no place of its own through the settings: shown after they
// are read back, it stands in the plot's bottom-right corner, not over the bands at the
// chart's top-left.
TEST_F(CyfWindow, APhaseGridBoxNeverShownComesBackAtThePlotsCorner) {
    snap.ChannelOn[1] = true;
    Make();
    ChooseTwoPhaseChannels(*w);
    TfmCyfPhase& shown = *w->fmPhase[0];
    TfmCyfPhase& unseen = *w->fmPhase[1];
    // Window 1's box shown, dragged away from its corner and hidden again keeps its place.
    shown.SetMarkerBoxVisible(true);
    shown.chMain->grab();
    shown.MarkerPosBox->SetLeftEx(shown.chMain->ChartRect().Left + 40);
    shown.MarkerPosBox->SetTopEx(shown.chMain->ChartRect().Top + 10);
    const int placedLeft = shown.MarkerPosBox->LeftEx;
    IniFile ini("");
    unit->SaveSettings(&ini);
    EXPECT_EQ(ini.ReadFloat("Phase1", "MarkerBox.Left", 0), -1);
    EXPECT_EQ(ini.ReadFloat("Phase1", "MarkerBox.Top", 0), -1);
    EXPECT_GT(ini.ReadFloat("Phase0", "MarkerBox.Left", -1), 0);
    unit->LoadSettings(&ini);
    // Ctrl+F8 on the phases' tab shows the box of the window whose marker moved last.
    unseen.mrtxM1->ChangeValue(unseen.mrtxM1->Value() + 0.01);
    ASSERT_EQ(w->CurrentPhaseWindow(), &unseen);
    ASSERT_TRUE(Key(VK_F1 + 7, ssCtrl));
    ASSERT_TRUE(unseen.MarkerBoxVisible());
    const QImage img = unseen.chMain->grab().toImage();
    const TRect plot = unseen.chMain->ChartRect();
    const TRect box = unseen.MarkerPosBox->BoxRect;
    EXPECT_EQ(box.Right, plot.Right);
    EXPECT_EQ(box.Bottom, plot.Bottom);
    // The bands' strip at the top-left stays clear of it.
    EXPECT_GT(box.Left, plot.Left);
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    img.save(QString(VX_TEST_OUTPUT_DIR) + "/efficacy-phase-grid-box-corner.png");
    shown.chMain->grab();
    EXPECT_EQ(shown.MarkerPosBox->LeftEx, placedLeft);
}

// The buttons "1" and "2" under the mouse and the keys 1 and 2: the windows in one column
// or two, whichever was pressed last.
TEST_F(CyfWindow, TheColumnButtonsLayThePhaseWindowsOutInOneColumnOrTwo) {
    snap.ChannelOn[1] = true;
    Make();
    ChooseTwoPhaseChannels(*w);
    TfmCyfPhase& a = *w->fmPhase[0];
    TfmCyfPhase& b = *w->fmPhase[1];
    const auto columns = [&] {
        QApplication::processEvents();
        const QPoint pa = a.mapTo(w.get(), QPoint(0, 0)), pb = b.mapTo(w.get(), QPoint(0, 0));
        return pa.x() == pb.x() ? 1 : 2;
    };
    ASSERT_TRUE(w->btPhColumn1->Down());
    ASSERT_EQ(columns(), 1);
    QTest::mouseClick(w->btPhColumn2, Qt::LeftButton);
    EXPECT_TRUE(w->btPhColumn2->Down());
    EXPECT_FALSE(w->btPhColumn1->Down());
    EXPECT_EQ(columns(), 2);
    QTest::mouseClick(w->btPhColumn1, Qt::LeftButton);
    EXPECT_TRUE(w->btPhColumn1->Down());
    EXPECT_FALSE(w->btPhColumn2->Down());
    EXPECT_EQ(columns(), 1);
    // A second click leaves the pressed one down.
    QTest::mouseClick(w->btPhColumn1, Qt::LeftButton);
    EXPECT_TRUE(w->btPhColumn1->Down());
    EXPECT_EQ(columns(), 1);
    ASSERT_TRUE(Key('2'));
    EXPECT_EQ(columns(), 2);
    SaveShot(*w, "efficacy-phase-two-columns.png");
    ASSERT_TRUE(Key('1'));
    EXPECT_EQ(columns(), 1);
    EXPECT_FALSE(w->btPhColumn2->Down());
}

// Settings read before the window is first shown (as at the program's start): the phase
// panels open with room once the window has its size, and a panel the user closed stays so.
TEST_F(CyfWindow, PhasePanelsReadBeforeTheFirstShowOpenWithRoom) {
    snap.ChannelOn[1] = snap.ChannelOn[2] = true;
    Make();
    ChooseTwoPhaseChannels(*w);
    w->cbChPhase[2]->setCurrentIndex(3);
    ASSERT_EQ(w->PhaseWindowCount(), 3);
    ASSERT_EQ(w->pcMain->currentWidget(), w->tsPhase);
    QApplication::processEvents();
    QTest::mouseClick(w->PhasePanel()->Panels()[2].CloseButton, Qt::LeftButton);
    ASSERT_TRUE(w->PhasePanel()->Layout().Panels[2].Closed);
    IniFile ini("");
    unit->SaveSettings(&ini);
    w.reset();
    beforeShow = [&] { unit->LoadSettings(&ini); };
    Make();
    ASSERT_EQ(w->PhaseWindowCount(), 3);
    ExpectPhasePanelsOpen(*w, 2);
    EXPECT_TRUE(w->PhasePanel()->Layout().Panels[2].Closed);
    SaveShot(*w, "efficacy-phase-panels-after-restart.png");
}

TEST_F(CyfWindow, PhaseWindowsChosenWhileTheirTabIsHiddenOpenWithRoom) {
    snap.ChannelOn[1] = snap.ChannelOn[2] = true;
    Make();
    w->btControlView->Click();
    ASSERT_NE(w->pcMain->currentWidget(), w->tsPhase);
    w->cbChPhase[0]->setCurrentIndex(2);
    w->cbChPhase[1]->setCurrentIndex(3);
    ASSERT_EQ(w->PhaseWindowCount(), 2);
    ExpectPhasePanelsOpen(*w, 2);
    SaveShot(*w, "efficacy-window-two-phases.png");
}

TEST_F(CyfWindow, AWorkspaceLeavesThePhaseAxisAsItWasBeforeLoadingAndKeepsTheRest) {
    Make();
    TfmCyfPhase& ph = *w->fmPhase[2];
    ph.actxPhase->SetSDS(0.3, 90, 0.5);
    ph.actxPhase->SetVisibleGrid(false);
    ph.actxRpm->SetColor(clGreen);
    IniFile ini("");
    unit->SaveSettings(&ini);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Phase2", "actxPhase.Scale", 0), 0.5);
    // Changed after saving: loading takes the switches back, not the scale, drift and shift.
    ph.actxPhase->SetSDS(0.6, -20, 0.8);
    ph.actxPhase->SetVisibleGrid(true);
    ph.actxRpm->SetColor(clRed);
    const double lo = ph.chMain->LeftAxis()->Minimum(), hi = ph.chMain->LeftAxis()->Maximum();
    unit->LoadSettings(&ini);
    EXPECT_DOUBLE_EQ(ph.actxPhase->Shift(), 0.6);
    EXPECT_DOUBLE_EQ(ph.actxPhase->Drift(), -20);
    EXPECT_DOUBLE_EQ(ph.actxPhase->Scale(), 0.8);
    EXPECT_DOUBLE_EQ(ph.chMain->LeftAxis()->Minimum(), lo);
    EXPECT_DOUBLE_EQ(ph.chMain->LeftAxis()->Maximum(), hi);
    EXPECT_FALSE(ph.actxPhase->VisibleGrid());
    EXPECT_EQ(ph.actxRpm->Color(), clGreen);
}

// ---------------------------------------------------------------------------------------
// The ring-gear tab

TEST_F(CyfWindow, TheGearTabFillsReadsAnglesAndKeepsItsSwitchesInAWorkspace) {
    Make();
    ASSERT_TRUE(CalcByButton());
    TCyfGearTab& g = *w->gearTab;
    EXPECT_GT(g.Gear().Idle.Count(), 0u) << Dump(w->Lines());
    EXPECT_EQ(g.srCpsRpmIdle->Count(), static_cast<int>(g.Gear().Idle.Count()));
    // On the tab the control panel reads the picture markers' angles.
    w->pcMain->setCurrentWidget(w->tsGear);
    QApplication::processEvents();
    EXPECT_EQ(w->lbM1Time->text().toStdString(), "-180°");
    EXPECT_EQ(w->lbM21Time->text().toStdString(), "360°");
    // With G down the picture markers follow a gear marker, and the panel reads it.
    ASSERT_TRUE(Key('G'));
    ASSERT_TRUE(w->btGearMarkerSynchro->Down());
    g.SetGearMarkerAngle(0, 30);
    EXPECT_DOUBLE_EQ(g.mrtxCpsM1->Value(), 30);
    EXPECT_EQ(w->lbM1Time->text().toStdString(), "30°");
    SaveShot(*w, "efficacy-window-gear.png");
    // A workspace keeps the tab's switches.
    g.Axes[2]->SetVisibleGrid(false);
    QTest::mouseClick(g.Boxes[gcCpsRpmMax], Qt::LeftButton, {},
                      QPoint(8, g.Boxes[gcCpsRpmMax]->height() / 2));
    ASSERT_FALSE(g.Boxes[gcCpsRpmMax]->isChecked());
    IniFile ini("");
    unit->SaveSettings(&ini);
    EXPECT_FALSE(ini.ReadBool("Cyf", "actxGearDev.VisibleGrid", true));
    EXPECT_FALSE(ini.ReadBool("Cyf", "cbGrCps6", true));
    EXPECT_TRUE(ini.ReadBool("Cyf", "btGearMarkerSynchro", false));
    g.Axes[2]->SetVisibleGrid(true);
    QTest::mouseClick(g.Boxes[gcCpsRpmMax], Qt::LeftButton, {},
                      QPoint(8, g.Boxes[gcCpsRpmMax]->height() / 2));
    ASSERT_TRUE(g.Boxes[gcCpsRpmMax]->isChecked());
    unit->LoadSettings(&ini);
    EXPECT_FALSE(g.Axes[2]->VisibleGrid());
    EXPECT_FALSE(g.Axes[1]->VisibleGrid()) << "one grid switch for the rings";
    EXPECT_FALSE(g.Boxes[gcCpsRpmMax]->isChecked());
    EXPECT_FALSE(g.srCpsRpmMax->Active());
}

TEST_F(CyfWindow, ScreenIdleBarsFollowTheVisiblePartWhileOnline) {
    offline = false;
    unit->Settings.BarIdle = 4;  // "Экран"
    Make();
    ASSERT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(w->LiveRunning());
    GrowInFourSteps();
    ASSERT_GT(w->Engine().Prm.Res.Rpm.Count(), 100u) << Dump(w->Lines());
    TCyfViews& v = *w->Views();
    // Two stretches of the idle: each paint averages the bars over what it shows.
    const auto barsOver = [&](double a, double b) {
        v.cscbMain->Model().SetView(a, b);
        v.chMain->grab();
        QApplication::processEvents();
        std::vector<double> shown;
        for (int k = 0; k < v.srBars[0]->Count(); ++k)
            shown.push_back(v.srBars[0]->YValues.Value(k));
        EXPECT_EQ(shown, w->Engine().Prm.Res.IdleBars) << "the chart shows the engine's bars";
        EXPECT_NEAR(v.chMain->BottomAxis()->Minimum(), a, 1e-9);
        return shown;
    };
    const std::vector<double> early = barsOver(0.3, 1.8);
    const std::vector<double> late = barsOver(2.0, 3.8);
    ASSERT_EQ(early.size(), 4u);
    EXPECT_NE(early, late);
    EXPECT_EQ(barsOver(0.3, 1.8), early) << "the same view, the same bars";
    ASSERT_TRUE(Key(VK_F1 + 10));
}

TEST_F(CyfWindow, StatisticsSplitterKeepsItsMarginsAndTheFirstChartFitsItsPanel) {
    Make();
    QApplication::processEvents();
    const int total = w->spMain->width();
    // The bars keep 100 pixels while open, the chart 200; closing the bars stays possible.
    w->spMain->setSizes({total - 40, 40});
    const QList<int> narrow = w->spMain->sizes();
    EXPECT_TRUE(narrow[1] == 0 || narrow[1] >= 100) << narrow[1];
    w->spMain->setSizes({20, total - 20});
    EXPECT_GE(w->spMain->sizes()[0], 200);
    w->spMain->setSizes({total, 0});
    EXPECT_EQ(w->spMain->sizes()[1], 0);
    w->spMain->setSizes({total * 6 / 10, total * 4 / 10});
    QApplication::processEvents();
    // The first bar chart: its panel's height less the title bar and 2.
    for (int h : {700, 520}) {
        w->resize(1200, h);
        QApplication::processEvents();
        QWidget* panel = w->pnBarBodies[0]->parentWidget();
        EXPECT_EQ(w->pnBarBodies[0]->height(),
                  panel->contentsRect().height() - w->pnBarTitles[0]->height() - 2)
            << h;
    }
}

TEST_F(CyfWindow, MarkerBoxSelectionAndOwnerDrawnMenus) {
    Make();
    ASSERT_TRUE(CalcByButton());
    TCyfViews& v = *w->Views();
    QApplication::processEvents();
    // Ctrl+F8 shows the marker position box, the button follows; the rows read the markers.
    ASSERT_FALSE(v.MarkerPosBox->Visible());
    ASSERT_TRUE(Key(VK_F1 + 7, ssCtrl));
    EXPECT_TRUE(v.MarkerPosBox->Visible());
    EXPECT_TRUE(w->btMarkerPosBox->Down());
    EXPECT_TRUE(w->Settings().MarkerPosBoxVisible);
    v.mrtxM1->SetValue(1.0);
    v.mrtxM2->SetValue(1.5);
    v.ChangeMarkerPos();
    const auto cell = [&](int row) {
        TGridBoxCell c;
        EXPECT_TRUE(v.MarkerPosBox->GetCell(0, row, c));
        return c.Text;
    };
    EXPECT_EQ(cell(0), "T1=" + w->lbM1Time->text().toStdString());
    EXPECT_EQ(cell(1), "T2=" + w->lbM2Time->text().toStdString());
    EXPECT_EQ(cell(2), "@DT=" + w->lbM21Time->text().toStdString());
    SaveShot(*w, "efficacy-marker-box.png");
    QTest::mouseClick(w->btMarkerPosBox, Qt::LeftButton);
    EXPECT_FALSE(v.MarkerPosBox->Visible());

    // A selection handed everywhere: the oscilloscope takes it as it is, the efficacy bar
    // clamped to its data range.
    const TScrollBarModel& m = v.cscbMain->Model();
    v.SetSelectionEverywhere(m.DataMin + 1, m.DataMax + 5);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], std::make_pair(m.DataMin + 1, m.DataMax + 5));
    EXPECT_TRUE(v.stxMain->Selected());
    EXPECT_DOUBLE_EQ(v.stxMain->SelMin(), m.DataMin + 1);
    EXPECT_DOUBLE_EQ(v.stxMain->SelMax(), m.DataMax);

    // pmSa owner-drawn: entries and the check frame in the tags, Alt+digit on the channels,
    // the shown graphs checked and a channel off in grey text.
    ASSERT_TRUE(v.pmSa->OwnerDraw());
    TMenuItem* rpm = v.SaItem(kCyfRpmEntry);
    TMenuItem* ch2 = v.SaItem(kCyfChannelEntry + 1);
    ASSERT_NE(rpm, nullptr);
    ASSERT_NE(ch2, nullptr);
    EXPECT_EQ(rpm->Tag & 0xFF, 1);
    EXPECT_NE(rpm->Tag & itCheckFrame, 0);
    EXPECT_EQ(ch2->ShortCut(), static_cast<TShortCut>(scAlt | '2'));
    EXPECT_NE(ch2->Painter, nullptr);
    QTest::mouseClick(w->btSa, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.pmSa->PoppedUp(); }, 5000));
    EXPECT_EQ(rpm->Checked(), w->Settings().PanelShown[kCyfRpmEntry]);
    EXPECT_NE(ch2->Tag & itGrayText, 0) << "channel 2 is off in the oscilloscope";
    EXPECT_EQ(v.SaItem(kCyfChannelEntry)->Tag & itGrayText, 0) << "channel 1 is on";
    const QImage popup = v.pmSa->PopupWidget()->grab().toImage();
    popup.save(QString(VX_TEST_OUTPUT_DIR) + "/efficacy-pmSa.png");
    // The icon column of the owner-drawn look at the left edge.
    const TColor col = ColorToRGB(clMenuIconColumn);
    bool columnSeen = false;
    for (int y = 2; y < popup.height() - 2 && !columnSeen; ++y)
        for (int x = 0; x < 24 && !columnSeen; ++x)
            columnSeen =
                std::abs(popup.pixelColor(x, y).red() - static_cast<int>(col & 0xFF)) < 12 &&
                std::abs(popup.pixelColor(x, y).blue() - static_cast<int>((col >> 16) & 0xFF)) < 12;
    EXPECT_TRUE(columnSeen);
    v.pmSa->ClosePopup();
    // Choosing channel 2's item adds its graph.
    ch2->Click();
    EXPECT_TRUE(w->Settings().PanelShown[kCyfChannelEntry + 1]);
    // pmAxisAlign: the current layout checked when it drops down; an item chooses one.
    QTest::mouseClick(w->btAxisAlignDrop, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.pmAxisAlign->PoppedUp(); }, 5000));
    EXPECT_TRUE(v.pmAxisAlign->Items().Items(w->Settings().AxisAlign)->Checked());
    v.pmAxisAlign->ClosePopup();
    v.pmAxisAlign->Items().Items(1)->Click();
    EXPECT_EQ(w->Settings().AxisAlign, 1);
    // pmBarAcc likewise: the current ranges checked when it drops down; an item picks one.
    ASSERT_TRUE(w->pmBarAcc->OwnerDraw());
    QTest::mouseClick(w->btBarAcc, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->pmBarAcc->PoppedUp(); }, 5000));
    TMenuItem* screen = nullptr;
    for (int k = 0; k < w->pmBarAcc->Items().Count(); ++k) {
        TMenuItem* it = w->pmBarAcc->Items().Items(k);
        if (it->Name == "miBarIdle" + std::to_string(w->Settings().BarIdle)) {
            EXPECT_TRUE(it->Checked());
        }
        if (it->Name == "miBarIdle4") screen = it;
    }
    w->pmBarAcc->ClosePopup();
    ASSERT_NE(screen, nullptr);
    screen->Click();
    EXPECT_EQ(w->Settings().BarIdle, 4);
}

// The marker position box: shown when the control panel closes while the main window's
// option asks for it, shown and hidden by the third item of the scroll bar's popup, and
// kept in its place through the settings.
// The marker read-outs under the chart show their whole texts in the window as docked on a
// laptop's screen (the main window 921 pixels wide on a 1,024 × 600 screen), also for an
// interval of several seconds with all its decimals.
TEST_F(CyfWindow, TheMarkerReadOutsShowTheirWholeTextsInANarrowWindow) {
    Make();
    ASSERT_TRUE(CalcByButton());
    for (const int width : {1200, 900}) {
        SCOPED_TRACE(width);
        w->resize(width, 520);
        QApplication::processEvents();
        TCyfViews& v = *w->Views();
        v.mrtxM1->SetValue(0.9876);
        v.mrtxM2->SetValue(5.95);
        v.ChangeMarkerPos();
        QApplication::processEvents();
        for (QLabel* l : {w->lbM1Time, w->lbM2Time, w->lbM21Time}) {
            SCOPED_TRACE(l->text().toStdString());
            ASSERT_FALSE(l->text().isEmpty());
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
            // Inside the window, not beyond its right edge.
            const QRect inWindow(l->mapTo(w.get(), QPoint(0, 0)), l->size());
            EXPECT_TRUE(w->rect().contains(inWindow))
                << inWindow.x() << ".." << inWindow.right() << " of " << w->width();
            // Not under the Calc button either.
            const QRect calc(w->btCalc->mapTo(w.get(), QPoint(0, 0)), w->btCalc->size());
            EXPECT_FALSE(inWindow.intersects(calc));
        }
        SaveShot(*w, width == 900 ? "efficacy-readouts-900.png" : "efficacy-readouts-1200.png");
    }
}

TEST_F(CyfWindow, TheMarkerBoxFollowsTheOptionThePopupAndKeepsItsPlace) {
    Make();
    TCyfViews& v = *w->Views();
    // The read-outs in the oscilloscope's time unit.
    EXPECT_EQ(v.cscbMain->Model().AxisDimension(), "с");
    EXPECT_TRUE(w->lbM1Time->text().endsWith(QString::fromUtf8("с")))
        << w->lbM1Time->text().toStdString();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (const bool option : {false, true}) {
        host.MarkerBox = option;  // the main window's option "MarkerPosBox"
        ASSERT_TRUE(w->ControlPanelOpen());
        ASSERT_FALSE(v.MarkerPosBox->Visible());
        // Closed from a control of the panel: the keys stay with the window.
        w->cbChCps->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(w->cbChCps->hasFocus());
        w->SetControlPanelOpen(false);
        EXPECT_FALSE(w->ControlPanelOpen());
        EXPECT_TRUE(w->Settings().ControlClosed);
        EXPECT_EQ(v.MarkerPosBox->Visible(), option) << option;
        EXPECT_EQ(w->btMarkerPosBox->Down(), option);
        EXPECT_EQ(w->Settings().MarkerPosBoxVisible, option);
        EXPECT_EQ(QApplication::focusWidget(), w.get()) << "the focus left with the panel";
        ASSERT_TRUE(Key(VK_F1 + 7));
        EXPECT_TRUE(w->ControlPanelOpen());
        EXPECT_EQ(v.MarkerPosBox->Visible(), option) << "opening leaves the box as it is";
        v.SetMarkerBoxVisible(false);
    }
    // F8 closes it too; a box already shown stays shown.
    v.SetMarkerBoxVisible(true);
    ASSERT_TRUE(Key(VK_F1 + 7));
    EXPECT_FALSE(w->ControlPanelOpen());
    EXPECT_TRUE(v.MarkerPosBox->Visible());
    ASSERT_TRUE(Key(VK_F1 + 7));

    // The popup's third item, bound at each opening, toggles the box and its button.
    cscb::TBasicPopupMenu& menu = cscb::TBasicPopupMenu::Instance();
    for (const bool shownAfter : {false, true}) {
        menu.Prepare(v.cscbMain->PopupCommands());
        ASSERT_FALSE(boxItems.empty());
        EXPECT_EQ(boxItems.back(), v.MarkerPosBox);
        EXPECT_EQ(menu.Menu().Items().Items(2)->Checked(), !shownAfter);
        menu.Menu().Items().Items(2)->Click();
        EXPECT_EQ(v.MarkerPosBox->Visible(), shownAfter);
        EXPECT_EQ(w->btMarkerPosBox->Down(), shownAfter);
    }
    menu.Menu().ClosePopup();

    // Moved and resized, the box comes back there from the saved settings.
    const int cw = v.chMain->width(), ch = v.chMain->height();
    v.MarkerPosBox->SetLeftEx(cw / 4);
    v.MarkerPosBox->SetTopEx(ch / 2);
    v.MarkerPosBox->SetSize(150, 45);
    const int width = v.MarkerPosBox->Width, height = v.MarkerPosBox->Height;
    IniFile ini("");
    unit->SaveSettings(&ini);
    const double left = ini.ReadFloat("Cyf", "MarkerPosBox.Left", -1);
    const double top = ini.ReadFloat("Cyf", "MarkerPosBox.Top", -1);
    EXPECT_NEAR(left, 0.25, 0.01);
    EXPECT_NEAR(top, 0.5, 0.01);
    EXPECT_EQ(ini.ReadInteger("Cyf", "MarkerPosBox.Width", 0), width);
    v.MarkerPosBox->SetLeftEx(5);
    v.MarkerPosBox->SetTopEx(5);
    v.MarkerPosBox->SetSize(100, 30);
    unit->LoadSettings(&ini);
    QApplication::processEvents();
    v.chMain->grab();
    // At the same fractions of the chart as it is now.
    EXPECT_NEAR(v.MarkerPosBox->LeftEx, left * v.chMain->width(), 1);
    EXPECT_NEAR(v.MarkerPosBox->TopEx, top * v.chMain->height(), 1);
    EXPECT_EQ(v.MarkerPosBox->Width, width);
    EXPECT_EQ(v.MarkerPosBox->Height, height);
    EXPECT_TRUE(v.MarkerPosBox->Visible());
    SaveShot(*w, "efficacy-marker-box-placed.png");
}

// A whole view of a long record reads the raw channel's min/max summary, made once on the
// worker pool while the chart paints on without it; a short view is unpacked as before.
TEST_F(CyfWindow, AWholeViewOfALongRecordReadsTheSummaryMadeInTheBackground) {
    ASSERT_TRUE(LongRecord().Ok());
    snap = RecordSnapshot(LongRecord());
    Make();
    TCyfViews& v = *w->Views();
    // The record is shorter than the summarised ones of the program: lowered for the test.
    v.SetSummaryFrom(0);
    v.chMain->setMaximumWidth(320);  // a narrow plot: many samples to a pixel
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults()) << Dump(w->Lines());
    QApplication::processEvents();
    const std::int64_t samples = LongRecord().Source().Header.Samples;
    const double seconds = static_cast<double>(samples) / 1e6;
    v.cscbMain->Model().SetView(0, seconds);
    v.chMain->grab();
    const TCyfOverlayPlan plan =
        CyfOverlayPlan({samples, 0, seconds, v.chMain->BottomAxis()->Minimum(),
                        v.chMain->BottomAxis()->Maximum(), v.chMain->ChartWidth()});
    ASSERT_TRUE(CyfSummarised(plan, samples, 0)) << "plot width " << v.chMain->ChartWidth();

    // Alt+1: channel 1 wanted; the first paint asks for the summary and draws without it.
    ASSERT_TRUE(Key('1', ssAlt));
    v.chMain->grab();
    TChartSeries* raw = v.series[kCyfChannelEntry];
    EXPECT_TRUE(v.SummaryBuilding());
    EXPECT_EQ(raw->Count(), 0);
    EXPECT_EQ(v.Overlay().Unpacks(), 0) << "the GUI thread does not unpack the whole record";
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.Summary() != nullptr; }, 60000));
    EXPECT_FALSE(v.SummaryBuilding());
    v.chMain->grab();
    EXPECT_EQ(v.Overlay().SummaryReads(), 1);
    EXPECT_EQ(v.Overlay().Unpacks(), 0);
    ASSERT_GT(raw->Count(), 100);
    // What the summary gave is what unpacking the view gives.
    std::array<bool, 8> wanted{};
    wanted[0] = true;
    TCyfOverlay unpacked;
    ASSERT_TRUE(unpacked.Update(LongRecord().Source(), plan, wanted, {}, 0, seconds, 0,
                                v.chMain->ChartWidth(), nullptr, 0));
    ASSERT_EQ(static_cast<std::size_t>(raw->Count()), unpacked.Channel(0).Y.size());
    for (int i = 0; i < raw->Count(); i += 97) {
        EXPECT_DOUBLE_EQ(raw->YValues.Value(i), unpacked.Channel(0).Y[static_cast<std::size_t>(i)])
            << i;
    }
    SaveShot(*w, "efficacy-summary-view.png");

    // A short view: unpacked from the record, the summary left as it is.
    v.cscbMain->Model().SetView(1, 1.02);
    v.chMain->grab();
    EXPECT_EQ(v.Overlay().Unpacks(), 1);
    EXPECT_NE(v.Summary(), nullptr);
}

}  // namespace
}  // namespace vx
