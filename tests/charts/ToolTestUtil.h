// Helpers of the chart tool tests: light tools that write what reaches them into one log,
// and a shown chart on a manual clock.
#pragma once

#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "toolkit/Canvas.h"

namespace vx::tooltest {

// "A:m0" mouse event kind 0 reached tool A, "A:c3" chart event 3, "A:k6043" a key, "A:draw".
using TLog = std::vector<std::string>;

struct TProbe {
    bool takesMouse = false;
    bool takesKeys = false;
    TRect hintArea = {};  // empty: no hint
    std::string hint = {};
    TRect fill = {};  // painted on Draw when not empty
    TColor fillColor = clRed;
    TTransparency fillTransparency = 0;
};

// A light tool (handlers only), appended to the chart's list.
inline TChartCustomToolEx* AddProbe(TChart& chart, const std::string& name, TLog& log,
                                    const TProbe& probe = {}) {
    auto* t = new TChartCustomToolEx;
    t->setObjectName(QString::fromStdString(name));
    t->OnToolMouseEvent = [&log, name, probe](TChartCustomToolEx*, TToolMouseEventKind kind,
                                              TMouseButton, TShiftState, int, int, int,
                                              bool& handled) {
        log.push_back(name + ":m" + std::to_string(kind));
        if (probe.takesMouse) handled = true;
    };
    t->OnToolChartEvent = [&log, name](TChartCustomToolEx*, TToolChartEventKind kind,
                                       const TChartEventObj&) {
        log.push_back(name + ":c" + std::to_string(kind));
    };
    t->OnToolShortCut = [&log, name, probe](TChartCustomToolEx*, TShortCut key, bool& handled) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ":k%04X", key);
        log.push_back(name + buf);
        if (probe.takesKeys) handled = true;
    };
    t->OnToolGetHint = [probe](TChartCustomToolEx*, int x, int y, std::string& text,
                               bool& handled) {
        if (probe.hintArea.Contains({x, y})) {
            text = probe.hint;
            handled = true;
        }
    };
    t->OnToolDraw = [&log, name, probe](TChart&, TCanvas& canvas) {
        log.push_back(name + ":draw");
        if (probe.fill.IsEmpty()) return;
        if (probe.fillTransparency == 0) {
            canvas.Brush = {probe.fillColor, bsSolid};
            canvas.FillRect(probe.fill);
        } else {
            canvas.FillRectAlpha(probe.fill, probe.fillColor, probe.fillTransparency);
        }
    };
    t->SetParentChart(&chart);
    return t;
}

// A chart-wide hook writing "hook:m0 h1" (kind, Handled), "hook:c6", "hook:draw".
inline std::unique_ptr<TEventToolEx> InstallHook(TChartToolsEx& list, TLog& log) {
    auto hook = std::make_unique<TEventToolEx>();
    hook->OnMouseEvent = [&log](TEventToolEx*, TToolMouseEventKind kind, TMouseButton, TShiftState,
                                int, int, int, bool& handled) {
        log.push_back("hook:m" + std::to_string(kind) + (handled ? " h1" : " h0"));
    };
    hook->OnChartEvent = [&log](TEventToolEx*, TToolChartEventKind kind, const TChartEventObj&) {
        log.push_back("hook:c" + std::to_string(kind));
    };
    hook->OnDraw = [&log](TChart&, TCanvas&) { log.push_back("hook:draw"); };
    list.EventTool = hook.get();
    return hook;
}

// Entries of the log that start with prefix (for example one tool's, or "hook").
inline TLog Only(const TLog& log, const std::string& prefix) {
    TLog out;
    for (const auto& l : log)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// The mouse side of a log: mouse events and chart event 3 (a freed tool repaints the
// layer, which adds painting entries).
inline TLog MouseOnly(const TLog& log) {
    TLog out;
    for (const auto& l : log) {
        const auto colon = l.find(':');
        if (l.compare(colon + 1, 1, "m") == 0 || l.compare(colon + 1, 2, "c3") == 0)
            out.push_back(l);
    }
    return out;
}

// A chart on a manual clock that counts its complete drawings; shown on demand.
class TChartFixture {
public:
    TManualTimers timers;
    std::unique_ptr<TChart> chart = std::make_unique<TChart>();
    int chartDraws = 0;

    explicit TChartFixture(int width = 400, int height = 300) {
        chart->SetTimers(&timers);
        chart->resize(width, height);
        chart->OnAfterDraw = [this](TChart&, TCanvas&) { ++chartDraws; };
    }
    TChartToolsEx& Tools() { return TChartToolsEx::Of(*chart); }
    // Shows the chart and lets it paint once.
    bool Show() {
        chart->show();
        if (!QTest::qWaitForWindowExposed(chart.get())) return false;
        chart->repaint();
        return chart->Shown();
    }
};

}  // namespace vx::tooltest
