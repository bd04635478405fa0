// The control panel of the secondary-ignition window: its widgets, their state both ways
// and the panel's rules (SecPanel.h) written back into them.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/common/widgets/FiringOrderCombo.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecWindow.h"
#include "core/general/General.h"
#include "toolkit/FlowLayout.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/QtBridge.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

constexpr TColor kPlusColour = clRed;
constexpr TColor kMinusColour = clBlue;

// A speed button with its own font and pressed colours (properties "fontColour" and
// "downColour", 0x00BBGGRR), as the Calc and mode buttons show them.
class TSecButton final : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;

protected:
    // Paints the whole button without the base class. It looks pressed while it is down or while a
    // held mouse is over it; then the light and dark edges swap and the caption shifts by one
    // pixel right and down.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool down = Down() || (MouseCaptured() && underMouse());
        const QVariant downColour = property("downColour");
        QColor face = palette().color(QPalette::Button);
        // An unset property gives an invalid variant, so a button without "downColour" keeps the
        // palette's face when pressed.
        if (down && downColour.isValid()) face = ToQColor(static_cast<TColor>(downColour.toInt()));
        p.fillRect(rect(), face);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(down ? palette().color(QPalette::Dark) : palette().color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? palette().color(QPalette::Light) : palette().color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        // The disabled colour goes before "fontColour", so a button with a colour of its own still
        // looks disabled.
        const QVariant fontColour = property("fontColour");
        QColor text = palette().color(QPalette::ButtonText);
        if (!isEnabled())
            text = palette().color(QPalette::Disabled, QPalette::ButtonText);
        else if (fontColour.isValid())
            text = ToQColor(static_cast<TColor>(fontColour.toInt()));
        p.setPen(text);
        p.drawText(rect().translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, Q(Caption()));
    }
};

