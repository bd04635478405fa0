// What the settings host needs of the window it serves: the widget it watches and asks
// names over, the window's reading and writing of its settings by parts, the car button's
// enabled state, the unit's options and its first-show count. The window implements it.
#pragma once

#include "oscilloscope/settings/OscSettingsKeys.h"

class QWidget;

namespace vx {

class IniFile;
struct TOscOptions;

class TOscSettingsWindow {
public:
    virtual ~TOscSettingsWindow() = default;

    // The window: its first show loads the settings; the history's name box belongs to it.
    virtual QWidget& Owner() = 0;
    // ini nullptr: the main configuration.
    virtual void LoadSettings(const IniFile* ini, TOscSettingsParts parts) = 0;
    virtual void SaveSettings(IniFile* ini) = 0;
    // The car button and its arrow go off while a registration runs.
    virtual void SetCarEnabled(bool enabled) = 0;
    virtual const TOscOptions& Options() = 0;
    // Every show of the window, as the unit counts them.
    virtual void Shown() = 0;
};

}  // namespace vx
