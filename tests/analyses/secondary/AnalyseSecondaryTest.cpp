// vextor4-analyse secondary: a generator preset and the same record saved as a data file
// give the same findings; chunk by chunk as live steps too; a signal the checks refuse
// shows their lines and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/tools/AnalyseTool.h"
#include "analyses/tools/SimSensors.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

std::string RunSecondary(std::vector<std::string_view> args) {
    args.insert(args.begin(), "secondary");
    TAnalyseArgs a;
    std::string out, error;
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    return RunAnalyse(a, out, error) == 0 ? out : out + "error: " + error;
}

std::string LineStarting(const std::string& text, std::string_view start) {
    const std::size_t at = text.find(std::string("\n") + std::string(start));
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

constexpr const char* kPreset = "--signal 0=secondary";

// The preset's record at 1 MS/s, as the tool makes it, and its sample packets read from
// the record's file, ready to be written as a data file.
void LoadPresetRecord(const char* seconds, TAnalyseInput& in, std::vector<std::uint8_t>& packets) {
    TAnalyseArgs a;
    std::string error;
    const std::vector<std::string_view> args{"secondary", "--sim",     kPreset, "--rate",
                                             "1000000",   "--seconds", seconds};
    ASSERT_TRUE(ParseAnalyseArgs(args, a, error)) << error;
    ASSERT_TRUE(LoadInput(a, in, error)) << error;
    packets.resize(AnnouncedSampleBytes(in.Content.Header));
    ASSERT_EQ(
        ::pread(in.Record.Place.File, packets.data(), packets.size(), in.Record.Place.FileOffset),
        static_cast<ssize_t>(packets.size()));
    in.Content.Samples = {0, packets.size()};
}

// The output with the clock times of the start and end lines left out.
std::string WithoutTimes(std::string text) {
    for (const std::string_view mark : {"Начало анализа: ", "Завершение анализа: "}) {
        std::size_t at = 0;
        while ((at = text.find(mark, at)) != std::string::npos) {
            at += mark.size();
            text.erase(at, text.find('\n', at) - at);
        }
    }
    return text;
}

// The cycle lines of the output from their position on ("at P: ...").
std::vector<std::string> CycleLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = text.find(" at ", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at + 4, end - at - 4));
        at = end;
    }
    return out;
}

