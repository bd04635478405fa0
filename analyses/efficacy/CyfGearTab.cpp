#include "analyses/efficacy/CyfGearTab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "toolkit/Canvas.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

constexpr std::array<const char*, kGearCheckCount> kBoxNames = {
    "cbGearTooth", "cbGearImage", "cbGearAmp", "cbGearDev", "cbCpsTooth", "cbCpsRpmIdle", "cbCpsRpmMax", "cbCpsEtalon"};
constexpr std::array<const char*, kGearCheckCount> kBoxTexts = {
    "Номера зубьев", "Венец", "Амплитуда", "Отклонение шага", "Метки зубьев", "ХХ", "Макс. обороты", "Эталон"};

constexpr TColor kAmpColor = clBlue;
constexpr TColor kDevColor = clRed;
constexpr TColor kIdleColor = clGreen;
constexpr TColor kMaxColor = clMaroon;
constexpr TColor kEtalonColor = clFuchsia;
constexpr TColor kOutlineColor = clBlack;

void Fill(TChartSeries& s, const TCyfSeries& d) {
    s.Clear();
    for (std::size_t i = 0; i < d.Count(); ++i) s.AddXY(d.X[i], d.Y[i]);
}

}  // namespace

TCyfGearTab::TCyfGearTab(TCyfWindowSettings& settings, TEnv env, QWidget* parent)
    : QWidget(parent), settings_(settings), env_(std::move(env)) {
    setObjectName("pnGear");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("spGear");
    root->addWidget(split, 1);

    chGear = new TChart(split);
    chGear->setObjectName("chGear");
    chGear->SetColor(clWhite);
    srGearTooth = chGear->AddSeries<TPolarSeries>();
    srGearAmp = chGear->AddSeries<TPolarSeries>();
    srGearDev = chGear->AddSeries<TPolarSeries>();
    srGearTooth->CircleBackColor = clWhite;
    srGearTooth->CircleLabels = true;
    srGearTooth->AngleIncrement = 30;
    srGearAmp->SetColor(kAmpColor);
    srGearDev->SetColor(kDevColor);
    for (TPolarSeries* s : {srGearAmp, srGearDev}) {
        s->CloseCircle = true;
        s->Pen.Width = 2;
    }
    srGearTooth->BeforeDrawValues2 = [this](TPolarSeries&) {
        if (chGear->Canvas() != nullptr) DrawRings(*chGear->Canvas());
    };
    // The circle labels count from the TDC: 180 - the series' angle.
    srGearTooth->OnGetCircleLabel = [](TPolarSeries&, double angle, std::string& text) {
        text = std::to_string(static_cast<int>(std::lround(180 - angle))) + "°";
    };
    chGear->OnAfterDraw = [this](TChart&, TCanvas& c) { DrawGearOutline(c); };
    chGear->LeftAxis()->SetMinMax(gear_.LeftMin, gear_.LeftMax);

    chCps = new TChart(split);
    chCps->setObjectName("chCps");
    chCps->SetColor(clWhite);
    srCpsEtalon = chCps->AddSeries<TFastLineSeries>();
    srCpsRpmMax = chCps->AddSeries<TFastLineSeries>();
    srCpsRpmIdle = chCps->AddSeries<TFastLineSeries>();
    srCpsEtalon->SetColor(kEtalonColor);
    srCpsRpmMax->SetColor(kMaxColor);
    srCpsRpmIdle->SetColor(kIdleColor);
    chCps->OnAfterDraw = [this](TChart&, TCanvas& c) { DrawToothMarks(c); };

    auto* legend = new QWidget(this);
    legend->setObjectName("pnGrCps");
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(2, 0, 2, 0);
    for (int b = 0; b < kGearCheckCount; ++b) {
        auto* box = new QCheckBox(Q(kBoxTexts[static_cast<std::size_t>(b)]), legend);
        box->setObjectName(kBoxNames[static_cast<std::size_t>(b)]);
        Boxes[static_cast<std::size_t>(b)] = box;
        legend_.Checked[static_cast<std::size_t>(b)] = settings_.GrCps[static_cast<std::size_t>(b)];
        connect(box, &QCheckBox::toggled, this, [this, b](bool on) { BoxClicked(b, on); });
        row->addWidget(box);
    }
    row->addStretch(1);
    btCpsEtalonOpen = new QPushButton(Q("Открыть…"), legend);
    btCpsEtalonOpen->setObjectName("btCpsEtalonOpen");
    btCpsEtalonOpen->setToolTip(Q("Открыть эталонный сигнал ДПКВ"));
    btCpsEtalonSave = new QPushButton(Q("Сохранить…"), legend);
    btCpsEtalonSave->setObjectName("btCpsEtalonSave");
    btCpsEtalonSave->setToolTip(Q("Сохранить сигнал ДПКВ на ХХ как эталон"));
    connect(btCpsEtalonOpen, &QPushButton::clicked, this, [this] { OpenEtalon(); });
    connect(btCpsEtalonSave, &QPushButton::clicked, this, [this] { SaveEtalon(); });
    row->addWidget(btCpsEtalonOpen);
    row->addWidget(btCpsEtalonSave);
    root->addWidget(legend);
    ClearGearTab();
}

