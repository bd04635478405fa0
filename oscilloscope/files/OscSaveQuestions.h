// The questions about unsaved work before a new signal replaces the shown one (Open and
// the start of a new registration). They are the close query's questions; here a Yes
// waits for its save, which runs in the background, and the operation goes on only when
// that save succeeded. Nothing here blocks the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/CloseQuery.h"

namespace vx {

struct TSaveQuestions {
    // Read when each question is due: a save of the signal may have saved the notes too.
    std::function<TCloseState()> State;
    // A warning box with Yes, No, Cancel; empty: No.
    std::function<TAnswer(const std::string& text)> Ask;
    // The oscilloscope's Save button; done(ok) once the save has ended (ok: the signal
    // went into a data file).
    std::function<void(std::function<void(bool ok)> done)> SaveSignal;
    // The notes window's Save button; false when it failed or was cancelled.
    std::function<bool()> SaveNotes;
};

// The signal question, then, with notes, the notes question; proceed runs once both let
// the operation go on. Cancel, or a save that was cancelled or failed, ends it: proceed
// never runs then.
void AskSaveQuestions(std::shared_ptr<const TSaveQuestions> q, bool notes,
                      std::function<void()> proceed);

}  // namespace vx
