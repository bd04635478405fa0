// vextor4-analyse pressure: the cylinder-pressure analysis over the whole record.
#include <cmath>
#include <cstdio>
#include <string>

#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/tools/AnalyseTool.h"
#include "sim/EngineKinds.h"

namespace vx {

namespace {

// The line that reads a channel of the simulated pressure kind in bar, whatever the
// header's gain: bar = (code - 2048) / codes per bar.
TSnapSensorLine SimPressureLine(const TAdcPrm& h, int ch) {
    // The line is applied to volts, with volts = gain * code + offset, so it undoes the header's
    // scaling first. With gain 0.01 and offset -20, code 2148 is 1.48 V; the slope gives 148 and
    // the offset -48 codes, together 100, divided by the codes per bar.
    const double g = h.Gain[static_cast<std::size_t>(ch)];
    const double o = h.Offset[static_cast<std::size_t>(ch)];
    // A gain of zero cannot be inverted, so the line stays at its default values.
    if (g == 0) return {};
    return {1 / (kPressureCodesPerBar * g), (-o / g - 2048) / kPressureCodesPerBar};
}

// A data file's linear sensor of a channel, if it has one.
bool FileSensorLine(const TDataFileContent& c, int ch, TSnapSensorLine& line, std::string& unit,
                    double& top) {
    // The first usable sensor of the channel wins. When none is found the outputs are not touched,
    // so the caller's NaN for the top value stays in force.
    for (const TChannelView& v : c.Channels.Views) {
        if (v.Index != ch || v.SensorID.empty()) continue;
        for (const TSensorData& s : c.Sensors) {
            // In is the measured value, Out the volts (as the oscilloscope reads them).
            if (s.ID != v.SensorID || s.Conversion == 0 || s.MaxOut == s.MinOut) continue;
            // The line runs through the sensor's two end points. For 0.5 V at 0 bar and 4.5 V at
            // 100 bar the slope is 25 and the offset -12.5, and 4.5 V reads 100 again.
            line.Slope = (s.MaxIn - s.MinIn) / (s.MaxOut - s.MinOut);
            line.Offset = s.MinIn - line.Slope * s.MinOut;
            unit = s.Unit;
            top = s.MaxIn;
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns 1 only when the input cannot be loaded. A record of the wrong kind or a calculation
// without a result is reported in the output and returns 0.
int RunPressure(const TAnalyseArgs& args, std::string& out, std::string& error) {
    TAnalyseInput in;
    if (!LoadInput(args, in, error)) return 1;
    const TDataFileContent& c = in.Content;
    AppendF(out, "%s\n", in.Name.c_str());
    if (c.Kind != TSignalMode::Recorder) {
        out += "the analysis wants a recorder record\n";
        return 0;
    }

    TOscSnapshot snap;
    snap.Header = in.Record.Header;
    snap.Source = in.Record;
    snap.SignalMode = TSignalMode::Recorder;
    snap.DataMin = 0;
    // The end of the data in seconds; a rate of zero gives an empty range rather than a division
    // by zero.
    snap.DataMax = snap.Header.Rate > 0 ? snap.Header.Samples / snap.Header.Rate : 0;
    for (int ch = 0; ch < kAnalogChannels; ++ch)
        snap.ChannelOn[static_cast<std::size_t>(ch)] =
            snap.Header.ChannelOn[static_cast<std::size_t>(ch)] != 0;
    snap.SyncOn = snap.Header.SyncBytes > 0;

    // The channels: a preset's by their kinds; a data file's as the demonstration stream
    // lays them out (pressure on channel 1, crank on channel 3).
    TCpxSettings set;
    set.PressureChannel = 0;
    // Zero-based, with -1 for no crank channel.
    int crank = -1;
    std::string how;
    if (args.Preset) {
        // The two kinds are picked differently: the last pressure channel wins, but the first
        // crank channel is kept.
        for (int ch = 0; ch < kAnalogChannels; ++ch) {
            const std::string& kind =
                args.Preset->Unit.Engine.Channels[static_cast<std::size_t>(ch)];
            if (kind == "pressure") set.PressureChannel = ch;
            if (kind == "crank" && crank < 0) crank = ch;
        }
        // Set after the loop, when the pressure channel is final, because the line depends on that
        // channel's gain and offset.
        snap.Sensors[static_cast<std::size_t>(set.PressureChannel)] =
            SimPressureLine(snap.Header, set.PressureChannel);
        snap.SensorLinear[static_cast<std::size_t>(set.PressureChannel)] = true;
        set.PressureUnitText = "бар";
        how = "the simulator's scale";
    } else {
        // The crank channel is used only if the record has it switched on; otherwise the analysis
        // goes on without one.
        if (snap.ChannelOn[2]) crank = 2;
        TSnapSensorLine line;
        std::string unit;
        // NaN means that the sensor's top value is not known, which is the case whenever the
        // simulator's scale is used.
        double top = kCpxNaN;
        if (FileSensorLine(c, 0, line, unit, top)) {
            how = "the file's sensor";
        } else {
            // No linear sensor in the file: read the channel at the simulator's scale.
            line = SimPressureLine(snap.Header, 0);
            unit = "бар";
            how = "the simulator's scale (the file has no linear sensor)";
        }
        snap.Sensors[0] = line;
        snap.SensorLinear[0] = true;
        set.PressureUnitText = unit;
        set.SensorTopValue = top;
        // The inversion set in the file is carried over per channel; the index test keeps it
        // inside the eight entries.
        for (const TChannelView& v : c.Channels.Views)
            if (v.Index < 8) snap.Inverted[v.Index] = v.Inverse != 0;
    }
    // The items count from 1 with 0 for none, so crank index 2 becomes 3 and -1 becomes 0.
    set.CrankItem = crank + 1;
    set.SyncItem = snap.SyncOn ? 1 : 0;
    AppendF(out, "pressure: channel %d (%s), crank: %s, sync: %s\n", set.PressureChannel + 1,
            how.c_str(), crank >= 0 ? std::to_string(crank + 1).c_str() : "none",
            set.SyncItem > 0 ? "on" : "off");

    TCpxResults res;
    TResultList list;
    TCpxRun run;
    // The pulses, teeth, marks and cycles found on the way are printed even when valid is false,
    // which shows how far the calculation got.
    const bool valid = CpxCalc(snap, set, res, list, run);
    for (const std::string& line : list.Lines()) out += line + "\n";

    AppendF(out, "pulses: %zu\n", run.Pulses.size());
    for (std::size_t i = 0; i < run.Pulses.size(); ++i) {
        const TCpxPulse& p = run.Pulses[i];
        AppendF(out, "  %zu: at %lld, zero %lld, peak %.3f %s%s, angle %.1f\n", i,
                static_cast<long long>(p.Position), static_cast<long long>(p.ZeroCrossing), p.Peak,
                res.PressureUnit.c_str(), p.FlatTop ? " flat" : "", p.Angle);
    }
    AppendF(out, "teeth: %zu, wheel: %s\n", run.Teeth.size(),
            run.TeethPerRev > 0 ? run.WheelText.c_str() : "not calibrated");
    AppendF(out, "marks: %zu\n", run.Marks.size());
    // There may be fewer angles than marks; a mark without one is printed with NaN instead of
    // reading past the end.
    for (std::size_t i = 0; i < run.Marks.size(); ++i)
        AppendF(out, "  %zu: at %lld, angle %.1f\n", i, static_cast<long long>(run.Marks[i]),
                i < run.MarkAngles.size() ? run.MarkAngles[i] : kCpxNaN);
    AppendF(out, "cycles: %d from pulse %d%s\n", res.CycleCount, res.FirstPulse,
            valid ? "" : " (no result)");
    for (std::size_t i = 0; i < res.Cycles.size(); ++i) {
        const TCpxCycle& cy = res.Cycles[i];
        AppendF(out, "  %zu: at %lld, angle %.1f, %.1f rpm, load class %d\n", i,
                static_cast<long long>(cy.Position), cy.Angle, cy.Rpm, cy.LoadClass);
    }
    // The ratio, averages, valve events and load maps are printed only for a valid result.
    if (!valid) return 0;

    // What the steps after the grid made of the cycles.
    std::size_t dropped = 0, plateaus = 0;
    // The two counts are independent, so a ratio that is both dropped and from the plateau is
    // counted in each.
    for (const TCpxCycleRatio& r : run.CycleRatios) {
        if (r.Dropped) ++dropped;
        if (r.Plateau) ++plateaus;
    }
    AppendF(out,
            "stable cycles: %zu, ratios: %zu (%zu from the plateau, %zu dropped), "
            "distortions: %d\n",
            run.StableCycles.size(), run.CycleRatios.size(), plateaus, dropped, run.Distortions);
    AppendF(out, "ratio %.3f, losses %.3f %%\n", res.Compression, res.Losses);
    const TCpxAverages& avg = res.Averages;
    AppendF(out, "averages: %s, pressure %zu points, gas %zu points\n", avg.Enabled ? "on" : "off",
            avg.Pressure.size(), avg.Gas.size());
    AppendF(out, "valve events: EVO %.0f, IVC %.0f\n", res.ValveEvents[kCpxExhaustOpens][0],
            res.ValveEvents[kCpxIntakeCloses][0]);
    AppendF(out, "load maps: intake %zu, exhaust %zu, spark advance %zu points\n",
            res.Maps.Intake.size(), res.Maps.Exhaust.size(), res.Maps.SparkAdvance.size());
    return 0;
}

}  // namespace vx