TEST(AnalyseSecondary, PresetAndDataFile) {
    const std::string preset =
        RunSecondary({"--sim", kPreset, "--rate", "1000000", "--seconds", "3"});
    SCOPED_TRACE(preset);
    EXPECT_NE(preset.find("check: passed\n"), std::string::npos);
    EXPECT_NE(preset.find("derived: W1 1000, W05 500, W02 200, SpikeGap 3500, BurnMaxLen 500, "
                          "Period 37500, Period300 100000, Period3500 8571\n"),
              std::string::npos);
    EXPECT_NE(preset.find("learned: yes (span 10 periods)\n"), std::string::npos);
    const std::string events = LineStarting(preset, "events: ");
    ASSERT_FALSE(events.empty());
    // 80 sparks in 3 s, of which those after the learning are candidates.
    int spikes = 0;
    ASSERT_EQ(std::sscanf(events.c_str(), "events: spikes %d", &spikes), 1);
    EXPECT_GE(spikes, 65);
    EXPECT_LE(spikes, 72);

    // Live steps of random sizes find the same.
    const std::string live = RunSecondary(
        {"--sim", kPreset, "--rate", "1000000", "--seconds", "3", "--chunks", "random:4"});
    // The chain refines the thresholds where its estimate first holds, which the chunks
    // move: the chains agree from the first spark both accept on.
    const std::vector<std::string> cw = CycleLines(preset), cl = CycleLines(live);
    ASSERT_GT(cw.size(), 40u);
    ASSERT_GT(cl.size(), 40u);
    const auto at = [](const std::string& line) { return std::stoll(line); };
    std::size_t i = 0, j = 0;
    while (i < cw.size() && j < cl.size() && at(cw[i]) != at(cl[j]))
        (at(cw[i]) < at(cl[j]) ? i : j)++;
    ASSERT_LT(i, cw.size());
    EXPECT_EQ(std::vector<std::string>(cw.begin() + static_cast<std::ptrdiff_t>(i) + 1, cw.end()),
              std::vector<std::string>(cl.begin() + static_cast<std::ptrdiff_t>(j) + 1, cl.end()));
    EXPECT_NE(preset.find("frames: "), std::string::npos);
    EXPECT_EQ(preset.find("frames: 0\n"), std::string::npos);
    // The statistics of the frames: every cylinder's bars, no misfire in a steady idle.
    const std::string bars = LineStarting(preset, "  breakdown:");
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.find(" -"), std::string::npos);
    EXPECT_NE(preset.find("misfires (marked; counted falling/steady/rising): [1] 0; 0/0/0 [2] 0; "
                          "0/0/0 [3] 0; 0/0/0 [4] 0; 0/0/0\n"),
              std::string::npos);
    // The result list: the start and the end of the analysis.
    const std::string list = preset.substr(preset.find("result list:\n"));
    EXPECT_NE(list.find("\n  {i} Начало анализа: "), std::string::npos);
    EXPECT_NE(list.find("\n  {i} Завершение анализа: "), std::string::npos);
    EXPECT_NE(live.find("\n  {i} Завершение анализа: "), std::string::npos);
    EXPECT_FALSE(LineStarting(live, "  breakdown:").empty());
    EXPECT_EQ(LineStarting(live, "misfires "), LineStarting(preset, "misfires "));

    // The same record saved as a data file and read back.
    TAnalyseInput in;
    std::vector<std::uint8_t> packets;
    ASSERT_NO_FATAL_FAILURE(LoadPresetRecord("3", in, packets));
    TMemorySource samples(packets);
    TVectorSink sink;
    ASSERT_TRUE(WriteDataFileContent(in.Content, samples, sink));
    test::TempDir dir;
    const std::string path = dir / "secondary.vx4";
    test::TempDir::WriteBytes(path, std::string(sink.Bytes().begin(), sink.Bytes().end()));
    const std::string file = RunSecondary({path});
    EXPECT_TRUE(file.starts_with("file: " + path + "\n")) << file;
    EXPECT_EQ(LineStarting(file, "events: "), events);
    EXPECT_EQ(LineStarting(file, "thresholds: "), LineStarting(preset, "thresholds: "));
    EXPECT_EQ(CycleLines(file), cw);
    EXPECT_EQ(WithoutTimes(file.substr(file.find("frames: "))),
              WithoutTimes(preset.substr(preset.find("frames: "))));
}

// The simulated unit's own sparks (4 cylinders) from idle to high speed: a chain from
// the first second on that holds every spark, one interval after the other, up to the
// record's end, and frames of it.
TEST(AnalyseSecondary, TheSimulatedUnitsSparksFromIdleToHighSpeed) {
    constexpr double kRate = 500000;
    for (const int rpm : {700, 1500, 2000, 3000, 6000}) {
        SCOPED_TRACE(testing::Message() << rpm << " rpm");
        const std::string preset = "--signal 0=secondary --rpm " + std::to_string(rpm);
        const std::string out =
            RunSecondary({"--sim", preset, "--rate", "500000", "--seconds", "2"});
        std::vector<std::pair<std::string, long long>> cycles;
        std::size_t at = 0;
        while ((at = out.find("\n  ", at)) != std::string::npos) {
            char kind[16] = {};
            long long index = 0, pos = 0;
            if (std::sscanf(out.c_str() + at, "\n  %lld %15s at %lld:", &index, kind, &pos) == 3)
                cycles.emplace_back(kind, pos);
            ++at;
        }
        ASSERT_GT(cycles.size(), 10u) << out.substr(0, 600);
        EXPECT_EQ(cycles.front().first, "chain");
        EXPECT_LT(cycles.front().second, kRate);
        const double interval = kRate * 120 / rpm / 4;
        for (std::size_t i = 1; i < cycles.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "cycle " << i);
            EXPECT_TRUE(cycles[i].first == "strong" || cycles[i].first == "weak");
            EXPECT_NEAR(static_cast<double>(cycles[i].second - cycles[i - 1].second), interval,
                        0.01 * interval);
        }
        EXPECT_GT(static_cast<double>(cycles.back().second), 2 * kRate - 4 * interval);
        EXPECT_EQ(out.find("frames: 0\n"), std::string::npos);
    }
}

