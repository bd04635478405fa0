// A chunk's loading split in three: what the analysis thread prepares (the window fitted,
// the places of the chunk's samples in the buffers), the unpacking and filtering that need
// nothing else (`RunSecLoad`: it touches only the job and the chunk's places, so another
// thread may run it while the analysis reads the samples before them), and what the
// analysis thread takes over from it (the filters' histories, the write position).
// `TSecLoader` is that other thread: the jobs handed over in their order, a few of them
// queued so that it goes from one chunk to the next without waiting for the analysis,
// kept for the engine's life, as starting a thread per chunk would cost more than the
// chunk's unpacking.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/dsp/HpFilter.h"
#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

// The signal the detector reads at buffer index i of the raw or of the filtered buffers: the
// negative channel, or with two channels the difference of the negative and the positive one.
template <bool Two>
inline double SecSignalAt(const double* neg, const double* pos, std::int64_t i) {
    if constexpr (Two)
        return neg[i] - pos[i];
    else
        return neg[i];
}

// The filter's coefficients and one channel's state (the samples and outputs before the
// next one), held in locals so that no store between the steps makes them read again.
struct TFilterStep {
    double B0, B1, B2, A1, A2;
    explicit TFilterStep(const FilterDesign& d)
        : B0(d.B0), B1(d.B1), B2(d.B2), A1(d.A1), A2(d.A2) {}
};

