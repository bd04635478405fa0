#include "analyses/common/widgets/MarkerPair.h"

#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"

namespace vx {

std::array<TMarkerToolEx*, 2> MakeMarkerPair(TChart& chart, double firstPos, double secondPos) {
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

}  // namespace vx
