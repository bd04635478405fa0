// vextor4-analyse compare: the cylinder comparison's detector of a signal type and the
// first-cylinder marks, on a data file, a preset, or the simulator's own signal of the type;
// then the whole run over the record as the window's Calc makes it (cycles, slots, the
// statistics panels and the averaged signal).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "analyses/cylinder/compare/engine/CmpCalc.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/cylinder/compare/engine/CmpRecordSamples.h"
#include "analyses/tools/AnalyseTool.h"
#include "core/samples/UnpackPrm.h"
#include "platform/Format.h"
#include "sim/CompareRecord.h"
#include "sim/CompareSignals.h"

namespace vx {

namespace {

// The index is the signal type itself, so the order of names has to match the type numbers that
// --type accepts. A type outside 0 to 6 gives "?" and does not index past the table.
const char* TypeName(int type) {
    static const char* const names[] = {
        "any signal (marks only)", "intake pulsation", "injectors",      "exhaust pulses",
        "battery while cranking",  "fuel rail",        "primary voltage"};
    return type >= 0 && type <= 6 ? names[type] : "?";
}

// Used both to make the samples and for the header they are packed under. The two have to agree,
// because the record's length in seconds is later worked out from that header's rate.
constexpr double kGeneratorRate = 10000;

// Codes per unit the generator's record is packed with (the unit simulator's scales).
double GeneratorCodes(int type) {
    // Indexed by signal type. At 50 codes per unit a step of 10 units spans 500 codes, at 10000 a
    // step of 0.01 spans 100. The clamp keeps an out-of-range type inside the table.
    static const double codes[] = {1000, 1000, 50, 10000, 50, 500, 50};
    return codes[std::clamp(type, 0, 6)];
}

// The simulator's signal of the type (its defaults, no faults), at 800 rpm.
bool MakeGenerated(const TCompareOptions& o, CmpRun& run, std::string& name) {
    // The cylinder count is the one engine value taken from the options; the rest stay at their
    // defaults. The "800 rpm" in the name below is fixed text, not read from the engine, so a
    // speed set here has to be changed there too.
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
        case 4: {
            // 2 s at rest, 3 s cranking, 2 s at rest.
            CmpStarter p;
            p.StartAt = 2;
            p.StopAt = 5;
            r = MakeCmpStarter(e, p, rate, 7);
            break;
        }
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

// The record's header with the channel read as (code - 2048) / codes when --codes is given
// (the kind's scale), else as it stands.
TAdcPrm ScaledHeader(const TCompareOptions& o, const TAdcPrm& header) {
    // Works on a copy, so the loaded record's own header keeps its gain and offset.
    TAdcPrm h = header;
    if (o.CodesPer > 0) {
        const auto ch = static_cast<std::size_t>(o.Channel - 1);
        // Gain and offset together give (code - 2048) / K. With K = 50 the gain is 0.02 and the
        // offset -40.96, so code 2548 reads as 50.96 - 40.96 = 10 units and code 2048 as 0.
        // CodesPer is above 0 here, so the division holds.
        h.Gain[ch] = 1 / o.CodesPer;
        h.Offset[ch] = -2048 / o.CodesPer;
    }
    return h;
}

// The signal channel (volts, or the kind's units by its codes) and the sync bytes of the
// loaded record, read a window at a time as the comparison's run reads them.
bool Windowed(const TAnalyseArgs& args, const TAnalyseInput& in, CmpRun& run,
              std::unique_ptr<CmpRecordSamples>& record, std::string& error) {
    // Checked before anything else because the input's Record is not filled for frames, and the
    // header read below comes from it.
    if (in.Content.Kind == TSignalMode::Frames) {
        error = "frames are not analysed: the comparison wants a recorder record";
        return false;
    }
    const TAdcPrm& h = in.Record.Header;
    // The option counts channels from 1, the header's arrays and the sample reader from 0.
    const int ch = args.Compare.Channel - 1;
    if (h.ChannelOn[static_cast<std::size_t>(ch)] == 0) {
        error = "channel " + std::to_string(args.Compare.Channel) + " is off";
        return false;
    }
    TSignalSource src = in.Record;
    src.Header = ScaledHeader(args.Compare, h);
    record = std::make_unique<CmpRecordSamples>(src, TUnpackPrm{}, ch, 0, h.Samples, nullptr);
    // Running out of memory and a failed read both leave this false, so they end in the same
    // message as an Open that returns false.
    bool open = false;
    try {
        open = record->Open();
    } catch (const std::bad_alloc&) {
    } catch (const CmpReadError&) {
    }
    if (!open) {
        error = "the record could not be unpacked";
        return false;
    }
    // A plain pointer: the caller's unique_ptr owns the reader and has to keep it alive for as
    // long as the detector or the mark search uses run.
    run.Source = record.get();
    run.Rate = h.Rate;
    return true;
}

// The generator's signal packed as a recorder record of channel 1.
struct TCompareInput {
    // Header and Simulated are filled by the packing step and Snap then takes its source from
    // Simulated, so the three are kept together for the length of the run.
    TAdcPrm Header = CmpRecordHeader(0, kGeneratorRate);
    TSimRecord Simulated;
    TOscSnapshot Snap;
};

// The oscilloscope showing the whole record.
void FillSnapshot(const TAdcPrm& h, TOscSnapshot& s) {
    // Sets the header and what is derived from it, but leaves s.Source alone; the caller sets that
    // separately.
    s.Header = h;
    s.SignalMode = TSignalMode::Recorder;
    s.DataMin = 0;
    // Seconds from the sample count: 20000 samples at 10000 Hz give 2. A rate of 0 gives an empty
    // span instead of a division by zero.
    s.DataMax = h.Rate > 0 ? h.Samples / h.Rate : 0;
    s.ViewMax = s.DataMax;
    for (std::size_t c = 0; c < 8; ++c) s.ChannelOn[c] = h.ChannelOn[c] != 0;
    s.SyncOn = h.SyncBytes > 0;
}

// A stored text on one line.
std::string OneLine(std::string text) {
    // Each CR LF pair becomes one space and the search resumes at that space. The text loses a
    // character every time, so the loop ends; a lone LF is left as it is.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.replace(at, 2, " ");
    return text;
}

std::string Value(double v) {
    return Format("%.3f", {v}, '.');
}

// The whole run as the window's Calc makes it, every question answered Yes.
void RunCompareCalc(const TCompareOptions& o, const TOscSnapshot& snap, std::string& out) {
    // Builds the settings a user would otherwise choose in the window, then repeats RunCmp until
    // it has no question left. The report is taken from the last run, so messages of the earlier,
    // interrupted runs are not printed.
    TCmpSettings set;
    set.SignalType = o.Type;
    set.SignalChannel = o.Channel - 1;
    set.N = o.Cylinders;
    // Plain numeric order: slot 1 is cylinder 1, slot 2 cylinder 2 and so on, so 4 cylinders give
    // 1, 2, 3, 4. The slot lines below print the cylinder from the result's own Order.
    for (int k = 0; k < o.Cylinders; ++k)
        set.Order[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + 1);
    // A channel or sync input that the snapshot does not show is passed on as an invalid choice,
    // leaving it to RunCmp to respond.
    set.SignalComboInvalid = !snap.ChannelOn[static_cast<std::size_t>(set.SignalChannel)];
    set.SyncComboInvalid = !snap.SyncOn;
    TProgressSink sink;
    TCmpCalcRun run = RunCmp(snap, set, sink);
    // A question the run stopped at: Yes, and the run again with the answer.
    while (!run.Asked.empty()) {
        AppendF(out, "question: %s - yes\n", OneLine(CmpQuestionBox(run.Asked[0]).Text).c_str());
        // The answer is stored in set, which carries over to the next run. Without it the same
        // question would come back and the loop would not end.
        CmpAnswer(set, run.Asked[0], true);
        run = RunCmp(snap, set, sink);
    }
    for (const TCmpBox& box : run.Boxes)
        AppendF(out, "message (%s): %s\n", box.Icon == TCmpIcon::Error ? "error" : "warning",
                OneLine(box.Text).c_str());
    const CmpResult& res = run.Result;
    // Without a valid result the report stops after the messages and this line, since the cycles,
    // panels and averaged signal below are read from the result.
    const bool ok = res.Valid;
    AppendF(out, "comparison: %s\n", ok ? "valid" : "no result");
    if (!ok) return;
    AppendF(out, "comparison cycles: %zu, sync index %d, cylinders %s\n", res.Cycles.size(),
            res.SyncIndex, res.CylindersIdentified ? "identified" : "not identified");
    const auto N = static_cast<std::size_t>(res.N);
    for (std::size_t p = 0; p < res.Cycles.size(); ++p) {
        const TCmpCycle& cy = res.Cycles[p];
        AppendF(out, "comparison cycle %zu: %s rpm, window %s..%s deg\n", p + 1,
                Value(cy.Speed).c_str(), Value(cy.WindowAngle).c_str(),
                Value(cy.WindowAngleEnd).c_str());
        for (std::size_t c = 0; c < N; ++c)
            AppendF(out, "  slot %zu (cylinder %d): samples %lld..%lld, %s..%s deg, %s..%s s\n",
                    c + 1, res.Order[c], static_cast<long long>(cy.SlotStart[c]),
                    static_cast<long long>(cy.SlotEnd[c]), Value(cy.AngleStart[c]).c_str(),
                    Value(cy.AngleEnd[c]).c_str(), Format("%.6f", {cy.TimeStart[c]}, '.').c_str(),
                    Format("%.6f", {cy.TimeEnd[c]}, '.').c_str());
    }
    for (std::size_t p = 0; p < 2; ++p) {
        const TCmpStatPanel& panel = res.Panels[p];
        AppendF(out, "panel %zu: %s (icon %d, kind %d)\n", p + 1, panel.Caption.c_str(), panel.Icon,
                panel.Kind);
        std::string bars;
        // A cylinder without a value prints "-", so the position in the line still tells which
        // slot a bar belongs to.
        for (std::size_t c = 0; c < N; ++c)
            bars += " " + (panel.Bars[c] ? Value(*panel.Bars[c]) : std::string("-"));
        AppendF(out, "panel %zu bars:%s\n", p + 1, bars.c_str());
    }
    AppendF(out, "averaged signal: %zu points\n", res.Avr.size());
}

}  // namespace

// ParseCompareOption treats whatever is not one of the first three names as --codes, so an option
// added here needs its own branch there.
bool IsCompareOption(std::string_view option) {
    return option == "--type" || option == "--channel" || option == "--cylinders" ||
           option == "--codes";
}

bool ParseCompareOption(const std::vector<std::string_view>& args, std::size_t& i,
                        TAnalyseArgs& out, std::string& error) {
    const std::string_view a = args[i];
    // On a missing value i stays on the option. Otherwise it is left on the value, so the caller's
    // loop steps on to the next option from there.
    if (i + 1 >= args.size()) {
        error = std::string(a) + " wants a value";
        return false;
    }
    const std::string_view v = args[++i];
    TCompareOptions& o = out.Compare;
    bool ok = true;
    if (a == "--type") {
        ok = ParseWholeInt(v, 0, 6, o.Type);
        if (!ok) error = "--type wants 0 to 6";
    } else if (a == "--channel") {
        ok = ParseWholeInt(v, 1, kAnalogChannels, o.Channel);
        if (!ok) error = "--channel wants 1 to 8";
    } else if (a == "--cylinders") {
        ok = ParseWholeInt(v, 1, kCmpMaxCylinders, o.Cylinders);
        if (!ok) error = "--cylinders wants 1 to 12";
    } else {
        // Parsed into a local so that a rejected value cannot disturb CodesPer, where 0 means that
        // the header's own scale is kept.
        double k = 0;
        ok = ParsePositive(v, k);
        if (ok)
            o.CodesPer = k;
        else
            error = "--codes wants codes per unit above 0";
    }
    return ok;
}

// The ranges, defaults and scales are typed out in the text, so a change to TCompareOptions or to
// the limits in ParseCompareOption has to be repeated here.
TCommandHelp CompareHelp() {
    return {
        "compare [FILE|--sim \"OPTIONS\"] --type K [--channel CH] [--cylinders N]"
        " [--codes C]\n",
        "  compare    the cylinder comparison's detector of signal type K (0 any signal,\n"
        "             1 intake, 2 injectors, 3 exhaust, 4 battery while cranking, 5 fuel\n"
        "             rail, 6 primary voltage) on channel CH (default 1) and N cylinders\n"
        "             (default 4): its events, cycles and first-cylinder marks; without a\n"
        "             file or preset, on the simulator's own signal of the type. --codes C\n"
        "             reads the channel as (code - 2048) / C, the scale of vextor4-unitsim's\n"
        "             kinds (50 for injector, starter, primary; 10000 exhaust; 500 rail).\n"
        "             Then the whole comparison over the record (every question answered\n"
        "             yes): its cycles with the slots' samples, angles and times, both\n"
        "             statistics panels' captions and bars, the averaged signal's length\n"};
}

// Works in two passes. The first runs the detector and the mark search directly on a CmpRun and
// lists what they find; the second puts the record in an oscilloscope snapshot and runs the whole
// comparison on it. Returns 2 for a missing type, 1 when the input cannot be made, loaded, read or
// packed, and 0 otherwise, even if no events or no valid result came out.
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
    // Declared ahead of record and at function level: the record's place points into this input's
    // buffers, and both passes read from it.
    TAnalyseInput in;
    std::unique_ptr<CmpRecordSamples> record;
    if (generated) {
        if (!MakeGenerated(o, run, name)) return 1;
    } else {
        if (!LoadInput(args, in, error)) return 1;
        name = in.Name;
        if (!Windowed(args, in, run, record, error)) return 1;
    }
    // The generator's samples as they were made, for the record the whole run unpacks.
    std::vector<double> generatedSignal;
    std::vector<std::uint8_t> generatedSync;
    // Copied before the detector and the mark search get run to work on, so that the packed record
    // is built from untouched samples. For a loaded record both vectors stay empty.
    if (generated) {
        generatedSignal = run.Signal;
        generatedSync = run.Sync;
    }

