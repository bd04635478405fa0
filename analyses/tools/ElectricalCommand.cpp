// vextor4-analyse electrical: the electrical analysis of a data file or a preset, with the
// window's inputs given as settings; prints the result lines, the record and the map.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "analyses/electrical/engine/PwrCalc.h"
#include "analyses/tools/AnalyseTool.h"
#include "sim/ElectricalGenerator.h"

namespace vx {

namespace {

// The whole text has to be a number: "500A" fails because the parse stops before the end. The
// finite test is needed because from_chars also accepts "inf" and "nan". On failure value may
// already have been overwritten.
bool ParseNumber(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The text is read as a double first, so "4.0" and "1e3" pass as whole numbers while "4.5" does
// not. The range is tested before the cast, which keeps the cast defined, and value is left
// unchanged on failure.
bool ParseInt(std::string_view text, int lo, int hi, int& value) {
    double d = 0;
    if (!ParseNumber(text, d) || d != std::trunc(d) || d < lo || d > hi) return false;
    value = static_cast<int>(d);
    return true;
}

// What the setting words gave, collected before the input is loaded. The two Given flags let
// RunElectrical tell a user's choice from a default, so that captions or a preset do not override
// it.
struct TElectricalSettings {
    TPwrInputs Inputs;
    bool ChannelsGiven = false;
    double ClampSlope = kClampSlope, ClampOffset = kClampOffset;
    double ProbeSlope = kProbeSlope, ProbeOffset = kProbeOffset;
    bool FuelGiven = false;
};

// Words are applied from left to right and the first bad one ends the parse. The caller drops the
// whole run then, so half-applied settings are not used.
bool ParseSettings(const std::vector<std::string>& words, TElectricalSettings& s,
                   std::string& error) {
    // The position in this list is the number stored in Inputs.Standard, SAE being 2, so
    // reordering the names changes the meaning of the stored value.
    static constexpr std::string_view kStandards[] = {"EN", "DIN", "SAE", "CCA", "IEC"};
    for (const std::string& w : words) {
        const auto [name, value] = SplitSettingWord(w);
        int n = 0;
        bool ok = true;
        // This word has no value, so it is compared whole and before the name tests.
        if (w == "marks") {
            s.Inputs.DebugMarks = true;
        } else if (name == "I" || name == "U" || name == "Sm" || name == "Sp" || name == "Gm" ||
                   name == "Gp") {
            ok = ParseInt(value, name.size() == 1 ? 1 : 0, 8, n);
            const int ch = n - 1;  // 0: none
            if (name == "I") s.Inputs.ChI = ch;
            if (name == "U") s.Inputs.ChU = ch;
            if (name == "Sm") s.Inputs.ChStarterMinus = ch;
            if (name == "Sp") s.Inputs.ChStarterPlus = ch;
            if (name == "Gm") s.Inputs.ChAltMinus = ch;
            if (name == "Gp") s.Inputs.ChAltPlus = ch;
            s.ChannelsGiven = s.ChannelsGiven || name.size() == 1;
        } else if (name == "clamp") {
            ok = ParseNumber(value, s.ClampSlope);
        } else if (name == "probe") {
            // Both halves are required: probe=10:5 gives slope 10 and offset 5, while probe=10 or
            // probe=10: is refused. The colon is tested first because the substr calls depend on
            // its position.
            const std::size_t colon = value.find(':');
            ok = colon != std::string_view::npos &&
                 ParseNumber(value.substr(0, colon), s.ProbeSlope) &&
                 ParseNumber(value.substr(colon + 1), s.ProbeOffset);
        } else if (name == "fuel") {
            ok = value == "petrol" || value == "diesel";
            s.Inputs.Fuel = value == "diesel" ? 1 : 0;
            // Recorded even for petrol, so that an explicit fuel=petrol holds against a diesel
            // preset.
            s.FuelGiven = true;
        } else if (name == "cylinders") {
            ok = ParseInt(value, 1, 12, n);
            s.Inputs.Cylinders = n;
        } else if (name == "vh") {
            ok = ParseInt(value, 600, 6000, n);
            s.Inputs.Vh = n;
        } else if (name == "te") {
            ok = ParseInt(value, -30, 30, n);
            s.Inputs.Te = n;
        } else if (name == "cca") {
            ok = ParseInt(value, 50, 1500, n);
            s.Inputs.RatedCurrent = n;
        } else if (name == "standard") {
            // An unknown name leaves the iterator at the end, and ok is then false, so the index
            // stored below is dropped with the run.
            const auto* it = std::find(std::begin(kStandards), std::end(kStandards), value);
            ok = it != std::end(kStandards);
            s.Inputs.Standard = static_cast<std::uint8_t>(it - std::begin(kStandards));
        } else {
            ok = false;
        }
        if (!ok) {
            error = "electrical: bad setting " + w + " (see --help)";
            return false;
        }
    }
    return true;
}

// The local time of day as HH:MM:SS, used as the clock of the calculation's inputs. localtime_r
// fills the caller's own structure instead of a shared static one.
std::string ClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

void PrintRecord(const TPwrResult& r, std::string& out) {
    // The order of the rows is the order of the output. A field of the result shows up in the
    // report only when it has a row here.
    const std::pair<const char*, double> rows[] = {
        {"U0", r.U0},
        {"U0 norm low", r.U0NormLow},
        {"U0 norm high", r.U0NormHigh},
        {"Soc", r.Soc},
        {"UMin", r.UMin},
        {"UDrop", r.UDrop},
        {"BatteryRm", r.BatteryRm},
        {"BatteryRmCap", r.BatteryRmCap},
        {"BatteryRmOuter", r.BatteryRmOuter},
        {"Icc", r.Icc},
        {"IccCap", r.IccCap},
        {"IccOuter", r.IccOuter},
        {"Residual", r.Residual},
        {"RelayTime", r.RelayTime},
        {"RelayCurrent", r.RelayCurrent},
        {"CrankTime", r.CrankTime},
        {"CrankRpm", r.CrankRpm},
        {"RpmCap", r.RpmCap},
        {"StarterRm", r.StarterRm},
        {"StarterRmCapLow", r.StarterRmCapLow},
        {"StarterRmCapHigh", r.StarterRmCapHigh},
        {"StarterRmOuterLow", r.StarterRmOuterLow},
        {"StarterRmOuterHigh", r.StarterRmOuterHigh},
        {"IMax", r.IMax},
        {"IMaxCapLow", r.IMaxCapLow},
        {"IMaxCapHigh", r.IMaxCapHigh},
        {"IMaxOuterLow", r.IMaxOuterLow},
        {"IMaxOuterHigh", r.IMaxOuterHigh},
        {"DropMinusStarter", r.DropMinusStarter},
        {"DropPlusStarter", r.DropPlusStarter},
        {"DropCap", r.DropCap},
        {"DropOuter", r.DropOuter},
        {"UTerminal", r.UTerminal},
        {"RMinusStarterm", r.RMinusStarterm},
        {"RPlusStarterm", r.RPlusStarterm},
        {"Breaks", r.Breaks},
        {"BreakKind", r.BreakKind},
        {"Closures", r.Closures},
        {"ChargeDelay", r.ChargeDelay},
        {"ChargeTime", r.ChargeTime},
        {"ChargeUAvg", r.ChargeUAvg},
        {"ChargeUMax", r.ChargeUMax},
        {"UIdle", r.UIdle},
        {"UWork", r.UWork},
        {"ULoad", r.ULoad},
        {"IWork", r.IWork},
        {"ILoad", r.ILoad},
        {"DropPhase", r.DropPhase},
        {"DropMinusAlt", r.DropMinusAlt},
        {"DropPlusAlt", r.DropPlusAlt},
        {"RMinusAltm", r.RMinusAltm},
        {"RPlusAltm", r.RPlusAltm},
        {"RAltOuter", r.RAltOuter},
        {"RAltNorm", r.RAltNorm},
        {"GlowTime", r.GlowTime},
        {"GlowStartPerPlug", r.GlowStartPerPlug},
        {"GlowMeanPerPlug", r.GlowMeanPerPlug},
        {"GlowFinalPerPlug", r.GlowFinalPerPlug},
    };
    AppendF(out, "record: %s\n", r.Name.c_str());
    // The braces widen the small integer fields to the types that the format expects and would not
    // compile if a value could be lost.
    AppendF(out, "  inputs: %s, %d cylinders, Vh %d, Te %d, rated %d A, standard %u\n",
            r.Fuel == 1 ? "diesel" : "petrol", int{r.Cylinders}, r.Vh, r.Te, r.RatedCurrent,
            unsigned{r.Standard});
    for (const auto& [name, value] : rows) AppendF(out, "  %s: %.6g\n", name, value);
}

void PrintMap(const TPwrState& s, std::string& out) {
    out +=
        "map: grades by temperature (rows, -30 .. 30 C) and charge (columns, 20 .. 100 %),"
        " the battery in brackets\n";
    for (int t = 0; t < kStartMapTemps; ++t) {
        // Each row is a step of two degrees: row 0 is -30, row 15 is 0 and row 30 is +30.
        AppendF(out, "  %+3d:", 2 * t - 30);
        for (int j = 0; j < kStartMapCharges; ++j) {
            const unsigned g = s.Map[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)];
            // The brackets take the place of the two spaces around an ordinary grade, so the
            // columns stay aligned.
            if (t == s.MarkerT && j == s.MarkerJ)
                AppendF(out, "[%u]", g);
            else
                AppendF(out, " %u ", g);
        }
        out += '\n';
    }
}

}  // namespace

TCommandHelp ElectricalHelp() {
    return {"electrical FILE|--sim \"OPTIONS\" [SETTING ...]\n",
            "  electrical the electrical analysis (battery, starter, alternator, glow plugs):\n"
            "             its result lines, record and starting map. Settings:\n"
            "             I=CH U=CH  current and voltage channels (1..8; default the channels\n"
            "                        captioned current and battery, else 1 and 2)\n"
            "             Sm=CH Sp=CH Gm=CH Gp=CH  starter and alternator terminal probes\n"
            "                        (0 or absent: none)\n"
            "             clamp=A/V  the current sensor's line (default 500: 2 mV per A)\n"
            "             probe=SLOPE:OFFSET  the voltage sensor's line (default 10:10)\n"
            "             fuel=petrol|diesel (a preset with --diesel: diesel) cylinders=N\n"
            "             vh=CM3 te=C cca=A standard=EN|DIN|SAE|CCA|IEC  marks\n"};
}

// Settings are parsed before the input is loaded, so a bad word returns 2 without reading the
// record. A load failure returns 1, and a run without a record still returns 0.
int RunElectrical(const TAnalyseArgs& args, std::string& out, std::string& error) {
    TElectricalSettings set;
    if (!ParseSettings(args.Settings, set, error)) return 2;
    TAnalyseInput in;
    if (!LoadInput(args, in, error)) return 1;
    const TDataFileContent& content = in.Content;
    if (!set.ChannelsGiven) {
        // The simulator's channels by the kinds they carry.
        for (const TChannelView& v : content.Channels.Views) {
            if (v.Caption == "current") set.Inputs.ChI = v.Index;
            if (v.Caption == "battery") set.Inputs.ChU = v.Index;
        }
    }
    // The preset's engine decides the fuel only when no fuel= word was given.
    if (args.Preset && !set.FuelGiven && args.Preset->Unit.Engine.Diesel) set.Inputs.Fuel = 1;
    if (set.Inputs.Clock.empty()) set.Inputs.Clock = ClockNow();

    TOscSnapshot snap;
    snap.Header = in.Record.Header;
    snap.Source = in.Record;
    snap.SignalMode = content.Kind;
    for (int ch = 0; ch < 8; ++ch)
        snap.ChannelOn[static_cast<std::size_t>(ch)] =
            snap.Header.ChannelOn[static_cast<std::size_t>(ch)] != 0;
    // Gives a channel its straight line and marks it as linear. A channel of -1 or beyond the
    // eighth is skipped, since it would index outside the arrays.
    const auto line = [&](int ch, double slope, double offset) {
        if (ch < 0 || ch >= 8) return;
        snap.Sensors[static_cast<std::size_t>(ch)] = {slope, offset};
        snap.SensorLinear[static_cast<std::size_t>(ch)] = true;
    };
    // The order matters when both settings name the same channel: the current sensor's line is
    // written last and stays.
    line(set.Inputs.ChU, set.ProbeSlope, set.ProbeOffset);
    line(set.Inputs.ChI, set.ClampSlope, set.ClampOffset);
    // Only a data file has a name and a start time of its own; a preset keeps the snapshot's
    // initial values for both.
    if (!args.File.empty()) {
        snap.DataFileName = args.File;
        snap.DataMin = content.View.DataStart;
    }

    TPwrRunSettings settings;
    settings.Inputs = set.Inputs;
    TProgressSink progress;
    // The references below point into run, so it has to live until the last line is printed.
    const TPwrRun run = RunPwr(snap, settings, progress);
    const TResultList& list = run.Lines;
    const TPwrState& state = run.Result.State;
    const std::vector<TPwrMark>& marks = run.Result.Marks;
    AppendF(out, "%s\n", in.Name.c_str());
    AppendF(out, "current: channel %d, voltage: channel %d\n", set.Inputs.ChI + 1,
            set.Inputs.ChU + 1);
    out += "lines:\n";
    for (const std::string& l : list.Lines()) out += "  " + l + "\n";
    for (const TPwrMark& m : marks) AppendF(out, "mark %s at %.6f s\n", m.Name.c_str(), m.Time);
    // The result lines and marks are already out at this point. This test has to precede front(),
    // which is undefined on an empty list.
    if (!state.Valid) {
        out += "no record\n";
        return 0;
    }
    PrintRecord(state.Results.front(), out);
    // The starting map has its own flag, because a valid record may come without one.
    if (state.MapValid) PrintMap(state, out);
    return 0;
}

}  // namespace vx
