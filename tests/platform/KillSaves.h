// Saves killed part-way: a child process saves one of two versions of a file and is killed
// with SIGKILL at a random moment; the file must then be the old version or the new one,
// whole, and the next save in this process must leave nothing else in the folder.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "tests/platform/TempDir.h"

namespace vx::test {

struct KillSavesResult {
    int killedBeforeRename = 0;  // the old version was found after the kill
    int killedAfterRename = 0;   // the new one was
};

// save(v) writes version v (0 or 1) to target, in whichever process calls it. target's
// folder must hold nothing else. kills: how many children are killed.
inline KillSavesResult KillSaves(const std::string& target, const std::function<void(int)>& save,
                                 int kills, unsigned seed = 5489u) {
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    KillSavesResult result;
    const std::string name = fs::path(target).filename().string();
    const std::string folder = fs::path(target).parent_path().string();
    const auto only = [&] {
        std::string listing;
        for (const auto& e : fs::directory_iterator(folder))
            listing += e.path().filename().string() + ";";
        return listing;
    };

    // The two versions, and how long one save takes here (only to spread the kills).
    std::string version[2];
    Clock::duration took{};
    for (int v : {1, 0}) {
        const Clock::time_point t0 = Clock::now();
        save(v);
        took = std::max(took, Clock::now() - t0);
        version[v] = TempDir::ReadBytes(target);
    }
    EXPECT_NE(version[0], version[1]);
    EXPECT_EQ(only(), name + ";");
    const auto spread = std::chrono::duration_cast<std::chrono::microseconds>(took * 3 / 2);

    std::mt19937 rng(seed);
    int current = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        const int next = 1 - current;
        std::uniform_int_distribution<long> at(0, std::max<long>(1, spread.count()));
        const pid_t child = ::fork();
        if (child == 0) {
            save(next);
            ::_exit(0);
        }
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(at(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string now = TempDir::ReadBytes(target);
        const bool isOld = now == version[current], isNew = now == version[next];
        EXPECT_TRUE(isOld || isNew) << "a file of " << now.size() << " bytes";
        if (isOld) ++result.killedBeforeRename;
        if (isNew) ++result.killedAfterRename;

        // The next save clears whatever the killed one left.
        save(next);
        EXPECT_EQ(TempDir::ReadBytes(target), version[next]);
        EXPECT_EQ(only(), name + ";");
        current = next;
    }
    return result;
}

}  // namespace vx::test
