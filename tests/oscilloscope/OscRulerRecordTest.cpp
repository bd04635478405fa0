// The pressure autotune in recorder mode: the series hold only the viewed stretch, so a
// cycle near the view's start reads its earlier samples from the record file. Its
// points must be those computed on a series that holds the whole record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "oscilloscope/OscWindow.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/ruler/OscRulerRecord.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "sim/EngineSignals.h"
#include "sim/Packer.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

// One channel of cylinder pressure (bar, 0.01 bar a code from -1 bar) at 20 kHz over
// one second, compression TDCs every 0.15 s from 0.05 s, written as a recorder stream.
struct PressureRecord {
    TAdcPrm h;
    std::string path;
    int fd = -1;

    explicit PressureRecord(const std::string& file) : path(file) {
        h = MakeAdcPrm(std::vector<int>{0}, 20000);
        h.Gain[0] = 0.01;
        h.Offset[0] = -1;
        std::vector<double> p(static_cast<std::size_t>(h.Rate), 0.0);
        CylinderPressure cp;
        cp.Rpm = 800;
        cp.CompressionRatio = 10;
        cp.Losses = 0.05;
        cp.FirstTdc = 0.05;
        cp.IntakeBar = -0.6;  // the compression starts late, about -80 degrees
        AddCylinderPressure(p, h.Rate, cp);
        std::vector<std::uint16_t> codes(p.size());
        for (std::size_t i = 0; i < p.size(); ++i)
            codes[i] =
                static_cast<std::uint16_t>(std::clamp(std::lround((p[i] + 1) / 0.01), 0L, 4095L));
        const int n = std::max<int>(h.ScanCount, 1);
        SetRecord(
            h, 0,
            (static_cast<std::int64_t>(codes.size()) * n + kPacketSamples - 1) / kPacketSamples);
        TPackSource src;
        src.Code = [codes](int, int, std::int64_t scan) {
            return scan < static_cast<std::int64_t>(codes.size())
                       ? codes[static_cast<std::size_t>(scan)]
                       : std::uint16_t{0};
        };
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0 && !WriteRecorderStream(fd, 0, h, src)) {
            ::close(fd);
            fd = -1;
        }
    }
    ~PressureRecord() {
        if (fd >= 0) ::close(fd);
    }
    TSignalSource Source() const {
        TAdcPlace place;
        place.File = fd;
        return OwnSource(h, place);
    }
};

TEST(OscRulerRecord, ValuesBeforeAStretchAreThoseOfTheWholeRecord) {
    test::TempDir dir;
    const PressureRecord rec(dir / "rec.tmp");
    ASSERT_GE(rec.fd, 0);
    TSensorCoefs k;
    k.Slope[0] = 2;
    k.Offset[0] = 0.5;
    TUnpackedSignal whole;
    ASSERT_TRUE(UnpackSignal(rec.Source(), 0, rec.h.Samples, k, 0, whole));
    const std::vector<double>& all = whole.Series[0].Y;
    const std::vector<double> before = RecordValuesBefore(rec.Source(), 0, 9000, 700, k);
    ASSERT_EQ(before.size(), 700u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), all.begin() + 8300));
    // Fewer samples before the stretch than asked, a channel not recorded, past the end.
    EXPECT_TRUE(RecordValuesBefore(rec.Source(), 0, 699, 700, k).empty());
    EXPECT_TRUE(RecordValuesBefore(rec.Source(), 3, 9000, 700, k).empty());
    EXPECT_TRUE(RecordValuesBefore(rec.Source(), 0, rec.h.Samples + 1, 10, k).empty());
    EXPECT_EQ(RecordValuesBefore(rec.Source(), 0, 700, 700, k).size(), 700u);
}

