// The temporary files of the safe saves: short names for long targets, the leftovers of
// killed saves cleared by the next save of their target and by the start-up sweep, and
// nothing else ever touched.
#include "platform/Files.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vx {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

std::string StaleName(const std::string& target, const char* tail = ".0123456789abcdef") {
    return std::string(kTempFilePrefix) + TempFileKey(target) + tail;
}

TEST(TempFiles, LongNamesAreSavedWithShortTemporaryNames) {
    TempDir dir;
    const std::string cyrillic = "Заметки";  // two bytes a letter
    std::string longCyrillic;
    while (longCyrillic.size() + cyrillic.size() <= 246) longCyrillic += cyrillic;
    for (const std::string& name :
         {std::string(250, 'a'), std::string(255, 'b'), longCyrillic + ".rtf"}) {
        SCOPED_TRACE(name.size());
        const std::string path = dir / name;
        ASSERT_TRUE(WriteFileAtomic(path, "first"));
        ASSERT_TRUE(WriteFileAtomic(path, "second"));
        EXPECT_EQ(TempDir::ReadBytes(path), "second");
        EXPECT_EQ(dir.Listing(), name + ";");
        EXPECT_TRUE(fs::remove(path));
        // The temporary name fits the file system whatever the target's length.
        EXPECT_LE(StaleName(name).size(), 200u);
        EXPECT_TRUE(IsTempFileName(StaleName(name)));
    }
    // Long keys are cut on a character and differ by their hash.
    const std::string k1 = TempFileKey(longCyrillic + "1.rtf");
    const std::string k2 = TempFileKey(longCyrillic + "2.rtf");
    EXPECT_NE(k1, k2);
    const std::size_t cut = k1.find('~');
    EXPECT_LE(cut, 120u);
    EXPECT_EQ(cut % 2, 0u);
    EXPECT_EQ(k1.substr(0, cut), longCyrillic.substr(0, cut));
    EXPECT_EQ(TempFileKey("a.ini"), "a.ini");
}

TEST(TempFiles, NextSaveClearsOnlyStaleTemporariesOfItsTarget) {
    TempDir dir;
    const std::string target = dir / "a.bin";
    // A killed save's file, one of a save still running (it holds its lock), and names
    // that are not ours or not of this target.
    TempDir::WriteBytes(dir / StaleName("a.bin"), "stale");
    TempDir::WriteBytes(dir / StaleName("a.bin", ".fedcba9876543210"), "stale too");
    TempDir::WriteBytes(dir / StaleName("a.bin", ".0123456789abcdeF"), "not hex");
    TempDir::WriteBytes(dir / StaleName("a.bin", ".0123456789abcde"), "short");
    TempDir::WriteBytes(dir / StaleName("a.binx"), "another target");
    TempDir::WriteBytes(dir / StaleName("a"), "another target");
    TempDir::WriteBytes(dir / ".a.bin.tmp1", "foreign");
    TempDir::WriteBytes(dir / "outside", "outside");
    const std::string live = dir / StaleName("a.bin", ".1111111111111111");
    TempDir::WriteBytes(live, "live");
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    fs::create_symlink(dir / "outside", dir / StaleName("a.bin", ".2222222222222222"));
    fs::create_directory(dir / StaleName("a.bin", ".3333333333333333"));
    const std::string before = dir.Listing();

    ASSERT_TRUE(WriteFileAtomic(target, "new"));
    std::string expected = before;
    for (const char* gone : {".0123456789abcdef;", ".fedcba9876543210;"}) {
        const std::string entry = StaleName("a.bin", gone);
        ASSERT_NE(expected.find(entry), std::string::npos) << entry;
        expected.erase(expected.find(entry), entry.size());
    }
    expected.insert(expected.find("outside;"), "a.bin;");
    EXPECT_EQ(dir.Listing(), expected);
    EXPECT_EQ(TempDir::ReadBytes(live), "live");
    EXPECT_EQ(TempDir::ReadBytes(dir / "outside"), "outside");
    EXPECT_FALSE(fs::exists(dir / StaleName("a.bin")));
    EXPECT_TRUE(fs::exists(dir / StaleName("a.binx")));
    EXPECT_TRUE(fs::exists(dir / ".a.bin.tmp1"));
    ::close(liveFd);
    // Its writer gone, the next save takes it too.
    ASSERT_TRUE(WriteFileAtomic(target, "newer"));
    EXPECT_FALSE(fs::exists(live));
}

