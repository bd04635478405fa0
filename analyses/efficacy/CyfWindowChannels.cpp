// The efficacy window's answers to the oscilloscope's channel codes 15 to 19.
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"

namespace vx {

TOscSnapshot TfmCyf::RefreshChannelCombos() {
    TOscSnapshot s;
    Snapshot(s);
    TChannelLists lists{{cbChCps, cbChTrigger}};
    lists.Combos.insert(lists.Combos.end(), cbChPhase.begin(), cbChPhase.end());
    lists.RefreshNames(s);
    return s;
}

void TfmCyf::ChannelCaptionChanged() {
    RefreshChannelCombos();
    views_->UpdateChannelTexts();
}

void TfmCyf::ChannelsChanged(std::uint8_t code) {
    // More than the lists follow these codes here: the views' texts, colours and sensors.
    switch (code) {
        case ncode::ChannelCaption:
            ChannelCaptionChanged();
            break;
        case ncode::ChannelOnOff:
            ChannelOnOffChanged();
            break;
        case ncode::ChannelColor:
            ChannelColorChanged();
            break;
        case ncode::ChannelSensor:
            SensorChanged();
            break;
        case ncode::ChannelInversion:
            InversionChanged();
            break;
        default:
            break;
    }
}

void TfmCyf::ChannelOnOffChanged() {
    ChannelCaptionChanged();
    views_->UpdateExtraColors();  // the items' colours show which channels are on
    if (!panelUpdating_) ReadCalcPrm();
}

void TfmCyf::ChannelColorChanged() {
    ChannelCaptionChanged();
    views_->UpdateExtraColors();
}

void TfmCyf::SensorChanged() {
    views_->SensorChanged();
}

void TfmCyf::InversionChanged() {
    views_->InversionChanged();
}

}  // namespace vx
