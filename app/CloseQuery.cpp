/*
 * Decides whether the main window may close. AskBeforeClose puts up to two questions and lets any
 * refusal stand, while TCloseRetry measures how long a running registration has held the close up.
 */
#include "app/CloseQuery.h"

namespace vx {

bool AskBeforeClose(const TCloseState& state, const TCloseActions& actions) {
    bool allow = true;
    const auto ask = [&](const char* text) {
        // Without an Ask callback the answer is No: the close goes on and nothing is saved.
        return actions.Ask ? actions.Ask(text) : TAnswer::No;
    };
    // A missing save callback counts as a failed save, so a Yes then refuses the close.
    const auto save = [](const std::function<bool()>& fn) { return fn ? fn() : false; };
    if (state.AskSaveNew && state.SignalUnsaved) {
        switch (ask(kAskSaveSignal)) {
            case TAnswer::Cancel:
                allow = false;
                break;
            case TAnswer::Yes:
                if (!save(actions.SaveSignal)) allow = false;
                break;
            case TAnswer::No:
                break;
        }
    }
    if (state.AskSaveRem && state.NotesModified) {
        // The notes of a recorded signal are saved together with the signal, by its own save
        // action; otherwise they go to their own file.
        switch (ask(state.RecordedSignal ? kAskSaveNotesVx4 : kAskSaveNotesRtf)) {
            case TAnswer::Cancel:
                allow = false;
                break;
            case TAnswer::Yes:
                if (!save(state.RecordedSignal ? actions.SaveSignal : actions.SaveNotes))
                    allow = false;
                break;
            case TAnswer::No:
                break;
        }
    }
    return allow;
}

bool TCloseRetry::MustWait(bool regRunning, bool retryPending, std::int64_t nowMs) {
    if (!regRunning && !retryPending) return false;
    // Only the first refusal sets the start, and it holds until Reset. With a start at 1000 ms,
    // requests up to 5999 wait and one at 6000 goes through.
    if (waitingSince_ < 0) waitingSince_ = nowMs;
    if (nowMs - waitingSince_ >= kGiveUpMs) return false;
    return true;
}

}  // namespace vx
