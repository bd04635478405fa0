#include "analyses/cylinder/compare/engine/CmpRecordSamples.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "analyses/common/ReusedBuffer.h"
#include "core/samples/Unpack.h"

namespace vx {

namespace {

// Sizes an array the unpacking writes into whole: reserved first (untouched), advised to
// take huge pages, then zeroed, so that hundreds of megabytes fault in 2 MB steps.
template <typename T>
void SizeForUnpack(std::vector<T>& v, std::size_t n) {
    v.clear();
    v.shrink_to_fit();
    v.reserve(n);
    AdviseHugePages(v.data(), n * sizeof(T));
    v.resize(n);
}

// Room for n values; what the array held stays (a kept window's memory is reused as it is).
template <typename T>
void SizeForWindow(std::vector<T>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

}  // namespace

CmpRecordSamples::CmpRecordSamples(const TSignalSource& src, const TUnpackPrm& req, int channel,
                                   std::int64_t first, std::int64_t end, TCmpMemory* memory,
                                   std::int64_t window)
    : src_(src),
      req_(req),
      channel_(channel),
      first_(first),
      end_(std::max(first, end)),
      window_(std::max<std::int64_t>(window, 16)),
      memory_(memory != nullptr ? *memory : own_),
      kept_(memory != nullptr) {
    req_.Wanted = {};
    req_.Wanted[static_cast<std::size_t>(channel_)] = 1;
    req_.SyncAsBytes = 1;
    req_.Buffers = {};
    req_.SyncBuffer = nullptr;
    req_.SyncRuns = nullptr;
    req_.AsCodes = 0;
    req_.Times = 0;
}

CmpRecordSamples::~CmpRecordSamples() {
    if (kept_) return;
    // Whole arrays of a long record go back to the system in steps before they are freed.
    ReturnPagesInSteps(own_.Signal.data(), own_.Signal.capacity() * sizeof(double));
    ReturnPagesInSteps(own_.Sync.data(), own_.Sync.capacity());
}

bool CmpRecordSamples::Read(std::int64_t from, std::int64_t to, double* values,
                            std::uint8_t* sync) const {
    TUnpackPrm r = req_;
    r.First = first_ + from;
    r.End = first_ + to;
    r.Wanted[static_cast<std::size_t>(channel_)] = values != nullptr ? 1 : 0;
    r.Wanted[kSyncChannel] = sync != nullptr ? 1 : 0;
    r.Buffers[static_cast<std::size_t>(channel_)] = values;
    r.SyncBuffer = sync;
    TUnpackResult res;
    if (!Unpack(src_, r, res) || res.Count != to - from) return false;
    if (values != nullptr) Converted(values, to - from);
    return true;
}

void CmpRecordSamples::Converted(double* v, std::int64_t count) const {
    for (const auto& [k, c] : conversions_)
        for (std::int64_t i = 0; i < count; ++i) v[i] = k * v[i] + c;
}

bool CmpRecordSamples::Open() {
    const std::int64_t n = Count();
    signal_ = sync_ = {};
    if (n <= 0) return false;
    whole_ = n <= window_ || !UnpackSplits(src_);
    if (whole_) {
        const auto count = static_cast<std::size_t>(n);
        if (memory_.Signal.capacity() >= count && memory_.Sync.capacity() >= count) {
            memory_.Signal.resize(count);
            memory_.Sync.resize(count);
        } else {
            memory_ = {};  // too small: given back before the new
            SizeForUnpack(memory_.Signal, count);
            SizeForUnpack(memory_.Sync, count);
        }
        if (!Read(0, n, memory_.Signal.data(), memory_.Sync.data())) return false;
        signal_ = sync_ = {0, n};
        return true;
    }
    // The last sample first: a record file cut short fails here, before any scan.
    double last = 0;
    std::uint8_t lastSync = 0;
    if (!Read(n - 1, n, &last, &lastSync)) return false;
    SizeForWindow(memory_.Signal, static_cast<std::size_t>(window_));
    SizeForWindow(memory_.Sync, static_cast<std::size_t>(window_));
    Move(memory_.Signal, signal_, 0, 1);
    return true;
}

template <typename T>
void CmpRecordSamples::Move(std::vector<T>& buffer, TWindow& w, std::int64_t from,
                            std::int64_t to) {
    const std::int64_t n = Count();
    // A request longer than the window widens it to twice the request; a step back of up
    // to an eighth of it (the next slot of a cycle, a scan's reach behind) is kept in the
    // window. A scan that asks for a long reach at every step (the starter's search, 0.6 s
    // around each block) then moves its window every several hundred thousand samples, not
    // every few blocks, and copies what it keeps about once per sample rather than ten times
    // over: megabytes copied at every step cost more than the scan, and at a speed that
    // differs from one process to the next with where the window's memory lies.
    const auto size = static_cast<std::int64_t>(buffer.size());
    const std::int64_t length = std::min(n, std::max({size, window_, 2 * (to - from)}));
    if (length > size) {
        // Grown in huge pages where the system gives them: a new window of megabytes faulted in
        // 4 KiB pages cost a run more than its scan wherever the allocator handed out fresh
        // memory rather than memory an earlier run had used.
        std::vector<T> grown;
        SizeForUnpack(grown, static_cast<std::size_t>(length));
        std::copy(buffer.begin(), buffer.end(), grown.begin());
        buffer.swap(grown);
    }
    const std::int64_t start = std::max<std::int64_t>(0, from - length / 8);
    const std::int64_t stop = std::min(n, start + length);
    T* const b = buffer.data();
    std::int64_t read = start;
    if (w.From <= start && start < w.To && w.To <= stop) {
        std::memmove(b, b + (start - w.From), static_cast<std::size_t>(w.To - start) * sizeof(T));
        read = w.To;
    }
    w = {};
    if (read < stop) {
        T* const at = b + (read - start);
        bool ok = false;
        if constexpr (std::is_same_v<T, double>)
            ok = Read(read, stop, at, nullptr);
        else
            ok = Read(read, stop, nullptr, at);
        if (!ok) throw CmpReadError();
    }
    w = {start, stop};
}

CmpSamples CmpRecordSamples::Signal(std::int64_t from, std::int64_t to) {
    if (from < signal_.From || to > signal_.To) Move(memory_.Signal, signal_, from, to);
    return {memory_.Signal.data(), signal_.From, signal_.To};
}

const std::uint8_t* CmpRecordSamples::Sync(std::int64_t from, std::int64_t to) {
    if (from < sync_.From || to > sync_.To) Move(memory_.Sync, sync_, from, to);
    return memory_.Sync.data() + (from - sync_.From);
}

void CmpRecordSamples::Convert(double k, double c) {
    double* v = memory_.Signal.data();
    for (std::int64_t i = 0; i < signal_.To - signal_.From; ++i) v[i] = k * v[i] + c;
    conversions_.emplace_back(k, c);
}

}  // namespace vx
