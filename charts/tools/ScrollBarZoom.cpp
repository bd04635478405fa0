// The bar's zoom list and the numbers behind its zoom buttons, caption and hint.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "charts/tools/ScrollBarModel.h"

namespace vx {

namespace {

constexpr std::array<double, 3> kNumberMantissas = {1, 2, 5};
// Absolute lengths in seconds, used once, unlike the two mantissa tables, which are repeated at
// successive powers of 10 or 60.
constexpr std::array<double, 22> kTimeZoomLens = {
    1,   2,   3,    5,    10,    15,    30,    60,    120,    180,    300,
    600, 900, 1800, 3600, 10800, 21600, 43200, 86400, 172800, 432000, 864000};
constexpr std::array<double, 7> kAngleMantissas = {1, 2, 3, 6, 12, 15, 30};
constexpr std::size_t kMaxSide = 25;

// A table value times M^e, divided rather than multiplied for negative e so that decimal
// lengths come out as the nearest doubles (0.005, not 0.0050000000000000001).
double Scaled(double value, double m, int e) {
    return e >= 0 ? value * std::pow(m, e) : value / std::pow(m, -e);
}

int NearestIndex(const TDoubleDynArray& list, double x) {
    // Stays -1 when the list holds no number. The strict comparison below keeps the earlier entry
    // on a tie.
    int best = -1;
    double bestDist = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (std::isnan(list[i])) continue;
        const double d = std::fabs(list[i] - x);
        if (best < 0 || d < bestDist) {
            best = static_cast<int>(i);
            bestDist = d;
        }
    }
    return best;
}

bool WithinPercent(double value, double target) {
    return std::fabs(value - target) <= 0.01 * std::fabs(target);
}

// Replaces count values before the last one of side (the far end) by one gap.
void ThinFarEnd(TDoubleDynArray& side, std::size_t count) {
    if (count == 0 || side.size() < count + 1) return;
    const auto last = side.end() - 1;
    // The end value itself stays: with count 3, the values 50, 20, 10, 5, 2, 1 become 50, 20, gap,
    // 1.
    side.erase(last - static_cast<std::ptrdiff_t>(count), last);
    side.insert(side.end() - 1, kBarNaN);
}

}  // namespace

