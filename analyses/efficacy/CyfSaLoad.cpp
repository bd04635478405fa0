// The efficacy window's spark advance by load: the points coloured by load class, the
// eleven class panels, the hint and the double click to the acceleration chart.
#include <QCheckBox>
#include <QColorDialog>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"
#include "charts/framework/ChartCustomToolEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/QtBridge.h"

namespace vx {

namespace {

// The tool on chSaLoad that carries the hint and the double click.
class TSaLoadTool final : public TChartCustomToolEx {
public:
    TSaLoadTool(QObject* owner, TCyfViews& views) : TChartCustomToolEx(owner), views_(views) {}
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int, bool& handled) override {
        // Only the left button's double click is used, and handled stays as it was, so this tool
        // does not claim the event for itself.
        if (kind == tmeDblClick && button == mbLeft)
            views_.SaLoadDblClick(x, y, (shift & ssShift) != 0);
        (void)handled;
    }
    void GetHint(int x, int y, std::string& text, bool& handled) override {
        const std::string hint = views_.SaLoadHint(x, y);
        // Away from a point neither the text nor handled is touched.
        if (hint.empty()) return;
        // The hint may carry two parts divided by a NUL, and the pop-up gets the first. Without a
        // NUL, find returns npos and substr takes the whole string.
        const std::size_t nul = hint.find('\0');
        text = hint.substr(0, nul);
        if (views_.ShowStatus) views_.ShowStatus(hint);  // the pane takes the part after the NUL
        handled = true;
    }

private:
    // Held by reference: the views must outlive this tool, which belongs to the chart.
    TCyfViews& views_;
};

}  // namespace

void TCyfViews::BuildSaLoad(QWidget* host) {
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chSaLoad = new TChart(host);
    chSaLoad->setObjectName("chSaLoad");
    chSaLoad->SetColor(clWhite);
    chSaLoad->LeftAxis()->SetVisible(false);
    chSaLoad->BottomAxis()->Grid.Style = psDot;
    chSaLoad->BottomAxis()->Grid.Color = clSilver;
    // The points stand on this added axis and not on the hidden left one, so everything that
    // converts their height to pixels or back must go through it.
    TChartAxis* a = chSaLoad->AddCustomAxis();
    a->Grid.Style = psDot;
    a->Grid.Color = clSilver;
    srSaLoad = chSaLoad->AddSeries<TPointSeries>();
    srSaLoad->Name = "srSaLoad";
    srSaLoad->Pointer.Style = psCircle;
    srSaLoad->Pointer.HorizSize = srSaLoad->Pointer.VertSize = 1;
    srSaLoad->Pointer.Pen.Visible = false;
    srSaLoad->SetVertAxis(a);
    actxSaLoad = new TAxisControlToolEx(chSaLoad);
    actxSaLoad->SetAxisVName(GetAxisName(*chSaLoad, a));
    actxSaLoad->SetParentChart(chSaLoad);
    actxSaLoad->SetSeries(srSaLoad);
    actxSaLoad->SetColor(clGray);
    actxSaLoad->SetCaption("УОЗ");
    actxSaLoad->SetMinMax(kCyfSaDesignMin, kCyfSaDesignMax);
    actxSaLoad->SetVisibleMarker(false);
    actxSaLoad->SetVisible(true);
    auto* tool = new TSaLoadTool(chSaLoad, *this);
    tool->SetParentChart(chSaLoad);
    column->addWidget(chSaLoad, 1);

    pnSaLoad = new QWidget(host);
    pnSaLoad->setObjectName("pnSaLoad");
    pnSaLoad->setFixedHeight(20);
    pnSaLoad->installEventFilter(this);
    QFont bold = pnSaLoad->font();
    bold.setBold(true);
    // One panel per load class in steps of ten per cent; c * 10 gives both the object names and
    // the captions, so class 3 is "30%".
    for (int c = 0; c < kCyfSaLoadChecks; ++c) {
        const auto i = static_cast<std::size_t>(c);
        auto* p = new QWidget(pnSaLoad);
        p->setObjectName(QString("pnSaLoad%1").arg(c * 10));
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, ToQColor(kCyfLoadColors[i]));
        // The text colour is chosen from the class colour behind it and set for both roles, since
        // the check box shares the panel's palette.
        pal.setColor(QPalette::WindowText, ToQColor(CyfTextColor(kCyfLoadColors[i])));
        pal.setColor(QPalette::ButtonText, ToQColor(CyfTextColor(kCyfLoadColors[i])));
        p->setPalette(pal);
        auto* box = new QCheckBox(QString("%1%").arg(c * 10), p);
        box->setObjectName(QString("cbSaLoad%1").arg(c * 10));
        box->setFont(bold);
        box->setPalette(pal);
        box->setChecked(true);
        box->setToolTip(
            QString::fromUtf8("Показать / скрыть точки графика УОЗ соответствующие нагрузке ") +
            box->text());
        // Qt emits clicked for the user's action but not for setChecked, so setting a box from
        // code does not recolour the chart; updating_ guards the handler as well.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            if (updating_) return;
            s_.SaLoads[i] = on;
            UpdateSaLoadColors();
        });
        pnSaLoads[i] = p;
        cbSaLoads[i] = box;
    }
    column->addWidget(pnSaLoad);
    cscbSaLoad = new TChartScrollControlBar(host);
    cscbSaLoad->setObjectName("cscbSaLoad");
    cscbSaLoad->Binding().SetChart(chSaLoad);
    cscbSaLoad->setFixedHeight(kBarDefaultHeight);
    // The bar spans a fixed rpm range, so its limits do not follow the loaded points.
    cscbSaLoad->Model().SetFixedRange(true, kCyfSaLoadRpmMin, kCyfSaLoadRpmMax, 10);
    cscbSaLoad->OnGetCursorPos = [this](TBarChartMouse*, int x, int y, TChartAxis*,
                                        std::string& text) { text = SaLoadCursorText(x, y); };
    column->addWidget(cscbSaLoad);
}

