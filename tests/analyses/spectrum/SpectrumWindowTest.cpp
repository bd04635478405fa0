// The spectrum window offscreen over a record of the simulated unit's "tones" channel:
// runs from the broadcast (at once, after the draw timer, postponed while hidden), the
// spectrum's peaks and pixels, the spectrogram page, held spectra across the dB switch,
// the keys, and the data file's block applied at the first show. Runs go on the worker:
// a check of what a run gives waits for its end (Settle). Pictures go to test-output/.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "analyses/spectrum/SgmAxis.h"
#include "analyses/spectrum/SgmPoint.h"
#include "analyses/spectrum/SgmPointSetup.h"
#include "analyses/spectrum/SpaWindow.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "app/Broadcast.h"
#include "app/NumberedComboBox.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisPopupMenus.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/MainThread.h"
#include "platform/IniFile.h"
#include "tests/analyses/spectrum/SpectrumFixture.h"
#include "tests/analyses/spectrum/SpectrumWindowFixture.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/Timers.h"
#include "toolkit/waveout/FakeWaveOut.h"

namespace vx {
namespace {

QColor ToQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The largest Y within +-width Hz of f, and the largest Y from 200 Hz away outward.
double PeakNear(const TSpaEngine& e, double f, double width) {
    double m = 0;
    for (std::size_t i = 0; i < e.FftX.size(); ++i)
        if (std::abs(e.FftX[i] - f) <= width) m = std::max(m, e.FftY[i]);
    return m;
}

TEST_F(SpaForm, TheFirstShowRunsAndShowsBothTones) {
    Make();
    EXPECT_TRUE(unit->SettingsLoaded());
    EXPECT_EQ(w->Runs(), 1);
    const TSpaEngine& e = w->Engine();
    ASSERT_FALSE(e.FftX.empty());
    EXPECT_EQ(w->Engine().Window.N, 16384);
    // Both tones stand far above the floor between them.
    const double floor = PeakNear(e, 2200, 100);
    EXPECT_GT(PeakNear(e, 1250, 2), 20 * floor);
    EXPECT_GT(PeakNear(e, 3125, 2), 5 * floor);
    EXPECT_EQ(w->srFft->Count(), static_cast<int>(e.FftX.size()));
    EXPECT_GT(w->srSrc->Count(), 0);
    EXPECT_FALSE(w->pnErrorFft->isVisible());

    // The peak's column reaches up to the row of its value (the markers moved off it).
    w->mrtxFft1->SetValue(500);
    w->mrtxFft2->SetValue(4500);
    QApplication::processEvents();
    const QImage img = Grab(w->chFft);

    TChartAxis& bottom = *w->chFft->BottomAxis();
    TChartAxis& left = *w->chFft->LeftAxis();
    const double peak = PeakNear(e, 1250, 2);
    const int x = bottom.CalcXPosValue(1250);
    const int top = left.CalcYPosValue(peak);
    int reached = img.height();
    for (int dx = -2; dx <= 2; ++dx)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(x + dx, y) == ToQColor(clBlue)) {
                reached = std::min(reached, y);
                break;
            }
    EXPECT_NEAR(reached, top, 2);
    SaveShot(*w, "spectrum-window-spectrum.png");
}

TEST_F(SpaForm, NoSpectrumGivesTheFixedRanges) {
    haveOsc = false;
    Make();
    EXPECT_EQ(w->srFft->Count(), 0);
    EXPECT_DOUBLE_EQ(w->cscbFft->Model().DataMin, 0);
    EXPECT_DOUBLE_EQ(w->cscbFft->Model().DataMax, 1000);
    EXPECT_DOUBLE_EQ(w->actxFft->Minimum(), 0);
    EXPECT_DOUBLE_EQ(w->actxFft->Maximum(), 1);
    QTest::mouseClick(w->btYdB, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w->actxFft->Minimum(), -100);
    EXPECT_DOUBLE_EQ(w->actxFft->Maximum(), 0);
    // A hold before any spectrum goes up again.
    QTest::mouseClick(w->btFft[0], Qt::LeftButton);
    EXPECT_FALSE(w->btFft[0]->Down());
}

TEST_F(SpaForm, TheLogAxisStartsAtAMillionthOfAHertz) {
    Make();
    ASSERT_DOUBLE_EQ(w->Engine().FftX.front(), 0);
    QTest::mouseClick(w->btXLg, Qt::LeftButton);
    EXPECT_TRUE(w->chFft->BottomAxis()->Logarithmic());
    EXPECT_DOUBLE_EQ(w->cscbFft->Model().DataMin, 1e-6);
    QTest::mouseClick(w->btXLg, Qt::LeftButton);
    EXPECT_FALSE(w->chFft->BottomAxis()->Logarithmic());
    EXPECT_DOUBLE_EQ(w->cscbFft->Model().DataMin, 0);
}

// The user's path: a spectrum on the screen, Lg pressed, the chart painted. The frequency
// axis turns logarithmic with its labels at decades, and both value axes keep their labels.
TEST_F(SpaForm, LgOverAShownSpectrumPaintsDecadesAndTheValueAxisKeepsItsLabels) {
    Make();
    ASSERT_FALSE(w->Engine().FftX.empty());
    TChartAxis& bottom = *w->chFft->BottomAxis();
    TChartAxis& left = *w->chFft->LeftAxis();
    const auto labelled = [](const TChartAxis& axis) {
        std::vector<std::string> texts;
        for (const TAxisTick& t : axis.TickList())
            if (!axis.LabelText(t.Value).empty()) texts.push_back(axis.LabelText(t.Value));
        return texts;
    };
    for (bool dB : {false, true}) {
        SCOPED_TRACE(dB ? "dB" : "linear");
        if (w->btYdB->Down() != dB) QTest::mouseClick(w->btYdB, Qt::LeftButton);
        Settle();
        QTest::mouseClick(w->btXLg, Qt::LeftButton);
        ASSERT_TRUE(w->btXLg->Down());
        Grab(w->chFft);
        EXPECT_TRUE(bottom.IsLogarithmic()) << bottom.Minimum() << " .. " << bottom.Maximum();
        EXPECT_GT(bottom.Minimum(), 0);
        EXPECT_NEAR(bottom.Maximum(), w->Engine().FftX.back(), 1e-6);
        ASSERT_GE(bottom.TickList().size(), 3u);
        for (const TAxisTick& t : bottom.TickList())
            EXPECT_NEAR(std::log10(t.Value), std::round(std::log10(t.Value)), 1e-9) << t.Value;
        EXPECT_GE(labelled(bottom).size(), 3u);
        EXPECT_TRUE(left.Labels);
        EXPECT_TRUE(w->chSrc->LeftAxis()->Labels);
        EXPECT_GE(labelled(left).size(), 2u);
        if (!dB) SaveShot(*w, "spectrum-window-lg.png");
        // Back to linear: the axis starts at 0 again.
        QTest::mouseClick(w->btXLg, Qt::LeftButton);
        Grab(w->chFft);
        EXPECT_FALSE(bottom.IsLogarithmic());
        EXPECT_NEAR(bottom.Minimum(), 0, 1e-3);
        EXPECT_GE(labelled(left).size(), 2u);
    }
}

TEST_F(SpaForm, TheLogAxisGivesDecadesOfEqualWidthAndNoPixelAtZero) {
    haveOsc = false;
    Make();
    QTest::mouseClick(w->btXLg, Qt::LeftButton);
    TChartAxis& bottom = *w->chFft->BottomAxis();
    bottom.SetMinMax(1e-6, 1e4);
    // Values at 0 Hz and below only: nothing of the series is drawn.
    w->srFft->SetValues(std::vector<double>{0, -1, 0}, std::vector<double>{0.5, 0.5, 0.5});
    w->actxFft->SetMinMax(0, 1);
    w->mrtxFft1->SetVisible(false);
    w->mrtxFft2->SetVisible(false);
    w->chFft->Invalidate();
    const QImage img = Grab(w->chFft);
    ASSERT_TRUE(bottom.IsLogarithmic());
    const double width = (bottom.CalcXPosValue(1e4) - bottom.CalcXPosValue(1e-6)) / 10.0;
    for (int k = -6; k < 4; ++k) {
        const int a = bottom.CalcXPosValue(std::pow(10.0, k));
        const int b = bottom.CalcXPosValue(std::pow(10.0, k + 1));
        EXPECT_NEAR(b - a, width, 1) << k;
    }
    // The labels stand at the decades.
    std::vector<double> labels;
    for (const TAxisTick& t : bottom.TickList()) labels.push_back(t.Value);
    ASSERT_FALSE(labels.empty());
    for (double v : labels) EXPECT_NEAR(std::log10(v), std::round(std::log10(v)), 1e-9) << v;
    int blue = 0;
    const TRect plot = w->chFft->ChartRect();
    for (int y = plot.Top + 1; y < plot.Bottom - 1; ++y)
        for (int x = plot.Left + 20; x < plot.Right - 1; ++x)
            blue += img.pixelColor(x, y) == ToQColor(clBlue) ? 1 : 0;
    EXPECT_EQ(blue, 0);
    SaveShot(*w->chFft, "spectrum-window-log-axis.png");
}

TEST_F(SpaForm, BroadcastCodesRunAtOnceOrAfterTheLastMove) {
    Make();
    const int first = w->Runs();
    // 21 with the screen source, 22 without the ruler: nothing.
    unit->Notify(ncode::SelectionChanged);
    unit->Notify(ncode::RulerChanged);
    EXPECT_FALSE(w->DrawTimerRunning());
    // 20 with the active channel chosen: after the timer.
    unit->Notify(ncode::AxisToTop);
    EXPECT_TRUE(w->DrawTimerRunning());
    timers.Advance(250);
    EXPECT_EQ(w->Runs(), first + 1);
    Settle();
    w->cbCh->setCurrentIndex(7);
    Settle();
    unit->Notify(ncode::AxisToTop);
    EXPECT_FALSE(w->DrawTimerRunning());

    // With the selection source a burst of moves runs once, 250 ms after the last.
    tones.Snapshot().SelectionActive = true;
    tones.Snapshot().SelectionStart = 0.1;
    tones.Snapshot().SelectionEnd = 0.9;
    QTest::mouseClick(w->btSelect, Qt::LeftButton);
    Settle();
    const int before = w->Runs();
    for (int i = 0; i < 5; ++i) {
        tones.Snapshot().SelectionEnd = 0.9 + 0.01 * i;
        unit->Notify(ncode::SelectionChanged);
        timers.Advance(100);
    }
    EXPECT_EQ(w->Runs(), before);
    timers.Advance(149);
    EXPECT_EQ(w->Runs(), before);
    timers.Advance(1);
    EXPECT_EQ(w->Runs(), before + 1);
    timers.Advance(1000);
    EXPECT_EQ(w->Runs(), before + 1);
    Settle();
    // Code 2 and 5 run at once.
    unit->Notify(ncode::ViewRebuild);
    EXPECT_EQ(w->Runs(), before + 2);
}

TEST_F(SpaForm, ASignalOutsideRecordedModeDeletesThePoints) {
    Make();
    w->SetPointRecords(std::vector<TSpaPointRecord>(2));
    unit->Notify(ncode::SignalChanged);
    EXPECT_EQ(w->PointRecords().size(), 2u) << "a recorded signal keeps them";
    // Live frames: the bar shows their data range (its data mode) but the signal is live.
    for (const TSignalMode live : {TSignalMode::Osc, TSignalMode::Frames}) {
        w->SetPointRecords(std::vector<TSpaPointRecord>(2));
        recorded = true;
        signalMode = live;
        unit->Notify(ncode::SignalChanged);
        EXPECT_TRUE(w->PointRecords().empty()) << int(live);
        EXPECT_TRUE(w->SgmPointList.empty());
    }
}

TEST_F(SpaForm, AHiddenWindowRunsAtItsNextShow) {
    Make();
    const int first = w->Runs();
    w->hide();
    unit->Notify(ncode::SignalChanged);
    EXPECT_EQ(w->Runs(), first);
    EXPECT_TRUE(w->RecalcPending());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->RunPostponed();
    EXPECT_FALSE(w->RecalcPending());
    EXPECT_EQ(w->Runs(), first + 1);
    w->RunPostponed();
    EXPECT_EQ(w->Runs(), first + 1);
}

TEST_F(SpaForm, ANewFrameOfTheSameLengthIsComputedAgainOnlyAfterTheResultFlag) {
    Make();
    const int first = w->Runs();
    const double before = w->Engine().FftPeak;
    unit->Notify(ncode::SignalChanged);
    EXPECT_EQ(w->Runs(), first + 1);
    Settle();
    // The same request: skipped, the result stands.
    EXPECT_DOUBLE_EQ(w->Engine().FftPeak, before);
    // A new frame with other samples under the same range.
    test::TTonesSnapshot other(2, 10000);
    tones.Snapshot().Source = other.Snapshot().Source;
    tones.Snapshot().Sensors[6] = {2, 0};
    tones.Snapshot().SensorLinear[6] = true;
    w->ClearResult();
    unit->Notify(ncode::SignalChanged);
    Settle();
    EXPECT_NE(w->Engine().FftPeak, before);
}

TEST_F(SpaForm, TheSpectrogramPageRunsAPendingSpectrogramOnce) {
    Make();
    EXPECT_TRUE(w->Engine().SgmPending);
    const int first = w->Runs();
    w->pcFft->setCurrentWidget(w->tsSgm);
    EXPECT_EQ(w->Runs(), first + 1);
    Settle();
    EXPECT_FALSE(w->Engine().SgmPending);
    ASSERT_FALSE(w->Engine().Sgm.Empty());
    w->pcFft->setCurrentWidget(w->tsFft);
    w->pcFft->setCurrentWidget(w->tsSgm);
    EXPECT_EQ(w->Runs(), first + 1);
    QApplication::processEvents();
    // The 1250 Hz tone of the first second has the map's top colour.
    const QImage img = Grab(w->chSgm);
    const int x = w->chSgm->BottomAxis()->CalcXPosValue(0.5);
    const int y = w->chSgm->LeftAxis()->CalcYPosValue(1.25);  // kHz
    // The tone's cells are one bin high: the row of 1.25 kHz or its neighbour.
    bool top = false;
    for (int dy = -2; dy <= 2; ++dy)
        top = top || img.pixelColor(x, y + dy) == ToQColor(kSgmColourHigh);
    EXPECT_TRUE(top);
    // Far from both tones: the map's low colour.
    const int quiet = w->chSgm->LeftAxis()->CalcYPosValue(4.5);
    EXPECT_EQ(img.pixelColor(x, quiet), ToQColor(kSgmColourLow));
    SaveShot(*w, "spectrum-window-spectrogram.png");
}

TEST_F(SpaForm, HeldSpectraFollowTheScaleAndForceTheirWidth) {
    Make();
    w->actxFft->SetSeriesWidth(1);
    QTest::mouseClick(w->btFft[1], Qt::LeftButton);
    ASSERT_TRUE(w->btFft[1]->Down());
    EXPECT_EQ(w->actxFft->SeriesWidth(), 3);
    const std::vector<double> held = w->HeldY(1);
    const double peak = w->Engine().FftPeak;
    QTest::mouseClick(w->btYdB, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(*std::max_element(w->HeldY(1).begin(), w->HeldY(1).end()), 0);
    Settle();
    QTest::mouseClick(w->btYdB, Qt::LeftButton);
    Settle();
    for (std::size_t i = 0; i < held.size(); ++i) {
        const double expect = held[i] < peak * 1e-5 ? peak * 1e-5 : held[i];
        ASSERT_NEAR(w->HeldY(1)[i], expect, 1e-9 * peak) << i;
    }
    // The held spectrum is drawn in its colour.
    w->srFft->SetActive(false);
    w->chFft->Invalidate();
    QApplication::processEvents();
    const QImage img = Grab(w->chFft);
    bool found = false;
    for (int y = 0; y < img.height() && !found; ++y)
        for (int x = 0; x < img.width() && !found; ++x)
            found = img.pixelColor(x, y) == ToQColor(w->srFftHold[1]->SeriesColor());
    EXPECT_TRUE(found);
    w->srFft->SetActive(true);
    QTest::mouseClick(w->btFft[1], Qt::LeftButton);
    EXPECT_EQ(w->actxFft->SeriesWidth(), 1);
    EXPECT_EQ(w->srFftHold[1]->Count(), 0);
}

TEST_F(SpaForm, ANewTopWithinTwelvePercentKeepsTheZoom) {
    Make();
    TScrollBarModel& bar = w->cscbFft->Model();
    const double top = bar.DataMax;
    bar.SetView(1000, 2000);
    // Same rate: kept.
    unit->Notify(ncode::ViewRebuild);
    Settle();
    w->ClearResult();
    unit->Notify(ncode::ViewRebuild);
    Settle();
    EXPECT_DOUBLE_EQ(bar.DataMax, top);
    EXPECT_NEAR(bar.ViewMin, 1000, 1e-9);
    EXPECT_NEAR(bar.ViewMax, 2000, 1e-9);
    // A rate 13 % higher: the whole range again.
    test::TTonesSnapshot faster(2, 11300);
    tones.Snapshot() = faster.Snapshot();
    tones.Snapshot().Source = faster.Snapshot().Source;
    unit->Notify(ncode::ViewRebuild);
    Settle();
    EXPECT_NEAR(bar.ViewMax, bar.DataMax, 1e-9);
    EXPECT_GT(bar.DataMax, top * 1.12);
}

TEST_F(SpaForm, KeysPressTheirButtons) {
    Make();
    struct Case {
        int key;
        TSpeedButton* TfmSpa::*button;
        bool down;
    };
    const Case cases[] = {
        {'X', &TfmSpa::btXLg, true},          {'X', &TfmSpa::btXLg, false},
        {'Y', &TfmSpa::btYdB, true},          {'M', &TfmSpa::btSyncMarker, true},
        {'G', &TfmSpa::btSyncScroll, true},   {'A', &TfmSpa::btAutoScale, true},
        {VK_F1 + 1, &TfmSpa::btSelect, true}, {VK_F1 + 2, &TfmSpa::btRuler, true},
        {VK_F1, &TfmSpa::btScreen, true},     {'F', &TfmSpa::btFlt, true},
        {'F', &TfmSpa::btFlt, false},
    };
    for (const Case& c : cases) {
        int key = c.key;
        EXPECT_TRUE(w->KeyDown(key, 0)) << c.key;
        EXPECT_EQ(key, 0);
        EXPECT_EQ((w.get()->*c.button)->Down(), c.down) << c.key;
    }
    int hold = '1';
    ASSERT_TRUE(w->KeyDown(hold, 0));
    EXPECT_TRUE(w->btFft[0]->Down());
    int f8 = VK_F1 + 7;
    ASSERT_TRUE(w->KeyDown(f8, 0));
    EXPECT_FALSE(w->pnSrc->isVisible());
    int other = 'Q';
    EXPECT_FALSE(w->KeyDown(other, 0));
    EXPECT_EQ(other, 'Q');
}

TEST_F(SpaForm, ABlockReadBeforeTheWindowIsAppliedAtItsFirstShow) {
    const TSpaPointRecord point{0.5,  1.25, -3,    0.5, 0,        true,  true,
                                true, true, "Тон", 1,   0xFFFFFF, false, true};
    TSpaFileHead head;
    head.Controls = {kSpaSrcSelect, 7, false, true, false, true, false, true, 16000};
    head.SelStart = 0.2;
    head.SelEnd = 1.8;
    const TSpaBlock block = EncodeSpaBlock(head, std::vector<TSpaPointRecord>{point});
    const auto pend = [&] {
        unit->FileBlock.assign(block.Record.begin(), block.Record.begin() + kSpaBlockHandOver);
        unit->FilePoints.resize(1);
        std::copy_n(block.Points[0].begin(), kSpaPointHandOver, unit->FilePoints[0].begin());
        unit->FileOptionsPending = true;
    };
    // A new signal before the show drops the block.
    pend();
    unit->Notify(ncode::SignalChanged);
    EXPECT_FALSE(unit->FileOptionsPending);
    EXPECT_TRUE(unit->FileBlock.empty());
    EXPECT_TRUE(unit->FilePoints.empty());
    Make(false);
    pend();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    Settle();
    EXPECT_FALSE(unit->FileOptionsPending);
    EXPECT_TRUE(w->btSelect->Down());
    EXPECT_EQ(w->cbCh->currentIndex(), 7);
    EXPECT_TRUE(w->btYdB->Down());
    EXPECT_TRUE(w->btSyncMarker->Down());
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], std::make_pair(0.2, 1.8));
    ASSERT_EQ(w->PointRecords().size(), 1u);
    EXPECT_EQ(w->PointRecords()[0], point);
    EXPECT_FALSE(w->Engine().FftX.empty());

