/*
 * Moves settings between the view options of a list of axes and a set of named control states. Two
 * static tables tie each check box to a field or a bit, and loading and storing both walk them. A
 * click settles the selection and the list of box kinds, then Load merges the selected axes and
 * boxes into the controls; Store writes one changed control back to the selection. AxisSelected
 * runs parallel to the view's axes and BoxSelected to BoxKinds, so FillAxesList has to run again
 * whenever the number of axes changes.
 */
#include "app/AxisOptionsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/ViewOptions.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"

namespace vx {
namespace {

using namespace axisctl;

// The item is a bit position, not a mask: item 3 tests the value 8. An axis without a tool offers
// nothing.
bool Offers(const TAxisViewOptions& a, int item) {
    return a.Tool && (a.Tool->VisibleBasicPM & (1u << item)) != 0;
}

// The common box settings, by the Bit of their rows.
enum : int {
    // Numbering starts at 0, as the caption rows' bits do, so a Bit means something only together
    // with its row's Kind. These values belong to Kind -1.
    bfSnapRect,
    bfSnapChartRect,
    bfSnapBounds,
    bfSnapPoint,
    bfLockSize,
    bfLockPosition,
    bfAnchorTop,
    bfAnchorRight,
    bfAnchorLeft,
    bfAnchorBottom,
    bfAutoAnchors
};

// A flag other than top, right or left gives akBottom, so this is meant for the four anchor flags
// only.
TAnchors AnchorOf(int flag) {
    switch (flag) {
        case bfAnchorTop:
            return akTop;
        case bfAnchorRight:
            return akRight;
        case bfAnchorLeft:
            return akLeft;
        default:
            return akBottom;
    }
}

bool GetBoxFlag(const TBoxViewOptions& v, int flag) {
    switch (flag) {
        case bfSnapRect:
            return v.SnapToRect;
        case bfSnapChartRect:
            return v.SnapToChartRect;
        case bfSnapBounds:
            return v.SnapToBounds;
        case bfSnapPoint:
            return v.SnapToPoint;
        case bfLockSize:
            return v.LockSize;
        case bfLockPosition:
            return v.LockPosition;
        case bfAutoAnchors:
            return v.AutoAnchors;
        default:
            // The four anchor flags are what remains here; they share one bit set instead of
            // having a bool each.
            return (v.Anchors & AnchorOf(flag)) != 0;
    }
}

void SetBoxFlag(TBoxViewOptions& v, int flag, bool on) {
    switch (flag) {
        case bfSnapRect:
            v.SnapToRect = on;
            break;
        case bfSnapChartRect:
            v.SnapToChartRect = on;
            break;
        case bfSnapBounds:
            v.SnapToBounds = on;
            break;
        case bfSnapPoint:
            v.SnapToPoint = on;
            break;
        case bfLockSize:
            v.LockSize = on;
            break;
        case bfLockPosition:
            v.LockPosition = on;
            break;
        case bfAutoAnchors:
            v.AutoAnchors = on;
            break;
        default:
            // Changes the bit of this edge alone and keeps the other anchors.
            v.Anchors = static_cast<TAnchors>(on ? v.Anchors | AnchorOf(flag)
                                                 : v.Anchors & ~AnchorOf(flag));
    }
}

// The axis's box of a kind and its settings; nullptr when the axis does not offer it.
TBoxViewOptions* BoxView(TAxisViewOptions& a, int kind) {
    // Both the box pointer and the offer bit are required. A caller that gets a view back may
    // therefore use the Box pointer of the same kind without a check, as Default and LoadBoxes do.
    switch (kind) {
        case bkCaption:
            return a.Caption.Box && Offers(a, bmCaption) ? &a.Caption.View : nullptr;
        case bkSignal:
            return a.Signal.Box && Offers(a, bmSignalBox) ? &a.Signal.View : nullptr;
        default:
            return a.Marker.Box && Offers(a, bmMarkerBox) ? &a.Marker.View : nullptr;
    }
}

// Does not look at the offer bit and can return null, so callers dereference the result only after
// BoxView has returned a view for the same axis and kind.
const TCustomAxisPrmBox* BoxOf(const TAxisViewOptions& a, int kind) {
    switch (kind) {
        case bkCaption:
            return a.Caption.Box;
        case bkSignal:
            return a.Signal.Box;
        default:
            return a.Marker.Box;
    }
}

// Sets or clears one bit and keeps the rest: 5 with bit 1 on becomes 7, and 5 with bit 2 off
// becomes 1. The arithmetic runs in a wider type, hence the cast back to eight bits.
std::uint8_t SetBit(std::uint8_t set, int bit, bool on) {
    return static_cast<std::uint8_t>(on ? set | (1u << bit) : set & ~(1u << bit));
}

// Returns nullptr for controls outside the table, such as the radio buttons, colour and
// transparency; StoreBoxes relies on that to tell them apart. The pointer stays valid because the
// table is static.
const TBoxCheckRow* FindBoxRow(const std::string& control) {
    for (const TBoxCheckRow& r : BoxCheckRows())
        if (control == r.Control) return &r;
    return nullptr;
}

}  // namespace

// Each row names the control, its text, the item an axis must offer and the field it edits. Both
// grid rows depend on bmGrid, so they are enabled together. A new check box needs only a row here
// to be loaded and stored.
const std::vector<TAxisCheckRow>& AxisCheckRows() {
    static const std::vector<TAxisCheckRow> rows = {
        {"cbAxisGrid", "Сетка", bmGrid, &TAxisViewOptions::VisibleGrid},
        {"cbAxisGridMinor", "Промежуточная", bmGrid, &TAxisViewOptions::VisibleGridMinor},
        {"cbAxisLabel", "Метки", bmLabel, &TAxisViewOptions::VisibleLabel},
        {"cbAxisFrame", "Рамка", bmFrame, &TAxisViewOptions::VisibleFrame},
        {"cbAxisViewfinder", "Визир", bmViewfinder, &TAxisViewOptions::VisibleZoomViewfinder},
        {"cbAxisMarker", "Значки", bmMarker, &TAxisViewOptions::VisibleMarker},
        {"cbAxisCaption", "Название", bmCaption, &TAxisViewOptions::VisibleCaptionBox},
        {"cbAxisSignalBox", "Параметры сигнала", bmSignalBox, &TAxisViewOptions::VisibleSignalBox},
        {"cbAxisMarkerBox", "Параметры маркеров", bmMarkerBox, &TAxisViewOptions::VisibleMarkerBox},
    };
    return rows;
}

// Rows with a Kind of 0 or more edit the content of that kind of box, and Bit is then a position
// in its options, or for a caption 0 for the number and 1 for the name. Rows with Kind -1 apply to
// boxes of every kind, and Bit is one of the bf flags.
const std::vector<TBoxCheckRow>& BoxCheckRows() {
    static const std::vector<TBoxCheckRow> rows = {
        {"cbCapNumber", "Номер", bkCaption, 0},
        {"cbCapCaption", "Название", bkCaption, 1},
        {"cbSigMax", "Max", bkSignal, soMaximum},
        {"cbSigMin", "Min", bkSignal, soMinimum},
        {"cbSigDC", "...", bkSignal, soDC},
        {"cbSigAC", "~", bkSignal, soAC},
        {"cbSigFreq", "Freq", bkSignal, soFreq},
        {"cbSigDuty", "Duty", bkSignal, soDuty},
        {"cbSigTimp", "Tи", bkSignal, soTimp},
        {"cbMrkM1", "Амплитуду М1", bkMarker, moMarker1},
        {"cbMrkM2", "Амплитуду М2", bkMarker, moMarker2},
        {"cbMrkM12", "Разность амплитуд", bkMarker, moMarker12},
        {"cbBoxSnapRect", "К смежному блоку", -1, bfSnapRect},
        {"cbBoxSnapChartRect", "К границам рамки", -1, bfSnapChartRect},
        {"cbBoxSnapBounds", "К границам экрана", -1, bfSnapBounds},
        {"cbBoxSnapPoint", "К связанной оси", -1, bfSnapPoint},
        {"cbBoxLockSize", "Зафиксировать размер", -1, bfLockSize},
        {"cbBoxLockPos", "Зафиксировать положение", -1, bfLockPosition},
        {"cbBoxAnchorTop", "К верхнему краю", -1, bfAnchorTop},
        {"cbBoxAnchorRight", "К правому краю", -1, bfAnchorRight},
        {"cbBoxAnchorLeft", "К левому краю", -1, bfAnchorLeft},
        {"cbBoxAnchorBottom", "К нижнему краю", -1, bfAnchorBottom},
        {"cbBoxAutoAnchors", "Автоматически", -1, bfAutoAnchors},
    };
    return rows;
}

// The kind is an index into the captions; a kind out of range gives an empty text.
const char* BoxKindCaption(int kind) {
    static const char* const captions[] = {"Название", "Параметры сигнала", "Параметры маркеров"};
    return kind >= 0 && kind < 3 ? captions[kind] : "";
}

std::string AxisListText(int index, int count, const std::string& caption) {
    char buf[16];
    // The number is padded to two places once the list has ten axes or more, so that the texts
    // line up: index 2 gives "3. " among 5 axes and " 3. " among 12.
    std::snprintf(buf, sizeof buf, count < 10 ? "%1d. " : "%2d. ", index + 1);
    return buf + (caption.empty() ? std::string("Безымянная") : caption);
}

std::vector<std::string> TAxisOptionsModel::AxisTexts() const {
    std::vector<std::string> texts;
    if (!view_) return texts;
    const int n = static_cast<int>(view_->Axes.size());
    for (int i = 0; i < n; ++i) {
        const TAxisViewOptions& a = view_->Axes[static_cast<std::size_t>(i)];
        texts.push_back(AxisListText(i, n, a.Tool ? a.Tool->Caption() : std::string()));
    }
    return texts;
}

// Resets the selection and the box list but leaves the view and the controls as they are.
void TAxisOptionsModel::Clear() {
    AxisSelected.clear();
    AxisCurrent = -1;
    BoxKinds.clear();
    BoxSelected.clear();
    BoxCurrent = -1;
}

// Marks the first axis as current without selecting it; SelectCurrentAxis does that afterwards.
// With no view or no axes the list is empty and the current index is -1.
void TAxisOptionsModel::FillAxesList() {
    const std::size_t n = view_ ? view_->Axes.size() : 0;
    AxisSelected.assign(n, false);
    AxisCurrent = n > 0 ? 0 : -1;
}

int TAxisOptionsModel::SelectedAxisCount() const {
    return static_cast<int>(std::count(AxisSelected.begin(), AxisSelected.end(), true));
}

int TAxisOptionsModel::SelectedBoxCount() const {
    return static_cast<int>(std::count(BoxSelected.begin(), BoxSelected.end(), true));
}

bool TAxisOptionsModel::AnyBoxKindSelected(int kind) const {
    for (std::size_t i = 0; i < BoxKinds.size(); ++i)
        if (BoxSelected[i] && BoxKinds[i] == kind) return true;
    return false;
}

// Lists a box kind once if at least one selected axis offers it. The order of items has to match
// the kind numbers, because the index k itself is stored as the kind.
void TAxisOptionsModel::FillBoxList() {
    std::vector<int> kinds;
    const int items[] = {bmCaption, bmSignalBox, bmMarkerBox};
    for (int k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < AxisSelected.size(); ++i) {
            if (AxisSelected[i] && Offers(view_->Axes[i], items[k])) {
                kinds.push_back(k);
                break;
            }
        }
    }
    // An unchanged list keeps its selection, so moving between axes with the same boxes does not
    // lose the chosen box. A changed list starts with nothing selected.
    if (kinds == BoxKinds) return;
    BoxKinds = kinds;
    BoxSelected.assign(kinds.size(), false);
    BoxCurrent = kinds.empty() ? -1 : 0;
}

