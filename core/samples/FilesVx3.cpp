/*
 * Reads and writes two older kinds of record header, one for frames and one for recorder
 * registrations, and converts either into the current TAdcPrm. The codecs place each field by its
 * offset in oldhdr, with the A offsets for frames and the B offsets for the recorder. Both
 * conversions pass the fields they have in common to ConvertCommon, which resets the target, and
 * then set the rest. Decoding checks only the length, so counts and scan entries reach the new
 * header as they were stored.
 */
#include "core/samples/FilesVx3.h"

#include <algorithm>

#include "platform/ByteRecord.h"

namespace vx {

// ---- header codecs ----

namespace {

// Takes 64 bytes from p with no length check; the size test at the start of each decoder covers
// them.
void LoadF64s(const std::uint8_t* p, std::array<double, 8>& v) {
    for (int i = 0; i < 8; ++i) v[i] = LoadF64(p + 8 * i);
}
void StoreF64s(std::uint8_t* p, const std::array<double, 8>& v) {
    for (int i = 0; i < 8; ++i) StoreF64(p + 8 * i, v[i]);
}

}  // namespace

bool DecodeOldFrameHeader(std::span<const std::uint8_t> bytes, TOldFrameHeader& h) {
    using namespace oldhdr;
    // A short header is refused before h is changed, while extra bytes after it are allowed.
    if (bytes.size() < ASize) return false;
    const std::uint8_t* p = bytes.data();
    h.ChannelsUsed = p[AChannelsUsed];
    h.Stride = p[AStride];
    std::copy_n(p + AChannelOn, 8, h.ChannelOn.begin());
    h.SyncRange = p[ASyncRange];
    h.Rate = LoadF64(p + ARate);
    h.Alternate = p[AAlternate];
    h.RecordLength = LoadU32(p + ARecordLength);
    h.PreTrigger = LoadU32(p + APreTrigger);
    std::copy_n(p + AScanList, 8, h.ScanList.begin());
    LoadF64s(p + AO1, h.O1);
    LoadF64s(p + AO2, h.O2);
    LoadF64s(p + AG1, h.G1);
    LoadF64s(p + AG2, h.G2);
    return true;
}

void EncodeOldFrameHeader(const TOldFrameHeader& h, std::uint8_t* p) {
    using namespace oldhdr;
    // The caller must provide ASize bytes. Zeroing them first gives any byte that no field covers
    // a fixed value instead of what the buffer held before.
    std::fill_n(p, ASize, std::uint8_t{0});
    p[AChannelsUsed] = h.ChannelsUsed;
    p[AStride] = h.Stride;
    std::copy_n(h.ChannelOn.begin(), 8, p + AChannelOn);
    p[ASyncRange] = h.SyncRange;
    StoreF64(p + ARate, h.Rate);
    p[AAlternate] = h.Alternate;
    StoreU32(p + ARecordLength, h.RecordLength);
    StoreU32(p + APreTrigger, h.PreTrigger);
    std::copy_n(h.ScanList.begin(), 8, p + AScanList);
    StoreF64s(p + AO1, h.O1);
    StoreF64s(p + AO2, h.O2);
    StoreF64s(p + AG1, h.G1);
    StoreF64s(p + AG2, h.G2);
}

bool DecodeOldRecorderHeader(std::span<const std::uint8_t> bytes, TOldRecorderHeader& h) {
    using namespace oldhdr;
    if (bytes.size() < BSize) return false;
    const std::uint8_t* p = bytes.data();
    h.Channels = p[BChannels];
    std::copy_n(p + BChannelOn, 8, h.ChannelOn.begin());
    h.SyncRange = p[BSyncRange];
    h.Rate = LoadF64(p + BRate);
    h.PreTrigger = LoadU32(p + BPreTrigger);
    h.Markers = p[BMarkers];
    h.MarkerPeriod = p[BMarkerPeriod];
    std::copy_n(p + BScanList, 8, h.ScanList.begin());
    LoadF64s(p + BO1, h.O1);
    LoadF64s(p + BO2, h.O2);
    LoadF64s(p + BG1, h.G1);
    LoadF64s(p + BG2, h.G2);
    // These two fields are found by offset like the others, so reading them after the tables has
    // no effect on the result.
    h.StreamBytes = LoadU32(p + BStreamBytes);
    h.RecordLength = LoadU32(p + BRecordLength);
    return true;
}

void EncodeOldRecorderHeader(const TOldRecorderHeader& h, std::uint8_t* p) {
    using namespace oldhdr;
    std::fill_n(p, BSize, std::uint8_t{0});
    p[BChannels] = h.Channels;
    std::copy_n(h.ChannelOn.begin(), 8, p + BChannelOn);
    p[BSyncRange] = h.SyncRange;
    StoreF64(p + BRate, h.Rate);
    StoreU32(p + BPreTrigger, h.PreTrigger);
    p[BMarkers] = h.Markers;
    p[BMarkerPeriod] = h.MarkerPeriod;
    std::copy_n(h.ScanList.begin(), 8, p + BScanList);
    StoreF64s(p + BO1, h.O1);
    StoreF64s(p + BO2, h.O2);
    StoreF64s(p + BG1, h.G1);
    StoreF64s(p + BG2, h.G2);
    StoreU32(p + BStreamBytes, h.StreamBytes);
    StoreU32(p + BRecordLength, h.RecordLength);
}

// ---- conversion into a current header ----

namespace {

// Takes only the first gain and offset set, G1 and O1; the second set of either old header is not
// carried over.
void ConvertCommon(std::uint8_t channels, const std::array<std::uint8_t, 8>& on,
                   const std::array<std::uint8_t, 8>& scan, double rate, std::uint8_t syncRange,
                   const std::array<double, 8>& g1, const std::array<double, 8>& o1, TAdcPrm& prm) {
    // Fields without a source, such as the range codes, trigger settings and Packets, get their
    // defaults here. Because this wipes the whole target, a caller must set its own fields after
    // this call, not before.
    prm = TAdcPrm{};
    prm.ChannelsOn = channels;
    // This and SyncBytes are constants, independent of the old header. PacketBytes is not set and
    // stays 0.
    prm.ScanCount = 1;
    prm.SyncBytes = 512;
    prm.ChannelOn = on;
    prm.ScanList = scan;
    prm.Rate = rate;
    // The old headers hold a single rate, so the synchronisation channel gets the same one as the
    // analogue channels.
    prm.SyncRate = rate;
    for (int i = 0; i < 8; ++i) {
        prm.Gain[i] = g1[i];
        prm.Offset[i] = o1[i];
    }
    // The mask keeps the index within 0 to 7, so a stored 9 selects entry 1. Multiplying by 256
    // makes one code here span 256 steps of the table's gain; the offset is the voltage at code 0
    // and needs no scaling.
    prm.Gain[kSyncChannel] = kOldSyncGain[syncRange & 7] * 256;
    prm.Offset[kSyncChannel] = kOldSyncOffset[syncRange & 7];
}

}  // namespace

void ConvertOldHeaderA(const TOldFrameHeader& a, TAdcPrm& prm) {
    ConvertCommon(a.ChannelsUsed, a.ChannelOn, a.ScanList, a.Rate, a.SyncRange, a.G1, a.O1, prm);
    prm.Recorder = 0;
    // The stored length is unsigned: a value above 2147483647 turns negative here, while Samples
    // below keeps it unchanged.
    prm.RecordLength = static_cast<std::int32_t>(a.RecordLength);
    prm.PreTrigger = a.PreTrigger;
    // The record counts as completely filled, with as many samples held as its length.
    prm.Samples = a.RecordLength;
}

void ConvertOldHeaderB(const TOldRecorderHeader& b, TAdcPrm& prm) {
    ConvertCommon(b.Channels, b.ChannelOn, b.ScanList, b.Rate, b.SyncRange, b.G1, b.O1, prm);
    // Marks a recorder registration, which the reset in ConvertCommon would have cleared had it
    // been set earlier. StreamBytes, Markers and MarkerPeriod are not copied into the new header.
    prm.Recorder = 1;
    prm.RecordLength = static_cast<std::int32_t>(b.RecordLength);
    prm.PreTrigger = b.PreTrigger;
    prm.Samples = b.RecordLength;
}

}  // namespace vx
