/*
 * Ties the record F to the chart and to the window behind the host. Place moves the box to the
 * record's X and Y; TakeBoxCentre goes the other way and renews Z and the time, which the label
 * and the background then follow. A missing host or callback has a fallback everywhere. The host
 * is held as a bare pointer and must outlive the point.
 */
#include "analyses/spectrum/SgmPoint.h"

#include <cmath>

#include "analyses/spectrum/engine/SgmPoints.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/ChartFormat.h"

namespace vx {

TSgmPoint::TSgmPoint(QObject* owner, const TSgmPointHost* host) : TPlotPoint(owner), host_(host) {}

void TSgmPoint::Place() {
    PlaceAt(F.X, F.Y);
}

void TSgmPoint::TakeBoxCentre() {
    // Without values for the centre, Z and the time stay as they were.
    if (!CentreValues(F.X, F.Y)) return;
    F.Z = host_ && host_->ValueAt ? host_->ValueAt(F.Y, F.X) : std::nan("");
    const bool degrees = host_ && host_->Degrees && host_->Degrees();
    F.Time = degrees && host_->ValueToSig ? host_->ValueToSig(F.X) : F.X;
}

std::string TSgmPoint::LabelText() const {
    TSgmPointText t;
    t.ShowX = F.ShowX;
    t.ShowY = F.ShowY;
    t.ShowZ = F.ShowZ;
    t.ShowRem = F.ShowRem;
    t.XText = host_ && host_->FormatX ? host_->FormatX(F.X) : FormatFloatPicture("#,##0.###", F.X);
    t.YText = FormatFloatPicture("#,##0.###", F.Y);
    const bool dB = host_ && host_->DB && host_->DB();
    // NaN means no level here, so the Z text stays empty.
    if (!std::isnan(F.Z)) t.ZText = FormatFloatPicture(dB ? "#,##0.#" : "#,##0.###", F.Z);
    t.Remark = F.Remark;
    return SgmPointLabel(t);
}

void TSgmPoint::Setup() {
    if (host_ && host_->Setup) host_->Setup(*this);
}

std::string TSgmPoint::CursorText(int x, int y) const {
    return host_ && host_->CursorText ? host_->CursorText(x, y) : std::string();
}

std::optional<TColor> TSgmPoint::Fill() const {
    if (!F.DrawBg) return std::nullopt;
    if (!F.BgFromZ) return TColor(F.Colour);
    if (host_ && host_->ColourAt) return host_->ColourAt(F.Y, F.X);
    return std::nullopt;
}

}  // namespace vx