TSecButton* ModeButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new TSecButton(parent);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->setFixedHeight(22);
    // The width follows the caption in the button's own font, with 12 pixels to spare and never
    // less than 60.
    b->setMinimumWidth(std::max(60, QFontMetrics(b->font()).horizontalAdvance(Q(caption)) + 12));
    return b;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(Q(text), parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// Builds the groups and gives the widgets their first values, then connects the lists and spins at
// the end. Connected earlier, the first values would run ApplyControlPanel while some of the
// widgets ControlsNow reads did not exist yet. Qt parents own the widgets; the members only point
// to them.
void TfmSec::BuildControlPanel(QWidget* panel) {
    // The groups on one line where the width lets them, else on as many as they need; the
    // result list takes what a line has to spare.
    auto* row = new TFlowLayout(panel, 4, 4);
    row->setContentsMargins(2, 2, 2, 2);
    row->SetFillLines(true);

    // The ignition system.
    auto* gbIgnition = new QGroupBox(Q("Система зажигания"), panel);
    gbIgnition->setObjectName("gbIgnition");
    auto* ig = new QGridLayout(gbIgnition);
    ig->setContentsMargins(4, 2, 4, 2);
    ig->setVerticalSpacing(1);
    lbIgnitionType = Caption(gbIgnition, "lbIgnitionType", "Тип:");
    cbIgnitionType = new TFramedComboBox(gbIgnition);
    cbIgnitionType->setObjectName("cbIgnitionType");
    for (const char* t : {"Классическое", "DIS", "Индивидуальное"}) cbIgnitionType->addItem(Q(t));
    cbIgnitionType->setToolTip(Q("Тип системы зажигания"));
    lbSparkAngle = Caption(gbIgnition, "lbSparkAngle", "Угол:");
    seSparkAngle = new TSpinEdit(gbIgnition);
    seSparkAngle->setObjectName("seSparkAngle");
    seSparkAngle->SetRange(0, kSecSparkAngleMax);
    seSparkAngle->SetInteger(false);
    seSparkAngle->SetValue(0);
    seSparkAngle->setFixedWidth(QFontMetrics(seSparkAngle->font()).horizontalAdvance("000") + 30);
    seSparkAngle->setToolTip(Q("Угол опережения зажигания, град"));
    lbCylinderOrder = Caption(gbIgnition, "lbCylinderOrder", "Порядок работы:");
    cbCylinderOrder = new TFramedComboBox(gbIgnition);
    cbCylinderOrder->setObjectName("cbCylinderOrder");
    SetupFiringOrderCombo(*cbCylinderOrder);
    // The same limit that the panel's rules test before they parse the order, so typed text cannot
    // exceed it.
    cbCylinderOrder->lineEdit()->setMaxLength(static_cast<int>(kSecOrderMax));
    cbCylinderOrder->setCurrentIndex(3);
    cbCylinderOrder->setMinimumWidth(
        QFontMetrics(cbCylinderOrder->font()).horizontalAdvance("1-2-3-4-5-6-7-8-9-10") + 30);
    cbCylinderOrder->setToolTip(Q("Порядок работы цилиндров"));
    auto* polarRow = new QWidget(gbIgnition);
    polarRow->setObjectName("pnSparkPolarity");
    // The twelve labels are placed by hand, not by a layout, so the row must fix its own height.
    polarRow->setFixedHeight(QFontMetrics(polarRow->font()).height() + 2);
    for (int i = 0; i < 12; ++i) {
        auto* l = new QLabel(polarRow);
        l->setObjectName(QString("lbSparkPolarity%1").arg(i + 1));
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        // A QLabel has no click signal, so the window watches the label's events itself.
        l->installEventFilter(this);
        // Hidden until ApplyControlPanel shows as many labels as a valid DIS order has cylinders
        // and gives them their places.
        l->hide();
        lbSparkPolarity[static_cast<std::size_t>(i)] = l;
    }
    ig->addWidget(lbIgnitionType, 0, 0);
    ig->addWidget(cbIgnitionType, 0, 1);
    ig->addWidget(lbSparkAngle, 0, 2);
    ig->addWidget(seSparkAngle, 0, 3);
    ig->addWidget(lbCylinderOrder, 1, 0);
    ig->addWidget(cbCylinderOrder, 1, 1, 1, 3);
    // The row starts in the same grid column as the order list above it. That lets
    // ApplyControlPanel use positions measured inside the list as label positions in this row;
    // moving either one would shift the signs away from their numbers.
    ig->addWidget(polarRow, 2, 1, 1, 3);
    row->addWidget(gbIgnition);

    // The connection.
    auto* gbConnection = new QGroupBox(Q("Подключение"), panel);
    gbConnection->setObjectName("gbConnection");
    auto* cg = new QGridLayout(gbConnection);
    cg->setContentsMargins(4, 2, 4, 2);
    cg->setVerticalSpacing(1);
    lbChNegative = Caption(gbConnection, "lbChNegative", "Отрицательный:");
    cbChNegative = new TChannelCombo(TChannelKind::Analog, gbConnection);
    cbChNegative->setObjectName("cbChNegative");
    cbChNegative->setToolTip(
        Q("Канал, на который подан сигнал с датчика отрицательной полярности"));
    lbChPositive = Caption(gbConnection, "lbChPositive", "Положительный:");
    cbChPositive = new TChannelCombo(TChannelKind::Analog, gbConnection);
    cbChPositive->setObjectName("cbChPositive");
    cbChPositive->setToolTip(
        Q("Канал, на который подан сигнал с датчика положительной полярности"));
    lbChTrigger = Caption(gbConnection, "lbChTrigger", "Синхронизация:");
    cbChTrigger = new TChannelCombo(TChannelKind::Sync, gbConnection);
    cbChTrigger->setObjectName("cbChTrigger");
    cbChTrigger->setToolTip(Q("Канал синхронизации"));
    lbCylinderTrigger = Caption(gbConnection, "lbCylinderTrigger", "Номер цилиндра синхронизации:");
    seCylinderTrigger = new TSpinEdit(gbConnection);
    seCylinderTrigger->setObjectName("seCylinderTrigger");
    seCylinderTrigger->SetInteger(true);
    // Only a starting range: ApplyControlPanel sets the upper end to the cylinder count of the
    // order.
    seCylinderTrigger->SetRange(1, 4);
    seCylinderTrigger->SetValue(1);
    // The groups wrap onto more lines where the lists' texts need the room.
    for (TChannelCombo* c : {cbChNegative, cbChPositive, cbChTrigger}) HoldComboToTexts(*c);
    cg->addWidget(lbChNegative, 0, 0);
    cg->addWidget(cbChNegative, 0, 1);
    cg->addWidget(lbChPositive, 1, 0);
    cg->addWidget(cbChPositive, 1, 1);
    cg->addWidget(lbChTrigger, 2, 0);
    cg->addWidget(cbChTrigger, 2, 1);
    cg->addWidget(lbCylinderTrigger, 3, 0);
    cg->addWidget(seCylinderTrigger, 3, 1);
    row->addWidget(gbConnection);

    // The markers' read-outs.
    gbMarker = new QGroupBox(Q("Маркеры"), panel);
    gbMarker->setObjectName("gbMarker");
    auto* mg = new QGridLayout(gbMarker);
    mg->setContentsMargins(4, 2, 4, 2);
    mg->setVerticalSpacing(1);
    // Each entry holds the address of a label member, so one loop creates, colours and places all
    // six labels. The order of the entries decides the place: angle left, time right, one row each
    // for marker 1, marker 2 and their difference.
    const struct {
        QLabel** Label;
        const char* Name;
        QColor Colour;
    } readouts[] = {
        {&lbM1Angle, "lbM1Angle", QColor(0x80, 0, 0x80)},
        {&lbM1Time, "lbM1Time", QColor(0x80, 0, 0x80)},
        {&lbM2Angle, "lbM2Angle", QColor(0, 0x80, 0)},
        {&lbM2Time, "lbM2Time", QColor(0, 0x80, 0)},
        {&lbM21Angle, "lbM21Angle", QColor(0x80, 0, 0)},
        {&lbM21Time, "lbM21Time", QColor(0x80, 0, 0)},
    };
    int k = 0;
    for (const auto& r : readouts) {
        *r.Label = new QLabel(gbMarker);
        (*r.Label)->setObjectName(r.Name);
        QPalette p = (*r.Label)->palette();
        p.setColor(QPalette::WindowText, r.Colour);
        (*r.Label)->setPalette(p);
        (*r.Label)->setMinimumWidth(80);
        // For example k = 3, the time of marker 2, goes to row 1, column 1.
        mg->addWidget(*r.Label, k / 2, k % 2);
        ++k;
    }
    btMarkerPosBox = ModeButton(gbMarker, "btMarkerPosBox", "▣");
    // A group apart from the mode buttons' group 1. With all buttons up allowed, this one can be
    // released again and so works as a switch.
    btMarkerPosBox->SetGroupIndex(5);
    btMarkerPosBox->SetAllowAllUp(true);
    btMarkerPosBox->setMinimumWidth(24);
    btMarkerPosBox->setToolTip(Q("Показать / скрыть значения маркеров на графике (Ctrl+F8)"));
    mg->addWidget(btMarkerPosBox, 3, 1, Qt::AlignRight);
    row->addWidget(gbMarker);

    // The modes and Calc.
    gbControl = new QGroupBox(Q("Управление"), panel);
    gbControl->setObjectName("gbControl");
    auto* mc = new QGridLayout(gbControl);
    mc->setContentsMargins(4, 2, 4, 2);
    mc->setVerticalSpacing(1);
    btGeneral = ModeButton(gbControl, "btGeneral", "Общий");
    btGeneral->setToolTip(Q("Классический режим диагностики (F5)"));
    btSingleCylinder = ModeButton(gbControl, "btSingleCylinder", "Цилиндр");
    btSingleCylinder->setToolTip(Q("Диагностика одного цилиндра (F6)"));
    btContiguous = ModeButton(gbControl, "btContiguous", "Поочередно");
    btContiguous->setToolTip(Q("Последовательная диагностика цилиндров (F7)"));
    // The option is read once, while the panel is built; a later change does not reach these
    // buttons from here.
    const bool dark = host_.CtrlBtBgDark();
    for (TSpeedButton* b : {btGeneral, btSingleCylinder, btContiguous}) {
        b->SetGroupIndex(1);
        if (dark) b->setProperty("downColour", static_cast<int>(kSecModeDownColour));
        b->OnClick = [this] {
            // While the window itself writes to the controls, the click must not make the record
            // again.
            if (!panelUpdating_) ApplyControlPanel();
        };
    }
    // One mode is pressed from the start. ControlsNow also reads this mode whenever neither of the
    // other two buttons is down.
    btGeneral->SetDown(true);
    btCalc = ModeButton(gbControl, "btCalc", "Анализ");
    btCalc->setMinimumWidth(90);
    btCalc->setFixedHeight(46);
    btCalc->OnMouseUp = nullptr;
    // The Ctrl key is read at the moment of the click and handed on as a flag.
    btCalc->OnClick = [this] { CalcClick((KeyboardShiftState() & ssCtrl) != 0); };
    mc->addWidget(btGeneral, 0, 0);
    mc->addWidget(btSingleCylinder, 1, 0);
    mc->addWidget(btContiguous, 2, 0);
    mc->addWidget(btCalc, 0, 1, 3, 1);
    row->addWidget(gbControl);

    // The result list.
    gbResult = new TResultGroup(host_, &settings_.SaveResult, panel);
    // A record's run writes the lines on the worker pool; its end shows them anew.
    gbResult->OnClear = [this] {
        if (!calculating_) ClearLines();
    };
    // Closing the group is stored in the settings.
    gbResult->OnClose = [this] { settings_.Stat.ResultPanel = false; };
    lbResult = gbResult->List();
    // No least width of its own: the flow takes that of its caption and buttons, and puts
    // the list on a line of its own where it would not show whole.
    row->addWidget(gbResult);
    row->SetStretch(gbResult, 1);
    gbResult->hide();

    // Every change of the panel's controls makes the record again.
    connect(cbIgnitionType, &QComboBox::currentIndexChanged, this, [this] {
        // Only this list reports its own kind of change. It lets the choice of DIS force the
        // classic mode; for other changes the mode forces the type.
        if (!panelUpdating_) ApplyControlPanel(TSecPanelChange::IgnitionType);
    });
    for (QComboBox* c : std::initializer_list<QComboBox*>{cbChNegative, cbChPositive, cbChTrigger})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!panelUpdating_) ApplyControlPanel();
        });
    // The text is watched, not the index, because the order can also be typed in.
    connect(cbCylinderOrder, &QComboBox::currentTextChanged, this, [this] {
        if (!panelUpdating_) ApplyControlPanel();
    });
    for (TSpinEdit* e : {seSparkAngle, seCylinderTrigger})
        connect(e, &TSpinEdit::ValueChanged, this, [this] {
            if (!panelUpdating_) ApplyControlPanel();
        });
    btMarkerPosBox->OnClick = [this] {
        if (chart_ != nullptr) chart_->SetMarkerBoxVisible(btMarkerPosBox->Down());
    };
    // The labels need a sign before the first ApplyControlPanel, because ControlsNow reads the
    // polarity from their text.
    for (int i = 0; i < 12; ++i)
        SetPolarityLabel(i, TSecPanelControls{}.SparkPolar[static_cast<std::size_t>(i)]);
}