namespace {

// The first selected entry becomes current when the current one was not selected; with
// none selected, the current one is.
void SelectCurrent(std::vector<bool>& selected, int& current) {
    if (current < 0 || current >= static_cast<int>(selected.size())) return;
    if (selected[static_cast<std::size_t>(current)]) return;
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) {
            current = static_cast<int>(i);
            return;
        }
    selected[static_cast<std::size_t>(current)] = true;
}

}  // namespace

void TAxisOptionsModel::SelectCurrentAxis() {
    SelectCurrent(AxisSelected, AxisCurrent);
}

void TAxisOptionsModel::SelectCurrentBox() {
    SelectCurrent(BoxSelected, BoxCurrent);
}

// When the last axis was deselected, only the current one is selected again, and the box list and
// controls stay untouched. Otherwise the box list has to be rebuilt before Load, since LoadBoxes
// walks BoxKinds and BoxSelected.
void TAxisOptionsModel::AxisClick() {
    if (SelectedAxisCount() == 0) {
        SelectCurrentAxis();
        return;
    }
    SelectCurrentAxis();
    FillBoxList();
    // A rebuilt list has no selection, so its first box is taken.
    if (SelectedBoxCount() == 0 && !BoxSelected.empty()) {
        BoxSelected[0] = true;
        BoxCurrent = 0;
    }
    SelectCurrentBox();
    Load(og::Axes | og::Boxes);
}

