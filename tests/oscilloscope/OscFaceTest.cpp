// The analyses' face over a real oscilloscope window, offscreen: what goes in through the
// face shows on the window, and what the window holds reads back through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

#include "OscWindowBase.h"
#include "app/Broadcast.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/tools/RulerVtToolEx.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "toolkit/Color.h"

namespace vx {
namespace {

// Tests drive one side, the face or the window with its unit, and read the result from the other.
// SetUp builds the window, borrows the face from the unit and logs the broadcast codes in codes_.
// LoadSignal puts a two-second recorder signal in place for the tests that need data, and Paint
// redraws at once. face_ is not owned here: it is valid only while win_ exists.
class OscFace : public test::OscWindowBase {
protected:
    void SetUp() override {
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t c) { codes_.push_back(c); };
        // An empty handler drops the error texts, so nothing in these tests checks them.
        env.ErrorBox = [](const std::string&, const std::string&) {};
        MakeWindow(env, 1000, 460);
        // The face is asked for after MakeWindow, because the unit returns null when no window
        // exists.
        face_ = unit_->Face();
        ASSERT_NE(face_, nullptr);
    }
    // Two seconds of a recorded signal on channel 1, 1 ms apart.
    void LoadSignal() {
        // The last index is 2000, so at 0.001 s apart the samples end exactly at 2 s, the end of
        // the range set below.
        std::vector<double> y(2001);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::sin(static_cast<double>(i) * 0.01);
        Probe(*win_).srCh[0]->SetValues(0, 0.001, std::move(y));
        unit_->State.CurSignalMode = TSignalMode::Recorder;
        Probe(*win_).cscbMain->Model().SetDataRange(false, 0, 2, 0.01, 2);
        Probe(*win_).cscbMain->Model().SetView(0, 2);
        Paint();
    }
    void Paint() {
        // repaint draws before it returns, and processEvents then delivers what the drawing
        // posted, so the checks after Paint see a settled window.
        Probe(*win_).chMain->Invalidate();
        Probe(*win_).chMain->repaint();
        QApplication::processEvents();
    }
    // Finds the code anywhere in the log; neither its order nor how often it came is checked.
    bool Seen(std::uint8_t code) const {
        return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
    }

