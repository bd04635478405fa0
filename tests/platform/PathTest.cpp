/*
 * Checks the file helpers, the choice of the program folder and the translation of stored Windows
 * paths into local ones. Tests that touch the disk work in a TempDir of their own, while the rule
 * tables for joining paths and choosing folders pass plain strings and need no files. WinPathTest
 * first builds a small tree with mixed-case names, because the translation looks up the spelling
 * that exists on disk. One test changes a process-wide environment variable and puts it back
 * before its expectations run.
 */
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/WinPath.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vx {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

TEST(Files, IncludePathJoinsWithOneSeparator) {
    struct Case {
        const char* folder;
        const char* name;
        const char* result;
    };
    // A separator of either kind at the end of the folder is kept as it is and none is added. An
    // empty folder adds nothing, so the name stays relative instead of landing in the root.
    const Case cases[] = {
        {"", "a.ini", "a.ini"},
        {"dir", "a.ini", "dir/a.ini"},
        {"dir/", "a.ini", "dir/a.ini"},
        {"Options\\", "a.ini", "Options\\a.ini"},
        {"dir", "", "dir/"},
        {"", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(IncludePath(c.folder, c.name), c.result);
    EXPECT_EQ(IncludePath("/opt/vx"), "/opt/vx/");
}

TEST(Files, ForceDirCreatesTheWholeTree) {
    TempDir dir;
    EXPECT_TRUE(ForceDir(dir / "Options/WorkSpace/"));
    EXPECT_TRUE(DirectoryExists(dir / "Options/WorkSpace"));
    EXPECT_TRUE(ForceDir(dir / "Options"));  // already there
    // A plain file in the way makes ForceDir fail, both as the last component and as a parent.
    TempDir::WriteBytes(dir / "file", "x");
    EXPECT_FALSE(ForceDir(dir / "file"));
    EXPECT_FALSE(ForceDir(dir / "file/sub"));
    EXPECT_FALSE(ForceDir(""));
}

TEST(Files, WriteFileAtomicReplacesSafely) {
    TempDir dir;
    const std::string path = dir / "a.bin";
    // The explicit length keeps the leading NUL, at which a plain C string would end.
    const std::string bytes("\0\x01\xFFtext", 7);
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
    EXPECT_EQ(TempDir::ReadBytes(path), bytes);

    // A new file gets the usual permissions, a replaced one keeps its own.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A mask can be read only by setting one, hence the two umask calls above. With a mask of 022
    // this expects 0666 & ~022 = 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    ::chmod(path.c_str(), 0640);
    // 0640 differs from that default, so losing the old file's mode would show.
    ASSERT_TRUE(WriteFileAtomic(path, "new"));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Through a symbolic link the target is replaced and the link stays.
    fs::create_symlink(path, dir / "link.bin");
    ASSERT_TRUE(WriteFileAtomic(dir / "link.bin", "via link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(TempDir::ReadBytes(path), "via link");

    fs::create_directory(dir / "sub");
    EXPECT_FALSE(WriteFileAtomic(dir / "sub", "x"));
    EXPECT_FALSE(WriteFileAtomic(dir / "missing/a.bin", "x"));
    EXPECT_FALSE(WriteFileAtomic("", "x"));
    // The exact listing also proves that neither the successful nor the failed writes left a
    // temporary file behind.
    EXPECT_EQ(dir.Listing(), "a.bin;link.bin;sub;");

    std::string read;
    EXPECT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, "via link");
    // The file holds 8 bytes and the limit is 3. The buffer is emptied on this failure, so the
    // earlier contents cannot be taken for the file's.
    EXPECT_FALSE(ReadWholeFile(path, read, 3));  // larger than allowed
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(ReadWholeFile(dir / "sub", read));
    EXPECT_FALSE(ReadWholeFile(dir / "none", read));
}

TEST(ProgramFolder, RuleTable) {
    struct Case {
        const char* exeDir;
        bool writable;
        const char* env;
        const char* home;
        const char* result;
    };
    // The environment value wins even over a writable program folder. Next comes the program's own
    // folder if writable, then the one under home; without a home the program folder is used after
    // all. Each result ends in one slash, whether or not the input did.
    const Case cases[] = {
        {"/opt/vx/", true, "", "/home/u", "/opt/vx/"},
        {"/opt/vx", true, "", "/home/u", "/opt/vx/"},
        {"/opt/vx/", false, "", "/home/u", "/home/u/.local/share/Vextor4/"},
        {"/opt/vx/", false, "", "/root/", "/root/.local/share/Vextor4/"},
        {"/opt/vx/", true, "/data/vx", "/home/u", "/data/vx/"},
        {"/opt/vx/", false, "/data/vx/", "/home/u", "/data/vx/"},
        {"/opt/vx/", false, "", "", "/opt/vx/"},  // nowhere better to go
        {"", false, "", "/home/u", "/home/u/.local/share/Vextor4/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseProgramFolder(c.exeDir, c.writable, c.env, c.home), c.result)
            << c.exeDir << " " << c.writable << " " << c.env << " " << c.home;
}

TEST(ProgramFolder, ProcessUsesTheEnvironmentAndCreatesTheFolder) {
    const std::string exe = ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
    EXPECT_TRUE(DirectoryExists(exe));

    TempDir dir;
    const char* old = std::getenv(kProgramHomeVariable);
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    ::setenv(kProgramHomeVariable, (dir / "home/vx").c_str(), 1);
    const std::string folder = DetermineProgramFolder();
    if (old != nullptr)
        ::setenv(kProgramHomeVariable, saved.c_str(), 1);
    else
        ::unsetenv(kProgramHomeVariable);
    // The variable was given without a final slash and names a folder that did not exist; the
    // result has the slash and the folder is created.
    EXPECT_EQ(folder, dir / "home/vx/");
    EXPECT_TRUE(DirectoryExists(folder));
}

class WinPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForceDir(dir_ / "Options/WorkSpace");
        ForceDir(dir_ / "data");
        ForceDir(dir_ / "Отчёт");
        TempDir::WriteBytes(dir_ / "Options/WorkSpace/Default.ini", "");
        TempDir::WriteBytes(dir_ / "sensors.SNS", "");
        // The trailing slash lets At append a relative path directly.
        base_ = dir_.path() + "/";
    }
    std::string At(const std::string& rel) const { return base_ + rel; }

    TempDir dir_;
    std::string base_;
};

TEST_F(WinPathTest, StoredPathsBecomeLocalPaths) {
    struct Case {
        const char* stored;
        StoredPathOptions opt;
        std::optional<std::string> result;  // relative to the base
    };
    // With inside, a path that leaves the base is refused. With drive, a path on a drive or
    // network share is reduced to its last component and looked up in the base; otherwise it has
    // no local equivalent.
    const StoredPathOptions plain{}, inside{true, false}, drive{false, true};
    // Components found on disk take the spelling there, and missing ones keep the stored one:
    // OPTIONS\Missing\File.ini becomes Options/Missing/File.ini. Options\..\..\x.ini goes one
    // level down and two up, so it ends outside. With drive, c:/x/.. is refused because its last
    // component names no file.
    const Case cases[] = {
        {"Options\\WorkSpace\\Default.ini", plain, "Options/WorkSpace/Default.ini"},
        {"OPTIONS\\workspace\\DEFAULT.INI", plain, "Options/WorkSpace/Default.ini"},
        {".\\options\\WorkSpace\\default.ini", plain, "Options/WorkSpace/Default.ini"},
        {"./Options/WorkSpace/Default.ini", plain, "Options/WorkSpace/Default.ini"},
        {"OPTIONS\\Missing\\File.ini", plain, "Options/Missing/File.ini"},
        {"Data\\", plain, "data/"},
        {"DATA\\New\\", plain, "data/New/"},
        {".\\", plain, ""},
        {"ОТЧЁТ\\итог.txt", plain, "Отчёт/итог.txt"},
        {"Options\\..\\Data\\x.vx4", plain, "data/x.vx4"},
        {"..\\outside.ini", plain, "../outside.ini"},
        {"..\\outside.ini", inside, std::nullopt},
        {"Options\\..\\..\\x.ini", inside, std::nullopt},
        {"Options\\.\\WorkSpace\\..\\WorkSpace\\default.ini", inside,
         "Options/WorkSpace/Default.ini"},
        {"C:\\Program Files\\Vextor\\Sensors.sns", plain, std::nullopt},
        {"C:\\Program Files\\Vextor\\Sensors.sns", inside, std::nullopt},
        {"C:\\Program Files\\Vextor\\Sensors.sns", drive, "sensors.SNS"},
        {"c:/x/..", drive, std::nullopt},
        {"\\\\server\\share\\a.ini", plain, std::nullopt},
        {"\\\\server\\share\\a.ini", drive, "a.ini"},
        {"", plain, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ToLocalPath(c.stored, base_, c.opt);
        if (c.result)
            EXPECT_EQ(got, At(*c.result)) << c.stored;
        else
            EXPECT_EQ(got, std::nullopt) << c.stored;
    }
}

TEST_F(WinPathTest, AbsolutePaths) {
    // An absolute path gets the same case lookup below the base, so it passes the inside check in
    // spite of its spelling.
    const std::string inBase = base_ + "OPTIONS/workspace/default.ini";
    EXPECT_EQ(ToLocalPath(inBase, base_), At("Options/WorkSpace/Default.ini"));
    EXPECT_EQ(ToLocalPath(inBase, base_, {true, false}), At("Options/WorkSpace/Default.ini"));
    EXPECT_EQ(ToLocalPath("/no/such/Path.ini", base_), "/no/such/Path.ini");
    EXPECT_EQ(ToLocalPath("/no/such/Path.ini", base_, {true, false}), std::nullopt);
    // Leaving the base through ".." is caught before the comparison.
    EXPECT_EQ(ToLocalPath(base_ + "data/../../x", base_, {true, false}), std::nullopt);
    // A drive letter with a colon is enough, even without a slash after it; a colon further along
    // the path does not count.
    EXPECT_TRUE(IsWindowsAbsolute("d:x"));
    EXPECT_FALSE(IsWindowsAbsolute("/x"));
    EXPECT_FALSE(IsWindowsAbsolute("./x:y"));
}

}  // namespace
}  // namespace vx
