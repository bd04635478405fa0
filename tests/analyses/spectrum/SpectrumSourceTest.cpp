// The spectrum window's source trace and toolbar offscreen: a stretch of the source chart
// selected through its bar (menu and a held drag) is what plays, and the digits are left to
// the playback rate while it has the focus instead of holding spectra.
#include <QApplication>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "analyses/spectrum/SpaPlayback.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/BarMouse.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "tests/analyses/spectrum/SpectrumWindowFixture.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// The index of the source sample nearest to x.
std::int64_t Nearest(const std::vector<double>& xs, double x) {
    std::int64_t best = 0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (std::abs(xs[i] - x) < std::abs(xs[static_cast<std::size_t>(best)] - x))
            best = static_cast<std::int64_t>(i);
    return best;
}

class SpaSource : public SpaForm {
protected:
    std::string wav;
    void MakePlaying() {
        wav = folder + "selection.wav";
        fakeSound = std::make_unique<TFakeWaveOutSystem>(playMain, wav);
        playSound = fakeSound.get();
        Make();
    }
    // Plays and gives what the device was handed.
    std::vector<std::int16_t> Play() {
        std::filesystem::remove(wav);
        int key = VK_SPACE;
        EXPECT_TRUE(w->KeyDown(key, 0));
        EXPECT_TRUE(w->btPlay->Down());
        TWavData heard;
        EXPECT_TRUE(ReadWavFile(wav, heard));
        key = 'Z';
        EXPECT_TRUE(w->KeyDown(key, 0));
        return heard.Samples;
    }
};

TEST_F(SpaSource, AStretchSelectedOnTheSourceChartIsWhatPlays) {
    MakePlaying();
    ASSERT_FALSE(HasFatalFailure());
    const TSpaEngine& e = w->Engine();
    ASSERT_GT(e.SrcX.size(), 10000u);
    const double scale = WaveScale(e.SrcY);
    const auto whole = static_cast<std::int64_t>(e.SrcY.size()) - 1;
    EXPECT_EQ(Play(), WaveSamples(e.SrcY, {0, whole}, scale)) << "no selection: the whole trace";

    // "Выделить экран" of the bar's menu over a zoomed view.
    TScrollBarModel& bar = w->cscbSrc->Model();
    bar.SetView(e.SrcX[2000], e.SrcX[6000]);
    w->cscbSrc->PopupBarMenu(10, 10);
    TMenuItem& root = cscb::TBasicPopupMenu::Instance().Menu().Items();
    cscb::TBasicPopupMenu::Instance().Menu().ClosePopup();
    ASSERT_TRUE(root.Items(4)->Enabled()) << "Выделить все";
    ASSERT_TRUE(root.Items(5)->Enabled()) << "Выделить экран";
    root.Items(5)->Click();
    ASSERT_TRUE(w->stxSrc->Selected());
    const std::int64_t a = Nearest(e.SrcX, bar.ViewMin), b = Nearest(e.SrcX, bar.ViewMax);
    ASSERT_GT(b - a, 3000);
    EXPECT_EQ(Play(), WaveSamples(e.SrcY, {a, b}, scale));

    SaveShot(*w, "spectrum-source-selection.png");
    EXPECT_TRUE(errors.empty());
}

