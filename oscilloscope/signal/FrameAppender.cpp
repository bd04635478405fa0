/*
 * Writes frames to their files on one worker thread fed by a locked queue. Append duplicates the
 * descriptor, encodes the header and queues a job; Run takes jobs from the front, writes each at
 * the end of its file and posts the outcome to the main thread. Appender and worker own the queue
 * state jointly, so the worker can finish after the appender is gone.
 */
#include "oscilloscope/signal/FrameAppender.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vx {

namespace {

std::mutex writeSeamMutex;
std::function<long(int, const void*, std::size_t)> writeSeam;

long WriteSome(int fd, const void* data, std::size_t size) {
    {
        // The lock is held through the replacement's call, so SetWriteForTests waits for it to end
        // and must not be called from inside it. The real write runs unlocked.
        std::lock_guard lock(writeSeamMutex);
        if (writeSeam) return writeSeam(fd, data, size);
    }
    return static_cast<long>(::write(fd, data, size));
}

// The whole block, or false.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    // A short write goes on from where it stopped. Zero bytes count as failure, which keeps the
    // loop from spinning.
    while (size > 0) {
        const long n = WriteSome(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

struct TFrameAppender::Shared {
    struct Job {
        int fd = -1;
        TAdcPrmBytes head{};
        std::shared_ptr<TFrameBuffer> buffer;
        std::size_t bytes = 0;
        TDone done;
    };
    // Not owned; it must outlive the worker, which still posts through it after the appender has
    // gone.
    MainThread* main = nullptr;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    int busy = 0;
    std::uint64_t queued = 0;  // bytes of the jobs queued or being written
    std::uint64_t limit = DefaultFrameQueueLimit();
    bool closing = false;
    std::thread thread;

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return closing || !jobs.empty(); });
                // Closing alone does not end the loop: the thread leaves only when the queue is
                // empty too.
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // The duplicated descriptor shares its file offset with the caller's, so the end is
            // sought anew for each frame.
            const bool ok = ::lseek(job.fd, 0, SEEK_END) >= 0 &&
                            WriteAll(job.fd, job.head.data(), job.head.size()) &&
                            WriteAll(job.fd, job.buffer->Data(), job.bytes);
            ::close(job.fd);
            // The job gives up its buffer before the byte count falls, so Full() does not report
            // room for memory the job still holds.
            job.buffer.reset();
            {
                std::lock_guard lock(mutex);
                --busy;
                queued -= job.head.size() + job.bytes;
            }
            if (job.done) main->Post([done = std::move(job.done), ok] { done(ok); });
        }
    }
};

TFrameAppender::TFrameAppender(MainThread& main, ThreadJoiner& joiner)
    : shared_(std::make_shared<Shared>()), main_(main), joiner_(joiner) {
    shared_->main = &main_;
}

TFrameAppender::~TFrameAppender() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
    }
    shared_->wake.notify_all();
    // The queued frames are still written; the thread ends after them.
    if (shared_->thread.joinable()) joiner_.Hand(std::move(shared_->thread));
}

bool TFrameAppender::Append(int fd, const TAdcPrm& header, std::shared_ptr<TFrameBuffer> buffer,
                            std::size_t bytes, TDone done) {
    if (fd < 0 || !buffer || buffer->Size() < bytes) return false;
    // The job owns this duplicate: Run closes it after the write, or the handler below does when
    // no thread can be started.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    Shared::Job job;
    job.fd = own;
    job.head = EncodeAdcPrm(header);
    job.buffer = std::move(buffer);
    job.bytes = bytes;
    job.done = std::move(done);
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->thread.joinable()) {
            try {
                // The thread starts with the first frame. Its copy of the shared pointer keeps the
                // queue alive until Run returns.
                shared_->thread = std::thread([s = shared_] { s->Run(); });
            } catch (...) {
                ::close(own);
                return false;
            }
        }
        // Counting and queueing share one lock, so the worker cannot subtract a frame before it
        // was added. A 1000-byte frame counts as 1263 with its header.
        shared_->queued += job.head.size() + job.bytes;
        shared_->jobs.push_back(std::move(job));
        ++shared_->busy;
    }
    shared_->wake.notify_all();
    return true;
}

int TFrameAppender::Pending() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->busy;
}

std::uint64_t TFrameAppender::QueuedBytes() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->queued;
}

bool TFrameAppender::Full() const {
    std::lock_guard lock(shared_->mutex);
    // Append does not test the limit, so the last frame taken may carry the count past it.
    return shared_->queued >= shared_->limit;
}

void TFrameAppender::SetQueueLimit(std::uint64_t bytes) {
    std::lock_guard lock(shared_->mutex);
    // With a limit of zero Full() would hold even for an empty queue, and a caller waiting on it
    // would never go on.
    shared_->limit = std::max<std::uint64_t>(bytes, 1);
}

std::uint64_t DefaultFrameQueueLimit() {
    constexpr std::uint64_t kMost = std::uint64_t{256} << 20;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMost;
    // 1 GiB of memory gives 128 MiB; 4 GiB would give 512 MiB and is clamped to 256.
    const std::uint64_t eighth =
        static_cast<std::uint64_t>(pages) / 8 * static_cast<std::uint64_t>(pageSize);
    return std::clamp<std::uint64_t>(eighth, 1, kMost);
}

void TFrameAppender::SetWriteForTests(std::function<long(int, const void*, std::size_t)> write) {
    std::lock_guard lock(writeSeamMutex);
    writeSeam = std::move(write);
}

}  // namespace vx
