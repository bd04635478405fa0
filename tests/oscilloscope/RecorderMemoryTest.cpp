// The arrays of a recorder view: made ready on a worker for the longest view, lent to a
// view that outgrows its series' arrays, kept through shorter views within the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/general/ThreadJoiner.h"
#include "oscilloscope/signal/RecorderMemory.h"

namespace vx {
namespace {

// Waits for the worker's arrays (the caller of Provide never does; a test may).
bool WaitReady(TRecorderMemory& m, std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m.ReadyCount() < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::array<bool, kAnalogChannels> On(std::initializer_list<int> channels) {
    std::array<bool, kAnalogChannels> on{};
    for (int ch : channels) on[static_cast<std::size_t>(ch)] = true;
    return on;
}

TEST(RecorderMemory, ArraysForTheLongestViewAreMadeReadyAndLent) {
    ThreadJoiner joiner;
    TRecorderMemory m(joiner);
    TSeriesStorage storage;
    storage[3].reserve(200);
    const double* small = storage[3].data();
    m.Provide(storage, On({0, 3}), 100, 5000);
    // Nothing is lent yet: the short view unpacks into what it has.
    EXPECT_TRUE(m.Preparing());
    EXPECT_EQ(storage[0].capacity(), 0u);
    EXPECT_EQ(storage[3].data(), small);
    ASSERT_TRUE(WaitReady(m, 2));
    EXPECT_FALSE(m.Preparing());

    // A longer view takes them; the channel off gets none, and nothing more is made.
    m.Provide(storage, On({0, 3}), 4000, 5000);
    EXPECT_GE(storage[0].capacity(), 5000u);
    EXPECT_GE(storage[3].capacity(), 5000u);
    EXPECT_EQ(storage[1].capacity(), 0u);
    EXPECT_EQ(m.ReadyCount(), 0u);
    EXPECT_FALSE(m.Preparing());

    // Shorter views keep the long arrays.
    const double* kept = storage[0].data();
    m.Provide(storage, On({0, 3}), 50, 5000);
    EXPECT_EQ(storage[0].data(), kept);
    EXPECT_FALSE(m.Preparing());
}

TEST(RecorderMemory, ArraysAreMadeOnlyForChannelsShortOfTheLongestView) {
    ThreadJoiner joiner;
    TRecorderMemory m(joiner);
    TSeriesStorage storage;
    storage[0].reserve(6000);
    storage[1].reserve(4000);
    m.Provide(storage, On({0, 1, 2}), 100, 5000);
    ASSERT_TRUE(WaitReady(m, 2));
    // Channel 2 had nothing at all: it takes one; channel 1's will be left for it.
    m.Provide(storage, On({0, 1, 2}), 100, 5000);
    EXPECT_GE(storage[2].capacity(), 5000u);
    EXPECT_EQ(storage[1].capacity(), 4000u);
    EXPECT_EQ(m.ReadyCount(), 1u);
    EXPECT_FALSE(m.Preparing());
    // A growing record asks for nothing: the ready array stays.
    TSeriesStorage growing;
    growing[1].reserve(100);
    m.Provide(growing, On({1}), 100, 0);
    EXPECT_EQ(m.ReadyCount(), 1u);
    EXPECT_FALSE(m.Preparing());

    // Once the series hold the longest view (a view that long unpacked into fresh arrays
    // before the ready ones were taken), the ready arrays are let go.
    storage[1].reserve(5000);
    m.Provide(storage, On({0, 1, 2}), 100, 5000);
    EXPECT_EQ(m.ReadyCount(), 0u);
    EXPECT_FALSE(m.Preparing());
}

TEST(RecorderMemory, ArraysAboveTheLimitAreLetGoForMuchShorterViews) {
    // Two channels on: 1000 samples per channel.
    ThreadJoiner joiner;
    TRecorderMemory m(joiner, 2 * 1000 * sizeof(double));
    ASSERT_EQ(m.LimitPerChannel(2), 1000u);
    struct Case {
        std::size_t capacity, n;
        bool letGo;
    };
    for (const Case c : {Case{5000, 100, true}, Case{5000, 2500, false}, Case{5000, 2499, true},
                         Case{1000, 10, false}, Case{999, 1, false}}) {
        TSeriesStorage storage;
        storage[4].reserve(c.capacity);
        storage[6].reserve(c.capacity);
        m.Provide(storage, On({4, 6}), c.n, 1);
        EXPECT_EQ(storage[4].capacity() == 0, c.letGo) << c.capacity << " for " << c.n;
        EXPECT_EQ(storage[6].capacity() == 0, c.letGo) << c.capacity << " for " << c.n;
        EXPECT_FALSE(m.Preparing());
    }
}

TEST(RecorderMemory, ALongestViewBeyondTheLimitIsMadeReadyAtTheLimit) {
    ThreadJoiner joiner;
    TRecorderMemory m(joiner, 2 * 1000 * sizeof(double));
    TSeriesStorage storage;
    m.Provide(storage, On({2, 5}), 100, 50000);
    ASSERT_TRUE(WaitReady(m, 2));
    // A view within the limit takes them; one beyond it unpacks into fresh arrays, and no
    // more are made.
    m.Provide(storage, On({2, 5}), 900, 50000);
    EXPECT_EQ(storage[2].capacity(), 1000u);
    EXPECT_EQ(storage[5].capacity(), 1000u);
    m.Provide(storage, On({2, 5}), 3000, 50000);
    EXPECT_EQ(storage[2].capacity(), 1000u);
    EXPECT_FALSE(m.Preparing());
}

TEST(RecorderMemory, ReleaseLetsGoOfReadyAndComingArrays) {
    ThreadJoiner joiner;
    TRecorderMemory m(joiner);
    TSeriesStorage storage;
    m.Provide(storage, On({0}), 10, 100000);
    ASSERT_TRUE(WaitReady(m, 1));
    m.Release();
    EXPECT_EQ(m.ReadyCount(), 0u);

    // Arrays still being made when the signal goes are never taken.
    m.Provide(storage, On({0}), 10, 100000);
    ASSERT_TRUE(m.Preparing());
    m.Release();
    EXPECT_FALSE(m.Preparing());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m.ReadyCount(), 0u);
}

}  // namespace
}  // namespace vx
