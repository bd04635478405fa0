#include "charts/pack/MinMaxSummary.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/general/MinMax.h"
#include "core/general/UsableCores.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#define VX_SUMMARY_AVX2 1
#include <immintrin.h>
#endif

namespace vx {

namespace {

using TStats = TMinMaxSummary::TStats;
constexpr int kBlock = TMinMaxSummary::kBlock;
constexpr double kInf = std::numeric_limits<double>::infinity();
// A summary pass over a long list is bound by reading the points; a few threads read
// faster than one, more only crowd the others out.
constexpr std::size_t kMaxSummaryThreads = 8;
// Pieces of the top level (8192 points) per thread: below 2^20 points one thread is quicker
// than starting others.
constexpr std::size_t kPiecesPerThread = 128;

void Merge(TStats& a, const TStats& b) {
    if (b.Min < a.Min) a.Min = b.Min;
    if (b.Max > a.Max) a.Max = b.Max;
    a.Sum += b.Sum;
    a.Count += b.Count;
}

TStats Empty() {
    return {kInf, -kInf, 0, 0};
}

// Extremes of each whole block of kBlock points: the one pass over the points that the
// summary costs, so it runs at the speed of reading them.
template <class TMinMax>
void BlockExtremes(const double* y, std::size_t blocks, TMinMax* out) {
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
#if defined(__SSE2__)
        // MINPD/MAXPD return their second operand when either is NaN: the accumulator goes
        // second, so NaN is skipped.
        __m128d mn0 = _mm_set1_pd(kInf), mn1 = mn0, mx0 = _mm_set1_pd(-kInf), mx1 = mx0;
        for (int k = 0; k < kBlock; k += 4) {
            const __m128d a = _mm_loadu_pd(y + k);
            const __m128d c = _mm_loadu_pd(y + k + 2);
            mn0 = _mm_min_pd(a, mn0);
            mn1 = _mm_min_pd(c, mn1);
            mx0 = _mm_max_pd(a, mx0);
            mx1 = _mm_max_pd(c, mx1);
        }
        mn0 = _mm_min_pd(mn0, mn1);
        mx0 = _mm_max_pd(mx0, mx1);
        _mm_store_sd(&out[b].Min, _mm_min_sd(mn0, _mm_unpackhi_pd(mn0, mn0)));
        _mm_store_sd(&out[b].Max, _mm_max_sd(mx0, _mm_unpackhi_pd(mx0, mx0)));
#else
        MinMaxOf(y, kBlock, out[b].Min, out[b].Max);
#endif
    }
}

// Sum and count of the numbers of each whole block.
void BlockSums(const double* y, std::size_t blocks, double* sums, int* counts) {
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
#if defined(__SSE2__)
        // A NaN fails the ordered comparison with itself: its mask takes it out of the sum
        // and, as -1 per number otherwise, makes the count.
        __m128d s0 = _mm_setzero_pd(), s1 = s0;
        __m128i c0 = _mm_setzero_si128(), c1 = c0;
        for (int k = 0; k < kBlock; k += 4) {
            const __m128d a = _mm_loadu_pd(y + k);
            const __m128d c = _mm_loadu_pd(y + k + 2);
            const __m128d ma = _mm_cmpord_pd(a, a);
            const __m128d mc = _mm_cmpord_pd(c, c);
            s0 = _mm_add_pd(s0, _mm_and_pd(ma, a));
            s1 = _mm_add_pd(s1, _mm_and_pd(mc, c));
            c0 = _mm_sub_epi64(c0, _mm_castpd_si128(ma));
            c1 = _mm_sub_epi64(c1, _mm_castpd_si128(mc));
        }
        s0 = _mm_add_pd(s0, s1);
        c0 = _mm_add_epi64(c0, c1);
        _mm_store_sd(&sums[b], _mm_add_sd(s0, _mm_unpackhi_pd(s0, s0)));
        long long c[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c), c0);
        counts[b] = static_cast<int>(c[0] + c[1]);
#else
        double s = 0;
        int c = 0;
        for (int k = 0; k < kBlock; ++k) {
            if (!std::isnan(y[k])) {
                s += y[k];
                ++c;
            }
        }
        sums[b] = s;
        counts[b] = c;
#endif
    }
}

