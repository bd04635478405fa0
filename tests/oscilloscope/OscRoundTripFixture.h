// The oscilloscope window on the simulated unit over the loopback, with its file dialogs
// answered by the test: channels set up, Run and Stop with the mouse, the view and the
// ruler placed, Save and Open; and what the window shows, read from its widgets, to
// compare before a save and after an open.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <filesystem>

#include "app/BackgroundWork.h"
#include "charts/tools/RulerVtToolEx.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/ZeroOffset.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/oscilloscope/OscSaveFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/QtMainThread.h"

namespace vx::test {

inline constexpr int kWaitMs = 60000;  // generous: a slow machine under the sanitizers
// Zero-based indexes into the window's channel arrays; the captions add one, so index 0 is shown
// as channel 1.
inline constexpr std::array<int, 3> kChannels = {0, 1, 2};
inline constexpr int kSensorChannel = 1;
// Run waits for 2 * 2000 = 4000 samples in a recording, which is two seconds of signal at this
// rate.
inline constexpr double kRecorderRate = 2000;

// What has to come back after a save and an open.
struct TShown {
    TSignalMode Mode = TSignalMode::None;
    std::uint32_t Samples = 0;
    double Rate = 0;
    std::vector<std::uint8_t> Bytes;  // the sample bytes of the source
    // Byte offsets in the source file: SourceBytes takes the last one as the length of all frames
    // together.
    std::vector<std::uint64_t> FrameEnds;
    int FrameCurrent = 0, FrameCount = 0;
    double DataMin = 0, DataMax = 0, ViewMin = 0, ViewMax = 0, BottomMin = 0, BottomMax = 0;
    std::array<std::pair<double, double>, kOscChannels> Axes{};
    std::array<bool, kAnalogChannels> On{};
    std::array<std::string, kAnalogChannels> Captions, Sensors;
    std::array<double, kAnalogChannels> Ranges{};
    bool RulerVisible = false;
    double RulerStart = 0, RulerEnd = 0;
    // The y values of the plotted line, one inner vector for each entry of kChannels and in that
    // order.
    std::vector<std::vector<double>> Series;
};

// Reads the raw samples from where the current mode holds them: memory for Osc, the signal file
// for the other modes. A failure gives an empty vector, and ExpectSameShown relies on that to tell
// a failed read from a good one.
inline std::vector<std::uint8_t> SourceBytes(const TOscState& st) {
    const THeldSignal& f = st.AdcPrmFrame;
    const TAdcPrm& h = f.Header;
    // Frames may differ in length, so their total is the end of the last one, or 0 with no frame
    // yet. Otherwise it is packets times packet size, widened to 64 bits first: 3,000,000 packets
    // of 2048 bytes make 6,144,000,000, which 32 bits cannot hold.
    const std::uint64_t n =
        st.CurSignalMode == TSignalMode::Frames
            ? (st.FrameEnds.empty() ? 0 : st.FrameEnds.back())
            : std::uint64_t{static_cast<std::uint32_t>(h.Packets)} * h.PacketBytes;
    std::vector<std::uint8_t> out(n);
    if (st.CurSignalMode == TSignalMode::Osc) {
        // Checked before the copy, since copying n bytes out of a smaller block would read past
        // its end.
        if (f.Place.Memory == nullptr || f.Place.MemorySize < n) return {};
        std::copy(f.Place.Memory, f.Place.Memory + n, out.begin());
        return out;
    }
    std::uint64_t done = 0;
    // One pread may return fewer bytes than asked, so the loop goes on from the bytes already
    // read. pread takes its own offset and leaves the position of the shared descriptor alone.
    while (done < n) {
        const ssize_t r = ::pread(f.Place.File, out.data() + done, n - done,
                                  static_cast<off_t>(f.Place.FileOffset + done));
        // Zero is the end of the file and a negative value an error; both give up the whole
        // result, so a short file cannot pass as samples followed by zeros.
        if (r <= 0) return {};
        done += static_cast<std::uint64_t>(r);
    }
    return out;
}

// The tolerance is relative above 1 and absolute below it: a = 2000 allows 2e-6, a = 0.3 allows
// 1e-9. It scales with the first argument, so pass the value from before the save there.
inline void ExpectSame(double a, double b, const char* what) {
    EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(a))) << what;
}

