// What the satellite boxes read of an engine-cycle ruler: the firing order, the valve
// timing, the marked cylinders, the ignition advance and the valve-range colours. The
// engine-cycle ruler fills it in GetCycleInfo; a plain ruler has none.
#pragma once

#include <array>

#include "toolkit/Color.h"

namespace vx {

inline constexpr int RulerCylinderMax = 12;  // cylinders of a firing order

struct TRulerCycleInfo {
    int CylinderCount = 4;
    // Cylinder number at each firing-order position.
    std::array<int, RulerCylinderMax> CylinderNumbers{1, 3, 4, 2};
    // Valve angles per position and event (OC, OO, CO, CC), flat index position * 4 + event.
    std::array<double, RulerCylinderMax * 4> ValveAngles{};
    // Every marked position has its row (otherwise the first position alone).
    bool MarkAll = false;
    std::array<bool, RulerCylinderMax> CylinderVisible{};
    double SparkAngle = 0;
    TColor RangeInColor = clBlue;
    TColor RangeOutColor = clRed;

    int GetCylinderOrderItem(int pos) const { return CylinderNumbers[pos]; }
    double GetValveTimeAngle(int index) const { return ValveAngles[index]; }

    // The defaults of a new engine-cycle ruler: "1-3-4-2", OC 40, OO 20, CO 20, CC 40.
    static TRulerCycleInfo Defaults() {
        TRulerCycleInfo c;
        for (int k = 0; k < RulerCylinderMax; ++k) {
            c.ValveAngles[k * 4 + 0] = 40;
            c.ValveAngles[k * 4 + 1] = 20;
            c.ValveAngles[k * 4 + 2] = 20;
            c.ValveAngles[k * 4 + 3] = 40;
            c.CylinderVisible[k] = true;
        }
        return c;
    }
};

}  // namespace vx
