/*
 * Builds a strip of seven panels with engine parameters, fits them into the bar's width and
 * exchanges their values with the ini settings. The constructor makes the controls, fills the two
 * lists and connects the signals last, so the starting values report nothing. User edits pass
 * through Changed to OnChanged; loading_ silences it while settings are loaded, after which one
 * report with a null sender follows. Panel visibility, the bar's width and first_ decide the
 * layout, so LayoutCarBar runs after a change to any of them.
 */
#include "app/CarBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/MainImages.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/Hints.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// Applies to both editable lists. Qt enforces it for text set by code too, so a longer stored
// value is cut to 26 characters.
constexpr int kMaxListText = 26;

// Captions, hints and glyphs share the panel index with CarPanels, from 0 for the engine to 6 for
// the toothed ring. Reordering the panels means changing all these tables and the numbers used in
// the constructor together.
const char* const kPanelMenuCaptions[kCarPanelCount] = {
    "Двигатель",         "Порядок работы цилиндров", "Угол опережения зажигания",
    "Обороты прокрутки", "Обороты холостого хода",   "Обороты нагрузки",
    "Зубчатый венец"};
const char* const kPanelMenuHints[kCarPanelCount] = {
    "Показать / скрыть панель параметров двигателя (топливо и рабочий объём двигателя)",
    "Показать / скрыть панель порядка работы цилиндров и цилиндра синхронизации",
    "Показать / скрыть панель УОЗ",
    "Показать / скрыть панель оборотов на прокрутке",
    "Показать / скрыть панель оборотов холостого хода",
    "Показать / скрыть панель оборотов на нагрузке",
    "Показать / скрыть панель параметров венца"};
constexpr int kGlyphs[kCarPanelCount] = {
    mi::EngineVh, mi::CylinderOrder, mi::SparkAngle, mi::RpmStr, mi::RpmIdle, mi::RpmWork, mi::Cps};

// The ranges named in these texts repeat the limits passed to Spin in the constructor; change both
// together.
const char* kHintVh = "Задайте рабочий объём двигателя (100…9999 см^3)";
const char* kHintOrder =
    "Задайте порядок работы цилиндров или выберете соответствующий порядок из выпадающего списка";
const char* kHintTrigger =
    "Задайте номер цилиндра, к которому подключен датчик первого цилиндра или цилиндра "
    "\"ближайшего\" к импульсу синхронизации";
const char* kHintSpark = "Задайте значение угла опережения зажигания (-50…99°)";
const char* kHintRpmStr = "Задайте обороты на прокрутке (50…600 об/мин)";
const char* kHintRpmIdle = "Задайте обороты холостого хода (500…2000 об/мин)";
const char* kHintRpmWork = "Задайте обороты на нагрузке (2000…9999 об/мин)";
const char* kHintCps =
    "Задайте параметры венца в формате: N-A-B-C…+T, N - количество зубьев на оборот, A, B, C… - "
    "количество пропущенных зубьев, T - зуб соответствующий ВМТ";

// Passes the length explicitly, so the view need not end in a zero byte.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Makes an edit owned by its parent. The character limit counts the sign too: -50…99 needs three,
// 100…9999 needs four.
TSpinEdit* Spin(QWidget* parent, const char* name, double min, double max, double step, int chars,
                const char* hint, int width) {
    auto* e = new TSpinEdit(parent);
    e->setObjectName(name);
    e->SetRange(min, max);
    e->SetIncrement(step);
    e->setFixedWidth(width);
    if (auto* line = e->findChild<QLineEdit*>()) line->setMaxLength(chars);
    SetControlHint(*e, hint);
    return e;
}

// An edit without a number yields NaN, whose conversion to int is undefined, so it becomes 0.
// Fractions are cut toward zero: 12.9 gives 12.
int SpinInt(const TSpinEdit* e) {
    const double v = e->Value();
    return std::isnan(v) ? 0 : static_cast<int>(v);
}

}  // namespace

// A panel's glyph and the gap after it.
constexpr int kCarGlyphRoom = 16 + 2;