// A test sets the channels, runs one mode, places the view and the ruler and takes a Shown()
// snapshot; after the save and the open it takes a second one and gives both to ExpectSameShown.
// The dialog hooks read saveAs_ and openPath_ at the moment they are called, so these must be set
// before the click that opens a dialog.
class DataFileRoundTrip : public OscLoopbackWindow {
protected:
    void SetUp() override {
        OscLoopbackWindow::SetUp();
        Connect(MakeUnit(1));
        // A failed ASSERT inside Connect leaves only that function, so the setup has to stop here
        // by itself.
        if (HasFatalFailure()) return;
        UseDefaultCalibration();
        // Messages are collected as two strings joined by "|" in place of a box on the screen. The
        // window, the file menu and the open command all share this list.
        const auto errorBox = [this](const std::string& c, const std::string& t) {
            boxes_.push_back(c + "|" + t);
        };
        TOscWindowEnv env;
        env.ErrorBox = errorBox;
        MakeLinkedWindow(std::move(env), 1000, 560, false);
        TOscFileMenuHooks& m = win_->FileMenu().Hooks;
        m.ErrorBox = errorBox;
        m.ProgramFolder = [this] { return config_.ProgramFolder; };
        // The save dialog answers with a name without extension: the filter adds it.
        m.RunSaveDialog = [this](TSaveDialogState& d) {
            d.FileName = saveAs_;
            // With saveAs_ empty the dialog counts as not accepted.
            return !saveAs_.empty();
        };
        TFileOpenHooks& o = win_->FileOpen().Hooks;
        o.ErrorBox = errorBox;
        o.ChooseFile = [this](const QString&) { return openPath_; };
        // Counts each report whatever its flag says; Open compares the count and looks at the
        // reader for the outcome.
        win_->FileOpen().OnOpened = [this](bool) { ++opened_; };
        TFileReaderHooks& r = win_->FileReader().Hooks;
        // Reading and replacing the catalogue go to the same member, so a later open sees what an
        // earlier one stored.
        r.Catalogue = [this]() -> const TCategorys* { return &catalogue_; };
        r.SetCatalogue = [this](const TCategorys& c) { catalogue_ = c; };
        ShowWindow();
    }
    void TearDown() override {
        // Work still running may use the window and these hooks, so it ends first; then the calls
        // it queued for the main thread are delivered, and only after that does the base class
        // tear down.
        WaitForBackgroundWork();
        QApplication::processEvents();
        OscLoopbackWindow::TearDown();
    }

