// The spectrum window's toolbar and its three charts (spectrum, spectrogram, source) with
// their scroll bars, markers, selections, marker tables and error panels.
#include "analyses/spectrum/SpaWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/spectrum/FltEditTool.h"
#include "analyses/spectrum/SgmAxis.h"
#include "analyses/spectrum/SgmPainter.h"
#include "analyses/spectrum/SgmPoint.h"
#include "analyses/spectrum/SgmPointSetup.h"
#include "analyses/spectrum/SpaPointFile.h"
#include "analyses/spectrum/SpaViews.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "app/BoxPlace.h"
#include "app/Broadcast.h"
#include "app/IniRoutines.h"
#include "app/NumberedComboBox.h"
#include "app/RulerPointSetupModel.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "toolkit/FlowLayout.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// In pixels. Bar() fixes the three scroll bars to this height, so the chart above each takes the
// rest of its column.
constexpr int kBarHeight = 18;
// Entry i colours the held spectrum srFftHold[i], which the toolbar button captioned i + 1 fills:
// index 0 belongs to button 1.
constexpr TColor kHoldColours[3] = {0x008000, 0x800080, 0x008080};

// The toolbar's buttons at the widths its layout was made for.
const TToolButtons ToolButton{24, 8};

// The look the three charts share. It touches the left and bottom axes only, so the right axis of
// chFft, which carries the filter curve, keeps its own settings.
void ChartLook(TChart& c) {
    c.setMinimumHeight(kReadableChartHeight);
    c.SetColor(clWhite);
    c.LeftAxis()->Grid.Style = psDot;
    c.BottomAxis()->Grid.Style = psDot;
    c.LeftAxis()->LabelsSeparation = 75;
    c.LeftAxis()->SetAutomaticMinorTickCount(true);
    c.BottomAxis()->SetAutomaticMinorTickCount(true);
}

// Makes a scroll bar already bound to its chart, so the chart has to exist first. The caller still
// adds the bar to its column and hands it the markers.
TChartScrollControlBar* Bar(QWidget* parent, TChart* chart, const char* name) {
    auto* bar = new TChartScrollControlBar(parent);
    bar->setObjectName(name);
    bar->Binding().SetChart(chart);
    bar->setFixedHeight(kBarHeight);
    bar->Model().CursorPosHint = true;
    return bar;
}

// Makes a marker that moves along the chart's bottom axis, so its value is an X of that chart. The
// numbered pairs start at 0.25 and 0.75, the play markers at 0. Handlers are left to the caller,
// so nothing reacts while the marker is being set up.
TMarkerToolEx* Marker(TChart* chart, const char* name, char symbol, double at, TColor colour) {
    auto* m = new TMarkerToolEx(chart);
    m->setObjectName(name);
    m->SetParentChart(chart);
    m->SetAxis(chart->BottomAxis());
    m->SetIconSymbol(symbol);
    m->SetInitAxisPos(at);
    // The pen is taken as a copy, so the new colour counts only once SetPen has given it back; the
    // other pen settings stay as they were.
    TPen pen = m->Pen();
    pen.Color = colour;
    m->SetPen(pen);
    m->Hint =
        "Для детального просмотра параметров сигнала перемещайте маркер влево-вправо. "
        "Установить первоначальные позиции маркеров (Shift+Ctrl+M)";
    return m;
}

// The selection is bound to its chart only; linking it to a scroll bar is a separate step, done
// below for the source chart.
TSelectedToolEx* Selection(TChart* chart, const char* name) {
    auto* s = new TSelectedToolEx(chart);
    s->setObjectName(name);
    s->SetParentChart(chart);
    return s;
}