void TCyfViews::LayoutSaLoad() {
    // Each column is a pair of left and right edges, hence the subtraction for the width.
    const auto cols = CyfColumns(pnSaLoad->width(), kCyfSaLoadChecks);
    for (int c = 0; c < kCyfSaLoadChecks; ++c) {
        const auto i = static_cast<std::size_t>(c);
        pnSaLoads[i]->setGeometry(cols[i].first, 0, cols[i].second - cols[i].first,
                                  pnSaLoad->height());
        QCheckBox* b = cbSaLoads[i];
        // The box is never wider than its panel and is centred in it: in a panel 60 wide and 20
        // high, a box of 46 stands at x = 7, y = 1.
        const int w = std::min(b->sizeHint().width(), pnSaLoads[i]->width());
        b->setGeometry((pnSaLoads[i]->width() - w) / 2, (pnSaLoad->height() - 18) / 2, w, 18);
    }
}

// Recolours the existing points after a class is switched, without building the series again. It
// does nothing until there are both points and a result.
void TCyfViews::UpdateSaLoadColors() {
    if (srSaLoad->Count() == 0 || !HasResult()) return;
    const TCyfResults& r = Engine().Prm.Res;
    std::vector<std::uint8_t> classes(saIndex_.size());
    // Point j of the series is not entry j of the results: saIndex_ gives the entry it was drawn
    // from, and the class must be fetched through it.
    for (std::size_t j = 0; j < saIndex_.size(); ++j)
        classes[j] = r.SaLoadClass[static_cast<std::size_t>(saIndex_[j])];
    std::vector<std::int32_t> colours;
    CyfSaLoadColors(classes, s_.SaLoads, colours);
    // Limited by the colours and by the series, so a difference in their lengths cannot address a
    // missing point.
    for (std::size_t j = 0; j < colours.size() && static_cast<int>(j) < srSaLoad->Count(); ++j)
        srSaLoad->SetValueColor(static_cast<int>(j), static_cast<TColor>(colours[j]));
    chSaLoad->Invalidate();
}