// Extremes, sums and counts of each whole block in one pass over the points, for a list
// that needs both: each lane adds up in the same order as BlockSums, so the sums are the
// same to the last bit.
template <class TMinMax>
void BlockExtremesSums(const double* y, std::size_t blocks, TMinMax* out, double* sums,
                       int* counts) {
#if defined(__SSE2__)
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
        __m128d mn0 = _mm_set1_pd(kInf), mn1 = mn0, mx0 = _mm_set1_pd(-kInf), mx1 = mx0;
        __m128d s0 = _mm_setzero_pd(), s1 = s0;
        __m128i c0 = _mm_setzero_si128(), c1 = c0;
        for (int k = 0; k < kBlock; k += 4) {
            const __m128d a = _mm_loadu_pd(y + k);
            const __m128d c = _mm_loadu_pd(y + k + 2);
            mn0 = _mm_min_pd(a, mn0);
            mn1 = _mm_min_pd(c, mn1);
            mx0 = _mm_max_pd(a, mx0);
            mx1 = _mm_max_pd(c, mx1);
            const __m128d ma = _mm_cmpord_pd(a, a);
            const __m128d mc = _mm_cmpord_pd(c, c);
            s0 = _mm_add_pd(s0, _mm_and_pd(ma, a));
            s1 = _mm_add_pd(s1, _mm_and_pd(mc, c));
            c0 = _mm_sub_epi64(c0, _mm_castpd_si128(ma));
            c1 = _mm_sub_epi64(c1, _mm_castpd_si128(mc));
        }
        mn0 = _mm_min_pd(mn0, mn1);
        mx0 = _mm_max_pd(mx0, mx1);
        _mm_store_sd(&out[b].Min, _mm_min_sd(mn0, _mm_unpackhi_pd(mn0, mn0)));
        _mm_store_sd(&out[b].Max, _mm_max_sd(mx0, _mm_unpackhi_pd(mx0, mx0)));
        s0 = _mm_add_pd(s0, s1);
        c0 = _mm_add_epi64(c0, c1);
        _mm_store_sd(&sums[b], _mm_add_sd(s0, _mm_unpackhi_pd(s0, s0)));
        long long n[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(n), c0);
        counts[b] = static_cast<int>(n[0] + n[1]);
    }
#else
    BlockExtremes(y, blocks, out);
    BlockSums(y, blocks, sums, counts);
#endif
}

#if defined(VX_SUMMARY_AVX2)

// The same kernels four wide. Lane j takes the points k with k % 4 == j in order, and the
// lanes are joined as the two-wide kernels join theirs ((0, 2) and (1, 3) first, then the
// two), so extremes (down to which of -0 and +0 is kept) and sums come out to the bit.
template <class TMinMax>
__attribute__((target("avx2"))) void BlockExtremesAvx2(const double* y, std::size_t blocks,
                                                       TMinMax* out) {
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
        __m256d mn = _mm256_set1_pd(kInf), mx = _mm256_set1_pd(-kInf);
        for (int k = 0; k < kBlock; k += 4) {
            const __m256d a = _mm256_loadu_pd(y + k);
            mn = _mm256_min_pd(a, mn);
            mx = _mm256_max_pd(a, mx);
        }
        const __m128d n2 = _mm_min_pd(_mm256_castpd256_pd128(mn), _mm256_extractf128_pd(mn, 1));
        const __m128d x2 = _mm_max_pd(_mm256_castpd256_pd128(mx), _mm256_extractf128_pd(mx, 1));
        _mm_store_sd(&out[b].Min, _mm_min_sd(n2, _mm_unpackhi_pd(n2, n2)));
        _mm_store_sd(&out[b].Max, _mm_max_sd(x2, _mm_unpackhi_pd(x2, x2)));
    }
}