    TOscFace* face_ = nullptr;
    std::vector<std::uint8_t> codes_;
};

TEST_F(OscFace, TheUnitHandsItOutWhileTheWindowExists) {
    // Addresses are compared, not contents: the face must refer to the unit's own headers, so that
    // later changes to them show through it.
    EXPECT_EQ(&face_->CurAdcPrm(), &unit_->State.AdcPrmFrame.Header);
    EXPECT_EQ(&face_->BuiltAdcPrm(), &unit_->State.AdcPrmBuilt);
    unit_->State.FileOrigin = kOriginForeign;
    unit_->State.DataFileName = "/tmp/a.vx4";
    EXPECT_EQ(face_->SignalOrigin(), kOriginForeign);
    EXPECT_EQ(face_->DataFilePath(), "/tmp/a.vx4");
    EXPECT_EQ(face_->SignalMode(), TSignalMode::None);
    // From here face_ dangles, so only the unit may be asked.
    win_.reset();
    EXPECT_EQ(unit_->Face(), nullptr) << "no face outlives its window";
}

TEST_F(OscFace, MarkersSelectionAndViewReadBack) {
    unit_->Options.MrDblClickWin = true;
    LoadSignal();
    EXPECT_EQ(face_->SignalMode(), TSignalMode::Recorder);
    // This view shows neither 1.0 nor 1.5, so the axis checks below pass only if setting the
    // markers moves it. The markers lie 0.5 s apart, and 0.05 s, a tenth of that, is left on
    // either side: 0.95 to 1.55.
    Probe(*win_).cscbMain->Model().SetView(0, 0.2);
    face_->SetMarkersAndShow(1, 2, 1.0, 1.5, 1);
    Paint();
    EXPECT_DOUBLE_EQ(face_->MarkerTime(1), 1.0);
    EXPECT_DOUBLE_EQ(face_->MarkerTime(2), 1.5);
    EXPECT_DOUBLE_EQ(Probe(*win_).mrtxM1->Value(), 1.0);
    EXPECT_DOUBLE_EQ(face_->MarkerTime(3), 0) << "only markers 1 and 2";
    EXPECT_EQ(face_->MarkerHint(1), Probe(*win_).mrtxM1->Hint);

    const TOscView v = face_->View();
    EXPECT_TRUE(v.Recorded);
    EXPECT_DOUBLE_EQ(v.DataMin, 0);
    EXPECT_DOUBLE_EQ(v.DataMax, 2);
    EXPECT_NEAR(v.AxisMin, 0.95, 1e-9) << "the view brought onto the markers";
    EXPECT_NEAR(v.AxisMax, 1.55, 1e-9);
    EXPECT_EQ(v.AxisDimension, Probe(*win_).cscbMain->Model().AxisDimension());

    EXPECT_FALSE(face_->Selection().Active);
    Probe(*win_).stxMain->SetSelection(true, 0.4, 0.9);
    const TOscSelection s = face_->Selection();
    EXPECT_TRUE(s.Active);
    EXPECT_DOUBLE_EQ(s.Start, 0.4);
    EXPECT_DOUBLE_EQ(s.End, 0.9);
    Shot("osc_face_markers");
}

TEST_F(OscFace, DebugPointsAndTheDrawLockGoThrough) {
    LoadSignal();
    // The fourth argument, 3 here and 4 in the next call, is what ClearDbgPoints selects by:
    // clearing 3 must leave the other point.
    face_->AddDbgPoint(0, "пик", 1, 3, 0, clRed, 1.0, 0.5);
    face_->AddDbgPoint(0, "", 1, 4, 0, clBlue, -1.0, 1.5);
    ASSERT_EQ(win_->DbgPoints().Points().size(), 2u);
    face_->ClearDbgPoints(3);
    EXPECT_EQ(win_->DbgPoints().Points().size(), 1u);

    // Each client holds its own bit: 1 and 2 together make 3, and releasing 1 leaves 2. A single
    // on/off flag would lose the second client's lock.
    face_->SetDrawLock(1, true);
    face_->SetDrawLock(2, true);
    face_->SetDrawLock(1, false);
    EXPECT_EQ(face_->DrawLock(), 2u);
    EXPECT_EQ(unit_->State.LiveCalcClients, 2u);
}

TEST_F(OscFace, ModeSwitchAndNewActOnTheWindow) {
    face_->ChangeMetMode(TSignalMode::Recorder);
    EXPECT_EQ(unit_->State.ModeMet, TSignalMode::Recorder);
    EXPECT_TRUE(Probe(*win_).btRec->isChecked());
    EXPECT_FALSE(Probe(*win_).btOsc->isChecked());
    face_->ChangeMetMode(TSignalMode::Frames);
    EXPECT_TRUE(Probe(*win_).btFrame->isChecked());

    LoadSignal();
    // Loading may have logged codes of its own; emptying the log leaves only those NewSignal
    // sends.
    codes_.clear();
    face_->NewSignal();
    EXPECT_EQ(face_->SignalMode(), TSignalMode::None);
    EXPECT_TRUE(Seen(ncode::SignalChanged));
    EXPECT_TRUE(Seen(ncode::DataCleared)) << "the windows hear that the signal went";
}

TEST_F(OscFace, TheRulerAndItsTableReadBack) {
    TRulerVtToolEx& ruler = *win_->Ruler().rvtxMain;
    ruler.AutotuneValues = {100, 200};
    ruler.AutotunePositions = {0.25, 0.5};
    // The expected times come from the ruler's own PosToSig, so the test does not depend on which
    // range the chart shows.
    ruler.SetPositions(0.125, 0.75);
    const TOscRulerState r = face_->Ruler();
    // The band's ends in signal time: where the scale reads its two ends.
    EXPECT_DOUBLE_EQ(r.StartTime, ruler.PosToSig(0.125));
    EXPECT_DOUBLE_EQ(r.EndTime, ruler.PosToSig(0.75));
    EXPECT_LT(r.StartTime, r.EndTime);
    EXPECT_EQ(r.Visible, ruler.Visible());
    EXPECT_EQ(r.AutotuneValues, ruler.AutotuneValues);
    EXPECT_EQ(r.AutotunePositions, ruler.AutotunePositions);
    EXPECT_DOUBLE_EQ(r.Minimum, ruler.Minimum());
    EXPECT_DOUBLE_EQ(r.Maximum, ruler.Maximum());
    EXPECT_DOUBLE_EQ(face_->RulerValueAt(r.StartTime), ruler.SigToValue(r.StartTime));
    // The valves per cylinder the comparison's ruler autotune reads.
    for (const int valves : {2, 4}) {
        // Two different counts are tried, so a fixed answer from the face would fail.
        win_->Ruler().RulerValveCount = valves;
        EXPECT_EQ(face_->RulerValveCount(), valves);
    }
}

}  // namespace
}  // namespace vx
