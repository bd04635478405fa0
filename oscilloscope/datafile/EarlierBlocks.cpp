/*
 * Rebuilds old fixed-size records in today's byte positions, so that the decoders of the current
 * layouts can read them. The view and channel view are moved byte for byte into a zeroed output
 * buffer, while the ruler is decoded straight into a record structure. The functions rely on the
 * caller for buffers of the full size and keep no state between calls.
 */
#include "oscilloscope/datafile/EarlierBlocks.h"

#include <cstring>
#include <string_view>

#include "oscilloscope/datafile/FieldIo.h"

namespace vx {

using namespace field;

namespace {

// Earlier view: 0..66 as now, 68 trigger source, 69 level, 88 pre-trigger time.
constexpr std::size_t kEvSame = 67, kEvTrigCh = 68, kEvTrigLevel = 69, kEvPreTime = 88;
// These are the same positions that Records.cpp reads and writes, so a change to either set must
// be made in both.
constexpr std::size_t kVwTrigCh = 67, kVwTrigLevel = 68, kVwPreTime = 76;
static_assert(kEvPreTime + 8 + 8 == kEarlierViewSize);

// Earlier channel view: 0..73 as now, 74 flags, 75 impulse level, 76 text[13],
// 90..159 the axis fields now at 91, 160..260 the boxes now at 162.
constexpr std::size_t kEcSame = 74, kEcFlags = 74, kEcImpLevel = 75, kEcText = 76, kEcTextCap = 13,
                      kEcAxis = 90, kEcAxisLen = 70, kEcBoxes = 160, kEcBoxesLen = 101;
constexpr std::size_t kCvFlags = 74, kCvAxis = 91, kCvImpLevel = 161, kCvBoxes = 162;
// The 13-character text has a length byte in front, hence the extra 1: 76 + 1 + 13 = 90.
static_assert(kEcText + 1 + kEcTextCap == kEcAxis && kEcAxis + kEcAxisLen == kEcBoxes);
static_assert(kEcBoxes + kEcBoxesLen == kEarlierChannelViewSize);
static_assert(kCvAxis + kEcAxisLen == kCvImpLevel && kCvBoxes + kEcBoxesLen == kChannelViewSize);

// Earlier ruler.
constexpr std::size_t kErVisible = 0, kErStart = 1, kErEnd = 9, kErMin = 17, kErMax = 25,
                      kErAngles = 33, kErMarkerBox = 65, kErDeadPoint = 66, kErValveTime = 67,
                      kErArrow = 68, kErIcon = 69, kErAlign = 70, kErBox = 71, kErMBox = 103,
                      kErUnused = 135;
static_assert(kErMarkerBox == kErAngles + 32 && kErBox == kErAlign + 1);
static_assert(kErMBox == kErBox + 32 && kErUnused + 16 == kEarlierRulerSize);

}  // namespace

// Old bytes 67, 77..87 and 96..103 have no place in the new block, whose bytes 84..91 stay zero.
void MapEarlierView(const std::uint8_t* in, std::uint8_t* out) {
    std::memset(out, 0, kViewSize);
    std::memcpy(out, in, kEvSame);
    out[kVwTrigCh] = in[kEvTrigCh];
    std::memcpy(out + kVwTrigLevel, in + kEvTrigLevel, 8);
    std::memcpy(out + kVwPreTime, in + kEvPreTime, 8);
}

// Index 7 with flags 0x18 gives 0x83; index 8 with flags 3 and a '-' in its text gives 4 | 8 = 12.
// Other channels get 0, whatever their old flags were.
std::uint8_t MapEarlierInputFlags(const std::uint8_t* in) {
    const std::uint8_t index = in[0];
    const std::uint8_t f = in[kEcFlags];
    if (index == 7) {
        std::uint8_t v = 0;
        if (f & 0x08) v |= 0x80;  // differential input
        if (f & 0x10) v |= 3;     // amplifier setting 3
        return v;
    }
    if (index == 8) {
        std::uint8_t v;
        if ((f & 1) == 0) {
            v = 1;
        } else {
            const std::string text = Text(in, kEcText, kEcTextCap);
            v = text.find('-') != std::string::npos ? 4 : 2;
        }
        if (f & 2) v |= 8;
        return v;
    }
    return 0;
}

void MapEarlierChannelView(const std::uint8_t* in, std::uint8_t* out) {
    std::memset(out, 0, kChannelViewSize);
    std::memcpy(out, in, kEcSame);
    out[kCvFlags] = MapEarlierInputFlags(in);
    out[kCvImpLevel] = in[kEcImpLevel];
    // One copy serves because the run keeps its inner order: 56 bytes of axis values, then 1 + 8 +
    // 1 + 4. The impulse level stood before this run and now follows it, so it is moved alone.
    std::memcpy(out + kCvAxis, in + kEcAxis, kEcAxisLen);
    std::memcpy(out + kCvBoxes, in + kEcBoxes, kEcBoxesLen);
}

void DecodeEarlierRuler(const std::uint8_t* in, TRulerRecord& r, TEarlierRulerExtras& extras) {
    // Clearing first gives fields the old ruler lacks, such as the scale and cylinder order, their
    // defaults instead of leftovers.
    r = TRulerRecord{};
    r.Visible = in[kErVisible];
    r.StartPosition = F64(in, kErStart);
    r.EndPosition = F64(in, kErEnd);
    r.Minimum = F64(in, kErMin);
    r.Maximum = F64(in, kErMax);
    // The old angle at 33 + 16 = 49, for example, goes to indexes 2, 6, 10 and so on up to 46.
    for (std::size_t cyl = 0; cyl < 12; ++cyl)
        for (std::size_t ev = 0; ev < 4; ++ev)
            r.ValveAngles[cyl * 4 + ev] = F64(in, kErAngles + 8 * ev);
    r.VisibleMarkerBox = in[kErMarkerBox];
    r.DeadPointVisible = in[kErDeadPoint];
    r.ValveTimeVisible = in[kErValveTime];
    r.ValveTimeArrow = in[kErArrow];
    extras.ValveTimeIcon = in[kErIcon];
    r.MarkerBoxAlign = in[kErAlign];
    DecodeBoxPlace(in + kErBox, r.RulerBox);
    DecodeBoxPlace(in + kErMBox, r.MarkerBox);
}

}  // namespace vx
