// Options kept as a table of keys bound to the fields of a plain struct: read in the
// table's order with the field's current value as the default and the clamp applied,
// written back in the same order.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <variant>

#include "platform/IniFile.h"

namespace vx {

struct TOptionKey {
    std::string_view Key;
    // An integer stored in a byte is read as an integer and keeps its low byte.
    std::variant<bool*, int*, std::uint8_t*, double*> Field;
    // Integers and floats: a value read below Min becomes Min, then one above Max becomes
    // Max. A clamped float that reads as NaN keeps its value.
    double Min = -std::numeric_limits<double>::infinity();
    double Max = std::numeric_limits<double>::infinity();
};

void ReadOptionKeys(const IniFile& ini, std::string_view section, std::span<const TOptionKey> keys);
void WriteOptionKeys(IniFile& ini, std::string_view section, std::span<const TOptionKey> keys);

// Raises a value below lo to lo, then lowers one above hi to hi.
int EnsureRange(int value, int lo, int hi);

}  // namespace vx