template <class TMinMax>
__attribute__((target("avx2"))) void BlockExtremesSumsAvx2(const double* y, std::size_t blocks,
                                                           TMinMax* out, double* sums,
                                                           int* counts) {
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
        __m256d mn = _mm256_set1_pd(kInf), mx = _mm256_set1_pd(-kInf);
        __m256d s = _mm256_setzero_pd();
        __m256i c = _mm256_setzero_si256();
        for (int k = 0; k < kBlock; k += 4) {
            const __m256d a = _mm256_loadu_pd(y + k);
            mn = _mm256_min_pd(a, mn);
            mx = _mm256_max_pd(a, mx);
            const __m256d m = _mm256_cmp_pd(a, a, _CMP_ORD_Q);
            s = _mm256_add_pd(s, _mm256_and_pd(m, a));
            c = _mm256_sub_epi64(c, _mm256_castpd_si256(m));
        }
        const __m128d n2 = _mm_min_pd(_mm256_castpd256_pd128(mn), _mm256_extractf128_pd(mn, 1));
        const __m128d x2 = _mm_max_pd(_mm256_castpd256_pd128(mx), _mm256_extractf128_pd(mx, 1));
        _mm_store_sd(&out[b].Min, _mm_min_sd(n2, _mm_unpackhi_pd(n2, n2)));
        _mm_store_sd(&out[b].Max, _mm_max_sd(x2, _mm_unpackhi_pd(x2, x2)));
        const __m128d s2 = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
        _mm_store_sd(&sums[b], _mm_add_sd(s2, _mm_unpackhi_pd(s2, s2)));
        alignas(32) long long n[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(n), c);
        counts[b] = static_cast<int>(n[0] + n[1] + n[2] + n[3]);
    }
}

bool PickWide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

bool PickWide() {
    return false;
}

#endif

// The widest kernels the processor runs, chosen once (tests may switch to the narrow ones).
std::atomic<bool> gWide{PickWide()};

template <class TMinMax>
void Extremes(const double* y, std::size_t blocks, TMinMax* out) {
#if defined(VX_SUMMARY_AVX2)
    if (gWide.load(std::memory_order_relaxed)) return BlockExtremesAvx2(y, blocks, out);
#endif
    BlockExtremes(y, blocks, out);
}

template <class TMinMax>
void ExtremesSums(const double* y, std::size_t blocks, TMinMax* out, double* sums, int* counts) {
#if defined(VX_SUMMARY_AVX2)
    if (gWide.load(std::memory_order_relaxed))
        return BlockExtremesSumsAvx2(y, blocks, out, sums, counts);
#endif
    BlockExtremesSums(y, blocks, out, sums, counts);
}

// Helper threads kept for the program's life: starting a thread costs up to milliseconds
// (its stack mapped and faulted in anew), several times a list's whole summary pass on a
// virtual machine, and a chart updates the summaries of its series one after another.
// Started at the first long update. One job at a time: a caller that finds the helpers
// busy with another's job does its own alone rather than wait for that one, except when
// that job is a background summary build: the build gives way after the pieces at hand
// (a short, bounded wait) and goes on when the caller is done.
class TSummaryHelpers {
public:
    TSummaryHelpers() {
        const unsigned helpers =
            std::min<unsigned>(UsableCores(), static_cast<unsigned>(kMaxSummaryThreads)) - 1;
        threads_.reserve(helpers);
        for (unsigned t = 0; t < helpers; ++t) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break;  // fewer helpers
            }
        }
    }
    ~TSummaryHelpers() {
        {
            const std::lock_guard lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    TSummaryHelpers(const TSummaryHelpers&) = delete;
    TSummaryHelpers& operator=(const TSummaryHelpers&) = delete;

    unsigned Count() const { return static_cast<unsigned>(threads_.size()); }

    // Runs job(context) on this thread and on up to `helpers` helper threads, and returns
    // when every one that joined has finished it. Helpers that wake after this thread is
    // done do not join. False when the helpers are busy with another caller's job.
    bool Run(unsigned helpers, void (*job)(void*), void* context) {
        std::unique_lock use(use_, std::try_to_lock);
        if (!use.owns_lock()) {
            if (!background_.load(std::memory_order_acquire)) return false;
            // A background build: it stops taking pieces while anyone waits here.
            foreground_.fetch_add(1, std::memory_order_acq_rel);
            use.lock();
            {
                const std::lock_guard lock(m_);
                foreground_.fetch_sub(1, std::memory_order_acq_rel);
            }
            gone_.notify_all();
        }
        return RunHeld(helpers, job, context);
    }

    // For the background build: waits for the helpers, and runs job as Run does. A job that
    // watches Yield() ends early for a caller waiting in Run.
    void RunBackground(unsigned helpers, void (*job)(void*), void* context) {
        {
            // Not before the callers that asked have had their turn.
            std::unique_lock lock(m_);
            gone_.wait(lock, [&] { return foreground_.load(std::memory_order_acquire) == 0; });
        }
        const std::lock_guard use(use_);
        background_.store(true, std::memory_order_release);
        RunHeld(helpers, job, context);
        background_.store(false, std::memory_order_release);
    }
    bool Yield() const { return foreground_.load(std::memory_order_relaxed) > 0; }

private:
    // Runs job with use_ held.
    bool RunHeld(unsigned helpers, void (*job)(void*), void* context) {
        {
            const std::lock_guard lock(m_);
            job_ = job;
            context_ = context;
            wanted_ = std::min(helpers, Count());
            ++generation_;
        }
        wake_.notify_all();
        job(context);
        std::unique_lock lock(m_);
        wanted_ = 0;
        done_.wait(lock, [&] { return busy_ == 0; });
        return true;
    }

    void Serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (wanted_ > 0 && generation_ != seen); });
            if (stop_) return;
            seen = generation_;
            --wanted_;
            ++busy_;
            void (*const job)(void*) = job_;
            void* const context = context_;
            lock.unlock();
            job(context);
            lock.lock();
            // The lock publishes what the job wrote to the caller, which waits under it.
            if (--busy_ == 0) done_.notify_all();
        }
    }

    std::mutex use_;                       // held by the caller whose job runs
    std::atomic<bool> background_{false};  // use_ is held by the background build
    std::atomic<int> foreground_{0};       // callers waiting for the build to give way
    std::mutex m_;                         // guards the fields below
    std::condition_variable wake_, done_, gone_;
    void (*job_)(void*) = nullptr;
    void* context_ = nullptr;
    unsigned wanted_ = 0;  // helpers still to join the job
    unsigned busy_ = 0;    // helpers running it
    std::uint64_t generation_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

