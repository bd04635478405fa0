/*
 * Builds the record of a car with nothing given, compares two records and cuts texts to a number
 * of characters. Both cutting routines count UTF-8 characters, not bytes, and CutValue trims what
 * CutChars returns.
 */
#include "app/CarPrm.h"

#include <bit>

#include "platform/Cp1251.h"

namespace vx {
namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

TCarPrm EmptyCar() {
    TCarPrm car;
    car.Name = "…";
    car.SparkPolar = "--++";
    return car;
}

bool SameCar(const TCarPrm& a, const TCarPrm& b) {
    // A field added to TCarPrm has to be added here too, or a change of it alone goes unnoticed.
    return a.Name == b.Name && SameBits(a.RpmIdle, b.RpmIdle) && SameBits(a.RpmIdleD, b.RpmIdleD) &&
           a.IgnitionType == b.IgnitionType && SameBits(a.SparkAngle, b.SparkAngle) &&
           a.CylinderOrder == b.CylinderOrder && a.SparkPolar == b.SparkPolar &&
           a.ToothCount == b.ToothCount && a.ToothSkip == b.ToothSkip && a.ToothTdp == b.ToothTdp &&
           SameBits(a.OC, b.OC) && SameBits(a.OO, b.OO) && SameBits(a.CO, b.CO) &&
           SameBits(a.CC, b.CC) && a.ValveCount == b.ValveCount && a.Vvt == b.Vvt;
}

std::string CutChars(std::string_view text, std::size_t maxChars) {
    std::size_t pos = 0;
    // The position moves by whole characters, so the cut never splits one; a text shorter than the
    // limit comes back complete.
    for (std::size_t n = 0; n < maxChars && pos < text.size(); ++n) Utf8Next(text, pos);
    return std::string(text.substr(0, pos));
}

std::string CutValue(std::string_view text, std::size_t maxChars) {
    // With a limit of 3, "AB CD" is cut to "AB " and returned as "AB". The cast to unsigned keeps
    // the bytes of non-Latin letters, negative where char is signed, from counting as blanks.
    std::string s = CutChars(text, maxChars);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

}  // namespace vx