    AppendF(out, "%s\n", name.c_str());
    AppendF(out, "type: %d (%s), channel %d, cylinders %d\n", o.Type, TypeName(o.Type), o.Channel,
            o.Cylinders);
    // A record without sync bytes gives none (its windows read zeros in their place).
    const std::int64_t syncBytes =
        generated ? run.SyncCount() : (in.Record.Header.SyncBytes > 0 ? run.SyncCount() : 0);
    AppendF(out, "rate: %.6g Hz, samples: %lld, sync bytes: %lld\n", run.Rate,
            static_cast<long long>(run.Count()), static_cast<long long>(syncBytes));

    // Samples are read in windows as the detector asks for them, so a read can still fail here
    // although opening the record succeeded.
    try {
        DetectCmpEvents(run, o.Type);
    } catch (const CmpReadError&) {
        error = "the record could not be unpacked";
        return 1;
    }
    // A width of 0 means the type has no events to list; the event and cycle part is then skipped
    // and the report goes on with the marks.
    const int width = CmpEventWidth(o.Type);
    if (width > 0) {
        // Events lie one after another in a flat array, width values each. With a width of 3, the
        // second value of the third event is at 2 * 3 + 1 = 7.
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
    // Runs for every type, whether or not events were found, and reads the record's windows too,
    // hence a handler of its own.
    try {
        SeekCmpSyncMarks(run);
    } catch (const CmpReadError&) {
        error = "the record could not be unpacked";
        return 1;
    }
    AppendF(out, "marks: %zu\n", run.Marks.size());
    for (std::size_t k = 0; k < run.Marks.size(); ++k)
        AppendF(out, "mark %zu: %.10g\n", k + 1, run.Marks[k]);
    if (generated) {
        TCompareInput packed;
        // Turns the generator's values into codes with the type's scale, on channel index 0. The
        // snapshot is filled afterwards because it reads the header handed to this call.
        if (!PackCmpRecord(generatedSignal, generatedSync, 0, GeneratorCodes(o.Type), packed.Header,
                           packed.Simulated, error))
            return 1;
        packed.Snap.Source = packed.Simulated.Source();
        FillSnapshot(packed.Header, packed.Snap);
        RunCompareCalc(o, packed.Snap, out);
        return 0;
    }
    // The whole run over the record already loaded, read as the listing read it.
    record.reset();
    // The scaled header goes in twice, into the source and into the snapshot, so that --codes
    // applies whichever of the two the comparison reads. FillSnapshot sets just the snapshot's
    // own.
    TOscSnapshot snap;
    snap.Source = in.Record;
    const TAdcPrm h = ScaledHeader(o, in.Record.Header);
    snap.Source.Header = h;
    FillSnapshot(h, snap);
    RunCompareCalc(o, snap, out);
    return 0;
}

}  // namespace vx