// Builds an ascending list around the table value nearest to the view: one walk goes down to lo,
// one up to hi, both starting at that value. The sides are then thinned and joined, the default is
// inserted, and the view's index is found last because the insertion shifts entries.
void TScrollBarModel::BuildZoomList() {
    double lo = MinLen, hi = MaxLen;
    if (DataMode && AxisLenViewEnable) {
        lo = std::min(LiveMinLen, MinLen);
        hi = std::max(LiveMaxLen, MaxLen);
    }
    std::span<const double> table = kNumberMantissas;
    double m = 10, h = 7.5;
    if (axisFormat_ == afDateTime) table = kTimeZoomLens;
    if (axisFormat_ == afDegree) {
        table = kAngleMantissas;
        m = 60;
        h = 45;
    }
    ZoomLens.clear();
    ZoomIndex = ZoomDefIndex = ZoomNextIndex = -1;
    ZoomMenuDirty = true;
    // A view without length has no place in the scales below.
    double x = ViewLen;
    if (!(x > 0) || !std::isfinite(x)) x = lo > 0 ? lo : hi;
    // Leaves the list empty and the indices at -1, which makes both ZoomIn and ZoomOut refuse.
    if (!(x > 0) || !std::isfinite(x) || !(hi >= lo)) return;
    int e = 0;
    if (axisFormat_ != afDateTime) {
        // x becomes a mantissa with exponent e: on a plain axis 300 ends as 3 with e at 2, and the
        // nearest entry, 2, makes both walks start at 200.
        for (int guard = 0; x > h && guard < 400; ++guard) {
            x /= m;
            ++e;
        }
        for (int guard = 0; x < h / m && guard < 400; ++guard) {
            x *= m;
            --e;
        }
    }
    std::size_t j = 0;
    for (std::size_t i = 1; i < table.size(); ++i)
        if (std::fabs(table[i] - x) < std::fabs(table[j] - x)) j = i;

    // Downward from the current length.
    TDoubleDynArray down;
    {
        std::span<const double> t = table;
        std::size_t i = j;
        int k = e;
        double mm = m;
        for (double v = Scaled(t[i], mm, k); v > lo && down.size() < kMaxSide;
             v = Scaled(t[i], mm, k)) {
            down.push_back(v);
            if (i > 0) {
                --i;
            } else if (axisFormat_ == afDateTime && t.data() == kTimeZoomLens.data()) {
                // Below a second the time table goes on with decimal lengths.
                t = kNumberMantissas;
                mm = 10;
                k = -1;
                // Index 2 with exponent -1 continues at 0.5, then 0.2 and 0.1.
                i = 2;
            } else {
                i = t.size() - 1;
                --k;
            }
        }
        // lo is added only when the last value lies at least 10 % above it; a last value of 1
        // stands in for a lo of 0.95.
        if (down.empty() || down.back() >= 1.1 * lo) down.push_back(lo);
    }

    // Upward from the current length.
    TDoubleDynArray up;
    {
        std::size_t i = j;
        int k = e;
        bool haveNext = true;
        double v = Scaled(table[i], m, k);
        while (v < hi && up.size() < kMaxSide) {
            up.push_back(v);
            if (i + 1 < table.size()) {
                ++i;
            } else if (axisFormat_ == afDateTime) {
                haveNext = false;  // the time table ends at ten days
                break;
            } else {
                i = 0;
                ++k;
            }
            v = Scaled(table[i], m, k);
        }
        if (up.empty()) {
            if (!down.empty() && down.front() > 1.05 * hi) down.front() = hi;
        } else if (up.back() > 0.95 * hi) {
            // A single value here is the starting value, which the join below skips, so its copy
            // in down must take hi instead.
            if (up.size() == 1)
                down.front() = hi;
            else
                up.back() = hi;
        } else {
            // A scale value up to 5 % past hi is preferred to hi itself: with hi at 980 a plain
            // list ends at 1000.
            up.push_back(haveNext && v <= 1.05 * hi ? v : hi);
        }
    }

    // Thinning to about twenty entries: the shorter side keeps up to ten values.
    const std::size_t dn = down.size();
    // The starting value is in both sides but counted once, with down.
    const std::size_t un = up.empty() ? 0 : up.size() - 1;
    if (dn + un > 20) {
        // With 8 values down and 18 up, 6 are too many; the short side loses none and the long
        // side 6, which leaves 20 and a gap.
        const std::size_t excess = dn + un - 20;
        std::size_t a, b;
        if (dn <= un) {
            a = dn > 10 ? dn - 10 : 0;
            b = excess - a;
        } else {
            b = un > 10 ? un - 10 : 0;
            a = excess - b;
        }
        ThinFarEnd(down, a);
        // The size test keeps the starting value in front, since the join drops the first entry of
        // up.
        if (b > 0 && up.size() >= b + 2) ThinFarEnd(up, b);
    }

    ZoomLens.assign(down.rbegin(), down.rend());
    if (up.size() > 1) ZoomLens.insert(ZoomLens.end(), up.begin() + 1, up.end());

    // The default length gets an entry of its own unless one lies within 1 %.
    if (!std::isnan(AxisLenDef) && AxisLenDef >= lo && AxisLenDef <= hi) {
        std::size_t l = 1;
        while (l < ZoomLens.size() && (std::isnan(ZoomLens[l]) || ZoomLens[l] < AxisLenDef)) ++l;
        if (l >= ZoomLens.size()) {
            ZoomDefIndex = 0;
        } else {
            // The entry just below may be the gap, so the last real value before it is compared
            // instead.
            std::size_t below = l - 1;
            if (std::isnan(ZoomLens[below]) && below > 0) --below;
            if (!std::isnan(ZoomLens[below]) && WithinPercent(ZoomLens[below], AxisLenDef)) {
                ZoomDefIndex = static_cast<int>(below);
            } else if (WithinPercent(ZoomLens[l], AxisLenDef)) {
                ZoomDefIndex = static_cast<int>(l);
            } else {
                ZoomLens.insert(ZoomLens.begin() + static_cast<std::ptrdiff_t>(l), AxisLenDef);
                ZoomDefIndex = static_cast<int>(l);
            }
        }
    }
    ZoomIndex = NearestIndex(ZoomLens, ViewLen);
    ZoomNextIndex = std::isnan(AxisLenNext) ? -1 : NearestIndex(ZoomLens, AxisLenNext);
}