// Makes a marker table of one column and three rows: marker 1, marker 2 and their difference, each
// row in its own colour. It starts hidden, and the bar's popup menu carries the item that switches
// it. Cells are addressed column first, so the loop runs over the second index.
TGridBoxToolEx* MarkerTable(TChart* chart, const char* name) {
    static constexpr TColor kRowColours[3] = {0x800080, 0x008000, 0x000080};
    auto* b = new TGridBoxToolEx(chart);
    b->setObjectName(name);
    b->SetParentChart(chart);
    b->SetColRow(1, 3);
    b->SetSize(140, 48);
    b->SetVisible(false);
    for (int r = 0; r < 3; ++r) b->SetCellFontColor(0, r, kRowColours[r]);
    return b;
}

// The panel is a child of the chart and sits in no layout, so it lies over the plot and takes no
// room from it; whoever shows it has to give it its place. The explicit hide is needed because Qt
// would otherwise show the child together with its parent.
QLabel* ErrorPanel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    l->setStyleSheet("background: #ffffe1; border: 1px solid #808080; padding: 8px;");
    l->hide();
    return l;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

void TfmSpa::BuildToolbar(QWidget* bar) {
    // The buttons, the channel list and the rate go on a second line in a window narrower
    // than all of them: the window docked beside the oscilloscope fits the main window as
    // the first start gives it, without widening it or scrolling sideways.
    auto* row = new TFlowLayout(bar, 2, 2);
    row->setContentsMargins(2, 2, 2, 2);
    // The number after the hint is the button's group. The three sources share 1, so they exclude
    // one another; the toggles further down hold 2 to 11, each its own, so they switch
    // independently; buttons that just trigger an action have 0. A new toggle needs a free number,
    // or it would be tied to another button.
    btScreen = ToolButton.Named(bar, "btScreen", "Экран",
                                "Спектральный анализ видимого на экране сигнала (F1)", 1, false);
    btSelect = ToolButton.Named(bar, "btSelect", "Выдел.",
                                "Спектральный анализ выделенного участка сигнала (F2)", 1, false);
    btRuler =
        ToolButton.Named(bar, "btRuler", "Линейка",
                         "Спектральный анализ участка сигнала в границах линейки (F3)", 1, false);
    // The default source is pressed before the handlers are assigned in the next step, so building
    // the toolbar cannot start ChangeSrc.
    btScreen->SetDown(true);
    // One handler serves all three buttons and is not told which was clicked: the choice has to be
    // read back from the buttons' down states, as Source() reports it.
    for (TSpeedButton* b : {btScreen, btSelect, btRuler}) b->OnClick = [this] { ChangeSrc(); };
    btXLg = ToolButton.Named(bar, "btXLg", "Lg", "Логарифмическая шкала частоты (X)", 2);
    btXLg->OnClick = [this] { btXLgClick(); };
    btYdB = ToolButton.Named(bar, "btYdB", "дБ", "Шкала амплитуды в децибелах (Y)", 3);
    btYdB->OnClick = [this] { btYdBClick(); };
    btFlt = ToolButton.Named(bar, "btFlt", "Фильтр",
                             "Включить / выключить фильтр (F). Сбросить фильтр (R)", 4);
    btFlt->OnClick = [this] { btFltClick(false); };
    // The left click toggles the filter through OnClick, while releasing the right button calls
    // the same method with reset set. The other mouse buttons are ignored here.
    btFlt->OnMouseUp = [this](TMouseButton button, TShiftState, int, int) {
        if (button == mbRight) btFltClick(true);
    };
    btOpenFlt = ToolButton.Named(bar, "btOpenFlt", "Откр.", "Открыть фильтр (O)", 0);
    btOpenFlt->OnClick = [this] { btOpenFltClick(); };
    btSaveFlt = ToolButton.Named(bar, "btSaveFlt", "Сохр.", "Сохранить фильтр (S)", 0);
    btSaveFlt->OnClick = [this] { btSaveFltClick(); };
    static const char* const kHold[3] = {"1 (1)", "2 (2)", "3 (3)"};
    // Index, caption and group run side by side: i = 0 gives btFft1, caption "1", group 5 and
    // HoldFft(0); i = 2 gives btFft3, caption "3", group 7 and HoldFft(2). The lambda copies i,
    // because it outlives the loop.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "btFft" + std::to_string(i + 1);
        const std::string hint =
            std::string("Зафиксировать / сбросить текущий спектр сигнала в снимке ") + kHold[i];
        TSpeedButton* b =
            ToolButton.Named(bar, name.c_str(), std::to_string(i + 1).c_str(), hint.c_str(), 5 + i);
        b->OnClick = [this, i] { HoldFft(i); };
        btFft[static_cast<std::size_t>(i)] = b;
    }
    // Group 8 follows the last hold button, which took 5 + 2 = 7; a fourth hold button would
    // collide with it.
    btAutoScale = ToolButton.Named(bar, "btAutoScale", "Авто",
                                   "Автоматический диапазон частот спектрограммы (A)", 8);
    btAutoScale->OnClick = [this] { btAutoScaleClick(); };
    btDelPoint = ToolButton.Named(bar, "btDelPoint", "Удал.", "Удалить точки спектрограммы (D)", 0);
    btDelPoint->OnClick = [this] { btDelPointClick(); };
    btOpenSgm = ToolButton.Named(bar, "btOpenSgm", "Откр.", "Открыть точки спектрограммы (O)", 0);
    btSaveSgm = ToolButton.Named(bar, "btSaveSgm", "Сохр.", "Сохранить точки спектрограммы (S)", 0);
    btOpenSgm->OnClick = [this] { btOpenSgmClick(); };
    btSaveSgm->OnClick = [this] { btSaveSgmClick(); };
    btPlay = ToolButton.Named(bar, "btPlay", "▶", "Воспроизвести сигнал (Пробел)", 11);
    btStop = ToolButton.Named(bar, "btStop", "■", "Остановить воспроизведение (Z)", 0);
    btPlay->OnClick = [this] {
        // Ctrl held when Play goes down: the trace plays in a loop.
        const bool loop =
            playLoop_ || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
        // The player exists only with a sound output. With one, it gets the button's state after
        // the click; without one, the button is released again so that it does not stay down with
        // nothing playing.
        if (player_)
            player_->PlayClick(btPlay->Down(), loop);
        else
            btPlay->SetDown(false);
    };
    btStop->OnClick = [this] {
        if (player_) player_->StopClick();
    };
    btSyncMarker = ToolButton.Named(bar, "btSyncMarker", "M", "Синхронизировать маркеры (M)", 9);
    btSyncMarker->OnClick = [this] { btSyncMarkerClick(); };
    btSyncScroll = ToolButton.Named(bar, "btSyncScroll", "G", "Синхронизировать прокрутку (G)", 10);
    // The order of the addWidget calls is the order on the screen, whatever the order of creation
    // above. A gap of 6 sets off the three hold buttons on both sides.
    for (TSpeedButton* b : {btScreen, btSelect, btRuler, btXLg, btYdB, btFlt, btOpenFlt, btSaveFlt})
        row->addWidget(b);
    row->addSpacing(6);
    for (TSpeedButton* b : btFft) row->addWidget(b);
    row->addSpacing(6);
    for (TSpeedButton* b : {btAutoScale, btDelPoint, btOpenSgm, btSaveSgm, btPlay, btStop,
                            btSyncMarker, btSyncScroll})
        row->addWidget(b);
    // Row 0 stands for the active channel and row k for channel k, so the row index and the item's
    // number agree. Inserting a row in between would break that match.
    cbCh = new TNumberedComboBox(bar);
    cbCh->setObjectName("cbCh");
    cbCh->setMinimumWidth(150);
    cbCh->AddNumberedItem(QString::fromUtf8("Активный канал"), 0, clBlack);
    // kSpaChannelItems counts the active-channel row too, so the loop ends one short of it: a
    // count of 9, for example, would give channels 1 to 8.
    for (int k = 1; k < kSpaChannelItems; ++k)
        cbCh->AddNumberedItem(QString("Канал %1").arg(k), k, clGray);
    cbCh->setCurrentIndex(0);
    // Qt emits activated only when the user picks an item, not when code sets the index. Filling
    // the combo from settings or a block therefore does not start ChangeSrc through this
    // connection.
    connect(cbCh, &QComboBox::activated, this, [this](int) { ChangeSrc(); });
    row->addWidget(cbCh);
    // The rate box takes whole numbers between kSpaFrecMin and kSpaFrecMax. One step up from the
    // initial 8000 gives 8100, one step down 7900.
    seFrec = new TSpinEdit(bar);
    seFrec->setObjectName("seFrec");
    seFrec->SetInteger(true);
    seFrec->SetRange(kSpaFrecMin, kSpaFrecMax);
    seFrec->SetIncrement(100);
    seFrec->SetValue(8000);
    seFrec->setFixedWidth(70);
    row->addWidget(seFrec);
    cbAutoFrec = new QCheckBox(QString::fromUtf8("Авто"), bar);
    cbAutoFrec->setObjectName("cbAutoFrec");
    row->addWidget(cbAutoFrec);
}

