// The four chart panels of the electrical window stacked in the series area with a
// splitter under each of the first three: heights from the panels' fractions, closing,
// maximizing, splitter drags and aligning, as plain arithmetic over the panel records.
#pragma once

#include <array>

#include "analyses/electrical/PwrSettings.h"

namespace vx {

struct TPwrLayoutMetrics {
    int AreaHeight = 0;      // the series area
    int SplitterHeight = 3;  // each of the three splitters
    int CaptionHeight = 18;  // a panel's caption bar
    int ClosedHeight() const { return CaptionHeight + 1; }
};

class TPwrPanelLayout {
public:
    TPwrPanelLayout(std::array<TPwrPanelRecord, kPwrPanels>& panels, int& maximized)
        : panels_(panels), maximized_(maximized) {}

    // Heights of the four panels; panels not taller than their caption become closed,
    // the lowest open panel takes what is left over, and the glow panel is closed when it
    // would end below the area.
    std::array<int, kPwrPanels> Layout(const TPwrLayoutMetrics& m);
    const std::array<int, kPwrPanels>& Heights() const { return heights_; }
    // The top of each panel (a splitter under each of the first three).
    std::array<int, kPwrPanels> Tops(const TPwrLayoutMetrics& m) const;

    int OpenCount() const;
    // The least area height at which each open panel keeps openLeast[i] pixels (caption,
    // a readable chart and its bar) and each closed one its caption.
    int LeastHeight(const TPwrLayoutMetrics& m, const std::array<int, kPwrPanels>& openLeast) const;
    // The close button: ends a maximizing, then toggles Closed unless the panel is the last
    // open one. False when nothing changed.
    bool ToggleClosed(int panel);
    // The maximize button and a double click on the caption.
    void ToggleMaximized(int panel);
    // Dragging splitter k (under panel k) by delta pixels, then releasing it: ends a
    // maximizing, reopens both neighbours, moves the border (a neighbour that would get
    // smaller than its caption is closed instead) and takes the open panels' fractions from
    // their heights. False (nothing changed) when both neighbours are closed.
    bool DragSplitter(int k, int delta, const TPwrLayoutMetrics& m);
    // Every fraction 0.25.
    void Align();

private:
    int Available(const TPwrLayoutMetrics& m, double& closedFraction) const;
    void EndMaximizing();

    std::array<TPwrPanelRecord, kPwrPanels>& panels_;
    int& maximized_;
    std::array<int, kPwrPanels> heights_{};
};

// The tallest the result group may grow while it is shown: the window less its toolbar,
// the size panel's largest margin (eight chart captions, which the charts keep above it),
// the control bar under the group and one pixel; never below the group's least height.
int PwrResultHeightLimit(int windowHeight, int toolbarHeight, int controlHeight, int captionHeight,
                         int leastHeight);

// Runs a layout that may be asked for again while it runs (a resize from inside it): the
// second request only starts the timer, whose tick runs the layout when none is running.
class TReentryGuard {
public:
    // True when the caller should lay out now; false when it must start the timer.
    bool Enter() {
        if (running_) return false;
        running_ = true;
        return true;
    }
    void Leave() { running_ = false; }
    bool Running() const { return running_; }

private:
    bool running_ = false;
};

}  // namespace vx
