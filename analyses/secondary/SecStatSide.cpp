// The five statistics panels: their controls, the bar and history charts and their fill.
#include "analyses/secondary/SecStatSide.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "app/MainImages.h"
#include "app/StatPanel.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/LineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/IniFile.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

// Indexed by panel, in the same order as kPanelNames and the icons. StatPanelCaption appends the
// voltage unit to entries 0 and 1, so these two must stay the voltage panels.
const std::array<const char*, kSecStatPanels> kSecStatCaptions = {
    "Напряжение пробоя", "Напряжение горения", "Время горения", "Время накопления",
    "Пропуски воспламенения"};

namespace {

// Other object names are derived from these: the "pn" is replaced by "ch" for the charts and cut
// off for the scroll bars, which gives chTimeBurningBar and cscbTimeBurningLine. A new name must
// therefore start with "pn" and not contain it again.
constexpr const char* kPanelNames[kSecStatPanels] = {"pnVoltageDisruption", "pnVoltageBurning",
                                                     "pnTimeBurning", "pnTimeStorage",
                                                     "pnIgnitionFailure"};
constexpr const char* kLineHint =
    "Синхронно установить текущую позицию всех линейных графиков - щелчок + Shift, перейти к "
    "соответствующему кадру - двойной щелчок";
constexpr int kCaptionHeight = 20;
constexpr int kSplitterHeight = 4;
constexpr int kScrollHeight = 20;
constexpr int kLeastWidth = 120;  // wider where a title needs it
constexpr int kHistoryLength = 50;
// The keys in TSecStatState carry no section. This one is used inside the temporary IniFile
// objects, and reading and writing must agree on it.
constexpr const char* kSection = "Sec";
constexpr TColor kPanelBorder = 0x606060;

// A statistics panel: a grey border on every side under a bar chart, open at the bottom
// under a history chart (its scroll bar ends the panel).
class TStatFrame : public QWidget {
public:
    using QWidget::QWidget;
    bool Bottom = true;

protected:
    // Draws the border as strips one pixel wide along the edges. The body layout keeps a margin of
    // the same width free, since child widgets would otherwise cover them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor c(GetRValue(kPanelBorder), GetGValue(kPanelBorder), GetBValue(kPanelBorder));
        const int r = width() - 1, b = height() - 1;
        p.fillRect(0, 0, width(), 1, c);
        p.fillRect(0, 0, 1, height(), c);
        p.fillRect(r, 0, 1, height(), c);
        if (Bottom) p.fillRect(0, b, width(), 1, c);
    }
};

// The plain look of every statistics chart.
void SetupSecChart(TChart& c) {
    c.SetColor(clWhite);
    c.MarginTop = 10;
    c.MarginBottom = 0;
    c.MarginLeft = 0;
    c.MarginRight = 0;
    c.SetMarginLeftMin(10);
    c.SetMarginRightMin(10);
    // The labels start switched off; SetAxisLabel turns them on together with those of the right
    // axis.
    c.LeftAxis()->Labels = false;
    for (TChartAxis* a : {c.LeftAxis(), c.BottomAxis(), c.RightAxis()}) {
        a->Grid.Style = psDot;
        a->Grid.Color = clSilver;
        a->MinorGrid.Visible = true;
        a->MinorGrid.Style = psDot;
        a->MinorGrid.Color = clSilver;
    }
    // The right axis belongs to the speed. A second set of horizontal lines at other values would
    // make the left axis hard to read.
    c.RightAxis()->Grid.Visible = false;
    c.RightAxis()->MinorGrid.Visible = false;
}

// The second argument is the distance from the caption's right edge to the button's left edge. In
// a caption of 200 pixels, 38 and 20 give the positions 162 and 180, so the two buttons of 18
// pixels stand side by side.
QToolButton* PanelButton(QWidget* caption, int right) {
    auto* b = new QToolButton(caption);
    b->setGeometry(caption->width() - right, 1, 18, 18);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

std::string Bool(bool v) {
    return v ? "1" : "0";
}

}  // namespace

// The panels are built before the page, and ResetStatCharts comes after both, because it clears
// the series of both and ends in FitStatAxes, which uses the page's axis tools.
// ChangeViewStatPanel then shows the chart kind the initial state asks for.
TSecStatSide::TSecStatSide(QWidget* parent, TTimerService& timers)
    : QWidget(parent), timers_(timers) {
    setObjectName("pnStatisticsSide");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    area_ = new QWidget(this);
    area_->setObjectName("pnStatistics");
    // Each panel's chart keeps a readable height inside the frame's lines (and a pixel for
    // the fractions' rounding); the page scrolls on a short screen.
    area_->setMinimumSize(kLeastWidth, kSecStatPanels * (kCaptionHeight + kReadableBarChartHeight +
                                                         3 + kSplitterHeight));
    // The panels are laid out at this size until the real one arrives: a first layout at
    // a widget's initial few pixels would close them all.
    area_->resize(300, 800);
    area_->installEventFilter(this);
    root->addWidget(area_, 1);
    BuildPanels();
    BuildPage();
    ResetStatCharts();
    ChangeViewStatPanel();
}

// There are three cases: the host has already destroyed the page and the guarded pointer is null;
// the page is still a child and goes with this widget; or it sits in a container of the host and
// has to be deleted here.
TSecStatSide::~TSecStatSide() {
    // The page may have been placed into the shell's host.
    if (!page_.isNull() && page_->parent() != this) delete page_.data();
}

