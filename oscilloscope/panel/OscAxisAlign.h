// The arrangement of the oscilloscope's axis bands: the six buttons of the tool bar (even
// along one side, even in pairs, centres combined, the factory layout, two user presets),
// the factory layout itself and the two presets, each of which takes the bands and sides
// of channel slots 0..8 from a settings file the user chose.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <string>

#include "charts/tools/AxisControlToolEx.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"

class QBoxLayout;
class QToolButton;

namespace vx {

class IniFile;
class TAlignAxisUserDialog;
class TOscPanelWindow;

inline constexpr int kAxisPresetCount = 2;

// The presets, numbered 1 and 2 (index 0 and 1 here); an empty title means the default one.
struct TAxisPresetTable {
    std::array<std::string, kAxisPresetCount> File;
    std::array<std::string, kAxisPresetCount> Title;
};

// Section "Osc", keys "AlignUserFile1", "AlignUserTitle1"...; a missing key keeps the value.
void ReadAxisPresets(const IniFile& ini, TAxisPresetTable& table);
void WriteAxisPresets(IniFile& ini, const TAxisPresetTable& table);

// The factory place of axis slot 0..9: five bands of 20 per cent from the top, the even
// slot on the left, the odd one on the right without its grid.
struct TAxisSlotPlace {
    double Start = 0, End = 0;
    TAxisVLayout Side = alLeft;
    bool HideGrid = false;
};
TAxisSlotPlace FactoryAxisPlace(int slot);

// The title of preset n (1 or 2) and the hint of its button.
std::string AxisPresetTitle(int n, const std::string& title);
std::string AxisPresetHint(int n, const TAxisPresetTable& table);

// The bands and sides of slots 0..8 from the sections "Osc.Ch0".."Osc.Ch8" of a settings
// file; a missing key keeps the present value, the reference slot is never read.
void LoadAxisPositions(const IniFile& ini,
                       const std::array<TAxisControlToolEx*, kOscChannels>& tools);

class TOscAxisAlign final : public QObject {
    Q_OBJECT
public:
    explicit TOscAxisAlign(TOscPanelWindow& window);

    QToolButton* btAxisAlignEvenOne = nullptr;
    QToolButton* btAxisAlignEvenBoth = nullptr;
    QToolButton* btAxisAlignCombine = nullptr;
    QToolButton* btAxisAlignOriginal = nullptr;
    QToolButton* btAxisAlignUser1 = nullptr;
    QToolButton* btAxisAlignUser2 = nullptr;

    // AlignUserFile and AlignUserTitle; written with the window's settings.
    TAxisPresetTable Presets;
    // The folder the axis-position open dialog starts in.
    std::function<std::string()> AxisPosFolder;
    // Runs the preset dialog modally and returns its result; empty: the dialog's own exec.
    std::function<int(TAlignAxisUserDialog& dialog)> ExecDialog;

    // Makes the six buttons and puts them into the tool bar's row.
    void AddButtons(QBoxLayout& bar);
    // Every axis tool's factory and preset events (Ctrl+Alt+4, +5, +6) come here.
    void WireAxisTools();

    void btAxisAlignEvenOneClick();
    void btAxisAlignEvenBothClick();
    void btAxisAlignCombineClick();
    void AlignAxisOriginal();
    // index 1 or 2: the preset's file when it exists, else its dialog.
    void AlignAxisUser(int index);
    void LoadAxisPreset(int index);
    void EditAxisPreset(int index);
    void UpdateAxisPresetHints();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOscPanelWindow& window_;
};

}  // namespace vx
