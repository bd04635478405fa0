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

#include "app/OptionsTypes.h"
#include "charts/framework/knob/Knob.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/samples/Clbr.h"
#include "oscilloscope/OscUnit.h"
#include "oscilloscope/panel/DbgPoints.h"
#include "oscilloscope/panel/OscCarButton.h"
#include "oscilloscope/panel/OscHistoryButton.h"
#include "oscilloscope/registration/ControlPrm.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "oscilloscope/settings/OscSettings.h"
#include "oscilloscope/signal/OscControls.h"
#include "toolkit/Keys.h"

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace vx {

class TChannelTabs;
class TFlowLayout;
// Markers, readouts and the two windows the main menu opens on the oscilloscope.
class TCustomGridBoxToolEx;
class TGridBoxToolEx;
class TMarkerToolEx;
class TMenuItem;
class TOscMarkerBox;
class TOscZeroOffsetHost;
class TSelectedToolEx;
class TOscAxisAlign;
class TOscEtalon;
// The synchronisation autotune's helper and the link it measures through.
class DevLink;
class TOscLfcAutotune;
class TOscFileMenu;
// Data files: the reader and the File menu's Open.
class TOscChannelToolbar;
class TOscFileReader;
// The collapsible control panel.
class TOscControlPanel;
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
    // Opens the settings dialog on a page with the oscilloscope's chart as its context.
    std::function<void(int page, const TOptionsContext& context)> OpenOptions;
    // The unit's link for the synchronisation autotune (nullptr: none now).
    std::function<DevLink*()> Link;
    // The program runs with "-DEBUG": the developer box is shown.
    bool DebugMode = false;
};

class TOscRuler;
class TOscRulerHost;
class TOscFilesWindow;
class TOscPanelWindow;
class TRecorderMemory;
class TOscRecorderView;

class TfmOsc final : public QWidget {
    Q_OBJECT
public:
    TfmOsc(TOscUnit& unit, MainThread& main, ThreadJoiner& joiner, TOscWindowEnv env,
           QWidget* parent = nullptr);
    ~TfmOsc() override;

    TOscRegControl& Control() { return *control_; }
    TRecorderMemory& RecorderMemory() { return *recorderMemory_; }
    TOscRecorderView& RecorderView() { return *recView_; }
    TOscControls Controls;
    TOscState& State() { return unit_.State; }
    // The axis tool and series of channel 0..9 (nullptr outside).
    TAxisControlToolEx* ChannelAxis(int index) const {
        return index >= 0 && index < kOscChannels ? actxCh[static_cast<std::size_t>(index)]
                                                  : nullptr;
    }
    TFastLineSeries* ChannelSeries(int index) const;

    // The program's selectors (the workspace selector and the sensor button of the
    // catalogues): on the tool bar, before the workspace history.
    void SetSidePanel(QWidget* panel);
    // The channel tabs (pcCh) with their knobs, buttons and the trigger menu.
    TChannelTabs& ChannelTabs() const { return *tabs_; }

    // ---- Operations ----
    void ChangeControlPrm(bool senderNew = false);
    void ChangeMetMode(TSignalMode mode);
    void UnpackToSeries(bool redraw);
    void ClearSeries();
    void cscbMainChangeFrame();
    void chMainBeforeDrawChart();
    void cscbMainSetAxisMinMaxEvent();
    // Brings every channel widget (tabs, knobs, captions, on/off and inversion buttons,
    // axis visibility) in line with Controls after code changed Controls directly (a
    // workspace or a data file loaded). Does not broadcast and does not restart anything.
    void ControlsToWidgets();
    // A key pressed while the oscilloscope's panel is the active one; true when the window
    // acted on it (the key then goes no further: Alt+A is not also the File menu's key).
    bool FormKeyDown(int key, TShiftState shift);
    // An error box that does not hold up the caller: the program's, else the window's own.
    void ShowErrorBox(const std::string& caption, const std::string& text);
    // The synchronisation channel's range search for first-cylinder marks (runs in the
    // background under a progress dialog; on failure nothing changes).
    void AutoTuneLfc();
    // The settings dialog on page 1 (view) or 2 (oscilloscope), preselecting an axis and a
    // box; the scroll bar's, the axis tools' and their boxes' set-up commands come here.
    void OpenOptions(int pageIndex, TAxisControlToolEx* axis, TCustomAxisPrmBox* box);
    // Adds the markers and the ruler to the dialog's context once they exist.
    std::function<void(TOptionsContext& context)> ContextHook;

