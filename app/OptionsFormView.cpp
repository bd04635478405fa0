// The view page of the settings dialog: chart, selection and marker colours, the axis list
// with its panel and, in the extended view, the box list with its panel.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/OptionsForm.h"
#include "app/OptionsFormShared.h"
#include "app/SettingsTable.h"
#include "toolkit/ColorEdit.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace optform {

// An unknown name gives an empty string, not null, so the result can be used as text without a
// check.
const char* PairCaption(std::string_view control) {
    if (control == "rbOscShowMarker") return "Положение маркеров";
    if (control == "rbOscShowFrec") return "Эквивалентная частота";
    if (control == "rbRulerMarkingSingle") return "Один цилиндр";
    if (control == "rbRulerBoxAlignHr") return "Горизонтально";
    return "";
}

// Looks first in the table of axis check boxes, then among the five axis controls that
// BuildAxisPanel creates outside that table. Another control added there by hand must be named
// here too, or it will not be recognised.
bool IsAxisControl(std::string_view control) {
    for (const TAxisCheckRow& r : AxisCheckRows())
        if (control == r.Control) return true;
    return control == axctl::Left || control == axctl::Right || control == axctl::Color ||
           control == axctl::Transparency || control == axctl::Width;
}

// The property covers panels without a title, which Panel() makes as plain widgets that the cast
// does not catch. A widget without the property counts as no panel. w must not be null.
bool IsPanel(const QWidget* w) {
    return qobject_cast<const QGroupBox*>(w) != nullptr || w->property("panel").toBool();
}

}  // namespace optform

using namespace optform;

namespace {

// Entries not selected are written in their axis's edited colour.
class TAxisListDelegate final : public QStyledItemDelegate {
public:
    // Holds a reference, so the groups must outlive the list that uses the delegate.
    TAxisListDelegate(TOptionsGroups& groups, QObject* parent)
        : QStyledItemDelegate(parent), groups_(groups) {}
    // Paints the whole entry itself without calling the base class. The list row serves directly
    // as index into View.Axes, so the list must keep the order of that vector.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect,
                    option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        const auto row = static_cast<std::size_t>(index.row());
        // The list may briefly hold more rows than there are axes; such a row gets its background
        // but no text.
        if (row >= groups_.View.Axes.size()) return;
        p->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                           : QColorOf(groups_.View.Axes[row].Color));
        const QRect r = option.rect.adjusted(2, 0, 0, 0);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data().toString());
    }

private:
    TOptionsGroups& groups_;
};

// The bar that turns the dots of "..." into the DC sign.
class TDcBar final : public QWidget {
public:
    // The bar lies on top of a check box, so mouse events must pass through it for the box to stay
    // clickable there.
    TDcBar(const TOptionsGroups& groups, QWidget* parent) : QWidget(parent), groups_(groups) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is read at each paint, so a new DcBarColor shows with the next repaint.
        QPainter(this).fillRect(rect(), QColorOf(groups_.Axes.DcBarColor));
    }

private:
    const TOptionsGroups& groups_;
};

// A null title gives a plain widget instead of a group box. The panel takes over the layout, which
// must not belong to another widget, and has no parent itself until the caller adds it to a
// layout.
QWidget* Panel(const char* title, QLayout* layout) {
    QWidget* w =
        title ? static_cast<QWidget*>(new QGroupBox(QString::fromUtf8(title))) : new QWidget;
    w->setProperty("panel", true);
    w->setLayout(layout);
    layout->setSpacing(1);
    return w;
}

}  // namespace

