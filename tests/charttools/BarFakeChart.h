// A chart as the scroll bar's view model sees it, keeping what it was told.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "charts/tools/ScrollBarModel.h"

namespace vx::bartest {

// Lets the model run without a window: what it sets lands in public fields that a test reads back,
// and a test fills other fields to steer what the model is told. Repaint requests are only
// counted. A small recorder next to it keeps what the model reports through its events.
class TFakeBarChart : public IScrollBarChart {
public:
    double min = 0, max = 0, increment = 0;
    std::string title;
    // Length of the axis in pixels, from which the grid menu works out its target step.
    int length = 500;
    std::string valuesFormat;
    bool gridVisible = true, gridStatic = false, gridIncVisible = false;
    bool minorGridVisible = false, autoMinor = false, minorIncVisible = false;
    int minorTickCount = 0;
    int invalidates = 0, toolRepaints = 0, suspended = 0;

    double AxisMinimum() const override { return min; }
    double AxisMaximum() const override { return max; }
    void SetAxisMinMax(double a, double b) override {
        min = a;
        max = b;
    }
    double AxisIncrement() const override { return increment; }
    void SetAxisIncrement(double v) override { increment = v; }
    std::string AxisTitle() const override { return title; }
    void SetAxisTitle(const std::string& t) override { title = t; }
    int AxisLength() const override { return length; }
    std::string AxisValuesFormat() const override { return valuesFormat; }
    bool AxisGridVisible() const override { return gridVisible; }
    void SetAxisGridStatic(bool v) override { gridStatic = v; }
    void SetAxisGridIncVisible(bool v) override { gridIncVisible = v; }
    bool AxisMinorGridVisible() const override { return minorGridVisible; }
    void SetAxisMinorGridVisible(bool v) override { minorGridVisible = v; }
    void SetAxisMinorTickCount(int v) override { minorTickCount = v; }
    void SetAxisAutomaticMinorTickCount(bool v) override { autoMinor = v; }
    void SetAxisMinorGridIncVisible(bool v) override { minorIncVisible = v; }
    void Invalidate() override {
        // A request made while suspended is dropped, not kept for later: ResumeInvalidate only
        // lowers the counter.
        if (suspended == 0) ++invalidates;
    }
    void RepaintToolLayer(bool) override { ++toolRepaints; }
    // Counts instead of setting a flag, so nested pairs work and repaints count again only after
    // the last resume.
    void SuspendInvalidate() override { ++suspended; }
    void ResumeInvalidate() override { --suspended; }
};

// What the model's events reported.
struct TBarEvents {
    std::vector<std::pair<double, double>> axis;  // normalised (start, end)
    int changeView = 0;

    // The handlers hold this object's address, so it must stay in place while the model can still
    // fire them.
    void Attach(TScrollBarModel& m) {
        m.OnSetAxisMinMaxEvent = [this](double a, double b) { axis.emplace_back(a, b); };
        m.OnChangeView = [this] { ++changeView; };
    }
    void Clear() {
        axis.clear();
        changeView = 0;
    }
};

}  // namespace vx::bartest
