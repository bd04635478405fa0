// The data-file codec: the container (magic and blocks) between a file and a plain
// TDataFileContent. Sample blocks are not loaded: the content records where their
// payload lies in the file, and the writer copies it from a byte source.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/samples/AdcPrm.h"
#include "core/samples/FilesVx3.h"
#include "oscilloscope/datafile/ByteSource.h"
#include "oscilloscope/datafile/EarlierBlocks.h"
#include "oscilloscope/datafile/Records.h"
#include "oscilloscope/datafile/WindowBlocks.h"

namespace vx {

inline constexpr std::string_view kDataFileMagic{"VEXOR4\r\n", 8};
inline constexpr std::size_t kBlockHeaderSize = 8;
inline constexpr std::uint64_t kMaxPayload = 0x7FFFFFFF;  // the block length is an i32

// Block tags.
namespace tag {
inline constexpr std::int16_t ChannelViews = 80, Sensors = 81, Ruler = 129, TableBox = 130,
                              RulerBoxes = 131, Autotune = 132, Notes = 160, FrameHeader = 96,
                              FrameTable = 97, RecorderHeader = 98, RecordSamples = 112,
                              Frames = 113, RecorderSamples = 114;
}

enum class TGeneration : std::uint8_t { Current, Earlier };

// A stretch of the file: where a sample block's payload lies.
struct TPayloadRef {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
    bool operator==(const TPayloadRef&) const = default;
};

struct TDataFileContent {
    TGeneration Generation = TGeneration::Current;
    TSignalMode Kind = TSignalMode::Osc;
    std::int16_t ViewVersion = kViewVersion;  // as read; the writer writes the current one
    TViewBlock View;
    TChannelViews Channels;
    std::vector<TSensorData> Sensors;
    TRulerBlock Ruler;
    TBoxPlace TableBox;
    TRulerBoxes RulerBoxes;
    TAutotune Autotune;
    std::optional<TNotes> Notes;  // written when the notes hold text
    TWindowBlocks Windows;

    // The signal: the header (block 96 or 98; converted for the earlier generation),
    // the frame table of kind 2, and where the samples (112, 113 or 114) are.
    TAdcPrm Header;
    TFrameTable Frames;
    TPayloadRef Samples;

    // Earlier generation only: the headers as stored and what has no current place.
    TOldFrameHeader OldFrameHeader;
    TOldRecorderHeader OldRecorderHeader;
    TEarlierRulerExtras OldRuler;

    // Tags in file order, unknown ones included.
    std::vector<std::int16_t> Tags;
};

enum class TReadVerdict : std::uint8_t {
    Ok,
    NotOurs,      // neither magic: offer the file to the foreign import
    Unsupported,  // ours, but not starting with a view block and the channel views
    Damaged,      // a length, count, offset or order that does not hold
    ReadFailed,   // the source could not deliver bytes it announced
};

// The reason of a Damaged file whose blocks all held but that carries no header or no
// samples (the caller shows its own text for it).
inline constexpr const char* kSignalMissing = "the signal is missing";

struct TReadResult {
    TReadVerdict Verdict = TReadVerdict::Ok;
    std::string Reason;      // for the log; empty when Ok
    std::int16_t Block = 0;  // Damaged: the tag of the block that does not hold, 0 for none
    explicit operator bool() const { return Verdict == TReadVerdict::Ok; }
};

// Decodes a whole file. On failure `out` holds whatever was read so far and must not
// be used.
TReadResult ReadDataFileContent(const TByteSource& src, TDataFileContent& out);

struct TWriteResult {
    bool Ok = true;
    bool Cancelled = false;  // the progress callback asked to stop
    std::string Reason;
    explicit operator bool() const { return Ok; }
};

// Called after each piece of the sample copy with the bytes copied and the total;
// returning false cancels the write.
using TCopyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Writes the current generation in the writer's order. The sample payload is copied
// from `samples` at content.Samples in pieces of 1 MiB; nothing is written past the
// first failure.
TWriteResult WriteDataFileContent(const TDataFileContent& content, const TByteSource& samples,
                                  TByteSink& sink, const TCopyProgress& progress = {});

// Acceptable header of this generation: counts and indices in range, the packet size
// that of the link, finite gains and offsets, rates a record can have (AdcPrmValuesHold),
// and no more samples than its packets hold.
bool CheckFileHeader(const TAdcPrm& h);
// The samples a header counts lie in its packets (none counted always do), so nothing is
// reserved or unpacked on the word of a count its data does not bear out.
bool SamplesFitPackets(const TAdcPrm& h);
// Bytes of samples a header announces.
std::uint64_t AnnouncedSampleBytes(const TAdcPrm& h);
// Frame i (0-based) of a kind-2 content in the file: header and packets.
std::optional<TPayloadRef> FramePlace(const TDataFileContent& content, std::size_t i);

}  // namespace vx