// Makes five equal panels, each with a caption, a stack of bar chart and history chart, and a
// splitter below it. The parts used later are kept in parts_, and the widgets that move with the
// layout are handed to TStatPanel in one flat list.
void TSecStatSide::BuildPanels() {
    panels_ = std::make_unique<TStatPanel>(area_, timers_);
    panels_->Layout().UseFractionRules(TStatPanelLayout::kDeferMs);
    std::vector<QObject*> controls;
    for (int i = 0; i < kSecStatPanels; ++i) {
        TPanelParts& p = parts_[static_cast<std::size_t>(i)];
        auto* panel = new TStatFrame(area_);
        panel->setObjectName(kPanelNames[i]);
        panel->setGeometry(0, 0, 200, 100);
        auto* caption = new QWidget(panel);
        caption->setObjectName(QString(kPanelNames[i]) + "Caption");
        caption->setGeometry(0, 0, 200, kCaptionHeight);
        auto* icon = new QLabel(caption);
        icon->setGeometry(3, 2, 16, 16);
        icon->setPixmap(MainImagePixmap(mi::SecStatPanel + i));
        auto* label =
            new QLabel(QString::fromUtf8(kSecStatCaptions[static_cast<std::size_t>(i)]), caption);
        label->setGeometry(22, 0, 130, kCaptionHeight);
        label->setObjectName(QString(kPanelNames[i]) + "Label");
        p.Caption = label;
        QToolButton* close = PanelButton(caption, 38);
        QToolButton* maximize = PanelButton(caption, 20);
        close->setObjectName(QString(kPanelNames[i]) + "Close");
        maximize->setObjectName(QString(kPanelNames[i]) + "Maximize");
        QWidget* splitter = nullptr;
        // A splitter separates a panel from the next, so the last panel has none and puts a null
        // into the control list.
        if (i + 1 < kSecStatPanels) {
            splitter = new QWidget(area_);
            splitter->setObjectName(QString(kPanelNames[i]) + "Splitter");
            splitter->setGeometry(0, 100, 200, kSplitterHeight);
        }
        p.Body = new QVBoxLayout(panel);
        QVBoxLayout* body = p.Body;
        // The caption is placed by its geometry and not by this layout, so the top margin keeps
        // its height free, plus the border's pixel.
        body->setContentsMargins(1, kCaptionHeight + 1, 1, 1);
        body->setSpacing(0);
        auto* stackHost = new QWidget(panel);
        p.Stack = new QStackedLayout(stackHost);
        body->addWidget(stackHost, 1);
        p.Panel = panel;

        p.Bar = new TChart(stackHost);
        p.Bar->setObjectName(QString(kPanelNames[i]).replace("pn", "ch") + "Bar");
        SetupSecChart(*p.Bar);
        p.Bar->BottomAxis()->LabelsFont.Style = fsBold;
        p.Bar->BottomAxis()->MinorGrid.Visible = false;
        p.Bar->BottomAxis()->Grid.Visible = false;
        for (int k = 0; k < 3; ++k) {
            auto* s = p.Bar->AddSeries<TBarSeries>();
            s->MultiBar = mbStacked;
            // StatBarAfterDraw frames the bars with a half width of 0.45, which is this 90
            // percent. The two have to be changed together.
            s->BarWidthPercent = 90;
            s->Pen.Style = psClear;
            p.Bars[static_cast<std::size_t>(k)] = s;
        }
        p.Bar->OnAfterDraw = [this, i](TChart& c, TCanvas& canvas) {
            StatBarAfterDraw(i, c, canvas);
        };
        // The bar chart becomes index 0 of the stack and the history, added further below, index
        // 1. ChangeViewStatPanel selects by these numbers.
        p.Stack->addWidget(p.Bar);

        auto* history = new QWidget(stackHost);
        auto* column = new QVBoxLayout(history);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        p.Line = new TChart(history);
        p.Line->setObjectName(QString(kPanelNames[i]).replace("pn", "ch") + "Line");
        SetupSecChart(*p.Line);
        p.Line->SetHint(kLineHint);
        p.Line->setToolTip(QString::fromUtf8(kLineHint));
        // Double clicks and Shift clicks on the history chart are handled in eventFilter.
        p.Line->installEventFilter(this);
        // There is a series for each possible slot whatever the cylinder count, so FillPanel can
        // address them by slot without a check.
        for (int s = 0; s < kSecSlots; ++s) {
            TChartSeries* series = nullptr;
            if (i == spMisfire) {
                auto* points = p.Line->AddSeries<TPointSeries>();
                points->Pointer.Style = psCircle;
                points->Pointer.HorizSize = 2;
                points->Pointer.VertSize = 2;
                series = points;
            } else {
                series = p.Line->AddSeries<TLineSeries>();
            }
            p.Lines[static_cast<std::size_t>(s)] = series;
        }
        p.Rpm = p.Line->AddSeries<TLineSeries>();
        p.Rpm->SetColor(clGray);
        // The speed has its own axis because its values would flatten the measured ones on a
        // shared scale. The line stays inactive until SetRpm switches it on.
        p.Rpm->SetVertAxis(p.Line->RightAxis());
        p.Rpm->SetActive(false);
        p.Line->RightAxis()->SetVisible(true);
        p.Line->RightAxis()->Labels = false;
        column->addWidget(p.Line, 1);
        p.Scroll = new TChartScrollControlBar(history);
        p.Scroll->setObjectName(QString("cscb%1Line").arg(QString(kPanelNames[i]).mid(2)));
        p.Scroll->Binding().SetChart(p.Line);
        p.Scroll->setFixedHeight(kScrollHeight);
        p.Scroll->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
        p.Scroll->Model().ZoomFormat = zfNoPrefix;
        // Its chart menu holds the two cursor items only.
        p.Scroll->PopupCommands().VisiblePopupMenu = {cscb::pmHollowCross, cscb::pmViewfinder};
        TChartScrollControlBar* bar = p.Scroll;
        p.Scroll->Model().OnChangeView = [this, bar] { ChangeLineChart(bar); };
        column->addWidget(p.Scroll);
        p.Stack->addWidget(history);

        // The list has seven entries per panel in a fixed order, with the null splitter of the
        // last panel kept so that the groups stay the same length.
        for (QObject* o : std::initializer_list<QObject*>{panel, caption, icon, label, close,
                                                          maximize, splitter})
            controls.push_back(o);
    }
    panels_->SetPanels(0, controls);
    panels_->Setup();
    panels_->FitTitles(kLeastWidth);
    panels_->UpdateHints();
}

