/*
 * Copies the catalogue records between their in-memory structs and packed blocks of fixed size.
 * The offset constants are the disk format, and the static_asserts tie them to one another and to
 * the record sizes. Every encoder starts with EncodeHead, which clears the whole block before
 * other fields are stored, and the matching decoder reads the same offsets back. Pictures, child
 * lists and the settings-file name take no part here, and their places stay zero. The Make
 * functions build selection flags in the shape of the data.
 */
#include "catalogue/Records.h"

#include <cstring>

#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"

namespace vx {
namespace {

// TSensorData
constexpr std::size_t kSnsId = 361, kSnsVisible = 394, kSnsCategory = 395, kSnsConversion = 396,
                      kSnsMinIn = 397, kSnsMaxIn = 405, kSnsMinOut = 413, kSnsMaxOut = 421,
                      kSnsPrefix = 429, kSnsUnit = 433, kSnsUnitCap = 10, kSnsPowering = 444,
                      kSnsXShift = 445;
// An ID takes 1 + 32 bytes after the 4-byte picture place: 361 + 33 = 394.
static_assert(kSnsId == rec::Picture + 4 && kSnsVisible == kSnsId + 1 + rec::IdCap);
// The V1 size has to equal the offset of XShift: a 445-byte record is then a plain prefix of the
// 453-byte one, and padded with zeros it reads XShift as 0.
static_assert(kSnsPowering == kSnsUnit + 1 + kSnsUnitCap && kSnsXShift == kSensorDataSizeV1);
static_assert(kSnsCategory == kSnsVisible + 1 && kSnsConversion == kSnsCategory + 1 &&
              kSnsMinIn == kSnsConversion + 1 && kSnsMaxIn == kSnsMinIn + 8 &&
              kSnsMinOut == kSnsMaxIn + 8 && kSnsMaxOut == kSnsMinOut + 8 &&
              kSnsPrefix == kSnsMaxOut + 8 && kSnsUnit == kSnsPrefix + 4);
static_assert(kSnsXShift + 8 == kSensorDataSize);

// TCategoryData
constexpr std::size_t kCatId = 361, kCatVisible = 362, kCatSensors = 363;
static_assert(kCatVisible == kCatId + 1 && kCatSensors == kCatVisible + 1);
// The last field plus its width must give the record size: 363 + 4 = 367.
static_assert(kCatSensors + 4 == kCategoryDataSize);

// TSlogicData
constexpr std::size_t kSlgId = 361, kSlgVisible = 394, kSlgRange = 395, kSlgThreshold = 403,
                      kSlgPulseDetector = 411;
static_assert(kSlgVisible == kSlgId + 1 + rec::IdCap && kSlgPulseDetector == kSlogicDataSizeV1);
static_assert(kSlgThreshold == kSlgRange + 8 && kSlgPulseDetector == kSlgThreshold + 8);
static_assert(kSlgPulseDetector + 1 == kSlogicDataSize);

// TCtgrOptnData
constexpr std::size_t kCoVisible = 361, kCoOptions = 362;
static_assert(kCoVisible == rec::Picture + 4 && kCoOptions == kCoVisible + 1);
static_assert(kCoOptions + 4 == kCtgrOptnDataSize);

// TOptionData
constexpr std::size_t kOptVisible = 361, kOptSettingsFile = 362, kOptActiveWindow = 366,
                      kOptWindows = 367;
static_assert(kOptSettingsFile == kOptVisible + 1 && kOptActiveWindow == kOptSettingsFile + 4);
// ActiveWindow and the 32-byte set both come after the V1 part, so a 366-byte record padded with
// zeros reads as window 0 and an empty set.
static_assert(kOptActiveWindow == kOptionDataSizeV1 && kOptWindows + 32 == kOptionDataSize);

static_assert(rec::Hint == rec::Name + 1 + rec::NameCap &&
              rec::Picture == rec::Hint + 1 + rec::HintCap);

void EncodeHead(const std::string& name, const std::string& hint, std::uint8_t* out,
                std::size_t size) {
    // This has to happen before any field is stored, since it wipes all size bytes; it also keeps
    // old contents of out from reaching the file.
    std::memset(out, 0, size);  // the picture place and unused text bytes
    Cp1251ToShortString(name, out + rec::Name, rec::NameCap);
    Cp1251ToShortString(hint, out + rec::Hint, rec::HintCap);
}

void DecodeHead(const std::uint8_t* in, std::string& name, std::string& hint) {
    name = ShortStringToUtf8(in + rec::Name, rec::NameCap);
    hint = ShortStringToUtf8(in + rec::Hint, rec::HintCap);
}

}  // namespace

void EncodeSensor(const TSensorData& s, std::uint8_t* out) {
    EncodeHead(s.Name, s.Hint, out, kSensorDataSize);
    Cp1251ToShortString(s.ID, out + kSnsId, rec::IdCap);
    out[kSnsVisible] = s.Visible;
    out[kSnsCategory] = s.Category;
    out[kSnsConversion] = s.Conversion;
    StoreF64(out + kSnsMinIn, s.MinIn);
    StoreF64(out + kSnsMaxIn, s.MaxIn);
    StoreF64(out + kSnsMinOut, s.MinOut);
    StoreF64(out + kSnsMaxOut, s.MaxOut);
    // The signed exponent travels as its two's complement bits: -3 is stored as 0xFFFFFFFD, and
    // the cast in DecodeSensor brings it back.
    StoreU32(out + kSnsPrefix, static_cast<std::uint32_t>(s.Prefix));
    Cp1251ToShortString(s.Unit, out + kSnsUnit, kSnsUnitCap);
    out[kSnsPowering] = s.Powering;
    StoreF64(out + kSnsXShift, s.XShift);
}

void DecodeSensor(const std::uint8_t* in, TSensorData& s) {
    DecodeHead(in, s.Name, s.Hint);
    s.ID = ShortStringToUtf8(in + kSnsId, rec::IdCap);
    s.Visible = in[kSnsVisible];
    s.Category = in[kSnsCategory];
    s.Conversion = in[kSnsConversion];
    s.MinIn = LoadF64(in + kSnsMinIn);
    s.MaxIn = LoadF64(in + kSnsMaxIn);
    s.MinOut = LoadF64(in + kSnsMinOut);
    s.MaxOut = LoadF64(in + kSnsMaxOut);
    s.Prefix = static_cast<std::int32_t>(LoadU32(in + kSnsPrefix));
    s.Unit = ShortStringToUtf8(in + kSnsUnit, kSnsUnitCap);
    s.Powering = in[kSnsPowering];
    s.XShift = LoadF64(in + kSnsXShift);
}

void EncodeCategory(const TCategoryData& c, std::uint8_t* out) {
    EncodeHead(c.Name, c.Hint, out, kCategoryDataSize);
    out[kCatId] = c.ID;
    out[kCatVisible] = c.Visible;
}

void DecodeCategory(const std::uint8_t* in, TCategoryData& c) {
    DecodeHead(in, c.Name, c.Hint);
    c.ID = in[kCatId];
    c.Visible = in[kCatVisible];
}

void EncodeSlogic(const TSlogicData& s, std::uint8_t* out) {
    EncodeHead(s.Name, s.Hint, out, kSlogicDataSize);
    Cp1251ToShortString(s.ID, out + kSlgId, rec::IdCap);
    out[kSlgVisible] = s.Visible;
    StoreF64(out + kSlgRange, s.Range);
    StoreF64(out + kSlgThreshold, s.Threshold);
    out[kSlgPulseDetector] = s.PulseDetector;
}

void DecodeSlogic(const std::uint8_t* in, TSlogicData& s) {
    DecodeHead(in, s.Name, s.Hint);
    s.ID = ShortStringToUtf8(in + kSlgId, rec::IdCap);
    s.Visible = in[kSlgVisible];
    s.Range = LoadF64(in + kSlgRange);
    s.Threshold = LoadF64(in + kSlgThreshold);
    // This is the one byte a 411-byte record lacks; after padding with zeros it reads as 0.
    s.PulseDetector = in[kSlgPulseDetector];
}

void EncodeCtgrOptn(const TCtgrOptnData& c, std::uint8_t* out) {
    EncodeHead(c.Name, c.Hint, out, kCtgrOptnDataSize);
    out[kCoVisible] = c.Visible;
}

void DecodeCtgrOptn(const std::uint8_t* in, TCtgrOptnData& c) {
    DecodeHead(in, c.Name, c.Hint);
    c.Visible = in[kCoVisible];
}

void EncodeOption(const TOptionData& o, std::uint8_t* out) {
    EncodeHead(o.Name, o.Hint, out, kOptionDataSize);
    out[kOptVisible] = o.Visible;
    out[kOptActiveWindow] = o.ActiveWindow;
    // The set is copied as raw bytes, with no byte order to mind: window 10 is bit 2 of byte 1, at
    // offset 368.
    std::memcpy(out + kOptWindows, o.Windows.data(), o.Windows.size());
}

void DecodeOption(const std::uint8_t* in, TOptionData& o) {
    DecodeHead(in, o.Name, o.Hint);
    o.Visible = in[kOptVisible];
    o.ActiveWindow = in[kOptActiveWindow];
    std::memcpy(o.Windows.data(), in + kOptWindows, o.Windows.size());
}

// Categories with 3 and 0 sensors give rows of 3 and 0 flags. The result is a snapshot: a sensor
// appended later has no flag, and IsChecked reads it as not selected.
TSensorCheck MakeSensorCheck(const TCategorys& categories, bool value) {
    TSensorCheck checks(categories.size());
    for (std::size_t c = 0; c < categories.size(); ++c)
        checks[c].assign(categories[c].Sensors.size(), value);
    return checks;
}

TSlogicCheck MakeSlogicCheck(const TSlogics& list, bool value) {
    // The parentheses matter: braces would treat the two arguments as a list of elements, not as a
    // count and a value.
    return TSlogicCheck(list.size(), value);
}

TOptionCheck MakeOptionCheck(const TCtgrOptns& categories, bool value) {
    TOptionCheck checks(categories.size());
    for (std::size_t c = 0; c < categories.size(); ++c)
        checks[c].assign(categories[c].Options.size(), value);
    return checks;
}

}  // namespace vx
