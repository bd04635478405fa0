// vextor4-analyse secondary: the secondary-ignition engine over a data file or a preset,
// as Calc runs it on a recorded signal (or, with --chunks, as live steps): the unit of the
// voltages, the check lines, the derived lengths, the learned thresholds, the counts of the
// detector's events, the spark chain's cycles, the frames, the statistics' bars and misfire
// counts, and the result list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "analyses/secondary/engine/SecDrivers.h"
#include "analyses/tools/AnalyseTool.h"
#include "core/general/General.h"

namespace vx {

namespace {

// The sensor a channel's set-up names, looked up in the file's sensors; none for a channel
// without one or a name the file does not hold.
const TSensorData* SecChannelSensor(const TDataFileContent& c, const TChannelView& v) {
    if (v.SensorID.empty()) return nullptr;
    for (const TSensorData& sensor : c.Sensors)
        if (sensor.ID == v.SensorID) return &sensor;
    return nullptr;
}

// The volts' unit of the secondary values: the SI prefix of the negative channel's sensor
// and "В", as the window labels them.
std::string SecVoltUnitOf(std::int32_t exponent) {
    const int group = std::clamp(exponent / 3, -4, 4);
    return std::string(SIPrefixTexts[static_cast<std::size_t>(group + 4)]) + "В";
}

// The oscilloscope as the file or preset leaves it: its channels and sensors (each read
// through its sensor's line, as the oscilloscope reads it), the negative probe on the
// first channel that is on, the axis the file keeps for it (its full scale when none).
void SetUp(const TAnalyseInput& in, TSecCalcInput& s) {
    const TDataFileContent& c = in.Content;
    const TAdcPrm& h = c.Header;
    s.Snapshot.Header = h;
    s.Snapshot.Source = in.Record;
    s.Snapshot.Source.Header = h;
    s.Snapshot.SignalMode = c.Kind;
    s.Snapshot.SyncOn = h.SyncBytes > 0;
    int neg = -1;
    for (int ch = 0; ch < 8; ++ch) {
        const bool on = h.ChannelOn[static_cast<std::size_t>(ch)] != 0;
        s.Snapshot.ChannelOn[static_cast<std::size_t>(ch)] = on;
        s.Snapshot.Captions[static_cast<std::size_t>(ch)] = "Канал " + std::to_string(ch + 1);
        if (on && neg < 0) neg = ch;
    }
    s.Settings.NegChannel = s.Settings.PosChannel = static_cast<std::uint8_t>(std::max(neg, 0));
    const double scale = std::fabs(h.Offset[s.Settings.NegChannel]);
    s.NegAxisMin = -scale;
    s.NegAxisMax = scale;
    for (const TChannelView& v : c.Channels.Views) {
        if (v.Index >= 8) continue;
        s.Snapshot.Captions[v.Index] = v.Caption;
        s.SensorIds[v.Index] = v.SensorID;
        if (const TSensorData* sensor = SecChannelSensor(c, v)) {
            s.SensorPrefix[v.Index] = sensor->Prefix;
            // In is the measured value, Out the volts at the input.
            const double outSpan = sensor->MaxOut - sensor->MinOut;
            if (sensor->Conversion != 0 && outSpan != 0 && std::isfinite(outSpan)) {
                const double slope = (sensor->MaxIn - sensor->MinIn) / outSpan;
                s.Snapshot.SensorLinear[v.Index] = true;
                s.Snapshot.Sensors[v.Index] = {slope, sensor->MinIn - slope * sensor->MinOut};
            }
        }
        if (v.Index == s.Settings.NegChannel && v.Maximum != v.Minimum &&
            std::isfinite(v.Maximum - v.Minimum)) {
            s.NegAxisMin = v.Minimum;
            s.NegAxisMax = v.Maximum;
        }
    }
    s.RateKnob = h.Rate;
    s.CalcAvail = 1;
}

// A preset's engine of another cylinder count than the panel's 4: its sparks in the order
// they come.
void SetCylinders(const TAnalyseArgs& args, TSecCalcInput& s) {
    const int n = args.Preset ? args.Preset->Unit.Engine.Cylinders : 4;
    if (n != 4 && n >= 1 && n <= 12) {
        s.Settings.CylinderCount = static_cast<std::uint8_t>(n);
        s.Settings.FiringOrder = {};
        for (int i = 0; i < n; ++i)
            s.Settings.FiringOrder[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    }
}

const char* CycleKindName(std::uint8_t kind) {
    switch (kind) {
        case skStrong:
            return "strong";
        case skChain:
            return "chain";
        case skMissing:
            return "missing";
        case skWeak:
            return "weak";
        case skLost:
            return "lost";
    }
    return "?";
}

std::string LocalTime() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &tm);
    return text;
}

const char* const kPanelNames[] = {"breakdown", "burn voltage", "burn time, ms", "storage, ms"};

void PrintStatistics(const TSecAnalysis& a, std::string& out) {
    const TSecStatistics& st = a.Stats;
    const int n = std::clamp<int>(a.Engine().Prm.Settings.CylinderCount, 1, kSecSlots);
    AppendF(out, "statistics: %lld frames\n",
            static_cast<long long>(a.Engine().Prm.Results.FramesShown));
    for (int p = 0; p < 4; ++p) {
        AppendF(out, "  %s:", kPanelNames[p]);
        for (int i = 0; i < n; ++i) {
            const TSecBar& b = st.Bars[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)];
            if (b.Valid)
                AppendF(out, " [%d] %.3f/%.3f/%.3f", i + 1, b.Min, b.Mean, b.Max);
            else
                AppendF(out, " [%d] -", i + 1);
        }
        out += "\n";
    }
    out += "misfires (marked; counted falling/steady/rising):";
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        AppendF(out, " [%d] %zu; %lld/%lld/%lld", i + 1, st.StatF[s].size(),
                static_cast<long long>(st.MisfireBars[0][s]),
                static_cast<long long>(st.MisfireBars[1][s]),
                static_cast<long long>(st.MisfireBars[2][s]));
    }
    out += "\nunevenness:";
    double total = 0;
    for (int i = 0; i < n; ++i) total += st.Unevenness[static_cast<std::size_t>(i)];
    for (int i = 0; i < n; ++i)
        AppendF(out, " [%d] %.2f%%", i + 1,
                total > 0 ? st.Unevenness[static_cast<std::size_t>(i)] * 100 / total : 0.0);
    out += "\n";
}

}  // namespace

