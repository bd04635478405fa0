// What the car-list window does, without the window: private copies of the cars with the
// "!" mark of the default, the selection, the buttons' list edits, the fields' ranges and
// read-back, and where the polarity signs stand under the firing order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CarPrm.h"

namespace vx {

// Range of a number field; an integer field rounds.
struct TCarFieldRange {
    double Min;
    double Max;
    bool Integer;
};
inline constexpr TCarFieldRange kRpmIdleRange{500, 1500, false};
inline constexpr TCarFieldRange kRpmIdleDRange{10, 500, false};
inline constexpr TCarFieldRange kSparkAngleRange{0, 90, false};
inline constexpr TCarFieldRange kToothCountRange{1, 999, true};
inline constexpr TCarFieldRange kToothSkipRange{1, 9, true};
inline constexpr TCarFieldRange kToothTdpRange{1, 999, true};
inline constexpr TCarFieldRange kValveAngleRange{-90, 90, false};
inline constexpr TCarFieldRange kValveCountRange{2, 8, true};

// The fields of the window as read back into a copy. Numbers: NaN for a blank edit.
struct TCarFields {
    std::string Name;
    double RpmIdle, RpmIdleD, SparkAngle;
    double ToothCount, ToothSkip, ToothTdp;
    double OC, OO, CO, CC;
    double ValveCount;
    int IgnitionIndex = 0;      // of the list: empty, classic, DIS, individual
    int VvtState = 2;           // unchecked 0, checked 1, grayed 2
    std::string CylinderOrder;  // the combo's text
    std::string ShownPolarity;  // the signs of the shown polarity labels, in order
};

// The field values a car shows: NaN for a float not given, NaN for a negative integer.
TCarFields CarToFields(const TCarPrm& car);
// Reads the fields back into the copy: blank gives NaN or -1, numbers are clamped to
// their ranges (integers rounded); the firing order only when it is empty or valid, the
// polarity only when some labels are shown.
void FieldsToCar(const TCarFields& fields, TCarPrm& car);

// Empty, or a firing order that parses.
bool FiringOrderAcceptable(std::string_view order);
// The number of polarity signs shown: the cylinders of a valid order with DIS ignition,
// else none.
int ShownPolarityCount(std::string_view order, int ignitionIndex);
// The sign shown at position i: '+' for '+', '-' for anything else or beyond the text.
char PolaritySign(std::string_view sparkPolar, int i);

// Where the n signs stand under the firing order's numbers: each right after the previous
// one, as wide as its cylinder number with "-" plus one pixel (textWidth in the combo's
// font), starting at left.
struct TPolaritySlot {
    int Left;
    int Width;
};
std::vector<TPolaritySlot> PolarityLayout(std::string_view order, int count, int left,
                                          const std::function<int(std::string_view)>& textWidth);

class TSelectCarModel {
public:
    struct TItem {
        TCarPrm Car;
        bool Default = false;  // the "!" item
    };

    // The copies, "!" on the default car, and the item equal to the current car selected
    // (else the first).
    void Fill(const std::vector<TCarPrm>& list, int defaultIndex, const TCarPrm& current);

    int Count() const { return static_cast<int>(items_.size()); }
    const TItem& Item(int i) const { return items_[static_cast<std::size_t>(i)]; }
    int Selected() const { return selected_; }
    // -1 (or any index out of range) clears the selection.
    void Select(int index);
    // nullptr without a selection.
    TCarPrm* SelectedCar();

    // A copy of the empty car, not default, appended and selected.
    void Add();
    // Removes the selected item and selects the one now at its index, or the last.
    void Delete();
    // Clears the "!" of the default item; unless that was the selected one, the selected
    // item becomes the default.
    void ToggleDefault();
    void MoveUp();
    void MoveDown();

    // OK: the list in item order and the index of the "!" item (-1 none).
    std::vector<TCarPrm> List() const;
    int DefaultIndex() const;

private:
    std::vector<TItem> items_;
    int selected_ = -1;
};

}  // namespace vx
