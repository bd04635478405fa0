#include "analyses/secondary/engine/SecLoader.h"

#include <algorithm>

#include "core/samples/Unpack.h"

namespace vx {

namespace {

// A filter call takes an int count.
constexpr std::int64_t kFilterSlice = std::int64_t{1} << 30;

void Filter(const FilterDesign& design, const double* raw, double* out, std::int64_t count,
            std::array<double, 2>& in, std::array<double, 2>& st) {
    for (std::int64_t done = 0; done < count; done += kFilterSlice) {
        const std::int64_t n = std::min(kFilterSlice, count - done);
        IirFilter(design, raw + done, out + done, static_cast<int>(n), in.data(), st.data());
    }
}

}  // namespace

void RunSecLoad(TSecLoad& job) {
    TUnpackResult res;
    job.Ok = Unpack(job.Source, job.Unpack, res) && res.Count == job.Count;
    if (!job.Ok) return;
    Filter(*job.Design, job.RawNeg, job.FiltNeg, job.Count, job.NegIn, job.NegOut);
    if (job.RawPos != nullptr)
        Filter(*job.Design, job.RawPos, job.FiltPos, job.Count, job.PosIn, job.PosOut);
}

TSecLoader::TSecLoader() : thread_([this] { Serve(); }) {}

TSecLoader::~TSecLoader() {
    {
        const std::lock_guard lock(m_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TSecLoader::Start(TSecLoad& job) {
    job_ = &job;
    {
        const std::lock_guard lock(m_);
        todo_ = &job;
    }
    wake_.notify_one();
}

void TSecLoader::Wait() {
    if (job_ == nullptr) return;
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return todo_ == nullptr; });
    job_ = nullptr;
}

void TSecLoader::Serve() {
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || todo_ != nullptr; });
        if (todo_ == nullptr) return;  // stopping with nothing to do
        TSecLoad* job = todo_;
        lock.unlock();
        try {
            RunSecLoad(*job);
        } catch (...) {
            job->Ok = false;  // the analysis ends with the access line, as for a failed read
        }
        lock.lock();
        todo_ = nullptr;
        done_.notify_one();
    }
}

}  // namespace vx
