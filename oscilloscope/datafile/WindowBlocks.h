// The blocks in which five analysis windows keep the settings they evaluated a signal
// with. The codec does not interpret them: the window fills its block from its controls
// when a file is written, and when a file is read the leading part of the block is
// handed over to the window's pending record. main/ fills the table of hooks, since the
// windows live above this folder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/samples/AdcPrm.h"

namespace vx {

enum class TWindowSlot : std::uint8_t { Secondary, Efficacy, Comparison, Spectrum, Electrical };
inline constexpr std::size_t kWindowSlots = 5;

struct TWindowBlockInfo {
    std::int16_t Tag;
    std::size_t Size;      // record size (the spectrum block: its fixed part)
    std::size_t HandOver;  // leading bytes handed over to the window
};

// In the writer's order.
inline constexpr std::array<TWindowBlockInfo, kWindowSlots> kWindowBlocks = {{
    {144, 177, 113},
    {176, 123, 97},
    {192, 179, 120},
    {208, 96, 28},
    {224, 89, 25},
}};

// The spectrum block: q point records of 125 bytes follow its fixed part; q is at 92.
inline constexpr std::size_t kSpectrumCountOffset = 92;
inline constexpr std::size_t kSpectrumPointSize = 125;
inline constexpr std::size_t kSpectrumPointHandOver = 109;
static_assert(kSpectrumCountOffset + 4 == 96);

using TSpectrumPoint = std::array<std::uint8_t, kSpectrumPointSize>;
using TSpectrumPointHandOver = std::array<std::uint8_t, kSpectrumPointHandOver>;

struct TWindowBlock {
    std::vector<std::uint8_t> Record;    // exactly the slot's Size bytes
    std::vector<TSpectrumPoint> Points;  // the spectrum block only
    bool operator==(const TWindowBlock&) const = default;
};

using TWindowBlocks = std::array<std::optional<TWindowBlock>, kWindowSlots>;

std::optional<std::size_t> WindowSlotOfTag(std::int16_t tag);

// What a window unit keeps of a block read from a file until the window applies it.
struct TWindowPending {
    bool Flag = false;
    std::vector<std::uint8_t> Record;            // the handed-over bytes
    std::vector<TSpectrumPointHandOver> Points;  // the spectrum window only
};

// One window's hooks. An empty hook counts as "no" (or does nothing).
struct TWindowFileHooks {
    std::function<bool()> Exists;
    std::function<bool()> HasResults;
    // The header of the signal the window analysed (nothing: no result of any signal).
    // Set, it must equal the shown frame's header; the secondary window's always must.
    std::function<std::optional<TAdcPrm>()> AnalysedHeader;
    // The block as the window fills it from its controls and unit values.
    std::function<TWindowBlock()> Record;
    std::function<bool()> RestoreOpt;
    TWindowPending* Pending = nullptr;
    std::function<void()> Apply;
};

using TWindowFileTable = std::array<TWindowFileHooks, kWindowSlots>;

// The window blocks a file gets: the spectrum block whenever its window exists, the
// others when their window exists and has results; the secondary window's, and every
// window's with an AnalysedHeader hook, only when the header it analysed equals the shown
// frame's header byte for byte.
TWindowBlocks GatherWindowBlocks(const TWindowFileTable& table, const TAdcPrm& adcPrmFrame);

// Hands each block over to its window: nothing when the window's RestoreOpt is off;
// otherwise the pending record and flag are set and, when the window exists, its apply
// routine runs at once.
void HandOverWindowBlocks(const TWindowBlocks& blocks, TWindowFileTable& table);

}  // namespace vx
