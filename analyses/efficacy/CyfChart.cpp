/*
 * Builds the efficacy window's main chart with its legend, menus and scroll bar, and keeps them in
 * step with the settings and the engine's results. Cylinders, spark advance, rpm and the eight
 * channels share one entry number, which indexes the series, axes, legend panels, check boxes and
 * stored settings alike. ShowResults copies finished results into the series, while the recorded
 * channels are fetched during painting by DrawOverlay, straight from the record or from a summary
 * made in the background. Handlers change the shared settings or just ask for a repaint, and the
 * drawing callbacks then read the buttons and settings.
 */
#include "analyses/efficacy/CyfChart.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/AxisToolKeys.h"
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/efficacy/CyfLegendPanel.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/BackgroundWork.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/MenuEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/QtBridge.h"
#include "toolkit/SpeedButton.h"

namespace vx {

namespace {

// Indexed by entry, so the order has to follow the entry constants: cylinder places first, then
// spark advance, rpm and the channels.
const char* const kEntryNames[kCyfEntries] = {"srC1",  "srC2",  "srC3",  "srC4",  "srC5",  "srC6",
                                              "srC7",  "srC8",  "srC9",  "srC10", "srC11", "srC12",
                                              "srSA",  "srRpm", "srCh0", "srCh1", "srCh2", "srCh3",
                                              "srCh4", "srCh5", "srCh6", "srCh7"};

// The axis popup's items by entry.
axisctl::TBasicMenuItems PopupItems(int entry) {
    using namespace axisctl;
    // A set of bits, one per menu item, bit i standing for item i.
    TBasicMenuItems items = 0;
    for (TBasicMenuItem i :
         {bmGrid, bmLabel, bmMarker, bmSeparator1, bmAxisLeft, bmAxisRight, bmSeparator2,
          bmMarkerBox, bmSeparator3, bmWidth, bmWidth1, bmWidth2, bmWidth3, bmWidth4, bmWidth5})
        items |= 1u << i;
    // Cylinder entries get no colour item, as UpdateCylinderView takes their colour from the
    // cylinder number. The signal box is offered for channels alone.
    if (entry >= kCyfSaEntry) items |= 1u << bmColor;
    if (entry >= kCyfChannelEntry) items |= 1u << bmSignalBox;
    return items;
}

}  // namespace

// The order matters: ApplyState writes to the axes, check boxes and spark advance by load
// controls, and ResetBars to the bar series, so everything has to be built before them. The window
// is the QObject parent and deletes this object.
TCyfViews::TCyfViews(TfmCyf& window) : QObject(&window), w_(window), s_(window.Settings()) {
    BuildMain(w_.chMainHost);
    BuildMenus();
    BuildBars();
    BuildSaLoad(w_.tsSaLoad);
    ApplyState();
    ResetBars();
}

// A record summary asked for: the record, channels and sensor lines, and what came of it.
struct TCyfViews::TSummaryJob {
    TSignalSource Source;
    std::array<bool, 8> Wanted{};
    std::array<TCyfSensorCopy, 8> Sensors{};
    // Set on the GUI side and read by the running Build through a pointer, hence atomic.
    std::atomic<bool> Stop{false};
    std::shared_ptr<TCyfRecordSummary> Result;
    // Ok and Result are written by the background step and read in the completion step that
    // follows it.
    bool Ok = false;