void TScrollBarModel::UpdateZoomList() {
    // The list comes first, because the caption and the buttons both read the ZoomIndex it sets.
    BuildZoomList();
    UpdateZoomCaption();
    UpdateZoomButtons();
}

void TScrollBarModel::UpdateZoomCaption() {
    // Without a valid index NaN is formatted, which shows as "-".
    zoomCaption_ = ZoomIndex >= 0 && ZoomIndex < static_cast<int>(ZoomLens.size())
                       ? FormatLength(true, ZoomLens[static_cast<std::size_t>(ZoomIndex)])
                       : FormatLength(true, kBarNaN);
    ControlsChanged();
}

void TScrollBarModel::UpdateZoomButtons() {
    // While the zoom button itself is disabled, both step buttons keep their state.
    if (!EnabledControls.Has(ecZoomButton)) return;
    // The list ascends, so index 0 is the shortest length and leaves nothing to zoom into.
    EnabledControls.Set(ecZoomButtonIn, ZoomIndex > 0);
    EnabledControls.Set(ecZoomButtonOut,
                        ZoomIndex >= 0 && ZoomIndex < static_cast<int>(ZoomLens.size()) - 1);
    ControlsChanged();
}

void TScrollBarModel::UpdateZoomHint() {
    std::string hint = "Выберите масштаб оси X";
    // The next length is named only while it is enabled, set and different from the view.
    if (axisLenNextEnable_ && !std::isnan(AxisLenNext) && AxisLenNext != ViewLen)
        hint += " (следующий " + FormatLength(true, AxisLenNext) + ")";
    if (enabledGridPopupMenu_) hint += ". Всплывающее меню настройки оси - щелчок правой кнопкой";
    zoomHint_ = hint;
    ControlsChanged();
}

bool TScrollBarModel::ZoomOut() {
    const auto count = static_cast<int>(ZoomLens.size());
    int i = ZoomIndex + 1;
    // One step over is enough, because a gap is placed directly before the far end value.
    if (i < count && std::isnan(ZoomLens[static_cast<std::size_t>(i)])) ++i;
    if (ZoomIndex < 0 || i >= count) return false;
    SetViewLen(ZoomLens[static_cast<std::size_t>(i)]);
    return true;
}

bool TScrollBarModel::ZoomIn() {
    int i = ZoomIndex - 1;
    if (i >= 0 && std::isnan(ZoomLens[static_cast<std::size_t>(i)])) --i;
    if (ZoomIndex < 0 || i < 0) return false;
    SetViewLen(ZoomLens[static_cast<std::size_t>(i)]);
    return true;
}

void TScrollBarModel::ChooseZoomEntry(int index, bool ctrl) {
    if (index >= 0 && index < static_cast<int>(ZoomLens.size()) &&
        !std::isnan(ZoomLens[static_cast<std::size_t>(index)]))
        ChooseAxisLen(ZoomLens[static_cast<std::size_t>(index)]);
    // Runs after the choice, and also when the index is a gap or out of range.
    if (ctrl) SetDefaultFromView();
}

}  // namespace vx
