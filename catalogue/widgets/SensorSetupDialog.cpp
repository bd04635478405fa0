/*
 * Edits a sensor box's catalogue in model_ and hands the result back only when the user confirms.
 * Prepare loads the box's data, Refresh copies the model's state into the lists and pages, and the
 * change handlers carry edits from the controls back into the model. The fill methods raise a flag
 * while they set controls, because those calls fire the same signals as a user's edit. Import,
 * Restore and the delete actions change the working data and then refresh everything. Accept
 * passes the result to the box, and done drops the box, so one must be set before each opening.
 */
#include "catalogue/widgets/SensorSetupDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/Merge.h"
#include "catalogue/widgets/SetupWiring.h"
#include "platform/WinPath.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

constexpr const char* kSensorFilter = "Параметры датчиков (*.sns)|*.sns";
constexpr const char* kPictureFilter = "Растровые рисунки (*.bmp)|*.bmp";

// Q and S convert as UTF-8 in both directions, so the model's strings have to be UTF-8 for the
// Cyrillic texts to come through intact.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// Clearing the mark takes the base colour from the application's palette, not from the edit's own,
// which may still hold the red of an earlier call.
void SetEditColor(QLineEdit* edit, bool red) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base,
                 red ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::Base));
    edit->setPalette(pal);
}

}  // namespace

TSensorBoxSetupDialog::TSensorBoxSetupDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Настройка");
    setObjectName("TSensorBoxSetupDialog");
    prompts_ = DefaultSetupPrompts(this);
    // Has to exist before BuildControls runs, which registers the import and export buttons with
    // it.
    modifiers_ = new TClickModifiers(this);
    BuildControls();
    // Pictures and catalogues are looked for beside the program first; the box gives the
    // folder when the dialog is shown.
    const bool small = screen() && screen()->geometry().height() <= 600;
    // On a screen 600 pixels high or lower the dialog opens 524 high instead of 580, which leaves
    // room for the window frame and a task bar. Without a screen the larger size is used.
    resize(780, small ? 524 : 580);
}

TSensorBoxSetupDialog::~TSensorBoxSetupDialog() = default;

