/*
 * Builds the two stacked statistics panels and keeps their charts in step with a result and the
 * toolbar state. The constructor makes the widgets, hands them to the panel layout and puts the
 * charts into their empty state; ShowResult then resets the series, fills them, chooses the
 * visible charts and takes the axis ranges from the filled series, in that order. SetButtons
 * stores the new state and reruns the steps whose button changed. Handlers, painting and range
 * code share result_, buttons_ and the panel records, while syncSource_ marks a scroll being
 * passed from one line chart to the other.
 */
#include "analyses/cylinder/compare/CmpStatSide.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/cylinder/compare/CmpStatModel.h"
#include "analyses/cylinder/compare/engine/CmpResult.h"
#include "app/MainImages.h"
#include "app/StatPanel.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"

namespace vx {

namespace {

constexpr int kCaptionHeight = 20;
constexpr int kSplitterHeight = 4;
constexpr int kScrollHeight = 18;
constexpr int kPanelWidth = 240;  // at creation; the layout sizes them after
constexpr int kLeastWidth = 100;  // wider where a title needs it
// Captions and icons until a result arrives; ShowResult replaces both with the ones the result
// carries.
const char* const kCaptions[kCmpStatPanels] = {"Максимум", "Минимум"};
constexpr int kIcons[kCmpStatPanels] = {139, 140};
constexpr const char* kLineHint =
    "Синхронно установить текущую позицию всех линейных графиков - щелчок + Shift, перейти к "
    "соответствующему кадру - двойной щелчок";

void StatisticsLook(TChart& c) {
    c.SetColor(clWhite);
    for (TChartAxis* a : {c.LeftAxis(), c.BottomAxis(), c.RightAxis()}) {
        a->Grid.Style = psDot;
        a->Grid.Color = clSilver;
    }
    c.LeftAxis()->SetAutomaticMinorTickCount(true);
    c.BottomAxis()->LabelsFont.Style = TFontStyles{fsBold};
    c.RightAxis()->Grid.Visible = false;
}

// `right` is the distance from the caption's right edge to the button's left edge. With a width of
// 240, 38 gives pixels 202 to 220 and 19 gives 221 to 239, so the two buttons stand one pixel
// apart.
QToolButton* CaptionButton(QWidget* caption, const QString& name, int right) {
    auto* b = new QToolButton(caption);
    b->setObjectName(name);
    b->setGeometry(kPanelWidth - right, 1, 18, 18);
    b->setIconSize(QSize(16, 16));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The model's points as the series' values.
void SetPoints(TChartSeries& series, const std::vector<TCmpPoint>& points) {
    std::vector<double> xs, ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const TCmpPoint& pt : points) {
        xs.push_back(pt.X);
        ys.push_back(pt.Y);
    }
    series.SetValues(std::move(xs), std::move(ys));
}

}  // namespace

TCmpStatSide::TCmpStatSide(QWidget* parent, TTimerService& timers) : QWidget(parent) {
    setObjectName("pnStatArea");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    area_ = new QWidget(this);
    area_->setObjectName("pnStatistics");
    area_->setMinimumHeight(2 * kCaptionHeight + 40);
    // Laid out at this size until the real one arrives: a first layout at a widget's
    // initial few pixels would close both panels.
    area_->resize(kPanelWidth, 600);
    root->addWidget(area_, 1);
    // The layout must exist before ResetStatisticsPanels and the resize handler run, because both
    // reach through layout_ without a check.
    layout_ = std::make_unique<TStatPanel>(area_, timers);
    layout_->Layout().UseFractionRules(kDeferMs, kShare);
    std::vector<QObject*> groups;
    for (int i = 0; i < kCmpStatPanels; ++i) {
        BuildPanel(i);
        const TPanel& p = Panel(i);
        // Each panel adds seven entries in this fixed order. The second panel has no splitter, so
        // its last entry is null and keeps the groups equally long.
        groups.insert(groups.end(), {p.Panel, p.Caption, p.Icon, p.CaptionLabel, p.Close,
                                     p.Maximize, p.Splitter});
    }
    layout_->SetPanels(0, groups);
    layout_->Setup();
    layout_->FitTitles(kLeastWidth);
    layout_->UpdateHints();
    // Installed after the layout is set up: a resize event goes straight to layout_->CheckSize().
    area_->installEventFilter(this);
    ResetStatisticsPanels();
    // An empty order with n = 0 leaves the bar charts without bars. The ranges set next therefore
    // come from no data and signal type 0.
    ResetStatisticsCharts({}, 0, true);
    SetStatisticsRanges();
    // SetButtons acts on differences from buttons_, so the default label state has to be applied
    // once here.
    btAxisLabelClick();
}

// Defined here, where TStatPanel is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TCmpStatSide::~TCmpStatSide() = default;

// Fills one panel record. The record holds plain pointers: the widgets belong to their Qt parents,
// so nothing here is deleted by hand.
void TCmpStatSide::BuildPanel(int i) {
    TPanel& p = Panel(i);
    auto* panel = new QFrame(area_);
    panel->setObjectName(QString("pnStat%1").arg(i));
    // The panels start at 0 and 300 and are 296 high. The 4 pixels left between them are the
    // splitter's row.
    panel->setGeometry(0, i * 300, kPanelWidth, 296);
    p.Panel = panel;
    p.Caption = new QWidget(panel);
    p.Caption->setObjectName(QString("pnStat%1Caption").arg(i));
    p.Caption->setGeometry(0, 0, kPanelWidth, kCaptionHeight);
    p.Icon = new QLabel(p.Caption);
    p.Icon->setObjectName(QString("imgStat%1Icon").arg(i));
    p.Icon->setGeometry(2, 2, 16, 16);
    p.CaptionLabel = new QLabel(p.Caption);
    p.CaptionLabel->setObjectName(QString("lbStat%1Caption").arg(i));
    // The label runs from 22 to 200, ending two pixels before the maximise button at 202.
    p.CaptionLabel->setGeometry(22, 2, kPanelWidth - 62, 16);
    p.Maximize = CaptionButton(p.Caption, QString("btStat%1Maximize").arg(i), 38);
    p.Close = CaptionButton(p.Caption, QString("btStat%1Close").arg(i), 19);
    if (i == 0) {
        p.Splitter = new QWidget(area_);
        p.Splitter->setObjectName("pbStat0Splitter");
        p.Splitter->setGeometry(0, 296, kPanelWidth, kSplitterHeight);
    }
    // The bar chart fills the panel under the title bar; the line chart leaves the row of
    // its scroll bar under it. Only one of them is in front.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(1, kCaptionHeight + 1, 1, 1);
    grid->setSpacing(0);
    p.Bar = new TChart(panel);
    p.Bar->setObjectName(QString("chBar%1").arg(i));
    StatisticsLook(*p.Bar);
    p.Bar->BottomAxis()->Grid.Visible = false;
    p.Bars = p.Bar->AddSeries<TBarSeries>();
    p.Bars->Pen.Style = psClear;
    // The handler captures the index and looks the panel up on each draw. Labels and the zero line
    // are painted from the series' current values, so changing them needs no more than a repaint.
    p.Bar->OnAfterDraw = [this, i](TChart& c, TCanvas& canvas) { BarAfterDraw(i, c, canvas); };
    grid->addWidget(p.Bar, 0, 0, 2, 1);
    p.Line = new TChart(panel);
    p.Line->setObjectName(QString("chLine%1").arg(i));
    StatisticsLook(*p.Line);
    p.Line->setToolTip(QString::fromUtf8(kLineHint));
    p.Line->installEventFilter(this);
    // A line is made for each possible cylinder once. A result with fewer cylinders leaves the
    // rest empty, and empty lines add nothing to the ranges.
    for (int c = 0; c < kCmpCylinders; ++c) {
        p.Lines[static_cast<std::size_t>(c)] = p.Line->AddSeries<TFastLineSeries>();
    }
    p.Rpm = p.Line->AddSeries<TFastLineSeries>();
    p.Rpm->SetColor(clGray);
    p.Rpm->SetVertAxis(p.Line->RightAxis());
    p.Line->RightAxis()->SetVisible(true);
    grid->addWidget(p.Line, 0, 0);
    p.Scroll = new TChartScrollControlBar(panel);
    p.Scroll->setObjectName(QString("cscbLine%1").arg(i));
    p.Scroll->Binding().SetChart(p.Line);
    p.Scroll->setFixedHeight(kScrollHeight);
    p.Scroll->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
    // The captured pointer tells ChangeLineChart which scroll bar moved, so that one is left out
    // when the view is copied.
    TChartScrollControlBar* bar = p.Scroll;
    p.Scroll->Model().OnChangeView = [this, bar] { ChangeLineChart(bar); };
    grid->addWidget(p.Scroll, 1, 0);
    grid->setRowStretch(0, 1);
}

// A result that is set but not valid is treated like no result at all.
bool TCmpStatSide::Valid() const {
    return result_ != nullptr && result_->Valid;
}

int TCmpStatSide::CycleCount() const {
    return Valid() ? static_cast<int>(result_->Cycles.size()) : 0;
}

// buttons_ is replaced before any refresh, because the refreshing methods read it and not the
// argument. SynchroScroll needs no refresh of its own: ChangeLineChart looks at it when a view
// moves.
void TCmpStatSide::SetButtons(const TButtons& buttons) {
    const TButtons old = buttons_;
    buttons_ = buttons;
    if (old.BarChart != buttons.BarChart || old.LineChart != buttons.LineChart)
        ShowStatisticsKinds();
    if (old.AutoScale != buttons.AutoScale) SetStatisticsRanges();
    if (old.AxisLabel != buttons.AxisLabel) btAxisLabelClick();
    if (old.BarValue != buttons.BarValue) btBarValueClick();
    if (old.Rpm != buttons.Rpm)
        for (TPanel& p : panels_) {
            // The speed axis needs no new range here, since SetStatisticsRanges counts the speed
            // points whether or not the line is active.
            p.Rpm->SetActive(buttons.Rpm);
            p.Line->Invalidate();
        }
}

// Prepares empty series for n cylinders. FillPanel relies on the bars made here, as it sets their
// heights and adds none.
void TCmpStatSide::ResetStatisticsCharts(std::span<const std::uint8_t> order, int n,
                                         bool resetting) {
    // Limits n to the order's length and to the array size, so n_ can index order_ and Lines
    // without further checks. An n of 6 with an order of 4 entries gives 4, a negative n gives 0.
    n_ = std::clamp(n, 0, std::min(kCmpCylinders, static_cast<int>(order.size())));
    order_ = {};
    std::copy_n(order.begin(), n_, order_.begin());
    for (TPanel& p : panels_) {
        p.Bars->Clear();
        // Bars stand at 0 to n_ - 1, and half a unit on either side gives the outer ones a full
        // slot: 4 cylinders give -0.5 to 3.5.
        p.Bar->BottomAxis()->SetMinMax(-0.5, n_ - 0.5);
        for (int i = 0; i < n_; ++i) {
            const int cylinder = order_[static_cast<std::size_t>(i)];
            p.Bars->AddXY(i, 0, std::to_string(cylinder), CylinderColour(cylinder));
        }
        // Runs over all lines, not just n_, so that lines left from a result with more cylinders
        // are emptied too.
        for (int i = 0; i < kCmpCylinders; ++i) {
            TFastLineSeries* s = p.Lines[static_cast<std::size_t>(i)];
            s->Clear();
            if (i < n_) s->SetColor(CylinderColour(order_[static_cast<std::size_t>(i)]));
        }
        p.Rpm->Clear();
        if (!resetting) p.Scroll->Model().SetLiveLength(true, 1, kLiveLength);
        p.Bar->Invalidate();
        p.Line->Invalidate();
    }
}

// Sets the texts and kinds first, because ShowStatisticsKinds copies them from the records into
// the widgets.
void TCmpStatSide::ResetStatisticsPanels() {
    for (int i = 0; i < kCmpStatPanels; ++i) {
        TPanel& p = Panel(i);
        p.Kind = kCmpStatBoth;
        p.CaptionText = kCaptions[i];
        p.IconNumber = kIcons[i];
    }
    ShowStatisticsKinds();
    for (TPanel& p : panels_)
        for (TFastLineSeries* s : p.Lines) s->PointMarks.clear();
}

void TCmpStatSide::ShowIcon(TPanel& p) {
    // A number without a picture leaves the icon empty.
    p.Icon->clear();
    p.Icon->setPixmap(MainImagePixmap(p.IconNumber));
}

// Applies each record to its widgets: the kind together with the two chart buttons decides what is
// visible, then caption and icon follow. The bar chart overlaps the line chart and its scroll bar
// in the grid, so it is also raised or lowered.
void TCmpStatSide::ShowStatisticsKinds() {
    for (TPanel& p : panels_) {
        const TCmpChartsShown shown = CmpChartsShown(p.Kind, buttons_.BarChart, buttons_.LineChart);
        p.Bar->setVisible(shown.Bar);
        if (shown.Bar)
            p.Bar->raise();
        else
            p.Bar->lower();
        p.Line->setVisible(shown.Line);
        p.Scroll->setVisible(shown.Line);
        p.Scroll->setEnabled(shown.Line);
        p.CaptionLabel->setText(QString::fromStdString(p.CaptionText));
        ShowIcon(p);
    }
    // Comes after the loop because the title texts it fits have just changed.
    layout_->FitTitles(kLeastWidth);
}

// Takes the ranges from the values now in the series, not from the result, so it has to run after
// the series are filled. Bars and lines of a panel follow the same rule but each get a range from
// their own data.
void TCmpStatSide::SetStatisticsRanges() {
    const bool valid = Valid();
    const int type = valid ? result_->SignalType : 0;
    double largestBar1 = 0;
    {
        const TBarSeries* bars = Panel(1).Bars;
        for (int j = 0; j < bars->Count(); ++j)
            largestBar1 =
                j == 0 ? bars->YValues.Value(j) : std::max(largestBar1, bars->YValues.Value(j));
    }
    TCmpData speed;
    for (int i = 0; i < kCmpStatPanels; ++i) {
        TPanel& p = Panel(i);
        TCmpData bars;
        for (int j = 0; j < p.Bars->Count(); ++j) bars.Add(p.Bars->YValues.Value(j));
        const TCmpRange b = CmpStatRange(valid, type, i, buttons_.AutoScale, bars, largestBar1);
        p.Bar->LeftAxis()->SetMinMax(b.Min, b.Max);
        TCmpData lines;
        for (const TFastLineSeries* s : p.Lines) {
            // A line that is switched off does not stretch the axis of the visible ones.
            if (!s->Active()) continue;
            for (int j = 0; j < s->Count(); ++j) lines.Add(s->YValues.Value(j));
        }
        const TCmpRange l = CmpStatRange(valid, type, i, buttons_.AutoScale, lines, largestBar1);
        p.Line->LeftAxis()->SetMinMax(l.Min, l.Max);
        p.Bar->Invalidate();
        p.Line->Invalidate();
    }
    // The first panel's speed points set the right axis of both line charts, so the speed scale is
    // the same in both.
    const TFastLineSeries* rpm = Panel(0).Rpm;
    for (int j = 0; j < rpm->Count(); ++j) speed.Add(rpm->YValues.Value(j));
    const TCmpRange r = CmpSpeedRange(speed);
    for (TPanel& p : panels_) p.Line->RightAxis()->SetMinMax(r.Min, r.Max);
}

void TCmpStatSide::btAxisLabelClick() {
    for (TPanel& p : panels_) {
        p.Bar->LeftAxis()->Labels = buttons_.AxisLabel;
        p.Line->LeftAxis()->Labels = buttons_.AxisLabel;
        p.Line->RightAxis()->Labels = buttons_.AxisLabel;
        p.Bar->Invalidate();
        p.Line->Invalidate();
    }
}

void TCmpStatSide::btBarValueClick() {
    // The value labels exist only in BarAfterDraw, which checks the button itself, so a repaint
    // adds or removes them.
    for (TPanel& p : panels_) p.Bar->Invalidate();
}

void TCmpStatSide::btStatPanelAlignClick() {
    layout_->Layout().AlignFractions();
}

void TCmpStatSide::LayoutStatisticsPanels() {
    layout_->Layout().Layout();
}

void TCmpStatSide::pnStatisticsResize() {
    layout_->CheckSize();
}

void TCmpStatSide::ShowResult() {
    // Without a valid result the charts keep what they show; nothing is cleared here.
    if (!Valid()) return;
    // Must come first: it sets n_ and creates the bars that FillPanel writes to. The live range it
    // gives the scroll bars is replaced in FillPanel by the panel's own range.
    ResetStatisticsCharts(result_->Order, result_->N, false);
    for (int i = 0; i < kCmpStatPanels; ++i) {
        const TCmpStatPanel& m = result_->Panels[static_cast<std::size_t>(i)];
        TPanel& p = Panel(i);
        // Keeps the kind within the three values a panel record knows.
        p.Kind = std::clamp(m.Kind, 0, 2);
        p.CaptionText = m.Caption;
        p.IconNumber = m.Icon;
        FillPanel(i);
    }
    ShowStatisticsKinds();
    SetStatisticsRanges();
}

// Copies one panel's statistics into series already reset for the same result; it reads result_
// without a check, which ShowResult has done before the call.
void TCmpStatSide::FillPanel(int i) {
    const TCmpStatPanel& m = result_->Panels[static_cast<std::size_t>(i)];
    TPanel& p = Panel(i);
    // A cylinder without a mean gets a bar of height 0. That 0 also counts when the axis range is
    // taken.
    for (int j = 0; j < p.Bars->Count(); ++j)
        p.Bars->SetYValue(j, m.Bars[static_cast<std::size_t>(j)].value_or(0));
    for (int c = 0; c < n_; ++c) {
        TFastLineSeries* s = p.Lines[static_cast<std::size_t>(c)];
        SetPoints(*s, m.Lines[static_cast<std::size_t>(c)]);
        // One mark per point, so this has to follow SetPoints. Where no markers are asked for the
        // list becomes empty, which also removes marks of an earlier result.
        s->PointMarks.assign(m.LineMarkers ? static_cast<std::size_t>(s->Count()) : 0, true);
    }
    SetPoints(*p.Rpm, m.Speed);
    p.Rpm->SetActive(buttons_.Rpm);
    // A live panel gets a view length and step; otherwise the range is fixed to the first and last
    // cycle the model names.
    if (m.Live)
        p.Scroll->Model().SetLiveLength(true, m.LiveStep, m.LiveLength);
    else
        p.Scroll->Model().SetDataRangeAuto(false, true, m.RangeFirst, m.RangeLast, 1);
    p.Bar->Invalidate();
    p.Line->Invalidate();
}

// Paints over the finished bar chart: first the zero line, then a value label for each bar wide
// enough to carry a font.
void TCmpStatSide::BarAfterDraw(int panel, TChart& chart, TCanvas& canvas) {
    const TPanel& p = Panel(panel);
    TChartAxis* x = chart.BottomAxis();
    TChartAxis* y = chart.LeftAxis();
    const TRect plot = chart.ChartRect();
    const int zero = y->CalcPosValue(0);
    if (CmpZeroLineShown(y->Minimum(), y->Maximum(), zero, plot.Top, plot.Bottom)) {
        canvas.Pen = TPen{CmpZeroLineColour(chart.Color()), 1, psSolid, pmCopy};
        canvas.MoveTo(plot.Left, zero);
        canvas.LineTo(plot.Right, zero);
    }
    if (!buttons_.BarValue) return;
    const int count = p.Bars->Count();
    // The plus sign depends on the whole set of bars, so both signs are looked for before the
    // first label is written.
    bool negative = false, positive = false;
    for (int j = 0; j < count; ++j) {
        negative = negative || p.Bars->YValues.Value(j) < 0;
        positive = positive || p.Bars->YValues.Value(j) > 0;
    }
    // Half a bar's width in axis units. A width of 70 percent gives 0.35, so the bar at 2 reaches
    // from 1.65 to 2.35.
    const double half = p.Bars->BarWidthPercent / 200.0;
    for (int j = 0; j < count; ++j) {
        const double v = p.Bars->YValues.Value(j);
        const double at = p.Bars->XValues.Value(j);
        const int left = x->CalcPosValue(at - half), right = x->CalcPosValue(at + half);
        const int font = CmpBarFontPixels(right - left);
        if (font <= 0) continue;
        canvas.Font = TFont{};
        canvas.Font.Name = "Arial";
        canvas.Font.SetHeight(-font);
        // All labels stand in one band at the foot of the plot, not at the bar ends. With the plot
        // ending at 200 and text 12 high the band is 186 to 198. A bar may reach into it, which is
        // why the colour depends on the bar's rows.
        const int bandBottom = plot.Bottom - 2;
        const int bandTop = bandBottom - canvas.TextHeight("0");
        const TColor colour = CmpBarLabelColour(bandTop, bandBottom, y->CalcPosValue(v), zero, font,
                                                chart.Color(), p.Bars->ValueColor(j));
        canvas.Font.Color = colour;
        const std::string text = CmpBarValueText(v, negative && positive);
        // A clear brush leaves the bar visible behind the text; the solid style is put back for
        // later drawing.
        canvas.Brush.Style = bsClear;
        // Centres the text on the bar: edges at 40 and 80 with text 20 wide put it at 50.
        canvas.TextOut((left + right - canvas.TextWidth(text)) / 2, bandTop, text);
        canvas.Brush.Style = bsSolid;
    }
}

// Copies the moved chart's view to the other one while synchronous scrolling is on. SetView can
// fire OnChangeView and so lead back here; syncSource_ ends that second call at once, before it
// can start a new round.
void TCmpStatSide::ChangeLineChart(TChartScrollControlBar* source) {
    if (!buttons_.SynchroScroll || syncSource_ != nullptr) return;
    syncSource_ = source;
    for (TPanel& p : panels_)
        if (p.Scroll != source)
            p.Scroll->Model().SetView(source->Model().ViewMin, source->Model().ViewMax);
    syncSource_ = nullptr;
}

// A click with Shift aligns the other chart once, even while synchronous scrolling is off. It sets
// the same guard, so the change it causes is not passed back.
void TCmpStatSide::ClickLineChart(int panel, bool shift) {
    if (!shift || syncSource_ != nullptr) return;
    TChartScrollControlBar* source = Panel(panel).Scroll;
    syncSource_ = source;
    for (TPanel& p : panels_)
        if (p.Scroll != source)
            p.Scroll->Model().SetView(source->Model().ViewMin, source->Model().ViewMax);
    syncSource_ = nullptr;
}

// Turns the pixel into a place on the cycle axis and reports the nearest cycle. With 50 cycles,
// 7.4 gives cycle 7, while a place left or right of 1 to 50 gives 0 and no call.
void TCmpStatSide::DblClickLineChart(int panel, int x) {
    if (!Valid()) return;
    const double at = Panel(panel).Line->BottomAxis()->CalcPosPoint(x);
    const int cycle = CmpCycleAt(at, CycleCount());
    if (cycle > 0 && ShowFrame) ShowFrame(cycle);
}

// A resize is only observed and still reaches the area. A double click is consumed here, whereas a
// single press goes on to the chart after ClickLineChart, so the chart's own mouse handling still
// sees it.
bool TCmpStatSide::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        pnStatisticsResize();
        return false;
    }
    for (int i = 0; i < kCmpStatPanels; ++i) {
        if (watched != Panel(i).Line) continue;
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonDblClick) {
            DblClickLineChart(i, static_cast<QMouseEvent*>(event)->position().toPoint().x());
            return true;
        }
        if (type == QEvent::MouseButtonPress)
            ClickLineChart(
                i, (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier) != 0);
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The panel keys ----