namespace {
// The points' pixels on the chart as last drawn.
void PointPixels(const TChart& chart, const TPointSeries& s, std::vector<int>& px,
                 std::vector<int>& py) {
    // Worked out anew for each request from the axes' present scales, so the hit test follows
    // zooming and scrolling. Index i is the same in both arrays and in the series.
    px.resize(static_cast<std::size_t>(s.Count()));
    py.resize(static_cast<std::size_t>(s.Count()));
    for (int i = 0; i < s.Count(); ++i) {
        px[static_cast<std::size_t>(i)] = chart.BottomAxis()->CalcXPosValue(s.XValues.Value(i));
        py[static_cast<std::size_t>(i)] = s.GetVertAxis()->CalcYPosValue(s.YValues.Value(i));
    }
}
}  // namespace

void TCyfViews::SaLoadDblClick(int x, int y, bool shift) {
    std::vector<int> px, py;
    PointPixels(*chSaLoad, *srSaLoad, px, py);
    // The pointer's half sizes are passed in so that the hit area follows the drawn size of the
    // points; a negative index means that none was hit.
    const int i = CyfPointAt(px, py, x, y, srSaLoad->Pointer.HorizSize, srSaLoad->Pointer.VertSize);
    // HasResult is tested before the engine's tables are read, and the index is checked against
    // saIndex_ because it is about to be used there.
    if (i < 0 || i >= static_cast<int>(saIndex_.size()) || !HasResult()) return;
    const double t =
        Engine()
            .Prm.Res.SaLoadTime[static_cast<std::size_t>(saIndex_[static_cast<std::size_t>(i)])];
    // The new view is derived from the point's time, the Shift state and the main chart's present
    // view length, so it must be computed before SetView changes that length.
    const auto [a, b] = CyfJumpView(t, shift, cscbMain->Model().ViewLen);
    mrtxM1->ChangeValue(t);
    cscbMain->Model().SetView(a, b);
    chMain->Invalidate();
    // The tab is shown last, when the marker and the view already stand at the point.
    if (ShowMainTab) ShowMainTab();
}

// An empty string means no hint: no result, no points, none under the cursor, or a point whose
// class is switched off.
std::string TCyfViews::SaLoadHint(int x, int y) const {
    if (!HasResult() || srSaLoad->Count() == 0) return {};
    std::vector<int> px, py;
    PointPixels(*chSaLoad, *srSaLoad, px, py);
    const int i = CyfPointAt(px, py, x, y, srSaLoad->Pointer.HorizSize, srSaLoad->Pointer.VertSize);
    if (i < 0 || i >= static_cast<int>(saIndex_.size())) return {};
    if (srSaLoad->ValueColor(i) == clNone) return {};  // a hidden point has no hint
    const TCyfResults& r = Engine().Prm.Res;
    // The lookup goes from point to result entry, as in the double click: if saIndex_[3] is 7, the
    // load, angle, class and time all come from entry 7.
    const auto k = static_cast<std::size_t>(saIndex_[static_cast<std::size_t>(i)]);
    const TScrollBarModel& m = cscbMain->Model();
    // The time is written by the main chart's bar model, so it reads in the same form as on that
    // chart's axis.
    return CyfSaLoadHint(r.SaLoad.X[k], r.SaLoad.Y[k], r.SaLoadClass[k],
                         m.FormatAxisValue(false, false, r.SaLoadTime[k]), m.AxisTitleText());
}

std::string TCyfViews::SaLoadCursorText(int x, int y) const {
    const double rpm = chSaLoad->BottomAxis()->CalcPosPoint(x);
    const TChartAxis* a = actxSaLoad->Axis();
    // The angle is read on the tool's own axis, where the points stand; while the tool has no axis
    // the text shows 0.
    return "Rpm = " + std::to_string(std::llround(rpm)) + "; " + axes[kCyfSaEntry]->Caption() +
           " = " + FormatAngle("d", a != nullptr ? a->CalcPosPoint(y) : 0);
}

}  // namespace vx
