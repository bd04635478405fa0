/*
 * Shows the times of two markers, or the ends of the selection, with their interval and an
 * equivalent value such as the frequency. The readout appears twice: in the group's labels and in
 * a grid box on the chart, which is filled from the labels. UpdateMarkerBox redraws what depends
 * on the mode (captions, hints, background, menu), and ChangeMarkerSelectPos redraws the numbers.
 * Each calls the other when needed, and the sender argument keeps that from going round in
 * circles. The options object holds the chosen mode, band and angle, so a click changes the option
 * first and then refreshes.
 */
#include "oscilloscope/panel/OscMarkerBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

#include "app/Broadcast.h"
#include "app/MainImages.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/panel/OscMarkers.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The unit of the rate knob, which the frequency readout shares.
const char* const kFrequencyUnit = "Гц";
// The settings dialog's page of the oscilloscope.
constexpr int kOscOptionsPage = 2;
// The caption line of the group, where a click switches the readout mode.
constexpr int kCaptionLineHeight = 16;

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// The order matters: the group attaches a handler to MarkerPosBox, the menu is a child of
// gbMarker, and the first UpdateMarkerBox uses the tools, the labels and the menu.
TOscMarkerBox::TOscMarkerBox(TChart& chart, TChartScrollControlBar& bar, TOscOptions& options,
                             TOscState& state, QWidget* parent)
    : QObject(parent), chart_(chart), bar_(bar), options_(options), state_(state) {
    BuildTools();
    BuildGroup(parent);
    BuildAngleMenu();
    UpdateMarkerBox(nullptr);
}

TOscMarkerBox::~TOscMarkerBox() {
    // The tools stay on the chart a little longer than this object: nothing here is called.
    stxMain->OnChange = nullptr;
    stxMain->OnChangeSelected = nullptr;
    mrtxM1->OnChange = nullptr;
    mrtxM2->OnChange = nullptr;
    MarkerPosBox->OnBoxVisibleChange = nullptr;
    MarkerPosBox->OnDblClick = nullptr;
    TGridBoxCell cell;
    // The cell holds a bare pointer to the angle menu, which dies with this object, so it is taken
    // out of the box first.
    if (MarkerPosBox->GetCell(1, 1, cell)) {
        cell.PopupMenu = nullptr;
        MarkerPosBox->SetCell(1, 1, cell);
    }
}

