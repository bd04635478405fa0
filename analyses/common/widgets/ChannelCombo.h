// The channel lists of the analysis panels: the oscilloscope's channels as "N. caption",
// each in its channel's colour while it is on and grey while off; the frame turns red when
// the chosen channel is off while the list is enabled. A synchronisation list shows the
// synchronisation channel (number 9) in every item. The texts and colours come from the
// oscilloscope snapshot, refreshed on the broadcast's caption and on/off codes.
#pragma once

#include <QString>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "app/NumberedComboBox.h"

namespace vx {

enum class TChannelKind : std::uint8_t { Analog, Sync };

struct TChannelItem {
    QString Text;
    int Number = 0;
    TColor Colour = 0;
    bool operator==(const TChannelItem&) const = default;
};

// The items of a list: eight analogue channels, or count items of the synchronisation
// channel.
std::vector<TChannelItem> ChannelItems(const TOscSnapshot& s, TChannelKind kind, int count = 1);
// The channel an item stands for (8: the synchronisation channel).
int ChannelOfItem(TChannelKind kind, int index);
// clRed when the item's channel is off and the list enabled, else clBtnShadow.
TColor ChannelFrameColour(const TOscSnapshot& s, TChannelKind kind, int index, bool enabled);

class TChannelCombo final : public TNumberedComboBox {
    Q_OBJECT
public:
    // With noneItem the list starts with "Нет" (no channel) and the channels follow it.
    explicit TChannelCombo(TChannelKind kind, QWidget* parent = nullptr, int syncItems = 1,
                           bool noneItem = false);

    TChannelKind Kind() const { return kind_; }
    // The index of the first channel item (1 after "Нет").
    int FirstChannelItem() const { return noneItem_ ? 1 : 0; }
    // The chosen channel (8: synchronisation), -1 with no choice or "Нет".
    int Channel() const;
    // Texts and colours from the snapshot; the chosen index stays and no change is signalled.
    void Refresh(const TOscSnapshot& s);
    // The frame by the chosen channel's on flag.
    void MarkFrame(const TOscSnapshot& s);
    TColor FrameColor() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TChannelKind kind_;
    int syncItems_;
    bool noneItem_;
    TColor frame_ = clBtnShadow;
};

}  // namespace vx