void TAxisOptionsModel::BoxClick() {
    if (SelectedBoxCount() == 0) {
        SelectCurrentBox();
        return;
    }
    SelectCurrentBox();
    Load(og::Boxes);
}

// Folds one more value into a check box. Marked tells whether this load has already delivered a
// value: the first is taken as it is, and a later different one grays the box for good. True,
// false, true leaves Value 1 and Grayed set.
void TAxisOptionsModel::MergeCheck(const std::string& name, bool value) {
    TControlState& s = C(name);
    if (!s.Enabled) {
        s.Value = 0;
        s.Grayed = false;
        return;
    }
    if (!s.Marked) {
        s.Marked = true;
        s.Value = value;
        s.Grayed = false;
    } else if (!s.Grayed && (s.Value != 0) != value) {
        s.Grayed = true;
    }
}

// Merges a pair of radio buttons, keeping Marked on the first button only. Differing values clear
// both, and they stay cleared: after true and false both are 0, a further false matches the 0 and
// changes nothing, and a further true clears them again.
void TAxisOptionsModel::MergeRadio(const std::string& on, const std::string& off, bool firstOn) {
    TControlState& a = C(on);
    TControlState& b = C(off);
    if (!a.Enabled) {
        a.Value = b.Value = 0;
        return;
    }
    if (!a.Marked) {
        a.Marked = true;
        a.Value = firstOn;
        b.Value = !firstOn;
    } else if ((a.Value != 0) != firstOn) {
        a.Value = b.Value = 0;
    }
}