void TCmpStatSide::LoadKeys(const TCmpWindowSettings& s) {
    TStatPanelLayout& l = layout_->Layout();
    std::array<double, kCmpStatPanels> shares{};
    // The heights are collected before any is stored, because their validity depends on the sum:
    // 0.7 and 0.6 are each possible but together become 0.5 and 0.5.
    for (int i = 0; i < kCmpStatPanels; ++i)
        shares[static_cast<std::size_t>(i)] = s.StatPanels[static_cast<std::size_t>(i)].Height;
    CmpSaneShares(shares);
    for (int i = 0; i < kCmpStatPanels; ++i) {
        const TCmpStatPanelKeys& k = s.StatPanels[static_cast<std::size_t>(i)];
        TStatPanelItem& item = l.Panels[static_cast<std::size_t>(i)];
        item.Height = shares[static_cast<std::size_t>(i)];
        item.Closed = k.Closed;
        item.MaxClosed = k.MaxClosed;
        // The maximised panel is kept as an index too; the index rules.
        item.Maximized = s.StatPanelMax == i;
    }
    // Lays out once, after both items are complete, so no half-loaded state is shown.
    l.Layout();
}

void TCmpStatSide::SaveKeys(TCmpWindowSettings& s) const {
    const TStatPanelLayout& l = layout_->Layout();
    // Starts as "none", so that an index left from an earlier save does not survive when no panel
    // is maximised now.
    s.StatPanelMax = kCmpNoStatPanelMax;
    for (int i = 0; i < kCmpStatPanels; ++i) {
        TCmpStatPanelKeys& k = s.StatPanels[static_cast<std::size_t>(i)];
        const TStatPanelItem& item = l.Panels[static_cast<std::size_t>(i)];
        k.Height = item.Height;
        k.Closed = item.Closed;
        k.Maximized = item.Maximized;
        k.MaxClosed = item.MaxClosed;
        if (item.Maximized) s.StatPanelMax = static_cast<std::uint8_t>(i);
    }
}

}  // namespace vx
