// Writing a data file of the current generation, block by block in the writer's
// order. Every payload is sized before it is written: one that does not fit the i32
// length is refused, never wrapped.
#include <algorithm>
#include <cstring>

#include "oscilloscope/datafile/DataFile.h"
#include "platform/ByteRecord.h"

namespace vx {

namespace {

// The most sample bytes held in memory at once, and the interval between progress calls.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// Writes one content to one sink. Check refuses what cannot be stored before the first byte goes
// out; Run then emits the blocks and stops at the first failure, leaving what was already written
// in the sink. All four arguments are held by reference and must outlive the writer.
class TWriter {
public:
    TWriter(const TDataFileContent& c, const TByteSource& samples, TByteSink& sink,
            const TCopyProgress& progress)
        : c_(c), samples_(samples), sink_(sink), progress_(progress) {}
    TWriteResult Run();
    bool Cancelled() const { return cancelled_; }

private:
    TWriteResult Fail(std::string reason) { return {false, false, std::move(reason)}; }

    // The length is narrowed to 32 bits without a test, so it relies on Check having limited the
    // payloads that can grow.
    bool Head(std::int16_t tag, std::int16_t version, std::uint64_t len) {
        std::uint8_t h[kBlockHeaderSize];
        StoreU16(h, static_cast<std::uint16_t>(tag));
        StoreU16(h + 2, static_cast<std::uint16_t>(version));
        StoreU32(h + 4, static_cast<std::uint32_t>(len));
        return sink_.Write(h, sizeof h);
    }
    bool Block(std::int16_t tag, std::int16_t version, const std::vector<std::uint8_t>& payload) {
        return Head(tag, version, payload.size()) && sink_.Write(payload.data(), payload.size());
    }
    bool CopySamples(std::int16_t tag);

    TWriteResult Check() const;

    const TDataFileContent& c_;
    const TByteSource& samples_;
    TByteSink& sink_;
    const TCopyProgress& progress_;
    bool cancelled_ = false;
};

// Applies the limits the reader will enforce, so that a content it would refuse for its counts or
// its signal is stopped here. Sizes are summed in 64 bits before they are compared with the limit.
TWriteResult TWriter::Check() const {
    auto fail = [](std::string r) { return TWriteResult{false, false, std::move(r)}; };
    if (c_.Generation != TGeneration::Current)
        return fail("files of the earlier generation are not written");
    if (ViewTagOf(c_.Kind) == 0) return fail("unknown kind of signal");
    if (c_.Channels.Views.size() > kMaxChannelViews) return fail("more than nine channel views");
    // The count is stored in a single byte; 256 would be written as 0.
    if (c_.Sensors.size() > 255) return fail("more than 255 sensors");
    // The ruler record stores one count for both lists, so they must be equally long.
    if (c_.Ruler.AutotuneValues.size() != c_.Ruler.AutotunePositions.size())
        return fail("autotune values and positions differ in number");
    const std::uint64_t ruler = kRulerRecordSize +
                                16 * std::uint64_t{c_.Ruler.AutotuneValues.size()} +
                                kRulerPointSize * std::uint64_t{c_.Ruler.Points.size()};
    if (ruler > kMaxPayload) return fail("the ruler block is too long");
    if (c_.Notes && kNotesHead + std::uint64_t{c_.Notes->RichText.size()} > kMaxPayload)
        return fail("the notes are too long");
    if (const auto& spa = c_.Windows[static_cast<std::size_t>(TWindowSlot::Spectrum)];
        spa && 96 + kSpectrumPointSize * std::uint64_t{spa->Points.size()} > kMaxPayload)
        return fail("too many spectrum points");
    if (c_.Samples.Length > kMaxPayload) return fail("the samples are too long for one block");
    if (c_.Kind == TSignalMode::Frames) {
        if (kFrameTableHead + 4 * std::uint64_t{c_.Frames.Ends.size()} > kMaxPayload)
            return fail("too many frames");
        std::uint64_t prev = 0;
        for (std::uint32_t end : c_.Frames.Ends) {
            // Each frame must have room for at least its header. As prev is 64-bit, the sum cannot
            // wrap.
            if (end < prev + kAdcPrmSize) return fail("frame ends do not rise");
            prev = end;
        }
        // The reader takes the last end as the announced size, so any difference would make the
        // file damaged. No frames means no samples.
        if (prev != c_.Samples.Length) return fail("the frames do not end with the samples");
    } else if (!CheckFileHeader(c_.Header)) {
        return fail("the header does not hold");
    } else if (AnnouncedSampleBytes(c_.Header) != c_.Samples.Length) {
        return fail("the samples are not the size the header announces");
    }
    return {};
}

// Copies the payload through one reused buffer. The full length goes into the block head first, so
// a copy that stops early leaves an incomplete block. With no samples only the head is written and
// progress is not called.
bool TWriter::CopySamples(std::int16_t tag) {
    if (!Head(tag, 0, c_.Samples.Length)) return false;
    std::vector<std::uint8_t> chunk(
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, c_.Samples.Length)));
    for (std::uint64_t done = 0; done < c_.Samples.Length;) {
        // The last piece may be shorter: 2.5 MiB goes as 1, 1 and 0.5 MiB.
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, c_.Samples.Length - done));
        if (!samples_.Read(c_.Samples.Offset + done, chunk.data(), n)) return false;
        if (!sink_.Write(chunk.data(), n)) return false;
        done += n;
        // Asked after the piece has been written, the last one included, so even a refusal at done
        // == total counts as a cancel. The flag lets the caller tell this from a failed read or
        // write.
        if (progress_ && !progress_(done, c_.Samples.Length)) {
            cancelled_ = true;
            return false;
        }
    }
    return true;
}

