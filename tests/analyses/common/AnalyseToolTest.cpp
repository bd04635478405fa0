// vextor4-analyse: its arguments, and the dump of data files of both generations and of a
// simulated engine, whose values come out the same whatever chunks the replay cuts the
// record into.
#include <gtest/gtest.h>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/datafile/Golden.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

TEST(AnalyseArgs, CommandsAndChunks) {
    using K = TChunking::TKind;
    // Each row is an argument list with the result expected of it. The chunk options may stand
    // before or after the command, and a file and --sim exclude each other, as do a file and
    // --rate.
    const struct {
        std::vector<std::string_view> Args;
        bool Ok;
        // Kind, Size and Seed are compared only in rows that should parse; in the failing rows
        // they are fillers.
        K Kind;
        // Whole expects 0 here and Fixed the number given. Random expects 65536 with seed 1, and
        // "random:77" changes only the seed.
        std::int64_t Size;
        std::uint64_t Seed;
        bool Preset = false;  // "--signal 0=pressure --signal 2=crank --profile revup"
        // The values expected when --rate and --seconds are not given; they are compared only in
        // rows with Preset set.
        double Rate = 10000, Seconds = 2;
    } cases[] = {
        {{"dump", "a.vx4"}, true, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks", "whole"}, true, K::Whole, 0, 0},
        {{"--chunks", "4096", "dump", "a.vx4"}, true, K::Fixed, 4096, 0},
        {{"dump", "a.vx4", "--chunks", "random"}, true, K::Random, 65536, 1},
        {{"dump", "a.vx4", "--chunks", "random:77"}, true, K::Random, 65536, 77},
        {{"dump", "a.vx4", "--chunks", "0"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks", "12x"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks", "random:"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks"}, false, K::Whole, 0, 0},
        {{"dump"}, false, K::Whole, 0, 0},
        {{"spark", "a.vx4"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--fast"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=pressure --signal 2=crank --profile revup"},
         true,
         K::Whole,
         0,
         0,
         true},
        {{"dump", "--rate", "20000", "--sim",
          "  --signal 0=pressure\t--signal 2=crank   --profile revup ", "--seconds", "0.5",
          "--chunks", "random"},
         true,
         K::Random,
         65536,
         1,
         true,
         20000,
         0.5},
        {{"dump", "--sim"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 8=pressure"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=banana"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=sine --profile sideways"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=sine --rpm"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=sine --units 2"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--help"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=sine", "--rate", "-5"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=sine", "--seconds", "2s"}, false, K::Whole, 0, 0},
        {{"dump", "--sim", "--signal 0=sine", "--seconds"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--sim", "--signal 0=sine"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--rate", "20000"}, false, K::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        // Names the row by its argument count and last argument, so each row needs at least one
        // argument.
        SCOPED_TRACE(testing::Message() << c.Args.size() << " " << c.Args.back());
        TAnalyseArgs a;
        std::string error;
        ASSERT_EQ(ParseAnalyseArgs(c.Args, a, error), c.Ok) << error;
        // A refused command line must also say why; what the parser left in the other fields is
        // not looked at.
        if (!c.Ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        if (c.Preset) {
            ASSERT_TRUE(a.Preset);
            EXPECT_TRUE(a.File.empty());
            EXPECT_EQ(a.Preset->Unit.Engine.Channels[0], "pressure");
            // Channel 1 lies between the two that were named and must stay without a signal.
            EXPECT_EQ(a.Preset->Unit.Engine.Channels[1], "");
            EXPECT_EQ(a.Preset->Unit.Engine.Channels[2], "crank");
            EXPECT_EQ(a.Preset->Unit.Engine.Profile, EngineProfile::RevUp);
            EXPECT_EQ(a.Preset->Rate, c.Rate);
            EXPECT_EQ(a.Preset->Seconds, c.Seconds);
        } else {
            EXPECT_FALSE(a.Preset);
            EXPECT_EQ(a.File, "a.vx4");
        }
        EXPECT_EQ(a.Chunks.Kind, c.Kind);
        EXPECT_EQ(a.Chunks.Size, c.Size);
        EXPECT_EQ(a.Chunks.Seed, c.Seed);
    }
}

// The input is a file's path or the preset's options.
std::string Dump(const std::vector<std::string>& input, const char* chunks, int* rc = nullptr) {
    // The views point into the caller's strings and must not outlive this call. The chunk option
    // goes last, after either kind of input.
    std::vector<std::string_view> args{"dump"};
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), {"--chunks", chunks});
    TAnalyseArgs a;
    std::string out, error;
    // Refused arguments are marked "args: " and leave rc untouched, so a caller can tell them from
    // a run that failed.
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    const int r = RunAnalyse(a, out, error);
    if (rc != nullptr) *rc = r;
    // The reason follows whatever was printed before the failure, so a result that begins with
    // "error: " shows that nothing was printed.
    return r == 0 ? out : out + "error: " + error;
}

// The lines of the values, which must not depend on the chunks.
std::string ValueLines(const std::string& dump) {
    // Keeps the lines that start with "values " and drops the rest: "chunks: 3\nvalues 1: 5\n"
    // gives "values 1: 5\n". The chunks line has to go, as it may differ between chunkings.
    std::string out;
    std::size_t at = 0;
    while (at < dump.size()) {
        // For a last line without a newline, end is npos and substr stops at the end of the text.
        const std::size_t end = dump.find('\n', at);
        const std::string line = dump.substr(at, end - at);
        if (line.starts_with("values ")) out += line + "\n";
        // Needed before the step below: npos + 1 wraps to 0 and the loop would start over without
        // end.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// The help is one usage block that names every command the parser takes, then what each
// does.
TEST(AnalyseArgs, TheHelpHasOneUsageBlockWithEveryCommand) {
    const std::string help = AnalyseUsage();
    // rfind looks for the last occurrence, so 0 means that the help begins with "usage" and that
    // the word does not come again further on.
    EXPECT_EQ(help.rfind("usage"), 0u) << help;
    // The first blank line ends the usage block; the descriptions are searched from there.
    const std::size_t block = help.find("\n\n");
    ASSERT_NE(block, std::string::npos);
    const std::string usage = help.substr(0, block);
    for (const std::string_view command : kAnalyseCommands) {
        SCOPED_TRACE(std::string(command));
        // The space after the command keeps a longer command with the same beginning from
        // matching.
        EXPECT_NE(usage.find("vextor4-analyse " + std::string(command) + " "), std::string::npos);
        EXPECT_NE(help.find("\n  " + std::string(command) + " ", block), std::string::npos);
        TAnalyseArgs args;
        std::string error;
        // Each listed command must also be accepted by the parser with nothing more than a file.
        EXPECT_TRUE(ParseAnalyseArgs({command, "a.vx4"}, args, error)) << error;
    }
    // Every line of the block is a usage line.
    std::size_t at = 0;
    while (at < usage.size()) {
        // The block was cut before its final newline, so the last find gives npos; taking the size
        // instead puts at past the end and the loop stops.
        const std::size_t end = std::min(usage.find('\n', at), usage.size());
        EXPECT_NE(usage.substr(at, end - at).find("vextor4-analyse "), std::string::npos)
            << usage.substr(at, end - at);
        at = end + 1;
    }
}

TEST(AnalyseDump, HeaderChannelsSamplesAndTheSameValuesForEveryChunking) {
    test::TempDir dir;
    struct TCase {
        std::vector<std::string> Input;
        std::vector<std::string> Lines;  // in the dump of the whole record
    };
    std::vector<TCase> cases;
    // The golden bytes are written out as files because the tool takes a path. They are also read
    // directly here, so the expected sample count comes from each file's own header.
    for (const char* golden : {"recorder.golden", "record.golden", "earlier_recorder.golden"}) {
        const std::vector<std::uint8_t> bytes = test::LoadGolden(golden);
        const std::string path = dir / (std::string(golden) + ".vx4");
        test::TempDir::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
        TDataFileContent c;
        TMemorySource mem(bytes);
        ASSERT_TRUE(ReadDataFileContent(mem, c));
        cases.push_back(
            {{path},
             {"file: " + path + "\n", "samples: " + std::to_string(c.Header.Samples) + "\n",
              "channel 1: ", "channel 9: ", "trigger marker: ", "chunks: 1\n"}});
    }
    // The simulated engine: rate x seconds samples at the rate asked, the channels of its
    // signals on with the nominal calibration of the 1 V range, the mark on the sync channel.
    const std::string range1V = "range 0x03 gain -0.00052723986 offset 1.07978723";
    // The whole preset is a single argument with spaces in it, and the dump is expected to repeat
    // it as given.
    const std::string preset = "--signal 0=pressure --signal 2=crank --profile revup";
    // 20000 Hz for 0.5 s makes 10000 samples. The dump counts channels from 1, so signals 0 and 2
    // appear as channels 1 and 3, and channel 2 between them is off.
    cases.push_back(
        {{"--sim", preset, "--rate", "20000", "--seconds", "0.5"},
         {"preset: " + preset + "\n", "kind: recorder\n", "rate: 20000 Hz\n", "samples: 10000\n",
          "channels on: 2, scanned: 2\n", "channel 1: on " + range1V + " caption \"pressure\"",
          "channel 2: off ", "channel 3: on " + range1V + " caption \"crank\"", "channel 9: on ",
          "chunks: 1\n", "values 1: 10000, ", "values 3: 10000, "}});
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Input.front());
        const std::string whole = Dump(t.Input, "whole");
        for (const std::string& line : t.Lines)
            EXPECT_NE(whole.find(line), std::string::npos) << line << "\n" << whole;
        // Guards the comparison below, which would also hold between two dumps without a single
        // value line.
        ASSERT_FALSE(ValueLines(whole).empty()) << whole;
        // Steps of 1 are the smallest possible, and 7 does not divide the simulated 10000 samples:
        // 1428 steps cover 9996 and leave 4. The two random runs use seeds 1 and 3.
        for (const char* chunks : {"1", "7", "random", "random:3"}) {
            SCOPED_TRACE(chunks);
            // A dump that fails with only an error has no value lines, so it cannot equal the
            // non-empty whole.
            EXPECT_EQ(ValueLines(Dump(t.Input, chunks)), ValueLines(whole));
        }
    }
}

// An input that cannot be had fails with its reason and nothing printed.
TEST(AnalyseDump, AnInputThatCannotBeHadFailsWithNothingPrinted) {
    test::TempDir dir;
    test::TempDir::WriteBytes(dir / "x.vx4", "not a data file at all");
    // The inputs fail at different stages: a file with the wrong content, one never created, and
    // presets that cannot be used. In the shortest record, 0.00001 s at the default 10000 Hz is a
    // tenth of a sample. The last row is already refused with its arguments.
    const struct {
        std::vector<std::string> Input;
        std::string Start;  // of what Dump returns: the reason, nothing printed before it
    } cases[] = {
        {{dir / "x.vx4"}, "error: " + (dir / "x.vx4") + ": not a data file of this program"},
        {{dir / "missing.vx4"}, "error: " + (dir / "missing.vx4") + ": cannot be opened"},
        {{"--sim", "--profile revup"}, "error: --sim: no channel carries a signal"},
        {{"--sim", "--signal 0=sine", "--rate", "1e9"}, "error: --sim: the unit cannot scan 1 "},
        {{"--sim", "--signal 0=sine", "--seconds", "0.00001"},
         "error: --sim: the record would hold no sample"},
        {{"--sim", "--signal 0=sine --calibration " + (dir / "missing.bin")},
         "args: --sim: cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input.back());
        int rc = 0;
        const std::string out = Dump(c.Input, "whole", &rc);
        // Only the beginning is compared, so an expected text may stop before the part of the
        // message that depends on the unit.
        EXPECT_TRUE(out.starts_with(c.Start)) << out;
        // Refused arguments return before the run and leave rc at 0, so the code is checked only
        // for runs that failed.
        if (c.Start.starts_with("error: ")) {
            EXPECT_EQ(rc, 1);
        }
    }
}

}  // namespace
}  // namespace vx
