// The records of a data file's blocks, as plain values. Texts are UTF-8 in memory and
// a length byte plus cp1251 characters on disk; flags stay bytes so that a file reads
// back byte for byte. Each record has an encoder that fills exactly its size and a
// decoder that reads exactly its size (a shorter payload is zero-padded by the caller).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Records.h"
#include "core/samples/SignalMode.h"

namespace vx {

// Place and behaviour of one movable box on the oscilloscope chart, independent of the
// chart's size.
struct TBoxPlace {
    double Left = 0;  // left edge / chart width; -1 when the box is not shown
    double Top = 0;   // top edge / chart height; -1 when not shown
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t EnabledMove = 0;
    std::uint8_t EnabledSize = 0;
    std::uint8_t AutoAnchors = 0;
    std::uint8_t Anchors = 0;
    std::uint8_t SnapToChartRect = 0;
    std::uint8_t SnapToBounds = 0;
    std::uint8_t SnapToPoint = 0;
    std::uint8_t SnapToRect = 0;
    bool operator==(const TBoxPlace&) const = default;
};
inline constexpr std::size_t kBoxPlaceSize = 32;

// The view block's tag is the mode of the signal the file holds: 1 oscilloscope record,
// 2 frames, 3 recorder stream. Any other tag is no view block.
constexpr std::optional<TSignalMode> SignalModeOfViewTag(int tag) {
    switch (tag) {
        case 1:
            return TSignalMode::Osc;
        case 2:
            return TSignalMode::Frames;
        case 3:
            return TSignalMode::Recorder;
        default:
            return std::nullopt;
    }
}
// The tag the view block of a signal of this mode is written with; 0 (no view block) for
// None.
constexpr int ViewTagOf(TSignalMode mode) {
    return mode == TSignalMode::Osc || mode == TSignalMode::Frames || mode == TSignalMode::Recorder
               ? static_cast<int>(mode)
               : 0;
}

// View block: the oscilloscope's view and trigger. Times in seconds, fractions of the
// data range.
struct TViewBlock {
    double DataStart = 0;
    double DataEnd = 0;
    double ViewLength = 0;
    double ViewStartFrac = 0;
    double ViewLengthFrac = 0;
    std::uint8_t TimeBaseIndex = 0;
    double RunTime = 0;  // days
    double Rate = 0;     // Hz, the rate knob
    std::int32_t ViewSamples = 0;
    std::int32_t PreTriggerSamples = 0;
    std::uint8_t TriggerOn = 0;
    std::uint8_t TriggerFalling = 0;
    std::uint8_t TriggerCh = 0;  // 0..7 analog, 8 sync, 255 off
    double TriggerLevel = 0;
    double PreTriggerTime = 0;  // seconds
    bool operator==(const TViewBlock&) const = default;
};
inline constexpr std::size_t kViewSize = 92;
inline constexpr std::int16_t kViewVersion = 1;

// One channel's look. Index 0..7 analog channels, 8 the synchronisation channel.
struct TChannelView {
    std::uint8_t Index = 0;
    std::string Caption;  // capacity 30
    double Range = 0;
    std::uint8_t Inverse = 0;
    std::string SensorID;  // capacity 32
    // Index 5 and 7: bit 7 differential input, bits 0..6 extra amplifier; sync channel:
    // bit 0 threshold, 1 positive peak, 2 negative peak, 3 auto frequency.
    std::uint8_t InputFlags = 0;
    double StartPosition = 0;
    double EndPosition = 0;
    double Maximum = 0;
    double Minimum = 0;
    double Shift = 0;
    double Drift = 0;
    double Scale = 0;
    std::uint8_t AxisLayout = 0;
    std::uint8_t VisibleCaptionBox = 0;
    std::uint8_t VisibleSignalBox = 0;
    std::uint8_t VisibleMarkerBox = 0;
    std::uint8_t VisibleGrid = 0;
    std::uint8_t VisibleLabel = 0;
    std::uint8_t VisibleFrame = 0;
    std::uint8_t VisibleMarker = 0;
    std::uint8_t VisibleZoomViewfinder = 0;
    std::uint8_t SeriesWidth = 0;
    std::int32_t Color = 0;
    std::uint8_t ImpLevel = 0;
    std::uint8_t SignalOptions = 0;
    TBoxPlace SignalBox;
    std::uint8_t MarkerOptions = 0;
    TBoxPlace MarkerBox;
    std::uint8_t VisibleNumber = 0;
    std::uint8_t VisibleCaption = 0;
    std::uint8_t Alignment = 0;
    TBoxPlace CaptionBox;
    bool operator==(const TChannelView&) const = default;
};
inline constexpr std::size_t kChannelViewSize = 263;
inline constexpr std::size_t kChannelViewsHead = 11;
inline constexpr std::size_t kMaxChannelViews = 9;  // eight analog channels and the sync channel

struct TChannelViews {
    std::uint8_t ActiveTab = 0;
    std::array<std::uint8_t, 9> OnOff{};  // buttons of channels 1..8 and the sync channel
    std::vector<TChannelView> Views;      // at most kMaxChannelViews
    bool operator==(const TChannelViews&) const = default;
};

// Sensor entry: a catalogue sensor record followed by reserved bytes.
inline constexpr std::size_t kSensorEntrySize = 469;
static_assert(kSensorEntrySize == kSensorDataSize + 16);

// The crank-angle ruler.
struct TRulerRecord {
    std::uint8_t Visible = 0;
    double StartPosition = 0;  // relative to the view
    double EndPosition = 0;
    double Minimum = 0;
    double Maximum = 0;
    std::uint8_t Scale = 0;
    std::uint8_t CylinderMarking = 0;
    std::string CylinderOrder;             // capacity 26
    std::array<double, 48> ValveAngles{};  // cylinder * 4 + event
    std::array<std::uint8_t, 12> CylinderShown{};
    std::array<std::uint8_t, 4> ValveEventShown{};
    std::uint8_t DeadPointVisible = 0;
    std::uint8_t ValveTimeVisible = 0;
    std::uint8_t ValveTimeArrow = 0;
    std::uint8_t ValveTimeAbsAngle = 0;
    std::uint8_t ValveTimeRelAngle = 0;
    std::uint8_t ValveTimeCylinder = 0;
    std::uint8_t RangeOpen = 0;
    std::uint8_t RangeOverlap = 0;
    std::uint8_t VisibleMarkerBox = 0;
    std::uint8_t MarkerBoxAlign = 0;
    TBoxPlace RulerBox;
    TBoxPlace MarkerBox;
    std::uint8_t VisibleTableBox = 0;
    bool operator==(const TRulerRecord&) const = default;
};
inline constexpr std::size_t kRulerRecordSize = 560;

struct TRulerPointRecord {
    double Left = 0;
    double Top = 0;
    double ScaleValue = 0;
    double AxisValue = 0;
    std::uint8_t ShowAbs = 0;
    std::uint8_t ShowRel = 0;
    std::uint8_t ShowAxis = 0;
    std::uint8_t ShowRemark = 0;
    std::int32_t Channel = -1;  // 0..8, -1 none
    std::string Remark;         // capacity 64
    std::uint8_t Corner = 0;
    std::int32_t Color = 0;
    std::uint8_t DefaultColor = 0;
    std::uint8_t Background = 0;
    std::int32_t Tag = 0;
    std::int32_t DesignInfo = 0;
    bool operator==(const TRulerPointRecord&) const = default;
};
inline constexpr std::size_t kRulerPointSize = 128;

// Ruler block: the record, its autotune table (values and positions, equal counts)
// and its reference points.
struct TRulerBlock {
    TRulerRecord Record;
    std::vector<double> AutotuneValues;
    std::vector<double> AutotunePositions;
    std::vector<TRulerPointRecord> Points;
    bool operator==(const TRulerBlock&) const = default;
};

struct TRulerBoxes {
    std::uint8_t RangeValid = 0;
    std::uint8_t RangeVvt = 0;
    std::uint8_t VisiblePhaseBox = 0;
    std::uint8_t VisibleImageBox = 0;
    std::uint8_t RpmAvr = 0;
    std::uint8_t RpmCyl = 0;
    double SparkAngle = 0;
    std::uint8_t ValveCount = 0;
    std::int32_t ToothCount = 0;
    std::int32_t ToothSkip = 0;
    std::int32_t ToothTdp = 0;
    TBoxPlace PhaseBox;
    double PhaseStart = 0;
    double PhaseEnd = 0;
    std::uint8_t PhaseVisibleDp = 0;
    std::uint8_t PhaseVisibleName = 0;
    std::uint8_t PhaseSnapSides = 0;
    std::uint8_t PhaseBgTransparency = 0;
    TBoxPlace ImageBox;
    double ImageStart = 0;
    double ImageEnd = 0;
    std::uint8_t ImageSmooth = 0;
    std::uint8_t ImageTransparency = 0;
    std::uint8_t ImageRefPointVisible = 0;
    std::uint8_t ImageSnapSides = 0;
    bool operator==(const TRulerBoxes&) const = default;
};
inline constexpr std::size_t kRulerBoxesSize = 259;

struct TAutotune {
    std::uint8_t Channel = 0;
    std::uint8_t Signal = 0;
    std::uint8_t Param = 0;
    std::string Caption;  // capacity 100; empty: no buttons
    std::uint8_t ShownMask = 0;
    std::uint8_t PressedMask = 0;  // as stored; the ruler keeps bits 1 and 2 only
    bool operator==(const TAutotune&) const = default;
};
inline constexpr std::size_t kAutotuneSize = 170;

struct TNotes {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string FontName;  // capacity 64
    std::int32_t FontSize = 0;
    std::int32_t FontColor = 0;
    std::uint8_t Bold = 0;
    std::uint8_t Italic = 0;
    std::uint8_t Underline = 0;
    std::uint8_t Pinned = 0;
    std::int32_t Transparency = 0;
    std::vector<std::uint8_t> RichText;  // as the rich edit saved it
    bool operator==(const TNotes&) const = default;
};
inline constexpr std::size_t kNotesHead = 113;

// Frame table: current frame (1-based) and the end offset of each frame in block 113.
struct TFrameTable {
    std::int32_t Current = 0;
    std::vector<std::uint32_t> Ends;
    bool operator==(const TFrameTable&) const = default;
};
inline constexpr std::size_t kFrameTableHead = 8;

void EncodeBoxPlace(const TBoxPlace& b, std::uint8_t* out);
void DecodeBoxPlace(const std::uint8_t* in, TBoxPlace& b);
void EncodeView(const TViewBlock& v, std::uint8_t* out);
// Version 0 has no pre-trigger time: it is derived from the samples and the rate.
void DecodeView(const std::uint8_t* in, std::int16_t version, TViewBlock& v);
void EncodeChannelView(const TChannelView& c, std::uint8_t* out);
void DecodeChannelView(const std::uint8_t* in, TChannelView& c);
void EncodeRulerRecord(const TRulerRecord& r, std::int32_t v, std::int32_t p, std::uint8_t* out);
// Returns the counts v and p that follow the record.
void DecodeRulerRecord(const std::uint8_t* in, TRulerRecord& r, std::int32_t& v, std::int32_t& p);
void EncodeRulerPoint(const TRulerPointRecord& p, std::uint8_t* out);
void DecodeRulerPoint(const std::uint8_t* in, TRulerPointRecord& p);
void EncodeRulerBoxes(const TRulerBoxes& b, std::uint8_t* out);
void DecodeRulerBoxes(const std::uint8_t* in, TRulerBoxes& b);
void EncodeAutotune(const TAutotune& a, std::uint8_t* out);
void DecodeAutotune(const std::uint8_t* in, TAutotune& a);
void EncodeNotesHead(const TNotes& n, std::uint8_t* out);
void DecodeNotesHead(const std::uint8_t* in, TNotes& n);
// A sensor entry; the picture place is written as zero and the picture left empty.
void EncodeSensorEntry(const TSensorData& s, std::uint8_t* out);
void DecodeSensorEntry(const std::uint8_t* in, TSensorData& s);

// The sensors a file lists: of every analog channel that is on and has a sensor (an ID
// other than the empty sensor's), each ID once, in channel order.
std::vector<TSensorData> SensorsToSave(const std::array<std::uint8_t, 8>& channelOn,
                                       const std::array<TSensorData, 8>& channelSensor);

}  // namespace vx
