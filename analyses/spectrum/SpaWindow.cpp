#include "analyses/spectrum/SpaWindow.h"

#include "analyses/common/widgets/ChartSizes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/ShellParts.h"
#include "analyses/spectrum/FltEditTool.h"
#include "analyses/spectrum/SgmAxis.h"
#include "analyses/spectrum/SgmPoint.h"
#include "analyses/spectrum/SgmPointSetup.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "analyses/spectrum/SgmPainter.h"
#include "analyses/spectrum/SpaPointFile.h"
#include "analyses/spectrum/SpaViews.h"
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
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

constexpr int kBarHeight = 18;
constexpr TColor kHoldColours[3] = {0x008000, 0x800080, 0x008080};


// The toolbar's buttons at the widths its layout was made for.
const TToolButtons ToolButton{24, 8};

void ChartLook(TChart& c) {
    c.setMinimumHeight(kReadableChartHeight);
    c.SetColor(clWhite);
    c.LeftAxis()->Grid.Style = psDot;
    c.BottomAxis()->Grid.Style = psDot;
    c.LeftAxis()->LabelsSeparation = 75;
    c.LeftAxis()->SetAutomaticMinorTickCount(true);
    c.BottomAxis()->SetAutomaticMinorTickCount(true);
}

TChartScrollControlBar* Bar(QWidget* parent, TChart* chart, const char* name) {
    auto* bar = new TChartScrollControlBar(parent);
    bar->setObjectName(name);
    bar->Binding().SetChart(chart);
    bar->setFixedHeight(kBarHeight);
    bar->Model().CursorPosHint = true;
    return bar;
}

TMarkerToolEx* Marker(TChart* chart, const char* name, char symbol, double at, TColor colour) {
    auto* m = new TMarkerToolEx(chart);
    m->setObjectName(name);
    m->SetParentChart(chart);
    m->SetAxis(chart->BottomAxis());
    m->SetIconSymbol(symbol);
    m->SetInitAxisPos(at);
    TPen pen = m->Pen();
    pen.Color = colour;
    m->SetPen(pen);
    m->Hint =
        "Для детального просмотра параметров сигнала перемещайте маркер влево-вправо. "
        "Установить первоначальные позиции маркеров (Shift+Ctrl+M)";
    return m;
}

TSelectedToolEx* Selection(TChart* chart, const char* name) {
    auto* s = new TSelectedToolEx(chart);
    s->setObjectName(name);
    s->SetParentChart(chart);
    return s;
}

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

