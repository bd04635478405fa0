/*
 * Parses a block-structured file into per-channel arrays of volts, then rescales those arrays into
 * packed 12-bit codes. ReadForeignFile checks lengths and counts against the file size before it
 * follows them, and reports what does not fit as a status with a reason. BuildForeignSignal takes
 * the resulting record and applies the limits on period and voltage, so a record that was read
 * well can still give no signal. The two steps share nothing but the record.
 */
#include "oscilloscope/datafile/ForeignFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vx {

namespace {

// A block opens with a tag byte and a signed 32-bit length, and that length counts these five
// bytes too.
constexpr std::size_t kHeader = 5;
// Two 12-bit samples share three bytes, so 768 bytes hold 256 pairs, or 512 samples, and no pair
// straddles two packets.
constexpr std::size_t kPacketBytes = 768;
constexpr std::size_t kPacketSamples = 512;
// The highest code given to a sample; it stays below 4095, the most that 12 bits can hold.
constexpr double kCodeSpan = 4090;
// What the instrument can have: a value per picosecond at the fastest, one a day at the
// slowest, and values within a million volts. Anything else is a damaged record, and its
// rate and times would overflow what the window works out of them.
constexpr double kMinPeriod = 1e-12;
constexpr double kMaxPeriod = 86400;
constexpr double kMaxVolts = 1e6;

// On a failed read `out` keeps its former value, which is why callers set it beforehand. T must be
// a plain type that can be filled from raw bytes.
template <typename T>
bool ReadAt(const TByteSource& src, std::uint64_t off, T& out) {
    std::uint8_t b[sizeof(T)];
    if (!src.Read(off, b, sizeof(T))) return false;
    std::memcpy(&out, b, sizeof(T));  // little-endian, as the files are
    return true;
}

// Starts from a fresh result, so values read before the damage was found are not handed out.
TForeignRead Damaged(std::string reason) {
    TForeignRead r;
    r.Status = TForeignStatus::Damaged;
    r.Reason = std::move(reason);
    return r;
}

}  // namespace

// The two scales meet without a gap: code 8 is 0.9 V and code 9 is 1 V.
double RangeCodeToVolts(std::uint16_t code) {
    return code < 9 ? (code + 1) / 10.0 : static_cast<double>(code - 8);
}

