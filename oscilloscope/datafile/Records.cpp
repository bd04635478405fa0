/*
 * Converts the settings records of a data file between structures and packed byte blocks of fixed
 * size. Encoders and decoders come in pairs that share one table of offsets, and static assertions
 * tie key offsets together so that a shifted field stops the build. Most encoders zero the block
 * first, which leaves reserved bytes at zero, and the decoders do not look at those bytes. Buffer
 * sizes are the caller's duty, as nothing here checks a length. The last function picks which
 * sensors belong in a file.
 */
#include "oscilloscope/datafile/Records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oscilloscope/datafile/FieldIo.h"

namespace vx {

using namespace field;

namespace {

// Box place.
constexpr std::size_t kBpLeft = 0, kBpTop = 8, kBpWidth = 16, kBpHeight = 20, kBpFlags = 24;
// Two doubles, two 32-bit integers and eight flag bytes make 16 + 8 + 8 = 32 bytes. Other records
// embed this block whole, so its size fixes their offsets too.
static_assert(kBpFlags + 8 == kBoxPlaceSize);

// View block.
constexpr std::size_t kVwStart = 0, kVwEnd = 8, kVwLength = 16, kVwStartFrac = 24,
                      kVwLengthFrac = 32, kVwTimeBase = 40, kVwRunTime = 41, kVwRate = 49,
                      kVwSamples = 57, kVwPreSamples = 61, kVwTrigOn = 65, kVwTrigFalling = 66,
                      kVwTrigCh = 67, kVwTrigLevel = 68, kVwPreTime = 76, kVwReserved = 84;
// The single time-base byte at 40 puts the doubles after it at odd addresses, so they have to go
// through the load and store helpers and not through a cast structure.
static_assert(kVwRunTime == kVwTimeBase + 1 && kVwRate == kVwRunTime + 8);
static_assert(kVwSamples == kVwRate + 8 && kVwPreSamples == kVwSamples + 4);
static_assert(kVwTrigOn == kVwPreSamples + 4 && kVwTrigLevel == kVwTrigCh + 1);
// The last 8 bytes are reserved: 84 + 8 = 92.
static_assert(kVwPreTime == kVwTrigLevel + 8 && kVwReserved + 8 == kViewSize);

// Channel-view record.
constexpr std::size_t kCvIndex = 0, kCvCaption = 1, kCvCaptionCap = 30, kCvRange = 32,
                      kCvInverse = 40, kCvSensor = 41, kCvSensorCap = 32, kCvFlags = 74,
                      kCvReserved = 75, kCvAxis = 91, kCvLayout = 147, kCvVisible = 148,
                      kCvSeriesWidth = 156, kCvColor = 157, kCvImpLevel = 161, kCvSigOptions = 162,
                      kCvSigBox = 163, kCvMarkOptions = 195, kCvMarkBox = 196, kCvNumber = 228,
                      kCvCaptionVis = 229, kCvAlign = 230, kCvCapBox = 231;
// A text field takes its capacity plus one length byte: the caption at 1 fills 1 + 30 bytes, which
// puts the range at 32.
static_assert(kCvRange == kCvCaption + 1 + kCvCaptionCap && kCvSensor == kCvInverse + 1);
// Sixteen reserved bytes, 75..90, lie between the input flags and the axis values.
static_assert(kCvFlags == kCvSensor + 1 + kCvSensorCap && kCvAxis == kCvReserved + 16);
// Seven doubles from 91 end at 147, and the eight visibility bytes from 148 end at 156.
static_assert(kCvLayout == kCvAxis + 7 * 8 && kCvSeriesWidth == kCvVisible + 8);
static_assert(kCvImpLevel == kCvColor + 4 && kCvSigBox == kCvSigOptions + 1);
static_assert(kCvMarkOptions == kCvSigBox + kBoxPlaceSize && kCvNumber == kCvMarkBox + 32);
// The caption box closes the record: 231 + 32 = 263.
static_assert(kCvCapBox + kBoxPlaceSize == kChannelViewSize);

// Ruler record.
constexpr std::size_t kRuVisible = 0, kRuStart = 1, kRuEnd = 9, kRuMin = 17, kRuMax = 25,
                      kRuScale = 33, kRuV = 34, kRuP = 38, kRuMarking = 42, kRuOrder = 43,
                      kRuOrderCap = 26, kRuAngles = 70, kRuCylShown = 454, kRuEventShown = 466,
                      kRuFlags = 470, kRuAlign = 479, kRuBox = 480, kRuMarkerBox = 512,
                      kRuTableBox = 544, kRuReserved = 545;
static_assert(kRuV == kRuScale + 1 && kRuMarking == kRuP + 4);
// The angle table is 48 doubles, four for each of twelve cylinders, so it runs from 70 to 70 + 384
// = 454.
static_assert(kRuAngles == kRuOrder + 1 + kRuOrderCap && kRuCylShown == kRuAngles + 48 * 8);
static_assert(kRuEventShown == kRuCylShown + 12 && kRuFlags == kRuEventShown + 4);
// The nine flag bytes fill 470..478, which leaves the alignment byte at 479 and the first box at
// 480.
static_assert(kRuAlign == kRuFlags + 9 && kRuBox == kRuAlign + 1);
static_assert(kRuTableBox == kRuMarkerBox + 32 && kRuReserved + 15 == kRulerRecordSize);

// Ruler point.
constexpr std::size_t kRpLeft = 0, kRpTop = 8, kRpScale = 16, kRpAxis = 24, kRpShow = 32,
                      kRpChannel = 36, kRpRemark = 40, kRpRemarkCap = 64, kRpCorner = 105,
                      kRpColor = 106, kRpDefColor = 110, kRpBackground = 111, kRpTag = 112,
                      kRpDesignInfo = 116, kRpReserved = 120;
// The remark at 40 takes 1 + 64 bytes and ends at 105; the colour after it starts at 106, so it is
// not aligned either.
static_assert(kRpCorner == kRpRemark + 1 + kRpRemarkCap && kRpDefColor == kRpColor + 4);
static_assert(kRpReserved + 8 == kRulerPointSize);

// Ruler boxes.
constexpr std::size_t kRbFlags = 0, kRbSpark = 6, kRbValves = 14, kRbTeeth = 15, kRbSkip = 19,
                      kRbTdp = 23, kRbPhaseBox = 27, kRbPhaseStart = 59, kRbPhaseEnd = 67,
                      kRbPhaseFlags = 75, kRbImageBox = 79, kRbImageStart = 111, kRbImageEnd = 119,
                      kRbImageFlags = 127, kRbReserved = 131;
// Each of the two embedded boxes is followed by its start, its end and four option bytes, in that
// order.
static_assert(kRbPhaseStart == kRbPhaseBox + 32 && kRbImageBox == kRbPhaseFlags + 4);
static_assert(kRbImageStart == kRbImageBox + 32 && kRbReserved == kRbImageFlags + 4);
// Half of this record, 128 bytes from 131 on, is reserved.
static_assert(kRbReserved + 128 == kRulerBoxesSize);

// Autotune.
constexpr std::size_t kAtCh = 0, kAtSig = 1, kAtPrm = 2, kAtCaption = 3, kAtCaptionCap = 100,
                      kAtShown = 104, kAtPressed = 105, kAtReserved = 106;
// The caption takes 1 + 100 bytes from 3, and 64 reserved bytes bring the block to 170.
static_assert(kAtShown == kAtCaption + 1 + kAtCaptionCap && kAtReserved + 64 == kAutotuneSize);

// Notes head.
constexpr std::size_t kNoLeft = 0, kNoTop = 4, kNoWidth = 8, kNoHeight = 12, kNoFont = 16,
                      kNoFontCap = 64, kNoSize = 81, kNoColor = 85, kNoFlags = 89,
                      kNoTransparency = 93, kNoReserved = 97;
static_assert(kNoSize == kNoFont + 1 + kNoFontCap && kNoFlags == kNoColor + 4);
// The flags are four separate bytes, 89..92, and 16 reserved bytes close the head at 113.
static_assert(kNoTransparency == kNoFlags + 4 && kNoReserved + 16 == kNotesHead);

// Swaps the argument order of EncodeBoxPlace to match the other Put helpers, so that the encoders
// below read as one list of offsets.
void PutBox(std::uint8_t* p, std::size_t off, const TBoxPlace& b) {
    EncodeBoxPlace(b, p + off);
}
// Returns the box by value, which lets a decoder assign it like a plain field.
TBoxPlace Box(const std::uint8_t* p, std::size_t off) {
    TBoxPlace b;
    DecodeBoxPlace(p + off, b);
    return b;
}

}  // namespace

// Needs no clearing, because the fields cover all 32 bytes. It must not write beyond them, as the
// box often lies in the middle of a record that is already partly filled.
void EncodeBoxPlace(const TBoxPlace& b, std::uint8_t* out) {
    PutF64(out, kBpLeft, b.Left);
    PutF64(out, kBpTop, b.Top);
    PutI32(out, kBpWidth, b.Width);
    PutI32(out, kBpHeight, b.Height);
    // The order of this list is the file order and must match the indexes in DecodeBoxPlace;
    // swapping two entries would still compile but change what saved files mean.
    const std::uint8_t flags[8] = {b.EnabledMove,     b.EnabledSize,  b.AutoAnchors, b.Anchors,
                                   b.SnapToChartRect, b.SnapToBounds, b.SnapToPoint, b.SnapToRect};
    std::memcpy(out + kBpFlags, flags, 8);
}

// Flag bytes are taken as they are, not reduced to 0 or 1, so an unusual value survives a read and
// a save.
void DecodeBoxPlace(const std::uint8_t* in, TBoxPlace& b) {
    b.Left = F64(in, kBpLeft);
    b.Top = F64(in, kBpTop);
    b.Width = I32(in, kBpWidth);
    b.Height = I32(in, kBpHeight);
    const std::uint8_t* f = in + kBpFlags;
    b.EnabledMove = f[0];
    b.EnabledSize = f[1];
    b.AutoAnchors = f[2];
    b.Anchors = f[3];
    b.SnapToChartRect = f[4];
    b.SnapToBounds = f[5];
    b.SnapToPoint = f[6];
    b.SnapToRect = f[7];
}

// Writes the pre-trigger time in any case but no version; the block has to be decoded with version
// 1 or later for that stored time to be used.
void EncodeView(const TViewBlock& v, std::uint8_t* out) {
    // Without this the reserved bytes 84..91 would carry whatever the caller's buffer held into
    // the file.
    std::memset(out, 0, kViewSize);
    PutF64(out, kVwStart, v.DataStart);
    PutF64(out, kVwEnd, v.DataEnd);
    PutF64(out, kVwLength, v.ViewLength);
    PutF64(out, kVwStartFrac, v.ViewStartFrac);
    PutF64(out, kVwLengthFrac, v.ViewLengthFrac);
    PutU8(out, kVwTimeBase, v.TimeBaseIndex);
    PutF64(out, kVwRunTime, v.RunTime);
    PutF64(out, kVwRate, v.Rate);
    PutI32(out, kVwSamples, v.ViewSamples);
    PutI32(out, kVwPreSamples, v.PreTriggerSamples);
    PutU8(out, kVwTrigOn, v.TriggerOn);
    PutU8(out, kVwTrigFalling, v.TriggerFalling);
    PutU8(out, kVwTrigCh, v.TriggerCh);
    PutF64(out, kVwTrigLevel, v.TriggerLevel);
    PutF64(out, kVwPreTime, v.PreTriggerTime);
}

// The version changes only where the pre-trigger time comes from; the other fields stand at the
// same offsets in all versions.
void DecodeView(const std::uint8_t* in, std::int16_t version, TViewBlock& v) {
    v.DataStart = F64(in, kVwStart);
    v.DataEnd = F64(in, kVwEnd);
    v.ViewLength = F64(in, kVwLength);
    v.ViewStartFrac = F64(in, kVwStartFrac);
    v.ViewLengthFrac = F64(in, kVwLengthFrac);
    v.TimeBaseIndex = U8(in, kVwTimeBase);
    v.RunTime = F64(in, kVwRunTime);
    v.Rate = F64(in, kVwRate);
    v.ViewSamples = I32(in, kVwSamples);
    v.PreTriggerSamples = I32(in, kVwPreSamples);
    v.TriggerOn = U8(in, kVwTrigOn);
    v.TriggerFalling = U8(in, kVwTrigFalling);
    v.TriggerCh = U8(in, kVwTrigCh);
    v.TriggerLevel = F64(in, kVwTrigLevel);
    // Version 0 has no stored time, so it is worked out from fields read above: 500 samples at a
    // rate of 1,000,000 give 0.0005. The rate and the sample count must therefore be decoded
    // first.
    if (version >= 1) {
        v.PreTriggerTime = F64(in, kVwPreTime);
    } else {
        // A zero, negative or non-finite rate gives no time rather than a division fault.
        v.PreTriggerTime = (std::isfinite(v.Rate) && v.Rate > 0) ? v.PreTriggerSamples / v.Rate : 0;
    }
}

// A caption longer than 30 bytes or a sensor name longer than 32 is cut, so a long text may not
// come back whole.
void EncodeChannelView(const TChannelView& c, std::uint8_t* out) {
    std::memset(out, 0, kChannelViewSize);
    PutU8(out, kCvIndex, c.Index);
    PutText(out, kCvCaption, kCvCaptionCap, c.Caption);
    PutF64(out, kCvRange, c.Range);
    PutU8(out, kCvInverse, c.Inverse);
    PutText(out, kCvSensor, kCvSensorCap, c.SensorID);
    PutU8(out, kCvFlags, c.InputFlags);
    // The maximum stands before the minimum here, while the ruler record stores the minimum first.
    // The list must stay in step with the one in DecodeChannelView.
    const double axis[7] = {c.StartPosition, c.EndPosition, c.Maximum, c.Minimum,
                            c.Shift,         c.Drift,       c.Scale};
    // Entry 3, the minimum, lands at 91 + 24 = 115.
    for (int i = 0; i < 7; ++i) PutF64(out, kCvAxis + 8 * i, axis[i]);
    PutU8(out, kCvLayout, c.AxisLayout);
    const std::uint8_t vis[8] = {c.VisibleCaptionBox, c.VisibleSignalBox,     c.VisibleMarkerBox,
                                 c.VisibleGrid,       c.VisibleLabel,         c.VisibleFrame,
                                 c.VisibleMarker,     c.VisibleZoomViewfinder};
    // Eight bytes in file order; the caption's own visibility is a separate byte at 229, not part
    // of this group.
    std::memcpy(out + kCvVisible, vis, 8);
    PutU8(out, kCvSeriesWidth, c.SeriesWidth);
    PutI32(out, kCvColor, c.Color);
    PutU8(out, kCvImpLevel, c.ImpLevel);
    PutU8(out, kCvSigOptions, c.SignalOptions);
    PutBox(out, kCvSigBox, c.SignalBox);
    PutU8(out, kCvMarkOptions, c.MarkerOptions);
    PutBox(out, kCvMarkBox, c.MarkerBox);
    PutU8(out, kCvNumber, c.VisibleNumber);
    PutU8(out, kCvCaptionVis, c.VisibleCaption);
    PutU8(out, kCvAlign, c.Alignment);
    PutBox(out, kCvCapBox, c.CaptionBox);
}

// Reads the current layout only; a 261-byte record has to pass through MapEarlierChannelView
// first. Reserved bytes 75..90 are not kept, so a read and a save turn them to zero.
void DecodeChannelView(const std::uint8_t* in, TChannelView& c) {
    c.Index = U8(in, kCvIndex);
    c.Caption = Text(in, kCvCaption, kCvCaptionCap);
    c.Range = F64(in, kCvRange);
    c.Inverse = U8(in, kCvInverse);
    c.SensorID = Text(in, kCvSensor, kCvSensorCap);
    c.InputFlags = U8(in, kCvFlags);
    // Pointers in the encoder's order let one loop fill the fields; a new entry needs the same
    // place in both lists and a new array length.
    double* axis[7] = {&c.StartPosition, &c.EndPosition, &c.Maximum, &c.Minimum,
                       &c.Shift,         &c.Drift,       &c.Scale};
    for (int i = 0; i < 7; ++i) *axis[i] = F64(in, kCvAxis + 8 * i);
    c.AxisLayout = U8(in, kCvLayout);
    std::uint8_t* vis[8] = {&c.VisibleCaptionBox, &c.VisibleSignalBox,     &c.VisibleMarkerBox,
                            &c.VisibleGrid,       &c.VisibleLabel,         &c.VisibleFrame,
                            &c.VisibleMarker,     &c.VisibleZoomViewfinder};
    // Bytes are stored without a test for 0 or 1, so code that uses them should treat any nonzero
    // value as possible.
    for (int i = 0; i < 8; ++i) *vis[i] = in[kCvVisible + i];
    c.SeriesWidth = U8(in, kCvSeriesWidth);
    c.Color = I32(in, kCvColor);
    c.ImpLevel = U8(in, kCvImpLevel);
    c.SignalOptions = U8(in, kCvSigOptions);
    c.SignalBox = Box(in, kCvSigBox);
    c.MarkerOptions = U8(in, kCvMarkOptions);
    c.MarkerBox = Box(in, kCvMarkBox);
    c.VisibleNumber = U8(in, kCvNumber);
    c.VisibleCaption = U8(in, kCvCaptionVis);
    c.Alignment = U8(in, kCvAlign);
    c.CaptionBox = Box(in, kCvCapBox);
}

// `v` and `p` are stored in the record but are not members of TRulerRecord, so the caller supplies
// them here and gets them back from DecodeRulerRecord.
void EncodeRulerRecord(const TRulerRecord& r, std::int32_t v, std::int32_t p, std::uint8_t* out) {
    std::memset(out, 0, kRulerRecordSize);
    PutU8(out, kRuVisible, r.Visible);
    PutF64(out, kRuStart, r.StartPosition);
    PutF64(out, kRuEnd, r.EndPosition);
    PutF64(out, kRuMin, r.Minimum);
    PutF64(out, kRuMax, r.Maximum);
    PutU8(out, kRuScale, r.Scale);
    PutI32(out, kRuV, v);
    PutI32(out, kRuP, p);
    PutU8(out, kRuMarking, r.CylinderMarking);
    PutText(out, kRuOrder, kRuOrderCap, r.CylinderOrder);
    // The block has room for exactly 48 angles; a larger array would run over the cylinder bytes
    // at 454. The angle at index 9, for example, goes to 70 + 72 = 142.
    for (std::size_t i = 0; i < r.ValveAngles.size(); ++i)
        PutF64(out, kRuAngles + 8 * i, r.ValveAngles[i]);
    // The counts 12 and 4 are fixed by the layout and must not exceed the sizes of the two arrays.
    std::memcpy(out + kRuCylShown, r.CylinderShown.data(), 12);
    std::memcpy(out + kRuEventShown, r.ValveEventShown.data(), 4);
    // The marker box visibility is the last of the nine, at 478, far from the box itself at 512.
    // The table box visibility is not in this group but at 544.
    const std::uint8_t flags[9] = {r.DeadPointVisible,  r.ValveTimeVisible,  r.ValveTimeArrow,
                                   r.ValveTimeAbsAngle, r.ValveTimeRelAngle, r.ValveTimeCylinder,
                                   r.RangeOpen,         r.RangeOverlap,      r.VisibleMarkerBox};
    std::memcpy(out + kRuFlags, flags, 9);
    PutU8(out, kRuAlign, r.MarkerBoxAlign);
    PutBox(out, kRuBox, r.RulerBox);
    PutBox(out, kRuMarkerBox, r.MarkerBox);
    PutU8(out, kRuTableBox, r.VisibleTableBox);
}

// Fills both the record and the two separate numbers; none of the values is checked for range, so
// a damaged file can give NaN angles or positions.
void DecodeRulerRecord(const std::uint8_t* in, TRulerRecord& r, std::int32_t& v, std::int32_t& p) {
    r.Visible = U8(in, kRuVisible);
    r.StartPosition = F64(in, kRuStart);
    r.EndPosition = F64(in, kRuEnd);
    r.Minimum = F64(in, kRuMin);
    r.Maximum = F64(in, kRuMax);
    r.Scale = U8(in, kRuScale);
    v = I32(in, kRuV);
    p = I32(in, kRuP);
    r.CylinderMarking = U8(in, kRuMarking);
    r.CylinderOrder = Text(in, kRuOrder, kRuOrderCap);
    // Angles are kept by cylinder, four in a row, the same arrangement that DecodeEarlierRuler
    // produces when it repeats its four.
    for (std::size_t i = 0; i < r.ValveAngles.size(); ++i)
        r.ValveAngles[i] = F64(in, kRuAngles + 8 * i);
    std::memcpy(r.CylinderShown.data(), in + kRuCylShown, 12);
    std::memcpy(r.ValveEventShown.data(), in + kRuEventShown, 4);
    // Must list the fields in the same order as the encoder, as position alone decides which flag
    // a byte sets.
    std::uint8_t* flags[9] = {&r.DeadPointVisible,  &r.ValveTimeVisible,  &r.ValveTimeArrow,
                              &r.ValveTimeAbsAngle, &r.ValveTimeRelAngle, &r.ValveTimeCylinder,
                              &r.RangeOpen,         &r.RangeOverlap,      &r.VisibleMarkerBox};
    for (int i = 0; i < 9; ++i) *flags[i] = in[kRuFlags + i];
    r.MarkerBoxAlign = U8(in, kRuAlign);
    r.RulerBox = Box(in, kRuBox);
    r.MarkerBox = Box(in, kRuMarkerBox);
    r.VisibleTableBox = U8(in, kRuTableBox);
}

// The point is a 128-byte block whose last 8 bytes stay zero. A remark is cut at 64 bytes.
void EncodeRulerPoint(const TRulerPointRecord& p, std::uint8_t* out) {
    std::memset(out, 0, kRulerPointSize);
    PutF64(out, kRpLeft, p.Left);
    PutF64(out, kRpTop, p.Top);
    PutF64(out, kRpScale, p.ScaleValue);
    PutF64(out, kRpAxis, p.AxisValue);
    // Four bytes at 32..35, directly before the channel number at 36; the decoder reads them one
    // by one with the same offsets.
    const std::uint8_t show[4] = {p.ShowAbs, p.ShowRel, p.ShowAxis, p.ShowRemark};
    std::memcpy(out + kRpShow, show, 4);
    PutI32(out, kRpChannel, p.Channel);
    PutText(out, kRpRemark, kRpRemarkCap, p.Remark);
    PutU8(out, kRpCorner, p.Corner);
    PutI32(out, kRpColor, p.Color);
    PutU8(out, kRpDefColor, p.DefaultColor);
    PutU8(out, kRpBackground, p.Background);
    PutI32(out, kRpTag, p.Tag);
    PutI32(out, kRpDesignInfo, p.DesignInfo);
}

// The colour, tag and design number are signed 32-bit values, so a colour with its top bit set
// comes out negative.
void DecodeRulerPoint(const std::uint8_t* in, TRulerPointRecord& p) {
    p.Left = F64(in, kRpLeft);
    p.Top = F64(in, kRpTop);
    p.ScaleValue = F64(in, kRpScale);
    p.AxisValue = F64(in, kRpAxis);
    p.ShowAbs = in[kRpShow];
    p.ShowRel = in[kRpShow + 1];
    p.ShowAxis = in[kRpShow + 2];
    p.ShowRemark = in[kRpShow + 3];
    p.Channel = I32(in, kRpChannel);
    p.Remark = Text(in, kRpRemark, kRpRemarkCap);
    p.Corner = U8(in, kRpCorner);
    p.Color = I32(in, kRpColor);
    p.DefaultColor = U8(in, kRpDefColor);
    p.Background = U8(in, kRpBackground);
    p.Tag = I32(in, kRpTag);
    p.DesignInfo = I32(in, kRpDesignInfo);
}

// Zeroing matters most here, since 128 of the 259 bytes are reserved and no statement below writes
// them.
void EncodeRulerBoxes(const TRulerBoxes& b, std::uint8_t* out) {
    std::memset(out, 0, kRulerBoxesSize);
    // Two visibility bytes for the boxes sit among the general flags at 2 and 3, not beside the
    // boxes they belong to.
    const std::uint8_t flags[6] = {b.RangeValid,      b.RangeVvt, b.VisiblePhaseBox,
                                   b.VisibleImageBox, b.RpmAvr,   b.RpmCyl};
    std::memcpy(out + kRbFlags, flags, 6);
    PutF64(out, kRbSpark, b.SparkAngle);
    PutU8(out, kRbValves, b.ValveCount);
    PutI32(out, kRbTeeth, b.ToothCount);
    PutI32(out, kRbSkip, b.ToothSkip);
    PutI32(out, kRbTdp, b.ToothTdp);
    PutBox(out, kRbPhaseBox, b.PhaseBox);
    PutF64(out, kRbPhaseStart, b.PhaseStart);
    PutF64(out, kRbPhaseEnd, b.PhaseEnd);
    // Transparency is the last of these four bytes, at 78, but the second of the image bytes, at
    // 128. The two groups look alike and cannot share one list.
    const std::uint8_t phase[4] = {b.PhaseVisibleDp, b.PhaseVisibleName, b.PhaseSnapSides,
                                   b.PhaseBgTransparency};
    std::memcpy(out + kRbPhaseFlags, phase, 4);
    PutBox(out, kRbImageBox, b.ImageBox);
    PutF64(out, kRbImageStart, b.ImageStart);
    PutF64(out, kRbImageEnd, b.ImageEnd);
    const std::uint8_t image[4] = {b.ImageSmooth, b.ImageTransparency, b.ImageRefPointVisible,
                                   b.ImageSnapSides};
    std::memcpy(out + kRbImageFlags, image, 4);
}

// Counts and angles are passed on as stored, so a tooth count of zero or below is possible and
// must be handled before it is used as a divisor.
void DecodeRulerBoxes(const std::uint8_t* in, TRulerBoxes& b) {
    b.RangeValid = in[kRbFlags];
    b.RangeVvt = in[kRbFlags + 1];
    b.VisiblePhaseBox = in[kRbFlags + 2];
    b.VisibleImageBox = in[kRbFlags + 3];
    b.RpmAvr = in[kRbFlags + 4];
    b.RpmCyl = in[kRbFlags + 5];
    b.SparkAngle = F64(in, kRbSpark);
    b.ValveCount = U8(in, kRbValves);
    b.ToothCount = I32(in, kRbTeeth);
    b.ToothSkip = I32(in, kRbSkip);
    b.ToothTdp = I32(in, kRbTdp);
    b.PhaseBox = Box(in, kRbPhaseBox);
    b.PhaseStart = F64(in, kRbPhaseStart);
    b.PhaseEnd = F64(in, kRbPhaseEnd);
    // These offsets follow the encoder's `phase` list, so an entry added there shifts the ones
    // here.
    b.PhaseVisibleDp = in[kRbPhaseFlags];
    b.PhaseVisibleName = in[kRbPhaseFlags + 1];
    b.PhaseSnapSides = in[kRbPhaseFlags + 2];
    b.PhaseBgTransparency = in[kRbPhaseFlags + 3];
    b.ImageBox = Box(in, kRbImageBox);
    b.ImageStart = F64(in, kRbImageStart);
    b.ImageEnd = F64(in, kRbImageEnd);
    b.ImageSmooth = in[kRbImageFlags];
    b.ImageTransparency = in[kRbImageFlags + 1];
    b.ImageRefPointVisible = in[kRbImageFlags + 2];
    b.ImageSnapSides = in[kRbImageFlags + 3];
}

// The caption is cut at 100 bytes, and the two masks follow it at 104 and 105 whatever its length.
void EncodeAutotune(const TAutotune& a, std::uint8_t* out) {
    std::memset(out, 0, kAutotuneSize);
    PutU8(out, kAtCh, a.Channel);
    PutU8(out, kAtSig, a.Signal);
    PutU8(out, kAtPrm, a.Param);
    PutText(out, kAtCaption, kAtCaptionCap, a.Caption);
    PutU8(out, kAtShown, a.ShownMask);
    PutU8(out, kAtPressed, a.PressedMask);
}

// The masks are taken as whole bytes, with no check that a pressed bit is also a shown one.
void DecodeAutotune(const std::uint8_t* in, TAutotune& a) {
    a.Channel = U8(in, kAtCh);
    a.Signal = U8(in, kAtSig);
    a.Param = U8(in, kAtPrm);
    a.Caption = Text(in, kAtCaption, kAtCaptionCap);
    a.ShownMask = U8(in, kAtShown);
    a.PressedMask = U8(in, kAtPressed);
}

// Covers the fixed 113-byte head alone, with the font name cut at 64 bytes.
void EncodeNotesHead(const TNotes& n, std::uint8_t* out) {
    std::memset(out, 0, kNotesHead);
    PutI32(out, kNoLeft, n.Left);
    PutI32(out, kNoTop, n.Top);
    PutI32(out, kNoWidth, n.Width);
    PutI32(out, kNoHeight, n.Height);
    PutText(out, kNoFont, kNoFontCap, n.FontName);
    PutI32(out, kNoSize, n.FontSize);
    PutI32(out, kNoColor, n.FontColor);
    const std::uint8_t flags[4] = {n.Bold, n.Italic, n.Underline, n.Pinned};
    std::memcpy(out + kNoFlags, flags, 4);
    PutI32(out, kNoTransparency, n.Transparency);
}

// Sets only the fields of the head and does not reset `n` first, so anything else in the structure
// keeps its former value.
void DecodeNotesHead(const std::uint8_t* in, TNotes& n) {
    n.Left = I32(in, kNoLeft);
    n.Top = I32(in, kNoTop);
    n.Width = I32(in, kNoWidth);
    n.Height = I32(in, kNoHeight);
    n.FontName = Text(in, kNoFont, kNoFontCap);
    n.FontSize = I32(in, kNoSize);
    n.FontColor = I32(in, kNoColor);
    // The four bytes at 89..92 follow the encoder's order of bold, italic, underline and pinned.
    n.Bold = in[kNoFlags];
    n.Italic = in[kNoFlags + 1];
    n.Underline = in[kNoFlags + 2];
    n.Pinned = in[kNoFlags + 3];
    n.Transparency = I32(in, kNoTransparency);
}

// The whole entry is zeroed before EncodeSensor runs, so bytes it does not write are zero in the
// file; the order of the two calls must stay.
void EncodeSensorEntry(const TSensorData& s, std::uint8_t* out) {
    std::memset(out, 0, kSensorEntrySize);
    EncodeSensor(s, out);  // leaves the picture place zero
}

void DecodeSensorEntry(const std::uint8_t* in, TSensorData& s) {
    // Clearing before decoding keeps data of a sensor held earlier in the same variable from
    // showing through.
    s = TSensorData{};
    DecodeSensor(in, s);
    s.Picture.reset();  // a picture reference means nothing outside the running program
}

// Goes through the channels in order and keeps one entry for each sensor ID. With IDs A, B and A
// on channels 0, 2 and 5, the result is A, B. If two channels hold different data under one ID,
// the lower channel's data is kept.
std::vector<TSensorData> SensorsToSave(const std::array<std::uint8_t, 8>& channelOn,
                                       const std::array<TSensorData, 8>& channelSensor) {
    // The default sensor's ID marks a channel with no sensor chosen, so such channels add nothing
    // to the list.
    const std::string none = DefaultSensor().ID;
    std::vector<TSensorData> out;
    for (int ch = 0; ch < 8; ++ch) {
        const TSensorData& s = channelSensor[ch];
        // A channel that is switched off is passed over even when it has a sensor, so that sensor
        // is saved only if another active channel uses it.
        if (!channelOn[ch] || s.ID == none) continue;
        // A linear search is enough, as the list can hold eight entries at most.
        const bool listed =
            std::any_of(out.begin(), out.end(), [&](const TSensorData& o) { return o.ID == s.ID; });
        if (!listed) {
            out.push_back(s);
            // Only the copy in the list loses its picture; the channel's own sensor is const here
            // and keeps it.
            out.back().Picture.reset();
        }
    }
    return out;
}

}  // namespace vx
