// Opening a data file into the oscilloscope. The file is first read and checked whole
// (ParseDataFile, which touches no window and may run off the GUI thread); only a file
// that holds is then applied to the window, so a damaged one leaves the signal, the views
// and the catalogue as they were. A record's samples are loaded; frames and recorder
// streams stay in the file, which becomes the sample source.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainOptions.h"
#include "core/acquisition/AdcRing.h"
#include "oscilloscope/datafile/DataFile.h"
#include "oscilloscope/datafile/ForeignFile.h"
#include "oscilloscope/files/OwnedFd.h"

namespace vx {

class TOscFilesWindow;
class TCustomBoxToolEx;
struct TOscState;

inline bool HasPart(TReadDataFileSet parts, TReadDataFileMode m) {
    return (parts >> m & 1u) != 0;
}

// User texts of a failed read (%s: the file name).
std::string OpenFailedText(const std::string& file);
std::string UnsupportedText(const std::string& file);
std::string ReadFailedText(const std::string& file);
extern const char* const kNoRegistrationDataText;
inline constexpr const char* kReadErrorCaption = "Ошибка чтения";

// A file read and checked, not yet applied.
struct TParsedDataFile {
    bool Ok = false;
    bool Cancelled = false;
    std::string ErrorText;
    std::string FileName;
    bool Foreign = false;
    TDataFileContent Content;               // a data file of ours
    std::optional<TForeignSignal> Signal;   // a foreign file
    std::shared_ptr<TFrameBuffer> Samples;  // a record's packets
    TOwnedFd File;                          // frames or recorder: the sample source
};

// progress(done, total) runs while a record's samples load; false cancels.
TParsedDataFile ParseDataFile(const std::string& path, const TCopyProgress& progress = {});

// The ruler's parts of a file as the block rules let them through (null: not applied),
// and the view mapping its positions are relative to.
struct TFileRuler {
    const TRulerBlock* Ruler = nullptr;  // block 129, or the earlier generation's 128
    const TEarlierRulerExtras* Earlier = nullptr;
    const TBoxPlace* TableBox = nullptr;  // 130
    const TRulerBoxes* Boxes = nullptr;   // 131
    const TAutotune* Autotune = nullptr;  // 132
    double DataStart = 0, DataEnd = 0, ViewStartFrac = 0, ViewLengthFrac = 1;
    // The parts of the read (the box places follow its rules).
    TReadDataFileSet Parts = 0;
};
// Which ruler blocks apply: none without rmOscRuler; 128 only without a 129 (the codec
// already drops a 128 read after it); 130 to 132 only when read after a 129.
TFileRuler SelectRulerBlocks(const TDataFileContent& c, TReadDataFileSet parts);

// An earlier-generation recorder file whose header keeps marker pairs: the
// synchronisation channel's stored axis becomes symmetric about zero at its range.
void EarlierRecorderSyncAxis(TDataFileContent& c);

// What the reader needs beyond the window; an empty hook is skipped.
struct TFileReaderHooks {
    // The sensor box's catalogue, and its replacement after a merge added sensors (the box
    // keeps it and writes it through its safe save).
    std::function<const TCategorys*()> Catalogue;
    std::function<void(const TCategorys&)> SetCatalogue;
    std::function<bool()> RenameIdOpt;
    std::function<void()> RulerReset;  // scale reset, points freed, autotune caption cleared
    std::function<void()> RulerHide;
    std::function<void(const TFileRuler&)> RulerApply;
    TWindowFileTable* Windows = nullptr;
    std::function<void()> NotesClear;
    std::function<void(const TNotes&)> NotesApply;
    std::function<void(int tab)> SetActiveTab;
};

class TOscFileReader {
public:
    explicit TOscFileReader(TOscFilesWindow& window) : osc_(window) {}

    TFileReaderHooks Hooks;
    bool ReadFailed = false;
    std::string ReadErrorText;

    // Parses and applies on the calling thread.
    bool ReadDataFile(const std::string& path, TReadDataFileSet parts);
    // Applies a parse; false (and ReadFailed unless it was cancelled) when it failed.
    bool Apply(TParsedDataFile&& parsed, TReadDataFileSet parts);

    void RestoreChannelView(TChannelView view, TReadDataFileSet parts,
                            const std::vector<TSensorData>& fileSensors);
    void RestoreBoxPlace(TCustomBoxToolEx& box, const TBoxPlace& place, TReadDataFileSet parts);

    // The old signal goes: cleared data, empty notes, the ruler reset.
    void DropSignal();
    // The common end of a read and an import: the signal's mode, the view record.
    void Finish(TSignalMode mode, const TViewBlock& view, TReadDataFileSet parts,
                const std::string& path);

    TOscFilesWindow& Window() { return osc_; }
    // The current signal, for callers that need no more of the window.
    TOscState& State();

private:
    bool ApplyOurs(TParsedDataFile& p, TReadDataFileSet parts);
    bool MergeSensor(std::string& id, const std::vector<TSensorData>& fileSensors);

    TOscFilesWindow& osc_;
    TCategorys catalogue_;  // the working copy of one read
    bool catalogueChanged_ = false;
};

}  // namespace vx
