/*
 * Exercises a store of keys and values whose rows end up as Linux desktop files: a MIME package, a
 * .desktop entry and a line in mimeapps.list. The first tests cover the parts it rests on: quoting
 * of Exec lines, a key file that preserves text it was not asked to change, and the choice of
 * folders. The store tests then run a writable user view and a read-only merged view over a
 * temporary folder tree, with tool runs recorded instead of started.
 */
#include "platform/DesktopKeyStore.h"
#include "platform/KeyFile.h"
#include "platform/KeyStore.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vx {
namespace {

using test::TempDir;

TEST(ExecLine, ArgumentsAreQuotedOnlyWhenTheyWouldSplitAndSplitBackExactly) {
    struct Case {
        const char* name;
        std::string arg;
        std::string quoted;
    };
    // Inside quotes the four special characters get a backslash. A percent sign is doubled with or
    // without quotes, because a single one starts a field code such as %f. An empty argument needs
    // its pair of quotes, or it would vanish when the line is split.
    const Case cases[] = {
        {"plain path stays bare", "/usr/bin/vextor4", "/usr/bin/vextor4"},
        {"a blank quotes it", "/opt/My Programs/vextor4", "\"/opt/My Programs/vextor4\""},
        {"quote, dollar, backtick, backslash escaped", "/a\"b$c`d\\e", "\"/a\\\"b\\$c\\`d\\\\e\""},
        {"percent doubled", "/x/100%/v", "/x/100%%/v"},
        {"percent doubled inside quotes", "/x y/5%", "\"/x y/5%%\""},
        {"empty", "", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteExecArgument(c.arg), c.quoted);
        // The bare %f is appended to show that splitting turns %% back into % yet passes a field
        // code through unchanged.
        const auto args = SplitExecLine(QuoteExecArgument(c.arg) + " %f");
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(*args, (std::vector<std::string>{c.arg, "%f"}));
    }
    // Lines other programs wrote.
    EXPECT_EQ(*SplitExecLine("  foo   --bar \"%f\""),
              (std::vector<std::string>{"foo", "--bar", "%f"}));
    // An empty line is valid and gives no arguments; only a malformed one, such as an unclosed
    // quote, gives no value at all.
    EXPECT_EQ(*SplitExecLine(""), std::vector<std::string>{});
    EXPECT_FALSE(SplitExecLine("\"/unclosed/path %f").has_value());
}

TEST(KeyFile, KeepsWhatItDoesNotTouchAndEscapesStrings) {
    TKeyFile f;
    f.LoadFromText(
        "# made by hand\n"
        "[Added Associations]\n"
        "text/plain=gedit.desktop;\n"
        "\n"
        "[Default Applications]\n"
        "# comment in a group\n"
        "image/png=viewer.desktop;\n"
        "\n");
    // A new key goes after the last entry of its group, ahead of the blank line that closes it. An
    // existing key, like image/png next, is replaced where it stands, so the order of the file is
    // kept.
    f.SetRawValue("Default Applications", "application/x-a", "a.desktop;");
    f.SetRawValue("Default Applications", "image/png", "other.desktop;");
    // SetString escapes where SetRawValue does not: the leading blank becomes \s, the backslash is
    // doubled and the line break becomes \n. Unescaped, the blank could be taken for padding after
    // the equals sign and the break would end the entry. The missing group is added at the end.
    f.SetString("New", "Exec", " lead\\and\nbreak");
    EXPECT_EQ(f.SaveToText(),
              "# made by hand\n"
              "[Added Associations]\n"
              "text/plain=gedit.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "# comment in a group\n"
              "image/png=other.desktop;\n"
              "application/x-a=a.desktop;\n"
              "\n"
              "[New]\n"
              "Exec=\\slead\\\\and\\nbreak\n");
    TKeyFile back;
    back.LoadFromText(f.SaveToText());
    EXPECT_EQ(back.String("New", "Exec"), " lead\\and\nbreak");
    // Names are matched exactly.
    EXPECT_FALSE(back.String("new", "Exec").has_value());
    EXPECT_FALSE(back.RawValue("New", "exec").has_value());
}

TEST(DesktopFolders, EnvironmentValuesMustBeAbsolute) {
    // After the home folder come the data home, the config home and the colon-separated data
    // folders. Null selects the XDG defaults.
    const TDesktopFolders unset = DesktopFolders("/home/u", nullptr, nullptr, nullptr);
    EXPECT_EQ(unset.DataHome, "/home/u/.local/share");
    EXPECT_EQ(unset.ConfigHome, "/home/u/.config");
    EXPECT_EQ(unset.DataDirs, (std::vector<std::string>{"/usr/local/share/", "/usr/share/"}));
    // The relative config folder is ignored in favour of the default. From "/s1::rel:/s2" the
    // empty and the relative parts drop out, leaving /s1 and /s2 in their order.
    const TDesktopFolders set = DesktopFolders("/home/u", "/d", "rel/cfg", "/s1::rel:/s2");
    EXPECT_EQ(set.DataHome, "/d");
    EXPECT_EQ(set.ConfigHome, "/home/u/.config");
    EXPECT_EQ(set.DataDirs, (std::vector<std::string>{"/s1", "/s2"}));
}

// Gives each test its own folder tree. Only paths are set here and no folder is made, so whatever
// a test finds under home was put there by the test or by the store.
class DesktopStore : public ::testing::Test {
protected:
    DesktopStore() {
        folders.DataHome = home / "data";
        folders.ConfigHome = home / "config";
        folders.DataDirs = {home / "system"};
    }
    // Makes a new store over the same folders on each call. The callback keeps the command lines
    // in runs instead of starting the tools; it captures this, so a store must not outlive the
    // fixture.
    std::unique_ptr<TDesktopKeyStore> User() {
        return UserClassesStore(folders, "Vextor 4", [this](const std::vector<std::string>& argv) {
            runs.push_back(argv);
        });
    }
    TempDir home;
    TDesktopFolders folders;
    std::vector<std::vector<std::string>> runs;
};

TEST_F(DesktopStore, RowsBecomeThePackageTheEntryAndTheDefaultAndReadBack) {
    // Another program's defaults stay.
    std::filesystem::create_directories(folders.ConfigHome);
    TempDir::WriteBytes(folders.ConfigHome + "/mimeapps.list",
                        "[Default Applications]\ntext/plain=editor.desktop;\n");
    // The blank forces quotes and the backslash is escaped twice: once by the Exec quoting and
    // once more as a key file string. One backslash in the path therefore stands as four in the
    // entry checked below.
    const std::string command = QuoteExecArgument("/opt/My Tools\\v4/vextor4") + " %f";
    auto user = User();
    EXPECT_FALSE(user->KeyExists(".vx4"));
    EXPECT_FALSE(user->KeyExists("Vexor4.DataFile"));
    // Keys and class names are matched without regard to case and stored in lower case, so .VX4
    // shows up as the pattern *.vx4 and the class reads back as vexor4.datafile.
    ASSERT_TRUE(user->WriteValue(".VX4", "Vexor4.DataFile"));
    // The icon row is accepted, but none of the files compared below holds a trace of it.
    ASSERT_TRUE(user->WriteValue("Vexor4.DataFile\\DefaultIcon", "/opt/x,0"));
    ASSERT_TRUE(user->WriteValue("vexor4.datafile\\Shell\\open\\Command", command));
    user->Flush();

    EXPECT_TRUE(user->KeyExists(".vx4"));
    EXPECT_EQ(user->ReadValue(".vx4"), "vexor4.datafile");
    // A parent key exists as soon as something below it does, here through the command row.
    EXPECT_TRUE(user->KeyExists("VEXOR4.DATAFILE\\shell\\Open"));
    EXPECT_EQ(user->ReadValue("Vexor4.DataFile\\shell\\Open\\command"), command);
    // No row was written for the class itself; its value is the program name given to the store,
    // kept as the entry's Name.
    EXPECT_EQ(user->ReadValue("Vexor4.DataFile"), "Vextor 4");
    EXPECT_FALSE(user->KeyExists("Vexor4.DataFile\\shell\\Print\\command"));

    EXPECT_EQ(TempDir::ReadBytes(user->PackagePath()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-vexor4.datafile\">\n"
              "    <glob pattern=\"*.vx4\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    EXPECT_EQ(TempDir::ReadBytes(user->EntryPath("Vexor4.DataFile")),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Vextor 4\n"
              "NoDisplay=true\n"
              "MimeType=application/x-vexor4.datafile;\n"
              "Exec=\"/opt/My Tools\\\\\\\\v4/vextor4\" %f\n");
    EXPECT_EQ(TempDir::ReadBytes(folders.ConfigHome + "/mimeapps.list"),
              "[Default Applications]\n"
              "text/plain=editor.desktop;\n"
              "application/x-vexor4.datafile=vexor4.datafile.desktop;\n");
    // Each tool gets the folder whose files changed, the MIME database first.
    EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{
                        {"update-mime-database", folders.DataHome + "/mime"},
                        {"update-desktop-database", folders.DataHome + "/applications"}}));

