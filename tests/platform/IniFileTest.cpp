/*
 * Exercises the INI store in memory, as text and on disk. Loading turns cp1251 text, or UTF-8 with
 * a byte order mark, into ordered sections and keys held as UTF-8; saving writes them back as
 * cp1251 with CRLF line ends. Names match without regard to case, and typed reads fall back to the
 * caller's default when a value is absent or cannot be parsed. Edits stay in memory until
 * UpdateFile, which either replaces the file as a whole or leaves the old one as it was.
 */
#include "platform/IniFile.h"

#include "platform/Cp1251.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <filesystem>

namespace vx {
namespace {

using test::TempDir;

// The position in this array is the bit number in a set, so reordering the names changes which
// flag each bit stands for.
constexpr std::array<std::string_view, 4> kReadModes = {"rmReadPrm", "rmAxisAddPrm", "rmOscRuler",
                                                        "rmChOptions"};

TEST(IniFile, WritesSectionsAndKeysInWriteOrderAsCp1251Crlf) {
    IniFile ini;
    ini.WriteBool("Main", "ShowHint", true);
    ini.WriteInteger("Misc", "ChartHoldTimeM1", 300);
    ini.WriteFloat("Osc", "Ruler.Left", 0.25);
    ini.WriteString("Osc", "Caption", "Осциллограф");
    // The mask 0b0101 has bits 0 and 2 set, so rmReadPrm and rmOscRuler are written as 1. The
    // other two are written as 0 and not left out.
    WriteSetToIni(ini, "Main", "ReadDataFileMode", kReadModes, 0b0101);
    ini.WriteFloat("Misc", "Tiny", 1e-5);
    // Floats are written with 15 significant digits, so a longer value such as this one is rounded
    // in the file.
    ini.WriteFloat("Misc", "Big", 123456789012345678.0);
    ini.WriteInteger("Misc", "Neg", -42);
    // Another spelling updates the key in place; the section keeps its first spelling.
    ini.WriteString("MAIN", "showhint", "0");
    ini.WriteString("Misc", "Empty", "");

    // Sections come in the order they were first written, and a later write to an earlier section
    // joins it there. This puts the ReadDataFileMode keys under [Main], before [Misc]. Each
    // section ends with a blank line.
    const std::string expected =
        "[Main]\r\n"
        "showhint=0\r\n"
        "ReadDataFileMode.rmReadPrm=1\r\n"
        "ReadDataFileMode.rmAxisAddPrm=0\r\n"
        "ReadDataFileMode.rmOscRuler=1\r\n"
        "ReadDataFileMode.rmChOptions=0\r\n"
        "\r\n"
        "[Misc]\r\n"
        "ChartHoldTimeM1=300\r\n"
        "Tiny=1E-5\r\n"
        "Big=1,23456789012346E17\r\n"
        "Neg=-42\r\n"
        "Empty=\r\n"
        "\r\n"
        "[Osc]\r\n"
        "Ruler.Left=0,25\r\n"
        "Caption=\xCE\xF1\xF6\xE8\xEB\xEB\xEE\xE3\xF0\xE0\xF4\r\n"
        "\r\n";
    EXPECT_EQ(ini.SaveToText(), expected);
    EXPECT_EQ(IniFile().SaveToText(), "");
}

TEST(IniFile, NamesMatchWithoutRegardToCaseLatinAndCyrillic) {
    IniFile ini;
    ini.LoadFromText(Utf8ToCp1251("[Осц]\r\nКлюч.Ёмкость=5\r\n[Main]\r\nShowHint=1\r\n"));
    EXPECT_EQ(ini.ReadInteger("осц", "ключ.ёМКОСТЬ", 0), 5);
    EXPECT_EQ(ini.ReadInteger("ОСЦ", "КЛЮЧ.ЁМКОСТЬ", 0), 5);
    EXPECT_EQ(ini.ReadInteger("Осц", "Ключ.Емкость", 0), 0);  // Е is not Ё
    EXPECT_TRUE(ini.ReadBool("MAIN", "showhint", false));
    EXPECT_TRUE(ini.SectionExists("main"));
    EXPECT_TRUE(ini.ValueExists("осц", "КЛЮЧ.ЁМКОСТЬ"));
    // The key exists, but in another section: a lookup never crosses sections.
    EXPECT_FALSE(ini.ValueExists("Main", "Ключ.Ёмкость"));

    // The section is found under its other spelling, so the key is added to it and no second
    // section appears.
    ini.WriteString("осц", "НОВЫЙ", "x");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Осц", "Main"}));
    EXPECT_EQ(ini.ReadSection("ОСЦ"), (std::vector<std::string>{"Ключ.Ёмкость", "НОВЫЙ"}));
}

TEST(IniFile, ReadsLfCrAndCrlfTrimsAndKeepsOtherLines) {
    IniFile ini;
    // The sample mixes all three line ends and has none after the last line. A line is split at
    // its first "=", so the value may contain more of them, and blanks around names and values are
    // dropped.
    ini.LoadFromText(
        "; header comment\n"
        "[ Osc ]\n"
        "  Key A  =  value with = sign  \r"
        "\tNoEquals line\r\n"
        "; comment\n"
        "\n"
        "   \n"
        "Dup=first\n"
        "[Other]\n"
        "X=1\n"
        "[osc]\n"
        "dup=second\n"
        "Late=2");
    EXPECT_EQ(ini.ReadString("Osc", "Key A", ""), "value with = sign");
    EXPECT_EQ(ini.ReadString("Osc", "Dup", ""), "first");  // the first of two keys counts
    EXPECT_EQ(ini.ReadInteger("Osc", "Late", 0), 2);       // a repeated section continues
    EXPECT_EQ(ini.ReadSection("Osc"), (std::vector<std::string>{"Key A", "Dup", "dup", "Late"}));
    EXPECT_EQ(
        ini.ReadSectionValues("Osc"),
        (std::vector<std::string>{"Key A=value with = sign", "Dup=first", "dup=second", "Late=2"}));
    EXPECT_FALSE(ini.ValueExists("Osc", "NoEquals line"));
    EXPECT_FALSE(ini.ValueExists("Osc", "; comment"));

    // Saving normalises the layout but loses no content except blank lines. Comments and lines
    // without "=" keep their places, the repeated [osc] is merged into the first one, and both Dup
    // keys survive although reads see just the first.
    EXPECT_EQ(ini.SaveToText(),
              "; header comment\r\n"
              "[Osc]\r\n"
              "Key A=value with = sign\r\n"
              "NoEquals line\r\n"
              "; comment\r\n"
              "Dup=first\r\n"
              "dup=second\r\n"
              "Late=2\r\n"
              "\r\n"
              "[Other]\r\n"
              "X=1\r\n"
              "\r\n");
}

TEST(IniFile, ReadsUtf8WithByteOrderMarkAndWritesCp1251) {
    IniFile ini;
    // The mark alone selects UTF-8. A malformed byte is replaced by "?" on loading, whereas a
    // character that cp1251 lacks stays intact in memory and is replaced only on saving. The
    // literal is split because "\xFFb" would be read as one hex escape.
    ini.LoadFromText(
        "\xEF\xBB\xBF[Осц]\nИмя=Пётр №5\nЗнак=中\nБрак=a\xFF"
        "b\n");
    EXPECT_EQ(ini.ReadString("осц", "имя", ""), "Пётр №5");
    EXPECT_EQ(ini.ReadString("Осц", "Знак", ""), "中");  // kept in memory
    EXPECT_EQ(ini.ReadString("Осц", "Брак", ""), "a?b");
    EXPECT_EQ(ini.SaveToText(), Utf8ToCp1251("[Осц]\r\nИмя=Пётр №5\r\nЗнак=?\r\nБрак=a?b\r\n\r\n"));

    // Without the mark the same bytes are cp1251.
    ini.LoadFromText("[A]\nK=\xC0\xC1\n");
    EXPECT_EQ(ini.ReadString("A", "K", ""), "АБ");
}

// Loading and saving never changes what the file says. A first line whose cp1251 letters
// are "ï»¿" must not be written where the next load takes it for a UTF-8 mark.
TEST(IniFile, SavedFilesLoadBackToTheSameValues) {
    using namespace std::string_literals;
    // The letter й works as a probe for the encoding: it is E9 in cp1251 but D0 B9 in UTF-8. If a
    // saved file were taken for UTF-8 by mistake, its lone E9 would be malformed and would no
    // longer read as й. The s suffix keeps the NUL inside the text, where a plain literal would
    // end at it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the mark's letters after a blank", "\x20\xEF\xBB\xBF\n[s]\nk=\xE9\n"s},
        {"the mark's letters after a NUL", "\x00\xEF\xBB\xBF\n[s]\nk=\xE9\n"s},
        {"the mark's letters and more", " \xEF\xBB\xBFx\r\n[s]\r\nk=\xE9\r\n"s},
        {"a UTF-8 file whose first line is those letters",
         "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBF\n[s]\nk=\xD0\xB9\n"s},
        {"a real mark", "\xEF\xBB\xBF[s]\nk=\xD0\xB9\n"s},
    };
    for (const auto& c : cases) {
        IniFile first;
        first.LoadFromText(c.bytes);
        ASSERT_EQ(first.ReadString("s", "k", ""), "й") << c.what;
        const std::string saved = first.SaveToText();
        EXPECT_FALSE(saved.starts_with("\xEF\xBB\xBF")) << c.what;
        IniFile second;
        second.LoadFromText(saved);
        EXPECT_EQ(second.ReadString("s", "k", ""), "й") << c.what;
        EXPECT_EQ(second.ReadSections(), first.ReadSections()) << c.what;
        // Saving has to settle after one pass: what was loaded from a saved file is written again
        // byte for byte.
        EXPECT_EQ(second.SaveToText(), saved) << c.what;
    }
}

TEST(IniFile, UnparsableValuesReadAsTheDefault) {
    struct Case {
        const char* text;
        int asInt;       // default 7
        bool asBool;     // default true
        double asFloat;  // default 1.5
    };
    // Each type parses on its own terms. A bool is any integer other than 0, so "True" is no
    // number and gives the default. Hex is valid for integers and bools but not for floats.
    // "2147483648" is too large for an integer, yet a valid float.
    const Case cases[] = {
        {"abc", 7, true, 1.5},
        {"", 7, true, 1.5},
        {"12", 12, true, 12},
        {"0", 0, false, 0},
        {"-1", -1, true, -1},
        {"2", 2, true, 2},
        {"$1F", 31, true, 1.5},
        {"0x10", 16, true, 1.5},
        {"-$10", -16, true, 1.5},
        {"$FFFFFFFF", -1, true, 1.5},
        {"$100000000", 7, true, 1.5},
        {"2147483647", 2147483647, true, 2147483647.0},
        {"-2147483648", -2147483647 - 1, true, -2147483648.0},
        {"2147483648", 7, true, 2147483648.0},
        {"1,5", 7, true, 1.5},
        {"2.25", 7, true, 2.25},
        {"12abc", 7, true, 1.5},
        {"$", 7, true, 1.5},
        {"True", 7, true, 1.5},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.WriteString("S", "K", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "K", 7), c.asInt) << c.text;
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.asBool) << c.text;
        EXPECT_EQ(ini.ReadFloat("S", "K", 1.5), c.asFloat) << c.text;
    }
    IniFile ini;
    ini.WriteString("S", "Zero", "0");
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    ini.WriteString("S", "Bad", "x");
    // With a default of false the fallback shows: the table above uses true, which a parsed
    // nonzero value would give as well.
    EXPECT_FALSE(ini.ReadBool("S", "Bad", false));
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 9), 9);
    EXPECT_EQ(ini.ReadInteger("Missing", "K", 9), 9);
    EXPECT_EQ(ini.ReadString("S", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadFloat("S", "Missing", 2.5), 2.5);
}