void TAxisOptionsModel::Load(std::uint8_t mask) {
    if (!view_ || !controls_) return;
    if (mask & og::Axes) LoadAxes();
    if (mask & og::Boxes) LoadBoxes();
}

// Works in a fixed order: enable the controls and reset Marked, merge the selected axes, clear
// what is disabled, then fill the single-valued controls. The merge helpers read Enabled and
// Marked, so both must be set first.
void TAxisOptionsModel::LoadAxes() {
    const bool any = !view_->Axes.empty();
    C(axctl::Area).Enabled = any;
    C(axctl::AxisPanel).Enabled = any;
    const auto offered = [this](int item) {
        for (std::size_t i = 0; i < AxisSelected.size(); ++i)
            if (AxisSelected[i] && Offers(view_->Axes[i], item)) return true;
        return false;
    };
    for (const TAxisCheckRow& r : AxisCheckRows()) {
        TControlState& s = C(r.Control);
        s.Enabled = any && offered(r.Item);
        s.Marked = false;
    }
    C(axctl::Left).Enabled = C(axctl::Right).Enabled = any && offered(bmAxisLeft);
    C(axctl::Left).Marked = false;
    C(axctl::Color).Enabled = any && offered(bmColor);
    C(axctl::Width).Enabled = any && offered(bmWidth);
    C(axctl::Transparency).Enabled = any;
    if (!any) return;
    for (std::size_t i = 0; i < AxisSelected.size(); ++i) {
        if (!AxisSelected[i]) continue;
        const TAxisViewOptions& a = view_->Axes[i];
        // Axes that do not offer the item are passed over, so they cannot gray a box that the
        // other axes agree on.
        for (const TAxisCheckRow& r : AxisCheckRows())
            if (Offers(a, r.Item)) MergeCheck(r.Control, a.*r.Field);
        if (Offers(a, bmAxisLeft)) MergeRadio(axctl::Left, axctl::Right, a.AxisLayout == 0);
    }
    // Controls no selected axis offers were never merged: a disabled control is cleared.
    for (const TAxisCheckRow& r : AxisCheckRows())
        if (!C(r.Control).Enabled) C(r.Control).Value = 0, C(r.Control).Grayed = false;
    if (!C(axctl::Left).Enabled) C(axctl::Left).Value = C(axctl::Right).Value = 0;
    // Colour, transparency and width are not merged: they show the current axis, although
    // StoreAxes writes them to the whole selection. The default colour is offered only while a
    // single axis is selected.
    if (AxisCurrent >= 0 && AxisCurrent < static_cast<int>(view_->Axes.size())) {
        const TAxisViewOptions& cur = view_->Axes[static_cast<std::size_t>(AxisCurrent)];
        TControlState& color = C(axctl::Color);
        color.Value = cur.Color;
        color.DefaultColor = cur.Tool ? cur.Tool->Designed.Color : cur.Color;
        color.OfferDefault = SelectedAxisCount() == 1;
        C(axctl::Transparency).Value = cur.GridTransparency;
        C(axctl::Width).Value = cur.SeriesWidth;
    }
}