// Acts like a click on the button. It has to be down before its handler runs, as the handler finds
// the mode through the pressed button.
void TfmSec::ModeClick(TSpeedButton* button) {
    button->SetDown(true);
    if (button->OnClick) button->OnClick();
}

// Reads the widgets into a plain record that the panel's rules can work on. A list without a
// selection has index -1 and counts as 0; a blank angle counts as 0 and a blank cylinder number as
// 1.
TSecPanelControls TfmSec::ControlsNow() const {
    TSecPanelControls c;
    c.IgnitionType = std::max(0, cbIgnitionType->currentIndex());
    c.SparkAngle = seSparkAngle->IsBlank() ? 0 : seSparkAngle->Value();
    c.CylinderOrder = cbCylinderOrder->currentText().toStdString();
    c.ChNegative = std::max(0, cbChNegative->currentIndex());
    c.ChPositive = std::max(0, cbChPositive->currentIndex());
    c.ChTrigger = std::max(0, cbChTrigger->currentIndex());
    c.CylinderTrigger = static_cast<int>(
        std::lround(seCylinderTrigger->IsBlank() ? 1 : seCylinderTrigger->Value()));
    // The label's text is the only place the sign is read from; anything but "+" counts as
    // negative.
    for (std::size_t i = 0; i < 12; ++i) c.SparkPolar[i] = lbSparkPolarity[i]->text() == "+";
    c.ModeMet = btContiguous->Down() ? 2 : btSingleCylinder->Down() ? 1 : 0;
    c.ControlClosed = !ControlPanelOpen();
    return c;
}