// Returns the scroll area around the page, not the page itself; ScrollToBoxes relies on finding a
// QScrollArea at this position. The sections are registered by name so that their states can be
// addressed, as LoadColors does with pnMarkers.
QWidget* TfmOptions::BuildViewPage() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setSpacing(4);
    auto* top = new QHBoxLayout;
    QWidget* chart = BuildSection(og::Colors, "Экран", 2);
    QWidget* select = BuildSection(og::Colors, "Выделенная область");
    QWidget* markers = BuildSection(og::Colors, "Цвета маркеров");
    Register("pnChart", chart);
    Register("pnSelect", select);
    Register("pnMarkers", markers);
    top->addWidget(select);
    top->addWidget(markers);
    lay->addWidget(chart);
    lay->addLayout(top);

    // Axis list and panel.
    auto* axes = new QHBoxLayout;
    QWidget* area = Panel("Оси  ", axes);
    Register(axctl::Area, area);
    axisList_ = new QListWidget(area);
    axisList_->setObjectName("lbAxesList");
    axisList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not take ownership of a delegate, so the list is also given as its parent to
    // have it deleted.
    axisList_->setItemDelegate(new TAxisListDelegate(groups_, axisList_));
    axisList_->setFixedWidth(150);
    axisList_->setMinimumHeight(110);
    axes->addWidget(axisList_);
    axes->addWidget(BuildAxisPanel());
    // This signal also comes for selection by keyboard and for changes made in code.
    // AxisListClicked therefore checks syncing_ before it takes the change as the user's.
    connect(axisList_, &QListWidget::itemSelectionChanged, this, [this] { AxisListClicked(); });
    lay->addWidget(area);

    // Box list and panel: the extended view only.
    auto* boxes = new QHBoxLayout;
    // Kept as a member because ScrollToBoxes needs it as the target to scroll to.
    boxArea_ = Panel("Блоки  ", boxes);
    boxList_ = new QListWidget(boxArea_);
    boxList_->setObjectName("lbBoxList");
    boxList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    boxList_->setFixedWidth(130);
    boxList_->setMinimumHeight(110);
    boxes->addWidget(boxList_);
    boxes->addWidget(BuildBoxPanel());
    connect(boxList_, &QListWidget::itemSelectionChanged, this, [this] { BoxListClicked(); });
    lay->addWidget(boxArea_);
    lay->addStretch();
    // Nothing is squeezed below its size: what does not fit scrolls.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the width of the viewport but does not shrink below its minimum size. Since
    // the horizontal bar is off, just the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    return scroll;
}

// Check boxes fill rows of three, so the fifth (i = 4) lands in row 1, column 1. The rows below
// are fixed numbers, which leaves rows 0 to 2 for at most nine boxes; a tenth would share row 3
// with the radio pair.
QWidget* TfmOptions::BuildAxisPanel() {
    auto* grid = new QGridLayout;
    QWidget* panel = Panel(nullptr, grid);
    Register(axctl::AxisPanel, panel);
    int i = 0;
    for (const TAxisCheckRow& r : AxisCheckRows()) {
        auto* box = new QCheckBox(Q(r.Caption), panel);
        Register(r.Control, box);
        grid->addWidget(box, i / 3, i % 3);
        // clicked, unlike toggled, is not emitted by setChecked, so setting the box from code does
        // not come back as a user change. The name is copied into the handler, which outlives the
        // loop.
        connect(box, &QCheckBox::clicked, this,
                [this, name = std::string(r.Control)] { ControlChanged(name); });
        ++i;
    }
    auto* layoutRow = new QWidget(panel);
    layoutRow->setLayout(new QHBoxLayout);
    layoutRow->layout()->setContentsMargins(0, 0, 0, 0);
    AddRadioPair(layoutRow, axctl::Left, "Ось слева", axctl::Right, "Ось справа");
    grid->addWidget(layoutRow, 3, 0, 1, 3);

    auto* colorLabel = new QLabel(Q("Цвет оси:"), panel);
    auto* color = new TColorEdit(panel);
    color->setFixedWidth(130);
    color->SetShowDefaultColor(true);
    color->SetShowSystemColors(true);
    color->SetShowCustomColor(true);
    Register(axctl::Color, color, colorLabel);
    // Colour edits are entered in this second map as well, next to their registration as controls.
    colorEdits_[axctl::Color] = color;
    connect(color, &TColorEdit::Changed, this, [this] { ControlChanged(axctl::Color); });
    grid->addWidget(colorLabel, 4, 0);
    grid->addWidget(color, 4, 1);

    // The inner handler captures name by value because the reference parameter ends with this
    // call, while the connection lives as long as the edit.
    const auto spin = [&](const std::string& name, const char* caption, double lo, double hi,
                          const char* unit, int row) {
        auto* label = new QLabel(Q(caption), panel);
        auto* edit = new TSpinEdit(panel);
        edit->SetRange(lo, hi);
        edit->setFixedWidth(56);
        Register(name, edit, label);
        connect(edit, &TSpinEdit::ValueChanged, this, [this, name] { ControlChanged(name); });
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(Q(unit), panel), row, 2);
    };
    spin(axctl::Transparency, "Прозрачность:", 0, 80, "%", 5);
    spin(axctl::Width, "Толщина линии:", 1, 5, "px", 6);
    return panel;
}

