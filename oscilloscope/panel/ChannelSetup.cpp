/*
 * Turns channel settings into plain results: knob limits, axis spans, button locks, trigger steps,
 * texts and tab colours. A sensor passes first through SetupChannelFromSensor; ChangeRangeCh later
 * needs its scale and sign, together with the knob's series entries, to turn a chosen range into
 * axis ends. The functions share no mutable state, so apart from that dependency the order of
 * calls does not matter.
 */
#include "oscilloscope/panel/ChannelSetup.h"

#include <algorithm>
#include <cmath>

#include "charts/tools/BarMouseZoom.h"
#include "platform/Cp1251.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

constexpr double kNearZero = 0.001;
constexpr double kEqual = 1e-6;

bool Finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

}  // namespace

// The exponent is truncated toward zero, not rounded down: 20 gives log10(0.02) = -1.7, exponent
// -1 and 0.1, while 5000 gives 0.7, exponent 0 and 1.
double Decade(double d) {
    if (!(d > 0) || !std::isfinite(d)) return 1;
    return std::pow(10.0, std::trunc(std::log10(d / 1000)));
}

TSeriesSign SignCode(double x) {
    return x > 0 ? TSeriesSign::ssNatural : TSeriesSign::ssNegative;
}

TChannelSetup SetupChannelFromSensor(const TSensorData& s) {
    TChannelSetup r;
    TChannelScale& e = r.Scale;
    TRangeKnobSetup& k = r.Knob;
    e = {0, 0, s.MinIn, s.MaxIn};
    double d = 0, c = 0;
    if (s.ID.empty()) {
        const TSensorData none = DefaultSensor();
        k.Sign = TSeriesSign::ssReal;
        k.Unit = "В";
        d = 1000;
        c = 0.1;
        e.Lo = none.MinIn;
        e.Hi = none.MaxIn;
    } else {
        // An end within kNearZero of zero is stored as exactly 0, and the sign comes from the
        // other end.
        if (std::fabs(s.MinIn) <= kNearZero) {
            k.Sign = SignCode(s.MaxIn);
            d = std::fabs(s.MaxIn);
            c = Decade(d);
            e.Lo = 0;
        } else if (std::fabs(s.MaxIn) <= kNearZero) {
            k.Sign = SignCode(s.MinIn);
            d = std::fabs(s.MinIn);
            c = Decade(d);
            e.Hi = 0;
        } else {
            const bool opposite = (s.MinIn < 0) != (s.MaxIn < 0);
            if (opposite) {
                k.Sign = TSeriesSign::ssReal;
            } else {
                k.Sign = SignCode(s.MaxIn);
                e.OneSided = 1;
            }
            d = std::max(std::fabs(s.MinIn), std::fabs(s.MaxIn));
            if (e.OneSided) {
                c = std::min(std::fabs(s.MinIn), std::fabs(s.MaxIn));
                // The smaller end serves as the bottom unless the series would span more than
                // three decades: 0.01..20 has a ratio of 2000, so c becomes Decade(20) = 0.1.
                if (d / c > 1000) c = Decade(d);
            } else {
                c = Decade(d);
            }
        }
        k.Unit = s.Unit;
        // A sensor without a usable range (both ends at zero, or not numbers) gets the
        // range of no sensor rather than a knob without a series.
        if (!(d > 0) || !std::isfinite(d) || !(c > 0) || !std::isfinite(c)) {
            d = 1000;
            c = 0.1;
        }
    }
    k.Up = d;
    k.Down = c;
    k.Step = std::fabs(d - 1000) <= 1 && std::fabs(c - 0.1) <= 0.0001 ? TSeriesStep::ssBase1p5
                                                                      : TSeriesStep::ssAuto;
    // Clamped before the cast, so a prefix outside the int8 range saturates instead of wrapping.
    k.BaseExp = s.ID.empty() ? 0 : static_cast<std::int8_t>(std::clamp(s.Prefix, -128, 127));
    k.HintMain = RangeKnobHint(k.Unit);
    e.Descending = e.Lo > e.Hi ? 1 : 0;
    if (e.OneSided) {
        r.ZeroPosition = 0.5;
    } else {
        // The upper end's share of the span: -5..15 gives 15 / 20 = 0.75. Equal ends divide by
        // zero, and the non-finite result leaves ZeroPosition empty.
        const double z = e.Descending ? e.Lo / (e.Lo - e.Hi) : e.Hi / (e.Hi - e.Lo);
        if (std::isfinite(z)) r.ZeroPosition = z;
    }
    return r;
}