TCarBar::TCarBar(QWidget* parent, const std::string& optionsFolder) : QWidget(parent) {
    setObjectName("pnMenuTool");
    pnCarPrm = new QWidget(this);
    pnCarPrm->setObjectName("pnCarPrm");
    btCarPrm = new QToolButton(pnCarPrm);
    btCarPrm->setObjectName("btCarPrm");
    btCarPrm->setAutoRaise(true);
    btCarPrm->setIcon(MainImagePixmap(mi::CarPrmMenu));
    // The panels are children of this inner widget, and Qt clips children to their parent: a panel
    // running past the strip is cut off there and does not cover the scroll buttons.
    pnCarPrmTool = new QWidget(pnCarPrm);
    pnCarPrmTool->setObjectName("pnCarPrmTool");
    btCarPrmLeft = new QToolButton(pnCarPrm);
    btCarPrmLeft->setObjectName("btCarPrmLeft");
    btCarPrmLeft->setArrowType(Qt::LeftArrow);
    btCarPrmLeft->setAutoRaise(true);
    btCarPrmRight = new QToolButton(pnCarPrm);
    btCarPrmRight->setObjectName("btCarPrmRight");
    btCarPrmRight->setArrowType(Qt::RightArrow);
    btCarPrmRight->setAutoRaise(true);

    for (int k = 0; k < kCarPanelCount; ++k) {
        QWidget* panel = new QWidget(pnCarPrmTool);
        panel->setObjectName(kCarPanelNames[k]);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(2, 1, 2, 1);
        row->setSpacing(2);
        glyphs_[k] = new QLabel(panel);
        glyphs_[k]->setPixmap(MainImagePixmap(kGlyphs[k]));
        glyphs_[k]->setFixedSize(16, 16);
        row->addWidget(glyphs_[k]);
        CarPanels[k] = panel;
    }
    // Appends to the panel's row after the glyph, so the order of the calls is the order on
    // screen.
    const auto add = [&](int k, QWidget* w) {
        static_cast<QHBoxLayout*>(CarPanels[k]->layout())->addWidget(w);
    };
    btEngineGas = new QToolButton(CarPanels[0]);
    btEngineGas->setObjectName("btEngineGas");
    btEngineDiesel = new QToolButton(CarPanels[0]);
    btEngineDiesel->setObjectName("btEngineDiesel");
    for (auto [b, caption, letter] :
         {std::tuple{btEngineGas, "Бензин", "Б"}, std::tuple{btEngineDiesel, "Дизель", "Д"}}) {
        b->setCheckable(true);
        // Auto-exclusive buttons act as a group through their common parent, so both must stay
        // children of the same panel.
        b->setAutoExclusive(true);
        b->setText(Q(letter));
        b->setFixedSize(18, 18);
        SetControlHint(*b, caption);
        add(0, b);
    }
    btEngineGas->setChecked(true);
    seEngineVh = Spin(CarPanels[0], "seEngineVh", 100, 9999, 100, 4, kHintVh, 50);
    add(0, seEngineVh);

    cbCylinderOrder = new TFramedComboBox(CarPanels[1]);
    cbCylinderOrder->setObjectName("cbCylinderOrder");
    cbCylinderOrder->setEditable(true);
    // Otherwise Qt would add typed text to the list on Enter; this way the items stay those filled
    // in below.
    cbCylinderOrder->setInsertPolicy(QComboBox::NoInsert);
    cbCylinderOrder->lineEdit()->setMaxLength(kMaxListText);
    cbCylinderOrder->setFixedWidth(118);
    SetControlHint(*cbCylinderOrder, kHintOrder);
    add(1, cbCylinderOrder);
    seCylinderTrigger = Spin(CarPanels[1], "seCylinderTrigger", 1, 12, 1, 2, kHintTrigger, 38);
    add(1, seCylinderTrigger);
    seSparkAngle = Spin(CarPanels[2], "seSparkAngle", -50, 99, 1, 3, kHintSpark, 33);
    add(2, seSparkAngle);
    seRpmStr = Spin(CarPanels[3], "seRpmStr", 50, 600, 10, 3, kHintRpmStr, 45);
    add(3, seRpmStr);
    seRpmIdle = Spin(CarPanels[4], "seRpmIdle", 500, 2000, 20, 4, kHintRpmIdle, 45);
    add(4, seRpmIdle);
    seRpmWork = Spin(CarPanels[5], "seRpmWork", 2000, 9999, 50, 4, kHintRpmWork, 45);
    add(5, seRpmWork);
    // The narrow panels leave no room for arrows: wheel and arrow keys still step.
    for (TSpinEdit* e : {seSparkAngle, seRpmStr, seRpmIdle, seRpmWork})
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cbCps = new TFramedComboBox(CarPanels[6]);
    cbCps->setObjectName("cbCps");
    cbCps->setEditable(true);
    cbCps->setInsertPolicy(QComboBox::NoInsert);
    cbCps->lineEdit()->setMaxLength(kMaxListText);
    cbCps->setFixedWidth(80);
    SetControlHint(*cbCps, kHintCps);
    add(6, cbCps);

    const TCarBarValues defaults;
    seEngineVh->SetValue(defaults.EngineVh);
    seCylinderTrigger->SetValue(defaults.CylinderTrigger);
    seSparkAngle->SetValue(defaults.SparkAngle);
    seRpmStr->SetValue(defaults.RpmStr);
    seRpmIdle->SetValue(defaults.RpmIdle);
    seRpmWork->SetValue(defaults.RpmWork);

    // SetupCarBar: the lists, from the option files when they hold lines.
    for (auto [combo, file, builtIn, index] :
         {std::tuple{cbCylinderOrder, "CylinderOrder.txt", &kBuiltInFiringOrders,
                     kDefaultFiringOrderIndex},
          std::tuple{cbCps, "CpsConfig.txt", &kBuiltInCpsPatterns, kDefaultCpsIndex}}) {
        TComboList list;
        std::string error;
        // The folder and the file name are joined as they are, so optionsFolder must bring its own
        // trailing separator. SetupError keeps the message of the last list whose fill returned
        // false.
        if (!FillComboFromFile(optionsFolder + file, *builtIn, index, list, &error))
            SetupError = error;
        for (const std::string& item : list.Items) combo->addItem(Q(item));
        combo->setCurrentIndex(list.Index);
        combo->lineEdit()->installEventFilter(this);
    }
    // The signals are not connected yet, so the frame colours and the trigger's range are brought
    // in line with the starting texts by hand.
    CylinderOrderChanged();
    CpsChanged();

    pmCarPrm_ = std::make_unique<TPopupMenu>(this);
    painter_ = std::make_unique<TMenuPainterEx>();
    pmCarPrm_->SetOwnerDraw(true);
    for (int k = 0; k < kCarPanelCount; ++k) {
        TMenuItem& item = pmCarPrm_->Items().Add(kPanelMenuCaptions[k],
                                                 [this, k](TMenuItem&) { TogglePanel(k); });
        // The tag combines the panel index with a flag; the action does not need to unpack it,
        // since it captured its own k.
        item.Tag = k | itCheckFrame;
        item.Hint = kPanelMenuHints[k];
        // painter_ keeps the ownership and must live as long as the menu can draw its items.
        item.Painter = painter_.get();
    }

    connect(btCarPrm, &QToolButton::clicked, this, [this] { OpenPanelMenu(); });
    connect(btCarPrmLeft, &QToolButton::clicked, this, [this] { ScrollLeft(); });
    connect(btCarPrmRight, &QToolButton::clicked, this, [this] { ScrollRight(); });
    // Switching the fuel toggles both buttons, one off and one on. Reporting only the one turned
    // on gives one report per switch.
    connect(btEngineGas, &QToolButton::toggled, this, [this](bool on) {
        if (on) Changed(btEngineGas);
    });
    connect(btEngineDiesel, &QToolButton::toggled, this, [this](bool on) {
        if (on) Changed(btEngineDiesel);
    });
    for (TSpinEdit* e :
         {seEngineVh, seCylinderTrigger, seSparkAngle, seRpmStr, seRpmIdle, seRpmWork})
        connect(e, &TSpinEdit::ValueChanged, this, [this, e] { Changed(e); });
    // The check runs before the report, so after a valid order the listener already finds the
    // trigger's range fitted to it.
    connect(cbCylinderOrder, &QComboBox::currentTextChanged, this, [this] {
        CylinderOrderChanged();
        Changed(cbCylinderOrder);
    });
    connect(cbCps, &QComboBox::currentTextChanged, this, [this] {
        CpsChanged();
        Changed(cbCps);
    });
    // Copies the hints of the edits, so it has to come after they were set.
    ApplyTexts();
    setMinimumHeight(22);
}

