// The sensor button of one channel: shows the chosen sensor's picture, name and hint and
// keeps a private copy of its record, which the channel's conversion reads. It belongs to a
// sensor box, which numbers it (SensorOrder), resolves its ID and opens its menu.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/Records.h"
#include "catalogue/widgets/SensorButton.h"
#include "catalogue/widgets/SensorSetupHost.h"

namespace vx {

class TSensorBox;

enum TSensorItemOption : std::uint8_t { sioPowering = 1 };
using TSensorItemOptions = std::uint8_t;  // TSensorItemOption bits

class TSensorItem : public TSensorButton, public ISensorSetupItem {
public:
    explicit TSensorItem(QWidget* parent = nullptr);
    // Leaves its box; the box is saved at the program's shutdown step, not here.
    ~TSensorItem() override;

    // The key in the channel assignment file; unique among the buttons of one box (0 until
    // the box numbers it).
    std::uint32_t SensorOrder = 0;
    TSensorItemOptions Options = 0;

    const std::string& ID() const { return id_; }
    const TSensorData& Sensor() const { return sensor_; }
    TSensorBox* SensorBox() const { return box_; }
    void SetSensorBox(TSensorBox* box);
    const std::string& UntitledHint() const { return untitledHint_; }
    void SetUntitledHint(const std::string& text);

    // Copies the record and shows it when it differs (OnChange); takes its ID in any case.
    void AssignSensor(const TSensorData& record);
    // Looks the ID up in the box (only stored while the box has not loaded yet).
    void SetSensorID(const std::string& id);
    void FindAndAssign(const std::string& id);
    void Refresh();
    void DropDown() override;

    // What the catalogue editor asks of the button it was opened from.
    int TextWidth() const override { return width(); }
    std::string SensorID() const override { return id_; }
    bool HasPowering() const override { return (Options & sioPowering) != 0; }

private:
    friend class TSensorBox;
    void BoxGone();

    std::string id_;
    TSensorData sensor_ = DefaultSensor();
    TBitmap picture_;
    TSensorBox* box_ = nullptr;
    std::string untitledHint_;
};

// Same record: every field of the stored record and the same picture.
bool SameSensorRecord(const TSensorData& a, const TSensorData& b);

}  // namespace vx