// Caption, signal and marker panels are stacked in the left column; the settings common to them
// stand in the right one. The check boxes come from one table and are sorted into the panels by
// their Kind.
QWidget* TfmOptions::BuildBoxPanel() {
    auto* lay = new QGridLayout;
    QWidget* panel = Panel(nullptr, lay);
    Register(axctl::BoxPanel, panel);
    // Two columns of check boxes, then the radio pair across.
    const auto checks = [&](QWidget* parent, int kind) {
        auto* grid = static_cast<QGridLayout*>(parent->layout());
        int i = 0;
        for (const TBoxCheckRow& r : BoxCheckRows()) {
            if (r.Kind != kind) continue;
            auto* box = new QCheckBox(Q(r.Caption), parent);
            Register(r.Control, box);
            grid->addWidget(box, i / 2, i % 2);
            connect(box, &QCheckBox::clicked, this,
                    [this, name = std::string(r.Control)] { ControlChanged(name); });
            ++i;
        }
        // Rounds up so that a half-filled last row counts: five boxes occupy rows 0 to 2, and the
        // result 3 is the next free row.
        return (i + 1) / 2;
    };
    // The two buttons get a holder of their own, so the pair spans both columns without following
    // the widths of the check box columns.
    const auto pair = [&](QWidget* parent, int row, const std::string& zero, const char* zc,
                          const std::string& one, const char* oc) {
        auto* holder = new QWidget(parent);
        holder->setLayout(new QHBoxLayout);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        AddRadioPair(holder, zero, zc, one, oc);
        static_cast<QGridLayout*>(parent->layout())->addWidget(holder, row, 0, 1, 2);
    };
    QWidget* caption = Panel("Название  ", new QGridLayout);
    Register(axctl::CaptionPanel, caption);
    // The argument is evaluated first: the check boxes are created, and their row count tells pair
    // where to put the radio buttons.
    pair(caption, checks(caption, bkCaption), axctl::CapHorz, "Горизонтально", axctl::CapVert,
         "Вертикально");
    QWidget* signal = Panel("Параметры сигнала  ", new QGridLayout);
    Register(axctl::SignalPanel, signal);
    pair(signal, checks(signal, bkSignal), axctl::SigPlus, "+", axctl::SigMinus, "-");
    // The lookup works because checks has just registered the signal boxes. If the table has no
    // such row, no bar is made.
    if (QWidget* dc = Control("cbSigDC")) {
        // Just above the caption "...", whose dots it turns into the DC sign.
        dcBar_ = new TDcBar(groups_, dc);
        // A fixed rectangle inside the check box, 11 by 2 pixels and not managed by a layout. It
        // has to be adjusted by hand if the caption or its position changes.
        dcBar_->setGeometry(21, 3, 11, 2);
    }
    QWidget* marker = Panel("Параметры маркеров  ", new QGridLayout);
    Register(axctl::MarkerPanel, marker);
    checks(marker, bkMarker);
    lay->addWidget(caption, 0, 0);
    lay->addWidget(signal, 1, 0);
    lay->addWidget(marker, 2, 0);

    auto* commonGrid = new QGridLayout;
    QWidget* common = Panel("Привязка  ", commonGrid);
    int i = 0;
    for (const TBoxCheckRow& r : BoxCheckRows()) {
        // Rows with a negative Kind belong to no single panel and are collected here, one per
        // line.
        if (r.Kind >= 0) continue;
        auto* box = new QCheckBox(Q(r.Caption), common);
        Register(r.Control, box);
        commonGrid->addWidget(box, i, 0, 1, 2);
        connect(box, &QCheckBox::clicked, this,
                [this, name = std::string(r.Control)] { ControlChanged(name); });
        ++i;
    }
    // The first free row after the boxes; the colour goes there and the transparency one row
    // below.
    const int row = i;
    auto* colorLabel = new QLabel(Q("Цвет блока:"), common);
    auto* color = new TColorEdit(common);
    color->setFixedWidth(130);
    // Offered here but not for the axis colour: for a box, clNone means that the chart's colour is
    // used.
    color->SetShowNoColor(true);
    color->SetShowDefaultColor(true);
    color->SetShowSystemColors(true);
    color->SetShowCustomColor(true);
    Register(axctl::BoxColor, color, colorLabel);
    colorEdits_[axctl::BoxColor] = color;
    connect(color, &TColorEdit::Changed, this, [this] { ControlChanged(axctl::BoxColor); });
    commonGrid->addWidget(colorLabel, row, 0);
    commonGrid->addWidget(color, row, 1);
    auto* transLabel = new QLabel(Q("Прозрачность:"), common);
    auto* trans = new TSpinEdit(common);
    trans->SetRange(0, 80);
    trans->setFixedWidth(56);
    Register(axctl::BoxTransparency, trans, transLabel);
    connect(trans, &TSpinEdit::ValueChanged, this,
            [this] { ControlChanged(axctl::BoxTransparency); });
    commonGrid->addWidget(transLabel, row + 1, 0);
    commonGrid->addWidget(trans, row + 1, 1);
    lay->addWidget(common, 0, 1, 3, 1);
    return panel;
}