// The simulated unit's fastest engines, sparks 2.5 ms apart: 12 cylinders at 4,000 rpm and
// 6 at 8,000 rpm with the probe turned round (and 2 and 3 cylinders turned round at 10,000
// rpm), whole and as live steps of random sizes: the chain starts within a second and holds
// every spark, one interval after the other.
TEST(AnalyseSecondary, TheSimulatedUnitsFastEnginesStartWithinASecond) {
    const struct {
        const char* Preset;
        int Cylinders;
        int Rpm;
    } cases[] = {
        {"--signal 0=secondary --rpm 4000 --cylinders 12", 12, 4000},
        {"--signal 0=secondary --rpm 8000 --cylinders 6 --inverted", 6, 8000},
        // The learning of the fewest cylinders lasts longest: turned round, the live steps
        // start over from the samples the first learning read.
        {"--signal 0=secondary --rpm 10000 --cylinders 2 --inverted", 2, 10000},
        {"--signal 0=secondary --rpm 10000 --cylinders 3 --inverted", 3, 10000},
    };
    for (const auto& c : cases) {
        for (const char* rate : {"500000", "1000000"}) {
            for (const char* chunks : {"whole", "random:1", "random:2", "random:3"}) {
                SCOPED_TRACE(testing::Message() << c.Preset << ", " << rate << " Hz, " << chunks);
                const std::string out = RunSecondary(
                    {"--sim", c.Preset, "--rate", rate, "--seconds", "2", "--chunks", chunks});
                std::vector<std::pair<std::string, long long>> cycles;
                std::size_t at = 0;
                while ((at = out.find("\n  ", at)) != std::string::npos) {
                    char kind[16] = {};
                    long long index = 0, pos = 0;
                    if (std::sscanf(out.c_str() + at, "\n  %lld %15s at %lld:", &index, kind,
                                    &pos) == 3)
                        cycles.emplace_back(kind, pos);
                    ++at;
                }
                ASSERT_GT(cycles.size(), 10u) << out.substr(0, 600);
                const double r = std::stod(rate);
                EXPECT_EQ(cycles.front().first, "chain");
                EXPECT_LT(cycles.front().second, r)
                    << "the chain starts at " << cycles.front().second / r << " s";
                std::printf("[ start    ] %s, %s Hz, %s: the chain starts at %.3f s\n", c.Preset,
                            rate, chunks, cycles.front().second / r);
                const double interval = r * 120 / c.Rpm / c.Cylinders;
                int bad = 0;
                for (std::size_t i = 1; i < cycles.size(); ++i)
                    if (!(cycles[i].first == "strong" || cycles[i].first == "weak") ||
                        !(std::fabs(static_cast<double>(cycles[i].second - cycles[i - 1].second) -
                                    interval) <= 0.01 * interval))
                        if (bad++ == 0)
                            ADD_FAILURE() << "cycle " << i << " " << cycles[i].first << " at "
                                          << cycles[i].second;
                EXPECT_EQ(bad, 0);
                EXPECT_GT(static_cast<double>(cycles.back().second), 2 * r - 4 * interval);
            }
        }
    }
}

// The breakdown of each cycle line ("... breakdown B, ...").
std::vector<std::pair<long long, double>> Breakdowns(const std::string& text) {
    std::vector<std::pair<long long, double>> out;
    for (const std::string& line : CycleLines(text)) {
        long long at = 0;
        double b = 0;
        if (std::sscanf(line.c_str(), "%lld: breakdown %lf", &at, &b) == 2) out.emplace_back(at, b);
    }
    return out;
}

