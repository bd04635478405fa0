// The main window's close query as a plain routine: the registration that must end first
// (with a retry that gives up after a while, so a close never hangs), then the questions
// about the unsaved signal and the modified notes. The window supplies the state and the
// answers; tests supply both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

enum class TAnswer { Yes, No, Cancel };

inline constexpr const char* kAskSaveSignal = "Сохранить в файле данные о предыдущем сигнале?";
inline constexpr const char* kAskSaveNotesVx4 =
    "Сохранить изменения комментария в файле с данными о сигнале (*.vx4)?";
inline constexpr const char* kAskSaveNotesRtf =
    "Сохранить изменения комментария в текстовом файле (*.rtf)?";

struct TCloseState {
    bool AskSaveNew = false;
    bool SignalUnsaved = false;
    bool AskSaveRem = false;
    // The notes window exists and its text is modified.
    bool NotesModified = false;
    // The oscilloscope shows a recorded signal (recorded-data mode, CurSignalMode not 0).
    bool RecordedSignal = false;
};

struct TCloseActions {
    // A warning box with Yes, No, Cancel captioned with the application title.
    std::function<TAnswer(const std::string& text)> Ask;
    // The oscilloscope's Save button; false when the save failed or was cancelled.
    std::function<bool()> SaveSignal;
    // The notes window's Save button; false when it failed or was cancelled.
    std::function<bool()> SaveNotes;
};

// The questions of the close query; true when the close may go on. A cancelled or failed
// save refuses the close, so an unsaved recording is never lost. The notes question is
// asked even after the first one refused.
bool AskBeforeClose(const TCloseState& state, const TCloseActions& actions);

// The wait for a running registration: each request while the registration runs (or the
// retry timer is pending) clears the running flag and retries a little later; after
// kGiveUpMs since the first refusal the close goes on regardless and the link ends its
// threads itself.
class TCloseRetry {
public:
    static constexpr int kRetryMs = 150;
    static constexpr std::int64_t kGiveUpMs = 5000;

    // True when the close must wait (the caller stops the registration and starts the retry
    // timer). nowMs: a steady clock in milliseconds.
    bool MustWait(bool regRunning, bool retryPending, std::int64_t nowMs);
    // The close went on or was refused by a question: the next request starts afresh.
    void Reset() { waitingSince_ = -1; }

private:
    std::int64_t waitingSince_ = -1;
};

}  // namespace vx
