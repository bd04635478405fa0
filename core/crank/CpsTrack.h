// The fields of one extreme tracker of the analogue detector (the minimum or the maximum),
// shared by the scan and the confirmation.
#pragma once

#include <cstdint>

#include "core/crank/SeekCps.h"

namespace vx {

struct TTrack {
    double& Val;
    double& Conf;
    double& Mean;
    double& Sum;
    std::int32_t& Pos;
    std::int32_t& ConfPos;
    std::int32_t& NotBefore;
    std::int32_t& Count;
    bool& Armed;
    std::uint8_t& Code;
    std::int32_t& Clip;
    std::int32_t& Blank;
};

inline TTrack LowTrack(TSeekCpsPrm& P) {
    return {P.LowVal,       P.LowConf,  P.LowMean,  P.LowSum,  P.LowPos,  P.LowConfPos,
            P.LowNotBefore, P.LowCount, P.LowArmed, P.LowCode, P.LowClip, P.LowBlank};
}

inline TTrack HighTrack(TSeekCpsPrm& P) {
    return {P.HighVal,       P.HighConf,  P.HighMean,  P.HighSum,  P.HighPos,  P.HighConfPos,
            P.HighNotBefore, P.HighCount, P.HighArmed, P.HighCode, P.HighClip, P.HighBlank};
}

}  // namespace vx
