#include "oscilloscope/datafile/WindowBlocks.h"

#include <algorithm>

namespace vx {

namespace {

bool Yes(const std::function<bool()>& f) {
    return f && f();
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
        if (slot == TWindowSlot::Secondary) {
            // Results of another signal must not travel with this one.
            const std::optional<TAdcPrm> analysed =
                h.AnalysedHeader ? h.AnalysedHeader() : std::nullopt;
            if (!analysed || EncodeAdcPrm(*analysed) != EncodeAdcPrm(adcPrmFrame)) continue;
        }
        TWindowBlock b = h.Record();
        b.Record.resize(kWindowBlocks[i].Size, 0);
        if (slot != TWindowSlot::Spectrum) b.Points.clear();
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
        h.Pending->Record.assign(kWindowBlocks[i].HandOver, 0);
        std::copy_n(b.Record.begin(), n, h.Pending->Record.begin());
        h.Pending->Points.clear();
        if (static_cast<TWindowSlot>(i) == TWindowSlot::Spectrum) {
            h.Pending->Points.resize(b.Points.size());
            for (std::size_t k = 0; k < b.Points.size(); ++k)
                std::copy_n(b.Points[k].begin(), kSpectrumPointHandOver,
                            h.Pending->Points[k].begin());
        }
        h.Pending->Flag = true;
        if (Yes(h.Exists) && h.Apply) h.Apply();
    }
}

}  // namespace vx
