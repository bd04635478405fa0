/*
 * Builds the ring-gear tab, with the polar gear chart above the crank-sensor picture and a row of
 * legend boxes and file buttons below, and keeps it in step with the analysis. ShowGear and
 * ClearGearTab replace the held gear and update the legend flags, then Fill loads the series and
 * ApplyLegend carries the flags to boxes, curves and settings. A click on a box takes the same way
 * through the legend's rules and ApplyLegend. The reference curve is held apart from the gear and
 * comes only from a file, so new or cleared results leave it in place. Chart hooks draw from the
 * held gear at paint time, and the destructor has to unhook them.
 */
#include "analyses/efficacy/CyfGearTab.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "analyses/common/widgets/ShellParts.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/EventToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/ChartFormat.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"

namespace vx {

namespace {

// Both tables are indexed by TGearCheck, as are GearPanelName and the saved settings, so a new box
// needs an entry at the same place in each of them.
constexpr std::array<const char*, kGearCheckCount> kBoxNames = {
    "cbGearTooth", "cbGearImage",  "cbGearAmp",   "cbGearDev",
    "cbCpsTooth",  "cbCpsRpmIdle", "cbCpsRpmMax", "cbCpsEtalon"};
constexpr std::array<const char*, kGearCheckCount> kBoxTexts = {
    "Номера зубьев", "Венец", "Амплитуда",     "Отклонение шага",
    "Метки зубьев",  "ХХ",    "Макс. обороты", "Эталон"};

// Replaces the series' points, so an empty source leaves an empty curve. The member function Fill
// hides this one, which is why the calls there are written vx::Fill.
void Fill(TChartSeries& s, const TCyfSeries& d) {
    s.Clear();
    for (std::size_t i = 0; i < d.Count(); ++i) s.AddXY(d.X[i], d.Y[i]);
}

// The reference file dialogs' filter.
constexpr const char* kCpsFilter = "Сигнал ДПКВ (*.cps);;Все файлы (*)";

}  // namespace

TCyfGearTab::TCyfGearTab(TCyfWindowSettings& settings, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent), settings_(settings), host_(host) {
    setObjectName("pnGear");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);
    spGear = new QSplitter(Qt::Vertical, this);
    spGear->setObjectName("spGear");
    root->addWidget(spGear, 1);

    chGear = new TChart(spGear);
    chGear->setObjectName("chGear");
    chGear->SetColor(clWhite);
    // Fill gives srGearTooth no points. It supplies the circle's centre, radius and direction,
    // which the drawing methods read, and it carries the hook for the bands.
    srGearTooth = chGear->AddSeries<TPolarSeries>();
    srGearAmp = chGear->AddSeries<TPolarSeries>();
    srGearDev = chGear->AddSeries<TPolarSeries>();
    srGearTooth->Name = "srGearTooth";
    srGearAmp->Name = "srGearAmp";
    srGearDev->Name = "srGearDev";
    srGearTooth->CircleBackColor = clWhite;
    srGearTooth->CircleLabels = true;
    srGearTooth->AngleIncrement = 30;
    for (TPolarSeries* s : {srGearAmp, srGearDev}) {
        s->CloseCircle = true;
        s->Pen.Width = 2;
    }
    // The amplitudes are chart values of the left axis; the right axis labels them back.
    srGearAmp->SetVertAxis(chGear->RightAxis());
    // This hook runs before the values are drawn, which keeps the filled bands from covering the
    // curves. It is passed no canvas, so it takes the chart's own and skips drawing while there is
    // none.
    srGearTooth->BeforeDrawValues2 = [this](TPolarSeries&) {
        if (chGear->Canvas() != nullptr) DrawRings(*chGear->Canvas());
    };
    // The circle labels count from the TDC: 180 - the series' angle.
    srGearTooth->OnGetCircleLabel = [](TPolarSeries&, double angle, std::string& text) {
        // The series angle 150 reads 30°, 180 reads 0° and 330 reads -150°, so the two halves of
        // the circle carry opposite signs.
        text = std::to_string(static_cast<int>(std::lround(180 - angle))) + "°";
    };
    chGear->OnGetAxisLabelVal = [this](TChartAxis& axis, double value, std::string& text) {
        // Labels of the other axes keep the text they came with.
        if (&axis != chGear->RightAxis()) return;
        const std::string_view picture = axis.AxisValuesFormat.empty()
                                             ? kDefaultAxisValuesFormat
                                             : std::string_view(axis.AxisValuesFormat);
        // The scale is read from gear_ at each call, so a new gear changes the labels without
        // setting the hook again.
        text = FormatFloatPicture(
            picture, GearRightLabelValue(value, gear_.AmpScale, gear_.LeftMin, gear_.LeftMax));
    };
    chGear->OnAfterDraw = [this](TChart&, TCanvas& c) {
        // The order matters beyond overlap: DrawGearOutline sets no font, so its tooth numbers use
        // the one DrawRightLabels leaves on the canvas when it draws.
        DrawRightLabels(c);
        DrawGearOutline(c);
        DrawGearCps(c);
        DrawGearArrow(c);
    };

