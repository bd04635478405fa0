#include "core/general/PressureUnit.h"

#include "platform/Cp1251.h"

namespace vx {

TPressureUnit PressureUnitOf(std::string_view dimension) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!dimension.empty() && blank(dimension.front())) dimension.remove_prefix(1);
    while (!dimension.empty() && blank(dimension.back())) dimension.remove_suffix(1);
    if (Utf8SameText(dimension, "бар") || Utf8SameText(dimension, "bar")) return TPressureUnit::Bar;
    if (Utf8SameText(dimension, "кПа") || Utf8SameText(dimension, "kPa"))
        return TPressureUnit::Kilopascal;
    return TPressureUnit::Unnamed;
}

}  // namespace vx