// Creates the controls first and connects their signals at the end. The order matters: whatever is
// filled in before the connections are made cannot reach the change handlers, which would
// otherwise treat it as an edit.
void TSensorBoxSetupDialog::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);

    // The returned column is kept in a local as well as in the members, because WireSetupLists
    // further down takes the whole column.
    const TSetupListColumn categories = AddSetupListColumn(
        this, top, "Категории:", "lbCategory", "btCategory", "SBOX_ADD_CTGR", "SBOX_DEL_CTGR");
    lbCategory_ = categories.List;
    btCategoryAdd_ = categories.Add;
    btCategoryDel_ = categories.Del;
    btCategoryMoveUp_ = categories.MoveUp;
    btCategoryMoveDown_ = categories.MoveDown;
    const TSetupListColumn sensors = AddSetupListColumn(
        this, top, "Датчики:", "lbSensor", "btSensor", "SBOX_ADD_ITEM", "SBOX_DEL_ITEM");
    lbSensor_ = sensors.List;
    btSensorAdd_ = sensors.Add;
    btSensorDel_ = sensors.Del;
    btSensorMoveUp_ = sensors.MoveUp;
    btSensorMoveDown_ = sensors.MoveDown;

    pages_ = new QTabWidget(this);
    top->addWidget(pages_, 1);

    const TSetupCategoryPage category = MakeSetupCategoryPage();
    categoryPage_ = category.Page;
    edCategoryName_ = category.Name;
    edCategoryHint_ = category.Hint;
    cbCategoryVisible_ = category.Visible;
    imCategoryImage_ = category.Picture.Preview;
    btCategoryImage_ = category.Picture.Open;
    pages_->addTab(categoryPage_, "Параметры категории");

    // Sensor page.
    sensorPage_ = new QWidget;
    {
        auto* g = new QGridLayout(sensorPage_);
        edSensorName_ = MakeSetupEdit(sensorPage_, "edSensorName", 100);
        edSensorName_->setToolTip("Название датчика");
        edSensorHint_ = MakeSetupEdit(sensorPage_, "edSensorHint", 255);
        edSensorHint_->setToolTip("Описание датчика");
        cbSensorVisible_ = new QCheckBox("Показывать", sensorPage_);
        cbSensorVisible_->setObjectName("cbSensorVisible");
        edSensorDimension_ = MakeSetupEdit(sensorPage_, "edSensorDimension", 10);
        edSensorDimension_->setToolTip("Единица измеряемой величины");
        cbSensorCategory_ = new QComboBox(sensorPage_);
        cbSensorCategory_->setObjectName("cbSensorCategory");
        cbSensorCategory_->setToolTip("Категория, к которой относится датчик");
        cbSensorPrefix_ = new QComboBox(sensorPage_);
        cbSensorPrefix_->setObjectName("cbSensorPrefix");
        cbSensorPrefix_->setToolTip("Десятичная приставка единицы");
        g->addWidget(MakeSetupLabel(sensorPage_, "Название:", edSensorName_), 0, 0);
        g->addWidget(edSensorName_, 0, 1, 1, 3);
        g->addWidget(MakeSetupLabel(sensorPage_, "Описание:", edSensorHint_), 1, 0);
        g->addWidget(edSensorHint_, 1, 1, 1, 3);
        g->addWidget(cbSensorVisible_, 2, 1);
        g->addWidget(MakeSetupLabel(sensorPage_, "Категория:", cbSensorCategory_), 3, 0);
        g->addWidget(cbSensorCategory_, 3, 1, 1, 3);
        g->addWidget(MakeSetupLabel(sensorPage_, "Размерность:", edSensorDimension_), 4, 0);
        g->addWidget(edSensorDimension_, 4, 1);
        g->addWidget(MakeSetupLabel(sensorPage_, "Приставка:", cbSensorPrefix_), 4, 2);
        g->addWidget(cbSensorPrefix_, 4, 3);

        auto* conv = new QGroupBox(" Тип преобразования ", sensorPage_);
        auto* cg = new QGridLayout(conv);
        rbSensorLimiting_ = new QRadioButton("Ограничение", conv);
        rbSensorLimiting_->setObjectName("rbSensorLimiting");
        rbSensorLinear_ = new QRadioButton("Линейное", conv);
        rbSensorLinear_->setObjectName("rbSensorLinear");
        cg->addWidget(rbSensorLimiting_, 0, 0, 1, 3);
        cg->addWidget(rbSensorLinear_, 0, 3, 1, 3);
        edSensorMinIn_ = MakeSetupEdit(conv, "edSensorMinIn", 10);
        edSensorMaxIn_ = MakeSetupEdit(conv, "edSensorMaxIn", 10);
        edSensorMinOut_ = MakeSetupEdit(conv, "edSensorMinOut", 10);
        edSensorMaxOut_ = MakeSetupEdit(conv, "edSensorMaxOut", 10);
        edSensorMinIn_->setToolTip("Наименьшее значение измеряемой величины");
        edSensorMaxIn_->setToolTip("Наибольшее значение измеряемой величины");
        edSensorMinOut_->setToolTip("Напряжение, соответствующее наименьшему значению");
        edSensorMaxOut_->setToolTip("Напряжение, соответствующее наибольшему значению");
        lbMinInUnit_ = new QLabel(conv);
        lbMaxInUnit_ = new QLabel(conv);
        cg->addWidget(MakeSetupLabel(conv, "Min вх:", edSensorMinIn_), 1, 0);
        cg->addWidget(edSensorMinIn_, 1, 1);
        cg->addWidget(lbMinInUnit_, 1, 2);
        cg->addWidget(MakeSetupLabel(conv, "Max вх:", edSensorMaxIn_), 2, 0);
        cg->addWidget(edSensorMaxIn_, 2, 1);
        cg->addWidget(lbMaxInUnit_, 2, 2);
        auto* minOutLabel = MakeSetupLabel(conv, "Min вых:", edSensorMinOut_);
        auto* maxOutLabel = MakeSetupLabel(conv, "Max вых:", edSensorMaxOut_);
        auto* minOutUnit = new QLabel("В", conv);
        auto* maxOutUnit = new QLabel("В", conv);
        auto* picture = new QLabel("\u2192", conv);
        picture->setObjectName("imSensorConversion");
        cg->addWidget(picture, 1, 3, 2, 1);
        cg->addWidget(minOutLabel, 1, 4);
        cg->addWidget(edSensorMinOut_, 1, 5);
        cg->addWidget(minOutUnit, 1, 6);
        cg->addWidget(maxOutLabel, 2, 4);
        cg->addWidget(edSensorMaxOut_, 2, 5);
        cg->addWidget(maxOutUnit, 2, 6);
        // Everything that belongs to the output side of the conversion, labels and units included,
        // so that ShowOutputControls can hide or show it as one. The input limits are not in the
        // list and stay visible for both conversion types.
        outputControls_ = {picture,         minOutLabel, maxOutLabel, edSensorMinOut_,
                           edSensorMaxOut_, minOutUnit,  maxOutUnit};
        g->addWidget(conv, 5, 0, 1, 4);

        auto* extra = new QGroupBox(" Доп. параметры ", sensorPage_);
        auto* eg = new QHBoxLayout(extra);
        cbSensorPowering_ = new QCheckBox("Запитка датчика", extra);
        cbSensorPowering_->setObjectName("cbSensorPowering");
        edSensorXShift_ = MakeSetupEdit(extra, "edSensorXShift", 6);
        edSensorXShift_->setToolTip("Смещение сигнала датчика во времени (-100…100 мс)");
        eg->addWidget(cbSensorPowering_);
        eg->addStretch();
        eg->addWidget(MakeSetupLabel(extra, "Смещение:", edSensorXShift_));
        eg->addWidget(edSensorXShift_);
        eg->addWidget(new QLabel("мс", extra));
        g->addWidget(extra, 6, 0, 1, 4);

        const TSetupPictureGroup pictureGroup = MakeSetupPictureGroup(sensorPage_, "Sensor");
        imSensorImage_ = pictureGroup.Preview;
        btSensorImage_ = pictureGroup.Open;
        g->addWidget(pictureGroup.Group, 7, 0, 1, 4);
        g->setRowStretch(8, 1);
    }
    // The page was created without a parent; addTab gives it to the tab widget, which then owns
    // it.
    pages_->addTab(sensorPage_, "Параметры датчика");

    auto* bottom = new QHBoxLayout;
    btLoad_ = new QPushButton(SetupIcon("SBOX_LOAD"), "Импорт", this);
    btLoad_->setObjectName("btLoad");
    btLoad_->setToolTip("Импорт датчиков из файла (с Ctrl: заменить все, без выбора)");
    btSave_ = new QPushButton(SetupIcon("SBOX_SAVE"), "Экспорт", this);
    btSave_->setObjectName("btSave");
    btSave_->setToolTip("Экспорт датчиков в файл (с Ctrl: все, без выбора)");
    btRestore_ = new QPushButton(SetupIcon("SBOX_RESTORE"), "Восстановить", this);
    btRestore_->setObjectName("btRestore");
    btRestore_->setToolTip("Восстановить первоначальный список датчиков");
    btOk_ = new QPushButton("OK", this);
    btOk_->setObjectName("btOk");
    // Enter presses this button unless something handles the key first, as eventFilter does for
    // the numeric edits.
    btOk_->setDefault(true);
    btCancel_ = new QPushButton("Отмена", this);
    btCancel_->setObjectName("btCancel");
    for (QPushButton* b : {btLoad_, btSave_, btRestore_}) bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(btOk_);
    bottom->addWidget(btCancel_);
    root->addLayout(bottom);
    // Import and Export ask modifiers_ whether Ctrl was held, since the clicked signal itself does
    // not carry the keyboard modifiers.
    modifiers_->Watch(btLoad_);
    modifiers_->Watch(btSave_);

    // Adding the first item moves the combo box from index -1 to 0 and emits currentIndexChanged.
    // That is harmless here only because the signal is connected further down.
    for (int i = 0; i < kPrefixItems; ++i) cbSensorPrefix_->addItem(PrefixItemText(i));

    WireSetupLists(this, model_, categories, sensors, drag_,
                   [this](bool forcePages) { Refresh(forcePages); });
    // The delete buttons lead to the dialog's own methods, which ask for confirmation before they
    // touch the model.
    connect(btCategoryDel_, &QToolButton::clicked, this, [this] { DeleteCategory(); });
    connect(btSensorDel_, &QToolButton::clicked, this, [this] { DeleteSensor(); });

    // Category page.
    connect(edCategoryName_, &QLineEdit::textChanged, this, [this] { CategoryChanged(true); });
    connect(edCategoryHint_, &QLineEdit::textChanged, this, [this] { CategoryChanged(false); });
    connect(cbCategoryVisible_, &QCheckBox::toggled, this, [this] { CategoryChanged(false); });
    connect(btCategoryImage_, &QPushButton::clicked, this, [this] { OpenPicture(true); });
    connect(imCategoryImage_, &TSetupPictureBox::DoubleClicked, this,
            [this] { SavePicture(imCategoryImage_); });

    // Sensor page.
    const auto other = [this] { SensorChanged(TSensorSource::Other, sender()); };
    for (QLineEdit* e : {edSensorName_, edSensorHint_, edSensorDimension_})
        connect(e, &QLineEdit::textChanged, this, other);
    connect(cbSensorVisible_, &QCheckBox::toggled, this, other);
    connect(cbSensorPowering_, &QCheckBox::toggled, this, other);
    connect(cbSensorPrefix_, &QComboBox::currentIndexChanged, this, other);
    connect(cbSensorCategory_, &QComboBox::currentIndexChanged, this, other);
    // clicked is used instead of toggled: it is not emitted by setChecked, and one switch between
    // the two buttons gives one call, where toggled would fire for the button going off and again
    // for the one going on.
    connect(rbSensorLimiting_, &QRadioButton::clicked, this, other);
    connect(rbSensorLinear_, &QRadioButton::clicked, this, other);
    const std::pair<QLineEdit*, TSensorSource> numbers[] = {
        {edSensorMinIn_, TSensorSource::MinIn},
        {edSensorMaxIn_, TSensorSource::MaxIn},
        {edSensorMinOut_, TSensorSource::MinOut},
        {edSensorMaxOut_, TSensorSource::MaxOut},
        {edSensorXShift_, TSensorSource::XShift}};
    // Each numeric edit reports its own source, which decides in SensorChanged which red marks are
    // renewed. The event filter set here is what restricts typing in these five edits.
    for (const auto& [edit, source] : numbers) {
        const TSensorSource src = source;
        connect(edit, &QLineEdit::textChanged, this, [this, src] { SensorChanged(src, sender()); });
        edit->installEventFilter(this);
    }
    connect(btSensorImage_, &QPushButton::clicked, this, [this] { OpenPicture(false); });
    connect(imSensorImage_, &TSetupPictureBox::DoubleClicked, this,
            [this] { SavePicture(imSensorImage_); });

    connect(btLoad_, &QPushButton::clicked, this, [this] { Import(); });
    connect(btSave_, &QPushButton::clicked, this, [this] { Export(); });
    connect(btRestore_, &QPushButton::clicked, this, [this] { Restore(); });
    connect(btOk_, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// Checks key presses in the numeric edits before the edits see them. Returning true swallows the
// key, false lets the edit handle it. Enter is turned into a carriage return for FilterNumericKey,
// and other ASCII keys are passed as their character together with the text, the selection and the
// cursor position.
bool TSensorBoxSetupDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* ke = static_cast<QKeyEvent*>(event);
    if (!edit) return false;
    const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
    const QString text = ke->text();
    // An arrow key has no text, so it passes through to the edit; a Cyrillic letter is one
    // printable character above 127 and is swallowed.
    if (!enter && (text.size() != 1 || text[0].unicode() >= 128)) {
        // Letters beyond ASCII are refused; editing keys without text pass.
        return !text.isEmpty() && text[0].isPrint();
    }
    char key = enter ? '\r' : static_cast<char>(text[0].unicode());
    bool entered = false;
    FilterNumericKey(
        S(edit->text()), S(edit->selectedText()), edit->cursorPosition(), edit,
        [&entered](void*) { entered = true; }, key);
    // The callback means the entry was finished: the value is stored and marked again as after an
    // edit. The key is then swallowed, so it does not go on to the dialog, where it would press
    // the default OK button.
    if (entered) {
        // The last branch needs no test, because the filter is installed on these five edits only
        // and the shift is the one left.
        const TSensorSource src = edit == edSensorMinIn_    ? TSensorSource::MinIn
                                  : edit == edSensorMaxIn_  ? TSensorSource::MaxIn
                                  : edit == edSensorMinOut_ ? TSensorSource::MinOut
                                  : edit == edSensorMaxOut_ ? TSensorSource::MaxOut
                                                            : TSensorSource::XShift;
        SensorChanged(src, edit);
        return true;
    }
    // The filter refuses a key by leaving 0 in it.
    return key == 0;
}

