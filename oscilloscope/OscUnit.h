// The oscilloscope's window unit: the global options of section "Osc", the current-signal
// store every window unit reads, and the receiver of the broadcast. Until the window is
// attached, code 6 reads and code 9 writes only the options and code 8 leaves the car
// pending; the window hands its handlers in as hooks when it is built.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/OptionsUnit.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "oscilloscope/signal/TempFileClaim.h"

namespace vx {

// The window's handlers of the broadcast; an empty one does nothing.
struct TOscWindowHooks {
    std::function<void()> RegStarted;  // code 0: the file and workspace controls go off
    std::function<void()> RegStopped;  // code 1: they come back
    std::function<void(const IniFile&)> ReadSettings;  // code 6 (all parts)
    std::function<void(IniFile&)> WriteSettings;       // code 9
    std::function<void()> ApplyHint;                   // code 7
    std::function<void()> ApplyCar;                    // code 8, and a pending car
    std::function<void(bool enabled)> SetEnabled;      // codes 10 and 11
    std::function<void()> ApplyTexts;                  // code 12, when the language changed
};

class TOscUnit final : public TOptionsUnit {
public:
    explicit TOscUnit(const TMainConfig& config);
    // The claimed temporary file ends with the unit: a saved signal has left it already, an
    // unsaved one was let go at the close's question, and nothing reads it after the run.
    ~TOscUnit() override;

    // The receiver of the program-wide notification byte.
    void OscNotify(std::uint8_t code) { Notify(code); }

    // Claims this copy's temporary file (held until the unit ends) and sets TempFileName.
    // Until then TempFileName is the plain name in the program folder.
    void ClaimTempFile() { State.TempFileName = tempClaim_.Claim(Config().ProgramFolder); }
    // The same, with the lock files in lockFolder (tests).
    void ClaimTempFile(std::string lockFolder) {
        tempClaim_ = TTempFileClaim(std::move(lockFolder));
        ClaimTempFile();
    }

    // The window exists from now on; it is never detached before the program ends.
    void AttachWindow(TOscWindowHooks hooks);
    bool WindowAttached() const { return attached_; }
    // The panel texts (code 12 and the show) and code 13, added to the hooks attached.
    void AttachTexts(std::function<void()> applyTexts, std::function<void()> reserved);

    // The window's settings read the global options from a workspace and need the folder.
    void ReadOscOptions(const IniFile& ini) { ReadOptions(ini); }
    const std::string& ProgramFolder() const { return Config().ProgramFolder; }

    // What the analyses call of the oscilloscope: the window's face while the window
    // exists, else nullptr.
    TOscFace* Face() const { return face_.get(); }
    void AttachFace(std::unique_ptr<TOscFace> face) { face_ = std::move(face); }

    // The shown signal changed (cleared, a new frame, a new oscilloscope record): results
    // computed from the old one no longer stand, even over the same range.
    std::function<void()> ShownSignalChanged;

    TOscOptions Options;
    TOscState State;
    // The program's folders and main configuration object (the window's dialogs).
    using TOptionsUnit::Config;

protected:
    bool HasWindow() const override { return attached_; }
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void ApplyHint() override;
    void ApplyCar() override;
    void SetWindowEnabled(bool enabled) override;
    void ApplyTexts() override;
    void UnitNotify(std::uint8_t code) override;

private:
    TTempFileClaim tempClaim_;
    std::unique_ptr<TOscFace> face_;
    bool attached_ = false;
    TOscWindowHooks hooks_;
    // Code 13: the window's empty operation.
    std::function<void()> reserved_;
};

}  // namespace vx
