// A chunk's loading split in three: what the analysis thread prepares (the window fitted,
// the places of the chunk's samples in the buffers), the unpacking and filtering that need
// nothing else (`RunSecLoad`: it touches only the job and the chunk's places, so another
// thread may run it while the analysis reads the samples before them), and what the
// analysis thread takes over from it (the filters' histories, the write position).
// `TSecLoader` is that other thread: one job at a time, kept for the engine's life, as
// starting a thread per chunk would cost more than the chunk's unpacking.
#pragma once

#include <array>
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

// Three of the detector's five running window sums (the short ones before and after a
// sample and the filtered one around it) carried over the samples whose neighbours a chunk
// completes, with what the walk derives from them: the short step s and the spike feature f
// of each sample, by the same operations in the same order as the walk. A chunk loaded ahead
// carries them along with its filter where the sums before it are known: the filter's
// recursion leaves the processor room for them, and the walk on the other thread is
// shorter by them.
struct TSecSideSums {
    bool Want = false;  // asked for along with the chunk
    bool Ok = false;    // F and S hold the samples First .. End - 1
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
    TSecSideSums Side;
};

// Unpacks and filters the job's chunk into its places (and carries the side sums over it
// when asked).
void RunSecLoad(TSecLoad& job);

class TSecLoader {
public:
    TSecLoader();
    ~TSecLoader();
    TSecLoader(const TSecLoader&) = delete;
    TSecLoader& operator=(const TSecLoader&) = delete;

    // Hands the job over (the last one must have been waited for); the job stays the
    // caller's and is not touched by it until Wait returns.
    void Start(TSecLoad& job);
    // Returns when the job handed over last is done (at once when there is none).
    void Wait();
    bool Busy() const { return job_ != nullptr; }  // the caller's view: started, not waited for

private:
    void Serve();

    std::mutex m_;
    std::condition_variable wake_, done_;
    TSecLoad* job_ = nullptr;   // the caller's alone: handed over, not waited for
    TSecLoad* todo_ = nullptr;  // under m_: handed over, not finished
    bool stop_ = false;         // under m_
    std::thread thread_;
};

}  // namespace vx
