// The vextor4 program. Its windows are not built yet: for now it does what the main
// window's start-up timer does, finding the measuring unit on the network and reading
// its calibration block, and reports the result.
#include <cstdio>
#include <string>

#include "core/link/ClbrRead.h"
#include "core/link/DevLink.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    using namespace vx;
    std::puts("Vextor 4 (the windows are not built yet; only the measuring-unit link runs)");

    const std::string folder = DetermineProgramFolder();
    // First, so that every step after it can be diagnosed; without a writable folder the
    // program runs without a log.
    if (OpenProgramLog(folder)) LogInfo("main", "start, program folder " + folder);
    IniFile ini(IncludePath(folder, "Vexor4.ini"));
    std::printf("Program folder: %s\n", folder.c_str());

    const bool found = InitDevice(&ini);
    if (found) {
        std::printf("Measuring unit %s found, given address %s\n",
                    MacToStr(Device().UnitMac()).c_str(), IpToStr(Device().UnitAddress()).c_str());
    } else {
        std::printf("No measuring unit: %s\n", Device().ErrorText().c_str());
    }
    ReadCalibration();
    if (ClbrMissing) {
        std::puts("Calibration block missing: nominal values are used.");
    } else {
        std::printf("Calibration block of unit No. %u (%s, %s) read.\n", ClbrData.UnitNumber,
                    ClbrData.Identity.c_str(), ClbrData.Date.c_str());
    }
    if (!ini.UpdateFile()) std::printf("Could not write %s\n", ini.FileName().c_str());
    CloseDevice();
    LogInfo("main", "end");
    CloseProgramLog();
    return found ? 0 : 1;
}
