// The catalogue records: sensors grouped in categories, logic-channel settings, and
// workspace options grouped in option categories. In memory a record is a plain value
// (texts in UTF-8, the picture, list and settings-file name owned beside the fields), so
// every copy is deep. On disk each record is a packed little-endian block whose layout
// is fixed below; texts are a length byte and cp1251 characters, and the places that
// held a pointer in memory are written as zeros and ignored when read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Picture.h"

namespace vx {

// Name of a new entry: the ellipsis character, byte 0x85 in cp1251.
inline constexpr const char* kNewEntryName = "\u2026";

// A catalogue file that holds more refuses to load, so nothing may grow past these.
inline constexpr std::size_t kMaxCategories = 255;
inline constexpr std::size_t kMaxSensors = 255;  // per category
inline constexpr std::size_t kMaxSlogics = 255;

struct TSensorData {
    std::string Name;  // capacity 100
    std::string Hint;  // capacity 255
    std::optional<TPicture> Picture;
    std::string ID;  // capacity 32: 32 upper-case hex digits, empty for the empty sensor
    std::uint8_t Visible = 1;
    std::uint8_t Category = 0;    // ID of the holding category
    std::uint8_t Conversion = 0;  // 0 limiting, else linear
    double MinIn = -1000;
    double MaxIn = 1000;
    double MinOut = -1000;
    double MaxOut = 1000;
    std::int32_t Prefix = 0;  // decimal exponent of the unit's prefix
    std::string Unit;         // capacity 10
    std::uint8_t Powering = 0;
    double XShift = 0;  // ms

    friend bool operator==(const TSensorData&, const TSensorData&) = default;
};
using TSensors = std::vector<TSensorData>;

// The built-in empty sensor.
inline TSensorData DefaultSensor() {
    return {};
}

struct TCategoryData {
    std::string Name;
    std::string Hint;
    std::optional<TPicture> Picture;
    std::uint8_t ID = 0;
    std::uint8_t Visible = 1;
    TSensors Sensors;

    friend bool operator==(const TCategoryData&, const TCategoryData&) = default;
};
using TCategorys = std::vector<TCategoryData>;

// The hidden category of sensors that opened data files named but the catalogue lacks.
inline constexpr std::uint8_t kTempCategoryID = 255;
inline constexpr const char* kTempCategoryName = "Temp";

struct TSlogicData {
    std::string Name;
    std::string Hint;
    std::optional<TPicture> Picture;
    std::string ID;
    std::uint8_t Visible = 1;
    double Range = 1000;
    double Threshold = 500;
    std::uint8_t PulseDetector = 0;

    friend bool operator==(const TSlogicData&, const TSlogicData&) = default;
};
using TSlogics = std::vector<TSlogicData>;

inline TSlogicData DefaultSlogic() {
    return {};
}

struct TOptionData {
    std::string Name;
    std::string Hint;
    std::optional<TPicture> Picture;
    std::uint8_t Visible = 1;
    std::string SettingsFile;  // stored path of the workspace settings file
    std::uint8_t ActiveWindow = 0;
    std::array<std::uint8_t, 32> Windows{};  // set of window numbers, bit n = byte n/8, bit n%8

    friend bool operator==(const TOptionData&, const TOptionData&) = default;
};
using TOptions = std::vector<TOptionData>;

struct TCtgrOptnData {
    std::string Name;
    std::string Hint;
    std::optional<TPicture> Picture;
    std::uint8_t Visible = 1;
    TOptions Options;

    friend bool operator==(const TCtgrOptnData&, const TCtgrOptnData&) = default;
};
using TCtgrOptns = std::vector<TCtgrOptnData>;

// Selections shaped like the data: per category one flag per entry.
using TSensorCheck = std::vector<std::vector<bool>>;
using TSlogicCheck = std::vector<bool>;
using TOptionCheck = std::vector<std::vector<bool>>;

TSensorCheck MakeSensorCheck(const TCategorys& categories, bool value);
TSlogicCheck MakeSlogicCheck(const TSlogics& list, bool value);
TOptionCheck MakeOptionCheck(const TCtgrOptns& categories, bool value);
// A missing place counts as not selected.
inline bool IsChecked(const std::vector<std::vector<bool>>& checks, std::size_t c, std::size_t i) {
    return c < checks.size() && i < checks[c].size() && checks[c][i];
}
inline bool IsChecked(const std::vector<bool>& checks, std::size_t i) {
    return i < checks.size() && checks[i];
}

// ---- File layout ----

inline constexpr std::size_t kSensorDataSize = 453;
inline constexpr std::size_t kSensorDataSizeV1 = 445;  // ends before XShift
inline constexpr std::size_t kCategoryDataSize = 367;
inline constexpr std::size_t kSlogicDataSize = 412;
inline constexpr std::size_t kSlogicDataSizeV1 = 411;  // ends before PulseDetector
inline constexpr std::size_t kCtgrOptnDataSize = 366;
inline constexpr std::size_t kOptionDataSize = 399;
inline constexpr std::size_t kOptionDataSizeV1 = 366;  // ends before ActiveWindow

// Offsets shared by every record: Name (1 + 100), Hint (1 + 255), Picture place (4).
namespace rec {
inline constexpr std::size_t Name = 0, NameCap = 100;
inline constexpr std::size_t Hint = 101, HintCap = 255;
inline constexpr std::size_t Picture = 357;
inline constexpr std::size_t IdCap = 32;
}  // namespace rec

// Each encoder fills exactly the record's size (the current version); each decoder
// reads a block of that size (shorter versions are padded with zeros by the caller)
// and leaves the picture, list and settings-file name alone.
void EncodeSensor(const TSensorData& s, std::uint8_t* out);
void DecodeSensor(const std::uint8_t* in, TSensorData& s);
void EncodeCategory(const TCategoryData& c, std::uint8_t* out);
void DecodeCategory(const std::uint8_t* in, TCategoryData& c);
void EncodeSlogic(const TSlogicData& s, std::uint8_t* out);
void DecodeSlogic(const std::uint8_t* in, TSlogicData& s);
void EncodeCtgrOptn(const TCtgrOptnData& c, std::uint8_t* out);
void DecodeCtgrOptn(const std::uint8_t* in, TCtgrOptnData& c);
void EncodeOption(const TOptionData& o, std::uint8_t* out);
void DecodeOption(const std::uint8_t* in, TOptionData& o);

}  // namespace vx