    // A selection past the new signal's end is not restored.
    head.SelEnd = 2.5;
    const TSpaBlock outside = EncodeSpaBlock(head, {});
    unit->FileBlock.assign(outside.Record.begin(), outside.Record.begin() + kSpaBlockHandOver);
    unit->FilePoints.clear();
    unit->FileOptionsPending = true;
    w->ApplyFileBlock();
    EXPECT_EQ(selections.size(), 1u);
    EXPECT_TRUE(w->PointRecords().empty());
    EXPECT_TRUE(w->SgmPointList.empty());
}

TEST_F(SpaForm, SettingsThroughAWorkspaceAndTheBlockOfTheControls) {
    Make();
    QTest::mouseClick(w->btRuler, Qt::LeftButton);
    QTest::mouseClick(w->btXLg, Qt::LeftButton);
    QTest::mouseClick(w->btYdB, Qt::LeftButton);
    w->cbCh->setCurrentIndex(7);
    w->pcFft->setCurrentWidget(w->tsSgm);
    // A marker box's place and size, kept without an oscilloscope window.
    w->FftMarkerPosBox->SetVisible(true);
    w->FftMarkerPosBox->SetSize(250, 40);
    IniFile ws;
    unit->SaveSettings(&ws);
    EXPECT_EQ(ws.ReadInteger("Spa", "pcFftPage", -1), 1);
    EXPECT_TRUE(ws.ReadBool("Spa", "btRuler", false));
    EXPECT_EQ(ws.ReadString("Spa", "FftMarkerPosBox.Visible", ""), "1");

    w.reset();
    unit = std::make_unique<TSpaUnit>(config);
    Make();
    EXPECT_TRUE(w->btScreen->Down());
    unit->LoadSettings(&ws);
    EXPECT_TRUE(w->btRuler->Down());
    EXPECT_TRUE(w->btXLg->Down());
    EXPECT_TRUE(w->chFft->BottomAxis()->Logarithmic());
    EXPECT_TRUE(w->btYdB->Down());
    EXPECT_EQ(w->cbCh->currentIndex(), 7);
    EXPECT_EQ(w->pcFft->currentWidget(), w->tsFft);  // the page is not taken back
    EXPECT_TRUE(w->FftMarkerPosBox->Visible());
    EXPECT_EQ(w->FftMarkerPosBox->Width, 250);
    EXPECT_EQ(w->FftMarkerPosBox->Height, 40);

    const TSpaBlock b = w->BlockRecord();
    ASSERT_EQ(b.Record.size(), 96u);
    EXPECT_EQ(b.Record[0], 3);
    EXPECT_EQ(b.Record[1], 7);
    EXPECT_EQ(b.Record[2], 1);
    EXPECT_EQ(b.Record[3], 1);
}

