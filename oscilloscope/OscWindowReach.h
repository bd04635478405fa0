// The two windows the main menu opens on the oscilloscope: the selection borders typed as
// numbers (only while recorded data are shown) and the zero correction of a linear sensor,
// which reads the window through TOscZeroOffsetHost.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <utility>

#include "catalogue/Records.h"
#include "oscilloscope/ZeroOffsetForm.h"

namespace vx {

class TfmOsc;

class TOscZeroOffsetHost final : public TZeroOffsetHost {
public:
    explicit TOscZeroOffsetHost(TfmOsc& osc) : osc_(osc) {}

    // The sensor catalogue (nullptr: none) and its changed copy handed back.
    std::function<const TCategorys*()> SensorCatalogue;
    std::function<void(const TCategorys&)> SetSensorCatalogue;
    // The active channel tab (-1: none) and the hint option.
    std::function<int()> ActiveTab;
    std::function<bool()> HintOption;

    int ActiveChannel() const override;
    std::string Caption(int channel) const override;
    TColor AxisColor(int channel) const override;
    TZeroChannel Channel(int channel) const override;
    TSensorData Sensor(int channel) const override;
    std::optional<std::pair<double, double>> Selection() const override;
    std::pair<double, double> AxisRange() const override;
    // A working copy of the catalogue, taken when the window reads it first.
    TCategorys& Catalogue() override;
    void SensorChanged(int channel, const TSensorData& sensor) override;
    bool ShowHint() const override;

private:
    friend void ShowZeroOffsetWindow(TfmOsc& osc, TOscZeroOffsetHost& host);
    TfmOsc& osc_;
    std::optional<TCategorys> catalogue_;
    QPointer<TfmZeroOffset> window_;
};

// Scroll bar in data mode and a signal shown.
bool OscRecordedSignal(TfmOsc& osc);
// Edit → "Границы выделенного участка…": the dialog on the window's selection, modal, freed
// when it closes; nothing unless recorded data are shown.
void ShowSelRangeDialog(TfmOsc& osc, bool showHint);
// "Коррекция нуля…": the zero-offset window, made on first use, shown modally.
void ShowZeroOffsetWindow(TfmOsc& osc, TOscZeroOffsetHost& host);

}  // namespace vx