    auto* cps = new QWidget(spGear);
    cps->setObjectName("pnCps");
    auto* cpsColumn = new QVBoxLayout(cps);
    cpsColumn->setContentsMargins(0, 0, 0, 0);
    cpsColumn->setSpacing(0);
    chCps = new TChart(cps);
    chCps->setObjectName("chCps");
    chCps->SetColor(clWhite);
    srCpsEtalon = chCps->AddSeries<TFastLineSeries>();
    srCpsRpmMax = chCps->AddSeries<TFastLineSeries>();
    srCpsRpmIdle = chCps->AddSeries<TFastLineSeries>();
    srCpsEtalon->Name = "srCpsEtalon";
    srCpsRpmMax->Name = "srCpsRpmMax";
    srCpsRpmIdle->Name = "srCpsRpmIdle";
    chCps->BottomAxis()->Grid.Style = psDot;
    chCps->BottomAxis()->Grid.Color = clSilver;
    chCps->BottomAxis()->Title.Caption = "°";
    chCps->OnAfterDraw = [this](TChart&, TCanvas& c) { DrawToothMarks(c); };
    cpsColumn->addWidget(chCps, 1);
    cscbCps = new TChartScrollControlBar(cps);
    cscbCps->setObjectName("cscbCps");
    cscbCps->Binding().SetChart(chCps);
    cscbCps->setFixedHeight(kBarDefaultHeight);
    cscbCps->Model().SetAxisFormat(afDegree);
    cscbCps->Model().SetAxisDimension("°");
    cscbCps->Model().SetDataRange(false, -180, 180, 1, 360);
    cscbCps->Model().SetView(-180, 180);
    cpsColumn->addWidget(cscbCps);
    // Both widgets already have the splitter as parent, and adding them again fixes their order,
    // with the gear above the picture.
    spGear->addWidget(chGear);
    spGear->addWidget(cps);

    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(2, 0, 2, 0);
    auto* legend = new QWidget(bottom);
    legend->setObjectName("pnGrCps");
    row->addWidget(legend, 1);
    for (int b = 0; b < kGearCheckCount; ++b) {
        const auto i = static_cast<std::size_t>(b);
        auto* panel = new QWidget(legend);
        panel->setObjectName(GearPanelName(b));
        panel->setAutoFillBackground(true);
        panel->setProperty("gearBox", b);
        panel->installEventFilter(this);
        auto* box = new QCheckBox(Q(kBoxTexts[i]), panel);
        box->setObjectName(kBoxNames[i]);
        Panels[i] = panel;
        Boxes[i] = box;
        // Only the flag is set here. The box gets its tick later from ApplyLegend, with the click
        // handler held off.
        legend_.Checked[i] = settings_.GrCps[i];
        // The index is captured by value because the handler outlives the loop.
        connect(box, &QCheckBox::toggled, this, [this, b](bool on) { BoxClicked(b, on); });
    }
    legend->setFixedHeight(2 * 20);
    legend->installEventFilter(this);
    btCpsEtalonOpen = new QPushButton(Q("Открыть…"), bottom);
    btCpsEtalonOpen->setObjectName("btCpsEtalonOpen");
    btCpsEtalonOpen->setToolTip(Q("Открыть эталонный сигнал ДПКВ"));
    btCpsEtalonSave = new QPushButton(Q("Сохранить…"), bottom);
    btCpsEtalonSave->setObjectName("btCpsEtalonSave");
    btCpsEtalonSave->setToolTip(Q("Сохранить сигнал ДПКВ на ХХ как эталон"));
    connect(btCpsEtalonOpen, &QPushButton::clicked, this, [this] { OpenEtalon(); });
    connect(btCpsEtalonSave, &QPushButton::clicked, this, [this] { SaveEtalon(); });
    row->addWidget(btCpsEtalonOpen);
    row->addWidget(btCpsEtalonSave);
    root->addWidget(bottom);

