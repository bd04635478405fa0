/*
 * Turns byte blocks, strings and pictures into length-prefixed records and reads them back.
 * Writers put the u32 length into a sink first and the content after it; readers take the length,
 * check it against what the source still holds, and only then touch the content. A source moves
 * its position only when a step succeeds, but a block reader that fails on the content has already
 * consumed the length. TAppendSink gathers small writes, so its Flush must follow the last write.
 */
#include "catalogue/Blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"

namespace vx {

bool TBufferSink::Write(const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    return true;
}

namespace {
constexpr std::size_t kAppendPiece = std::size_t{256} << 10;
}  // namespace

// Only a reference to append is kept, so the function must outlive the sink.
TAppendSink::TAppendSink(const TFileAppend& append) : append_(append) {
    piece_.reserve(kAppendPiece);
}

bool TAppendSink::Write(const void* data, std::size_t count) {
    // Gathered bytes go out before a large write bypasses the buffer, which keeps the output in
    // order. With 200 KiB gathered, a write of 100 KiB flushes first and is then buffered; one of
    // 300 KiB flushes and goes straight through.
    if (piece_.size() + count > kAppendPiece && !Flush()) return false;
    if (count >= kAppendPiece) return append_(data, count);
    const auto* p = static_cast<const std::uint8_t*>(data);
    piece_.insert(piece_.end(), p, p + count);
    return true;
}

bool TAppendSink::Flush() {
    const bool ok = piece_.empty() || append_(piece_.data(), piece_.size());
    // The buffer is emptied on failure too, so a later Flush can return true; the caller must heed
    // the first false.
    piece_.clear();
    return ok;
}

bool TBlockSource::Read(void* dst, std::size_t count) {
    // Comparing with what is left, instead of adding count to the position, cannot overflow on a
    // huge count.
    if (count > Remaining()) return false;
    if (count != 0) std::memcpy(dst, bytes_.data() + pos_, count);
    pos_ += count;
    return true;
}

bool TBlockSource::Skip(std::size_t count) {
    if (count > Remaining()) return false;
    pos_ += count;
    return true;
}

bool TBlockSource::Take(std::size_t count, std::span<const std::uint8_t>& out) {
    if (count > Remaining()) {
        out = {};
        return false;
    }
    out = bytes_.subspan(pos_, count);
    pos_ += count;
    return true;
}

bool WriteBytes(TBlockSink& sink, const void* buffer, std::size_t count) {
    return count == 0 || sink.Write(buffer, count);
}

bool WriteU8(TBlockSink& sink, std::uint8_t value) {
    return sink.Write(&value, 1);
}

bool WriteU32(TBlockSink& sink, std::uint32_t value) {
    std::uint8_t b[4];
    StoreU32(b, value);
    return sink.Write(b, 4);
}

bool WriteDataBlock(TBlockSink& sink, const void* buffer, std::size_t size) {
    // Refused before anything is written, since the length field holds 32 bits.
    if (size > 0xFFFFFFFFu) return false;
    return WriteU32(sink, static_cast<std::uint32_t>(size)) && WriteBytes(sink, buffer, size);
}

bool WriteStringBlock(TBlockSink& sink, const std::string& text) {
    // The length counts cp1251 bytes: two Cyrillic letters take 4 bytes in UTF-8 but give a length
    // of 2.
    const std::string bytes = Utf8ToCp1251(text);
    return WriteDataBlock(sink, bytes.data(), bytes.size());
}

bool WritePictureBlock(TBlockSink& sink, const std::optional<TPicture>& picture) {
    if (!picture) return WriteU32(sink, 0);
    if (picture->Empty()) {
        // A picture we could not decode goes back as it was read.
        const std::vector<std::uint8_t>& kept = picture->Kept();
        if (kept.empty()) return WriteU32(sink, 0);
        return WriteDataBlock(sink, kept.data(), kept.size());
    }
    // The file's bytes as EncodeBmp gives them, without a copy of the pixels.
    const std::vector<std::uint8_t>& bits = picture->Bits();
    // Leaves room for the header, so the sum below fits in a u32.
    if (bits.size() > 0xFFFFFFFFu - kBmpHeaderSize) return false;
    std::uint8_t header[kBmpHeaderSize];
    BmpHeader(*picture, header);
    return WriteU32(sink, static_cast<std::uint32_t>(kBmpHeaderSize + bits.size())) &&
           WriteBytes(sink, header, sizeof header) && WriteBytes(sink, bits.data(), bits.size());
}

bool ReadBytes(TBlockSource& source, void* buffer, std::size_t count) {
    return source.Read(buffer, count);
}

bool ReadU8(TBlockSource& source, std::uint8_t& value) {
    return source.Read(&value, 1);
}

bool ReadU32(TBlockSource& source, std::uint32_t& value) {
    std::uint8_t b[4];
    if (!source.Read(b, 4)) return false;
    value = LoadU32(b);
    return true;
}

bool ReadDataBlock(TBlockSource& source, std::uint8_t* record, std::size_t size) {
    std::memset(record, 0, size);
    std::uint32_t n = 0;
    if (!ReadU32(source, n) || n > source.Remaining()) return false;
    // With size 4, a block of 10 bytes gives 4 read and 6 skipped; with size 8, a block of 3
    // leaves the last 5 bytes zero.
    const std::size_t take = std::min<std::size_t>(n, size);
    return source.Read(record, take) && source.Skip(n - take);
}

bool ReadStringBlock(TBlockSource& source, std::string& text) {
    text.clear();
    std::uint32_t n = 0;
    std::span<const std::uint8_t> bytes;
    if (!ReadU32(source, n) || !source.Take(n, bytes)) return false;
    text =
        Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

bool ReadPictureBlock(TBlockSource& source, std::optional<TPicture>& picture) {
    picture.reset();
    std::uint32_t n = 0;
    std::span<const std::uint8_t> bytes;
    if (!ReadU32(source, n) || !source.Take(n, bytes)) return false;
    if (n == 0) return true;
    picture = DecodeBmp(bytes);
    // What cannot be shown is still the user's picture: keep it for the next save.
    if (!picture) picture = TPicture::Undecoded(bytes);
    return true;
}

}  // namespace vx