// A file too short for a tag and a length, or with another first tag, is NotForeign; once the tag
// matches, a misfit is Damaged.
TForeignRead ReadForeignFile(const TByteSource& src) {
    TForeignRead out;
    const std::uint64_t size = src.Size();
    std::uint8_t tag = 0;
    std::int32_t len = 0;
    if (!ReadAt(src, 0, tag) || !ReadAt(src, 1, len)) return out;
    if (tag != kForeignOscTag && tag != kForeignRecTag) return out;
    TForeignRecord& r = out.Record;
    r.Recorder = tag == kForeignRecTag;
    // The fields used, counted from the first byte after the block's header.
    const std::uint64_t need = r.Recorder ? 19 : 49;
    // The needed sizes end with the last field read: 17 + 2 = 19 and 41 + 8 = 49. The sign is
    // tested before the casts, since a negative length would become a huge unsigned one.
    if (len < 0 || static_cast<std::uint64_t>(len) < kHeader + need ||
        static_cast<std::uint64_t>(len) > size)
        return Damaged("first block of " + std::to_string(len) + " bytes");
    bool ok = ReadAt(src, kHeader + 1, r.Period);
    if (r.Recorder) {
        ok = ok && ReadAt(src, kHeader + 15, r.RangeCodes[0]) &&
             ReadAt(src, kHeader + 17, r.RangeCodes[1]);
    } else {
        ok = ok && ReadAt(src, kHeader + 13, r.RangeCodes[0]) &&
             ReadAt(src, kHeader + 15, r.RangeCodes[1]) &&
             ReadAt(src, kHeader + 33, r.FirstTime[0]) && ReadAt(src, kHeader + 41, r.FirstTime[1]);
    }
    if (!ok) return Damaged("first block cut short");
    std::uint64_t at = static_cast<std::uint64_t>(len);

    // The 9-byte record and the bytes it announces.
    std::int32_t skip = 0;
    // The count of following bytes stands at offset 5 of this record, and the sum is made in 64
    // bits so that it cannot wrap.
    if (!ReadAt(src, at + 5, skip) || skip < 0 || at + 9 + static_cast<std::uint64_t>(skip) > size)
        return Damaged("second record");
    at += 9 + static_cast<std::uint64_t>(skip);

    while (at < size) {
        if (!ReadAt(src, at, tag)) return Damaged("block header cut short");
        // A zero tag ends the list early; otherwise it ends exactly at the end of the file.
        if (tag == 0) break;
        if (!ReadAt(src, at + 1, len)) return Damaged("block header cut short");
        // A length of 0 would keep the loop on the same block for ever, so one shorter than the
        // block's own header is refused.
        if (len < static_cast<std::int32_t>(kHeader) || at + static_cast<std::uint64_t>(len) > size)
            return Damaged("block of " + std::to_string(len) + " bytes at " + std::to_string(at));
        const int channel = tag == 129 || tag == 161 ? 0 : tag == 130 || tag == 162 ? 1 : -1;
        if (channel >= 0) {
            std::int32_t n = 0;
            // The count is checked against the block length before the resize, so a damaged count
            // cannot ask for more memory than the file could fill.
            if (!ReadAt(src, at + kHeader, n) || n < 0 ||
                kHeader + 4 + static_cast<std::uint64_t>(n) * 8 > static_cast<std::uint64_t>(len))
                return Damaged("value count " + std::to_string(n) + " at " + std::to_string(at));
            // A second block for the same channel replaces the values of the first.
            std::vector<double>& v = r.Values[static_cast<std::size_t>(channel)];
            v.resize(static_cast<std::size_t>(n));
            if (n > 0 && !src.Read(at + kHeader + 4, v.data(), v.size() * sizeof(double)))
                return Damaged("values cut short");
        }
        at += static_cast<std::uint64_t>(len);
    }
    out.Status = TForeignStatus::Ok;
    return out;
}

