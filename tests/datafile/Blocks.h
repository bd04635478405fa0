// Splitting a data file into its blocks and joining them again, for tests that damage
// or rearrange files. It trusts its input: use it on golden files only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

struct RawBlock {
    std::int16_t Tag = 0;
    std::int16_t Version = 0;
    std::int32_t Length = 0;  // written as it stands, even when it disagrees with Payload
    std::vector<std::uint8_t> Payload;
};

struct RawFile {
    std::vector<std::uint8_t> Magic;
    std::vector<RawBlock> Blocks;
};

RawFile SplitBlocks(const std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> JoinBlocks(const RawFile& f);
// Index of the first block with the tag, or -1.
int FindBlock(const RawFile& f, std::int16_t tag);
// Offset in the file of block i's header.
std::size_t BlockOffset(const RawFile& f, std::size_t i);

}  // namespace vx::test
