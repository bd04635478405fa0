// Packs: export, import, placement of the carried workspace files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <set>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/Pack.h"
#include "catalogue/PackFiles.h"
#include "catalogue/Zlib.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/catalogue/Samples.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Drives ExportPack and ImportPack against a temporary program folder and in-memory catalogues,
// then compares the stream, the placed files, the rewritten option names and the merged data. The
// fixture's box ties these together: it names the program folder, hands out the sensor and slogic
// boxes, and answers conflicts. Packs come either from a real export or from MakePack, which
// writes the same stream by hand so that a test can choose names and contents freely. Disk files
// and box contents live as long as the fixture, so a second import in one test meets the results
// of the first.
class SensorBox : public ISensorBoxLink {
public:
    const TCategorys& GetData() const override { return data; }
    void SetData(const TCategorys& d) override {
        data = d;
        // Counts the writes themselves, so a test can tell that an import never stored anything,
        // even where storing would have left equal data.
        ++sets;
    }
    TCategorys data;
    int sets = 0;
};

class SlogicBox : public ISlogicBoxLink {
public:
    const TSlogics& GetData() const override { return data; }
    void SetData(const TSlogics& d) override { data = d; }
    TSlogics data;
};

// Skip leaves the existing entry in place, so a merge under this resolver can only add. The count
// shows how many conflicts were raised; zero means that nobody was asked.
class AlwaysSkip : public IImportResolver {
public:
    TImportChoice Resolve(const TImportConflict&) override {
        ++asked;
        return TImportChoice::Skip;
    }
    int asked = 0;
};

std::string Slurp(const std::string& path) {
    return TempDir::ReadBytes(path);
}

// Unpacks a pack's bytes into the plain stream. A failure is recorded without ending the test, so
// the caller still gets whatever is in the output vector.
std::vector<std::uint8_t> Inflate(const std::string& packed) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(
        InflateCapped({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()}, out));
    return out;
}

// A pack written by hand: the given options, sensors and settings files.
std::string MakePack(const TCtgrOptns& options, const std::vector<TPackFile>& files,
                     const TCategorys& sensors = {}, const TSlogics& slogics = {}) {
    // The order is fixed by what ReadPackStream reads: version, sensors, slogics, options, file
    // count, files. Every sensor, slogic and option given is ticked, so nothing passed in is left
    // out.
    TBufferSink s;
    WriteU8(s, kPackVersion);
    ExportSensors(s, sensors, MakeSensorCheck(sensors, true));
    ExportSlogics(s, slogics, MakeSlogicCheck(slogics, true));
    ExportOptions(s, options, MakeOptionCheck(options, true));
    WriteU32(s, static_cast<std::uint32_t>(files.size()));
    for (const TPackFile& f : files) {
        WriteStringBlock(s, f.Name);
        // An empty name marks a file that was missing at export. It has a name block but no data
        // block after it, and it still counts in the number written above.
        if (!f.Name.empty()) WriteDataBlock(s, f.Content.data(), f.Content.size());
    }
    std::vector<std::uint8_t> packed;
    EXPECT_TRUE(DeflateBest(s.Bytes(), packed));
    return std::string(packed.begin(), packed.end());
}

// Builds one category whose options follow the order of the given names: {"a", "b"} gives "o0"
// with file "a" and "o1" with file "b". Tests rely on this to match options to their cases by
// index.
TCtgrOptns OptionsNaming(const std::vector<std::string>& files) {
    TCtgrOptns cats(1);
    cats[0].Name = "Пакет";
    for (std::size_t i = 0; i < files.size(); ++i)
        cats[0].Options.push_back(test::Option("o" + std::to_string(i), files[i]));
    return cats;
}

// A program folder inside a temporary folder, so that anything written beside it shows.
struct PackFixture : ::testing::Test {
    // Must stay declared before prog, whose initializer uses it; members are initialized in
    // declaration order.
    TempDir dir;
    std::string prog = dir / "prog/";
    SensorBox sensorBox;
    SlogicBox slogicBox;
    AlwaysSkip skip;
    TOptionBoxLink box;

