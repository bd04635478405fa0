// The axis and box part of the settings dialog's view page without widgets: the axis list
// and the box list with their selections, the merge of the selected axes' and boxes'
// values into the controls (a differing value leaves a check box undecided and a radio
// pair off), the enabling by what each axis offers in its popup menu, the store of one
// changed control into every selected axis or box that offers it, and the defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/OptionsControls.h"
#include "app/OptionsTypes.h"

namespace vx {

enum TBoxListKind : int { bkCaption, bkSignal, bkMarker };

struct TAxisCheckRow {
    const char* Control;
    const char* Caption;
    int Item;  // axisctl::TBasicMenuItem that offers it
    bool TAxisViewOptions::*Field;
};
struct TBoxCheckRow {
    const char* Control;
    const char* Caption;
    int Kind;  // TBoxListKind, or -1 for the common box settings
    int Bit;   // option bit (signal and marker boxes) or anchor bit; -1: a flag
};

// The check boxes of the axis panel, in panel order.
const std::vector<TAxisCheckRow>& AxisCheckRows();
// The check boxes of the box panel and its sub-panels, in panel order.
const std::vector<TBoxCheckRow>& BoxCheckRows();
const char* BoxKindCaption(int kind);
// "%1d. " below ten axes, "%2d. " from ten, then the caption or "Безымянная".
std::string AxisListText(int index, int count, const std::string& caption);

class TAxisOptionsModel {
public:
    void Bind(TViewOptions* view, TControlStates* controls) {
        view_ = view;
        controls_ = controls;
    }

    // ---- Axis list ----
    std::vector<std::string> AxisTexts() const;
    std::vector<bool> AxisSelected;
    int AxisCurrent = -1;
    // ---- Box list ----
    std::vector<int> BoxKinds;
    std::vector<bool> BoxSelected;
    int BoxCurrent = -1;

    // Lists emptied.
    void Clear();
    // The axis list after the working copy was read: one entry per axis, nothing selected.
    void FillAxesList();
    // The kinds present among the selected axes; unchanged kinds keep the list and its
    // selection, others rebuild it with nothing selected.
    void FillBoxList();
    // The current entry becomes a selected one.
    void SelectCurrentAxis();
    void SelectCurrentBox();
    // A click in the axis list after its selection changed: with an axis selected the box
    // list is refilled, its first entry selected when none is, and groups 0x20 and 0x40
    // loaded; with none the current entry is selected again.
    void AxisClick();
    // A click in the box list: loads group 0x40 (nothing selected: the current entry again).
    void BoxClick();

    void Load(std::uint8_t mask);
    void Store(std::uint8_t mask, const std::string& control);
    void Default(std::uint8_t mask);

    // The bar that turns "..." into the DC sign.
    TColor DcBarColor = clBlack;

private:
    int SelectedAxisCount() const;
    int SelectedBoxCount() const;
    bool AnyBoxKindSelected(int kind) const;
    void LoadAxes();
    void LoadBoxes();
    void StoreAxes(const std::string& control);
    void StoreBoxes(const std::string& control);
    void MergeCheck(const std::string& name, bool value);
    void MergeRadio(const std::string& on, const std::string& off, bool firstOn);
    TControlState& C(const std::string& name) { return (*controls_)[name]; }

    TViewOptions* view_ = nullptr;
    TControlStates* controls_ = nullptr;
};

// The control names of the axis panel besides its check boxes.
namespace axctl {
inline const std::string Area = "pnAxesArea";
inline const std::string AxisPanel = "pnAxis";
inline const std::string Left = "rbAxisLeft";
inline const std::string Right = "rbAxisRight";
inline const std::string Color = "ceAxisColor";
inline const std::string Transparency = "seAxisTrans";
inline const std::string Width = "seAxisWidth";
inline const std::string BoxPanel = "pnBox";
inline const std::string CaptionPanel = "pnBoxCaption";
inline const std::string SignalPanel = "pnBoxSignal";
inline const std::string MarkerPanel = "pnBoxMarker";
inline const std::string CapHorz = "rbCapHorz";
inline const std::string CapVert = "rbCapVert";
inline const std::string SigPlus = "rbSigPlus";
inline const std::string SigMinus = "rbSigMinus";
inline const std::string SnapRect = "cbBoxSnapRect";
inline const std::string BoxColor = "ceBoxColor";
inline const std::string BoxTransparency = "seBoxTrans";
}  // namespace axctl

}  // namespace vx
