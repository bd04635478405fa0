// The rules behind the oscilloscope's channel tabs as plain functions: how a sensor sets up
// the range knob and the axis, the axis range a range choice gives, which on/off buttons
// may be released, the amplifier and trigger-source steps, the tabs' colours and the
// texts of captions, hints and the cursor readout. The widgets in ChannelTabs.* only
// carry these results to the screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Records.h"
#include "charts/framework/knob/KnobTypes.h"
#include "oscilloscope/signal/OscState.h"
#include "toolkit/Color.h"

namespace vx {

// 10 ^ Trunc(log10(d / 1000)); 1 when d is not a positive finite number.
double Decade(double d);
// ssNatural for a positive value, else ssNegative.
TSeriesSign SignCode(double x);

// What a sensor gives the range knob.
struct TRangeKnobSetup {
    TSeriesSign Sign = TSeriesSign::ssReal;
    TSeriesStep Step = TSeriesStep::ssAuto;
    double Up = 1000;   // top of the series (d)
    double Down = 0.1;  // bottom of the series (c)
    std::string Unit;
    std::int8_t BaseExp = 0;
    std::string HintMain;

    bool operator==(const TRangeKnobSetup&) const = default;
};

struct TChannelSetup {
    TChannelScale Scale;
    TRangeKnobSetup Knob;
    // Where the axis puts zero (the tool's Shift); nothing when the range has no zero
    // position (both ends equal in a two-sided range).
    std::optional<double> ZeroPosition;
};

// The knob and scale a sensor gives its channel; an empty identifier is no sensor.
TChannelSetup SetupChannelFromSensor(const TSensorData& sensor);

// The axis range a range knob value gives.
struct TAxisSpan {
    double Min = 0, Max = 0;
    bool operator==(const TAxisSpan&) const = default;
};
// entries: the knob's series values in order (empty: a knob without series -> -x..x).
TAxisSpan ChangeRangeCh(const TChannelScale& scale, TSeriesSign sign,
                        const std::vector<double>& entries, double x);
// The synchronisation channel of an older-generation file shows its 0..1 marks on a fixed
// axis, unless it is a recorder file whose stream carries the synchronisation bytes.
bool SyncChannelFixedAxis(std::uint8_t fileOrigin, bool recorderFile, bool markerPairs);
inline constexpr TAxisSpan kSyncFixedAxis{-0.1, 1.1};

// The on/off rule: every analogue button may be released, except the only one down.
std::array<bool, kAnalogChannels> ChannelAllowAllUp(const std::array<bool, kAnalogChannels>& down);
// A double click on a tab: the on/off button's new state before it is clicked.
inline bool DblClickDown(bool down, bool allowAllUp) {
    return !(down && allowAllUp);
}

// The extra amplifier of channels 6 and 8: 0 -> 1 -> 3 -> 5 -> 0.
std::uint8_t NextPga(std::uint8_t pga);

// Trigger sources: -1 off, 0..7 analogue, 8 synchronisation.
struct TTriggerChoice {
    bool Changed = false;     // TriggerCh changes (nothing else happens otherwise)
    bool ButtonDown = false;  // btTrigger goes down (the trigger was off)
    std::uint8_t TriggerCh = kTriggerOff;
};
// tag: the menu item's tag (channel + 1, 0 off).
TTriggerChoice ChooseTriggerSource(std::uint8_t triggerCh, int tag);
// The source the wheel gives, or nothing; visible: the items of the sources 0..8 (off is
// always visible).
std::optional<int> WheelTriggerSource(std::uint8_t triggerCh, int delta,
                                      const std::array<bool, kAllChannels>& visible);

// ---- Texts ----
// The caption of a channel without a name (0..9).
std::string DefaultChannelCaption(int channel);
std::string RangeKnobHint(const std::string& unit);
std::string TriggerItemHint(const std::string& text);
// The tab's hint (channel 0..9).
std::string ChannelTabHint(int channel, const std::string& text);
// The on/off button's hint (channel 0..7); dataMode: the scroll bar shows recorded data.
std::string OnOffHint(int channel, bool dataMode);
// The tab's caption ("1".."8", "T" or "9", "E").
std::string ChannelTabCaption(int channel, bool thCh9);
// "X = ..." plus "; Y<number> = ..." while the active channel's axis is shown.
std::string CursorReadout(const std::string& xText, bool axisVisible, const std::string& number,
                          double y);

// ---- Tab painting ----
struct TTabLook {
    TColor Background = 0;
    TColor GradientEnd = 0;
    TColor Text = 0;
    bool operator==(const TTabLook&) const = default;
};
inline constexpr TColor kHiddenTabText = 8421504;
// shown: the channel's axis tool is visible; toolColor its colour; pageColor the page
// control's colour.
TTabLook ChannelTabLook(bool shown, bool active, TColor toolColor, TColor pageColor);

}  // namespace vx
