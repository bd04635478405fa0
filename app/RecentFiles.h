// The recent-file list of the File menu: full paths, most recent first, at most nine,
// compared without regard to letter case; kept in section Main as FileListCount and
// FileList0.. . TRecentFileMenu shows it on the nine list items of a menu.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "toolkit/Menus.h"

namespace vx {

class TRecentFiles {
public:
    static constexpr int kMaxCount = 9;

    const std::vector<std::string>& Files() const { return files_; }
    int Count() const { return static_cast<int>(files_.size()); }
    // The entry at index, empty out of range.
    std::string PathAt(int index) const;

    // AddRecentFile: first in the list (moved there when present), the tenth dropped.
    void Add(std::string_view path);
    // DeleteRecentFile: removed when present.
    void Delete(std::string_view path);
    // LoadRecentFiles: at most nine keys, each kept only when exists(path) holds.
    void Load(const IniFile& ini, std::string_view section,
              const std::function<bool(const std::string&)>& exists);
    // SaveRecentFiles: FileListCount and one key per entry; nothing when never loaded.
    void Save(IniFile& ini, std::string_view section) const;

    // Runs after every change of the list.
    std::function<void()> OnChange;

private:
    void Changed() const;
    std::vector<std::string> files_;
    bool loaded_ = false;
};

// The caption of list item k (1..9): "&k path    ".
std::string RecentItemCaption(int k, std::string_view path);

// The separator and the nine list items under a parent item (SetupRecentFileMenu).
class TRecentFileMenu {
public:
    static constexpr int kItemWidth = 288;

    // parent's items separatorIndex .. separatorIndex + 9 are the separator and the list
    // items; a click hands the entry's path (empty when out of range) to open.
    void Setup(TMenuItem& parent, int separatorIndex, const TRecentFiles& files,
               std::function<void(const std::string& path)> open);
    // Separator visible when the list is not empty; item k visible when k <= count.
    void Refresh();
    TMenuItem* Item(int k) const { return items_[k]; }  // 0: the separator

private:
    TMenuItem* parent_ = nullptr;
    int firstIndex_ = 0;
    TMenuItem* items_[10] = {};
    const TRecentFiles* files_ = nullptr;
    std::function<void(const std::string&)> open_;
};

}  // namespace vx