TSummaryHelpers& SummaryHelpers() {
    static TSummaryHelpers helpers;
    return helpers;
}

// Runs work(c) for every c in [first, end): on this thread alone for a short list, else
// with the helper threads beside it, each taking the next pieces as it gets free (a loaded
// machine slows some of them). The pieces write apart.
template <class TWork>
void ForEachPiece(std::size_t first, std::size_t end, std::size_t minPerThread, TWork work,
                  bool background = false) {
    const std::size_t pieces = end > first ? end - first : 0;
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(
        {kMaxSummaryThreads, pieces / std::max<std::size_t>(minPerThread, 1)}));
    const auto alone = [&] {
        for (std::size_t c = first; c < end; ++c) work(c);
    };
    if (threads <= 1) return alone();
    struct TJob {
        std::atomic<std::size_t> next;
        std::size_t end;
        TWork* work;
        bool background;
    } job{{first}, end, &work, background};
    constexpr std::size_t kTake = 4;
    const auto run = [](void* context) {
        TJob& j = *static_cast<TJob*>(context);
        for (;;) {
            // A background build gives way between takes; what is taken is done.
            if (j.background && SummaryHelpers().Yield()) return;
            const std::size_t c = j.next.fetch_add(kTake, std::memory_order_relaxed);
            if (c >= j.end) return;
            for (std::size_t k = c; k < std::min(j.end, c + kTake); ++k) (*j.work)(k);
        }
    };
    if (!background) {
        if (!SummaryHelpers().Run(threads - 1, run, &job)) alone();
        return;
    }
    // Rounds until every piece is taken; Run returns when the taken ones are done.
    while (job.next.load(std::memory_order_relaxed) < end) {
        SummaryHelpers().RunBackground(threads - 1, run, &job);
    }
}

}  // namespace

void TMinMaxSummary::ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& work,
                                 std::size_t perThread, bool background) {
    ForEachPiece(
        0, parts, perThread, [&](std::size_t k) { work(k); }, background);
}

// The program's summary thread: runs queued updates one after another, each on the helper
// threads as a caller would. Kept for the program's life and never joined: it waits idle
// when nothing is queued, and an owner ends its summary's update before letting it go.
class TSummaryBuild::TBuilder {
public:
    static TBuilder& Get() {
        static TBuilder* const builder = new TBuilder;
        return *builder;
    }

    std::mutex m;
    std::condition_variable wake, ended;
    std::vector<TSummaryBuild*> marked;  // waiting for StartQueued
    std::deque<TSummaryBuild*> queue;    // waiting for the thread