// The pages are addressed by their enum value, so they must be added in the order of TOptionsPage.
// If the page there is not a scroll area, nothing happens.
void TfmOptions::ScrollToBoxes() {
    if (auto* scroll = qobject_cast<QScrollArea*>(pages_->widget(tsView)))
        scroll->ensureWidgetVisible(boxArea_);
}

// ---- Lists ----

void TfmOptions::FillAxisListWidget() {
    // The old value is put back instead of false, so a call made while an outer function is
    // already syncing does not end that guard early. Selection signals raised during the refill
    // are ignored by AxisListClicked.
    const bool was = syncing_;
    syncing_ = true;
    axisList_->clear();
    for (const std::string& t : groups_.Axes.AxisTexts()) axisList_->addItem(Q(t));
    syncing_ = was;
    // Clearing the list lost its selection, so it is restored from the model once the new rows
    // exist.
    SyncListSelections();
}

// The model decides which box kinds are on offer, so this must run after each step that may change
// BoxKinds, as AxisListClicked does after AxisClick.
void TfmOptions::FillBoxListWidget() {
    const bool was = syncing_;
    syncing_ = true;
    boxList_->clear();
    for (int kind : groups_.Axes.BoxKinds) boxList_->addItem(Q(BoxKindCaption(kind)));
    syncing_ = was;
    SyncListSelections();
}

// Carries selection and current row from the model to both lists; the two click handlers carry
// them the other way.
void TfmOptions::SyncListSelections() {
    const bool was = syncing_;
    syncing_ = true;
    const TAxisOptionsModel& m = groups_.Axes;
    // Stops at the shorter of list and flags, so a list not yet refilled is not indexed past its
    // end. The current row is set last and with NoUpdate, which leaves the selection alone: with
    // rows 0 and 2 selected and row 2 current, both stay selected.
    const auto sync = [](QListWidget* list, const std::vector<bool>& selected, int current) {
        for (int i = 0; i < list->count() && i < static_cast<int>(selected.size()); ++i)
            list->item(i)->setSelected(selected[static_cast<std::size_t>(i)]);
        if (current >= 0 && current < list->count())
            list->selectionModel()->setCurrentIndex(list->model()->index(current, 0),
                                                    QItemSelectionModel::NoUpdate);
    };
    sync(axisList_, m.AxisSelected, m.AxisCurrent);
    sync(boxList_, m.BoxSelected, m.BoxCurrent);
    syncing_ = was;
}

// The model must have the new flags and current row before AxisClick works on them. After that the
// box list is rebuilt, which also syncs both selections, and PushControls brings the control
// states to the widgets.
void TfmOptions::AxisListClicked() {
    if (syncing_ || groups_.Loading) return;
    TAxisOptionsModel& m = groups_.Axes;
    for (int i = 0; i < axisList_->count() && i < static_cast<int>(m.AxisSelected.size()); ++i)
        m.AxisSelected[static_cast<std::size_t>(i)] = axisList_->item(i)->isSelected();
    // currentRow gives -1 when no row is current, and the model receives it unchanged.
    m.AxisCurrent = axisList_->currentRow();
    m.AxisClick();
    FillBoxListWidget();
    PushControls();
}

// Works like AxisListClicked, except that the set of boxes is not refilled here; syncing the
// selections is enough to show what BoxClick changed in them.
void TfmOptions::BoxListClicked() {
    if (syncing_ || groups_.Loading) return;
    TAxisOptionsModel& m = groups_.Axes;
    for (int i = 0; i < boxList_->count() && i < static_cast<int>(m.BoxSelected.size()); ++i)
        m.BoxSelected[static_cast<std::size_t>(i)] = boxList_->item(i)->isSelected();
    m.BoxCurrent = boxList_->currentRow();
    m.BoxClick();
    SyncListSelections();
    PushControls();
}

}  // namespace vx