    // Two sources count as one record when length, rate and storage place agree, so two files of
    // equal length stay apart.
    bool SameRecord(const TSignalSource& s) const {
        return s.Header.Samples == Source.Header.Samples && s.Header.Rate == Source.Header.Rate &&
               s.Place.File == Source.Place.File && s.Place.FileOffset == Source.Place.FileOffset &&
               s.Place.Memory == Source.Place.Memory;
    }
    // Stricter than SameRecord: the channels and sensor lines must match too. SummaryFor uses it
    // for running and failed jobs, while a finished summary may also serve a smaller request.
    bool Same(const TSignalSource& s, const std::array<bool, 8>& wanted,
              const std::array<TCyfSensorCopy, 8>& sensors) const {
        return SameRecord(s) && wanted == Wanted && sensors == Sensors;
    }
};

// A running job is told to stop, and its completion step finds the QPointer empty. The panels are
// children of the window's widgets and can outlive this object, so the filters are taken off them
// first.
TCyfViews::~TCyfViews() {
    DropSummary();
    pnCs->removeEventFilter(this);
    pnSaLoad->removeEventFilter(this);
    for (QWidget* p : pnEntry) p->removeEventFilter(this);
}

bool TCyfViews::HasResult() const {
    return w_.HasResults();
}
const TCyfEngine& TCyfViews::Engine() const {
    return w_.Engine();
}
// True while the online analysis runs and its final pass is still to come; a calculation in
// progress does not count.
bool TCyfViews::Live() const {
    return !w_.Calculating() && Engine().LiveRunning && !Engine().FinalPassDone;
}
// The count is held within the cylinder entries, so loops over it stay inside the per-entry
// arrays; a stored 0 is taken as 1.
int TCyfViews::Cylinders() const {
    return std::clamp<int>(w_.RunPrm().Cylinders, 1, kCyfCylinderEntries);
}

// ---------------------------------------------------------------------------------------
// Building

void TCyfViews::BuildMain(QWidget* host) {
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chMain = new TChart(host);
    chMain->setObjectName("chMainChart");
    chMain->SetColor(clWhite);
    chMain->LeftAxis()->SetVisible(false);
    TChartAxis* bottom = chMain->BottomAxis();
    bottom->Grid.Style = psDot;
    bottom->Grid.Color = clSilver;
    srCmpAvr = chMain->AddSeries<TFastLineSeries>();
    srCmpAvr->Name = "srCmpAvr";
    for (int e = 0; e < kCyfEntries; ++e) {
        TChartAxis* a = chMain->AddCustomAxis();
        a->Grid.Style = psDot;
        a->Grid.Color = clSilver;
        TChartSeries* sr = nullptr;
        if (e < kCyfCylinderEntries) {
            auto* line = chMain->AddSeries<TLineSeries>();
            line->Pointer.Style = psCircle;
            line->Pointer.HorizSize = line->Pointer.VertSize = 1;
            line->Pointer.Visible = false;
            sr = line;
        } else {
            sr = chMain->AddSeries<TFastLineSeries>();
        }
        sr->Name = kEntryNames[e];
        // An axis of its own lets each graph be moved and scaled apart from the others, whatever
        // its unit.
        sr->SetVertAxis(a);
        series[static_cast<std::size_t>(e)] = sr;
        auto* t = new TAxisControlToolEx(chMain);
        t->InitOrder = static_cast<std::uint8_t>(e);
        t->SetAxisVName(GetAxisName(*chMain, a));
        t->SetParentChart(chMain);
        t->SetSeries(sr);
        t->VisibleBasicPM = PopupItems(e);
        t->SetVisibleMarker(false);
        // A starting state for the grid; ApplyState replaces it, along with the position, labels
        // and line width, by the stored settings.
        t->SetVisibleGrid(e == 0);
        t->SetVisible(false);
        // The -10 .. 10 of the channels also means that no range has been fitted yet: DrawOverlay
        // compares with exactly these ends before it fits the axis to the values. Change both
        // places together.
        if (e < kCyfCylinderEntries)
            t->SetMinMax(kCyfAccDesignMin, kCyfAccDesignMax);
        else if (e == kCyfSaEntry)
            t->SetMinMax(kCyfSaDesignMin, kCyfSaDesignMax);
        else if (e == kCyfRpmEntry)
            t->SetMinMax(kCyfRpmDesignMin, kCyfRpmDesignMax);
        else
            t->SetMinMax(-10, 10);
        t->SetAxisLayout(e < kCyfSaEntry ? alLeft : alRight);
        // Runs when the axis is brought forward by its own tool as well; topEntry_ then steers the
        // cursor text and the synchronised cylinder axes.
        t->OnBringToTop = [this, e](TAxisControlToolEx*) {
            // The axis' series comes to the front of the chart.
            topEntry_ = e;
            chMain->MoveAxisLast(chMain->CustomAxis(e));
        };
        // The colour is stored before the update, because UpdateExtraColors takes it from the
        // settings and not from the tool.
        if (e >= kCyfSaEntry)
            t->OnSelectColor = [this, e](TAxisControlToolEx* sender) {
                s_.Colors[static_cast<std::size_t>(e)] = sender->Color();
                UpdateExtraColors();
            };
        axes[static_cast<std::size_t>(e)] = t;
    }
    // The two time markers, the scroll bar's markers 1 and 2.
    const auto markers = MakeRedBlueMarkerPair(
        *chMain, 0.25, 0.75, [this](TMarkerToolEx*) { ChangeMarkerPos(); },
        [this](TMarkerToolEx* sender) { DblClickMarker(sender); });
    // The order of the pair decides which marker is T1; the read-outs and DblClickMarker tell them
    // apart by these two pointers.
    mrtxM1 = markers[0];
    mrtxM2 = markers[1];
    // The selection, bound to the scroll bar below; a double click hands it to every bar.
    stxMain = new TSelectedToolEx(chMain);
    stxMain->setObjectName("stxMain");
    stxMain->SetParentChart(chMain);
    stxMain->OnDblClick = [this](TSelectedToolEx* t) {
        if (t->Selected()) SetSelectionEverywhere(t->SelMin(), t->SelMax());
    };
    // The marker position box: T1, T2 and their interval in the markers' colours.
    MarkerPosBox = new TGridBoxToolEx(chMain);
    MarkerPosBox->setObjectName("MarkerPosBox");
    MarkerPosBox->SetParentChart(chMain);
    MarkerPosBox->SetColRow(1, 3);
    MarkerPosBox->SetSize(130, 48);
    // Taken from the markers' own pens, so the markers have to exist before the box is filled.
    const TColor rowColours[3] = {mrtxM1->Pen().Color, mrtxM2->Pen().Color, clBlack};
    const char* rowHints[3] = {"Значение времени под маркером 1", "Значение времени под маркером 2",
                               "Интервал времени между маркерами"};
    for (int r = 0; r < 3; ++r) {
        MarkerPosBox->SetCellFontColor(0, r, rowColours[r]);
        MarkerPosBox->SetCellHint(0, r, rowHints[r]);
    }
    // Hidden before the callback below is attached, so this first hiding is not reported to the
    // window.
    MarkerPosBox->SetVisible(false);
    MarkerPosBox->OnBoxVisibleChange = [this](TCustomBoxToolEx* box) {
        if (MarkerBoxVisibleChanged) MarkerBoxVisibleChanged(box->Visible());
    };
    // Marker sizes, synchronised axes, zero lines and channel data are brought up to date during
    // painting. That is why many handlers need do no more than invalidate the chart.
    chMain->OnBeforeDrawChart = [this](TChart&, TCanvas&) { BeforeDrawChart(); };
    chMain->OnBeforeDrawSeries = [this](TChart&, TCanvas& c) { BeforeDrawSeries(c); };
    column->addWidget(chMain, 1);
    BuildLegend(host);
    column->addWidget(pnCs);
    cscbMain = new TChartScrollControlBar(host);
    cscbMain->setObjectName("cscbMain");
    cscbMain->Binding().SetChart(chMain);
    cscbMain->setFixedHeight(kBarDefaultHeight);
    // A starting span of 0 .. 10 with view lengths between 0.1 and 100, in force until ShowResults
    // has a record's own limits.
    cscbMain->Model().SetDataRange(false, 0, 10, 0.1, 100);
    cscbMain->Model().SetView(0, 10);
    cscbMain->Marker1 = mrtxM1;
    cscbMain->Marker2 = mrtxM2;
    cscbMain->Binding().SetSelected(stxMain);
    cscbMain->OnGetCursorPos = [this](TBarChartMouse*, int x, int y, TChartAxis*,
                                      std::string& text) { text = MainCursorText(x, y); };
    // The popup menu is one shared instance, so the box's item is set up for this chart each time
    // the menu opens. It is found by its position, 2, and depends on the order of that menu's
    // items.
    cscbMain->PopupCommands().OnPopupMenu = [this](TChartScrollControlBar*) {
        if (!SetupBoxMenuItem) return;
        if (TMenuItem* item = cscb::TBasicPopupMenu::Instance().Menu().Items().Items(2))
            SetupBoxMenuItem(*item, MarkerPosBox);
    };
    column->addWidget(cscbMain);
}

// The low byte of an item's tag is its distance from kCyfSaEntry; the higher bits carry drawing
// flags and are masked off before comparing. The result is null when no item stands for the entry.
TMenuItem* TCyfViews::SaItem(int entry) const {
    for (int i = 0; i < pmSa->Items().Count(); ++i) {
        TMenuItem* it = pmSa->Items().Items(i);
        if (!it->IsLine() && kCyfSaEntry + (it->Tag & 0xFF) == entry) return it;
    }
    return nullptr;
}

// Brings checks and greying up to date just before the menu opens. Without an oscilloscope
// snapshot the channels are shown as available.
void TCyfViews::SaDropDown() {
    TOscSnapshot snap;
    const bool have = w_.OscSnapshot(snap);
    for (int e = kCyfSaEntry; e < kCyfEntries; ++e) {
        TMenuItem* it = SaItem(e);
        if (it == nullptr) continue;
        it->SetChecked(s_.PanelShown[static_cast<std::size_t>(e)]);
        if (e >= kCyfChannelEntry) {
            const bool off =
                have && !snap.ChannelOn[static_cast<std::size_t>(e - kCyfChannelEntry)];
            // Just the grey flag changes; the low byte must survive, as SaItem finds the entry by
            // it.
            it->Tag = off ? (it->Tag | itGrayText) : (it->Tag & ~itGrayText);
        }
    }
}

void TCyfViews::BuildLegend(QWidget* host) {
    pnCs = new QWidget(host);
    pnCs->setObjectName("pnCs");
    pnCs->setFixedHeight(20);
    pnCs->installEventFilter(this);
    // One set of mouse actions serves all legend panels: eventFilter passes in the entry number of
    // the panel under the mouse.
    legendMouse_.ToTop = [this](int e) { BringToTop(e); };
    legendMouse_.Bold = [this](int e) { PanelDblClick(e); };
    legendMouse_.Popup = [this](int e, const QPoint& g) {
        axes[static_cast<std::size_t>(e)]->ShowBasicPopupMenu(TPoint{g.x(), g.y()});
    };
    QFont bold = pnCs->font();
    bold.setBold(true);
    for (int e = 0; e < kCyfEntries; ++e) {
        auto* p = new QWidget(pnCs);
        const std::string suffix = e < kCyfCylinderEntries ? "Cylinder" + std::to_string(e + 1)
                                   : e == kCyfSaEntry      ? std::string("Sa")
                                   : e == kCyfRpmEntry
                                       ? std::string("Rpm")
                                       : "Ch" + std::to_string(e - kCyfChannelEntry);
        p->setObjectName(Q("pn" + suffix));
        p->setAutoFillBackground(true);
        // The link from a panel back to its entry, read in eventFilter.
        p->setProperty("tag", e);
        p->installEventFilter(this);
        auto* c = new QCheckBox(p);
        c->setObjectName(Q("cb" + suffix));
        c->setFont(bold);
        c->setAutoFillBackground(false);
        // The new state is stored first because both branches work from s_.Checked. Clicks are
        // dropped while the code itself is setting the boxes or the legend is disabled.
        connect(c, &QCheckBox::clicked, this, [this, e](bool on) {
            if (updating_ || !pnCs->isEnabled()) return;
            s_.Checked[static_cast<std::size_t>(e)] = on;
            if (e < kCyfCylinderEntries)
                CylinderCheckClick(e);
            else
                UpdateExtraVisibility();
        });
        p->hide();
        pnEntry[static_cast<std::size_t>(e)] = p;
        cbEntry[static_cast<std::size_t>(e)] = c;
    }
    cbEntry[kCyfSaEntry]->setText(QString::fromUtf8("УОЗ"));
    cbEntry[kCyfRpmEntry]->setText(QString::fromUtf8("Обороты"));
}

void TCyfViews::BuildMenus() {
    menuPainter_ = std::make_unique<TMenuPainterEx>();
    saMenu_ = std::make_unique<TPopupMenu>(&w_);
    pmSa = saMenu_.get();
    pmSa->SetOwnerDraw(true);
    // The number low is the entry's distance from kCyfSaEntry. It goes into both the click action
    // and the tag, so the two cannot disagree; a shortcut of 0 means none.
    const auto item = [this](int low, const std::string& caption, const char* name,
                             TShortCut shortCut) {
        TMenuItem& it =
            pmSa->Items().Add(caption, [this, low](TMenuItem&) { SelectSa(kCyfSaEntry + low); });
        it.Name = name;
        it.Tag = low | itCheckFrame;
        it.Painter = menuPainter_.get();
        if (shortCut != 0) it.SetShortCut(shortCut);
    };
    item(0, "&УОЗ", "miSaSA", 'I');
    item(1, "&Обороты", "miSaRpm", 'F');
    TMenuItem& line = pmSa->Items().Add("-");
    line.Painter = menuPainter_.get();
    for (int k = 0; k < 8; ++k) {
        const std::string name = "miCh" + std::to_string(k);
        // Channels count from 0 in the code and from 1 on screen: k = 0 gives the caption ending
        // in 1, the shortcut Alt+1 and the entry kCyfChannelEntry.
        item(2 + k, "Канал " + std::to_string(k + 1), name.c_str(),
             static_cast<TShortCut>(scAlt | ('1' + k)));
    }
    w_.btSa->OnClick = [this] {
        SaDropDown();
        const QPoint at = w_.btSa->mapToGlobal(QPoint(0, w_.btSa->height()));
        pmSa->PopupNonModal(TPoint{at.x(), at.y()}, TPM_LEFTALIGN, {});
    };

    alignMenu_ = std::make_unique<TPopupMenu>(&w_);
    pmAxisAlign = alignMenu_.get();
    pmAxisAlign->SetOwnerDraw(true);
    for (int i = 0; i < 3; ++i) {
        TMenuItem& it = pmAxisAlign->Items().Add(kCyfAxisAlignItems[static_cast<std::size_t>(i)],
                                                 [this, i](TMenuItem&) { SelectAxisAlign(i); });
        it.Name = "miAxisAlign" + std::to_string(i);
        // The layout's number, compared with s_.AxisAlign when the menu opens.
        it.Tag = i;
        it.Painter = menuPainter_.get();
    }
    // The main part of the split button applies the current layout again; the arrow part opens the
    // list to choose another.
    w_.btAxisAlignOriginal->OnClick = [this] { SelectAxisAlign(s_.AxisAlign); };
    w_.btAxisAlignDrop->OnClick = [this] {
        // The current layout checked.
        for (int i = 0; i < pmAxisAlign->Items().Count(); ++i)
            pmAxisAlign->Items().Items(i)->SetChecked(pmAxisAlign->Items().Items(i)->Tag ==
                                                      s_.AxisAlign);
        const QPoint at = w_.btAxisAlignDrop->mapToGlobal(QPoint(0, w_.btAxisAlignDrop->height()));
        pmAxisAlign->PopupNonModal(TPoint{at.x(), at.y()}, TPM_LEFTALIGN, {});
    };

    // BeforeDrawChart and BeforeDrawSeries look at these two buttons, so a repaint is enough.
    w_.btSeriesPoint->OnClick = [this] { chMain->Invalidate(); };
    w_.btSeriesZeroLine->OnClick = [this] { chMain->Invalidate(); };
    // Sets the width of every cylinder graph, replacing widths chosen one by one. Releasing the
    // button gives 1, not the earlier widths; the other entries keep theirs.
    w_.btSeriesBold->OnClick = [this] {
        for (int e = 0; e < kCyfCylinderEntries; ++e)
            axes[static_cast<std::size_t>(e)]->SetSeriesWidth(w_.btSeriesBold->Down() ? 2 : 1);
        chMain->Invalidate();
    };
    w_.btCsPanel->OnClick = [this] { pnCs->setVisible(w_.btCsPanel->Down()); };
    w_.btAutoScale->OnClick = [this] {
        AutoScaleAxes();
        ScaleBars();
    };
}

// ---------------------------------------------------------------------------------------
// Legend

void TCyfViews::UpdateCylinderView() {
    // Marks the changes below as the code's own, so the check box handler does not take them for
    // clicks.
    updating_ = true;
    const TCyfPanelPrm& run = w_.RunPrm();
    const int n = Cylinders();
    if (!HasResult()) {
        // The view length kept between 0.1 and 100 s.
        TScrollBarModel& m = cscbMain->Model();
        // A view length of 0 or less becomes 10; otherwise 250 becomes 100 and 0.02 becomes 0.1.
        const double len = m.ViewLen <= 0 ? 10 : std::clamp(m.ViewLen, 0.1, 100.0);
        // The data range is made at least as long as the view, so that the view set next fits into
        // it.
        m.SetDataRange(false, 0, std::max(len, m.DataMax), 0.1, 100);
        m.SetViewLen(len);
        cscbSaLoad->Model().SetFixedRange(true, kCyfSaLoadRpmMin, kCyfSaLoadRpmMax, 10);
    }
    // At least one cylinder in use stays checked. If the stored checks lie beyond the present
    // count, say place 6 with four cylinders, the first place is checked instead.
    bool any = false;
    for (int s = 0; s < n; ++s) any = any || s_.Checked[static_cast<std::size_t>(s)];
    if (!any) s_.Checked[0] = true;
    for (int s = 0; s < kCyfCylinderEntries; ++s) {
        const auto i = static_cast<std::size_t>(s);
        // Places follow the firing order: with 1-3-4-2, place 1 shows cylinder 3 in that
        // cylinder's colour. Places past the count are hidden below and simply take s + 1.
        const int cyl = s < n ? run.Order[i] : s + 1;
        const TColor colour = CylinderColour(cyl);
        TAxisControlToolEx* t = axes[i];
        t->SetColor(colour);
        t->SetCaption(std::to_string(cyl));
        t->SetVisible(s < n && s_.Checked[i]);
        series[i]->SetColor(colour);
        pnEntry[i]->setVisible(s < n);
        pnEntry[i]->setToolTip(Q(CyfCylinderPanelHint(cyl)));
        cbEntry[i]->setText(QString::number(cyl));
        cbEntry[i]->setChecked(s_.Checked[i]);
        const TColor text = CyfTextColor(colour);
        PaintLegendPanel(pnEntry[i], cbEntry[i], colour, text);
    }
    updating_ = false;
    // Comes after the captions are set, because the check boxes are sized by their text.
    LayoutCylinderPanels();
    chMain->Invalidate();
}

// When the click is refused, the box is checked again on screen and nothing else changes; an
// accepted click refreshes the axes and the legend.
void TCyfViews::CylinderCheckClick(int s) {
    if (!CyfCylinderCheckClick(s_.Checked, Cylinders(), s)) {
        updating_ = true;
        cbEntry[static_cast<std::size_t>(s)]->setChecked(true);
        updating_ = false;
        return;
    }
    UpdateCylinderView();
}

// Shares the legend's width among the entries in use, one column each, running from first up to
// second in pixels. Spare cylinder panels are hidden by UpdateCylinderView; the loop at the end
// hides the extra ones.
void TCyfViews::LayoutCylinderPanels() {
    const std::vector<int> entries = CyfLegendEntries(Cylinders(), s_.PanelShown);
    const auto cols = CyfColumns(pnCs->width(), static_cast<int>(entries.size()));
    for (std::size_t j = 0; j < entries.size(); ++j) {
        QWidget* p = pnEntry[static_cast<std::size_t>(entries[j])];
        p->setGeometry(cols[j].first, 0, cols[j].second - cols[j].first, pnCs->height());
        p->show();
        FitCheckBox(entries[j]);
    }
    for (int e = kCyfSaEntry; e < kCyfEntries; ++e)
        if (!s_.PanelShown[static_cast<std::size_t>(e)])
            pnEntry[static_cast<std::size_t>(e)]->hide();
}

void TCyfViews::FitCheckBox(int entry) {
    QWidget* p = pnEntry[static_cast<std::size_t>(entry)];
    QCheckBox* c = cbEntry[static_cast<std::size_t>(entry)];
    // For a cylinder, 13 pixels of box, 8 of text and 6 spare make 27, centred in a 60 pixel panel
    // at x = 16. A 20 pixel panel gives height 18 at y = 1. Captions wider than the panel are cut
    // to its width.
    const int box = 13, h = std::min(p->height(), 18);
    const int width =
        entry < kCyfCylinderEntries
            ? box + c->fontMetrics().horizontalAdvance(c->text()) + 6
            : CyfFitCheckWidth(box, c->fontMetrics().horizontalAdvance(c->text()) + 4, p->width());
    const int cw = std::min(width, p->width());
    c->setGeometry((p->width() - cw) / 2, (p->height() - h) / 2, cw, h);
}

// An extra graph needs both its legend panel and its check. The two are stored apart, so a graph
// can be switched off while its panel stays.
void TCyfViews::UpdateExtraVisibility() {
    for (int e = kCyfSaEntry; e < kCyfEntries; ++e) {
        const auto i = static_cast<std::size_t>(e);
        axes[i]->SetVisible(s_.PanelShown[i] && s_.Checked[i]);
    }
    chMain->Invalidate();
}

void TCyfViews::UpdateExtraColors() {
    TOscSnapshot snap;
    const bool have = w_.OscSnapshot(snap);
    for (int e = kCyfSaEntry; e < kCyfEntries; ++e) {
        const auto i = static_cast<std::size_t>(e);
        // The stored colour wins; a channel without one takes the oscilloscope's, and grey is the
        // last resort.
        TColor c = s_.Colors[i];
        bool off = false;
        if (e >= kCyfChannelEntry) {
            const auto k = static_cast<std::size_t>(e - kCyfChannelEntry);
            if (c == clNone) c = have ? static_cast<TColor>(snap.Colours[k]) : clGray;
            off = have && !snap.ChannelOn[k];
        }
        // Catches spark advance and rpm without a stored colour, and a channel whose snapshot
        // colour is itself clNone.
        if (c == clNone) c = clGray;
        const TColor text = CyfTextColor(c);
        // A channel switched off in the oscilloscope keeps its colour, but its caption is blended
        // half way towards it and the check box turns grey.
        PaintLegendPanel(pnEntry[i], cbEntry[i], c, off ? BlendColors(text, c, 50) : text);
        QPalette p = cbEntry[i]->palette();
        p.setColor(QPalette::Base, off ? QColor(128, 128, 128) : QColor(Qt::white));
        cbEntry[i]->setPalette(p);
        axes[i]->SetColor(c);
        series[i]->SetColor(c);
    }
    chMain->Invalidate();
}

void TCyfViews::UpdateChannelTexts() {
    TOscSnapshot snap;
    // Without a snapshot the present captions stay.
    if (!w_.OscSnapshot(snap)) return;
    for (int k = 0; k < 8; ++k) {
        const auto e = static_cast<std::size_t>(kCyfChannelEntry + k);
        const std::string caption = snap.Captions[static_cast<std::size_t>(k)];
        // Avoids saying "channel" twice in the hints: a caption that already contains the word, in
        // upper or lower case, is quoted alone, another gets the word in front. QString does the
        // upper-casing because the text is Cyrillic.
        const bool named =
            QString::fromStdString(caption).toUpper().contains(QString::fromUtf8("КАНАЛ"));
        const std::string quoted = "\"" + caption + "\"";
        if (TMenuItem* it = SaItem(kCyfChannelEntry + k)) {
            it->SetCaption(caption);
            it->Hint =
                (named ? "Добавить / исключить график " : "Добавить / исключить график канала ") +
                quoted;
        }
        cbEntry[e]->setText(Q(caption));
        cbEntry[e]->setToolTip(
            Q((named ? "Показать / скрыть график " : "Показать / скрыть график канала ") + quoted));
        // The width depends on the caption just set.
        FitCheckBox(static_cast<int>(e));
        axes[e]->SetCaption(caption);
    }
}

// Switches an entry's legend panel on or off. Switching on also checks the graph and brings it to
// the front, so it shows up at once even if it was unchecked before. The settings change first, as
// the two updates at the end read them.
void TCyfViews::SelectSa(int entry) {
    const auto i = static_cast<std::size_t>(entry);
    s_.PanelShown[i] = !s_.PanelShown[i];
    if (s_.PanelShown[i]) {
        s_.Checked[i] = true;
        updating_ = true;
        cbEntry[i]->setChecked(true);
        updating_ = false;
        BringToTop(entry);
    }
    LayoutCylinderPanels();
    UpdateExtraVisibility();
}

// Numbers outside the entries are ignored. topEntry_ is set here too, so it is right whether or
// not the tool calls OnBringToTop.
void TCyfViews::BringToTop(int entry) {
    if (entry < 0 || entry >= kCyfEntries) return;
    axes[static_cast<std::size_t>(entry)]->BringToTop();
    topEntry_ = entry;
}

void TCyfViews::PanelDblClick(int entry) {
    // The real width is passed on because the bold button or the axis menu may have changed it
    // since the last double click; with nothing emphasised it counts as 1.
    const int width =
        emphasised_ >= 0 ? axes[static_cast<std::size_t>(emphasised_)]->SeriesWidth() : 1;
    emphasised_ = CyfEmphasisAfterDblClick(emphasised_, width, entry);
    // At most one graph is left thick, and widths chosen otherwise are lost.
    for (int e = 0; e < kCyfEntries; ++e)
        axes[static_cast<std::size_t>(e)]->SetSeriesWidth(e == emphasised_ ? 2 : 1);
    chMain->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Results

void TCyfViews::ClearMainSeries() {
    srCmpAvr->Clear();
    for (TChartSeries* s : series) s->Clear();
    overlay_.Clear();
    DropSummary();
    srSaLoad->Clear();
    // Runs parallel to the points of srSaLoad, so the two are emptied together.
    saIndex_.clear();
    chMain->Invalidate();
}

void TCyfViews::ShowResults() {
    // Without results everything is emptied, and the bars go back to height 0 for the current
    // cylinders and firing order.
    if (!HasResult()) {
        ClearMainSeries();
        ResetBars();
        AutoScaleAxes();
        ScaleBars();
        return;
    }
    const TCyfResults& r = Engine().Prm.Res;
    // Going through all cylinder entries empties those past the count, which may still hold graphs
    // of a run with more cylinders.
    for (int s = 0; s < kCyfCylinderEntries; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (s < Cylinders())
            series[i]->SetValues(r.Cyl[i].X, r.Cyl[i].Y);
        else
            series[i]->Clear();
    }
    series[kCyfSaEntry]->SetValues(r.Sa.X, r.Sa.Y);
    // The phase windows read these arrays too.
    series[kCyfRpmEntry]->SetValues(std::make_shared<TChartSharedValues>(r.Rpm.X),
                                    std::make_shared<TChartSharedValues>(r.Rpm.Y));
    srCmpAvr->SetValues(r.CmpAvr.X, r.CmpAvr.Y);
    srCmpAvr->SetColor(
        BlendColors(s_.Options.CmpAvrColor, chMain->Color(), s_.Options.CmpAvrTrans));
    srCmpAvr->Pen.Width = s_.Options.CmpAvrWidth;
    // The chart's data range follows the record.
    if (std::isfinite(r.ChartMin) && std::isfinite(r.ChartMax) && r.ChartMax > r.ChartMin) {
        TScrollBarModel& m = cscbMain->Model();
        // The length in view is read before the range changes, and is cut to the record if that is
        // shorter.
        const double len = std::min(m.ViewLen, r.ChartMax - r.ChartMin);
        // The shortest view is 0.01, or the whole span for a still shorter record; the longest is
        // the whole span.
        m.SetDataRange(Live(), r.ChartMin, r.ChartMax, std::min(0.01, r.ChartMax - r.ChartMin),
                       r.ChartMax - r.ChartMin);
        // While the analysis is live the view is left alone. Otherwise it returns to the start:
        // with a record of 0 .. 60 and 10 in view it becomes 0 .. 10, and a length of 0 or less
        // shows the whole record.
        if (!Live())
            m.SetView(r.ChartMin,
                      r.ChartMin + std::max(len, 0.0) + (len <= 0 ? r.ChartMax - r.ChartMin : 0));
    }
    // Spark advance by load: sorted by rpm, each point remembering its result index.
    const std::size_t n = std::min(r.SaLoad.Count(), r.SaLoadClass.size());
    saIndex_.resize(n);
    for (std::size_t i = 0; i < n; ++i) saIndex_[i] = static_cast<int>(i);
    // Sorting the indexes keeps the way back to the results: rpm 900, 700, 800 give 1, 2, 0, so
    // the chart's first point is result 1. Equal rpm keep their result order.
    std::stable_sort(saIndex_.begin(), saIndex_.end(), [&](int a, int b) {
        return r.SaLoad.X[static_cast<std::size_t>(a)] < r.SaLoad.X[static_cast<std::size_t>(b)];
    });
    std::vector<double> xs(n), ys(n);
    for (std::size_t j = 0; j < n; ++j) {
        xs[j] = r.SaLoad.X[static_cast<std::size_t>(saIndex_[j])];
        ys[j] = r.SaLoad.Y[static_cast<std::size_t>(saIndex_[j])];
    }
    srSaLoad->SetValues(std::move(xs), std::move(ys));
    // The view may grow beyond the usual rpm limits to take in the results, but does not shrink
    // inside them.
    if (std::isfinite(r.SaLoadRpmMin) && std::isfinite(r.SaLoadRpmMax) &&
        r.SaLoadRpmMax > r.SaLoadRpmMin)
        cscbSaLoad->Model().SetView(std::min(r.SaLoadRpmMin, kCyfSaLoadRpmMin),
                                    std::max(r.SaLoadRpmMax, kCyfSaLoadRpmMax));
    UpdateSaLoadColors();
    // The bars in firing-order position.
    const std::vector<double>* values[3] = {&r.IdleBars, &r.WorkBars, &r.Compression};
    // Stops at the shorter of bars and values, so a bar without a value keeps the height it had.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < srBars[static_cast<std::size_t>(c)]->Count() &&
                        k < static_cast<int>(values[c]->size());
             ++k)
            srBars[static_cast<std::size_t>(c)]->SetYValue(
                k, (*values[c])[static_cast<std::size_t>(k)]);
    // Scaling comes last, since ScaleBars works from the heights just written.
    AutoScaleAxes();
    ScaleBars();
    chMain->Invalidate();
}

// Takes over new idle averages alone. The axis keeps its range, so the bars do not jump in scale
// between updates.
void TCyfViews::ShowIdleBars() {
    const std::vector<double>& idle = Engine().Prm.Res.IdleBars;
    TBarSeries* bars = srBars[0];
    for (int k = 0; k < bars->Count() && k < static_cast<int>(idle.size()); ++k)
        bars->SetYValue(k, idle[static_cast<std::size_t>(k)]);
    chBars[0]->Invalidate();
}

// Cached channel data, the summary and the drawn graphs go together; the next paint then starts
// from nothing.
void TCyfViews::ClearOverlay() {
    overlay_.Clear();
    DropSummary();
    for (int k = 0; k < 8; ++k) series[static_cast<std::size_t>(kCyfChannelEntry + k)]->Clear();
    chMain->Invalidate();
}

void TCyfViews::SensorChanged() {
    TOscSnapshot snap;
    if (!w_.OscSnapshot(snap)) return;
    std::array<TCyfSensorCopy, 8> now{};
    for (std::size_t k = 0; k < 8; ++k)
        now[k] = {snap.SensorLinear[k], snap.Sensors[k].Slope, snap.Sensors[k].Offset};
    // A negative answer means no graph has to go; otherwise that channel is emptied and the
    // repaint passes through DrawOverlay, which works with the current sensor lines.
    const int k = overlay_.SensorChanged(now);
    if (k >= 0) {
        series[static_cast<std::size_t>(kCyfChannelEntry + k)]->Clear();
        chMain->Invalidate();
    }
}

void TCyfViews::InversionChanged() {
    TOscSnapshot snap;
    if (!w_.OscSnapshot(snap)) return;
    for (int k = 0; k < 8; ++k)
        if (TChartAxis* a = axes[static_cast<std::size_t>(kCyfChannelEntry + k)]->Axis())
            a->SetInverted(snap.Inverted[static_cast<std::size_t>(k)]);
}

// ---------------------------------------------------------------------------------------
// Drawing

void TCyfViews::BeforeDrawChart() {
    // Point markers by the points of the first graph in view.
    markerSize_ = 0;
    if (w_.btSeriesPoint->Down()) {
        // The first cylinder place stands for all of them, so the cylinder graphs share one marker
        // size. Points on the edges of the view count as visible.
        const TChartSeries* s = series[0];
        const double lo = chMain->BottomAxis()->Minimum(), hi = chMain->BottomAxis()->Maximum();
        int visible = 0;
        for (int i = 0; i < s->Count(); ++i) {
            const double x = s->XValues.Value(i);
            if (x >= lo && x <= hi) ++visible;
        }
        markerSize_ = CyfMarkerSize(visible);
    }
    for (int e = 0; e < kCyfCylinderEntries; ++e) {
        auto* line = static_cast<TLineSeries*>(series[static_cast<std::size_t>(e)]);
        line->Pointer.Visible = markerSize_ > 0;
        // 3 x 3 or 2 x 2 pixels (HorizSize is half the width).
        line->Pointer.HorizSize = line->Pointer.VertSize = 1;
        line->Pointer.Style = markerSize_ == 3 ? psCircle : psRectangle;
    }
    // The acceleration axes follow the one on top.
    if (w_.btSeriesSynchro->Down() && topEntry_ >= 0 && topEntry_ < kCyfCylinderEntries) {
        // Copies the front axis to the other cylinder axes at each paint, hidden ones included.
        // While the button is down, a change made to another cylinder axis is therefore
        // overwritten.
        const TAxisControlToolEx* top = axes[static_cast<std::size_t>(topEntry_)];
        for (int e = 0; e < kCyfCylinderEntries; ++e) {
            TAxisControlToolEx* t = axes[static_cast<std::size_t>(e)];
            if (t == top) continue;
            t->SetPosition(top->StartPosition(), top->EndPosition());
            t->SetSDS(top->Shift(), top->Drift(), top->Scale());
        }
    }
    // "Screen" idle bars follow the chart's visible part while the online analysis runs.
    if (s_.BarIdle == 4 && Live())
        w_.AverageVisibleIdleBars(chMain->BottomAxis()->Minimum(), chMain->BottomAxis()->Maximum());
}

void TCyfViews::BeforeDrawSeries(TCanvas& canvas) {
    const TRect rc = chMain->ChartRect();
    // Stays empty while zero lines are off; otherwise it has one flag per visible cylinder axis.
    zeroContrast_.clear();
    if (w_.btSeriesZeroLine->Down()) {
        const TColor contrast = CyfContrastColor(chMain->Color());
        const int width = w_.btSeriesBold->Down() ? 2 : 1;
        std::vector<int> pixels;
        std::vector<int> entries;
        for (int e = 0; e < kCyfCylinderEntries; ++e) {
            const TAxisControlToolEx* t = axes[static_cast<std::size_t>(e)];
            if (!t->Visible() || t->Axis() == nullptr) continue;
            // The two lists run in parallel. Hidden axes are skipped, so position j is not an
            // entry number and has to be looked up in entries.
            pixels.push_back(t->Axis()->CalcYPosValue(0));
            entries.push_back(e);
        }
        zeroContrast_ = CyfZeroLineContrast(pixels);
        // A level outside the plot is skipped rather than drawn on its edge.
        const auto line = [&](int y, TColor c, int w) {
            if (y < rc.Top || y > rc.Bottom) return;
            canvas.Pen.Color = c;
            canvas.Pen.Width = w;
            canvas.Pen.Style = psSolid;
            canvas.MoveTo(rc.Left + 1, y);
            canvas.LineTo(rc.Right, y);
        };
        for (std::size_t j = 0; j < pixels.size(); ++j)
            line(pixels[j],
                 zeroContrast_[j] ? contrast : axes[static_cast<std::size_t>(entries[j])]->Color(),
                 width);
        const TCyfPanelPrm& run = w_.RunPrm();
        // The run's idle spark angle and, below, its idle rpm are drawn as levels on their own
        // axes, so they depend on the zero line button as well as on their options.
        if (s_.Options.IdleLineSa && axes[kCyfSaEntry]->Visible())
            line(axes[kCyfSaEntry]->Axis()->CalcYPosValue(run.SparkAngle), contrast,
                 axes[kCyfSaEntry]->SeriesWidth() > 1 ? 2 : 1);
        if (s_.Options.IdleLineRpm && axes[kCyfRpmEntry]->Visible())
            line(axes[kCyfRpmEntry]->Axis()->CalcYPosValue(run.IdleRpm), contrast,
                 axes[kCyfRpmEntry]->SeriesWidth() > 1 ? 2 : 1);
    }
    // Outside the button's condition, because the channels need their data whether or not zero
    // lines are shown.
    DrawOverlay();
}

void TCyfViews::DrawOverlay() {
    // Fills the channel series for the part in view rather than drawing by itself. It runs at each
    // paint, so it leaves early when there is nothing to show or nothing has changed.
    if (!HasResult() || !Engine().RawReady) return;
    const auto header = w_.AnalysedHeader();
    if (!header) return;
    std::array<bool, 8> wanted{};
    bool any = false;
    int last = -1;
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // The check box is not asked: an unchecked channel with a panel is kept loaded and can
        // appear at once. A channel that was not recorded is left out.
        wanted[i] = s_.PanelShown[kCyfChannelEntry + i] && header->ChannelOn[i] != 0;
        if (wanted[i]) {
            any = true;
            // Ends as the highest wanted channel, whose points in view are counted below.
            last = k;
        }
    }
    if (!any) return;
    const TOscSnapshot& snap = Engine().Input.Snapshot;
    TCyfOverlayView v;
    v.Samples = static_cast<std::int64_t>(snap.Source.Header.Samples);
    v.D0 = snap.DataMin;
    v.D1 = snap.DataMax;
    if (!(v.D1 > v.D0) && snap.Source.Header.Rate > 0) {
        // A snapshot without the scroll bar's range (a record read from a file): the
        // record's own span.
        v.D0 = 0;
        // A record of 1 000 000 samples at a rate of 100 000 gives 0 .. 10; dividing as double
        // keeps parts of a second.
        v.D1 = static_cast<double>(v.Samples) / snap.Source.Header.Rate;
    }
    v.ViewStart = chMain->BottomAxis()->Minimum();
    v.ViewEnd = chMain->BottomAxis()->Maximum();
    v.PlotWidth = chMain->ChartWidth();
    const TCyfOverlayPlan plan = CyfOverlayPlan(v);
    if (!plan.Valid) return;
    std::array<TCyfSensorCopy, 8> sensors{};
    TOscSnapshot now;
    // The oscilloscope's present lines are preferred, so a sensor changed after the analysis is
    // drawn with its new scale; the analysed snapshot's lines serve otherwise.
    const TOscSnapshot& lines = w_.OscSnapshot(now) ? now : snap;
    for (std::size_t k = 0; k < 8; ++k)
        sensors[k] = {lines.SensorLinear[k], lines.Sensors[k].Slope, lines.Sensors[k].Offset};
    const TChartSeries* lastSeries = series[static_cast<std::size_t>(kCyfChannelEntry + last)];
    // How many points are already loaded for this view; together with the plot's width it helps
    // decide whether finer data must be read.
    std::int64_t inView = 0;
    for (int i = 0; i < lastSeries->Count(); ++i) {
        const double x = lastSeries->XValues.Value(i);
        if (x >= v.ViewStart && x <= v.ViewEnd) ++inView;
    }
    // A view of much of a long record reads its summary, made once off the GUI thread; the
    // picture goes on without new overlay data until it is there.
    const TCyfRecordSummary* summary = nullptr;
    // A wanted channel without data yet has to count as a reason to read, even if the others are
    // dense enough.
    bool emptyWanted = false;
    for (int k = 0; k < 8; ++k)
        if (wanted[static_cast<std::size_t>(k)] && overlay_.Channel(k).X.empty())
            emptyWanted = true;
    if (CyfSummarised(plan, v.Samples, summaryFrom_) && !Engine().LiveRunning &&
        CyfOverlayNeedsUnpack(plan, overlay_.Cache(), emptyWanted, inView, v.PlotWidth)) {
        bool fallback = false;
        summary = SummaryFor(snap.Source, wanted, sensors, fallback);
        // Null without fallback means the summary is still being made, so the old graphs stay
        // until its completion asks for a repaint. With fallback the update below goes on without
        // a summary.
        if (summary == nullptr && !fallback) return;
    }
    // False means there is nothing new to take over, and the series stay as they are.
    if (!overlay_.Update(snap.Source, plan, wanted, sensors, v.D0, v.D1, inView, v.PlotWidth,
                         summary, summaryFrom_))
        return;
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(k);
        TChartSeries* s = series[kCyfChannelEntry + i];
        const TCyfOverlay::TChannel& c = overlay_.Channel(k);
        // Leaving the loop here also ensures that the minimum and maximum below are taken from at
        // least one value.
        if (c.X.empty()) {
            s->Clear();
            continue;
        }
        s->SetValues(c.X, c.Y);
        // Without the oscilloscope's channel axis at hand the axis spans the values.
        if (!std::isfinite(axes[kCyfChannelEntry + i]->Minimum()) ||
            (axes[kCyfChannelEntry + i]->Minimum() == -10 &&
             axes[kCyfChannelEntry + i]->Maximum() == 10)) {
            // Reached while the axis still has the -10 .. 10 it was built with, or no finite
            // range. Once fitted, it is not moved by later updates unless the fit gave those same
            // ends; a range without height is not applied.
            const auto [lo, hi] = std::minmax_element(c.Y.begin(), c.Y.end());
            const auto r = CyfCentredRange(*lo, *hi, 0, false);
            if (r.first < r.second) axes[kCyfChannelEntry + i]->SetMinMax(r.first, r.second);
        }
    }
}

