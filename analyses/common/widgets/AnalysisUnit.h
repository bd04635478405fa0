// The unit of an analysis window and what it asks of its window, in the same words for the
// six windows: the settings into the controls and back, the hint option, the block of a
// data file, the car, the enabled state, the language and the channels. A window with more
// (a live mode, its ruler's or its boxes' keys) extends the port, and its unit the routing.
// What only some windows have (keys, a data-file block, the Edit menu's copy, a postponed
// run) is declared here too; each window states in its kFeatures which of them it has.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analyses/common/CopySelectItems.h"
#include "app/Broadcast.h"
#include "app/OptionsUnit.h"
#include "core/samples/AdcPrm.h"
#include "toolkit/Keys.h"

namespace vx {

// The features of the port a window has beyond the common ones. Every window states its
// own as `static constexpr TWindowFeatures kFeatures` (a window with none states that
// too); the program wires exactly those, and checks at compile time that the window
// overrides the methods of each stated feature and no other.
struct TWindowFeatures {
    bool Keys = false;            // KeyDown
    bool FileBlock = false;       // BlockRecord: a block in the data files
    bool AnalysedHeader = false;  // HasResults, AnalysedHeader: the block goes only with the
                                  // signal its results come from
    bool CopySelection = false;   // UpdateCopySelectMenu, CopySelection (the Edit menu)
    bool PostponedRun = false;    // RunPostponed: the run postponed while the panel was hidden
};

class TAnalysisWindowPort {
public:
    virtual ~TAnalysisWindowPort() = default;
    // The settings model into the controls (after a load) and back (before a save).
    virtual void ShowSettings() = 0;
    virtual void CollectSettings() = 0;
    // Code 7: the hint option; a window that keeps a block applies one pending with it.
    virtual void ApplyHint() { ApplyFileBlock(); }
    // The hint option and, while the unit's FileOptionsPending is set, its FileBlock.
    virtual void ApplyFileBlock() = 0;
    virtual void ApplyCar() {}
    virtual void SetEnabled(bool enabled) = 0;
    virtual void UpdateLanguageTexts() = 0;
    // Codes 15 to 19: a channel's caption, on/off state, colour, sensor or inversion.
    virtual void ChannelsChanged(std::uint8_t code) = 0;

    // ---- The features (see TWindowFeatures); the defaults stand for a window without.
    // The window's keys; true when it has a handler (key 0: it took the key).
    virtual bool KeyDown(int& key, TShiftState shift) { return false; }
    virtual bool HasResults() const { return false; }
    // The header of the signal the results come from (nothing: no results).
    virtual std::optional<TAdcPrm> AnalysedHeader() const { return std::nullopt; }
    virtual TCopySelectItems UpdateCopySelectMenu() const { return {}; }
    // Kind 0, 1, 2: bitmap, metafile, text.
    virtual void CopySelection(int kind) {}
    virtual void RunPostponed() {}
};

template <class TPort>
class TAnalysisUnit : public TOptionsUnit {
public:
    using TOptionsUnit::TOptionsUnit;

    // The block of a data file the file reader handed over with FileOptionsPending.
    std::vector<std::uint8_t> FileBlock;

    void AttachWindow(TPort* window) { window_ = window; }
    TPort* Window() const { return window_; }

protected:
    bool HasWindow() const override { return window_ != nullptr; }
    void ApplyHint() override {
        if (window_ != nullptr) window_->ApplyHint();
    }
    void ApplyCar() override {
        if (window_ != nullptr) window_->ApplyCar();
    }
    void ApplyFileOptions() override {
        if (window_ != nullptr) window_->ApplyFileBlock();
    }
    void SetWindowEnabled(bool enabled) override {
        if (window_ != nullptr) window_->SetEnabled(enabled);
    }
    void ApplyTexts() override {
        if (window_ != nullptr) window_->UpdateLanguageTexts();
    }
    void UnitNotify(std::uint8_t code) override {
        if (window_ != nullptr && code >= ncode::ChannelCaption && code <= ncode::ChannelInversion)
            window_->ChannelsChanged(code);
    }

    TPort* window_ = nullptr;
};

}  // namespace vx