// Follows the order of LoadAxes, but over each pair of a selected box kind and a selected axis.
// The rows common to all kinds are merged across kinds too, so two axes with two kinds can feed
// four views into one check box.
void TAxisOptionsModel::LoadBoxes() {
    const bool any = !BoxKinds.empty();
    C(axctl::BoxPanel).Enabled = any;
    const std::string panels[] = {axctl::CaptionPanel, axctl::SignalPanel, axctl::MarkerPanel};
    for (int k = 0; k < 3; ++k) C(panels[k]).Enabled = any && AnyBoxKindSelected(k);
    for (const TBoxCheckRow& r : BoxCheckRows()) {
        TControlState& s = C(r.Control);
        // Kind doubles as the index into panels, so the rows with Kind -1 must be caught before
        // the lookup.
        s.Enabled = r.Kind < 0 ? any : C(panels[r.Kind]).Enabled;
        s.Marked = false;
    }
    C(axctl::CapHorz).Enabled = C(axctl::CapVert).Enabled = C(axctl::CaptionPanel).Enabled;
    C(axctl::SigPlus).Enabled = C(axctl::SigMinus).Enabled = C(axctl::SignalPanel).Enabled;
    // Only the first button of each pair needs the reset, since MergeRadio keeps its mark there.
    C(axctl::CapHorz).Marked = C(axctl::SigPlus).Marked = false;
    C(axctl::BoxColor).Enabled = C(axctl::BoxTransparency).Enabled = any;
    DcBarColor = C("cbSigDC").Enabled ? clBlack : clGrayText;
    const bool currentIsCaption = BoxCurrent >= 0 &&
                                  BoxCurrent < static_cast<int>(BoxKinds.size()) &&
                                  BoxKinds[static_cast<std::size_t>(BoxCurrent)] == bkCaption;
    // A caption box has SnapToRect forced off in StoreBoxes, so the control is disabled for a
    // caption alone. Kinds are listed once each, so more than one selected box means that at least
    // one is not a caption.
    C(axctl::SnapRect).Enabled = any && (SelectedBoxCount() > 1 || !currentIsCaption);

    for (std::size_t e = 0; e < BoxKinds.size(); ++e) {
        if (!BoxSelected[e]) continue;
        const int kind = BoxKinds[e];
        for (std::size_t i = 0; i < AxisSelected.size(); ++i) {
            if (!AxisSelected[i]) continue;
            TAxisViewOptions& a = view_->Axes[i];
            TBoxViewOptions* v = BoxView(a, kind);
            // A listed kind may be offered by just some of the selected axes; the others are
            // skipped.
            if (!v) continue;
            for (const TBoxCheckRow& r : BoxCheckRows()) {
                if (r.Kind != kind) continue;
                bool value = false;
                if (kind == bkCaption)
                    value = r.Bit == 0 ? a.Caption.VisibleNumber : a.Caption.VisibleCaption;
                else if (kind == bkSignal)
                    value = (a.Signal.Options >> r.Bit) & 1u;
                else
                    value = (a.Marker.Options >> r.Bit) & 1u;
                MergeCheck(r.Control, value);
            }
            if (kind == bkCaption)
                MergeRadio(axctl::CapHorz, axctl::CapVert, a.Caption.Alignment == 0);
            if (kind == bkSignal)
                MergeRadio(axctl::SigPlus, axctl::SigMinus, a.Signal.ImpLevel == 0);
            for (const TBoxCheckRow& r : BoxCheckRows())
                if (r.Kind < 0) MergeCheck(r.Control, GetBoxFlag(*v, r.Bit));
        }
    }
    for (const TBoxCheckRow& r : BoxCheckRows())
        if (!C(r.Control).Enabled) C(r.Control).Value = 0, C(r.Control).Grayed = false;
    if (!C(axctl::CapHorz).Enabled) C(axctl::CapHorz).Value = C(axctl::CapVert).Value = 0;
    if (!C(axctl::SigPlus).Enabled) C(axctl::SigPlus).Value = C(axctl::SigMinus).Value = 0;

    if (AxisCurrent >= 0 && AxisCurrent < static_cast<int>(view_->Axes.size()) && BoxCurrent >= 0 &&
        BoxCurrent < static_cast<int>(BoxKinds.size())) {
        TAxisViewOptions& cur = view_->Axes[static_cast<std::size_t>(AxisCurrent)];
        const int kind = BoxKinds[static_cast<std::size_t>(BoxCurrent)];
        // If the current axis lacks the current kind, the colour and transparency controls keep
        // their former values. The default colour left here is also what Default later applies.
        if (const TBoxViewOptions* v = BoxView(cur, kind)) {
            TControlState& color = C(axctl::BoxColor);
            color.Value = v->BgColor;
            color.DefaultColor = DefaultBoxColor(*BoxOf(cur, kind));
            C(axctl::BoxTransparency).Value = v->BgTransparency;
        }
    }
}

