/*
 * Turns a settings file's window section into a tickable list, keeps an option's window set and
 * active window in step with it, and moves page fields to and from the working copy.
 * FillWindowList builds the list and may already change the option. After a tick, ApplyWindowTicks
 * writes the list back to the option; ChooseActiveWindow moves Tag and then takes the same path.
 * Tag is an index into the list, while ActiveWindow is a window number.
 */
#include "catalogue/widgets/OptionSetupModel.h"

#include <filesystem>

#include "platform/Format.h"
#include "platform/IniFile.h"

namespace vx {

// One bit per window, lowest bit first: number 10 is bit 2 of byte 1.
bool WindowInSet(const TOptionData& o, int number) {
    if (number < 0 || number > 255) return false;
    return (o.Windows[static_cast<std::size_t>(number / 8)] >> (number % 8)) & 1;
}

void SetWindowInSet(TOptionData& o, int number, bool in) {
    if (number < 0 || number > 255) return;
    auto& byte = o.Windows[static_cast<std::size_t>(number / 8)];
    const auto bit = static_cast<std::uint8_t>(1u << (number % 8));
    byte = static_cast<std::uint8_t>(in ? byte | bit : byte & ~bit);
}

std::string WindowListCaption(const TWindowEntry& e) {
    if (!e.Caption.empty() && e.Caption.back() == '!')
        return e.Caption.substr(0, e.Caption.size() - 1);
    return e.Caption;
}

TWindowList FillWindowList(const std::string& settingsPath, TOptionData& option) {
    TWindowList list;
    std::error_code ec;
    // With the error code, a path that can't be examined counts as no file instead of throwing.
    if (settingsPath.empty() || !std::filesystem::is_regular_file(settingsPath, ec)) return list;
    IniFile ini(settingsPath);
    const std::vector<std::string> lines = ini.ReadSectionValues("Window");
    for (const std::string& line : lines) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Window numbers are those a set can hold.
        const std::int32_t number = StrToIntDef(line.substr(0, eq), -1);
        // A key that is not a number arrives here as -1 and is dropped too.
        if (number < 0 || number > 255) continue;
        TWindowEntry e;
        e.Caption = line.substr(eq + 1);
        e.Number = number;
        // The entry is appended below, so the present size is its index; skipped lines don't
        // count.
        if (number == option.ActiveWindow) list.Tag = static_cast<int>(list.Entries.size());
        if (!e.Caption.empty() && e.Caption.back() == '!') {
            e.Checked = true;
            e.Enabled = false;
            // Mandatory windows enter the option's set at once, without waiting for a tick.
            SetWindowInSet(option, number, true);
        } else {
            e.Checked = WindowInSet(option, number);
        }
        list.Entries.push_back(std::move(e));
    }
    // Tests the lines read, not the entries: a section holding only unusable lines leaves the
    // option's set as it was.
    if (lines.empty()) {
        option.Windows.fill(0);
        option.ActiveWindow = 0;
        list.Tag = 0;
    } else if (!list.Entries.empty()) {
        list.Current = 0;
    }
    return list;
}

// The set is rebuilt from the list, so numbers the list lacks drop out. Example: entries 3
// (ticked) and 7 (just unticked, Tag 1) give the set {3}; 7 is no longer in it, so 3 becomes
// active, Tag becomes 0 and the result is true.
bool ApplyWindowTicks(TWindowList& list, TOptionData& option) {
    const int count = static_cast<int>(list.Entries.size());
    if (list.Tag >= 0 && list.Tag < count)
        option.ActiveWindow =
            static_cast<std::uint8_t>(list.Entries[static_cast<std::size_t>(list.Tag)].Number);
    option.Windows.fill(0);
    bool anyTicked = false;
    for (const TWindowEntry& e : list.Entries) {
        if (!e.Checked) continue;
        SetWindowInSet(option, e.Number, true);
        anyTicked = true;
    }
    if (count > 0 && !anyTicked) {
        SetWindowInSet(option, 0, true);
        list.Entries.front().Checked = true;
    }
    if (WindowInSet(option, option.ActiveWindow)) return false;
    for (int i = 0; i < count; ++i) {
        const TWindowEntry& e = list.Entries[static_cast<std::size_t>(i)];
        if (!e.Checked) continue;
        option.ActiveWindow = static_cast<std::uint8_t>(e.Number);
        list.Tag = i;
        return true;
    }
    return false;
}

bool ChooseActiveWindow(TWindowList& list, int index, TOptionData& option) {
    if (index < 0 || index >= static_cast<int>(list.Entries.size()) || index == list.Tag ||
        !list.Entries[static_cast<std::size_t>(index)].Checked)
        return false;
    list.Tag = index;
    // The entry is ticked, so its number is in the rebuilt set and Tag stays put. The call then
    // returns false, which is why its result is not passed on.
    ApplyWindowTicks(list, option);
    return true;
}

void TOptionSetupModel::Open(const TCtgrOptns& source, int category, int option) {
    Reset(source);
    // A selection of -1, or one that names no option, fails here and falls through to the first
    // category.
    if (IsEntry(category, option)) {
        SelectCategory(category, 2);
        SelectEntry(option);
        return;
    }
    SelectCategory(0, 0);
}

// Points into the working copy, so writing through it edits the catalogue. Fetch it anew after
// entries are added, deleted or moved.
TCtgrOptnData* TOptionSetupModel::ShownCategoryData() {
    return IsCategory(ShownCategory()) ? &Working()[static_cast<std::size_t>(ShownCategory())]
                                       : nullptr;
}

TOptionData* TOptionSetupModel::ShownOptionData() {
    TCtgrOptnData* c = ShownCategoryData();
    if (!c || !IsEntry(ShownCategory(), ShownEntry())) return nullptr;
    return &c->Options[static_cast<std::size_t>(ShownEntry())];
}

TCategoryFields TOptionSetupModel::CategoryPage() {
    const TCtgrOptnData* c = ShownCategoryData();
    if (!c) return {"", "", false};
    return {c->Name, c->Hint, c->Visible != 0};
}

TOptionFields TOptionSetupModel::OptionPage() {
    const TOptionData* o = ShownOptionData();
    if (!o) return {"", "", false, ""};
    return {o->Name, o->Hint, o->Visible != 0, o->SettingsFile};
}

void TOptionSetupModel::StoreCategory(const TCategoryFields& f) {
    TCtgrOptnData* c = ShownCategoryData();
    if (!c) return;
    c->Name = CutText(f.Name, rec::NameCap);
    c->Hint = CutText(f.Hint, rec::HintCap);
    c->Visible = f.Visible ? 1 : 0;
}

bool TOptionSetupModel::StoreOption(const TOptionFields& f) {
    TOptionData* o = ShownOptionData();
    if (!o) return false;
    o->Name = CutText(f.Name, rec::NameCap);
    o->Hint = CutText(f.Hint, rec::HintCap);
    o->Visible = f.Visible ? 1 : 0;
    // Must be compared before the assignment below overwrites the old name.
    const bool fileChanged = o->SettingsFile != f.SettingsFile;
    o->SettingsFile = f.SettingsFile;
    return fileChanged;
}

}  // namespace vx
