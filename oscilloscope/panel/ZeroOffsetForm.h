// "Коррекция смещения нуля": the mean of a linear sensor's channel over the selected
// stretch or the visible range, and the correction of the sensor's zero on request.
// The window reads the oscilloscope through a host, so a test can stand in for it.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/Records.h"
#include "oscilloscope/panel/ZeroOffset.h"
#include "toolkit/Color.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vx {

class TZeroOffsetHost {
public:
    virtual ~TZeroOffsetHost() = default;
    virtual int ActiveChannel() const = 0;  // the active tab, -1 for none
    virtual std::string Caption(int channel) const = 0;
    virtual TColor AxisColor(int channel) const = 0;
    virtual TZeroChannel Channel(int channel) const = 0;
    virtual TSensorData Sensor(int channel) const = 0;
    virtual std::optional<std::pair<double, double>> Selection() const = 0;
    virtual std::pair<double, double> AxisRange() const = 0;
    virtual TCategorys& Catalogue() = 0;
    // The channel's sensor item takes the changed record (its conversion is applied again),
    // the chart is repainted and the catalogue saved.
    virtual void SensorChanged(int channel, const TSensorData& sensor) = 0;
    virtual bool ShowHint() const = 0;
};

class TfmZeroOffset final : public QDialog {
    Q_OBJECT
public:
    TfmZeroOffset(TZeroOffsetHost& host, QWidget* owner);

    QComboBox* cbCh = nullptr;
    QLabel* lbZero = nullptr;
    QPushButton* btCalc = nullptr;
    QPushButton* btClose = nullptr;

    double MeanOverSelection() const;
    void ShowZeroOffset(double mean);
    // The window's hints shown or not (the main option ShowHint).
    void ApplyHint(bool show);

    // Shown when a correction cannot be made (the window's caption, error icon).
    std::function<void(const std::string& caption, const std::string& text)> OnError;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Usable(int channel) const;
    void FillChannels();
    void Calculate();

    TZeroOffsetHost& host_;
};

}  // namespace vx