struct TFilterState {
    double X2, X1, Y2, Y1;
    TFilterState(const std::array<double, 2>& in, const std::array<double, 2>& out)
        : X2(in[0]), X1(in[1]), Y2(out[0]), Y1(out[1]) {}
    void Save(std::array<double, 2>& in, std::array<double, 2>& out) const {
        in = {X2, X1};
        out = {Y2, Y1};
    }
    // The filter's step in its own order of operations (IirFilter's).
    double Step(const TFilterStep& d, double x) {
        return StepFromInputs(d, x, d.B0 * x + d.B1 * X1 + d.B2 * X2);
    }
    // The same step for a design whose B0 and B2 are 1 (every design of the table): a
    // product with 1 is the factor itself, so the result is Step's bit for bit with two
    // multiplications fewer.
    double StepUnitEnds(const TFilterStep& d, double x) {
        return StepFromInputs(d, x, x + d.B1 * X1 + X2);
    }
    // The step where its inputs' part (B0 x + B1 x[n-1] + B2 x[n-2]) is already t.
    double StepFromInputs(const TFilterStep& d, double x, double t) {
        X2 = X1;
        X1 = x;
        return Recursion(d, t, Y2, Y1);
    }
    // The outputs' part of a step on an output history held elsewhere (y2, y1: the outputs
    // before the last and the last, moved on by the step).
    static double Recursion(const TFilterStep& d, double t, double& y2, double& y1) {
        const double y = t - d.A2 * y2 - d.A1 * y1;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Three of the detector's five running window sums (the short ones before and after a
// sample and the filtered one around it) carried over the samples whose neighbours a chunk
// completes, with what the walk derives from them: the short step s and the spike feature f
// of each sample, by the same operations in the same order as the walk. A chunk loaded ahead
// carries them along with its filter where the sums before it are known: the filter's
// recursion leaves the processor room for them, and the walk on the other thread is
// shorter by them.
struct TSecSideSums {
    bool Want = false;      // asked for along with the chunk
    bool FromPrev = false;  // the sums before From are those the chunk before ends with
    bool Ok = false;        // F and S hold the samples First .. End - 1
    // Absolute indices: the sums are known just before sample From (From <= First); f and s
    // are kept for First .. End - 1, End - First being the chunk's samples, First its first
    // sample less W1.
    std::int64_t From = 0, First = 0, End = 0;
    // The three sums: before sample From when asked, before sample End once done.
    double ShortBefore = 0, ShortAfter = 0, Filt = 0;
    std::int64_t Base = 0;  // the absolute index of the buffers' element 0
    std::int64_t Lag = 0;   // W1: the chunk's sample n completes the sums of sample n - W1
    std::int64_t Short = 0, Half = 0;  // the short window, the filtered window's half
    double InvShort = 0, InvFilt = 0;  // 1 / the short window, 1 / the filtered window
    std::vector<double> F, S;
};

struct TSecLoad {
    std::int64_t First = 0, End = 0;  // absolute samples First .. End - 1
    std::int64_t Count = 0;           // the samples that End - First clamps to the record
    TSignalSource Source;
    TUnpackPrm Unpack;  // its buffers at the chunk's places
    const FilterDesign* Design = nullptr;
    double *RawNeg = nullptr, *FiltNeg = nullptr, *RawPos = nullptr, *FiltPos = nullptr;
    // The buffers' element 0 (the side sums read samples before the chunk).
    const double *RawNeg0 = nullptr, *RawPos0 = nullptr;
    double *FiltNeg0 = nullptr, *FiltPos0 = nullptr;
    // The filters' histories: before the chunk, and after it once it ran.
    std::array<double, 2> NegIn{}, NegOut{}, PosIn{}, PosOut{};
    bool Ok = false;
    bool Unpacked = false;  // unpacked before the hand-over (Ok tells how it went)
    // Filtered along; otherwise only unpacked, the walk filtering the samples as it
    // reaches them (the histories stay the engine's).
    bool Filter = true;
    TSecSideSums Side;
    // The chunk's synchronisation bytes as runs (with the sync channel).
    std::vector<TSyncRun> SyncRuns;
    // The chunk just before it, handed over before it and not yet done when this one was
    // planned: the histories (and the side sums, when Side.FromPrev) are taken from it
    // once it ran; null when they are given above.
    const TSecLoad* Prev = nullptr;
};

// The filter over count samples, continuing from the histories in and st (updated).
void SecFilter(const FilterDesign& design, const double* raw, double* out, std::int64_t count,
               std::array<double, 2>& in, std::array<double, 2>& st);

// Unpacks and filters the job's chunk into its places (and carries the side sums over it
// when asked); the unpacking alone, which may go first on another thread.
void RunSecLoad(TSecLoad& job);
void UnpackSecLoad(TSecLoad& job);

class TSecLoader {
public:
    // Jobs handed over and not waited for, at most.
    static constexpr int kQueue = 4;

    TSecLoader();
    ~TSecLoader();
    TSecLoader(const TSecLoader&) = delete;
    TSecLoader& operator=(const TSecLoader&) = delete;

    // Hands the job over behind the others (fewer than kQueue not waited for); the job
    // stays the caller's and is not touched by it until it is waited for.
    void Start(TSecLoad& job);
    // Returns when the job handed over first of those not waited for is done (at once
    // when there is none); whether it was still loading when asked.
    bool WaitOldest();
    // Returns when every job handed over is done.
    void WaitAll();
    // The caller's view: handed over, not waited for.
    int Pending() const {
        return static_cast<int>(posted_.load(std::memory_order_relaxed) - waited_);
    }
    // Of those, the jobs not yet done.
    int Unfinished() const {
        return static_cast<int>(posted_.load(std::memory_order_relaxed) - finished_.load());
    }

private:
    void Serve();
    void WaitUntil(std::uint64_t finished);

    // A hand-over costs a few microseconds when the other side is watching for it, and
    // far more when that side must be woken (on a virtual machine a tenth of a chunk's
    // work or more): each side watches for a while before it sleeps, and is woken only
    // when it sleeps.
    std::array<TSecLoad*, kQueue> queue_{};   // job n in place n % kQueue
    std::atomic<std::uint64_t> posted_{0};    // jobs handed over (publishes their places)
    std::atomic<std::uint64_t> finished_{0};  // jobs done (publishes their results)
    std::uint64_t waited_ = 0;                // the caller's alone: jobs waited for
    std::atomic<bool> loaderAsleep_{false}, callerAsleep_{false}, stop_{false};
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::thread thread_;
};

}  // namespace vx