    void Start() {
        if (started_) return;
        try {
            std::thread([this] { Serve(); }).detach();
            started_ = true;
        } catch (const std::system_error&) {
            // No thread: the queued updates are done by their owners when they ask.
        }
    }

private:
    void Serve() {
        // Batch class: woken at the end of a picture, it does not take the core from the
        // thread that drew it there and then (which, with one core free, would hold up the
        // picture's last steps by a time slice); otherwise it gets its fair share.
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        std::unique_lock lock(m);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty(); });
            TSummaryBuild* s = queue.front();
            queue.pop_front();
            s->state_ = TState::Running;
            lock.unlock();
            const int result = s->run_(&s->stop_);
            lock.lock();
            s->result_ = result;
            s->state_ = TState::Ended;
            ended.notify_all();
        }
    }
    bool started_ = false;
};

void TMinMaxSummary::UseWideKernels(bool wide) {
    gWide.store(wide && PickWide(), std::memory_order_relaxed);
}

TStats TMinMaxSummary::Scan(const double* y, int n, bool withSum) {
    TStats st;
    MinMaxOf(y, n, st.Min, st.Max);
    if (withSum) {
        for (int k = 0; k < n; ++k) {
            if (!std::isnan(y[k])) {
                st.Sum += y[k];
                ++st.Count;
            }
        }
    }
    return st;
}

TMinMaxSummary::~TMinMaxSummary() {
    Finish(true);
}

void TMinMaxSummary::Queue(std::span<const double> ys, int from, bool withSums) {
    from = std::max(from, 0);
    build_.Queue(
        [this, ys, from, withSums](const std::atomic<bool>* stop) {
            return UpdateUnlessStopped(ys, from, withSums, stop);
        },
        from, ys.size());
}

TSummaryBuild::~TSummaryBuild() {
    Finish(true);
}

void TSummaryBuild::Queue(TRun run, int from, std::size_t count) {
    TBuilder& b = TBuilder::Get();
    const std::lock_guard lock(b.m);
    if (state_ != TState::Idle) return;  // the owner ends the last one first
    run_ = std::move(run);
    from_ = from;
    result_ = kCurrent;
    stop_.store(false, std::memory_order_relaxed);
    left_.store(static_cast<long long>(count) - std::min<long long>(from, count),
                std::memory_order_relaxed);
    state_ = TState::Marked;
    queued_ = true;
    b.marked.push_back(this);
}

void TSummaryBuild::StartQueued() {
    TBuilder& b = TBuilder::Get();
    {
        const std::lock_guard lock(b.m);
        if (b.marked.empty()) return;
        for (TSummaryBuild* s : b.marked) {
            s->state_ = TState::Queued;
            b.queue.push_back(s);
        }
        b.marked.clear();
        b.Start();
    }
    b.wake.notify_one();
}

bool TSummaryBuild::Updating() const {
    if (!queued_) return false;
    TBuilder& b = TBuilder::Get();
    const std::lock_guard lock(b.m);
    return state_ == TState::Marked || state_ == TState::Queued || state_ == TState::Running;
}

bool TSummaryBuild::Running() const {
    if (!queued_) return false;
    TBuilder& b = TBuilder::Get();
    const std::lock_guard lock(b.m);
    return state_ == TState::Running;
}

long long TSummaryBuild::PointsLeft() const {
    return std::max(0LL, left_.load(std::memory_order_relaxed));
}

int TSummaryBuild::Finish(bool stop) {
    if (!queued_) return kCurrent;
    queued_ = false;
    TBuilder& b = TBuilder::Get();
    std::unique_lock lock(b.m);
    if (state_ == TState::Marked || state_ == TState::Queued) {
        // Not started: dropped, or done here rather than after the others in the queue.
        std::erase(b.marked, this);
        std::erase(b.queue, this);
        state_ = TState::Idle;
        lock.unlock();
        return stop ? from_ : run_(nullptr);
    }
    if (stop) stop_.store(true, std::memory_order_relaxed);
    b.ended.wait(lock, [&] { return state_ == TState::Ended; });
    state_ = TState::Idle;
    return result_;
}

void TMinMaxSummary::Clear() {
    for (int l = 0; l < kLevels; ++l) {
        mm_[l] = TEntries<TMinMax>();
        sum_[l] = TEntries<double>();
        count_[l] = TEntries<int>();
    }
    sumsFrom_ = 0;
}

void TMinMaxSummary::Update(std::span<const double> ys, int from, bool withSums) {
    UpdateUnlessStopped(ys, from, withSums, nullptr);
}

