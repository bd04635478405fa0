// The oscilloscope window TfmOsc: the chart chMain with its nine signal series and the
// reference series, the scroll control bar cscbMain under it, the mode buttons, Run,
// Run-single and the trigger button, the rate knob knFrec and the run time lbRunTime.
// The registration is run by TOscRegControl and the header built by UpdateControlPrm;
// the window only wires widgets to them and hands the series their arrays.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "charts/framework/knob/Knob.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/samples/Clbr.h"
#include "oscilloscope/ControlPrm.h"
#include "oscilloscope/OscControls.h"
#include "oscilloscope/OscRegControl.h"
#include "oscilloscope/OscUnit.h"

class QLabel;
class QTimer;
class QToolButton;
class QHBoxLayout;

namespace vx {

// Data files: the reader and the File menu's Open.
class TOscFileReader;
class TOscFileOpen;

// The chart that tells its owner before each paint (pending unpacks, recorder stretches).
class TOscChart final : public TChart {
    Q_OBJECT
public:
    using TChart::TChart;
    std::function<void()> OnBeforeDrawChart;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the window needs of the program around it.
struct TOscWindowEnv {
    std::function<void(std::uint8_t code)> Broadcast;
    // The unit's calibration (nullptr: none yet, zeros are used).
    std::function<const TClbrData*()> Calibration;
    std::function<void()> SetCaptionUntitled;
    // A box that does not hold up the caller; empty: a box of the window's own.
    std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
    // Non-zero: a start now fails with this code (the link is busy with a device search).
    std::function<std::uint8_t()> StartRefusal;
    // The calibration block is read again before a fresh start when this says so.
    std::function<bool()> CalibrationWanted;
    std::function<void(std::function<void()> then)> RereadCalibration;
};

class TfmOsc final : public QWidget {
    Q_OBJECT
public:
    TfmOsc(TOscUnit& unit, MainThread& main, ThreadJoiner& joiner, TOscWindowEnv env,
           QWidget* parent = nullptr);
    ~TfmOsc() override;

    TOscRegControl& Control() { return *control_; }
    TOscControls Controls;
    TOscState& State() { return unit_.State; }

    // ---- Widgets ----
    TOscChart* chMain = nullptr;
    std::array<TFastLineSeries*, kAnalogChannels> srCh{};
    TFastLineSeries* srTh0 = nullptr;
    TFastLineSeries* srEtalon = nullptr;
    // The vertical axis tools of channels 1..8 (0..7), the synchronisation channel (8) and
    // the reference (9); each on its own custom axis, carrying its channel index.
    std::array<TAxisControlToolEx*, kOscChannels> actxCh{};
    TAxisControlToolEx* ChannelAxis(int index) const {
        return index >= 0 && index < kOscChannels ? actxCh[static_cast<std::size_t>(index)]
                                                  : nullptr;
    }
    TFastLineSeries* ChannelSeries(int index) const;
    TChartScrollControlBar* cscbMain = nullptr;
    QToolButton *btOsc = nullptr, *btFrame = nullptr, *btRec = nullptr;
    QToolButton *btRun = nullptr, *btRunSingle = nullptr, *btTrigger = nullptr;
    std::array<QToolButton*, kAnalogChannels> btOn{};  // the analog on/off buttons
    TKnob* knFrec = nullptr;
    QLabel* lbRunTime = nullptr;

    // A panel shown at the window's right side (the catalogues until the channel tabs come).
    void SetSidePanel(QWidget* panel);

    // ---- Operations ----
    void ChangeControlPrm(bool senderNew = false);
    void ChangeMetMode(std::uint8_t mode);
    void UnpackToSeries(bool redraw);
    void ClearSeries();
    void cscbMainChangeFrame();
    void chMainBeforeDrawChart();
    void cscbMainSetAxisMinMaxEvent();
    // Brings every channel widget (tabs, knobs, captions, on/off and inversion buttons,
    // axis visibility) in line with Controls after code changed Controls directly (a
    // workspace or a data file loaded). Does not broadcast and does not restart anything.
    void ControlsToWidgets();
    // The synchronisation channel's range search for first-cylinder marks (runs in the
    // background under a progress dialog; on failure nothing changes).
    void AutoTuneLfc();

    // ---- Data files: the reader and Open ----
    TOscUnit& Unit() { return unit_; }
    void Broadcast(std::uint8_t code) {
        if (env_.Broadcast) env_.Broadcast(code);
    }
    TOscFileReader& FileReader() { return *fileReader_; }
    TOscFileOpen& FileOpen() { return *fileOpen_; }
    void OpenDataFile(const std::string& path, bool ask);
    void btOpenClick();

private:
    void BuildWidgets();
    void WireControl();
    void SetButtonDown(QToolButton* b, bool down);
    void ApplyLook(QToolButton* b, const TButtonLook& look);
    void SetRunButtonsReact(bool react);
    // Repaints of a growing record are coalesced: one per kRecorderRefreshMs at most.
    void ScheduleRecorderRefresh();

    TOscUnit& unit_;
    TOscWindowEnv env_;
    std::unique_ptr<TOscRegControl> control_;
    QHBoxLayout* body_ = nullptr;
    bool updating_ = false;
    QTimer* refresh_ = nullptr;
    // Data files: the reader and Open.
    std::unique_ptr<TOscFileReader> fileReader_;
    TOscFileOpen* fileOpen_ = nullptr;
};

inline constexpr int kRecorderRefreshMs = 100;

// Makes the window into fmOsc unless it exists; true when it exists now.
bool CreateOscWindow(QPointer<TfmOsc>& fmOsc, const std::function<TfmOsc*()>& make);

}  // namespace vx