std::string CellText(const TGridBoxToolEx* box, int row) {
    TGridBoxCell cell;
    return box->GetCell(0, row, cell) ? cell.Text : std::string("<none>");
}
std::string CellHint(const TGridBoxToolEx* box, int row) {
    TGridBoxCell cell;
    return box->GetCell(0, row, cell) ? cell.Hint : std::string("<none>");
}

TEST_F(SpaForm, MarkerTablesFollowTheirMarkersAndTheBarsFormat) {
    Make();
    const TScrollBarModel& fb = w->cscbFft->Model();
    w->mrtxFft1->SetValue(1250);
    w->mrtxFft2->SetValue(3125);
    // The markers stand on whole pixels: the texts follow where they stand.
    const double f1 = w->mrtxFft1->Value(), f2 = w->mrtxFft2->Value();
    EXPECT_NEAR(f1, 1250, 10);
    EXPECT_EQ(CellText(w->FftMarkerPosBox, 0), fb.FormatAxisValue(true, false, f1));
    EXPECT_EQ(CellText(w->FftMarkerPosBox, 1), fb.FormatAxisValue(true, false, f2));
    EXPECT_EQ(CellText(w->FftMarkerPosBox, 2), fb.FormatAxisValue(true, true, f2 - f1));
    EXPECT_NE(CellText(w->FftMarkerPosBox, 2).find("Гц"), std::string::npos);
    EXPECT_EQ(CellHint(w->FftMarkerPosBox, 0), "Значение частоты под маркером 1");
    EXPECT_EQ(CellHint(w->FftMarkerPosBox, 2), "Разность значений частоты между маркерами");
    // The rows' colours: marker 1, marker 2, the difference.
    const TColor colours[3] = {0x800080, 0x008000, 0x000080};
    for (int r = 0; r < 3; ++r) {
        TGridBoxCell cell;
        ASSERT_TRUE(w->FftMarkerPosBox->GetCell(0, r, cell));
        EXPECT_EQ(cell.FontColor, colours[r]) << r;
    }
    // A spectrum marker leaves the other tables alone; a source marker fills its own.
    const std::string sgmBefore = CellText(w->SgmMarkerPosBox, 0);
    w->mrtxSrc1->SetValue(0.5);
    EXPECT_EQ(CellText(w->SrcMarkerPosBox, 0),
              w->cscbSrc->Model().FormatAxisValue(true, false, w->mrtxSrc1->Value()));
    EXPECT_EQ(CellHint(w->SrcMarkerPosBox, 1), "Значение времени под маркером 2");
    EXPECT_EQ(CellHint(w->SrcMarkerPosBox, 2), "Интервал времени между маркерами");
    EXPECT_EQ(CellText(w->SgmMarkerPosBox, 0), sgmBefore);
    // In crank angles the rows say so and carry no unit of time.
    w->cscbSrc->Model().SetAxisFormat(afDegree);
    w->mrtxSrc2->SetValue(1.0);
    EXPECT_EQ(CellHint(w->SrcMarkerPosBox, 0),
              "Значение угла поворота коленчатого вала под маркером 1");
    EXPECT_EQ(CellHint(w->SrcMarkerPosBox, 2),
              "Разность значений углов поворота коленчатого вала между маркерами");
    EXPECT_EQ(CellText(w->SrcMarkerPosBox, 1).find(" с"), std::string::npos);
    w->FftMarkerPosBox->SetVisible(true);
    QTest::qWait(20);
    SaveShot(*w, "spa-marker-table.png");
}

