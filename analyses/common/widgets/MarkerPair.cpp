/*
 * Creates a chart's two time markers on its bottom axis. The coloured variant builds on the plain
 * pair and then adds pens and handlers.
 */
#include "analyses/common/widgets/MarkerPair.h"

#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"

namespace vx {

std::array<TMarkerToolEx*, 2> MakeMarkerPair(TChart& chart, double firstPos, double secondPos) {
    // The order is fixed: index 0 holds marker 1 and index 1 holds marker 2.
    std::array<TMarkerToolEx*, 2> pair{};
    for (int i = 0; i < 2; ++i) {
        auto* m = new TMarkerToolEx(&chart);
        m->setObjectName(i == 0 ? "mrtxM1" : "mrtxM2");
        m->SetParentChart(&chart);
        m->SetAxis(chart.BottomAxis());
        m->SetIconSymbol(i == 0 ? '1' : '2');
        m->SetInitAxisPos(i == 0 ? firstPos : secondPos);
        pair[static_cast<std::size_t>(i)] = m;
    }
    return pair;
}

std::array<TMarkerToolEx*, 2> MakeRedBlueMarkerPair(TChart& chart, double firstPos,
                                                    double secondPos, const TMarkerHandler& changed,
                                                    const TMarkerHandler& dblClick) {
    const TColor colours[2] = {clRed, clBlue};
    const auto pair = MakeMarkerPair(chart, firstPos, secondPos);
    for (std::size_t i = 0; i < 2; ++i) {
        TMarkerToolEx* m = pair[i];
        // The pen is read, recoloured and set back, so its other settings stay.
        TPen pen = m->Pen();
        pen.Color = colours[i];
        m->SetPen(pen);
        // Both markers share one handler, which tells them apart by its argument. It is attached
        // last, so the setup above does not reach it.
        m->OnChange = changed;
        m->OnDblClick = dblClick;
    }
    return pair;
}

}  // namespace vx