TEST(TempFiles, StartSweepWalksSubfoldersButNotLinks) {
    TempDir dir;
    const std::string prog = dir / "prog", elsewhere = dir / "elsewhere";
    fs::create_directories(prog + "/Options/WorkSpace");
    fs::create_directories(elsewhere);
    TempDir::WriteBytes(prog + "/" + StaleName("Vexor4.ini"), "x");
    TempDir::WriteBytes(prog + "/Options/WorkSpace/" + StaleName("a.ini"), "x");
    TempDir::WriteBytes(prog + "/Options/WorkSpace/a.ini", "kept");
    TempDir::WriteBytes(elsewhere + "/" + StaleName("b.ini"), "not ours to sweep");
    fs::create_directory_symlink(elsewhere, prog + "/Linked");
    const std::string live = prog + "/Options/" + StaleName("Car.ini");
    TempDir::WriteBytes(live, "saving");
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    EXPECT_EQ(SweepStaleTempFiles(prog), 2);
    EXPECT_FALSE(fs::exists(prog + "/" + StaleName("Vexor4.ini")));
    EXPECT_FALSE(fs::exists(prog + "/Options/WorkSpace/" + StaleName("a.ini")));
    EXPECT_TRUE(fs::exists(prog + "/Options/WorkSpace/a.ini"));
    EXPECT_TRUE(fs::exists(elsewhere + "/" + StaleName("b.ini")));
    EXPECT_TRUE(fs::exists(live));
    ::close(liveFd);
    EXPECT_EQ(SweepStaleTempFiles(dir / "missing"), 0);
}

TEST(TempFiles, ReplacingALinkLeavesWhatItPointsTo) {
    TempDir dir;
    TempDir::WriteBytes(dir / "secret", "secret");
    fs::create_symlink(dir / "secret", dir / "link");
    ASSERT_TRUE(WriteFileAtomic(dir / "link", "placed", TLinkMode::ReplaceLink));
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(TempDir::ReadBytes(dir / "link"), "placed");
    EXPECT_EQ(TempDir::ReadBytes(dir / "secret"), "secret");
    // A dangling link is replaced too.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_TRUE(WriteFileAtomic(dir / "dangling", "x", TLinkMode::ReplaceLink));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(dir.Listing(), "dangling;link;secret;");
}

// A file made anew under a name still held open: the holder keeps reading the old bytes,
// the name gives the new file; a link at the name is replaced, not followed.
TEST(TempFiles, AFileMadeAnewLeavesTheOldOneToItsReaders) {
    TempDir dir;
    const std::string name = dir / "TempData.tmp";
    TempDir::WriteBytes(name, "old record");
    const int held = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const int fd = CreateFileAnew(name);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    char got[16] = {};
    EXPECT_EQ(::pread(held, got, sizeof got, 0), 10);
    EXPECT_STREQ(got, "old record");
    EXPECT_EQ(TempDir::ReadBytes(name), "new");
    ::close(held);
    ::close(fd);
    // A name not there yet is created; a link is replaced, what it points to left alone.
    const int fresh = CreateFileAnew(dir / "fresh");
    EXPECT_GE(fresh, 0);
    ::close(fresh);
    TempDir::WriteBytes(dir / "secret", "secret");
    fs::create_symlink(dir / "secret", dir / "link");
    const int linked = CreateFileAnew(dir / "link");
    ASSERT_GE(linked, 0);
    ::close(linked);
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(TempDir::ReadBytes(dir / "secret"), "secret");
    // No folder: an error, nothing made.
    errno = 0;
    EXPECT_EQ(CreateFileAnew(dir / "missing/TempData.tmp"), -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace vx
