// Registrations run from the oscilloscope against the simulated unit on the loopback: the
// three modes with Run, Run-single and Stop, the frames file, the series, the broadcast
// codes, restarts, failures with their coded boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "core/samples/Unpack.h"
#include "sim/SimStream.h"
#include "tests/oscilloscope/OscFixture.h"

namespace vx {
namespace {

using test::CodeHeader;

class OscReg : public test::RegistrationLink {
protected:
    void SetUp() override {
        test::RegistrationLink::SetUp();
        config_.ProgramFolder = files_.path() + "/";
        unit_ = std::make_unique<TOscUnit>(config_);
        unit_->State.TempFileName = files_ / "TempData.tmp";
        ctl_ = std::make_unique<TOscRegControl>(unit_->State, unit_->Options, bar_, main_, joiner_);
        win_.Attach(*ctl_, *unit_, bar_);
        // Channel 2 carries a linear sensor: 0..5 V is 0..100 units.
        win_.sensors[2].Conversion = 1;
        win_.sensors[2].MinOut = 0;
        win_.sensors[2].MaxOut = 5;
        win_.sensors[2].MinIn = 0;
        win_.sensors[2].MaxIn = 100;
    }
    void TearDown() override {
        ctl_.reset();
        test::RegistrationLink::TearDown();
    }
    void Connect(SimPacing pacing = SimPacing::RealTime) {
        test::RegistrationLink::Connect(Unit(pacing));
        ctl_->SetRegistration(reg_.get());
    }
    TOscState& St() { return unit_->State; }
    // A header of channels 0 and 2 at 100 kHz, frames of 2000 samples, 300 before the
    // trigger point, the trigger off.
    void Build(TSignalMode mode) {
        TAdcPrm h = CodeHeader({0, 2}, 1e5);
        h.Gain[0] = h.Gain[2] = 0.01;
        h.Offset[0] = -20;
        h.Offset[2] = -10;
        h.RecordLength = 2000;
        h.PreTrigger = 300;
        h.Recorder = mode == TSignalMode::Recorder ? 1 : 0;
        if (mode == TSignalMode::Recorder) h.RecordLength = 100000000;
        St().ModeMet = mode;
        St().AdcPrmBuilt = h;
    }
    void Press(TRunButton b) {
        (b == TRunButton::Run ? win_.runDown : win_.singleDown) = true;
        ctl_->ClickRunStop(b, true);
    }
    void PressStop() {
        win_.runDown = win_.singleDown = false;
        ctl_->ClickRunStop(TRunButton::Run, false);
    }
    bool WaitEnded() {
        return main_.PumpUntil([&] { return !St().RegRunning && ctl_->FramesWriting() == 0; },
                               20000);
    }
    // The unpacked series against the unit's codes: value = code × gain + offset through the
    // sensor line, at (i − pre) × T.
    void ExpectSeriesFromUnit() {
        const TAdcPrm& h = St().AdcPrmFrame.Header;
        const double T = SamplePeriod(h.Rate);
        const TSensorCoefs k = GetSensorCoefs(win_.sensors);
        const auto& sig = win_.series;
        ASSERT_GT(sig.End, sig.First);
        for (int ch : {0, 2}) {
            const TSeriesPoints& s = sig.Series[static_cast<std::size_t>(ch)];
            ASSERT_EQ(static_cast<std::int64_t>(s.Y.size()), sig.End - sig.First) << ch;
            EXPECT_NEAR(s.FirstX, (static_cast<double>(sig.First) - h.PreTrigger) * T, 1e-12);
            EXPECT_DOUBLE_EQ(s.StepX, T);
            std::int64_t bad = 0;
            for (std::size_t i = 0; i < s.Y.size(); ++i) {
                const std::int64_t scan = h.FirstSample + sig.First + static_cast<std::int64_t>(i);
                double v = DefaultStreamCode(ch, scan) * h.Gain[ch] + h.Offset[ch];
                if (k.Slope[ch] != 0) v = k.Slope[ch] * v + k.Offset[ch];
                if (std::fabs(s.Y[i] - v) > 1e-9) ++bad;
            }
            EXPECT_EQ(bad, 0) << "channel " << ch;
        }
        for (int ch : {1, 3, 4, 5, 6, 7})
            EXPECT_TRUE(sig.Series[static_cast<std::size_t>(ch)].Y.empty());
    }
    // The frame header: the built one, with the counts of the frame.
    void ExpectFrameHeader(const TAdcPrm& got) {
        TAdcPrm want = St().AdcPrmBuilt;
        want.FirstSample = got.FirstSample;
        want.Samples = got.Samples;
        want.Packets = got.Packets;
        if (want.Recorder == 0) {
            EXPECT_EQ(got.Samples, 2000u);
        } else {
            want.RecordLength = got.RecordLength;
        }
        EXPECT_EQ(EncodeAdcPrm(got), EncodeAdcPrm(want));
        EXPECT_GT(got.Packets, 0);
    }

