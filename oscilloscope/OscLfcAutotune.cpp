#include "oscilloscope/OscWindow.h"

namespace vx {

void TfmOsc::AutoTuneLfc() {}

}  // namespace vx