// The pointer belongs to the finished job and holds until that job is replaced or dropped.
const TCyfRecordSummary* TCyfViews::Summary() const {
    return summaryMade_ ? summaryMade_->Result.get() : nullptr;
}

const TCyfRecordSummary* TCyfViews::SummaryFor(const TSignalSource& source,
                                               const std::array<bool, 8>& wanted,
                                               const std::array<TCyfSensorCopy, 8>& sensors,
                                               bool& fallback) {
    // There are three outcomes: a pointer to a summary that fits, null with fallback set after a
    // failure, or null while a job is running.
    fallback = false;
    if (summaryMade_ && summaryMade_->SameRecord(source)) {
        // A finished summary may hold more than is asked for: one made for two channels still
        // serves when one of them is switched off. A changed sensor line on a wanted channel rules
        // it out.
        bool holds = true;
        for (int k = 0; k < 8; ++k)
            if (wanted[static_cast<std::size_t>(k)] &&
                !summaryMade_->Result->Holds(k, sensors[static_cast<std::size_t>(k)]))
                holds = false;
        if (holds) return summaryMade_->Result.get();
    }
    // The same request is not tried again after a failure; otherwise each repaint would start it
    // anew.
    if (summaryFailed_ && summaryFailed_->Same(source, wanted, sensors)) {
        fallback = true;
        return nullptr;
    }
    if (summaryJob_) {
        // The same job is already under way, so there is nothing to do but wait.
        if (summaryJob_->Same(source, wanted, sensors)) return nullptr;
        summaryJob_->Stop = true;  // asked for other channels or lines: made again
    }
    // Held by both steps below as well as by summaryJob_, so the job and its copy of the source
    // last until the work ends, even if this object is gone by then.
    auto job = std::make_shared<TSummaryJob>();
    job->Source = source;
    job->Wanted = wanted;
    job->Sensors = sensors;
    summaryJob_ = job;
    QPointer<TCyfViews> self(this);
    RunInBackground(
        [job] {
            auto made = std::make_shared<TCyfRecordSummary>();
            job->Ok = made->Build(job->Source, job->Wanted, job->Sensors, &job->Stop);
            // The result is handed over when complete, so a stopped or failed job leaves it null.
            if (job->Ok) job->Result = std::move(made);
        },
        [self, job] {
            // A job that was dropped or replaced in the meantime is ignored, as is one whose views
            // no longer exist.
            if (!self || self->summaryJob_ != job) return;
            self->summaryJob_.reset();
            // A stopped job is not remembered as failed, so the same request can be made again
            // later.
            if (job->Ok)
                self->summaryMade_ = job;
            else if (!job->Stop)
                self->summaryFailed_ = job;
            // The repaint brings DrawOverlay back, which now finds the summary or the failure.
            self->chMain->Invalidate();
        });
    return nullptr;
}

