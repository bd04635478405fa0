/*
 * Shows the car list with the selected car's fields and lets the user edit copies until OK. Each
 * showing copies the unit's list into model_, FillList and ShowFields put it on screen, and a
 * field edit runs ChangePrm, which writes the fields back into the selected copy. updating_ is set
 * while code fills the widgets, so that their signals are not taken for user input. List rows and
 * model indexes have to match, since handlers use one for the other. btOkClick hands the copies to
 * the unit, and closing the window drops them.
 */
#include "app/SelectCarForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/CarList.h"
#include "app/IniRoutines.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// Item data under this role says whether the row is the default car; the delegate reads it to
// choose bold.
constexpr int kDefaultRole = Qt::UserRole + 1;
// Opening and closing of the same valve share a colour, on the caption and in the field.
constexpr TColor kExhaustColor = 3290356;
constexpr TColor kIntakeColor = 15807541;

QColor ToColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Each car by its name, bold for the default one, 2 px from the left, one line, centred
// vertically.
class TCarListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style draws the background and selection from an option whose text was emptied, then the
    // name is drawn over it by hand. Leaving the text in would paint it twice.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w != nullptr ? w->style() : nullptr;
        if (style != nullptr) style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        QFont font = opt.font;
        font.setBold(index.data(kDefaultRole).toBool());
        p->save();
        p->setFont(font);
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        const QRect r = opt.rect.adjusted(2, 0, 0, 0);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width()));
        p->restore();
    }
};

TSpinEdit* MakeSpin(QWidget* parent, const char* name, const TCarFieldRange& range) {
    auto* e = new TSpinEdit(parent);
    e->setObjectName(name);
    e->SetRange(range.Min, range.Max);
    e->SetInteger(range.Integer);
    e->setFixedWidth(90);
    return e;
}

void SetTextColor(QWidget* w, TColor color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ToColor(color));
    pal.setColor(QPalette::Text, ToColor(color));
    w->setPalette(pal);
}

// The label's text is the stored state: ReadFields and the click handler read the sign back from
// it. Any character but '+' becomes '-'.
void SetSign(QLabel* label, char sign) {
    label->setText(sign == '+' ? "+" : "-");
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, ToColor(sign == '+' ? clRed : clBlue));
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
}

// name is the key and has to equal the widget's object name; an entry that matches no widget is
// passed over.
struct TFieldText {
    const char* name;
    const char* caption;
    const char* hint;
};
constexpr TFieldText kFieldTexts[] = {
    {"edCar", "Автомобиль", "Описание автомобиля: марка, модель, двигатель, год выпуска"},
    {"seRpmIdle", "Обороты ХХ, об/мин", "Обороты холостого хода, об/мин (500…1500)"},
    {"seRpmIdleD", "Отклонение ХХ, об/мин",
     "Допустимое отклонение оборотов холостого хода, об/мин (10…500)"},
    {"cbIgnitionType", "Зажигание", "Тип системы зажигания"},
    {"seSparkAngle", "УОЗ, град", "Угол опережения зажигания, градусы (0…90)"},
    {"cbCylinderOrder", "Порядок работы", "Порядок работы цилиндров, например 1-3-4-2"},
    {"seToothCount", "Число зубьев", "Число зубьев задающего диска датчика коленвала (1…999)"},
    {"seToothSkip", "Пропущено зубьев", "Число пропущенных зубьев задающего диска (1…9)"},
    {"seToothTdp", "Зуб ВМТ", "Номер зуба, стоящего в верхней мёртвой точке 0° (1…999)"},
    {"seValveCount", "Клапанов", "Число клапанов на цилиндр (2…8)"},
    {"seOC", "Откр. выпуска", "Открытие выпускного клапана, градусы до НМТ (-90…90)"},
    {"seCO", "Закр. выпуска", "Закрытие выпускного клапана, градусы после ВМТ (-90…90)"},
    {"seOO", "Откр. впуска", "Открытие впускного клапана, градусы до ВМТ (-90…90)"},
    {"seCC", "Закр. впуска", "Закрытие впускного клапана, градусы после НМТ (-90…90)"},
    {"cbVvt", "Изменяемые фазы газораспределения",
     "Система изменения фаз газораспределения: нет, есть или не задано"},
    {"btAdd", "Добавить", "Добавить автомобиль в список"},
    {"btDel", "Удалить", "Удалить выбранный автомобиль из списка"},
    {"btDef", "!", "Выбирать автомобиль по умолчанию (повторное нажатие снимает выбор)"},
    {"btMoveUp", "Выше", "Переместить автомобиль вверх по списку"},
    {"btMoveDown", "Ниже", "Переместить автомобиль вниз по списку"},
    {"btOk", "OK", "Сделать выбранный автомобиль текущим и сохранить список"},
    {"btCancel", "Отмена", "Закрыть окно без изменений"},
};
constexpr const char* kPolarityHint =
    "Укажите полярность импульса вторичного напряжения соответствующего цилиндра - щелкая по "
    "знаку \"+\" или \"-\"";

}  // namespace