std::string FolderOfFile(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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

TfmSpa::TfmSpa(TSpaUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent),
      unit_(unit),
      host_(host),
      timers_(host.Timers() != nullptr ? *host.Timers() : DefaultTimers()) {
    setObjectName("fmSpa");
    setWindowTitle(QString::fromUtf8("Анализатор спектра"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("tbMain");
    BuildToolbar(toolbar);
    root->addWidget(toolbar);
    spMain = new QSplitter(Qt::Vertical, this);
    spMain->setObjectName("spMain");
    root->addWidget(spMain, 1);
    BuildCharts();
    MakePointHost();
    if (TWaveOutSystem* sound = host_.Sound()) MakePlayer(*sound);
    unit_.AttachWindow(this);
    SetControls(unit_.Settings.Controls);
    UpdateAxes(false, true);
}

void TfmSpa::MakePlayer(TWaveOutSystem& sound) {
    TSpaPlaybackHooks h;
    h.SourceX = [this] { return std::span<const double>(engine_.SrcX); };
    h.SourceY = [this] { return std::span<const double>(engine_.SrcY); };
    h.Selection = [this]() -> std::optional<std::pair<double, double>> {
        if (!stxSrc->Selected()) return std::nullopt;
        return std::pair{stxSrc->SelMin(), stxSrc->SelMax()};
    };
    h.Registering = [this] { return host_.RegRunning(); };
    h.Rate = [this] { return seFrec->Value(); };
    h.SyncScroll = [this] { return btSyncScroll->Down(); };
    h.SetPlayDown = [this](bool down) { btPlay->SetDown(down); };
    h.PlaceMarkers = [this](double x) {
        for (TMarkerToolEx* m : {mrtxSrcPlay, mrtxSgmPlay}) {
            if (!m->Visible()) m->SetInitAxisPos(x);
            m->SetValue(x);
        }
    };
    h.ShowMarkers = [this](bool visible, bool draggable) {
        for (TMarkerToolEx* m : {mrtxSrcPlay, mrtxSgmPlay}) {
            m->SetVisible(visible);
            m->Enabled = draggable;
            m->Repaint();
        }
    };
    h.CenterViews = [this](double x) {
        for (TChartScrollControlBar* bar : {cscbSrc, cscbSgm}) {
            TScrollBarModel& g = bar->Model();
            const double len = g.ViewLen;
            g.SetView(x - len / 2, x + len / 2);
        }
    };
    h.ShowError = [this](const std::string& text) { ShowError(text); };
    player_ = std::make_unique<TSpaPlayback>(sound, timers_, std::move(h));
}

TfmSpa::~TfmSpa() {
    // The points ask pointHost_ while they live.
    for (TSgmPoint* p : SgmPointList) delete p;
    SgmPointList.clear();
    player_.reset();
    timers_.Stop(drawTimer_);
    timers_.Stop(errorTimer_);
    unit_.AttachWindow(nullptr);
}

// ---------------------------------------------------------------------------------------
// Building

void TfmSpa::BuildToolbar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    btScreen = ToolButton.Named(bar, "btScreen", "Экран",
                          "Спектральный анализ видимого на экране сигнала (F1)", 1, false);
    btSelect = ToolButton.Named(bar, "btSelect", "Выдел.",
                          "Спектральный анализ выделенного участка сигнала (F2)", 1, false);
    btRuler = ToolButton.Named(bar, "btRuler", "Линейка",
                         "Спектральный анализ участка сигнала в границах линейки (F3)", 1, false);
    btScreen->SetDown(true);
    for (TSpeedButton* b : {btScreen, btSelect, btRuler}) b->OnClick = [this] { ChangeSrc(); };
    btXLg = ToolButton.Named(bar, "btXLg", "Lg", "Логарифмическая шкала частоты (X)", 2);
    btXLg->OnClick = [this] { btXLgClick(); };
    btYdB = ToolButton.Named(bar, "btYdB", "дБ", "Шкала амплитуды в децибелах (Y)", 3);
    btYdB->OnClick = [this] { btYdBClick(); };
    btFlt = ToolButton.Named(bar, "btFlt", "Фильтр",
                       "Включить / выключить фильтр (F). Сбросить фильтр (R)", 4);
    btFlt->OnClick = [this] { btFltClick(false); };
    btFlt->OnMouseUp = [this](TMouseButton button, TShiftState, int, int) {
        if (button == mbRight) btFltClick(true);
    };
    btOpenFlt = ToolButton.Named(bar, "btOpenFlt", "Откр.", "Открыть фильтр (O)", 0);
    btOpenFlt->OnClick = [this] { btOpenFltClick(); };
    btSaveFlt = ToolButton.Named(bar, "btSaveFlt", "Сохр.", "Сохранить фильтр (S)", 0);
    btSaveFlt->OnClick = [this] { btSaveFltClick(); };
    static const char* const kHold[3] = {"1 (1)", "2 (2)", "3 (3)"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "btFft" + std::to_string(i + 1);
        const std::string hint =
            std::string("Зафиксировать / сбросить текущий спектр сигнала в снимке ") + kHold[i];
        TSpeedButton* b =
            ToolButton.Named(bar, name.c_str(), std::to_string(i + 1).c_str(), hint.c_str(), 5 + i);
        b->OnClick = [this, i] { HoldFft(i); };
        btFft[static_cast<std::size_t>(i)] = b;
    }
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
        const bool loop = playLoop_ || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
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
    for (TSpeedButton* b : {btScreen, btSelect, btRuler, btXLg, btYdB, btFlt, btOpenFlt, btSaveFlt})
        row->addWidget(b);
    row->addSpacing(6);
    for (TSpeedButton* b : btFft) row->addWidget(b);
    row->addSpacing(6);
    for (TSpeedButton* b : {btAutoScale, btDelPoint, btOpenSgm, btSaveSgm, btPlay, btStop,
                            btSyncMarker, btSyncScroll})
        row->addWidget(b);
    cbCh = new TNumberedComboBox(bar);
    cbCh->setObjectName("cbCh");
    cbCh->setMinimumWidth(150);
    cbCh->AddNumberedItem(QString::fromUtf8("Активный канал"), 0, clBlack);
    for (int k = 1; k < kSpaChannelItems; ++k)
        cbCh->AddNumberedItem(QString("Канал %1").arg(k), k, clGray);
    cbCh->setCurrentIndex(0);
    connect(cbCh, &QComboBox::activated, this, [this](int) { ChangeSrc(); });
    row->addWidget(cbCh);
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
    row->addStretch(1);
}

void TfmSpa::BuildCharts() {
    pcFft = new QTabWidget(spMain);
    pcFft->setObjectName("pcFft");
    tsFft = new QWidget(pcFft);
    tsFft->setObjectName("tsFft");
    tsSgm = new QWidget(pcFft);
    tsSgm->setObjectName("tsSgm");
    pcFft->addTab(tsFft, QString::fromUtf8("Спектр"));
    pcFft->addTab(tsSgm, QString::fromUtf8("Спектрограмма"));
    connect(pcFft, &QTabWidget::currentChanged, this, [this](int) { pcFftChange(); });

    // The spectrum page.
    auto* fftColumn = new QVBoxLayout(tsFft);
    fftColumn->setContentsMargins(0, 0, 0, 0);
    fftColumn->setSpacing(0);
    chFft = new TChart(tsFft);
    chFft->setObjectName("chFft");
    ChartLook(*chFft);
    fftColumn->addWidget(chFft, 1);
    cscbFft = Bar(tsFft, chFft, "cscbFft");
    cscbFft->Model().SetAxisDimension("Гц");
    fftColumn->addWidget(cscbFft);
    // On the log axis the decades below the bar's unit would all read "0": they keep
    // their own number.
    chFft->OnGetAxisLabelValue = [this, bar = chFft->OnGetAxisLabelValue](
                                     TChartAxis& axis, double v, std::string& text) {
        if (bar) bar(axis, v, text);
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
    srFlt->SetVertAxis(chFft->RightAxis());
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
    FltEditTool->Curve = &curve_;
    FltEditTool->OnCurveChanged = [this] {
        srFlt->SetValues(curve_.X, curve_.Y);
        chFft->Invalidate();
    };
    FltEditTool->OnRecalc = [this] {
        engine_.ClearRequest();
        RestartDrawTimer();
    };
    mrtxFft1 = Marker(chFft, "mrtxFft1", '1', 0.25, clRed);
    mrtxFft2 = Marker(chFft, "mrtxFft2", '2', 0.75, clBlue);
    cscbFft->Marker1 = mrtxFft1;
    cscbFft->Marker2 = mrtxFft2;
    stxFft = Selection(chFft, "stxFft");
    FftMarkerPosBox = MarkerTable(chFft, "FftMarkerPosBox");
    chFft->installEventFilter(this);
    pnErrorFft = ErrorPanel(chFft, "pnErrorFft");

    // The spectrogram page: the picture before the series.
    auto* sgmColumn = new QVBoxLayout(tsSgm);
    sgmColumn->setContentsMargins(0, 0, 0, 0);
    sgmColumn->setSpacing(0);
    chSgm = new TChart(tsSgm);
    chSgm->setObjectName("chSgm");
    ChartLook(*chSgm);
    chSgm->AddSeries<TFastLineSeries>();
    chSgm->OnBeforeDrawSeries = [this](TChart& chart, TCanvas& canvas) {
        DrawSpectrogram(engine_.Sgm, chart, canvas, sgmImage_);
    };
    sgmColumn->addWidget(chSgm, 1);
    cscbSgm = Bar(tsSgm, chSgm, "cscbSgm");
    sgmColumn->addWidget(cscbSgm);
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
    for (TMarkerToolEx* m : {mrtxSrcPlay, mrtxSgmPlay}) {
        m->Hint = kSpaPlayMarkerHint;
        m->SetVisible(false);
        m->Enabled = false;
        m->OnChange = [this](TMarkerToolEx* sender) {
            if (player_) player_->MarkerMoved(sender->Value());
        };
    }
    SrcMarkerPosBox = MarkerTable(chSrc, "SrcMarkerPosBox");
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
    for (const auto& [bar, box] : tables)
        bar->PopupCommands().OnPopupMenu = [this, box = box](TChartScrollControlBar*) {
            if (TMenuItem* item = cscb::TBasicPopupMenu::Instance().Menu().Items().Items(2))
                SetupBoxItem(*item, box);
        };

    spMain->addWidget(pcFft);
    spMain->addWidget(pnSrc);
    spMain->setStretchFactor(0, 3);
    spMain->setStretchFactor(1, 2);

    // The cursor read-outs of the three bars.
    const auto units = [this] {
        TSpaCursorUnits u;
        u.FreqUnit = cscbFft->Model().AxisDimension();
        u.FreqExponent = engine_.FreqUnit.Exponent;
        return u;
    };
    const auto xText = [](TChartScrollControlBar* bar, TChart* chart, int px) {
        return bar->Model().FormatAxisValue(true, false, chart->BottomAxis()->CalcPosPoint(px));
    };
    cscbFft->OnGetCursorPos = [this, units, xText](TBarChartMouse*, int px, int py, TChartAxis*,
                                                   std::string& text) {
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
        const double x = chSgm->BottomAxis()->CalcPosPoint(px);
        const double f = chSgm->LeftAxis()->CalcPosPoint(py);
        text = SpaSgmCursorText(xText(cscbSgm, chSgm, px), f, SgmValueAt(engine_.Sgm, f, x),
                                btYdB->Down(), units());
    };
}

// ---------------------------------------------------------------------------------------
// Controls and settings

std::uint8_t TfmSpa::Source() const {
    if (btScreen->Down()) return kSpaSrcScreen;
    if (btSelect->Down()) return kSpaSrcSelect;
    return kSpaSrcRuler;
}

void TfmSpa::ApplyControls(const TSpaControls& c, bool run) {
    // No run starts while the controls change; the caller runs once afterwards.
    const bool wasDb = btYdB->Down();
    applying_ = true;
    SetControls(c);
    btXLgClick();
    if (btYdB->Down() != wasDb) {
        ConvertHeld();
        pointZPending_ = true;
    }
    btAutoScaleClick();
    applying_ = false;
    if (!run) return;
    engine_.ClearRequest();
    Calculate();
}

TSpaControls TfmSpa::ControlsNow() const {
    TSpaControls c;
    c.Source = Source();
    c.Channel = std::max(0, cbCh->currentIndex());
    c.XLg = btXLg->Down();
    c.YdB = btYdB->Down();
    c.AutoScale = btAutoScale->Down();
    c.SyncMarker = btSyncMarker->Down();
    c.SyncScroll = btSyncScroll->Down();
    c.AutoFrec = cbAutoFrec->isChecked();
    c.Frec = static_cast<int>(seFrec->Value());
    return c;
}

void TfmSpa::SetControls(const TSpaControls& c) {
    (c.Source == kSpaSrcScreen ? btScreen : c.Source == kSpaSrcSelect ? btSelect : btRuler)
        ->SetDown(true);
    cbCh->setCurrentIndex(std::clamp(c.Channel, 0, kSpaChannelItems - 1));
    btXLg->SetDown(c.XLg);
    btYdB->SetDown(c.YdB);
    btAutoScale->SetDown(c.AutoScale);
    btSyncMarker->SetDown(c.SyncMarker);
    btSyncScroll->SetDown(c.SyncScroll);
    cbAutoFrec->setChecked(c.AutoFrec);
    seFrec->SetValue(c.Frec);
}

void TfmSpa::CollectSettings() {
    TSpaWindowSettings& s = unit_.Settings;
    s.Controls = ControlsNow();
    s.FftPage = pcFft->currentIndex();
    const auto axis = [](const TAxisControlToolEx* t, TSpaAxisKeys& a, int width) {
        a.VisibleGrid = t->VisibleGrid();
        a.VisibleLabel = t->VisibleLabel();
        a.VisibleSignalBox = t->VisibleSignalBox();
        a.VisibleMarkerBox = t->VisibleMarkerBox();
        a.VisibleZoomViewfinder = t->VisibleZoomViewfinder;
        a.SeriesWidth = width;
    };
    // A width forced by the holds is not the tool's own.
    axis(actxFft, s.Fft, fftWidthTag_ > 0 ? fftWidthTag_ : actxFft->SeriesWidth());
    axis(actxFlt, s.Flt, actxFlt->SeriesWidth());
    axis(actxSrc, s.Src, actxSrc->SeriesWidth());
    s.SgmVisibleLabel = actxSgm->VisibleLabel();
    s.SgmVisibleViewfinder = actxSgm->VisibleZoomViewfinder;
    s.DockText = host_.DockText();
}

void TfmSpa::ShowSettings() {
    const TSpaWindowSettings& s = unit_.Settings;
    const auto axis = [](TAxisControlToolEx* t, const TSpaAxisKeys& a) {
        t->SetVisibleGrid(a.VisibleGrid);
        t->SetVisibleLabel(a.VisibleLabel);
        t->SetVisibleSignalBox(a.VisibleSignalBox);
        t->SetVisibleMarkerBox(a.VisibleMarkerBox);
        t->VisibleZoomViewfinder = a.VisibleZoomViewfinder;
        t->SetSeriesWidth(static_cast<std::uint8_t>(std::clamp(a.SeriesWidth, 1, 255)));
    };
    axis(actxFft, s.Fft);
    fftWidthTag_ = 0;
    axis(actxFlt, s.Flt);
    axis(actxSrc, s.Src);
    actxSgm->SetVisibleLabel(s.SgmVisibleLabel);
    actxSgm->VisibleZoomViewfinder = s.SgmVisibleViewfinder;
    // The page is not taken back ("pcFftPage" is only written).
    ApplyControls(s.Controls, true);
    // The holds' width rule over the width just read.
    const bool anyHeld = Held(0) || Held(1) || Held(2);
    actxFft->SetSeriesWidth(
        static_cast<std::uint8_t>(SpaHoldWidth(anyHeld, actxFft->SeriesWidth(), fftWidthTag_)));
    for (TChart* c : {chFft, chSgm, chSrc}) c->Invalidate();
}

void TfmSpa::ApplyFileBlock() {
    ApplyShowHint(*this, host_.ShowHints());
    if (!unit_.FileOptionsPending) return;
    unit_.FileOptionsPending = false;
    TSpaFileHead head;
    if (DecodeSpaHead(unit_.FileBlock, head)) {
        ApplyControls(head.Controls, false);
        const std::optional<TOscView> v = host_.OscView();
        if (head.Controls.Source == kSpaSrcSelect && v && !std::isnan(head.SelStart) &&
            !std::isnan(head.SelEnd)) {
            const auto inside = [&v](double t) { return t >= v->DataMin && t <= v->DataMax; };
            if (inside(head.SelStart) && inside(head.SelEnd))
                host_.SetOscSelection(head.SelStart, head.SelEnd);
        }
        engine_.ClearRequest();
        Calculate();
    }
    std::vector<TSpaPointRecord> records;
    for (const TSpaPointHandOver& p : unit_.FilePoints) records.push_back(DecodeSpaPoint(p));
    SetPointRecords(records);
    unit_.FileBlock.clear();
    unit_.FilePoints.clear();
    chSgm->Invalidate();
}

TSpaBlock TfmSpa::BlockRecord() const {
    TSpaFileHead head;
    head.Controls = ControlsNow();
    TOscSnapshot s;
    if (Snapshot(s)) {
        head.SelStart = s.SelectionStart;
        head.SelEnd = s.SelectionEnd;
    }
    return EncodeSpaBlock(head, PointRecords());
}

void TfmSpa::SetEnabled(bool enabled) { setEnabled(enabled); }

void TfmSpa::UpdateLanguageTexts() {
    // One language: the texts are the controls' own.
}

void TfmSpa::RefreshChannelNames() {
    TOscSnapshot s;
    if (Snapshot(s)) FillChannels(s);
}

void TfmSpa::MarkChannelFrames() {
    // A channel switched on or off recolours its item as well as the frame.
    TOscSnapshot s;
    if (Snapshot(s)) FillChannels(s);
}

void TfmSpa::FillChannels(const TOscSnapshot& s) {
    const int index = cbCh->currentIndex();
    const QSignalBlocker block(cbCh);
    cbCh->clear();
    cbCh->AddNumberedItem(QString::fromUtf8("Активный канал"), 0, clBlack);
    for (int k = 1; k < kSpaChannelItems; ++k) {
        const auto c = static_cast<std::size_t>(k - 1);
        cbCh->AddNumberedItem(Q(s.Captions[c]), k, s.ChannelOn[c] ? s.Colours[c] : clGray);
    }
    cbCh->setCurrentIndex(std::max(0, index));
    MarkFrame(s);
}

void TfmSpa::MarkFrame(const TOscSnapshot& s) {
    frameColour_ = SpaChannelSwitchedOff(s, std::max(0, cbCh->currentIndex())) ? TColor(0x0000FF)
                                                                               : clBtnShadow;
    const TColor c = frameColour_;
    cbCh->setStyleSheet(QString("QComboBox { border: 1px solid rgb(%1,%2,%3); }")
                            .arg(c & 0xFF)
                            .arg((c >> 8) & 0xFF)
                            .arg((c >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------------------
// Runs

void TfmSpa::SourceChanged(std::uint8_t code) {
    if (code == ncode::SignalChanged) {
        // Recorded data is the signal's mode, not the bar's: live frames put the
        // oscilloscope's bar in its data mode too.
        TOscSnapshot s;
        const bool recorded = Snapshot(s) && s.SignalMode == kSnapModeRecorder;
        if (SpaCodeDeletesPoints(code, recorded)) DeletePoints();
    }
    switch (SpaRunForCode(code, cbCh->currentIndex(), Source())) {
        case TSpaRun::Now:
            Calculate();
            break;
        case TSpaRun::Debounced:
            RestartDrawTimer();
            break;
        case TSpaRun::None:
            break;
    }
}

void TfmSpa::RestartDrawTimer() {
    timers_.Stop(drawTimer_);
    drawTimer_ = timers_.Start(kSpaDrawDelayMs, [this] {
        timers_.Stop(drawTimer_);
        drawTimer_ = 0;
        Calculate();
    });
}

bool TfmSpa::DrawTimerRunning() const { return drawTimer_ != 0 && timers_.Running(drawTimer_); }

TSpaSettings TfmSpa::RunSettings() const {
    TSpaSettings s;
    s.Source = static_cast<TSpaSourceKind>(Source());
    s.ChannelItem = std::max(0, cbCh->currentIndex());
    s.dB = btYdB->Down();
    s.FilterOn = btFlt->Down();
    s.SpectrogramPage = pcFft->currentWidget() == tsSgm;
    return s;
}

void TfmSpa::Calculate() {
    if (!unit_.SettingsLoaded() || applying_) return;
    if (!isVisible()) {
        recalcPending_ = true;
        return;
    }
    recalcPending_ = false;
    TOscSnapshot s;
    if (!Snapshot(s)) return;
    MarkFrame(s);
    const TSpaRuler ruler = Ruler();
    ++runs_;
    // The trace being played is about to be replaced.
    if (player_) player_->CalculationStarts();
    const TSpaRunResult r = engine_.Calculate(s, ruler, RunSettings(), curve_);
    if (r == TSpaRunResult::Skipped) return;
    if (r == TSpaRunResult::Failed) StartErrorTimer();
    FillSeries();
    ShowErrors();
}

void TfmSpa::RunPostponed() {
    if (!recalcPending_) return;
    recalcPending_ = false;
    Calculate();
}

void TfmSpa::StartErrorTimer() {
    timers_.Stop(errorTimer_);
    errorTimer_ = timers_.Start(kSpaDrawDelayMs, [this] {
        timers_.Stop(errorTimer_);
        errorTimer_ = 0;
        engine_.ErrorTimerFired();
        ShowErrors();
    });
}

void TfmSpa::ShowErrors() {
    const auto show = [](QLabel* panel, const TSpaError& e, TChart* chart) {
        panel->setVisible(e.Visible);
        if (!e.Visible) return;
        panel->setText(QString("<b>%1</b><br>%2").arg(Q(e.Caption).toHtmlEscaped(),
                                                       Q(e.Text).toHtmlEscaped()));
        const int w = std::min(chart->width() - 20, 420);
        panel->setFixedWidth(std::max(100, w));
        panel->adjustSize();
        panel->move((chart->width() - panel->width()) / 2, (chart->height() - panel->height()) / 2);
        panel->raise();
    };
    show(pnErrorFft, engine_.FftError(), chFft);
    show(pnErrorSgm, engine_.SgmError(), chSgm);
}

void TfmSpa::FillSeries() {
    // Each run refills the series' own storage (no fresh memory to fault in); evenly spaced
    // X (the bins, the source's times) go in as their rule instead of a list.
    const auto fill = [](TFastLineSeries* series, const std::vector<double>& x,
                         const std::vector<double>& y, bool even) {
        std::vector<double> ys = series->TakeYValues();
        ys.assign(y.begin(), y.end());
        if (even && x.size() >= 2 && x.size() == y.size())
            series->SetValues(x.front(), (x.back() - x.front()) / static_cast<double>(x.size() - 1),
                              std::move(ys));
        else
            series->SetValues(x, std::move(ys));
    };
    fill(srFft, engine_.FftX, engine_.FftY, true);
    fill(srSrc, engine_.SrcX, engine_.SrcY, !engine_.SrcDegrees);
    if (btFlt->Down()) {
        srFlt->SetValues(curve_.X, curve_.Y);
        FltEditTool->DataMax = engine_.FftX.empty() ? 0 : engine_.FftX.back();
    }
    for (TChartScrollControlBar* bar : {cscbSrc, cscbSgm}) {
        bar->Model().SetAxisDimension(engine_.SrcDegrees ? "°" : "с");
        bar->Model().SetAxisFormat(engine_.SrcDegrees ? afDegree : afNorm);
    }
    UpdateAxes(false, true);
    PointsFollowFormat();
    // After a change of the dB scale the points read their Z again from the first
    // spectrogram in the new scale (however the change came: button, workspace, block).
    if (pointZPending_ && !engine_.Sgm.Empty()) {
        pointZPending_ = false;
        for (TSgmPoint* p : SgmPointList) p->F.Z = SgmValueAt(engine_.Sgm, p->F.Y, p->F.X);
    }
    ChangeMarker(nullptr);
    for (TChart* c : {chFft, chSgm, chSrc}) c->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Views

void TfmSpa::UpdateAxes(bool fftOnly, bool showAll) {
    std::vector<const std::vector<double>*> xs{&engine_.FftX}, ys{&engine_.FftY};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!Held(static_cast<int>(i))) continue;
        xs.push_back(&holdX_[i]);
        ys.push_back(&holdY_[i]);
    }
    const TSpaFftX fx = SpaFftXRange(xs, btXLg->Down());
    TScrollBarModel& fb = cscbFft->Model();
    if (!fx.HasData) {
        fb.SetFixedRange(true, fx.Range.Min, fx.Range.Max, 0);
    } else {
        const bool show = showAll && SpaTopMoved(fx.Range.Max, fb.DataMax);
        fb.SetDataRangeAuto(false, show, fx.Range.Min, fx.Range.Max, 0);
    }
    const TSpaRange fy = SpaFftYRange(ys, btYdB->Down());
    actxFft->SetMinMax(fy.Min, fy.Max);
    chFft->Invalidate();
    if (fftOnly) return;

    const bool ruler = Source() == kSpaSrcRuler;
    TScrollBarModel& sb = cscbSrc->Model();
    const TSpaOscView osc = OscView();
    const bool oscZoomed =
        osc.Recorded && (osc.ViewMin != osc.DataMin || osc.ViewMax != osc.DataMax);
    if (!engine_.SrcX.empty()) {
        sb.SetDataRangeAuto(false, showAll && !oscZoomed, engine_.SrcX.front(), engine_.SrcX.back(),
                            engine_.SrcDegrees ? 0 : osc.MinLen);
    } else {
        const TSpaRange r = SpaNoDataXRange(ruler);
        sb.SetFixedRange(true, r.Min, r.Max, 0);
    }
    const TSpaRange sy = SpaSrcYRange(engine_.SrcY);
    actxSrc->SetMinMax(sy.Min, sy.Max);
    chSrc->Invalidate();

    TScrollBarModel& gb = cscbSgm->Model();
    if (!engine_.Sgm.Empty()) {
        gb.SetDataRangeAuto(false, showAll && !oscZoomed, engine_.Sgm.FrameTimes.front(),
                            engine_.Sgm.FrameTimes.back(), 0);
        const double top = engine_.Sgm.BinFreqs.back();
        if (!btAutoScale->Down()) actxSgm->SetMinMax(0, top);
    } else {
        const TSpaRange r = SpaNoDataXRange(ruler);
        gb.SetFixedRange(true, r.Min, r.Max, 0);
        actxSgm->SetMinMax(0, 1);
    }
    chSgm->Invalidate();
}

void TfmSpa::ChangeSrc() {
    if (applying_) return;
    Calculate();
}

void TfmSpa::btXLgClick() {
    chFft->BottomAxis()->SetLogarithmic(btXLg->Down());
    UpdateAxes(true, false);
}

void TfmSpa::btYdBClick() {
    ConvertHeld();
    pointZPending_ = true;
    engine_.ClearRequest();
    Calculate();
    UpdateAxes(true, false);
    chSgm->Invalidate();
}

void TfmSpa::ConvertHeld() {
    const bool dB = btYdB->Down();
    for (std::size_t i = 0; i < 3; ++i) {
        if (!Held(static_cast<int>(i))) continue;
        if (dB)
            SpaHeldToDb(holdY_[i], holdPeak_[i]);
        else
            SpaHeldToLinear(holdY_[i], holdPeak_[i]);
        srFftHold[i]->SetValues(holdX_[i], holdY_[i]);
    }
}

void TfmSpa::btAutoScaleClick() {
    if (engine_.Sgm.Empty()) return;
    TSgmSDS sds;
    if (SgmAutoScaleSDS(btAutoScale->Down(), engine_.Sgm.AutoLow, engine_.Sgm.AutoHigh,
                        actxSgm->Minimum(), actxSgm->Maximum(), actxSgm->Shift(), sds))
        actxSgm->SetSDS(sds.Shift, sds.Drift, sds.Scale);
    chSgm->Invalidate();
}

void TfmSpa::btFltClick(bool reset) {
    if (reset) {
        curve_.Clear();
        engine_.ClearRequest();
        RestartDrawTimer();
        return;
    }
    const bool on = btFlt->Down();
    FltEditTool->Enabled = on;
    srFlt->SetActive(on);
    actxFlt->SetVisible(on);
    engine_.ClearRequest();
    Calculate();
}

bool TfmSpa::Held(int index) const { return btFft[static_cast<std::size_t>(index)]->Down(); }

const std::vector<double>& TfmSpa::HeldY(int index) const {
    return holdY_[static_cast<std::size_t>(index)];
}

void TfmSpa::HoldFft(int index) {
    const auto i = static_cast<std::size_t>(index);
    TSpeedButton* b = btFft[i];
    if (b->Down()) {
        if (srFft->Count() == 0) {
            b->SetDown(false);
        } else {
            holdX_[i] = engine_.FftX;
            holdY_[i] = engine_.FftY;
            holdPeak_[i] = engine_.FftPeak;
            srFftHold[i]->SetValues(holdX_[i], holdY_[i]);
        }
    } else {
        holdX_[i].clear();
        holdY_[i].clear();
        srFftHold[i]->Clear();
    }
    const bool anyHeld = Held(0) || Held(1) || Held(2);
    actxFft->SetSeriesWidth(
        static_cast<std::uint8_t>(SpaHoldWidth(anyHeld, actxFft->SeriesWidth(), fftWidthTag_)));
    UpdateAxes(true, false);
}

void TfmSpa::btSyncMarkerClick() {
    if (!btSyncMarker->Down() || !unit_.SettingsLoaded()) return;
    if (pcFft->currentWidget() == tsSgm) {
        mrtxSrc1->SetValue(mrtxSgm1->Value());
        mrtxSrc2->SetValue(mrtxSgm2->Value());
    } else if (!engine_.Sgm.Empty()) {
        const TScrollBarModel& g = cscbSgm->Model();
        mrtxSgm1->SetValue(SpaClampToRange(mrtxSrc1->Value(), g.DataMin, g.DataMax));
        mrtxSgm2->SetValue(SpaClampToRange(mrtxSrc2->Value(), g.DataMin, g.DataMax));
    }
}

void TfmSpa::ChangeMarkerSrcSgm(TMarkerToolEx* marker) {
    if (!unit_.SettingsLoaded() || !btSyncMarker->Down()) return;
    if (marker == mrtxSgm1 || marker == mrtxSgm2) {
        TMarkerToolEx* other = marker == mrtxSgm1 ? mrtxSrc1 : mrtxSrc2;
        if (other->Value() != marker->Value()) other->SetValue(marker->Value());
    } else if (!engine_.Sgm.Empty()) {
        TMarkerToolEx* other = marker == mrtxSrc1 ? mrtxSgm1 : mrtxSgm2;
        const TScrollBarModel& g = cscbSgm->Model();
        const double v = SpaClampToRange(marker->Value(), g.DataMin, g.DataMax);
        if (other->Value() != v) other->SetValue(v);
    }
}

void TfmSpa::pcFftChange() {
    if (pcFft->currentWidget() != tsSgm || !engine_.SgmPending) return;
    engine_.SgmPending = false;
    engine_.ClearRequest();
    Calculate();
}

// ---------------------------------------------------------------------------------------
// Show and keys

void TfmSpa::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshChannelNames();
    const bool first = !unit_.SettingsLoaded();
    unit_.Shown();
    // The runs asked for while the settings were loading did nothing: the signal already
    // shown gets its spectrum now.
    if (first) Calculate();
    ShowErrors();
}

bool TfmSpa::KeyDown(int& key, TShiftState shift) {
    const auto press = [&](TSpeedButton* b) {
        b->Click();
        key = 0;
        return true;
    };
    const bool fftPage = pcFft->currentWidget() == tsFft;
    if ((shift & ssCtrl) != 0) {
        if (key == VK_SPACE && shift == ssCtrl) {
            playLoop_ = true;
            press(btPlay);
            playLoop_ = false;
            return true;
        }
        if (key == VK_F1 + 7 && shift == ssCtrl) {
            TGridBoxToolEx* box = FocusedTable();
            box->SetVisible(!box->Visible());
            key = 0;
            return true;
        }
        return false;
    }
    // Digits belong to a text field that has the focus (the playback rate).
    if (key >= '0' && key <= '9' && TextFieldFocused()) return false;
    switch (key) {
        case VK_SPACE: return press(btPlay);
        case '1': return press(btFft[0]);
        case '2': return press(btFft[1]);
        case '3': return press(btFft[2]);
        case 'A': return press(btAutoScale);
        case 'D': return press(btDelPoint);
        case 'F': return press(btFlt);
        case 'G': return press(btSyncScroll);
        case 'M': return press(btSyncMarker);
        case 'O': return press(fftPage ? btOpenFlt : btOpenSgm);
        case 'R':
            btFltClick(true);
            key = 0;
            return true;
        case 'S': return press(fftPage ? btSaveFlt : btSaveSgm);
        case 'X': return press(btXLg);
        case 'Y': return press(btYdB);
        case 'Z': return press(btStop);
        case VK_F1: return press(btScreen);
        case VK_F1 + 1: return press(btSelect);
        case VK_F1 + 2: return press(btRuler);
        case VK_F1 + 7:
            if (shift == 0) {
                pnSrc->setVisible(!pnSrc->isVisible());
                key = 0;
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace vx

namespace vx {

// ---------------------------------------------------------------------------------------
// Marker tables

void TfmSpa::ChangeMarker(TMarkerToolEx* marker) {
    struct TTable {
        TGridBoxToolEx* Box;
        TChartScrollControlBar* Bar;
        TMarkerToolEx *M1, *M2;
        bool Spectrum;
    };
    const TTable tables[3] = {{FftMarkerPosBox, cscbFft, mrtxFft1, mrtxFft2, true},
                              {SrcMarkerPosBox, cscbSrc, mrtxSrc1, mrtxSrc2, false},
                              {SgmMarkerPosBox, cscbSgm, mrtxSgm1, mrtxSgm2, false}};
    for (const TTable& t : tables) {
        if (marker != nullptr && marker != t.M1 && marker != t.M2) continue;
        const TScrollBarModel& b = t.Bar->Model();
        const std::array<std::string, 3> hints =
            SpaMarkerHints(t.Spectrum, b.AxisFormat() == afDegree);
        const double v1 = t.M1->Value(), v2 = t.M2->Value();
        const std::string texts[3] = {b.FormatAxisValue(true, false, v1),
                                      b.FormatAxisValue(true, false, v2),
                                      b.FormatAxisValue(true, true, v2 - v1)};
        t.Box->BeginUpdate();
        for (int r = 0; r < 3; ++r) {
            t.Box->SetCellText(0, r, texts[r]);
            t.Box->SetCellHint(0, r, hints[static_cast<std::size_t>(r)]);
        }
        t.Box->EndUpdate();
    }
}

bool TfmSpa::TextFieldFocused() const {
    for (const QWidget* f = QApplication::focusWidget(); f != nullptr; f = f->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(f) || qobject_cast<const QAbstractSpinBox*>(f))
            return true;
        if (f == this) break;
    }
    return false;
}

TGridBoxToolEx* TfmSpa::FocusedTable() const {
    const QWidget* f = QApplication::focusWidget();
    const auto within = [f](const QWidget* w) { return f != nullptr && (f == w || w->isAncestorOf(f)); };
    if (within(cscbFft)) return FftMarkerPosBox;
    if (within(cscbSrc)) return SrcMarkerPosBox;
    if (pcFft->currentWidget() == tsFft && !within(cscbSgm)) return FftMarkerPosBox;
    return SgmMarkerPosBox;
}

void TfmSpa::SetupBoxItem(TMenuItem& item, TGridBoxToolEx* box) {
    if (host_.SetupBoxMenuItem(item, box)) return;
    item.SetVisible(true);
    item.SetChecked(box->Visible());
    item.SetCaption("Положение маркеров");
    QPointer<TGridBoxToolEx> target(box);
    item.OnClick = [target](TMenuItem&) {
        if (target) target->SetVisible(!target->Visible());
    };
}

void TfmSpa::ReadBox(const IniFile& ini, const std::string& prefix) {
    for (TGridBoxToolEx* box : {FftMarkerPosBox, SrcMarkerPosBox, SgmMarkerPosBox}) {
        if (box->objectName().toStdString() != prefix) continue;
        const TChart* chart = box->ParentChart();
        LoadBoxPlace(ini, kSpaSection, *box, prefix, chart->width(), chart->height(),
                     unit_.SettingsLoaded());
    }
}

void TfmSpa::WriteBox(IniFile& ini, const std::string& prefix) {
    for (TGridBoxToolEx* box : {FftMarkerPosBox, SrcMarkerPosBox, SgmMarkerPosBox})
        if (box->objectName().toStdString() == prefix) SaveBoxPlace(ini, kSpaSection, *box, prefix);
}

// ---------------------------------------------------------------------------------------
// The value axes' menus

bool TfmSpa::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chFft && event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            const QPoint p = e->position().toPoint();
            const TChartAxis* left = chFft->LeftAxis();
            const TChartAxis* right = chFft->RightAxis();
            const bool along = p.y() >= left->IStartPos() && p.y() <= left->IEndPos();
            TAxisControlToolEx* tool = nullptr;
            if (along && p.x() < left->PosAxis())
                tool = actxFft;
            else if (along && btFlt->Down() && p.x() > right->PosAxis())
                tool = actxFlt;
            if (tool != nullptr) {
                const QPoint g = e->globalPosition().toPoint();
                tool->ShowBasicPopupMenu({g.x(), g.y()});
                return true;  // the chart's tools do not see this release
            }
        }
    }
    if (watched == chSgm && event->type() == QEvent::MouseButtonDblClick) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        // A point deleted or added: the chart's tools do not see this double click.
        if (e->button() == Qt::LeftButton && chSgmDblClick(p.x(), p.y())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Filter files

std::string TfmSpa::ChooseFile(bool save, const std::string& folder) {
    if (std::optional<std::string> chosen = host_.ChooseFile(save, folder)) return *chosen;
    const QString filter = QString::fromUtf8("Настройки (*.ini)");
    if (!save) return QFileDialog::getOpenFileName(this, {}, Q(folder), filter).toStdString();
    QFileDialog dialog(this, {}, Q(folder), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("ini");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

void TfmSpa::ShowError(const std::string& text) {
    host_.ShowError(windowTitle().toStdString(), text);
}

void TfmSpa::btOpenFltClick() {
    std::string& folder = unit_.Settings.OpenFlt;
    const std::string path = ChooseFile(false, folder.empty() ? unit_.DefaultFolder("Flt") : folder);
    if (path.empty()) return;
    folder = FolderOfFile(path);
    // Reading replaces the curve: a file that is not there or cannot be read keeps it.
    const IniFile ini(path);
    if (!FileExists(path) || ini.LoadFailed()) {
        ShowError("Не удалось открыть файл " + path);
        return;
    }
    const TScrollBarModel& b = cscbFft->Model();
    ReadSpaCurve(ini, b.DataMin, b.DataMax, curve_);
    srFlt->SetValues(curve_.X, curve_.Y);
    chFft->Invalidate();
    if (!btFlt->Down()) return;
    engine_.ClearRequest();
    Calculate();
}

void TfmSpa::btSaveFltClick() {
    std::string& folder = unit_.Settings.SaveFlt;
    const std::string path = ChooseFile(true, folder.empty() ? unit_.DefaultFolder("Flt") : folder);
    if (path.empty()) return;
    folder = FolderOfFile(path);
    // Written through a temporary file: a failed write leaves the old file.
    if (!SaveSpaCurveFile(path, curve_)) ShowError("Не удалось сохранить файл " + path);
}

// ---------------------------------------------------------------------------------------
// Point files

double TfmSpa::SourceStartTime() const {
    TOscSnapshot s;
    if (!Snapshot(s) || !(s.Header.Rate > 0)) return 0;
    return static_cast<double>(engine_.Window.Start) / s.Header.Rate + s.DataMin;
}

void TfmSpa::btOpenSgmClick() {
    std::string& folder = unit_.Settings.OpenSgm;
    const std::string path = ChooseFile(false, folder.empty() ? unit_.DefaultFolder("Sgm") : folder);
    if (path.empty()) return;
    folder = FolderOfFile(path);
    // Reading replaces the points: a file that is not there or cannot be read keeps them.
    const IniFile ini(path);
    if (!FileExists(path) || ini.LoadFailed()) {
        ShowError("Не удалось открыть файл " + path);
        return;
    }
    std::function<double(double)> degrees;
    if (engine_.SrcDegrees) {
        const TSpaRuler ruler = Ruler();
        degrees = [ruler](double t) { return ruler.SigToValue(t); };
    }
    std::vector<TSpaPointRecord> records =
        ReadSpaPointFile(ini, SourceStartTime(), degrees, unit_.Settings.Points);
    for (TSpaPointRecord& p : records) p.Z = SgmValueAt(engine_.Sgm, p.Y, p.X);
    SetPointRecords(records);
}

void TfmSpa::btSaveSgmClick() {
    std::string& folder = unit_.Settings.SaveSgm;
    const std::string path = ChooseFile(true, folder.empty() ? unit_.DefaultFolder("Sgm") : folder);
    if (path.empty()) return;
    folder = FolderOfFile(path);
    IniFile ini(path);
    if (!ini.LoadFailed()) WriteSpaPointFile(ini, PointRecords(), SourceStartTime());
    // Written through a temporary file: a failed write leaves the old file.
    if (ini.LoadFailed() || !ini.UpdateFile()) ShowError("Не удалось сохранить файл " + path);
}

// ---------------------------------------------------------------------------------------
// Spectrogram points

void TfmSpa::MakePointHost() {
    pointHost_ = std::make_unique<TSgmPointHost>();
    TSgmPointHost& h = *pointHost_;
    h.ValueAt = [this](double y, double x) { return SgmValueAt(engine_.Sgm, y, x); };
    h.ColourAt = [this](double y, double x) -> std::optional<TColor> {
        const std::optional<std::uint32_t> c = SgmColourAt(engine_.Sgm, y, x);
        if (!c) return std::nullopt;
        return static_cast<TColor>(*c);
    };
    h.FormatX = [this](double x) { return cscbSgm->Model().FormatAxisValue(true, false, x); };
    h.Degrees = [this] { return cscbSgm->Model().AxisFormat() == afDegree; };
    h.ValueToSig = [this](double x) {
        return Ruler().ValueToSig(x);
    };
    h.DB = [this] { return btYdB->Down(); };
    h.Setup = [this](TSgmPoint& point) { SetupPoint(point); };
    h.CursorText = [this](int x, int y) {
        std::string text;
        if (cscbSgm->OnGetCursorPos) cscbSgm->OnGetCursorPos(nullptr, x, y, nullptr, text);
        return text;
    };
}

std::vector<TSpaPointRecord> TfmSpa::PointRecords() const {
    std::vector<TSpaPointRecord> out;
    out.reserve(SgmPointList.size());
    for (const TSgmPoint* p : SgmPointList) out.push_back(p->F);
    return out;
}

void TfmSpa::SetPointRecords(const std::vector<TSpaPointRecord>& records) {
    const TToolRepaintHold hold(&TChartToolsEx::Of(*chSgm));
    DeletePoints();
    for (const TSpaPointRecord& r : records) {
        TSgmPoint* p = AddSgmPoint(0, 0, r.Y, r.X);
        p->F = r;
        p->F.Remark = CutRemark(r.Remark);
        p->Place();
    }
    chSgm->Invalidate();
}

TSgmPoint* TfmSpa::AddSgmPoint(int px, int py, double y, double x) {
    auto* p = new TSgmPoint(chSgm, pointHost_.get());
    p->SetParentChart(chSgm);
    SgmApplyDefaults(unit_.Settings.Points, p->F);
    if (std::isnan(x) || std::isnan(y)) {
        p->F.X = chSgm->BottomAxis()->CalcPosPoint(px);
        p->F.Y = chSgm->LeftAxis()->CalcPosPoint(py);
    } else {
        p->F.X = x;
        p->F.Y = y;
    }
    const bool degrees = cscbSgm->Model().AxisFormat() == afDegree;
    p->F.Format = degrees ? kSpaFormatDegrees : 0;
    p->F.Z = SgmValueAt(engine_.Sgm, p->F.Y, p->F.X);
    p->F.Time = degrees ? Ruler().ValueToSig(p->F.X) : p->F.X;
    p->Place();
    SgmPointList.push_back(p);
    chSgm->Invalidate();
    return p;
}

bool TfmSpa::chSgmDblClick(int x, int y) {
    if (DeletePointAt(SgmPointList, x, y)) {
        chSgm->Invalidate();
        return true;
    }
    const TRect plot = chSgm->ChartRect();
    if (x < plot.Left || x > plot.Right || y < plot.Top || y > plot.Bottom) return false;
    AddSgmPoint(x, y, std::nan(""), std::nan(""));
    return true;
}

void TfmSpa::DeletePoints() {
    for (TSgmPoint* p : SgmPointList) delete p;
    SgmPointList.clear();
    chSgm->Invalidate();
}

void TfmSpa::btDelPointClick() {
    const TToolRepaintHold hold(&TChartToolsEx::Of(*chSgm));
    DeletePoints();
    chSgm->Invalidate();
}

void TfmSpa::PointsFollowFormat() {
    if (SgmPointList.empty() || engine_.Sgm.Empty()) return;
    const bool degrees = cscbSgm->Model().AxisFormat() == afDegree;
    const std::uint8_t format = degrees ? kSpaFormatDegrees : 0;
    const TSpaRuler ruler = Ruler();
    for (TSgmPoint* p : SgmPointList) {
        if (p->F.Format == format) continue;
        p->F.Format = format;
        p->F.X = degrees ? ruler.SigToValue(p->F.Time) : p->F.Time;
    }
}

void TfmSpa::SetupPoint(TSgmPoint& point) {
    TSgmPointSetupContext c;
    c.Point = &point.F;
    c.Defaults = &unit_.Settings.Points;
    c.AllPoints = [this] {
        std::vector<TSpaPointRecord*> all;
        for (TSgmPoint* p : SgmPointList) all.push_back(&p->F);
        return all;
    };
    c.Repaint = [this] { chSgm->Invalidate(); };
    c.Degrees = cscbSgm->Model().AxisFormat() == afDegree;
    const TSpaRuler ruler = Ruler();
    c.Cylinders = static_cast<int>(SgmFiringOrder(ruler.Order).size());
    c.Exponent = cscbSgm->Model().AxisExp;
    c.ShowHint = host_.ShowHints();
    c.Beep = [this] {
        if (!host_.Beep()) QApplication::beep();
    };
    // Copies take the point defaults; only a numbered remark changes the point itself.
    c.Copy = [this, &point](double step, bool numbered) { CopyPoint(point, step, numbered); };
    TSgmPointSetupDialog dialog(c, this);
    if (!host_.ExecDialog(dialog)) dialog.exec();
    chSgm->Invalidate();
}

void TfmSpa::CopyPoint(TSgmPoint& point, double step, bool numbered) {
    const TSpaRuler ruler = Ruler();
    const bool degrees = cscbSgm->Model().AxisFormat() == afDegree;
    const TScrollBarModel& bar = cscbSgm->Model();
    const TSgmCopyPlan plan = SgmCopyPoints(point.F.X, step, bar.DataMin, bar.DataMax,
                                            SgmFiringOrder(ruler.Order), numbered && degrees);
    if (plan.Copies.empty() && plan.OwnCylinder == 0) return;
    const TToolRepaintHold hold(&TChartToolsEx::Of(*chSgm));
    const std::string remark = point.F.Remark;
    if (plan.OwnCylinder != 0) point.F.Remark = CutRemark(SgmNumberedRemark(plan.OwnCylinder, remark));
    for (const TSgmCopy& copy : plan.Copies) {
        TSgmPoint* p = AddSgmPoint(0, 0, point.F.Y, copy.X);
        if (copy.Cylinder != 0) p->F.Remark = CutRemark(SgmNumberedRemark(copy.Cylinder, remark));
    }
    chSgm->Invalidate();
}

}  // namespace vx
