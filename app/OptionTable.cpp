/*
 * Moves option values between an ini section and the fields that a key table points to. The
 * pointer type held in each row's Field selects the matching ini call, and rows are handled in
 * table order. Reading passes the field's present value as the default, so fields need a sensible
 * value beforehand. Limits are applied on reading only; writing stores the field as it is.
 */
#include "app/OptionTable.h"

#include <cmath>

namespace vx {
namespace {

// Comparing as double lets an infinite limit mean "no limit": it is never exceeded, so never cast
// to int. With limits 200 and 600, 900 becomes 600.
int ClampInt(int v, double lo, double hi) {
    if (static_cast<double>(v) < lo) v = static_cast<int>(lo);
    if (static_cast<double>(v) > hi) v = static_cast<int>(hi);
    return v;
}

}  // namespace

// The upper limit is applied last and wins if the limits cross: 5 with lo 10 and hi 8 gives 8.
int EnsureRange(int value, int lo, int hi) {
    if (value < lo) value = lo;
    if (value > hi) value = hi;
    return value;
}

void ReadOptionKeys(const IniFile& ini, std::string_view section,
                    std::span<const TOptionKey> keys) {
    for (const TOptionKey& k : keys) {
        // Rows of bool and std::uint8_t ignore Min and Max.
        if (bool* const* b = std::get_if<bool*>(&k.Field)) {
            **b = ini.ReadBool(section, k.Key, **b);
        } else if (int* const* i = std::get_if<int*>(&k.Field)) {
            **i = ClampInt(ini.ReadInteger(section, k.Key, **i), k.Min, k.Max);
        } else if (std::uint8_t* const* u = std::get_if<std::uint8_t*>(&k.Field)) {
            **u = static_cast<std::uint8_t>(ini.ReadInteger(section, k.Key, **u));
        } else if (double* const* d = std::get_if<double*>(&k.Field)) {
            double v = ini.ReadFloat(section, k.Key, **d);
            // A clamped option has no "not given" value: NaN is damage and keeps the old one.
            if (std::isnan(v) && (std::isfinite(k.Min) || std::isfinite(k.Max))) continue;
            // NaN gets here only when both limits are infinite; it fails both comparisons and is
            // stored unchanged.
            if (v < k.Min) v = k.Min;
            if (v > k.Max) v = k.Max;
            **d = v;
        }
    }
}

void WriteOptionKeys(IniFile& ini, std::string_view section, std::span<const TOptionKey> keys) {
    for (const TOptionKey& k : keys) {
        if (bool* const* b = std::get_if<bool*>(&k.Field))
            ini.WriteBool(section, k.Key, **b);
        else if (int* const* i = std::get_if<int*>(&k.Field))
            ini.WriteInteger(section, k.Key, **i);
        else if (std::uint8_t* const* u = std::get_if<std::uint8_t*>(&k.Field))
            ini.WriteInteger(section, k.Key, **u);
        else if (double* const* d = std::get_if<double*>(&k.Field))
            ini.WriteFloat(section, k.Key, **d);
    }
}

}  // namespace vx