    // Also called by hand in the middle of a test after the program folder was removed, so it has
    // to be repeatable. It restores the folders and the links of the box, but does not empty
    // sensorBox or slogicBox or reset the skip count.
    void SetUp() override {
        fs::create_directories(prog + "Options/WorkSpace");
        box.ProgramDir = prog;
        box.Resolver = &skip;
        box.OnGetLinkBox = [this](ISensorBoxLink*& s, ISlogicBoxLink*& l) {
            s = &sensorBox;
            l = &slogicBox;
        };
    }
    // The name is relative to the program folder and uses forward slashes; missing parent folders
    // are created. Files beside the program folder have to be written with TempDir::WriteBytes
    // directly.
    void Put(const std::string& rel, const std::string& content) {
        fs::create_directories(fs::path(prog + rel).parent_path());
        TempDir::WriteBytes(prog + rel, content);
    }
    // Every file under the temporary folder, relative to it.
    std::set<std::string> AllFiles() const {
        std::set<std::string> out;
        // The iterator does not descend into linked folders, and is_directory follows links, so a
        // link to a folder is left out. fs::relative resolves links too: a link in prog to a file
        // outside would be listed under the path of its target.
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (!e.is_directory()) out.insert(fs::relative(e.path(), dir.path()).string());
        return out;
    }
};

TEST_F(PackFixture, ExportWritesTheGoldenStream) {
    // Only sec.ini is created. The start.ini that the sample options also name stays absent, which
    // gives the unnamed second file entry checked below.
    Put("Options/WorkSpace/sec.ini", "[Window]\r\n2=Вторичка\r\n");
    TCtgrOptns options = test::SampleOptions();
    // A second option naming the first one's file in other letters: carried once.
    options[1].Options.push_back(test::Option("Копия", ".\\OPTIONS\\WorkSpace\\SEC.ini"));
    std::vector<std::vector<std::string>> asked;
    box.OnGetPackData = [&](const std::vector<std::string>* list, TCategorys& sensors,
                            TSlogics& slogics, TSensorCheck& sc, TSlogicCheck& lc) {
        // A null list means that the whole catalogue is wanted, as in the second export, whose
        // last argument is true. Otherwise the list holds the settings files, each once, including
        // those that do not exist.
        asked.push_back(list ? *list : std::vector<std::string>{"(all)"});
        sensors = test::SampleSensors();
        slogics = test::SampleSlogics();
        sc = MakeSensorCheck(sensors, true);
        // Unticks one of the three sensors of the first category, and the next line unticks the
        // second slogic. The stream must therefore hold two sensors and one slogic.
        sc[0][1] = false;
        lc = {true, false};
    };
    ASSERT_TRUE(ExportPack(options, dir / "a.vxp", MakeOptionCheck(options, true), box, false));
    ASSERT_TRUE(ExportPack(options, dir / "b.vxp", MakeOptionCheck(options, true), box, true));
    EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{
                         {".\\Options\\WorkSpace\\sec.ini", ".\\Options\\WorkSpace\\start.ini"},
                         {"(all)"}}));

    const std::string packed = Slurp(dir / "a.vxp");
    ASSERT_GE(packed.size(), 2u);
    // The zlib header bytes for a stream made at the best compression level.
    EXPECT_EQ(packed.substr(0, 2), "\x78\xDA");
    // The comparison is made on the inflated stream, because the compressed bytes may differ
    // between zlib builds while the content is the same.
    const std::vector<std::uint8_t> stream = Inflate(packed);
    const std::string golden = std::string(VX_TEST_DATA_DIR) + "/catalogue/sample.pack-stream";
    // With the variable set to anything, the golden file is rewritten from this run and read back
    // at once, so the comparison below then compares the stream with itself. Look at the changed
    // file before keeping it.
    if (std::getenv("VX_WRITE_GOLDEN"))
        TempDir::WriteBytes(golden, std::string(stream.begin(), stream.end()));
    const std::string want = Slurp(golden);
    EXPECT_EQ(std::string(stream.begin(), stream.end()), want);

    TBlockSource source(stream);
    TPackContent pack;
    ASSERT_TRUE(ReadPackStream(source, pack));
    // The options keep their own spelling: the copy still says "SEC.ini" although the file is
    // carried only under the first name, "sec.ini".
    EXPECT_EQ(pack.Options, options);
    ASSERT_EQ(pack.Sensors.size(), 1u);  // the empty category carries no sensor
    EXPECT_EQ(pack.Sensors[0].Sensors.size(), 2u);
    EXPECT_EQ(pack.Slogics, TSlogics{test::SampleSlogics()[0]});
    ASSERT_EQ(pack.Files.size(), 2u);
    EXPECT_EQ(pack.Files[0].Name, ".\\Options\\WorkSpace\\sec.ini");
    EXPECT_EQ(pack.Files[0].Content, "[Window]\r\n2=Вторичка\r\n");
    EXPECT_EQ(pack.Files[1].Name, "");  // missing at export

    // Every cut of the stream is refused.
    for (std::size_t n = 0; n < stream.size(); n += 3) {
        // The cut lengths are 0, 3, 6 and so on, starting with an empty stream. ASSERT stops at
        // the first length that is accepted and prints it.
        TBlockSource cut({stream.data(), n});
        ASSERT_FALSE(ReadPackStream(cut, pack)) << n;
    }
}

