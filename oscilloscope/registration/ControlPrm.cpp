/*
 * Turns the oscilloscope's control values into the header for the acquisition unit and into the
 * look of the panel. UpdateControlPrm does the work in one pass whose order matters: the channel
 * list fixes the scan count, which limits the rate, which gives the sample period used for every
 * length and pre-trigger. Ranges and gains come before the trigger level, which is computed from
 * them. It also changes the state and the scroll bar it is given, while the widgets' new look goes
 * back in the result.
 */
#include "oscilloscope/registration/ControlPrm.h"

#include <algorithm>
#include <cmath>

#include "app/OptionTable.h"
#include "core/link/DevCmd.h"
#include "core/samples/UnitClock.h"
#include "platform/Format.h"

namespace vx {
namespace {

constexpr int kMinRecord = 100;
constexpr int kMinPreTrigger = 10;
constexpr int kMaxPreTrigger = 1000000;

// Saturates at two thousand million either way so the cast cannot overflow. NaN fails the first
// comparison and gives the lower bound, which the callers' EnsureRange then lifts to their
// minimum.
int RoundToInt(double x) {
    const double r = std::nearbyint(x);
    if (!(r > -2e9)) return -2000000000;
    if (r > 2e9) return 2000000000;
    return static_cast<int>(r);
}

// The voltage the channel's range must cover: the knob shows sensor units, the unit
// needs volts at its input.
double RangeVolts(const TOscChannelControls& ch, const TChannelScale& scale) {
    const double v = ch.Range;
    // The full scale is the last value of the range series, or the larger end of the channel scale
    // when that is NaN.
    const double p = std::isnan(ch.RangeSeriesLast)
                         ? std::max(std::fabs(scale.Lo), std::fabs(scale.Hi))
                         : ch.RangeSeriesLast;
    TSensorLine line;
    if (ch.Sensor.Conversion == 0) return scale.OneSided && scale.Descending ? p : v;
    // A linear sensor with a degenerate line: as if the arithmetic failed.
    if (!SensorLine(ch.Sensor, line)) return v;
    const bool negative = ch.RangeSign == TSeriesSign::ssNegative;
    double a, b;
    if (!scale.OneSided) {
        // A two-sided scale shrinks in proportion: -10..10 with full scale 10 and the knob at 5
        // gives -5..5.
        a = scale.Lo * v / p;
        b = scale.Hi * v / p;
    } else if (scale.Descending) {
        a = negative ? scale.Hi : v;
        b = negative ? -v : scale.Lo;
    } else {
        a = negative ? -v : scale.Lo;
        b = negative ? scale.Hi : v;
    }
    // Both ends are converted because a sensor line with an offset can put the larger voltage at
    // either one.
    const double r = std::max(std::fabs(line.Volts(a)), std::fabs(line.Volts(b)));
    return std::isfinite(r) ? r : v;
}

TButtonLook RunLook(bool down, bool single) {
    if (down) return {kStopCaption, kStopHint, clRed, false};
    if (single) return {kRunSingleCaption, kRunSingleHint, clGreen, false};
    return {kRunCaption, kRunHint, clGreen, false};
}

}  // namespace

// Four and eight scanned channels have limits below the 6000000 / n rule, which would give 1500000
// and 750000. Six channels get 1000000; none get the full 6000000.
double RateMaxFor(int scanned) {
    if (scanned == 4) return 1000000;
    if (scanned == 8) return 500000;
    return scanned > 0 ? 6000000.0 / scanned : 6000000.0;
}

// The extra point closes the last interval: 0.01 s at a period of 0.00001 s needs 1001 points. The
// result stays within kMinRecord and longest.
int RecordLengthFor(double viewLen, double t, int longest) {
    return EnsureRange(RoundToInt(viewLen / t) + 1, kMinRecord, longest);
}

// Keeps two significant digits: 0.01234 has a decimal exponent of -2, is rounded at -3 and becomes
// 0.012; 1234 becomes 1200. Zero, negative and non-finite lengths come back unchanged, as they
// have no usable logarithm.
double RoundViewLength(double x) {
    if (!(x > 0) || !std::isfinite(x)) return x;
    return RoundTo(x, static_cast<int>(std::floor(std::log10(x))) - 1);
}

TSyncTabText UpdateSyncChannelTab(bool thCh9, bool thAutoLfc) {
    const char* number = thCh9 ? "9" : "T";
    const char* caption = thAutoLfc ? (thCh9 ? "9'" : "T'") : number;
    return {caption, number};
}

TDifButtonImages UpdateDifButton(std::uint8_t pga) {
    switch (pga) {
        case 1:
            return {5, 9};
        case 3:
            return {6, 10};
        case 5:
            return {7, 11};
        default:
            return {4, 8};
    }
}

// Together with SameTrigPrm this decides whether a waiting run must restart. ScanList needs no
// comparison, as it is built from ChannelOn.
bool SameAcqPrm(const TAdcPrm& a, const TAdcPrm& b) {
    return a.ChannelOn == b.ChannelOn && a.RangeHi == b.RangeHi && a.DifCh6 == b.DifCh6 &&
           a.DifCh8 == b.DifCh8 && a.RangeLo == b.RangeLo && a.PgaCh6 == b.PgaCh6 &&
           a.PgaCh8 == b.PgaCh8 && a.SyncDetectors == b.SyncDetectors && a.Rate == b.Rate &&
           a.Recorder == b.Recorder;
}

bool SameTrigPrm(const TAdcPrm& a, const TAdcPrm& b) {
    return a.RecordLength == b.RecordLength && a.PreTrigger == b.PreTrigger &&
           a.TriggerOn == b.TriggerOn && a.TriggerPos == b.TriggerPos &&
           a.TriggerFalling == b.TriggerFalling && a.TriggerLevel == b.TriggerLevel;
}

TControlPrmResult UpdateControlPrm(const TControlPrmInput& in, TOscState& st,
                                   TScrollBarModel& bar) {
    const TOscControls& c = in.Controls;
    TControlPrmResult r;
    // Held true for the whole pass and cleared just before the return, so a new early return would
    // have to clear it too.
    st.UpdatingControls = true;
    TAdcPrm h{};

    // Channel list; 5 and 7 channels scan one more so the unit's scan stays even.
    int count = 0;
    for (int i = 0; i < kAnalogChannels; ++i) {
        if (!c.Ch[i].On) continue;
        h.ChannelOn[i] = 1;
        h.ScanList[count++] = static_cast<std::uint8_t>(i);
    }
    h.ChannelsOn = h.ScanCount = static_cast<std::uint8_t>(count);
    if (count == 5 || count == 7) {
        // Channels 0 to 4 are scanned as 0, 1, 2, 3, 4, 2. ChannelsOn stays 5 while ScanCount
        // becomes 6, and the rate limit follows ScanCount.
        h.ScanList[count] = h.ScanList[count == 5 ? 2 : 1];
        h.ScanCount = static_cast<std::uint8_t>(count + 1);
    }

    // Ranges, by channel.
    for (int i = 0; i < kAllChannels; ++i) {
        const double v = i < kAnalogChannels ? RangeVolts(c.Ch[i], st.ChScale[i]) : c.Ch[i].Range;
        std::uint8_t index = 0;
        const std::uint8_t code = GetRangeCode(index, v);
        h.SetRangeCode(i, code);
        // A pair shares the range while its partner is off.
        if ((i == 5 || i == 7) && !c.Ch[i - 1].On) h.SetRangeCode(i - 1, code);
        h.Gain[i] = in.Clbr.Gain[index][i];
        h.Offset[i] = in.Clbr.Offset[index][i];
    }

    h.DifCh6 = c.DifCh5;
    h.DifCh8 = c.DifCh7;
    h.PgaCh6 = st.PgaCh6;
    h.PgaCh8 = st.PgaCh8;
    h.SyncDetectors = static_cast<std::uint8_t>((c.ThPdN ? 1 : 0) + (c.ThPdP ? 2 : 0));
    // With a detector on, the synchronisation signal is read inverted. The trigger edge below is
    // swapped for the same reason, so the two must change together.
    if (h.SyncDetectors != 0) {
        h.Gain[kSyncChannel] = -h.Gain[kSyncChannel];
        h.Offset[kSyncChannel] = -h.Offset[kSyncChannel];
    }

    const TSyncTabText tab = UpdateSyncChannelTab(c.ThCh9, c.ThAutoLfc);
    r.SyncTabCaption = tab.TabCaption;
    r.SyncBoxNumber = tab.BoxNumber;

    // Trigger menu: only channels that are on can trigger.
    for (int i = 0; i < kAnalogChannels; ++i) r.TriggerMenuVisible[i] = c.Ch[i].On;
    // The source is reset in the state itself, so switching the channel back on does not bring the
    // trigger back. After both checks a source that is not off can index c.Ch below.
    if (st.TriggerCh < kAnalogChannels && !r.TriggerMenuVisible[st.TriggerCh])
        st.TriggerCh = kTriggerOff;
    // A source read from a workspace that names no channel is off.
    if (st.TriggerCh > kTriggerSync) st.TriggerCh = kTriggerOff;
    const bool trigger = c.Trigger && st.TriggerCh != kTriggerOff;
    r.TriggerDown = trigger;
    r.TriggerMenuChecked = st.TriggerCh;

    // Rate.
    r.RateMax = RateMaxFor(h.ScanCount);
    h.Rate = std::min(c.Frec, r.RateMax);
    const double t = SamplePeriod(h.Rate);
    r.Step = t;

    const bool recorder = st.ModeMet == TSignalMode::Recorder;
    h.Recorder = recorder ? 1 : 0;
    const int longest = recorder ? in.Options.RecordRecMax : in.Options.RecordOscMax;
    const int margin = recorder ? 0 : 10;

    // Taken before the bar is touched, so AxisFormatChanged covers every format change made in
    // this pass.
    const TAxisFormat formatBefore = bar.AxisFormat();
    // For a new start a pending length wins over the standard one, and rounding applies only when
    // neither is used.
    if (in.SenderNew) {
        if (!std::isnan(bar.AxisLenNext))
            bar.InitViewLen(bar.AxisLenNext);
        else if (in.Options.AxisLenStandard && !std::isnan(bar.AxisLenDef))
            bar.InitViewLen(bar.AxisLenDef);
        else if (in.Options.AxisLenRound)
            bar.InitViewLen(RoundViewLength(bar.ViewLen));
    }
    bar.SetLiveParams(trigger, in.SenderNew, kMinPreTrigger * t, kMaxPreTrigger * t, margin * t,
                      kMinRecord * t, longest * t, t);
    r.RemapRuler = in.SenderNew;

    // Seconds to samples: 0.02 s at a period of 0.00001 s gives 2000. Without a trigger the result
    // is 0. The bar is read at the moment of the call, so its ViewLen must be set beforehand.
    const auto preTrigger = [&] {
        return EnsureRange(RoundToInt(bar.GetPreTrigger() / t), kMinPreTrigger, kMaxPreTrigger) *
               (trigger ? 1 : 0);
    };
    const TAdcPrm& run = st.AdcPrmRun.Header;
    if (st.RegRunning && run.Recorder == 0 && !in.SenderNew) {
        // Frames are running: the length changes with the next restart, the view with it.
        h.RecordLength = run.RecordLength;
        h.PreTrigger = run.PreTrigger;
        const double next = bar.AxisLenNext;
        if (!std::isnan(next)) {
            h.RecordLength = RecordLengthFor(next, t, longest);
            st.DeferredViewLen = next;
            st.DeferredViewCount = 2;
        }
        if (bar.PreTrigChanged || trigger != (run.TriggerOn != 0) || !std::isnan(next)) {
            // The length is borrowed for the preTrigger() call, then ViewLen returns to the
            // stretch still on screen.
            bar.ViewLen = !std::isnan(next) ? next
                          : bar.DataMode    ? bar.DataMax - bar.DataMin
                                            : bar.ViewLen;
            h.PreTrigger = static_cast<std::uint32_t>(preTrigger());
            bar.ViewLen = bar.ViewMax - bar.ViewMin;
        }
        // Both requests have now been taken up; left set, they would be applied again at the next
        // update.
        bar.AxisLenNext = kBarNaN;
        bar.PreTrigChanged = false;
        bar.UpdateZoomHint();
    } else {
        h.RecordLength = RecordLengthFor(bar.ViewLen, t, longest);
        h.PreTrigger = static_cast<std::uint32_t>(preTrigger());
    }

    if (!bar.DataMode) {
        bar.VisibleControls =
            TVisibleControlComponents::FromBits(st.ModeMet == TSignalMode::Frames ? 511 : 7);
        if (recorder) {
            bar.SetEnableJmpTime(true);
        } else {
            bar.SetAxisFormat(afNorm);
            bar.SetEnableJmpTime(false);
        }
    }
    r.AxisFormatChanged = bar.AxisFormat() != formatBefore;

    // Trigger fields; the level is a converter code of the trigger channel.
    if (trigger) {
        const std::uint8_t tc = st.TriggerCh;
        h.TriggerOn = 1;
        h.TriggerPos = tc == kTriggerSync ? kTriggerSync : ChannelPos(h, tc);
        // The edge flips for an inverted synchronisation signal and again for a sensor whose
        // voltage falls as its value rises; without this the unit would trigger on the opposite
        // slope to the one chosen.
        bool falling = (tc == kTriggerSync && h.SyncDetectors > 0) != c.TriggerEdgeFalling;
        double v = c.TriggerMarker;
        TSensorLine line;
        if (tc < kAnalogChannels && SensorLine(c.Ch[tc].Sensor, line)) {
            v = line.Volts(v);
            if (c.Ch[tc].Sensor.MinOut > c.Ch[tc].Sensor.MaxOut) falling = !falling;
        }
        h.TriggerFalling = falling ? 1 : 0;
        // With gain 0.005 and offset -10, a marker at 2.5 V gives 12.5 / 0.005 = 2500. Levels
        // beyond the converter's codes are clamped, and a zero gain leaves the level at 0 instead
        // of dividing by it.
        if (h.Gain[tc] != 0) {
            const int top = tc == kTriggerSync ? 255 : 4095;
            h.TriggerLevel = static_cast<std::int16_t>(
                EnsureRange(RoundToInt((v - h.Offset[tc]) / h.Gain[tc]), 0, top));
        }
    }

    if (st.TriggerCh == kTriggerOff) {
        r.TriggerDropDown = TTriggerDropDown::None;
        r.TriggerLook = {kTriggerOffCaption, kTriggerOffHint, kTriggerOffColor, true};
    } else {
        r.TriggerDropDown = TTriggerDropDown::ArrowOnly;
        const std::string& caption = c.Ch[st.TriggerCh].Caption;
        r.TriggerLook = trigger ? TButtonLook{caption, kTriggerDownHint, kTriggerDownColor, true}
                                : TButtonLook{caption, kTriggerUpHint, kTriggerUpColor, false};
    }
    r.EdgeButtonsEnabled = trigger;
    r.MarkerChannel = st.TriggerCh;
    r.MarkerVisible = trigger;

    // Run and mode buttons.
    r.RunSingleVisible = st.ModeMet == TSignalMode::Osc;
    r.RunTimeVisible = !r.RunSingleVisible;
    // A single run counts only while its button is visible, so leaving the Osc mode releases it.
    // Each run button is disabled while the other one is down.
    r.RunSingleDown = c.RunSingle && r.RunSingleVisible;
    r.RunEnabled = !r.RunSingleDown;
    r.RunSingleEnabled = !c.Run;
    r.RunLook = RunLook(c.Run, false);
    r.RunSingleLook = RunLook(r.RunSingleDown, true);
    r.ModeButtonsLocked = c.Run && st.ModeMet != TSignalMode::Osc;
    r.RateLocked = c.Run && st.ModeMet == TSignalMode::Recorder;

    st.AdcPrmBuilt = h;
    r.Header = h;
    // A restart is asked for only while a run waits for its trigger, none is pending or timed
    // already, and the new header differs from the running one.
    r.StartReRunTimer = st.RegRunning && st.TriggerWait && (c.Run || r.RunSingleDown) &&
                        !st.RestartPending && !in.ReRunTimerActive &&
                        (!SameAcqPrm(h, run) || !SameTrigPrm(h, run));
    st.UpdatingControls = false;
    return r;
}

}  // namespace vx
