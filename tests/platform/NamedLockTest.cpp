/*
 * Checks a lock that is taken by name through a file in a lock folder and has one holder at a
 * time, among objects of one process as well as between processes. The tests follow a lock through
 * release, replacement, move and the death of its holder. The others cover how names become file
 * names, how the folder is chosen, and which errno value LastError gives for a refusal.
 */
#include "platform/NamedLock.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace vx {
namespace {

class NamedLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    // This folder is not created here, so the first TryAcquire has to make it.
    std::string Folder() const { return dir / "locks"; }
    test::TempDir dir;
};

TEST_F(NamedLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    NamedLock a(Folder());
    NamedLock b(Folder());
    ASSERT_TRUE(a.TryAcquire("00:1A:2B:3C:4D:5E")) << std::strerror(a.LastError());
    EXPECT_TRUE(a.Held());
    EXPECT_EQ(a.Name(), "00:1A:2B:3C:4D:5E");

    // Same process, another open of the file: refused like another process.
    EXPECT_FALSE(b.TryAcquire("00:1A:2B:3C:4D:5E"));
    EXPECT_EQ(b.LastError(), EWOULDBLOCK);
    EXPECT_FALSE(b.Held());
    EXPECT_TRUE(b.TryAcquire("192.168.0.17")) << "other names are free";

    a.Release();
    EXPECT_FALSE(a.Held());
    EXPECT_TRUE(b.TryAcquire("00:1A:2B:3C:4D:5E"));
    EXPECT_TRUE(a.TryAcquire("192.168.0.17")) << "b let its first lock go when taking another";

    NamedLock moved(std::move(b));
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(a.TryAcquire("00:1A:2B:3C:4D:5E")) << "the lock moved with its object";

    struct stat st {};
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "made private";
}

TEST_F(NamedLockTest, LockOfAKilledProcessIsReleased) {
    // The child reports through this pipe once it has tried the lock, so the parent does not race
    // with it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        NamedLock lock(Folder());
        const char ok = lock.TryAcquire("10.0.0.7") ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
        // The child never leaves this loop, so no destructor releases the lock; only the end of
        // the process can.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    // The parent has closed its own write end, so if the child dies early this returns 0 instead
    // of waiting forever.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');

    NamedLock mine(Folder());
    EXPECT_FALSE(mine.TryAcquire("10.0.0.7"));
    EXPECT_EQ(mine.LastError(), EWOULDBLOCK);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // kill only sends the signal. Once the child has been waited for, it has ended and its files
    // are closed, so the retry cannot come too early.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(mine.TryAcquire("10.0.0.7")) << std::strerror(mine.LastError());
}

TEST_F(NamedLockTest, NamesNeverLeaveTheFolder) {
    const char* names[] = {"../escape", "/etc/passwd", "..", ".", "a/../../b", "con:\\x"};
    for (const char* name : names) {
        NamedLock lock(Folder());
        EXPECT_TRUE(lock.TryAcquire(name)) << name << ": " << std::strerror(lock.LastError());
    }
    // The locks are gone by now but their files remain, so counting them also shows that no two
    // names shared a file.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(Folder())) {
        EXPECT_TRUE(e.is_regular_file()) << e.path();
        ++files;
    }
    EXPECT_EQ(files, std::size(names)) << "one file per name, all inside";
    EXPECT_EQ(dir.Listing(), "locks;") << "nothing beside the folder";
}

TEST(NamedLock, FileNames) {
    struct Case {
        std::string name;
        const char* file;
    };
    // Each byte outside the plain set becomes an underscore and two upper-case hex digits, so ':'
    // turns into _3A and a two-byte letter into two such groups. An empty result means the name is
    // refused.
    const Case cases[] = {
        {"192.168.0.17", "192.168.0.17.lock"},
        {"00:1A:2B:3C:4D:5E", "00_3A1A_3A2B_3A3C_3A4D_3A5E.lock"},
        {"../x", ".._2Fx.lock"},
        {"a_b", "a_5Fb.lock"},  // '_' is escaped too, so "a:b" and "a_b" stay apart
        {"a:b", "a_3Ab.lock"},
        {"\xD0\xB0", "_D0_B0.lock"},
        {"", ""},
        {std::string(201, 'x'), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LockFileName(c.name), c.file) << c.name;
    // The longest accepted name, 200 characters plus 5 for ".lock"; the table shows that 201 is
    // too many.
    EXPECT_EQ(LockFileName(std::string(200, 'x')).size(), 205u);
}

TEST(NamedLock, RefusesEmptyAndOverlongNames) {
    test::TempDir dir;
    NamedLock lock(dir.path());
    EXPECT_FALSE(lock.TryAcquire(""));
    EXPECT_EQ(lock.LastError(), EINVAL);
    EXPECT_FALSE(lock.TryAcquire(std::string(300, 'x')));
    EXPECT_EQ(lock.LastError(), ENAMETOOLONG);
}

// The runtime folder counts only when it is an absolute path. Otherwise the user id becomes part
// of the name, because /tmp is shared between users.
TEST(NamedLock, FolderFromTheEnvironment) {
    EXPECT_EQ(LockFolderFor("/run/user/1000", 1000), "/run/user/1000/vextor4");
    EXPECT_EQ(LockFolderFor("/run/user/1000/", 1000), "/run/user/1000/vextor4");
    EXPECT_EQ(LockFolderFor(nullptr, 1000), "/tmp/vextor4-1000");
    EXPECT_EQ(LockFolderFor("", 5), "/tmp/vextor4-5");
    EXPECT_EQ(LockFolderFor("relative/dir", 5), "/tmp/vextor4-5");
}

// The link leads to a real folder with private permissions and is still refused, so the check
// looks at the link itself and not at its target.
TEST(NamedLock, RefusesAFolderThatIsALink) {
    test::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    NamedLock lock(dir / "link");
    EXPECT_FALSE(lock.TryAcquire("x"));
    EXPECT_EQ(lock.LastError(), ENOTDIR);
}

}  // namespace
}  // namespace vx
