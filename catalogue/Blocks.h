// Block primitives of the catalogue formats: a data block is a u32 length and that many
// bytes, a string block the same holding cp1251 characters, a picture block the same
// holding a BMP file (length 0: no picture). They write to an explicit sink and read
// from an explicit source, so a catalogue file and the stream inside a pack go through
// the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/Picture.h"
#include "platform/Files.h"

namespace vx {

class TBlockSink {
public:
    virtual ~TBlockSink() = default;
    // All count bytes or false.
    virtual bool Write(const void* data, std::size_t count) = 0;
};

// Appends to a byte buffer it holds.
class TBufferSink : public TBlockSink {
public:
    bool Write(const void* data, std::size_t count) override;
    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Hands the bytes on through `append` (a file being written) in pieces of a few hundred
// KiB, so that a large catalogue is never held whole in memory. Flush passes on the rest.
class TAppendSink : public TBlockSink {
public:
    explicit TAppendSink(const TFileAppend& append);
    bool Write(const void* data, std::size_t count) override;
    bool Flush();

private:
    const TFileAppend& append_;
    std::vector<std::uint8_t> piece_;
};

// Reads from bytes held elsewhere; every length is checked against what is left.
class TBlockSource {
public:
    explicit TBlockSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    std::size_t Position() const { return pos_; }
    bool Read(void* dst, std::size_t count);
    bool Skip(std::size_t count);
    // A view of the next count bytes, moved past; empty and false when they are not there.
    bool Take(std::size_t count, std::span<const std::uint8_t>& out);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// A count of 0 succeeds without writing.
bool WriteBytes(TBlockSink& sink, const void* buffer, std::size_t count);
bool WriteU8(TBlockSink& sink, std::uint8_t value);
bool WriteU32(TBlockSink& sink, std::uint32_t value);
bool WriteDataBlock(TBlockSink& sink, const void* buffer, std::size_t size);
// The UTF-8 text written as cp1251 characters.
bool WriteStringBlock(TBlockSink& sink, const std::string& text);
bool WritePictureBlock(TBlockSink& sink, const std::optional<TPicture>& picture);

bool ReadBytes(TBlockSource& source, void* buffer, std::size_t count);
bool ReadU8(TBlockSource& source, std::uint8_t& value);
bool ReadU32(TBlockSource& source, std::uint32_t& value);
// Zero-fills size bytes of record, reads a block into them and skips what is longer than
// size; a block shorter than size leaves the rest zero.
bool ReadDataBlock(TBlockSource& source, std::uint8_t* record, std::size_t size);
// The text comes back in UTF-8; on failure it is empty.
bool ReadStringBlock(TBlockSource& source, std::string& text);
// Length 0 gives no picture; a content that is not a readable bitmap gives an undecoded
// picture holding its bytes (written back as they were) and still succeeds.
bool ReadPictureBlock(TBlockSource& source, std::optional<TPicture>& picture);

}  // namespace vx
