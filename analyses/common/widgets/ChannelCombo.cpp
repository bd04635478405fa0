/*
 * Fills a combo box with channel captions and colours from an oscilloscope snapshot and draws a
 * frame whose colour flags a switched-off choice. Refresh rebuilds the items, MarkFrame works out
 * and stores the frame colour, and paintEvent draws the stored one.
 */
#include "analyses/common/widgets/ChannelCombo.h"

#include <QPainter>
#include <QSignalBlocker>

namespace vx {

namespace {

bool ChannelIsOn(const TOscSnapshot& s, int channel) {
    if (channel == kSyncChannel) return s.SyncOn;
    // The range is tested before the array is read; an index outside it counts as off.
    return channel >= 0 && channel < kAnalogChannels && s.ChannelOn[channel];
}

}  // namespace

std::vector<TChannelItem> ChannelItems(const TOscSnapshot& s, TChannelKind kind, int count) {
    std::vector<TChannelItem> items;
    // An analogue list ignores count; a synchronisation list has at least one item, even for a
    // count of 0.
    const int n = kind == TChannelKind::Analog ? kAnalogChannels : std::max(1, count);
    for (int i = 0; i < n; ++i) {
        const int ch = ChannelOfItem(kind, i);
        items.push_back({QString::fromStdString(s.Captions[ch]), ch + 1,
                         ChannelIsOn(s, ch) ? s.Colours[ch] : clGray});
    }
    return items;
}

int ChannelOfItem(TChannelKind kind, int index) {
    return kind == TChannelKind::Sync ? kSyncChannel : index;
}

TColor ChannelFrameColour(const TOscSnapshot& s, TChannelKind kind, int index, bool enabled) {
    if (!enabled || index < 0) return clBtnShadow;
    return ChannelIsOn(s, ChannelOfItem(kind, index)) ? clBtnShadow : clRed;
}

TChannelCombo::TChannelCombo(TChannelKind kind, QWidget* parent, int syncItems, bool noneItem)
    : TNumberedComboBox(parent), kind_(kind), syncItems_(syncItems), noneItem_(noneItem) {
    Refresh(TOscSnapshot{});
    setCurrentIndex(0);
}

int TChannelCombo::Channel() const {
    // With the no-channel item, index 0 gives 0 - 1 = -1 and index 3 of an analogue list gives
    // channel 2.
    const int item = currentIndex() - FirstChannelItem();
    return item < 0 ? -1 : ChannelOfItem(kind_, item);
}

void TChannelCombo::Refresh(const TOscSnapshot& s) {
    // Clearing and refilling would otherwise signal index changes that the user did not make.
    const QSignalBlocker block(this);
    const int index = currentIndex();
    clear();
    if (noneItem_) AddNumberedItem(QStringLiteral("Нет"), 0, clWindowText);
    for (const TChannelItem& item : ChannelItems(s, kind_, syncItems_))
        AddNumberedItem(item.Text, item.Number, item.Colour);
    setCurrentIndex(index < count() ? index : -1);
}

void TChannelCombo::MarkFrame(const TOscSnapshot& s) {
    const TColor c = ChannelFrameColour(s, kind_, currentIndex() - FirstChannelItem(), isEnabled());
    if (c == frame_) return;
    frame_ = c;
    update();
}

void TChannelCombo::paintEvent(QPaintEvent* event) {
    TNumberedComboBox::paintEvent(event);
    const TColor rgb = ColorToRGB(frame_);
    QPainter p(this);
    p.setPen(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel past the rectangle's width and height, so both shrink
    // by 1 to stay inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vx
