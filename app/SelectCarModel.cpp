/*
 * Converts car records to editable field values and back, and keeps a working list of car copies
 * with one selection and at most one default mark set by its own edits. Fill loads the list, the
 * edit methods change it in place, and List and DefaultIndex read the result out. CarToFields and
 * FieldsToCar are meant to be used as a pair on the copy that SelectedCar points to. Both
 * directions share the convention that a missing number is NaN in a field and -1 in an integer
 * member.
 */
#include "app/SelectCarModel.h"

#include <array>
#include <cmath>
#include <utility>

#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {
namespace {

double ClampField(double v, const TCarFieldRange& r) {
    // NaN means a blank field and has to survive; the comparisons below would let it through, but
    // the rounding must not see it.
    if (std::isnan(v)) return v;
    if (v < r.Min) v = r.Min;
    if (v > r.Max) v = r.Max;
    return r.Integer ? static_cast<double>(RoundHalfEven(v)) : v;
}

double IntField(std::int32_t v) {
    return v < 0 ? kCarNotGiven : static_cast<double>(v);
}

// The blank test comes before the cast because converting NaN to an integer is undefined. With
// kToothCountRange, 1200 becomes 999 and a blank becomes -1, which IntField turns back into a
// blank.
std::int32_t IntFromField(double v, const TCarFieldRange& r) {
    v = ClampField(v, r);
    return std::isnan(v) ? -1 : static_cast<std::int32_t>(v);
}

}  // namespace

TCarFields CarToFields(const TCarPrm& car) {
    TCarFields f;
    f.Name = car.Name;
    f.RpmIdle = car.RpmIdle;
    f.RpmIdleD = car.RpmIdleD;
    f.SparkAngle = car.SparkAngle;
    f.ToothCount = IntField(car.ToothCount);
    f.ToothSkip = IntField(car.ToothSkip);
    f.ToothTdp = IntField(car.ToothTdp);
    f.OC = car.OC;
    f.OO = car.OO;
    f.CO = car.CO;
    f.CC = car.CC;
    f.ValveCount = IntField(car.ValveCount);
    // An ignition type outside 0 to 3 shows as entry 0, and FieldsToCar then stores that 0.
    f.IgnitionIndex = car.IgnitionType >= 0 && car.IgnitionType < 4 ? car.IgnitionType : 0;
    f.VvtState = car.Vvt <= 1 ? car.Vvt : 2;
    f.CylinderOrder = car.CylinderOrder;
    // Uses the index already limited above, so the number of signs agrees with the ignition entry
    // shown. A polarity text of "+-" with four cylinders gives "+---".
    const int n = ShownPolarityCount(car.CylinderOrder, f.IgnitionIndex);
    for (int i = 0; i < n; ++i) f.ShownPolarity += PolaritySign(car.SparkPolar, i);
    return f;
}

void FieldsToCar(const TCarFields& f, TCarPrm& car) {
    car.Name = CutChars(f.Name, kCarNameLength);
    car.RpmIdle = ClampField(f.RpmIdle, kRpmIdleRange);
    car.RpmIdleD = ClampField(f.RpmIdleD, kRpmIdleDRange);
    car.SparkAngle = ClampField(f.SparkAngle, kSparkAngleRange);
    car.ToothCount = IntFromField(f.ToothCount, kToothCountRange);
    car.ToothSkip = IntFromField(f.ToothSkip, kToothSkipRange);
    car.ToothTdp = IntFromField(f.ToothTdp, kToothTdpRange);
    car.OC = ClampField(f.OC, kValveAngleRange);
    car.OO = ClampField(f.OO, kValveAngleRange);
    car.CO = ClampField(f.CO, kValveAngleRange);
    car.CC = ClampField(f.CC, kValveAngleRange);
    car.ValveCount = IntFromField(f.ValveCount, kValveCountRange);
    car.IgnitionType = f.IgnitionIndex;
    car.Vvt = static_cast<std::uint8_t>(f.VvtState);
    // An order that does not parse leaves the copy's previous order in place, while an empty one
    // clears it.
    if (FiringOrderAcceptable(f.CylinderOrder))
        car.CylinderOrder = CutValue(f.CylinderOrder, kCylinderOrderLength);
    // No signs are shown without DIS ignition or a valid order, so the stored polarity is kept
    // rather than wiped.
    if (!f.ShownPolarity.empty()) car.SparkPolar = CutValue(f.ShownPolarity, kSparkPolarLength);
}

