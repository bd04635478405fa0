// Crank angle <-> sample position through the tooth tables: the tooth-angle table A of one
// revolution (T + 1 entries, the last one revolution after the first), the tooth
// positions P, the first usable tooth b and the number N of positions. Angles count on
// over revolutions from tooth b; before the first tooth and past the last the first or
// last tooth interval is extended. A zero step (a flat table, a repeated tooth) gives NaN:
// the caller leaves that point out.
#pragma once

#include <cstdint>
#include <span>

namespace vx {

template <typename Pos>
struct TToothTables {
    std::span<const double> A;  // T + 1 angles
    std::span<const Pos> P;     // at least N positions
    std::int64_t Base = 0;      // b
    std::int64_t Count = 0;     // N
    std::int32_t Teeth() const { return A.empty() ? 0 : static_cast<std::int32_t>(A.size() - 1); }
    // At least one tooth interval past the base.
    bool Usable() const {
        return Teeth() > 0 && Base >= 0 && Count - Base >= 2 &&
               static_cast<std::int64_t>(P.size()) >= Count;
    }
};

// Sample position (fractional) of crank angle x on the tooth-angle scale.
double AngleToPos(const TToothTables<double>& t, double x);
double AngleToPos(const TToothTables<std::int32_t>& t, double x);
// The same for tables whose angles are finite and never fall (AnglesAscend), the tooth
// found by bisection: for a caller that maps many angles through one table.
double AngleToPosAscending(const TToothTables<double>& t, double x);
bool AnglesAscend(std::span<const double> a);
// The inverse: crank angle of sample position p.
double PosToAngle(const TToothTables<double>& t, double p);
double PosToAngle(const TToothTables<std::int32_t>& t, double p);

}  // namespace vx
