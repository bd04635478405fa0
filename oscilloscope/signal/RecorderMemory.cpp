#include "oscilloscope/signal/RecorderMemory.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "core/general/ThreadJoiner.h"

namespace vx {

std::size_t TRecorderMemory::LimitPerChannel(int channels) const {
    return limitBytes_ / sizeof(double) / static_cast<std::size_t>(std::max(channels, 1));
}

void TRecorderMemory::Collect() {
    if (!pending_ || !pending_->Done.load(std::memory_order_acquire)) return;
    for (std::vector<double>& a : pending_->Arrays) ready_.push_back(std::move(a));
    pending_.reset();
}

std::size_t TRecorderMemory::ReadyCount() {
    Collect();
    return ready_.size();
}

void TRecorderMemory::Release() {
    ready_.clear();
    ready_.shrink_to_fit();
    // A worker still making arrays lets go of them itself.
    pending_.reset();
}

void TRecorderMemory::Provide(TSeriesStorage& storage, const std::array<bool, kAnalogChannels>& on,
                              std::size_t n, std::size_t longest) {
    Collect();
    const auto count = static_cast<int>(std::count(on.begin(), on.end(), true));
    if (count == 0) return;
    const std::size_t limit = LimitPerChannel(count);
    for (std::size_t ch = 0; ch < storage.size(); ++ch) {
        if (!on[ch]) continue;
        std::vector<double>& a = storage[ch];
        if (a.capacity() > limit && a.capacity() / 2 > n) a = std::vector<double>();
        if (a.capacity() >= n) continue;
        // The smallest ready array that holds the stretch.
        auto best = ready_.end();
        for (auto it = ready_.begin(); it != ready_.end(); ++it)
            if (it->capacity() >= n && (best == ready_.end() || it->capacity() < best->capacity()))
                best = it;
        if (best == ready_.end()) continue;
        a = std::move(*best);
        ready_.erase(best);
    }

    if (longest == 0) return;
    // What the series hold after this unpacking (an array too small is replaced by one of
    // the stretch's length and a little room), against the longest view.
    const std::size_t want = std::min(longest, limit);
    std::size_t missing = 0;
    for (std::size_t ch = 0; ch < storage.size(); ++ch) {
        if (!on[ch]) continue;
        const std::size_t held = storage[ch].capacity() >= n ? storage[ch].capacity() : n + n / 32;
        if (held < want) ++missing;
    }
    // Ready arrays shorter than the longest view are of no more use than fresh ones.
    std::erase_if(ready_, [&](const std::vector<double>& a) { return a.capacity() < want; });
    if (ready_.size() >= missing) {
        ready_.resize(missing);
        return;
    }
    if (pending_) return;  // the next unpacking looks again
    const std::size_t make = missing - ready_.size();
    auto job = std::make_shared<TPending>();
    try {
        std::thread worker([job, make, want] {
            std::vector<std::vector<double>> arrays;
            try {
                arrays.resize(make);
                // Written through, so every page is mapped in here and not at the first
                // view that uses the array.
                for (std::vector<double>& a : arrays) a.resize(want);
            } catch (const std::bad_alloc&) {
                arrays.clear();
            }
            job->Arrays = std::move(arrays);
            job->Done.store(true, std::memory_order_release);
        });
        joiner_.Hand(std::move(worker));
        pending_ = std::move(job);
    } catch (const std::system_error&) {
        // No thread now: the views allocate for themselves.
    }
}

}  // namespace vx
