// The spectrum analyser's window: a toolbar (source, scales, filter, holds, spectrogram,
// playback, channel), the spectrum and spectrogram pages over the source trace, each chart
// with its scroll bar, axis tool, two markers and selection, and the two error panels. The
// rules live in plain models (SpaViews, SpaSettings) and the engine (engine/SpaEngine.h);
// this class joins them to widgets. A run takes one window of at most 2^20 samples and
// runs on the worker (TAnalysisRunner), from copies made in the GUI thread; the window
// applies its result at the end. A run asked for while the window is hidden waits for its
// show; one asked for while a run goes runs once that has ended.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/spectrum/SpaPlayback.h"
#include "analyses/spectrum/SpaSettings.h"
#include "analyses/spectrum/SpaUnit.h"
#include "analyses/spectrum/engine/SpaEngine.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Keys.h"
#include "toolkit/Timers.h"

class QCheckBox;
class QDialog;
class QLabel;
class QSplitter;
class QTabWidget;

namespace vx {

class IniFile;
class TAnalysisRunner;
class TProgressDialog;
class TAxisControlToolEx;
class TChart;
class TCustomBoxToolEx;
class TCustomGridBoxToolEx;
class TGridBoxToolEx;
class TMenuItem;
class TChartScrollControlBar;
class TFastLineSeries;
class TFltEditTool;
class TMarkerToolEx;
class TNumberedComboBox;
class TSelectedToolEx;
class TSgmPoint;
struct TSgmPointHost;
class TSpeedButton;
class TSpinEdit;

// The oscilloscope as the window reads it (main/ fills it through the oscilloscope's face).
struct TSpaOscView {
    bool Recorded = false;  // the bar shows recorded data
    double DataMin = 0, DataMax = 0;
    double MinLen = 0;
    double ViewMin = 0, ViewMax = 0;
};

class TfmSpa final : public QWidget, public TSpaWindowPort {
    Q_OBJECT
public:
    static constexpr TWindowFeatures kFeatures{
        .Keys = true, .FileBlock = true, .PostponedRun = true};
    TfmSpa(TSpaUnit& unit, TAnalysisHost& host, QWidget* parent = nullptr);
    ~TfmSpa() override;

    // ---- The unit's port ----
    void ShowSettings() override;
    void CollectSettings() override;
    void ApplyFileBlock() override;
    void SourceChanged(std::uint8_t code) override;
    void SetEnabled(bool enabled) override;
    void UpdateLanguageTexts() override;
    void ChannelsChanged(std::uint8_t code) override { channelLists_.Changed(code); }
    void ReadBox(const IniFile& ini, const std::string& prefix) override;
    void WriteBox(IniFile& ini, const std::string& prefix) override;

    // The window's keys; true when it took the key (key set to 0).
    bool KeyDown(int& key, TShiftState shift) override;

    // ---- Runs ----
    // A run now: nothing before the settings were loaded; while hidden it waits (the
    // postponement flag) for RunPostponed; while a run goes, the newest request runs once
    // that one has ended (after a Stop too; a stopped run leaves the spectrum shown).
    void Calculate();
    // The main window showed the panel: a waiting run runs.
    void RunPostponed() override;
    bool RecalcPending() const { return recalcPending_; }
    // The oscilloscope's shown signal changed: the next run computes even the same request.
    void ClearResult() { ClearRequest(); }
    // A run is going on the worker; its progress dialog once shown.
    bool Calculating() const;
    TProgressDialog* Progress() const;
    TAnalysisRunner& Runner() const { return *runner_; }
    // Called in the GUI thread after each run's end has been applied.
    std::function<void()> OnCalcDone;
    void RestartDrawTimer();
    bool DrawTimerRunning() const;
    // Runs that reached the engine (tests count them).
    int Runs() const { return runs_; }
    const TSpaEngine& Engine() const { return engine_; }

