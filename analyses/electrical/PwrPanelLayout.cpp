/*
 * Turns the height fractions stored in the panel records into pixel heights and back. Layout
 * computes heights_ from the records, Tops derives positions from them, and DragSplitter changes
 * heights first and then recalculates the fractions so that the next Layout reproduces them. The
 * records and the maximized index belong to the caller and are changed in place, by Layout too.
 * Closing and dragging first end a maximizing, so that they act on the restored panel states.
 * After ToggleClosed, ToggleMaximized or Align, heights_ stays stale until Layout runs.
 */
#include "analyses/electrical/PwrPanelLayout.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives
// 4.
int RoundHalfEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

// Returns the pixels left for the open panels and, through closedFraction, the share the closed
// ones still hold in their records.
int TPwrPanelLayout::Available(const TPwrLayoutMetrics& m, double& closedFraction) const {
    int available = m.AreaHeight - 3 * m.SplitterHeight;
    closedFraction = 0;
    for (const TPwrPanelRecord& p : panels_) {
        if (!p.Closed) continue;
        available -= m.ClosedHeight();
        closedFraction += p.Height;
    }
    return available;
}

std::array<int, kPwrPanels> TPwrPanelLayout::Layout(const TPwrLayoutMetrics& m) {
    double F = 0;
    const int available = Available(m, F);
    // Scales the open panels up to fill the space of the closed ones. For an area of 400 with
    // default metrics and one of four 0.25 panels closed, 400 - 9 - 19 leaves 372, whole is 372 /
    // 0.75 = 496 and each open panel gets 124. The test on F prevents a division by zero.
    const int whole = F < 1 ? RoundHalfEven(available / (1 - F)) : available;
    for (int i = 0; i < kPwrPanels; ++i) {
        TPwrPanelRecord& p = panels_[static_cast<std::size_t>(i)];
        int& h = heights_[static_cast<std::size_t>(i)];
        if (p.Closed) {
            h = m.ClosedHeight();
        } else if (p.Maximized) {
            h = available;
        } else {
            h = RoundHalfEven(whole * p.Height);
        }
        // whole is not recalculated after such a closing; the step below hands the difference to
        // the lowest open panel.
        if (!p.Closed && h <= m.CaptionHeight) {
            p.Closed = true;
            h = m.ClosedHeight();
        }
    }
    int used = 3 * m.SplitterHeight;
    for (int h : heights_) used += h;
    if (used != m.AreaHeight) {
        for (int i = kPwrPanels - 1; i >= 0; --i) {
            if (panels_[static_cast<std::size_t>(i)].Closed) continue;
            int& h = heights_[static_cast<std::size_t>(i)];
            // The difference may be negative after rounding up. The lower bound can leave the
            // total above the area, which the glow panel check then looks for.
            h = std::max(h + m.AreaHeight - used, m.ClosedHeight());
            break;
        }
    }
    const std::array<int, kPwrPanels> tops = Tops(m);
    TPwrPanelRecord& glow = panels_[kPwrPanels - 1];
    if (!glow.Closed && tops[kPwrPanels - 1] + heights_[kPwrPanels - 1] > m.AreaHeight &&
        OpenCount() > 1) {
        glow.Closed = true;
        heights_[kPwrPanels - 1] = m.ClosedHeight();
    }
    return heights_;
}

// Relies on the heights of the last Layout; before the first one they are all zero.
std::array<int, kPwrPanels> TPwrPanelLayout::Tops(const TPwrLayoutMetrics& m) const {
    std::array<int, kPwrPanels> tops{};
    int y = 0;
    for (int i = 0; i < kPwrPanels; ++i) {
        tops[static_cast<std::size_t>(i)] = y;
        y += heights_[static_cast<std::size_t>(i)] + m.SplitterHeight;
    }
    return tops;
}

int TPwrPanelLayout::OpenCount() const {
    return static_cast<int>(std::count_if(panels_.begin(), panels_.end(),
                                          [](const TPwrPanelRecord& p) { return !p.Closed; }));
}

int TPwrPanelLayout::LeastHeight(const TPwrLayoutMetrics& m,
                                 const std::array<int, kPwrPanels>& openLeast) const {
    // Layout gives an open panel its fraction of the whole (the area less the closed
    // panels, over the open panels' share) and a maximized one all of it: the whole must
    // be large enough for the panel that needs the most for its fraction.
    int closed = 0, openSum = 0;
    double F = 0, whole = 0;
    for (int i = 0; i < kPwrPanels; ++i) {
        const TPwrPanelRecord& p = panels_[static_cast<std::size_t>(i)];
        const int least = openLeast[static_cast<std::size_t>(i)];
        if (p.Closed) {
            closed += m.ClosedHeight();
            F += p.Height;
            continue;
        }
        openSum += least;
        // Inverts the fraction: a panel needing 100 pixels at 0.25 asks for a whole of 400. The
        // 1e-6 avoids dividing by a zero fraction.
        whole = std::max(whole, p.Maximized ? least : least / std::max(p.Height, 1e-6));
    }
    // Converts the whole back to the open panels' pixels, the reverse of the division in Layout. A
    // maximized panel takes the available height directly, so nothing is scaled.
    const double share = maximized_ >= 0 || F >= 1 ? 1.0 : 1 - F;
    // A panel the user made very small does not stretch the area without end.
    const int available = std::min(static_cast<int>(std::ceil(whole * share)), 2 * openSum);
    return 3 * m.SplitterHeight + closed + available;
}