// Opens the dialog without blocking; exec is the blocking counterpart. Both refuse to open without
// a box and run Prepare first, so the controls are filled before they appear.
bool TSensorBoxSetupDialog::Start() {
    if (!box_) return false;
    Prepare();
    show();
    return true;
}

int TSensorBoxSetupDialog::exec() {
    if (!box_) return QDialog::Rejected;
    Prepare();
    return QDialog::exec();
}

// Brings the dialog into step with the box and, if there is one, the item it was opened from.
// Needs box_ to be set, which Start and exec check. Because done resets the model, this has to run
// at every opening.
void TSensorBoxSetupDialog::Prepare() {
    const std::string dir = box_->ProgramFolder();
    // Filled only while empty, so a folder the user picked earlier survives closing and reopening
    // the dialog.
    if (pictureFolder_.empty()) pictureFolder_ = dir;
    if (catalogueFolder_.empty()) catalogueFolder_ = dir;
    const std::string id = item_ ? item_->SensorID() : std::string();
    model_.Open(box_->GetData(), item_ ? &id : nullptr);
    btRestore_->setEnabled(!box_->RestoreFile().empty());
    // Rows are four pixels higher than the box's pictures: a picture height of 32 gives rows of
    // 36.
    lbCategory_->SetItemHeight(box_->ImageHeight() + 4);
    lbSensor_->SetItemHeight(box_->ImageHeight() + 4);
    if (item_) {
        cbSensorPowering_->setVisible(item_->HasPowering());
        // With an item, the lists use the width of the button that will show the text, so the user
        // sees how much of it fits there. Without one, the category list's own width less 4 is
        // taken. Import and Export pass the same width to the selection dialog.
        textWidth_ = item_->TextWidth();
    } else {
        textWidth_ = lbCategory_->width() - 4;
    }
    lbCategory_->SetTextWidth(textWidth_);
    lbSensor_->SetTextWidth(textWidth_);
    pageCat_ = pageSensor_ = -2;
    Refresh(true);
    if (model_.ActivePage() == TSetupPage::Entry) lbSensor_->setFocus();
}

