// What the spectrum analyser reads of the oscilloscope through its host: the crank-angle
// ruler and the bar as a run takes them, and the channel codes 15 and 16.
#include "analyses/spectrum/SpaWindow.h"

#include "analyses/common/widgets/ChannelLists.h"

namespace vx {

TSpaRuler TfmSpa::Ruler() const {
    TSpaRuler r;
    const std::optional<TOscRulerState> s = host_.OscRuler();
    if (!s) return r;
    r.Visible = s->Visible;
    r.StartTime = s->StartTime;
    r.EndTime = s->EndTime;
    r.StartPosition = s->StartPosition;
    r.EndPosition = s->EndPosition;
    r.Minimum = s->Minimum;
    r.Maximum = s->Maximum;
    r.Scale = s->PiecewiseScale;
    r.Positions = s->AutotunePositions;
    r.Degrees = s->AutotuneValues;
    r.Order = s->CylinderOrder;
    return r;
}

TSpaOscView TfmSpa::OscView() const {
    const std::optional<TOscView> o = host_.OscView();
    if (!o) return {};
    return {o->Recorded, o->DataMin, o->DataMax, o->MinLen, o->AxisMin, o->AxisMax};
}

}  // namespace vx