TCyfGearTab::~TCyfGearTab() = default;

void TCyfGearTab::ShowGear(const TCyfGear& g, bool results) {
    gear_ = g;
    results_ = results;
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
    if (!legend_.Checked[gcCpsRpmIdle] && !legend_.Checked[gcCpsRpmMax] && !legend_.Checked[gcCpsEtalon])
        legend_.Checked[gcCpsRpmIdle] = true;
    legend_.Click(gcGearImage, legend_.Checked[gcGearImage], results_, gear_, false);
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
    vx::Fill(*srCpsEtalon, etalon_);
    ApplyLegend();
}

void TCyfGearTab::ApplyLegend() {
    setting_ = true;
    for (int b = 0; b < kGearCheckCount; ++b) {
        QCheckBox* box = Boxes[static_cast<std::size_t>(b)];
        box->setChecked(legend_.Checked[static_cast<std::size_t>(b)]);
        box->setEnabled(legend_.Enabled[static_cast<std::size_t>(b)]);
        settings_.GrCps[static_cast<std::size_t>(b)] = legend_.Checked[static_cast<std::size_t>(b)];
    }
    setting_ = false;
    srGearAmp->SetActive(legend_.Checked[gcGearAmp]);
    srGearDev->SetActive(legend_.Checked[gcGearDev]);
    srCpsRpmIdle->SetActive(legend_.Checked[gcCpsRpmIdle]);
    srCpsRpmMax->SetActive(legend_.Checked[gcCpsRpmMax]);
    srCpsEtalon->SetActive(legend_.Checked[gcCpsEtalon]);
    btCpsEtalonSave->setEnabled(legend_.Checked[gcCpsRpmIdle] && gear_.Idle.Count() > 0);
    chGear->Invalidate();
    chCps->Invalidate();
}

void TCyfGearTab::BoxClicked(int box, bool checked) {
    if (setting_) return;
    const bool open = legend_.Click(box, checked, results_, gear_, etalon_.Count() == 0);
    ApplyLegend();
    if (open) OpenEtalon();
}

void TCyfGearTab::OpenEtalon() {
    const std::string folder = CpsEtalonDir(settings_.CpsEtalonOpenDir, env_.ProgramFolder ? env_.ProgramFolder() : "");
    const std::string path = env_.FileDialog ? env_.FileDialog(false, folder, "") : std::string();
    if (path.empty()) return;
    settings_.CpsEtalonOpenDir = path.substr(0, path.find_last_of('/') + 1);
    const TCpsFileOutcome r = OpenCpsEtalon(path, etalon_);
    if (!r.Ok) {
        if (env_.ErrorBox) env_.ErrorBox(r.Caption, r.Text);
        return;
    }
    legend_.Checked[gcCpsEtalon] = true;
    Fill();
}

void TCyfGearTab::SaveEtalon() {
    const std::string folder = CpsEtalonDir(settings_.CpsEtalonSaveDir, env_.ProgramFolder ? env_.ProgramFolder() : "");
    const std::string proposed = CpsProposedPath(folder, env_.DataFileName ? env_.DataFileName() : "");
    const std::string path = env_.FileDialog ? env_.FileDialog(true, folder, proposed) : std::string();
    if (path.empty()) return;
    settings_.CpsEtalonSaveDir = path.substr(0, path.find_last_of('/') + 1);
    const TCpsFileOutcome r = SaveCpsEtalon(path, gear_.Idle);
    if (!r.Ok && env_.ErrorBox) env_.ErrorBox(r.Caption, r.Text);
}

