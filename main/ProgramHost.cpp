/*
 * Answers the analysis windows by passing each request on to the oscilloscope's face, the main
 * window or a unit of the program. The host keeps no state of its own beyond the program reference
 * and the form getter. Face and form are looked up anew at every call, since either may be
 * missing; a query then returns a fallback, and a command to the oscilloscope does nothing.
 * Options, car and folder come straight from the program's units and need no window.
 */
#include "main/ProgramHost.h"

#include <QMessageBox>

#include "app/MainForm.h"
#include "main/OscSnapshotFill.h"
#include "main/Program.h"

namespace vx {

TOscFace* TProgramHost::Face() const {
    return p_.Osc.Face();
}

// Without a face, s is left as the caller passed it and the result is false.
bool TProgramHost::Snapshot(TOscSnapshot& s) {
    const TOscFace* face = Face();
    if (face != nullptr) FillOscSnapshot(*face, s);
    return face != nullptr;
}

// An empty optional tells the caller that there is no window, which a default view could not.
std::optional<TOscView> TProgramHost::OscView() const {
    const TOscFace* face = Face();
    if (face == nullptr) return std::nullopt;
    return face->View();
}

std::optional<TOscRulerState> TProgramHost::OscRuler() const {
    const TOscFace* face = Face();
    if (face == nullptr) return std::nullopt;
    return face->Ruler();
}

bool TProgramHost::RulerPointDR() const {
    const TOscFace* face = Face();
    return face != nullptr && face->RulerPointDR();
}

// The fallback is 2, not 0, so a caller gets a usable count before the window exists.
int TProgramHost::RulerValveCount() const {
    const TOscFace* face = Face();
    return face != nullptr ? face->RulerValveCount() : 2;
}

// The face goes on unchecked, null included; what unit and top become is up to ChannelSensorOf.
void TProgramHost::ChannelSensor(int channel, std::string& unit, double& top) const {
    ChannelSensorOf(Face(), channel, unit, top);
}

std::string TProgramHost::OscMarkerHint() const {
    const TOscFace* face = Face();
    return face != nullptr ? face->MarkerHint(1) : std::string();
}

void TProgramHost::SetOscMarkers(std::uint8_t first, std::uint8_t second, double t1, double t2,
                                 std::uint8_t flags) {
    if (TOscFace* face = Face()) face->SetMarkersAndShow(first, second, t1, t2, flags);
}

void TProgramHost::SetOscSelection(double start, double end) {
    if (TOscFace* face = Face()) face->SetSelection(start, end);
}

bool TProgramHost::RegRunning() const {
    const TOscFace* face = Face();
    return face != nullptr && face->RegRunning();
}

// Nothing is reported back: without a face no recording starts, and RegRunning goes on returning
// false.
void TProgramHost::StartRegistration() {
    // A live analysis records in the recorder mode.
    if (TOscFace* face = Face()) {
        face->ChangeMetMode(TSignalMode::Recorder);
        face->StartRegistration();
    }
}

void TProgramHost::StopRegistration() {
    if (TOscFace* face = Face()) face->StopRegistration();
}

void TProgramHost::NewRecording() {
    if (TOscFace* face = Face()) face->NewSignal();
}

// UpdateControlPrm has to run before BuiltAdcPrm, so that the header returned is the one built
// after the update. This is why the method is not const.
std::optional<TAdcPrm> TProgramHost::OwnHeader() {
    TOscFace* face = Face();
    if (face == nullptr) return std::nullopt;
    face->UpdateControlPrm();
    return face->BuiltAdcPrm();
}

void TProgramHost::SetDrawLock(std::uint32_t bit, bool on) {
    if (TOscFace* face = Face()) face->SetDrawLock(bit, on);
}

void TProgramHost::AddDbgPoint(std::uint8_t channel, const std::string& text, bool visible,
                               std::int32_t key, std::uint8_t corner, std::int32_t colour,
                               double value, double time) {
    // The face takes the visible flag as a number, hence 1 or 0 here and in SetDbgPointsVisible.
    if (TOscFace* face = Face())
        face->AddDbgPoint(channel, text, visible ? 1 : 0, key, corner, colour, value, time);
}

void TProgramHost::ClearDbgPoints(std::int32_t key) {
    if (TOscFace* face = Face()) face->ClearDbgPoints(key);
}

void TProgramHost::SetDbgPointsVisible(std::int32_t key, bool visible) {
    if (TOscFace* face = Face()) face->SetDbgPointsVisible(key, visible ? 1 : 0);
}

// True means only that the face was asked to set up the item; on false the item is unchanged.
bool TProgramHost::SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) {
    TOscFace* face = Face();
    if (face != nullptr) face->SetupBoxMenuItem(item, box);
    return face != nullptr;
}

// The settings dialog writes this option in place through its targets, so the next call already
// returns the new value.
bool TProgramHost::ShowHints() const {
    return p_.Main.Options.ShowHint;
}
bool TProgramHost::ShowFocus() const {
    return p_.Main.Options.ShowFocus;
}
bool TProgramHost::CtrlBtBgDark() const {
    return p_.Main.Options.CtrlBtBgDark;
}
bool TProgramHost::MarkerBoxOption() const {
    return p_.Main.Options.MarkerPosBox;
}
std::string TProgramHost::ProgramFolder() const {
    return p_.Config.ProgramFolder;
}
// Returns a copy of the current car, which does not follow a later choice; CarList gives the live
// unit instead.
TCarPrm TProgramHost::Car() const {
    return p_.SelectCar.CurrentCar;
}
const TCarListUnit* TProgramHost::CarList() const {
    return &p_.SelectCar;
}

// Null both when SetForm was never called and when its getter returns no window.
TCarBar* TProgramHost::CarBar() {
    TfmMain* f = Form();
    return f != nullptr ? &f->CarBar() : nullptr;
}

QObject* TProgramHost::CarBarChanged() {
    TfmMain* f = Form();
    return f != nullptr ? f->CarBarChanged() : nullptr;
}

void TProgramHost::Broadcast(std::uint8_t code) {
    p_.Units.NotifyAll(code);
}
// Null until main sets the program's Sound.
TWaveOutSystem* TProgramHost::Sound() {
    return p_.Sound;
}

// Without a main window the text is dropped, unlike an error, which ShowError still brings up.
void TProgramHost::ShowStatus(const std::string& text) {
    if (TfmMain* f = Form()) f->ShowHint(text);
}

void TProgramHost::ShowError(const std::string& caption, const std::string& text) {
    if (TfmMain* f = Form()) {
        f->ShowError(caption, text);
        return;
    }
    // This box is modal: the call returns only after the user has closed it.
    QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

}  // namespace vx
