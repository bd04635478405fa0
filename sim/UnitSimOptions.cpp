/*
 * Turns the words of a command line into a simulator configuration and holds the help text that
 * describes them. The parser walks the words once, writing general options straight into the
 * result and unit options into a template or, once a MAC has been named, into the newest unit.
 * When the walk is over it fills up the number of units, settles the speed profiles and ties each
 * engine description to a signal source, in that order, because each step reads what the one
 * before has completed. The first bad word ends the parse with one line of reason.
 */
#include "sim/UnitSimOptions.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "sim/CrankGenerator.h"

namespace vx {

namespace {

// The bound applies to the count given with --units; each --mac adds its unit without consulting
// it.
constexpr int kMaxUnits = 64;

// The whole text has to be one decimal number: "12x" stops from_chars before the end, "-1" is
// refused because an unsigned type takes no sign, and a number too large for the type comes back
// as an error code. A number above max is already stored in value when the function returns false,
// so value counts only after true.
bool ParseUnsigned(std::string_view text, unsigned max, unsigned& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

// On failure image may be left empty or holding what was read, and error names the path; the
// parser gives up then, so a partial image goes no further.
bool ReadImage(const std::string& path, std::vector<std::uint8_t>& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // One byte more than a unit holds tells an oversized file without reading it all.
    image.resize(kSimMemorySize + 1);
    // For a file shorter than the buffer the read ends in a failed stream state, which is the
    // normal case here. That is why the byte count decides below and not the state of the stream.
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    image.resize(static_cast<std::size_t>(in.gcount()));
    // An empty file gives 0 bytes and is refused. A file of 70000 bytes stops at 65537, one over
    // the limit, and is refused too, while one of exactly 65536 bytes passes.
    if (image.empty() || image.size() > kSimMemorySize) {
        error = path + ": a memory image holds 1 to 65536 bytes";
        return false;
    }
    return true;
}

// "sine, pressure, ... or crank".
std::string KindNames() {
    // Built from the table of kinds, so a kind added there shows up in the --signal error without
    // a change here. The last name is joined with " or ", the others with commas.
    std::string names;
    const auto& kinds = EngineKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (k > 0) names += k + 1 == kinds.size() ? " or " : ", ";
        names += kinds[k].Name;
    }
    return names;
}

// Counts up as a 24-bit number in the last three bytes, carrying from right to left: a byte that
// wraps to 0 lets the loop go on to the next, any other result ends it. So 34:00:FF becomes
// 34:01:00. The first three bytes stay as they are, even when all three counting bytes wrap.
MacAddress NextMac(MacAddress mac) {
    for (int i = 5; i >= 3; --i)
        if (++mac[static_cast<std::size_t>(i)] != 0) break;
    return mac;
}

}  // namespace

// The result is reset first, so nothing of an earlier parse survives. After false it may hold the
// options read up to the error, but its list of units is still empty, since that is filled in the
// last step.
bool ParseUnitSimArgs(std::span<const std::string_view> args, UnitSimArgs& out,
                      std::string& error) {
    out = UnitSimArgs{};
    SimUnitConfig base;
    std::vector<SimUnitConfig> units;
    unsigned count = 0;
    // Picks the target anew for each option: the template before the first --mac, the newest unit
    // after it. It returns a reference into the vector, which the next push_back may invalidate,
    // so it is called for each use and not kept.
    auto unit = [&]() -> SimUnitConfig& { return units.empty() ? base : units.back(); };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view opt = args[i];
        // Takes the next word as the option's value and moves the loop index past it, so that word
        // is not read as an option. It does not look at the word: "--device --verbose" makes
        // "--verbose" the device name.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= args.size()) {
                error = std::string(opt) + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string_view v;
        if (opt == "--help" || opt == "-h") {
            // Help does not end the loop, so a bad option after it still makes the parse fail.
            out.Help = true;
        } else if (opt == "--verbose" || opt == "-v") {
            out.Verbose = true;
        } else if (opt == "--bind") {
            if (!value(v)) return false;
            if (!ParseIp4(v, out.Config.BindIp)) {
                error = "--bind: not an IPv4 address: " + std::string(v);
                return false;
            }
        } else if (opt == "--device") {
            if (!value(v)) return false;
            out.Config.Device = std::string(v);
        } else if (opt == "--mac") {
            if (!value(v)) return false;
            // Every new unit starts from the template and not from its predecessor. With "--status
            // 3 --mac A --status 5 --mac B", A answers 5 and B answers 3.
            SimUnitConfig next = base;
            if (!ParseMac(v, next.Mac)) {
                error = "--mac: not a MAC address: " + std::string(v);
                return false;
            }
            units.push_back(next);
        } else if (opt == "--units") {
            if (!value(v)) return false;
            // Zero is refused here because count uses 0 to mean that the option was not given.
            if (!ParseUnsigned(v, kMaxUnits, count) || count == 0) {
                error = "--units: 1 to " + std::to_string(kMaxUnits);
                return false;
            }
        } else if (opt == "--calibration") {
            if (!value(v)) return false;
            // The file is read during the parse, so an unreadable image is reported before any
            // socket is opened.
            if (!ReadImage(std::string(v), unit().Memory, error)) return false;
        } else if (opt == "--status") {
            unsigned n = 0;
            if (!value(v)) return false;
            if (!ParseUnsigned(v, 255, n)) {
                error = "--status: 0 to 255";
                return false;
            }
            unit().Status = static_cast<std::uint8_t>(n);
        } else if (opt == "--sync") {
            if (!value(v)) return false;
            const std::size_t comma = v.find(',');
            unsigned lo = 0, hi = 0;
            // The comma has to be found before the two substr calls make sense, and the order of
            // the conditions sees to that. A second comma fails as well: in "20,30,40" the part
            // after the first one is "30,40", which is no number.
            if (comma == std::string_view::npos || !ParseUnsigned(v.substr(0, comma), 255, lo) ||
                !ParseUnsigned(v.substr(comma + 1), 255, hi)) {
                error = "--sync: MIN,MAX, each 0 to 255";
                return false;
            }
            unit().SyncMin = static_cast<std::uint8_t>(lo);
            unit().SyncMax = static_cast<std::uint8_t>(hi);
        } else if (opt == "--signal") {
            if (!value(v)) return false;
            const std::size_t eq = v.find('=');
            unsigned ch = 0;
            // Channel and kind are both checked before anything is stored, so ch is a valid index
            // from 0 to 7 below and the channel receives a name the table of kinds knows.
            if (eq == std::string_view::npos || !ParseUnsigned(v.substr(0, eq), 7, ch) ||
                FindEngineKind(v.substr(eq + 1)) == nullptr) {
                error = "--signal: CH=KIND, CH 0 to 7, KIND " + KindNames();
                return false;
            }
            unit().Engine.Channels[ch] = std::string(v.substr(eq + 1));
        } else if (opt == "--profile") {
            if (!value(v)) return false;
            const auto profile = ParseEngineProfile(v);
            if (!profile) {
                error = "--profile: idle, revup, rundown or cycle";
                return false;
            }
            unit().Engine.Profile = *profile;
            // Remembers that the profile was chosen by hand, so that the efficacy default after
            // the loop does not replace it, wherever the two options stand.
            unit().Engine.ProfileGiven = true;
        } else if (opt == "--rpm") {
            unsigned n = 0;
            if (!value(v)) return false;
            if (!ParseUnsigned(v, 10000, n) || n < 100) {
                error = "--rpm: 100 to 10000";
                return false;
            }
            unit().Engine.Rpm = n;
        } else if (opt == "--cylinders") {
            unsigned n = 0;
            if (!value(v)) return false;
            if (!ParseUnsigned(v, 12, n) || n < 1) {
                error = "--cylinders: 1 to 12";
                return false;
            }
            unit().Engine.Cylinders = static_cast<int>(n);
        } else if (opt == "--wheel") {
            if (!value(v)) return false;
            // The pattern is tried on a throwaway configuration, so a bad one is reported here
            // with the option's name. The unit itself keeps only the text.
            CrankConfig probe;
            if (!SetCrankWheel(probe, v)) {
                error = "--wheel: a crank-sensor pattern such as 36-1, or 12+1 or 4x70";
                return false;
            }
            unit().Engine.Wheel = std::string(v);
        } else if (opt == "--compression") {
            unsigned percent = 0;
            if (!value(v)) return false;
            // With "none" the number is not parsed and percent stays 0, the same result as "0".
            // The value is stored as a fraction, so 75 becomes 0.75.
            if (v != "none" && !ParseUnsigned(v, 100, percent)) {
                error = "--compression: 0 to 100 or none";
                return false;
            }
            unit().Engine.Compression = percent / 100.0;
        } else if (opt == "--diesel") {
            unit().Engine.Diesel = true;
        } else if (opt == "--inverted") {
            unit().Engine.Inverted = true;
        } else if (opt == "--sync-by-range") {
            unit().SyncByRange = true;
        } else if (opt == "--no-answer") {
            unit().NoAnswer = true;
        } else if (opt == "--no-answer-after-assign") {
            unit().NoAnswerAfterAssign = true;
        } else if (opt == "--wrong-mac") {
            unit().WrongMacAfterAssign = true;
        } else if (opt == "--short-reply") {
            unit().Discovery = DiscoveryFault::Short;
        } else if (opt == "--long-reply") {
            unit().Discovery = DiscoveryFault::Long;
        } else if (opt == "--wrong-port") {
            unit().Discovery = DiscoveryFault::WrongPort;
        } else {
            error = "unknown option " + std::string(opt) + " (see --help)";
            return false;
        }
    }
    // Without any --mac the template itself becomes the single unit, with the options given to it.
    if (units.empty()) units.push_back(base);
    // "--mac A --units 3" gives A, A+1 and A+2, all with A's options. A count at or below the
    // units already named, or no count at all, adds nothing and removes nothing.
    while (units.size() < count) {
        SimUnitConfig next = units.back();
        next.Mac = NextMac(next.Mac);
        units.push_back(next);
    }
    // Done after all words are read, because --profile may come after --signal, and after the
    // copying, so that the added units are covered as well.
    for (SimUnitConfig& u : units) {
        // The efficacy analysis wants idle, a rev-up and a run-down.
        const bool efficacy = std::find(u.Engine.Channels.begin(), u.Engine.Channels.end(),
                                        "efficacy") != u.Engine.Channels.end();
        if (efficacy && !u.Engine.ProfileGiven) u.Engine.Profile = EngineProfile::Cycle;
    }
    // The engine is captured by value, so the function stays valid when the units are moved into
    // the result and later copied. It has to follow the loop above, or the capture would miss the
    // Cycle profile. Units without an engine signal keep the stream's own source.
    for (SimUnitConfig& u : units)
        if (u.Engine.Any())
            u.Stream.SourceForRate = [engine = u.Engine](double rate, double syncRate) {
                return MakeEngineSource(engine, rate, syncRate);
            };
    out.Config.Units = std::move(units);
    return true;
}