// Creates the tools as children of the chart, which owns them; this class keeps plain pointers and
// connects their callbacks.
void TOscMarkerBox::BuildTools() {
    stxMain = new TSelectedToolEx(&chart_);
    stxMain->setObjectName("stxMain");
    stxMain->SetParentChart(&chart_);
    bar_.Binding().SetSelected(stxMain);
    stxMain->OnChange = [this](TSelectedToolEx*) { ChangeMarkerSelectPos(stxMain); };
    // Tells the hook whether a selection exists now, then broadcasts the change. A move of the
    // selection's ends arrives through OnChange instead.
    stxMain->OnChangeSelected = [this](TSelectedToolEx*) {
        if (Hooks.SelectionExists) Hooks.SelectionExists(stxMain->Selected());
        if (Hooks.Broadcast) Hooks.Broadcast(ncode::SelectionChanged);
    };

    const TColor colors[2] = {clRed, clBlue};
    const char symbols[2] = {'1', '2'};
    for (int i = 0; i < 2; ++i) {
        auto* m = new TMarkerToolEx(&chart_);
        m->setObjectName(i == 0 ? "mrtxM1" : "mrtxM2");
        // On the chart first: the axis is kept by its name on it.
        m->SetParentChart(&chart_);
        m->SetAxis(chart_.BottomAxis());
        m->SetAttach(maToSignal);
        m->SetIconSymbol(symbols[i]);
        // The markers start at a quarter and three quarters of the axis, so they don't lie on each
        // other.
        m->SetInitAxisPos(i == 0 ? 0.25 : 0.75);
        TPen pen = m->Pen();
        pen.Color = colors[i];
        m->SetPen(pen);
        m->Hint = "Маркер " + std::to_string(i + 1);
        m->OnChange = [this](TMarkerToolEx* sender) { ChangeMarkerSelectPos(sender); };
        (i == 0 ? mrtxM1 : mrtxM2) = m;
    }
    bar_.Marker1 = mrtxM1;
    bar_.Marker2 = mrtxM2;

    // The guide line is a marker on the left axis, so it runs across the chart. It has no icon and
    // no shortcut, and stays hidden until btLine is pressed.
    mrtxLine = new TMarkerToolEx(&chart_);
    mrtxLine->setObjectName("mrtxLine");
    mrtxLine->SetParentChart(&chart_);
    mrtxLine->SetAxis(chart_.LeftAxis());
    mrtxLine->SetInitAxisPos(0.5);
    TPen pen = mrtxLine->Pen();
    pen.Color = clPurple;
    pen.Width = 2;
    mrtxLine->SetPen(pen);
    mrtxLine->SetIconWidth(0);
    mrtxLine->SetIconHeight(0);
    mrtxLine->EnabledShortCut = false;
    mrtxLine->SetVisible(false);

    MarkerPosBox = new TGridBoxToolEx(&chart_);
    MarkerPosBox->setObjectName("MarkerPosBox");
    MarkerPosBox->SetParentChart(&chart_);
    MarkerPosBox->SetColRow(2, 2);
    MarkerPosBox->SetSize(200, 34);
    MarkerPosBox->SetVisible(false);
    // A double click on the box does the same as a left click on the group's caption: it flips the
    // preferred mode.
    MarkerPosBox->OnDblClick = [this](TCustomBoxToolEx*) {
        options_.MarkerOrSelect = !options_.MarkerOrSelect;
        UpdateMarkerBox(MarkerPosBox);
    };
}

// Besides the labels this connects the two buttons. The group and the frequency labels have no
// click signal of their own, so their mouse events are taken in eventFilter.
void TOscMarkerBox::BuildGroup(QWidget* parent) {
    gbMarker = new QGroupBox(parent);
    gbMarker->setObjectName("gbMarker");
    gbMarker->installEventFilter(this);
    lbM1TimeCaption = MakeLabel(gbMarker, "lbM1TimeCaption", "T1=");
    lbM1Time = MakeLabel(gbMarker, "lbM1Time", "");
    lbM2TimeCaption = MakeLabel(gbMarker, "lbM2TimeCaption", "T2=");
    lbM2Time = MakeLabel(gbMarker, "lbM2Time", "");
    lbM21TimeDelta = MakeLabel(gbMarker, "lbM21TimeDelta", "Δ");
    lbM21TimeCaption = MakeLabel(gbMarker, "lbM21TimeCaption", "T=");
    lbM21Time = MakeLabel(gbMarker, "lbM21Time", "");
    lbFrecCaption = MakeLabel(gbMarker, "lbFrecCaption", "F=");
    lbFrec = MakeLabel(gbMarker, "lbFrec", "-");
    for (QLabel* l : {lbFrecCaption, lbFrec}) {
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }
    // A minimum width keeps the columns from jumping as the numbers change length.
    for (QLabel* l : {lbM1Time, lbM2Time, lbM21Time, lbFrec}) l->setMinimumWidth(72);

    btMarkerPosBox = new QToolButton(gbMarker);
    btMarkerPosBox->setObjectName("btMarkerPosBox");
    btMarkerPosBox->setCheckable(true);
    btMarkerPosBox->setText("▣");
    connect(btMarkerPosBox, &QToolButton::toggled, this,
            [this](bool down) { MarkerPosBox->SetVisible(down); });
    MarkerPosBox->OnBoxVisibleChange = [this](TCustomBoxToolEx*) {
        // The box can also be hidden or shown from elsewhere, so the button follows it. Blocking
        // the signals stops setChecked from calling SetVisible again through toggled.
        const QSignalBlocker block(btMarkerPosBox);
        btMarkerPosBox->setChecked(MarkerPosBox->Visible());
        // A box just shown comes in front of the ruler's band and the boxes it may lie on.
        if (MarkerPosBox->Visible()) MarkerPosBox->BringToTop();
    };
    btLine = new QToolButton(gbMarker);
    btLine->setObjectName("btLine");
    btLine->setCheckable(true);
    btLine->setText("—");
    btLine->setToolTip("Показать / скрыть направляющую линию");
    connect(btLine, &QToolButton::toggled, this, [this](bool down) {
        mrtxLine->SetVisible(down);
        chart_.Invalidate();
    });

    auto* g = new QGridLayout(gbMarker);
    // The top margin leaves the caption line free, since ChangeMarkerSelect treats a click there
    // as a click on the caption.
    g->setContentsMargins(4, kCaptionLineHeight + 2, 4, 4);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    g->addWidget(lbM1TimeCaption, 0, 0);
    g->addWidget(lbM1Time, 0, 1);
    g->addWidget(lbM2TimeCaption, 1, 0);
    g->addWidget(lbM2Time, 1, 1);
    auto* delta = new QHBoxLayout;
    delta->setSpacing(0);
    delta->addWidget(lbM21TimeDelta);
    delta->addWidget(lbM21TimeCaption);
    g->addLayout(delta, 0, 2);
    g->addWidget(lbM21Time, 0, 3);
    g->addWidget(lbFrecCaption, 1, 2);
    g->addWidget(lbFrec, 1, 3);
    g->addWidget(btMarkerPosBox, 0, 4);
    g->addWidget(btLine, 1, 4);
}

