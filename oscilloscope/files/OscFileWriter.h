// Saving the oscilloscope's signal into a data file: the whole signal, the selected
// stretch or the stretch on the screen. The state of the window is gathered on the GUI
// thread into a plan (the codec's content and where its samples come from); the file is
// written on a worker, under a progress dialog with Cancel when the samples are large;
// the finish (a whole frames or recorder signal moves its sample source to the new file)
// runs on the GUI thread after. Every save goes to a temporary file beside the target,
// flushed and renamed over it, so a failed or cancelled save leaves an existing file as
// it was.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/SmallDialogs.h"
#include "oscilloscope/datafile/DataFile.h"
#include "oscilloscope/files/OwnedFd.h"
#include "oscilloscope/signal/OscState.h"

class QTimer;

namespace vx {

class TOscFilesWindow;

// Parts of a save.
inline constexpr std::uint8_t kSaveWhole = 0;
inline constexpr std::uint8_t kSaveSelection = 1;
inline constexpr std::uint8_t kSaveScreen = 2;

// Samples above this size are copied under the progress dialog.
inline constexpr std::uint64_t kProgressAbove = 4194304;
inline constexpr int kProgressIntervalMs = 50;

// The writer's texts (shown by the caller under "Ошибка записи").
std::string CreateFailedText(const std::string& path);
std::string WriteFailedText(const std::string& path);
std::string StretchTooSmallText();
std::string ReadFailedText(int error);
std::string RewriteFailedText(int error, const std::string& path);
std::string TooLongText(const std::string& path);

// Two paths name one file: device and inode when both exist, else the same absolute
// path with links and dots resolved.
bool SameFile(const std::string& a, const std::string& b);
// The open descriptor is the file at path.
bool DescriptorIsFile(int fd, const std::string& path);
// Device and inode of an open file; zeros when there is none.
std::pair<std::uint64_t, std::uint64_t> FileIdentity(int fd);

// The ruler's own positions and how they map onto the view (the ruler tool fills it).
struct TRulerSave {
    TRulerBlock Block;
    double ViewOffset = 0;
    double ViewScale = 1;
};

// What the tools beside the window add to a save; an empty hook leaves its block at its
// defaults (no notes, no window blocks).
struct TOscSaveHooks {
    std::function<TRulerSave()> Ruler;
    std::function<TBoxPlace()> TableBox;
    std::function<TRulerBoxes()> RulerBoxes;
    std::function<TAutotune()> Autotune;
    // The notes when they hold text; NotesSaved runs after block 160 was written.
    std::function<std::optional<TNotes>()> Notes;
    std::function<void()> NotesSaved;
    // The analysis windows' hooks (their blocks go only under their conditions).
    std::function<const TWindowFileTable*()> WindowTable;
    // The index of the standard time base nearest to a view length.
    std::function<int(double)> FindTimeBaseIndex;
    // The channel tabs complete the records (inversion, active tab, boxes).
    std::function<void(TChannelViews&)> CompleteChannelViews;
    // The selection [start, end] when one exists.
    std::function<std::optional<std::pair<double, double>>()> Selection;
};

// The window's state at the moment of saving.
struct TSaveSnapshot {
    TSignalMode SignalMode = TSignalMode::None;
    TAdcPrm Header;
    TAdcPlace Place;
    std::vector<std::uint64_t> FrameEnds;
    int FrameCurrent = 0;
    double RunTime = 0;
    // The scroll bar.
    double DataMin = 0, DataMax = 0, ViewLen = 0, NormStart = 0, NormLen = 1, PreTrigger = 0;
    std::optional<std::pair<double, double>> Selection;
    int TimeBaseIndex = 10;
    TViewBlock View;  // the trigger and the rate knob; the rest is filled by the plan
    TChannelViews Channels;
    std::array<TSensorData, 8> Sensors{};
    TRulerSave Ruler;
    TBoxPlace TableBox;
    TRulerBoxes RulerBoxes;
    TAutotune Autotune;
    std::optional<TNotes> Notes;
    TWindowBlocks Windows;
};

TSaveSnapshot GatherSaveSnapshot(TOscFilesWindow& win, const TOscSaveHooks& hooks);

// What a save writes and where its samples come from.
struct TSavePlan {
    std::uint8_t Part = kSaveWhole;
    TSignalMode Kind = TSignalMode::Osc;  // K: a stretch of frames is saved as a record
    TDataFileContent Content;
    std::vector<std::uint8_t> Memory;  // K = 1: the kept packets (Content.Samples at 0)
    TOwnedFd Source;                   // K = 2, 3: the sample source, opened again
    bool NotesWritten = false;
};

struct TPlanResult {
    std::optional<TSavePlan> Plan;
    std::string Error;  // the text when refused
};

// The plan of a save of `part`; refused with a text for an empty stretch, a signal whose
// samples do not fit a block, or samples that are not there.
TPlanResult PlanDataFileSave(const TSaveSnapshot& s, std::uint8_t part, const std::string& path);

// The worker's side: progress, cancel and the outcome.
struct TWriteJob {
    std::atomic<std::uint64_t> Done{0};
    std::uint64_t Total = 0;
    std::atomic<bool> Cancel{false};
    bool Ok = false;
    bool Cancelled = false;
    std::string Error;
    std::uint64_t SampleStart = 0;  // offset of the sample payload in the new file
};

// Writes the plan to a temporary file beside path, flushes it and renames it over path.
// Any failure or a cancel removes the temporary file and leaves path untouched.
void WritePlanToFile(const TSavePlan& plan, const std::string& path, TWriteJob& job);

// The GUI thread's finish of a whole frames or recorder save: the new file becomes the
// sample source and the temporary frames file goes. False with a text when the new file
// cannot be opened (the signal stays on its old source then).
bool MoveSampleSource(TOscState& st, const std::string& path, std::uint64_t sampleStart,
                      std::string& error);

// The writer the file menu calls.
class TOscFileWriter final : public QObject {
    Q_OBJECT
public:
    TOscFileWriter(TOscFilesWindow& win, std::function<void(std::uint8_t)> broadcast);
    ~TOscFileWriter() override;

    TOscSaveHooks Hooks;
    // Set when the last save failed with a message; clear on success or a cancel.
    bool WriteFailed = false;
    std::string WriteErrorText;
    // Runs on the worker before it writes anything; tests hold the copy with it.
    std::function<void()> BeforeCopy;

    // Starts a save of `part` into fileName; done(ok) runs on the GUI thread when it has
    // ended. A second save while one runs is refused (done(false), no message).
    void WriteDataFile(const std::string& fileName, std::uint8_t part,
                       std::function<void(bool ok)> done);
    bool Busy() const { return busy_; }
    // The progress dialog of a running copy, or nullptr.
    TProgressDialog* Progress() const { return dialog_; }

private:
    void Finished(const std::shared_ptr<TWriteJob>& job, const std::shared_ptr<TSavePlan>& plan,
                  const std::string& fileName, const std::function<void(bool)>& done);
    void EndProgress();

    TOscFilesWindow& win_;
    std::function<void(std::uint8_t)> broadcast_;
    bool busy_ = false;
    std::pair<std::uint64_t, std::uint64_t> source_{};
    QPointer<TProgressDialog> dialog_;
    QTimer* tick_ = nullptr;
    QPointer<QWidget> focus_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vx
