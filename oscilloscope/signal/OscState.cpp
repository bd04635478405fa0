/*
 * Turns the held frame back into a signal source, steps the deferred view length through its
 * counter and keeps the table of frame ends. The table holds running totals, so frames must be
 * added in file order.
 */
#include "oscilloscope/signal/OscState.h"

#include <utility>

namespace vx {

TSignalSource TOscState::FrameSource() const {
    if (FileOrigin != kOriginOlder) {
        TSignalSource s = OwnSource(AdcPrmFrame.Header, AdcPrmFrame.Place);
        s.SignalOrigin = FileOrigin;
        return s;
    }
    TSignalSource s = AdcPrmFrame.Header.Recorder != 0
                          ? OldRecorderSource(OldRecorderHeader, AdcPrmFrame.Place)
                          : OldFrameSource(OldFrameHeader, AdcPrmFrame.Place);
    // The header as browsing or the reader left it (counts of the frame shown).
    s.Header = AdcPrmFrame.Header;
    return s;
}

void DeferredViewArmed(TOscState& st) {
    // Arming moves only a remembered length on; with the counter at 0 or 1 it changes nothing.
    if (st.DeferredViewCount == 2) st.DeferredViewCount = 1;
}

double TakeDeferredView(TOscState& st) {
    if (st.DeferredViewCount != 1) return std::numeric_limits<double>::quiet_NaN();
    st.DeferredViewCount = 0;
    return std::exchange(st.DeferredViewLen, std::numeric_limits<double>::quiet_NaN());
}

// With ends {1000, 2500}, frame 2 starts at 1000 and frame 3, or a later number, at 2500.
std::uint64_t FrameStart(const std::vector<std::uint64_t>& frameEnds, int n) {
    if (n <= 1 || frameEnds.empty()) return 0;
    const auto i = static_cast<std::size_t>(n - 2);
    return i < frameEnds.size() ? frameEnds[i] : frameEnds.back();
}

void AddFrameEnd(std::vector<std::uint64_t>& frameEnds, std::uint64_t packetBytes) {
    const std::uint64_t start = frameEnds.empty() ? 0 : frameEnds.back();
    frameEnds.push_back(start + kAdcPrmSize + packetBytes);
}

}  // namespace vx
