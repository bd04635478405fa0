/*
 * Links the sensor buttons to the catalogue data and to one popup menu that they share. Load and
 * SetData replace the data and end in Refresh, which lets the buttons look up their sensors again
 * and only marks the menu as out of date. The rebuild waits for PrepareDropDown, which also
 * records the button the menu is opened for; a later choice or setup command goes to that button.
 * SaveData is a separate step that the destructor does not take.
 */
#include "catalogue/widgets/SensorBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/SensorCfg.h"
#include "catalogue/widgets/ButtonLook.h"
#include "catalogue/widgets/CatalogueEditors.h"
#include "catalogue/widgets/CataloguePictures.h"
#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/MenuEx.h"
#include "platform/Files.h"

namespace vx {

namespace {
constexpr const char* kSetupCaption = "&Настройка\u2026";
constexpr const char* kSetupHint = "Открыть окно настройки параметров датчиков";
}  // namespace

TSensorBox::TSensorBox() : menu_(std::make_unique<TPopupMenu>()) {
    menu_->SetOwnerDraw(true);
}

TSensorBox::~TSensorBox() {
    SensorSetupHostGone(this, nullptr);
    // Working on a copy with items_ already empty keeps the loop valid even if a button calls
    // Unregister from BoxGone.
    const std::vector<TSensorItem*> items = items_;
    items_.clear();
    for (TSensorItem* it : items) it->BoxGone();
}

std::string TSensorBox::ProgramFolder() const {
    return IncludePath(ProgramDir);
}

std::string TSensorBox::FilePath(const std::string& name) const {
    if (name.empty() || name.front() == '/') return name;
    return IncludePath(ProgramDir, name);
}

void TSensorBox::Load() {
    // Runs before the file names are looked at, so the hook can still set them.
    if (OnCreate) OnCreate();
    if (!DataFileName.empty()) {
        if (!SetupFileName.empty()) {
            std::vector<TSensorCfgItem> cfg;
            // The table starts with the order and present ID of each button, in the order of
            // items_, and the IDs are handed back by position. This happens before the catalogue
            // is read, so the single Refresh at the end resolves them against the new data.
            for (const TSensorItem* it : items_) cfg.push_back({it->SensorOrder, it->ID()});
            if (LoadSensorCfg(cfg, FilePath(SetupFileName))) {
                for (std::size_t i = 0; i < cfg.size() && i < items_.size(); ++i)
                    items_[i]->SetSensorID(cfg[i].ID);
            }
        }
        // Reading into a local keeps the present catalogue and version when the load fails.
        TCategorys loaded;
        std::uint8_t version = 0;
        if (LoadSensorFile(loaded, FilePath(DataFileName), version)) {
            data_ = std::move(loaded);
            fileVersion_ = version;
        }
    }
    loaded_ = true;
    Refresh();
}

void TSensorBox::SetData(const TCategorys& data) {
    data_ = data;
    changed_ = true;
    Refresh();
}

void TSensorBox::Refresh() {
    if (OnChange) OnChange();
    for (TSensorItem* it : items_) it->Refresh();
    menuDirty_ = true;
}

void TSensorBox::SetImageHeight(int value) {
    if (painter_.ImageHeight == value) return;
    painter_.ImageHeight = value;
    menuDirty_ = true;
}

void TSensorBox::SetImageWidth(int value) {
    if (painter_.ImageWidth == value) return;
    painter_.ImageWidth = value;
    menuDirty_ = true;
}

void TSensorBox::Register(TSensorItem* item) {
    items_.push_back(item);
}

void TSensorBox::Unregister(TSensorItem* item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    // Forgetting the button here keeps a late menu choice from reaching one that has left the box.
    if (openedFor_ == item) openedFor_ = nullptr;
}

void TSensorBox::RebuildMenu() {
    TMenuItem& root = menu_->Items();
    root.Clear();
    // The painter holds plain pointers to the separator and setup entries, which Clear has just
    // removed, so its list is emptied with them and refilled at the end.
    painter_.Fixed.clear();
    menuDirty_ = false;
    const std::string prefix = "mi" + Name;
    auto entry = [this](const std::string& caption, const std::string& hint,
                        const std::optional<TPicture>& picture, bool visible) {
        auto item = std::make_unique<TMenuItem>(caption);
        item->Hint = hint;
        item->SetBitmap(PictureToBitmap(picture));
        // Hidden entries are added too, so menu positions keep matching the indices in data_. With
        // the box name "Box", the second sensor of the first category is named "miBoxSensor0_1".
        item->SetVisible(visible);
        item->Tag = itNoText;
        item->Painter = &painter_;
        return item;
    };
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const TCategoryData& c = data_[i];
        auto sub = entry(c.Name, c.Hint, c.Picture, c.Visible != 0);
        sub->Name = prefix + "Category" + std::to_string(i);
        for (std::size_t j = 0; j < c.Sensors.size(); ++j) {
            const TSensorData& s = c.Sensors[j];
            auto item = entry(s.Name, s.Hint, s.Picture, s.Visible != 0);
            item->Name = prefix + "Sensor" + std::to_string(i) + "_" + std::to_string(j);
            // Indices are captured instead of pointers into data_, which SetData may replace
            // before the click; SensorChosen checks them against the data of that moment.
            item->OnClick = [this, i, j](TMenuItem&) { SensorChosen(i, j); };
            sub->Add(std::move(item));
        }
        root.Add(std::move(sub));
    }
    separator_ = &root.Add("-");
    separator_->Name = prefix + "Separator1";
    setup_ = &root.Add(kSetupCaption, [this](TMenuItem&) { OpenSetup(); });
    setup_->Name = prefix + "Setup";
    setup_->Hint = kSetupHint;
    setup_->SetBitmap(CataloguePicture(kPmSensorSetup));
    for (TMenuItem* f : {separator_, setup_}) {
        f->Painter = &painter_;
        painter_.Fixed.push_back(f);
    }
}

