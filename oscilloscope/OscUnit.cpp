#include "oscilloscope/OscUnit.h"

namespace vx {

TOscUnit::TOscUnit(const TMainConfig& config) : TOptionsUnit(config, {.KeepsCar = true}, "Osc") {
    SetKeys({
        {"MarkerOrSelect", &Options.MarkerOrSelect},
        {"EquivalentBand", &Options.EquivalentBand},
        {"EquivRpmAngle", &Options.EquivRpmAngle},
        {"SetFocusCtrl", &Options.SetFocusCtrl},
        {"ShowSaveOptions", &Options.ShowSaveOptions},
        {"RulerPointPS", &Options.RulerPointPS},
        {"RulerPointPsSym", &Options.RulerPointPsSym},
        {"RulerPointDR", &Options.RulerPointDR},
        {"RulerPointCPS", &Options.RulerPointCPS},
        {"RulerAutoScaleX", &Options.RulerAutoScaleX},
        {"RulerAutoScaleY", &Options.RulerAutoScaleY},
        {"RulerDelay", &Options.RulerDelay},
        {"AskWorkSpace", &Options.AskWorkSpace},
        {"DefWorkSpaceNew", &Options.DefWorkSpaceNew},
        {"DefWorkSpaceRun", &Options.DefWorkSpaceRun},
        {"DefWorkSpaceStr", &Options.DefWorkSpaceStr},
        {"DefCarRun", &Options.DefCarRun},
        {"ChNameByOption", &Options.ChNameByOption},
        {"RecordOscMax", &Options.RecordOscMax, 1e6, 1e7},
        {"RecordRecMax", &Options.RecordRecMax, 1e6, 1e8},
        {"AxisLenStandard", &Options.AxisLenStandard},
        {"AxisLenRound", &Options.AxisLenRound},
        {"Insignificant", &Options.Insignificant, 0, 0.05},
        {"MrTriggerHide", &Options.MrTriggerHide},
        {"SigPrmTimeMin", &Options.SigPrmTimeMin},
        {"MrDblClickOsc", &Options.MrDblClickOsc},
        {"MrDblClickWin", &Options.MrDblClickWin},
    });
}

}  // namespace vx
