// The texts the oscilloscope panel's language refresh gives each channel slot, as a plain
// record so the whole table is checked without a screen. The window's UpdateLanguageTexts
// (OscLanguage.cpp) carries them onto the widgets.
#pragma once

#include <string>

namespace vx {

// The unit a slot's axis boxes and range knob show: volts, or the sensor's own unit where
// the slot has a sensor (not the synchronisation slot 8) and that unit is not empty.
std::string SlotUnit(int slot, const std::string& sensorUnit);

struct TSlotTexts {
    std::string Unit;
    std::string SensorHint;   // the sensor item's untitled hint; empty: slot 8 has no item
    std::string KnobHint;     // the range knob's hint template (%s: the knob's value)
    std::string CaptionHint;  // the caption edit
    std::string OnOffHint;    // slots 8 and 9 only; the others' come from the channel hints
    std::string InverseHint;  // empty for slot 8
    std::string CalcHint;     // empty for slot 8
};
TSlotTexts LanguageSlotTexts(int slot, const std::string& sensorUnit);

}  // namespace vx
