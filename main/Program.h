// The program's window units and the broadcast that reaches them, wired in the order of
// the broadcast. The units of windows not built yet keep their options and pending flags
// only. Start and Stop are the configuration steps of the main window's show and close.
#pragma once

#include <memory>
#include <string>

#include "analyses/cylinder/compare/CmpUnit.h"
#include "analyses/cylinder/pressure/CpxUnit.h"
#include "analyses/efficacy/CyfUnit.h"
#include "analyses/electrical/PowerUnit.h"
#include "analyses/secondary/SecondaryUnit.h"
#include "analyses/spectrum/SpaUnit.h"
#include "app/Broadcast.h"
#include "app/CarList.h"
#include "app/DebugUnit.h"
#include "app/MainConfig.h"
#include "app/MainUnit.h"
#include "app/OptionsForm.h"
#include "app/Remark.h"
#include "oscilloscope/OscUnit.h"

namespace vx {

class TProgramHost;
class TWaveOutSystem;

class TProgram {
public:
    // programFolder ends with '/'.
    explicit TProgram(std::string programFolder);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Opens "Vexor4.ini", broadcasts code 6 (every unit reads its options) and reads the
    // main window's options.
    void Start();
    // Broadcasts code 9 (every unit writes its options or settings, the car list its file),
    // writes "Vexor4.ini" and frees it; false when the file could not be written.
    bool Stop();

    TMainConfig Config;
    TUnitTable Units;
    TMainUnit Main;
    TOscUnit Osc;
    TSecondaryUnit Secondary;
    TOptionsFormUnit Options;
    TRemarkUnit Remark;
    TCyfUnit Cyf;
    TCylinderCompareUnit CylinderCompare;
    TCylinderPxUnit CylinderPx;
    TSpaUnit Spa;
    TPowerUnit Power;
    TCarListUnit SelectCar;
    TDebugUnit Debug;
    // The sound output the spectrum analyser plays through (the program sets ALSA's; none
    // in tests that do not play).
    TWaveOutSystem* Sound = nullptr;
    // What every analysis window asks of the program.
    TProgramHost& Host() { return *host_; }

private:
    std::unique_ptr<TProgramHost> host_;
    // The settings dialog edits the other units' settings in place.
    void ConnectOptionsTargets();
};

}  // namespace vx
