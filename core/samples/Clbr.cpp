/*
 * Packs and unpacks the unit's calibration block and supplies nominal values when no usable block
 * is at hand. AcceptClbrBlock ties the parts together: it pads the received bytes to full size,
 * decodes them, tests the result and, if that fails, overwrites the values through
 * SetClbrDefaults. Each field is placed by its offset in clbr, so the order of the statements in
 * the codecs does not matter.
 */
#include "core/samples/Clbr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"

namespace vx {

// The range must be 0 to 11, as the table lookup is unchecked. For range 3 and an analogue
// channel, -2.5 / (0.023444904 * 4096) is about -0.026 V per code.
double DefaultClbrGain(int range, int channel) {
    const double k = kRangeFactor[range];
    return channel == 8 ? -3.3 / (k * 256) : -2.5 / (k * 4096);
}

// Half the span, so that the middle code reads 0 V: in range 3 the offset is about 53.3 V, and
// 2048 codes of -0.026 V bring it back to zero.
double DefaultClbrOffset(int range, int channel) {
    const double k = kRangeFactor[range];
    return channel == 8 ? 1.65 / k : 1.25 / k;
}

void EncodeClbrData(const TClbrData& d, std::uint8_t* out) {
    // Clearing first leaves zeros behind strings shorter than their capacity.
    std::fill(out, out + kClbrDataSize, std::uint8_t{0});
    out[clbr::Version] = d.Version;
    Cp1251ToShortString(d.Identity, out + clbr::Identity, clbr::IdentityCapacity);
    Cp1251ToShortString(d.Date, out + clbr::Date, clbr::DateCapacity);
    StoreU32(out + clbr::UnitNumber, d.UnitNumber);
    out[clbr::Byte272] = d.Byte272;
    out[clbr::Byte273] = d.Byte273;
    for (int r = 0; r < kInputRanges; ++r)
        for (int c = 0; c < kClbrChannels; ++c) {
            // Tables are stored range by range, 8 bytes an entry. Range 2, channel 3 gives (2 * 9
            // + 3) * 8 = 168, so its gain is at 274 + 168 = 442 and its offset at 1138 + 168 =
            // 1306.
            const std::size_t i = static_cast<std::size_t>(r * kClbrChannels + c) * 8;
            StoreF64(out + clbr::Gain + i, d.Gain[r][c]);
            StoreF64(out + clbr::Offset + i, d.Offset[r][c]);
        }
    std::copy(d.Tail.begin(), d.Tail.end(), out + clbr::Tail);
}

TClbrBytes EncodeClbrData(const TClbrData& data) {
    TClbrBytes out{};
    EncodeClbrData(data, out.data());
    return out;
}

bool DecodeClbrData(std::span<const std::uint8_t> bytes, TClbrData& d) {
    if (bytes.size() < kClbrDataSize) return false;
    const std::uint8_t* p = bytes.data();
    d.Version = p[clbr::Version];
    d.Identity = ShortStringToUtf8(p + clbr::Identity, clbr::IdentityCapacity);
    d.Date = ShortStringToUtf8(p + clbr::Date, clbr::DateCapacity);
    d.UnitNumber = LoadU32(p + clbr::UnitNumber);
    d.Byte272 = p[clbr::Byte272];
    d.Byte273 = p[clbr::Byte273];
    for (int r = 0; r < kInputRanges; ++r)
        for (int c = 0; c < kClbrChannels; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * kClbrChannels + c) * 8;
            d.Gain[r][c] = LoadF64(p + clbr::Gain + i);
            d.Offset[r][c] = LoadF64(p + clbr::Offset + i);
        }
    std::copy(p + clbr::Tail, p + clbr::Size, d.Tail.begin());
    return true;
}

std::string ClbrDateText(const std::tm& date) {
    char buf[32];
    // In std::tm months count from 0 and years from 1900, so tm_mon 0 prints as 01 and tm_year 100
    // as 2000.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", date.tm_mday, date.tm_mon + 1,
                  date.tm_year + 1900);
    return std::string(buf).substr(0, clbr::DateCapacity);
}

std::string ClbrDateToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one, so other threads
    // cannot overwrite the result.
    localtime_r(&now, &local);
    return ClbrDateText(local);
}

void SetClbrDefaults(TClbrData& d, std::string_view date) {
    d.Version = 1;
    d.Identity = "Vextor 4";
    d.Date = std::string(date.substr(0, clbr::DateCapacity));
    d.UnitNumber = 0;
    d.Byte272 = 40;
    d.Byte273 = 0;
    for (int r = 0; r < kInputRanges; ++r)
        for (int c = 0; c < kClbrChannels; ++c) {
            d.Gain[r][c] = DefaultClbrGain(r, c);
            d.Offset[r][c] = DefaultClbrOffset(r, c);
        }
}

bool ClbrUsable(const TClbrData& d) {
    for (int r = 0; r < kInputRanges; ++r)
        for (int c = 0; c < kClbrChannels; ++c)
            if (!std::isfinite(d.Gain[r][c]) || !std::isfinite(d.Offset[r][c])) return false;
    return true;
}

bool AcceptClbrBlock(std::span<const std::uint8_t> bytes, bool readOk, TClbrData& data,
                     std::string_view date) {
    // What a short read delivered stays in place; the rest of the block is zero.
    TClbrBytes block{};
    // Bytes beyond the block size are dropped, and the padded block is always long enough for
    // DecodeClbrData to succeed.
    const std::size_t n = std::min(bytes.size(), block.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), block.begin());
    DecodeClbrData(block, data);

    // ClbrUsable alone would not catch a short read: the zero padding decodes to gains of 0, which
    // are finite. The read result and the length are therefore tested as well.
    const bool missing = !readOk || bytes.size() < kClbrDataSize || !ClbrUsable(data);
    if (missing) SetClbrDefaults(data, date);
    return missing;
}

}  // namespace vx
