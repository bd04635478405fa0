// The drivers of a secondary-ignition analysis: the whole record behind a progress dialog
// with a Stop button, the live steps as the oscilloscope announces new recorder data, the
// end of live diagnosis, and the hand-over of the frames to the statistics. Everything the
// window does (its dialog, the broadcast codes, the scroll bar, the registration) is a
// hook, so the drivers run in tests and the tool with a fake oscilloscope and clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/Progress.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/secondary/engine/SecProbe.h"
#include "analyses/secondary/engine/SecStatistics.h"

namespace vx {

namespace sec_text {
inline constexpr const char* kFinish = "Завершение анализа: ";
inline constexpr const char* kProgressCaption = "Идет анализ…";
inline constexpr const char* kProgressStop = "Остановить";
}  // namespace sec_text

// Broadcast codes around the whole-record loop: the other windows disabled, enabled.
inline constexpr int kSecWindowsDisabled = 11;
inline constexpr int kSecWindowsEnabled = 10;
// A record longer than this runs behind the progress dialog.
inline constexpr std::int64_t kSecDialogSamples = 1000000;

// One line of the message table: its tag, its text (the Format placeholders left in).
struct TSecMessage {
    TResultTag Tag;
    const char* Text;
};
// Every line the secondary analysis writes. The DIS-sensor line is listed once per tag.
const std::vector<TSecMessage>& SecMessageTable();

// Whether results made of result still belong to the shown signal cur (mode: its signal
// mode): recorder mode, the same rate, channel count, on flags, scan list, gains and
// offsets, and at least as many samples.
bool SourceMatches(const TAdcPrm& result, const TAdcPrm& cur, std::uint8_t signalMode);

// The main window's three copy-the-selection items (bitmap, metafile, text) are enabled
// exactly when the main chart's selection tool holds a selection.
struct TCopySelectItems {
    bool Bitmap = false, Metafile = false, Text = false;
    bool operator==(const TCopySelectItems&) const = default;
};
TCopySelectItems UpdateCopySelectMenu(bool mainSelection);

struct TSecDriverHooks {
    // The progress dialog: shown with its caption, button and total; moved to done (the
    // application's pending events processed), true once Stop was pressed; freed.
    std::function<void(const std::string& caption, const std::string& button,
                       std::int64_t total)>
        ShowProgress;
    std::function<bool(std::int64_t done)> Progress;
    std::function<void()> CloseProgress;
    // A monotonic millisecond tick (the steady clock when empty).
    std::function<std::int64_t()> Clock;
    // Broadcast codes 11 and 10.
    std::function<void(int)> Broadcast;
    // The main window's docking panel of this window takes the focus.
    std::function<void()> FocusDock;
    // The oscilloscope: the current signal (CurAdcPrm and where its samples are), whether
    // a registration runs, its stop.
    std::function<TSignalSource()> CurrentSignal;
    std::function<bool()> RegistrationRunning;
    std::function<void()> StopRegistration;
    // The main scroll bar: whether its current frame is the last; a new frame count,
    // with the last frame current or the user's frame kept.
    std::function<bool()> ScrollAtLast;
    std::function<void(std::int64_t count, bool lastCurrent)> SetFrames;
    // The storage unit of the three unit buttons, read at every fill.
    std::function<TStorageUnit()> StorageUnit;
    TSecStatHooks Stat;
    TSecProbeHooks Probe;
    // Where the whole record's chunk loop runs. Given, it starts work elsewhere (another
    // thread) and has done follow on the caller's thread once work has ended; meanwhile
    // the loop calls only Progress, Clock and the engine's stage hooks, from that thread,
    // and the caller leaves the analysis alone. Empty: the loop runs in place.
    std::function<void(std::function<void()> work, std::function<void()> done)> RunRecord;
};

// One analysis: the engine with its drivers and what they hand to the window.
class TSecAnalysis {
public:
    // The engine's hooks are taken as given, except that the drivers take its Calc
    // stages (whole record, end of live diagnosis) and the sequential probe joins the
    // frame stages.
    TSecAnalysis(TResultList& list, TSecDriverHooks hooks = {}, TSecHooks engineHooks = {});

    TSecEngine& Engine() { return *engine_; }
    const TSecEngine& Engine() const { return *engine_; }

    TSecStatistics Stats;
    TSecStatOptions StatOptions;
    TContiguousPanel Panel;

    // The whole recorded signal, from the start of the prepared analysis.
    void CalcRecord();
    // One live step over what the current signal brought since the last one (in chunks of
    // at most kSecChunk samples however long the gap).
    void CalcLiveStep();
    // Ends live diagnosis (once per analysis).
    void FinishCalc();
    void ShowCalcResults();
    // The statistics of the frames not shown yet (Full: the storage lines of all frames).
    void FillStatistics(bool full);
    bool SourceMatches(const TAdcPrm& cur, std::uint8_t signalMode) const;
    // Stop was pressed in the progress dialog during the last whole-record run.
    bool Stopped() const { return stopped_; }
    // A whole-record loop started through RunRecord has not ended yet.
    bool RecordRunning() const { return recordRunning_; }

private:
    TSignalSource Current() const;
    // The whole-record driver's loop (with RunRecord on another thread) and its end.
    void RunRecordChunks();
    void EndRecord();
    // The lines of an end without any frame (with the reason where the engine knows it).
    void NoCycleLines();
    void ShowResultPanel();
    std::string Now() const;

    TResultList& list_;
    TSecDriverHooks hooks_;
    TSecHooks outer_;  // the engine hooks as the caller gave them
    std::unique_ptr<TSecEngine> engine_;
    bool stopped_ = false;
    bool dialog_ = false;  // the whole-record run shows the progress dialog
    bool recordRunning_ = false;
};

}  // namespace vx