// Defined here, where the types behind the unique pointers are complete, as their deletion
// requires.
TCarBar::~TCarBar() = default;

// Gives each glyph the hint of an edit in its panel; the engine panel uses the volume's. The null
// entries 1 and 6 are the combo boxes' panels and are filled in before the pointer is used.
void TCarBar::ApplyTexts() {
    const TSpinEdit* edits[kCarPanelCount] = {seEngineVh, nullptr,   seSparkAngle, seRpmStr,
                                              seRpmIdle,  seRpmWork, nullptr};
    for (int k = 0; k < kCarPanelCount; ++k) {
        const QWidget* source = edits[k];
        if (k == 1) source = cbCylinderOrder;
        if (k == 6) source = cbCps;
        SetControlHint(*glyphs_[k], ControlHint(*source));
    }
}

// A null sender means that the whole set of values was loaded, not that one control changed.
void TCarBar::Changed(QObject* sender) {
    if (loading_) return;
    if (OnChanged) OnChanged(sender);
}

// A valid order for four cylinders limits the trigger to 1…4. While the text is invalid, for
// instance half typed, the frame is red and the range of the last valid order stays.
void TCarBar::CylinderOrderChanged() {
    const TFiringCheck check = CheckFiringOrder(cbCylinderOrder->currentText().toStdString());
    cbCylinderOrder->SetFrameColor(check.Valid ? clBtnShadow : clRed);
    if (check.Valid) seCylinderTrigger->SetRange(1, check.Cylinders);
}

