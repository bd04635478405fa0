// The oscilloscope window of the program, wired to the broadcast, the link's calibration,
// the registration and the main window's error box (a unit of its own: the window's and
// the catalogues' headers do not meet in one file).
#pragma once

#include <functional>
#include <string>

#include "catalogue/Records.h"

class QWidget;

namespace vx {


class DevLink;
class MainThread;
class TDeviceWorker;
class TfmMain;
class TProgram;
class TRegistration;
class ThreadJoiner;

struct TOscWiring {
    TProgram& Program;
    MainThread& Main;
    ThreadJoiner& Joiner;
    DevLink& Link;
    TDeviceWorker& Device;
    TRegistration& Registration;
    TfmMain& Form;
};

// Creates the oscilloscope window once (later calls give the same one) with side shown at
// its right.
QWidget* CreateProgramOscWindow(const TOscWiring& w, QWidget* side);

// Data files: the File menu's Open and the recent files reach the oscilloscope window
// (nothing happens before it exists); the reader's hooks into the main window and the
// sensor catalogue.
void OscOpenClick();
void OscOpenDataFile(const std::string& path, bool ask);
struct TOscCatalogueHooks {
    std::function<const TCategorys*()> Get;
    std::function<void(const TCategorys&)> Set;
};
void WireOscDataFiles(TfmMain& form, TOscCatalogueHooks sensors, TProgram& program);

}  // namespace vx
