// The extra statistics page of the secondary window: the cycle-time chart (working-stroke
// time, its deviation, the misfires and the speed over the frames) and the unevenness pie,
// placed beside the main chart or as a second tab.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/LineSeries.h"
#include "charts/pack/PieSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

constexpr int kScrollHeight = 20;
// ResetStatCharts sets the same scroll bar with its own file's constant of this name, so a value
// changed here alone would last until the next reset.
constexpr int kHistoryLength = 50;
constexpr TColor kSilver = 0xC0C0C0;

void PlainChart(TChart& c) {
    c.SetColor(clWhite);
    c.MarginTop = 10;
    c.MarginBottom = 0;
    c.SetMarginLeftMin(10);
    c.SetMarginRightMin(10);
    c.BottomAxis()->Grid.Style = psDot;
    c.BottomAxis()->Grid.Color = clSilver;
}

}  // namespace

// Builds the whole page once, hidden and owned by this widget; PlaceStatistics later moves it to
// where it is shown. The order inside matters: axes before the series that use them, series before
// the tools, tools before the markers and the marker box, and the calls that apply the initial
// state last, since they touch all of these.
void TSecStatSide::BuildPage() {
    page_ = new QWidget(this);
    page_->setObjectName("pnStat");
    page_->hide();
    auto* pageColumn = new QVBoxLayout(page_);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    auto* toolbar = new QWidget(page_);
    toolbar->setObjectName("tbStat");
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // The rows stand in the order of the pb... indices, which also index pageButtons_ and the
    // array in SyncPageButtons. A new button has to be entered at the same place in all of them.
    const struct {
        const char* Name;
        const char* Text;
        bool Checkable;
    } buttons[kPageButtons] = {
        {"btStatRpm", "Обороты", true},        {"btStatPie", "Неравномерность", true},
        {"btStatCycleTime", "Время", true},    {"btStatCycleDevi", "Отклонение", true},
        {"btStatCycleFail", "Пропуски", true}, {"btSynchroStat", "Синхронно", true},
        {"btStatRpmAvr", "Средние", true},     {"btStatAxisAlign", "Выровнять", false},
    };
    for (int b = 0; b < kPageButtons; ++b) {
        auto* button = new QToolButton(toolbar);
        button->setObjectName(buttons[b].Name);
        button->setText(QString::fromUtf8(buttons[b].Text));
        button->setCheckable(buttons[b].Checkable);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        pageButtons_[static_cast<std::size_t>(b)] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    pageColumn->addWidget(toolbar);
    const auto clicked = [this](int b, auto handler) {
        QObject::connect(pageButtons_[static_cast<std::size_t>(b)], &QToolButton::clicked, this,
                         handler);
    };
    // A checkable button flips itself when clicked, so a click on the page already shown would
    // lift its button. Syncing afterwards presses it again and keeps the two page buttons
    // opposite.
    clicked(pbRpm, [this] {
        ShowStatRpmPie(true);
        SyncPageButtons();
    });
    clicked(pbPie, [this] {
        ShowStatRpmPie(false);
        SyncPageButtons();
    });
    // Relies on the three group buttons having consecutive indices from pbTime on, in the order of
    // statGroups_.
    for (int g = 0; g < 3; ++g) clicked(pbTime + g, [this, g](bool on) { ShowStatGroup(g, on); });
    clicked(pbSynchro, [this](bool on) { synchroStat_ = on; });
    clicked(pbRpmAvr, [this](bool on) { SetStatRpmAvr(on); });
    clicked(pbAlign, [this] { AlignStatAxes(); });
    // Right clicks: the pie of the current frame or of all frames; the speed line itself.
    QObject::connect(pageButtons_[pbPie], &QWidget::customContextMenuRequested, this,
                     [this] { SetPieFrame(!pieFrame_); });
    // Hides or shows the plain speed line independently of the averaged one. State writes no key
    // for this choice.
    QObject::connect(pageButtons_[pbRpmAvr], &QWidget::customContextMenuRequested, this, [this] {
        srStatRpm_->SetActive(!srStatRpm_->Active());
        chStatRpm_->Invalidate();
    });
    auto* stackHost = new QWidget(page_);
    pageStack_ = new QStackedLayout(stackHost);
    pageColumn->addWidget(stackHost, 1);
    auto* rpmPage = new QWidget(page_);
    rpmPage->setObjectName("pnStatRpm");
    auto* column = new QVBoxLayout(rpmPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chStatRpm_ = new TChart(rpmPage);
    chStatRpm_->setObjectName("chStatRpm");
    PlainChart(*chStatRpm_);
    chStatRpm_->LeftAxis()->SetVisible(false);
    // Room for the value axes' labels on both sides.
    chStatRpm_->SetMarginLeftMin(45);
    chStatRpm_->SetMarginRightMin(45);
    // Axes 0 to 2 belong to the groups time, deviation and misfires, axis 3 to the speed.
    // statTools_ and kStatToolNames use the same index.
    for (std::size_t a = 0; a < 4; ++a) {
        TChartAxis* axis = chStatRpm_->AddCustomAxis(false);
        axis->Title.Caption = kStatToolNames[a];
        axis->Title.Visible = false;
        axis->Grid.Style = psDot;
        axis->Grid.Color = clSilver;
        axis->LabelsSeparation = 75;
        statAxes_[a] = axis;
    }
    // All series are made up front for the largest number of slots, so a change of the cylinder
    // count needs no new series, just other colours and data. The misfires are separate events and
    // are drawn as points instead of a line.
    for (std::size_t g = 0; g < 3; ++g)
        for (std::size_t s = 0; s < kSecSlots; ++s) {
            TChartSeries* series = nullptr;
            if (g == 2) {
                auto* points = chStatRpm_->AddSeries<TPointSeries>();
                points->Pointer.Style = psCircle;
                points->Pointer.HorizSize = 2;
                points->Pointer.VertSize = 2;
                series = points;
            } else {
                series = chStatRpm_->AddSeries<TLineSeries>();
            }
            series->SetVertAxis(statAxes_[g]);
            statSeries_[g][s] = series;
        }
    srStatRpmAvr_ = chStatRpm_->AddSeries<TLineSeries>();
    srStatRpmAvr_->SetColor(kSilver);
    srStatRpmAvr_->Pen.Width = 5;
    srStatRpmAvr_->SetVertAxis(statAxes_[3]);
    srStatRpm_ = chStatRpm_->AddSeries<TLineSeries>();
    srStatRpm_->SetVertAxis(statAxes_[3]);
    // Needs the axes and srStatRpm_ from above, and creates the marker box that the markers below
    // are tied to.
    BuildStatTools();
    chStatRpm_->OnAfterDraw = [this](TChart& c, TCanvas& canvas) { StatRpmAfterDraw(c, canvas); };
    const struct {
        const char* Name;
        char Symbol;
        double At;
        TColor Colour;
    } markers[] = {{"mrtxStatM1", '1', 0.25, clRed}, {"mrtxStatM2", '2', 0.75, clBlue}};
    for (std::size_t k = 0; k < 2; ++k) {
        auto* m = new TMarkerToolEx(chStatRpm_);
        m->setObjectName(markers[k].Name);
        m->SetParentChart(chStatRpm_);
        m->SetAxis(chStatRpm_->BottomAxis());
        m->SetIconSymbol(markers[k].Symbol);
        m->SetInitAxisPos(markers[k].At);
        TPen pen = m->Pen();
        pen.Color = markers[k].Colour;
        m->SetPen(pen);
        // The callbacks are set after the axis and the start position: ChangeStatMarkerPos reads
        // both markers, and during the first pass the second one does not exist yet.
        m->OnChange = [this](TMarkerToolEx*) { ChangeStatMarkerPos(); };
        m->OnDblClick = [this, k](TMarkerToolEx*) { DblClickStatMarker(static_cast<int>(k)); };
        statMarkers_[k] = m;
    }
    TAxisMarkerBox* box = statTools_[3]->MarkerBox();
    box->SetMarker1(statMarkers_[0]);
    box->SetMarker2(statMarkers_[1]);
    // Fills the box for the first time. The speed line is still empty, so all three rows read "-".
    ChangeStatMarkerPos();
    column->addWidget(chStatRpm_, 1);
    cscbStatRpm_ = new TChartScrollControlBar(rpmPage);
    cscbStatRpm_->setObjectName("cscbStatRpm");
    cscbStatRpm_->Binding().SetChart(chStatRpm_);
    cscbStatRpm_->setFixedHeight(kScrollHeight);
    cscbStatRpm_->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
    cscbStatRpm_->Model().SetLiveLength(true, 1, kHistoryLength);
    cscbStatRpm_->Model().OnChangeView = [this] { ChangeLineChart(cscbStatRpm_); };
    column->addWidget(cscbStatRpm_);
    // The speed page has to be added before the pie: ShowStatRpmPie selects them by the stack
    // indices 0 and 1.
    pageStack_->addWidget(rpmPage);

    chStatPie_ = new TChart(page_);
    chStatPie_->setObjectName("chStatPie");
    PlainChart(*chStatPie_);
    srStatPie_ = chStatPie_->AddSeries<TPieSeries>();
    srStatPie_->Pen.Color = clWhite;
    chStatPie_->OnAfterDraw = [this](TChart& c, TCanvas& canvas) { PieAfterDraw(c, canvas); };
    pageStack_->addWidget(chStatPie_);
    // Brings tools, series and buttons in line with the initial group flags. The bands are dealt
    // out afterwards because AlignStatAxes looks at the same flags.
    for (int g = 0; g < 3; ++g) ShowStatGroup(g, statGroups_[static_cast<std::size_t>(g)]);
    AlignStatAxes();
    SetStatRpmAvr(false);
}

// The page's value axes are axis tools: the user moves, scales and bands them; the fit
// sets their range and keeps what the user did.
void TSecStatSide::BuildStatTools() {
    for (std::size_t a = 0; a < 4; ++a) {
        auto* t = new TAxisControlToolEx(chStatRpm_);
        t->setObjectName(kStatToolNames[a]);
        t->SetParentChart(chStatRpm_);
        t->SetAxis(statAxes_[a]);
        t->SetColor(clBlack);
        // The groups keep their cylinder colours: only the speed line is the tool's series.
        if (a == 3) t->SetSeries(srStatRpm_);
        t->SetVisibleGridMinor(false);
        t->SetVisibleLabel(true);
        t->SetVisibleGrid(a < 3);
        t->SetAxisLayout(a < 3 ? alLeft : alRight);
        t->EnabledActionGroup = false;
        // The width of one series is the width of its whole group.
        t->OnChange = [this, a](TAxisControlToolEx* tool, TActxProperty prop) {
            // The speed tool is left out because it already has its own series. For a group tool
            // the new width is copied to the series of all slots.
            if (prop != apSeriesWidth || a == 3) return;
            for (TChartSeries* s : statSeries_[a]) s->Pen.Width = tool->SeriesWidth();
            chStatRpm_->Invalidate();
        };
        statTools_[a] = t;
    }
    // The speed at the markers, shown when the user asks for the box.
    statTools_[3]->MarkerBox()->SetAutoCalc(false);
}

// Derives the pressed state of the buttons from the flags, so the flags stay the one source of
// truth whether a change came from a click, a key or a restored state. The last entry is the align
// button, which cannot be checked.
void TSecStatSide::SyncPageButtons() {
    const bool down[kPageButtons] = {statRpm_,       !statRpm_,    statGroups_[0], statGroups_[1],
                                     statGroups_[2], synchroStat_, statRpmAvr_,    false};
    for (int b = 0; b < kPageButtons; ++b) {
        QToolButton* button = pageButtons_[static_cast<std::size_t>(b)];
        // setChecked would otherwise emit toggled for a change that did not come from the user.
        const QSignalBlocker block(button);
        button->setChecked(down[b]);
    }
}

// Appends what the statistics have gained since the last call, using the point count of a series
// as its read position. Points already shown are not read again, so the statistics must grow at
// the end, and a new result needs ResetStatCharts first, as ResultsChanged does.
void TSecStatSide::FillPage() {
    const TSecStatistics* st = Stats();
    if (st == nullptr) return;
    const std::array<const std::array<TStatSeries, kSecSlots>*, 3> src = {&st->StatT, &st->StatD,
                                                                          &st->StatF};
    for (std::size_t g = 0; g < 3; ++g)
        for (std::size_t s = 0; s < kSecSlots; ++s) {
            TChartSeries* series = statSeries_[g][s];
            const TStatSeries& line = (*src[g])[s];
            // With 40 points shown and 45 in the statistics, points 40 to 44 are added.
            for (auto k = static_cast<std::size_t>(series->Count()); k < line.size(); ++k)
                series->AddXY(line[k].X, line[k].Y);
            pageShown_[g][s] = line.size();
        }
    for (auto k = static_cast<std::size_t>(srStatRpm_->Count()); k < st->StatRpm.size(); ++k)
        srStatRpm_->AddXY(st->StatRpm[k].X, st->StatRpm[k].Y);
    for (auto k = static_cast<std::size_t>(srStatRpmAvr_->Count()); k < st->StatRpmAvr.size(); ++k)
        srStatRpmAvr_->AddXY(st->StatRpmAvr[k].X, st->StatRpmAvr[k].Y);
    chStatRpm_->Invalidate();
}

// Reads the speed line at both markers and writes three rows: marker 1, marker 2 and the second
// minus the first. Without points the values are NaN, and since NaN carries through the
// subtraction, the difference shows "-" as well.
void TSecStatSide::ChangeStatMarkerPos() {
    std::array<double, 2> rpm{};
    for (std::size_t k = 0; k < 2; ++k) {
        double index = 0;
        rpm[k] = srStatRpm_->Count() > 0
                     ? GetSeriesValueAt(*srStatRpm_, index, false, statMarkers_[k]->Value())
                     : std::nan("");
    }
    // The difference is taken before rounding: 800.4 and 801.6 show as 800 and 802, but their
    // difference as 1.
    statMarkerTexts_ = {MarkerRpmText(rpm[0]), MarkerRpmText(rpm[1]),
                        MarkerRpmText(rpm[1] - rpm[0])};
    TAxisMarkerBox* box = statTools_[3]->MarkerBox();
    for (int row = 0; row < 3; ++row)
        box->SetValueText(static_cast<TMarkerOption>(row),
                          statMarkerTexts_[static_cast<std::size_t>(row)]);
}

// Shows the frame under the clicked marker and, when both markers stand on known cycles, the
// stretch of signal between them. Both positions are resolved first, because the second step needs
// the cycle of the other marker too.
void TSecStatSide::DblClickStatMarker(int index) {
    const TSecStatistics* st = Stats();
    if (st == nullptr || srStatRpm_->Count() == 0) return;
    const TSecCalcPrm& prm = analysis_->Engine().Prm;
    const auto frames = static_cast<std::int64_t>(prm.Results.Frames.size());
    const auto& cycles = prm.Results.Cycles;
    std::array<TFrameSlot, 2> at{};
    std::array<std::int64_t, 2> cycle{-1, -1};
    for (std::size_t k = 0; k < 2; ++k) {
        // With four cylinders a marker at 12.5 means frame 12, slot 2. Frames count from 1 on the
        // axis but from 0 in the vector, hence the - 1 below. A cycle that cannot be looked up
        // stays -1 and fails the valid test.
        at[k] = FrameSlotAt(statMarkers_[k]->Value(), Cylinders());
        if (at[k].Frame >= 1 && at[k].Frame <= frames)
            cycle[k] = prm.Results.Frames[static_cast<std::size_t>(at[k].Frame - 1)]
                           .CycleIndex[static_cast<std::size_t>(at[k].Slot)];
    }
    const auto clicked = static_cast<std::size_t>(index & 1), other = 1 - clicked;
    if (at[clicked].Frame < 1 || at[clicked].Frame > frames) return;
    // Comes before the checks for the oscilloscope, so the frame is shown even if the other marker
    // stands outside the data.
    if (ShowFrame) ShowFrame(static_cast<int>(at[clicked].Frame));
    const double rate = prm.Work.ResultHeader.Rate;
    const auto valid = [&](std::int64_t c) {
        return c >= 0 && c < static_cast<std::int64_t>(cycles.size());
    };
    // Both cycles must be known to mark a stretch of the signal.
    if (!ShowInOscilloscope || !(rate > 0) || !valid(cycle[clicked]) || !valid(cycle[other]))
        return;
    // The clicked marker goes first, so the two times are not necessarily in ascending order.
    ShowInOscilloscope(
        static_cast<double>(cycles[static_cast<std::size_t>(cycle[clicked])].Position) / rate,
        static_cast<double>(cycles[static_cast<std::size_t>(cycle[other])].Position) / rate);
}

// Draws the misfire threshold as a horizontal line over the deviation band. The option is a
// fraction and the axis counts in percent, so 0.3 is drawn at 30. Without an analysis the default
// option is used.
void TSecStatSide::StatRpmAfterDraw(TChart& chart, TCanvas& canvas) {
    if (!statGroups_[1]) return;
    const double threshold = (analysis_ != nullptr ? analysis_->StatOptions.FailCycleTime
                                                   : TSecStatOptions{}.FailCycleTime) *
                             100;
    TChartAxis* axis = statAxes_[1];
    const TRect r = chart.ChartRect();
    const int y = axis->CalcPosValue(threshold);
    const int height = r.Bottom - r.Top;
    // The axis fills just a part of the chart's height. For a height of 400 and a band of 50..100
    // the line may lie between 200 and 400 pixels below the top; outside that it would run through
    // another group's band and is left out.
    const double top = r.Top + height * axis->StartPosition() / 100;
    const double bottom = r.Top + height * axis->EndPosition() / 100;
    if (y < top || y > bottom) return;
    canvas.Pen = TPen{};
    canvas.Pen.Color = BlendColors(axis->AxisPen.Color, chart.Color(), 33);
    canvas.MoveTo(r.Left, y);
    canvas.LineTo(r.Right, y);
}

// Writes the labels into the slices after the pie is drawn. It walks the slices with the same
// angles as the series, starting at RotationAngle and adding 360 * value / total for each positive
// value.
void TSecStatSide::PieAfterDraw(TChart& chart, TCanvas& canvas) {
    const int count = srStatPie_->Count();
    double total = 0, shareTotal = 0;
    for (int i = 0; i < count; ++i) {
        const double v = srStatPie_->YValues.Value(i);
        if (v > 0) total += v;
    }
    shareTotal = total;
    if (!(total > 0)) return;
    const TRect pie = static_cast<TPieSeries*>(srStatPie_)->PieRect();
    const int width = pie.Right - pie.Left;
    const double cx = (pie.Left + pie.Right) / 2.0, cy = (pie.Top + pie.Bottom) / 2.0;
    const double radius = width / 2.0;
    canvas.Font = TFont{};
    canvas.Font.Name = "Arial";
    // The text takes the background colour of the chart, which sets it off from the coloured
    // slices.
    canvas.Font.Color = chart.Color();
    canvas.Font.SetHeight(PieFontHeight(width, count));
    canvas.Brush.Style = bsClear;
    double angle = static_cast<TPieSeries*>(srStatPie_)->RotationAngle;
    for (int i = 0; i < count; ++i) {
        const double v = srStatPie_->YValues.Value(i);
        if (!(v > 0)) continue;
        const double sweep = 360 * v / total;
        const double mid = (angle + sweep / 2) * std::numbers::pi / 180;
        angle += sweep;
        const std::string label =
            PieLabel(std::string(srStatPie_->XLabel(i)), pieFrame_, v, shareTotal);
        // PieLabel puts exactly one line break after the cylinder, so the split gives the name and
        // the share.
        const std::size_t br = label.find('\n');
        const std::string lines[2] = {label.substr(0, br), label.substr(br + 1)};
        const int lineHeight = canvas.TextHeight("0");
        // The label sits at half the radius on the middle of the slice. With four equal slices and
        // no rotation the first middle is at 45 degrees, up and to the right; the sine is
        // subtracted because pixel rows grow downwards.
        const double px = cx + radius / 2 * std::cos(mid), py = cy - radius / 2 * std::sin(mid);
        // The first line ends at the label's centre and the second begins there, so the pair is
        // centred vertically.
        for (int l = 0; l < 2; ++l)
            canvas.TextOut(static_cast<int>(std::lround(px)) - canvas.TextWidth(lines[l]) / 2,
                           static_cast<int>(std::lround(py)) - lineHeight + l * lineHeight,
                           lines[l]);
    }
    // The clear brush was set for the text alone; later painting on this canvas expects a solid
    // one.
    canvas.Brush.Style = bsSolid;
}

// Slices exist in the classic mode alone, as ResetStatCharts adds them there. The source is either
// the current frame or the unevenness of all frames; without results it stays all zeros, which
// PieValues turns into equal slices.
void TSecStatSide::UpdatePie() {
    if (!Classic()) return;
    const TSecStatistics* st = Stats();
    const int n = Cylinders();
    std::array<double, kSecSlots> source{};
    if (pieFrame_)
        source = framePie_;
    else if (st != nullptr)
        source = st->Unevenness;
    const std::vector<double> values = PieValues(source, n);
    for (int i = 0; i < std::min<int>(n, srStatPie_->Count()); ++i)
        srStatPie_->SetYValue(i, values[static_cast<std::size_t>(i)]);
    chStatPie_->Invalidate();
}

// Clears the shares first, so that each early return leaves zeros, which the pie shows as equal
// slices without percentages. Frames count from 1 here.
void TSecStatSide::ComputeFramePie() {
    framePie_ = {};
    const TSecStatistics* st = Stats();
    if (st == nullptr || !Classic()) return;
    const TSecResults& res = analysis_->Engine().Prm.Results;
    if (currentFrame_ < 1 || currentFrame_ > static_cast<int>(res.Frames.size())) return;
    // The qualifier is needed because the member of the same name hides the free function.
    framePie_ = vx::ComputeFramePie(res.Frames[static_cast<std::size_t>(currentFrame_ - 1)],
                                    res.Cycles, Cylinders());
}

// The shares are worked out even while the pie shows all frames, so SetPieFrame can switch over
// without computing anything.
void TSecStatSide::SetCurrentFrame(int frame) {
    currentFrame_ = frame;
    ComputeFramePie();
    if (pieFrame_) UpdatePie();
}

void TSecStatSide::SetPieFrame(bool currentFrame) {
    pieFrame_ = currentFrame;
    UpdatePie();
}

void TSecStatSide::ShowStatRpmPie(bool rpm) {
    statRpm_ = rpm;
    pageStack_->setCurrentIndex(rpm ? 0 : 1);
    SyncPageButtons();
}

// Hides the tool and the series of a group but leaves the bands of the others where they are. They
// are dealt out again by AlignStatAxes, so hiding a group does not undo what the user arranged.
void TSecStatSide::ShowStatGroup(int group, bool shown) {
    if (group < 0 || group > 2) return;
    const auto g = static_cast<std::size_t>(group);
    statGroups_[g] = shown;
    statTools_[g]->SetVisible(shown);
    for (TChartSeries* s : statSeries_[g]) s->SetActive(shown);
    chStatRpm_->Invalidate();
    SyncPageButtons();
}

void TSecStatSide::AlignStatAxes() {
    const std::array<TStatBand, 3> bands = StatAxisBands(statGroups_);
    for (std::size_t g = 0; g < 3; ++g) {
        // A hidden group has the band 0..0. Applying it would lose the position the axis should
        // return to when it is shown again.
        if (!statGroups_[g]) continue;
        statTools_[g]->SetPosition(bands[g].Start, bands[g].End);
    }
    chStatRpm_->Invalidate();
}

// While the averaged line is shown, the plain speed line takes the colour of the chart frame to
// stand apart from it; otherwise it has the colour of its axis.
void TSecStatSide::SetStatRpmAvr(bool on) {
    statRpmAvr_ = on;
    srStatRpmAvr_->SetActive(on);
    srStatRpm_->SetColor(on ? chStatRpm_->Frame.Color : statAxes_[3]->AxisPen.Color);
    chStatRpm_->Invalidate();
    SyncPageButtons();
}

// Before the first PlaceStatistics there is no host, so the wish is just remembered and takes
// effect on placement.
void TSecStatSide::SetStatistics(bool shown) {
    statShown_ = shown;
    if (host_ != nullptr) PlaceStatistics(mainChart_, host_);
}

void TSecStatSide::ToggleStatViewMode() {
    statViewMode_ = !statViewMode_;
    if (statShown_ && host_ != nullptr) PlaceStatistics(mainChart_, host_);
}

// Rebuilds the arrangement from scratch: the main chart alone, beside the page in a splitter, or
// with the page in two tabs. It remembers both widgets so that SetStatistics and
// ToggleStatViewMode can repeat the placement later.
void TSecStatSide::PlaceStatistics(QWidget* mainChart, QWidget* host) {
    if (mainChart == nullptr || host == nullptr) return;
    mainChart_ = mainChart;
    host_ = host;
    QLayout* layout = host->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Take both out of the present container first.
    page_->hide();
    page_->setParent(this);
    mainChart->setParent(host);
    // Deleting a container deletes its child widgets, so this is possible only now that the page
    // and the main chart have other parents.
    delete spStat_;
    spStat_ = nullptr;
    delete pcStat_;
    pcStat_ = nullptr;
    if (!statShown_) {
        layout->addWidget(mainChart);
        mainChart->show();
        return;
    }
    if (statViewMode_) {
        spStat_ = new QSplitter(Qt::Horizontal, host);
        spStat_->setObjectName("spStat");
        spStat_->addWidget(mainChart);
        spStat_->addWidget(page_);
        layout->addWidget(spStat_);
    } else {
        pcStat_ = new QTabWidget(host);
        pcStat_->setObjectName("pcStat");
        pcStat_->addTab(mainChart, QString::fromUtf8("Осциллограммы"));
        pcStat_->addTab(page_, QString::fromUtf8("Статистика"));
        layout->addWidget(pcStat_);
    }
    // Qt hides a widget when its parent changes, and the page was also hidden above, so both have
    // to be shown again.
    mainChart->show();
    page_->show();
}

}  // namespace vx