void TCyfViews::DropSummary() {
    // Stop is set before the pointer is let go; the background step keeps its own hold on the job
    // and winds down by itself.
    if (summaryJob_) summaryJob_->Stop = true;
    summaryJob_.reset();
    summaryMade_.reset();
    summaryFailed_.reset();
}

// ---------------------------------------------------------------------------------------
// Read-outs

void TCyfViews::ChangeMarkerPos() {
    // The window's time labels are left alone while another tab is in front.
    if (w_.pcMain->currentWidget() != w_.tsMain) return;
    TScrollBarModel& bar = cscbMain->Model();
    const double t1 = mrtxM1->Value(), t2 = mrtxM2->Value();
    w_.lbM1Time->setText(QString::fromStdString(bar.FormatAxisValue(true, false, t1)));
    w_.lbM2Time->setText(QString::fromStdString(bar.FormatAxisValue(true, false, t2)));
    // Signed: with marker 1 at 3 and marker 2 at 1 the interval is -2.
    w_.lbM21Time->setText(QString::fromStdString(bar.FormatAxisValue(true, true, t2 - t1)));
    MarkerPosBox->BeginUpdate();
    MarkerPosBox->SetCellText(0, 0, "T1=" + bar.FormatAxisValue(true, false, t1));
    MarkerPosBox->SetCellText(0, 1, "T2=" + bar.FormatAxisValue(true, false, t2));
    // The delta sign in the box's symbol font, then the interval.
    MarkerPosBox->SetCellText(0, 2, "@DT=" + bar.FormatAxisValue(true, true, t2 - t1));
    MarkerPosBox->EndUpdate();
}