// Writes a stored state into the widgets and nothing more: with the flag set their signals are
// ignored, so panelSettings_ keeps its old content until ApplyControlPanel runs. Values outside
// their ranges are clamped.
void TfmSec::SetControls(const TSecPanelControls& c) {
    // The former flag is restored at the end, so a call made during another update does not end
    // that update early.
    const bool was = panelUpdating_;
    panelUpdating_ = true;
    cbIgnitionType->setCurrentIndex(std::clamp(c.IgnitionType, 0, 2));
    seSparkAngle->SetValue(std::clamp(c.SparkAngle, 0.0, double(kSecSparkAngleMax)));
    SetFiringOrderText(*cbCylinderOrder, Q(c.CylinderOrder));
    // An empty list would give std::clamp the upper end -1 below the lower end 0, which it does
    // not allow.
    if (cbChNegative->count() > 0)
        cbChNegative->setCurrentIndex(std::clamp(c.ChNegative, 0, cbChNegative->count() - 1));
    if (cbChPositive->count() > 0)
        cbChPositive->setCurrentIndex(std::clamp(c.ChPositive, 0, cbChPositive->count() - 1));
    if (cbChTrigger->count() > 0) cbChTrigger->setCurrentIndex(0);
    // The range may still be that of a shorter order. It is opened to 12 before the value is set,
    // so that a stored cylinder 6 is not measured against an old range of 1..4; ApplyControlPanel
    // narrows it again.
    seCylinderTrigger->SetRange(1, 12);
    seCylinderTrigger->SetValue(std::clamp(c.CylinderTrigger, 1, 12));
    for (int i = 0; i < 12; ++i) SetPolarityLabel(i, c.SparkPolar[static_cast<std::size_t>(i)]);
    TSpeedButton* mode = c.ModeMet == 2   ? btContiguous
                         : c.ModeMet == 1 ? btSingleCylinder
                                          : btGeneral;
    mode->SetDown(true);
    panelUpdating_ = was;
}

