// A point on the spectrogram chart: a 9 x 9 circle at its X (time or crank degrees) and Y
// (frequency) with a text box of X, Y, Z and its remark in one of four corners. Dragged with
// the left button inside the plot, set up with the right button (the window's dialog); the
// window adds and deletes points by double click. The fields are the plain record the data
// file's block and the point files carry.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analyses/spectrum/SpaSettings.h"
#include "charts/tools/PlotPoint.h"

namespace vx {

class TSgmPoint;

// What a point asks of its window.
struct TSgmPointHost {
    // The spectrogram's level and colour at (frequency, X); NaN / nothing without one.
    std::function<double(double y, double x)> ValueAt;
    std::function<std::optional<TColor>(double y, double x)> ColourAt;
    // X as the spectrogram's bar writes it.
    std::function<std::string(double x)> FormatX;
    // The bar shows crank degrees; then the signal time of degrees x.
    std::function<bool()> Degrees;
    std::function<double(double x)> ValueToSig;
    std::function<bool()> DB;
    // The point's dialog (right click).
    std::function<void(TSgmPoint& point)> Setup;
    // The cursor read-out at a pixel of the chart.
    std::function<std::string(int x, int y)> CursorText;
};

class TSgmPoint final : public TPlotPoint {
public:
    TSgmPoint(QObject* owner, const TSgmPointHost* host);

    TSpaPointRecord F;

    // The box from X and Y through the chart's axes.
    void Place() override;
    // X and Y (and Z and the time) from the box's centre.
    void TakeBoxCentre() override;
    // The text beside the circle (empty: no text box).
    std::string LabelText() const override;

protected:
    void Setup() override;
    std::string CursorText(int x, int y) const override;
    std::optional<TColor> Fill() const override;
    int TextCorner() const override { return F.Corner; }

private:
    const TSgmPointHost* host_;
};

}  // namespace vx
