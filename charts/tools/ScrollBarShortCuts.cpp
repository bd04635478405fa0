/*
 * Keeps the shortcut codes in one function-local array, built on first use, and a second array of
 * pointers into it. The pointers refer to the live variables, so a changed shortcut is seen
 * through the table without rebuilding it.
 */
#include "charts/tools/ScrollBarShortCuts.h"

namespace vx {

std::array<TShortCut, kBarShortCutCount>& BarShortCuts() {
    static std::array<TShortCut, kBarShortCutCount> keys = {
        0x400D, 0x406D, 0x40BD, 0x406F, 0x40DC, 0x406B, 0x40BB, 0x0008, 0x0025, 0x0021,
        0x0027, 0x0022, 0x4021, 0x4022, 0x4024, 0x0024, 0x0023, 0x4023, 0x404D, 0x6048,
        0x6057, 0x6043, 0x6058, 0x6054, 0x6052, 0x6042, 0x6045, 0x6053, 0x6050,
    };
    return keys;
}

const TShortCut* const* BarShortCutRefs() {
    static const auto refs = [] {
        std::array<const TShortCut*, kBarShortCutCount> r{};
        for (std::size_t i = 0; i < r.size(); ++i) r[i] = &BarShortCuts()[i];
        return r;
    }();
    return refs.data();
}

}  // namespace vx