// OnGetPackData is left unset here, and the export still has to succeed. With no file named, the
// stream ends right after a file count of zero, hence no bytes remaining.
TEST_F(PackFixture, ExportWithoutSettingsFilesStillCarriesTheOptions) {
    TCtgrOptns options = OptionsNaming({"", ""});
    ASSERT_TRUE(ExportPack(options, dir / "p.vxp", MakeOptionCheck(options, true), box, false));
    const std::vector<std::uint8_t> stream = Inflate(Slurp(dir / "p.vxp"));
    TBlockSource source(stream);
    TPackContent pack;
    ASSERT_TRUE(ReadPackStream(source, pack));
    EXPECT_EQ(pack.Options, options);
    EXPECT_TRUE(pack.Files.empty());
    EXPECT_EQ(source.Remaining(), 0u);
    EXPECT_FALSE(
        ExportPack(options, dir / "no/such/p.vxp", MakeOptionCheck(options, true), box, false));
    // A failed export must not create the missing folders on its way.
    EXPECT_FALSE(fs::exists(dir / "no"));
}

// Existing files: the same content is reused, other content gets "_" names, the marker
// overwrites; a file from another drive lands in BaseRelDir; shared files are placed once.
TEST_F(PackFixture, ImportPlacesFilesAndMergesWhatTheyNeed) {
    // What counts is that the content starts with the marker. This lets upd.ini replace the
    // existing file, where a.ini with its different content has to move to another name.
    const std::string marker = std::string(kSystemUpdateMarker) + "\r\n[Osc]\r\n";
    Put("Options/a.ini", "mine");
    // Takes the first alternative name as well, so the carried a.ini has to go on from "a_.ini" to
    // "a__.ini".
    Put("Options/a_.ini", "mine too");
    Put("Options/same.ini", "[Osc]\r\nSensor=" + std::string(31, '0') + "1\r\n");
    Put("Options/upd.ini", "old");
    const std::vector<TPackFile> files = {
        {"Options\\a.ini", "theirs"},
        {".\\Options\\same.ini", "[Osc]\r\nSensor=" + std::string(31, '0') + "1\r\n"},
        {"Options\\upd.ini", marker},
        {"D:\\Work\\far.ini", "[Osc]\r\nSensor=0123456789ABCDEF0123456789ABCDEF\r\n"},
        {"", ""},
    };
    // The fifth option names a.ini in other letters and must end up with the same placed file as
    // the first. The last one names a file that the pack does not carry; its name lies inside the
    // program folder and is kept.
    const std::string pack =
        MakePack(OptionsNaming({"Options\\a.ini", ".\\Options\\same.ini", "Options\\upd.ini",
                                "D:\\Work\\far.ini", "options\\A.INI", "Options\\gone.ini"}),
                 files, test::SampleSensors(), test::SampleSlogics());
    TempDir::WriteBytes(dir / "p.vxp", pack);

    // The workspace files name the sensors they need; only those are merged.
    std::vector<std::string> checkedFiles;
    // Called for a placed or reused file under its final name, not the name in the pack. It only
    // sets ticks and never clears them, and the sensors found through different files are merged
    // together.
    box.OnGetPackCheck = [&](const IniFile& ini, const TCategorys& sensors, const TSlogics&,
                             TSensorCheck& sc, TSlogicCheck&) {
        checkedFiles.push_back(fs::path(ini.FileName()).filename().string());
        const std::string id = ini.ReadString("Osc", "Sensor", "");
        for (std::size_t c = 0; c < sensors.size(); ++c)
            for (std::size_t s = 0; s < sensors[c].Sensors.size(); ++s)
                if (sensors[c].Sensors[s].ID == id) sc[c][s] = true;
    };
    TCtgrOptns options;
    TImportReport report;
    ASSERT_TRUE(ImportPack(options, box, dir / "p.vxp", false, false, &report));
    ASSERT_EQ(options.size(), 1u);
    std::vector<std::string> names;
    for (const TOptionData& o : options[0].Options) names.push_back(o.SettingsFile);
    EXPECT_EQ(names, (std::vector<std::string>{"Options\\a__.ini", ".\\Options\\same.ini",
                                               "Options\\upd.ini", ".\\Options\\WorkSpace\\far.ini",
                                               "Options\\a__.ini", "Options\\gone.ini"}));
    EXPECT_EQ(Slurp(prog + "Options/a.ini"), "mine");
    EXPECT_EQ(Slurp(prog + "Options/a_.ini"), "mine too");
    EXPECT_EQ(Slurp(prog + "Options/a__.ini"), "theirs");
    EXPECT_EQ(Slurp(prog + "Options/upd.ini"), marker);
    EXPECT_FALSE(fs::exists(prog + "Options/upd_.ini"));
    EXPECT_EQ(Slurp(prog + "Options/WorkSpace/far.ini"), files[3].Content);
    // One call per carried file, in pack order: a.ini is not checked twice although two options
    // use it, and same.ini is checked although nothing was written for it.
    EXPECT_EQ(checkedFiles,
              (std::vector<std::string>{"a__.ini", "same.ini", "upd.ini", "far.ini"}));
    EXPECT_TRUE(report.RefusedFiles.empty());

    // Sensors named by same.ini (…01: "Ток") and far.ini (…EF: "ДД-1") were merged.
    ASSERT_EQ(sensorBox.data.size(), 1u);
    std::vector<std::string> merged;
    for (const TSensorData& s : sensorBox.data[0].Sensors) merged.push_back(s.Name);
    // The order is that of the pack's catalogue, not of the files: same.ini asked for "Ток" before
    // far.ini asked for "ДД-1".
    EXPECT_EQ(merged, (std::vector<std::string>{"ДД-1", "Ток"}));
    EXPECT_TRUE(slogicBox.data.empty());

    // checkAll takes every sensor without asking the workspace files; existing ones conflict.
    checkedFiles.clear();
    // Only the options are emptied. The placed files and the two merged sensors remain, so this
    // import meets its own earlier results.
    options.clear();
    ASSERT_TRUE(ImportPack(options, box, dir / "p.vxp", false, true, &report));
    EXPECT_TRUE(checkedFiles.empty());
    EXPECT_EQ(sensorBox.data[0].Sensors.size(), 3u);
    // The two conflicts are "ДД-1" and "Ток", already there from the first import. The third
    // sensor is new and is added without a question, which makes three in all.
    EXPECT_EQ(skip.asked, 2);
    EXPECT_EQ(slogicBox.data, test::SampleSlogics());
    EXPECT_EQ(options[0].Options[0].SettingsFile, "Options\\a__.ini");  // same content now

    // The option select dialog cancelled: nothing changes.
    box.SelectOptions = [](const std::string& title, const TCtgrOptns&, TOptionCheck&) {
        EXPECT_EQ(title, "Импорт");
        return false;
    };
    const TCtgrOptns before = options;
    const int sets = sensorBox.sets;
    // Cancelling is not a failure: the import returns true and leaves the options, and even the
    // number of SetData calls, as they were.
    ASSERT_TRUE(ImportPack(options, box, dir / "p.vxp", false, true));
    EXPECT_EQ(options, before);
    EXPECT_EQ(sensorBox.sets, sets);
}