    TOscState& St() { return unit_->State; }
    // A button pressed with the mouse once it can be (the file buttons follow the end of a
    // registration or a save).
    static void Click(QToolButton* b) {
        // A failed wait ends only this helper, so the calling test goes on unless it checks for
        // itself.
        ASSERT_TRUE(QTest::qWaitFor([b] { return b->isVisible() && b->isEnabled(); }, kWaitMs))
            << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    static bool WaitFor(const std::function<bool()>& done) {
        // The event loop runs during the wait, so timers and queued calls the condition depends on
        // are served; false means the time ran out.
        return QTest::qWaitFor(done, kWaitMs);
    }
    // A paint in between: recorder stretches are unpacked while the chart paints.
    void Settle() {
        // repaint() draws at once, where update() would only schedule it; the events that the
        // drawing posts are then handled in the next call.
        Probe(*win_).chMain->repaint();
        QApplication::processEvents();
    }

    // Channels 1 to 3 on with their own ranges and captions, a sensor on channel 2, and a
    // view of its own on its axis.
    void SetUpChannels() {
        TOscControls& c = win_->Controls;
        const std::array<double, 3> ranges = {50, 30, 100};
        for (std::size_t i = 0; i < kChannels.size(); ++i) {
            TOscChannelControls& ch = c.Ch[static_cast<std::size_t>(kChannels[i])];
            ch.On = true;
            ch.Range = ranges[i];
            // Index 0 gives "Канал 1 опыт"; the Cyrillic letters also put the text encoding of the
            // file to the test.
            ch.Caption = "Канал " + std::to_string(kChannels[i] + 1) + " опыт";
        }
        sensor_.ID = "0123456789ABCDEF0123456789ABCDEF";
        sensor_.Name = "Датчик давления";
        sensor_.Unit = "бар";
        sensor_.Conversion = 1;
        sensor_.MinIn = -5;
        sensor_.MaxIn = 5;
        sensor_.MinOut = 0;
        sensor_.MaxOut = 60;
        c.Ch[kSensorChannel].Sensor = sensor_;
        // The values were written straight into Controls, so the widgets are brought in line first
        // and the change is then put into effect.
        win_->ControlsToWidgets();
        win_->ChangeControlPrm();
    }

    // Leaves a finished registration in the given mode. Osc takes a single run that ends by
    // itself; the other two modes are started, left until enough data is there, and stopped with a
    // second click on the same button.
    void Run(TSignalMode mode) {
        QToolButton* button = mode == TSignalMode::Osc      ? Probe(*win_).btOsc
                              : mode == TSignalMode::Frames ? Probe(*win_).btFrame
                                                            : Probe(*win_).btRec;
        Click(button);
        if (mode == TSignalMode::Osc) {
            Click(Probe(*win_).btRunSingle);
            ASSERT_TRUE(WaitFor([&] {
                return !St().RegRunning && !Probe(*win_).btRunSingle->isChecked() &&
                       St().CurSignalMode == TSignalMode::Osc;
            }));
            return;
        }
        if (mode == TSignalMode::Recorder) {
            // A modest rate: two seconds of signal.
            Probe(*win_).knFrec->SetSeriesValue(kRecorderRate);
            // The wait for samples below counts on this rate, so a knob that did not pass it on
            // ends the run here.
            ASSERT_EQ(win_->Controls.Frec, kRecorderRate);
        }
        Click(Probe(*win_).btRun);
        if (mode == TSignalMode::Frames)
            ASSERT_TRUE(WaitFor([&] { return St().FrameEnds.size() >= 3; }));
        else
            ASSERT_TRUE(
                WaitFor([&] { return St().AdcPrmFrame.Header.Samples >= 2 * kRecorderRate; }));
        if (mode == TSignalMode::Recorder) {
            // The record goes on at the rate it started with: the knob takes no turn.
            TKnob* knob = Probe(*win_).knFrec;
            EXPECT_FALSE(knob->isEnabled());
            QTest::keyClick(knob, Qt::Key_Up);
            EXPECT_EQ(win_->Controls.Frec, kRecorderRate);
            EXPECT_EQ(knob->SeriesValue(), kRecorderRate);
        }
        // Run ignores the mouse for a moment after a start.
        QTest::qWait(kEnableRunBtMs * 3);
        Click(Probe(*win_).btRun);
        // Stopped means more than the running flag: frames still being written would leave the
        // file incomplete for SourceBytes.
        ASSERT_TRUE(WaitFor([&] {
            return !St().RegRunning && win_->Control().FramesWriting() == 0 &&
                   !Probe(*win_).btRun->isChecked();
        }));
        EXPECT_EQ(St().CurSignalMode, mode);
        EXPECT_TRUE(Probe(*win_).knFrec->isEnabled());
    }

    // The view onto the middle of the record and the ruler over part of it.
    void SetViewAndRuler() {
        TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
        ASSERT_TRUE(bar.DataMode);
        const double len = bar.DataMax - bar.DataMin;
        // Half the record, from 20 to 70 percent: data from 0 to 10 would give a view from 2 to 7.
        bar.SetView(bar.DataMin + 0.2 * len, bar.DataMin + 0.7 * len);
        // The model was changed from code, so the window's handler is called by hand to carry the
        // new view on.
        win_->cscbMainSetAxisMinMaxEvent();
        Settle();
        Click(win_->Ruler().btRulerVt);
        TRulerVtToolEx& ruler = *win_->Ruler().rvtxMain;
        ASSERT_TRUE(ruler.Visible());
        // Fractions of the whole signal, not of the view; both lie inside the view of 0.2 to 0.7,
        // at 0.2 and 0.7 of its length.
        ruler.SetPositions(0.3, 0.55);
        // Differs from the sensor's 0 to 60, so an axis merely derived from the sensor after an
        // open would be noticed.
        Probe(*win_).actxCh[kSensorChannel]->SetMinMax(-7, 42);
        Settle();
    }

    TShown Shown() {
        // Brings the series and axes up to date before they are read; the snapshot holds copies
        // and so outlives a later open.
        Settle();
        TShown s;
        const TOscState& st = St();
        s.Mode = st.CurSignalMode;
        s.Samples = st.AdcPrmFrame.Header.Samples;
        s.Rate = st.AdcPrmFrame.Header.Rate;
        s.Bytes = SourceBytes(st);
        s.FrameEnds = st.FrameEnds;
        s.FrameCurrent = Probe(*win_).cscbMain->FrameCurrent();
        s.FrameCount = Probe(*win_).cscbMain->FrameCount();
        const TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
        s.DataMin = bar.DataMin;
        s.DataMax = bar.DataMax;
        s.ViewMin = bar.ViewMin;
        s.ViewMax = bar.ViewMax;
        s.BottomMin = Probe(*win_).chMain->BottomAxis()->Minimum();
        s.BottomMax = Probe(*win_).chMain->BottomAxis()->Maximum();
        for (int i = 0; i < kOscChannels; ++i)
            s.Axes[static_cast<std::size_t>(i)] = {
                Probe(*win_).actxCh[static_cast<std::size_t>(i)]->Minimum(),
                Probe(*win_).actxCh[static_cast<std::size_t>(i)]->Maximum()};
        for (std::size_t i = 0; i < kAnalogChannels; ++i) {
            const TOscChannelControls& ch = win_->Controls.Ch[i];
            s.On[i] = ch.On;
            s.Captions[i] = ch.Caption;
            s.Sensors[i] = ch.Sensor.ID + "/" + ch.Sensor.Name;
            s.Ranges[i] = ch.Range;
        }
        const TRulerVtToolEx& ruler = *win_->Ruler().rvtxMain;
        s.RulerVisible = ruler.Visible();
        s.RulerStart = ruler.StartPosition();
        s.RulerEnd = ruler.EndPosition();
        for (int c : kChannels) {
            const TFastLineSeries* sr = Probe(*win_).srCh[static_cast<std::size_t>(c)];
            std::vector<double> v;
            for (int i = 0; i < sr->Count(); ++i) v.push_back(sr->YValues[i]);
            s.Series.push_back(std::move(v));
        }
        return s;
    }

    // Pass the snapshot from before the save as a. Modes, counts, texts and samples must match
    // exactly, while places on axes, view and ruler may differ by rounding.
    static void ExpectSameShown(const TShown& a, const TShown& b) {
        EXPECT_EQ(a.Mode, b.Mode);
        EXPECT_EQ(a.Samples, b.Samples);
        EXPECT_EQ(a.Rate, b.Rate);
        // Two failed reads would both be empty and compare as equal, so the first must hold
        // something.
        EXPECT_FALSE(a.Bytes.empty());
        // Compared as a bool so that a failure reports the two sizes and not the contents.
        EXPECT_TRUE(a.Bytes == b.Bytes)
            << "sample bytes " << a.Bytes.size() << " / " << b.Bytes.size();
        EXPECT_EQ(a.FrameEnds, b.FrameEnds);
        EXPECT_EQ(a.FrameCurrent, b.FrameCurrent);
        EXPECT_EQ(a.FrameCount, b.FrameCount);
        ExpectSame(a.DataMin, b.DataMin, "data start");
        ExpectSame(a.DataMax, b.DataMax, "data end");
        ExpectSame(a.ViewMin, b.ViewMin, "view start");
        ExpectSame(a.ViewMax, b.ViewMax, "view end");
        ExpectSame(a.BottomMin, b.BottomMin, "bottom axis minimum");
        ExpectSame(a.BottomMax, b.BottomMax, "bottom axis maximum");
        for (std::size_t i = 0; i < a.Axes.size(); ++i) {
            SCOPED_TRACE("axis " + std::to_string(i));
            ExpectSame(a.Axes[i].first, b.Axes[i].first, "minimum");
            ExpectSame(a.Axes[i].second, b.Axes[i].second, "maximum");
        }
        EXPECT_EQ(a.On, b.On);
        EXPECT_EQ(a.Captions, b.Captions);
        EXPECT_EQ(a.Sensors, b.Sensors);
        EXPECT_EQ(a.Ranges, b.Ranges);
        EXPECT_EQ(a.RulerVisible, b.RulerVisible);
        ExpectSame(a.RulerStart, b.RulerStart, "ruler start");
        ExpectSame(a.RulerEnd, b.RulerEnd, "ruler end");
        EXPECT_EQ(a.Series, b.Series);
    }

    // File/Open through the open dialog; true when the file was shown.
    bool Open(const std::string& path) {
        openPath_ = path;
        // Taken before the click, since the report may come while the click is still being
        // handled; opened_ is not reset between opens.
        const int before = opened_;
        Click(win_->FileMenu().btOpen);
        return WaitFor([&] { return opened_ > before; }) && !win_->FileOpen().Busy() &&
               win_->FileReader().ReadFailed == false;
    }

    std::string saveAs_, openPath_;
    int opened_ = 0;
    TCategorys catalogue_;
    TSensorData sensor_;
};

}  // namespace vx::test