// A null control just clears the remembered button. The row width has to be set before the menu is
// rebuilt or estimated, since it comes from the control. menuDirty_ starts out true, so separator_
// and setup_ exist by the time they are used below.
TMenuPlacement TSensorBox::PrepareDropDown(TSensorItem* control, TSize screen) {
    const TSensorItem* previous = openedFor_;
    openedFor_ = control;
    if (!control) return {};
    control->MouseLeaveNotify();
    painter_.RowWidth = control->width();
    if (menuDirty_) {
        RebuildMenu();
    } else if (control != previous) {
        // Rows take their width from the control: make the menu measure them again.
        setup_->SetVisible(false);
        setup_->SetVisible(true);
    }
    setup_->SetCaption(kSetupCaption);
    setup_->Hint = kSetupHint;
    std::vector<bool> visible;
    visible.reserve(data_.size());
    for (const TCategoryData& c : data_) visible.push_back(c.Visible != 0);
    estimate_ = painter_.Estimate(menu_->Items(), visible, *separator_);
    const QPoint anchor = control->mapToGlobal(QPoint(-1, 0));
    return PlaceCatalogueMenu({anchor.x(), anchor.y()}, control->height(), estimate_, screen);
}

void TSensorBox::DropDown(TSensorItem* control) {
    const QScreen* s = QGuiApplication::primaryScreen();
    const TSize screen = s ? TSize{s->geometry().width(), s->geometry().height()} : TSize{};
    // Called even for a null control, so that the button of the previous drop-down is forgotten.
    const TMenuPlacement p = PrepareDropDown(control, screen);
    if (!control) return;
    menu_->PopupNonModal(p.At, p.Above ? TPM_BOTTOMALIGN : TPM_LEFTALIGN, {});
}

void TSensorBox::SensorChosen(std::size_t category, std::size_t sensor) {
    if (!openedFor_ || category >= data_.size() || sensor >= data_[category].Sensors.size()) return;
    openedFor_->AssignSensor(data_[category].Sensors[sensor]);
}

void TSensorBox::OpenSetup() {
    if (OnOpenSetup)
        OnOpenSetup(*this, openedFor_);
    else
        OpenSensorSetup(*this, openedFor_);
}

// The assignment is taken from the buttons registered at this moment, so call this while they are
// still linked to the box; a button already gone gets no entry.
void TSensorBox::SaveData() {
    if (saved_) return;
    if (!SetupFileName.empty()) {
        std::vector<TSensorCfgItem> cfg;
        for (const TSensorItem* it : items_) cfg.push_back({it->SensorOrder, it->ID()});
        const std::string path = FilePath(SetupFileName);
        RetrySave([&] { return SaveSensorCfg(cfg, path); }, FileOps);
    }
    if (!DataFileName.empty()) {
        SaveCatalogueSafely(
            FilePath(DataFileName), fileVersion_, changed_,
            [this](const std::string& tmp) { return SaveSensorFile(data_, tmp); }, FileOps);
    }
    // Set whatever the outcome of the writes, so a second call does not try again.
    saved_ = true;
}

}  // namespace vx