    TMainConfig config_;
    std::unique_ptr<TOscUnit> unit_;
    TScrollBarModel bar_;
    std::unique_ptr<TOscRegControl> ctl_;
    test::FakeOscWindow win_;
};

TEST_F(OscReg, RunSingleInOscilloscopeModeGivesOneFrame) {
    Connect();
    Build(TSignalMode::Osc);
    Press(TRunButton::Single);
    EXPECT_TRUE(St().RegRunning);
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(win_.boxes.empty()) << win_.boxes[0];
    EXPECT_EQ(win_.Codes(), "2 4 0 5 2 1");
    EXPECT_EQ(St().CurSignalMode, TSignalMode::Osc);
    EXPECT_FALSE(win_.singleDown) << "the button went up";
    EXPECT_EQ(win_.unpacks, 1);
    ExpectFrameHeader(St().AdcPrmFrame.Header);
    ExpectSeriesFromUnit();
    struct stat s {};
    EXPECT_NE(::stat(St().TempFileName.c_str(), &s), 0) << "no file in oscilloscope mode";
}

TEST_F(OscReg, RunInOscilloscopeModeShowsFramesUntilStop) {
    Connect();
    Build(TSignalMode::Osc);
    Press(TRunButton::Run);
    ASSERT_TRUE(main_.PumpUntil([&] { return win_.unpacks >= 3; }, 20000));
    PressStop();
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(win_.boxes.empty());
    EXPECT_EQ(win_.codes.front(), ncode::SignalChanged);
    EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), ncode::RegStarted), 1);
    EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), ncode::RegStopped), 1);
    EXPECT_EQ(win_.codes.back(), ncode::RegStopped);
    EXPECT_TRUE(win_.runningAtStart) << "the windows asked at code 0 see the registration running";
    ExpectFrameHeader(St().AdcPrmFrame.Header);
    ExpectSeriesFromUnit();
}

TEST_F(OscReg, FrameModeAppendsEveryFrameToTheTemporaryFile) {
    Connect();
    Build(TSignalMode::Frames);
    Press(TRunButton::Run);
    ASSERT_TRUE(main_.PumpUntil([&] { return St().FrameEnds.size() >= 3; }, 20000));
    PressStop();
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(win_.boxes.empty());
    EXPECT_EQ(St().CurSignalMode, TSignalMode::Frames);
    const std::vector<std::uint64_t>& ends = St().FrameEnds;
    ASSERT_GE(ends.size(), 3u);
    EXPECT_EQ(win_.frameCount, static_cast<int>(ends.size()));
    EXPECT_EQ(win_.frameCurrent, win_.frameCount) << "the view followed the newest frame";

    // h0 p0 h1 p1 h2 p2 ...: each header tells the size of its packets.
    const std::string bytes = files_.ReadBytes(St().TempFileName);
    ASSERT_EQ(bytes.size(), ends.back());
    std::uint64_t at = 0;
    std::int64_t lastFirst = -1;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        TAdcPrm h;
        ASSERT_TRUE(DecodeAdcPrm(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, kAdcPrmSize}, h));
        ExpectFrameHeader(h);
        EXPECT_GT(h.FirstSample, lastFirst);
        lastFirst = h.FirstSample;
        const std::uint64_t size = static_cast<std::uint64_t>(h.Packets) * h.PacketBytes;
        at += kAdcPrmSize + size;
        EXPECT_EQ(ends[k], at) << "frame " << k;
        // The packets are the unit's (compared as codes: unit gains).
        TRunningCopy c;
        c.Header = h;
        c.Header.Gain.fill(1);
        c.Header.Offset.fill(0);
        auto buf = TFrameBuffer::Make(size);
        std::memcpy(buf->Data(), bytes.data() + (at - size), size);
        c.Place.Memory = buf->Data();
        c.Place.MemorySize = size;
        c.Frame = buf;
        EXPECT_EQ(test::MismatchesWithSource(c), 0) << "frame " << k;
    }
    ExpectSeriesFromUnit();
    EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), ncode::RegStarted), 1);
}

