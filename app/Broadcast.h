// The program-wide broadcast: one code byte handed, synchronously and in a fixed order, to
// the receiver of every window unit. The units above this folder (oscilloscope, analyses)
// and the ones not built yet come in through the table, which main/ fills at start; a
// slot left empty receives nothing. The same table holds the create-on-first-use
// functions of those windows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vx {

// The receivers, in the order of the broadcast.
enum class TNotifyUnit : int {
    Main,
    Osc,
    Secondary,
    Options,
    Remark,
    Cyf,
    CylinderCompare,
    CylinderPx,
    Spa,
    Power,
    SelectCar,
    ZeroOffset,
    Debug,
};
inline constexpr int kNotifyUnitCount = 13;

// The codes (no sender sets bit 7).
namespace ncode {
inline constexpr std::uint8_t RegStarted = 0;
inline constexpr std::uint8_t RegStopped = 1;
inline constexpr std::uint8_t SignalChanged = 2;  // new samples, or cleared (then 4)
inline constexpr std::uint8_t FileRead = 3;
inline constexpr std::uint8_t DataCleared = 4;
inline constexpr std::uint8_t ViewRebuild = 5;
inline constexpr std::uint8_t LoadSettings = 6;
inline constexpr std::uint8_t OptionsApplied = 7;
inline constexpr std::uint8_t CarChosen = 8;
inline constexpr std::uint8_t SaveSettings = 9;
inline constexpr std::uint8_t WindowsEnabled = 10;
inline constexpr std::uint8_t WindowsDisabled = 11;
inline constexpr std::uint8_t LanguageChanged = 12;
inline constexpr std::uint8_t Reserved = 13;
inline constexpr std::uint8_t CarBarChanged = 14;
inline constexpr std::uint8_t ChannelCaption = 15;
inline constexpr std::uint8_t ChannelOnOff = 16;
inline constexpr std::uint8_t ChannelColor = 17;
inline constexpr std::uint8_t ChannelSensor = 18;
inline constexpr std::uint8_t ChannelInversion = 19;
inline constexpr std::uint8_t AxisToTop = 20;
inline constexpr std::uint8_t SelectionChanged = 21;
inline constexpr std::uint8_t RulerChanged = 22;
}  // namespace ncode

using TNotifyReceiver = std::function<void(std::uint8_t code)>;
// Creates the unit's window on first use; true when it exists.
using TCreateWindow = std::function<bool()>;

class TUnitTable {
public:
    // Filled at start, before the first broadcast; never changed during one.
    void SetReceiver(TNotifyUnit unit, TNotifyReceiver receiver);
    void SetCreator(TNotifyUnit unit, TCreateWindow create);

    // Every receiver in order with the same code. A receiver may broadcast again: the
    // nested broadcast completes before this one goes on to the next receiver. GUI thread
    // only.
    void NotifyAll(std::uint8_t code) const;
    // The unit's create function; false when it has none.
    bool CreateWindow(TNotifyUnit unit) const;

private:
    std::array<TNotifyReceiver, kNotifyUnitCount> receivers_;
    std::array<TCreateWindow, kNotifyUnitCount> creators_;
};

}  // namespace vx
