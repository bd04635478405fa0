// The spectrogram's points: the host their tools ask, adding, deleting, set-up and copies,
// and their records as the point files keep them.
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
#include <memory>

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
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

// ---------------------------------------------------------------------------------------
// Spectrogram points

void TfmSpa::MakePointHost() {
    // Builds the callbacks through which points ask the window for values, colours and texts. They
    // read the window's state when called, so a point sees the current axis format and ruler.
    // AddSgmPoint passes each point the raw pointer, so this must run before the first point is
    // added, and the host must not be replaced while points exist.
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
    h.ValueToSig = [this](double x) { return Ruler().ValueToSig(x); };
    h.DB = [this] { return btYdB->Down(); };
    h.Setup = [this](TSgmPoint& point) { SetupPoint(point); };
    h.CursorText = [this](int x, int y) {
        std::string text;
        // The handler fills text by reference; with no handler set, the result is empty.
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
    // The hold lasts to the end of the function and so spans the deletion and all the additions.
    const TToolRepaintHold hold(&TChartToolsEx::Of(*chSgm));
    DeletePoints();
    for (const TSpaPointRecord& r : records) {
        TSgmPoint* p = AddSgmPoint(0, 0, r.Y, r.X);
        // The record overwrites the defaults, format, time and Z that AddSgmPoint worked out, so
        // the point has to be placed a second time from its final fields.
        p->F = r;
        p->F.Remark = CutRemark(r.Remark);
        p->Place();
    }
    chSgm->Invalidate();
}

// Creates a point from values, or from the pixel position when x or y is NaN; the values come in
// the order y, x. The list keeps the raw pointer and the point lives until it is deleted from
// there, so callers must not delete the returned pointer themselves.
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
    // Time is the position that does not depend on the axis format; PointsFollowFormat later
    // derives X from it.
    p->F.Time = degrees ? Ruler().ValueToSig(p->F.X) : p->F.X;
    p->Place();
    SgmPointList.push_back(p);
    chSgm->Invalidate();
    return p;
}

bool TfmSpa::chSgmDblClick(int x, int y) {
    // Deletion is tried first, so a double click on a point removes it instead of putting another
    // on top.
    if (DeletePointAt(SgmPointList, x, y)) {
        chSgm->Invalidate();
        return true;
    }
    const TRect plot = chSgm->ChartRect();
    if (x < plot.Left || x > plot.Right || y < plot.Top || y > plot.Bottom) return false;
    // The two NaN values make AddSgmPoint take the position from the pixels.
    AddSgmPoint(x, y, std::nan(""), std::nan(""));
    return true;
}

void TfmSpa::DeletePoints() {
    // The list owns its points, and it is cleared at once because its pointers are dangling after
    // this loop.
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
        // Points already in the shown format keep their exact X. For the others X is recomputed
        // from Time, which is not changed here, so switching back and forth adds no rounding
        // drift.
        if (p->F.Format == format) continue;
        p->F.Format = format;
        p->F.X = degrees ? ruler.SigToValue(p->F.Time) : p->F.Time;
    }
}

void TfmSpa::SetupPoint(TSgmPoint& point) {
    TSgmPointSetupContext c;
    // The dialog edits the point and the shared defaults in place, through these pointers. The
    // point must therefore outlive the dialog.
    c.Point = &point.F;
    c.Defaults = &unit_.Settings.Points;
    // The list is gathered anew at each call, because copying can add points while the dialog is
    // open.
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
    // The host may run the dialog itself; only when it returns false is it run modally here.
    if (!host_.ExecDialog(dialog)) dialog.exec();
    chSgm->Invalidate();
}

void TfmSpa::CopyPoint(TSgmPoint& point, double step, bool numbered) {
    const TSpaRuler ruler = Ruler();
    const bool degrees = cscbSgm->Model().AxisFormat() == afDegree;
    const TScrollBarModel& bar = cscbSgm->Model();
    // Copies are planned within the axis data range, and cylinder numbers are asked for only in
    // degree format. In time format a numbered request gives plain copies.
    const TSgmCopyPlan plan = SgmCopyPoints(point.F.X, step, bar.DataMin, bar.DataMax,
                                            SgmFiringOrder(ruler.Order), numbered && degrees);
    if (plan.Copies.empty() && plan.OwnCylinder == 0) return;
    const TToolRepaintHold hold(&TChartToolsEx::Of(*chSgm));
    // The remark is saved before the point's own is numbered; otherwise each copy would be
    // numbered on top of that number.
    const std::string remark = point.F.Remark;
    if (plan.OwnCylinder != 0)
        point.F.Remark = CutRemark(SgmNumberedRemark(plan.OwnCylinder, remark));
    for (const TSgmCopy& copy : plan.Copies) {
        // Adding to the list cannot invalidate point, because the list holds pointers and not the
        // points themselves. A copy shares the point's Y, and takes its remark only when it has a
        // cylinder number.
        TSgmPoint* p = AddSgmPoint(0, 0, point.F.Y, copy.X);
        if (copy.Cylinder != 0) p->F.Remark = CutRemark(SgmNumberedRemark(copy.Cylinder, remark));
    }
    chSgm->Invalidate();
}

}  // namespace vx