TEST(IniFile, LineBreaksInAValueCannotBreakTheFile) {
    IniFile ini;
    ini.WriteString("S", "K", "a\r\n[Evil]\nX=1");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "a\r\n[Evil]\nX=1");  // memory keeps it
    // Each CR and each LF becomes one blank, so the CRLF leaves two and the lone LF one. Written
    // as they are, they would start a section [Evil] on the next load.
    EXPECT_EQ(ini.SaveToText(), "[S]\r\nK=a  [Evil] X=1\r\n\r\n");
}

TEST(IniFile, EditsKeepOrder) {
    IniFile ini;
    ini.LoadFromText("[A]\r\nx=1\r\ny=2\r\nz=3\r\n[B]\r\nk=1\r\n[C]\r\nm=1\r\n");
    ini.DeleteKey("a", "Y");
    ini.WriteString("A", "y", "new");  // appended, not put back in its old place
    ini.EraseSection("b");
    ini.WriteString("B", "k", "2");  // a new section at the end
    ini.DeleteKey("A", "missing");
    ini.EraseSection("missing");
    // Erasing [B] and writing to it again makes a new section at the end, which gives A, C, B.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"x=1", "z=3", "y=new"}));
    // [C] moved up when [B] was erased, so a lookup by a remembered position would now miss it.
    EXPECT_EQ(ini.ReadString("C", "m", ""), "1");  // indices stay right after the erase

    ini.DeleteKey("C", "m");
    EXPECT_FALSE(ini.SectionExists("C"));  // a section without keys does not count
    // The emptied [C] is still listed, although SectionExists says no: the two calls answer
    // different questions.
    EXPECT_EQ(ini.ReadSections().size(), 3u);

    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.SaveToText(), "");
}