// The tag of an item is the angle that SelectRpmAngle stores. Two of the captions read 360°, so
// the tick is decided by the item's index together with the angle, not by the angle alone.
void TOscMarkerBox::BuildAngleMenu() {
    pmRpmAngle_ = std::make_unique<TPopupMenu>(gbMarker);
    const struct {
        const char* Name;
        const char* Caption;
    } items[7] = {
        {"miRpmAngleFull", "720° (полный цикл)"}, {"miRpmAngleHalf", "360° (пол цикла)"},
        {"miRpmAngle2cl", "360° (2 цилиндра)"},   {"miRpmAngle3cl", "240° (3 цилиндра)"},
        {"miRpmAngle4cl", "180° (4 цилиндра)"},   {"miRpmAngle6cl", "120° (6 цилиндров)"},
        {"miRpmAngle8cl", "90° (8 цилиндров)"},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        TMenuItem& it = pmRpmAngle_->Items().Add(items[i].Caption,
                                                 [this](TMenuItem& item) { SelectRpmAngle(item); });
        it.Name = items[i].Name;
        it.Tag = kRpmAngleTags[i];
    }
}

// The mode depends on both the user's choice and whether a selection exists, so it can change
// without a click on the caption.
bool TOscMarkerBox::SelectionMode() const {
    return MarkerSelectionMode(options_.MarkerOrSelect, stxMain->Selected());
}

