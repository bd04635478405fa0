// Made-up cycle series for the efficacy bars and the relative compression: cycle times
// (the synchronisation cylinder's TDCs) with a bar value per position, and a run-down at
// the end of a record with a planted deficit of one position.
#pragma once

#include <cstddef>
#include <vector>

#include "analyses/efficacy/engine/CyfCalc.h"

namespace vx::test {

// C cycles of `period` seconds each, position k's bar k + i / 100 in cycle i.
inline TCyfCalcPrm Cycles(const std::vector<double>& periods) {
    TCyfCalcPrm c;
    c.Panel.Cylinders = 4;
    double x = 0;
    for (std::size_t i = 0; i <= periods.size(); ++i) {
        c.Res.Cyl[0].X.push_back(x);
        c.Res.Cyl[0].Y.push_back(0);
        for (std::size_t k = 0; k < 4; ++k)
            c.Res.Bars[k].push_back(static_cast<double>(k) + i / 100.0);
        if (i < periods.size()) x += periods[i];
    }
    return c;
}

// Idle, a run-up, then a run-down from 2900 to 500 rpm at `decel` rpm/s; position `weak`
// accelerates `delta` less than the others.
struct RunDown {
    std::vector<double> X;
    std::vector<std::vector<double>> Acc;
    std::size_t Peak = 0;  // the first cycle of the run-down
};
inline RunDown MakeRunDown(double decel, int weak, double delta, double top = 2900) {
    RunDown r;
    double t = 0, rpm = 800;
    const auto add = [&](double speed) {
        r.X.push_back(t);
        t += 120 / speed;
    };
    for (int i = 0; i < 10; ++i) add(rpm);
    for (; rpm < top; rpm += 150) add(rpm);
    r.Peak = r.X.size();
    for (rpm = top; rpm > 500; rpm -= decel * 120 / rpm) add(rpm);
    r.Acc.assign(4, std::vector<double>(r.X.size(), 10.0));
    for (std::size_t i = 0; i < r.X.size(); ++i) r.Acc[static_cast<std::size_t>(weak)][i] -= delta;
    return r;
}

}  // namespace vx::test
