// The oscilloscope window of the program, wired to the broadcast, the link's calibration,
// the registration and the main window's error box (a unit of its own: the window's and
// the catalogues' headers do not meet in one file).
#pragma once

class QWidget;

namespace vx {

class DevLink;
class MainThread;
class TDeviceWorker;
class TfmMain;
struct TMainFormHooks;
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

// The main window's file items (new, save, quick save, save selection) call the
// oscilloscope window once it exists.
void ConnectOscFileMenu(TMainFormHooks& hooks);

}  // namespace vx
