// The sequential mode's panel under the main chart: the firing order with a marker under
// the current cylinder, and the timer of the signal's absence (red) or presence (green).
// The analysis keeps the panel's model (engine/SecProbe.h); this shows it.
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/engine/SecDrivers.h"

namespace vx {

namespace {

constexpr int kMarkerWidth = 24;

// The bold font is set here, before anything measures the label: BuildContiguousPanel takes the
// marker row's height from the order label's font, and LayoutContiguous measures the order's text
// with it.
QLabel* PanelLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

// Must run before LayoutContiguous and ShowContiguous, which use the labels without a null check.
// Each widget hangs on a Qt parent, which deletes it.
void TSecMainChart::BuildContiguousPanel() {
    pnContiguous = new QWidget(this);
    pnContiguous->setObjectName("pnContiguous");
    // A plain child widget does not paint its palette's Window colour unless it fills its
    // background.
    pnContiguous->setAutoFillBackground(true);
    QPalette pal = pnContiguous->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    pnContiguous->setPalette(pal);
    auto* column = new QVBoxLayout(pnContiguous);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    lbContiguousCylinderOrder = PanelLabel(pnContiguous, "lbContiguousCylinderOrder");
    lbContiguousCylinderOrder->setAlignment(Qt::AlignCenter);
    column->addWidget(lbContiguousCylinderOrder);
    // The marker moves freely under the order's numbers.
    auto* markerRow = new QWidget(pnContiguous);
    // The marker is in no layout, so the row has no size hint to go by and needs a fixed height.
    markerRow->setFixedHeight(QFontMetrics(lbContiguousCylinderOrder->font()).height() + 2);
    lbContiguousCylinderMarker = PanelLabel(markerRow, "lbContiguousCylinderMarker");
    lbContiguousCylinderMarker->setAlignment(Qt::AlignCenter);
    lbContiguousCylinderMarker->setAutoFillBackground(true);
    QPalette mp = lbContiguousCylinderMarker->palette();
    mp.setColor(QPalette::Window, QColor(0xFF, 0xD0, 0x60));
    lbContiguousCylinderMarker->setPalette(mp);
    // ShowContiguous later moves only the left edge. The width must stay the one LayoutContiguous
    // passes on, or the computed position would not fit the drawn marker.
    lbContiguousCylinderMarker->setGeometry(0, 0, kMarkerWidth, markerRow->height());
    column->addWidget(markerRow);
    auto* timeRow = new QHBoxLayout;
    timeRow->setContentsMargins(0, 0, 0, 0);
    lbContiguousTime = PanelLabel(pnContiguous, "lbContiguousTime");
    lbContiguousTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbContiguousTimer = PanelLabel(pnContiguous, "lbContiguousTimer");
    // Equal stretch with the caption aligned right makes caption and timer meet in the middle of
    // the row.
    timeRow->addWidget(lbContiguousTime, 1);
    timeRow->addWidget(lbContiguousTimer, 1);
    column->addLayout(timeRow);
    pnContiguous->hide();
}

// Writes the layout into the caller's panel model and changes no widget. The measuring function
// holds the local font metrics by reference, so it must not be kept beyond this call.
void TSecMainChart::LayoutContiguous(TContiguousPanel& panel, const TSecSettings& settings) const {
    const QFontMetrics fm(lbContiguousCylinderOrder->font());
    // The order's label spans the chart's column.
    LayoutContiguousOrder(panel, settings, this->width(), kMarkerWidth, [&fm](std::string_view t) {
        return fm.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
    });
}

void TSecMainChart::ShowContiguous(const TContiguousPanel& panel) {
    if (!panel.Visible) {
        pnContiguous->hide();
        return;
    }
    lbContiguousCylinderOrder->setText(QString::fromStdString(panel.OrderText));
    lbContiguousCylinderMarker->setText(QString::fromStdString(panel.MarkerText));
    // The position counts from the left edge of the marker row, which starts where the order label
    // above it starts.
    lbContiguousCylinderMarker->move(panel.MarkerLeft, 0);
    lbContiguousTime->setText(QString::fromStdString(panel.TimeCaption));
    lbContiguousTimer->setText(QString::fromStdString(panel.TimerText));
    QPalette p = lbContiguousTimer->palette();
    p.setColor(QPalette::WindowText, panel.Green ? QColor(0, 0x80, 0) : QColor(0xFF, 0, 0));
    lbContiguousTimer->setPalette(p);
    pnContiguous->show();
}

// Takes over the engine's settings first, so that the cleared chart is laid out anew with them.
// Without an analysis nothing changes.
void TSecMainChart::ProbeAdvanced() {
    if (analysis_ == nullptr) return;
    settings_ = analysis_->Engine().Prm.Settings;
    ClearMainSeries();
    ApplyView();
}

}  // namespace vx