// unit is kept by reference and has to outlive the window.
TfmSelectCar::TfmSelectCar(TCarListUnit& unit, QWidget* parent) : QDialog(parent), unit_(unit) {
    setObjectName("fmSelectCar");
    setWindowTitle("Выбор автомобиля");
    setModal(true);
    BuildControls();
    // Kept in a replaceable callback: btDelClick passes it the name and deletes nothing when it is
    // empty or answers false.
    ConfirmDelete = [this](const QString& name) {
        QMessageBox box(QMessageBox::Warning, "Подтверждение удаления автомобиля",
                        QString("Вы действительно хотите удалить автомобиль \"%1\"?").arg(name),
                        QMessageBox::Yes | QMessageBox::No, this);
        // Enter answers No, so a car is not deleted by a stray key press.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    SetFormFocusRect(*this, unit_.Options().ShowFocus);
}

TfmSelectCar::~TfmSelectCar() = default;

// The field signals are connected last, after the ranges and list items are in place, so setting
// those up does not run ChangePrm. The fields' captions and hints stay empty until
// UpdateLanguageTexts.
void TfmSelectCar::BuildControls() {
    lbList = new QListWidget(this);
    lbList->setObjectName("lbList");
    lbList->setItemDelegate(new TCarListDelegate(lbList));
    lbList->setFixedSize(230, 340);
    connect(lbList, &QListWidget::currentRowChanged, this, [this](int row) {
        // FillList and done change the current row themselves; without this guard the model would
        // follow the list while it is being rebuilt.
        if (updating_) return;
        model_.Select(row);
        ShowFields();
    });

    // Push buttons in a dialog are auto-default in Qt and would take over Enter when focused; with
    // that switched off, Enter stays with btOk.
    const auto button = [this](const char* name, void (TfmSelectCar::*click)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    btAdd = button("btAdd", &TfmSelectCar::btAddClick);
    btDel = button("btDel", &TfmSelectCar::btDelClick);
    btDef = button("btDef", &TfmSelectCar::btDefClick);
    btMoveUp = new QPushButton(this);
    btMoveUp->setObjectName("btMoveUp");
    connect(btMoveUp, &QPushButton::clicked, this, [this] { btMoveClick(true); });
    btMoveDown = new QPushButton(this);
    btMoveDown->setObjectName("btMoveDown");
    connect(btMoveDown, &QPushButton::clicked, this, [this] { btMoveClick(false); });
    btOk = button("btOk", &TfmSelectCar::btOkClick);
    btCancel = new QPushButton(this);
    btCancel->setObjectName("btCancel");
    for (QPushButton* b : {btMoveUp, btMoveDown, btCancel}) b->setAutoDefault(false);
    btOk->setDefault(true);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    btDef->setFixedWidth(28);

    lbInfo = new QLabel("Марка | Модель | Двигатель | Год", this);
    lbInfo->setObjectName("lbInfo");
    edCar = new QLineEdit(this);
    edCar->setObjectName("edCar");
    edCar->setMaxLength(static_cast<int>(kCarNameLength));
    seRpmIdle = MakeSpin(this, "seRpmIdle", kRpmIdleRange);
    seRpmIdle->SetIncrement(10);
    seRpmIdleD = MakeSpin(this, "seRpmIdleD", kRpmIdleDRange);
    seRpmIdleD->SetIncrement(10);
    seSparkAngle = MakeSpin(this, "seSparkAngle", kSparkAngleRange);
    seToothCount = MakeSpin(this, "seToothCount", kToothCountRange);
    seToothSkip = MakeSpin(this, "seToothSkip", kToothSkipRange);
    seToothTdp = MakeSpin(this, "seToothTdp", kToothTdpRange);
    seOC = MakeSpin(this, "seOC", kValveAngleRange);
    seOO = MakeSpin(this, "seOO", kValveAngleRange);
    seCO = MakeSpin(this, "seCO", kValveAngleRange);
    seCC = MakeSpin(this, "seCC", kValveAngleRange);
    seValveCount = MakeSpin(this, "seValveCount", kValveCountRange);

    cbIgnitionType = new QComboBox(this);
    cbIgnitionType->setObjectName("cbIgnitionType");
    for (std::string_view name : kIgnitionTypeNames) cbIgnitionType->addItem(Q(name));

    cbCylinderOrder = new TFramedComboBox(this);
    cbCylinderOrder->setObjectName("cbCylinderOrder");
    cbCylinderOrder->setEditable(true);
    cbCylinderOrder->setInsertPolicy(QComboBox::NoInsert);
    cbCylinderOrder->addItem(QString());
    for (std::string_view order : StandardFiringOrders) cbCylinderOrder->addItem(Q(order));
    // Only digits and "-" can be typed (or pasted), at most 26 of them.
    cbCylinderOrder->lineEdit()->setMaxLength(static_cast<int>(kCylinderOrderLength));
    cbCylinderOrder->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9-]*"), cbCylinderOrder));

    pnPolarity = new QWidget(this);
    pnPolarity->setObjectName("pnPolarity");
    pnPolarity->setFixedHeight(16);
    // The signs start hidden, and LayOutPolarity shows those the firing order needs. The
    // background fill is needed for the red or blue Window colour of SetSign to be seen.
    for (std::size_t i = 0; i < lbSparkPolarity.size(); ++i) {
        auto* l = new QLabel(pnPolarity);
        l->setObjectName(QString("lbSparkPolarity%1").arg(i + 1));
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so presses are caught in eventFilter.
        l->installEventFilter(this);
        l->hide();
        SetSign(l, '-');
        lbSparkPolarity[i] = l;
    }

    cbVvt = new QCheckBox(this);
    cbVvt->setObjectName("cbVvt");
    // The third state stands for not given and is stored as VvtState 2.
    cbVvt->setTristate(true);

    for (TSpinEdit* e : {seOC, seCO}) SetTextColor(e, kExhaustColor);
    for (TSpinEdit* e : {seOO, seCC}) SetTextColor(e, kIntakeColor);

    // Layout.
    auto* listButtons = new QHBoxLayout;
    for (QPushButton* b : {btAdd, btDel, btDef, btMoveUp, btMoveDown}) listButtons->addWidget(b);
    auto* left = new QVBoxLayout;
    left->addWidget(lbList);
    left->addLayout(listButtons);

    auto* grid = new QGridLayout;
    int row = 0;
    // The label is created without text and remembered with its field, so that UpdateLanguageTexts
    // can fill it from the field's entry in kFieldTexts.
    const auto caption = [&](QWidget* edit, int r, int c, TColor color = clNone) {
        auto* l = new QLabel(this);
        l->setBuddy(edit);
        if (color != clNone) SetTextColor(l, color);
        captions_.emplace_back(l, edit);
        grid->addWidget(l, r, c);
    };
    const auto pair = [&](QWidget* a, QWidget* b, TColor ca = clNone, TColor cb = clNone) {
        caption(a, row, 0, ca);
        grid->addWidget(a, row, 1);
        caption(b, row, 2, cb);
        grid->addWidget(b, row, 3);
        ++row;
    };
    pair(seRpmIdle, seRpmIdleD);
    pair(cbIgnitionType, seSparkAngle);
    caption(cbCylinderOrder, row, 0);
    grid->addWidget(cbCylinderOrder, row++, 1, 1, 3);
    // Same columns as the firing order above, so both share a left edge; LayOutPolarity relies on
    // that when it places the signs under the numbers.
    grid->addWidget(pnPolarity, row++, 1, 1, 3);
    pair(seToothCount, seToothSkip);
    pair(seToothTdp, seValveCount);
    pair(seOC, seCO, kExhaustColor, kExhaustColor);
    pair(seOO, seCC, kIntakeColor, kIntakeColor);
    grid->addWidget(cbVvt, row++, 0, 1, 4);

    auto* right = new QVBoxLayout;
    right->addWidget(lbInfo);
    right->addWidget(edCar);
    right->addLayout(grid);
    right->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(bottom);
    // The window follows its size hint, so it grows by itself when the captions arrive in
    // showEvent.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // Any edit of a field goes into the selected copy.
    connect(edCar, &QLineEdit::textChanged, this, [this] { ChangePrm(); });
    for (TSpinEdit* e : {seRpmIdle, seRpmIdleD, seSparkAngle, seToothCount, seToothSkip, seToothTdp,
                         seOC, seOO, seCO, seCC, seValveCount})
        connect(e, &TSpinEdit::ValueChanged, this, [this] { ChangePrm(); });
    connect(cbIgnitionType, &QComboBox::currentIndexChanged, this, [this] { ChangePrm(); });
    connect(cbCylinderOrder, &QComboBox::editTextChanged, this, [this] { ChangePrm(); });
    connect(cbVvt, &QCheckBox::stateChanged, this, [this] { ChangePrm(); });
}

void TfmSelectCar::ShowModal() {
    exec();
}

void TfmSelectCar::ApplyOptions() {
    ApplyShowHint(*this, unit_.Options().ShowHint);
}

// If Check answers false, the texts already on the widgets are kept.
void TfmSelectCar::UpdateLanguageTexts() {
    if (!unit_.FormLanguage.Check(unit_.Config().LanguageName)) return;
    for (const TFieldText& t : kFieldTexts) {
        QWidget* w = findChild<QWidget*>(t.name);
        if (w == nullptr) continue;
        w->setToolTip(t.hint);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t.caption);
    }
    // Has to follow the loop above, because each label takes over the hint its field was given
    // there.
    for (auto& [label, edit] : captions_) {
        for (const TFieldText& t : kFieldTexts)
            if (edit->objectName() == t.name) label->setText(t.caption);
        label->setToolTip(edit->toolTip());
    }
    for (QLabel* l : lbSparkPolarity) l->setToolTip(kPolarityHint);
}

