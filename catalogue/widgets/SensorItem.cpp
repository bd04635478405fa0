/*
 * Ties a selector button to its sensor box and keeps it showing the record its ID stands for.
 * Joining a box, setting an ID and refreshing lead to FindAndAssign, which searches the box's data
 * and gives the match, or the default sensor, to AssignSensor. There the private copy, the picture
 * and the texts are replaced together. Until the box has loaded, an ID is just stored, and a later
 * Refresh resolves it.
 */
#include "catalogue/widgets/SensorItem.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "catalogue/widgets/CatalogueEditors.h"
#include "catalogue/widgets/SensorBox.h"

namespace vx {

bool SameSensorRecord(const TSensorData& a, const TSensorData& b) {
    // Compared as stored, so texts cut at their capacity and unused bytes count the same way
    // the file would.
    std::array<std::uint8_t, kSensorDataSize> x{}, y{};
    EncodeSensor(a, x.data());
    EncodeSensor(b, y.data());
    return x == y && a.Picture == b.Picture;
}

TSensorItem::TSensorItem(QWidget* parent) : TSensorButton(parent) {}

TSensorItem::~TSensorItem() {
    SensorSetupHostGone(nullptr, this);
    if (box_) box_->Unregister(this);
}

void TSensorItem::SetSensorBox(TSensorBox* box) {
    if (box == box_) return;
    if (box_) box_->Unregister(this);
    box_ = box;
    if (!box_) {
        AssignSensor(DefaultSensor());
        return;
    }
    // An unnumbered button gets one more than the highest number in the box: 5 beside 1 and 4, or
    // 1 in an empty box.
    if (SensorOrder == 0) {
        std::uint32_t top = 0;
        for (const TSensorItem* it : box_->Items()) top = std::max(top, it->SensorOrder);
        SensorOrder = top + 1;
    }
    box_->Register(this);
    Refresh();
}

void TSensorItem::BoxGone() {
    // Cleared first, so the destructor will not call Unregister on a box that has gone.
    box_ = nullptr;
    AssignSensor(DefaultSensor());
}

void TSensorItem::SetUntitledHint(const std::string& text) {
    if (untitledHint_ == text) return;
    untitledHint_ = text;
    if (sensor_.Hint.empty()) SetHint(untitledHint_);
}

void TSensorItem::AssignSensor(const TSensorData& record) {
    if (!SameSensorRecord(record, sensor_)) {
        sensor_ = record;
        picture_ = PictureToBitmap(sensor_.Picture);
        SetPicture(nullptr);  // the bitmap changed in place: force a rebuild
        SetPicture(picture_.Empty() ? nullptr : &picture_);
        SetCaption(sensor_.Name);
        SetHint(sensor_.Hint.empty() ? untitledHint_ : sensor_.Hint);
        FireChange();
    }
    id_ = record.ID;
}

void TSensorItem::SetSensorID(const std::string& id) {
    if (id == id_) return;
    if (!box_ || !box_->IsLoaded()) {
        id_ = id.substr(0, rec::IdCap);
        return;
    }
    FindAndAssign(id);
}

void TSensorItem::FindAndAssign(const std::string& id) {
    if (box_ && !id.empty()) {
        for (const TCategoryData& c : box_->Data()) {
            for (const TSensorData& s : c.Sensors) {
                if (s.ID == id) {
                    AssignSensor(s);
                    return;
                }
            }
        }
    }
    // An ID that is not found ends here too, and AssignSensor then replaces id_ with the default
    // sensor's ID.
    AssignSensor(DefaultSensor());
}

void TSensorItem::Refresh() {
    if (!box_ || !box_->IsLoaded()) return;
    FindAndAssign(id_);
}

void TSensorItem::DropDown() {
    if (box_) box_->DropDown(this);
}

}  // namespace vx
