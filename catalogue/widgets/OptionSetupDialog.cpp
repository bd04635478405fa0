/*
 * Edits a working copy of a box's option catalogue and gives it back only on OK. Control edits go
 * into the model and Refresh carries the model back to the lists and pages, with filling flags
 * that stop this from being taken for user input. The box has to be set before each Start or exec,
 * because closing drops it. Deleting, restoring and merging change just the working copy, but a
 * pack import reaches further and therefore locks Cancel until OK. File names and questions go
 * through replaceable prompts.
 */
#include "catalogue/widgets/OptionSetupDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/Merge.h"
#include "catalogue/PathUtils.h"
#include "catalogue/widgets/OptionSetupWindows.h"
#include "catalogue/widgets/SetupWiring.h"
#include "platform/WinPath.h"

namespace vx {

namespace {

// Captions and masks alternate, separated by bars; one mask field may hold several patterns split
// by semicolons.
constexpr const char* kImportFilter =
    "Файлы настроек (*.pck; *.opt)|*.pck;*.opt|Пакеты настроек (*.pck)|*.pck|Список настроек "
    "(*.opt)|*.opt";
// Export takes filter number 2 for the plain list, so that pair has to stay second.
constexpr const char* kExportFilter = "Пакеты настроек (*.pck)|*.pck|Список настроек (*.opt)|*.opt";
constexpr const char* kPackExt = "pck";
constexpr const char* kSettingsFilter = "Настройки (*.ini)|*.ini";
constexpr const char* kPictureFilter = "Растровые рисунки (*.bmp)|*.bmp";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// A path of this system in the stored form (backslashes) that RelativePath compares.
std::string StoredForm(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The extension with its dot, letter case kept.
std::string Extension(const std::string& path) {
    // A dot before the last slash belongs to a folder: "/a.b/file" has no extension, while
    // "/a/x.Pck" gives ".Pck".
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

}  // namespace

TOptionBoxSetupDialog::TOptionBoxSetupDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Настройка");
    setObjectName("TOptionBoxSetupDialog");
    prompts_ = DefaultSetupPrompts(this);
    // Has to exist before BuildControls, which registers the import and export buttons with it.
    modifiers_ = new TClickModifiers(this);
    BuildControls();
    // Low screens, 600 pixels high or less, get a window 518 high instead of 602.
    const bool small = screen() && screen()->geometry().height() <= 600;
    resize(780, small ? 518 : 602);
}

TOptionBoxSetupDialog::~TOptionBoxSetupDialog() = default;

// Creates the widgets first and connects them at the end, so no handler runs against a control
// that does not exist yet. The option page is the exception: it connects its own controls.
void TOptionBoxSetupDialog::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);
    const TSetupListColumn categories = AddSetupListColumn(
        this, top, "Категории:", "lbCategory", "btCategory", "SBOX_ADD_CTGR", "SBOX_DEL_CTGR");
    lbCategory_ = categories.List;
    btCategoryAdd_ = categories.Add;
    btCategoryDel_ = categories.Del;
    btCategoryMoveUp_ = categories.MoveUp;
    btCategoryMoveDown_ = categories.MoveDown;
    const TSetupListColumn options = AddSetupListColumn(
        this, top, "Настройки:", "lbOption", "btOption", "SBOX_ADD_ITEM", "SBOX_DEL_ITEM");
    lbOption_ = options.List;
    btOptionAdd_ = options.Add;
    btOptionDel_ = options.Del;
    btOptionMoveUp_ = options.MoveUp;
    btOptionMoveDown_ = options.MoveDown;

    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    pages_ = new QTabWidget(this);
    right->addWidget(pages_, 1);

    const TSetupCategoryPage category = MakeSetupCategoryPage();
    // The page has no parent until addTab hands it to the tab widget, which owns it from then on.
    categoryPage_ = category.Page;
    edCategoryName_ = category.Name;
    edCategoryHint_ = category.Hint;
    cbCategoryVisible_ = category.Visible;
    imCategoryImage_ = category.Picture.Preview;
    btCategoryImage_ = category.Picture.Open;
    pages_->addTab(categoryPage_, "Параметры категории");
    BuildOptionPage();