TEST_F(SpaForm, CtrlF8ShowsTheTableOfTheFocusedBar) {
    Make();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    struct Row {
        TChartScrollControlBar* TfmSpa::*focus;
        bool spectrogramPage;
        TGridBoxToolEx* TfmSpa::*table;
    };
    const Row rows[] = {
        {&TfmSpa::cscbFft, false, &TfmSpa::FftMarkerPosBox},
        {&TfmSpa::cscbSrc, true, &TfmSpa::SrcMarkerPosBox},
        {&TfmSpa::cscbSrc, false, &TfmSpa::SrcMarkerPosBox},
        {&TfmSpa::cscbSgm, true, &TfmSpa::SgmMarkerPosBox},
        {nullptr, false, &TfmSpa::FftMarkerPosBox},
        {nullptr, true, &TfmSpa::SgmMarkerPosBox},
    };
    for (const Row& r : rows) {
        w->pcFft->setCurrentWidget(r.spectrogramPage ? w->tsSgm : w->tsFft);
        if (r.focus != nullptr) {
            QWidget* f = w.get()->*r.focus;
            f->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), f);
        } else {
            w->cbCh->setFocus();
        }
        TGridBoxToolEx* box = w.get()->*r.table;
        const bool before = box->Visible();
        int key = VK_F1 + 7;
        EXPECT_TRUE(w->KeyDown(key, ssCtrl));
        EXPECT_EQ(key, 0);
        EXPECT_NE(box->Visible(), before) << box->objectName().toStdString();
        box->SetVisible(false);
    }
    // F8 with Shift is none of the window's keys.
    int key = VK_F1 + 7;
    EXPECT_FALSE(w->KeyDown(key, ssShift));
}

