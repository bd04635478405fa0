// The diagnostic log: whole lines with time stamp and level, a size cap with one
// predecessor, many writers at once, and silence where it cannot write.
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/LogLines.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;
using test::Unstamped;

// Splits a log into lines without their line ends. A last line that lacks its end is kept and
// marked, so a half-written tail fails a comparison instead of passing as whole; an empty file
// gives no lines.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    const std::string bytes = TempDir::ReadBytes(path);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            out.push_back(bytes.substr(start) + "<no line end>");
            break;
        }
        out.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(Log, LinesCarryTimeStampLevelAndArea) {
    struct Case {
        const char* what;
        LogLevel level;
        const char* area;
        std::string text;
        std::string line;
    };
    // The cut falls inside the 1000th letter (2000 bytes after "a"), so it stops before it.
    const std::string longText = "a" + Repeat("ж", 1500);
    // Each control character turns into one blank, so a message cannot spread over several lines;
    // the final \r explains the blank at the end of the expected text. In the long case "a" and
    // 999 two-byte letters make 1999 bytes.
    const Case cases[] = {
        {"plain", LogLevel::Info, "link", "connected", "INFO link: connected"},
        {"control characters become blanks", LogLevel::Warning, "reg", "two\nlines\tand\r",
         "WARN reg: two lines and "},
        {"a long text is cut on a character boundary", LogLevel::Error, "file", longText,
         "ERROR file: a" + Repeat("ж", 999)},
    };
    TempDir dir;
    const std::string path = dir / "a.log";
    LogFile log;
    log.Write(LogLevel::Error, "reg", "before the log is open");
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(dir.Listing(), "") << "a closed log writes nothing";

    ASSERT_TRUE(log.Open(path));
    for (const Case& c : cases) log.Write(c.level, c.area, c.text);
    log.Close();
    log.Write(LogLevel::Info, "reg", "after the close");
    ASSERT_TRUE(log.Open(path)) << "opened again, it appends";
    log.Write(LogLevel::Info, "main", "again");
    log.Close();

    const std::vector<std::string> lines = Lines(path);
    // One line per case plus the one after reopening. The writes made before the first open and
    // after the close must be dropped, not held back for later. A wrong count stops the test here,
    // before the lines are indexed.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Unstamped(lines[i]), cases[i].line) << cases[i].what;
    EXPECT_EQ(Unstamped(lines.back()), "INFO main: again");
}

TEST(Log, SizeCapKeepsOnePredecessor) {
    constexpr std::size_t kCap = 1000;
    TempDir dir;
    const std::string path = dir / kLogFileName;
    {
        SCOPED_TRACE("many lines: the newest stay, in order, in two files under the cap");
        ASSERT_TRUE(OpenProgramLog(dir.path(), kCap));
        EXPECT_TRUE(LogOn());
        // Each line takes 50 bytes: 30 of stamp, 19 of text and the line end. The 200 lines make
        // 10000 bytes, ten times the cap, so the file is rotated repeatedly and early lines are
        // lost.
        for (int i = 0; i < 200; ++i) LogInfo("test", LogFormat("line %03d", i));
        CloseProgramLog();
        EXPECT_FALSE(LogOn());
        EXPECT_EQ(dir.Listing(), "Vextor4.log;Vextor4.log.1;");
        const std::string now = TempDir::ReadBytes(path);
        const std::string before = TempDir::ReadBytes(LogFile::PredecessorOf(path));
        EXPECT_LE(now.size(), kCap);
        EXPECT_LE(before.size(), kCap);
        const std::size_t lineBytes = Lines(path).front().size() + 1;
        // With 50-byte lines this asks for more than 950 bytes, so the predecessor must hold
        // exactly 20 lines: rotation may happen only when the next line no longer fits.
        EXPECT_GT(before.size(), kCap - lineBytes) << "the predecessor was filled";

        // The predecessor holds the older lines, so it goes first to keep the numbers rising.
        std::vector<std::string> all = Lines(LogFile::PredecessorOf(path));
        for (const std::string& l : Lines(path)) all.push_back(l);
        // Works back from the number of lines kept: if 40 survive, they must be 160 to 199 without
        // a gap, which proves that only the oldest were dropped.
        const int first = 200 - static_cast<int>(all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(Unstamped(all[i]),
                      LogFormat("INFO test: line %03d", first + static_cast<int>(i)));
    }
    {
        SCOPED_TRACE("a file already past the cap moves aside at the first line");
        // 200 lines of 9 bytes make 1800, well over the cap of 1000. The predecessor left by the
        // block above has to give way to this file.
        const std::string old = Repeat("old line\n", 200);
        TempDir::WriteBytes(path, old);
        LogFile log;
        ASSERT_TRUE(log.Open(path, kCap));
        log.Write(LogLevel::Info, "test", "new");
        log.Close();
        EXPECT_EQ(TempDir::ReadBytes(LogFile::PredecessorOf(path)), old);
        const std::vector<std::string> lines = Lines(path);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Unstamped(lines[0]), "INFO test: new");
    }
}

