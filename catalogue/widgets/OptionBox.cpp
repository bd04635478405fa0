/*
 * Runs a drop-down button over a catalogue of categories and options. A menu click comes back as a
 * packed position, becomes a pair of indexes and ends in a settings file that is checked for
 * existence before listeners are told. The pair is -1, -1 both for no choice and for the default
 * entry, which differ by the picture shown. Changes to the data or image size just mark the menu;
 * it is rebuilt at the next drop, which has to happen before the fixed entries are used. The
 * catalogue is written back once.
 */
#include "catalogue/widgets/OptionBox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/widgets/ButtonLook.h"
#include "catalogue/widgets/CatalogueEditors.h"
#include "catalogue/widgets/CataloguePictures.h"
#include "charts/framework/MenuEx.h"
#include "platform/Files.h"
#include "platform/WinPath.h"

namespace vx {

namespace {
constexpr const char* kSetupCaption = "&Настройка\u2026";
constexpr const char* kSetupHint = "Открыть окно настройки";
constexpr const char* kLoadErrorCaption = "Ошибка загрузки";

void MessageBoxError(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}
}  // namespace

TOptionBox::TOptionBox(QWidget* parent)
    : TSensorButton(parent), ShowError(MessageBoxError), menu_(std::make_unique<TPopupMenu>()) {
    menu_->SetOwnerDraw(true);
    ClearSelection();
}

TOptionBox::~TOptionBox() {
    OptionSetupHostGone(this);
}

// Empty names and names starting with a slash come back unchanged: "/data/a.opt" stays, while
// "a.opt" is joined to ProgramDir.
std::string TOptionBox::FilePath(const std::string& name) const {
    if (name.empty() || name.front() == '/') return name;
    return IncludePath(ProgramDir, name);
}

void TOptionBox::Load() {
    if (DataFileName.empty()) return;
    // Reads into locals so that a failed load leaves the catalogue, default file and version
    // untouched. A version still at 0 then tells SaveData that the file on disk was never read.
    TCtgrOptns loaded;
    std::string def;
    std::uint8_t version = 0;
    if (LoadOptionFile(loaded, FilePath(DataFileName), def, version)) {
        data_ = std::move(loaded);
        DefaultFile = def;
        fileVersion_ = version;
        menuDirty_ = true;
    }
}

void TOptionBox::SetData(const TCtgrOptns& data) {
    data_ = data;
    // Lets SaveData write even over a file that did not load, since the catalogue now holds
    // deliberate content.
    changed_ = true;
    menuDirty_ = true;
    ClearSelection();
}

// The bounds are checked on each call because Load can swap the catalogue under a kept pair of
// indexes. With allowDefault set, a picture on the button also counts, which covers the default
// entry.
bool TOptionBox::HasSelection(bool allowDefault) const {
    if (selCategory_ >= 0 && selOption_ >= 0 &&
        static_cast<std::size_t>(selCategory_) < data_.size() &&
        static_cast<std::size_t>(selOption_) < data_[selCategory_].Options.size())
        return true;
    return allowDefault && Picture() != nullptr;
}

void TOptionBox::ShowPicture(const TBitmap& picture) {
    SetPicture(nullptr);  // the bitmap changes in place: force a rebuild
    shown_ = picture;
    // The button is given the address of shown_, not a temporary. An empty bitmap is passed as
    // null, the state HasSelection tests for.
    SetPicture(shown_.Empty() ? nullptr : &shown_);
}

void TOptionBox::UpdateDisplay() {
    if (HasSelection(false)) {
        const TOptionData& o = data_[selCategory_].Options[selOption_];
        ShowPicture(PictureToBitmap(o.Picture));
        SetCaption(o.Name);
        SetHint(o.Hint);
    } else {
        ShowPicture({});
        SetCaption(untitledName_);
        SetHint(untitledHint_);
    }
}

void TOptionBox::ClearSelection() {
    // The indexes go first so that UpdateDisplay takes its untitled branch.
    selCategory_ = selOption_ = -1;
    UpdateDisplay();
    currentFile_.clear();
}

void TOptionBox::Select(const std::string& file) {
    const std::optional<std::string> local = ToLocalPath(file, ProgramDir);
    if (local && FileExists(*local)) {
        // Skipped for the default entry, which has no indexes: UpdateDisplay would replace the
        // look SelectDefault has just set with the untitled one.
        if (HasSelection(false)) UpdateDisplay();
        currentFile_ = file;
        // Fired last, so a listener already sees the new display and CurrentFile(), which keeps
        // the name as given, not the local path.
        FireChange();
        return;
    }
    ClearSelection();
    if (ShowError)
        ShowError(kLoadErrorCaption, "Не удалось открыть файл настроек:\r\n" + file +
                                         "\r\nВозможно, файл был удален или занят другим "
                                         "приложением.");
}

void TOptionBox::OptionChosen(std::uint32_t position) {
    // The high 16 bits are the category and the low 16 the option: 131077 is 2 x 65536 + 5,
    // category 2, option 5. Positions outside the present catalogue are ignored.
    const std::size_t c = position >> 16, o = position & 0xFFFF;
    if (c >= data_.size() || o >= data_[c].Options.size()) return;
    selCategory_ = static_cast<int>(c);
    selOption_ = static_cast<int>(o);
    Select(data_[c].Options[o].SettingsFile);
}

void TOptionBox::SelectDefault() {
    selCategory_ = selOption_ = -1;
    // The look is set before the file is checked; if the default file is missing, Select clears it
    // again.
    ShowPicture(CataloguePicture(kPmOptionDefault));
    SetCaption(MenuDefaultName);
    SetHint(MenuDefaultHint);
    Select(DefaultFile);
}

void TOptionBox::SetUntitledName(const std::string& text) {
    if (untitledName_ == text) return;
    untitledName_ = text;
    // Passing true keeps the caption of a chosen default entry from being overwritten as well.
    if (!HasSelection(true)) SetCaption(text);
}

void TOptionBox::SetUntitledHint(const std::string& text) {
    if (untitledHint_ == text) return;
    untitledHint_ = text;
    if (!HasSelection(true)) SetHint(text);
}

void TOptionBox::SetImageHeight(int value) {
    if (painter_.ImageHeight == value) return;
    painter_.ImageHeight = value;
    menuDirty_ = true;
}

void TOptionBox::SetImageWidth(int value) {
    if (painter_.ImageWidth == value) return;
    painter_.ImageWidth = value;
    menuDirty_ = true;
}

void TOptionBox::RebuildMenu() {
    TMenuItem& root = menu_->Items();
    root.Clear();
    // The painter holds plain pointers to items that Clear has just removed, so its list is
    // emptied along with them.
    painter_.Fixed.clear();
    menuDirty_ = false;
    const std::string prefix = "mi" + objectName().toStdString();
    auto entry = [this](const std::string& caption, const std::string& hint,
                        const std::optional<TPicture>& picture, bool visible) {
        auto item = std::make_unique<TMenuItem>(caption);
        item->Hint = hint;
        item->SetBitmap(PictureToBitmap(picture));
        // Hidden records still get an item, so menu places and catalogue indexes stay in step.
        item->SetVisible(visible);
        item->Tag = itNoText;
        item->Painter = &painter_;
        return item;
    };
    // Positions are packed in 16 bits each; the catalogue never holds more than 255.
    for (std::size_t i = 0; i < data_.size() && i <= 0xFFFF; ++i) {
        const TCtgrOptnData& c = data_[i];
        auto sub = entry(c.Name, c.Hint, c.Picture, c.Visible != 0);
        sub->Name = prefix + "Category" + std::to_string(i);
        for (std::size_t j = 0; j < c.Options.size() && j <= 0xFFFF; ++j) {
            const TOptionData& o = c.Options[j];
            auto item = entry(o.Name, o.Hint, o.Picture, o.Visible != 0);
            item->Name = prefix + "Option" + std::to_string(i) + "_" + std::to_string(j);
            // The reverse of OptionChosen: category 3, option 4 gives 196612. The click handler
            // keeps this number and no pointer into data_, which may be replaced later.
            const auto position = static_cast<std::uint32_t>(i << 16 | j);
            item->OnClick = [this, position](TMenuItem&) { OptionChosen(position); };
            sub->Add(std::move(item));
        }
        root.Add(std::move(sub));
    }
    separator_ = &root.Add("-");
    separator_->Name = prefix + "Separator1";
    default_ = &root.Add(MenuDefaultName, [this](TMenuItem&) { SelectDefault(); });
    default_->Name = prefix + "Default";
    default_->SetBitmap(CataloguePicture(kPmOptionDefault));
    setup_ = &root.Add(kSetupCaption, [this](TMenuItem&) { OpenSetup(); });
    setup_->Name = prefix + "Setup";
    setup_->SetBitmap(CataloguePicture(kPmSensorSetup));
    for (TMenuItem* f : {separator_, default_, setup_}) {
        f->Painter = &painter_;
        painter_.Fixed.push_back(f);
    }
}

TMenuPlacement TOptionBox::PrepareDropDown(TSize screen) {
    MouseLeaveNotify();
    painter_.RowWidth = width();
    if (menuDirty_) RebuildMenu();
    // Set on each drop because the default texts are public fields that can change without marking
    // the menu.
    default_->SetCaption(MenuDefaultName);
    default_->Hint = MenuDefaultHint;
    setup_->SetCaption(kSetupCaption);
    setup_->Hint = kSetupHint;
    std::vector<bool> visible;
    visible.reserve(data_.size());
    for (const TCtgrOptnData& c : data_) visible.push_back(c.Visible != 0);
    estimate_ = painter_.Estimate(menu_->Items(), visible, *separator_);
    const QPoint anchor = mapToGlobal(QPoint(-1, 0));
    return PlaceCatalogueMenu({anchor.x(), anchor.y()}, height(), estimate_, screen);
}

void TOptionBox::DropDown() {
    const QScreen* s = QGuiApplication::primaryScreen();
    const TSize screen = s ? TSize{s->geometry().width(), s->geometry().height()} : TSize{};
    const TMenuPlacement p = PrepareDropDown(screen);
    // When the menu goes above, p.At marks its bottom edge, hence the bottom alignment.
    menu_->PopupNonModal(p.At, p.Above ? TPM_BOTTOMALIGN : TPM_LEFTALIGN, {});
}

void TOptionBox::OpenSetup() {
    if (OnOpenSetup)
        OnOpenSetup(*this);
    else
        OpenOptionSetup(*this);
}

TOptionBoxLink TOptionBox::PackLink() const {
    TOptionBoxLink link;
    link.ProgramDir = IncludePath(ProgramDir);
    // An empty BaseRelDir leaves the link's own initial value in place.
    if (!BaseRelDir.empty()) link.BaseRelDir = BaseRelDir;
    link.OnGetPackData = OnGetPackData;
    link.OnGetPackCheck = OnGetPackCheck;
    link.OnGetLinkBox = OnGetLinkBox;
    return link;
}

void TOptionBox::SaveData() {
    // A second call does nothing, so repeated shutdown steps write the file once.
    if (saved_ || DataFileName.empty()) return;
    SaveCatalogueSafely(
        FilePath(DataFileName), fileVersion_, changed_,
        [this](const std::string& tmp) { return SaveOptionFile(data_, tmp, DefaultFile); },
        FileOps);
    saved_ = true;
}

}  // namespace vx
