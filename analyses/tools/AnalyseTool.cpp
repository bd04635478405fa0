/*
 * Reads the command line of the analysis tool, loads its input and runs the chosen command.
 * ParseAnalyseArgs comes first and fills TAnalyseArgs; RunAnalyse then picks the command by name.
 * LoadInput brings a data file or a simulated record into one TAnalyseInput, so that a command
 * need not care which it was. The dump command lives here: it prints the header, channels and
 * markers, then replays the record in chunks for its statistics. Results are appended to out, the
 * reason of a failure goes to error, and the dump returns 0 or 1, an unknown command 2.
 */
#include "analyses/tools/AnalyseTool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/samples/SignalSource.h"
#include "core/samples/Unpack.h"
#include "oscilloscope/datafile/DataFile.h"
#include "sim/UnitSimOptions.h"

namespace vx {

namespace {

// The whole text has to be digits: from_chars takes neither blanks nor a plus sign, and the end
// test refuses trailing characters. A number too large for 64 bits fails through ec. For "12x"
// value is already 12 when false is returned, so it counts only on success.
bool ParseCount(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads "whole", "random", "random:SEED" or a chunk size. On failure c may already be partly
// changed, so the caller has to drop it.
bool ParseChunks(std::string_view text, TChunking& c) {
    std::uint64_t n = 0;
    if (text == "whole") {
        c = {};
        return true;
    }
    if (text.starts_with("random")) {
        c.Kind = TChunking::TKind::Random;
        c.Size = 65536;
        c.Seed = 1;
        if (text == "random") return true;
        // The text is longer than "random" at this point, so index 6 exists. "random:7" gives seed
        // 7, while "random:" leaves an empty seed, which ParseCount refuses.
        if (text[6] != ':' || !ParseCount(text.substr(7), n)) return false;
        c.Seed = n;
        return true;
    }
    // A size of 0 would make no progress through the record, and the upper limit of 2^40 keeps the
    // cast to a signed number in range.
    if (!ParseCount(text, n) || n == 0 || n > (std::uint64_t{1} << 40)) return false;
    c.Kind = TChunking::TKind::Fixed;
    c.Size = static_cast<std::int64_t>(n);
    return true;
}

// There is no default label: None and a value outside the enumeration both end at the "?" below.
const char* KindName(TSignalMode k) {
    switch (k) {
        case TSignalMode::Osc:
            return "record";
        case TSignalMode::Frames:
            return "frames";
        case TSignalMode::Recorder:
            return "recorder";
        case TSignalMode::None:
            break;
    }
    return "?";
}

const char* VerdictText(TReadVerdict v) {
    switch (v) {
        case TReadVerdict::Ok:
            return "ok";
        case TReadVerdict::NotOurs:
            return "not a data file of this program";
        case TReadVerdict::Unsupported:
            return "unsupported data file";
        case TReadVerdict::Damaged:
            return "damaged data file";
        case TReadVerdict::ReadFailed:
            return "read failed";
    }
    return "?";
}

// The arguments go through a printf format, where the type must match the conversion; hence
// unsigned{} for the narrow fields under %u and the cast to long long under %lld.
void DumpHeader(const TDataFileContent& c, std::string& out) {
    const TAdcPrm& h = c.Header;
    AppendF(out, "generation: %s\n", c.Generation == TGeneration::Current ? "current" : "earlier");
    AppendF(out, "kind: %s\n", KindName(c.Kind));
    if (c.Kind == TSignalMode::Frames)
        AppendF(out, "frames: %zu (current %d)\n", c.Frames.Ends.size(), c.Frames.Current);
    AppendF(out, "rate: %.6g Hz\n", h.Rate);
    AppendF(out, "sync rate: %.6g Hz\n", h.SyncRate);
    AppendF(out, "recorder: %u\n", unsigned{h.Recorder});
    AppendF(out, "record length: %d\n", h.RecordLength);
    AppendF(out, "pre-trigger: %u\n", h.PreTrigger);
    AppendF(out, "first sample: %lld\n", static_cast<long long>(h.FirstSample));
    AppendF(out, "samples: %u\n", h.Samples);
    AppendF(out, "packets: %d (%u bytes, %u sync)\n", h.Packets, unsigned{h.PacketBytes},
            unsigned{h.SyncBytes});
    AppendF(out, "channels on: %u, scanned: %u\n", unsigned{h.ChannelsOn}, unsigned{h.ScanCount});
}

void DumpChannels(const TDataFileContent& c, std::string& out) {
    const TAdcPrm& h = c.Header;
    // Views are stored in any order and not for each channel, so they are first sorted into slots
    // by index. An entry without a view stays null. The pointers lead into c and last as long as
    // it does.
    std::array<const TChannelView*, kAllChannels> views{};
    // The index decides where the pointer is written, so one beyond the table is skipped. Of two
    // views for one channel the later stays.
    for (const TChannelView& v : c.Channels.Views)
        if (v.Index < kAllChannels) views[v.Index] = &v;
    for (int ch = 0; ch < kAllChannels; ++ch) {
        // The sync channel has no on flag to look up; it counts as on when the packets carry sync
        // bytes.
        const bool sync = ch == kSyncChannel;
        const bool on = sync ? h.SyncBytes > 0 : h.ChannelOn[static_cast<std::size_t>(ch)] != 0;
        // Channels are counted from 0 inside and printed from 1.
        AppendF(out, "channel %d: %s range 0x%02X gain %.9g offset %.9g", ch + 1, on ? "on" : "off",
                unsigned{h.RangeCode(ch)}, h.Gain[static_cast<std::size_t>(ch)],
                h.Offset[static_cast<std::size_t>(ch)]);
        if (const TChannelView* v = views[static_cast<std::size_t>(ch)])
            AppendF(out, " caption \"%s\" sensor \"%s\" inverse %u", v->Caption.c_str(),
                    v->SensorID.c_str(), unsigned{v->Inverse});
        out += '\n';
    }
}

void DumpMarkers(const TDataFileContent& c, std::string& out) {
    const TViewBlock& v = c.View;
    AppendF(out, "trigger marker: %s channel %u level %.9g pre-trigger %.9g s\n",
            v.TriggerOn ? "on" : "off", unsigned{v.TriggerCh}, v.TriggerLevel, v.PreTriggerTime);
    AppendF(out, "data range: %.9g .. %.9g s\n", v.DataStart, v.DataEnd);
    AppendF(out, "ruler: %s, table %zu, points %zu\n", c.Ruler.Record.Visible ? "shown" : "hidden",
            c.Ruler.AutotunePositions.size(), c.Ruler.Points.size());
    // The old recorder header has a meaning just for files of the earlier generation, so that is
    // tested first.
    if (c.Generation == TGeneration::Earlier && c.OldRecorderHeader.HasMarkerPairs())
        AppendF(out, "marker pairs: period %u, phase %d\n",
                unsigned{c.OldRecorderHeader.MarkerPeriod}, c.OldRecorderHeader.MarkerPhase());
}

// The extremes start at the opposite infinities, so the first value replaces both. With Count at 0
// they are not usable and the mean would divide by 0, so readers test Count first.
struct TChannelStats {
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
    double Sum = 0;
    std::int64_t Count = 0;
};

// Samples unpacked at a time, 1048576; this bounds the memory that a long chunk needs.
constexpr std::int64_t kSlice = std::int64_t{1} << 20;

// The record's values chunk by chunk through the replay source, as an engine sees them.
bool ReplayStats(const TSignalSource& record, const TChunking& chunks, std::string& out,
                 std::string& error) {
    TReplaySource replay(record);
    std::array<TChannelStats, kAnalogChannels> stats{};
    std::size_t count = 0;
    std::int64_t previous = 0;
    // Stays true while the header's sample count is equal or larger from chunk to chunk. One drop
    // clears it for good, and the result line then says so.
    bool grew = true;
    TUnpackPrm prm;
    // Channels that are off are neither unpacked nor counted.
    for (int ch = 0; ch < kAnalogChannels; ++ch)
        prm.Wanted[static_cast<std::size_t>(ch)] =
            record.Header.ChannelOn[static_cast<std::size_t>(ch)];
    // Kept outside the callback and used again for each slice; its values are added up before the
    // next Unpack overwrites them.
    TUnpackResult res;
    const bool ok = replay.Run(chunks, [&](const TReplayChunk& chunk) {
        ++count;
        // The comparison has to come before previous is overwritten, or it would compare the count
        // with itself.
        grew = grew && chunk.Source.Header.Samples >= previous;
        previous = chunk.Source.Header.Samples;
        // A whole record is walked in slices, so no more than one slice is in memory.
        for (std::int64_t first = chunk.First; first < chunk.End; first += kSlice) {
            prm.First = first;
            // End is exclusive. A chunk of 0..2500000 is walked as 0..1048576, 1048576..2097152
            // and 2097152..2500000.
            prm.End = std::min(chunk.End, first + kSlice);
            if (!Unpack(chunk.Source, prm, res)) {
                error = "the samples " + std::to_string(prm.First) + ".." +
                        std::to_string(prm.End) + " could not be unpacked";
                return false;
            }
            for (std::size_t ch = 0; ch < stats.size(); ++ch) {
                if (!prm.Wanted[ch]) continue;
                for (const double x : res.Values[ch]) {
                    TChannelStats& s = stats[ch];
                    s.Min = std::min(s.Min, x);
                    s.Max = std::max(s.Max, x);
                    s.Sum += x;
                    ++s.Count;
                }
            }
        }
        return true;
    });
    if (!ok) return false;
    AppendF(out, "chunks: %zu%s\n", count, grew ? "" : " (header count shrank)");
    for (std::size_t ch = 0; ch < stats.size(); ++ch) {
        const TChannelStats& s = stats[ch];
        // A channel without values is left out, which also keeps the mean from dividing by 0.
        if (!prm.Wanted[ch] || s.Count == 0) continue;
        AppendF(out, "values %zu: %lld, min %.6g V, max %.6g V, mean %.6g V\n", ch + 1,
                static_cast<long long>(s.Count), s.Min, s.Max,
                s.Sum / static_cast<double>(s.Count));
    }
    return true;
}

// Opens the file, reads its description into in.Content, then builds in.Record over the samples. A
// file of frames returns before that last step, so its Record stays as it was and callers must
// look at the kind first.
bool LoadFile(const std::string& path, TAnalyseInput& in, std::string& error) {
    if (!in.File.Open(path)) {
        error = path + ": cannot be opened";
        return false;
    }
    TDataFileContent& c = in.Content;
    const TReadResult read = ReadDataFileContent(in.File, c);
    if (!read) {
        error = path + ": " + VerdictText(read.Verdict) +
                (read.Reason.empty() ? std::string() : " (" + read.Reason + ")");
        return false;
    }
    in.Name = "file: " + path;
    // Frames are shown frame by frame, never replayed.
    if (c.Kind == TSignalMode::Frames) return true;

    // The record as an engine would get it: recorder samples stay in the file, a record's
    // packets are read into memory.
    TAdcPlace place;
    // The place refers to the open file by descriptor and offset, so in.File has to stay open as
    // long as the record is read.
    if (c.Header.Recorder != 0) {
        place.File = in.File.Descriptor();
        place.FileOffset = static_cast<std::int64_t>(c.Samples.Offset);
    } else {
        // Tested before the resize, so that a length taken from the file cannot ask for more than
        // 4 GiB.
        if (c.Samples.Length > (std::uint64_t{1} << 32)) {
            error = "the record is too long to be read into memory";
            return false;
        }
        in.Memory.resize(static_cast<std::size_t>(c.Samples.Length));
        if (!in.Memory.empty() &&
            !in.File.Read(c.Samples.Offset, in.Memory.data(), in.Memory.size())) {
            error = path + ": the samples could not be read";
            return false;
        }
        // The place points into in.Memory: resizing that vector afterwards would leave the record
        // with a dangling address.
        place.Memory = in.Memory.data();
        place.MemorySize = in.Memory.size();
    }
    if (c.Generation == TGeneration::Earlier) {
        in.Record = c.Header.Recorder != 0 ? OldRecorderSource(c.OldRecorderHeader, place)
                                           : OldFrameSource(c.OldFrameHeader, place);
        // Replaces the header made from the old format by the one already in the content, so that
        // the dump and the replay go by the same numbers.
        in.Record.Header = c.Header;
    } else {
        in.Record = OwnSource(c.Header, place);
    }
    return true;
}

// Builds the simulated record and then fills the content as a file's would be, so the printing
// code needs no case of its own. The views are appended, so in has to be a fresh object.
bool LoadPreset(const TAnalysePreset& p, TAnalyseInput& in, std::string& error) {
    if (!MakeEngineRecord(p.Unit, p.Rate, p.Seconds, in.Simulated, error)) {
        error = "--sim: " + error;
        return false;
    }
    in.Name = "preset: " + p.Text;
    in.Record = in.Simulated.Source();
    TDataFileContent& c = in.Content;
    // The kind is Recorder, not Frames, which lets the dump go on to the replay.
    c.Generation = TGeneration::Current;
    c.Kind = TSignalMode::Recorder;
    c.Header = in.Record.Header;
    // Each channel on is captioned with the kind it carries.
    for (int ch = 0; ch < kAnalogChannels; ++ch) {
        const std::string& kind = p.Unit.Engine.Channels[static_cast<std::size_t>(ch)];
        // An empty kind means that the channel carries no signal; it gets neither an on flag nor a
        // view.
        if (kind.empty()) continue;
        c.Channels.OnOff[static_cast<std::size_t>(ch)] = 1;
        TChannelView v;
        v.Index = static_cast<std::uint8_t>(ch);
        v.Caption = kind;
        c.Channels.Views.push_back(v);
    }
    return true;
}

// The description is printed before the replay starts, so out already holds it when the replay
// fails and 1 is returned.
int Dump(const TAnalyseArgs& args, std::string& out, std::string& error) {
    TAnalyseInput in;
    if (!LoadInput(args, in, error)) return 1;
    const TDataFileContent& c = in.Content;
    AppendF(out, "%s\n", in.Name.c_str());
    DumpHeader(c, out);
    DumpChannels(c, out);
    DumpMarkers(c, out);
    if (c.Kind == TSignalMode::Frames) {
        out += "replay: frames are not replayed\n";
        return 0;
    }
    return ReplayStats(in.Record, args.Chunks, out, error) ? 0 : 1;
}

// The simulator's own options, split at blanks, read by its own parser.
bool ParsePreset(std::string_view text, TAnalysePreset& p, std::string& error) {
    const std::vector<std::string_view> words = SplitUnitSimText(text);
    UnitSimArgs sim;
    if (!ParseUnitSimArgs(words, sim, error)) {
        error = "--sim: " + error;
        return false;
    }
    // A request for the simulator's help parses well but names no engine to run, so it is refused
    // along with zero or several units.
    if (sim.Help || sim.Config.Units.size() != 1) {
        error = "--sim: the options of one unit's engine (see vextor4-unitsim --help)";
        return false;
    }
    // Only the text and the unit are set. Rate and length keep what --rate and --seconds may have
    // stored earlier, so the options can come in any order.
    p.Text = std::string(text);
    p.Unit = std::move(sim.Config.Units.front());
    return true;
}

}  // namespace

// Splits at the first equals sign: "A=1=2" gives "A" and "1=2". "A" and "A=" both give an empty
// value. The parts are views into word and must not outlive its text.
TSettingWord SplitSettingWord(std::string_view word) {
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) return {word, {}};
    return {word.substr(0, eq), word.substr(eq + 1)};
}

// value is written only when the text is a whole number within lo..hi, both included; otherwise
// the caller's number stays. A minus sign is read, a plus sign is not.
bool ParseWholeInt(std::string_view text, int lo, int hi, int& value) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// The finite test is needed because from_chars also reads "inf" and "nan". For "-5" value is set
// although false is returned, so callers give up on false.
bool ParsePositive(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
           value > 0;
}

bool ParseAnalyseArgs(const std::vector<std::string_view>& args, TAnalyseArgs& out,
                      std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse is left in out.
    out = {};
    std::vector<std::string_view> plain;
    TAnalysePreset preset;
    bool sim = false, timing = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Help ends the parse at once with true: later words are not checked and Command stays
        // empty, so the caller has to test Help before running anything.
        if (a == "-h" || a == "--help") {
            out.Help = true;
            return true;
        }
        if (a == "--sim") {
            if (i + 1 >= args.size()) {
                error = "--sim wants the engine's options in one argument";
                return false;
            }
            // The options are one argument, blanks included; the increment steps over it so that
            // it is not read as a word of its own.
            if (!ParsePreset(args[++i], preset, error)) return false;
            sim = true;
            continue;
        }
        if (a == "--rate" || a == "--seconds") {
            // Stored in the preset even when --sim has not been seen yet. Whether it comes at all
            // can be told only after the loop, so timing remembers the use for the check further
            // down.
            double& value = a == "--rate" ? preset.Rate : preset.Seconds;
            if (i + 1 >= args.size() || !ParsePositive(args[i + 1], value)) {
                error = std::string(a) + " wants a number above 0";
                return false;
            }
            ++i;
            timing = true;
            continue;
        }
        if (a == "--chunks") {
            if (i + 1 >= args.size() || !ParseChunks(args[i + 1], out.Chunks)) {
                error = "--chunks wants whole, a chunk size or random[:SEED]";
                return false;
            }
            ++i;
            continue;
        }
        // Has to come before the test for "--" below, which would refuse these options as unknown.
        if (IsCompareOption(a)) {
            if (!ParseCompareOption(args, i, out, error)) return false;
            continue;
        }
        if (a.starts_with("--")) {
            error = "unknown option " + std::string(a);
            return false;
        }
        plain.push_back(a);
    }
    if (plain.empty()) {
        error = "no command";
        return false;
    }
    const auto& kCommands = kAnalyseCommands;
    // How many plain words a command needs: its name, and a file unless --sim stands in for it.
    const std::size_t inputs = sim ? 1u : 2u;
    // electrical and efficacy take their settings as NAME=VALUE words after the input.
    if ((plain[0] == "electrical" || plain[0] == "efficacy") && plain.size() >= inputs) {
        // The settings are taken off before the words are counted below. In "electrical FILE A=1"
        // the third word goes to Settings and two words remain, as for the other commands.
        for (std::size_t i = inputs; i < plain.size(); ++i) out.Settings.emplace_back(plain[i]);
        plain.resize(inputs);
    }
    // compare alone runs the simulator's own signal of its type.
    const bool generator = plain[0] == "compare" && !sim && plain.size() == 1;
    // An unknown name and a wrong number of words get the same message; generator excuses the one
    // command that may stand without an input.
    if (std::find(std::begin(kCommands), std::end(kCommands), plain[0]) == std::end(kCommands) ||
        (plain.size() != inputs && !generator)) {
        // The list of the table, so that it names every command there is.
        std::string names;
        for (const std::string_view c : kCommands)
            names += (names.empty() ? "" : ", ") + std::string(c);
        error = "the command is: COMMAND FILE, or COMMAND --sim OPTIONS (COMMAND: " + names +
                "; compare also alone)";
        return false;
    }
    // Without --sim these two would have no effect, so they are refused rather than ignored.
    if (timing && !sim) {
        error = "--rate and --seconds go with --sim";
        return false;
    }
    out.Command = plain[0];
    // Exactly one source is set, and LoadInput chooses by whether Preset holds a value. For
    // compare alone both stay empty.
    if (sim)
        out.Preset = std::move(preset);
    else if (plain.size() > 1)
        out.File = plain[1];
    return true;
}