// Brings the lists, buttons and pages into line with the model. A page is filled again only when
// it shows something else than before, or when forcePages is set; callers set it after changing
// the data itself, because the same indexes may then stand for different records.
void TSensorBoxSetupDialog::Refresh(bool forcePages) {
    const TCategorys& d = model_.Working();
    const bool any = !d.empty();
    {
        // Without the blocker, clear would set the index to -1 and SensorChanged would take that
        // for the user moving the sensor to another category. fillingSensor_ is not raised at this
        // point and would not stop it.
        const QSignalBlocker block(cbSensorCategory_);
        cbSensorCategory_->clear();
        for (const TCategoryData& c : d) cbSensorCategory_->addItem(Q(c.Name));
    }
    lbCategory_->Fill(model_.CategoryCount(), model_.CategorySelection());
    lbSensor_->Fill(model_.EntryCount(model_.CategorySelection()), model_.EntrySelection());
    btCategoryDel_->setEnabled(any);
    btSensorAdd_->setEnabled(any);
    btSave_->setEnabled(any);
    btSensorDel_->setEnabled(model_.EntryCount(model_.CategorySelection()) > 0);
    if (forcePages || pageCat_ != model_.ShownCategory()) FillCategoryPage();
    // The category is compared too, since an entry index means little alone: going from category
    // 1, entry 0 to category 2, entry 0 leaves the entry index equal but shows another sensor. For
    // the same reason pageCat_ may be updated only after both tests.
    if (forcePages || pageCat_ != model_.ShownCategory() || pageSensor_ != model_.ShownEntry())
        FillSensorPage();
    pageCat_ = model_.ShownCategory();
    pageSensor_ = model_.ShownEntry();
    pages_->setCurrentWidget(model_.ActivePage() == TSetupPage::Category ? categoryPage_
                                                                         : sensorPage_);
}