// The model comes first, since the list is built from it; the fields come last, because ChangePrm
// at their end also rewrites the selected row's text.
void TfmSelectCar::showEvent(QShowEvent* event) {
    ApplyOptions();
    UpdateLanguageTexts();
    model_.Fill(unit_.CarList, unit_.DefaultCarIndex, unit_.CurrentCar);
    FillList();
    ShowFields();
    QDialog::showEvent(event);
}

// accept and reject both end here. The guard keeps clear() from passing row changes on to the
// model that was just emptied.
void TfmSelectCar::done(int result) {
    QDialog::done(result);
    // The copies are dropped with the window's close; OK handed them over already.
    updating_ = true;
    model_ = TSelectCarModel();
    lbList->clear();
    updating_ = false;
}

// Rebuilds the rows from the model, row i for item i, and restores the selection. The row handler
// is muted meanwhile, so the fields are not reloaded; a caller that changed the selected car calls
// ShowFields afterwards.
void TfmSelectCar::FillList() {
    updating_ = true;
    lbList->clear();
    for (int i = 0; i < model_.Count(); ++i) {
        auto* item = new QListWidgetItem(Q(model_.Item(i).Car.Name), lbList);
        item->setData(kDefaultRole, model_.Item(i).Default);
    }
    lbList->setCurrentRow(model_.Selected());
    updating_ = false;
}

