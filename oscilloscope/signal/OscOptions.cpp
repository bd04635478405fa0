/*
 * Limits a copy of the stored delay: 20 gives 50, 5000 gives 1000.
 */
#include "oscilloscope/signal/OscOptions.h"

namespace vx {

int RulerTimerInterval(const TOscOptions& options) {
    int ms = options.RulerDelay;
    if (ms < 50) ms = 50;
    if (ms > 1000) ms = 1000;
    return ms;
}

}  // namespace vx