TEST_F(PackFixture, ReplaceAllGivesThePacksCatalogue) {
    // Starts with a category that the pack does not have, to show that it is dropped instead of
    // merged with.
    sensorBox.data = {TCategoryData{}};
    const std::string pack =
        MakePack(OptionsNaming({"Options\\x.ini", "OPTIONS\\X.INI"}), {{"Options\\x.ini", "[A]"}},
                 test::SampleSensors(), test::SampleSlogics());
    TempDir::WriteBytes(dir / "p.vxp", pack);
    TCtgrOptns options = test::SampleOptions();
    ASSERT_TRUE(ImportPack(options, box, dir / "p.vxp", true, false));
    // The pack carries no empty category.
    EXPECT_EQ(sensorBox.data, TCategorys{test::SampleSensors()[0]});
    EXPECT_EQ(slogicBox.data, test::SampleSlogics());
    // Both options get the spelling of the placed file, although the second named it in capitals.
    EXPECT_EQ(options, OptionsNaming({"Options\\x.ini", "Options\\x.ini"}));
    EXPECT_EQ(Slurp(prog + "Options/x.ini"), "[A]");
    EXPECT_EQ(skip.asked, 0);
}

TEST_F(PackFixture, DamagedPacksChangeNothing) {
    const std::string pack = MakePack(OptionsNaming({"Options\\x.ini"}),
                                      {{"Options\\x.ini", "[A]"}}, test::SampleSensors());
    std::string noEnd;  // a stream flushed but never finished
    {
        const std::string plain(1000, 'x');
        std::vector<std::uint8_t> out(2000);
        z_stream z{};
        deflateInit(&z, 9);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        z.avail_in = static_cast<uInt>(plain.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // A sync flush writes out all the input but neither a final block nor the checksum.
        // Inflating gives all 1000 bytes and yet never reaches the end of the stream, so the size
        // of the output alone cannot reveal the damage.
        deflate(&z, Z_SYNC_FLUSH);
        noEnd.assign(reinterpret_cast<char*>(out.data()), z.total_out);
        deflateEnd(&z);
    }
    std::string flipped = pack;
    // XOR with a nonzero value changes the byte for certain. The result either fails to decode or
    // fails the checksum at the end of the stream.
    flipped[flipped.size() / 2] ^= 0x55;
    // The first case loses one byte of the four-byte checksum at the end, so the compressed data
    // itself is still whole.
    const std::string cases[] = {pack.substr(0, pack.size() - 1),
                                 pack.substr(0, pack.size() / 2),
                                 pack.substr(0, 2),
                                 "",
                                 "not a pack",
                                 noEnd,
                                 flipped};
    for (const std::string& bytes : cases) {
        TempDir::WriteBytes(dir / "p.vxp", bytes);
        // Set afresh for each case, so that a change made by one case cannot hide in the next.
        // Both flags are on below, the mode that would otherwise replace everything.
        TCtgrOptns options = test::SampleOptions();
        sensorBox.data = test::SampleSensors();
        EXPECT_FALSE(ImportPack(options, box, dir / "p.vxp", true, true));
        EXPECT_EQ(options, test::SampleOptions());
        EXPECT_EQ(sensorBox.data, test::SampleSensors());
        EXPECT_FALSE(fs::exists(prog + "Options/x.ini"));
    }
    // Trailing bytes after a whole stream do no harm.
    TempDir::WriteBytes(dir / "p.vxp", pack + "tail");
    TCtgrOptns options;
    EXPECT_TRUE(ImportPack(options, box, dir / "p.vxp", true, true));

    // The inflate cap: a stream that grows past it is refused.
    std::vector<std::uint8_t> big(100000, 7), packed, out;
    ASSERT_TRUE(DeflateBest(big, packed));
    // The cap is inclusive: 100000 bytes are refused at 99999, with the output left empty, and
    // accepted at exactly 100000.
    EXPECT_FALSE(InflateCapped(packed, out, big.size() - 1));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(InflateCapped(packed, out, big.size()));
    EXPECT_EQ(out, big);
}

TEST_F(PackFixture, TraversalNamesStayInsideTheProgramFolder) {
    const std::string storedProg = StoredFolder(prog);
    const std::string ws = ".\\Options\\WorkSpace\\";
    // The target is the name that the option will store, or nullopt when the file must not be
    // placed at all.
    struct Case {
        std::string name;
        std::optional<std::string> target;
    };
    const std::vector<Case> cases = {
        {"..\\x.ini", ws + "x.ini"},
        {"\\abs.ini", ws + "abs.ini"},
        {"\\\\srv\\share\\u.ini", ws + "u.ini"},
        {"C:\\c.ini", ws + "c.ini"},
        {"Options\\..\\..\\up.ini", ws + "up.ini"},
        {"Options/../../slash.ini", ws + "slash.ini"},
        {"Vexor4.ini", ws + "Vexor4.ini"},
        {"vexor4.INI", ws + "vexor4.INI"},
        {"Desktop.cfg", ws + "Desktop.cfg"},
        {"Sensors.sns", ws + "Sensors.sns"},
        {".\\sensors.cfg", ws + "sensors.cfg"},
        {"WorkSpace.opt", ws + "WorkSpace.opt"},
        {"Options\\Car.ini", ws + "Car.ini"},
        {"Options\\.\\..\\Desktop.cfg", ws + "Desktop.cfg"},
        {"vextor4", ws + "vextor4"},
        {storedProg + "..\\out.ini", ws + "out.ini"},
        {"Options\\a.ini", "Options\\a.ini"},
        {"Options\\..\\top.ini", ".\\top.ini"},
        {storedProg + "Options\\in.ini", ".\\Options\\in.ini"},
        {"Options\\a:b.ini", std::nullopt},
        {std::string("ok.ini\0..\\..\\x", 15), std::nullopt},
        {"Options\\", std::nullopt},
        {"..", std::nullopt},
        {"C:", std::nullopt},
    };
    // None of the program's own files exist yet at this point, so the redirection follows from the
    // name alone and not from what is on the disk.
    for (const Case& c : cases) EXPECT_EQ(PackTargetName(c.name, box), c.target) << c.name;
    TOptionBoxLink unsafe = box;
    // The fallback folder is checked as well: "C:\c.ini" would be moved to BaseRelDir, but this
    // one leads out of the program folder, so no target is left.
    unsafe.BaseRelDir = "..\\..\\";
    EXPECT_EQ(PackTargetName("C:\\c.ini", unsafe), std::nullopt);

    // A hand-made pack with every one of these names, half of them marked, imported whole.
    Put("Vexor4.ini", "[Main]");
    Put("Options/Car.ini", "[Cars]");
    std::vector<TPackFile> files;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        names.push_back(cases[i].name);
        // Odd positions get the marker, so both ways of placing are used: overwriting a taken name
        // and stepping aside to a "_" name.
        files.push_back({cases[i].name, (i % 2 ? std::string(kSystemUpdateMarker) : "") + "x"});
    }
    TempDir::WriteBytes(dir / "p.vxp", MakePack(OptionsNaming(names), files));
    TCtgrOptns options;
    TImportReport report;
    ASSERT_TRUE(ImportPack(options, box, dir / "p.vxp", true, false, &report));
    for (const std::string& f : AllFiles()) {
        if (f == "p.vxp") continue;
        EXPECT_EQ(f.rfind("prog/", 0), 0u) << f;
    }
    EXPECT_EQ(Slurp(prog + "Vexor4.ini"), "[Main]");
    EXPECT_EQ(Slurp(prog + "Options/Car.ini"), "[Cars]");
    EXPECT_FALSE(fs::exists(prog + "Sensors.sns"));
    // The five cases with nullopt above. The redirected names are placed and do not count as
    // refused.
    EXPECT_EQ(report.RefusedFiles.size(), 5u);
    // A name refused for placing is not kept either: the option goes without it.
    EXPECT_EQ(options[0].Options.back().SettingsFile, "");
}

