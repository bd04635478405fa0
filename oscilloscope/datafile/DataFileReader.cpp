// Reading a data file. Every length, count and offset comes from outside: each is
// checked against the block and the file before it is used, and what does not hold
// ends the reading as a damaged file.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/samples/UnitClock.h"
#include "oscilloscope/datafile/DataFile.h"
#include "platform/ByteRecord.h"

namespace vx {

namespace {

// The least a frame can occupy in each generation, as each starts with its own header; FrameTable
// uses these to check the spacing of the ends.
constexpr std::uint64_t kFrameHeaderMin = kAdcPrmSize;
constexpr std::uint64_t kEarlierFrameHeaderMin = kOldFrameHeaderSize;

// A converted earlier header: its channel count and the scan positions it uses in range,
// gains, offsets and rates a record can have. Its packet fields are the converter's own.
bool CheckEarlierHeader(const TAdcPrm& h) {
    // The count is bounded first because it then serves as the limit for indexing ScanList.
    if (h.ChannelsOn > kAnalogChannels) return false;
    for (std::size_t i = 0; i < h.ChannelsOn; ++i)
        if (h.ScanList[i] >= kAnalogChannels) return false;
    return AdcPrmValuesHold(h);
}

// Reads one file in a single pass. Run walks the block headers and Dispatch hands each block to
// its decoder, which fills c_ directly. The have flags and announced_ carry what earlier blocks
// established to later ones, so block order matters. The source and the output are held by
// reference and must outlive the reader.
class TReader {
public:
    TReader(const TByteSource& src, TDataFileContent& out) : src_(src), c_(out) {}
    TReadResult Run();

private:
    // One block's header, with the place of its payload. By the time Dispatch gets it, Pos + Len
    // is known to lie within the file, so the decoders only check against Len.
    struct Block {
        std::int16_t Tag;
        std::int16_t Version;
        std::uint64_t Pos;  // of the payload
        std::uint64_t Len;
    };

    // Leaves Block at 0, for failures that belong to no particular block; Damaged names the tag
    // instead.
    TReadResult Fail(TReadVerdict v, std::string reason) { return {v, std::move(reason)}; }
    TReadResult Damaged(const Block& b, const std::string& what) {
        return {TReadVerdict::Damaged, "block " + std::to_string(b.Tag) + ": " + what, b.Tag};
    }

    // Reads a fixed record: the first min(length, size) bytes, the rest zero.
    bool Fixed(const Block& b, std::size_t size, std::vector<std::uint8_t>& buf) {
        buf.assign(size, 0);
        // The minimum is taken in 64 bits, so the cast cannot lose anything: a record of 16 bytes
        // stored in a block of 10 gets 10 bytes and 6 zeros.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(b.Len, size));
        return src_.Read(b.Pos, buf.data(), n);
    }
    // Reads n bytes at off within the block; the caller has checked they are there.
    bool Bytes(const Block& b, std::uint64_t off, std::size_t n, std::vector<std::uint8_t>& buf) {
        buf.resize(n);
        return src_.Read(b.Pos + off, buf.data(), n);
    }

    TReadResult View(const Block& b, TSignalMode mode);
    TReadResult ChannelViews(const Block& b);
    TReadResult Sensors(const Block& b);
    TReadResult Ruler(const Block& b);
    TReadResult EarlierRuler(const Block& b);
    TReadResult Notes(const Block& b);
    TReadResult Window(const Block& b, std::size_t slot);
    TReadResult Header(const Block& b);
    TReadResult FrameTable(const Block& b);
    TReadResult SampleBlock(const Block& b);
    TReadResult Dispatch(const Block& b, std::size_t index);

    bool Earlier() const { return c_.Generation == TGeneration::Earlier; }