void TCarBar::CpsChanged() {
    cbCps->SetFrameColor(CpsTextValid(cbCps->currentText().toStdString()) ? clBtnShadow : clRed);
}

// Judges only key presses whose text starts with a printable character, so Backspace, Enter and
// the arrows pass. Returning true ends the event before the line edit gets it.
bool TCarBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text[0].isPrint()) {
            const char32_t key = text[0].unicode();
            const bool cps = watched == cbCps->lineEdit();
            const bool order = watched == cbCylinderOrder->lineEdit();
            if ((cps && !CpsKeyAllowed(key)) || (order && !CylinderOrderKeyAllowed(key)))
                return true;  // dropped
        }
    }
    return QWidget::eventFilter(watched, event);
}

TCarBarValues TCarBar::Values() const {
    TCarBarValues v;
    // isHidden tells the panel's own state, whereas isVisible would also be false while the bar or
    // its window is not shown, and every panel would then be saved as hidden.
    for (int k = 0; k < kCarPanelCount; ++k) v.PanelVisible[k] = !CarPanels[k]->isHidden();
    v.EngineGas = btEngineGas->isChecked();
    v.EngineDiesel = btEngineDiesel->isChecked();
    v.EngineVh = SpinInt(seEngineVh);
    v.CylinderOrder = cbCylinderOrder->currentText().toStdString();
    v.CylinderTrigger = SpinInt(seCylinderTrigger);
    v.SparkAngle = SpinInt(seSparkAngle);
    v.RpmStr = SpinInt(seRpmStr);
    v.RpmIdle = SpinInt(seRpmIdle);
    v.RpmWork = SpinInt(seRpmWork);
    v.Cps = cbCps->currentText().toStdString();
    return v;
}

void TCarBar::LoadCarBar(const IniFile& ini) {
    // The reader starts from the values now in the controls.
    TCarBarValues v = Values();
    ReadCarBar(ini, v);
    // The setters below emit the same signals as user edits; the flag holds their reports back
    // until every control has its new value.
    loading_ = true;
    for (int k = 0; k < kCarPanelCount; ++k) CarPanels[k]->setVisible(v.PanelVisible[k]);
    // Qt ignores unchecking the checked button of an exclusive pair. Going from petrol to diesel,
    // this call does nothing and the next one switches both; with both flags false the present
    // choice stays.
    btEngineGas->setChecked(v.EngineGas);
    btEngineDiesel->setChecked(v.EngineDiesel);
    seEngineVh->SetValue(v.EngineVh);
    cbCylinderOrder->setEditText(Q(v.CylinderOrder));
    // Has to precede the trigger: with the range still 1…4 from a four-cylinder order, a stored
    // trigger of 5 for six cylinders would not fit. The direct call also covers an unchanged text,
    // for which Qt sends no signal.
    CylinderOrderChanged();
    seCylinderTrigger->SetValue(v.CylinderTrigger);
    seSparkAngle->SetValue(v.SparkAngle);
    seRpmStr->SetValue(v.RpmStr);
    seRpmIdle->SetValue(v.RpmIdle);
    seRpmWork->SetValue(v.RpmWork);
    cbCps->setEditText(Q(v.Cps));
    loading_ = false;
    LayoutCarBar();
    // Sent after the layout, so the listener finds both values and panels in their final state.
    Changed(nullptr);
}

void TCarBar::SaveCarBar(IniFile& ini) const {
    WriteCarBar(ini, Values());
}

