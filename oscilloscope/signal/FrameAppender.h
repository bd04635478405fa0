// Appends complete frames to the frames file on a thread of its own, so the GUI thread
// never waits for the disk: each frame is its 263-byte header and its packets, written
// in the order handed in, and the outcome comes back in the main thread.
//
// The frames waiting for the disk hold their buffers, so their bytes are counted against
// a limit: a frame already taken is always queued, and the caller asks Full() before it
// lets the next frame be taken. A slow disk then slows the frames instead of growing the
// memory without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/acquisition/AdcRing.h"
#include "core/general/MainThread.h"
#include "core/general/ThreadJoiner.h"
#include "core/samples/AdcPrm.h"

namespace vx {

// 256 MiB, or an eighth of the physical memory when that is less.
std::uint64_t DefaultFrameQueueLimit();

class TFrameAppender {
public:
    // done(ok) runs in the main thread after each frame, in order.
    using TDone = std::function<void(bool ok)>;

    // The writing thread goes to joiner when the appender goes.
    TFrameAppender(MainThread& main, ThreadJoiner& joiner);
    ~TFrameAppender();
    TFrameAppender(const TFrameAppender&) = delete;
    TFrameAppender& operator=(const TFrameAppender&) = delete;

    // Appends header and bytes of buffer at the end of file fd (duplicated here, so the
    // caller may close its own meanwhile). False when it cannot be queued.
    bool Append(int fd, const TAdcPrm& header, std::shared_ptr<TFrameBuffer> buffer,
                std::size_t bytes, TDone done);
    // Frames queued or being written.
    int Pending() const;
    // Bytes of the frames queued or being written, headers included.
    std::uint64_t QueuedBytes() const;
    // The queued bytes have reached the limit: take no new frame until a write ends.
    bool Full() const;
    // At least one byte; the default is DefaultFrameQueueLimit().
    void SetQueueLimit(std::uint64_t bytes);

    // Test seam: the write of the next frames (fd, data, size) -> bytes written.
    static void SetWriteForTests(std::function<long(int, const void*, std::size_t)> write);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    MainThread& main_;
    ThreadJoiner& joiner_;
};

}  // namespace vx
