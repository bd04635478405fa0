// Types of the scroll control bar shared by its view model, its chart binding and the
// widgets built on them: label formats, zoom-text formats, the child-control sets and the
// chart and selection the view model talks to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum TAxisFormat : std::uint8_t { afNorm, afDateTime, afDegree };
enum TZoomFormat : std::uint8_t { zfAuto, zfNoPrefix };

enum TVisibleControlComponent : std::uint8_t {
    vcZoomButtonOut,
    vcZoomButton,
    vcZoomButtonIn,
    vcFrameButtonFirst,
    vcFrameButtonPrev,
    vcFramePanelNumer,
    vcFrameButtonNext,
    vcFrameButtonEnd,
    vcFrameButtonPlay,
};
enum TEnabledControlComponent : std::uint8_t {
    ecZoomButtonOut,
    ecZoomButton,
    ecZoomButtonIn,
    ecScrollBar,
    ecFrameButtonFirst,
    ecFrameButtonPrev,
    ecFramePanelNumer,
    ecFrameButtonNext,
    ecFrameButtonEnd,
    ecFrameButtonPlay,
};

// A set of the enumerations above, one bit per value.
template <class E>
class TSmallSet {
public:
    constexpr TSmallSet() = default;
    constexpr TSmallSet(std::initializer_list<E> values) {
        for (E v : values) Include(v);
    }
    static constexpr TSmallSet FromBits(std::uint32_t bits) {
        TSmallSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool Has(E v) const { return (bits_ >> v) & 1U; }
    constexpr void Include(E v) { bits_ |= 1U << v; }
    constexpr void Exclude(E v) { bits_ &= ~(1U << v); }
    constexpr void Set(E v, bool on) { on ? Include(v) : Exclude(v); }
    constexpr std::uint32_t Bits() const { return bits_; }
    friend constexpr bool operator==(TSmallSet, TSmallSet) = default;

private:
    std::uint32_t bits_ = 0;
};
using TVisibleControlComponents = TSmallSet<TVisibleControlComponent>;
using TEnabledControlComponents = TSmallSet<TEnabledControlComponent>;

struct TMinMax {
    double Min = 0;
    double Max = 0;
};
using TDoubleDynArray = std::vector<double>;
using TMinMaxDynArray = std::vector<TMinMax>;

// The chart as the view model sees it: its bottom axis and its repainting. The binding
// to a real chart implements it; tests give a fake.
class IScrollBarChart {
public:
    virtual ~IScrollBarChart() = default;
    virtual double AxisMinimum() const = 0;
    virtual double AxisMaximum() const = 0;
    // Fixed range (the automatic switches go off).
    virtual void SetAxisMinMax(double min, double max) = 0;
    virtual double AxisIncrement() const = 0;
    virtual void SetAxisIncrement(double value) = 0;
    virtual std::string AxisTitle() const = 0;
    virtual void SetAxisTitle(const std::string& text) = 0;
    // Length of the bottom axis in pixels (0 before the first drawing).
    virtual int AxisLength() const = 0;
    // The axis's own label picture (empty: the default one).
    virtual std::string AxisValuesFormat() const = 0;
    virtual bool AxisGridVisible() const = 0;
    virtual void SetAxisGridStatic(bool value) = 0;
    virtual void SetAxisGridIncVisible(bool value) = 0;
    virtual bool AxisMinorGridVisible() const = 0;
    virtual void SetAxisMinorGridVisible(bool value) = 0;
    virtual void SetAxisMinorTickCount(int value) = 0;
    virtual void SetAxisAutomaticMinorTickCount(bool value) = 0;
    virtual void SetAxisMinorGridIncVisible(bool value) = 0;
    virtual void Invalidate() = 0;
    virtual void RepaintToolLayer(bool full) = 0;
    // While suspended, changes are kept but the chart is not repainted.
    virtual void SuspendInvalidate() = 0;
    virtual void ResumeInvalidate() = 0;
};

// The chart's selection as the view model sees it.
class IScrollBarSelection {
public:
    virtual ~IScrollBarSelection() = default;
    virtual void SetDataRange(double min, double max) = 0;
    virtual void SetSelected(bool value) = 0;
};

}  // namespace vx