// On the source chart as on every bar's chart: a press held still first and then dragged
// selects the dragged stretch, which then plays; a drag at once zooms to it, or selects
// with the free zoom switched off.
TEST_F(SpaSource, AHeldPressAndDragSelectsWhatPlaysADragAtOnceZooms) {
    MakePlaying();
    ASSERT_FALSE(HasFatalFailure());
    // The hold time counts on the test's clock.
    w->chSrc->SetTimers(&timers);
    const TSpaEngine& e = w->Engine();
    ASSERT_GT(e.SrcX.size(), 10000u);
    const double scale = WaveScale(e.SrcY);
    TScrollBarModel& bar = w->cscbSrc->Model();
    const TChartAxis& axis = *w->chSrc->BottomAxis();
    const auto at = [&](int x, int y) {
        QCursor::setPos(w->chSrc->mapToGlobal(QPoint(x, y)));  // where the hold ticks look
        return QPoint(x, y);
    };
    const struct {
        const char* Name;
        bool FreeZoom;
        int HoldMs;
        bool Selects;  // else it zooms
    } cases[] = {
        {"held still, then dragged", true, ChartHoldTimeSel, true},
        {"dragged at once", true, 100, false},
        {"free zoom off, dragged at once", false, 0, true},
    };
    struct Restore {
        bool FreeZoom = ChartFreeZoomX;
        ~Restore() { ChartFreeZoomX = FreeZoom; }
    } restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ChartFreeZoomX = c.FreeZoom;
        w->stxSrc->SetSelected(false);
        bar.SetView(e.SrcX[2000], e.SrcX[8000]);
        w->chSrc->repaint();
        const double viewMin = bar.ViewMin, viewMax = bar.ViewMax;
        const TRect plot = w->chSrc->ChartRect();
        const int y = (plot.Top + plot.Bottom) / 2;
        const int x0 = plot.Left + plot.Width() * 2 / 5, x1 = plot.Left + plot.Width() * 3 / 5;
        // Off the measuring markers, which would take the press themselves.
        for (const TMarkerToolEx* m : {w->mrtxSrc1, w->mrtxSrc2})
            ASSERT_GT(std::abs(axis.CalcXPosValue(m->Value()) - x0), 10);
        const double v0 = axis.CalcPosPoint(x0), v1 = axis.CalcPosPoint(x1);
        const double pixel = std::abs(axis.CalcPosPoint(1) - axis.CalcPosPoint(0));

        QTest::mousePress(w->chSrc, Qt::LeftButton, {}, at(x0, y));
        timers.Advance(c.HoldMs);
        for (int x = x0 + 4; x < x1; x += 4) QTest::mouseMove(w->chSrc, at(x, y));
        QTest::mouseMove(w->chSrc, at(x1, y));
        QTest::mouseRelease(w->chSrc, Qt::LeftButton, {}, at(x1, y));

        const auto whole = static_cast<std::int64_t>(e.SrcY.size()) - 1;
        if (!c.Selects) {
            EXPECT_FALSE(w->stxSrc->Selected());
            EXPECT_NEAR(bar.ViewMin, v0, 2 * pixel);
            EXPECT_NEAR(bar.ViewMax, v1, 2 * pixel);
            EXPECT_EQ(Play(), WaveSamples(e.SrcY, {0, whole}, scale));
            continue;
        }
        ASSERT_TRUE(w->stxSrc->Selected());
        EXPECT_EQ(bar.ViewMin, viewMin) << "no zoom";
        EXPECT_EQ(bar.ViewMax, viewMax);
        EXPECT_NEAR(w->stxSrc->SelMin(), v0, 2 * pixel);
        EXPECT_NEAR(w->stxSrc->SelMax(), v1, 2 * pixel);
        const std::int64_t a = Nearest(e.SrcX, w->stxSrc->SelMin());
        const std::int64_t b = Nearest(e.SrcX, w->stxSrc->SelMax());
        ASSERT_GT(b - a, 1000);
        EXPECT_EQ(Play(), WaveSamples(e.SrcY, {a, b}, scale));
    }
    SaveShot(*w, "spectrum-source-drag-selection.png");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SpaSource, DigitsGoIntoTheRateBoxWhileItHasTheFocus) {
    Make();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const struct {
        QWidget* Focus;
        bool Taken;  // the window's key: a held spectrum
    } cases[] = {{w->seFrec, false}, {w->cscbSrc, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Focus->objectName().toStdString());
        c.Focus->setFocus();
        ASSERT_TRUE(c.Focus->hasFocus());
        for (int i = 0; i < 3; ++i) {
            int key = '1' + i;
            EXPECT_EQ(w->KeyDown(key, 0), c.Taken);
            EXPECT_EQ(key, c.Taken ? 0 : '1' + i);
            EXPECT_EQ(w->btFft[i]->Down(), c.Taken);
            if (w->btFft[i]->Down()) w->btFft[i]->Click();  // up again
        }
    }
    // With Alt a key is the main menu's (Alt+F "Анализ", Alt+S the quick save).
    for (const int k : {'F', 'S', 'A', '1'}) {
        int key = k;
        EXPECT_FALSE(w->KeyDown(key, ssAlt)) << char(k);
        EXPECT_EQ(key, k);
    }
    EXPECT_FALSE(w->btFlt->Down());
}

}  // namespace
}  // namespace vx