TEST_F(SpaForm, TheBarsMenuShowsItsTableAndTheAxesOpenTheirMenus) {
    Make();
    // Item 2 of the bar's menu: the bar's own table.
    w->cscbSrc->PopupBarMenu(10, 10);
    TMenuItem* item = cscb::TBasicPopupMenu::Instance().Menu().Items().Items(2);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Visible());
    EXPECT_FALSE(item->Checked());
    cscb::TBasicPopupMenu::Instance().Menu().ClosePopup();
    item->Click();
    EXPECT_TRUE(w->SrcMarkerPosBox->Visible());
    EXPECT_FALSE(w->FftMarkerPosBox->Visible());

    // A right click left of the spectrum's value axis opens its tool's menu, right of the
    // filter's axis only while the filter is on.
    axisctl::TBasicPopupMenu& axisMenu = axisctl::TBasicPopupMenu::Instance();
    const TChartAxis* left = w->chFft->LeftAxis();
    const TChartAxis* right = w->chFft->RightAxis();
    const int midY = (left->IStartPos() + left->IEndPos()) / 2;
    const auto rightClick = [&](int x) {
        axisMenu.Menu().ClosePopup();
        QTest::mouseClick(w->chFft, Qt::RightButton, {}, QPoint(x, midY));
        return axisMenu.Menu().PoppedUp() ? axisMenu.Target() : nullptr;
    };
    EXPECT_EQ(rightClick(left->PosAxis() - 4), w->actxFft);
    EXPECT_EQ(rightClick(w->chFft->width() - 3), nullptr);
    QTest::mouseClick(w->btFlt, Qt::LeftButton);
    ASSERT_TRUE(w->btFlt->Down());
    w->chFft->repaint();  // the filter's axis laid out
    EXPECT_EQ(rightClick(right->PosAxis() + 4), w->actxFlt);
    axisMenu.Menu().ClosePopup();
}

