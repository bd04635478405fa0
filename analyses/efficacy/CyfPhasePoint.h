// A point pinned on a phase window: a 9 x 9 circle at its time and crank angle with a text
// block of T, A, Z (the channel's value in the cell under it), Rpm and its remark in one of
// four corners. Dragged with the left button inside the plot, set up with the right button
// (the window's dialog); the window adds and deletes points by double click.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "analyses/efficacy/PhasePointSetupModel.h"
#include "charts/tools/PlotPoint.h"

namespace vx {

class TPhasePoint;

// What a point asks of its window.
struct TPhasePointHost {
    // The channel's value in the cell at (time, angle) and the rpm at time; NaN when unknown.
    std::function<double(double time, double angle)> ValueAt;
    std::function<double(double time)> RpmAt;
    // The picture's pixel at a chart pixel; nothing outside the picture.
    std::function<std::optional<TColor>(int x, int y)> PictureColour;
    // The texts of T, A and Z.
    std::function<std::string(double time)> FormatTime;
    std::function<std::string(double angle)> FormatAngle;
    std::function<std::string(double value)> FormatValue;
    // The point's dialog (right click).
    std::function<void(TPhasePoint& point)> Setup;
    // The cursor read-out at a pixel of the chart.
    std::function<std::string(int x, int y)> CursorText;
};

class TPhasePoint final : public TPlotPoint {
public:
    TPhasePoint(QObject* owner, const TPhasePointHost* host);

    TPhasePointFields F;
    double Time = 0, Angle = 0;
    double Z = std::numeric_limits<double>::quiet_NaN(),
           Rpm = std::numeric_limits<double>::quiet_NaN();

    // The box from the time and angle through the chart's axes.
    void Place() override;
    // The time and angle from the box's centre.
    void TakeBoxCentre() override;
    // Z and Rpm at the point's time and angle.
    void TakeValues() override;
    // The text beside the circle (empty: no text block).
    std::string LabelText() const override;

protected:
    void Setup() override;
    std::string CursorText(int x, int y) const override;
    std::optional<TColor> Fill() const override;
    int TextCorner() const override { return F.TextCorner; }

private:
    const TPhasePointHost* host_;
};

}  // namespace vx
