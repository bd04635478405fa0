/*
 * Shows one channel's phase data as a cached picture under the chart's axes, with cylinder bands
 * beside it and user-placed points on top. New data enter through Update, which fills the rpm
 * series first and then lets TakeData set the scroll range and mark the picture stale; the next
 * paint runs BeforeDrawAxes, which draws the bands and rebuilds the picture only if its inputs
 * changed. The points reach the data, the formats and the setup dialog through the callbacks of
 * pointHost_, so that host has to outlive them. Double clicks are caught by an event filter ahead
 * of the chart.
 */
#include "analyses/efficacy/CyfPhase.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/efficacy/CyfPhasePoint.h"
#include "analyses/efficacy/PhasePointSetup.h"
#include "app/RulerPointSetupModel.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "toolkit/Canvas.h"

namespace vx {

namespace {

// The view lengths the phase window's scroll bar allows, seconds.
constexpr double kViewMin = 0.1, kViewMax = 100, kViewDefault = 10;
// The band strip in the chart's left margin.
constexpr int kBandWidth = 15;

// 0x00BBGGRR of the canvas to the picture's 0xRRGGBB.
std::uint32_t ToPictureRgb(TColor c) {
    // The red and blue bytes change places and green stays: 0x0000FF, red on the canvas, becomes
    // 0xFF0000.
    const TColor rgb = ColorToRGB(c);
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Each component moved towards `to` by percent.
TColor BlendTowards(TColor from, TColor to, int percent) {
    const TColor a = ColorToRGB(from), b = ColorToRGB(to);
    TColor out = 0;
    for (const int shift : {0, 8, 16}) {
        // The components are widened to int because y - x may be negative. From 200 towards 255 by
        // 70 percent gives 200 + 3850 / 100 = 238, the fraction being cut off. With percent in
        // 0..100 the result stays between the two values, so it cannot spill into the next byte.
        const int x = static_cast<int>((a >> shift) & 0xFF),
                  y = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<TColor>(x + (y - x) * percent / 100) << shift;
    }
    return out;
}

// An angle brought into 0..720, to a tenth of a degree.
std::string AngleText(double angle) {
    // Rounding comes after the wrap, so 719.97 reads as 720° and not as 0°.
    return FloatToStr(RoundTo(PhaseAngle0720(angle), -1)) + "°";
}

}  // namespace

TfmCyfPhase::TfmCyfPhase(int number, QWidget* parent) : QWidget(parent), number_(number) {
    setObjectName(QString("fmCyfPhase%1").arg(number));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chMain = new TChart(this);
    chMain->setObjectName("chMain");
    chMain->SetColor(clWhite);
    // DrawBands starts its strip 3 pixels from the chart's edge and makes it kBandWidth wide, so
    // this margin has to change together with it.
    chMain->MarginLeft = 3 + kBandWidth;
    TChartAxis* phase = chMain->LeftAxis();
    phase->SetMinMax(0, 720);
    phase->Grid.Style = psDot;
    phase->Grid.Color = clSilver;
    // Labels that do not fit step by twice the increment, so they stay on its multiples
    // (45, 90, 180 ... with four cylinders) rather than the 1-2-5 steps.
    phase->SetUseNextStepMul2ByCalcIncrement(true);
    // Labels outside the cycle read as the angle within it.
    chMain->OnGetAxisLabelVal = [phase](TChartAxis& axis, double value, std::string& text) {
        if (&axis == phase) text = std::to_string(PhaseAxisLabel(value));
    };
    chMain->BottomAxis()->Grid.Style = psDot;
    chMain->BottomAxis()->Grid.Color = clSilver;
    axRpm = chMain->AddCustomAxis();
    srRpm = chMain->AddSeries<TFastLineSeries>();
    srRpm->Name = "srRpm";
    srRpm->SetVertAxis(axRpm);
    MakeAxisTools();
    // The chart keeps callbacks that use this window; it is a child of the window and goes with
    // it.
    chMain->OnBeforeDrawAxes = [this](TChart&, TCanvas& c) { BeforeDrawAxes(c); };
    column->addWidget(chMain, 1);
    cscbMain = new TChartScrollControlBar(this);
    cscbMain->setObjectName("cscbMain");
    cscbMain->Binding().SetChart(chMain);
    cscbMain->setFixedHeight(kBarDefaultHeight);
    cscbMain->Model().SetDataRange(false, 0, kViewDefault, kViewMin, kViewMax);
    cscbMain->Model().SetView(0, kViewDefault);
    cscbMain->OnGetCursorPos = [this](TBarChartMouse*, int x, int y, TChartAxis*,
                                      std::string& text) { text = CursorText(x, y); };
    column->addWidget(cscbMain);
    // The increment is worked out from the left axis' range, which therefore has to be set first.
    // BeforeDrawAxes repeats this at each paint to follow zooming.
    UpdatePhaseAxis();
    MakePointHost();
    BuildMarkers();
    // The filter lets eventFilter see double clicks before the chart handles them.
    chMain->installEventFilter(this);
}

// The points are owned through raw pointers and are deleted in the body, while the chart and
// pointHost_ still exist; members and child widgets are destroyed only after it.
TfmCyfPhase::~TfmCyfPhase() {
    // The efficacy window may be going too: nothing reaches it from here on.
    OnMarkersChanged = nullptr;
    OnMarkerDblClick = nullptr;
    OnSelectionDblClick = nullptr;
    ShowRpmReadOut = nullptr;
    const TToolRepaintHold hold(&TChartToolsEx::Of(*chMain));
    for (TPhasePoint* p : points_) delete p;
}

void TfmCyfPhase::Clear() {
    data_.reset();
    picture_.SetSize(0, 0);
    redraw_ = true;
    // NaN fails every comparison, so TakeData's test against drawnLast_ marks the picture stale
    // for whatever data come next.
    drawnLast_ = kCyfNaN;
    slope_ = offset_ = 0;
    unit_.clear();
    srRpm->Clear();
    ClearPoints();
    TChartAxis* bottom = chMain->BottomAxis();
    const double len = bottom->Maximum() - bottom->Minimum();
    // The user's zoom survives a clear: a view of 25 s stays 25 s, one of 250 s becomes 100 s, and
    // an empty or reversed range falls back to 10 s.
    const double keep = len > 0 ? std::clamp(len, kViewMin, kViewMax) : kViewDefault;
    cscbMain->Model().SetLiveLength(false, kViewMin, keep);
    cscbMain->Model().SetDataRange(false, 0, keep, kViewMin, kViewMax);
    cscbMain->Model().SetView(0, keep);
    chMain->Invalidate();
}

void TfmCyfPhase::Update(std::shared_ptr<const TCyfPhaseData> data, const TCyfSeries& rpm,
                         bool finalOffline) {
    // The rpm points go in first because TakeData reads the ends of srRpm to find the data range.
    srRpm->SetValues(rpm.X, rpm.Y);
    TakeData(std::move(data), finalOffline);
}

// Keeps the new data even when they are unusable, but then leaves the scroll range and the redraw
// mark alone. Restarted forces a redraw because a new run may end before the old picture does:
// with 40 s drawn and 3 s of new data, the time test alone would keep the old picture.
void TfmCyfPhase::TakeData(std::shared_ptr<const TCyfPhaseData> data, bool finalOffline) {
    data_ = std::move(data);
    // Called ahead of the data check, so it also runs for an rpm series that comes without cycles.
    FitRpmRange();
    // N cycles need N + 1 boundary times, the last one being the end of the last cycle; it is read
    // below as CycleTime[Cycles].
    if (!data_ || data_->Cycles <= 0 ||
        data_->CycleTime.size() < static_cast<std::size_t>(data_->Cycles + 1)) {
        chMain->Invalidate();
        return;
    }
    const double first = data_->CycleTime.front();
    const double last = data_->CycleTime[static_cast<std::size_t>(data_->Cycles)];
    const int n = srRpm->Count();
    // The range is the stretch covered by both the cycles and the rpm curve: cycles over 2..30 s
    // and rpm over 2.5..29 s give 2.5..29. Without rpm samples the cycles alone decide, and when
    // the two do not overlap the previous range stays.
    const double lo = n == 0 ? first : std::max(srRpm->XValues[0], first);
    const double hi = n == 0 ? last : std::min(srRpm->XValues[n - 1], last);
    if (hi > lo) {
        if (finalOffline)
            cscbMain->Model().SetDataRangeAuto(false, true, lo, hi, kViewMin);
        else
            cscbMain->Model().SetDataRange(true, lo, hi, kViewMin, kViewMax);
    }
    // New cycles past what the picture shows.
    if (!(drawnLast_ >= last) || data_->Restarted) redraw_ = true;
    UpdateMarkerTexts();
    chMain->Invalidate();
}

void TfmCyfPhase::SetConversion(double slope, double offset, const std::string& unit) {
    // The conversion enters only the texts, not the picture's colours, so a change needs a repaint
    // but no rebuild and redraw_ is left alone.
    if (slope == slope_ && offset == offset_ && unit == unit_) return;
    slope_ = slope;
    offset_ = offset;
    unit_ = unit;
    chMain->Invalidate();
}

void TfmCyfPhase::SetOrder(int cylinders, const std::array<std::uint8_t, kCyfMaxCylinders>& order) {
    if (cylinders == cylinders_ && order == order_) return;
    cylinders_ = std::clamp(cylinders, 1, kCyfMaxCylinders);
    order_ = order;
    // The label increment depends on the number of cylinders as well as on the visible range.
    UpdatePhaseAxis();
    chMain->Invalidate();
}

void TfmCyfPhase::SetPhaseAxisView(bool value) {
    if (value == phaseAxisView_) return;
    phaseAxisView_ = value;
    chMain->Invalidate();
}

void TfmCyfPhase::UpdatePhaseAxis() {
    TChartAxis* a = chMain->LeftAxis();
    a->SetIncrement(PhaseAxisIncrement(a->Maximum() - a->Minimum(), cylinders_));
}

std::string TfmCyfPhase::CursorText(int x, int y) const {
    const double t = chMain->BottomAxis()->CalcPosPoint(x);
    const double a = chMain->LeftAxis()->CalcPosPoint(y);
    std::string text = "T = " + TimeText(t);
    text += "; A = " + AngleText(a);
    if (data_ && data_->Cycles > 0) {
        const std::int64_t c = PhaseCycleAt(*data_, t);
        // The cell is the whole degree below the cursor, so 93.7 reads cell 93. The limit catches
        // a wrapped angle equal to the upper end, which would index one past the last cell.
        const int k =
            std::clamp(static_cast<int>(std::floor(PhaseAngle0720(a))), 0, kPhaseDegrees - 1);
        text += "; Z = " + PhaseValueText(data_->Value(number_, c, k), slope_, offset_, unit_);
        // This is the rpm axis' value at the cursor's height, not the curve's value at time t; the
        // host's RpmAt gives the latter.
        text += "; Rpm = " + IntToStr(RoundHalfEven(axRpm->CalcPosPoint(y)));
    }
    return text;
}

void TfmCyfPhase::BeforeDrawAxes(TCanvas& canvas) {
    // The angle scale is written in the time scale's colour.
    TChartAxis* a = chMain->LeftAxis();
    const TColor text = chMain->BottomAxis()->LabelsFont.Color;
    a->LabelsFont.Color = a->Ticks.Color = a->TicksInner.Color = a->MinorTicks.Color = text;
    // The colours and the increment are set before the axes are drawn, so they count in this same
    // paint. The bands and the picture come at this stage so that the axes are drawn after them
    // and stay visible.
    UpdatePhaseAxis();
    DrawBands(canvas);
    DrawPicture(canvas);
}

void TfmCyfPhase::DrawBands(TCanvas& canvas) {
    const TRect plot = chMain->ChartRect();
    const TRect bounds = chMain->ChartBounds();
    TChartAxis* a = chMain->LeftAxis();
    // The strip: the band margin alone, or the whole margin left of the plot with the angle
    // labels over it.
    const int left = bounds.Left + 3;
    // In the wide form the strip reaches to one pixel before the plot, but never gets narrower
    // than the band margin.
    const int right =
        phaseAxisView_ ? left + kBandWidth : std::max(left + kBandWidth, plot.Left - 1);
    const TColor chart = chMain->Color();
    const bool labels = a->Labels;
    canvas.Font.Name = "Arial";
    canvas.Font.Style = fsBold;
    if (phaseAxisView_)
        canvas.Font.Size = 8;
    else
        canvas.Font.SetHeight(-(right - left + 2));
    for (const TPhaseBand& b : PhaseBands(cylinders_, order_, a->Minimum(), a->Maximum())) {
        const TPhaseBandRows rows =
            PhaseBandRows(b, a->Minimum(), a->Maximum(), plot.Top, plot.Bottom);
        // A band that covers no pixel row in the visible range is skipped.
        if (rows.Bottom <= rows.Top) continue;
        const TColor colour = CylinderColour(b.Cylinder);
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color =
            phaseAxisView_ ? colour : BlendTowards(colour, chart, labels ? 70 : 50);
        canvas.FillRect({left, rows.Top, right, rows.Bottom});
        // Over the labels the number stands pale at the band's top; else centred.
        const bool atTop = !phaseAxisView_ && labels;
        canvas.Font.Color = atTop ? BlendTowards(colour, chart, 50) : chart;
        // A clear brush keeps the text from painting a box over the band.
        canvas.Brush.Style = bsClear;
        const std::string number = std::to_string(b.Cylinder);
        const int tw = canvas.TextWidth(number), th = canvas.TextHeight(number);
        // The number is left out when the band is lower than the text. Across, it is centred: a
        // strip from 3 to 18 and a text 7 wide start it at 3 + (15 - 7) / 2 = 7.
        if (rows.Bottom - rows.Top >= th)
            canvas.TextOut(left + (right - left - tw) / 2,
                           atTop ? rows.Top : (rows.Top + rows.Bottom - th) / 2, number);
    }
    canvas.Brush.Style = bsSolid;
}

void TfmCyfPhase::DrawPicture(TCanvas& canvas) {
    if (!data_ || data_->Cycles <= 0) return;
    const TRect plot = chMain->ChartRect();
    // The picture starts one pixel inside the plot and leaves its border lines free: a plot from
    // 50 to 650 gives 599 columns, 51 to 649.
    const int w = plot.Right - plot.Left - 1, h = plot.Bottom - plot.Top - 1;
    if (w <= 0 || h <= 0) return;
    TPhaseView view;
    view.XMin = chMain->BottomAxis()->Minimum();
    view.XMax = chMain->BottomAxis()->Maximum();
    view.AMin = chMain->LeftAxis()->Minimum();
    view.AMax = chMain->LeftAxis()->Maximum();
    view.Background = ToPictureRgb(chMain->Color());
    // Everything that shapes the picture has to be compared here or to set redraw_; an input left
    // out of both would leave an old picture on the screen.
    const bool same = !redraw_ && w == drawnWidth_ && h == drawnHeight_ &&
                      view.XMin == drawnView_.XMin && view.XMax == drawnView_.XMax &&
                      view.AMin == drawnView_.AMin && view.AMax == drawnView_.AMax &&
                      view.Background == drawnView_.Background;
    if (!same) {
        picture_.SetSize(w, h);
        auto* bits = reinterpret_cast<std::uint32_t*>(picture_.ScanLine(0));
        // The step between rows is measured in 32-bit pixels from two real row addresses, so it
        // follows the bitmap's padding and row direction. A picture of one row has no second
        // address and uses its width.
        const std::ptrdiff_t stride = h > 1 ? (picture_.ScanLine(1) - picture_.ScanLine(0)) / 4
                                            : static_cast<std::ptrdiff_t>(w);
        RenderPhasePicture(*data_, number_, view, bits, stride, w, h);
        drawnView_ = view;
        drawnWidth_ = w;
        drawnHeight_ = h;
        // Taken at drawing time, because data shared with a running analysis may have grown since
        // TakeData saw them.
        drawnLast_ = data_->CycleTime[static_cast<std::size_t>(data_->Cycles)];
        redraw_ = false;
        ++builds_;
    }
    canvas.Draw(plot.Left + 1, plot.Top + 1, picture_);
}

// ---------------------------------------------------------------------------------------
// Points

void TfmCyfPhase::MakePointHost() {
    pointHost_ = std::make_unique<TPhasePointHost>();
    TPhasePointHost& h = *pointHost_;
    h.ValueAt = [this](double time, double angle) {
        if (!data_ || data_->Cycles <= 0) return kCyfNaN;
        // The nearest degree is used, and the remainder brings a rounded-up end back to the start:
        // 719.6 rounds to 720 and reads cell 0.
        const int k = static_cast<int>(std::lround(PhaseAngle0720(angle))) % kPhaseDegrees;
        return data_->Value(number_, PhaseCycleAt(*data_, time), k);
    };
    h.RpmAt = [this](double time) {
        if (!data_ || data_->Cycles <= 0 || srRpm->Count() == 0) return kCyfNaN;
        // The rpm curve's sample at or before the time (the first one before it starts).
        const std::span<const double> xs = srRpm->XValues.Span();
        // The search needs the sample times in ascending order. With samples at 0, 0.5 and 1.0 s,
        // time 0.7 finds index 2 as the first later one, and the step back gives sample 1.
        const auto it = std::upper_bound(xs.begin(), xs.end(), time);
        const auto i = static_cast<int>(it == xs.begin() ? 0 : it - xs.begin() - 1);
        return srRpm->YValues[i];
    };
    h.PictureColour = [this](int x, int y) -> std::optional<TColor> {
        const TRect plot = chMain->ChartRect();
        // Undoes the one-pixel offset at which DrawPicture places the bitmap.
        const int px = x - plot.Left - 1, py = y - plot.Top - 1;
        if (picture_.Empty() || px < 0 || py < 0 || px >= picture_.Width() ||
            py >= picture_.Height())
            return std::nullopt;
        return picture_.Pixel(px, py);
    };
    h.FormatTime = [this](double t) { return TimeText(t); };
    h.FormatAngle = [](double a) { return AngleText(a); };
    // The conversion is read at each call, so a later SetConversion also applies to points that
    // already exist.
    h.FormatValue = [this](double v) { return PhaseValueText(v, slope_, offset_, unit_); };
    h.Setup = [this](TPhasePoint& point) { SetupPoint(point); };
    h.CursorText = [this](int x, int y) { return CursorText(x, y); };
}

std::string TfmCyfPhase::TimeText(double time) const {
    // The bar's format leaves a blank where its unit would stand.
    std::string text = cscbMain->Model().FormatAxisValue(true, false, time);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void TfmCyfPhase::SetPointDefaults(std::shared_ptr<TPhasePointFields> defaults) {
    // A null pointer is ignored because AddPoint and PointDefaults use defaults_ without a check.
    // The object is shared, so a change made through one window shows in the others that hold it.
    if (defaults) defaults_ = std::move(defaults);
}

// The new point belongs to points_; callers must not delete the returned pointer, which becomes
// invalid once the point is removed. If either time or angle is NaN, both are taken from the
// pixel. The remark is the one field not carried over from the defaults.
TPhasePoint* TfmCyfPhase::AddPoint(int x, int y, double time, double angle) {
    auto* p = new TPhasePoint(chMain, pointHost_.get());
    p->SetParentChart(chMain);
    p->F = *defaults_;
    p->F.Remark.clear();
    if (std::isnan(time) || std::isnan(angle)) {
        p->Time = chMain->BottomAxis()->CalcPosPoint(x);
        p->Angle = chMain->LeftAxis()->CalcPosPoint(y);
    } else {
        p->Time = time;
        p->Angle = angle;
    }
    p->Place();
    p->TakeValues();
    points_.push_back(p);
    chMain->Invalidate();
    return p;
}

void TfmCyfPhase::ClearPoints() {
    const TToolRepaintHold hold(&TChartToolsEx::Of(*chMain));
    for (TPhasePoint* p : points_) delete p;
    points_.clear();
    chMain->Invalidate();
}

bool TfmCyfPhase::ChartDblClick(int x, int y) {
    // Deleting is tried first, so a double click on a point removes it and does not put a second
    // one on top.
    if (DeletePointAt(points_, x, y)) {
        chMain->Invalidate();
        return true;
    }
    const TRect plot = chMain->ChartRect();
    if (x < plot.Left || x > plot.Right || y < plot.Top || y > plot.Bottom) return false;
    AddPoint(x, y);
    return true;
}

bool TfmCyfPhase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chMain && event->type() == QEvent::MouseButtonDblClick) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        // The keys are stored before the tests, so they are also up to date for double clicks that
        // are left to the chart's tools.
        dblShift_ = ShiftStateOf(static_cast<int>(e->modifiers()));
        // The markers, the selection and the grid box take their own double clicks; elsewhere
        // a point is deleted or added and the chart's tools do not see it.
        if (e->button() == Qt::LeftButton && !ToolTakesDblClick(p.x(), p.y()) &&
            ChartDblClick(p.x(), p.y()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmCyfPhase::SetupPoint(TPhasePoint& point) {
    TPhasePointSetupContext c;
    // The dialog's context points straight into the fields of the live points, so none of them may
    // be deleted while it is open. AllPoints includes the edited point itself.
    c.Point = &point.F;
    c.Defaults = defaults_.get();
    for (TPhasePoint* p : points_) c.AllPoints.push_back(&p->F);
    // Without a ShowHints callback the hints are on.
    c.ShowHint = !ShowHints || ShowHints();
    TPhasePointSetupDialog dialog(c, this);
    if (ExecDialog)
        ExecDialog(dialog);
    else
        dialog.exec();
    chMain->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Settings

void TfmCyfPhase::LoadSettings(const IniFile& ini, bool loaded) {
    // Window 0 alone reads the point defaults. They are written into the existing object, so
    // windows that share it receive them too.
    if (number_ == 0) *defaults_ = ReadPhasePointDefaults(ini);
    const std::string sec = kPhaseSection + std::to_string(number_);
    TScrollBarModel& m = cscbMain->Model();
    // The current setting is the fallback for each key, so a key missing from the file leaves that
    // setting unchanged.
    cscbMain->SetHollowCross(
        ini.ReadBool(sec, "cscbMain.CursorHollowCross", cscbMain->HollowCross()));
    cscbMain->SetViewfinder(
        ini.ReadBool(sec, "cscbMain.VisibleViewfinder", cscbMain->Viewfinder()));
    m.SetGridStatic(ini.ReadBool(sec, "cscbMain.GridStatic", m.GridStatic()));
    m.SetGridInc(ini.ReadFloat(sec, "cscbMain.GridInc", m.GridInc()));
    m.SetGridIncAuto(ini.ReadBool(sec, "cscbMain.GridIncAuto", m.GridIncAuto()));
    m.SetGridIncVisible(ini.ReadBool(sec, "cscbMain.GridIncVisible", m.GridIncVisible()));
    m.SetMGridVisible(ini.ReadBool(sec, "cscbMain.MGridVisible", m.MGridVisible()));
    m.SetMGridInc(ini.ReadInteger(sec, "cscbMain.MGridInc", m.MGridInc()));
    m.SetMGridIncAuto(ini.ReadBool(sec, "cscbMain.MGridIncAuto", m.MGridIncAuto()));
    m.SetMGridIncVisible(ini.ReadBool(sec, "cscbMain.MGridIncVisible", m.MGridIncVisible()));
    LoadMarkerBox(ini, loaded);
    LoadAxisKeys(ini, sec);
    chMain->Invalidate();
}

void TfmCyfPhase::SaveSettings(IniFile& ini) const {
    if (number_ == 0) WritePhasePointDefaults(ini, *defaults_);
    // The section and key names have to match those in LoadSettings, or a setting will not come
    // back.
    const std::string sec = kPhaseSection + std::to_string(number_);
    const TScrollBarModel& m = cscbMain->Model();
    ini.WriteBool(sec, "cscbMain.CursorHollowCross", cscbMain->HollowCross());
    ini.WriteBool(sec, "cscbMain.VisibleViewfinder", cscbMain->Viewfinder());
    ini.WriteBool(sec, "cscbMain.GridStatic", m.GridStatic());
    ini.WriteFloat(sec, "cscbMain.GridInc", m.GridInc());
    ini.WriteBool(sec, "cscbMain.GridIncAuto", m.GridIncAuto());
    ini.WriteBool(sec, "cscbMain.GridIncVisible", m.GridIncVisible());
    ini.WriteBool(sec, "cscbMain.MGridVisible", m.MGridVisible());
    ini.WriteInteger(sec, "cscbMain.MGridInc", m.MGridInc());
    ini.WriteBool(sec, "cscbMain.MGridIncAuto", m.MGridIncAuto());
    ini.WriteBool(sec, "cscbMain.MGridIncVisible", m.MGridIncVisible());
    SaveMarkerBox(ini);
    SaveAxisKeys(ini, sec);
}

}  // namespace vx
