/*
 * Checks by table how a dimension text is read, first as a pressure unit, then as a voltage or
 * current. The two answers are independent: "В" gives Unnamed from PressureUnitOf and true from
 * NamesOtherQuantity, while "атм" gives Unnamed and false. So Unnamed alone does not mean that the
 * text names another quantity.
 */
#include "core/general/PressureUnit.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Letter case and surrounding blanks do not matter, but the whole name must match: "ба" is too
// short and "бар изб." too long.
TEST(PressureUnit, TheDimensionNamesBarKilopascalsOrNone) {
    const struct {
        const char* Dimension;
        TPressureUnit Unit;
    } cases[] = {
        {"бар", TPressureUnit::Bar},          {"Бар", TPressureUnit::Bar},
        {"БАР", TPressureUnit::Bar},          {"bar", TPressureUnit::Bar},
        {"Bar", TPressureUnit::Bar},          {" бар ", TPressureUnit::Bar},
        {"кПа", TPressureUnit::Kilopascal},   {"КПА", TPressureUnit::Kilopascal},
        {"кпа", TPressureUnit::Kilopascal},   {"kPa", TPressureUnit::Kilopascal},
        {"KPA", TPressureUnit::Kilopascal},   {"\tкПа", TPressureUnit::Kilopascal},
        {"", TPressureUnit::Unnamed},         {"В", TPressureUnit::Unnamed},
        {"мбар", TPressureUnit::Unnamed},  // millibar is no bar
        {"mbar", TPressureUnit::Unnamed},     {"Па", TPressureUnit::Unnamed},
        {"МПа", TPressureUnit::Unnamed},      {"атм", TPressureUnit::Unnamed},
        {"бар изб.", TPressureUnit::Unnamed}, {"ба", TPressureUnit::Unnamed},
    };
    for (const auto& c : cases) EXPECT_EQ(PressureUnitOf(c.Dimension), c.Unit) << c.Dimension;
}

// Here too a matching first letter is not enough: "Вт" and "ВА" begin like volts and give false.
TEST(PressureUnit, VoltsAndAmperesAreAnotherQuantity) {
    const struct {
        const char* Dimension;
        bool Other;
    } cases[] = {
        {"В", true},    {"в", true},    {" мВ ", true}, {"кВ", true},   {"V", true},
        {"kV", true},   {"А", true},    {"мА", true},   {"A", true},    {"\tmA", true},
        {"бар", false}, {"кПа", false}, {"МПа", false}, {"ед.", false}, {"", false},
        {"Вт", false},  {"ВА", false},  {"атм", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NamesOtherQuantity(c.Dimension), c.Other) << c.Dimension;
}

}  // namespace
}  // namespace vx
