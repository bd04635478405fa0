/*
 * Moves the calling thread to SCHED_FIFO at priority 1, unless a constant set at compile time says
 * the build runs under ThreadSanitizer.
 */
#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace vx {

namespace {

#if defined(__SANITIZE_THREAD__)
// GCC announces the sanitizer by this macro, Clang through __has_feature.
constexpr bool kSpinningRuntime = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSpinningRuntime = true;
#else
constexpr bool kSpinningRuntime = false;
#endif
#else
constexpr bool kSpinningRuntime = false;
#endif

}  // namespace

bool TakeRealtimePriority() {
    if (kSpinningRuntime) return false;
    sched_param sp{};
    sp.sched_priority = 1;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
}

}  // namespace vx