bool FiringOrderAcceptable(std::string_view order) {
    return order.empty() || ParseFiringOrder(order, nullptr, nullptr);
}

int ShownPolarityCount(std::string_view order, int ignitionIndex) {
    int count = 0;
    // The empty test is separate because an empty order is acceptable to store but has no
    // cylinders to show.
    if (ignitionIndex != itDis || order.empty() || !ParseFiringOrder(order, nullptr, &count))
        return 0;
    return count;
}

char PolaritySign(std::string_view sparkPolar, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < sparkPolar.size() &&
                   sparkPolar[static_cast<std::size_t>(i)] == '+'
               ? '+'
               : '-';
}

std::vector<TPolaritySlot> PolarityLayout(std::string_view order, int count, int left,
                                          const std::function<int(std::string_view)>& textWidth) {
    std::array<std::uint8_t, 12> numbers{};
    int n = 0;
    std::vector<TPolaritySlot> places;
    if (!ParseFiringOrder(order, &numbers, &n)) return places;
    // Stops at the smaller of the two counts, so there is never a slot without a parsed number.
    // With left 10 and a text width of 12, the first slot is {10, 13} and the second starts at 23.
    for (int i = 0; i < std::min(n, count); ++i) {
        const int width = textWidth(IntToStr(numbers[static_cast<std::size_t>(i)]) + "-") + 1;
        places.push_back({left, width});
        left += width;
    }
    return places;
}

void TSelectCarModel::Fill(const std::vector<TCarPrm>& list, int defaultIndex,
                           const TCarPrm& current) {
    items_.clear();
    for (std::size_t i = 0; i < list.size(); ++i)
        items_.push_back({list[i], static_cast<int>(i) == defaultIndex});
    selected_ = items_.empty() ? -1 : 0;
    // With several equal cars the first one is selected.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (SameCar(items_[i].Car, current)) {
            selected_ = static_cast<int>(i);
            break;
        }
    }
}

void TSelectCarModel::Select(int index) {
    selected_ = index >= 0 && index < Count() ? index : -1;
}

// The pointer goes into the item vector, so fetch it again after Fill, Add, Delete or a move: it
// may dangle or refer to another car.
TCarPrm* TSelectCarModel::SelectedCar() {
    return selected_ >= 0 ? &items_[static_cast<std::size_t>(selected_)].Car : nullptr;
}

void TSelectCarModel::Add() {
    items_.push_back({EmptyCar(), false});
    selected_ = Count() - 1;
}

void TSelectCarModel::Delete() {
    if (selected_ < 0) return;
    items_.erase(items_.begin() + selected_);
    // Count is already one lower here. Deleting index 2 of three selects 1; deleting the only item
    // gives min(0, -1), which clears the selection. If the deleted item was the default, no
    // default remains.
    Select(std::min(selected_, Count() - 1));
}

void TSelectCarModel::ToggleDefault() {
    // Remembers the old default before clearing, so a second call on the same item leaves no
    // default instead of setting it again.
    int was = -1;
    for (int i = 0; i < Count(); ++i) {
        if (items_[static_cast<std::size_t>(i)].Default) was = i;
        items_[static_cast<std::size_t>(i)].Default = false;
    }
    if (selected_ >= 0 && selected_ != was)
        items_[static_cast<std::size_t>(selected_)].Default = true;
}

void TSelectCarModel::MoveUp() {
    if (selected_ <= 0) return;
    // Swaps whole items, so the default mark travels with its car, and the selection follows the
    // moved one.
    std::swap(items_[static_cast<std::size_t>(selected_)],
              items_[static_cast<std::size_t>(selected_ - 1)]);
    --selected_;
}

void TSelectCarModel::MoveDown() {
    if (selected_ < 0 || selected_ + 1 >= Count()) return;
    std::swap(items_[static_cast<std::size_t>(selected_)],
              items_[static_cast<std::size_t>(selected_ + 1)]);
    ++selected_;
}

std::vector<TCarPrm> TSelectCarModel::List() const {
    std::vector<TCarPrm> out;
    for (const TItem& item : items_) out.push_back(item.Car);
    return out;
}

int TSelectCarModel::DefaultIndex() const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].Default) return i;
    return -1;
}

}  // namespace vx
