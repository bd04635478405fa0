// The outer shape every window unit shares: a receiver of the broadcast, the window's
// settings on an ini section of its own, the unit's global options for the time before the
// window exists, and the flags that carry a notification over until it does. A unit
// derives from TWindowUnit and fills the hooks it has; a unit whose window is not built yet
// simply never reports one.
#pragma once

#include <cstdint>
#include <string>

#include "app/MainConfig.h"

namespace vx {

// Texts are applied on the first show and again only when the program's language changed.
class TLanguageCheck {
public:
    // True when the texts must be applied now (and they count as applied).
    bool Check(const std::string& languageName);
    const std::string& Applied() const { return applied_; }

private:
    std::string applied_;
};

class TWindowUnit {
public:
    struct TTraits {
        // Code 8 applies the car to the window, or is kept pending until it exists.
        bool KeepsCar = false;
        // The unit keeps a settings block read from a data file; code 2 drops it, window
        // or not.
        bool KeepsFileOptions = false;
    };

    TWindowUnit(const TMainConfig& config, TTraits traits);
    virtual ~TWindowUnit() = default;
    TWindowUnit(const TWindowUnit&) = delete;
    TWindowUnit& operator=(const TWindowUnit&) = delete;

    // The receiver: with the window 6 LoadSettings(nil), 7 hint, 8 car, 9 SaveSettings(nil),
    // 10/11 enable/disable, 12 language check, 13 nothing; without it 6 LoadOptions(nil),
    // 8 car pending, 9 SaveOptions(nil). Then the unit's own codes (UnitNotify).
    virtual void Notify(std::uint8_t code);

    // nil: the pending workspace when one is set (it is consumed), else the main
    // configuration. What it reads sets the settings-loaded flag; with neither nothing is
    // read. Either way it then applies a pending car and the data file's pending settings
    // block.
    void LoadSettings(IniFile* ini);
    // nil: the main configuration; nothing when there is none.
    void SaveSettings(IniFile* ini);
    // The unit's global options; nil: the main configuration; nothing when there is none.
    void LoadOptions(IniFile* ini);
    void SaveOptions(IniFile* ini);

    // The show handler: the first show loads the settings, later ones apply the hint
    // option; then the language check.
    void Shown();
    // Code 12 and the show: the texts, when the language changed.
    void CheckLanguage();

    bool SettingsLoaded() const { return settingsLoaded_; }
    bool CarPending() const { return carPending_; }
    const std::string& AppliedLanguage() const { return language_.Applied(); }

    // A settings block read from a data file waits for the window's code-7 routine (set by
    // the data-file reader).
    bool FileOptionsPending = false;
    // The workspace to load at the next LoadSettings(nil); not owned (set by the workspace
    // code, which keeps the object alive until the close).
    IniFile* PendingWorkspace = nullptr;

protected:
    virtual bool HasWindow() const { return false; }
    virtual void ReadOptions(const IniFile& ini) {}
    virtual void WriteOptions(IniFile& ini) const {}
    virtual void ReadSettings(const IniFile& ini) {}
    virtual void WriteSettings(IniFile& ini) {}
    virtual void ApplyHint() {}
    virtual void ApplyCar() {}
    // The data file's settings block, when FileOptionsPending is set (the unit checks it:
    // its routine may do more, as the hint option).
    virtual void ApplyFileOptions() {}
    virtual void SetWindowEnabled(bool enabled) {}
    virtual void ApplyTexts() {}
    // Every code after the shared handling, window or not (code & 0x7F).
    virtual void UnitNotify(std::uint8_t code) {}

    const TMainConfig& Config() const { return config_; }

private:
    const TMainConfig& config_;
    TTraits traits_;
    bool settingsLoaded_ = false;
    bool carPending_ = false;
    TLanguageCheck language_;
};

}  // namespace vx
