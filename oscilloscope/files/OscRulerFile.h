// The crank-angle ruler in a data file: what a save takes from the ruler (its place, range,
// scale table, firing order, valve timing and switches) and what an open gives back to it.
// The positions travel relative to the view, so the band lands on the same stretch of signal.
#pragma once

#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFileWriter.h"

namespace vx {

class TRulerVtToolEx;

TRulerSave RulerForSave(const TRulerVtToolEx& ruler);
// The ruler as the file holds it, its positions placed by the file's view mapping.
void ApplyFileRuler(TRulerVtToolEx& ruler, const TFileRuler& file);
// Before a file replaces the signal: continuous scale, no points, no autotune caption.
void ResetFileRuler(TRulerVtToolEx& ruler);

}  // namespace vx