// Sets the sign and its colours. The text is also the stored state that ControlsNow compares with
// "+", so it must stay exactly "+" or "-".
void TfmSec::SetPolarityLabel(int position, bool plus) {
    QLabel* l = lbSparkPolarity[static_cast<std::size_t>(position)];
    l->setText(plus ? "+" : "-");
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ToQColor(plus ? kPlusColour : kMinusColour));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
}

// Flips the sign at a place of the firing order, 0 to 11, not at a cylinder number. The label has
// to change before ApplyControlPanel, which reads the signs from the labels and would otherwise
// put the old one back into the record.
void TfmSec::ChangeCylinderPolar(int position) {
    const auto u = static_cast<std::size_t>(position);
    panelSettings_.Polarity[u] = panelSettings_.Polarity[u] ? 0 : 1;
    SetPolarityLabel(position, panelSettings_.Polarity[u] != 0);
    ApplyControlPanel();
}

// Makes the panel's record from the widgets: ControlsNow collects their state, the free function
// of the same name applies the rules, and the result goes back into the widgets, panelSettings_
// and, without a result, viewSettings_.
void TfmSec::ApplyControlPanel(TSecPanelChange change) {
    // The writes below change widgets whose signals lead back here; the flag stops that. It is
    // cleared only at the end, so an early return in between would leave the panel deaf to its
    // controls.
    panelUpdating_ = true;
    TSecPanelInput in;
    in.Controls = ControlsNow();
    in.Change = change;
    // The previous record supplies what the controls cannot, such as the last valid order while
    // the typed one is wrong.
    in.Previous = panelSettings_;
    in.HasResults = HasResults();
    in.Result = viewSettings_;
    const QFontMetrics metrics(cbCylinderOrder->font());
    // The metrics are a local variable held by reference, which is enough because the rules run
    // within this method.
    in.TextWidth = [&metrics](std::string_view t) {
        return metrics.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
    };
    // The signs start where the list's text starts.
    in.LabelsLeft = cbCylinderOrder->lineEdit() != nullptr
                        ? cbCylinderOrder->lineEdit()->geometry().left() + 2
                        : 4;
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function.
    const TSecPanelState s = vx::ApplyControlPanel(in);

    // The forced changes back into the controls.
    cbIgnitionType->setCurrentIndex(s.Controls.IgnitionType);
    TSpeedButton* mode = s.Controls.ModeMet == 2   ? btContiguous
                         : s.Controls.ModeMet == 1 ? btSingleCylinder
                                                   : btGeneral;
    mode->SetDown(true);
    if (seSparkAngle->Value() != s.Controls.SparkAngle)
        seSparkAngle->SetValue(s.Controls.SparkAngle);
    // Only the frame shows a wrong order. The typed text is left alone so the user can go on
    // editing it, while the record keeps the last valid order.
    cbCylinderOrder->SetFrameColor(s.OrderValid ? clBtnShadow : clRed);
    for (std::size_t i = 0; i < 12; ++i) {
        QLabel* l = lbSparkPolarity[i];
        // The labels show only for DIS with a valid order. In other cases the rules leave every
        // flag false and the whole row is hidden.
        l->setVisible(s.LabelVisible[i]);
        if (s.LabelVisible[i])
            l->setGeometry(s.LabelLeft[i], 0, s.LabelWidth[i], l->parentWidget()->height());
    }
    lbChPositive->setEnabled(s.PositiveEnabled);
    cbChPositive->setEnabled(s.PositiveEnabled);
    lbChTrigger->setEnabled(s.TriggerEnabled);
    cbChTrigger->setEnabled(s.TriggerEnabled);
    channelLists_.MarkFrames();
    // The new range comes before the value, so that the value is set within the limits of the
    // current order.
    seCylinderTrigger->SetRange(1, s.TriggerMax);
    // The spin holds a floating-point value, so it is rounded before it is compared with the whole
    // cylinder number.
    if (std::lround(seCylinderTrigger->Value()) != s.Controls.CylinderTrigger)
        seCylinderTrigger->SetValue(s.Controls.CylinderTrigger);
    panelSettings_ = s.Settings;
    // Needs the mode button already set above, because it reads the mode from the buttons and not
    // from the record.
    UpdateTriggerCaption();
    // With a result shown, the view keeps its own settings, and changes in the panel do not touch
    // them.
    if (s.CopyToView) viewSettings_ = panelSettings_;
    // Both enables are left on the window as dynamic properties, to be read by name.
    setProperty("wasteEnabled", s.WasteEnabled);
    setProperty("contiEnabled", s.ContiEnabled);
    panelUpdating_ = false;
}

