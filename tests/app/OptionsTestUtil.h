// A chart context for the settings dialog's tests: a chart with axis tools on custom axes,
// an optional engine-cycle ruler, and every setting of the other units the dialog writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/OptionsTypes.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerVtToolEx.h"

namespace vx::optest {

// Stands in for the variables of the other units. The starting values mostly differ from the
// table's defaults, such as 4 valves against 2 and 36 teeth against 60, so a test can tell a
// written default from an untouched field.
struct TUnitSettings {
    bool ShowHint = true, MessageNoInit = false;
    TReadDataFileSet ReadDataFileMode = 0;
    bool ShowFocus = false;
    bool SetFocusCtrl = true, MarkerOrSelect = true;
    std::uint8_t EquivalentBand = 1;
    int EquivRpmAngle = 90;
    int ValveCount = 4, ToothCount = 36, ToothSkip = 1, ToothTdp = 7;
    int TimePresence = 3, TimeContShow = 5, TimeAbsence = 15;
    bool LockDraw = true, SecRestoreOpt = false, AutoPolarity = false, CyfRestoreOpt = false,
         CmpRestoreOpt = false, SpaRestoreOpt = false, PwrRestoreOpt = false;
    TOptionsTargets Targets;

    // A setting whose pointer stays null is skipped by the groups, so a field added here also
    // needs its address set, or tests on it would see no change.
    TUnitSettings() {
        TOptionsTargets& t = Targets;
        t.ShowHint = &ShowHint;
        t.MessageNoInit = &MessageNoInit;
        t.ReadDataFileMode = &ReadDataFileMode;
        t.ShowFocus = &ShowFocus;
        t.SetFocusCtrl = &SetFocusCtrl;
        t.MarkerOrSelect = &MarkerOrSelect;
        t.EquivalentBand = &EquivalentBand;
        t.EquivRpmAngle = &EquivRpmAngle;
        t.RulerValveCount = &ValveCount;
        t.RulerToothCount = &ToothCount;
        t.RulerToothSkip = &ToothSkip;
        t.RulerToothTdp = &ToothTdp;
        t.TimePresence = &TimePresence;
        t.TimeContShow = &TimeContShow;
        t.TimeAbsence = &TimeAbsence;
        t.LockDraw = &LockDraw;
        t.SecRestoreOpt = &SecRestoreOpt;
        t.AutoPolarity = &AutoPolarity;
        t.CyfRestoreOpt = &CyfRestoreOpt;
        t.CmpRestoreOpt = &CmpRestoreOpt;
        t.SpaRestoreOpt = &SpaRestoreOpt;
        t.PwrRestoreOpt = &PwrRestoreOpt;
    }
    // Targets points at this object's own fields. A copy would carry pointers to the source's
    // fields, so copying is forbidden, and this also rules out moving.
    TUnitSettings(const TUnitSettings&) = delete;
};

struct TChartContext {
    std::unique_ptr<TChart> chart = std::make_unique<TChart>();
    std::vector<TAxisControlToolEx*> tools;
    // Stays null without a ruler, and Context passes that null on.
    TRulerVtToolEx* ruler = nullptr;

    explicit TChartContext(int axes, bool withRuler = false) {
        chart->resize(500, 300);
        for (int i = 0; i < axes; ++i) {
            chart->AddCustomAxis();
            auto* t = new TAxisControlToolEx(chart.get());
            // Axis names count from 0 and captions from 1, so the first tool gets "Custom Axis 0"
            // with channel number 1.
            t->SetAxisVName("Custom Axis " + std::to_string(i));
            t->SetCaption("Канал " + std::to_string(i + 1));
            t->SetParentChart(chart.get());
            tools.push_back(t);
        }
        if (withRuler) {
            ruler = new TRulerVtToolEx(chart.get());
            ruler->SetParentChart(chart.get());
        }
    }
    // Fields not set here keep their defaults, and tests add a scroll bar or selection to the
    // returned copy. Its pointers are usable only while this object lives.
    TOptionsContext Context() const {
        TOptionsContext c;
        c.Chart = chart.get();
        c.Ruler = ruler;
        return c;
    }
};

}  // namespace vx::optest