// A data file whose probe channel's set-up names a sensor: the voltages are read through
// the sensor's line and labelled with its prefix, "КВ" for the simulator's secondary sensor
// (kilovolts, prefix exponent 3), "В" for a sensor in volts and for a channel without one.
// The kV sensor turns the unit's volts into kilovolts at its own slope: the same sparks,
// each breakdown the line's value of the volts the file without a sensor gives.
TEST(AnalyseSecondary, TheVoltagesReadInTheUnitOfTheProbesSensor) {
    TAnalyseInput in;
    std::vector<std::uint8_t> packets;
    ASSERT_NO_FATAL_FAILURE(LoadPresetRecord("2", in, packets));
    ASSERT_FALSE(in.Content.Channels.Views.empty());
    ASSERT_EQ(in.Content.Channels.Views[0].Index, 0);
    test::TempDir dir;
    const auto run = [&](const TDataFileContent& content, const std::string& name) {
        TMemorySource samples(packets);
        TVectorSink sink;
        EXPECT_TRUE(WriteDataFileContent(content, samples, sink));
        const std::string path = dir / name;
        test::TempDir::WriteBytes(path, std::string(sink.Bytes().begin(), sink.Bytes().end()));
        return RunSecondary({path});
    };
    const std::string plain = run(in.Content, "plain.vx4");
    EXPECT_NE(plain.find("\nvoltages: В\n"), std::string::npos) << plain.substr(0, 300);

    const TCategorys catalogue = SimulatorSensors();
    ASSERT_FALSE(catalogue.empty());
    const auto sensor = [&](std::string_view name) {
        for (const TSensorData& s : catalogue[0].Sensors)
            if (s.Name == name) return s;
        ADD_FAILURE() << "no sensor " << name;
        return TSensorData{};
    };
    const TSensorData kv = sensor("Вторичное напряжение");
    ASSERT_EQ(kv.Prefix, 3);
    const TSensorData volts = sensor("Напряжение, В");
    ASSERT_EQ(volts.Prefix, 0);
    const double slope = (kv.MaxIn - kv.MinIn) / (kv.MaxOut - kv.MinOut);
    const double offset = kv.MinIn - slope * kv.MinOut;
    for (const TSensorData* s : {&kv, &volts}) {
        SCOPED_TRACE(s->Name);
        TDataFileContent c = in.Content;
        c.Channels.Views[0].SensorID = s->ID;
        // The oscilloscope's axis of the channel in the sensor's units.
        const double top = std::fabs(c.Header.Offset[0]);
        const bool kilo = s == &kv;
        c.Channels.Views[0].Minimum = kilo ? offset - slope * top : -top;
        c.Channels.Views[0].Maximum = kilo ? offset + slope * top : top;
        c.Sensors = {*s};
        const std::string out = run(c, kilo ? "kv.vx4" : "volts.vx4");
        EXPECT_NE(out.find(kilo ? "\nvoltages: КВ\n" : "\nvoltages: В\n"), std::string::npos)
            << out.substr(0, 300);
        if (!kilo) continue;
        const auto read = Breakdowns(out), base = Breakdowns(plain);
        ASSERT_GT(base.size(), 20u);
        std::size_t same = 0;
        for (const auto& [at, b] : base)
            for (const auto& [at2, b2] : read)
                if (at2 == at) {
                    ++same;
                    // Each printed to 0.001: the volts' rounding grows by the slope.
                    EXPECT_NEAR(b2, b * slope + offset, 0.001 * (std::fabs(slope) + 1));
                }
        EXPECT_GT(same, base.size() * 9 / 10) << "the same sparks";
    }
}

TEST(AnalyseSecondary, RefusedSignalsShowTheCheckLines) {
    const struct {
        std::vector<std::string_view> Args;
        std::string Line;
    } cases[] = {
        {{"--sim", kPreset, "--rate", "1000000", "--seconds", "0.5"},
         std::string("  (!) ") + sec_text::kTooShort + "\n"},
        {{"--sim", kPreset, "--rate", "80000", "--seconds", "2"},
         std::string("  (!) ") + sec_text::kRateError + "\n"},
    };
    for (const auto& c : cases) {
        const std::string out = RunSecondary(c.Args);
        SCOPED_TRACE(out);
        EXPECT_NE(out.find("check: failed\n" + c.Line), std::string::npos);
        EXPECT_EQ(out.find("derived: "), std::string::npos);
        EXPECT_EQ(out.find("events: "), std::string::npos);
    }
}

}  // namespace
}  // namespace vx