    // ---- Markers, selection and their readouts (TOscMarkerBox) ----
    TOscMarkerBox& Markers() { return *markers_; }
    // sender: the tool that changed (the selection broadcasts code 21), or nullptr.
    void UpdateMarkerBox(const void* sender = nullptr);
    void ChangeMarkerSelectPos(const void* sender);
    // Markers first and second (1 or 2; other numbers place nothing) on t1 and t2, and the
    // view onto them; flags bit 0 zooms onto both (with the option).
    void SetMarkersAndShow(std::uint8_t first, std::uint8_t second, double t1, double t2,
                           std::uint8_t flags);
    void SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box);
    static int FindTimeBaseIndex(double x);

    // ---- Debug points of signal processing and analyses ----
    void AddDbgPoint(std::uint8_t channel, const std::string& text, std::uint8_t visible,
                     std::int32_t key, std::uint8_t corner, TColor color, double value,
                     double time);
    void ClearDbgPoints(std::int32_t key);
    void SetDbgPointsVisible(std::int32_t key, std::uint8_t visible);
    void chMainAfterDraw(TCanvas& canvas);
    const TDbgPoints& DbgPoints() const { return dbgPoints_; }

    // ---- The selection borders and the zero correction from the main menu ----
    bool RecordedSignal();
    void ShowSelectionBounds(bool showHint);
    void ShowZeroOffset();
    TOscZeroOffsetHost& ZeroOffsetHost() { return *zeroOffsetHost_; }

    // The reference picture of tab "E" and the axis alignment buttons and presets.
    TOscEtalon& Etalon() { return *etalon_; }
    TOscAxisAlign& AxisAlign() { return *axisAlign_; }

    // Crank-angle ruler: the ruler, its button and autotunes; the unit's options it reads.
    TOscRuler& Ruler() { return *ruler_; }
    TOscUnit& Unit() { return unit_; }

    // Workspace settings by parts and box persistence (OscSettings.cpp).
    TOscSettingsHost& Settings() { return *settings_; }
    // ini nullptr: the main configuration.
    void LoadSettings(const IniFile* ini, TOscSettingsParts parts);
    void SaveSettings(IniFile* ini);
    static void LoadBoxTool(const IniFile& ini, const std::string& section, TCustomBoxToolEx& box,
                            const std::string& prefix, int chartWidth, int chartHeight,
                            bool loaded);
    static void SaveBoxTool(IniFile& ini, const std::string& section, const TCustomBoxToolEx& box,
                            const std::string& prefix);
    void ApplyCarToRuler();
    void ApplyHintOption();
    // Workspace history: the button and its list.
    TOscHistoryButton& HistoryButton() { return *history_; }
    // The car button and its menu.
    TOscCarButton& CarButton() { return *car_; }
    // The file commands (new, save, export, quick and auto save).
    TOscFileMenu& FileMenu() { return *fileMenu_; }

    // ---- Data files: the reader and Open ----
    void Broadcast(std::uint8_t code) {
        if (env_.Broadcast) env_.Broadcast(code);
    }
    TOscFileReader& FileReader() { return *fileReader_; }
    TOscFileOpen& FileOpen() { return *fileOpen_; }
    void OpenDataFile(const std::string& path, bool ask);
    void btOpenClick();

    // ---- Panel texts (the first show and code 12), code 13, the control panel, F12 ----
    void UpdateLanguageTexts();
    void OscReserved();
    TOscControlPanel& ControlPanel();
    void spControlHotSpotChange(bool collapsed);
    // The main option "MarkerPosBox" (empty: on).
    std::function<bool()> MarkerPosBoxOption;
    // The workspace selector of the main side: enabled, and its list dropped down.
    std::function<bool()> WorkspaceSelectorEnabled;
    std::function<void()> DropDownWorkspaceSelector;

