// Block extremes of a long value list, so a pixel column over thousands of points reads a
// few dozen block entries and the points at its two ends instead of every point.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "core/general/HugePages.h"

namespace vx {

// A summary's update in the background: on the program's summary thread and the helper
// threads, so that a picture is not held up by a long list's summary. Queue marks it to be
// done; StartQueued (after the picture) sets the marked ones going. Until Finish returns, the
// summary is neither read nor changed and its list stays as it is.
class TSummaryBuild {
public:
    static constexpr int kCurrent = std::numeric_limits<int>::max();
    // The update: reads the list and returns the first point from which the summary is out
    // of date (kCurrent: none); stop, when given, ends it early.
    using TRun = std::function<int(const std::atomic<bool>* stop)>;

    TSummaryBuild() = default;
    ~TSummaryBuild();
    // Its place is known to the summary thread.
    TSummaryBuild(const TSummaryBuild&) = delete;
    TSummaryBuild& operator=(const TSummaryBuild&) = delete;

    // run brings the summary of a list of count points up to date from point from on.
    void Queue(TRun run, int from, std::size_t count);
    static void StartQueued();
    // An update was queued and Finish has not been called since.
    bool HasUpdate() const { return queued_; }
    // That update is queued or running (not yet ended).
    bool Updating() const;
    // That update is running.
    bool Running() const;
    // Points a running update has still to read (all of them while it waits to start).
    long long PointsLeft() const;
    // Told by the running update as it goes.
    void Read(long long points) { left_.fetch_sub(points, std::memory_order_relaxed); }
    // Ends the background update, if any, and returns the first point from which the
    // summary is out of date (kCurrent: none). stop: a running update stops after the
    // pieces it is at (a wait of a piece, not of the list), one not started is dropped;
    // otherwise the update is waited for to its end.
    int Finish(bool stop);

private:
    // The fields of the request are written by the owner's thread before it is queued and
    // read by the summary thread after; state_ and result_ are guarded by the builder's
    // mutex, which also publishes the summary's entries to the owner when Finish sees the
    // update ended.
    class TBuilder;
    enum class TState { Idle, Marked, Queued, Running, Ended };
    bool queued_ = false;  // the owner's: an update was queued and not yet finished
    TState state_ = TState::Idle;
    TRun run_;
    int from_ = 0;
    int result_ = kCurrent;
    std::atomic<bool> stop_{false};
    std::atomic<long long> left_{0};  // points still to read (relaxed: an estimate)
};

// Asks the processor for the bytes from `from` on, up to end.
inline void PrefetchBytes(const void* from, const void* end, std::size_t bytes) {
    const char* p = static_cast<const char*>(from);
    const char* e = std::min(static_cast<const char*>(end), p + bytes);
    for (; p < e; p += 64) __builtin_prefetch(p);
}

// The first piece a stopped update left out: its pieces are taken in any order by the
// helper threads, and every piece before that one is whole.
class TFirstSkipped {
public:
    static constexpr std::size_t kNone = std::size_t(-1);
    // Whether the update is to stop before piece c; if so c is noted as left out.
    bool Skip(const std::atomic<bool>* stop, std::size_t c) {
        if (stop == nullptr || !stop->load(std::memory_order_relaxed)) return false;
        std::size_t s = first_.load(std::memory_order_relaxed);
        while (c < s && !first_.compare_exchange_weak(s, c, std::memory_order_relaxed)) {
        }
        return true;
    }
    // kNone when none was left out; read after the pieces are done.
    std::size_t Piece() const { return first_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> first_{kNone};
};

// Minimum and maximum of the numbers of a value list in blocks of 32, 512 and 8192 points,
// and, when asked, their sum and count. Kept beside its list and brought up to date from
// the first changed point on (an append costs only the new points). About half a byte per
// point, a little less than one more half with the sums. A long update is worked out by a
// few threads at once, with the widest vectors the processor runs.
class TMinMaxSummary {
public:
    static constexpr int kLevels = 3;
    static constexpr int kBaseShift = 5;  // the smallest block: 32 points
    static constexpr int kShift = 4;      // each level 16 times the one below
    static constexpr int kBlock = 1 << kBaseShift;

    struct TStats {
        double Min = 0;
        double Max = 0;
        double Sum = 0;
        int Count = 0;  // numbers (NaN left out)
    };