TEST_F(OscReg, RecorderModeFollowsTheRecord) {
    Connect();
    Build(TSignalMode::Recorder);
    bar_.InitViewLen(0.05);
    Press(TRunButton::Run);
    ASSERT_TRUE(main_.PumpUntil([&] { return St().AdcPrmFrame.Header.Samples > 30000; }, 20000));
    EXPECT_TRUE(bar_.DataMode);
    PressStop();
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(win_.boxes.empty());
    EXPECT_EQ(St().CurSignalMode, TSignalMode::Recorder);
    EXPECT_EQ(win_.Codes().substr(0, 9), "2 4 0 5 2");
    EXPECT_EQ(win_.codes.back(), ncode::RegStopped);
    const TAdcPrm& h = St().AdcPrmFrame.Header;
    ExpectFrameHeader(h);
    EXPECT_NEAR(St().RunTime * 86400, h.Samples / h.Rate, 1e-9);
    // The view stays at the data end and only its stretch is unpacked.
    EXPECT_NEAR(bar_.ViewMax, bar_.DataMax, 1e-9);
    ExpectSeriesFromUnit();
    EXPECT_LT(win_.series.End - win_.series.First, static_cast<std::int64_t>(h.Samples));

    // A scroll inside the unpacked stretch unpacks nothing.
    const int before = win_.unpacks;
    const double mid = (bar_.ViewMin + bar_.ViewMax) / 2;
    bar_.SetView(mid - bar_.ViewLen / 4, mid + bar_.ViewLen / 4);
    ctl_->View.UnpackToSeries(true);
    EXPECT_EQ(win_.unpacks, before);
}

TEST_F(OscReg, TheShownSignalHookRunsBeforeEverySignalChange) {
    // The analyses drop their last result before code 2 of a cleared signal, of each new
    // frame and of each new stretch of a record.
    static constexpr std::uint8_t kHook = 255;
    ctl_->View.ShownSignalChanged = [this] { win_.codes.push_back(kHook); };
    Connect();
    for (const TSignalMode mode : {TSignalMode::Osc, TSignalMode::Recorder}) {
        win_.codes.clear();
        Build(mode);
        if (mode == TSignalMode::Recorder) bar_.InitViewLen(0.05);
        Press(TRunButton::Run);
        const auto changes = [this] {
            return std::count(win_.codes.begin(), win_.codes.end(), ncode::SignalChanged);
        };
        ASSERT_TRUE(main_.PumpUntil([&] { return changes() >= 3; }, 20000)) << int(mode);
        PressStop();
        ASSERT_TRUE(WaitEnded());
        EXPECT_TRUE(win_.boxes.empty());
        for (std::size_t i = 0; i < win_.codes.size(); ++i) {
            if (win_.codes[i] != ncode::SignalChanged) continue;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(win_.codes[i - 1], kHook) << "code 2 at " << i << ", mode " << int(mode);
        }
        EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), kHook), changes());
    }
}

TEST_F(OscReg, ModeChosenWhileRunningRestartsWithoutASecondStart) {
    Connect();
    Build(TSignalMode::Osc);
    Press(TRunButton::Run);
    ASSERT_TRUE(main_.PumpUntil([&] { return win_.unpacks >= 1; }, 20000));
    // Frame mode chosen: the registration ends and starts again in frame mode.
    Build(TSignalMode::Frames);
    ctl_->EndForModeChange();
    ASSERT_TRUE(main_.PumpUntil([&] { return St().FrameEnds.size() >= 2; }, 20000));
    EXPECT_EQ(St().CurSignalMode, TSignalMode::Frames);
    EXPECT_TRUE(St().RegRunning);
    PressStop();
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(win_.boxes.empty());
    EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), ncode::RegStarted), 1);
    EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), ncode::RegStopped), 1);
}

TEST_F(OscReg, ShortFrameWriteEndsWith140AndEarlierFramesStay) {
    Connect();
    Build(TSignalMode::Frames);
    int writes = 0;
    // The fourth frame's packets are cut short, as on a full disk.
    TFrameAppender::SetWriteForTests([&writes](int fd, const void* data, std::size_t size) -> long {
        if (size != kAdcPrmSize && ++writes == 4)
            return static_cast<long>(::write(fd, data, size / 2)) > 0 ? 0 : -1;
        return static_cast<long>(::write(fd, data, size));
    });
    Press(TRunButton::Run);
    ASSERT_TRUE(WaitEnded());
    TFrameAppender::SetWriteForTests({});
    ASSERT_EQ(win_.boxes.size(), 1u);
    EXPECT_EQ(win_.boxes[0], "Ошибка: Аварийное завершение процесса регистрации, код ошибки: 140");
    EXPECT_EQ(St().FrameEnds.size(), 3u);
    EXPECT_EQ(St().CurSignalMode, TSignalMode::Frames);
    EXPECT_EQ(win_.frameCount, 3);
    EXPECT_FALSE(win_.runDown);
    EXPECT_EQ(win_.codes.back(), ncode::RegStopped);
}

