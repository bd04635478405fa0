// The efficacy window's ring-gear tab: the polar gear chart (chGear: the numbered gear
// outline, amplitude and pitch deviation per tooth over their reference rings), the
// crank-sensor picture chart (chCps: idle, fastest revolution, reference curve, tooth
// marks), the legend boxes and the reference file's open and save buttons. The logic is in
// CyfGearModel and the engine's CyfGear; the tab shows a copy of the gear taken after a pass.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "analyses/efficacy/CyfGearModel.h"
#include "analyses/efficacy/CyfSettings.h"

class QCheckBox;
class QPushButton;

namespace vx {

class TChart;
class TCanvas;
class TPolarSeries;
class TFastLineSeries;

class TCyfGearTab final : public QWidget {
public:
    struct TEnv {
        // The file dialog: the chosen path, empty when cancelled.
        std::function<std::string(bool save, const std::string& folder, const std::string& proposed)> FileDialog;
        std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
        std::function<std::string()> ProgramFolder;  // ends with '/'
        std::function<std::string()> DataFileName;   // the current data file, may be empty
    };

    TCyfGearTab(TCyfWindowSettings& settings, TEnv env, QWidget* parent = nullptr);
    ~TCyfGearTab() override;

    // The gear of the analysis (a copy); results: the analysis has results.
    void ShowGear(const TCyfGear& g, bool results);
    void ClearGearTab();
    // The legend boxes from the window's settings (a workspace or the ini was read).
    void ShowSettings();
    void DisableGearTabBoxes();
    void OpenEtalon();
    void SaveEtalon();

    const TCyfGear& Gear() const { return gear_; }
    const TCyfSeries& Etalon() const { return etalon_; }
    const TCyfGearLegend& Legend() const { return legend_; }

    TChart *chGear = nullptr, *chCps = nullptr;
    TPolarSeries *srGearTooth = nullptr, *srGearAmp = nullptr, *srGearDev = nullptr;
    TFastLineSeries *srCpsRpmIdle = nullptr, *srCpsRpmMax = nullptr, *srCpsEtalon = nullptr;
    std::array<QCheckBox*, kGearCheckCount> Boxes{};
    QPushButton *btCpsEtalonOpen = nullptr, *btCpsEtalonSave = nullptr;

private:
    void Fill();
    void ApplyLegend();
    void BoxClicked(int box, bool checked);
    void DrawRings(TCanvas& c);
    void DrawGearOutline(TCanvas& c);
    void DrawToothMarks(TCanvas& c);

    TCyfWindowSettings& settings_;
    TEnv env_;
    TCyfGear gear_;
    TCyfSeries etalon_;
    TCyfGearLegend legend_;
    bool results_ = false;
    bool setting_ = false;
};

}  // namespace vx