// Clears before it fills: the charts append to what they hold, so points of the former analysis
// would otherwise stay in front of the new ones. A null analysis leaves them empty.
void TSecStatSide::SetAnalysis(const TSecAnalysis* analysis) {
    analysis_ = analysis;
    ResultsCleared();
    if (Stats() != nullptr) ResultsChanged();
}

// While a result is shown, the charts follow the settings it was calculated with. New settings are
// then just stored and come into use when there is no result.
void TSecStatSide::SetSettings(const TSecSettings& settings) {
    settings_ = settings;
    if (Stats() == nullptr) ResetStatCharts();
}

// The single test for a usable result. A non-null answer also means that analysis_ is not null,
// which the other methods rely on when they go on to the engine.
const TSecStatistics* TSecStatSide::Stats() const {
    if (analysis_ == nullptr || analysis_->Engine().HasResults == 0) return nullptr;
    return &analysis_->Stats;
}

int TSecStatSide::Cylinders() const {
    const TSecSettings& s = Stats() != nullptr ? analysis_->Engine().Prm.Settings : settings_;
    // The count is used as a divisor and as a loop bound over arrays of kSecSlots, so it must lie
    // within 1..kSecSlots whatever the settings say.
    return std::clamp<int>(s.CylinderCount, 1, kSecSlots);
}

bool TSecStatSide::Single() const {
    const TSecSettings& s = Stats() != nullptr ? analysis_->Engine().Prm.Settings : settings_;
    return s.Mode == kSecModeSingle;
}

bool TSecStatSide::Classic() const {
    const TSecSettings& s = Stats() != nullptr ? analysis_->Engine().Prm.Settings : settings_;
    return s.Mode == kSecModeClassic;
}

// Maps a bar's position to its slot. In the single mode there is one bar at position 0, but its
// data are stored under the trigger's slot: with a TriggerIndex of 2, bar 0 shows slot 2. In the
// other modes both numbers are the same.
int TSecStatSide::SlotOf(int position) const {
    if (!Single()) return position;
    const TSecSettings& s = Stats() != nullptr ? analysis_->Engine().Prm.Settings : settings_;
    return std::clamp<int>(s.TriggerIndex, 0, kSecSlots - 1);
}

TColor TSecStatSide::SlotColour(int slot) const {
    const TSecSettings& s = Stats() != nullptr ? analysis_->Engine().Prm.Settings : settings_;
    // Slots follow the firing order, not the cylinder numbers: with the order 1-3-4-2, slot 1 has
    // the colour of cylinder 3. CylinderLabel looks up the number in the same way, so colour and
    // label agree.
    return CylinderColour(s.FiringOrder[static_cast<std::size_t>(std::clamp(slot, 0, 11))]);
}

std::string TSecStatSide::CylinderLabel(int slot) const {
    const TSecSettings& s = Stats() != nullptr ? analysis_->Engine().Prm.Settings : settings_;
    return std::to_string(s.FiringOrder[static_cast<std::size_t>(std::clamp(slot, 0, 11))]);
}

// Brings all charts to the empty state for the present cylinder count and mode. FillPanel,
// FillBars and UpdatePie write into the bars and slices created here and add none themselves, so a
// change of count or mode has to pass through this method.
void TSecStatSide::ResetStatCharts() {
    const int n = Cylinders();
    const int bars = Single() ? 1 : n;
    for (int i = 0; i < kSecStatPanels; ++i) {
        TPanelParts& p = parts_[static_cast<std::size_t>(i)];
        // Bars stand at whole numbers from 0, and half a step is left on both sides: four bars
        // give -0.5..3.5.
        p.Bar->BottomAxis()->SetMinMax(-0.5, bars - 0.5);
        for (int k = 0; k < 3; ++k) {
            TChartSeries* s = p.Bars[static_cast<std::size_t>(k)];
            s->Clear();
            for (int j = 0; j < bars; ++j) {
                const int slot = SlotOf(j);
                // The bars are created with the value 0 and keep their label and colour; FillBars
                // later replaces just the value.
                s->AddXY(j, 0, CylinderLabel(slot),
                         BarColor(k, SlotColour(slot), state_.BarPaintMode));
            }
        }
        for (int s = 0; s < kSecSlots; ++s) {
            TChartSeries* line = p.Lines[static_cast<std::size_t>(s)];
            line->Clear();
            line->SetColor(SlotColour(s));
        }
        p.Rpm->Clear();
        p.Scroll->Model().SetLiveLength(true, 1, kHistoryLength);
    }
    // The bases belong to the cleared result. Kept on, they would swallow the first misfires of
    // the next one.
    misfireBase_ = {};
    misfireBarBase_ = {};
    pageShown_ = {};
    for (auto& group : statSeries_)
        for (TChartSeries* s : group) s->Clear();
    srStatRpm_->Clear();
    srStatRpmAvr_->Clear();
    srStatPie_->Clear();
    cscbStatRpm_->Model().SetLiveLength(true, 1, kHistoryLength);
    if (Classic())
        for (int i = 0; i < n; ++i) {
            for (auto& group : statSeries_)
                group[static_cast<std::size_t>(i)]->SetColor(SlotColour(i));
            // Starts with the small value and not with 0: equal slices are visible before the
            // first result, while a total of 0 would make PieAfterDraw leave out the labels.
            srStatPie_->Add(kPieEmptySlice, CylinderLabel(i), SlotColour(i));
        }
    framePie_ = {};
    // With no bars above 0 and no points, the axes fall back to the default ranges of StatRange
    // and RpmRange.
    FitStatAxes();
}

void TSecStatSide::ResultsCleared() {
    ResetStatCharts();
    UpdateCaptions();
}

