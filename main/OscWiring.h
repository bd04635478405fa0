// The oscilloscope window of the program, wired to the broadcast, the link's calibration,
// the registration and the main window's error box (a unit of its own: the window's and
// the catalogues' headers do not meet in one file).
#pragma once

#include <functional>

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

// Workspace settings: the main window's workspace commands reach the oscilloscope window
// (nothing is written or read while it does not exist).
struct TMainFormHooks;
void ConnectOscWorkspaceHooks(TMainFormHooks& hooks);
// The selector's default workspace, for the window's first show.
void SetOscDefaultWorkSpace(std::function<void(bool force)> load);

}  // namespace vx