    // ---- Views ----
    void UpdateAxes(bool fftOnly, bool showAll);
    void HoldFft(int index);  // 0..2
    bool Held(int index) const;
    const std::vector<double>& HeldY(int index) const;
    // The marker tables' texts: of the table holding marker, or of all three (nullptr).
    void ChangeMarker(TMarkerToolEx* marker);

    // ---- Filter files ----
    // Through the dialogs; a file that cannot be read or written leaves the curve and the
    // old file as they were and shows why.
    void btOpenFltClick();
    void btSaveFltClick();
    const TSpaCurve& Curve() const { return curve_; }
    // The spectrogram's point files the same way: a file read replaces the points.
    void btOpenSgmClick();
    void btSaveSgmClick();

    // ---- The data file ----
    TSpaBlock BlockRecord() const;

    // ---- Spectrogram points ----
    // The points as the block and the files carry them, and the points made from records
    // (the old ones deleted).
    std::vector<TSpaPointRecord> PointRecords() const;
    void SetPointRecords(const std::vector<TSpaPointRecord>& records);
    // A point with the defaults; with x or y NaN the place comes from the pixels, else the
    // pixels from the values. Z and the time follow.
    TSgmPoint* AddSgmPoint(int px, int py, double y, double x);
    // A point whose box holds (x, y) is deleted, else inside the plot one is added there;
    // false: neither.
    bool chSgmDblClick(int x, int y);
    void btDelPointClick();
    // The point's dialog, modal.
    void SetupPoint(TSgmPoint& point);
    // Copies of the point step apart along X with the defaults; numbered: the cylinders of
    // the ruler's firing order before the remarks.
    void CopyPoint(TSgmPoint& point, double step, bool numbered);
    std::vector<TSgmPoint*> SgmPointList;

    // ---- Controls (named as the window names them) ----
    TSpeedButton *btScreen = nullptr, *btSelect = nullptr, *btRuler = nullptr, *btXLg = nullptr,
                 *btYdB = nullptr, *btFlt = nullptr, *btOpenFlt = nullptr, *btSaveFlt = nullptr,
                 *btAutoScale = nullptr, *btDelPoint = nullptr, *btOpenSgm = nullptr,
                 *btSaveSgm = nullptr, *btPlay = nullptr, *btStop = nullptr,
                 *btSyncMarker = nullptr, *btSyncScroll = nullptr;
    std::array<TSpeedButton*, 3> btFft{};
    TNumberedComboBox* cbCh = nullptr;
    TSpinEdit* seFrec = nullptr;
    QCheckBox* cbAutoFrec = nullptr;
    QSplitter* spMain = nullptr;
    QTabWidget* pcFft = nullptr;
    QWidget *tsFft = nullptr, *tsSgm = nullptr, *pnSrc = nullptr;
    TChart *chFft = nullptr, *chSgm = nullptr, *chSrc = nullptr;
    TChartScrollControlBar *cscbFft = nullptr, *cscbSgm = nullptr, *cscbSrc = nullptr;
    TFastLineSeries *srFft = nullptr, *srFlt = nullptr, *srSrc = nullptr;
    std::array<TFastLineSeries*, 3> srFftHold{};
    TAxisControlToolEx *actxFft = nullptr, *actxFlt = nullptr, *actxSrc = nullptr,
                       *actxSgm = nullptr;
    TMarkerToolEx *mrtxFft1 = nullptr, *mrtxFft2 = nullptr, *mrtxSrc1 = nullptr,
                  *mrtxSrc2 = nullptr, *mrtxSgm1 = nullptr, *mrtxSgm2 = nullptr,
                  *mrtxSrcPlay = nullptr, *mrtxSgmPlay = nullptr;
    TSelectedToolEx *stxFft = nullptr, *stxSrc = nullptr, *stxSgm = nullptr;
    TFltEditTool* FltEditTool = nullptr;
    // One column: marker 1, marker 2, their difference.
    TGridBoxToolEx *FftMarkerPosBox = nullptr, *SrcMarkerPosBox = nullptr,
                   *SgmMarkerPosBox = nullptr;
    QLabel *pnErrorFft = nullptr, *pnErrorSgm = nullptr;

