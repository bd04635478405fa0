// What the option catalogue editor keeps apart from its controls: the working copy with
// the list state, the option page's fields and the window list an option's settings file
// offers (which windows the preset opens and which becomes active). Qt-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/Edits.h"
#include "catalogue/Records.h"
#include "catalogue/widgets/SensorSetupModel.h"
#include "catalogue/widgets/SetupListModel.h"

namespace vx {

struct TOptionSetupTraits {
    static TOptions& Entries(TCtgrOptnData& c) { return c.Options; }
    static const TOptions& Entries(const TCtgrOptnData& c) { return c.Options; }
    static void AddCategory(TCtgrOptns& d) {
        if (d.size() < kMaxCategories) AddOptionCategory(d);
    }
    static void DeleteCategory(TCtgrOptns& d, int c) { DeleteOptionCategory(d, c); }
    static void AddEntry(TCtgrOptns& d, int c) {
        if (IsOptionCategoryIndex(d, c) && d[static_cast<std::size_t>(c)].Options.size() < 255)
            AddOption(d, c);
    }
    static void DeleteEntry(TCtgrOptns& d, int c, int e) { DeleteOption(d, c, e); }
    static bool MoveToCategory(TCtgrOptns& d, int from, int e, int to) {
        if (!IsOptionIndex(d, from, e) || !IsOptionCategoryIndex(d, to) || from == to ||
            d[static_cast<std::size_t>(to)].Options.size() >= 255)
            return false;
        MoveOptionToCategory(d, from, e, to);
        return true;
    }
};

using TOptionListModel = TSetupListModel<TCtgrOptns, TOptionSetupTraits>;

bool WindowInSet(const TOptionData& o, int number);
void SetWindowInSet(TOptionData& o, int number, bool in);

// One line of a settings file's window section.
struct TWindowEntry {
    std::string Caption;  // as written, a trailing "!" included
    int Number = 0;
    bool Checked = false;
    bool Enabled = true;  // false for a window the preset always opens
};

// The window list of the option page; Tag is the index of the active window's entry.
struct TWindowList {
    std::vector<TWindowEntry> Entries;
    int Tag = -1;
    int Current = -1;
};

// The caption as the list shows it: without the trailing "!".
std::string WindowListCaption(const TWindowEntry& e);

// Reads the section "Window" of the settings file (a path of this system) into the list
// and brings the option's set in line (mandatory windows added; an empty section empties
// the set). A missing file gives an empty list and leaves the option alone.
TWindowList FillWindowList(const std::string& settingsPath, TOptionData& option);
// After a tick changed: the active window and the set follow the list; at least one window
// stays ticked. True when the list needs repainting.
bool ApplyWindowTicks(TWindowList& list, TOptionData& option);
// A right click on a ticked entry that is not active makes it active. True when it did.
bool ChooseActiveWindow(TWindowList& list, int index, TOptionData& option);

struct TOptionFields {
    std::string Name;
    std::string Hint;
    bool Visible = true;
    std::string SettingsFile;
};

class TOptionSetupModel : public TOptionListModel {
public:
    // A fresh working copy; the box's current selection (category, option), when it names
    // an option, is selected and shown, otherwise the first category.
    void Open(const TCtgrOptns& source, int category, int option);

    TCtgrOptnData* ShownCategoryData();
    TOptionData* ShownOptionData();
    TCategoryFields CategoryPage();
    TOptionFields OptionPage();
    void StoreCategory(const TCategoryFields& f);
    // True when the settings file name changed (the window list is to be refilled).
    bool StoreOption(const TOptionFields& f);
};

}  // namespace vx