// The view and the channel views go first because the reader insists on that order, and a header
// or frame table always precedes its samples. The buffer p is reused for each payload; assign
// clears it, so bytes an encoder leaves alone are zero.
TWriteResult TWriter::Run() {
    if (TWriteResult r = Check(); !r) return r;
    const TWriteResult writeFailed{false, false, "the file could not be written"};
    if (!sink_.Write(kDataFileMagic.data(), kDataFileMagic.size())) return writeFailed;

    std::vector<std::uint8_t> p(kViewSize);
    EncodeView(c_.View, p.data());
    if (!Block(static_cast<std::int16_t>(ViewTagOf(c_.Kind)), kViewVersion, p)) return writeFailed;

    const TChannelViews& cv = c_.Channels;
    p.assign(kChannelViewsHead + kChannelViewSize * cv.Views.size(), 0);
    p[0] = static_cast<std::uint8_t>(cv.Views.size());
    p[1] = cv.ActiveTab;
    std::copy(cv.OnOff.begin(), cv.OnOff.end(), p.begin() + 2);
    for (std::size_t i = 0; i < cv.Views.size(); ++i)
        EncodeChannelView(cv.Views[i], p.data() + kChannelViewsHead + i * kChannelViewSize);
    if (!Block(tag::ChannelViews, 1, p)) return writeFailed;

    p.assign(1 + kSensorEntrySize * c_.Sensors.size(), 0);
    p[0] = static_cast<std::uint8_t>(c_.Sensors.size());
    for (std::size_t i = 0; i < c_.Sensors.size(); ++i)
        EncodeSensorEntry(c_.Sensors[i], p.data() + 1 + i * kSensorEntrySize);
    if (!Block(tag::Sensors, 0, p)) return writeFailed;

    const TRulerBlock& r = c_.Ruler;
    const std::size_t v = r.AutotuneValues.size();
    p.assign(kRulerRecordSize + 16 * v + kRulerPointSize * r.Points.size(), 0);
    EncodeRulerRecord(r.Record, static_cast<std::int32_t>(v),
                      static_cast<std::int32_t>(r.Points.size()), p.data());
    for (std::size_t i = 0; i < v; ++i) {
        // The whole value list comes before the positions, as the reader expects: with v = 2,
        // values at 0 and 8 after the record, positions at 16 and 24.
        StoreF64(p.data() + kRulerRecordSize + 8 * i, r.AutotuneValues[i]);
        StoreF64(p.data() + kRulerRecordSize + 8 * (v + i), r.AutotunePositions[i]);
    }
    for (std::size_t i = 0; i < r.Points.size(); ++i)
        EncodeRulerPoint(r.Points[i], p.data() + kRulerRecordSize + 16 * v + i * kRulerPointSize);
    if (!Block(tag::Ruler, 0, p)) return writeFailed;

    p.assign(kBoxPlaceSize, 0);
    EncodeBoxPlace(c_.TableBox, p.data());
    if (!Block(tag::TableBox, 0, p)) return writeFailed;
    p.assign(kRulerBoxesSize, 0);
    EncodeRulerBoxes(c_.RulerBoxes, p.data());
    if (!Block(tag::RulerBoxes, 0, p)) return writeFailed;
    p.assign(kAutotuneSize, 0);
    EncodeAutotune(c_.Autotune, p.data());
    if (!Block(tag::Autotune, 0, p)) return writeFailed;

    // The window blocks in tag order, the notes between the first and the second.
    auto window = [&](std::size_t slot) {
        const auto& w = c_.Windows[slot];
        if (!w) return true;
        const std::size_t size = kWindowBlocks[slot].Size;
        p.assign(size, 0);
        // A record shorter than the slot's size is filled up with zeros and a longer one is cut,
        // so the fixed part always has the size the table gives.
        std::copy_n(w->Record.begin(), std::min(size, w->Record.size()), p.begin());
        if (static_cast<TWindowSlot>(slot) == TWindowSlot::Spectrum) {
            // The count is set from the actual list, overriding whatever the stored record holds,
            // so it matches the points appended next.
            StoreU32(p.data() + kSpectrumCountOffset, static_cast<std::uint32_t>(w->Points.size()));
            for (const TSpectrumPoint& pt : w->Points) p.insert(p.end(), pt.begin(), pt.end());
        }
        return Block(kWindowBlocks[slot].Tag, 0, p);
    };
    if (!window(0)) return writeFailed;
    // Depends on the optional being set, not on its length: notes with empty text still produce a
    // block with just the head.
    if (c_.Notes) {
        p.assign(kNotesHead, 0);
        EncodeNotesHead(*c_.Notes, p.data());
        p.insert(p.end(), c_.Notes->RichText.begin(), c_.Notes->RichText.end());
        if (!Block(tag::Notes, 0, p)) return writeFailed;
    }
    for (std::size_t slot = 1; slot < kWindowSlots; ++slot)
        if (!window(slot)) return writeFailed;

    // Exactly one signal is written, chosen by Kind: a header or frame table, then its samples.
    // These tags must match the kind, or the reader refuses the file.
    switch (c_.Kind) {
        case TSignalMode::Osc: {
            const TAdcPrmBytes h = EncodeAdcPrm(c_.Header);  // run-time bytes as zeros
            if (!Head(tag::FrameHeader, 0, h.size()) || !sink_.Write(h.data(), h.size()) ||
                !CopySamples(tag::RecordSamples))
                return writeFailed;
            break;
        }
        case TSignalMode::Frames: {
            p.assign(kFrameTableHead + 4 * c_.Frames.Ends.size(), 0);
            // Current goes out as held, counting from 1, followed by the number of ends and the
            // ends themselves, 4 bytes each.
            StoreU32(p.data(), static_cast<std::uint32_t>(c_.Frames.Current));
            StoreU32(p.data() + 4, static_cast<std::uint32_t>(c_.Frames.Ends.size()));
            for (std::size_t i = 0; i < c_.Frames.Ends.size(); ++i)
                StoreU32(p.data() + kFrameTableHead + 4 * i, c_.Frames.Ends[i]);
            if (!Block(tag::FrameTable, 0, p) || !CopySamples(tag::Frames)) return writeFailed;
            break;
        }
        case TSignalMode::Recorder: {
            const TAdcPrmBytes h = EncodeAdcPrm(c_.Header);
            if (!Head(tag::RecorderHeader, 1, h.size()) || !sink_.Write(h.data(), h.size()) ||
                !CopySamples(tag::RecorderSamples))
                return writeFailed;
            break;
        }
        case TSignalMode::None:  // refused above
            break;
    }
    return {};
}

}  // namespace

TWriteResult WriteDataFileContent(const TDataFileContent& content, const TByteSource& samples,
                                  TByteSink& sink, const TCopyProgress& progress) {
    TWriter writer(content, samples, sink, progress);
    TWriteResult r = writer.Run();
    // Run reports a cancelled copy as an ordinary write failure, so the result is replaced here
    // with one that has Cancelled set.
    if (writer.Cancelled()) r = {false, true, "cancelled"};
    return r;
}

}  // namespace vx
