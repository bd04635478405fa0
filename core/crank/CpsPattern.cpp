/*
 * Scans the text once, closing a number at each sign or at the last character, and gathers the
 * values in a local vector, so the caller's vector is filled or cleared only at the end.
 */
#include "core/crank/CpsPattern.h"

#include <charconv>
#include <utility>

namespace vx {

namespace {

enum class Sign { None, Plus, Minus };

}  // namespace

bool ParseCps(std::string_view text, std::vector<std::int32_t>* out) {
    std::vector<std::int32_t> pattern;
    std::string_view::size_type digitsStart = 0;
    std::string_view::size_type digitsLen = 0;
    Sign ending = Sign::None;
    Sign preceding = Sign::None;
    std::int32_t first = 0;
    bool ok = text.empty();
    // Wraps to the largest value for an empty text, but the loop that uses it then never runs.
    const std::size_t last = text.size() - 1;

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            ending = Sign::Plus;
        } else if (c == '-') {
            ending = Sign::Minus;
        } else if (c >= '0' && c <= '9') {
            if (digitsLen == 0) digitsStart = i;
            ++digitsLen;
        } else {
            break;
        }
        if (ending == Sign::None && i != last) continue;

        // A number is complete. It needs digits; a number after "+" must be the last one
        // and may not follow N directly.
        if (digitsLen == 0) break;
        if (preceding == Sign::Plus && (pattern.size() == 1 || i != last)) break;
        std::int32_t v = 0;
        const char* b = text.data() + digitsStart;
        const auto r = std::from_chars(b, b + digitsLen, v);
        if (r.ec != std::errc()) {
            // Too many digits for 32 bits: the text is simply invalid.
            ok = false;
            break;
        }
        if (pattern.empty()) {
            first = v;
        } else if (v >= first) {
            break;
        }
        // The sign before a number sets its form: "60-2+20" gives 60, then -2, then 20.
        pattern.push_back(preceding == Sign::Minus ? -v : v);
        digitsLen = 0;
        preceding = ending;
        ending = Sign::None;
        // True only when this number ended on the last character, so a break in a later pass
        // leaves the text invalid.
        ok = i == last;
    }

    if (out) {
        if (ok) {
            *out = std::move(pattern);
        } else {
            out->clear();
        }
    }
    return ok;
}

}  // namespace vx
