#include "analyses/secondary/engine/SecLoader.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "core/samples/Unpack.h"

namespace vx {

namespace {

// A filter call takes an int count.
constexpr std::int64_t kFilterSlice = std::int64_t{1} << 30;

}  // namespace

void SecFilter(const FilterDesign& design, const double* raw, double* out, std::int64_t count,
               std::array<double, 2>& in, std::array<double, 2>& st) {
    for (std::int64_t done = 0; done < count; done += kFilterSlice) {
        const std::int64_t n = std::min(kFilterSlice, count - done);
        IirFilter(design, raw + done, out + done, static_cast<int>(n), in.data(), st.data());
    }
}

namespace {

// The filter over the chunk with the side sums carried along: sample n of the chunk, once
// filtered, completes the sums of the sample W1 before it (its farthest neighbour, h ahead
// in the filtered signal, is filtered by then). The operations of each result are those of
// the filter and of the walk, in their order.
template <bool Two>
void FilterWithSideSums(TSecLoad& job) {
    TSecSideSums& s = job.Side;
    const TFilterStep design(*job.Design);
    const double* rn = job.RawNeg0;
    double* fn = job.FiltNeg0;
    const double* rp = Two ? job.RawPos0 : nullptr;
    double* fp = Two ? job.FiltPos0 : nullptr;
    const auto x = [&](std::int64_t i) { return SecSignalAt<Two>(rn, rp, i); };
    const auto y = [&](std::int64_t i) { return SecSignalAt<Two>(fn, fp, i); };
    const std::int64_t W02 = s.Short, h = s.Half;
    const double inv02 = s.InvShort, inv05 = s.InvFilt;
    double b02 = s.ShortBefore, a02 = s.ShortAfter, fs = s.Filt;
    const std::int64_t first = s.First - s.Base, n = s.End - s.First;
    // Up to the first sample kept (where the sums are known from further back), the sums
    // alone: their samples are all loaded and filtered.
    for (std::int64_t k = s.From - s.Base; k < first; ++k) {
        const double xi = x(k);
        b02 += xi - x(k - W02);
        a02 += x(k + W02) - xi;
        fs += y(k + h) - y(k - h);
    }
    s.F.resize(static_cast<std::size_t>(n));
    s.S.resize(static_cast<std::size_t>(n));
    double* const F = s.F.data();
    double* const S = s.S.data();
    const std::int64_t at = first + s.Lag;  // the chunk's first sample
    TFilterState neg(job.NegIn, job.NegOut), pos(job.PosIn, job.PosOut);
    for (std::int64_t j = 0; j < n; ++j) {
        fn[at + j] = neg.Step(design, rn[at + j]);
        if constexpr (Two) fp[at + j] = pos.Step(design, rp[at + j]);
        const std::int64_t k = first + j;
        const double xi = x(k), yi = y(k);
        b02 += xi - x(k - W02);
        a02 += x(k + W02) - xi;
        fs += y(k + h) - y(k - h);
        F[j] = yi - fs * inv05;
        S[j] = (a02 - b02) * inv02;
    }
    neg.Save(job.NegIn, job.NegOut);
    if constexpr (Two) pos.Save(job.PosIn, job.PosOut);
    s.ShortBefore = b02;
    s.ShortAfter = a02;
    s.Filt = fs;
    s.Ok = true;
}

}  // namespace

void UnpackSecLoad(TSecLoad& job) {
    TUnpackResult res;
    try {
        job.Ok = Unpack(job.Source, job.Unpack, res) && res.Count == job.Count;
    } catch (...) {
        job.Ok = false;
    }
    job.Unpacked = true;
}

void RunSecLoad(TSecLoad& job) {
    TSecSideSums& s = job.Side;
    bool sums = s.Want;
    if (job.Prev != nullptr) {
        // The chunk before it ran first on this thread: its histories and sums go on here.
        const TSecLoad& prev = *job.Prev;
        if (!prev.Ok) {
            job.Ok = false;
            return;
        }
        job.NegIn = prev.NegIn;
        job.NegOut = prev.NegOut;
        job.PosIn = prev.PosIn;
        job.PosOut = prev.PosOut;
        if (sums && s.FromPrev) {
            sums = prev.Side.Ok && prev.Side.End == s.From;
            s.ShortBefore = prev.Side.ShortBefore;
            s.ShortAfter = prev.Side.ShortAfter;
            s.Filt = prev.Side.Filt;
        }
    }
    if (!job.Unpacked) UnpackSecLoad(job);
    if (!job.Ok || !job.Filter) return;
    if (sums && s.End - s.First == job.Count && s.From <= s.First && s.Half < s.Lag &&
        s.Short < s.Lag) {
        if (job.RawPos != nullptr)
            FilterWithSideSums<true>(job);
        else
            FilterWithSideSums<false>(job);
        return;
    }
    SecFilter(*job.Design, job.RawNeg, job.FiltNeg, job.Count, job.NegIn, job.NegOut);
    if (job.RawPos != nullptr)
        SecFilter(*job.Design, job.RawPos, job.FiltPos, job.Count, job.PosIn, job.PosOut);
}

namespace {

// How long a side watches before it sleeps: a chunk's hand-over with the other side
// working, not the whole of a chunk's work, so that a side waiting on a busy machine does not
// hold a processor others want (the chunks queued ahead keep the loader going meanwhile).
constexpr auto kWatch = std::chrono::microseconds(100);

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Watches ready() for up to kWatch; whether it came true.
template <typename Ready>
bool Watch(const Ready& ready) {
    if (ready()) return true;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            Relax();
            if (ready()) return true;
        }
        if (std::chrono::steady_clock::now() - start >= kWatch) return ready();
    }
}

