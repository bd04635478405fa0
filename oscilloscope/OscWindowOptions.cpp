/*
 * Connects the set-up commands of the scroll bar, the axis tools and their boxes to one opener,
 * which builds the chart context and passes it to the environment's dialog hook.
 */
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/OscWindowReach.h"

namespace vx {

void TfmOsc::OpenOptions(int pageIndex, TAxisControlToolEx* axis, TCustomAxisPrmBox* box) {
    if (!env_.OpenOptions) return;
    const TOptionsContext context = OscOptionsContext(*this, axis, box);
    // The dialog reports its own errors; one that escapes must not take the window down.
    try {
        env_.OpenOptions(pageIndex, context);
    } catch (...) {
    }
}

void TfmOsc::WireOptionOpeners() {
    cscbMain->PopupCommands().OnSetup = [this](TChartScrollControlBar*) {
        OpenOptions(1, nullptr, nullptr);
    };
    // The casts give the three box kinds one element type for the list. A box that is null at this
    // point gets no opener, so the boxes have to be made before the wiring.
    for (TAxisControlToolEx* t : actxCh) {
        t->OnSetup = [this](TAxisControlToolEx* sender) { OpenOptions(1, sender, nullptr); };
        for (TCustomAxisPrmBox* b : {static_cast<TCustomAxisPrmBox*>(t->CaptionBox()),
                                     static_cast<TCustomAxisPrmBox*>(t->SignalBox()),
                                     static_cast<TCustomAxisPrmBox*>(t->MarkerBox())})
            if (b != nullptr)
                b->OnBoxSetup = [this, t, b](TCustomBoxToolEx*) { OpenOptions(1, t, b); };
    }
}

}  // namespace vx
