/*
 * Classifies a sensor's dimension text by comparing the whole of it, once trimmed, with short
 * lists of Cyrillic and Latin spellings; nothing is kept between calls.
 */
#include "core/general/PressureUnit.h"

#include "platform/Cp1251.h"

namespace vx {

namespace {

std::string_view Trimmed(std::string_view dimension) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!dimension.empty() && blank(dimension.front())) dimension.remove_prefix(1);
    while (!dimension.empty() && blank(dimension.back())) dimension.remove_suffix(1);
    return dimension;
}

}  // namespace

TPressureUnit PressureUnitOf(std::string_view dimension) {
    dimension = Trimmed(dimension);
    if (Utf8SameText(dimension, "бар") || Utf8SameText(dimension, "bar")) return TPressureUnit::Bar;
    // Example: " KPA " is trimmed to "KPA", fails both bar spellings and matches "kPa" here.
    if (Utf8SameText(dimension, "кПа") || Utf8SameText(dimension, "kPa"))
        return TPressureUnit::Kilopascal;
    return TPressureUnit::Unnamed;
}

bool NamesOtherQuantity(std::string_view dimension) {
    dimension = Trimmed(dimension);
    // Letter case is ignored in the comparison, so "MV" matches the "mV" entry too.
    static constexpr std::string_view kOther[] = {"В", "мВ", "кВ", "V", "mV", "kV",
                                                  "А", "мА", "кА", "A", "mA", "kA"};
    for (std::string_view other : kOther)
        if (Utf8SameText(dimension, other)) return true;
    return false;
}

}  // namespace vx
