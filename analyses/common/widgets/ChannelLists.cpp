/*
 * Refreshes the names and marks the frames of a window's channel lists. A broadcast code enters at
 * Changed, is tested against the rule masks, and each step it selects goes through Run, which
 * takes a new snapshot from the host for it.
 */
#include "analyses/common/widgets/ChannelLists.h"

#include <algorithm>
#include <utility>

#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/common/widgets/ChannelCombo.h"

namespace vx {

void ChannelCodeChanged(const TChannelListRules& rules, std::uint8_t code,
                        const std::function<void()>& refreshNames,
                        const std::function<void()>& markFrames) {
    // Shifting a 32-bit value by 32 or more is undefined, so such codes select nothing.
    if (code >= 32) return;
    const std::uint32_t bit = 1u << code;
    if ((rules.RefreshOn & bit) != 0 && refreshNames) refreshNames();
    if ((rules.MarkOn & bit) != 0 && markFrames) markFrames();
}

void TChannelLists::RefreshNames(const TOscSnapshot& s) const {
    // The earlier value is put back at the end, so a caller that had already set the flag stays
    // quiet.
    const bool was = Quiet != nullptr && *Quiet;
    if (Quiet != nullptr) *Quiet = true;
    for (TChannelCombo* c : Combos) {
        const int index = c->currentIndex();
        c->Refresh(s);
        // The index read before the refresh is clamped: 5 in a list of three items becomes 2, and
        // -1 becomes 0.
        if (KeepChoice && c->currentIndex() < 0 && c->count() > 0)
            c->setCurrentIndex(std::clamp(index, 0, c->count() - 1));
    }
    if (Quiet != nullptr) *Quiet = was;
}

void TChannelLists::MarkFrames(const TOscSnapshot& s) const {
    for (TChannelCombo* c : Combos) c->MarkFrame(s);
}

TChannelListUpkeep::TChannelListUpkeep(TAnalysisHost& host, TStep refreshNames, TStep markFrames)
    : host_(&host), refresh_(std::move(refreshNames)), mark_(std::move(markFrames)) {}

TChannelListUpkeep::TChannelListUpkeep(TAnalysisHost& host, std::function<TChannelLists()> lists,
                                       TStep afterRefresh)
    : host_(&host),
      refresh_([lists, after = std::move(afterRefresh)](const TOscSnapshot& s) {
          lists().RefreshNames(s);
          if (after) after(s);
      }),
      mark_([lists](const TOscSnapshot& s) { lists().MarkFrames(s); }) {}

void TChannelListUpkeep::Changed(std::uint8_t code, const TChannelListRules& rules) const {
    ChannelCodeChanged(
        rules, code, [this] { RefreshNames(); }, [this] { MarkFrames(); });
}

void TChannelListUpkeep::RefreshNames() const {
    Run(refresh_);
}

void TChannelListUpkeep::MarkFrames() const {
    Run(mark_);
}

void TChannelListUpkeep::Run(const TStep& step) const {
    TOscSnapshot s;
    // A default-constructed upkeep has no host and empty steps, and does nothing here.
    if (host_ != nullptr && step && host_->Snapshot(s)) step(s);
}

}  // namespace vx
