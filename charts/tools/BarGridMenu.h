// The grid menu of the scroll control bar: static grid, the major step of the bottom axis
// (automatic or one of nine round values fitted to the view) and the minor grid with its
// divisors. The item states and the commands are plain functions over the bar's model; the
// one menu of the program only shows them.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "charts/tools/ScrollBarModel.h"
#include "toolkit/Menus.h"

namespace vx {
class TChartScrollControlBar;
}

namespace vx::cscb {

inline constexpr int kGridMenuCount = 21;
inline constexpr int kGridStepFirst = 4;    // items 4..12: the major steps
inline constexpr int kMinorStepFirst = 17;  // items 17..20: step / 2 .. step / 5
inline constexpr TColor clGridFinerItem = 0xFFF4F4;
inline constexpr TColor clGridCoarserItem = 0xF4F4FF;

// The nine candidate steps of items 4..12 (NaN: the item stays hidden) and the formats of
// their captions.
struct TGridSteps {
    std::array<double, 9> Value{};
    std::array<TAxisFormat, 9> Format{};
};

// The step that `pixels` of an axis `axisPixels` long cover when it shows `span`.
double GridTargetStep(double span, int axisPixels, int pixels);
// afNorm and afDegree from the target step; afDateTime from the span (and the target step
// below 12 s of span).
TGridSteps GridStepCandidates(TAxisFormat format, double span, double target);

struct TGridMenuItemState {
    bool Visible = true, Enabled = true, Checked = false;
    std::string Caption;  // set for the step items
    double Value = 0;     // the step of items 4..12, the divisor of items 17..20
};
using TGridMenuState = std::array<TGridMenuItemState, kGridMenuCount>;

// Takes the minor grid's visibility back from the axis, then works out every item.
TGridMenuState PrepareGridMenu(TScrollBarModel& model);
// One item's command; ctrl: Ctrl was held at the choice. Items hidden or disabled in state
// do nothing.
void GridCommand(TScrollBarModel& model, const TGridMenuState& state, int index, bool ctrl);

// The one grid menu of the program, bound to the bar that opened it last.
class TGridPopupMenu final : public TMenuItemPainter {
public:
    static TGridPopupMenu& Instance();
    // The menu if it has been made.
    static TGridPopupMenu* Existing();
    static void Free();

    TPopupMenu& Menu() { return *menu_; }
    TScrollBarModel* Target() const { return target_; }
    const TGridMenuState& State() const { return state_; }
    // Binds the menu to the model and brings its items up to date.
    void Prepare(TScrollBarModel& model);
    // Forgets the model when it was the target (a bar going away).
    void Unbind(const TScrollBarModel* model);
    // The command of a root item for the bound model.
    void Command(int index);

    void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) override;
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override;

private:
    TGridPopupMenu();
    std::unique_ptr<TPopupMenu> menu_;
    TScrollBarModel* target_ = nullptr;
    TGridMenuState state_{};
};

}  // namespace vx::cscb