void TfmSec::UpdateTriggerCaption() {
    const int mode = btContiguous->Down() ? 2 : btSingleCylinder->Down() ? 1 : 0;
    lbCylinderTrigger->setText(Q(SecTriggerCaption(mode)));
    lbCylinderTrigger->setToolTip(Q(SecTriggerHint(mode)));
    seCylinderTrigger->setToolTip(lbCylinderTrigger->toolTip());
}

// Fills in the channels of the settings where a list has no selection yet; a selection already
// made stays. The flag keeps these writes from making the record again.
void TfmSec::DesignedChannelItems() {
    const bool was = panelUpdating_;
    panelUpdating_ = true;
    // The negative list decides for both: the positive one is looked at only when the negative one
    // has no selection or holds eight items.
    if (cbChNegative->currentIndex() < 0 || cbChNegative->count() == 8) {
        // The designed item once the list is there.
        if (cbChNegative->currentIndex() < 0)
            cbChNegative->setCurrentIndex(settings_.Panel.ChNegative);
        if (cbChPositive->currentIndex() < 0)
            cbChPositive->setCurrentIndex(settings_.Panel.ChPositive);
    }
    panelUpdating_ = was;
}

// Shows the angles and times of both markers and their differences in the panel and in the chart's
// box. Both take their texts from one array, so they cannot differ.
void TfmSec::ChangeMarkerPos(double x1, double x2) {
    // The angles in the frame bar's degrees; without the chart plain numbers.
    const auto angle = [this](double v, bool difference) {
        if (chart_ != nullptr) return chart_->FormatDegrees(v, difference);
        return FormatSI(0, nullptr, -3, v, false, "", 1e-15, false);
    };
    const auto time = [this](double t) -> std::string {
        // NaN stands for a position without a time. It carries over into a subtraction, so one
        // marker without a time also turns the difference into "-".
        if (!std::isfinite(t)) return "-";
        return FormatSI(0, nullptr, -3, t, true, " ", 1e-15, false) + "с";
    };
    // Without a result x1 = 360 and x2 = 720 give 0.1 s and 0.2 s, and so a difference of 0.1 s.
    const double t1 = MarkerTime(x1), t2 = MarkerTime(x2);
    // The order is both angles and their difference, then the same for the times; the indices
    // below rely on it.
    const std::array<std::string, 6> values = {
        angle(x1, false), angle(x2, false), angle(x2 - x1, true),
        time(t1),         time(t2),         time(t2 - t1)};
    lbM1Angle->setText(Q("A1=" + values[0]));
    lbM2Angle->setText(Q("A2=" + values[1]));
    lbM21Angle->setText(Q("ΔA=" + values[2]));
    lbM1Time->setText(Q("T1=" + values[3]));
    lbM2Time->setText(Q("T2=" + values[4]));
    lbM21Time->setText(Q("ΔT=" + values[5]));
    // The chart's read-out box: "@D" draws the delta.
    if (chart_ != nullptr)
        chart_->SetMarkerCells({"A1=" + values[0], "A2=" + values[1], "@DA=" + values[2],
                                "T1=" + values[3], "T2=" + values[4], "@DT=" + values[5]});
}

