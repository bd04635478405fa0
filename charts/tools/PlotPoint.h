// A point pinned on a chart's plot by the analysis windows: a 9 x 9 circle centred on its
// place with a text block in one of four corners (0 above left, 1 above right, 2 below
// right, 3 below left). Dragged with the left button inside the plot, set up with the right
// button; the window adds and deletes points by double click. Descendants say where the
// point stands, what its text reads and how its circle is filled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "charts/framework/BoxToolEx.h"

namespace vx {

class TPlotPoint : public TCustomBoxToolEx {
public:
    static constexpr int kSize = 9;

    explicit TPlotPoint(QObject* owner);

    // The box from the point's values through the chart's axes.
    virtual void Place() = 0;
    // The point's values from the box's centre (while it is dragged).
    virtual void TakeBoxCentre() = 0;
    // The text beside the circle (empty: no text block).
    virtual std::string LabelText() const = 0;
    // The text block of the latest paint (empty when none was drawn).
    TRect TextRect;

    void DoBounding(TRect& rect) override;
    void DoRightClick(TShiftState shift, int x, int y, bool& handled) override;
    void DoHintMove(std::string& text, bool& handled) override;
    void DoBeforeDraw(TCanvas& canvas, TRect& rect) override;
    void Draw(TChart& chart, TCanvas& canvas) override;

protected:
    // The box centred on (x, y) of the bottom and left axes.
    void PlaceAt(double x, double y);
    // The bottom and left axes' values at the box's centre; false without a chart.
    bool CentreValues(double& x, double& y) const;
    // Values that follow the place after each placing, before the paint.
    virtual void TakeValues() {}
    // The right click's dialog.
    virtual void Setup() {}
    // The cursor read-out at a pixel of the chart.
    virtual std::string CursorText(int x, int y) const = 0;
    // The circle's fill; nothing: not filled.
    virtual std::optional<TColor> Fill() const = 0;
    virtual int TextCorner() const = 0;
};

// A double click on a chart of points: the point whose box holds (x, y) is taken from the list
// and deleted; whether there was one.
template <class TPoint>
bool DeletePointAt(std::vector<TPoint*>& points, int x, int y) {
    for (auto it = points.begin(); it != points.end(); ++it) {
        const TRect& r = (*it)->BoxRect;
        if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) {
            TPoint* p = *it;
            points.erase(it);
            delete p;
            return true;
        }
    }
    return false;
}

}  // namespace vx