// A disk that takes a frame's packets only when the test lets it: the frames waiting for it
// stay within the queue's limit (the next frame is not taken meanwhile, the run time stands
// still), and once the disk goes on every frame taken reaches the file.
TEST_F(OscReg, ASlowDiskHoldsTheNextFrameAtTheQueueLimit) {
    Connect();
    Build(TSignalMode::Frames);
    std::mutex m;
    std::condition_variable cv;
    int allowed = 0, taken = 0;
    TFrameAppender::SetWriteForTests([&](int fd, const void* data, std::size_t size) -> long {
        if (size != kAdcPrmSize) {
            std::unique_lock lock(m);
            ++taken;
            cv.wait(lock, [&] { return allowed > 0; });
            --allowed;
        }
        return static_cast<long>(::write(fd, data, size));
    });
    const auto allow = [&](int frames) {
        {
            std::lock_guard lock(m);
            allowed += frames;
        }
        cv.notify_all();
    };
    // Whatever happens, the disk goes on before the test ends.
    struct Release {
        std::function<void()> fn;
        ~Release() { fn(); }
    } release{[&] {
        allow(1000000);
        TFrameAppender::SetWriteForTests({});
    }};
    const auto held = [&](int frames) {
        return main_.PumpUntil([&] { return ctl_->ReArmHeld() && ctl_->FramesWriting() == frames; },
                               20000);
    };

    // Room for one frame: the first one taken fills the queue.
    ctl_->SetFrameQueueLimit(1);
    Press(TRunButton::Run);
    ASSERT_TRUE(held(1));
    const std::uint64_t frame = ctl_->FrameBytesWriting();
    ASSERT_GT(frame, kAdcPrmSize);
    main_.Pump(300);  // frames keep coming from the unit; none is taken
    EXPECT_EQ(ctl_->FramesWriting(), 1);
    EXPECT_EQ(St().RunTime, 0);
    EXPECT_TRUE(St().FrameEnds.empty());

    // Room for two and a half (frames differ a little in their packet count): one write
    // lets three more frames in, then the queue is full again.
    const std::uint64_t limit = frame * 5 / 2;
    ctl_->SetFrameQueueLimit(limit);
    allow(1);
    ASSERT_TRUE(held(3));
    main_.Pump(300);
    EXPECT_EQ(ctl_->FramesWriting(), 3);
    EXPECT_GE(ctl_->FrameBytesWriting(), limit);
    EXPECT_EQ(St().FrameEnds.size(), 1u);
    EXPECT_NEAR(St().RunTime * 86400, St().AdcPrmFrame.Header.Samples / 1e5, 1e-9);
    EXPECT_TRUE(St().RegRunning);

    // The disk goes on: the frames follow again.
    allow(1000000);
    ASSERT_TRUE(main_.PumpUntil([&] { return St().FrameEnds.size() >= 8; }, 20000));
    PressStop();
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(win_.boxes.empty()) << win_.boxes[0];
    EXPECT_FALSE(ctl_->ReArmHeld());
    // Every frame taken is in the file, whole.
    {
        std::lock_guard lock(m);
        EXPECT_EQ(St().FrameEnds.size(), static_cast<std::size_t>(taken));
    }
    const std::string bytes = files_.ReadBytes(St().TempFileName);
    ASSERT_EQ(bytes.size(), St().FrameEnds.back());
    std::uint64_t at = 0;
    for (std::size_t k = 0; k < St().FrameEnds.size(); ++k) {
        TAdcPrm h;
        ASSERT_TRUE(DecodeAdcPrm(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, kAdcPrmSize}, h));
        at += kAdcPrmSize + static_cast<std::uint64_t>(h.Packets) * h.PacketBytes;
        EXPECT_EQ(St().FrameEnds[k], at) << "frame " << k;
    }
}

