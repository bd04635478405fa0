// The analyses' snapshot of the oscilloscope, filled through its face only: whoever holds
// a face copies what an engine reads at one moment into the engine's own record.
#pragma once

#include "analyses/common/OscSnapshot.h"
#include "oscilloscope/face/OscFace.h"

namespace vx {

// Every field of s from the face; nothing of s survives from before.
void FillOscSnapshot(const TOscFace& face, TOscSnapshot& s);
TOscSnapshot OscSnapshotOf(const TOscFace& face);
// A channel's unit text and its sensor's top (TOscSensorLines); empty and NaN without a
// face or for a channel that is none.
void ChannelSensorOf(const TOscFace* face, int channel, std::string& unit, double& top);

}  // namespace vx