// Shows the model's current category, or a disabled page when there is none. The flag keeps
// CategoryChanged out while the fields are set one by one; otherwise the first setText would store
// the new name together with the previous category's hint and visibility.
void TSensorBoxSetupDialog::FillCategoryPage() {
    fillingCategory_ = true;
    const TCategoryData* c = model_.ShownCategoryData();
    const TCategoryFields f = model_.CategoryPage();
    categoryPage_->setEnabled(c != nullptr);
    QPalette pal = categoryPage_->palette();
    pal.setColor(QPalette::WindowText, c ? QApplication::palette().color(QPalette::WindowText)
                                         : QApplication::palette().color(QPalette::Dark));
    categoryPage_->setPalette(pal);
    edCategoryName_->setText(Q(f.Name));
    edCategoryHint_->setText(Q(f.Hint));
    cbCategoryVisible_->setChecked(f.Visible);
    imCategoryImage_->SetPicture(c && c->Picture ? &*c->Picture : nullptr);
    fillingCategory_ = false;
}

// Shows the model's current sensor, or a disabled page when there is none. While fillingSensor_ is
// up, SensorChanged still renews the unit labels but stores nothing, so a half-filled page never
// reaches the model. The red marks are cleared first because they belong to the values shown
// before.
void TSensorBoxSetupDialog::FillSensorPage() {
    fillingSensor_ = true;
    for (QLineEdit* e :
         {edSensorMinIn_, edSensorMaxIn_, edSensorMinOut_, edSensorMaxOut_, edSensorXShift_})
        SetEditColor(e, false);
    const TSensorData* s = model_.ShownSensorData();
    const TSensorFields f = model_.SensorPage();
    sensorPage_->setEnabled(s != nullptr);
    edSensorName_->setText(Q(f.Name));
    edSensorHint_->setText(Q(f.Hint));
    cbSensorVisible_->setChecked(f.Visible);
    imSensorImage_->SetPicture(s && s->Picture ? &*s->Picture : nullptr);
    cbSensorCategory_->setCurrentIndex(s ? model_.ShownCategory() : -1);
    cbSensorPrefix_->setCurrentIndex(s ? f.PrefixItem : -1);
    edSensorDimension_->setText(Q(f.Unit));
    // Both radio buttons unchecked needs the group's exclusivity lifted for a moment.
    rbSensorLimiting_->setAutoExclusive(false);
    rbSensorLinear_->setAutoExclusive(false);
    // A conversion other than 0 or 1 leaves both buttons unchecked, and SensorChanged reads that
    // state back as -1.
    rbSensorLimiting_->setChecked(f.Conversion == 0);
    rbSensorLinear_->setChecked(f.Conversion == 1);
    rbSensorLimiting_->setAutoExclusive(true);
    rbSensorLinear_->setAutoExclusive(true);
    edSensorMinIn_->setText(Q(f.MinIn));
    edSensorMaxIn_->setText(Q(f.MaxIn));
    edSensorMinOut_->setText(Q(f.MinOut));
    edSensorMaxOut_->setText(Q(f.MaxOut));
    edSensorXShift_->setText(Q(f.XShift));
    cbSensorPowering_->setChecked(f.Powering);
    // The output limits are also shown when there is no sensor, so the disabled page appears
    // complete.
    ShowOutputControls(!s || f.Conversion == 1);
    UpdateUnitLabels();
    fillingSensor_ = false;
}

