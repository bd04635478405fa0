/*
 * Converts the acquisition header between its struct and the packed 263-byte record, and judges
 * whether decoded values can be used. Encoding and decoding walk the record front to back in the
 * same field order, so a field added or resized in one must change in the other and in the offset
 * table. Decoding does not judge the values; AdcPrmValuesHold is a separate call after it.
 */
#include "core/samples/AdcPrm.h"

#include <algorithm>
#include <cmath>

#include "core/samples/UnitClock.h"
#include "platform/ByteRecord.h"

namespace vx {

void EncodeAdcPrm(const TAdcPrm& p, std::uint8_t* out) {
    ByteWriter w(out, kAdcPrmSize);
    w.u8(p.ChannelsOn);
    w.u8(p.ScanCount);
    w.bytes(p.ChannelOn.data(), 8);
    w.bytes(p.ScanList.data(), 8);
    w.bytes(p.RangeHi.data(), 9);
    w.u8(p.DifCh6);
    w.u8(p.DifCh8);
    w.bytes(p.RangeLo.data(), 9);
    w.u8(p.PgaCh6);
    w.u8(p.PgaCh8);
    w.u8(p.SyncDetectors);
    w.f64(p.Rate);
    w.f64(p.SyncRate);
    w.u8(p.Recorder);
    w.i32(p.RecordLength);
    w.u32(p.PreTrigger);
    w.u8(p.TriggerOn);
    w.u8(p.TriggerPos);
    w.u8(p.TriggerFalling);
    w.i16(p.TriggerLevel);
    for (double g : p.Gain) w.f64(g);
    for (double o : p.Offset) w.f64(o);
    w.u16(p.PacketBytes);
    w.u16(p.SyncBytes);
    w.i64(p.FirstSample);
    w.u32(p.Samples);
    w.i32(p.Packets);
    // These bytes, 235 to 246, must be written even though they carry nothing, or Reserved would
    // not start at 247.
    w.zeros(12);  // memory pointer, file handle, file offset
    w.bytes(p.Reserved.data(), p.Reserved.size());
}

TAdcPrmBytes EncodeAdcPrm(const TAdcPrm& prm) {
    TAdcPrmBytes out{};
    EncodeAdcPrm(prm, out.data());
    return out;
}

bool DecodeAdcPrm(std::span<const std::uint8_t> bytes, TAdcPrm& p) {
    // Short input is refused before p is touched; bytes beyond 263 are ignored.
    if (bytes.size() < kAdcPrmSize) return false;
    ByteReader r(bytes.data(), kAdcPrmSize);
    p.ChannelsOn = r.u8();
    p.ScanCount = r.u8();
    r.bytes(p.ChannelOn.data(), 8);
    r.bytes(p.ScanList.data(), 8);
    r.bytes(p.RangeHi.data(), 9);
    p.DifCh6 = r.u8();
    p.DifCh8 = r.u8();
    r.bytes(p.RangeLo.data(), 9);
    p.PgaCh6 = r.u8();
    p.PgaCh8 = r.u8();
    p.SyncDetectors = r.u8();
    p.Rate = r.f64();
    p.SyncRate = r.f64();
    p.Recorder = r.u8();
    p.RecordLength = r.i32();
    p.PreTrigger = r.u32();
    p.TriggerOn = r.u8();
    p.TriggerPos = r.u8();
    p.TriggerFalling = r.u8();
    p.TriggerLevel = r.i16();
    for (double& g : p.Gain) g = r.f64();
    for (double& o : p.Offset) o = r.f64();
    p.PacketBytes = r.u16();
    p.SyncBytes = r.u16();
    p.FirstSample = r.i64();
    p.Samples = r.u32();
    p.Packets = r.i32();
    r.skip(12);
    r.bytes(p.Reserved.data(), p.Reserved.size());
    // Confirms that the fields read add up to exactly 263 bytes. By this point p has already been
    // overwritten, even if the result is false.
    return r.ok() && r.pos() == kAdcPrmSize;
}

bool AdcPrmValuesHold(const TAdcPrm& h) {
    for (std::size_t ch = 0; ch < kAllChannels; ++ch)
        if (!std::isfinite(h.Gain[ch]) || !std::isfinite(h.Offset[ch])) return false;
    // A channel shown with a gain of 0 would show its offset for every sample.
    const std::size_t on = std::min<std::size_t>(h.ChannelsOn, h.ScanList.size());
    // ChannelsOn can hold up to 255 in a damaged header, so it was capped at the 8 scan entries:
    // 200 gives 8. An entry of 9 or more is passed over, as it would index beyond Gain.
    for (std::size_t i = 0; i < on; ++i)
        if (h.ScanList[i] < kAllChannels && h.Gain[h.ScanList[i]] == 0) return false;
    // A NaN rate fails both comparisons and is rejected without a test of its own.
    const auto unitRate = [](double r) { return r >= kMinHeaderRate && r <= kMaxHeaderRate; };
    return unitRate(h.Rate) && (h.SyncRate == 0 || unitRate(h.SyncRate));
}

}  // namespace vx
