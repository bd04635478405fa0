// The oscilloscope window of the program, wired to the broadcast, the link's calibration,
// the registration and the main window's error box (a unit of its own: the window's and
// the catalogues' headers do not meet in one file).
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>

#include "catalogue/Records.h"

#include <functional>

#include <functional>
#include <string>

#include "catalogue/Records.h"
#include "oscilloscope/datafile/WindowBlocks.h"

class QWidget;

namespace vx {

class DevLink;
class MainThread;
class TDeviceWorker;
class TfmMain;
struct TMainFormHooks;
class TProgram;
class TRegistration;
class TSensorBox;
class ThreadJoiner;

struct TOscWiring {
    TProgram& Program;
    MainThread& Main;
    ThreadJoiner& Joiner;
    DevLink& Link;
    TDeviceWorker& Device;
    TRegistration& Registration;
    TfmMain& Form;
    // The sensor catalogue the channel tabs choose from (nullptr: none).
    TSensorBox* Sensors = nullptr;
};

// Creates the oscilloscope window once (later calls give the same one) with side shown at
// its right.
QWidget* CreateProgramOscWindow(const TOscWiring& w, QWidget* side);

// The oscilloscope's commands of the main menu (recorded signal, selection borders, zero
// correction, the settings dialog with the oscilloscope's chart context and angle menu) over
// the window osc holds once it exists, the question and the drop of its signal before a
// workspace, and the zero-offset window's slot of the broadcast; the zero correction
// changes the sensor catalogue through these two.
void ConnectOscMenuHooks(TMainFormHooks& hooks, TProgram& program, const QPointer<QWidget>& osc,
                         std::function<const TCategorys*()> catalogue,
                         std::function<void(const TCategorys&)> setCatalogue);
// Workspace settings: the main window's workspace commands reach the oscilloscope window
// (nothing is written or read while it does not exist).
struct TMainFormHooks;
void ConnectOscWorkspaceHooks(TMainFormHooks& hooks);
// The selector's default workspace, for the window's first show.
void SetOscDefaultWorkSpace(std::function<void(bool force)> load);
// The workspace selector the oscilloscope turns off while a registration runs.
void SetOscSelectorEnabled(std::function<void(bool enabled)> set);
// F12: the workspace selector's enabled state and its list dropped down.
void SetOscWorkspaceSelector(std::function<bool()> enabled, std::function<void()> dropDown);
// The main window's file items (new, save, quick save, save selection) call the
// oscilloscope window once it exists.
void ConnectOscFileMenu(TMainFormHooks& hooks);
// Data files: the File menu's Open and the recent files reach the oscilloscope window
// (nothing happens before it exists); the reader's hooks into the main window and the
// sensor catalogue.
void OscOpenClick();
// A key of the oscilloscope's panel (the window's keyboard map); true when the window took it.
bool OscKeyDown(int key, std::uint8_t shift);
// The main window's key hook: a key the oscilloscope takes while its panel is the active one
// is spent (set before the analysis windows chain theirs).
void ConnectOscKeys(TMainFormHooks& hooks);
void OscOpenDataFile(const std::string& path, bool ask);
struct TOscCatalogueHooks {
    std::function<const TCategorys*()> Get;
    std::function<void(const TCategorys&)> Set;
};
void WireOscDataFiles(TfmMain& form, TOscCatalogueHooks sensors, TProgram& program);
// The oscilloscope's data-file writer and reader take the analysis windows' blocks from
// these tables (main/AnalysisWiring.h); nothing before the oscilloscope window exists.
void ConnectOscWindowBlocks(const TWindowFileTable* writer, TWindowFileTable* reader);

}  // namespace vx