int TMinMaxSummary::UpdateUnlessStopped(std::span<const double> ys, int from, bool withSums,
                                        const std::atomic<bool>* stop) {
    from = std::max(from, 0);
    sumsFrom_ = std::min(sumsFrom_, from);
    // Both from the same point on (a new list): one pass over the points instead of two.
    const bool together =
        withSums && sumsFrom_ == from &&
        std::min(mm_[0].size(), static_cast<std::size_t>(from) >> kBaseShift) ==
            std::min(sum_[0].size(), static_cast<std::size_t>(from) >> kBaseShift);
    const int extremes = UpdateExtremes(ys, from, together, stop);
    // Stopped: the sums stay out of date from sumsFrom_ on.
    if (extremes != kCurrent) return extremes;
    if (withSums && UpdateSums(ys, sumsFrom_, together, stop)) sumsFrom_ = kCurrent;
    return kCurrent;
}

int TMinMaxSummary::UpdateExtremes(std::span<const double> ys, int from, bool withSums,
                                   const std::atomic<bool>* stop) {
    std::size_t next[kLevels];  // the first block of each level to work out
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t n = ys.size() >> LevelShift(l);
        next[l] = std::min(mm_[l].size(), static_cast<std::size_t>(from) >> LevelShift(l));
        mm_[l].resize(n);
    }
    if (withSums) {
        sum_[0].resize(mm_[0].size());
        count_[0].resize(mm_[0].size());
    }
    // One top block (a piece) at a time: its smallest blocks from the points, then each level
    // above from the one below while those entries are still in the cache. Pieces share no
    // entry, so they may be worked out on several threads.
    const std::size_t n0 = mm_[0].size();
    constexpr int kTop = kShift * (kLevels - 1);
    constexpr std::size_t kPiece = std::size_t{1} << kTop;  // smallest blocks in a piece
    TFirstSkipped skipped;
    const auto piece = [&](std::size_t c) {
        if (skipped.Skip(stop, c)) return;
        const std::size_t b = std::max(next[0], c * kPiece);
        const std::size_t e = std::min(n0, (c + 1) * kPiece);
        if (b < e) {
            if (withSums)
                ExtremesSums(ys.data() + (b << kBaseShift), e - b, mm_[0].data() + b,
                             sum_[0].data() + b, count_[0].data() + b);
            else
                Extremes(ys.data() + (b << kBaseShift), e - b, mm_[0].data() + b);
        }
        for (int l = 1; l < kLevels; ++l) {
            const int up = kTop - kShift * l;  // a piece holds 2^up blocks of level l
            const TMinMax* below = mm_[l - 1].data();
            const std::size_t last = std::min(mm_[l].size(), (c + 1) << up);
            for (std::size_t k = std::max(next[l], c << up); k < last; ++k) {
                TMinMax m{kInf, -kInf};
                for (std::size_t i = k << kShift; i < (k + 1) << kShift; ++i) {
                    m.Min = below[i].Min < m.Min ? below[i].Min : m.Min;
                    m.Max = below[i].Max > m.Max ? below[i].Max : m.Max;
                }
                mm_[l][k] = m;
            }
        }
        if (stop) build_.Read(static_cast<long long>(kPiece) << kBaseShift);
    };
    // Every level's blocks lie in the pieces from the one holding the first changed block.
    std::size_t firstPiece = next[0] / kPiece;
    for (int l = 1; l < kLevels; ++l)
        firstPiece = std::min(firstPiece, next[l] >> (kTop - kShift * l));
    ForEachPiece(firstPiece, (n0 + kPiece - 1) / kPiece, kPiecesPerThread, piece, stop != nullptr);
    // The helpers' lock has made what they wrote visible here (ForEachPiece returns after
    // them), skipped included.
    const std::size_t stoppedAt = skipped.Piece();
    const std::size_t done =
        stoppedAt == TFirstSkipped::kNone ? n0 : std::min(n0, stoppedAt * kPiece);
    const auto read = static_cast<long long>(done - std::min(done, next[0])) << kBaseShift;
    pointsRead_ += withSums ? 2 * read : read;
    if (stoppedAt == TFirstSkipped::kNone) return kCurrent;
    return static_cast<int>(std::min<std::size_t>(ys.size(), (stoppedAt * kPiece) << kBaseShift));
}