    TMinMaxSummary() = default;
    ~TMinMaxSummary();
    // The summary's place is known to a running update.
    TMinMaxSummary(const TMinMaxSummary&) = delete;
    TMinMaxSummary& operator=(const TMinMaxSummary&) = delete;

    // ys changed from index from on (0: everything). The extremes are brought up to date,
    // and the sums too when withSums; otherwise the sums are only marked as out of date
    // from there, and a later Update with sums catches up.
    void Update(std::span<const double> ys, int from, bool withSums = true);
    void Clear();
    // Points covered by whole smallest blocks.
    int Covered() const { return static_cast<int>(mm_[0].size()) << kBaseShift; }
    // The sums describe the same values as the extremes.
    bool HasSums() const { return sumsFrom_ == kCurrent; }
    // Points read by the updates so far (the extremes and the sums count apart): the cost of
    // keeping the summary.
    long long PointsRead() const { return pointsRead_; }
    // The statistics of ys[i..j] (inclusive); ys must be the list last given to Update. With
    // withSum false, Sum and Count are left 0 and not read, and the parts at the ends of the
    // range are read only where their block could widen the extremes; with it, HasSums()
    // must hold.
    TStats Query(std::span<const double> ys, int i, int j, bool withSum) const;
    // Asks the processor for what a column edge at index will likely read.
    void Prefetch(std::span<const double> ys, int index, bool withSum) const;
    // The statistics of y[0..n) read point by point (Min > Max when there is no number).
    static TStats Scan(const double* y, int n, bool withSum);
    // The statistics of ys[i..j] as Query gives them from a summary of ys that is up to
    // date, read from the points themselves: the sums are added up in the same order, so a
    // picture drawn from either is the same to the pixel.
    static TStats QueryPoints(std::span<const double> ys, int i, int j, bool withSum);
    // Runs work(k) for every k in [0, parts), on the helper threads beside this one (alone
    // when they are busy with another job, or when there are fewer than 2 * perThread
    // parts); returns when all are done. background: a build's (see ForEachPiece).
    static void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& work,
                            std::size_t perThread = 1, bool background = false);

    // Update(ys, from, withSums) in the background (see TSummaryBuild): the sums are out
    // of date unless it ended whole.
    void Queue(std::span<const double> ys, int from, bool withSums);
    bool HasUpdate() const { return build_.HasUpdate(); }
    bool Updating() const { return build_.Updating(); }
    bool Running() const { return build_.Running(); }
    long long PointsLeft() const { return build_.PointsLeft(); }
    int Finish(bool stop) { return build_.Finish(stop); }
    static constexpr int kCurrent = TSummaryBuild::kCurrent;

    // For tests: the two-wide kernels instead of the widest the processor runs (the results
    // are the same to the bit).
    static void UseWideKernels(bool wide);

private:
    struct TMinMax {
        double Min, Max;
    };
    // Entries are written before they are read: a new summary's memory is written once, by
    // the pass that fills it (long arrays in huge pages).
    template <class T>
    using TEntries = std::vector<T, TUnsetAllocator<T>>;
    static constexpr int LevelShift(int l) { return kBaseShift + kShift * l; }
    // withSums: the sums and counts of the smallest blocks are made in the same pass. With
    // stop set, it ends early; returns the first point from which the extremes are out of
    // date (kCurrent: none).
    int UpdateExtremes(std::span<const double> ys, int from, bool withSums = false,
                       const std::atomic<bool>* stop = nullptr);
    // Update that may be stopped; returns as UpdateExtremes.
    int UpdateUnlessStopped(std::span<const double> ys, int from, bool withSums,
                            const std::atomic<bool>* stop);
    // level0Done: the smallest blocks' sums were made with the extremes; only the levels
    // above are worked out.
    // False when stopped before the end (the sums are then left out of date).
    bool UpdateSums(std::span<const double> ys, int from, bool level0Done = false,
                    const std::atomic<bool>* stop = nullptr);
    // Widens mn..mx by the numbers of y[p..q], from the entries of level l down (-1: the
    // points themselves).
    void Widen(const double* y, int l, long long p, long long q, double& mn, double& mx) const;

    // Kept apart so that drawing without sums reads 16 bytes per block.
    TEntries<TMinMax> mm_[kLevels];
    TEntries<double> sum_[kLevels];
    TEntries<int> count_[kLevels];
    int sumsFrom_ = 0;  // the sums are out of date from this point on
    long long pointsRead_ = 0;

    TSummaryBuild build_;
};

}  // namespace vx