private:
    // The widgets are the window's own: its parts reach them through their interfaces
    // (OscWindowHosts.cpp), tests and benches through TOscWindowProbe.
    friend class TOscWindowProbe;
    friend class TOscZeroOffsetHost;
    friend TOptionsContext OscOptionsContext(TfmOsc&, TAxisControlToolEx*, TCustomAxisPrmBox*);
    friend bool OscRecordedSignal(TfmOsc&);
    friend void ShowSelRangeDialog(TfmOsc&, bool);
    // The face the analyses read (OscWindowFace.cpp).
    class TFace;
    friend std::unique_ptr<TOscFace> MakeOscWindowFace(TfmOsc&);
    TOscChart* chMain = nullptr;
    std::array<TFastLineSeries*, kAnalogChannels> srCh{};
    TFastLineSeries* srTh0 = nullptr;
    TFastLineSeries* srEtalon = nullptr;
    // The vertical axis tools of channels 1..8 (0..7), the synchronisation channel (8) and
    // the reference (9); each on its own custom axis, carrying its channel index.
    std::array<TAxisControlToolEx*, kOscChannels> actxCh{};
    TChartScrollControlBar* cscbMain = nullptr;
    QToolButton *btOsc = nullptr, *btFrame = nullptr, *btRec = nullptr;
    QToolButton *btRun = nullptr, *btRunSingle = nullptr, *btTrigger = nullptr;
    TKnob* knFrec = nullptr;
    QLabel* lbRunTime = nullptr;
    // The developer box (shown only with "-DEBUG").
    QLineEdit* edDbgTool = nullptr;

    // Markers and selection (TOscMarkerBox).
    TMarkerToolEx* mrtxM1 = nullptr;
    TMarkerToolEx* mrtxM2 = nullptr;
    TMarkerToolEx* mrtxLine = nullptr;
    TSelectedToolEx* stxMain = nullptr;
    TGridBoxToolEx* MarkerPosBox = nullptr;

    // Workspace settings: the window's values into the record and back by parts.
    void CaptureSettings(TOscSettings& s) const;
    void ApplySettings(const TOscSettings& s, TOscSettingsParts parts);
    // What the settings host reaches of the window (OscWindowHosts.cpp), and the unit's
    // handlers of codes 6 to 9 bound to the window.
    class TSettingsWindow;
    std::unique_ptr<TOscSettingsWindow> MakeSettingsWindow();
    std::unique_ptr<TOscSettingsWindow> settingsWindow_;
    TOscWindowHooks UnitHooks();
    std::unique_ptr<TOscSettingsHost> settings_;
    std::unique_ptr<TOscHistoryButton> history_;
    std::unique_ptr<TOscCarButton> car_;

    void BuildWidgets();
    void WireControl();
    void SetButtonDown(QToolButton* b, bool down);
    void ApplyLook(QToolButton* b, const TButtonLook& look);
    void SetRunButtonsReact(bool react);
    // Repaints of a growing record are coalesced: one per kRecorderRefreshMs at most.
    void ScheduleRecorderRefresh();
    void WireOptionOpeners();
    // The synchronisation autotune's helper and the start's wait for it.
    void WireLfcAutotune();
    TOscLfcAutotune* lfc_ = nullptr;
    // The developer box's handler.
    void WireDbgTool(QLineEdit* edit);

    TOscUnit& unit_;
    TOscWindowEnv env_;
    std::unique_ptr<TOscRegControl> control_;
    // The recorder view's arrays, made ready ahead of long views (a live record's).
    std::unique_ptr<TRecorderMemory> recorderMemory_;
    // The view of a stopped record: summarised by pixel columns when long.
    std::unique_ptr<TOscRecorderView> recView_;
    // Shows the stretch [first, end) of a stopped record (keep: the stretch shown already,
    // for the view as it is now).
    void ShowRecorderStretch(const TSignalSource& src, std::int64_t first, std::int64_t end,
                             bool keep, bool redraw);
    QHBoxLayout* body_ = nullptr;
    QWidget* toolStrip_ = nullptr;
    // The tool bar's upper row and its workspace group; the control panel at the chart's
    // right (channel tabs over the marker group).
    TFlowLayout* upper_ = nullptr;
    QHBoxLayout* workspaceButtons_ = nullptr;
    QWidget* panel_ = nullptr;
    QVBoxLayout* panelColumn_ = nullptr;
    // The parts' hooks into each other (OscIntegration.cpp), the channel toolbar.
    void ConnectParts();
    TOscChannelToolbar* chToolbar_ = nullptr;
    bool updating_ = false;
    QTimer* refresh_ = nullptr;
    // The channel tabs: a child object of the window.
    TChannelTabs* tabs_ = nullptr;
    // Markers, debug points and the zero correction.
    void BuildMarkers();
    std::unique_ptr<TOscMarkerBox> markers_;
    TDbgPoints dbgPoints_;
    std::unique_ptr<TOscZeroOffsetHost> zeroOffsetHost_;
    // What the channel tabs, the reference picture and the axis alignment reach of the
    // window (OscWindowHosts.cpp).
    class TPanelWindow;
    std::unique_ptr<TOscPanelWindow> MakePanelWindow();
    std::unique_ptr<TOscPanelWindow> panelWindow_;
    // The reference picture and the axis alignment (their widgets belong to the window).
    std::unique_ptr<TOscEtalon> etalon_;
    std::unique_ptr<TOscAxisAlign> axisAlign_;
    // Crank-angle ruler (a child object of the window) and what it reaches of the window
    // (OscWindowHosts.cpp).
    class TRulerHost;
    std::unique_ptr<TOscRulerHost> MakeRulerHost();
    std::unique_ptr<TOscRulerHost> rulerHost_;
    TOscRuler* ruler_ = nullptr;
    // What the file commands, the reader and the import reach of the window
    // (OscWindowHosts.cpp).
    class TFilesWindow;
    std::unique_ptr<TOscFilesWindow> MakeFilesWindow();
    std::unique_ptr<TOscFilesWindow> filesWindow_;
    // The file commands and where their buttons go.
    QHBoxLayout* fileButtons_ = nullptr;
    std::unique_ptr<TOscFileMenu> fileMenu_;
    // Data files: the reader and Open.
    std::unique_ptr<TOscFileReader> fileReader_;
    TOscFileOpen* fileOpen_ = nullptr;
    // Panel texts and the control panel (OscLanguage.cpp).
    void WireTextsAndPanel();
    TOscControlPanel* spControl_ = nullptr;
};

inline constexpr int kRecorderRefreshMs = 100;

// Makes the window into fmOsc unless it exists; true when it exists now.
bool CreateOscWindow(QPointer<TfmOsc>& fmOsc, const std::function<TfmOsc*()>& make);

}  // namespace vx