    const TByteSource& src_;
    TDataFileContent& c_;
    // Set by a header block or by a frame table, whichever the kind of signal uses; samples are
    // refused until it is set.
    bool haveHeader_ = false;
    bool haveRuler_ = false;  // a block 129: an earlier ruler block after it is ignored
    bool haveFrameTable_ = false;
    bool haveSamples_ = false;
    // Must equal the sample block's length exactly. It comes from the packet counts, from an
    // earlier header's own byte count, or from the last frame end.
    std::uint64_t announced_ = 0;  // sample bytes the header announces
    // Scratch shared by the decoders. Each Fixed or Bytes call on it overwrites the last contents,
    // so counts are taken out before the next read.
    std::vector<std::uint8_t> buf_;
    const TReadResult ok_{};
    const TReadResult readFailed_{TReadVerdict::ReadFailed, "the file could not be read"};
};

TReadResult TReader::Run() {
    // Starts from defaults, so nothing from an earlier use of the same output object survives into
    // this reading.
    c_ = TDataFileContent{};
    const std::uint64_t size = src_.Size();
    std::uint8_t magic[8] = {};
    if (size < sizeof magic) return Fail(TReadVerdict::NotOurs, "no magic");
    if (!src_.Read(0, magic, sizeof magic)) return readFailed_;
    const std::string_view m(reinterpret_cast<const char*>(magic), sizeof magic);
    if (m == kDataFileMagic) {
        c_.Generation = TGeneration::Current;
    } else if (m == OldMagic) {
        c_.Generation = TGeneration::Earlier;
    } else {
        return Fail(TReadVerdict::NotOurs, "no magic");
    }

    std::uint64_t pos = sizeof magic;
    std::size_t index = 0;
    while (pos < size) {
        // Also guarantees that b.Pos is at most size, so the length check below can subtract
        // without wrapping. Trailing bytes too few for a header make the file damaged.
        if (size - pos < kBlockHeaderSize)
            return Fail(TReadVerdict::Damaged, "a block header is cut off");
        std::uint8_t h[kBlockHeaderSize];
        if (!src_.Read(pos, h, sizeof h)) return readFailed_;
        // Taken as signed so that a set top bit shows as negative. A length of -8 would cancel the
        // 8 header bytes and bring pos back to the same block.
        const auto len = static_cast<std::int32_t>(LoadU32(h + 4));
        Block b{static_cast<std::int16_t>(LoadU16(h)), static_cast<std::int16_t>(LoadU16(h + 2)),
                pos + kBlockHeaderSize, 0};
        // A negative length would walk backwards and could loop for ever.
        if (len < 0) return Damaged(b, "negative length");
        b.Len = static_cast<std::uint64_t>(len);
        if (b.Len > size - b.Pos) return Damaged(b, "length past the end of the file");
        // The view block must come first because it sets Kind, which the header, frame table and
        // sample blocks are checked against.
        if (index == 0 && !SignalModeOfViewTag(b.Tag))
            return Fail(TReadVerdict::Unsupported, "the first block is not a view block");
        if (index == 1 && b.Tag != tag::ChannelViews)
            return Fail(TReadVerdict::Unsupported, "the second block is not the channel views");
        // Recorded before decoding, so the list also holds skipped blocks and the one on which a
        // reading fails.
        c_.Tags.push_back(b.Tag);
        if (TReadResult r = Dispatch(b, index); !r) return r;
        // Advances by the stated length, not by what the decoder consumed, so extra bytes at the
        // end of a block are passed over.
        pos = b.Pos + b.Len;
        ++index;
    }
    // A file with the magic alone, or with just a view block, ends here: the checks inside the
    // loop see only blocks that exist.
    if (index < 2) return Fail(TReadVerdict::Unsupported, "no view block and channel views");
    if (!haveHeader_ || !haveSamples_) return Fail(TReadVerdict::Damaged, kSignalMissing);
    return ok_;
}

// View tags are tested before the switch because they select the mode. Views, channel views,
// headers and samples may appear once; for blocks without such a check, such as the sensors or
// notes, a later one replaces the earlier.
TReadResult TReader::Dispatch(const Block& b, std::size_t index) {
    if (const std::optional<TSignalMode> mode = SignalModeOfViewTag(b.Tag)) {
        if (index != 0) return Damaged(b, "a second view block");
        return View(b, *mode);
    }
    switch (b.Tag) {
        case tag::ChannelViews:
            if (index != 1) return Damaged(b, "a second channel-views block");
            return ChannelViews(b);
        case tag::Sensors:
            return Sensors(b);
        case tag::Ruler:
            // Set before decoding, so block 129 wins in either order: an earlier ruler block that
            // came first is overwritten, and one that follows is skipped.
            haveRuler_ = true;
            return Ruler(b);
        case tag::TableBox:
            if (!Fixed(b, kBoxPlaceSize, buf_)) return readFailed_;
            DecodeBoxPlace(buf_.data(), c_.TableBox);
            return ok_;
        case tag::RulerBoxes:
            if (!Fixed(b, kRulerBoxesSize, buf_)) return readFailed_;
            DecodeRulerBoxes(buf_.data(), c_.RulerBoxes);
            return ok_;
        case tag::Autotune:
            if (!Fixed(b, kAutotuneSize, buf_)) return readFailed_;
            DecodeAutotune(buf_.data(), c_.Autotune);
            return ok_;
        case tag::Notes:
            return Notes(b);
        case tag::FrameHeader:
        case tag::RecorderHeader:
            return Header(b);
        case tag::FrameTable:
            return FrameTable(b);
        case tag::RecordSamples:
        case tag::Frames:
        case tag::RecorderSamples:
            return SampleBlock(b);
        case kEarlierRulerTag:
            if (Earlier() && !haveRuler_) return EarlierRuler(b);
            return ok_;  // not a tag of this generation: skipped
        default:
            if (const auto slot = WindowSlotOfTag(b.Tag)) return Window(b, *slot);
            return ok_;  // unknown: skipped by its length
    }
}

// An earlier record is first rearranged into the current layout and then decoded as the current
// version, so DecodeView needs to know only one layout. ViewVersion still keeps the number stored
// in the file. A short record is filled up with zeros.
TReadResult TReader::View(const Block& b, TSignalMode mode) {
    c_.Kind = mode;
    c_.ViewVersion = b.Version;
    if (Earlier()) {
        if (!Fixed(b, kEarlierViewSize, buf_)) return readFailed_;
        std::uint8_t mapped[kViewSize];
        MapEarlierView(buf_.data(), mapped);
        DecodeView(mapped, kViewVersion, c_.View);
        return ok_;
    }
    if (!Fixed(b, kViewSize, buf_)) return readFailed_;
    DecodeView(buf_.data(), b.Version, c_.View);
    return ok_;
}

// The count is limited first, then the space for all records is checked, and only then is the list
// allocated. Record sizes differ between the generations, but both end in the same
// DecodeChannelView.
TReadResult TReader::ChannelViews(const Block& b) {
    const std::size_t recSize = Earlier() ? kEarlierChannelViewSize : kChannelViewSize;
    if (b.Len < kChannelViewsHead) return Damaged(b, "shorter than its head");
    if (!Bytes(b, 0, kChannelViewsHead, buf_)) return readFailed_;
    const std::size_t n = buf_[0];
    if (n > kMaxChannelViews) return Damaged(b, "more than nine channel views");
    if (kChannelViewsHead + n * recSize > b.Len) return Damaged(b, "channel views past the block");
    c_.Channels.ActiveTab = buf_[1];
    std::copy_n(buf_.begin() + 2, 9, c_.Channels.OnOff.begin());
    c_.Channels.Views.assign(n, {});
    std::vector<std::uint8_t> rec;
    for (std::size_t i = 0; i < n; ++i) {
        if (!Bytes(b, kChannelViewsHead + i * recSize, recSize, rec)) return readFailed_;
        // Checks the channel index on the raw bytes, before mapping or decoding, for both layouts.
        if (rec[0] > kSyncChannel) return Damaged(b, "channel index beyond 8");
        if (Earlier()) {
            std::uint8_t mapped[kChannelViewSize];
            MapEarlierChannelView(rec.data(), mapped);
            DecodeChannelView(mapped, c_.Channels.Views[i]);
        } else {
            DecodeChannelView(rec.data(), c_.Channels.Views[i]);
        }
    }
    return ok_;
}

TReadResult TReader::Sensors(const Block& b) {
    const std::size_t head = Earlier() ? kEarlierSensorsHead : 1;
    if (b.Len < head) return Damaged(b, "shorter than its count");
    if (!Bytes(b, 0, head, buf_)) return readFailed_;
    // One byte, so at most 255 entries. It is copied out here because the loop reuses buf_.
    const std::size_t k = buf_[0];  // of the earlier u16 only the low byte counts
    if (head + k * kSensorEntrySize > b.Len) return Damaged(b, "sensors past the block");
    c_.Sensors.assign(k, {});
    for (std::size_t i = 0; i < k; ++i) {
        if (!Bytes(b, head + i * kSensorEntrySize, kSensorEntrySize, buf_)) return readFailed_;
        DecodeSensorEntry(buf_.data(), c_.Sensors[i]);
    }
    return ok_;
}

// The block is a fixed record holding two counts, then v values, v positions and p points. The
// counts are proved against the block length before anything is sized by them.
TReadResult TReader::Ruler(const Block& b) {
    if (b.Len < kRulerRecordSize) return Damaged(b, "shorter than the ruler record");
    if (!Bytes(b, 0, kRulerRecordSize, buf_)) return readFailed_;
    std::int32_t v = 0, p = 0;
    DecodeRulerRecord(buf_.data(), c_.Ruler.Record, v, p);
    if (v < 0 || p < 0) return Damaged(b, "negative count");
    // Computed in 64 bits: the largest v, 2^31 - 1, times 16 would overflow 32 bits and could slip
    // under the block length.
    const std::uint64_t need = kRulerRecordSize + 16 * static_cast<std::uint64_t>(v) +
                               kRulerPointSize * static_cast<std::uint64_t>(p);
    if (need > b.Len) return Damaged(b, "autotune table or points past the block");
    const auto nv = static_cast<std::size_t>(v);
    if (!Bytes(b, kRulerRecordSize, 16 * nv, buf_)) return readFailed_;
    c_.Ruler.AutotuneValues.resize(nv);
    c_.Ruler.AutotunePositions.resize(nv);
    for (std::size_t i = 0; i < nv; ++i) {
        c_.Ruler.AutotuneValues[i] = LoadF64(buf_.data() + 8 * i);
        // All values come before all positions. With nv = 2 the values lie at bytes 0 and 8 and
        // the positions at 16 and 24.
        c_.Ruler.AutotunePositions[i] = LoadF64(buf_.data() + 8 * (nv + i));
    }
    const std::uint64_t pointsAt = kRulerRecordSize + 16 * static_cast<std::uint64_t>(nv);
    c_.Ruler.Points.assign(static_cast<std::size_t>(p), {});
    for (std::size_t i = 0; i < c_.Ruler.Points.size(); ++i) {
        if (!Bytes(b, pointsAt + i * kRulerPointSize, kRulerPointSize, buf_)) return readFailed_;
        DecodeRulerPoint(buf_.data(), c_.Ruler.Points[i]);
    }
    return ok_;
}

TReadResult TReader::EarlierRuler(const Block& b) {
    if (!Fixed(b, kEarlierRulerSize, buf_)) return readFailed_;
    // Clears the autotune table and points as well, since the earlier record supplies only the
    // ruler record and the extras kept in OldRuler.
    c_.Ruler = TRulerBlock{};
    DecodeEarlierRuler(buf_.data(), c_.Ruler.Record, c_.OldRuler);
    return ok_;
}

TReadResult TReader::Notes(const Block& b) {
    if (b.Len < kNotesHead) return Damaged(b, "shorter than its head");
    if (!Bytes(b, 0, kNotesHead, buf_)) return readFailed_;
    // Filled locally and moved in at the end, so a failed read leaves c_.Notes as it was.
    TNotes n;
    DecodeNotesHead(buf_.data(), n);
    // Bounded by the file's own size, checked above.
    if (!Bytes(b, kNotesHead, static_cast<std::size_t>(b.Len - kNotesHead), n.RichText))
        return readFailed_;
    c_.Notes = std::move(n);
    return ok_;
}

// Apart from the spectrum, windows are fixed records that may be short or long, and their bytes
// are kept undecoded. The slot indexes both kWindowBlocks and c_.Windows. The block is stored only
// once it has been read completely.
TReadResult TReader::Window(const Block& b, std::size_t slot) {
    TWindowBlock w;
    const std::size_t size = kWindowBlocks[slot].Size;
    if (static_cast<TWindowSlot>(slot) != TWindowSlot::Spectrum) {
        if (!Fixed(b, size, w.Record)) return readFailed_;
        c_.Windows[slot] = std::move(w);
        return ok_;
    }
    // The spectrum block is read exactly: its fixed part, then q point records.
    if (b.Len < size) return Damaged(b, "shorter than its fixed part");
    if (!Bytes(b, 0, size, w.Record)) return readFailed_;
    const auto q = static_cast<std::int32_t>(LoadU32(w.Record.data() + kSpectrumCountOffset));
    if (q < 0) return Damaged(b, "negative point count");
    // The count is checked in 64 bits before the resize, so a huge q cannot cause an allocation
    // that the block's own length does not cover.
    if (size + kSpectrumPointSize * static_cast<std::uint64_t>(q) > b.Len)
        return Damaged(b, "points past the block");
    w.Points.resize(static_cast<std::size_t>(q));
    for (std::size_t i = 0; i < w.Points.size(); ++i)
        if (!src_.Read(b.Pos + size + i * kSpectrumPointSize, w.Points[i].data(),
                       kSpectrumPointSize))
            return readFailed_;
    c_.Windows[slot] = std::move(w);
    return ok_;
}

TReadResult TReader::Header(const Block& b) {
    const bool recorder = b.Tag == tag::RecorderHeader;
    // A file of kind Frames accepts neither header block here; its frame table plays that part.
    if (c_.Kind != (recorder ? TSignalMode::Recorder : TSignalMode::Osc))
        return Damaged(b, "a header of another kind of signal");
    if (haveHeader_) return Damaged(b, "a second header");
    haveHeader_ = true;
    if (!Earlier()) {
        // Unlike the view and box records, a header must have exactly its size; a short one is not
        // filled with zeros.
        if (b.Len != kAdcPrmSize) return Damaged(b, "not the size of its header");
        if (!Bytes(b, 0, kAdcPrmSize, buf_)) return readFailed_;
        if (!DecodeAdcPrm(buf_, c_.Header) || !CheckFileHeader(c_.Header))
            return Damaged(b, "the header does not hold");
        // Computed only after the check, which has tied PacketBytes to the packet layout whenever
        // there are packets.
        announced_ = AnnouncedSampleBytes(c_.Header);
        return ok_;
    }
    const std::size_t size = recorder ? kOldRecorderHeaderSize : kOldFrameHeaderSize;
    if (b.Len != size) return Damaged(b, "not the size of its earlier header");
    if (!Bytes(b, 0, size, buf_)) return readFailed_;
    if (recorder) {
        if (b.Version == 0) {
            // Clears bit 1 in the raw bytes of a version 0 header before it is decoded, so both
            // the stored and the converted header see it off: flags of 7 become 5.
            const auto flags = static_cast<std::uint16_t>(
                LoadU16(buf_.data() + kEarlierRecorderFlagsOffset) & ~std::uint16_t{2});
            StoreU16(buf_.data() + kEarlierRecorderFlagsOffset, flags);
        }
        if (!DecodeOldRecorderHeader(buf_, c_.OldRecorderHeader))
            return Damaged(b, "the header does not hold");
        ConvertOldHeaderB(c_.OldRecorderHeader, c_.Header);
        if (!CheckEarlierHeader(c_.Header)) return Damaged(b, "the header does not hold");
        announced_ = c_.OldRecorderHeader.StreamBytes;
    } else {
        if (!DecodeOldFrameHeader(buf_, c_.OldFrameHeader))
            return Damaged(b, "the header does not hold");
        ConvertOldHeaderA(c_.OldFrameHeader, c_.Header);
        if (!CheckEarlierHeader(c_.Header)) return Damaged(b, "the header does not hold");
        // Taken from the stored bytes, not from the converted header, whose packet fields are the
        // converter's own.
        announced_ = LoadU32(buf_.data() + kEarlierRecordBytesOffset);
    }
    return ok_;
}

// Checks kind, order and size, then that the ends rise. Ends are offsets within the sample
// payload, each marking where its frame stops and the next begins.
TReadResult TReader::FrameTable(const Block& b) {
    if (c_.Kind != TSignalMode::Frames) return Damaged(b, "a frame table in another kind of file");
    // In this kind of file only a frame table can have set the flag, because Header refuses the
    // kind before setting it.
    if (haveHeader_) return Damaged(b, "a second frame table");
    if (b.Len < kFrameTableHead) return Damaged(b, "shorter than its head");
    if (!Bytes(b, 0, kFrameTableHead, buf_)) return readFailed_;
    const auto current = static_cast<std::int32_t>(LoadU32(buf_.data()));
    const auto f = static_cast<std::int32_t>(LoadU32(buf_.data() + 4));
    if (f < 0) return Damaged(b, "negative frame count");
    if (kFrameTableHead + 4 * static_cast<std::uint64_t>(f) > b.Len)
        return Damaged(b, "frame ends past the block");
    // Current counts from 1, so with 3 frames 1 to 3 are accepted. With no frames it is stored
    // unchecked.
    if (f > 0 && (current < 1 || current > f)) return Damaged(b, "current frame out of range");
    if (!Bytes(b, kFrameTableHead, 4 * static_cast<std::size_t>(f), buf_)) return readFailed_;
    c_.Frames.Current = current;
    c_.Frames.Ends.resize(static_cast<std::size_t>(f));
    const std::uint64_t minFrame = Earlier() ? kEarlierFrameHeaderMin : kFrameHeaderMin;
    std::uint64_t prev = 0;
    for (std::size_t i = 0; i < c_.Frames.Ends.size(); ++i) {
        const std::uint32_t end = LoadU32(buf_.data() + 4 * i);
        // Every frame holds at least its header, so the ends rise by that much.
        if (end < prev + minFrame) return Damaged(b, "frame ends do not rise");
        c_.Frames.Ends[i] = end;
        prev = end;
    }
    haveHeader_ = true;
    haveFrameTable_ = true;
    // The last end is the total size of all frames, or 0 for an empty table, which then needs an
    // empty sample block.
    announced_ = prev;
    return ok_;
}

// Accepts one block, of the right kind and after its header, and records its place without reading
// the samples.
TReadResult TReader::SampleBlock(const Block& b) {
    const TSignalMode kind = b.Tag == tag::RecordSamples ? TSignalMode::Osc
                             : b.Tag == tag::Frames      ? TSignalMode::Frames
                                                         : TSignalMode::Recorder;
    if (c_.Kind != kind) return Damaged(b, "samples of another kind of signal");
    if (!haveHeader_) return Damaged(b, "samples before their header");
    if (haveSamples_) return Damaged(b, "a second sample block");
    if (b.Len != announced_) return Damaged(b, "not the size its header announces");
    haveSamples_ = true;
    c_.Samples = {b.Pos, b.Len};
    return ok_;
}

}  // namespace

// Used on both reading and writing. Each count is bounded before it limits a loop over ScanList,
// and the packet tests come before SamplesFitPackets, which relies on the scan count being small.
bool CheckFileHeader(const TAdcPrm& h) {
    if (h.ChannelsOn > kAnalogChannels || h.ScanCount > kAnalogChannels) return false;
    for (std::size_t i = 0; i < h.ScanCount; ++i)
        if (h.ScanList[i] >= kAnalogChannels) return false;
    if (h.TriggerPos > kSyncChannel) return false;
    if (!AdcPrmValuesHold(h)) return false;
    if (h.Packets < 0) return false;
    // The packet size matters only when there are packets; a header with none passes whatever size
    // it carries.
    if (h.Packets > 0 && h.PacketBytes != kSampleBytesPerPacket + h.SyncBytes) return false;
    return SamplesFitPackets(h);
}

bool SamplesFitPackets(const TAdcPrm& h) {
    if (h.Samples == 0) return true;
    // The unit numbers packets with 32 bits: no stream position lies beyond 2^41.
    constexpr std::int64_t kMaxStreamSample = std::int64_t{1} << 41;
    const std::int64_t n = h.ScanCount;
    if (n < 1 || h.ChannelsOn > n || h.Packets <= 0) return false;
    // Bounding the first sample keeps its product with the scan count well inside 64 bits.
    if (h.FirstSample < 0 || h.FirstSample > kMaxStreamSample) return false;
    // Packets from the one that holds the first sample to the one that holds the last.
    const std::int64_t first = h.FirstSample * n / kSamplesPerPacket;
    // The -1 gives the last entry itself rather than the one after it. If a packet held 8 entries,
    // 10 samples of 2 channels from sample 0 would be entries 0 to 19, in packets 0 to 2; 2 <
    // Packets then asks for at least 3.
    const std::int64_t last = ((h.FirstSample + h.Samples) * n - 1) / kSamplesPerPacket;
    return last - first < h.Packets;
}

std::uint64_t AnnouncedSampleBytes(const TAdcPrm& h) {
    if (h.Packets <= 0) return 0;
    // Widened before multiplying, so the product is not cut to 32 bits.
    return std::uint64_t{h.PacketBytes} * static_cast<std::uint64_t>(h.Packets);
}

std::optional<TPayloadRef> FramePlace(const TDataFileContent& c, std::size_t i) {
    if (c.Kind != TSignalMode::Frames || i >= c.Frames.Ends.size()) return std::nullopt;
    // A frame starts where the one before it ends. With ends 1000 and 2500, frame 1 starts 1000
    // bytes into the samples and is 1500 long.
    const std::uint64_t start = i == 0 ? 0 : c.Frames.Ends[i - 1];
    const std::uint64_t end = c.Frames.Ends[i];
    // Tested again here because the content need not come from a completed reading; it keeps the
    // subtraction from wrapping and the place within the samples.
    if (end < start || end > c.Samples.Length) return std::nullopt;
    return TPayloadRef{c.Samples.Offset + start, end - start};
}

TReadResult ReadDataFileContent(const TByteSource& src, TDataFileContent& out) {
    return TReader(src, out).Run();
}

}  // namespace vx