TEST(FrameQueueLimit, AnEighthOfTheMemoryAtMost256MiB) {
    const std::uint64_t limit = DefaultFrameQueueLimit();
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, std::uint64_t{256} << 20);
    const std::uint64_t memory = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                 static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_LE(limit, memory / 8 + 4096);
}

TEST_F(OscReg, CancelAtTheSaveQuestionStartsNothing) {
    Connect();
    Build(TSignalMode::Osc);
    St().SignalUnsaved = true;
    win_.askSaveNew = true;
    win_.answer = TSaveAnswer::Cancel;
    Press(TRunButton::Run);
    EXPECT_FALSE(win_.runDown);
    EXPECT_FALSE(St().RegRunning);
    EXPECT_TRUE(win_.codes.empty());
    EXPECT_TRUE(St().SignalUnsaved) << "the signal stays";
}

TEST_F(OscReg, MissingCalibrationIsReadBeforeTheStartGoesOn) {
    Connect();
    Build(TSignalMode::Osc);
    std::function<void()> pending;
    ctl_->View.CalibrationWanted = [] { return true; };
    ctl_->View.RereadCalibration = [&](std::function<void()> then) { pending = std::move(then); };
    Press(TRunButton::Single);
    // Nothing starts while the block is being read.
    ASSERT_TRUE(pending);
    EXPECT_FALSE(St().RegRunning);
    EXPECT_TRUE(win_.codes.empty());
    pending();
    EXPECT_TRUE(St().RegRunning);
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(win_.Codes(), "2 4 0 5 2 1");

    // The signal cleared meanwhile (a file opened): the start is dropped, the buttons rise.
    win_.codes.clear();
    pending = nullptr;
    Press(TRunButton::Single);
    ASSERT_TRUE(pending);
    ctl_->ClearData(false);
    pending();
    EXPECT_FALSE(St().RegRunning);
    EXPECT_FALSE(win_.singleDown);
    EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), ncode::RegStarted), 0);
}

TEST_F(OscReg, StartFailureShowsItsCodeAndEnds) {
    Connect();
    Build(TSignalMode::Osc);
    St().AdcPrmBuilt.ChannelsOn = 0;  // nothing to scan
    St().AdcPrmBuilt.ChannelOn.fill(0);
    Press(TRunButton::Run);
    ASSERT_EQ(win_.boxes.size(), 1u);
    EXPECT_EQ(win_.boxes[0], "Ошибка: Не удалось запустить процесс регистрации, код ошибки: 103");
    EXPECT_FALSE(win_.runDown);
    EXPECT_FALSE(St().RegRunning);
    EXPECT_EQ(std::count(win_.codes.begin(), win_.codes.end(), ncode::RegStarted), 0);
}

TEST_F(OscReg, StopWithoutATriggerLeavesNoSignal) {
    Connect();
    Build(TSignalMode::Osc);
    TAdcPrm& h = St().AdcPrmBuilt;
    h.TriggerOn = 1;
    h.TriggerPos = 0;
    h.TriggerLevel = 5000;  // never reached by a 12-bit code
    Press(TRunButton::Run);
    EXPECT_TRUE(St().TriggerWait);
    EXPECT_TRUE(ctl_->NoTriggerActive());
    EXPECT_EQ(ctl_->NoTriggerMs(), 503);  // 300 samples at 100 kHz, and 500 ms
    main_.Pump(100);
    PressStop();
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(St().CurSignalMode, TSignalMode::None);
    EXPECT_FALSE(St().TriggerWait);
    EXPECT_EQ(win_.Codes(), "2 4 0 1");
}

TEST(OscRegTexts, RunTimeAndErrorTexts) {
    EXPECT_EQ(RunTimeText(0), "[ 00:00:00:000 ]");
    EXPECT_EQ(RunTimeText((3723.456) / 86400), "[ 01:02:03:456 ]");
    EXPECT_EQ(RunTimeText(2 + 3723.0 / 86400), "[ 02/01:02:03 ]");
    EXPECT_EQ(AbortErrorText(111, 99),
              "Аварийное завершение процесса регистрации, код ошибки: 111 (99)");
    EXPECT_EQ(AbortErrorText(114, 99),
              "Аварийное завершение процесса регистрации, код ошибки: 114");
    EXPECT_EQ(AbortErrorText(123, 99),
              "Аварийное завершение процесса регистрации, код ошибки: 123");
    EXPECT_EQ(StartErrorText(104), "Не удалось запустить процесс регистрации, код ошибки: 104");
}

}  // namespace
}  // namespace vx
