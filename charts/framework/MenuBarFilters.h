// The menu bars' share of the application (internal to MainMenuEx.cpp and
// MenuBarFilters.cpp): the list of all bars, the application-wide key filter that lives
// while there is a bar, and the filter that watches an open drop-down.
#pragma once

#include <vector>

namespace vx {

class TAppMsgListener;
class TMainMenuEx;
class TMenuBarKeyFilter;
class TDropDownFilter;

class TMenuBars {
public:
    // The key filter is installed with the first bar and removed with the last.
    void Add(TMainMenuEx* bar);
    void Remove(TMainMenuEx* bar);
    const std::vector<TMainMenuEx*>& List() const { return bars_; }

    // The bar whose drop-down is open, else nullptr; its filter is installed meanwhile.
    TMainMenuEx* DropDownOwner() const { return dropDownOwner_; }
    void BeginDropDown(TMainMenuEx* bar);
    void EndDropDown(TMainMenuEx* bar);

private:
    std::vector<TMainMenuEx*> bars_;
    TMenuBarKeyFilter* keyFilter_ = nullptr;
    TAppMsgListener* accelerators_ = nullptr;  // on the message tap, with the key filter
    TDropDownFilter* dropDownFilter_ = nullptr;
    TMainMenuEx* dropDownOwner_ = nullptr;
};

// GUI thread only.
TMenuBars& MenuBars();

}  // namespace vx
