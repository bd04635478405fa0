// What the sensor catalogue editor needs of the sensor box that owns the catalogue and of
// the sensor item it was called from, so that the editor builds and is tested on its own.
#pragma once

#include <functional>
#include <string>

#include "catalogue/Records.h"

namespace vx {

class ISensorSetupItem {
public:
    virtual ~ISensorSetupItem() = default;
    // Right edge of the item's caption, in pixels: the lists show names as the item fits them.
    virtual int TextWidth() const = 0;
    virtual std::string SensorID() const = 0;
    // The item's options hold the powering flag.
    virtual bool HasPowering() const = 0;
};

class ISensorSetupHost {
public:
    virtual ~ISensorSetupHost() = default;
    virtual const TCategorys& GetData() const = 0;
    // Takes a copy of the edited catalogue and refreshes every sensor item.
    virtual void SetData(const TCategorys& data) = 0;
    // The factory catalogue ("Sensors.def"), relative to the program folder; empty for none.
    virtual std::string RestoreFile() const = 0;
    virtual int ImageHeight() const = 0;
    // Path of this system, ending in '/'.
    virtual std::string ProgramFolder() const = 0;
};

// The sensor select dialog: caption, catalogue, text width; checks come preset and return
// the choice. False when the user cancels.
using TSensorSelectHook = std::function<bool(const std::string& caption, const TCategorys& data,
                                             int textWidth, TSensorCheck& checks)>;

}  // namespace vx