TEST_F(SpaForm, FilterFilesSaveAndOpenAndAFailureKeepsTheCurve) {
    Make();
    QTest::mouseClick(w->btFlt, Qt::LeftButton);  // the default curve
    Settle();
    const TSpaCurve drawn = w->Curve();
    ASSERT_GE(drawn.Count(), 2u);
    const std::string dir = folder + "filters/";
    std::filesystem::create_directories(dir);

    chosenFile = dir + "a.ini";
    QTest::mouseClick(w->btSaveFlt, Qt::LeftButton);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], folder + "Options/Flt/");  // the default folder at first
    EXPECT_EQ(unit->Settings.SaveFlt, dir);
    IniFile saved(chosenFile);
    EXPECT_EQ(saved.ReadInteger("Flt", "Count", 0), static_cast<int>(drawn.Count()));

    // Another curve in the file is read back, and the run follows it.
    IniFile other(chosenFile);
    other.EraseSection("Flt");
    other.WriteInteger("Flt", "Count", 3);
    const double xs[3] = {0, 1250, 2000}, ys[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        other.WriteFloat("Flt", "x" + std::to_string(i), xs[i]);
        other.WriteFloat("Flt", "y" + std::to_string(i), ys[i]);
    }
    ASSERT_TRUE(other.UpdateFile());
    const int runs = w->Runs();
    QTest::mouseClick(w->btOpenFlt, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(errors.empty());
    // The file's points, then the run's point at the top of the range.
    ASSERT_EQ(w->Curve().Count(), 4u);
    EXPECT_EQ(std::vector<double>(w->Curve().X.begin(), w->Curve().X.begin() + 3),
              (std::vector<double>{0, 1250, 2000}));
    EXPECT_EQ(w->srFlt->Count(), 4);
    EXPECT_EQ(w->Runs(), runs + 1);
    EXPECT_EQ(unit->Settings.OpenFlt, dir);

    // A file that is not there, or a folder instead of a file: the box names it, the curve
    // stays; a save that cannot be written leaves the old file.
    const TSpaCurve kept = w->Curve();
    for (const std::string& bad : {dir + "missing.ini", dir}) {
        errors.clear();
        chosenFile = bad;
        QTest::mouseClick(w->btOpenFlt, Qt::LeftButton);
        ASSERT_EQ(errors.size(), 1u) << bad;
        EXPECT_EQ(errors[0], "Не удалось открыть файл " + bad);
        EXPECT_EQ(w->Curve().X, kept.X);
    }
    errors.clear();
    chosenFile = dir + "no-such-folder/b.ini";
    QTest::mouseClick(w->btSaveFlt, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Не удалось сохранить файл " + chosenFile);
    // Cancelled dialogs do nothing.
    errors.clear();
    chosenFile.clear();
    QTest::mouseClick(w->btOpenFlt, Qt::LeftButton);
    QTest::mouseClick(w->btSaveFlt, Qt::LeftButton);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(w->Curve().X, kept.X);
}

TEST_F(SpaForm, PointFilesSaveAndOpenAndAFailureKeepsThePoints) {
    Make();
    w->pcFft->setCurrentWidget(w->tsSgm);
    Settle();
    TSpaPointRecord p;
    p.X = 0.5;
    p.Time = 0.5;
    p.Y = 1250;
    p.Remark = "тон";
    w->SetPointRecords({p});
    const std::string dir = folder + "points/";
    std::filesystem::create_directories(dir);
    chosenFile = dir + "p.ini";
    int key = 'S';
    ASSERT_TRUE(w->KeyDown(key, 0));  // S on the spectrogram page saves the points
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], folder + "Options/Sgm/");
    EXPECT_EQ(IniFile(chosenFile).ReadInteger("Sgm", "Count", 0), 1);

    w->SetPointRecords({});
    key = 'O';
    ASSERT_TRUE(w->KeyDown(key, 0));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(w->PointRecords().size(), 1u);
    EXPECT_NEAR(w->PointRecords()[0].X, 0.5, 1e-12);
    EXPECT_EQ(w->PointRecords()[0].Remark, "тон");
    EXPECT_FALSE(std::isnan(w->PointRecords()[0].Z)) << "Z from the spectrogram";
    EXPECT_EQ(unit->Settings.OpenSgm, dir);

    // Reading would wipe the points: a file that cannot be read leaves them and says why.
    chosenFile = dir + "missing.ini";
    QTest::mouseClick(w->btOpenSgm, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Не удалось открыть файл " + chosenFile);
    EXPECT_EQ(w->PointRecords().size(), 1u);
    errors.clear();
    chosenFile = dir + "no-such-folder/p.ini";
    QTest::mouseClick(w->btSaveSgm, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Не удалось сохранить файл " + chosenFile);
}

TEST_F(SpaForm, StoredFoldersThatAreGoneFallBackToTheDefaults) {
    Make();
    const std::string kept = folder + "kept/";
    std::filesystem::create_directories(kept);
    IniFile ws;
    ws.WriteString("Spa", "OpenFlt", kept);
    ws.WriteString("Spa", "SaveFlt", folder + "gone/");
    unit->LoadSettings(&ws);
    EXPECT_EQ(unit->Settings.OpenFlt, kept);
    EXPECT_EQ(unit->Settings.SaveFlt, folder + "Options/Flt/");
    EXPECT_EQ(unit->Settings.OpenSgm, folder + "Options/Sgm/");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "Options/Sgm/"));
}

