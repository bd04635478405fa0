// What the spectrum analyser's window keeps: its controls, its chart tools' switches and
// the spectrogram points' defaults, read from and written to section "Spa" of the
// program's ini or a workspace in the order of its keys; and the data file's block (tag
// 208): a head of the controls and the oscilloscope's selection, and the spectrogram's
// point records. A plain model: the window copies it into its controls and back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vx {

class IniFile;

inline constexpr const char* kSpaSection = "Spa";
inline constexpr std::size_t kSpaBlockHead = 96;
inline constexpr std::size_t kSpaBlockHandOver = 28;
inline constexpr std::size_t kSpaRemarkChars = 64;
inline constexpr std::size_t kSpaCountOffset = 92;
inline constexpr std::size_t kSpaPointSize = 125;
inline constexpr std::size_t kSpaPointHandOver = 109;

using TSpaPointBytes = std::array<std::uint8_t, kSpaPointSize>;
using TSpaPointHandOver = std::array<std::uint8_t, kSpaPointHandOver>;

// The block as a file gets it: the head and the point records.
struct TSpaBlock {
    std::vector<std::uint8_t> Record;
    std::vector<TSpaPointBytes> Points;
};

// A value axis tool's switches the section keeps.
struct TSpaAxisKeys {
    bool VisibleGrid = true;
    bool VisibleLabel = false;
    bool VisibleSignalBox = false;
    bool VisibleMarkerBox = false;
    bool VisibleZoomViewfinder = true;
    int SeriesWidth = 1;
    bool operator==(const TSpaAxisKeys&) const = default;
};

// A scroll bar's grid switches.
struct TSpaGridKeys {
    bool GridStatic = false;
    double GridInc = 1;
    bool GridIncAuto = true;
    bool GridIncVisible = true;
    bool MGridVisible = false;
    int MGridInc = 1;
    bool MGridIncAuto = true;
    bool MGridIncVisible = true;
    bool operator==(const TSpaGridKeys&) const = default;
};

// What a new spectrogram point starts with.
struct TSpaPointDefaults {
    bool VisibleX = true, VisibleY = true, VisibleZ = true, VisibleRem = true;
    int TextCorner = 1;
    std::int32_t ColorBg = 0x00FFFFFF;
    bool ColorBgZ = false;
    bool DrawBg = true;
    bool operator==(const TSpaPointDefaults&) const = default;
};

// The source buttons: 1 screen, 2 selection, 3 ruler.
inline constexpr std::uint8_t kSpaSrcScreen = 1;
inline constexpr std::uint8_t kSpaSrcSelect = 2;
inline constexpr std::uint8_t kSpaSrcRuler = 3;

// The toolbar's controls that the block carries as well.
struct TSpaControls {
    std::uint8_t Source = kSpaSrcScreen;
    int Channel = 0;  // cbCh: 0 the active channel, k channel k
    bool XLg = false, YdB = false, AutoScale = false, SyncMarker = false, SyncScroll = false;
    bool AutoFrec = false;
    int Frec = 8000;  // playback rate
    bool operator==(const TSpaControls&) const = default;
};

inline constexpr int kSpaFrecMin = 1000;
inline constexpr int kSpaFrecMax = 192000;
inline constexpr int kSpaChannelItems = 9;

struct TSpaWindowSettings {
    bool RestoreOpt = true;
    // Dialog folders (empty: the defaults under the program folder).
    std::string OpenFlt, SaveFlt, OpenSgm, SaveSgm;
    TSpaControls Controls;
    int FftPage = 0;  // written, never read back
    // The value axes of the spectrum and the source are labelled as designed.
    TSpaAxisKeys Fft{.VisibleLabel = true}, Flt, Src{.VisibleLabel = true};
    TSpaGridKeys FftGrid, SrcGrid, SgmGrid;
    bool SgmVisibleLabel = true, SgmVisibleViewfinder = true;
    TSpaPointDefaults Points;
    // What the docking control gives for the window (section "Window", key "6"); empty:
    // not written.
    std::string DockText;
    bool operator==(const TSpaWindowSettings&) const = default;
};

// Keys in the section's order. A missing or unreadable key keeps what s holds; values out
// of their controls' ranges keep it too. The folders are read as they stand (the window
// checks them against the disk). "pcFftPage" is not read.
// The marker tables' keys sit among them under their prefixes ("FftMarkerPosBox", ...);
// the window reads and writes them in the box tools' own form, at their place in the order.
// Without boxes (no window) those keys are left alone.
struct TSpaBoxKeys {
    std::function<void(const IniFile& ini, const std::string& prefix)> Read;
    std::function<void(IniFile& ini, const std::string& prefix)> Write;
};
void ReadSpaSettings(const IniFile& ini, TSpaWindowSettings& s, const TSpaBoxKeys* boxes = nullptr);
void WriteSpaSettings(IniFile& ini, const TSpaWindowSettings& s,
                      const TSpaBoxKeys* boxes = nullptr);

// A point's format: X in seconds (0) or crank degrees.
inline constexpr std::uint8_t kSpaFormatDegrees = 2;

// A spectrogram point as the block carries it (the record's first 109 bytes).
struct TSpaPointRecord {
    double X = 0, Y = 0, Z = 0, Time = 0;
    std::uint8_t Format = 0;  // 0 plain, 2 degrees
    bool ShowX = true, ShowY = true, ShowZ = true, ShowRem = true;
    std::string Remark;  // UTF-8, at most 64 characters of the code page
    std::uint8_t Corner = 1;
    std::int32_t Colour = 0x00FFFFFF;
    bool BgFromZ = false;
    bool DrawBg = true;
    bool operator==(const TSpaPointRecord&) const = default;
};

TSpaPointBytes EncodeSpaPoint(const TSpaPointRecord& p);
// From the handed-over bytes; a remark's length byte beyond 64 is cut to 64 (the record
// holds no more).
TSpaPointRecord DecodeSpaPoint(std::span<const std::uint8_t, kSpaPointHandOver> bytes);

// The head's handed-over part (bytes 0..27).
struct TSpaFileHead {
    TSpaControls Controls;
    double SelStart = 0, SelEnd = 0;
    bool operator==(const TSpaFileHead&) const = default;
};

// The whole block: 96 bytes of head (the count at 92) and the point records.
TSpaBlock EncodeSpaBlock(const TSpaFileHead& head, std::span<const TSpaPointRecord> points);
// False (nothing read) when fewer than 28 bytes came. Byte 0 other than 1 or 2 reads as the
// ruler; the channel is kept inside the list, the rate inside its range.
bool DecodeSpaHead(std::span<const std::uint8_t> bytes, TSpaFileHead& head);

}  // namespace vx
