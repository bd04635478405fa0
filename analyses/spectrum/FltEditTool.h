// The chart tool that edits the drawn filter's curve on the spectrum chart: frequency on
// the bottom axis, gain on the right one. It passes the chart's mouse and hint events to
// the editing model (engine/FltEdit.h) while the filter is on, and carries out what comes
// back: the cursor, the repaint of the curve, and the recalculation the window schedules.
#pragma once

#include <cstdint>
#include <functional>

#include "analyses/spectrum/engine/FltEdit.h"
#include "charts/framework/ChartCustomToolEx.h"

namespace vx {

class TFltEditTool : public TChartCustomToolEx {
public:
    explicit TFltEditTool(QObject* owner = nullptr);

    // The curve edited (the window's); nothing happens without one.
    TSpaCurve* Curve = nullptr;
    // The filter is on: only then the tool edits and hints.
    bool Enabled = false;
    // The top of the spectrum's range (the points keep DataMax / 10000 from their
    // neighbours).
    double DataMax = 0;
    // Milliseconds of a monotonic clock (the double click's 300 ms guard); the steady clock
    // unless set.
    std::function<std::int64_t()> Clock;
    // The curve changed: the window puts it into its series and repaints.
    std::function<void()> OnCurveChanged;
    // An edit is done: the window forgets its last request and restarts its draw timer.
    std::function<void()> OnRecalc;

    TFltEditModel& Model() { return model_; }
    const TFltEditModel& Model() const { return model_; }
    // The axes of the parent chart as the model reads them.
    TFltAxes Axes() const;

    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;

private:
    TFltEditModel model_;
};

}  // namespace vx