// The two voltage captions gain their unit with a result and lose it without one. Fitting the
// titles again affects the layout of the panels, so it is done just when a text has really
// changed.
void TSecStatSide::UpdateCaptions() {
    const bool result = Stats() != nullptr;
    const int exponent = result ? analysis_->Engine().Prm.Work.NegPrefix : 0;
    bool changed = false;
    for (int i = 0; i < kSecStatPanels; ++i) {
        QLabel* label = parts_[static_cast<std::size_t>(i)].Caption;
        const QString text = QString::fromStdString(
            StatPanelCaption(kSecStatCaptions[static_cast<std::size_t>(i)], i, result, exponent));
        if (label == nullptr || label->text() == text) continue;
        label->setText(text);
        changed = true;
    }
    if (changed) panels_->FitTitles(kLeastWidth);
}

// Called while a measurement grows as well as for a finished one. The order matters: the reset
// comes before the appending, and FitStatAxes comes last because it reads the bar values that
// FillPanel has just written.
void TSecStatSide::ResultsChanged() {
    const TSecStatistics* st = Stats();
    if (st == nullptr) return;
    UpdateCaptions();
    // A fresh result (fewer frames than shown) starts from empty charts.
    if (static_cast<std::size_t>(parts_[0].Rpm->Count()) > st->RpmLines[0].size())
        ResetStatCharts();
    for (int i = 0; i < kSecStatPanels; ++i) FillPanel(i, false);
    FillPage();
    // Without a frame yet there is no range to set, and the scroll bars stay in their live state.
    if (st->RangeLast > 0) SetDataRange(st->RangeFirst, st->RangeLast);
    // When the pie shows the current frame, it follows SetCurrentFrame instead.
    if (!pieFrame_) UpdatePie();
    FitStatAxes();
}

// The model's points a series does not show yet; with refill all of them again.
void TSecStatSide::FillPanel(int panel, bool refill) {
    const TSecStatistics* st = Stats();
    TPanelParts& p = parts_[static_cast<std::size_t>(panel)];
    if (st == nullptr) return;
    const bool misfire = panel == spMisfire;
    for (int s = 0; s < kSecSlots; ++s) {
        TChartSeries* line = p.Lines[static_cast<std::size_t>(s)];
        const TStatSeries& src =
            st->Lines[static_cast<std::size_t>(panel)][static_cast<std::size_t>(s)];
        if (refill) line->Clear();
        // After NullIgnitionFailure the misfire lines begin behind the points that were there at
        // that moment. With a base of 7 and an empty series, reading starts at point 7, and a Y of
        // 8 is shown as 1.
        const std::size_t base = misfire ? misfireBase_[static_cast<std::size_t>(s)] : 0;
        for (std::size_t k = base + static_cast<std::size_t>(line->Count()); k < src.size(); ++k)
            line->AddXY(src[k].X, src[k].Y - static_cast<double>(base));
    }
    // A refill follows a change of the storage unit, which does not concern the speed, so the
    // speed line keeps its points.
    if (!refill) {
        const TStatSeries& rpm = st->RpmLines[static_cast<std::size_t>(panel)];
        for (auto k = static_cast<std::size_t>(p.Rpm->Count()); k < rpm.size(); ++k)
            p.Rpm->AddXY(rpm[k].X, rpm[k].Y);
    }
    FillBars(panel);
}

// Sets the three stacked parts of each existing bar. The values start at 0, so a slot without
// valid data gets an empty bar, which BarRange and StatBarAfterDraw both pass over.
void TSecStatSide::FillBars(int panel) {
    const TSecStatistics* st = Stats();
    TPanelParts& p = parts_[static_cast<std::size_t>(panel)];
    const int count = p.Bars[0]->Count();
    for (int j = 0; j < count; ++j) {
        const auto slot = static_cast<std::size_t>(SlotOf(j));
        std::array<double, 3> v{};
        if (st != nullptr && panel == spMisfire) {
            // The statistics go on counting from the start; what was there when the user zeroed
            // the chart is subtracted for display alone.
            for (std::size_t k = 0; k < 3; ++k)
                v[k] = static_cast<double>(st->MisfireBars[k][slot] - misfireBarBase_[k][slot]);
        } else if (st != nullptr) {
            const TSecBar& b = st->Bars[static_cast<std::size_t>(panel)][slot];
            // Stacked parts are differences: a minimum of 8, a mean of 10 and a maximum of 15
            // become 8, 2 and 5. The first part is then the minimum, the first two together the
            // mean and all three the maximum, which the axis fit and the bar texts rely on.
            if (b.Valid) v = {b.Min, b.Mean - b.Min, b.Max - b.Mean};
        }
        for (std::size_t k = 0; k < 3; ++k) p.Bars[k]->SetYValue(j, v[k]);
    }
    p.Bar->Invalidate();
}

// Changes just the colours of the existing bars, so values and zoom survive a switch of the paint
// mode.
void TSecStatSide::RecolourBars() {
    for (TPanelParts& p : parts_)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < p.Bars[static_cast<std::size_t>(k)]->Count(); ++j)
                p.Bars[static_cast<std::size_t>(k)]->SetValueColor(
                    j, BarColor(k, SlotColour(SlotOf(j)), state_.BarPaintMode));
    for (TPanelParts& p : parts_) p.Bar->Invalidate();
}

// Frames first..last, step 1. A bar still live, or one that showed all its data, shows the
// whole range; otherwise its view stays at the end it showed.
void TSecStatSide::SetDataRange(std::int64_t first, std::int64_t last) {
    const auto lo = static_cast<double>(first), hi = static_cast<double>(last);
    const auto apply = [lo, hi](TScrollBarModel& m) {
        // Has to be decided before the new range is set, as it compares the view with the old one.
        // A view of 1..40 over data of 1..40 grows to 1..60 with the data; a view of 10..20 does
        // not.
        const bool whole = !m.DataMode || (m.ViewMin <= m.DataMin && m.ViewMax >= m.DataMax);
        m.SetDataRangeAuto(true, whole, lo, hi, 1);
    };
    for (TPanelParts& p : parts_) apply(p.Scroll->Model());
    apply(cscbStatRpm_->Model());
}

