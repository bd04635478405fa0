/*
 * Holds the oscilloscope's options and signal state and passes program-wide notifications on to
 * the window's handlers. The constructor ties the option keys to the fields of Options and gives
 * the temporary file its plain name. TOptionsUnit's virtual calls arrive in the overrides here,
 * and each forwards to one hook, so an event does nothing where its hook is empty. AttachWindow
 * has to come before AttachTexts, because it replaces the whole set of hooks, the text handler
 * included.
 */
#include "oscilloscope/OscUnit.h"

#include <unistd.h>

#include <utility>

#include "app/Broadcast.h"
#include "platform/Files.h"

namespace vx {

TOscUnit::~TOscUnit() {
    // Only this copy's own file: an unclaimed plain name may be another copy's.
    if (tempClaim_.Held() && !State.TempFileName.empty()) ::unlink(State.TempFileName.c_str());
}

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
    State.TempFileName = IncludePath(config.ProgramFolder, kTempFileName);
}

// Setting attached_ changes what HasWindow answers and lets UnitNotify through, so the hooks are
// stored first.
void TOscUnit::AttachWindow(TOscWindowHooks hooks) {
    hooks_ = std::move(hooks);
    attached_ = true;
}

// Only ApplyTexts and the code 13 handler are replaced; the other hooks stay as AttachWindow left
// them.
void TOscUnit::AttachTexts(std::function<void()> applyTexts, std::function<void()> reserved) {
    hooks_.ApplyTexts = std::move(applyTexts);
    reserved_ = std::move(reserved);
}

namespace {
// Calling an empty std::function throws std::bad_function_call; the test turns a hook that was not
// given into a no-op.
template <typename F, typename... A>
void Call(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}
}  // namespace

void TOscUnit::ReadSettings(const IniFile& ini) {
    Call(hooks_.ReadSettings, ini);
}
void TOscUnit::WriteSettings(IniFile& ini) {
    Call(hooks_.WriteSettings, ini);
}
void TOscUnit::ApplyHint() {
    Call(hooks_.ApplyHint);
}
void TOscUnit::ApplyCar() {
    Call(hooks_.ApplyCar);
}
void TOscUnit::SetWindowEnabled(bool enabled) {
    Call(hooks_.SetEnabled, enabled);
}
void TOscUnit::ApplyTexts() {
    Call(hooks_.ApplyTexts);
}

// Takes the codes that have no override of their own here. Before the window is attached they are
// dropped, and a code other than these three passes without effect.
void TOscUnit::UnitNotify(std::uint8_t code) {
    if (!attached_) return;
    if (code == ncode::RegStarted)
        Call(hooks_.RegStarted);
    else if (code == ncode::RegStopped)
        Call(hooks_.RegStopped);
    // Code 13 reaches the window's empty operation.
    else if (code == ncode::Reserved)
        Call(reserved_);
}

}  // namespace vx
