// One car of the car list: the engine data several windows need (firing order, ignition,
// spark angle, crank-sensor teeth, valve timing, idle speed). A value that is not given is
// NaN for the floats, -1 for the counts, 0 for the ignition type and 2 for Vvt.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vx {

inline constexpr double kCarNotGiven = std::numeric_limits<double>::quiet_NaN();

// Lengths of the record's strings, in characters.
inline constexpr std::size_t kCarNameLength = 255;
inline constexpr std::size_t kCylinderOrderLength = 26;
inline constexpr std::size_t kSparkPolarLength = 12;

struct TCarPrm {
    std::string Name;                  // also the section name in the list file
    double RpmIdle = kCarNotGiven;     // rpm
    double RpmIdleD = kCarNotGiven;    // allowed deviation of the idle speed, rpm
    std::int32_t IgnitionType = 0;     // 1 classic, 2 DIS, 3 individual
    double SparkAngle = kCarNotGiven;  // degrees
    std::string CylinderOrder;         // "1-3-4-2"
    std::string SparkPolar;            // '+' or '-' per position of the firing order
    std::int32_t ToothCount = -1;
    std::int32_t ToothSkip = -1;
    std::int32_t ToothTdp = -1;  // the tooth at top dead centre
    double OC = kCarNotGiven;    // exhaust opens, degrees before bottom dead centre
    double OO = kCarNotGiven;    // intake opens, degrees before top dead centre
    double CO = kCarNotGiven;    // exhaust closes, degrees after top dead centre
    double CC = kCarNotGiven;    // intake closes, degrees after bottom dead centre
    std::int32_t ValveCount = -1;
    std::uint8_t Vvt = 2;  // variable valve timing: 0 no, 1 yes, 2 not given
};

// The car with nothing given: Name "…", SparkPolar "--++".
TCarPrm EmptyCar();

// Equality of two records as stored: strings by content, floats by their bits (so NaN
// equals NaN, and 0 differs from -0).
bool SameCar(const TCarPrm& a, const TCarPrm& b);

enum TIgnitionType : std::int32_t { itNone, itClassic, itDis, itIndividual };
inline constexpr std::array<std::string_view, 4> kIgnitionTypeNames = {"", "Классическое", "DIS",
                                                                       "Индивидуальное"};

inline constexpr std::array<std::string_view, 19> StandardFiringOrders = {"1-2",
                                                                          "1-2-3",
                                                                          "1-3-2",
                                                                          "1-3-4-2",
                                                                          "1-3-2-4",
                                                                          "1-2-4-3",
                                                                          "1-2-3-4",
                                                                          "1-2-4-5-3",
                                                                          "1-4-2-5-3-6",
                                                                          "1-4-2-6-3-5",
                                                                          "1-4-3-6-2-5",
                                                                          "1-5-3-6-2-4",
                                                                          "1-6-3-5-2-4",
                                                                          "1-2-3-4-5-6",
                                                                          "1-3-6-5-7-2-8-4",
                                                                          "1-5-4-2-6-3-7-8",
                                                                          "1-5-4-8-6-3-7-2",
                                                                          "1-8-4-3-6-5-7-2",
                                                                          "1-2-3-4-5-6-7-8"};
// Drawn bold in the car menu.
inline constexpr std::string_view kBoldFiringOrder = "1-3-4-2";

// The first maxChars characters of a UTF-8 text.
std::string CutChars(std::string_view text, std::size_t maxChars);
// The same without the blanks the cut leaves at its end: an ini file drops them on the
// next load, so a value cut so reads back as it was written.
std::string CutValue(std::string_view text, std::size_t maxChars);

}  // namespace vx
