// The phase window's two axis tools: the crank angle on the left axis (the reference range
// 0..720 shown through the tool's shift, drift and scale; increments and labels stay the
// window's) and the crank speed on the right with the rpm curve; their keys in the window's
// section, and what the synchronisation of the windows copies of them. Also the rpm curve
// taken from the efficacy chart.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "analyses/efficacy/CyfPhase.h"
#include "app/IniNames.h"
#include "app/IniSectionKeys.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

// The rpm scale before the first data.
constexpr double kRpmDesignMin = 0, kRpmDesignMax = 4000;

}  // namespace

void TfmCyfPhase::MakeAxisTools() {
    actxPhase = new TAxisControlToolEx(chMain);
    actxPhase->setObjectName("actxPhase");
    actxPhase->SetParentChart(chMain);
    actxPhase->SetAxis(chMain->LeftAxis());
    actxPhase->SetColor(clBlack);
    actxPhase->SetMinMax(0, kPhaseDegrees);
    actxPhase->SetVisibleLabel(true);
    // No series stands on the angle scale: its labels and grid are asked for.
    chMain->LeftAxis()->LabelStyle = talValue;

    actxRpm = new TAxisControlToolEx(chMain);
    actxRpm->setObjectName("actxRpm");
    actxRpm->SetParentChart(chMain);
    actxRpm->SetAxis(axRpm);
    actxRpm->SetSeries(srRpm);
    actxRpm->SetAxisLayout(alRight);
    actxRpm->SetColor(clBlack);
    actxRpm->SetMinMax(kRpmDesignMin, kRpmDesignMax);
    actxRpm->SetVisibleGrid(false);
    actxRpm->SetVisibleLabel(true);
    // Its marker box shows the speed at M1 and M2 as the markers' changes put it there.
    actxRpm->MarkerBox()->SetAutoCalc(false);
}

void TfmCyfPhase::FitRpmRange() {
    if (srRpm->Count() == 0) return;
    const double lo = srRpm->YValues.MinValue(), hi = srRpm->YValues.MaxValue();
    if (std::isfinite(lo) && std::isfinite(hi) && hi > lo)
        actxRpm->SetMinMax(lo, hi + (hi - lo) * 0.05);
}

void TfmCyfPhase::Update(std::shared_ptr<const TCyfPhaseData> data, const TChartSeries& rpm,
                         bool finalOffline) {
    const std::shared_ptr<TChartSharedValues>& xs = rpm.XValues.SharedValues();
    const std::shared_ptr<TChartSharedValues>& ys = rpm.YValues.SharedValues();
    if (xs && ys) {
        if (srRpm->XValues.SharedValues() != xs || srRpm->YValues.SharedValues() != ys)
            srRpm->SetValues(xs, ys);
    } else {
        const auto n = static_cast<std::size_t>(rpm.Count());
        const std::span<const double> x = rpm.XValues.Span(), y = rpm.YValues.Span();
        if (x.size() >= n && y.size() >= n)
            srRpm->SetValues(
                std::vector<double>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n)),
                std::vector<double>(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n)));
        else
            srRpm->Clear();
    }
    TakeData(std::move(data), finalOffline);
}

void TfmCyfPhase::CopyAxisToolsFrom(const TfmCyfPhase& src) {
    if (&src == this) return;
    const TAxisControlToolEx& p = *src.actxPhase;
    actxPhase->SetSDS(p.Shift(), p.Drift(), p.Scale());
    actxPhase->SetVisibleGrid(p.VisibleGrid());
    actxPhase->SetVisibleLabel(p.VisibleLabel());
    actxPhase->VisibleZoomViewfinder = p.VisibleZoomViewfinder;
    actxPhase->SetVisibleMarker(p.VisibleMarker());
    const TAxisControlToolEx& r = *src.actxRpm;
    actxRpm->SetPosition(r.StartPosition(), r.EndPosition());
    actxRpm->SetSDS(r.Shift(), r.Drift(), r.Scale());
    actxRpm->SetVisibleGrid(r.VisibleGrid());
    actxRpm->SetVisibleLabel(r.VisibleLabel());
    actxRpm->VisibleZoomViewfinder = r.VisibleZoomViewfinder;
    actxRpm->SetVisibleMarker(r.VisibleMarker());
    actxRpm->SetVisibleMarkerBox(r.VisibleMarkerBox());
    actxRpm->SetColor(r.Color());
    actxRpm->SetSeriesWidth(r.SeriesWidth());
    actxRpm->MarkerBox()->SetOptions(r.MarkerBox()->Options());
    chMain->Invalidate();
}