void TCyfGearTab::DrawRings(TCanvas& c) {
    // The bands of +-10 % of the mean amplitude and +-2 % of deviation under the values.
    const int r = srGearTooth->CircleRadius();
    if (r <= 0) return;
    const auto band = [&](double lo, double hi, TColor colour) {
        const TPoint a = srGearTooth->CalcXY(0, hi), b = srGearTooth->CalcXY(0, lo);
        const int ro = std::abs(a.X - srGearTooth->CircleXCenter()), ri = std::abs(b.X - srGearTooth->CircleXCenter());
        const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
        c.Pen.Style = psClear;
        c.Brush.Style = bsSolid;
        c.Brush.Color = BlendColors(colour, chGear->Color(), 90);
        c.Ellipse(cx - ro, cy - ro, cx + ro + 1, cy + ro + 1);
        c.Brush.Color = srGearTooth->CircleBackColor;
        c.Ellipse(cx - ri, cy - ri, cx + ri + 1, cy + ri + 1);
        c.Pen.Style = psSolid;
    };
    if (gear_.Amp.Count() > 0 && srGearAmp->Active())
        band(gear_.AmpScale.Levels[1], gear_.AmpScale.Levels[2], kAmpColor);
    if (gear_.Dev.Count() > 0 && srGearDev->Active()) band(-2, 2, kDevColor);
}

void TCyfGearTab::DrawGearOutline(TCanvas& c) {
    if (!legend_.Checked[gcGearImage] || !gear_.TablesBuilt()) return;
    const int R = srGearTooth->CircleRadius();
    if (R <= 0) return;
    const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
    const double ro = 0.925 * R, ri = 0.875 * R;
    // Screen points of an angle of the series (centre angle + 180) at a radius in pixels.
    const auto at = [&](double angle, double radius) {
        const double a = (srGearTooth->ClockWise ? -(angle + 180) : angle + 180) * std::numbers::pi / 180;
        return TPoint{cx + static_cast<int>(std::lround(radius * std::cos(a))),
                      cy - static_cast<int>(std::lround(radius * std::sin(a)))};
    };
    c.Pen.Color = kOutlineColor;
    c.Pen.Width = 1;
    c.Pen.Style = psSolid;
    c.Brush.Style = bsClear;
    const std::size_t n = gear_.Teeth.size();
    for (std::size_t k = 0; k < n; ++k) {
        const TCyfGearTooth& t = gear_.Teeth[k];
        const TCyfGearTooth& next = gear_.Teeth[(k + 1) % n];
        const double nextStart = next.Start + (k + 1 == n ? 360 : 0);
        // Flanks, the top between them and the root on to the next tooth.
        const TPoint s0 = at(t.Start, ri), s1 = at(t.Start, ro), e1 = at(t.End, ro), e0 = at(t.End, ri);
        c.MoveTo(s0.X, s0.Y);
        c.LineTo(s1.X, s1.Y);
        for (int i = 1; i <= 8; ++i) {
            const TPoint p = at(t.Start + (t.End - t.Start) * i / 8, ro);
            c.LineTo(p.X, p.Y);
        }
        c.LineTo(e1.X, e1.Y);
        c.LineTo(e0.X, e0.Y);
        const int steps = std::max(2, static_cast<int>((nextStart - t.End) / 2));
        for (int i = 1; i <= steps; ++i) {
            const TPoint p = at(t.End + (nextStart - t.End) * i / steps, ri);
            c.LineTo(p.X, p.Y);
        }
        if (legend_.Checked[gcGearTooth]) {
            const std::string no = std::to_string(t.No);
            const TPoint p = at(t.Centre, ro + c.TextHeight(no));
            TRect rect{p.X, p.Y, p.X + c.TextWidth(no) + 2, p.Y + c.TextHeight(no)};
            const int turn = static_cast<int>(std::lround(std::fmod(t.Centre + 90 + 720, 360.0)));
            DrawRotatedText(c, no, rect, turn, DT_SINGLELINE | DT_NOCLIP);
        }
    }
}

void TCyfGearTab::DrawToothMarks(TCanvas& c) {
    if (!legend_.Checked[gcCpsTooth] || !srCpsRpmIdle->Active() || gear_.Idle.Count() == 0) return;
    const TRect plot = chCps->ChartRect();
    c.Font.Name = "Arial";
    c.Font.Size = 8;
    c.Font.Color = clBlack;
    for (const TCyfGearTooth& t : gear_.Teeth) {
        const int x = chCps->BottomAxis()->CalcXPosValue(t.Centre);
        const int y = chCps->LeftAxis()->CalcYPosValue(gear_.MarkLevel);
        if (x < plot.Left + 4 || x > plot.Right - 4 || y < plot.Top + 4 || y > plot.Bottom - 4) continue;
        c.Pen.Color = kIdleColor;
        c.Pen.Style = psSolid;
        c.Brush.Style = bsSolid;
        c.Brush.Color = clWhite;
        c.Ellipse(x - 4, y - 4, x + 5, y + 5);
        c.Brush.Color = clInfoBk;
        c.TextOut(x + 5, y + 5, std::to_string(t.No));
    }
}

}  // namespace vx