void Nudge(std::mutex& m, std::condition_variable& cv) {
    // Taking the lock orders the wake after the sleeper's last look at its condition.
    { const std::lock_guard lock(m); }
    cv.notify_one();
}

}  // namespace

TSecLoader::TSecLoader() : thread_([this] { Serve(); }) {}

TSecLoader::~TSecLoader() {
    WaitAll();
    stop_.store(true);
    Nudge(m_, wake_);
    thread_.join();
}

void TSecLoader::Start(TSecLoad& job) {
    const std::uint64_t n = posted_.load(std::memory_order_relaxed);
    queue_[n % kQueue] = &job;
    posted_.store(n + 1);
    if (loaderAsleep_.load()) Nudge(m_, wake_);
}

void TSecLoader::WaitUntil(std::uint64_t finished) {
    const auto ready = [&] { return finished_.load() >= finished; };
    if (!Watch(ready)) {
        std::unique_lock lock(m_);
        callerAsleep_.store(true);
        done_.wait(lock, ready);
        callerAsleep_.store(false);
    }
    waited_ = std::max(waited_, finished);
}

bool TSecLoader::WaitOldest() {
    if (Pending() == 0) return false;
    const bool loading = finished_.load() <= waited_;
    WaitUntil(waited_ + 1);
    return loading;
}

void TSecLoader::WaitAll() {
    if (Pending() > 0) WaitUntil(posted_.load(std::memory_order_relaxed));
}

void TSecLoader::Serve() {
    std::uint64_t done = 0;
    const auto ready = [&] { return stop_.load() || posted_.load() != done; };
    for (;;) {
        if (!Watch(ready)) {
            std::unique_lock lock(m_);
            loaderAsleep_.store(true);
            wake_.wait(lock, ready);
            loaderAsleep_.store(false);
        }
        if (posted_.load() == done) return;  // stopping with nothing to do
        TSecLoad& job = *queue_[done % kQueue];
        try {
            RunSecLoad(job);
        } catch (...) {
            job.Ok = false;  // the analysis ends with the access line, as for a failed read
        }
        finished_.store(++done);
        if (callerAsleep_.load()) Nudge(m_, done_);
    }
}

}  // namespace vx
