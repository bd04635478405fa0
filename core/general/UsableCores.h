// The processors this process may run on: its affinity as `taskset` narrows it, or the
// machine's count where the system does not tell; at least 1.
#pragma once

namespace vx {

unsigned UsableCores();

}  // namespace vx
