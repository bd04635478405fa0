// The table box of an engine-cycle ruler: per firing-order position the cylinder number,
// the intake opening before top dead centre, the exhaust closing after it and the valve
// overlap. Glued below the ruler, right edges aligned; hidden by default.
#pragma once

#include <cstdint>

#include "charts/tools/RulerSatellite.h"

namespace vx {

class TRulerTableBox : public TRulerSatelliteBox {
public:
    explicit TRulerTableBox(QObject* owner = nullptr);

    // Cylinders + 1 with an engine-cycle owner, else 5.
    std::uint8_t Columns = 5;
    void UpdateColumns();

    void AdjustSize() override;
    void Draw(TChart& chart, TCanvas& canvas) override;
};

}  // namespace vx