TEST(IniFile, SetsAreOneBoolKeyPerElement) {
    IniFile ini;
    std::uint64_t set = 0b1011;
    // The value passed in survives only while no element key exists. As soon as one is present,
    // the whole set is rebuilt from the keys and the old bits no longer count.
    ReadSetFromIni(ini, "Main", "ReadDataFileMode", kReadModes, set);
    EXPECT_EQ(set, 0b1011u);  // no element key at all: unchanged

    ini.WriteString("Main", "readdatafilemode.RMREADPRM", "1");
    ReadSetFromIni(ini, "Main", "ReadDataFileMode", kReadModes, set);
    EXPECT_EQ(set, 0b0001u);  // the missing keys take their elements out

    ini.WriteString("Main", "ReadDataFileMode.rmOscRuler", "junk");
    ini.WriteString("Main", "ReadDataFileMode.rmChOptions", "2");
    // Bit 0 is still set by its key, "junk" is no number and counts as off, and "2" is nonzero and
    // sets bit 3, which gives 0b1001.
    ReadSetFromIni(ini, "Main", "ReadDataFileMode", kReadModes, set);
    EXPECT_EQ(set, 0b1001u);

    IniFile out;
    WriteSetToIni(out, "Box", "MarkerPosBox.Anchors", kReadModes, 0b1111);
    std::uint64_t back = 0;
    ReadSetFromIni(out, "Box", "MarkerPosBox.Anchors", kReadModes, back);
    EXPECT_EQ(back, 0b1111u);
}