// Gives the signal time in seconds for a position on the chart's axis. With a result but no
// mapping function set it gives NaN, so callers have to expect that.
double TfmSec::MarkerTime(double x) const {
    // Without a result the bottom axis is time at 3600 degrees per second.
    if (!HasResults()) return x / 3600;
    return MapMarkerTime ? MapMarkerTime(x) : std::numeric_limits<double>::quiet_NaN();
}

// Carries the double-clicked marker over to the oscilloscope, together with the other one if that
// has a time. Nothing happens without a result or when the clicked marker has no time.
void TfmSec::DblClickMarker(int marker, double x1, double x2) {
    if (!HasResults()) return;
    const TSecEngine& e = analysis_->Engine();
    TOscSnapshot s;
    const bool live = e.LiveCalc != 0;
    // Outside a live run the times hold only for the signal that was analysed, so the current
    // snapshot must match it. Snapshot has to succeed first, as it fills the record that
    // SourceMatches compares.
    if (!live && !(Snapshot(s) && analysis_->SourceMatches(s.Header, s.SignalMode))) return;
    const double t1 = MarkerTime(x1), t2 = MarkerTime(x2);
    const double own = marker == 2 ? t2 : t1, other = marker == 2 ? t1 : t2;
    if (std::isnan(own)) return;
    // Number 0 stands for no second marker. If marker 2 is clicked and marker 1 has no time, the
    // call gets the numbers 2 and 0 and the time of marker 2 twice.
    const auto otherNumber =
        static_cast<std::uint8_t>(std::isnan(other) ? 0 : (marker == 2 ? 1 : 2));
    host_.SetOscMarkers(static_cast<std::uint8_t>(marker == 2 ? 2 : 1), otherNumber, own,
                        std::isnan(other) ? own : other, 1);
}