// The last entry p stands for the full range, so a two-sided span is |Hi - Lo| * x / p wide and
// centred on zero: -10..10 with p = 10 and x = 5 gives -5..5.
TAxisSpan ChangeRangeCh(const TChannelScale& e, TSeriesSign sign,
                        const std::vector<double>& entries, double x) {
    const TAxisSpan fallback{-std::fabs(x), std::fabs(x)};
    if (entries.empty() || !std::isfinite(x)) return fallback;
    const double p = entries.back();
    const std::size_t n = entries.size();
    double lo = 0, hi = 0;
    if (!e.OneSided) {
        if (p == 0 || !std::isfinite(p)) return fallback;
        lo = (e.Lo - e.Hi) / 2 * x / p;
        hi = (e.Hi - e.Lo) / 2 * x / p;
        if (lo > hi) std::swap(lo, hi);
        if (std::fabs(hi - lo) <= kEqual) hi += kEqual;
    } else if (e.Descending) {
        // The part of the range next to its first end: x .. P.
        lo = x;
        hi = p;
        // Choosing the last entry would give p..p, so the lower end moves down by half the gap to
        // the entry before it.
        if (std::fabs(hi - lo) <= kEqual) lo -= n > 1 ? (p - entries[n - 2]) / 2 : kEqual;
    } else {
        lo = entries.front();
        hi = x;
        // Choosing 4 in a series that starts 4, 6 gives 4..5 rather than an empty span.
        if (std::fabs(hi - lo) <= kEqual) hi += n > 1 ? (entries[1] - lo) / 2 : kEqual;
    }
    // The series holds magnitudes, so a negative one-sided span is mirrored and its ends change
    // places: 4..12 becomes -12..-4.
    if (e.OneSided && sign == TSeriesSign::ssNegative) {
        const double a = -hi, b = -lo;
        lo = a;
        hi = b;
    }
    if (!Finite(lo, hi)) return fallback;
    return {lo, hi};
}

bool SyncChannelFixedAxis(std::uint8_t fileOrigin, bool recorderFile, bool markerPairs) {
    return fileOrigin == kOriginOlder && !(recorderFile && markerPairs);
}

// With none or several buttons down every one may be released; only a count of exactly one locks a
// button.
std::array<bool, kAnalogChannels> ChannelAllowAllUp(const std::array<bool, kAnalogChannels>& down) {
    std::array<bool, kAnalogChannels> allow;
    allow.fill(true);
    if (std::count(down.begin(), down.end(), true) == 1)
        allow[static_cast<std::size_t>(std::find(down.begin(), down.end(), true) - down.begin())] =
            false;
    return allow;
}

std::uint8_t NextPga(std::uint8_t pga) {
    switch (pga) {
        case 0:
            return 1;
        case 1:
            return 3;
        case 3:
            return 5;
        default:
            return 0;
    }
}

TTriggerChoice ChooseTriggerSource(std::uint8_t triggerCh, int tag) {
    TTriggerChoice r;
    r.TriggerCh = triggerCh;
    const int current = triggerCh == kTriggerOff ? -1 : triggerCh;
    if (tag - 1 == current) return r;
    r.Changed = true;
    r.ButtonDown = triggerCh == kTriggerOff;
    r.TriggerCh = tag <= 0 ? kTriggerOff : static_cast<std::uint8_t>(tag - 1);
    return r;
}