// Lines of 8 threads at once: with room for all, every line is there and whole; with a
// cap that rotates under them, every line kept is whole and each writer's lines keep
// their order.
TEST(Log, ConcurrentWritersNeitherLoseNorTearLines) {
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    struct Case {
        const char* what;
        std::size_t cap;
        bool all;
    };
    // The 3200 lines of about 105 bytes come to some 335 KB. That fits easily into 16 MiB, but
    // fills 8192 bytes about forty times over.
    const Case cases[] = {
        {"room for every line", std::size_t{16} << 20, true},
        {"rotating under the writers", 8192, false},
    };
    const std::string xs(60, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "a.log";
        LogFile log;
        ASSERT_TRUE(log.Open(path, c.cap));
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            // The writer's number is captured by value because the loop goes on changing it. The
            // log and the padding are shared by reference, which holds because all writers are
            // joined before either goes out of scope.
            writers.emplace_back([&log, &xs, t] {
                const std::string area = "w" + std::to_string(t);
                for (int n = 0; n < kLines; ++n)
                    log.Write(LogLevel::Info, area, LogFormat("n%d %s", n, xs.c_str()));
            });
        }
        for (std::thread& w : writers) w.join();
        log.Close();

        std::vector<std::string> lines;
        // Only the rotating case leaves a predecessor, and its lines are older than those in the
        // current file.
        if (!c.all) lines = Lines(LogFile::PredecessorOf(path));
        for (const std::string& l : Lines(path)) lines.push_back(l);
        std::vector<int> next(kThreads, 0);  // each writer's next number at least
        std::vector<int> seen(kThreads, 0);
        int torn = 0;
        for (const std::string& l : lines) {
            // Whole when it reads back as a line of one writer, exactly as written.
            const std::string body = Unstamped(l);
            int t = -1;
            int n = -1;
            // The scan only extracts the two numbers; building the line again from them and
            // comparing it in full is what finds a cut or mixed tail. The range check comes before
            // t is used as an index.
            if (std::sscanf(body.c_str(), "INFO w%d: n%d ", &t, &n) != 2 || t < 0 ||
                t >= kThreads || body != LogFormat("INFO w%d: n%d %s", t, n, xs.c_str())) {
                ++torn;
                continue;
            }
            // Rotation discards older lines, so gaps are allowed, but a repeated or earlier number
            // is not: after n5 the next must be n6 or higher.
            EXPECT_GE(n, next[t]) << "writer " << t << " out of order";
            next[t] = n + 1;
            ++seen[t];
        }
        EXPECT_EQ(torn, 0);
        if (c.all) {
            for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], kLines) << "writer " << t;
        } else {
            EXPECT_LE(TempDir::ReadBytes(path).size(), c.cap);
            EXPECT_GT(lines.size(), 0u);
        }
    }
}

TEST(Log, AFolderThatCannotBeWrittenMakesLoggingANoOp) {
    TempDir dir;
    TempDir::WriteBytes(dir / "file", "x");
    struct Case {
        const char* what;
        std::string folder;
    };
    const Case cases[] = {
        {"below a regular file", dir / "file/sub"},
        {"a folder that does not exist", dir / "missing/deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(OpenProgramLog(c.folder));
        EXPECT_FALSE(LogOn());
        // Callers do not check whether the log opened, so writing and closing have to work quietly
        // after a failed open.
        LogError("reg", "nowhere to go");
        LogFileError("create", c.folder + "/TempData.tmp", 2);
        CloseProgramLog();
    }
    // Neither the missing parent folders nor a log file may have been created on the way.
    EXPECT_EQ(dir.Listing(), "file;");

    SCOPED_TRACE("the folder goes away while the log is open");
    const std::string folder = dir / "gone";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    LogFile log;
    // A line here takes 72 bytes, so two fit under the cap of 200 and the third calls for a
    // rotation.
    ASSERT_TRUE(log.Open(folder + "/a.log", 200));
    std::filesystem::remove_all(folder);
    // On POSIX systems an open file can still be written after its folder is removed, so the first
    // writes succeed and the loss shows only at the rotation. The bound of 20 keeps the loop
    // finite if the log never closes.
    for (int i = 0; i < 20 && log.IsOpen(); ++i)
        log.Write(LogLevel::Info, "test", "a line that keeps the log busy");
    EXPECT_FALSE(log.IsOpen()) << "the rotation found no folder and closed the log";
    // A later write must not bring the folder or the log back.
    log.Write(LogLevel::Info, "test", "one more");
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace vx