TCarFields TfmSelectCar::ReadFields() const {
    TCarFields f;
    f.Name = edCar->text().toStdString();
    f.RpmIdle = seRpmIdle->Value();
    f.RpmIdleD = seRpmIdleD->Value();
    f.SparkAngle = seSparkAngle->Value();
    f.ToothCount = seToothCount->Value();
    f.ToothSkip = seToothSkip->Value();
    f.ToothTdp = seToothTdp->Value();
    f.OC = seOC->Value();
    f.OO = seOO->Value();
    f.CO = seCO->Value();
    f.CC = seCC->Value();
    f.ValveCount = seValveCount->Value();
    f.IgnitionIndex = std::max(0, cbIgnitionType->currentIndex());
    f.VvtState = cbVvt->checkState() == Qt::Unchecked ? 0
                 : cbVvt->checkState() == Qt::Checked ? 1
                                                      : 2;
    f.CylinderOrder = cbCylinderOrder->currentText().toStdString();
    // Hidden signs add nothing, so the string is as long as the row of signs on screen: three
    // shown as +, -, + give "+-+". isHidden asks for the label's own flag, whereas isVisible would
    // also be false whenever the window is not shown.
    for (QLabel* l : lbSparkPolarity)
        if (!l->isHidden()) f.ShownPolarity += l->text() == "+" ? '+' : '-';
    return f;
}

