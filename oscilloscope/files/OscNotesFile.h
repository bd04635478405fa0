// The notes window in a data file: a save takes the notes when they hold text (with the
// window's place and font), an open clears them and shows the file's notes in the window.
#pragma once

#include <optional>

#include "oscilloscope/datafile/Records.h"

namespace vx {

struct TFileReaderHooks;
struct TOscSaveHooks;
class TfmRemark;
class TRemarkUnit;

// The notes as a file keeps them; nothing when the editor is empty.
std::optional<TNotes> NotesForSave(TfmRemark& form);
// The file's font and text into the window, unmodified, then the window shown (its
// settings load keeps that font).
void ApplyFileNotes(TRemarkUnit& unit, const TNotes& notes);
// The old signal's notes go when a file replaces it (only when the window exists).
void ClearFileNotes(TRemarkUnit& unit);

// The oscilloscope's writer and reader reach the program's notes window.
void ConnectOscNotes(TOscSaveHooks& save, TFileReaderHooks& read, TRemarkUnit& unit);

}  // namespace vx