// Redraws whatever depends on the mode. A sender of stxMain means that ChangeMarkerSelectPos made
// the call and will fill in the numbers itself; with another sender this method calls it at the
// end.
void TOscMarkerBox::UpdateMarkerBox(const void* sender) {
    const bool sel = SelectionMode();
    // Remembered so that ChangeMarkerSelectPos can tell when the drawn captions no longer fit the
    // mode.
    selectionModeShown_ = sel;
    modeDrawn_ = true;
    const TMarkerTexts t = MarkerTexts(sel, options_.EquivalentBand, options_.EquivRpmAngle);
    gbMarker->setTitle(Q(t.GroupCaption));
    lbM1Time->setToolTip(Q(t.M1Hint));
    lbM2Time->setToolTip(Q(t.M2Hint));
    lbM21Time->setToolTip(Q(t.IntervalHint));
    lbFrec->setToolTip(Q(t.FrecHint));
    lbFrecCaption->setText(Q(t.FrecCaption));
    btMarkerPosBox->setToolTip(Q(t.BoxButtonHint));
    // The captions repeat the hints of their values, so the hint appears wherever the pointer
    // rests on the pair.
    lbM1TimeCaption->setToolTip(lbM1Time->toolTip());
    lbM2TimeCaption->setToolTip(lbM2Time->toolTip());
    lbM21TimeDelta->setToolTip(lbM21Time->toolTip());
    lbM21TimeCaption->setToolTip(lbM21Time->toolTip());
    lbFrecCaption->setToolTip(lbFrec->toolTip());
    MarkerPosBox->SetBgColor(t.BoxBackground);
    // Indexed by column, then row: T1 and T2 are the left column, the interval and the frequency
    // the right one. SetCellText below uses the same layout.
    const QLabel* hints[2][2] = {{lbM1Time, lbM2Time}, {lbM21Time, lbFrec}};
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r)
            MarkerPosBox->SetCellHint(c, r, hints[c][r]->toolTip().toStdString());
    TGridBoxCell cell;
    // The cell is read, changed and written back so that its other settings survive. Its angle
    // menu is attached only when the texts for the current band ask for it.
    if (MarkerPosBox->GetCell(1, 1, cell)) {
        cell.PopupMenu = t.RpmMenu ? pmRpmAngle_.get() : nullptr;
        MarkerPosBox->SetCell(1, 1, cell);
    }
    // Despite its name this opens nothing; it only sets the ticks of the menu.
    PopupRpmAngle();
    if (sender != stxMain) ChangeMarkerSelectPos(sender);
}

// Refreshes the numbers after a marker or the selection moved, first the labels and then the box.
// The mode is checked first, because a selection that appears or vanishes can switch it.
void TOscMarkerBox::ChangeMarkerSelectPos(const void* sender) {
    // Passing stxMain keeps UpdateMarkerBox from calling back here.
    if (!modeDrawn_ || SelectionMode() != selectionModeShown_) UpdateMarkerBox(stxMain);
    double a = mrtxM1->Value(), b = mrtxM2->Value();
    if (selectionModeShown_) {
        a = stxMain->SelMin();
        b = stxMain->SelMax();
    }
    const TScrollBarModel& m = bar_.Model();
    lbM1Time->setText(Q(m.FormatAxisValue(true, false, a)));
    lbM2Time->setText(Q(m.FormatAxisValue(true, false, b)));
    // The difference keeps its sign: with T1 at 30 and T2 at 10 it is -20.
    const double t = b - a;
    lbM21Time->setText(Q(IntervalText(t, m.AxisDimension())));
    lbFrec->setText(
        Q(EquivalentText(t, options_.EquivalentBand, options_.EquivRpmAngle, kFrequencyUnit)));
    // The four cells are changed as one update, between BeginUpdate and EndUpdate.
    MarkerPosBox->BeginUpdate();
    MarkerPosBox->SetCellText(0, 0, (lbM1TimeCaption->text() + lbM1Time->text()).toStdString());
    MarkerPosBox->SetCellText(0, 1, (lbM2TimeCaption->text() + lbM2Time->text()).toStdString());
    // "@D" draws a delta.
    MarkerPosBox->SetCellText(1, 0,
                              "@D" + (lbM21TimeCaption->text() + lbM21Time->text()).toStdString());
    MarkerPosBox->SetCellText(1, 1, (lbFrecCaption->text() + lbFrec->text()).toStdString());
    MarkerPosBox->EndUpdate();
    // Only a change of the selection tool is broadcast. Marker moves and refreshes for other
    // senders stay local.
    if (sender == stxMain && Hooks.Broadcast) Hooks.Broadcast(ncode::SelectionChanged);
}

