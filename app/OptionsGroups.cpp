/*
 * Moves values between the settings and the control states by walking one table of rows, filtered
 * by a mask of group bits. Open fills the working copy, LoadGroups brings it to Controls,
 * StoreGroups writes edited values back and DefaultGroups resets the settings. Axes and boxes are
 * passed on to the axis model, which works on the same View and Controls. Firing order and strip
 * flags live outside the table, so the ruler group handles them separately.
 */
#include "app/OptionsGroups.h"

#include <algorithm>
#include <cmath>

#include "app/SettingsTable.h"
#include "app/ViewOptions.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"

namespace vx {
namespace {

// Rows of the ruler group count only while a ruler exists.
bool InMask(const TSettingRow& r, std::uint8_t mask, bool ruler) {
    return (r.Group & mask) != 0 && (r.Group != og::Ruler || ruler);
}

}  // namespace

TOptionsGroups::TOptionsGroups() {
    Axes.Bind(&View, &Controls);
    TextWidth = [](const std::string& text) { return 7 * static_cast<int>(text.size()); };
}

// The axis list is filled last because it is built from the new View.
void TOptionsGroups::Open(const TOptionsContext& context) {
    Context = context;
    Axes.Clear();
    View = ReadViewOptions(Context);
    Axes.FillAxesList();
}

// Context stays set, so HasRuler keeps its answer until the next Open.
void TOptionsGroups::Close() {
    View = TViewOptions();
    Axes.Clear();
}

void TOptionsGroups::LoadGroups(std::uint8_t mask) {
    Loading = true;
    TSettingData data{Targets, &View};
    for (const TSettingRow& r : SettingRows()) {
        if (!InMask(r, mask, HasRuler()) || r.Group == og::Colors) continue;
        const double v = r.Get(data);
        // NaN means there is no value to show; the control keeps its state.
        if (std::isnan(v)) continue;
        Controls[r.Control].Value = r.Kind == TSettingKind::Radio ? (v != 0) : v;
        // The partner of a radio button gets the opposite: v = 0 gives 0 here and 1 there.
        if (r.Pair) Controls[r.Pair].Value = v == 0;
    }
    if ((mask & og::Ruler) && HasRuler()) {
        StripVisible = View.Ruler.CylinderVisible;
        ChangeCylinderOrder(View.Ruler.CylinderOrder);
    }
    if (mask & og::Colors) LoadColors();
    Axes.Load(mask);
    Loading = false;
}

void TOptionsGroups::LoadColors() {
    const bool chart = View.Chart != nullptr;
    Controls["tsView"].Enabled = chart;
    if (!chart) return;
    TSettingData data{Targets, &View};
    for (const TSettingRow& r : SettingRows()) {
        if (r.Group != og::Colors) continue;
        TControlState& s = Controls[r.Control];
        s.Value = r.Get(data);
        s.Enabled = true;
        if (r.Kind == TSettingKind::Color) s.DefaultColor = static_cast<TColor>(r.Default);
    }
    // Both names must stay in the table, as the results are dereferenced unchecked.
    const TSettingRow& bg = *FindSettingRow("ceSelectBg");
    const TSettingRow& trans = *FindSettingRow("seSelectTrans");
    Controls["ceSelectMarker"].Enabled = Context.Selection != nullptr;
    if (!Context.Selection) {
        // The background then stands for the zoom rectangles.
        if (Context.ScrollBar) {
            Controls["ceSelectBg"].Value = Context.ScrollBar->Model().ZoomRectBrusColor;
            Controls["seSelectTrans"].Value = Context.ScrollBar->Model().ZoomRectTransparency;
        } else {
            Controls["ceSelectBg"].Value = bg.Default;
            Controls["seSelectTrans"].Value = trans.Default;
        }
    }
    Controls["pnMarkers"].Enabled = Context.Marker1 || Context.Marker2;
    Controls["ceMarker1"].Enabled = Context.Marker1 != nullptr;
    Controls["ceMarker2"].Enabled = Context.Marker2 != nullptr;
}

void TOptionsGroups::StoreGroups(std::uint8_t mask, const std::string& control) {
    TSettingData data{Targets, &View};
    for (const TSettingRow& r : SettingRows()) {
        if (!InMask(r, mask, HasRuler())) continue;
        if (r.Group == og::Colors && !View.Chart) continue;
        const TControlState* s = Controls.Find(r.Control);
        // Controls without a state or a value leave their setting untouched.
        if (!s || std::isnan(s->Value)) continue;
        r.Set(data, ClampSetting(r, s->Value));
    }
    if ((mask & og::Ruler) && HasRuler()) {
        // OrderText also holds rejected input, so an invalid order is not stored and the previous
        // one remains. The strip flags are stored either way.
        if (OrderFrameColor == clBtnShadow && ParseFiringOrder(OrderText, nullptr, nullptr))
            View.Ruler.CylinderOrder = OrderText;
        View.Ruler.CylinderVisible = StripVisible;
    }
    if (!control.empty()) Axes.Store(mask, control);
}

// Table defaults go to the settings, not to Controls, so LoadGroups must follow to show them. Rows
// marked RulerDefault are skipped because RulerDefaultOptions supplies the ruler's values.
void TOptionsGroups::DefaultGroups(std::uint8_t mask) {
    TSettingData data{Targets, &View};
    for (const TSettingRow& r : SettingRows()) {
        if (!InMask(r, mask, HasRuler()) || r.RulerDefault) continue;
        if (r.Group == og::Colors && !View.Chart) continue;
        r.Set(data, r.Default);
    }
    if ((mask & og::Ruler) && HasRuler()) View.Ruler = RulerDefaultOptions(Context.Ruler);
    Axes.Default(mask);
}

bool TOptionsGroups::ChangeCylinderOrder(const std::string& text) {
    OrderText = text;
    std::array<std::uint8_t, 12> numbers{};
    int count = 0;
    if (!ParseFiringOrder(text, &numbers, &count)) {
        OrderFrameColor = clRed;
        return false;
    }
    OrderFrameColor = clBtnShadow;
    CylinderCount = count;
    int right = 0;
    for (int k = 0; k < count; ++k) {
        // Each column is as wide as its number with a dash, plus one pixel. At 7 pixels per
        // character, "1-3-4-2" gives right edges 15, 30, 45 and 60.
        right += TextWidth(std::to_string(numbers[static_cast<std::size_t>(k)]) + "-") + 1;
        ColumnRight[static_cast<std::size_t>(k)] = right;
    }
    return true;
}

int TOptionsGroups::StripColumnAt(int x) const {
    int left = 0;
    for (int k = 0; k < CylinderCount; ++k) {
        const int right = ColumnRight[static_cast<std::size_t>(k)];
        // Neighbours share an edge and the left one wins: with edges 15 and 30, x = 15 is column 0
        // and x = 16 column 1.
        if (left <= x && x <= right) return k;
        left = right;
    }
    return -1;
}

bool TOptionsGroups::ToggleStripAt(int x) {
    const int k = StripColumnAt(x);
    if (k < 0) return false;
    StripVisible[static_cast<std::size_t>(k)] = !StripVisible[static_cast<std::size_t>(k)];
    return true;
}

// The full width spans 720 degrees: for w = 360 and l = 4, angle 180 gives 90 + 4 = 94.
int DiagramX(double angle, int w, int l) {
    return static_cast<int>(std::nearbyint(w / 720.0 * angle)) + l;
}

// Clamping to 90 degrees either way keeps both bars inside the diagram and their ends in order.
// Angles oc 40, oo 15, co 10, cc 50 give exhaust 140 to 370 and intake 345 to 590.
TValveBars ValveBars(double oc, double oo, double co, double cc) {
    const auto c = [](double a) { return std::clamp(a, -90.0, 90.0); };
    return {180 - c(oc), 360 + c(co), 360 - c(oo), 540 + c(cc)};
}

}  // namespace vx