namespace {

// The list comes from the same table that --signal is checked against, so the help and the
// accepted names agree.
std::string KindsUsage() {
    std::string text =
        "\nSignal kinds (--signal CH=KIND), each with its scale in converter codes:\n";
    for (const EngineKind& k : EngineKinds()) {
        std::string name(k.Name);
        // Pads short names to ten columns and leaves longer ones whole, since resize alone would
        // cut them.
        name.resize(std::max<std::size_t>(name.size(), 10), ' ');
        text += "  " + name + " " + std::string(k.About) + "\n";
        text += "  " + std::string(10, ' ') + " scale: " + std::string(k.Scale) + "\n";
    }
    return text;
}

}  // namespace

// The words are views into text, so the caller has to keep that text alive while they are used.
// There is no quoting: a path with a blank in it falls into two words. Empty or blank text gives
// no words.
std::vector<std::string_view> SplitUnitSimText(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(" \t\n", at);
        if (start == std::string_view::npos) break;
        // After the last word find_first_of returns npos, which min turns into the text's length,
        // so the word reaches to the end and the loop stops.
        const std::size_t end = std::min(text.find_first_of(" \t\n", start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

std::string UnitSimUsage() {
    return R"(Usage: vextor4-unitsim [options]

A simulated measuring unit for the vextor4 program. It answers discovery (command 3),
takes the address the program gives it (command 5) and from then on answers from that
address: status (6), the synchronisation-channel measurement (11) and reads of its
calibration memory (18). Stop it with Ctrl+C.

Beside the program on one machine, over the loopback:
  VEXTOR4_ADAPTERS=lo vextor4-unitsim --bind 127.0.0.1
  VEXTOR4_ADAPTERS=lo vextor4
The program finds the unit on the loopback and gives it 127.0.0.8 (127.0.0.1 plus
"IncIp" of section "IP", or the address its configuration keeps under the unit's MAC).
Every 127.x.y.z address is local on Linux, so the simulator can answer from it.

Options:
  --bind ADDR      address the units answer discovery from until they are given one;
                   they hear the broadcasts of its network (for a loopback
                   address 127.255.255.255 and 255.255.255.255 as they arrive on
                   the loopback). Default 127.0.0.1
  --device NAME    count broadcasts only when they arrive on this interface
  --mac MAC        add a unit with this MAC (default 02:56:58:34:00:01); the unit
                   options after it apply to it, those before the first --mac to all
  --units N        N units in all; the missing ones copy the last, MACs counting up
  --calibration F  the unit's memory from offset 0: a 2258-byte calibration block
                   (default: nominal values, unit number 1, 2, ...)
  --status N       answer to command 6 (default 1)
  --sync MIN,MAX   answer to command 11 (default 20,235)
  --sync-by-range  the answer to command 11 follows the range asked for: MIN,MAX are
                   the readings at range index 5, others scale by their sensitivity
  --signal CH=KIND analogue channel CH (0 to 7) carries an engine signal of a kind
                   below (default sine); the synchronisation channel then carries the
                   first-cylinder mark 10 degrees before cylinder 1's top dead centre:
                   it rests at 128 and dips to 40 for 2 ms
  --rpm N          engine speed of those signals (default 800); the idle speed of a
                   profile
  --cylinders N    cylinders of the injector, exhaust, starter, rail, primary,
                   efficacy and secondary signals: one event each per 720 degrees
                   (1 to 12, default 4)
  --profile P      the speed follows a profile instead of staying at --rpm:
                   idle     --rpm throughout
                   revup    from --rpm up to 4 x --rpm (at most 10000) in 2 s, held
                   rundown  from that top speed down to --rpm in 4 s, held
                   cycle    idle 5 s, rev-up, run-down, and again
                   every signal and the marks follow the crank angle of the profile;
                   with the efficacy kind on a channel it is cycle unless given
  --wheel W        the crank and efficacy kinds' wheel (default 60-2): a crank-sensor
                   pattern (36-1, 36-2-2-2, 24-1, 8-1, ...; its gaps spread evenly),
                   12+1 (twelve teeth 30 deg apart, one more 10 deg after tooth 0) or
                   4x70 (four teeth, intervals of 70 and 110 deg in turn); cylinder 1's
                   TDC on a tooth a third of the way round (60-2: tooth 20 after the gap)
  --compression P  the starter kind's compression in every cylinder, P % of a healthy
                   engine's (0 to 100, default 100); 0 or none: every plug out
  --diesel         the engine is a diesel: the kinds current and battery begin with
                   the glow plugs
  --inverted       the secondary kind's probe turned round: its sparks go positive
  -v, --verbose    print every request
  -h, --help       this text

Faults, for testing the program:
  --no-answer              the unit answers nothing
  --no-answer-after-assign the unit answers discovery, then nothing at its address
  --wrong-mac              at its address the unit answers command 3 with another MAC
  --short-reply            the discovery answer lacks the MAC's last byte
  --long-reply             the discovery answer has one byte too many
  --wrong-port             the discovery answer comes from another port
)" + KindsUsage();
}

}  // namespace vx
