// A raised-cosine bump: the shape of a compression pulse the pressure tests draw by hand.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vx::test {

// Adds a raised-cosine bump of the given height and half width (samples) at centre.
inline void Bump(std::vector<double>& x, double centre, double halfWidth, double height) {
    for (auto i = static_cast<std::int64_t>(centre - halfWidth);
         i <= static_cast<std::int64_t>(centre + halfWidth); ++i) {
        if (i < 0 || i >= static_cast<std::int64_t>(x.size())) continue;
        const double u = (static_cast<double>(i) - centre) / halfWidth;
        x[static_cast<std::size_t>(i)] += height * 0.5 * (1 + std::cos(M_PI * u));
    }
}

}  // namespace vx::test
