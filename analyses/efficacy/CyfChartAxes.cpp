// The efficacy views' axes: their sides and places by the chosen layout, and the ranges
// the results ask for.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisControlToolEx.h"

namespace vx {

// The first shown channel is the lowest such entry, since the loop stops at its first hit; -1 goes
// to the layout when no channel is shown.
std::array<TCyfAxisPlace, kCyfEntries> TCyfViews::AxisPlaces() const {
    int firstChannel = -1;
    for (int e = kCyfChannelEntry; e < kCyfEntries && firstChannel < 0; ++e)
        if (s_.PanelShown[static_cast<std::size_t>(e)]) firstChannel = e;
    std::array<bool, 8> channelLeft{};
    return CyfAxisLayout(s_.AxisAlign, axes[kCyfRpmEntry]->Visible(), axes[kCyfSaEntry]->Visible(),
                         firstChannel, channelLeft);
}

// Changes the sides alone: positions and grids stay as SelectAxisAlign set them, and no repaint is
// asked for here.
void TCyfViews::ApplyAxisSides() {
    const auto places = AxisPlaces();
    for (int e = 0; e < kCyfEntries; ++e)
        axes[static_cast<std::size_t>(e)]->SetAxisLayout(
            places[static_cast<std::size_t>(e)].Left ? alLeft : alRight);
}

void TCyfViews::SelectAxisAlign(int layout) {
    // An out-of-range layout is pulled to the nearest valid one, so 5 is stored as 2 and -1 as 0.
    // This must come before AxisPlaces, which reads the stored value and would otherwise return
    // the previous layout.
    s_.AxisAlign = std::clamp(layout, 0, 2);
    const auto places = AxisPlaces();
    for (int e = 0; e < kCyfEntries; ++e) {
        const auto i = static_cast<std::size_t>(e);
        TAxisControlToolEx* t = axes[i];
        // Channel entries come after the rpm entry, so their axes are left out of this call.
        if (e <= kCyfRpmEntry) t->SetSDS(0.5, 0, 1);
        t->SetPosition(places[i].Start, places[i].End);
        t->SetAxisLayout(places[i].Left ? alLeft : alRight);
        t->SetVisibleGrid(places[i].Grid);
    }
    chMain->Invalidate();
}

void TCyfViews::AutoScaleAxes() {
    const bool live = Live();
    // An empty or reversed range leaves the axis as it was; a NaN bound does too, as the
    // comparison is then false.
    const auto span = [](TAxisControlToolEx* t, std::pair<double, double> r) {
        if (r.first < r.second) t->SetMinMax(r.first, r.second);
    };
    if (HasResult()) {
        const TCyfResults& r = Engine().Prm.Res;
        if (std::isfinite(r.SaMin) && std::isfinite(r.SaMax))
            span(axes[kCyfSaEntry],
                 CyfRangeAbove(kCyfSaDesignMin, r.SaMin, r.SaMax, kCyfSaFloor, live));
        if (std::isfinite(r.SaLoadSaMin) && std::isfinite(r.SaLoadSaMax))
            span(actxSaLoad,
                 CyfRangeAbove(kCyfSaDesignMin, r.SaLoadSaMin, r.SaLoadSaMax, kCyfSaFloor, live));
        if (std::isfinite(r.RpmMin) && std::isfinite(r.RpmMax))
            span(axes[kCyfRpmEntry],
                 CyfRangeAbove(kCyfRpmDesignMin, r.RpmMin, r.RpmMax, kCyfRpmFloor, live));
        // Starting at +infinity and -infinity lets the first finite sample set both bounds: -3
        // then 5 gives lo -3, hi 5. With no finite sample, lo stays above hi.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int s = 0; s < Cylinders(); ++s)
            for (double v : r.Cyl[static_cast<std::size_t>(s)].Y)
                if (std::isfinite(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
        const auto acc = CyfCentredRange(lo, hi, kCyfAccFloor, live);
        // One range serves the engine's cylinders, so their curves compare by height.
        for (int s = 0; s < Cylinders(); ++s) span(axes[static_cast<std::size_t>(s)], acc);
    } else {
        // Without a result, every cylinder entry is reset, not just those the engine uses.
        for (int s = 0; s < kCyfCylinderEntries; ++s)
            axes[static_cast<std::size_t>(s)]->SetMinMax(kCyfAccDesignMin, kCyfAccDesignMax);
        axes[kCyfSaEntry]->SetMinMax(kCyfSaDesignMin, kCyfSaDesignMax);
        axes[kCyfRpmEntry]->SetMinMax(kCyfRpmDesignMin, kCyfRpmDesignMax);
        actxSaLoad->SetMinMax(kCyfSaDesignMin, kCyfSaDesignMax);
    }
    chMain->Invalidate();
    chSaLoad->Invalidate();
}

}  // namespace vx
