// The sequential mode: one probe moved by hand from lead to lead in firing order during a
// live diagnosis. A long absence of sparks means the probe is being moved, so the expected
// cylinder advances; a presence on the new lead ends the move. The timers count analysed
// samples, so they follow the signal's time, not the wall clock. The guiding panel (firing
// order, a marker under the current cylinder, the absence or presence timer) is a plain
// model the window draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/secondary/engine/SecCalcPrm.h"
#include "analyses/secondary/engine/SecSteps.h"

namespace vx {

// The last stage of each analysis step in the sequential mode: the probe's move and the
// panel's visibility (shown only while a registration runs) with what the window does
// about them (ShowSequential, ProbeAdvanced, UpdateSequential while the panel shows).
void TrackSequentialProbe(TSecCalcPrm& prm, bool registrationRunning, bool& panelVisible,
                          std::vector<TSecStep>& steps);

using TTextWidth = std::function<int(std::string_view)>;

struct TContiguousPanel {
    bool Visible = false;
    // The firing order, its numbers two spaces apart, centred in the label.
    std::string OrderText;
    int OrderLeft = 0;
    // Per firing-order position the marker's x in the label.
    std::array<int, 12> MarkerX{};
    // The marker: the current cylinder's number at its position.
    std::string MarkerText;
    int MarkerLeft = 0;
    std::string TimeCaption;  // "Время присутствия сигнала  " or "Время отсутствия сигнала  "
    std::string TimerText;    // "%d сек  из  %d сек"
    bool Green = false;       // the presence timer; red the absence one
};

// The firing-order label and the marker positions (at every preparation).
void LayoutContiguousOrder(TContiguousPanel& panel, const TSecSettings& s, int labelWidth,
                           int markerWidth, const TTextWidth& width);
// The marker and the timer for the analysis' state.
void UpdateContiguousPanel(TContiguousPanel& panel, const TSecCalcPrm& prm,
                           const TSecOptions& options);

}  // namespace vx
