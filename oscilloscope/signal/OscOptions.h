// The oscilloscope's global options of section "Osc" as plain values: the unit reads and
// writes them, the window's parts read them.
#pragma once

#include <cstdint>

namespace vx {

struct TOscOptions {
    bool MarkerOrSelect = false;
    std::uint8_t EquivalentBand = 0;
    int EquivRpmAngle = 720;
    bool SetFocusCtrl = false;
    bool ShowSaveOptions = true;
    bool RulerPointPS = true;
    bool RulerPointPsSym = true;
    bool RulerPointDR = true;
    bool RulerPointCPS = true;
    bool RulerAutoScaleX = true;
    bool RulerAutoScaleY = false;
    int RulerDelay = 100;  // ms; limited to 50..1000 where the ruler's timer takes it
    bool AskWorkSpace = false;
    bool DefWorkSpaceNew = false;
    bool DefWorkSpaceRun = false;
    bool DefWorkSpaceStr = false;
    bool DefCarRun = false;
    bool ChNameByOption = false;
    int RecordOscMax = 1000000;  // samples, 1e6..1e7
    int RecordRecMax = 1000000;  // samples, 1e6..1e8
    bool AxisLenStandard = false;
    bool AxisLenRound = true;
    double Insignificant = 0.02;  // 0..0.05
    bool MrTriggerHide = false;
    double SigPrmTimeMin = 5e-05;  // s
    bool MrDblClickOsc = false;
    bool MrDblClickWin = false;
};

// The ruler play timer's interval for the stored "RulerDelay": the option keeps what was
// stored, the timer never runs faster than 50 ms nor slower than a second.
int RulerTimerInterval(const TOscOptions& options);

}  // namespace vx