TEST(IniFile, FileRoundTripIsByteExact) {
    TempDir dir;
    const std::string path = dir / "Vexor4.ini";
    {
        IniFile ini(path);
        // A file that does not exist is a normal first start, not a failed load. The folder in the
        // next test shows the other case.
        EXPECT_FALSE(ini.LoadFailed());
        EXPECT_TRUE(ini.ReadSections().empty());  // a missing file is an empty store
        ini.WriteString("Осц", "Имя", "Значение ё");
        ini.WriteFloat("Осц", "K", -0.125);
        ini.WriteBool("Main", "B", false);
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(TempDir::ReadBytes(path), ini.SaveToText());
    }
    const std::string first = TempDir::ReadBytes(path);
    IniFile again(path);
    EXPECT_EQ(again.FileName(), path);
    EXPECT_EQ(again.ReadFloat("осц", "k", 0), -0.125);
    // Saving without an edit must leave the bytes as they were, so the values just read have to be
    // written in the same form.
    ASSERT_TRUE(again.UpdateFile());
    EXPECT_EQ(TempDir::ReadBytes(path), first);
    EXPECT_EQ(dir.Listing(), "Vexor4.ini;");  // no temporary file left behind
}

TEST(IniFile, FailedSaveReturnsFalseAndKeepsTheOldFile) {
    TempDir dir;
    EXPECT_FALSE(IniFile().UpdateFile());  // no file name

    IniFile missingFolder(dir / "no/such/folder/a.ini");
    missingFolder.WriteString("S", "K", "V");
    // A failed save does not create the missing folders either; the listing at the end of the test
    // would show them.
    EXPECT_FALSE(missingFolder.UpdateFile());

    // A folder where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(dir / "folder.ini");
    IniFile overFolder(dir / "folder.ini");
    EXPECT_TRUE(overFolder.LoadFailed());
    overFolder.WriteString("S", "K", "V");
    EXPECT_FALSE(overFolder.UpdateFile());

    // The disk refuses the new bytes half-way (file size limit): the old file stays.
    const std::string path = dir / "old.ini";
    const std::string oldBytes = "[Main]\r\nA=1\r\n\r\n";
    TempDir::WriteBytes(path, oldBytes);
    IniFile ini(path);
    ini.WriteString("Main", "Long", std::string(4096, 'x'));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again later without special
    // rights. At 64 bytes the new text of over 4096 cannot be written in full.
    small.rlim_cur = 64;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that UpdateFile can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = ini.UpdateFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handler apply to the whole process, so both are put back before the
    // checks, which may themselves write output.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TempDir::ReadBytes(path), oldBytes);
    EXPECT_EQ(dir.Listing(), "folder.ini;old.ini;");

    // The failed save kept the edits in memory, so the same object can simply try again.
    EXPECT_TRUE(ini.UpdateFile());  // and works once the disk takes it
    EXPECT_EQ(IniFile(path).ReadString("main", "long", "").size(), 4096u);
}

}  // namespace
}  // namespace vx