void TCyfViews::SetMarkerBoxVisible(bool visible) {
    // Setting an unchanged state is avoided, so a caller that answers MarkerBoxVisibleChanged by
    // calling this method does not go round in circles.
    if (MarkerPosBox->Visible() != visible) MarkerPosBox->SetVisible(visible);
}

void TCyfViews::SetSelectionEverywhere(double start, double end) {
    // Written this way round, the test turns away empty and reversed ranges and also NaN.
    if (!(end > start)) return;
    if (SetOscSelection) SetOscSelection(start, end);
    // The efficacy bar, in recorded-data mode (not while the online analysis runs).
    const TScrollBarModel& m = cscbMain->Model();
    if (!Engine().LiveRunning) {
        // On a record of 0 .. 10, a selection of 8 .. 14 becomes 8 .. 10, while 12 .. 14 shrinks
        // to nothing and leaves this chart's selection as it was.
        const double a = std::clamp(start, m.DataMin, m.DataMax),
                     b = std::clamp(end, m.DataMin, m.DataMax);
        if (b > a) {
            stxMain->SetDataRange(m.DataMin, m.DataMax);
            stxMain->SetSelection(true, a, b);
            chMain->Invalidate();
        }
    }
    // The phase windows, like the oscilloscope, get the ends as given, not cut to this chart's
    // data.
    if (SetPhaseSelections) SetPhaseSelections(start, end);
}