// Needs spMain to exist already. Each of the three columns is built the same way: the chart first,
// then the bar bound to it, then the series and tools that hang on the chart, and last the links
// from the bar to its markers. The handlers look up the window's members when they are called, so
// they follow later changes of the toolbar and the engine.
void TfmSpa::BuildCharts() {
    pcFft = new QTabWidget(spMain);
    pcFft->setObjectName("pcFft");
    tsFft = new QWidget(pcFft);
    tsFft->setObjectName("tsFft");
    tsSgm = new QWidget(pcFft);
    tsSgm->setObjectName("tsSgm");
    pcFft->addTab(tsFft, QString::fromUtf8("Спектр"));
    pcFft->addTab(tsSgm, QString::fromUtf8("Спектрограмма"));
    // Connected only after both pages are in: QTabWidget emits currentChanged when its first page
    // is added, and pcFftChange would then run before the charts exist.
    connect(pcFft, &QTabWidget::currentChanged, this, [this](int) { pcFftChange(); });

    // The spectrum page.
    auto* fftColumn = new QVBoxLayout(tsFft);
    fftColumn->setContentsMargins(0, 0, 0, 0);
    fftColumn->setSpacing(0);
    chFft = new TChart(tsFft);
    chFft->setObjectName("chFft");
    ChartLook(*chFft);
    // The stretch of 1 gives the chart all the height the fixed-height bar leaves.
    fftColumn->addWidget(chFft, 1);
    cscbFft = Bar(tsFft, chFft, "cscbFft");
    // The cursor read-outs at the end of this method take the frequency unit back from this bar,
    // for all three charts, so a change here shows in each of them.
    cscbFft->Model().SetAxisDimension("Гц");
    fftColumn->addWidget(cscbFft);
    // On the log axis the decades below the bar's unit would all read "0": they keep
    // their own number.
    chFft->OnGetAxisLabelValue = [this, bar = chFft->OnGetAxisLabelValue](
                                     TChartAxis& axis, double v, std::string& text) {
        // The handler that was in place once the bar had been bound is captured and called first,
        // so this assignment extends it instead of replacing it. The assignment therefore has to
        // stay after Bar().
        if (bar) bar(axis, v, text);
        // Only a positive value whose label came out as "0" is rewritten. With AxisExp 3, a decade
        // at v = 1 gets 1 / 1000 = 0.001. The other labels, and all those on a linear axis, keep
        // the earlier handler's text.
        if (&axis == chFft->BottomAxis() && axis.IsLogarithmic() && v > 0 && text == "0")
            text = FloatToStr(v / std::pow(10.0, cscbFft->Model().AxisExp));
    };
    srFft = chFft->AddSeries<TFastLineSeries>();
    srFft->SetColor(clBlue);
    for (std::size_t i = 0; i < 3; ++i) {
        srFftHold[i] = chFft->AddSeries<TFastLineSeries>();
        srFftHold[i]->SetColor(kHoldColours[i]);
    }
    srFlt = chFft->AddSeries<TFastLineSeries>();
    srFlt->SetColor(clRed);
    // The filter curve has its own scale on the right, set to 0 to 2 below, so it does not depend
    // on the range of the spectra on the left axis, linear or in decibels.
    srFlt->SetVertAxis(chFft->RightAxis());
    // The curve starts switched off together with its axis tool actxFlt; the two belong together
    // and should be switched as a pair.
    srFlt->SetActive(false);
    actxFft = new TAxisControlToolEx(chFft);
    actxFft->setObjectName("actxFft");
    actxFft->SetParentChart(chFft);
    actxFft->SetAxis(chFft->LeftAxis());
    actxFft->SetSeries(srFft);
    actxFft->SetColor(clBlue);
    actxFft->SetVisibleLabel(true);
    actxFlt = new TAxisControlToolEx(chFft);
    actxFlt->setObjectName("actxFlt");
    actxFlt->SetParentChart(chFft);
    actxFlt->SetAxis(chFft->RightAxis());
    actxFlt->SetSeries(srFlt);
    actxFlt->SetColor(clRed);
    actxFlt->SetMinMax(0, 2);
    actxFlt->SetVisible(false);
    FltEditTool = new TFltEditTool(chFft);
    FltEditTool->SetParentChart(chFft);
    // The tool works on the window's own curve through this pointer, so Curve() and the tool see
    // the same points and no copying back is needed.
    FltEditTool->Curve = &curve_;
    // The series does not follow curve_ by itself: its points have to be handed over again after a
    // change. This handler only redraws and starts no analysis.
    FltEditTool->OnCurveChanged = [this] {
        srFlt->SetValues(curve_.X, curve_.Y);
        chFft->Invalidate();
    };
    // The request is cleared first, because the edited curve must be computed even if the rest of
    // the request is the same as before. The run is left to the draw timer instead of being
    // started here, so an edit does not call Calculate directly.
    FltEditTool->OnRecalc = [this] {
        ClearRequest();
        RestartDrawTimer();
    };
    mrtxFft1 = Marker(chFft, "mrtxFft1", '1', 0.25, clRed);
    mrtxFft2 = Marker(chFft, "mrtxFft2", '2', 0.75, clBlue);
    cscbFft->Marker1 = mrtxFft1;
    cscbFft->Marker2 = mrtxFft2;
    stxFft = Selection(chFft, "stxFft");
    FftMarkerPosBox = MarkerTable(chFft, "FftMarkerPosBox");
    // An event filter sees the chart's events before the chart does, which lets eventFilter open
    // the axis tools' menus on a right-button release beside the value axes.
    chFft->installEventFilter(this);
    pnErrorFft = ErrorPanel(chFft, "pnErrorFft");

    // The spectrogram page: the picture before the series.
    auto* sgmColumn = new QVBoxLayout(tsSgm);
    sgmColumn->setContentsMargins(0, 0, 0, 0);
    sgmColumn->setSpacing(0);
    chSgm = new TChart(tsSgm);
    chSgm->setObjectName("chSgm");
    ChartLook(*chSgm);
    // This series gets no data here and its pointer is not kept; the visible content is the
    // picture painted by the hook below.
    chSgm->AddSeries<TFastLineSeries>();
    // The picture is read from engine_ at each paint, so a repaint after a run shows the new
    // result. The worker fills spare_, not engine_, so painting does not meet a half-filled
    // spectrogram. sgmImage_ belongs to the window and is passed in again at each paint.
    chSgm->OnBeforeDrawSeries = [this](TChart& chart, TCanvas& canvas) {
        DrawSpectrogram(engine_.Sgm, chart, canvas, sgmImage_);
    };
    sgmColumn->addWidget(chSgm, 1);
    cscbSgm = Bar(tsSgm, chSgm, "cscbSgm");
    sgmColumn->addWidget(cscbSgm);
    // Here the left axis carries frequency, not amplitude. The tool has no series to take its
    // range from, so it starts with the fixed range 0 to 1 set below.
    actxSgm = new TSgmAxis(chSgm);
    actxSgm->setObjectName("actxSgm");
    actxSgm->SetParentChart(chSgm);
    actxSgm->SetAxis(chSgm->LeftAxis());
    actxSgm->SetVisibleGrid(false);
    actxSgm->SetVisibleGridMinor(false);
    actxSgm->SetVisibleLabel(true);
    actxSgm->EnabledActionGroup = false;
    actxSgm->SetMinMax(0, 1);
    mrtxSgm1 = Marker(chSgm, "mrtxSgm1", '1', 0.25, clRed);
    mrtxSgm2 = Marker(chSgm, "mrtxSgm2", '2', 0.75, clBlue);
    cscbSgm->Marker1 = mrtxSgm1;
    cscbSgm->Marker2 = mrtxSgm2;
    stxSgm = Selection(chSgm, "stxSgm");
    SgmMarkerPosBox = MarkerTable(chSgm, "SgmMarkerPosBox");
    chSgm->installEventFilter(this);
    pnErrorSgm = ErrorPanel(chSgm, "pnErrorSgm");

    // The source trace under the pages.
    pnSrc = new QWidget(spMain);
    pnSrc->setObjectName("pnSrc");
    auto* srcColumn = new QVBoxLayout(pnSrc);
    srcColumn->setContentsMargins(0, 0, 0, 0);
    srcColumn->setSpacing(0);
    chSrc = new TChart(pnSrc);
    chSrc->setObjectName("chSrc");
    ChartLook(*chSrc);
    srcColumn->addWidget(chSrc, 1);
    cscbSrc = Bar(pnSrc, chSrc, "cscbSrc");
    cscbSrc->Model().SetAxisDimension("с");
    srcColumn->addWidget(cscbSrc);
    srSrc = chSrc->AddSeries<TFastLineSeries>();
    srSrc->SetColor(clBlue);
    actxSrc = new TAxisControlToolEx(chSrc);
    actxSrc->setObjectName("actxSrc");
    actxSrc->SetParentChart(chSrc);
    actxSrc->SetAxis(chSrc->LeftAxis());
    actxSrc->SetSeries(srSrc);
    actxSrc->SetColor(clBlue);
    actxSrc->SetVisibleLabel(true);
    mrtxSrc1 = Marker(chSrc, "mrtxSrc1", '1', 0.25, clRed);
    mrtxSrc2 = Marker(chSrc, "mrtxSrc2", '2', 0.75, clBlue);
    cscbSrc->Marker1 = mrtxSrc1;
    cscbSrc->Marker2 = mrtxSrc2;
    stxSrc = Selection(chSrc, "stxSrc");
    // The bar's select items and a drag select the stretch that plays.
    cscbSrc->Binding().SetSelected(stxSrc);
    // The play markers show the sample being heard; hidden until something plays.
    mrtxSrcPlay = Marker(chSrc, "mrtxSrcPlay", ' ', 0, clGreen);
    mrtxSgmPlay = Marker(chSgm, "mrtxSgmPlay", ' ', 0, clGreen);
    // Both play markers stand on a time axis and pass their value to the same player without
    // conversion. The player is checked at each call, as there may be none. The hint replaces the
    // general one that Marker() has set.
    for (TMarkerToolEx* m : {mrtxSrcPlay, mrtxSgmPlay}) {
        m->Hint = kSpaPlayMarkerHint;
        m->SetVisible(false);
        m->Enabled = false;
        m->OnChange = [this](TMarkerToolEx* sender) {
            if (player_) player_->MarkerMoved(sender->Value());
        };
    }
    SrcMarkerPosBox = MarkerTable(chSrc, "SrcMarkerPosBox");
    // The source and spectrogram markers both stand on time, so their moves go through
    // ChangeMarkerSrcSgm before the table texts are renewed. The spectrum's markers stand on
    // frequency and just renew their table.
    for (TMarkerToolEx* m : {mrtxSrc1, mrtxSrc2, mrtxSgm1, mrtxSgm2})
        m->OnChange = [this](TMarkerToolEx* sender) {
            ChangeMarkerSrcSgm(sender);
            ChangeMarker(sender);
        };
    for (TMarkerToolEx* m : {mrtxFft1, mrtxFft2})
        m->OnChange = [this](TMarkerToolEx* sender) { ChangeMarker(sender); };
    // Item 2 of the bars' menu shows or hides the bar's own table.
    const std::pair<TChartScrollControlBar*, TGridBoxToolEx*> tables[3] = {
        {cscbFft, FftMarkerPosBox}, {cscbSrc, SrcMarkerPosBox}, {cscbSgm, SgmMarkerPosBox}};
    // The box is copied into the lambda by an init-capture, since the structured binding ends with
    // its loop pass and the handler runs much later.
    for (const auto& [bar, box] : tables)
        bar->PopupCommands().OnPopupMenu = [this, box = box](TChartScrollControlBar*) {
            // The three bars share one popup menu, so the item has to be set up for the right
            // table each time a bar opens it; a state left from another bar would be wrong. A menu
            // without that item is left alone.
            if (TMenuItem* item = cscb::TBasicPopupMenu::Instance().Menu().Items().Items(2))
                SetupBoxItem(*item, box);
        };

    // Stretch factors go by position in the splitter, so the order of these calls matters: index 0
    // is the pages with 3 parts, index 1 the source trace with 2.
    spMain->addWidget(pcFft);
    spMain->addWidget(pnSrc);
    spMain->setStretchFactor(0, 3);
    spMain->setStretchFactor(1, 2);

    // The cursor read-outs of the three bars.
    const auto units = [this] {
        // Built anew at each call, because the exponent belongs to the run shown and changes with
        // it. The unit name comes from the spectrum's bar even for the other two charts.
        TSpaCursorUnits u;
        u.FreqUnit = cscbFft->Model().AxisDimension();
        u.FreqExponent = engine_.FreqUnit.Exponent;
        return u;
    };
    const auto xText = [](TChartScrollControlBar* bar, TChart* chart, int px) {
        // Turns a pixel into a value of the bottom axis and lets the chart's own bar format it, so
        // the read-out uses that bar's units.
        return bar->Model().FormatAxisValue(true, false, chart->BottomAxis()->CalcPosPoint(px));
    };
    cscbFft->OnGetCursorPos = [this, units, xText](TBarChartMouse*, int px, int py, TChartAxis*,
                                                   std::string& text) {
        // Y is read straight off the left axis. The flag is true for the spectrum and false for
        // the source trace below; the state of btYdB is taken at the moment of the read-out.
        text = SpaCursorText(xText(cscbFft, chFft, px), chFft->LeftAxis()->CalcPosPoint(py), true,
                             btYdB->Down(), units());
    };
    cscbSrc->OnGetCursorPos = [this, units, xText](TBarChartMouse*, int px, int py, TChartAxis*,
                                                   std::string& text) {
        text = SpaCursorText(xText(cscbSrc, chSrc, px), chSrc->LeftAxis()->CalcPosPoint(py), false,
                             btYdB->Down(), units());
    };
    cscbSgm->OnGetCursorPos = [this, units, xText](TBarChartMouse*, int px, int py, TChartAxis*,
                                                   std::string& text) {
        // Both axes are used up by time and frequency here, so the amplitude cannot be read off an
        // axis: the pixel gives time x and frequency f, and SgmValueAt looks up the value there in
        // the spectrogram shown.
        const double x = chSgm->BottomAxis()->CalcPosPoint(px);
        const double f = chSgm->LeftAxis()->CalcPosPoint(py);
        text = SpaSgmCursorText(xText(cscbSgm, chSgm, px), f, SgmValueAt(engine_.Sgm, f, x),
                                btYdB->Down(), units());
    };
}

}  // namespace vx