// Switches all panels between bars and history. The border and the bottom margin change together:
// without the bottom line the scroll bar reaches down to the edge of the panel.
void TSecStatSide::ChangeViewStatPanel() {
    for (TPanelParts& p : parts_) {
        p.Stack->setCurrentIndex(state_.LineChart ? 1 : 0);
        p.Scroll->setEnabled(state_.LineChart);
        // The cast holds because BuildPanels creates each panel as a TStatFrame.
        auto* frame = static_cast<TStatFrame*>(p.Panel);
        frame->Bottom = !state_.LineChart;
        p.Body->setContentsMargins(1, kCaptionHeight + 1, 1, frame->Bottom ? 1 : 0);
        frame->update();
    }
}

// Fits the value axes of all charts to their data. It has to run after the bars are filled and
// after a change of unit or automatic scaling. AutoScale decides whether the lower end follows the
// data or stays at 0.
void TSecStatSide::FitStatAxes() {
    const TSecStatistics* st = Stats();
    for (int i = 0; i < kSecStatPanels; ++i) {
        TPanelParts& p = parts_[static_cast<std::size_t>(i)];
        std::vector<TStatBarValue> bars;
        for (int j = 0; j < p.Bars[0]->Count(); ++j) {
            const double a = p.Bars[0]->YValues.Value(j), b = p.Bars[1]->YValues.Value(j),
                         c = p.Bars[2]->YValues.Value(j);
            // The first part is the minimum and the sum of the three the maximum, the reverse of
            // what FillBars has split.
            bars.push_back({a, a + b + c});
        }
        const TStatRange r = BarRange(bars, true, state_.AutoScale);
        p.Bar->LeftAxis()->SetMinMax(r.Min, r.Max);
        std::vector<const TStatSeries*> lines;
        if (st != nullptr)
            for (int s = 0; s < kSecSlots; ++s)
                if (p.Lines[static_cast<std::size_t>(s)]->Active())
                    lines.push_back(
                        &st->Lines[static_cast<std::size_t>(i)][static_cast<std::size_t>(s)]);
        const TStatRange l = SeriesRange(lines, true, state_.AutoScale);
        p.Line->LeftAxis()->SetMinMax(l.Min, l.Max);
    }
    // The speed line of panel 0 stands for all panels, so their right axes and the page's speed
    // axis show the same range.
    const TStatRange rpm = RpmRange(st != nullptr ? st->RpmLines[0] : TStatSeries{});
    for (TPanelParts& p : parts_) p.Line->RightAxis()->SetMinMax(rpm.Min, rpm.Max);
    statTools_[3]->SetMinMax(rpm.Min, rpm.Max);
    const std::array<const std::array<TStatSeries, kSecSlots>*, 3> page = {
        st != nullptr ? &st->StatT : nullptr, st != nullptr ? &st->StatD : nullptr,
        st != nullptr ? &st->StatF : nullptr};
    for (std::size_t g = 0; g < 3; ++g) {
        std::vector<const TStatSeries*> lines;
        if (page[g] != nullptr)
            for (const TStatSeries& s : *page[g]) lines.push_back(&s);
        // The misfires cannot be negative and are clamped at 0. Time and deviation are not
        // clamped, as a deviation may lie on either side of 0.
        const TStatRange r = SeriesRange(lines, g == 2, true);
        statTools_[g]->SetMinMax(r.Min, r.Max);
    }
    for (TPanelParts& p : parts_) {
        p.Bar->Invalidate();
        p.Line->Invalidate();
    }
    chStatRpm_->Invalidate();
}

// Adds to the finished bar chart what the series do not draw: an outline around the whole stack
// and, if asked for, a value at the foot of the bar. All positions come from the axes, so the
// additions follow the present scale.
void TSecStatSide::StatBarAfterDraw(int panel, TChart& chart, TCanvas& canvas) {
    const TPanelParts& p = parts_[static_cast<std::size_t>(panel)];
    const bool misfire = panel == spMisfire;
    const bool uniform = state_.BarPaintMode;
    TChartAxis* x = chart.BottomAxis();
    TChartAxis* y = chart.LeftAxis();
    const int count = p.Bars[0]->Count();
    for (int j = 0; j < count; ++j) {
        const double a = p.Bars[0]->YValues.Value(j), b = p.Bars[1]->YValues.Value(j),
                     c = p.Bars[2]->YValues.Value(j);
        // An empty bar has no height, and its outline and a "0" would look like a measured value.
        if (a == 0 && b == 0 && c == 0) continue;
        const double half = 0.45;
        const int left = x->CalcPosValue(j - half), right = x->CalcPosValue(j + half);
        const int top = y->CalcPosValue(a + b + c), bottom = y->CalcPosValue(0);
        canvas.Brush.Color = uniform ? kUniformBarColours[0] : SlotColour(SlotOf(j));
        canvas.FrameRect({left, std::min(top, bottom), right + 1, std::max(top, bottom) + 1});
        if (!state_.BarAvrValue) continue;
        // For the misfires the three parts add up to the total count; for the other panels the
        // first two add up to the mean.
        const double value = misfire ? a + b + c : a + b;
        const std::string text = BarValueText(value, misfire);
        canvas.Font = TFont{};
        canvas.Font.Name = "Arial";
        canvas.Font.SetHeight(BarFontHeight(left, right));
        const int textHeight = canvas.TextHeight(text);
        // The text stands on the foot of the bar with one pixel to spare. In a low bar it can
        // therefore reach beyond the top, which is why BarTextBlack compares the two rows.
        const int textTop = bottom - textHeight - 1;
        const int avrTop = y->CalcPosValue(a + b);
        canvas.Font.Color =
            BarTextBlack(uniform, textTop, top, avrTop, canvas.Font.PixelHeight(), chart.Color())
                ? clBlack
                : clWhite;
        canvas.Brush.Style = bsClear;
        canvas.TextOut((left + right - canvas.TextWidth(text)) / 2, textTop, text);
        canvas.Brush.Style = bsSolid;
    }
}