void TCyfViews::DblClickMarker(TMarkerToolEx* marker) {
    if (!HasResult() || !ShowInOscilloscope) return;
    const double t1 = mrtxM1->Value(), t2 = mrtxM2->Value();
    // The time of the marker that was clicked goes first.
    if (marker == mrtxM2)
        ShowInOscilloscope(t2, t1);
    else
        ShowInOscilloscope(t1, t2);
}

std::string TCyfViews::MainCursorText(int x, int y) const {
    std::string text = "T = " + cscbMain->Model().FormatAxisValue(
                                    false, false, chMain->BottomAxis()->CalcPosPoint(x));
    // With no axis in front, or a hidden one, the text is the time alone.
    if (topEntry_ < 0) return text;
    const TAxisControlToolEx* t = axes[static_cast<std::size_t>(topEntry_)];
    if (!t->Visible() || t->Axis() == nullptr) return text;
    const double v = t->Axis()->CalcPosPoint(y);
    // Spark advance and rpm are tested first, then channels by their lower bound; what remains is
    // a cylinder's acceleration.
    const TCyfAxisKind kind = topEntry_ == kCyfSaEntry        ? TCyfAxisKind::Sa
                              : topEntry_ == kCyfRpmEntry     ? TCyfAxisKind::Rpm
                              : topEntry_ >= kCyfChannelEntry ? TCyfAxisKind::Channel
                                                              : TCyfAxisKind::Acceleration;
    return text + CyfCursorValue(kind, t->Caption(), v);
}