    BuildMarkers();
    BuildTools();
    BuildLegendMouse();
    ApplyState();
    // This must come last: it runs Fill, which uses the series, the boxes and the save button, and
    // so gives the finished tab its first consistent state.
    ClearGearTab();
}

// Any hook that captures this, wherever it is set, has to be cleared here as well.
TCyfGearTab::~TCyfGearTab() {
    for (QWidget* p : Panels) p->removeEventFilter(this);
    // The panels share one parent, the legend strip, which was given the same event filter in the
    // constructor.
    Panels[0]->parentWidget()->removeEventFilter(this);
    // The charts and their tools outlive this body (children go with the widget): nothing
    // of theirs may call back into it.
    TChartToolsEx::Of(*chGear).EventTool = nullptr;
    for (TAxisControlToolEx* t : Axes) {
        t->OnChange = nullptr;
        t->OnBringToTop = nullptr;
    }
    for (TMarkerToolEx* m : {mrtxCpsM1, mrtxCpsM2}) m->OnChange = nullptr;
    for (TBoxToolEx* b : {btxGear1, btxGear2}) {
        b->OnBeforeDraw = nullptr;
        b->OnAfterDrawRect = nullptr;
        b->OnMove = nullptr;
        b->OnMoveEnd = nullptr;
    }
    srGearTooth->BeforeDrawValues2 = nullptr;
    chGear->OnAfterDraw = nullptr;
    chGear->OnGetAxisLabelVal = nullptr;
    chCps->OnAfterDraw = nullptr;
}

void TCyfGearTab::ShowGear(const TCyfGear& g, bool results) {
    // The tab keeps its own copy, since painting and clicks need the gear long after this call has
    // returned.
    gear_ = g;
    results_ = results;
    // The flags must follow the new gear before Fill, because Fill ends up applying them to the
    // boxes.
    legend_.FollowBuild(gear_);
    Fill();
}

void TCyfGearTab::ClearGearTab() {
    gear_.Clear();
    results_ = false;
    legend_.Clear();
    Fill();
}

void TCyfGearTab::ShowSettings() {
    for (int b = 0; b < kGearCheckCount; ++b)
        legend_.Checked[static_cast<std::size_t>(b)] = settings_.GrCps[static_cast<std::size_t>(b)];
    // The three picture curves keep one checked.
    if (!legend_.Checked[gcCpsRpmIdle] && !legend_.Checked[gcCpsRpmMax] &&
        !legend_.Checked[gcCpsEtalon])
        legend_.Checked[gcCpsRpmIdle] = true;
    // The checked state is passed in unchanged. The call serves only to work out again whether the
    // two tooth boxes are enabled, and its result matters only for the reference box.
    legend_.Click(gcGearImage, legend_.Checked[gcGearImage], results_, gear_, false);
    ApplyState();
    // This also writes the flags back, so a setting with no picture curve checked is stored with
    // the idle one on.
    ApplyLegend();
}

void TCyfGearTab::DisableGearTabBoxes() {
    legend_.DisableAll();
    ApplyLegend();
}

void TCyfGearTab::Fill() {
    vx::Fill(*srGearAmp, gear_.Amp);
    vx::Fill(*srGearDev, gear_.Dev);
    vx::Fill(*srCpsRpmIdle, gear_.Idle);
    vx::Fill(*srCpsRpmMax, gear_.Max);
    // The reference curve is reloaded along with the rest, which lets OpenEtalon use this method
    // too.
    vx::Fill(*srCpsEtalon, etalon_);
    FitAxes();
    ApplyLegend();
    ChangeMarkerPos();
}