    // The same rows again change no file and wake no tool.
    runs.clear();
    auto again = User();
    ASSERT_TRUE(again->WriteValue(".vx4", "Vexor4.DataFile"));
    ASSERT_TRUE(again->WriteValue("Vexor4.DataFile\\shell\\Open\\command", command));
    again->Flush();
    EXPECT_TRUE(runs.empty());
}

TEST_F(DesktopStore, MergedViewPrefersTheUserAndNeverWrites) {
    const std::string system = folders.DataDirs[0] + "/applications";
    std::filesystem::create_directories(system);
    TempDir::WriteBytes(system + "/vexor.datafile.desktop",
                        "[Desktop Entry]\nType=Application\nName=Old\nExec=/usr/bin/old %f\n");
    // Created before the user's row is written, yet it must show that row later, so it cannot keep
    // a snapshot from its construction or its first read.
    auto merged = MergedClassesStore(folders);
    EXPECT_TRUE(merged->KeyExists("Vexor.DataFile"));
    EXPECT_EQ(merged->ReadValue("Vexor.DataFile\\shell\\Open\\command"), "/usr/bin/old %f");
    EXPECT_FALSE(merged->WriteValue("Vexor.DataFile\\shell\\Open\\command", "x"));

    auto user = User();
    // No Flush follows, so the written command has to be visible to the other store at once.
    ASSERT_TRUE(user->WriteValue("Vexor.DataFile\\shell\\Open\\command", "/home/new %f"));
    EXPECT_EQ(merged->ReadValue("Vexor.DataFile\\shell\\Open\\command"), "/home/new %f");
    // The system's entry is left as it was.
    EXPECT_EQ(TempDir::ReadBytes(system + "/vexor.datafile.desktop"),
              "[Desktop Entry]\nType=Application\nName=Old\nExec=/usr/bin/old %f\n");
}

TEST_F(DesktopStore, NamesThatCouldLeaveTheFoldersAreRefused) {
    auto user = User();
    // The class part of a key becomes a file name, so a slash or dots in it could lead to another
    // folder. The last key has a good class name but a subkey the store does not know.
    for (const char* key : {"../evil\\shell\\Open\\command", "a/b\\shell\\Open\\command", ".v/x",
                            "..\\x", "", "Good.Class\\Unknown"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(user->WriteValue(key, "x"));
    }
    // The value of an extension row is a class name too, so it has to pass the same kind of check.
    EXPECT_FALSE(user->WriteValue(".vx4", "../evil"));
    // A refused write must not even create the folders it would have used.
    EXPECT_EQ(home.Listing(), "");
}

}  // namespace
}  // namespace vx