// Does nothing unless a panel is maximized. Closed has to be taken from MaxClosed before that is
// reset.
void TPwrPanelLayout::EndMaximizing() {
    if (maximized_ < 0) return;
    for (TPwrPanelRecord& p : panels_) {
        p.Closed = p.MaxClosed;
        p.Maximized = false;
        p.MaxClosed = false;
    }
    maximized_ = -1;
}

bool TPwrPanelLayout::ToggleClosed(int panel) {
    if (panel < 0 || panel >= kPwrPanels) return false;
    // Must come before the count: while maximized only one panel is open, and it would be refused
    // as the last one.
    EndMaximizing();
    TPwrPanelRecord& p = panels_[static_cast<std::size_t>(panel)];
    if (!p.Closed && OpenCount() <= 1) return false;  // the last open panel stays
    p.Closed = !p.Closed;
    return true;
}

void TPwrPanelLayout::ToggleMaximized(int panel) {
    if (panel < 0 || panel >= kPwrPanels) return;
    // While a panel is maximized, a request for any panel only restores the former state;
    // maximizing another one takes a second call.
    if (maximized_ >= 0) {
        EndMaximizing();
        return;
    }
    maximized_ = panel;
    for (int i = 0; i < kPwrPanels; ++i) {
        TPwrPanelRecord& p = panels_[static_cast<std::size_t>(i)];
        p.Maximized = i == panel;
        if (i == panel) {
            // A closed panel can be maximized as well; it is opened for that time and closed again
            // afterwards.
            p.MaxClosed = p.Closed;
            p.Closed = false;
        } else {
            p.MaxClosed = p.Closed;
            p.Closed = true;
        }
    }
}

bool TPwrPanelLayout::DragSplitter(int k, int delta, const TPwrLayoutMetrics& m) {
    if (k < 0 || k >= kPwrPanels - 1) return false;
    TPwrPanelRecord& upper = panels_[static_cast<std::size_t>(k)];
    TPwrPanelRecord& lower = panels_[static_cast<std::size_t>(k + 1)];
    if (upper.Closed && lower.Closed) return false;
    EndMaximizing();
    // Refreshes heights_ after the maximizing has ended, since the drag starts from the restored
    // heights.
    Layout(m);
    int& hu = heights_[static_cast<std::size_t>(k)];
    int& hl = heights_[static_cast<std::size_t>(k + 1)];
    // The two neighbours share this sum throughout, so the other panels do not move during the
    // drag.
    const int border = hu + hl;
    upper.Closed = false;
    lower.Closed = false;
    hu = std::clamp(hu + delta, 0, border);
    hl = border - hu;
    // With both at 98 and delta -85 the upper one would get 13, less than the closed height 19, so
    // it is closed at 19 and the lower one takes 177.
    if (hu < m.ClosedHeight()) {
        upper.Closed = true;
        hu = m.ClosedHeight();
        hl = border - hu;
    } else if (hl < m.ClosedHeight()) {
        lower.Closed = true;
        hl = m.ClosedHeight();
        hu = border - hl;
    }
    double F = 0;
    const int available = Available(m, F);
    // Same formula as in Layout, so that height / whole is the exact inverse of its scaling.
    // Closed panels keep their old fraction for when they are reopened.
    const int whole = F < 1 ? RoundHalfEven(available / (1 - F)) : available;
    if (whole > 0) {
        for (int i = 0; i < kPwrPanels; ++i) {
            TPwrPanelRecord& p = panels_[static_cast<std::size_t>(i)];
            if (!p.Closed)
                p.Height = static_cast<double>(heights_[static_cast<std::size_t>(i)]) / whole;
        }
    }
    Layout(m);
    return true;
}

// Sets closed panels too, so the fractions add up to 1 whichever panels are open.
void TPwrPanelLayout::Align() {
    for (TPwrPanelRecord& p : panels_) p.Height = 0.25;
}

int PwrResultHeightLimit(int windowHeight, int toolbarHeight, int controlHeight, int captionHeight,
                         int leastHeight) {
    // With a window of 900, toolbar 40, captions of 18 and a control bar of 30 the limit is 900 -
    // 40 - 144 - 30 - 1 = 685.
    return std::max(leastHeight,
                    windowHeight - toolbarHeight - 8 * captionHeight - controlHeight - 1);
}

}  // namespace vx