// Returns the entries of the list, not the text being edited.
std::vector<std::string> TCarBar::CylinderOrderItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < cbCylinderOrder->count(); ++i)
        items.push_back(cbCylinderOrder->itemText(i).toStdString());
    return items;
}

std::vector<std::string> TCarBar::CpsItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < cbCps->count(); ++i) items.push_back(cbCps->itemText(i).toStdString());
    return items;
}

void TCarBar::LayoutCarBar() {
    TCarBarLayoutInput in;
    in.Width = width();
    for (int k = 0; k < kCarPanelCount; ++k) in.Visible[k] = !CarPanels[k]->isHidden();
    in.FirstCarPanel = first_;
    // Each panel as wide as the design says, or as its edits need with this system's fonts.
    const auto widths = [&](bool glyphs) {
        for (int k = 0; k < kCarPanelCount; ++k) {
            glyphs_[k]->setVisible(glyphs);
            // Showing or hiding the glyph changes the row's minimum size, so the cached one is
            // dropped before it is asked for below.
            CarPanels[k]->layout()->invalidate();
            // Without its glyph a panel gives up 18 pixels: a design width of 60 becomes 42,
            // unless its edits need more.
            const int design = kCarPanelWidths[k] - (glyphs ? 0 : kCarGlyphRoom);
            in.PanelWidths[k] = std::max(design, CarPanels[k]->layout()->minimumSize().width());
        }
    };
    // Every layout first tries with the glyphs, so they return once the bar is wide enough again.
    widths(true);
    // The qualifier is needed because the member function of the same name hides the free one.
    layout_ = vx::LayoutCarBar(in);
    // Beside the menu of a narrow main window (a laptop's 1024 pixels) the strip would hide
    // its last panels, the crank pattern among them, behind its scroll buttons: the panels
    // then go without their glyphs (the edits carry the same hints), which leaves room for
    // all of them.
    if (layout_.Overflow) {
        widths(false);
        layout_ = vx::LayoutCarBar(in);
    }
    // Takes over the first panel the layout settled on, so the next scroll step starts from what
    // is shown.
    first_ = layout_.FirstCarPanel;
    const int h = height();
    pnCarPrm->setGeometry(layout_.CarPrmLeft, 0, layout_.CarPrmWidth, h);
    btCarPrm->setGeometry(0, 0, in.ButtonWidth, h);
    pnCarPrmTool->setGeometry(layout_.ToolLeft, 0, layout_.ToolWidth, h);
    // After the second pass layout_ may still report an overflow; only then do the scroll buttons
    // appear.
    btCarPrmLeft->setVisible(layout_.Overflow);
    btCarPrmRight->setVisible(layout_.Overflow);
    btCarPrmLeft->setGeometry(layout_.LeftButtonLeft, 0, in.ScrollWidth, h);
    btCarPrmRight->setGeometry(layout_.RightButtonLeft, 0, in.ScrollWidth, h);
    for (int k = 0; k < kCarPanelCount; ++k)
        CarPanels[k]->setGeometry(layout_.PanelLeft[k], 0, in.PanelWidths[k], h);
}

void TCarBar::ScrollLeft() {
    if (first_ > 0) --first_;
    LayoutCarBar();
}

// Stops at the last panel index; the layout may then correct the position further.
void TCarBar::ScrollRight() {
    if (first_ < kCarPanelCount - 1) ++first_;
    LayoutCarBar();
}

// Flips the panel's own hidden flag and lays the strip out again. OnChanged is not called; the new
// state shows up in Values.
void TCarBar::TogglePanel(int index) {
    if (index < 0 || index >= kCarPanelCount) return;
    CarPanels[index]->setVisible(CarPanels[index]->isHidden());
    LayoutCarBar();
}

void TCarBar::OpenPanelMenu() {
    // The marks are refreshed at each opening, because LoadCarBar changes the panels without
    // touching the menu.
    for (int k = 0; k < kCarPanelCount; ++k)
        pmCarPrm_->Items().Items(k)->SetChecked(!CarPanels[k]->isHidden());
    const QPoint p = btCarPrm->mapToGlobal(QPoint(0, btCarPrm->height()));
    pmCarPrm_->PopupNonModal({p.x(), p.y()}, TPM_LEFTALIGN, {});
}

// The layout moves only child widgets, so it does not cause another resize of the bar.
void TCarBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutCarBar();
}

}  // namespace vx
