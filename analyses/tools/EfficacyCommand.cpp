// vextor4-analyse efficacy: the cylinder-efficacy analysis of a data file or a preset as
// Calc runs it (whole record) or as the online mode follows a registration (--chunks);
// prints the result lines, the series' extents, the bars and the relative compression.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyses/efficacy/engine/CyfEngine.h"
#include "analyses/tools/AnalyseTool.h"
#include "core/general/General.h"

namespace vx {

namespace {

// The channel of the crank sensor: a preset's efficacy or crank kind, else channel 1.
int DefaultCps(const TAnalyseArgs& args) {
    // Channel numbers are zero-based here, so a data file without a preset starts on the channel
    // the report prints as 1.
    if (!args.Preset) return 0;
    const auto& ch = args.Preset->Unit.Engine.Channels;
    // The kind is the outer loop, so an efficacy channel anywhere beats a crank channel with a
    // lower index. With channels crank, efficacy the result is 1, not 0. Within one kind the
    // lowest index wins.
    for (const char* kind : {"efficacy", "crank"})
        for (std::size_t c = 0; c < ch.size(); ++c)
            if (ch[c] == kind) return static_cast<int>(c);
    return 0;
}

// The defaults go in first and the words are applied from left to right, so a repeated name keeps
// its last value. The first bad word ends the parse with error filled in and the earlier words
// already applied.
bool ParseSettings(const TAnalyseArgs& args, TCyfCalcInput& in, std::string& error) {
    TCyfPanelPrm& p = in.Panel;
    p.CpsChannel = static_cast<std::uint8_t>(DefaultCps(args));
    p.Pattern = "60-2";
    p.SparkAngle = 10;
    for (const std::string& w : args.Settings) {
        const auto [name, value] = SplitSettingWord(w);
        int n = 0;
        bool ok = true;
        if (name == "cps") {
            // The user counts channels from 1 and the panel from 0: cps=3 is stored as 2, and
            // RunEfficacy adds the 1 back when it prints.
            ok = ParseWholeInt(value, 1, 8, n);
            p.CpsChannel = static_cast<std::uint8_t>(n - 1);
        } else if (name == "pattern") {
            // Only the length is tested here, 1 to 26 characters; the text itself is passed on as
            // typed.
            ok = !value.empty() && value.size() <= 26;
            p.Pattern = std::string(value);
        } else if (name == "idle") {
            ok = ParseWholeInt(value, 100, 5000, n);
            p.IdleRpm = n;
        } else if (name == "work") {
            ok = ParseWholeInt(value, 100, 10000, n);
            p.WorkRpm = n;
        } else if (name == "spark") {
            ok = ParseWholeInt(value, -50, 99, n);
            p.SparkAngle = n;
        } else if (name == "order") {
            // The order is parsed into locals so that a rejected word leaves the panel's order
            // alone. Order and Cylinders are replaced together, because only the first Cylinders
            // entries count.
            std::array<std::uint8_t, 12> order{};
            int count = 0;
            ok = ParseFiringOrder(value, &order, &count);
            if (ok) {
                p.Order = order;
                p.Cylinders = static_cast<std::uint8_t>(count);
            }
        } else if (name == "trigger") {
            // Only the range is tested here. Whether the cylinder belongs to the order can be told
            // after the last word, since order= may follow trigger=.
            ok = ParseWholeInt(value, 1, 12, n);
            p.TriggerCylinder = static_cast<std::uint8_t>(n);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "efficacy: bad setting " + w + " (see --help)";
            return false;
        }
    }
    // The search stops after Cylinders entries, so the unused tail of the array cannot match. For
    // order 1-3-4-2 and trigger 4 it finds position 2.
    const auto at = std::find(p.Order.begin(), p.Order.begin() + p.Cylinders, p.TriggerCylinder);
    if (at == p.Order.begin() + p.Cylinders) {
        error = "efficacy: the trigger cylinder is not in the firing order";
        return false;
    }
    // This is a zero-based place in the firing order, not a cylinder number; RunEfficacy picks the
    // cycle series with it.
    p.TriggerPos = static_cast<std::uint8_t>(at - p.Order.begin());
    return true;
}

void PrintSeries(const char* name, const std::vector<double>& v, std::string& out) {
    AppendF(out, "%s:", name);
    for (const double x : v) {
        // A value that is not finite still takes its place in the row, so the values after it keep
        // their positions.
        if (std::isfinite(x))
            AppendF(out, " %.2f", x);
        else
            out += " -";  // no value: no cycle counted
    }
    out += '\n';
}

}  // namespace

TCommandHelp EfficacyHelp() {
    // ParseSettings sends the user to this text on a bad word, so a changed name or default there
    // has to be changed here too.
    return {"efficacy FILE|--sim \"OPTIONS\" [SETTING ...]\n",
            "  efficacy   the cylinder-efficacy analysis (crank sensor and the\n"
            "             first-cylinder marks of the synchronisation channel): result lines,\n"
            "             crank speed, spark advance, idle and load bars, relative compression;\n"
            "             settings after the input: cps=1..8 (a preset's efficacy or crank\n"
            "             channel, else 1), pattern=60-2, idle=800, work=1400, spark=10,\n"
            "             order=1-3-4-2, trigger=1; --chunks other than whole: online steps\n"};
}

bool SetUpEfficacy(const TAnalyseArgs& args, const TAnalyseInput& in, TCyfEngine& e,
                   std::string& error) {
    TCyfCalcInput& ci = e.Input;
    // Clearing the input first means ParseSettings starts from the panel's own defaults and
    // nothing of an earlier set-up remains.
    ci = {};
    if (!ParseSettings(args, ci, error)) return false;
    TOscSnapshot& s = ci.Snapshot;
    s.Source = in.Record;
    s.Header = in.Record.Header;
    s.SignalMode = in.Content.Kind;
    for (std::size_t ch = 0; ch < 8; ++ch) s.ChannelOn[ch] = s.Header.ChannelOn[ch] != 0;
    s.SyncOn = s.Header.SyncBytes > 0;
    s.DataMin = 0;
    // The extent is in seconds: 500000 samples at 100000 Hz give 5. A rate of zero gives an empty
    // extent instead of a division by zero.
    s.DataMax = s.Header.Rate > 0 ? s.Header.Samples / s.Header.Rate : 0;
    s.ViewMin = s.DataMin;
    s.ViewMax = s.DataMax;
    s.DataFileName = args.File;
    ci.OwnHeader = s.Header;
    return true;
}

// Returns 1 when the input cannot be loaded and 2 for bad settings. A calculation that yields
// nothing still returns 0 and is reported as "none" lines.
int RunEfficacy(const TAnalyseArgs& args, std::string& out, std::string& error) {
    TAnalyseInput in;
    if (!LoadInput(args, in, error)) return 1;
    TResultList list;
    TCyfEngine e(list);
    if (!SetUpEfficacy(args, in, e, error)) return 2;
    const TCyfPanelPrm& p = e.Input.Panel;
    AppendF(out, "%s\n", in.Name.c_str());
    std::string order;
    for (int k = 0; k < p.Cylinders; ++k)
        order += (k ? "-" : "") + std::to_string(p.Order[static_cast<std::size_t>(k)]);
    AppendF(out, "cps: channel %d, pattern %s, idle %d rpm, spark %d, order %s, trigger %d\n",
            p.CpsChannel + 1, p.Pattern.c_str(), p.IdleRpm, p.SparkAngle, order.c_str(),
            p.TriggerCylinder);

    // A record of frames is calculated whole even when chunks were asked for. If PrepareCalc
    // refuses the online run, neither branch calculates and the report below prints what the
    // engine holds.
    if (args.Chunks.Kind == TChunking::TKind::Whole || in.Content.Kind == TSignalMode::Frames) {
        TProgressSink none;
        e.Run(e.Input, none);
    } else if (e.PrepareCalc(false)) {
        // The replay is the registration: it runs from the first step to the last.
        e.Begin(TSignalSource());
        // The count goes up before the chunk is fed, so it includes the step after which
        // LiveRunning turns false.
        std::size_t steps = 0;
        TReplaySource(in.Record).Run(args.Chunks, [&](const TReplayChunk& c) {
            ++steps;
            e.Feed(c.Source);
            return e.LiveRunning;
        });
        e.End();
        AppendF(out, "online steps: %zu\n", steps);
    }

    out += "lines:\n";
    for (const std::string& l : list.Lines()) AppendF(out, "  %s\n", l.c_str());
    const TCyfResults& r = e.Prm.Res;
    if (r.Rpm.Count() > 0)
        AppendF(out, "rpm: %zu points, %.0f .. %.0f\n", r.Rpm.Count(), r.RpmMin, r.RpmMax);
    else
        out += "rpm: none\n";
    // The cycle count is that of the trigger cylinder's series; the clamp keeps the index inside
    // the array.
    const std::size_t tp = std::min<std::size_t>(p.TriggerPos, kCyfMaxCylinders - 1);
    AppendF(out, "cycles: %zu\n", r.Cyl[tp].Count());
    double sum = 0;
    int n = 0;
    // Flagged and non-finite pulses are left out of both the sum and n, so the mean is taken over
    // the pulses counted. The extremes printed beside it are the engine's own.
    for (std::size_t k = 0; k < r.Sa.Count(); ++k)
        if (!r.SaFlags[k] && std::isfinite(r.Sa.Y[k])) {
            sum += r.Sa.Y[k];
            ++n;
        }
    if (n > 0)
        AppendF(out, "spark advance: %d pulses, mean %.2f, %.2f .. %.2f\n", n, sum / n, r.SaMin,
                r.SaMax);
    else
        out += "spark advance: none\n";
    if (!r.IdleBars.empty())
        PrintSeries(("idle bars (" + r.IdleCaption + ")").c_str(), r.IdleBars, out);
    if (!r.WorkBars.empty())
        PrintSeries(("load bars (" + r.WorkCaption + ")").c_str(), r.WorkBars, out);
    if (!r.Compression.empty())
        PrintSeries("compression", r.Compression, out);
    else
        out += "compression: none\n";
    return 0;
}

}  // namespace vx