    // The colour of the combo's frame (clBtnShadow, or red for a channel switched off).
    TColor ChannelFrameColour() const { return frameColour_; }
    // The source of the buttons: 1 screen, 2 selection, 3 ruler.
    std::uint8_t Source() const;

protected:
    void showEvent(QShowEvent* event) override;
    // A right-button release beside chFft's value axes opens their tools' menus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar(QWidget* bar);
    void BuildCharts();
    void ChangeSrc();
    void btXLgClick();
    void btYdBClick();
    // The held spectra into the scale btYdB shows.
    void ConvertHeld();
    // Controls from settings or a block with their handlers, no run meanwhile; then one run
    // when asked.
    void ApplyControls(const TSpaControls& c, bool run);
    void btAutoScaleClick();
    void btFltClick(bool reset);
    void btSyncMarkerClick();
    void pcFftChange();
    void MakePointHost();
    void DeletePoints();
    // After a run: X of points set in the other format follows the bar's format.
    void PointsFollowFormat();
    void ChangeMarkerSrcSgm(TMarkerToolEx* marker);
    void FillSeries();
    void FillChannels(const TOscSnapshot& s);
    void MarkFrame(const TOscSnapshot& s);
    // A text field of the window (the rate box) has the keyboard focus.
    bool TextFieldFocused() const;
    TGridBoxToolEx* FocusedTable() const;
    void SetupBoxItem(TMenuItem& item, TGridBoxToolEx* box);
    // The file chosen in folder (the kind's default one while empty), whose folder is kept
    // for the next choice; empty when none was chosen.
    std::string ChooseFile(bool save, std::string& folder, const char* kind);
    // False, and the error shown, when the opened file is not there or cannot be read.
    bool Readable(const std::string& path, const IniFile& ini);
    std::string ChooseFileIn(bool save, const std::string& folder);
    void ShowError(const std::string& text);
    // The signal time at the start of the source chart's data range.
    double SourceStartTime() const;
    void ShowErrors();
    void StartErrorTimer();
    void SetControls(const TSpaControls& c);
    void MakePlayer(TWaveOutSystem& sound);
    TSpaControls ControlsNow() const;
    TSpaSettings RunSettings() const;
    // The next run computes even the same request (also when one is going now).
    void ClearRequest();
    struct TRunJob;
    void FinishRun(TRunJob& job, bool cancelled);
    bool Snapshot(TOscSnapshot& s) const { return host_.Snapshot(s); }
    TChannelListUpkeep channelLists_;
    // The crank-angle ruler as a run reads it, and the oscilloscope's bar (nothing without
    // an oscilloscope).
    TSpaRuler Ruler() const;
    TSpaOscView OscView() const;

    TSpaUnit& unit_;
    TAnalysisHost& host_;
    TTimerService& timers_;
    // The engine of the run shown (read in the GUI thread only), and the one the next run
    // fills, the memory of the run before.
    TSpaEngine engine_, spare_;
    TAnalysisRunner* runner_ = nullptr;
    bool rerun_ = false;      // a run was asked for while one went
    bool forceNext_ = false;  // the request was cleared while a run went
    TSpaCurve curve_;
    TBitmap sgmImage_;
    std::array<double, 3> holdPeak_{};
    std::array<std::vector<double>, 3> holdX_, holdY_;
    int fftWidthTag_ = 0;
    TTimerService::TTimerId drawTimer_ = 0, errorTimer_ = 0;
    TColor frameColour_ = clBtnShadow;
    bool recalcPending_ = false;
    bool applying_ = false;       // no run starts while the block is applied
    bool pointZPending_ = false;  // the dB scale changed: the next spectrogram gives the points' Z
    int runs_ = 0;
    bool playLoop_ = false;  // Ctrl+Space: the next Play loops
    std::unique_ptr<TSpaPlayback> player_;
    std::unique_ptr<TSgmPointHost> pointHost_;

public:
    // The player of the source trace; none without a sound output.
    TSpaPlayback* Player() const { return player_.get(); }
};

}  // namespace vx