// Shift, drift and scale are written for the record only: the windows start with the whole
// cycle and the whole speed range.
void TfmCyfPhase::LoadAxisKeys(const IniFile& ini, const std::string& section) {
    const TIniSectionReader r(ini, section);
    const auto flags = [&r](const std::string& prefix, TAxisControlToolEx& t) {
        bool grid = t.VisibleGrid(), label = t.VisibleLabel(), marker = t.VisibleMarker();
        r.Bool(prefix + ".VisibleGrid", grid);
        r.Bool(prefix + ".VisibleLabel", label);
        r.Bool(prefix + ".VisibleZoomViewfinder", t.VisibleZoomViewfinder);
        r.Bool(prefix + ".VisibleMarker", marker);
        t.SetVisibleGrid(grid);
        t.SetVisibleLabel(label);
        t.SetVisibleMarker(marker);
    };
    flags("actxPhase", *actxPhase);
    flags("actxRpm", *actxRpm);
    double start = actxRpm->StartPosition(), end = actxRpm->EndPosition();
    r.Float("actxRpm.StartPosition", start);
    r.Float("actxRpm.EndPosition", end);
    // A band outside the plot or turned over keeps the present one.
    if (start >= 0 && end <= 100 && start < end) actxRpm->SetPosition(start, end);
    bool box = actxRpm->VisibleMarkerBox();
    r.Bool("actxRpm.VisibleMarkerBox", box);
    actxRpm->SetVisibleMarkerBox(box);
    TColor colour = actxRpm->Color();
    r.Color("actxRpm.Color", colour);
    actxRpm->SetColor(colour);
    int width = actxRpm->SeriesWidth();
    r.Index("actxRpm.SeriesWidth", width, 1, 5);
    actxRpm->SetSeriesWidth(static_cast<std::uint8_t>(width));
    TMarkerOptions options = actxRpm->MarkerBox()->Options();
    r.Set("actxRpm.MarkerBox.Options", kMarkerOptionNames, options);
    actxRpm->MarkerBox()->SetOptions(static_cast<TMarkerOptions>(options & kAllMarkerOptions));
}

void TfmCyfPhase::SaveAxisKeys(IniFile& ini, const std::string& section) const {
    TIniSectionWriter w(ini, section);
    const auto common = [&w](const std::string& prefix, const TAxisControlToolEx& t) {
        w.Float(prefix + ".Shift", t.Shift());
        w.Float(prefix + ".Drift", t.Drift());
        w.Float(prefix + ".Scale", t.Scale());
        w.Bool(prefix + ".VisibleGrid", t.VisibleGrid());
        w.Bool(prefix + ".VisibleLabel", t.VisibleLabel());
        w.Bool(prefix + ".VisibleZoomViewfinder", t.VisibleZoomViewfinder);
        w.Bool(prefix + ".VisibleMarker", t.VisibleMarker());
    };
    common("actxPhase", *actxPhase);
    common("actxRpm", *actxRpm);
    w.Float("actxRpm.StartPosition", actxRpm->StartPosition());
    w.Float("actxRpm.EndPosition", actxRpm->EndPosition());
    w.Bool("actxRpm.VisibleMarkerBox", actxRpm->VisibleMarkerBox());
    w.Color("actxRpm.Color", actxRpm->Color());
    w.Int("actxRpm.SeriesWidth", actxRpm->SeriesWidth());
    w.Set("actxRpm.MarkerBox.Options", kMarkerOptionNames, actxRpm->MarkerBox()->Options());
}

}  // namespace vx
