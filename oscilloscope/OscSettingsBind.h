// The window's parts that keep workspace keys, bound to the plain settings record: the
// engine-cycle ruler with its satellites and points, the reference picture, the axis-position
// presets and the sensor items. Capture reads a part into the record before a save or a
// read (a missing key then keeps that value); Apply puts the record back by parts.
#pragma once

#include "app/BoxPlace.h"
#include "oscilloscope/settings/OscSettingsKeys.h"

namespace vx {

class TfmOsc;
class TOscRuler;
class TOscEtalon;
class TOscAxisAlign;
class TChannelTabs;
class TCustomBoxToolEx;
struct TCarPrm;

// ---- Ruler ----

// The ruler, its four boxes, its point defaults and the window's ruler values into keys.
void RulerToKeys(const TOscRuler& ruler, TOscRulerKeys& keys);
// The keys back in the order a read takes them: the ruler is first reset (continuous scale,
// no points, no play, no remembered autotune range). With spAll or spWorkSpace the default
// car is chosen after the firing order (its values may then override the ones before).
void KeysToRuler(TfmOsc& window, TOscRuler& ruler, const TOscRulerKeys& keys,
                 TOscSettingsParts parts);
// A car's given values (see ApplyCarToRulerKeys) onto the ruler, all cylinders.
void CarToRuler(TOscRuler& ruler, const TCarPrm& car);

// The box keys of a ruler box (not an axis box) onto the box by parts.
void CapturePlainBox(const TCustomBoxToolEx& box, TOscBoxKeys& keys);
void ApplyPlainBox(TCustomBoxToolEx& box, const TOscBoxKeys& keys, TOscSettingsParts parts);

// The ruler image box's open folder and recent list ("Ruler.EtalonDir", its recent
// section); read back with spAll only.
void RulerImageToKeys(const TOscRuler& ruler, TOscSettings& s);
void KeysToRulerImage(TOscRuler& ruler, const TOscSettings& s, TOscSettingsParts parts);

// ---- Reference picture ----

// Its five workspace keys, its open folder and its recent list.
void EtalonToKeys(const TOscEtalon& etalon, TOscSettings& s);
// The five keys with spAll or spWorkSpace, folder and recent list with spAll; the box's
// place, size and visibility stay.
void KeysToEtalon(TOscEtalon& etalon, const TOscSettings& s, TOscSettingsParts parts);

// ---- Axis-position presets ----

void PresetsToKeys(const TOscAxisAlign& align, TOscSettings& s);
// With spAll only; the buttons' hints follow.
void KeysToPresets(TOscAxisAlign& align, const TOscSettings& s, TOscSettingsParts parts);

// ---- Sensor items ----

// The sensor item of a slot: slots 0..7 items 0..7, the reference slot 9 item 8; -1 for the
// synchronisation slot and anything else.
int SensorItemOfSlot(int slot);
// The slot's sensor item takes the sensor of that ID (an unknown ID: none; nullptr: the item
// keeps its own). setUp (a first load, before the items report changes): the channel takes
// the sensor and is set up from it when the item holds one.
void SelectSlotSensor(TfmOsc& window, TChannelTabs& tabs, int slot, const std::string* id,
                      bool setUp);

}  // namespace vx
