/*
 * Keeps the list of recent paths, moves it to and from an ini section and shows it on menu items.
 * A change made through Add, Delete or Load ends in OnChange, but the menu does not attach itself
 * to it: after Setup, its items follow the list only when Refresh is called. The menu keeps a
 * pointer to the list, so the list must outlive it.
 */
#include "app/RecentFiles.h"

#include <algorithm>

#include "charts/framework/MenuEx.h"
#include "platform/Cp1251.h"

namespace vx {

// Returns a copy, so a path handed out stays valid while its receiver reorders the list.
std::string TRecentFiles::PathAt(int index) const {
    return index >= 0 && index < Count() ? files_[static_cast<std::size_t>(index)] : std::string();
}

void TRecentFiles::Add(std::string_view path) {
    // A path already in front changes nothing, not even its letter case, and OnChange stays
    // silent.
    if (!files_.empty() && Utf8SameText(files_.front(), path)) return;
    const auto same = [&](const std::string& f) { return Utf8SameText(f, path); };
    files_.erase(std::remove_if(files_.begin(), files_.end(), same), files_.end());
    files_.insert(files_.begin(), std::string(path));
    // A new path on a full list makes ten entries; the last one goes.
    if (Count() > kMaxCount) files_.resize(kMaxCount);
    Changed();
}

void TRecentFiles::Delete(std::string_view path) {
    const auto same = [&](const std::string& f) { return Utf8SameText(f, path); };
    const auto it = std::remove_if(files_.begin(), files_.end(), same);
    if (it == files_.end()) return;
    files_.erase(it, files_.end());
    Changed();
}

void TRecentFiles::Load(const IniFile& ini, std::string_view section,
                        const std::function<bool(const std::string&)>& exists) {
    files_.clear();
    // A stored count of 40 reads nine keys, a negative one none.
    const int n = std::clamp(ini.ReadInteger(section, "FileListCount", 0), 0, kMaxCount);
    for (int i = 0; i < n; ++i) {
        std::string path = ini.ReadString(section, "FileList" + std::to_string(i), "");
        // Skipped entries leave no gap: if FileList1 is gone, FileList2 becomes entry 1. Without
        // an exists function no path is kept.
        if (!path.empty() && exists && exists(path)) files_.push_back(std::move(path));
    }
    loaded_ = true;
    Changed();
}

void TRecentFiles::Save(IniFile& ini, std::string_view section) const {
    // Saving before any load would replace the stored list with an incomplete one.
    if (!loaded_) return;
    ini.WriteInteger(section, "FileListCount", Count());
    for (int i = 0; i < Count(); ++i)
        ini.WriteString(section, "FileList" + std::to_string(i),
                        files_[static_cast<std::size_t>(i)]);
}

void TRecentFiles::Changed() const {
    if (OnChange) OnChange();
}

// The ampersand makes the digit the item's access key.
std::string RecentItemCaption(int k, std::string_view path) {
    return "&" + std::to_string(k) + " " + std::string(path) + "    ";
}

void TRecentFileMenu::Setup(TMenuItem& parent, int separatorIndex, const TRecentFiles& files,
                            std::function<void(const std::string& path)> open) {
    parent_ = &parent;
    files_ = &files;
    open_ = std::move(open);
    firstIndex_ = separatorIndex + 1;
    // With the separator at 5, list items 1 to 9 are the parent's items 6 to 14.
    for (int k = 0; k <= 9; ++k) items_[k] = parent.Items(separatorIndex + k);
    for (int k = 1; k <= 9; ++k) {
        TMenuItem* item = items_[k];
        if (item == nullptr) continue;
        // The upper 16 bits of Tag are kept; the lower 16 are cleared before the new flags and
        // width go in.
        item->Tag = (item->Tag & 0xFFFF0000) | tagFixedWidth | itEllipsis | kItemWidth;
        // The item's place under the parent fixes its entry; the bar lends the items to
        // its popup while it is open, so the index is taken here.
        item->OnClick = [this, index = k - 1](TMenuItem&) {
            if (open_) open_(files_->PathAt(index));
        };
    }
    Refresh();
}

// With three entries, items 1 to 3 are shown and 4 to 9 hidden. Before Setup there is no list, and
// nothing happens.
void TRecentFileMenu::Refresh() {
    if (files_ == nullptr) return;
    const int count = files_->Count();
    if (items_[0] != nullptr) items_[0]->SetVisible(count > 0);
    for (int k = 1; k <= 9; ++k) {
        if (items_[k] == nullptr) continue;
        items_[k]->SetVisible(k <= count);
        if (k <= count) items_[k]->SetCaption(RecentItemCaption(k, files_->PathAt(k - 1)));
    }
}

}  // namespace vx