    auto* def = new QHBoxLayout;
    edFileDefault_ = MakeSetupEdit(this, "edFileDefault", 32767);
    edFileDefault_->setToolTip("Файл настроек, открываемый по умолчанию");
    lbFileDefault_ = MakeSetupLabel(this, "По умолчанию:", edFileDefault_);
    btFileDefault_ = new QPushButton("…", this);
    btFileDefault_->setObjectName("btFileDefault");
    btFileDefault_->setFixedWidth(28);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbFileDefault_, edFileDefault_, btFileDefault_}) {
        // Three colour roles are set because each widget draws its text with a different one: the
        // label with WindowText, the edit with Text and the button with ButtonText.
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 96, 0));
        pal.setColor(QPalette::Text, QColor(0, 96, 0));
        pal.setColor(QPalette::ButtonText, QColor(0, 96, 0));
        w->setPalette(pal);
        def->addWidget(w);
    }
    right->addLayout(def);

    auto* bottom = new QHBoxLayout;
    btLoad_ = new QPushButton(SetupIcon("SBOX_LOAD"), "Импорт", this);
    btLoad_->setObjectName("btLoad");
    btLoad_->setToolTip("Импорт настроек из файла (с Ctrl: заменить все, без выбора)");
    btSave_ = new QPushButton(SetupIcon("SBOX_SAVE"), "Экспорт", this);
    btSave_->setObjectName("btSave");
    btSave_->setToolTip("Экспорт настроек в файл (с Ctrl: все, без выбора)");
    btRestore_ = new QPushButton(SetupIcon("SBOX_RESTORE"), "Восстановить", this);
    btRestore_->setObjectName("btRestore");
    btOk_ = new QPushButton("OK", this);
    btOk_->setObjectName("btOk");
    btOk_->setDefault(true);
    btCancel_ = new QPushButton("Отмена", this);
    btCancel_->setObjectName("btCancel");
    for (QPushButton* b : {btLoad_, btSave_, btRestore_}) bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(btOk_);
    bottom->addWidget(btCancel_);
    root->addLayout(bottom);
    modifiers_->Watch(btLoad_);
    modifiers_->Watch(btSave_);

    // Both lists share one drag state and report back through Refresh, so a change made in the
    // lists also reaches the pages and buttons.
    WireSetupLists(this, model_, categories, options, drag_,
                   [this](bool forcePages) { Refresh(forcePages); });
    // Deleting is connected here and not in the shared wiring because it asks the user first.
    connect(btCategoryDel_, &QToolButton::clicked, this, [this] { DeleteCategory(); });
    connect(btOptionDel_, &QToolButton::clicked, this, [this] { DeleteOption(); });

    // Just the name edit passes true, since the name is also shown in the option page's category
    // box.
    connect(edCategoryName_, &QLineEdit::textChanged, this, [this] { CategoryChanged(true); });
    connect(edCategoryHint_, &QLineEdit::textChanged, this, [this] { CategoryChanged(false); });
    connect(cbCategoryVisible_, &QCheckBox::toggled, this, [this] { CategoryChanged(false); });
    connect(btCategoryImage_, &QPushButton::clicked, this, [this] { OpenPicture(true); });
    connect(imCategoryImage_, &TSetupPictureBox::DoubleClicked, this,
            [this] { SavePicture(imCategoryImage_); });

    connect(btFileDefault_, &QPushButton::clicked, this,
            [this] { BrowseSettings(edFileDefault_); });
    connect(btLoad_, &QPushButton::clicked, this, [this] { Import(); });
    connect(btSave_, &QPushButton::clicked, this, [this] { Export(); });
    connect(btRestore_, &QPushButton::clicked, this, [this] { Restore(); });
    connect(btOk_, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void TOptionBoxSetupDialog::BuildOptionPage() {
    optionPage_ = new QWidget;
    auto* g = new QGridLayout(optionPage_);
    edOptionName_ = MakeSetupEdit(optionPage_, "edOptionName", 100);
    edOptionName_->setToolTip("Название настройки");
    edOptionHint_ = MakeSetupEdit(optionPage_, "edOptionHint", 255);
    edOptionHint_->setToolTip("Описание настройки");
    cbOptionVisible_ = new QCheckBox("Показывать", optionPage_);
    cbOptionVisible_->setObjectName("cbOptionVisible");
    cbOptionCategory_ = new QComboBox(optionPage_);
    cbOptionCategory_->setObjectName("cbOptionCategory");
    cbOptionCategory_->setToolTip("Категория, к которой относится настройка");
    edOptionFile_ = MakeSetupEdit(optionPage_, "edOptionFile", 32767);
    edOptionFile_->setToolTip("Файл настроек рабочего пространства");
    btOptionFile_ = new QPushButton("…", optionPage_);
    btOptionFile_->setObjectName("btOptionFile");
    btOptionFile_->setFixedWidth(28);
    cbWindow_ = new TWindowListBox(optionPage_);
    cbWindow_->setObjectName("cbWindow");
    cbWindow_->setToolTip(
        "Отмеченные окна открываются с настройкой; щелчок правой кнопкой по названию делает "
        "окно активным");
    g->addWidget(MakeSetupLabel(optionPage_, "Название:", edOptionName_), 0, 0);
    g->addWidget(edOptionName_, 0, 1, 1, 2);
    g->addWidget(MakeSetupLabel(optionPage_, "Описание:", edOptionHint_), 1, 0);
    g->addWidget(edOptionHint_, 1, 1, 1, 2);
    g->addWidget(cbOptionVisible_, 2, 1);
    g->addWidget(MakeSetupLabel(optionPage_, "Категория:", cbOptionCategory_), 3, 0);
    g->addWidget(cbOptionCategory_, 3, 1, 1, 2);
    g->addWidget(MakeSetupLabel(optionPage_, "Настройка:", edOptionFile_), 4, 0);
    g->addWidget(edOptionFile_, 4, 1);
    g->addWidget(btOptionFile_, 4, 2);
    g->addWidget(MakeSetupLabel(optionPage_, "Доступные\nокна:", cbWindow_), 5, 0, Qt::AlignTop);
    g->addWidget(cbWindow_, 5, 1, 1, 2);
    const TSetupPictureGroup picture = MakeSetupPictureGroup(optionPage_, "Option");
    imOptionImage_ = picture.Preview;
    btOptionImage_ = picture.Open;
    g->addWidget(picture.Group, 6, 0, 1, 3);
    pages_->addTab(optionPage_, "Параметры настройки");

    // One handler serves five controls. sender() is read while the signal is being delivered,
    // which is when it tells which control it was.
    const auto changed = [this] { OptionChanged(sender()); };
    connect(edOptionName_, &QLineEdit::textChanged, this, changed);
    connect(edOptionHint_, &QLineEdit::textChanged, this, changed);
    connect(edOptionFile_, &QLineEdit::textChanged, this, changed);
    connect(cbOptionVisible_, &QCheckBox::toggled, this, changed);
    connect(cbOptionCategory_, &QComboBox::currentIndexChanged, this, changed);
    connect(btOptionFile_, &QPushButton::clicked, this, [this] { BrowseSettings(edOptionFile_); });
    connect(btOptionImage_, &QPushButton::clicked, this, [this] { OpenPicture(false); });
    connect(imOptionImage_, &TSetupPictureBox::DoubleClicked, this,
            [this] { SavePicture(imOptionImage_); });
    cbWindow_->OnTick = [this](int row, bool checked) { WindowTicked(row, checked); };
    cbWindow_->OnRightClick = [this](int row) { WindowRightClick(row); };
}

// Taken from the box's link on each call, so it follows the box; without a box the result is
// empty.
std::string TOptionBoxSetupDialog::ProgramDir() const {
    return box_ ? box_->PackLink().ProgramDir : std::string();
}

// The modeless way in; exec is the modal one. Both fill the dialog before it appears and refuse to
// run without a box.
bool TOptionBoxSetupDialog::Start() {
    if (!box_) return false;
    Prepare();
    show();
    return true;
}

int TOptionBoxSetupDialog::exec() {
    if (!box_) return QDialog::Rejected;
    Prepare();
    return QDialog::exec();
}

void TOptionBoxSetupDialog::Prepare() {
    const std::string dir = ProgramDir();
    // The picture and catalogue folders survive from one run to the next, so the program folder is
    // just their first value. The settings folder is read from the box each time and goes back to
    // it on OK.
    if (pictureFolder_.empty()) pictureFolder_ = dir;
    if (catalogueFolder_.empty()) catalogueFolder_ = dir;
    settingsFolder_ = box_->SettingsFolder().empty() ? dir : box_->SettingsFolder();
    // The model opens on the box's present choice, so the dialog starts at the option in use.
    model_.Open(box_->GetData(), box_->SelectedCategory(), box_->SelectedOption());
    {
        const QSignalBlocker block(edFileDefault_);
        edFileDefault_->setText(Q(box_->DefaultSettingsFile()));
    }
    btRestore_->setEnabled(!box_->RestoreFile().empty());
    // Row height follows the pictures: an image height of 32 gives rows of 36.
    lbCategory_->SetItemHeight(box_->ImageHeight() + 4);
    lbOption_->SetItemHeight(box_->ImageHeight() + 4);
    lbCategory_->SetTextWidth(box_->TextWidth());
    lbOption_->SetTextWidth(box_->TextWidth());
    // The same dialog can be opened again, so the lock left by a pack import in an earlier run is
    // lifted here.
    canCancel_ = true;
    btCancel_->setEnabled(true);
    // Forgets which records the pages showed in the last run; the forced refresh below fills both
    // pages and records the new ones.
    pageCat_ = pageOption_ = -2;
    Refresh(true);
    if (model_.ActivePage() == TSetupPage::Entry) lbOption_->setFocus();
}

// Brings the lists, buttons and pages in line with the model. Without forcePages a page is
// refilled just when the record it shows has changed, so a refresh from the lists need not rewrite
// it.
void TOptionBoxSetupDialog::Refresh(bool forcePages) {
    const TCtgrOptns& d = model_.Working();
    const bool any = !d.empty();
    {
        // Clearing and filling the box moves its current index. Unblocked, that would reach
        // OptionChanged and could be taken for a wish to move the option to another category.
        const QSignalBlocker block(cbOptionCategory_);
        cbOptionCategory_->clear();
        for (const TCtgrOptnData& c : d) cbOptionCategory_->addItem(Q(c.Name));
    }
    // The lists get counts and selections, while the pages below follow the shown record, which
    // the model tracks separately.
    lbCategory_->Fill(model_.CategoryCount(), model_.CategorySelection());
    lbOption_->Fill(model_.EntryCount(model_.CategorySelection()), model_.EntrySelection());
    // Deleting a category, adding an option and exporting need at least one category; deleting an
    // option needs one in the selected category.
    btCategoryDel_->setEnabled(any);
    btOptionAdd_->setEnabled(any);
    btSave_->setEnabled(any);
    btOptionDel_->setEnabled(model_.EntryCount(model_.CategorySelection()) > 0);
    // The option page also checks the category, because the entry number alone can stay the same:
    // going from category 0, option 2 to category 1, option 2 must refill it. Both checks come
    // before pageCat_ is updated.
    if (forcePages || pageCat_ != model_.ShownCategory()) FillCategoryPage();
    if (forcePages || pageCat_ != model_.ShownCategory() || pageOption_ != model_.ShownEntry())
        FillOptionPage();
    pageCat_ = model_.ShownCategory();
    pageOption_ = model_.ShownEntry();
    pages_->setCurrentWidget(model_.ActivePage() == TSetupPage::Category ? categoryPage_
                                                                         : optionPage_);
}

void TOptionBoxSetupDialog::FillCategoryPage() {
    // Each setText below fires a change signal. Without the flag the first one would store the new
    // name together with the previous record's hint and tick.
    fillingCategory_ = true;
    const TCtgrOptnData* c = model_.ShownCategoryData();
    const TCategoryFields f = model_.CategoryPage();
    // With no category to show, the page is disabled and its picture cleared.
    categoryPage_->setEnabled(c != nullptr);
    edCategoryName_->setText(Q(f.Name));
    edCategoryHint_->setText(Q(f.Hint));
    cbCategoryVisible_->setChecked(f.Visible);
    imCategoryImage_->SetPicture(c && c->Picture ? &*c->Picture : nullptr);
    fillingCategory_ = false;
}

void TOptionBoxSetupDialog::FillOptionPage() {
    // Guards the same way as on the category page and also covers the window list, whose ticks are
    // ignored meanwhile.
    fillingOption_ = true;
    const TOptionData* o = model_.ShownOptionData();
    const TOptionFields f = model_.OptionPage();
    optionPage_->setEnabled(o != nullptr);
    edOptionName_->setText(Q(f.Name));
    edOptionHint_->setText(Q(f.Hint));
    cbOptionVisible_->setChecked(f.Visible);
    imOptionImage_->SetPicture(o && o->Picture ? &*o->Picture : nullptr);
    // Index -1 leaves the box without a choice when there is no option.
    cbOptionCategory_->setCurrentIndex(o ? model_.ShownCategory() : -1);
    edOptionFile_->setText(Q(f.SettingsFile));
    FillWindowList();
    fillingOption_ = false;
}

void TOptionBoxSetupDialog::FillWindowList() {
    // Emptied first, so that with no option shown the list comes out empty.
    windows_ = {};
    if (TOptionData* o = model_.ShownOptionData()) {
        // A settings name that has no local path is passed on as an empty string. The vx:: prefix
        // is needed because this method hides the free function of the same name.
        const auto path = ToLocalPath(o->SettingsFile, ProgramDir());
        windows_ = vx::FillWindowList(path.value_or(std::string()), *o);
    }
    ShowWindowList();
}

// Keeps the user's row when the list is redrawn. Equal lengths are taken as the sign of the same
// list: with 5 entries shown, 5 to show and row 3 current, row 3 stays; with 4 shown, the row
// already in windows_.Current is used.
void TOptionBoxSetupDialog::ShowWindowList() {
    windows_.Current =
        cbWindow_->Shown().Entries.size() == windows_.Entries.size() && cbWindow_->currentRow() >= 0
            ? cbWindow_->currentRow()
            : windows_.Current;
    cbWindow_->Show(windows_);
}

void TOptionBoxSetupDialog::CategoryChanged(bool nameChanged) {
    // Ignores signals caused by filling the page and edits made while no category is shown.
    if (fillingCategory_ || !model_.ShownCategoryData()) return;
    model_.StoreCategory(
        {S(edCategoryName_->text()), S(edCategoryHint_->text()), cbCategoryVisible_->isChecked()});
    // The number of rows is unchanged, so a repaint is enough and the selection is left alone.
    lbCategory_->viewport()->update();
    if (nameChanged) {
        const QSignalBlocker block(cbOptionCategory_);
        // The name is read back from the model, so the box shows what was stored and not what was
        // typed.
        cbOptionCategory_->setItemText(model_.ShownCategory(), Q(model_.ShownCategoryData()->Name));
    }
}

void TOptionBoxSetupDialog::OptionChanged(QObject* sender) {
    if (fillingOption_ || !model_.ShownOptionData()) return;
    // Choosing another category moves the option and stores no fields. Both records' places
    // change, hence the forced refresh; choosing the present category does nothing.
    if (sender == cbOptionCategory_) {
        const int to = cbOptionCategory_->currentIndex();
        if (to != model_.ShownCategory() && model_.MoveEntryToCategory(to)) Refresh(true);
        return;
    }
    const bool fileChanged =
        model_.StoreOption({S(edOptionName_->text()), S(edOptionHint_->text()),
                            cbOptionVisible_->isChecked(), S(edOptionFile_->text())});
    if (fileChanged) {
        // Another settings file means another set of windows. Showing an empty list first makes
        // the lengths differ, so ShowWindowList does not carry the old row over to a new list that
        // happens to have as many entries.
        windows_ = {};
        cbWindow_->Show(windows_);
        FillWindowList();
    }
    lbOption_->viewport()->update();
}

void TOptionBoxSetupDialog::WindowTicked(int row, bool checked) {
    TOptionData* o = model_.ShownOptionData();
    if (fillingOption_ || !o || row < 0 || row >= static_cast<int>(windows_.Entries.size())) return;
    // The tick goes into the list held here first, and the whole list is then written to the
    // option.
    windows_.Entries[static_cast<std::size_t>(row)].Checked = checked;
    ApplyWindowTicks(windows_, *o);
    ShowWindowList();
}

void TOptionBoxSetupDialog::WindowRightClick(int row) {
    TOptionData* o = model_.ShownOptionData();
    if (fillingOption_ || !o) return;
    // The list is redrawn only when the call reports that it took the row.
    if (ChooseActiveWindow(windows_, row, *o)) ShowWindowList();
}

// Puts a picture file into the shown category or option. A cancelled prompt or a file that does
// not load leaves the old picture in place, though the folder is remembered once a file has been
// picked.
void TOptionBoxSetupDialog::OpenPicture(bool forCategory) {
    TSetupFileRequest r{kPictureFilter, "bmp", pictureFolder_, {}, 1};
    // An unset prompt counts as cancelled, here and in the other file requests.
    if (!prompts_.OpenFile || !prompts_.OpenFile(r)) return;
    pictureFolder_ = FolderOf(r.FileName);
    const std::optional<TPicture> picture = LoadPictureFile(r.FileName);
    if (!picture) return;
    if (forCategory) {
        TCtgrOptnData* c = model_.ShownCategoryData();
        if (!c) return;
        imCategoryImage_->SetPicture(&*picture);
        c->Picture = picture;
        lbCategory_->viewport()->update();
    } else {
        TOptionData* o = model_.ShownOptionData();
        if (!o) return;
        imOptionImage_->SetPicture(&*picture);
        o->Picture = picture;
        lbOption_->viewport()->update();
    }
}

void TOptionBoxSetupDialog::SavePicture(TSetupPictureBox* box) {
    // A double click on an empty preview asks nothing.
    if (!box->Picture()) return;
    TSetupFileRequest r{kPictureFilter, "bmp", pictureFolder_, {}, 1};
    if (!prompts_.SaveFile || !prompts_.SaveFile(r)) return;
    pictureFolder_ = FolderOf(r.FileName);
    SavePictureFile(r.FileName, *box->Picture());
}

void TOptionBoxSetupDialog::BrowseSettings(QLineEdit* edit) {
    TSetupFileRequest r{kSettingsFilter, "ini", settingsFolder_, {}, 1};
    // Starts the prompt at the file already named; a name that cannot be turned into a local path
    // is offered as it stands.
    if (!edit->text().isEmpty()) {
        const auto local = ToLocalPath(S(edit->text()), ProgramDir());
        r.FileName = local.value_or(S(edit->text()));
    }
    if (!prompts_.OpenFile || !prompts_.OpenFile(r)) return;
    settingsFolder_ = FolderOf(r.FileName);
    // Both paths are converted so they compare in one form: "/opt/vx/a.ini" becomes
    // "\opt\vx\a.ini". For an option's edit, setText also triggers OptionChanged, which stores the
    // name and reloads the windows; the default file waits for OK.
    edit->setText(Q(RelativePath(StoredForm(ProgramDir()), StoredForm(r.FileName))));
}

void TOptionBoxSetupDialog::DeleteCategory() {
    const int c = model_.CategorySelection();
    // Checked before the index is used below, since there may be no selection.
    if (!model_.IsCategory(c)) return;
    const std::string text = "Вы действительно хотите удалить категорию \"" +
                             model_.Working()[static_cast<std::size_t>(c)].Name + "\"" +
                             setup_text::kBreak + "и все принадлежащие ей настройки?";
    // With no Confirm prompt set, the deletion goes ahead without a question.
    if (prompts_.Confirm && !prompts_.Confirm("Подтверждение удаления категории", text)) return;
    model_.DeleteCategory();
    Refresh(true);
}

void TOptionBoxSetupDialog::DeleteOption() {
    const int c = model_.CategorySelection();
    const int o = model_.EntrySelection();
    // Both indexes are checked together because the name is looked up through the pair.
    if (!model_.IsEntry(c, o)) return;
    const std::string text =
        "Вы действительно хотите удалить настройку \"" +
        model_.Working()[static_cast<std::size_t>(c)].Options[static_cast<std::size_t>(o)].Name +
        "\"?";
    if (prompts_.Confirm && !prompts_.Confirm("Подтверждение удаления настройки", text)) return;
    model_.DeleteEntry();
    Refresh(true);
}

void TOptionBoxSetupDialog::Import() {
    // Taken before the file prompt opens, since the keys are likely to be released while it is up.
    const Qt::KeyboardModifiers mods = modifiers_->Take();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    TSetupFileRequest r{kImportFilter, kPackExt, catalogueFolder_, {}, 1};
    if (!prompts_.OpenFile || !prompts_.OpenFile(r)) return;
    catalogueFolder_ = FolderOf(r.FileName);
    const auto readError = [this, &r] {
        if (prompts_.Error)
            prompts_.Error(setup_text::kReadErrorCaption, setup_text::ReadError(r.FileName));
    };
    // Only the exact extension marks a pack; anything else is read as an option list.
    if (Extension(r.FileName) == std::string(".") + kPackExt) {
        // The link is a copy, so the resolver and chooser added here last for this import and do
        // not change the box.
        TOptionBoxLink link = box_->PackLink();
        // Has to outlive ImportPack, because the link may hold a pointer to its resolver.
        TImportRun run(prompts_);
        if (!link.Resolver) link.Resolver = &run.Resolver();
        if (!link.SelectOptions && select_) {
            // The width is read now and captured by value, so the callback does not need box_
            // later.
            const int width = box_->TextWidth();
            link.SelectOptions = [this, width](const std::string& title, const TCtgrOptns& options,
                                               TOptionCheck& checks) {
                return select_(title, options, width, checks);
            };
        }
        if (!ImportPack(model_.Working(), link, r.FileName, ctrl, !shift)) {
            readError();
            // A failed import still reselects and refreshes, so the lists match whatever the
            // working copy holds after it.
            model_.SelectCategory(0, 0);
            Refresh(true);
            return;
        }
        model_.SelectCategory(0, 0);
        // The pack has already changed the sensors and written its files: no way back.
        canCancel_ = false;
        btCancel_->setEnabled(false);
        Refresh(true);
        return;
    }
    TCtgrOptns file;
    std::string defaultFile;
    std::uint8_t version = 0;
    // Loaded into locals, so an unreadable list leaves the working copy as it was.
    if (!LoadOptionFile(file, r.FileName, defaultFile, version)) {
        readError();
        return;
    }
    // Ctrl replaces the whole working copy and takes over the file's default settings file. The
    // other way merges the ticked options and leaves the default file alone.
    if (ctrl) {
        model_.Replace(file);
        edFileDefault_->setText(Q(defaultFile));
    } else {
        TOptionCheck checks = MakeOptionCheck(file, true);
        // Without a chooser the merge runs with the ticks as made; a cancelled chooser merges
        // nothing.
        if (!select_ || select_("Импорт", file, box_->TextWidth(), checks)) {
            TImportRun run(prompts_);
            MergeOptions(model_.Working(), file, checks, run.Resolver());
        }
        model_.SelectCategory(0, 0);
    }
    Refresh(true);
}

void TOptionBoxSetupDialog::Export() {
    const Qt::KeyboardModifiers mods = modifiers_->Take();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    TSetupFileRequest r{kExportFilter, kPackExt, catalogueFolder_, {}, 1};
    if (!prompts_.SaveFile || !prompts_.SaveFile(r)) return;
    catalogueFolder_ = FolderOf(r.FileName);
    // Exports the working copy, so edits not yet confirmed with OK are included.
    const TCtgrOptns& data = model_.Working();
    // The chosen filter decides the format, not the extension typed; Import goes by the extension
    // instead.
    const bool pack = r.FilterIndex != 2;
    TOptionCheck checks = MakeOptionCheck(data, true);
    bool ok = true;
    // A plain list with Ctrl is saved whole, default file included. A list made from ticks goes
    // through ExportOptions, which gets no default file. A pack with Ctrl skips the chooser and
    // uses the ticks as made.
    if (ctrl && !pack) {
        ok = SaveOptionFile(data, r.FileName, S(edFileDefault_->text()));
    } else {
        // Cancelling the chooser ends the export before anything is written.
        if (!ctrl && select_ && !select_("Экспорт", data, box_->TextWidth(), checks)) return;
        ok = pack ? ExportPack(data, r.FileName, checks, box_->PackLink(), shift)
                  : ExportOptions(data, r.FileName, checks);
    }
    if (!ok && prompts_.Error)
        prompts_.Error(setup_text::kWriteErrorCaption, setup_text::WriteError(r.FileName));
}

void TOptionBoxSetupDialog::Restore() {
    if (!box_) return;
    const std::string name = box_->RestoreFile();
    if (prompts_.Confirm &&
        !prompts_.Confirm(setup_text::kRestoreCaption, setup_text::RestoreQuestion()))
        return;
    const std::optional<std::string> path = ToLocalPath(name, ProgramDir());
    std::error_code ec;
    // A missing file is told apart from a damaged one, so the user gets a fitting message. The
    // error code overload reports trouble through ec instead of throwing.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        if (prompts_.Error)
            prompts_.Error(setup_text::kRestoreErrorCaption, setup_text::RestoreMissing(name));
        return;
    }
    TCtgrOptns file;
    std::string defaultFile;
    std::uint8_t version = 0;
    if (!LoadOptionFile(file, *path, defaultFile, version)) {
        if (prompts_.Error)
            prompts_.Error(setup_text::kRestoreErrorCaption, setup_text::RestoreDamaged(name));
        return;
    }
    // Reached after a complete load, so a bad file never empties the working copy. The box itself
    // still changes only on OK.
    model_.Replace(file);
    edFileDefault_->setText(Q(defaultFile));
    Refresh(true);
}

void TOptionBoxSetupDialog::Accept() {
    if (box_) {
        // The box gets its values before accept(), which ends in done(), where the box pointer and
        // the model are cleared.
        box_->SetDefaultSettingsFile(S(edFileDefault_->text()));
        box_->SetSettingsFolder(settingsFolder_);
        box_->SetData(model_.Working());
    }
    canCancel_ = true;
    accept();
}

void TOptionBoxSetupDialog::reject() {
    // Esc and the Cancel button both arrive here, so disabling the button alone would not hold the
    // dialog open after a pack import.
    if (canCancel_) QDialog::reject();
}

void TOptionBoxSetupDialog::closeEvent(QCloseEvent* e) {
    if (!canCancel_) {
        // An ignored close event leaves the window open, which extends the same lock to the title
        // bar.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Accepting and rejecting both end here, so a run is cleaned up in one place. A drag in progress
// is cancelled before the records it refers to go, and the box is dropped before the base class
// reports the result.
void TOptionBoxSetupDialog::done(int result) {
    drag_.Cancel();
    model_.Reset({});
    windows_ = {};
    box_ = nullptr;
    QDialog::done(result);
}

}  // namespace vx