void TSensorBoxSetupDialog::ShowOutputControls(bool linear) {
    for (QWidget* w : outputControls_) w->setVisible(linear);
}

// Puts the prefix and the unit together for both input limits: a prefix text "m" and a unit "V"
// would read "mV". It reads the controls and not the model, so it also works in the middle of a
// fill. The index is -1 while no sensor is shown.
void TSensorBoxSetupDialog::UpdateUnitLabels() {
    const int prefix = cbSensorPrefix_->currentIndex();
    const QString unit = QString(PrefixItemText(prefix)) + edSensorDimension_->text();
    lbMinInUnit_->setText(unit);
    lbMaxInUnit_->setText(unit);
}

// Stores all three category fields at once, whichever of them changed, and repaints the list,
// which shows the new values without being filled again.
void TSensorBoxSetupDialog::CategoryChanged(bool nameChanged) {
    if (fillingCategory_ || !model_.ShownCategoryData()) return;
    model_.StoreCategory(
        {S(edCategoryName_->text()), S(edCategoryHint_->text()), cbCategoryVisible_->isChecked()});
    lbCategory_->viewport()->update();
    if (nameChanged) {
        const QSignalBlocker block(cbSensorCategory_);
        // The name is read back from the model, so the list shows it as it was stored, not as it
        // was typed.
        cbSensorCategory_->setItemText(model_.ShownCategory(), Q(model_.ShownCategoryData()->Name));
    }
}

