// Data files of the earlier generation: their two headers and the conversion of those
// headers into a current TAdcPrm. Their samples are unpacked by UnpackOld.h.
//
// The older unit had two converters, each with its own gain and offset per scan
// position, and kept 12-bit samples in the upper bits of 16-bit values. Frames hold
// big-endian 16-bit values; recorder streams hold three bytes per sample pair.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/samples/AdcPrm.h"

namespace vx {

// Magic text at the start of an older data file.
inline constexpr std::string_view OldMagic{"VEXTOR\r\n", 8};

// Older frame header (layout A), the fields the program uses.
struct TOldFrameHeader {
    std::uint8_t ChannelsUsed = 0;
    std::uint8_t Stride = 0;  // 16-bit values per scan in the stored data
    std::array<std::uint8_t, 8> ChannelOn{};
    std::uint8_t SyncRange = 0;  // low 3 bits: range code of the sync channel
    double Rate = 0;
    std::uint8_t Alternate = 0;  // non-zero: one channel sampled by both converters in turn
    std::uint32_t RecordLength = 0;
    std::uint32_t PreTrigger = 0;
    std::array<std::uint8_t, 8> ScanList{};
    std::array<double, 8> O1{}, O2{}, G1{}, G2{};  // per scan position, first and second converter

    bool operator==(const TOldFrameHeader&) const = default;
};

// Older recorder header (layout B), the fields the program uses.
struct TOldRecorderHeader {
    std::uint8_t Channels = 0;  // channels in the stream (cnt)
    std::array<std::uint8_t, 8> ChannelOn{};
    std::uint8_t SyncRange = 0;
    double Rate = 0;
    std::uint32_t PreTrigger = 0;
    std::uint8_t Markers = 0;       // bit 1: marker pairs; bits 2-7: marker phase
    std::uint8_t MarkerPeriod = 0;  // in sample pairs
    std::array<std::uint8_t, 8> ScanList{};
    std::array<double, 8> O1{}, O2{}, G1{}, G2{};
    std::uint32_t StreamBytes = 0;   // length of the sample stream
    std::uint32_t RecordLength = 0;  // samples

    bool HasMarkerPairs() const { return (Markers & 2) != 0; }
    int MarkerPhase() const { return Markers >> 2; }

    bool operator==(const TOldRecorderHeader&) const = default;
};

namespace oldhdr {
// Offsets of layout A; bytes between the fields are not used.
constexpr std::size_t AChannelsUsed = 0, AStride = 1, AChannelOn = 2, ASyncRange = 18, ARate = 19,
                      AAlternate = 27, ARecordLength = 28, APreTrigger = 32, AScanList = 51,
                      AO1 = 59, AO2 = 123, AG1 = 187, AG2 = 251, ASize = 315;
static_assert(AStride == AChannelsUsed + 1);
static_assert(AChannelOn == AStride + 1);
static_assert(ASyncRange >= AChannelOn + 8);
static_assert(ARate == ASyncRange + 1);
static_assert(AAlternate == ARate + 8);
static_assert(ARecordLength == AAlternate + 1);
static_assert(APreTrigger == ARecordLength + 4);
static_assert(AScanList >= APreTrigger + 4);
static_assert(AO1 == AScanList + 8);
static_assert(AO2 == AO1 + 64);
static_assert(AG1 == AO2 + 64);
static_assert(AG2 == AG1 + 64);
static_assert(ASize == AG2 + 64);

// Offsets of layout B.
constexpr std::size_t BChannels = 0, BChannelOn = 1, BSyncRange = 17, BRate = 18, BPreTrigger = 28,
                      BMarkers = 55, BMarkerPeriod = 56, BScanList = 57, BO1 = 65, BO2 = 129,
                      BG1 = 193, BG2 = 257, BStreamBytes = 321, BRecordLength = 325, BSize = 329;
static_assert(BChannelOn == BChannels + 1);
static_assert(BSyncRange >= BChannelOn + 8);
static_assert(BRate == BSyncRange + 1);
static_assert(BPreTrigger >= BRate + 8);
static_assert(BMarkers >= BPreTrigger + 4);
static_assert(BMarkerPeriod == BMarkers + 1);
static_assert(BScanList == BMarkerPeriod + 1);
static_assert(BO1 == BScanList + 8);
static_assert(BO2 == BO1 + 64);
static_assert(BG1 == BO2 + 64);
static_assert(BG2 == BG1 + 64);
static_assert(BStreamBytes == BG2 + 64);
static_assert(BRecordLength == BStreamBytes + 4);
static_assert(BSize == BRecordLength + 4);
}  // namespace oldhdr

constexpr std::size_t kOldFrameHeaderSize = oldhdr::ASize;
constexpr std::size_t kOldRecorderHeaderSize = oldhdr::BSize;

// Codecs of the two layouts. Decoding fails when the bytes are too few; bytes
// between the fields are written as zeros.
bool DecodeOldFrameHeader(std::span<const std::uint8_t> bytes, TOldFrameHeader& h);
void EncodeOldFrameHeader(const TOldFrameHeader& h,
                          std::uint8_t* out);  // kOldFrameHeaderSize bytes
bool DecodeOldRecorderHeader(std::span<const std::uint8_t> bytes, TOldRecorderHeader& h);
void EncodeOldRecorderHeader(const TOldRecorderHeader& h,
                             std::uint8_t* out);  // kOldRecorderHeaderSize

// Synchronisation channel of the older unit by range code (AND 7): gain per 16-bit
// code and offset in volts.
inline constexpr std::array<double, 8> kOldSyncGain = {
    0.0165820949619427,  0.00640218303946264,  0.00182530283650611,  0.000606245024902151,
    0.00020419910855279, 7.34349490833169e-05, 3.41558321795672e-05, 1.69984906031676e-05};
inline constexpr std::array<double, 8> kOldSyncOffset = {
    -519.022609641174, -200.397350965575, -57.118235859034,  -18.9680893211496,
    -6.39140966174298, -2.30030243880014, -1.07203404006411, -0.53577075081339};

// Fill a current header from an older one (every other field zero).
void ConvertOldHeaderA(const TOldFrameHeader& a, TAdcPrm& prm);
void ConvertOldHeaderB(const TOldRecorderHeader& b, TAdcPrm& prm);

}  // namespace vx
