// Memory for the series of a recorder view. The view unpacks again at every scroll and
// zoom, into the arrays its series held; a view longer than any before needs fresh
// memory, whose pages the system clears and maps in on first touch, which for the longest
// view of eight channels takes longer than the unpacking itself. So arrays for the longest
// view are made ready on a worker and lent when a view needs them, and the series keep
// their arrays while the view gets shorter, up to a limit in all.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "oscilloscope/signal/OscUnpack.h"

namespace vx {

class ThreadJoiner;

class TRecorderMemory {
public:
    // The most the arrays of all channels may hold, in bytes, for the series' own arrays
    // kept through shorter views and for the arrays made ready.
    static constexpr std::size_t kLimitBytes = std::size_t{256} << 20;

    explicit TRecorderMemory(ThreadJoiner& joiner, std::size_t limitBytes = kLimitBytes)
        : joiner_(joiner), limitBytes_(limitBytes) {}
    TRecorderMemory(const TRecorderMemory&) = delete;
    TRecorderMemory& operator=(const TRecorderMemory&) = delete;

    // Before an unpacking of n samples per channel into storage (the arrays the series
    // held; on marks the channels unpacked): an array too small for n is swapped for a
    // ready one that holds n; an array above the limit and more than twice n is let go.
    // longest: samples per channel of the longest view there may be. When the arrays do
    // not hold it, arrays of that length (within the limit) are made ready on a worker
    // for a later unpacking; the caller never waits for them. longest 0: nothing is made
    // or let go of the ready arrays (a record still growing would have them made again and
    // again).
    void Provide(TSeriesStorage& storage, const std::array<bool, kAnalogChannels>& on,
                 std::size_t n, std::size_t longest);
    // The signal is gone: ready arrays are let go (arrays still being made are dropped
    // when they come).
    void Release();

    // Samples per channel an array may hold while channels are on.
    std::size_t LimitPerChannel(int channels) const;
    // Ready arrays, and whether a worker is making some (for tests).
    std::size_t ReadyCount();
    bool Preparing() const { return pending_ != nullptr; }

private:
    struct TPending {
        std::atomic<bool> Done{false};
        std::vector<std::vector<double>> Arrays;
    };
    // Takes the worker's arrays when it has finished.
    void Collect();

    ThreadJoiner& joiner_;
    std::size_t limitBytes_;
    std::shared_ptr<TPending> pending_;
    std::vector<std::vector<double>> ready_;
};

}  // namespace vx
