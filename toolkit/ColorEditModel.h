// The entries of a colour edit: an optional "no colour" entry (clNone), an optional entry
// for the edit's default colour, the standard colours, optionally the system colours,
// the custom colours chosen so far and the entry that asks for another colour.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Color.h"

namespace vx {

class TColorEditModel {
public:
    enum class TKind { NoColor, Default, Standard, System, Custom, Pick };
    struct TEntry {
        TKind Kind;
        TColor Value;  // the default entry's is the default colour at the time of asking
        std::string Caption;
    };

    TColorEditModel();

    bool ShowNoColor() const { return showNoColor_; }
    bool ShowDefaultColor() const { return showDefault_; }
    bool ShowSystemColors() const { return showSystem_; }
    bool ShowCustomColor() const { return showPick_; }
    // Switching an entry off while it is selected keeps the colour it stood for.
    void SetShowNoColor(bool show);
    void SetShowDefaultColor(bool show);
    void SetShowSystemColors(bool show);
    void SetShowCustomColor(bool show);

    const std::string& NoColorCaption() const { return noColorCaption_; }
    const std::string& DefaultColorCaption() const { return defaultCaption_; }
    const std::string& CustomColorCaption() const { return pickCaption_; }
    void SetNoColorCaption(std::string caption);
    void SetDefaultColorCaption(std::string caption);
    void SetCustomColorCaption(std::string caption);

    // May be clNone: the default entry then stands for "no colour" as well.
    TColor DefaultColor() const { return defaultColor_; }
    void SetDefaultColor(TColor color);

    const std::vector<TEntry>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    int ItemIndex() const { return index_; }
    // -1 selects nothing; the pick entry and indices out of range are refused (false).
    bool SetItemIndex(int index);
    int IndexOf(TKind kind) const;

    // clNone when nothing or the no-colour entry is selected; the default colour for the
    // default entry.
    TColor SelectedColor() const;
    // clNone selects the no-colour entry, else the default entry when its colour is
    // clNone, else nothing. Another colour selects its entry, else the default entry
    // when it is the default colour, else a custom entry added for it.
    void SetSelectedColor(TColor color);

    // The colours as drawn: system colours resolved, clNone kept.
    static TColor DrawColor(TColor color);

private:
    void Rebuild();

    bool showNoColor_ = false;
    bool showDefault_ = false;
    bool showSystem_ = false;
    bool showPick_ = true;
    std::string noColorCaption_;
    std::string defaultCaption_;
    std::string pickCaption_;
    TColor defaultColor_ = clBlack;
    std::vector<TColor> custom_;
    std::vector<TEntry> entries_;
    int index_ = -1;
};

}  // namespace vx
