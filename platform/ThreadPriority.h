// Raising the calling thread above the ordinary time-sharing threads, for the threads
// that must keep pace with a network stream.
#pragma once

namespace vx {

// The lowest real-time priority (first in, first out) for the calling thread. False when
// the process lacks the right, or under ThreadSanitizer: its runtime's own locks spin with
// sched_yield, which never gives way to an ordinary thread, so a real-time thread spinning
// there holds the lock's owner off its core for hundreds of milliseconds.
bool TakeRealtimePriority();

}  // namespace vx
