/*
 * Chains the two questions as callbacks: the signal's answer leads to the notes question, and that
 * one to proceed. A path that ends without a call drops the operation. The chain keeps its own
 * share of the questions object, so it outlives the caller while a save runs.
 */
#include "oscilloscope/files/OscSaveQuestions.h"

#include <utility>

namespace vx {

namespace {

using TQuestions = std::shared_ptr<const TSaveQuestions>;

// Without a question box the answer is No, so the operation goes on unsaved.
TAnswer Ask(const TQuestions& q, const char* text) {
    return q->Ask ? q->Ask(text) : TAnswer::No;
}

TCloseState StateOf(const TQuestions& q) {
    return q->State ? q->State() : TCloseState{};
}

// The signal's save; then runs only after it succeeded.
void SaveSignalThen(const TQuestions& q, std::function<void()> then) {
    // With no way to save, the operation ends as after a failed save.
    if (!q->SaveSignal) return;
    q->SaveSignal([then = std::move(then)](bool ok) {
        if (ok) then();
    });
}

void AskNotes(const TQuestions& q, std::function<void()> proceed) {
    // Read afresh, since the signal's save may have cleared NotesModified.
    const TCloseState s = StateOf(q);
    if (!s.AskSaveRem || !s.NotesModified) return proceed();
    switch (Ask(q, s.RecordedSignal ? kAskSaveNotesVx4 : kAskSaveNotesRtf)) {
        case TAnswer::Cancel:
            return;
        case TAnswer::No:
            return proceed();
        case TAnswer::Yes:
            // With a recorded signal the notes go into its data file.
            if (s.RecordedSignal) return SaveSignalThen(q, std::move(proceed));
            // This save answers at once, so no callback is needed.
            if (q->SaveNotes && q->SaveNotes()) proceed();
            return;
    }
}

}  // namespace

void AskSaveQuestions(std::shared_ptr<const TSaveQuestions> q, bool notes,
                      std::function<void()> proceed) {
    if (!q) return;
    // Mutable, because proceed is moved out of it; it may run only once.
    auto next = [q, notes, proceed = std::move(proceed)]() mutable {
        if (notes)
            AskNotes(q, std::move(proceed));
        else
            proceed();
    };
    const TCloseState s = StateOf(q);
    if (!s.AskSaveNew || !s.SignalUnsaved) return next();
    switch (Ask(q, kAskSaveSignal)) {
        case TAnswer::Cancel:
            return;
        case TAnswer::No:
            return next();
        case TAnswer::Yes:
            return SaveSignalThen(q, std::move(next));
    }
}

}  // namespace vx