bool TMinMaxSummary::UpdateSums(std::span<const double> ys, int from, bool level0Done,
                                const std::atomic<bool>* stop) {
    const auto stopped = [&] { return stop && stop->load(std::memory_order_relaxed); };
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t n = ys.size() >> LevelShift(l);
        const std::size_t b0 =
            std::min(sum_[l].size(), static_cast<std::size_t>(from) >> LevelShift(l));
        sum_[l].resize(n);
        count_[l].resize(n);
        if (l == 0) {
            if (level0Done) continue;  // made with the extremes
            constexpr std::size_t kPiece = std::size_t{1} << (kShift * (kLevels - 1));
            std::atomic<bool> left{false};
            ForEachPiece(
                b0 / kPiece, (n + kPiece - 1) / kPiece, kPiecesPerThread,
                [&](std::size_t c) {
                    if (stopped()) {
                        left.store(true, std::memory_order_relaxed);
                        return;
                    }
                    const std::size_t b = std::max(b0, c * kPiece);
                    const std::size_t e = std::min(n, (c + 1) * kPiece);
                    if (b < e)
                        BlockSums(ys.data() + (b << kBaseShift), e - b, sum_[0].data() + b,
                                  count_[0].data() + b);
                },
                stop != nullptr);
            if (left.load(std::memory_order_relaxed)) return false;
            pointsRead_ += static_cast<long long>(n - std::min(n, b0)) << kBaseShift;
            continue;
        }
        for (std::size_t b = b0; b < n; ++b) {
            double s = 0;
            int c = 0;
            for (std::size_t k = b << kShift; k < (b + 1) << kShift; ++k) {
                s += sum_[l - 1][k];
                c += count_[l - 1][k];
            }
            sum_[l][b] = s;
            count_[l][b] = c;
        }
    }
    return true;
}

void TMinMaxSummary::Prefetch(std::span<const double> ys, int index, bool withSum) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ys.size()) return;
    // A column edge at index reads, on each level, the entries that share a parent with the
    // entry of index. The points of its smallest block are read for sums only: for extremes
    // they are mostly found not to matter, and fetching them from a long list costs more
    // than the few that are read.
    const std::size_t i = static_cast<std::size_t>(index);
    if (withSum) {
        const std::size_t base = i & ~static_cast<std::size_t>(kBlock - 1);
        PrefetchBytes(ys.data() + base, ys.data() + ys.size(), kBlock * sizeof(double));
    }
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t b = ((i >> LevelShift(l)) >> kShift) << kShift;
        if (b >= mm_[l].size()) break;
        PrefetchBytes(mm_[l].data() + b, mm_[l].data() + mm_[l].size(),
                      (std::size_t{1} << kShift) * sizeof(TMinMax));
    }
}

// The largest blocks inside the range first, so the extremes are wide early; then the two
// ends a level down, unless the block holding an end lies within the extremes already.
void TMinMaxSummary::Widen(const double* y, int l, long long p, long long q, double& mn,
                           double& mx) const {
    if (p > q) return;
    if (l < 0) {
        double a, b;
        MinMaxOf(y + p, static_cast<int>(q - p + 1), a, b);
        mn = a < mn ? a : mn;
        mx = b > mx ? b : mx;
        return;
    }
    const int sh = LevelShift(l);
    const TMinMax* m = mm_[l].data();
    const auto size = static_cast<long long>(mm_[l].size());
    // A block whose extremes lie within mn..mx cannot widen them: its part is not read.
    const auto within = [&](long long c) { return c < size && m[c].Min >= mn && m[c].Max <= mx; };
    const long long a = ((p - 1) >> sh) + 1;  // the whole blocks a..b-1
    const long long b = std::min((q + 1) >> sh, size);
    if (a > b) {  // inside one block
        if (!within(p >> sh)) Widen(y, l - 1, p, q, mn, mx);
        return;
    }
    for (long long c = a; c < b; ++c) {
        mn = m[c].Min < mn ? m[c].Min : mn;
        mx = m[c].Max > mx ? m[c].Max : mx;
    }
    if (p < (a << sh) && !within(a - 1)) Widen(y, l - 1, p, (a << sh) - 1, mn, mx);
    const long long r = b << sh;
    if (r <= q && !(q >> sh == b && within(b))) Widen(y, l - 1, r, q, mn, mx);
}