// Watches two kinds of widget: the panel area, whose new size is passed on to the layout, and the
// history charts, for double clicks and Shift clicks. Everything else goes to the base class.
bool TSecStatSide::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        // The filter is installed before BuildPanels has created the layout.
        if (panels_ != nullptr) panels_->CheckSize();
        return false;
    }
    for (int i = 0; i < kSecStatPanels; ++i) {
        TPanelParts& p = parts_[static_cast<std::size_t>(i)];
        if (watched != p.Line) continue;
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonPress) break;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonDblClick) {
            LineChartDblClick(i, mouse->position().toPoint().x());
            // The double click is used up here, while the Shift click below returns false so that
            // the chart still receives the press.
            return true;
        }
        if (mouse->modifiers() & Qt::ShiftModifier) {
            // The clicked panel's bar leads the others.
            SyncLineCharts(p.Scroll);
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Turns the pixel column into an axis value and the value into the nearest frame: 17.4 opens frame
// 17. FrameAt returns 0 for a click outside the data, and nothing is opened then.
void TSecStatSide::LineChartDblClick(int panel, int x) {
    const TSecStatistics* st = Stats();
    if (st == nullptr) return;
    const double at = parts_[static_cast<std::size_t>(panel)].Line->BottomAxis()->CalcPosPoint(x);
    const std::int64_t frame =
        FrameAt(at, static_cast<std::int64_t>(analysis_->Engine().Prm.Results.Frames.size()));
    if (frame > 0 && ShowFrame) ShowFrame(static_cast<int>(frame));
}

// Called on each change of view of any scroll bar, including the changes SyncLineCharts makes
// itself. While syncSource_ is set, these are ignored; without that the bars would keep triggering
// one another.
void TSecStatSide::ChangeLineChart(TChartScrollControlBar* source) {
    if (syncSource_ != nullptr || (!state_.SynchroScroll && !synchroStat_)) return;
    SyncLineCharts(source);
}

// Copies the view of one bar to the others. Two flags decide how far it goes: SynchroScroll links
// the panels with each other, synchroStat_ links the page with the panels in both directions.
// syncSource_ is set during the copying and must be cleared at the end, or all later changes would
// be ignored.
void TSecStatSide::SyncLineCharts(TChartScrollControlBar* source) {
    if (syncSource_ != nullptr) return;
    syncSource_ = source;
    const bool fromPage = source == cscbStatRpm_;
    const double lo = source->Model().ViewMin, hi = source->Model().ViewMax;
    if ((!fromPage && state_.SynchroScroll) || (fromPage && synchroStat_))
        for (TPanelParts& p : parts_)
            if (p.Scroll != source) p.Scroll->Model().SetView(lo, hi);
    if (!fromPage && synchroStat_) cscbStatRpm_->Model().SetView(lo, hi);
    syncSource_ = nullptr;
}

void TSecStatSide::SetLineChart(bool on) {
    state_.LineChart = on;
    ChangeViewStatPanel();
}

void TSecStatSide::SetAutoScale(bool on) {
    state_.AutoScale = on;
    FitStatAxes();
}

// Does not align the charts at once; the next change of a view does.
void TSecStatSide::SetSynchroScroll(bool on) {
    state_.SynchroScroll = on;
}

// The right axes need no new fit, because FitStatAxes sets their range whether or not the line is
// shown.
void TSecStatSide::SetRpm(bool on) {
    state_.Rpm = on;
    for (TPanelParts& p : parts_) {
        p.Rpm->SetActive(on);
        p.Line->Invalidate();
    }
}

void TSecStatSide::SetAxisLabel(bool on) {
    state_.AxisLabel = on;
    for (TPanelParts& p : parts_) {
        p.Bar->LeftAxis()->Labels = on;
        p.Line->LeftAxis()->Labels = on;
        p.Line->RightAxis()->Labels = on;
        p.Bar->Invalidate();
        p.Line->Invalidate();
    }
}

void TSecStatSide::SetBarAvrValue(bool on) {
    state_.BarAvrValue = on;
    for (TPanelParts& p : parts_) p.Bar->Invalidate();
}

void TSecStatSide::SetBarPaintMode(bool on) {
    state_.BarPaintMode = on;
    RecolourBars();
}

// Without a result the unit is just remembered. With one, the storage lines are drawn again from
// the start, since appending would leave the points in the old unit in place.
void TSecStatSide::SetStorageUnit(int unit) {
    unit = std::clamp(unit, 0, 2);
    if (unit == state_.StorageUnit) return;
    state_.StorageUnit = unit;
    if (Stats() == nullptr) return;
    // The owner is told first: the refill below reads the statistics, so whatever the owner
    // converts has to be converted by then.
    if (StorageUnitChanged) StorageUnitChanged();
    FillPanel(spStorage, true);
    FitStatAxes();
}

void TSecStatSide::AlignPanels() {
    panels_->Layout().AlignFractions();
}

// Starts the misfire display again from zero without touching the statistics. The present point
// counts and bar values become bases, which FillPanel and FillBars subtract from then on: with 5
// misfires at this moment, the sixth is shown as 1. ResetStatCharts drops the bases.
void TSecStatSide::NullIgnitionFailure() {
    TPanelParts& p = parts_[spMisfire];
    const TSecStatistics* st = Stats();
    for (int s = 0; s < kSecSlots; ++s) {
        p.Lines[static_cast<std::size_t>(s)]->Clear();
        if (st != nullptr)
            misfireBase_[static_cast<std::size_t>(s)] =
                st->Lines[spMisfire][static_cast<std::size_t>(s)].size();
    }
    if (st != nullptr) misfireBarBase_ = st->MisfireBars;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < p.Bars[static_cast<std::size_t>(k)]->Count(); ++j)
            p.Bars[static_cast<std::size_t>(k)]->SetYValue(j, 0);
    p.Bar->Invalidate();
    p.Line->Invalidate();
}