int SecondaryCommand(const TAnalyseArgs& args, std::string& out, std::string& error) {
    TAnalyseInput in;
    if (!LoadInput(args, in, error)) return 1;
    TResultList list;
    TSecAnalysis a(list);
    TSecEngine& e = a.Engine();
    SetUp(in, e.Input);
    SetCylinders(args, e.Input);
    e.Input.Now = LocalTime;
    const TAdcPrm& h = in.Content.Header;
    AppendF(out, "%s\n", in.Name.c_str());
    AppendF(out, "rate: %.6g Hz, samples: %u, negative channel: %u, sync: %s\n", h.Rate, h.Samples,
            unsigned{e.Input.Settings.NegChannel} + 1u, e.Input.Snapshot.SyncOn ? "on" : "off");
    AppendF(out, "voltages: %s\n",
            SecVoltUnitOf(e.Input.SensorPrefix[e.Input.Settings.NegChannel % 8]).c_str());
    const bool checked = e.CheckCalcPrm(true);
    out += "check: ";
    out += checked ? "passed\n" : "failed\n";
    for (const std::string& l : list.Lines()) out += "  " + l + "\n";
    if (!checked) return 0;
    e.ResetCalc();
    if (!e.PrepareCalc(true)) {
        for (const std::string& l : list.Lines()) out += l + "\n";
        return 0;
    }
    const TSecWork& w0 = e.Prm.Work;
    AppendF(out,
            "derived: W1 %u, W05 %u, W02 %u, SpikeGap %u, BurnMaxLen %u, Period %u, Period300 %u, "
            "Period3500 %u\n",
            w0.W1, w0.W05, w0.W02, w0.SpikeGap, w0.BurnMaxLen, w0.Period, w0.Period300,
            w0.Period3500);
    const std::size_t before = list.Count();
    if (args.Chunks.Kind == TChunking::TKind::Whole) {
        TProgressSink none;
        a.RunStarted(none);
    } else {
        // Chunk by chunk as a live registration brings them, then the end of live
        // diagnosis.
        e.LiveCalc = 1;
        list.AddInfo(std::string(sec_text::kStart) + LocalTime());
        TReplaySource replay(in.Record);
        TSecChunk current;
        current.RegistrationRunning = false;
        replay.Run(args.Chunks, [&](const TReplayChunk& chunk) {
            current.Source = chunk.Source;
            a.Feed(current);
            return e.Prm.Work.CalcError == 0;
        });
        current.Source = in.Record;
        a.End(current);
    }
    const auto& events = e.Trace.Events;
    const TSecWork& w = e.Prm.Work;
    AppendF(out, "learned: %s (span %d periods)%s\n", w.Learned ? "yes" : "no", w.LearnSpan,
            w.Unpack.Inverse[e.Prm.Settings.NegChannel] ? ", inverted" : "");
    if (w.Learned)
        AppendF(out,
                "thresholds: Tf %.6g, Tf4 %.6g, Td %.6g, Tc %.6g, TD %.6g, step %s, weight %.6g\n",
                w.Tf, w.Tf4, w.Td, w.Tc, w.TD, w.StepStrong ? "strong" : "weak", w.StepWeight);
    AppendF(out, "events: spikes %zu, steps %zu, burn ends %zu, charges %zu\n", events[0],
            events[1], events[2], events[3]);
    AppendF(out, "analysed: %lld samples%s\n", static_cast<long long>(w.BaseIndex + w.WritePos),
            w.CalcError ? ", stopped on an error" : "");
    const TSecResults& res = e.Prm.Results;
    const double rate = h.Rate > 0 ? h.Rate : 1;
    AppendF(out, "cycles: %lld\n", static_cast<long long>(res.CycleCount));
    for (std::size_t i = 0; i < res.Cycles.size(); ++i) {
        const TSparkCycle& c = res.Cycles[i];
        AppendF(out, "  %zu %s at %lld: breakdown %.3f, burn %.3f ms %.3f, dwell %.3f ms\n", i,
                CycleKindName(c.Kind), static_cast<long long>(c.Position), c.BreakdownVoltage,
                c.BurnSamples / rate * 1000, c.BurnVoltage, c.DwellSamples / rate * 1000);
    }
    AppendF(out, "frames: %lld\n", static_cast<long long>(res.FrameCount));
    for (std::size_t i = 0; i < res.Frames.size(); ++i) {
        const TSecFrame& f = res.Frames[i];
        AppendF(out, "  %zu rpm %.1f, cycles", i, f.Rpm);
        for (const std::int64_t c : f.CycleIndex)
            if (c >= 0) AppendF(out, " %lld", static_cast<long long>(c));
        out += "\n";
    }
    PrintStatistics(a, out);
    out += "result list:\n";
    for (std::size_t i = before; i < list.Count(); ++i) out += "  " + list.Lines()[i] + "\n";
    return 0;
}

}  // namespace vx