// A positive delta walks toward lower source numbers and ends at off, skipping hidden sources:
// from source 3 with 2 hidden it gives 1. A step past either end gives nothing.
std::optional<int> WheelTriggerSource(std::uint8_t triggerCh, int delta,
                                      const std::array<bool, kAllChannels>& visible) {
    if (delta == 0) return std::nullopt;
    const int s = delta > 0 ? 1 : -1;
    const int current = triggerCh == kTriggerOff || triggerCh > kTriggerSync ? -1 : triggerCh;
    for (int i = current - s; i >= -1 && i <= kTriggerSync; i -= s)
        if (i == -1 || visible[static_cast<std::size_t>(i)]) return i;
    return std::nullopt;
}

std::string DefaultChannelCaption(int channel) {
    if (channel == kChEtalon) return "Эталон";
    if (channel == kChSync) return "Канал синхронизации";
    return "Аналоговый канал " + std::to_string(channel + 1);
}

std::string RangeKnobHint(const std::string& unit) {
    return "Выберете входной диапазон канала %s" + unit;
}

namespace {
// The search ignores case, so a text that already contains the word for channel does not get it a
// second time in the hints.
bool NamesChannel(const std::string& text) {
    return Utf8UpperCase(text).find("КАНАЛ") != std::string::npos;
}
}  // namespace

std::string TriggerItemHint(const std::string& text) {
    return NamesChannel(text)
               ? "Выберете \"" + text + "\" в качестве источника синхронизации"
               : "Выберете канал \"" + text + "\" в качестве источника синхронизации";
}

std::string ChannelTabHint(int channel, const std::string& text) {
    // The reference channel takes digit 0, because 1 to 9 belong to channels 0 to 8.
    const std::string digit = std::to_string(channel == kChEtalon ? 0 : channel + 1);
    std::string h =
        NamesChannel(text)
            ? "Выберете \"" + text + "\" в качестве активного (Ctrl+" + digit + ")"
            : "Выберете \"" + text + "\" в качестве активного канала (Ctrl+" + digit + ")";
    return h + ". Вкл / выкл канал - двойной щелчок (Alt+" + digit +
           "). Всплывающее меню оси - щелчок правой кнопкой";
}

std::string OnOffHint(int channel, bool dataMode) {
    const std::string n = std::to_string(channel + 1);
    if (dataMode)
        return "Показать / скрыть график канала (Alt+" + n +
               "). Скрыть все аналоговые каналы кроме текущего (Alt+A)";
    return "Включить / выключить канал (Alt+" + n +
           "). Выключить все аналоговые каналы кроме текущего (Alt+A)";
}

std::string ChannelTabCaption(int channel, bool thCh9) {
    if (channel == kChSync) return thCh9 ? "9" : "T";
    if (channel == kChEtalon) return "E";
    return std::to_string(channel + 1);
}

std::string CursorReadout(const std::string& xText, bool axisVisible, const std::string& number,
                          double y) {
    std::string t = "X = " + xText;
    if (axisVisible) t += "; Y" + number + " = " + BarYValueText(y);
    return t;
}

TTabLook ChannelTabLook(bool shown, bool active, TColor toolColor, TColor pageColor) {
    TTabLook r;
    if (!shown) {
        r.Background = clBtnFace;
        r.Text = kHiddenTabText;
    } else {
        r.Background = active ? toolColor : BlendColors(toolColor, pageColor, 20);
        // Taken from the tool colour, not the blended background, so activating a tab does not
        // change its text colour.
        r.Text = ContrastGrey(toolColor, 128, 255, 255);
    }
    if (ColorBrightness(r.Background) > 192) r.Background = ShiftColor(r.Background, -25);
    r.GradientEnd = ShiftColor(r.Background, 64);
    return r;
}

}  // namespace vx