// ---------------------------------------------------------------------------------------
// The view state

void TCyfViews::CollectState(TCyfWindowSettings& s) const {
    // The counterpart of ApplyState for what the axis tools hold themselves. Checks, panels and
    // colours are not collected, since the handlers write them to the settings as they change.
    for (int e = 0; e < kCyfEntries; ++e) {
        const auto i = static_cast<std::size_t>(e);
        const TAxisControlToolEx* t = axes[i];
        TCyfAxisKeys& k = s.Axes[i];
        TakeAxisToolKeys(*t, k);
        k.SeriesWidth = t->SeriesWidth();
    }
    s.SaLoadGrid = actxSaLoad->VisibleGrid();
    s.SaLoadLabel = actxSaLoad->VisibleLabel();
    s.SaLoadWidth = actxSaLoad->SeriesWidth();
}

void TCyfViews::ApplyState() {
    for (int e = 0; e < kCyfEntries; ++e) {
        const auto i = static_cast<std::size_t>(e);
        TAxisControlToolEx* t = axes[i];
        const TCyfAxisKeys& k = s_.Axes[i];
        t->SetSDS(k.Shift, k.Drift, k.Scale);
        t->SetPosition(k.StartPosition, k.EndPosition);
        t->SetVisibleGrid(k.VisibleGrid);
        // A label appears if its own setting or the window's axis label button asks for it.
        t->SetVisibleLabel(k.VisibleLabel || w_.btAxisLabel->Down());
        t->SetVisibleMarkerBox(k.VisibleMarkerBox);
        if (e >= kCyfChannelEntry) t->SetVisibleSignalBox(k.VisibleSignalBox);
        // Limited before the cast to 8 bits: a stored 300 becomes 5, where the bare cast would
        // give 44.
        t->SetSeriesWidth(static_cast<std::uint8_t>(std::clamp(k.SeriesWidth, 1, 5)));
        updating_ = true;
        cbEntry[i]->setChecked(s_.Checked[i]);
        updating_ = false;
    }
    actxSaLoad->SetVisibleGrid(s_.SaLoadGrid);
    actxSaLoad->SetVisibleLabel(s_.SaLoadLabel);
    actxSaLoad->SetSeriesWidth(static_cast<std::uint8_t>(std::clamp(s_.SaLoadWidth, 1, 5)));
    for (int c = 0; c < kCyfSaLoadChecks; ++c) {
        updating_ = true;
        cbSaLoads[static_cast<std::size_t>(c)]->setChecked(s_.SaLoads[static_cast<std::size_t>(c)]);
        updating_ = false;
    }
    pnCs->setVisible(w_.btCsPanel->Down());
    // The axes and boxes above have to be set first. This call may check a first cylinder, and it
    // also lays out the extra panels.
    UpdateCylinderView();
    UpdateExtraColors();
    UpdateExtraVisibility();
    ApplyAxisSides();
    UpdateSaLoadColors();
}