// Loads the selected car into the controls, or blanks and disables them when no car is selected.
// The setters run under updating_, because one of them firing ChangePrm early would write the
// half-loaded form over the car being shown.
void TfmSelectCar::ShowFields() {
    updating_ = true;
    const TCarPrm* car = model_.SelectedCar();
    const TCarFields f = car != nullptr ? CarToFields(*car) : TCarFields{};
    for (QWidget* w : std::initializer_list<QWidget*>{
             edCar, seRpmIdle, seRpmIdleD, cbIgnitionType, seSparkAngle, cbCylinderOrder,
             seToothCount, seToothSkip, seToothTdp, seOC, seOO, seCO, seCC, seValveCount, cbVvt})
        w->setEnabled(car != nullptr);
    const double blank = kCarNotGiven;
    edCar->setText(car != nullptr ? Q(f.Name) : QString());
    const std::pair<TSpinEdit*, double> spins[] = {{seRpmIdle, f.RpmIdle},
                                                   {seRpmIdleD, f.RpmIdleD},
                                                   {seSparkAngle, f.SparkAngle},
                                                   {seToothCount, f.ToothCount},
                                                   {seToothSkip, f.ToothSkip},
                                                   {seToothTdp, f.ToothTdp},
                                                   {seOC, f.OC},
                                                   {seOO, f.OO},
                                                   {seCO, f.CO},
                                                   {seCC, f.CC},
                                                   {seValveCount, f.ValveCount}};
    for (const auto& [edit, value] : spins) edit->SetValue(car != nullptr ? value : blank);
    cbIgnitionType->setCurrentIndex(car != nullptr ? f.IgnitionIndex : 0);
    cbCylinderOrder->setEditText(car != nullptr ? Q(f.CylinderOrder) : QString());
    cbVvt->setCheckState(car == nullptr || f.VvtState == 0 ? Qt::Unchecked
                         : f.VvtState == 1                 ? Qt::Checked
                                                           : Qt::PartiallyChecked);
    // The hidden signs are set too, so one that appears when the order grows longer already
    // carries what PolaritySign gave. This has to happen before ChangePrm, which reads the shown
    // signs back into the car.
    for (std::size_t i = 0; i < lbSparkPolarity.size(); ++i)
        SetSign(lbSparkPolarity[i],
                car != nullptr ? PolaritySign(car->SparkPolar, static_cast<int>(i)) : '-');
    updating_ = false;
    // The setters were muted, so the frame colour and the sign row are brought up to date here
    // once. With a car selected, this also writes the loaded values back to its copy.
    ChangePrm();
}

