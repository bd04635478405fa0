#include "analyses/common/widgets/ChannelLists.h"

#include <algorithm>

#include "analyses/common/widgets/ChannelCombo.h"

namespace vx {

void ChannelCodeChanged(const TChannelListRules& rules, std::uint8_t code,
                        const std::function<void()>& refreshNames,
                        const std::function<void()>& markFrames) {
    if (code >= 32) return;
    const std::uint32_t bit = 1u << code;
    if ((rules.RefreshOn & bit) != 0 && refreshNames) refreshNames();
    if ((rules.MarkOn & bit) != 0 && markFrames) markFrames();
}

void TChannelLists::RefreshNames(const TOscSnapshot& s) const {
    const bool was = Quiet != nullptr && *Quiet;
    if (Quiet != nullptr) *Quiet = true;
    for (TChannelCombo* c : Combos) {
        const int index = c->currentIndex();
        c->Refresh(s);
        if (KeepChoice && c->currentIndex() < 0 && c->count() > 0)
            c->setCurrentIndex(std::clamp(index, 0, c->count() - 1));
    }
    if (Quiet != nullptr) *Quiet = was;
}

void TChannelLists::MarkFrames(const TOscSnapshot& s) const {
    for (TChannelCombo* c : Combos) c->MarkFrame(s);
}

}  // namespace vx
