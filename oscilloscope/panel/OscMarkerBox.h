// The markers of the oscilloscope chart and their readouts: the two markers and the
// selection on chMain, the marker group gbMarker (two times, their interval and the
// equivalent frequency or crankshaft speed, for the markers or for the selection), the
// movable marker-position box on the chart, the crank-angle menu, the guide line, the
// operation that puts the markers on two times and brings them into view, and the menu item
// that shows or hides a readout box. The window holds one and forwards to it.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/Menus.h"

class QGroupBox;
class QLabel;
class QToolButton;
class QWidget;

namespace vx {

class TChart;
class TChartScrollControlBar;
class TCustomGridBoxToolEx;
class TGridBoxToolEx;
class TMarkerToolEx;
class TSelectedToolEx;
class TSpinEdit;
struct TOscOptions;
struct TOscState;

// What the readouts need of the program around the window.
struct TOscMarkerHooks {
    std::function<void(std::uint8_t code)> Broadcast;
    // The settings dialog on a page (a right click on the group's caption line).
    std::function<void(int page)> ShowOptions;
    // The settings dialog's crank-angle edit while the dialog is shown, else nullptr.
    std::function<TSpinEdit*()> OptionsRpmAngleEdit;
    // Ctrl or Shift is held now (empty: the keyboard's state).
    std::function<bool()> CtrlOrShiftHeld;
    // The oscilloscope's docking panel: hidden, and brought forward.
    std::function<bool()> PanelHidden;
    std::function<void()> ActivatePanel;
    // The selection changed whether it exists (the save-selection button follows it).
    std::function<void(bool selected)> SelectionExists;
};

class TOscMarkerBox final : public QObject {
    Q_OBJECT
public:
    TOscMarkerBox(TChart& chart, TChartScrollControlBar& bar, TOscOptions& options,
                  TOscState& state, QWidget* parent);
    ~TOscMarkerBox() override;

    TOscMarkerHooks Hooks;

    // ---- On the chart ----
    TMarkerToolEx* mrtxM1 = nullptr;
    TMarkerToolEx* mrtxM2 = nullptr;
    TMarkerToolEx* mrtxLine = nullptr;  // the guide line, hidden at start
    TSelectedToolEx* stxMain = nullptr;
    TGridBoxToolEx* MarkerPosBox = nullptr;  // 2 x 2: T1, T2 | ΔT, F or RPM

    // ---- The marker group ----
    QGroupBox* gbMarker = nullptr;
    QLabel *lbM1TimeCaption = nullptr, *lbM1Time = nullptr;
    QLabel *lbM2TimeCaption = nullptr, *lbM2Time = nullptr;
    QLabel *lbM21TimeDelta = nullptr, *lbM21TimeCaption = nullptr, *lbM21Time = nullptr;
    QLabel *lbFrecCaption = nullptr, *lbFrec = nullptr;
    QToolButton* btMarkerPosBox = nullptr;
    QToolButton* btLine = nullptr;
    TPopupMenu& pmRpmAngle() { return *pmRpmAngle_; }

    // The selection mode last drawn (the group's tag).
    bool SelectionModeShown() const { return selectionModeShown_; }
    bool SelectionMode() const;

    // Sender: the tool that changed (stxMain broadcasts code 21), or nullptr.
    void UpdateMarkerBox(const void* sender);
    void ChangeMarkerSelectPos(const void* sender);
    void ChangeEquivalentBand();
    // A mouse release on the group at (x, y) of the group.
    void ChangeMarkerSelect(Qt::MouseButton button, int x, int y);
    void PopupRpmAngle();
    void SelectRpmAngle(const TMenuItem& item);
    // The angle menu at a screen point for the settings dialog's speed angle, modal: the
    // chosen item's angle, or -1 when none was chosen.
    int PickRpmAngle(int x, int y);
    void SetMarkersAndShow(std::uint8_t first, std::uint8_t second, double t1, double t2,
                           std::uint8_t flags);
    void SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTools();
    void BuildGroup(QWidget* parent);
    void BuildAngleMenu();
    void PlaceMarker(TMarkerToolEx* m, double t, bool toTop);

    TChart& chart_;
    TChartScrollControlBar& bar_;
    TOscOptions& options_;
    TOscState& state_;
    std::unique_ptr<TPopupMenu> pmRpmAngle_;
    // The menu shown by PickRpmAngle and the angle chosen in it.
    bool picking_ = false;
    int picked_ = -1;
    bool selectionModeShown_ = false;
    bool modeDrawn_ = false;
};

}  // namespace vx
