// The analyses' face (face/OscFace.h) over the oscilloscope window: thin forwarding to the
// window's members. The window makes one and hands it to its unit while it exists.
#pragma once

#include <memory>

#include "oscilloscope/face/OscFace.h"

namespace vx {

class TfmOsc;

std::unique_ptr<TOscFace> MakeOscWindowFace(TfmOsc& window);

}  // namespace vx