// Sets the hints that are not fixed when the panel is built. The order matters: the captions copy
// the hints of their controls, and the chart copies those of the read-out labels, so each source
// must have its text first.
void TfmSec::UpdateLanguageTexts() {
    for (QLabel* l : lbSparkPolarity)
        l->setToolTip(
            Q("Укажите полярность импульса вторичного напряжения соответствующего цилиндра - "
              "щелкая по знаку \"+\" или \"-\""));
    const std::pair<QLabel*, QWidget*> captions[] = {
        {lbIgnitionType, cbIgnitionType},   {lbSparkAngle, seSparkAngle},
        {lbCylinderOrder, cbCylinderOrder}, {lbChNegative, cbChNegative},
        {lbChPositive, cbChPositive},       {lbChTrigger, cbChTrigger}};
    for (const auto& [label, control] : captions) label->setToolTip(control->toolTip());
    // This caption and its hint depend on the mode, so they are not in the table above.
    UpdateTriggerCaption();
    lbM1Time->setToolTip(Q("Значение времени под маркером 1"));
    lbM2Time->setToolTip(Q("Значение времени под маркером 2"));
    lbM1Angle->setToolTip(Q("Значение угла поворота коленчатого вала под маркером 1"));
    lbM2Angle->setToolTip(Q("Значение угла поворота коленчатого вала под маркером 2"));
    lbM21Time->setToolTip(Q("Интервал времени между маркерами"));
    lbM21Angle->setToolTip(Q("Разность значений углов поворота коленчатого вала между маркерами"));
    // The panel can exist without a chart; its labels have their hints by now in either case.
    if (chart_ != nullptr) {
        const auto hint = [](QLabel* l) { return l->toolTip().toStdString(); };
        // The same order as the cells that ChangeMarkerPos passes, angles before times, or the
        // hints would belong to the wrong values.
        chart_->SetMarkerCellHints({hint(lbM1Angle), hint(lbM2Angle), hint(lbM21Angle),
                                    hint(lbM1Time), hint(lbM2Time), hint(lbM21Time)});
        for (QCheckBox* c : chart_->cbCylinders)
            c->setToolTip(
                Q("Показать / скрыть импульсы вторичного напряжения соответствующего цилиндра"));
    }
    UpdateCalcButton();
}

}  // namespace vx