// Handles every edit on the sensor page. A new category is treated as a move and returns early;
// any other change collects the whole page and stores it in one call, with source telling the
// model which field was edited. The marks that come back decide which edits turn red.
void TSensorBoxSetupDialog::SensorChanged(TSensorSource source, QObject* sender) {
    UpdateUnitLabels();
    if (fillingSensor_ || !model_.ShownSensorData()) return;
    if (sender == cbSensorCategory_) {
        const int to = cbSensorCategory_->currentIndex();
        // The move changes the indexes of the shown sensor, so both pages are filled again.
        // Choosing the category the sensor is already in does nothing.
        if (to != model_.ShownCategory() && model_.MoveEntryToCategory(to)) Refresh(true);
        return;
    }
    TSensorFields f;
    f.Name = S(edSensorName_->text());
    f.Hint = S(edSensorHint_->text());
    f.Visible = cbSensorVisible_->isChecked();
    f.PrefixItem = cbSensorPrefix_->currentIndex();
    f.Unit = S(edSensorDimension_->text());
    f.Conversion = rbSensorLimiting_->isChecked() ? 0 : rbSensorLinear_->isChecked() ? 1 : -1;
    f.MinIn = S(edSensorMinIn_->text());
    f.MaxIn = S(edSensorMaxIn_->text());
    f.MinOut = S(edSensorMinOut_->text());
    f.MaxOut = S(edSensorMaxOut_->text());
    f.XShift = S(edSensorXShift_->text());
    f.Powering = cbSensorPowering_->isChecked();
    const TSensorMarks marks = model_.StoreSensor(f, source);
    // The lower and upper limit are marked as a pair, because editing one can change the verdict
    // on the other. A change elsewhere, such as in the name, leaves the colours of both pairs as
    // they were.
    if (source == TSensorSource::MinIn || source == TSensorSource::MaxIn) {
        SetEditColor(edSensorMinIn_, marks.MinInRed);
        SetEditColor(edSensorMaxIn_, marks.MaxInRed);
    }
    if (source == TSensorSource::MinOut || source == TSensorSource::MaxOut) {
        SetEditColor(edSensorMinOut_, marks.MinOutRed);
        SetEditColor(edSensorMaxOut_, marks.MaxOutRed);
    }
    SetEditColor(edSensorXShift_, marks.XShiftRed);
    if (sender == rbSensorLimiting_ || sender == rbSensorLinear_)
        ShowOutputControls(rbSensorLinear_->isChecked());
    lbSensor_->viewport()->update();
}

// Loads a bitmap for the shown category or sensor. The picture is written straight into the
// model's record and does not pass through StoreCategory or StoreSensor, which carry only the
// page's fields. A cancelled prompt or an unreadable file leaves the record unchanged.
void TSensorBoxSetupDialog::OpenPicture(bool forCategory) {
    TSetupFileRequest r{kPictureFilter, "bmp", pictureFolder_, {}, 1};
    if (!prompts_.OpenFile || !prompts_.OpenFile(r)) return;
    // Remembered before loading, so the next prompt starts in this folder even if the file turns
    // out to be unreadable.
    pictureFolder_ = FolderOf(r.FileName);
    const std::optional<TPicture> picture = LoadPictureFile(r.FileName);
    if (!picture) return;
    if (forCategory) {
        TCategoryData* c = model_.ShownCategoryData();
        if (!c || fillingCategory_) return;
        imCategoryImage_->SetPicture(&*picture);
        c->Picture = picture;
        lbCategory_->viewport()->update();
    } else {
        TSensorData* s = model_.ShownSensorData();
        if (!s || fillingSensor_) return;
        imSensorImage_->SetPicture(&*picture);
        s->Picture = picture;
        lbSensor_->viewport()->update();
    }
}

// Writes the picture shown in the given box to a file; double-clicking an empty box does nothing.
// The folder is shared with OpenPicture.
void TSensorBoxSetupDialog::SavePicture(TSetupPictureBox* box) {
    if (!box->Picture()) return;
    TSetupFileRequest r{kPictureFilter, "bmp", pictureFolder_, {}, 1};
    if (!prompts_.SaveFile || !prompts_.SaveFile(r)) return;
    pictureFolder_ = FolderOf(r.FileName);
    SavePictureFile(r.FileName, *box->Picture());
}

// Deletes the selected category with all its sensors after a confirmation. If no Confirm prompt is
// set, the deletion goes ahead unasked, whereas a missing file prompt counts as cancelled.
void TSensorBoxSetupDialog::DeleteCategory() {
    const TCategoryData* c =
        model_.IsCategory(model_.CategorySelection())
            ? &model_.Working()[static_cast<std::size_t>(model_.CategorySelection())]
            : nullptr;
    if (!c) return;
    const std::string text = "Вы действительно хотите удалить категорию \"" + c->Name + "\"" +
                             setup_text::kBreak + "и все принадлежащие ей датчики?";
    if (prompts_.Confirm && !prompts_.Confirm("Подтверждение удаления категории", text)) return;
    model_.DeleteCategory();
    Refresh(true);
}

void TSensorBoxSetupDialog::DeleteSensor() {
    const int c = model_.CategorySelection();
    const int s = model_.EntrySelection();
    if (!model_.IsEntry(c, s)) return;
    // Refers into the working data, so it may be used only until DeleteEntry below.
    const std::string& name =
        model_.Working()[static_cast<std::size_t>(c)].Sensors[static_cast<std::size_t>(s)].Name;
    const std::string text = "Вы действительно хотите удалить датчик \"" + name + "\"?";
    if (prompts_.Confirm && !prompts_.Confirm("Подтверждение удаления датчика", text)) return;
    model_.DeleteEntry();
    Refresh(true);
}