std::optional<TForeignSignal> BuildForeignSignal(const TForeignRecord& r) {
    // Written as a negated range so that a NaN period, which fails each comparison, is refused as
    // well.
    if (!(r.Period >= kMinPeriod && r.Period <= kMaxPeriod)) return std::nullopt;
    TForeignSignal s;
    std::size_t n = 0;
    int count = 0;
    for (int k = 0; k < 2; ++k) {
        const auto& v = r.Values[static_cast<std::size_t>(k)];
        s.Present[static_cast<std::size_t>(k)] = !v.empty();
        if (v.empty()) continue;
        n = count == 0 ? v.size() : std::min(n, v.size());
        ++count;
    }
    // A single channel is packed two values at a time, so an odd last value is dropped: 1001
    // becomes 1000, and 1 becomes 0, which gives no signal. The upper limit keeps n within the
    // signed RecordLength.
    n &= ~std::size_t{1};
    if (n == 0 || n > 0x7FFFFFFF) return std::nullopt;

    TAdcPrm& h = s.Header;
    std::array<double, 2> min{}, step{};
    for (int k = 0; k < 2; ++k) {
        const auto ku = static_cast<std::size_t>(k);
        if (!s.Present[ku]) continue;
        const auto& v = r.Values[ku];
        for (std::size_t i = 0; i < n; ++i)
            if (!(std::fabs(v[i]) <= kMaxVolts)) return std::nullopt;
        // Only the first n values count; an extreme in the dropped tail of a longer channel must
        // not widen the step.
        const auto [lo, hi] =
            std::minmax_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
        min[ku] = *lo;
        // Values from -10 to 10.45 V give a step of 20.45 / 4090 = 0.005 V, so 0 V becomes code
        // 2000, and 2000 * 0.005 - 10 is 0 again.
        step[ku] = (*hi - *lo) / kCodeSpan;
        if (!std::isfinite(min[ku]) || !std::isfinite(step[ku])) return std::nullopt;
        h.ChannelOn[ku] = 1;
        // A flat channel has no step; its gain is the step of one volt over the codes, so
        // that the header holds as any other (its codes are all 0, its values its minimum).
        h.Gain[ku] = step[ku] != 0 ? step[ku] : 1 / kCodeSpan;
        h.Offset[ku] = min[ku];
        s.Range[ku] = RangeCodeToVolts(r.RangeCodes[ku]);
    }
    h.ChannelsOn = h.ScanCount = static_cast<std::uint8_t>(count);
    if (count == 2) {
        h.ScanList[0] = 0;
        h.ScanList[1] = 1;
    } else if (s.Present[1]) {
        // A lone second channel has to be named first in the scan list; a lone first channel keeps
        // the header's default list.
        h.ScanList[0] = 1;
        h.ScanList[1] = 0;
    }
    h.Rate = h.SyncRate = 1 / r.Period;
    h.Recorder = r.Recorder ? 1 : 0;
    h.RecordLength = static_cast<std::int32_t>(n);
    h.Samples = static_cast<std::uint32_t>(n);
    if (!r.Recorder) {
        // The earlier of the two first times counts: -0.002 s at 1 microsecond per value gives
        // 2000 samples before the trigger. A record that starts at or after time zero gets none.
        const double pre = std::nearbyint(-std::min(r.FirstTime[0], r.FirstTime[1]) / r.Period);
        h.PreTrigger = pre > 0 && pre < 4e9 ? static_cast<std::uint32_t>(pre) : 0;
    }
    h.PacketBytes = static_cast<std::uint16_t>(kPacketBytes);
    h.SyncBytes = 0;
    const std::size_t samples = n * static_cast<std::size_t>(count);
    // Rounds up to whole packets: two channels of 1000 values are 2000 samples, which take 4
    // packets, and the unused end of the last stays zero.
    h.Packets = static_cast<std::int32_t>((samples + kPacketSamples - 1) / kPacketSamples);
    s.Packets.assign(static_cast<std::size_t>(h.Packets) * kPacketBytes, 0);

    // A flat channel has no step: its values are all its minimum, code 0.
    const auto code = [&](int k, double value) -> std::uint16_t {
        const auto ku = static_cast<std::size_t>(k);
        if (step[ku] == 0) return 0;
        return static_cast<std::uint16_t>(
            std::clamp(std::nearbyint((value - min[ku]) / step[ku]), 0.0, kCodeSpan));
    };
    std::uint8_t* out = s.Packets.data();
    // The middle byte holds the high four bits of both codes, those of `a` in its low half: 0xABC
    // and 0x123 become BC 1A 23.
    const auto pack = [&](std::uint16_t a, std::uint16_t b) {
        out[0] = static_cast<std::uint8_t>(a & 0xFF);
        out[1] = static_cast<std::uint8_t>((a >> 8) | ((b >> 8) << 4));
        out[2] = static_cast<std::uint8_t>(b & 0xFF);
        out += 3;
    };
    if (count == 2) {
        for (std::size_t i = 0; i < n; ++i) pack(code(0, r.Values[0][i]), code(1, r.Values[1][i]));
    } else {
        const int k = s.Present[0] ? 0 : 1;
        const auto& v = r.Values[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i + 1 < n; i += 2) pack(code(k, v[i]), code(k, v[i + 1]));
    }
    s.Mode = r.Recorder ? TSignalMode::Recorder : TSignalMode::Osc;
    s.DataStart = -static_cast<double>(h.PreTrigger) * r.Period;
    // The time of the last value, hence n - 1 periods after the first.
    s.DataEnd = s.DataStart + static_cast<double>(n - 1) * r.Period;
    // The view opens on about 1000 values: 4000 values give 0.25, and 1000 or fewer show the whole
    // record.
    s.ViewLength = std::min(1000.0 / static_cast<double>(n), 1.0);
    s.RunTimeDays = static_cast<double>(n) * r.Period / 86400;
    return s;
}

}  // namespace vx
