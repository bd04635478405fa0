/*
 * Moves the settings blocks of the analysis windows between a table of hooks and an array with one
 * optional block per slot. The slot index ties everything together: it selects the layout in
 * kWindowBlocks, the window's hooks and the block itself. Gathering skips slots that fail its
 * conditions, then sizes each record and zeroes its reserved bytes. Handing over copies only the
 * leading bytes into the window's pending record, then flags it.
 */
#include "oscilloscope/datafile/WindowBlocks.h"

#include <algorithm>

namespace vx {

namespace {

constexpr std::size_t kSecondaryReserved = 32;

bool Yes(const std::function<bool()>& f) {
    return f && f();
}

// Reserved bytes are written as zero, whatever the window left in them: everything
// past the handed-over part, and the leading 32 bytes of the secondary block.
void ClearReserved(TWindowSlot slot, TWindowBlock& b) {
    const std::size_t hand = kWindowBlocks[static_cast<std::size_t>(slot)].HandOver;
    if (slot != TWindowSlot::Spectrum) {
        std::fill(b.Record.begin() + static_cast<std::ptrdiff_t>(hand), b.Record.end(), 0);
        // For the secondary block this leaves only bytes 32 to 112 as the window filled them.
        if (slot == TWindowSlot::Secondary) std::fill_n(b.Record.begin(), kSecondaryReserved, 0);
        b.Points.clear();
        return;
    }
    // Clears bytes 28 to 91 and stops there, so the point count at 92 to 95 survives.
    std::fill(b.Record.begin() + static_cast<std::ptrdiff_t>(hand),
              b.Record.begin() + static_cast<std::ptrdiff_t>(kSpectrumCountOffset), 0);
    for (TSpectrumPoint& p : b.Points)
        std::fill(p.begin() + static_cast<std::ptrdiff_t>(kSpectrumPointHandOver), p.end(), 0);
}

}  // namespace

std::optional<std::size_t> WindowSlotOfTag(std::int16_t tag) {
    for (std::size_t i = 0; i < kWindowSlots; ++i)
        if (kWindowBlocks[i].Tag == tag) return i;
    return std::nullopt;
}

TWindowBlocks GatherWindowBlocks(const TWindowFileTable& table, const TAdcPrm& adcPrmFrame) {
    TWindowBlocks out;
    for (std::size_t i = 0; i < kWindowSlots; ++i) {
        const TWindowFileHooks& h = table[i];
        if (!Yes(h.Exists) || !h.Record) continue;
        const auto slot = static_cast<TWindowSlot>(i);
        if (slot != TWindowSlot::Spectrum && !Yes(h.HasResults)) continue;
        if (slot == TWindowSlot::Secondary || h.AnalysedHeader) {
            // Results of another signal must not travel with this one.
            const std::optional<TAdcPrm> analysed =
                h.AnalysedHeader ? h.AnalysedHeader() : std::nullopt;
            // Without a header there is nothing to match, so a secondary window lacking the hook
            // is skipped too.
            if (!analysed || EncodeAdcPrm(*analysed) != EncodeAdcPrm(adcPrmFrame)) continue;
        }
        TWindowBlock b = h.Record();
        // Must come before ClearReserved, whose fills assume a record of full size.
        b.Record.resize(kWindowBlocks[i].Size, 0);
        ClearReserved(slot, b);
        out[i] = std::move(b);
    }
    return out;
}

void HandOverWindowBlocks(const TWindowBlocks& blocks, TWindowFileTable& table) {
    for (std::size_t i = 0; i < kWindowSlots; ++i) {
        if (!blocks[i]) continue;
        TWindowFileHooks& h = table[i];
        if (!Yes(h.RestoreOpt) || h.Pending == nullptr) continue;
        const TWindowBlock& b = *blocks[i];
        const std::size_t n = std::min(kWindowBlocks[i].HandOver, b.Record.size());
        // Zeroing the full length first covers short records: 100 bytes for slot 0 leave the last
        // 13 of 113 zero.
        h.Pending->Record.assign(kWindowBlocks[i].HandOver, 0);
        std::copy_n(b.Record.begin(), n, h.Pending->Record.begin());
        h.Pending->Points.clear();
        if (static_cast<TWindowSlot>(i) == TWindowSlot::Spectrum) {
            h.Pending->Points.resize(b.Points.size());
            for (std::size_t k = 0; k < b.Points.size(); ++k)
                std::copy_n(b.Points[k].begin(), kSpectrumPointHandOver,
                            h.Pending->Points[k].begin());
        }
        // Set once record and points are complete, and before Apply runs; without an existing
        // window it simply stays set.
        h.Pending->Flag = true;
        if (Yes(h.Exists) && h.Apply) h.Apply();
    }
}

}  // namespace vx
