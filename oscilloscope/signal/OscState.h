// The current signal and the registration state of the oscilloscope: one object that
// the window owns and every window unit reads (the analysis windows read the signal
// mode, the running flag, the origin and the frame header; they write only their own
// bit of LiveCalcClients). GUI thread only: the registration threads never touch it,
// they hand their running header over through TRegistration::CopyRunningHeader.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/acquisition/AdcRing.h"
#include "core/samples/AdcPrm.h"
#include "core/samples/SignalMode.h"
#include "core/samples/SignalSource.h"

namespace vx {

// The workspace key "ModeMet" counts the registration modes from 0: 0 oscilloscope,
// 1 frames, 2 recorder. A key past either end takes the nearer mode.
constexpr int ModeMetKey(TSignalMode mode) {
    return mode == TSignalMode::None ? 0 : static_cast<int>(mode) - 1;
}
constexpr TSignalMode ModeMetOfKey(int key) {
    return key <= 0 ? TSignalMode::Osc : key == 1 ? TSignalMode::Frames : TSignalMode::Recorder;
}

// Trigger sources (TriggerCh): 0..7 an analogue channel.
inline constexpr std::uint8_t kTriggerSync = 8;
inline constexpr std::uint8_t kTriggerOff = 255;

// Channel entries of the per-channel tables: 0..7 analogue, 8 synchronisation ("T"),
// 9 the reference picture ("E").
inline constexpr int kOscChannels = 10;
inline constexpr int kChSync = 8;
inline constexpr int kChEtalon = 9;

// Name of the temporary file in the program folder.
inline constexpr const char* kTempFileName = "TempData.tmp";

// How a channel's sensor range lies: the knob's shown range follows it.
struct TChannelScale {
    std::uint8_t OneSided = 0;    // the input range does not cross zero
    std::uint8_t Descending = 0;  // Lo > Hi
    double Lo = -1000;            // the sensor's MinIn
    double Hi = 1000;             // the sensor's MaxIn

    bool operator==(const TChannelScale&) const = default;
};

// A channel's sensor conversion as it was at the last unpack.
struct TSensorSnapshot {
    std::uint8_t Conversion = 0;
    double MinIn = 0, MaxIn = 0, MinOut = 0, MaxOut = 0, XShift = 0;

    bool operator==(const TSensorSnapshot&) const = default;
};

// A header with the place of its samples and the buffer that keeps them alive.
struct THeldSignal {
    TAdcPrm Header;
    TAdcPlace Place;
    std::shared_ptr<TFrameBuffer> Buffer;  // owner of Place.Memory when it is a frame buffer

    void ReleaseMemory() {
        Buffer.reset();
        Place.Memory = nullptr;
        Place.MemorySize = 0;
    }
    // Zero header, no memory; the file descriptor is the caller's to close first.
    void Clear() { *this = THeldSignal{}; }
};

struct TOscState {
    // ---- The current signal ----
    TSignalMode CurSignalMode = TSignalMode::None;
    bool SignalUnsaved = false;
    // kOriginOwn, kOriginOlder or kOriginForeign.
    std::uint8_t FileOrigin = kOriginOwn;
    std::string DataFileName;
    std::string TempFileName;  // program folder + kTempFileName
    double RunTime = 0;        // days
    // Frame mode: the end of each frame in the temporary (or data) file, counted from
    // the data offset of the frame header. 64-bit: a long session of frames outgrows 4 GB.
    std::vector<std::uint64_t> FrameEnds;
    // The frame shown (its header, buffer, file and offset).
    THeldSignal AdcPrmFrame;
    // The older-generation headers the frame header was converted from (FileOrigin 1).
    TOldFrameHeader OldFrameHeader;
    TOldRecorderHeader OldRecorderHeader;

    // ---- The registration ----
    bool RegRunning = false;
    bool RestartPending = false;
    bool TriggerWait = false;
    // Bits of the analysis windows computing live during a recorder registration.
    std::uint32_t LiveCalcClients = 0;
    // The header the controls built; the link adjusts its rate and packet sizes at start.
    TAdcPrm AdcPrmBuilt;
    TAdcPlace AdcPrmBuiltPlace;
    // The running header as last copied from the registration.
    THeldSignal AdcPrmRun;

    // ---- Controls and views ----
    bool UpdatingControls = false;
    // Set while a workspace or data file restores channel views; handlers that would
    // rebuild the header wait for the end.
    bool LoadingChannels = false;
    bool NeedReunpack = false;
    std::uint32_t UnpackedFirst = 0, UnpackedEnd = 0;
    std::uint8_t RecViewState = 0;  // 0 idle, 1 unpack at the next paint, 2 also the bar
    bool RulerFollowPending = false;
    std::array<double, 2> RulerSavedView{};
    bool LiveAutotuneDone = false;
    // A view length chosen while frames ran: it reaches the bar with the second unpack
    // after the restart that applies it. The counter goes 2 (remembered) -> 1 (next frame
    // armed) -> 0 (applied).
    double DeferredViewLen = std::numeric_limits<double>::quiet_NaN();
    std::uint8_t DeferredViewCount = 0;

    // ---- Settings kept by the workspace ----
    // (SettingsLoaded and CarPending are the unit's: TWindowUnit keeps them.)
    // The mode of the next registration; a registration's CurSignalMode.
    TSignalMode ModeMet = TSignalMode::Osc;
    std::uint8_t TriggerCh = kTriggerOff;
    std::uint8_t PgaCh6 = 0, PgaCh8 = 0;

    // ---- Per channel ----
    std::array<TChannelScale, kOscChannels> ChScale{};
    std::array<TSensorSnapshot, kOscChannels> SensorSnapshot{};
    // Background and text colour of each channel tab as last painted (TColor values; the
    // signal's library builds without the toolkit).
    std::array<std::int32_t, kOscChannels> TabColor{};
    std::array<std::int32_t, kOscChannels> TabTextColor{};

    // The signal as unpacking sees it.
    TSignalSource FrameSource() const;
};

// The next frame was armed: the one after it is recorded with the deferred length.
void DeferredViewArmed(TOscState& state);
// At each unpack: the deferred view length when its frame has come (once), else NaN.
double TakeDeferredView(TOscState& state);

// Frame n (1-based) of a frames file starts this far past the data offset.
std::uint64_t FrameStart(const std::vector<std::uint64_t>& frameEnds, int n);
// Appends the end of a frame of the given packet bytes (the header comes before them).
void AddFrameEnd(std::vector<std::uint64_t>& frameEnds, std::uint64_t packetBytes);

}  // namespace vx
