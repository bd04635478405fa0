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

#include "core/dsp/HpFilter.h"
#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

struct TSecLoad {
    std::int64_t First = 0, End = 0;  // absolute samples First .. End - 1
    std::int64_t Count = 0;           // the samples that End - First clamps to the record
    TSignalSource Source;
    TUnpackPrm Unpack;  // its buffers at the chunk's places
    const FilterDesign* Design = nullptr;
    double *RawNeg = nullptr, *FiltNeg = nullptr, *RawPos = nullptr, *FiltPos = nullptr;
    // The filters' histories: before the chunk, and after it once it ran.
    std::array<double, 2> NegIn{}, NegOut{}, PosIn{}, PosOut{};
    bool Ok = false;
};

// Unpacks and filters the job's chunk into its places.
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