void TCyfGearTab::ApplyLegend() {
    // setChecked raises toggled, which calls BoxClicked. Without this guard the first box that
    // changes would run the click rules and enter this method again while the later boxes still
    // show their old state.
    setting_ = true;
    for (int b = 0; b < kGearCheckCount; ++b) {
        QCheckBox* box = Boxes[static_cast<std::size_t>(b)];
        box->setChecked(legend_.Checked[static_cast<std::size_t>(b)]);
        box->setEnabled(legend_.Enabled[static_cast<std::size_t>(b)]);
        // Each pass stores the flags in the shared settings, so these always match what the boxes
        // show.
        settings_.GrCps[static_cast<std::size_t>(b)] = legend_.Checked[static_cast<std::size_t>(b)];
    }
    setting_ = false;
    // Visibility follows the checked flags alone, so a box that is disabled but checked still has
    // its curve active.
    srGearAmp->SetActive(legend_.Checked[gcGearAmp]);
    srGearDev->SetActive(legend_.Checked[gcGearDev]);
    srCpsRpmIdle->SetActive(legend_.Checked[gcCpsRpmIdle]);
    srCpsRpmMax->SetActive(legend_.Checked[gcCpsRpmMax]);
    srCpsEtalon->SetActive(legend_.Checked[gcCpsEtalon]);
    // Saving writes the idle picture, so the button needs that curve both checked and filled.
    btCpsEtalonSave->setEnabled(legend_.Checked[gcCpsRpmIdle] && gear_.Idle.Count() > 0);
    chGear->Invalidate();
    chCps->Invalidate();
}

void TCyfGearTab::BoxClicked(int box, bool checked) {
    if (setting_) return;
    const bool open = legend_.Click(box, checked, results_, gear_, etalon_.Count() == 0);
    // This runs even when the click was turned down, because it puts back the tick on the last
    // picture curve.
    ApplyLegend();
    ChangeMarkerPos();
    // The dialog comes after the legend is up to date. Cancelling it leaves the box checked with
    // an empty curve, and checking the box anew asks again.
    if (open) OpenEtalon();
}

void TCyfGearTab::ErrorBox(const std::string& caption, const std::string& text) {
    // The host gets the message first, and a true result means that no box of our own is needed.
    if (host_.ShowMessage(true, text)) return;
    QMessageBox::critical(this, Q(caption), Q(text).replace("\r\n", "\n"));
}

void TCyfGearTab::OpenEtalon() {
    const std::string folder = CpsEtalonDir(settings_.CpsEtalonOpenDir, host_.ProgramFolder());
    std::optional<std::string> chosen = host_.ChooseFile(false, folder);
    // No value means that the host offers no choice of its own, so the Qt dialog is shown. An
    // empty path is different: it means the user cancelled.
    if (!chosen)
        chosen = QFileDialog::getOpenFileName(this, {}, Q(folder), Q(kCpsFilter)).toStdString();
    const std::string path = *chosen;
    if (path.empty()) return;
    // The folder is stored before the file is read, so the next dialog starts there even if this
    // file is refused. For /data/cps/a.cps it is /data/cps/.
    settings_.CpsEtalonOpenDir = path.substr(0, path.find_last_of('/') + 1);
    const TCpsFileOutcome r = OpenCpsEtalon(path, etalon_);
    if (!r.Ok) {
        ErrorBox(r.Caption, r.Text);
        return;
    }
    // The file may have been opened by the button with the box unchecked, so the flag is set here
    // and Fill then shows both the tick and the curve.
    legend_.Checked[gcCpsEtalon] = true;
    Fill();
}

void TCyfGearTab::SaveEtalon() {
    const std::string folder = CpsEtalonDir(settings_.CpsEtalonSaveDir, host_.ProgramFolder());
    TOscSnapshot s;
    // When there is no snapshot the data file name is empty, and CpsProposedPath falls back to its
    // unnamed default.
    const std::string proposed =
        CpsProposedPath(folder, host_.Snapshot(s) ? s.DataFileName : std::string());
    // The host takes the folder and the bare file name separately, while the Qt dialog below takes
    // the full proposed path.
    std::optional<std::string> chosen =
        host_.SaveDialog(folder, proposed.substr(proposed.find_last_of('/') + 1));
    if (!chosen)
        chosen = QFileDialog::getSaveFileName(this, {}, Q(proposed), Q(kCpsFilter)).toStdString();
    const std::string path = *chosen;
    if (path.empty()) return;
    // Saving remembers its own folder, apart from the one used for opening.
    settings_.CpsEtalonSaveDir = path.substr(0, path.find_last_of('/') + 1);
    const TCpsFileOutcome r = SaveCpsEtalon(path, gear_.Idle);
    if (!r.Ok) ErrorBox(r.Caption, r.Text);
}

}  // namespace vx