// ---------------------------------------------------------------------------------------
// Events

bool TCyfViews::eventFilter(QObject* watched, QEvent* event) {
    // The columns depend on the panel's width and are worked out again; the event then goes on to
    // its usual handling.
    if (event->type() == QEvent::Resize) {
        if (watched == pnCs) LayoutCylinderPanels();
        if (watched == pnSaLoad) LayoutSaLoad();
    }
    if (watched == w_.pnBarTitles[2] && event->type() == QEvent::MouseButtonPress) {
        // The average line's colour: the dialog answers later, the window goes on.
        auto* d = new QColorDialog(ToQColor(s_.Options.CmpAvrColor), &w_);
        d->setObjectName("dlgCmpAvrColor");
        d->setAttribute(Qt::WA_DeleteOnClose);
        QColorDialog::setCustomColor(0, QColor(0xD0, 0xD0, 0xD0));
        // With this object as the context, Qt drops the connection when it is destroyed, so a late
        // answer from the dialog cannot reach it.
        connect(d, &QColorDialog::colorSelected, this, [this](const QColor& c) {
            s_.Options.CmpAvrColor = RGB(c.red(), c.green(), c.blue());
            srCmpAvr->SetColor(
                BlendColors(s_.Options.CmpAvrColor, chMain->Color(), s_.Options.CmpAvrTrans));
            chMain->Invalidate();
        });
        d->open();
        return true;
    }
    const QVariant tag = watched->property("tag");
    // Takes in just the direct children of the legend that carry an entry number. A mouse event
    // that was used stops here; others go on.
    if (tag.isValid() && watched != pnSaLoad && watched->parent() == pnCs) {
        if (LegendPanelMouse(event, tag.toInt(), legendMouse_)) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vx
