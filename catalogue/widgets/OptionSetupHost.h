// What the option catalogue editor needs of the option box that owns the catalogue,
// including the events a pack import or export calls, so that the editor builds and is
// tested on its own.
#pragma once

#include <functional>
#include <string>

#include "catalogue/Pack.h"
#include "catalogue/Records.h"

namespace vx {

class IOptionSetupHost {
public:
    virtual ~IOptionSetupHost() = default;
    virtual const TCtgrOptns& GetData() const = 0;
    // Takes a copy of the edited catalogue; the box's current selection is cleared.
    virtual void SetData(const TCtgrOptns& data) = 0;
    // The box's current selection, -1 for none.
    virtual int SelectedCategory() const = 0;
    virtual int SelectedOption() const = 0;
    // The default settings file name, stored form.
    virtual std::string DefaultSettingsFile() const = 0;
    virtual void SetDefaultSettingsFile(const std::string& name) = 0;
    // The folder the settings-file dialog last used (kept for the run only); empty for none.
    virtual std::string SettingsFolder() const = 0;
    virtual void SetSettingsFolder(const std::string& folder) = 0;
    // The factory catalogue ("WorkSpace.def"), relative to the program folder; empty for none.
    virtual std::string RestoreFile() const = 0;
    virtual int ImageHeight() const = 0;
    // Right edge of list captions: the box's width.
    virtual int TextWidth() const = 0;
    // Program folder, events and boxes a pack import or export works with.
    virtual TOptionBoxLink PackLink() const = 0;
};

// The option select dialog: caption, catalogue, text width; checks come preset and return
// the choice. False when the user cancels.
using TOptionSelectHook = std::function<bool(const std::string& caption, const TCtgrOptns& data,
                                             int textWidth, TOptionCheck& checks)>;

}  // namespace vx