std::string AnalyseUsage() {
    // Every command's usage lines in one block, then what each does.
    const TCommandHelp own[] = {
        {"dump FILE [--chunks whole|N|random[:SEED]]\n"
         "dump --sim \"OPTIONS\" [--rate HZ] [--seconds S] [--chunks whole|N|random[:SEED]]\n",
         "  dump       the data file's header, channels, sample count and markers, and the\n"
         "             record's values as an engine receives them chunk by chunk\n"
         "  --sim      instead of a file, the simulated unit's engine: vextor4-unitsim's\n"
         "             --signal CH=KIND, --rpm N, --profile P, --calibration F in one\n"
         "             argument, e.g. \"--signal 0=pressure --signal 2=crank --profile revup\"\n"
         "  --rate     its rate asked of the unit's clock (default 10000 Hz)\n"
         "  --seconds  its length (default 2 s)\n"},
        {"pressure FILE|--sim \"OPTIONS\" [--rate HZ] [--seconds S]\n",
         "  pressure   the cylinder-pressure analysis over the whole record: pulses, the\n"
         "             crank wheel, first-cylinder marks, cycles with rpm and load class;\n"
         "             pressure on channel 1 and crank on channel 3 of a file (a preset's\n"
         "             by their kinds); the result list (ratio, losses, valve events,\n"
         "             verdict) and what the ratio, averages and load maps were made of\n"
         "             (1600 cm3, 4 cylinders, no extender)\n"},
        {"secondary FILE|--sim \"OPTIONS\" [the options of dump]\n",
         "  secondary  the same input through the secondary-ignition engine as Calc runs\n"
         "             it on a record: check lines, derived lengths, learned thresholds,\n"
         "             event counts, the spark cycles (kind, position, breakdown, burn,\n"
         "             dwell), the frames with rpm, the statistics' min/mean/max bars,\n"
         "             misfire counts and unevenness, and the result list (--chunks other\n"
         "             than whole: live steps)\n"},
        {"spectrum FILE|--sim \"OPTIONS\" [--rate HZ] [--seconds S]\n",
         "  spectrum   per channel the spectrum of the record (its middle 2^20 samples at\n"
         "             most): window, mean, strongest peaks, and the spectrogram's automatic\n"
         "             frequency range\n"},
    };
    const TCommandHelp all[] = {own[0],        own[1],           own[2],        own[3],
                                CompareHelp(), ElectricalHelp(), EfficacyHelp()};
    // Adding a command to the table without its help text stops the build here. The check covers
    // the number of entries, not their names or order.
    static_assert(std::size(all) == std::size(kAnalyseCommands));
    std::string usage, text;
    for (const TCommandHelp& h : all) {
        std::size_t at = 0;
        while (at < h.Usage.size()) {
            // Each usage line has to end with a line break. Without one find returns npos, end + 1
            // wraps to 0 and the loop would start over without end.
            const std::size_t end = h.Usage.find('\n', at);
            // The first line gets the word "usage: " and the later ones seven blanks, the same
            // width, so that the commands line up.
            usage += (usage.empty() ? "usage: " : "       ");
            usage += "vextor4-analyse " + h.Usage.substr(at, end - at + 1);
            at = end + 1;
        }
        text += h.Text;
    }
    return usage + "\n" + text;
}

// A preset goes before a file. On false in may be partly filled and error holds the reason.
bool LoadInput(const TAnalyseArgs& args, TAnalyseInput& in, std::string& error) {
    return args.Preset ? LoadPreset(*args.Preset, in, error) : LoadFile(args.File, in, error);
}

// A new command needs a branch here besides its entries in the command table and the help. The
// branches pass on the command's own result; 2 is left for a name that has none.
int RunAnalyse(const TAnalyseArgs& args, std::string& out, std::string& error) {
    if (args.Command == "dump") return Dump(args, out, error);
    if (args.Command == "pressure") return RunPressure(args, out, error);
    if (args.Command == "secondary") return SecondaryCommand(args, out, error);
    if (args.Command == "spectrum") return RunSpectrum(args, out, error);
    if (args.Command == "compare") return RunCompare(args, out, error);
    if (args.Command == "electrical") return RunElectrical(args, out, error);
    if (args.Command == "efficacy") return RunEfficacy(args, out, error);
    error = "unknown command " + args.Command;
    return 2;
}

}  // namespace vx
