// Block extremes of a long recorder record, so that a view of any length reads a few dozen
// entries a pixel column and the codes at the column's two ends instead of every sample.
// Kept in the unit's codes (12 bits): the least and greatest code of each block of 256
// scans, where each first occurs and the codes' sum, with levels of 16, 256, ... blocks
// above. A channel's sensor line is applied per column afterwards, so changing a line
// needs no new summary; a line maps codes to values one to one and in order, so the first
// least code is where the first least value lies. About 0.05 bytes a sample. The
// synchronisation channel is kept too (index kSyncChannel): its bytes in the order of the
// stream's synchronisation bytes, and their blocks.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/samples/AdcPrm.h"
#include "core/samples/SignalSource.h"

namespace vx {

// A channel's codes as values: value = code × G + O, as unpacking works it out (one
// product and one sum, no fused multiply-add).
struct TCodeLine {
    double G = 0, O = 0;
    double operator()(unsigned code) const { return static_cast<double>(code) * G + O; }
};
// The line unpacking applies to channel c of h with a sensor line (slope 0: none).
TCodeLine CodeLine(const TAdcPrm& h, int c, double slope, double sensorOffset);
// +1 when the line rises strictly over the 4096 codes, -1 when it falls strictly, 0 when
// it does neither (flat somewhere, or values that are not finite numbers).
int CodeLineDirection(const TCodeLine& line);

// Codes of a run of samples: the least and greatest, where each first occurs (sample
// index), their sum and count.
struct TCodeStats {
    std::uint16_t Min = 0, Max = 0;
    std::int64_t MinAt = 0, MaxAt = 0;
    std::int64_t Sum = 0, Count = 0;
    // The run right after this one is added: the first least and greatest win.
    void Add(const TCodeStats& next);
};
// Codes c[0..n) of samples at, at + 1, ...
TCodeStats ScanCodes(const std::uint16_t* c, int n, std::int64_t at);

// What makes a record the same one: its file (device, node, size, time of change), the
// offset of its samples and the header fields that place them.
struct TRecordKey {
    std::uint64_t Device = 0, Node = 0;
    std::int64_t Size = 0, ChangedSec = 0, ChangedNsec = 0, FileOffset = 0;
    std::int64_t Samples = 0, FirstSample = 0;
    std::uint32_t PacketBytes = 0, SyncBytes = 0;
    int ScanCount = 0, ChannelsOn = 0;
    std::array<std::uint8_t, kAnalogChannels> ScanList{};
    bool operator==(const TRecordKey&) const = default;
};
// False for a source that is not a recorder record of this generation in a file.
bool RecordKeyOf(const TSignalSource& src, TRecordKey& key);

class TRecordSummary {
public:
    static constexpr int kBaseShift = 8;  // blocks of 256 scans
    static constexpr std::int64_t kBlock = std::int64_t{1} << kBaseShift;
    static constexpr int kShift = 4;  // each level 16 blocks of the one below
    static constexpr int kLevels = 5;
    // The record is read this many scans at a time, so a build can stop between pieces.
    static constexpr std::int64_t kPiece = std::int64_t{1} << 16;

    // Summarises every channel the record scans and its synchronisation bytes. False
    // (nothing held) when a read fails or stop was set before the end.
    bool Build(const TSignalSource& src, const std::atomic<bool>* stop = nullptr);
    std::int64_t Samples() const { return samples_; }
    bool Holds(int channel) const;
    // The samples of a held channel: the record's, or its synchronisation bytes.
    std::int64_t Count(int channel) const;
    // The synchronisation bytes (Count(kSyncChannel) of them), the first being the stream's
    // byte SyncFirst() (an index as unpacking gives it).
    std::int64_t SyncFirst() const { return syncFirst_; }
    const std::uint8_t* SyncBytes() const { return sync_.data(); }
    // The codes of blocks [first, end) of a held channel.
    TCodeStats Blocks(int channel, std::int64_t first, std::int64_t end) const;
    // Bytes held.
    std::size_t Bytes() const;

private:
    struct TBase {  // a block of 256 scans
        std::uint32_t Sum;
        std::uint16_t Min, Max;
        std::uint8_t MinAt, MaxAt;
    };
    struct TUpper {  // a block of a level above
        std::uint64_t Sum;
        std::uint32_t MinAt, MaxAt;
        std::uint16_t Min, Max;
    };
    struct TChannel {
        std::int64_t Samples = 0;
        std::vector<TBase> Base;
        std::array<std::vector<TUpper>, kLevels - 1> Upper;
    };
    TCodeStats Entry(const TChannel& c, int level, std::int64_t k) const;

    std::array<TChannel, kAllChannels> channels_;
    std::array<bool, kAllChannels> held_{};
    std::int64_t samples_ = 0;
    std::vector<std::uint8_t> sync_;
    std::int64_t syncFirst_ = 0;
};

// Statistics of the codes of any run of samples from a summary and, at the run's ends, the
// record's own codes; the blocks read last are kept (every scanned channel at once), so
// neighbouring columns and channels read each block once.
class TSummaryReader {
public:
    explicit TSummaryReader(const TRecordSummary& summary) : summary_(summary) {}
    // Reads the record of the summary from src (a copy of the current source) from now on;
    // the blocks kept are forgotten, their memory kept.
    void Begin(const TSignalSource& src);
    // Samples [first, last] of a held channel (of the synchronisation channel: its bytes, counted
    // from the summary's first). False when the record cannot be read.
    bool Stats(int channel, std::int64_t first, std::int64_t last, TCodeStats& out);
    // As Stats, from the summary alone, for an analog channel's run whose least and
    // greatest codes, and where they first occur, lie in its whole blocks whatever the
    // blocks at its two ends hold there: those are then not read, and the sum is known only
    // to lie in [sumLo, sumHi] (out.Sum is one of them). False when the run's ends may
    // matter; Stats then tells.
    bool Extremes(int channel, std::int64_t first, std::int64_t last, TCodeStats& out,
                  std::int64_t& sumLo, std::int64_t& sumHi) const;

private:
    static constexpr int kSlots = 64;
    bool Raw(int channel, std::int64_t first, std::int64_t end, TCodeStats& out);
    const std::uint16_t* Block(int channel, std::int64_t block);

    const TRecordSummary& summary_;
    TSignalSource src_;
    std::array<std::int64_t, kSlots> tags_{};
    std::array<std::vector<std::uint16_t>, kAnalogChannels> codes_;
    std::array<bool, kAnalogChannels> on_{};
    std::int64_t lastBlock_ = -2;  // the block read before the latest one
    bool failed_ = false;
};

}  // namespace vx