TStats TMinMaxSummary::Query(std::span<const double> ys, int i, int j, bool withSum) const {
    TStats st = Empty();
    if (!withSum) {
        Widen(ys.data(), kLevels - 1, i, j, st.Min, st.Max);
        return st;
    }
    const double* y = ys.data();
    long long k = i;
    const auto size = [](int l) { return 1LL << LevelShift(l); };
    const auto fits = [&](int l) {
        return (k & (size(l) - 1)) == 0 && k + size(l) - 1 <= j &&
               static_cast<std::size_t>(k >> LevelShift(l)) < mm_[l].size();
    };
    const auto take = [&](int l) {
        const auto b = static_cast<std::size_t>(k >> LevelShift(l));
        if (mm_[l][b].Min < st.Min) st.Min = mm_[l][b].Min;
        if (mm_[l][b].Max > st.Max) st.Max = mm_[l][b].Max;
        if (withSum) {
            st.Sum += sum_[l][b];
            st.Count += count_[l][b];
        }
        k += size(l);
    };
    // Sums need every part: the points up to the first small block; then up the levels to
    // the largest block that fits, along it, and down again; then the points after the last
    // block.
    const long long headEnd = std::min<long long>(j, ((k + size(0) - 1) & ~(size(0) - 1)) - 1);
    if (k <= headEnd) {
        Merge(st, Scan(y + k, static_cast<int>(headEnd - k + 1), withSum));
        k = headEnd + 1;
    }
    for (int l = 0; l + 1 < kLevels; ++l) {
        while ((k & (size(l + 1) - 1)) != 0 && fits(l)) take(l);
    }
    for (int l = kLevels - 1; l >= 0; --l) {
        while (fits(l)) take(l);
    }
    if (k <= j) Merge(st, Scan(y + k, static_cast<int>(j - k + 1), withSum));
    return st;
}

}  // namespace vx

namespace vx {

namespace {

// The statistics of block b of level l (shift: its size) read from the points, combined as
// the summary combines its entries: the smallest blocks by the kernels that build it, each
// level above from the sixteen below in order.
TStats BlockFromPoints(const double* y, int shift, int baseShift, int stepShift, long long b) {
    struct TMinMax {
        double Min, Max;
    };
    if (shift == baseShift) {
        TMinMax m;
        double sum;
        int count;
        ExtremesSums(y + (b << baseShift), 1, &m, &sum, &count);
        return {m.Min, m.Max, sum, count};
    }
    TStats st = Empty();
    for (long long k = b << stepShift; k < (b + 1) << stepShift; ++k) {
        const TStats e = BlockFromPoints(y, shift - stepShift, baseShift, stepShift, k);
        st.Min = e.Min < st.Min ? e.Min : st.Min;
        st.Max = e.Max > st.Max ? e.Max : st.Max;
        st.Sum += e.Sum;
        st.Count += e.Count;
    }
    return st;
}

}  // namespace

TStats TMinMaxSummary::QueryPoints(std::span<const double> ys, int i, int j, bool withSum) {
    // The extremes do not depend on the order they are read in.
    if (!withSum) return Scan(ys.data() + i, j - i + 1, false);
    // The walk of Query, over blocks worked out from the points.
    TStats st = Empty();
    const double* y = ys.data();
    long long k = i;
    const auto size = [](int l) { return 1LL << LevelShift(l); };
    const auto fits = [&](int l) {
        return (k & (size(l) - 1)) == 0 && k + size(l) - 1 <= j &&
               (k >> LevelShift(l)) < static_cast<long long>(ys.size() >> LevelShift(l));
    };
    const auto take = [&](int l) {
        const TStats e = BlockFromPoints(y, LevelShift(l), kBaseShift, kShift, k >> LevelShift(l));
        if (e.Min < st.Min) st.Min = e.Min;
        if (e.Max > st.Max) st.Max = e.Max;
        st.Sum += e.Sum;
        st.Count += e.Count;
        k += size(l);
    };
    const long long headEnd = std::min<long long>(j, ((k + size(0) - 1) & ~(size(0) - 1)) - 1);
    if (k <= headEnd) {
        Merge(st, Scan(y + k, static_cast<int>(headEnd - k + 1), true));
        k = headEnd + 1;
    }
    for (int l = 0; l + 1 < kLevels; ++l) {
        while ((k & (size(l + 1) - 1)) != 0 && fits(l)) take(l);
    }
    for (int l = kLevels - 1; l >= 0; --l) {
        while (fits(l)) take(l);
    }
    if (k <= j) Merge(st, Scan(y + k, static_cast<int>(j - k + 1), true));
    return st;
}

}  // namespace vx
