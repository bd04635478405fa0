/*
 * Ties a plotted point to a time and a crank angle and draws its values and texts from the window
 * through a table of callbacks. Place turns the pair into a box and TakeBoxCentre reads it back;
 * TakeValues then looks up Z and Rpm for LabelText and Fill. Each callback may be unset and has a
 * fallback.
 */
#include "analyses/efficacy/CyfPhasePoint.h"

#include <cmath>

#include "platform/Format.h"

namespace vx {

// The host is kept as a bare pointer and must outlive the point.
TPhasePoint::TPhasePoint(QObject* owner, const TPhasePointHost* host)
    : TPlotPoint(owner), host_(host) {}

void TPhasePoint::Place() {
    PlaceAt(Time, Angle);
}

void TPhasePoint::TakeBoxCentre() {
    CentreValues(Time, Angle);
}

void TPhasePoint::TakeValues() {
    Z = host_ && host_->ValueAt ? host_->ValueAt(Time, Angle) : std::nan("");
    Rpm = host_ && host_->RpmAt ? host_->RpmAt(Time) : std::nan("");
}

// Parts are joined by "; " with a blank at both ends, as in " A=90; Z=5 "; an unknown Z or Rpm is
// left out.
std::string TPhasePoint::LabelText() const {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty()) text += "; ";
        text += part;
    };
    if (F.ShowT)
        add("T=" + (host_ && host_->FormatTime ? host_->FormatTime(Time) : FloatToStr(Time)));
    if (F.ShowA)
        add("A=" + (host_ && host_->FormatAngle ? host_->FormatAngle(Angle) : FloatToStr(Angle)));
    if (F.ShowZ && !std::isnan(Z))
        add("Z=" + (host_ && host_->FormatValue ? host_->FormatValue(Z) : FloatToStr(Z)));
    if (F.ShowR && !std::isnan(Rpm)) add("Rpm=" + IntToStr(RoundHalfEven(Rpm)));
    if (F.ShowRemark && !F.Remark.empty()) add(F.Remark);
    return text.empty() ? text : " " + text + " ";
}

void TPhasePoint::Setup() {
    if (host_ && host_->Setup) host_->Setup(*this);
}

std::string TPhasePoint::CursorText(int x, int y) const {
    return host_ && host_->CursorText ? host_->CursorText(x, y) : std::string();
}

std::optional<TColor> TPhasePoint::Fill() const {
    if (!F.DrawBg) return std::nullopt;
    if (!F.ColorFromPicture) return F.Color;
    // The picture's pixel under the centre; nothing where the cell has no value.
    if (std::isnan(Z) || !host_ || !host_->PictureColour) return std::nullopt;
    return host_->PictureColour(BoxRect.Left + kSize / 2, BoxRect.Top + kSize / 2);
}

}  // namespace vx
