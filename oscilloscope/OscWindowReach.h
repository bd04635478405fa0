// The two windows the main menu opens on the oscilloscope: the selection borders typed as
// numbers (only while recorded data are shown) and the zero correction of a linear sensor,
// which reads the window through TOscZeroOffsetHost; and the chart context every opener of
// the settings dialog hands it.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/OptionsTypes.h"
#include "catalogue/Records.h"
#include "oscilloscope/panel/ZeroOffsetForm.h"

namespace vx {

class TfmOsc;

// The settings dialog's chart context: the oscilloscope's chart with its scroll bar,
// selection, markers and ruler (once they exist), and the axis tool and box to preselect.
TOptionsContext OscOptionsContext(TfmOsc& osc, TAxisControlToolEx* axis = nullptr,
                                  TCustomAxisPrmBox* box = nullptr);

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

    // The broadcast, while the window exists: 6 applies the hint option and marks the
    // settings as loaded, 7 applies the hint option; the rest (9, 12, 13 ...) does nothing
    // (the window keeps no settings and has the one language's texts from its making).
    void Notify(std::uint8_t code);
    bool SettingsLoaded() const { return loaded_; }
    TfmZeroOffset* Window() const { return window_; }

private:
    friend void ShowZeroOffsetWindow(TfmOsc& osc, TOscZeroOffsetHost& host);
    TfmOsc& osc_;
    std::optional<TCategorys> catalogue_;
    QPointer<TfmZeroOffset> window_;
    bool loaded_ = false;
    // A channel's values read from a summary's detail, for the span Channel hands out.
    mutable std::vector<double> signal_;
};

// Scroll bar in data mode and a signal shown.
bool OscRecordedSignal(TfmOsc& osc);
// Edit → "Границы выделенного участка…": the dialog on the window's selection, modal, freed
// when it closes; nothing unless recorded data are shown.
void ShowSelRangeDialog(TfmOsc& osc, bool showHint);
// "Коррекция нуля…": the zero-offset window, made on first use, shown modally.
void ShowZeroOffsetWindow(TfmOsc& osc, TOscZeroOffsetHost& host);

}  // namespace vx
