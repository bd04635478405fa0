// The vextor4 program: the composition root. It registers the data-file association,
// opens the diagnostic log, builds the window units and the main window, and hands the
// window what lies above the frame: the link to the measuring unit (on a thread of its own
// for its slow steps) and the windows as they come. After the window has closed, it waits
// for the work still under way and closes the link when that was deferred; the catalogues
// are written back at an explicit step after the event loop.
#include <QApplication>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

#include "app/BackgroundWork.h"
#include "app/FileAssociation.h"
#include "app/MainForm.h"
#include "core/acquisition/Registration.h"
#include "core/general/ThreadJoiner.h"
#include "core/link/DevLink.h"
#include "main/AnalysisWiring.h"
#include "main/Catalogues.h"
#include "main/DeviceWorker.h"
#include "main/OscWiring.h"
#include "main/Program.h"
#include "main/QtTranslations.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "toolkit/QtMainThread.h"
#include "toolkit/Timers.h"
#include "toolkit/waveout/AlsaWaveOut.h"

namespace {

// The hint pause of the program: a hint shows 250 ms after the cursor came to rest.
class THintTimingStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 250;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace vx;
    // Before the application object, which reads the locale once.
    UseRussianDates();
    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppTitle);
    QApplication::setStyle(new THintTimingStyle);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    RegisterFileTypes();
    const std::string folder = DetermineProgramFolder();
    // First, so that every step after it can be diagnosed; without a writable folder the
    // program runs without a log.
    if (OpenProgramLog(folder)) LogInfo("main", "start, program folder " + folder);
    // Before the first widget, so every Qt dialog and button speaks the program's language.
    const std::unique_ptr<QTranslator> qtTexts = InstallQtTranslations();
    // What saves killed part-way left behind in the program's folders (files a running
    // save holds are left alone); on the pool, so the start never waits for the disk.
    RunInBackground([folder] {
        if (const int removed = SweepStaleTempFiles(folder); removed > 0)
            LogInfo("main", LogFormat("%d temporary files of interrupted saves removed", removed));
    });

    TProgram program(folder);
    QtMainThread mainThread;
    TAlsaWaveOutSystem sound(mainThread);
    program.Sound = &sound;
    // Before the link and the registration: it joins the threads of ended registrations.
    ThreadJoiner joiner;
    DevLink link;
    TDeviceWorker device(link, mainThread);
    TRegistration registration(link, mainThread, joiner);
    program.Osc.ClaimTempFile();

    TMainFormHooks hooks;
    hooks.LoadSettings = [&] { program.Start(); };
    hooks.SaveSettings = [&] {
        program.Units.NotifyAll(ncode::SaveSettings);
        if (std::shared_ptr<IniFile> ini = program.Config.ReleaseMainIni()) {
            RunInBackground([ini] {
                if (!ini->UpdateFile()) LogError("main", "could not write " + ini->FileName());
            });
        }
    };
    hooks.InitDevice = [&](std::function<void(bool, std::string)> done) {
        device.InitDevice(
            program.Config.MainIni(),
            [&](const IniFile& linkIni) {
                IniFile* main = program.Config.MainIni();
                if (main == nullptr) return;  // closed meanwhile
                for (const std::string& key : linkIni.ReadSection("IP"))
                    main->WriteString("IP", key, linkIni.ReadString("IP", key, ""));
            },
            [done](bool found, std::string error) { done(found, std::move(error)); });
    };
    // The device search counts as a registration, so a close waits for it.
    hooks.RegRunning = [&] { return device.Busy() || registration.Running(); };
    hooks.CloseDevice = [&] { device.CloseDevice(); };
    hooks.ReadIdentity = [&](std::function<void(TDeviceIdentity)> done) {
        device.ReadIdentity(std::move(done));
    };

    ConnectRemarkHooks(program.Remark, hooks);
    // Workspaces save and load the oscilloscope's settings.
    ConnectOscWorkspaceHooks(hooks);
    // The File menu's signal commands.
    ConnectOscFileMenu(hooks);
    // Data files: Open and the recent files go to the oscilloscope window.
    hooks.FileOpen = [] { OscOpenClick(); };
    // The oscilloscope's keyboard map while its panel is the active one.
    ConnectOscKeys(hooks);
    hooks.OpenDataFile = [](const std::string& path, bool ask) { OscOpenDataFile(path, ask); };
    // The analysis windows: their units, windows, docking, keys and data-file blocks.
    TAnalysisWindows analyses(TAnalysisWindows::ProgramEntries(program));
    analyses.ConnectHooks(hooks);
    analyses.ConnectUnits(program);

    TCatalogues catalogues(folder);
    // The oscilloscope's menu commands and the settings dialog over its chart; the zero
    // correction saves through the catalogue's shutdown step (backup and temporary file).
    QPointer<QWidget> oscWindow;
    ConnectOscMenuHooks(
        hooks, program, oscWindow, [&catalogues] { return &catalogues.Sensors.Data(); },
        [&catalogues](const TCategorys& c) { catalogues.Sensors.SetData(c); });
    int result = 0;
    {
        TfmMain form(program.Config, program.Main, program.Units, std::move(hooks), args,
                     DefaultTimers());
        // The oscilloscope window with the catalogues beside it; also for the menu commands.
        oscWindow = StartOscWindow(catalogues,
                                   {program, mainThread, joiner, link, device, registration, form});
        // Data files: the reader's and Open's hooks.
        WireOscDataFiles(
            form,
            {[&catalogues]() -> const TCategorys* { return &catalogues.Sensors.Data(); },
             [&catalogues](const TCategorys& data) { catalogues.Sensors.SetData(data); }},
            program);
        analyses.SetForm(&form);
        ConnectOscWindowBlocks(&analyses.WriterTable(), &analyses.ReaderTable());
        catalogues.OnWorkspace = [&form](const std::string& file, const TWorkspaceChoice* choice) {
            form.OpenWorkSpace(file, choice);
        };
        // The oscilloscope's first show may load the default workspace.
        SetOscDefaultWorkSpace(
            [&catalogues](bool force) { catalogues.LoadDefaultWorkSpace(force); });
        // The workspace selector is off while a registration runs.
        SetOscSelectorEnabled([&catalogues](bool enabled) {
            if (TOptionBox* box = catalogues.Options()) box->setEnabled(enabled);
        });
        // F12 drops the workspace selector's list down.
        SetOscWorkspaceSelector(
            [&catalogues] { return catalogues.Options() && catalogues.Options()->isEnabled(); },
            [&catalogues] {
                if (TOptionBox* box = catalogues.Options()) box->DropDown();
            });
        form.show();
        result = app.exec();
        // The shutdown step of the catalogues, while their panel still exists.
        catalogues.Save();
    }
    // The GUI has gone: now the waits are harmless.
    mainThread.Close();
    device.Finish();
    WaitForBackgroundWork();
    LogInfo("main", "end");
    CloseProgramLog();
    return result;
}
