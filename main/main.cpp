// The vextor4 program. Its windows are not built yet: for now it does what the main
// window's creation, show, start-up timer and close do without a window: it registers the
// data-file association, loads the settings of every window unit (code 6), finds the
// measuring unit on the network and reads its calibration block, reports the result, and
// saves the settings again (code 9).
//
// This is the composition root: it owns the program's link to the unit and hands it to
// whoever needs it; nothing below keeps a process-wide one.
#include <cstdio>
#include <string>

#include "app/FileAssociation.h"
#include "core/link/ClbrRead.h"
#include "core/link/DevLink.h"
#include "main/Program.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    using namespace vx;
    std::puts("Vextor 4 (the windows are not built yet; only the measuring-unit link runs)");

    RegisterFileTypes();
    const std::string folder = DetermineProgramFolder();
    // First, so that every step after it can be diagnosed; without a writable folder the
    // program runs without a log.
    if (OpenProgramLog(folder)) LogInfo("main", "start, program folder " + folder);
    std::printf("Program folder: %s\n", folder.c_str());
    TProgram program(folder);
    program.Start();

    DevLink link;
    const bool found = link.InitDevice(program.Config.MainIni());
    if (found) {
        std::printf("Measuring unit %s found, given address %s\n", MacToStr(link.UnitMac()).c_str(),
                    IpToStr(link.UnitAddress()).c_str());
    } else {
        std::printf("No measuring unit: %s\n", link.ErrorText().c_str());
    }
    ReadCalibration(link);
    const TUnitCalibration& calibration = link.Calibration();
    if (calibration.ClbrMissing) {
        std::puts("Calibration block missing: nominal values are used.");
    } else {
        const TClbrData& block = calibration.ClbrData;
        std::printf("Calibration block of unit No. %u (%s, %s) read.\n", block.UnitNumber,
                    block.Identity.c_str(), block.Date.c_str());
    }
    if (!program.Stop())
        std::printf("Could not write %s\n", IncludePath(folder, kMainIniName).c_str());
    link.CloseDevice();
    LogInfo("main", "end");
    CloseProgramLog();
    return found ? 0 : 1;
}