// Returns true when the key was used, so that the caller can pass on the others. The letters go
// through the same setters as other controls, which keeps state and charts in step.
bool TSecStatSide::HandleKey(QKeyEvent* event) {
    // The panels' letters are plain keys: with Ctrl or Alt a letter belongs to the main
    // menu (Ctrl+Q "Выход", Ctrl+R, Alt+S …), never to the statistics.
    const bool letter = event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z;
    if (letter && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
    switch (event->key()) {
        case Qt::Key_A:
            SetAutoScale(!state_.AutoScale);
            return true;
        case Qt::Key_B:
            SetLineChart(false);
            return true;
        case Qt::Key_L:
            SetLineChart(true);
            return true;
        case Qt::Key_S:
            SetSynchroScroll(!state_.SynchroScroll);
            return true;
        case Qt::Key_J:
            AlignPanels();
            return true;
        case Qt::Key_Q:
            SetStatistics(!statShown_);
            return true;
        case Qt::Key_Z:
            NullIgnitionFailure();
            return true;
        case Qt::Key_F:
            SetRpm(!state_.Rpm);
            return true;
        case Qt::Key_H:
            SetBarPaintMode(!state_.BarPaintMode);
            return true;
        case Qt::Key_V:
            SetBarAvrValue(!state_.BarAvrValue);
            return true;
        case Qt::Key_T:
            SetAxisLabel(!state_.AxisLabel);
            return true;
        case Qt::Key_M:
            // The keys M, D and P choose the storage units 0, 1 and 2, the range SetStorageUnit
            // accepts.
            SetStorageUnit(0);
            return true;
        case Qt::Key_D:
            SetStorageUnit(1);
            return true;
        case Qt::Key_P:
            SetStorageUnit(2);
            return true;
        case Qt::Key_F12:
            if (event->modifiers() != Qt::NoModifier) return false;
            // This class just keeps the flag; opening and closing the side is left to the owner
            // behind SideClosed.
            sideClosed_ = !sideClosed_;
            if (SideClosed) SideClosed(sideClosed_);
            return true;
        default:
            return false;
    }
}

// ---- State ----

void TSecStatSide::ApplyState(const TSecStatState& state) {
    // The former state is needed twice: to replace an invalid unit and to find out below whether
    // the unit has changed.
    const TSecStatState old = state_;
    state_ = state;
    // A unit that is none of the three keeps the one shown.
    if (state.StorageUnit < 0 || state.StorageUnit > 2) state_.StorageUnit = old.StorageUnit;
    ChangeViewStatPanel();
    SetRpm(state_.Rpm);
    SetAxisLabel(state_.AxisLabel);
    RecolourBars();
    ApplyKeys(state.Keys);
    if (old.StorageUnit != state_.StorageUnit && Stats() != nullptr) {
        if (StorageUnitChanged) StorageUnitChanged();
        FillPanel(spStorage, true);
    }
    // Comes last because the range depends on AutoScale and on the storage values, and both may
    // have changed above.
    FitStatAxes();
}

// Copies the keys into a temporary IniFile, so that the panel layout and the typed reads can use
// the usual interface. The present value is the default of each read here, so a missing key
// changes nothing.
void TSecStatSide::ApplyKeys(const std::map<std::string, std::string>& keys) {
    IniFile ini;
    for (const auto& [k, v] : keys) ini.WriteString(kSection, k, v);
    panels_->LoadFromIni(ini, kSection, "StatPanel");
    sideClosed_ = ini.ReadBool(kSection, "spMain.Closed", sideClosed_);
    statViewMode_ = ini.ReadBool(kSection, "StatViewMode", statViewMode_);
    pieFrame_ = ini.ReadBool(kSection, "StatPieFrame", pieFrame_);
    statRpm_ = ini.ReadBool(kSection, "btStatRpm", statRpm_);
    // Both buttons are stored although they are opposites. If btStatPie is present it decides; if
    // it is missing, the default gives back what btStatRpm has set.
    statRpm_ = !ini.ReadBool(kSection, "btStatPie", !statRpm_);
    statGroups_[0] = ini.ReadBool(kSection, "btStatCycleTime", statGroups_[0]);
    statGroups_[1] = ini.ReadBool(kSection, "btStatCycleDevi", statGroups_[1]);
    statGroups_[2] = ini.ReadBool(kSection, "btStatCycleFail", statGroups_[2]);
    synchroStat_ = ini.ReadBool(kSection, "btSynchroStat", synchroStat_);
    statRpmAvr_ = ini.ReadBool(kSection, "btStatRpmAvr", statRpmAvr_);
    const bool shown = ini.ReadBool(kSection, "btStatistics", statShown_);
    ShowStatRpmPie(statRpm_);
    for (int g = 0; g < 3; ++g) ShowStatGroup(g, statGroups_[static_cast<std::size_t>(g)]);
    SetStatRpmAvr(statRpmAvr_);
    // Placing the statistics rebuilds the containers, so it is done just for a real change. The
    // view mode has been read by now, and PlaceStatistics depends on it.
    if (shown != statShown_) SetStatistics(shown);
    LoadToolKeys(ini);
    // The restored flag may have switched the pie between the current frame and all frames.
    UpdatePie();
}

// Restores the axis tools and the cursors of the scroll bars. The key names are put together in
// the same way as in SaveToolKeys, and a key changed in one of the two has to be changed in the
// other.
void TSecStatSide::LoadToolKeys(const IniFile& ini) {
    for (std::size_t a = 0; a < statTools_.size(); ++a) {
        TAxisControlToolEx* t = statTools_[a];
        const std::string n = kStatToolNames[a];
        // Each setter keeps the present value for what is not a number or out of order.
        t->SetSDS(ini.ReadFloat(kSection, n + ".Shift", t->Shift()),
                  ini.ReadFloat(kSection, n + ".Drift", t->Drift()),
                  ini.ReadFloat(kSection, n + ".Scale", t->Scale()));
        t->SetPosition(ini.ReadFloat(kSection, n + ".StartPosition", t->StartPosition()),
                       ini.ReadFloat(kSection, n + ".EndPosition", t->EndPosition()));
        t->SetVisibleGrid(ini.ReadBool(kSection, n + ".VisibleGrid", t->VisibleGrid()));
        t->SetVisibleLabel(ini.ReadBool(kSection, n + ".VisibleLabel", t->VisibleLabel()));
        t->VisibleZoomViewfinder =
            ini.ReadBool(kSection, n + ".VisibleZoomViewfinder", t->VisibleZoomViewfinder);
        t->SetVisibleMarker(ini.ReadBool(kSection, n + ".VisibleMarker", t->VisibleMarker()));
        // The speed tool has a marker box where the group tools have a frame, so the key differs
        // with the index.
        if (a == 3)
            t->SetVisibleMarkerBox(
                ini.ReadBool(kSection, n + ".VisibleMarkerBox", t->VisibleMarkerBox()));
        else
            t->SetVisibleFrame(ini.ReadBool(kSection, n + ".VisibleFrame", t->VisibleFrame()));
    }
    // Runs one step past the panels: the last turn is the scroll bar of the page, which has its
    // own name, while the panels use cscbLine0 to cscbLine4.
    for (int i = 0; i <= kSecStatPanels; ++i) {
        TChartScrollControlBar* bar =
            i < kSecStatPanels ? parts_[static_cast<std::size_t>(i)].Scroll : cscbStatRpm_;
        const std::string n = i < kSecStatPanels ? "cscbLine" + std::to_string(i) : "cscbStatRpm";
        bar->SetHollowCross(ini.ReadBool(kSection, n + ".CursorHollowCross", bar->HollowCross()));
        bar->SetViewfinder(ini.ReadBool(kSection, n + ".VisibleViewfinder", bar->Viewfinder()));
    }
    chStatRpm_->Invalidate();
}

// Writes what LoadToolKeys reads, under the same names and with the same exception for the speed
// tool.
void TSecStatSide::SaveToolKeys(IniFile& ini) const {
    for (std::size_t a = 0; a < statTools_.size(); ++a) {
        const TAxisControlToolEx* t = statTools_[a];
        const std::string n = kStatToolNames[a];
        ini.WriteFloat(kSection, n + ".Shift", t->Shift());
        ini.WriteFloat(kSection, n + ".Drift", t->Drift());
        ini.WriteFloat(kSection, n + ".Scale", t->Scale());
        ini.WriteFloat(kSection, n + ".StartPosition", t->StartPosition());
        ini.WriteFloat(kSection, n + ".EndPosition", t->EndPosition());
        ini.WriteBool(kSection, n + ".VisibleGrid", t->VisibleGrid());
        ini.WriteBool(kSection, n + ".VisibleLabel", t->VisibleLabel());
        ini.WriteBool(kSection, n + ".VisibleZoomViewfinder", t->VisibleZoomViewfinder);
        ini.WriteBool(kSection, n + ".VisibleMarker", t->VisibleMarker());
        if (a == 3)
            ini.WriteBool(kSection, n + ".VisibleMarkerBox", t->VisibleMarkerBox());
        else
            ini.WriteBool(kSection, n + ".VisibleFrame", t->VisibleFrame());
    }
    for (int i = 0; i <= kSecStatPanels; ++i) {
        const TChartScrollControlBar* bar =
            i < kSecStatPanels ? parts_[static_cast<std::size_t>(i)].Scroll : cscbStatRpm_;
        const std::string n = i < kSecStatPanels ? "cscbLine" + std::to_string(i) : "cscbStatRpm";
        ini.WriteBool(kSection, n + ".CursorHollowCross", bar->HollowCross());
        ini.WriteBool(kSection, n + ".VisibleViewfinder", bar->Viewfinder());
    }
}

// Collects the state as the counterpart of ApplyState. The layout and the tools write into a
// temporary IniFile, whose lines are then split into keys and values; the page's own flags are
// added afterwards and win over keys of the same name.
TSecStatState TSecStatSide::State() const {
    // Starts from the stored state together with the keys it was given, so keys this class does
    // not write itself are handed back unchanged.
    TSecStatState s = state_;
    IniFile ini;
    panels_->SaveToIni(ini, kSection, "StatPanel", false);
    SaveToolKeys(ini);
    for (const std::string& line : ini.ReadSectionValues(kSection)) {
        const std::size_t eq = line.find('=');
        // Splits at the first equals sign, so a value may contain further ones.
        if (eq != std::string::npos) s.Keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    s.Keys["spMain.Closed"] = Bool(sideClosed_);
    s.Keys["StatViewMode"] = Bool(statViewMode_);
    s.Keys["StatPieFrame"] = Bool(pieFrame_);
    s.Keys["btStatistics"] = Bool(statShown_);
    s.Keys["btStatRpm"] = Bool(statRpm_);
    s.Keys["btStatPie"] = Bool(!statRpm_);
    s.Keys["btStatCycleTime"] = Bool(statGroups_[0]);
    s.Keys["btStatCycleDevi"] = Bool(statGroups_[1]);
    s.Keys["btStatCycleFail"] = Bool(statGroups_[2]);
    s.Keys["btSynchroStat"] = Bool(synchroStat_);
    s.Keys["btStatRpmAvr"] = Bool(statRpmAvr_);
    return s;
}

}  // namespace vx