void TAxisOptionsModel::Store(std::uint8_t mask, const std::string& control) {
    // The pointer checks come first because the value is read through the controls. A NaN stores
    // nothing; it would pass through the clamps below and has no defined conversion to an integer.
    if (!view_ || !controls_ || std::isnan(C(control).Value)) return;
    if (mask & og::Axes) StoreAxes(control);
    if (mask & og::Boxes) StoreBoxes(control);
}

// Writes just the named control to each selected axis, so other settings on which the axes differ
// are left alone.
void TAxisOptionsModel::StoreAxes(const std::string& control) {
    const double value = C(control).Value;
    for (std::size_t i = 0; i < AxisSelected.size(); ++i) {
        if (!AxisSelected[i]) continue;
        TAxisViewOptions& a = view_->Axes[i];
        for (const TAxisCheckRow& r : AxisCheckRows())
            if (control == r.Control && Offers(a, r.Item)) a.*r.Field = value != 0;
        // The layout is read from the Right button whichever of the two was named, so both must
        // hold their new state before Store is called.
        if ((control == axctl::Left && Offers(a, bmAxisLeft)) ||
            (control == axctl::Right && Offers(a, bmAxisRight)))
            a.AxisLayout = C(axctl::Right).Value != 0 ? 1 : 0;
        if (control == axctl::Color && Offers(a, bmColor)) a.Color = static_cast<TColor>(value);
        // Clamped before the narrowing cast: 7 is stored as 5 and 0 as 1.
        if (control == axctl::Width && Offers(a, bmWidth))
            a.SeriesWidth = static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 1.0, 5.0)));
        // Needs no offer check, in line with LoadAxes, which enables this control whenever there
        // are axes.
        if (control == axctl::Transparency)
            a.GridTransparency =
                static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0, 80.0)));
    }
}

