// The drivers of a secondary-ignition analysis: the whole record (its progress through a
// sink, Stop keeping the frames so far), the live diagnosis in chunks as the oscilloscope
// announces new recorder data and its end, and the hand-over of the frames to the
// statistics. Each call gives back what the window applies afterwards (TEngineRun: the
// frames, the lines, the view steps); the window keeps the dialog, the broadcast codes, the
// scroll bar and the registration, so the drivers run in tests and the tool on their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/CopySelectItems.h"
#include "analyses/common/EngineRun.h"
#include "analyses/common/Progress.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/secondary/engine/SecProbe.h"
#include "analyses/secondary/engine/SecStatistics.h"
#include "core/samples/SignalMode.h"

namespace vx {

namespace sec_text {
inline constexpr const char* kFinish = "Завершение анализа: ";
}  // namespace sec_text

// The broadcast codes the window sends around a whole-record run behind the dialog: the
// other windows disabled, enabled.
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
bool SourceMatches(const TAdcPrm& result, const TAdcPrm& cur, TSignalMode signalMode);

// The main window's three copy-the-selection items are enabled exactly when the main
// chart's selection tool holds a selection.
TCopySelectItems UpdateCopySelectMenu(bool mainSelection);

// What a call leaves for the window besides its steps and lines.
struct TSecRunResult {
    std::int64_t FrameCount = 0;
    // The analysis goes on: a record was prepared, a live diagnosis is ready for its
    // registration or runs.
    bool Going = false;
    // A live diagnosis ended here (the window stops the registration it started).
    bool Finished = false;
};
using TSecRun = TEngineRun<TSecRunResult, TSecStep>;

// What the window hands a live diagnosis with each chunk: the current signal (its header
// and where the samples are) and the state around it.
struct TSecChunk {
    TSignalSource Source;
    bool RegistrationRunning = true;
    // The main scroll bar's current frame is the last one (new frames then follow).
    bool AtLastFrame = true;
};

// One analysis: the engine with its drivers and what they hand to the window.
class TSecAnalysis {
public:
    explicit TSecAnalysis(TResultList& list);

    TSecEngine& Engine() { return *engine_; }
    const TSecEngine& Engine() const { return *engine_; }

    TSecStatistics Stats;
    TSecStatOptions StatOptions;
    // The unit of the storage lines, read at every fill.
    TStorageUnit StorageUnit = TStorageUnit::Ms;
    TContiguousPanel Panel;

    // The whole recorded signal of input: the checks, the preparation, the chunks (above
    // kSecDialogSamples stepping progress, which may stop the run with the frames so far)
    // and the end with its lines and statistics.
    TSecRun Run(const TSecCalcInput& input, TProgressSink& progress);
    // The same in two parts: the checks and the preparation (Going: the chunks follow),
    // and the rest (on a worker, say).
    TSecRun Start(const TSecCalcInput& input);
    TSecRun RunStarted(TProgressSink& progress);
    // Stop was pressed during the last whole-record run.
    bool Stopped() const { return stopped_; }

    // Live diagnosis. Prepare checks and prepares it before the registration starts
    // (Going: start it); Begin starts it at the first chunk once the registration runs;
    // Feed analyses what each chunk brought since the last one (in chunks of at most
    // kSecChunk samples however long the gap); End ends it (once per analysis) with the
    // current signal.
    TSecRun Prepare(const TSecCalcInput& input);
    TSecRun Begin(const TSecChunk& first);
    TSecRun Feed(const TSecChunk& chunk);
    TSecRun End(const TSecChunk& current);

    // Drops the results (the views drop theirs).
    TSecRun Reset();
    // The statistics of the frames not shown yet (Full: the storage lines of all frames).
    void FillStatistics(bool full);
    bool SourceMatches(const TAdcPrm& cur, TSignalMode signalMode) const;

private:
    // The input taken and one of the engine's starts run on it.
    TSecRun StartWith(const TSecCalcInput& input, bool (TSecEngine::*start)());
    // The whole-record driver's loop and its end.
    void RecordChunks(TSecRun& run, TProgressSink& progress);
    void EndRecord(TSecRun& run);
    void Finish(TSecRun& run, const TSecChunk& current);
    void ShowCalcResults(TSecRun& run, bool lastCurrent);
    // The lines of an end without any frame (with the reason where the engine knows it).
    void NoCycleLines();
    std::string Now() const;
    // The engine's steps so far into run (the statistics start afresh at a reset, the
    // sequential panel follows the probe), with the lines and the frame count.
    TSecRun& Take(TSecRun& run);

    TResultList& list_;
    std::unique_ptr<TSecEngine> engine_;
    bool stopped_ = false;
};

}  // namespace vx
