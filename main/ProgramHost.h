// The analysis windows' host in the program: the oscilloscope through its face (nothing
// while its window does not exist), the main window's options, the car and its list, the
// broadcast, the program folder, the sound and the main window's bar, status and error box.
#pragma once

#include <functional>

#include "analyses/common/widgets/AnalysisHost.h"

namespace vx {

class TfmMain;
class TOscFace;
class TProgram;

class TProgramHost final : public TAnalysisHost {
public:
    explicit TProgramHost(TProgram& program) : p_(program) {}
    // The main window (none: the bar is missing and errors show in a box of their own).
    void SetForm(std::function<TfmMain*()> form) { form_ = std::move(form); }

    bool Snapshot(TOscSnapshot& s) override;
    std::optional<TOscView> OscView() const override;
    std::optional<TOscRulerState> OscRuler() const override;
    bool RulerPointDR() const override;
    int RulerValveCount() const override;
    void ChannelSensor(int channel, std::string& unit, double& top) const override;
    std::string OscMarkerHint() const override;
    void SetOscMarkers(std::uint8_t first, std::uint8_t second, double t1, double t2,
                       std::uint8_t flags) override;
    void SetOscSelection(double start, double end) override;
    bool RegRunning() const override;
    void StartRegistration() override;
    void StopRegistration() override;
    void NewRecording() override;
    std::optional<TAdcPrm> OwnHeader() override;
    void SetDrawLock(std::uint32_t bit, bool on) override;
    void AddDbgPoint(std::uint8_t channel, const std::string& text, bool visible, std::int32_t key,
                     std::uint8_t corner, std::int32_t colour, double value, double time) override;
    void ClearDbgPoints(std::int32_t key) override;
    void SetDbgPointsVisible(std::int32_t key, bool visible) override;
    bool SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) override;

    bool ShowHints() const override;
    bool ShowFocus() const override;
    bool CtrlBtBgDark() const override;
    bool MarkerBoxOption() const override;
    std::string ProgramFolder() const override;
    TCarPrm Car() const override;
    const TCarListUnit* CarList() const override;
    TCarBar* CarBar() override;
    QObject* CarBarChanged() override;
    void Broadcast(std::uint8_t code) override;
    TWaveOutSystem* Sound() override;
    void ShowStatus(const std::string& text) override;
    void ShowError(const std::string& caption, const std::string& text) override;

private:
    TOscFace* Face() const;
    TfmMain* Form() const { return form_ ? form_() : nullptr; }

    TProgram& p_;
    std::function<TfmMain*()> form_;
};

}  // namespace vx