// Reads a catalogue file and either replaces the working data with it (Ctrl) or merges the chosen
// sensors into it. The file is loaded into a local first, so a failed read leaves the working data
// as it was. The box itself sees nothing of this until Accept.
void TSensorBoxSetupDialog::Import() {
    // Taken before the file prompt opens, because the keys held at the click are what counts, not
    // those held when the prompt closes.
    const bool ctrl = modifiers_->Take().testFlag(Qt::ControlModifier);
    TSetupFileRequest r{kSensorFilter, "sns", catalogueFolder_, {}, 1};
    if (!prompts_.OpenFile || !prompts_.OpenFile(r)) return;
    catalogueFolder_ = FolderOf(r.FileName);
    TCategorys file;
    std::uint8_t version = 0;
    if (!LoadSensorFile(file, r.FileName, version)) {
        if (prompts_.Error)
            prompts_.Error(setup_text::kReadErrorCaption, setup_text::ReadError(r.FileName));
        return;
    }
    if (ctrl) {
        model_.Replace(file);
    } else {
        TSensorCheck checks = MakeSensorCheck(file, true);
        // Without a selection dialog the merge runs with the checks as they were made; a cancelled
        // one skips it.
        if (!select_ || select_("Импорт", file, textWidth_, checks)) {
            TImportRun run(prompts_);
            MergeSensors(model_.Working(), file, checks, run.Resolver());
        }
        // The merge works on the data behind the model's back, so the selection is set anew and
        // does not rely on the old indexes.
        model_.SelectCategory(0, 0);
    }
    Refresh(true);
}

void TSensorBoxSetupDialog::Export() {
    const bool ctrl = modifiers_->Take().testFlag(Qt::ControlModifier);
    TSetupFileRequest r{kSensorFilter, "sns", catalogueFolder_, {}, 1};
    if (!prompts_.SaveFile || !prompts_.SaveFile(r)) return;
    catalogueFolder_ = FolderOf(r.FileName);
    bool ok = true;
    if (ctrl) {
        ok = SaveSensorFile(model_.Working(), r.FileName);
    } else {
        TSensorCheck checks = MakeSensorCheck(model_.Working(), true);
        // Cancelling the selection ends the export before anything is written, though the chosen
        // folder is already remembered.
        if (select_ && !select_("Экспорт", model_.Working(), textWidth_, checks)) return;
        ok = ExportSensors(model_.Working(), r.FileName, checks);
    }
    if (!ok && prompts_.Error)
        prompts_.Error(setup_text::kWriteErrorCaption, setup_text::WriteError(r.FileName));
}

// Replaces the working data with the box's restore file after a confirmation. A missing file and a
// damaged one are reported separately, and in both cases the working data stays as it was.
// Cancelling the dialog afterwards still discards the restored list.
void TSensorBoxSetupDialog::Restore() {
    if (!box_) return;
    const std::string name = box_->RestoreFile();
    if (prompts_.Confirm &&
        !prompts_.Confirm(setup_text::kRestoreCaption, setup_text::RestoreQuestion()))
        return;
    const std::optional<std::string> path = ToLocalPath(name, box_->ProgramFolder());
    std::error_code ec;
    // A name that gives no local path is reported like a missing file. Passing ec makes an
    // inaccessible path return false instead of throwing.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        if (prompts_.Error)
            prompts_.Error(setup_text::kRestoreErrorCaption, setup_text::RestoreMissing(name));
        return;
    }
    TCategorys file;
    std::uint8_t version = 0;
    if (!LoadSensorFile(file, *path, version)) {
        if (prompts_.Error)
            prompts_.Error(setup_text::kRestoreErrorCaption, setup_text::RestoreDamaged(name));
        return;
    }
    model_.Replace(file);
    Refresh(true);
}

void TSensorBoxSetupDialog::Accept() {
    // Must come before accept(), which calls done(), where the model is emptied and box_ is
    // cleared.
    if (box_) box_->SetData(model_.Working());
    accept();
}

// Accepting and rejecting both end here, so this is the one place that cleans up. A drag in
// progress is cancelled before the model it works on is emptied, and the pointers are dropped so
// that a closed dialog does not hold on to a box or button that may be destroyed.
void TSensorBoxSetupDialog::done(int result) {
    drag_.Cancel();
    model_.Reset({});
    box_ = nullptr;
    item_ = nullptr;
    QDialog::done(result);
}

}  // namespace vx
