/*
 * Checks how the program registers its newer and older data-file extensions in a user's class
 * store, and when it leaves the older one to a program already there. The fixture layers an
 * in-memory user store over a machine store; RegisterFileTypes judges by the merged view and
 * writes to the user store, which the tests then read. Executables are real files in a temporary
 * folder, since whether the registered program still exists changes the outcome. The last test
 * runs the desktop's own MIME tools against a temporary home.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/FileAssociation.h"
#include "platform/DesktopKeyStore.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

// The classes of one user over those of the machine, as the desktop merges them.
class FakeClasses : public ::testing::Test {
protected:
    FakeClasses() : merged(std::vector<const TKeyStore*>{&user, &machine}) {}
    // An executable that exists.
    std::string Program(const std::string& name) {
        // The name may hold subfolders, as in "v4/vextor4", so the parent is created before the
        // file is written.
        const std::string path = folder / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TempDir::WriteBytes(path, "#!/bin/sh\n");
        return path;
    }
    std::string Command(const std::string& cls) const {
        return user.ReadValue(cls + "\\shell\\Open\\command").value_or("");
    }

    TempDir folder;
    // Declared before merged, which is built from pointers to these two stores, so later writes to
    // either show through it.
    TMemoryKeyStore user;
    TMemoryKeyStore machine;
    TMergedKeyStore merged;
};

TEST_F(FakeClasses, FirstStartWritesBothAndTheSecondNothing) {
    const std::string exe = Program("v4/vextor4");
    RegisterFileTypes(user, merged, exe);
    EXPECT_EQ(user.WriteCount(), 6);
    EXPECT_EQ(user.ReadValue(".vx4"), kDataFileClass);
    EXPECT_EQ(user.ReadValue(".vx"), kOldDataFileClass);
    EXPECT_EQ(user.ReadValue("Vexor4.DataFile\\DefaultIcon"), exe + ",0");
    EXPECT_EQ(Command(kDataFileClass), exe + " %f");
    EXPECT_EQ(Command(kOldDataFileClass), exe + " %f");
    EXPECT_TRUE(IsOwnFileType(user, exe));

    // The count runs on from the first call, so 6 again means that nothing was rewritten, not even
    // with an equal value.
    RegisterFileTypes(user, merged, exe);
    EXPECT_EQ(user.WriteCount(), 6);
}

TEST_F(FakeClasses, AnotherFolderTakesTheNewFilesAndLeavesTheOldOnesToTheFirst) {
    const std::string first = Program("first/vextor4");
    RegisterFileTypes(user, merged, first);
    const std::string second = Program("second copy/vextor4");
    RegisterFileTypes(user, merged, second);
    // The blank in "second copy" brings the quotes, which CommandExecutable takes off again; the
    // path without a blank above stays bare.
    EXPECT_EQ(Command(kDataFileClass), "\"" + second + "\" %f");
    EXPECT_EQ(CommandExecutable(Command(kDataFileClass)), second);
    EXPECT_FALSE(IsOwnFileType(user, first));
    EXPECT_EQ(Command(kOldDataFileClass), first + " %f");

    // With the first program deleted, the next start takes the older files as well.
    std::filesystem::remove(first);
    RegisterFileTypes(user, merged, second);
    EXPECT_EQ(CommandExecutable(Command(kOldDataFileClass)), second);
}

TEST_F(FakeClasses, OlderFilesServedByTheMachineStayWhileItsProgramExists) {
    // A path with a blank: dropping the last characters of the command would not find it.
    const std::string installed = Program("old program/vexor.exe");
    machine.WriteValue("Vexor.DataFile\\shell\\Open\\command", OpenCommand(installed));
    RegisterFileTypes(user, merged, Program("v4/vextor4"));
    EXPECT_FALSE(user.KeyExists(".vx"));
    EXPECT_TRUE(user.KeyExists(".vx4"));

    // The class without a command, or with one that does not parse, serves nothing.
    TMemoryKeyStore broken;
    broken.CreateKey("Vexor.DataFile");
    broken.WriteValue("Vexor.DataFile\\shell\\Open\\command", "\"unclosed %f");
    TMemoryKeyStore fresh;
    // Broken takes the place of the merged view, so the decision rests on its unparsable command
    // alone.
    RegisterFileTypes(fresh, broken, Program("v4/vextor4"));
    EXPECT_TRUE(fresh.KeyExists(".vx"));
}

// Returns a shell command's standard output without trailing newlines and blanks. The exit status
// is dropped, so a failed command shows only through its missing or different output.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

TEST(DesktopAssociation, TheUsersMimeDatabaseOpensDataFilesWithTheProgram) {
    ASSERT_EQ(std::system("command -v xdg-mime >/dev/null && command -v update-mime-database "
                          ">/dev/null"),
              0)
        << "scripts/setup-deps installs xdg-utils and shared-mime-info";
    TempDir home;
    const TDesktopFolders folders =
        DesktopFolders(home.path(), nullptr, nullptr, "/usr/local/share:/usr/share");
    const std::string exe = home / "bin/vextor4";
    std::filesystem::create_directories(home / "bin");
    TempDir::WriteBytes(exe, "#!/bin/sh\n");
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);

    auto user = UserClassesStore(folders, "Vextor 4");
    auto merged = MergedClassesStore(folders);
    RegisterFileTypes(*user, *merged, exe);
    EXPECT_TRUE(IsOwnFileType(*user, exe));

    // The tools of the desktop, in this HOME only.
    const std::string env = "env -i HOME=" + home.path() + " PATH=/usr/bin:/bin ";
    // env -i leaves the tool only HOME and PATH, so XDG variables of the running session cannot
    // lead it to another data folder.
    EXPECT_EQ(Output(env + "xdg-mime query default application/x-vexor4.datafile"),
              "vexor4.datafile.desktop");
    EXPECT_EQ(Output(env + "xdg-mime query default application/x-vexor.datafile"),
              "vexor.datafile.desktop");
    // update-mime-database generates globs2, so finding the types here shows that the database was
    // rebuilt.
    const std::string globs = TempDir::ReadBytes(home / ".local/share/mime/globs2");
    EXPECT_NE(globs.find("application/x-vexor4.datafile:*.vx4"), std::string::npos) << globs;
    // The newline ends the pattern: without it "*.vx4" under the older type would pass for "*.vx".
    EXPECT_NE(globs.find("application/x-vexor.datafile:*.vx\n"), std::string::npos) << globs;
}

}  // namespace
}  // namespace vx
