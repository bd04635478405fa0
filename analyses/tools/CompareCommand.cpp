// vextor4-analyse compare: the cylinder comparison's detector of a signal type and the
// first-cylinder marks, on a data file, a preset, or the simulator's own signal of the type.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/tools/AnalyseTool.h"
#include "core/samples/Unpack.h"
#include "sim/CompareSignals.h"

namespace vx {

namespace {

const char* TypeName(int type) {
    static const char* const names[] = {
        "any signal (marks only)", "intake pulsation", "injectors",      "exhaust pulses",
        "battery while cranking",  "fuel rail",        "primary voltage"};
    return type >= 0 && type <= 6 ? names[type] : "?";
}

bool ParseInt(std::string_view text, int lo, int hi, int& value) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

constexpr double kGeneratorRate = 10000;

// The simulator's signal of the type (its defaults, no faults), at 800 rpm.
bool MakeGenerated(const TCompareOptions& o, CmpRun& run, std::string& name) {
    CmpEngine e;
    e.Cylinders = o.Cylinders;
    const double rate = kGeneratorRate;
    CmpSimRecord r;
    switch (o.Type) {
        case 0:
            r = MakeCmpSlotSines(e, CmpSlotSines{}, rate, 2);
            break;
        case 1:
            r = MakeCmpIntake(e, IntakeVacuum{}, rate, 2);
            break;
        case 2:
            r = MakeCmpInjectors(e, CmpInjectors{}, rate, 2);
            break;
        case 3:
            r = MakeCmpExhaust(e, CmpExhaust{}, rate, 2);
            break;
        case 4:
            r = MakeCmpStarter(e, CmpStarter{}, rate, 4);
            break;
        case 5:
            r = MakeCmpRail(e, CmpRail{}, rate, 2);
            break;
        case 6:
            r = MakeCmpPrimary(e, CmpPrimary{}, rate, 2);
            break;
        default:
            return false;
    }
    run.Signal = std::move(r.Signal);
    run.Sync = std::move(r.Sync);
    run.Rate = rate;
    name = "generator: type " + std::to_string(o.Type) + ", 800 rpm";
    return true;
}

// The signal channel (volts, or the kind's units by its codes) and the sync bytes.
bool Unpacked(const TAnalyseArgs& args, CmpRun& run, std::string& name, std::string& error) {
    TAnalyseInput in;
    if (!LoadInput(args, in, error)) return false;
    name = in.Name;
    if (in.Content.Kind == TSignalKind::Frames) {
        error = "frames are not analysed: the comparison wants a recorder record";
        return false;
    }
    const TAdcPrm& h = in.Record.Header;
    const auto ch = static_cast<std::size_t>(args.Compare.Channel - 1);
    if (h.ChannelOn[ch] == 0) {
        error = "channel " + std::to_string(args.Compare.Channel) + " is off";
        return false;
    }
    TUnpackPrm prm;
    prm.First = 0;
    prm.End = h.Samples;
    prm.Wanted[ch] = 1;
    prm.Wanted[kSyncChannel] = h.SyncBytes > 0 ? 1 : 0;
    prm.SyncAsBytes = 1;
    TUnpackResult res;
    if (!Unpack(in.Record, prm, res)) {
        error = "the record could not be unpacked";
        return false;
    }
    run.Signal.assign(res.Values[ch].begin(), res.Values[ch].end());
    run.Sync.assign(res.SyncBytes.begin(), res.SyncBytes.end());
    run.Rate = h.Rate;
    if (args.Compare.CodesPer > 0 && h.Gain[ch] != 0)
        for (double& v : run.Signal)
            v = ((v - h.Offset[ch]) / h.Gain[ch] - 2048) / args.Compare.CodesPer;
    return true;
}

}  // namespace

bool IsCompareOption(std::string_view option) {
    return option == "--type" || option == "--channel" || option == "--cylinders" ||
           option == "--codes";
}

bool ParseCompareOption(const std::vector<std::string_view>& args, std::size_t& i,
                        TAnalyseArgs& out, std::string& error) {
    const std::string_view a = args[i];
    if (i + 1 >= args.size()) {
        error = std::string(a) + " wants a value";
        return false;
    }
    const std::string_view v = args[++i];
    TCompareOptions& o = out.Compare;
    bool ok = true;
    if (a == "--type") {
        ok = ParseInt(v, 0, 6, o.Type);
        if (!ok) error = "--type wants 0 to 6";
    } else if (a == "--channel") {
        ok = ParseInt(v, 1, kAnalogChannels, o.Channel);
        if (!ok) error = "--channel wants 1 to 8";
    } else if (a == "--cylinders") {
        ok = ParseInt(v, 1, kCmpMaxCylinders, o.Cylinders);
        if (!ok) error = "--cylinders wants 1 to 12";
    } else {
        double k = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), k);
        ok = !v.empty() && ec == std::errc() && end == v.data() + v.size() && std::isfinite(k) &&
             k > 0;
        if (ok)
            o.CodesPer = k;
        else
            error = "--codes wants codes per unit above 0";
    }
    return ok;
}

