// The oscilloscope window's settings host: the record of what the window stores (the parts
// whose widgets other units of the window own keep their values here between a load and
// the next save), the hooks to those units, the history's rules and the first show. The
// binding itself is the window's reading and writing (TOscSettingsWindow).
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "oscilloscope/settings/OscSettingsKeys.h"
#include "oscilloscope/settings/OscSettingsWindow.h"
#include "oscilloscope/settings/WorkspaceHistory.h"

namespace vx {

class TCustomBoxToolEx;
class TCustomGridBoxToolEx;
struct TCarPrm;

// What the settings need of widgets and units the window gets from elsewhere; an empty
// hook leaves its piece to the stored record.
struct TOscSettingsHooks {
    // The main configuration (nullptr: none).
    std::function<IniFile*()> MainIni;
    // The main option ShowHint.
    std::function<bool()> ShowHint;
    // The marker box texts after a hint change.
    std::function<void()> UpdateMarkerBox;
    // The marker-position box, once the markers exist.
    std::function<TCustomGridBoxToolEx*()> MarkerPosBox;
    // The current car (nullptr: none chosen).
    std::function<const TCarPrm*()> CurrentCar;
    // The engine-cycle ruler: its keys read from it before a save, applied after a load
    // (parts 0: only a car's values changed, with the tool repaint suspended).
    std::function<void(TOscRulerKeys& keys)> RulerToKeys;
    std::function<void(const TOscRulerKeys& keys, TOscSettingsParts parts)> KeysToRuler;
    // A chosen car's given values onto the ruler (code 8, a pending car).
    std::function<void(const TCarPrm& car)> CarToRuler;
    // A slot's sensor item selects the sensor of this identifier (nullptr: it keeps its
    // own, as "Sensors.cfg" gave it); setUp: the channel is then set up from it.
    std::function<void(int slot, const std::string* id, bool setUp)> SelectSensor;
    // The workspace history: drops the signal with the caption "Безымянный" before a
    // restore; the workspace selector's enabled state; the clock (a day count); a name
    // asked for a push (false: cancelled). Empty: nothing dropped, enabled, the local clock,
    // an input box.
    std::function<void()> ClearData;
    std::function<bool()> SelectorEnabled;
    // The workspace selector goes off while a registration runs (codes 0 and 1).
    std::function<void(bool enabled)> SetSelectorEnabled;
    std::function<double()> Now;
    std::function<bool(std::string& name)> AskName;
    // The workspace selector's default workspace (force: report a missing file); the first
    // show loads it when the option "DefWorkSpaceStr" is on.
    std::function<void(bool force)> LoadDefaultWorkSpace;
};

class TOscSettingsHost final : public QObject {
public:
    explicit TOscSettingsHost(TOscSettingsWindow& window);

    TOscSettingsHooks Hooks;
    // Everything the last load gave and what the window does not hold itself.
    TOscSettings Stored;
    // The workspace history (nullptr until the window connects its button).
    TWorkspaceHistory* History = nullptr;

    // The history button's rules bound to the window's settings and options.
    TWorkspaceHistoryHooks HistoryHooks();

    // Codes 0 and 1: the workspace selector and the car button go off while a registration
    // runs and come back after it; the history button follows the selector.
    void RegistrationChanged(bool running);
    // The selector as the history button and the keys see it.
    bool SelectorEnabled() const;

protected:
    // The first show loads the settings (and the default workspace when asked), later ones
    // apply the hint option.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOscSettingsWindow& window_;
    bool shown_ = false;
    bool selectorEnabled_ = true;
};

// A car's engine data into the ruler keys: each given value (text not empty, float not NaN,
// counts above 0, the three teeth values only together, Vvt 0 or 1).
void ApplyCarToRulerKeys(const TCarPrm& car, TOscRulerKeys& keys);

}  // namespace vx