// Hostile names through an import (both modes) and the export of what it imported: nothing
// outside the program folder is written or read, no link is written through, no working
// file of the program is replaced, and the update marker still updates settings files.
TEST_F(PackFixture, HostileNamesThroughImportAndExport) {
    const std::string marker = std::string(kSystemUpdateMarker) + "\r\n[Osc]\r\n";
    const std::string ws = ".\\Options\\WorkSpace\\";
    const std::string outside = StoredFolder(dir.path()) + "\\secret.txt";
    // File systems commonly limit a name to 255 bytes: 250 still fits and has to be placed, 300
    // does not and has to be refused.
    const std::string longName(250, 'n'), tooLong(300, 'n');
    struct Case {
        std::string name;      // the option's settings file
        int carried;           // 0: not in the pack, 1: plain, 2: with the marker
        std::string expected;  // the option's name after the import; empty: refused
    };
    // Uncarried names are kept only if they point to an allowed place, as kept.ini does. A marked
    // link.ini takes the place of the link itself, while the plain linked.ini finds its name taken
    // and becomes "linked_.ini". The last two cannot be written, since one needs a folder where a
    // file stands and the other a file where a folder stands.
    const std::vector<Case> cases = {
        {"..\\secret.txt", 0, ""},
        {"Options\\..\\..\\secret.txt", 0, ""},
        {outside, 0, ""},
        {"C:\\secret.txt", 0, ""},
        {"\\\\srv\\share\\secret.txt", 0, ""},
        {"Vexor4.ini", 0, ""},
        {"TempData1.tmp", 0, ""},
        {"Options\\WorkSpace\\kept.ini", 0, "Options\\WorkSpace\\kept.ini"},
        {"link.ini", 2, "link.ini"},
        {"Options\\linked.ini", 1, "Options\\linked_.ini"},
        {"TempData.tmp", 2, ws + "TempData.tmp"},
        {"tempdata2.TMP", 2, ws + "tempdata2.TMP"},
        {"Vextor4.log", 2, ws + "Vextor4.log"},
        {"Vextor4.log.1", 2, ws + "Vextor4.log.1"},
        {"Options\\CylinderOrder.txt", 2, "Options\\CylinderOrder.txt"},
        {"Options\\Ruler.ini", 2, "Options\\Ruler.ini"},
        {"Options\\WorkSpace\\" + longName, 1, "Options\\WorkSpace\\" + longName},
        {"Options\\WorkSpace\\" + tooLong, 1, ""},
        {"Options\\WorkSpace\\file.ini\\in.ini", 2, ""},
        {"Options\\WorkSpace\\dir.ini", 2, ""},
    };
    for (int replaceAll = 1; replaceAll >= 0; --replaceAll) {
        SCOPED_TRACE(replaceAll ? "replace all" : "merge");
        // Removes the links themselves and not what they point to. Both folders start anew, so the
        // second mode does not find files placed by the first.
        fs::remove_all(prog);
        fs::remove_all(dir / "elsewhere");
        SetUp();
        TempDir::WriteBytes(dir / "secret.txt", "SECRET");
        fs::create_directories(dir / "elsewhere");
        fs::create_symlink(dir / "secret.txt", prog + "link.ini");
        // A link to a folder under the name of a settings file; anything placed through it would
        // appear in "elsewhere".
        fs::create_symlink(dir / "elsewhere", prog + "Options/linked.ini");
        Put("Options/WorkSpace/kept.ini", "mine");
        Put("Options/WorkSpace/file.ini", "a file, not a folder");
        fs::create_directories(prog + "Options/WorkSpace/dir.ini");
        Put("TempData.tmp", "recording");
        // The pack spells this name "tempdata2.TMP", so the program's working files must be
        // recognized whatever the letter case.
        Put("tempdata2.tmp", "recording 2");
        Put("Vextor4.log", "log");
        Put("Options/CylinderOrder.txt", "old orders");
        Put("Options/Ruler.ini", "old ruler");

        std::vector<std::string> names;
        std::vector<TPackFile> files;
        for (const Case& c : cases) {
            names.push_back(c.name);
            if (c.carried)
                files.push_back({c.name, (c.carried == 2 ? marker : std::string()) + c.name});
        }
        files.push_back({"", ""});  // a file missing at export
        TempDir::WriteBytes(dir / "p.vxp", MakePack(OptionsNaming(names), files));
        TCtgrOptns options;
        TImportReport report;
        ASSERT_TRUE(ImportPack(options, box, dir / "p.vxp", replaceAll, true, &report));
        ASSERT_EQ(options.size(), 1u);
        ASSERT_EQ(options[0].Options.size(), cases.size());
        std::set<std::string> refused;
        // The index fits because a refused file costs the option only its file name: the option
        // itself stays in its place with an empty one.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(options[0].Options[i].SettingsFile, cases[i].expected) << cases[i].name;
            if (cases[i].expected.empty()) refused.insert(cases[i].name);
        }
        // Compared as sets, so neither order nor repeats matter. Names that the pack does not
        // carry are reported as well when they are refused.
        EXPECT_EQ(std::set<std::string>(report.RefusedFiles.begin(), report.RefusedFiles.end()),
                  refused);

        EXPECT_EQ(Slurp(dir / "secret.txt"), "SECRET");
        EXPECT_FALSE(fs::is_symlink(prog + "link.ini"));
        // Together with the two checks above: the link was replaced by a regular file with the new
        // content, and the file it pointed to was not touched.
        EXPECT_EQ(Slurp(prog + "link.ini"), marker + "link.ini");
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
        EXPECT_EQ(Slurp(prog + "TempData.tmp"), "recording");
        EXPECT_EQ(Slurp(prog + "tempdata2.tmp"), "recording 2");
        EXPECT_EQ(Slurp(prog + "Vextor4.log"), "log");
        EXPECT_FALSE(fs::exists(prog + "Vextor4.log.1"));
        EXPECT_EQ(Slurp(prog + "Options/CylinderOrder.txt"), marker + "Options\\CylinderOrder.txt");
        EXPECT_EQ(Slurp(prog + "Options/Ruler.ini"), marker + "Options\\Ruler.ini");
        EXPECT_EQ(Slurp(prog + "Options/WorkSpace/" + longName), "Options\\WorkSpace\\" + longName);
        EXPECT_EQ(Slurp(prog + "Options/WorkSpace/kept.ini"), "mine");
        for (const std::string& f : AllFiles()) {
            EXPECT_TRUE(f.rfind("prog/", 0) == 0 || f == "p.vxp" || f == "secret.txt") << f;
            // Placing must not leave temporary files behind, not even after the writes that were
            // refused.
            EXPECT_FALSE(IsTempFileName(fs::path(f).filename().string())) << f;
        }

        // Exporting what was imported carries only files of the program folder.
        ASSERT_TRUE(
            ExportPack(options, dir / "out.vxp", MakeOptionCheck(options, true), box, false));
        const std::vector<std::uint8_t> stream = Inflate(Slurp(dir / "out.vxp"));
        TBlockSource source(stream);
        TPackContent out;
        ASSERT_TRUE(ReadPackStream(source, out));
        // Contents are searched instead of names, so a file from outside would be noticed under
        // whatever name it was carried.
        for (const TPackFile& f : out.Files) {
            EXPECT_EQ(f.Content.find("SECRET"), std::string::npos) << f.Name;
            EXPECT_EQ(f.Content.find("recording"), std::string::npos) << f.Name;
        }
        // Needed before the next round: AllFiles would list out.vxp, which is not among the names
        // allowed outside the program folder.
        fs::remove(dir / "out.vxp");
    }
}

}  // namespace
}  // namespace vx
