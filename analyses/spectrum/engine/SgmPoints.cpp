/*
 * Computes the copies of a spectrogram point along X, and the text and text box shown beside a
 * point. SgmCopyStep and SgmFiringOrder turn text into the step and the order that SgmCopyPoints
 * takes; it pairs each new X with a cylinder, which SgmNumberedRemark can put before a remark. The
 * functions share no state.
 */
#include "analyses/spectrum/engine/SgmPoints.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vx {

std::vector<int> SgmFiringOrder(std::string_view text) {
    std::vector<int> order;
    int value = 0;
    bool inNumber = false;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // The cap keeps a long run of digits from overflowing int: 12345 ends as 1000.
            value = std::min(value * 10 + (c - '0'), 1000);
            inNumber = true;
        } else if (inNumber) {
            order.push_back(value);
            value = 0;
            inNumber = false;
        }
    }
    if (inNumber) order.push_back(value);
    return order;
}

double SgmBlankStep(int cylinders) {
    return cylinders > 0 ? std::round(720.0 / cylinders) : 0;
}

std::optional<double> SgmCopyStep(std::string_view text, bool degrees, int cylinders,
                                  int exponent) {
    std::string t;
    for (const char c : text)
        if (c != ' ') t += c == ',' ? '.' : c;
    if (t.empty()) {
        if (!degrees) return std::nullopt;
        return SgmBlankStep(cylinders);
    }
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The range applies to the number as typed, before the change to seconds: 5 with exponent -3
    // passes and returns 0.005.
    if (end != t.c_str() + t.size() || !std::isfinite(v) || v < 0.001 || v > 1000)
        return std::nullopt;
    if (degrees) return v;
    return v / std::pow(10.0, -exponent);
}

TSgmCopyPlan SgmCopyPoints(double x, double step, double dataMin, double dataMax,
                           const std::vector<int>& order, bool numbered) {
    TSgmCopyPlan plan;
    // Written so that NaN fails too. A range of 1000 with step 10 is exactly 100 steps and gives
    // no copies.
    if (!(step > 0) || !std::isfinite(x) || !((dataMax - dataMin) / step < 100)) return plan;
    const int n = static_cast<int>(order.size());
    numbered = numbered && n >= 2;
    const auto cylinder = [&](int index) {
        // Unnumbered plans skip the modulo, so an empty order causes no division by zero.
        return numbered ? order[static_cast<std::size_t>(((index % n) + n) % n)] : 0;
    };
    plan.OwnCylinder = cylinder(0);
    // A point far outside the range (a file's X) must not copy for ever.
    constexpr int kMost = 10000;
    for (int k = 1; k <= kMost && x + k * step < dataMax; ++k)
        plan.Copies.push_back({x + k * step, cylinder(k)});
    // With the order 1-3-4-2 the first copy back has index 400 - 1 = 399, and 399 % 4 = 3 gives
    // cylinder 2, the one before 1 in the cycle.
    for (int k = 1; k <= kMost && x - k * step > dataMin; ++k)
        plan.Copies.push_back({x - k * step, cylinder(n * 100 - k)});
    return plan;
}

std::string SgmNumberedRemark(int cylinder, const std::string& remark) {
    std::string text = "[" + std::to_string(cylinder) + "]";
    if (!remark.empty()) text += " " + remark;
    return text;
}

std::string SgmPointLabel(const TSgmPointText& t) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty()) text += "; ";
        text += part;
    };
    if (t.ShowX) add("X=" + t.XText);
    if (t.ShowY) add("Y=" + t.YText);
    if (t.ShowZ && !t.ZText.empty()) add("Z=" + t.ZText);
    if (t.ShowRem && !t.Remark.empty()) add(t.Remark);
    return text.empty() ? text : " " + text + " ";
}

// The text box meets the point's box at the corner: for a box 10..20 both ways, corner 1 and a 30
// x 8 text, it spans 20..50 across and 2..10 down.
TSgmRect SgmTextRect(const TSgmRect& box, int corner, int width, int height) {
    TSgmRect r;
    const bool right = corner == 1 || corner == 2;
    const bool above = corner == 0 || corner == 1;
    r.Left = right ? box.Right : box.Left - width;
    r.Right = r.Left + width;
    r.Top = above ? box.Top - height : box.Bottom;
    r.Bottom = r.Top + height;
    return r;
}

}  // namespace vx
