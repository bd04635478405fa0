// The spectrogram points' rules without a chart: copying a point along X at a step (with the
// cylinder numbering of the firing order), the step the user types, and the text and text
// box a point paints beside its circle.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The cylinders of a firing order written as "1-3-4-2" (any non-digit separates them).
std::vector<int> SgmFiringOrder(std::string_view text);

// The step of a blank step field in degree format: 720 / n rounded (0 without cylinders).
double SgmBlankStep(int cylinders);

// The step field's text as a step in X units: a number within 0.001..1000 (a decimal comma
// or point); blank only in degree format, giving SgmBlankStep. In time format the value is
// in the bar's unit of SI exponent exponent (-3: milliseconds) and comes back in seconds.
// Nothing: the field shows a range error.
std::optional<double> SgmCopyStep(std::string_view text, bool degrees, int cylinders, int exponent);

// One copy of a point: its X and the cylinder put before its remark (0: none).
struct TSgmCopy {
    double X = 0;
    int Cylinder = 0;
};
struct TSgmCopyPlan {
    // The point's own cylinder (0: not numbered).
    int OwnCylinder = 0;
    std::vector<TSgmCopy> Copies;
};
// The copies of a point at x, step apart, strictly inside dataMin..dataMax: forward first,
// then backward. None for a step of 0 or below, or when the range holds 100 steps or more.
// numbered (degree format, Ctrl, at least two cylinders): forward copies take the order's
// items 1, 2, ... and backward ones n*100-1, n*100-2, ... (modulo n); the point itself the
// first item.
TSgmCopyPlan SgmCopyPoints(double x, double step, double dataMin, double dataMax,
                           const std::vector<int>& order, bool numbered);
// A remark with "[cylinder]" in front (and a blank before a remark that was not empty).
std::string SgmNumberedRemark(int cylinder, const std::string& remark);

// The point's text: "X=", "Y=", "Z=" (only when there is a Z text), the remark; joined by
// "; ", one blank at each end. Empty when nothing is shown. The numbers come formatted.
struct TSgmPointText {
    bool ShowX = true, ShowY = true, ShowZ = true, ShowRem = true;
    std::string XText, YText, ZText;  // ZText empty: no spectrogram there
    std::string Remark;
};
std::string SgmPointLabel(const TSgmPointText& t);

// The text box of a point whose box spans left..right, top..bottom: corner 0 above left,
// 1 above right, 2 below right, 3 below left; the text box is width x height.
struct TSgmRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TSgmRect&) const = default;
};
TSgmRect SgmTextRect(const TSgmRect& box, int corner, int width, int height);

}  // namespace vx