std::string CompareUsage() {
    return "       vextor4-analyse compare [FILE | --sim \"OPTIONS\"] --type K [--channel CH]\n"
           "                               [--cylinders N] [--codes C]\n"
           "  compare    the cylinder comparison's detector of signal type K (0 any signal,\n"
           "             1 intake, 2 injectors, 3 exhaust, 4 battery while cranking, 5 fuel\n"
           "             rail, 6 primary voltage) on channel CH (default 1) and N cylinders\n"
           "             (default 4): its events, cycles and first-cylinder marks; without a\n"
           "             file or preset, on the simulator's own signal of the type. --codes C\n"
           "             reads the channel as (code - 2048) / C, the scale of vextor4-unitsim's\n"
           "             kinds (50 for injector, starter, primary; 10000 exhaust; 500 rail)\n";
}

int RunCompare(const TAnalyseArgs& args, std::string& out, std::string& error) {
    const TCompareOptions& o = args.Compare;
    if (o.Type < 0) {
        error = "compare wants --type 0 to 6";
        return 2;
    }
    CmpRun run;
    run.N = o.Cylinders;
    std::string name;
    const bool generated = args.File.empty() && !args.Preset;
    if (generated ? !MakeGenerated(o, run, name) : !Unpacked(args, run, name, error)) return 1;

    AppendF(out, "%s\n", name.c_str());
    AppendF(out, "type: %d (%s), channel %d, cylinders %d\n", o.Type, TypeName(o.Type), o.Channel,
          o.Cylinders);
    AppendF(out, "rate: %.6g Hz, samples: %lld, sync bytes: %zu\n", run.Rate,
          static_cast<long long>(run.Count()), run.Sync.size());

    DetectCmpEvents(run, o.Type);
    const int width = CmpEventWidth(o.Type);
    if (width > 0) {
        const std::size_t events = run.Events.size() / static_cast<std::size_t>(width);
        AppendF(out, "events: %zu (%d values each)\n", events, width);
        for (std::size_t k = 0; k < events; ++k) {
            AppendF(out, "event %zu:", k + 1);
            for (int f = 0; f < width; ++f)
                AppendF(
                    out, " %.10g",
                    run.Events[k * static_cast<std::size_t>(width) + static_cast<std::size_t>(f)]);
            out += '\n';
        }
        if (events == 0)
            AppendF(out, "failure: %s\n",
                  run.FailureText.empty() ? "too few events" : run.FailureText.c_str());
        AppendF(out, "cycles: %zu\n", run.CycleStart.size());
        for (std::size_t k = 0; k < run.CycleStart.size(); ++k)
            AppendF(out, "cycle %zu: start %.10g length %.10g\n", k + 1, run.CycleStart[k],
                  run.CycleLength[k]);
        if (run.Converted)
            AppendF(out, "conversion: slope %.10g offset %.10g\n", run.ConvertSlope,
                  run.ConvertOffset);
    }
    SeekCmpSyncMarks(run);
    AppendF(out, "marks: %zu\n", run.Marks.size());
    for (std::size_t k = 0; k < run.Marks.size(); ++k)
        AppendF(out, "mark %zu: %.10g\n", k + 1, run.Marks[k]);
    return 0;
}

}  // namespace vx
