// The owner-painted channel tabs: a gradient in the channel's colour, the caption in a
// contrasting grey, "D" and the amplifier arrow on tabs 6 and 8, the inversion bar.
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "charts/tools/AxisControlToolEx.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscPanelWindow.h"
#include "oscilloscope/signal/OscControls.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

// The low byte of a TColor is red, so 0x0000FF gives pure red. ColorToRGB runs first, since a
// system colour such as clBtnFace is a code rather than three components.
QColor Q(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

// Packs the bytes in the order in which Q reads them; alpha is dropped.
TColor FromQ(const QColor& c) {
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
           static_cast<TColor>(c.blue()) << 16;
}

}  // namespace

// The base class paintEvent is not called, so what PaintTab draws is the whole look of a tab;
// without a handler a tab shows only its centred text.
void TChannelTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        if (PaintTab)
            PaintTab(p, i, r);
        else
            p.drawText(r, Qt::AlignCenter, tabText(i));
    }
}

// The tab is made current before the callback, so the handler acts on the active channel. A
// handled double click does not reach QTabBar.
void TChannelTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
    const int i = tabAt(event->position().toPoint());
    if (i >= 0 && event->button() == Qt::LeftButton && OnDblClick) {
        setCurrentIndex(i);
        OnDblClick(i);
        return;
    }
    QTabBar::mouseDoubleClickEvent(event);
}

// The handler gets the global position, which is what placing a popup menu needs.
void TChannelTabBar::mouseReleaseEvent(QMouseEvent* event) {
    const int i = tabAt(event->position().toPoint());
    if (i >= 0 && event->button() == Qt::RightButton && OnRightUp) {
        OnRightUp(i, event->globalPosition().toPoint());
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}

// The text width plus 14 pixels, but at least 24: a caption 8 pixels wide gets 24, not 22. The
// height stays the base class's.
QSize TChannelTabBar::tabSizeHint(int index) const {
    const QSize s = QTabBar::tabSizeHint(index);
    return {std::max(24, fontMetrics().horizontalAdvance(tabText(index)) + 14), s.height()};
}

TChannelPageControl::TChannelPageControl(QWidget* parent)
    : QTabWidget(parent), bar_(new TChannelTabBar(this)) {
    bar_->setExpanding(false);
    bar_->setDrawBase(false);
    // QTabWidget needs a replacement tab bar to be set before the first page is added.
    setTabBar(bar_);
}

void TChannelPageControl::paintEvent(QPaintEvent* event) {
    QTabWidget::paintEvent(event);
    QPainter p(this);
    const QRect bar = bar_->geometry();
    p.fillRect(QRect(0, bar.bottom() + 1, width(), 2), Q(CardColor));
}

// The reference channel counts as shown while its picture is visible, even with its axis hidden.
bool TChannelTabs::TabShown(int ch) const {
    if (ch == kChEtalon && hooks_.RefPictureVisible && hooks_.RefPictureVisible()) return true;
    const TAxisControlToolEx* t = w_.ChannelAxis(ch);
    return t && t->Visible();
}

// Computes each channel's colours into the state and then requests a repaint. PaintTab only reads
// the stored values, so a change of colour, visibility or active tab needs this call and not just
// update().
void TChannelTabs::RepaintTabs() {
    TOscState& st = w_.State();
    const TColor page = FromQ(pcCh->palette().color(QPalette::Window));
    const int active = ActiveChannel();
    for (int ch = 0; ch < kOscChannels; ++ch) {
        const TTabLook look =
            ChannelTabLook(TabShown(ch), ch == active, w_.ChannelAxis(ch)->Color(), page);
        st.TabColor[static_cast<std::size_t>(ch)] = look.Background;
        st.TabTextColor[static_cast<std::size_t>(ch)] = look.Text;
    }
    if (active >= 0) {
        const auto a = static_cast<std::size_t>(active);
        pcCh->CardColor = st.TabColor[a];
        QLineEdit* ed = edCaption[a];
        QPalette pal = ed->palette();
        pal.setColor(QPalette::Base, Q(st.TabColor[a]));
        pal.setColor(QPalette::Text, Q(st.TabTextColor[a]));
        ed->setPalette(pal);
    }
    pcCh->Bar()->update();
    pcCh->update();
}

void TChannelTabs::PaintTab(QPainter& p, int ch, const QRect& r) {
    const TOscState& st = w_.State();
    const auto i = static_cast<std::size_t>(ch);
    const TColor bg = st.TabColor[i];
    const TColor text = st.TabTextColor[i];
    const bool active = ch == ActiveChannel();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, Q(bg));
    g.setColorAt(1, Q(ShiftColor(bg, 64)));
    // Inactive tabs start two pixels lower, so the active one stands out.
    const QRect face = active ? r : r.adjusted(0, 2, 0, 0);
    p.fillRect(face.adjusted(1, 0, -1, 0), g);
    p.setPen(Q(ShiftColor(bg, -48)));
    p.drawRect(face.adjusted(1, 0, -2, -1));

    QFont f = p.font();
    f.setBold(false);
    QString caption = pcCh->tabText(ch);
    int arrowRoom = 0;
    // Indexes 5 and 7 are the tabs numbered 6 and 8; in differential mode D replaces the number.
    if (ch == 5 || ch == 7) {
        const bool dif = ch == 5 ? w_.Controls().DifCh5 : w_.Controls().DifCh7;
        const std::uint8_t pga = ch == 5 ? st.PgaCh6 : st.PgaCh8;
        caption = dif ? "D" : QString::number(ch + 1);
        f.setBold(active);
        if (pga > 0) arrowRoom = 5;
    }
    p.setFont(f);
    const QFontMetrics fm(f);
    const int tw = fm.horizontalAdvance(caption) + arrowRoom;
    // Caption right-aligned on tabs 6 and 8 (the arrow after it), centred elsewhere.
    const int right = face.right() - 4;
    // With face.right() at 40, an 8-pixel caption and 5 pixels for the arrow, x is 36 - 13 = 23;
    // the caption ends at 31 and the arrow head spans 32 to 36.
    const int x = (ch == 5 || ch == 7) ? right - tw : face.center().x() - tw / 2;
    const int baseline = face.center().y() + fm.ascent() / 2 - 1;
    p.setPen(Q(text));
    p.drawText(x, baseline, caption);
    if (arrowRoom > 0) {
        const int ax = x + fm.horizontalAdvance(caption) + 3;
        const int top = baseline - fm.ascent() + 2;
        QPainterPath arrow;
        arrow.moveTo(ax, top);
        arrow.lineTo(ax - 2, top + 3);
        arrow.lineTo(ax + 2, top + 3);
        arrow.closeSubpath();
        p.fillPath(arrow, Q(text));
        p.drawLine(ax, top + 3, ax, baseline);
    }
    // The synchronisation tab has no inversion button, hence the null test.
    const QAbstractButton* inv = btInverse[i];
    if (inv && inv->isChecked()) {
        const int y = baseline - fm.ascent() + 1;
        p.drawLine(x - (active ? 1 : 0), y, x + tw, y);
    }
}

}  // namespace vx