// Writes the named control to each selected kind on each selected axis that has such a box. The
// branches depend on their order: rows of one kind first, then the radio pairs, then the common
// rows, and last the controls without a row.
void TAxisOptionsModel::StoreBoxes(const std::string& control) {
    const double value = C(control).Value;
    const TBoxCheckRow* row = FindBoxRow(control);
    for (std::size_t e = 0; e < BoxKinds.size(); ++e) {
        if (!BoxSelected[e]) continue;
        const int kind = BoxKinds[e];
        for (std::size_t i = 0; i < AxisSelected.size(); ++i) {
            if (!AxisSelected[i]) continue;
            TAxisViewOptions& a = view_->Axes[i];
            TBoxViewOptions* v = BoxView(a, kind);
            if (!v) continue;
            if (row && row->Kind >= 0) {
                // A signal check box, for example, must not touch the caption or marker boxes
                // selected along with it.
                if (row->Kind != kind) continue;
                const bool on = value != 0;
                if (kind == bkCaption)
                    (row->Bit == 0 ? a.Caption.VisibleNumber : a.Caption.VisibleCaption) = on;
                else if (kind == bkSignal)
                    a.Signal.Options = SetBit(a.Signal.Options, row->Bit, on);
                else
                    a.Marker.Options = SetBit(a.Marker.Options, row->Bit, on);
            } else if (control == axctl::CapHorz || control == axctl::CapVert) {
                // As with the axis layout, the second button decides for both names, so the pair
                // has to be up to date.
                if (kind == bkCaption) a.Caption.Alignment = C(axctl::CapVert).Value != 0 ? 1 : 0;
            } else if (control == axctl::SigPlus || control == axctl::SigMinus) {
                if (kind == bkSignal) a.Signal.ImpLevel = C(axctl::SigMinus).Value != 0 ? 1 : 0;
            } else if (row) {
                SetBoxFlag(*v, row->Bit, value != 0);
            } else if (control == axctl::BoxColor) {
                v->BgColor = static_cast<TColor>(value);
            } else if (control == axctl::BoxTransparency) {
                v->BgTransparency =
                    static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0, 80.0)));
            }
            // A caption box never snaps to the boxes beside it.
            if (kind == bkCaption) a.Caption.View.SnapToRect = false;
        }
    }
}

// Resets all axes of the view, not just the selected ones, and all listed box kinds whether
// selected or not. The controls are not refreshed here, so they show the result only after a Load.
void TAxisOptionsModel::Default(std::uint8_t mask) {
    if (!view_) return;
    if (mask & og::Axes)
        for (TAxisViewOptions& a : view_->Axes) DefaultAxis(a);
    if (mask & og::Boxes) {
        // Taken from the control, where LoadBoxes put the default of the current box; without
        // controls it is clNone. This one colour goes to all the kinds reset below.
        const TColor color = controls_ ? C(axctl::BoxColor).DefaultColor : clNone;
        for (int kind : BoxKinds) {
            for (TAxisViewOptions& a : view_->Axes) {
                TBoxViewOptions* v = BoxView(a, kind);
                if (!v) continue;
                if (kind == bkCaption) {
                    a.Caption.VisibleNumber = a.Caption.Box->DefaultVisibleNumber();
                    a.Caption.VisibleCaption = a.Caption.Box->DefaultVisibleCaption();
                    a.Caption.Alignment = a.Caption.Box->DefaultAlignment();
                } else if (kind == bkSignal) {
                    a.Signal.Options = a.Signal.Box->DefaultOptions();
                    a.Signal.ImpLevel = a.Signal.Box->DefaultImpLevel();
                } else {
                    a.Marker.Options = a.Marker.Box->DefaultOptions();
                }
                DefaultBoxSettings(*v, *BoxOf(a, kind));
                // Comes after DefaultBoxSettings so that this colour is the one that remains.
                v->BgColor = color;
            }
        }
    }
}

}  // namespace vx