// Toggles between band 0 and band 1; a value other than 0 goes back to 0.
void TOscMarkerBox::ChangeEquivalentBand() {
    options_.EquivalentBand = options_.EquivalentBand == 0 ? 1 : 0;
    UpdateMarkerBox(lbFrec);
}

void TOscMarkerBox::ChangeMarkerSelect(Qt::MouseButton button, int x, int y) {
    // Coordinates are relative to the group, and only its top 16 pixels count: y = 15 is still the
    // caption, y = 16 is not.
    if (x < 0 || y < 0 || x >= gbMarker->width() || y >= kCaptionLineHeight) return;
    if (button == Qt::LeftButton) {
        options_.MarkerOrSelect = !options_.MarkerOrSelect;
        UpdateMarkerBox(gbMarker);
    } else if (button == Qt::RightButton && Hooks.ShowOptions) {
        Hooks.ShowOptions(kOscOptionsPage);
    }
}

void TOscMarkerBox::PopupRpmAngle() {
    // While the settings dialog offers its angle edit, the ticks follow the value being edited
    // there; otherwise they follow the stored option.
    const TSpinEdit* edit = Hooks.OptionsRpmAngleEdit ? Hooks.OptionsRpmAngleEdit() : nullptr;
    const int a = edit != nullptr ? RpmAngleShown(true, edit->Value(), edit->Min(), edit->Max(),
                                                  options_.EquivRpmAngle)
                                  : options_.EquivRpmAngle;
    TMenuItem& root = pmRpmAngle_->Items();
    for (int i = 0; i < root.Count(); ++i) root.Items(i)->SetChecked(RpmAngleItemChecked(i, a));
}

// Lets the settings dialog use the same menu and returns the chosen angle, or -1 when nothing was
// chosen. picking_ is set only around Popup, so the choice has to arrive before Popup returns.
int TOscMarkerBox::PickRpmAngle(int x, int y) {
    picked_ = -1;
    picking_ = true;
    PopupRpmAngle();
    pmRpmAngle_->Popup(x, y);
    picking_ = false;
    return picked_;
}

// The choice goes to one of three places: the caller of PickRpmAngle, the edit of an open settings
// dialog, or straight into the option. Only the last one refreshes the readout here.
void TOscMarkerBox::SelectRpmAngle(const TMenuItem& item) {
    if (picking_) {  // for the settings dialog, which applies it
        picked_ = item.Tag;
        return;
    }
    if (TSpinEdit* edit = Hooks.OptionsRpmAngleEdit ? Hooks.OptionsRpmAngleEdit() : nullptr) {
        edit->SetValue(item.Tag);  // the settings dialog applies it
        return;
    }
    options_.EquivRpmAngle = item.Tag;
    UpdateMarkerBox(pmRpmAngle_.get());
}

void TOscMarkerBox::PlaceMarker(TMarkerToolEx* m, double t, bool toTop) {
    TChartToolsEx& tools = TChartToolsEx::Of(chart_);
    // Automatic repainting is off while the marker changes, so the single Invalidate at the end
    // shows the finished state.
    tools.SetAutoRepaint(false);
    const TScrollBarModel& bar = bar_.Model();
    // A marker is kept inside the view: with a view from 100 to 200, a time of 250 becomes 200.
    // The inner max guards against an upper bound below the lower one, for which std::clamp is
    // undefined.
    m->SetValue(std::clamp(t, bar.ViewMin, std::max(bar.ViewMin, bar.ViewMax)));
    m->InitRePos = mipValue;
    m->InitPending = 2;
    if (toTop) m->BringToTop();
    tools.SetAutoRepaint(true);
    chart_.Invalidate();
}