// Places the signs under the numbers of the order, measuring with the combo box's own font so that
// the positions agree with the text above. ChangePrm passes a count of 0 for an unacceptable
// order.
void TfmSelectCar::LayOutPolarity(int count) {
    const QFontMetrics fm(cbCylinderOrder->font());
    // The signs stand under the numbers, which the edit draws from its text margin.
    const int left = cbCylinderOrder->lineEdit()->geometry().x() + 2;
    const std::vector<TPolaritySlot> places =
        PolarityLayout(cbCylinderOrder->currentText().toStdString(), count, left,
                       [&fm](std::string_view s) { return fm.horizontalAdvance(Q(s)); });
    // Labels past the last slot are hidden, which also takes them out of what ReadFields collects.
    for (std::size_t i = 0; i < lbSparkPolarity.size(); ++i) {
        QLabel* l = lbSparkPolarity[i];
        if (i < places.size()) {
            l->setGeometry(places[i].Left, 0, places[i].Width, pnPolarity->height());
            l->show();
        } else {
            l->hide();
        }
    }
}

// The order of steps matters: LayOutPolarity decides which signs are shown, and ReadFields then
// collects just those. An order that is not acceptable gets a red frame and a sign count of 0, yet
// the fields still go into the copy.
void TfmSelectCar::ChangePrm() {
    if (updating_) return;
    const std::string order = cbCylinderOrder->currentText().toStdString();
    const bool acceptable = FiringOrderAcceptable(order);
    cbCylinderOrder->SetFrameColor(acceptable ? clBtnShadow : clRed);
    LayOutPolarity(acceptable ? ShownPolarityCount(order, cbIgnitionType->currentIndex()) : 0);
    if (TCarPrm* car = model_.SelectedCar()) {
        FieldsToCar(ReadFields(), *car);
        if (QListWidgetItem* item = lbList->item(model_.Selected())) item->setText(Q(car->Name));
    }
}

// A press on a sign flips it and is consumed; ChangePrm then stores the new polarity. Events for
// other objects, and other events of the signs, go on to QDialog.
bool TfmSelectCar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (QLabel* l : lbSparkPolarity) {
            if (l != watched) continue;
            SetSign(l, l->text() == "+" ? '-' : '+');
            ChangePrm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSelectCar::btAddClick() {
    model_.Add();
    FillList();
    ShowFields();
    edCar->setFocus();
}

// car points into the model, so it is used before Delete and not after.
void TfmSelectCar::btDelClick() {
    const TCarPrm* car = model_.SelectedCar();
    if (car == nullptr || !ConfirmDelete || !ConfirmDelete(Q(car->Name))) return;
    model_.Delete();
    FillList();
    ShowFields();
}

// The whole list is refreshed, because the mark may leave one row and appear on another. Setting
// the role is enough for the delegate to redraw them, so the rows need not be rebuilt.
void TfmSelectCar::btDefClick() {
    model_.ToggleDefault();
    for (int i = 0; i < model_.Count(); ++i)
        lbList->item(i)->setData(kDefaultRole, model_.Item(i).Default);
}

// Moving changes the order of the list, so the rows are rebuilt and the fields are left alone.
void TfmSelectCar::btMoveClick(bool up) {
    if (up)
        model_.MoveUp();
    else
        model_.MoveDown();
    FillList();
}

// accept comes last because done empties model_, and the current car, default index and list must
// be taken from it first. Without a selected car the current one is kept and nothing is broadcast,
// but the list is still handed over and marked as changed.
void TfmSelectCar::btOkClick() {
    if (const TCarPrm* car = model_.SelectedCar()) {
        unit_.CurrentCar = *car;
        unit_.BroadcastCar();
    }
    unit_.DefaultCarIndex = model_.DefaultIndex();
    unit_.CarList = model_.List();
    unit_.CarListChanged = true;
    accept();
}

}  // namespace vx
