/*
 * Cuts the bytes of a data file into its magic, the first eight bytes, and a run of blocks, and
 * puts the parts together again. A block is an eight-byte little-endian header (tag, version,
 * payload length) followed by its payload. Joining an unchanged split gives the same bytes, and
 * joining checks nothing, so a test's damage reaches the output as it was made.
 */
#include "Blocks.h"

#include <cstring>
#include <stdexcept>

namespace vx::test {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

RawFile SplitBlocks(const std::vector<std::uint8_t>& file) {
    RawFile f;
    if (file.size() < 8) throw std::runtime_error("no magic");
    f.Magic.assign(file.begin(), file.begin() + 8);
    std::size_t pos = 8;
    while (pos < file.size()) {
        if (file.size() - pos < 8) throw std::runtime_error("cut block header");
        RawBlock b;
        b.Tag = static_cast<std::int16_t>(file[pos] | (file[pos + 1] << 8));
        b.Version = static_cast<std::int16_t>(file[pos + 2] | (file[pos + 3] << 8));
        b.Length = static_cast<std::int32_t>(Le32(&file[pos + 4]));
        pos += 8;
        // Compared with what is left, not by adding to pos, so no sum can overflow. A length equal
        // to the rest is accepted: the last block ends where the file does.
        if (b.Length < 0 || static_cast<std::size_t>(b.Length) > file.size() - pos)
            throw std::runtime_error("bad length");
        b.Payload.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                         file.begin() + static_cast<std::ptrdiff_t>(pos) + b.Length);
        pos += static_cast<std::size_t>(b.Length);
        f.Blocks.push_back(std::move(b));
    }
    return f;
}

std::vector<std::uint8_t> JoinBlocks(const RawFile& f) {
    std::vector<std::uint8_t> out = f.Magic;
    for (const RawBlock& b : f.Blocks) {
        PutLe(out, static_cast<std::uint16_t>(b.Tag), 2);
        PutLe(out, static_cast<std::uint16_t>(b.Version), 2);
        PutLe(out, static_cast<std::uint32_t>(b.Length), 4);
        out.insert(out.end(), b.Payload.begin(), b.Payload.end());
    }
    return out;
}

int FindBlock(const RawFile& f, std::int16_t tag) {
    for (std::size_t i = 0; i < f.Blocks.size(); ++i)
        if (f.Blocks[i].Tag == tag) return static_cast<int>(i);
    return -1;
}

std::size_t BlockOffset(const RawFile& f, std::size_t i) {
    std::size_t pos = f.Magic.size();
    // Counts the payload held, not Length, so the offset fits what JoinBlocks writes even after a
    // test has changed Length. With payloads of 10 and 0 bytes, block 2 starts at 8 + 18 + 8 = 34.
    for (std::size_t k = 0; k < i; ++k) pos += 8 + f.Blocks[k].Payload.size();
    return pos;
}

}  // namespace vx::test
