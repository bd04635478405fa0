// The upkeep of a window's channel lists after the broadcast's channel codes (15 to 19), one
// for the six windows. Two things follow a code: the lists' names are refreshed (texts, and
// item colours that show which channels are on) and their frames are marked (red where the
// chosen channel is off). Which codes call for which is each window's rule, kept as data.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "app/Broadcast.h"

namespace vx {

class TAnalysisHost;
class TChannelCombo;

struct TChannelListRules {
    // Bits 1 << code of the codes that refresh the names, and of those that mark the frames.
    std::uint32_t RefreshOn = 0;
    std::uint32_t MarkOn = 0;
};

constexpr std::uint32_t ChannelCodes(std::initializer_list<std::uint8_t> codes) {
    std::uint32_t bits = 0;
    for (const std::uint8_t c : codes) bits |= 1u << c;
    return bits;
}

// The rule of most windows: a caption or an on/off switch refreshes the names, a switch also
// marks the frames.
inline constexpr TChannelListRules kChannelListRules{
    ChannelCodes({ncode::ChannelCaption, ncode::ChannelOnOff}),
    ChannelCodes({ncode::ChannelOnOff})};

// Runs what the code calls for under the rules: the names first, then the frames.
void ChannelCodeChanged(const TChannelListRules& rules, std::uint8_t code,
                        const std::function<void()>& refreshNames,
                        const std::function<void()>& markFrames);

// A window's channel lists.
struct TChannelLists {
    std::vector<TChannelCombo*> Combos;
    // The window's flag that holds its change handlers back; set while the names refresh.
    bool* Quiet = nullptr;
    // A list that lost its choice in a refresh takes its item again, within the list.
    bool KeepChoice = false;

    void RefreshNames(const TOscSnapshot& s) const;
    void MarkFrames(const TOscSnapshot& s) const;
};

// A window's upkeep of its lists, each step on the oscilloscope's state as the host gives it
// (nothing while there is none): what a code calls for, or one step alone (a window's show,
// its own set-up).
class TChannelListUpkeep {
public:
    using TStep = std::function<void(const TOscSnapshot&)>;

    TChannelListUpkeep() = default;
    // The window's own steps.
    TChannelListUpkeep(TAnalysisHost& host, TStep refreshNames, TStep markFrames);
    // The lists' steps, on the lists as the window has them at each step; afterRefresh, where
    // given, follows each refresh of the names.
    TChannelListUpkeep(TAnalysisHost& host, std::function<TChannelLists()> lists,
                       TStep afterRefresh = {});

    void Changed(std::uint8_t code, const TChannelListRules& rules = kChannelListRules) const;
    void RefreshNames() const;
    void MarkFrames() const;

private:
    void Run(const TStep& step) const;

    TAnalysisHost* host_ = nullptr;
    TStep refresh_, mark_;
};

}  // namespace vx