class OscRulerRecorder : public test::OscWindowBase {
protected:
    void SetUp() override {
        TOscWindowEnv env;
        env.ErrorBox = [this](const std::string&, const std::string& t) { boxes_.push_back(t); };
        MakeWindow(std::move(env), 900, 420);
        unit_->Options.RulerAutoScaleX = false;
        unit_->Options.RulerPointPS = true;
    }
    void TearDown() override {
        test::OscWindowBase::TearDown();
        unit_->State.AdcPrmFrame.Place.File = -1;  // the record's own
    }
    void Paint() {
        Probe(*win_).chMain->Invalidate();
        Probe(*win_).chMain->repaint();
        QApplication::processEvents();
    }
    TRulerVtToolEx& rvtx() { return *win_->Ruler().rvtxMain; }

    struct Point {
        double Ruler, Value;
        std::string Remark;
    };
    // The pressure autotune with the ruler over [t0, t1]: its points.
    std::vector<Point> Autotune(double t0, double t1) {
        const TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
        const auto pos = [&](double t) { return (t - bar.DataMin) / (bar.DataMax - bar.DataMin); };
        rvtx().ResetScale();
        rvtx().SetRange(-360, 360);
        rvtx().SetPositions(pos(t0), pos(t1), false);
        Paint();
        win_->Ruler().RulerAutotunePS(0);
        EXPECT_FALSE(win_->Ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_.back());
        std::vector<Point> out;
        for (const auto& p : rvtx().Points)
            if (p) out.push_back({p->RulerValue, p->AxisValue, p->Remark});
        return out;
    }
};

TEST_F(OscRulerRecorder, ACycleAtTheViewsStartReadsItsCompressionFromTheRecord) {
    const PressureRecord rec(files_ / "rec.tmp");
    ASSERT_GE(rec.fd, 0);
    TOscState& st = unit_->State;
    st.AdcPrmFrame.Header = rec.h;
    st.AdcPrmFrame.Place.File = rec.fd;
    st.CurSignalMode = TSignalMode::Recorder;
    TAxisControlToolEx* axis = win_->ChannelAxis(0);
    axis->SetVisible(true);
    axis->SetMinMax(-3, 30);
    TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
    const double dt = 1 / rec.h.Rate;
    const double end = static_cast<double>(rec.h.Samples - 1) * dt;
    bar.SetDataMode(true);
    bar.SetDataRange(false, 0, end, 100 * dt, end);
    // The TDC at 0.5 s 17 ms after the view's start: its compression starts in view (at
    // about -76 degrees), its -180 degrees (37.5 ms before) lie before the unpacked stretch.
    bar.SetView(0.483, 0.7);
    win_->UnpackToSeries(false);
    Paint();
    ASSERT_GT(st.UnpackedFirst, static_cast<std::uint32_t>(std::lround((0.5 - 0.0375) / dt)));
    win_->Ruler().btRulerVt->click();
    const std::vector<Point> viewed = Autotune(0.485, 0.635);
    // The cycle's losses and compression ratio, from the per-degree table back to -180.
    ASSERT_TRUE(std::any_of(viewed.begin(), viewed.end(), [](const Point& p) {
        return p.Remark.starts_with("Потери: ") && p.Remark.find("; CC: 10,") != std::string::npos;
    }));
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(
        win_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc_ruler_pressure_recorder.png"));

    // The same with a series holding the whole record.
    TUnpackedSignal whole;
    TChannelSensors sensors{};
    for (std::size_t i = 0; i < kAnalogChannels; ++i) sensors[i] = win_->Controls.Ch[i].Sensor;
    ASSERT_TRUE(UnpackSignal(rec.Source(), 0, rec.h.Samples, GetSensorCoefs(sensors), 0, whole));
    win_->ChannelSeries(0)->SetValues(whole.Series[0].FirstX, whole.Series[0].StepX,
                                      std::move(whole.Series[0].Y));
    st.UnpackedFirst = 0;
    st.UnpackedEnd = rec.h.Samples;
    const std::vector<Point> held = Autotune(0.485, 0.635);
    ASSERT_EQ(held.size(), viewed.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(viewed[i].Remark);
        EXPECT_EQ(held[i].Remark, viewed[i].Remark);
        EXPECT_NEAR(held[i].Ruler, viewed[i].Ruler, 1e-6);
        EXPECT_NEAR(held[i].Value, viewed[i].Value, 1e-9);
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace
}  // namespace vx