// Gathers the state into a plain input, lets PlanMarkersAndShow decide, and then carries out the
// plan. If the plan says not to act, neither the view nor the markers change.
void TOscMarkerBox::SetMarkersAndShow(std::uint8_t first, std::uint8_t second, double t1, double t2,
                                      std::uint8_t flags) {
    TScrollBarModel& bar = bar_.Model();
    TMarkersShowInput in;
    in.Running = state_.RegRunning;
    in.DataMode = bar.DataMode;
    // The hook takes precedence over the real keyboard state when it is set.
    in.CtrlOrShift = Hooks.CtrlOrShiftHeld ? Hooks.CtrlOrShiftHeld()
                                           : (QGuiApplication::keyboardModifiers() &
                                              (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
    in.Flags = flags;
    in.ZoomOption = options_.MrDblClickWin;
    in.T1 = t1;
    in.T2 = t2;
    in.MaxViewLen = bar.MaxLen;
    in.ViewLen = bar.ViewLen;
    const TMarkersShowPlan p = PlanMarkersAndShow(in);
    if (!p.Act) return;
    // The view must be set before the markers are placed, because PlaceMarker clamps to it.
    bar.SetView(p.ViewMin, p.ViewMax);
    // With the panel hidden in recorder mode the chart is painted at once instead of waiting for
    // the next paint event.
    if (state_.CurSignalMode == TSignalMode::Recorder && Hooks.PanelHidden && Hooks.PanelHidden())
        chart_.repaint();
    // 1 and 2 name the markers; another number gives nullptr, and that marker is left alone.
    const auto marker = [this](std::uint8_t n) -> TMarkerToolEx* {
        return n == 1 ? mrtxM1 : n == 2 ? mrtxM2 : nullptr;
    };
    // Only the first marker is brought to the top, so placing the second does not cover it.
    if (TMarkerToolEx* m = marker(first)) PlaceMarker(m, t1, true);
    if (TMarkerToolEx* m = marker(second)) PlaceMarker(m, t2, false);
    // The chart as sender refreshes the numbers without broadcasting a selection change.
    ChangeMarkerSelectPos(&chart_);
    // Uses the flags from the plan, not the ones passed in; the panel is activated only if bit 0
    // is set there and the option allows it.
    if ((p.Flags & 1) != 0 && options_.MrDblClickOsc && Hooks.ActivatePanel) Hooks.ActivatePanel();
}

// Fills in a menu item that shows or hides the given box. Only MarkerPosBox can get the selection
// texts, and without a box the item is left as it was.
void TOscMarkerBox::SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) {
    if (box == nullptr) return;
    const bool sel = box == MarkerPosBox && SelectionMode();
    const TBoxItemTexts t = BoxMenuItemTexts(sel);
    item.SetVisible(true);
    item.SetChecked(box->Visible());
    item.SetCaption(t.Caption);
    item.Hint = t.Hint;
    item.SetShortCut(kBoxMenuShortCut);
    // The item may outlive the box, so the handler holds a guarded pointer and does nothing once
    // the box is gone.
    QPointer<TCustomGridBoxToolEx> target(box);
    item.OnClick = [target](TMenuItem&) {
        if (target) target->SetVisible(!target->Visible());
    };
    // Without a picture the bitmap is cleared, so an item used before doesn't keep the old one.
    if (const TBitmap* picture = MainImages().Image(t.Picture))
        item.SetBitmap(*picture);
    else
        item.SetBitmap(TBitmap{});
}

// Handles mouse releases on the group and the frequency labels. A release on the group is passed
// on after handling, while one used by a frequency label is consumed so that it doesn't travel on
// to the group.
bool TOscMarkerBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (watched == gbMarker) {
            ChangeMarkerSelect(e->button(), p.x(), p.y());
        } else if ((watched == lbFrec || watched == lbFrecCaption) &&
                   e->button() == Qt::LeftButton) {
            ChangeEquivalentBand();
            return true;
        } else if ((watched == lbFrec || watched == lbFrecCaption) &&
                   e->button() == Qt::RightButton && options_.EquivalentBand != 0) {
            PopupRpmAngle();
            const QPoint g = static_cast<QWidget*>(watched)->mapToGlobal(p);
            pmRpmAngle_->PopupNonModal({g.x(), g.y()}, TPM_LEFTALIGN, {});
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vx