TEST_F(SpaForm, AChannelSwitchedOffGreysItsItem) {
    Make();
    const auto rgb = [](TColor c) { return ToQColor(ColorToRGB(c)); };
    EXPECT_EQ(w->cbCh->ItemColor(7), rgb(tones.Snapshot().Colours[6]));
    tones.Snapshot().ChannelOn[6] = false;
    unit->Notify(ncode::ChannelOnOff);
    EXPECT_EQ(w->cbCh->ItemColor(7), rgb(clGray));
    EXPECT_EQ(w->cbCh->ItemColor(0), rgb(clBlack));
    w->cbCh->setCurrentIndex(7);
    unit->Notify(ncode::ChannelOnOff);
    EXPECT_EQ(w->ChannelFrameColour(), TColor(0x0000FF));
    EXPECT_EQ(w->cbCh->currentIndex(), 7);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Whether the column x of a chart's picture (give or take a pixel) holds a pixel of colour.
bool ColumnHolds(const QImage& img, int x, TColor colour) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int y = 0; y < img.height(); ++y)
            if (x + dx >= 0 && x + dx < img.width() &&
                img.pixelColor(x + dx, y) == ToQColor(colour))
                return true;
    return false;
}

TEST_F(SpaForm, SpaceCtrlSpaceAndZPlayTheSourceTraceWhileThePlayMarkerRuns) {
    LoopMainThread& main = playMain;
    const std::string wav = folder + "play.wav";
    fakeSound = std::make_unique<TFakeWaveOutSystem>(main, wav);
    TFakeWaveOutSystem& sound = *fakeSound;
    playSound = &sound;
    Make();
    const TSpaEngine& e = w->Engine();
    ASSERT_GT(e.SrcY.size(), 4000u);
    ASSERT_NE(w->Player(), nullptr);
    w->seFrec->SetValue(10000);
    const auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 10) {
            sound.Advance(10);
            main.Pump(0);
            timers.Advance(10);
        }
        QApplication::processEvents();
    };

    int key = VK_SPACE;
    ASSERT_TRUE(w->KeyDown(key, 0));
    EXPECT_TRUE(w->btPlay->Down());
    EXPECT_TRUE(w->Player()->Playing());
    EXPECT_FALSE(w->Player()->Looping());
    TWavData heard;
    ASSERT_TRUE(ReadWavFile(wav, heard));
    EXPECT_EQ(heard.Rate, 10000);
    const auto last = static_cast<std::int64_t>(e.SrcY.size()) - 1;
    EXPECT_EQ(heard.Samples, WaveSamples(e.SrcY, {0, last}, WaveScale(e.SrcY)));

    // 100 ms at 10 kHz: the marker stands on sample 999, then on 1999, and so does its line.
    // The marker's value follows its pixel: within a pixel's width of the sample's X.
    TChartAxis& axis = *w->chSrc->BottomAxis();
    const double pixel = std::abs(axis.CalcPosPoint(1) - axis.CalcPosPoint(0));
    run(100);
    ASSERT_TRUE(w->mrtxSrcPlay->Visible());
    EXPECT_FALSE(w->mrtxSrcPlay->Enabled);
    EXPECT_EQ(w->Player()->HeardIndex(), 999);
    EXPECT_NEAR(w->mrtxSrcPlay->Value(), e.SrcX[999], 1.5 * pixel);
    const int first = w->chSrc->BottomAxis()->CalcXPosValue(e.SrcX[999]);
    EXPECT_TRUE(ColumnHolds(Grab(w->chSrc), first, clGreen));
    run(100);
    EXPECT_EQ(w->Player()->HeardIndex(), 1999);
    EXPECT_NEAR(w->mrtxSrcPlay->Value(), e.SrcX[1999], 1.5 * pixel);
    const int second = w->chSrc->BottomAxis()->CalcXPosValue(e.SrcX[1999]);
    ASSERT_GT(second, first + 2);
    const QImage moved = Grab(w->chSrc);
    EXPECT_TRUE(ColumnHolds(moved, second, clGreen));
    EXPECT_FALSE(ColumnHolds(moved, first, clGreen));
    SaveShot(*w, "spectrum-window-playing.png");

    // Space again pauses where the sound was; the markers may be moved then. Z forgets it.
    key = VK_SPACE;
    ASSERT_TRUE(w->KeyDown(key, 0));
    EXPECT_FALSE(w->btPlay->Down());
    EXPECT_EQ(w->Player()->ResumeIndex(), 2000);
    EXPECT_TRUE(w->mrtxSrcPlay->Visible());
    EXPECT_TRUE(w->mrtxSrcPlay->Enabled);
    // The mouse over the play marker, then over a measuring marker: each its own hint.
    const auto hintAt = [&](const TMarkerToolEx* m) {
        QTest::mouseMove(w->chSrc, QPoint(axis.CalcXPosValue(m->Value()), w->chSrc->height() / 2));
        QTest::qWait(20);  // on a real X server the move arrives through the event queue
        return w->chSrc->toolTip().toStdString();
    };
    EXPECT_EQ(hintAt(w->mrtxSrcPlay),
              "Для выбора позиции начала воспроизведения перемещайте маркер влево-вправо");
    EXPECT_EQ(w->mrtxSgmPlay->Hint, w->mrtxSrcPlay->Hint);
    EXPECT_EQ(hintAt(w->mrtxSrc2),
              "Для детального просмотра параметров сигнала перемещайте маркер влево-вправо. "
              "Установить первоначальные позиции маркеров (Shift+Ctrl+M)");
    key = 'Z';
    ASSERT_TRUE(w->KeyDown(key, 0));
    EXPECT_EQ(w->Player()->ResumeIndex(), 0);
    EXPECT_FALSE(w->mrtxSrcPlay->Visible());

    // Ctrl+Space plays in a loop; a new run stops it and drops the place.
    key = VK_SPACE;
    ASSERT_TRUE(w->KeyDown(key, ssCtrl));
    EXPECT_TRUE(w->Player()->Looping());
    EXPECT_TRUE(w->btPlay->Down());
    w->ClearResult();
    w->Calculate();
    EXPECT_FALSE(w->Player()->Playing());
    EXPECT_FALSE(w->btPlay->Down());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SpaForm, WithoutASoundDeviceThePlayButtonComesBackUpAndTheBoxSaysWhy) {
    fakeSound = std::make_unique<TFakeWaveOutSystem>(playMain, folder + "none.wav");
    fakeSound->NoDevice = true;
    playSound = fakeSound.get();
    Make();
    int key = VK_SPACE;
    ASSERT_TRUE(w->KeyDown(key, 0));
    EXPECT_FALSE(w->btPlay->Down());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(kSpaNoSoundDevice, 0), 0u) << errors[0];
}

}  // namespace
}  // namespace vx
