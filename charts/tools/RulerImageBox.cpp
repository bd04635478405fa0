#include "charts/tools/RulerImageBox.h"

#include "charts/pack/Chart.h"
#include "charts/tools/RulerSatellite.h"
#include "charts/tools/RulerToolEx.h"

namespace vx {

TRulerImageBox::TRulerImageBox(QObject* owner) : TCustomImgBoxToolEx(owner) {
    setObjectName(QStringLiteral("ImageBox"));
    TCustomImgBoxToolEx::SetVisible(false);
    SetRefPointVisible(false);
    SnapToRect = true;
    RectSnap = esBottom;
}

void TRulerImageBox::SetSnapSides(TEdgesSnap sides) {
    if (sides == RectSnap) return;
    RectSnap = sides;
    Changed();
}

void TRulerImageBox::SetPositions(double start, double end) {
    if (start == startPosition_ && end == endPosition_) return;
    startPosition_ = start;
    endPosition_ = end;
    Changed();
}

void TRulerImageBox::SetVisible(bool value) {
    TRulerToolEx* ruler = rulersat::OwnerRuler(this);
    TRulerCycleInfo cycle;
    // Only the box's own hiding or showing is the user's choice; the ruler's group
    // switching leaves its switch alone.
    if (ruler && !ruler->InShowSatellite && ruler->GetCycleInfo(cycle)) {
        ruler->SetVisibleSatelliteFlag(rsImageBox, value);
        value = value && ruler->Visible();
    }
    TCustomImgBoxToolEx::SetVisible(value);
}

void TRulerImageBox::Draw(TChart& chart, TCanvas& canvas) {
    rulersat::FollowOwner(*this, false);
    TCustomImgBoxToolEx::Draw(chart, canvas);
}

void TRulerImageBox::BringToTop() {
    rulersat::BringSatelliteToTop<TCustomImgBoxToolEx>(*this, BringToTopRequested);
}

void TRulerImageBox::RestoreDefaults() {
    rulersat::RestoreQuietly(*this, [this] { TCustomImgBoxToolEx::RestoreDefaults(); });
}

void TRulerImageBox::DoBounding(TRect& rect) {
    TCustomImgBoxToolEx::DoBounding(rect);
    rulersat::BoundToSignal(*this, rect);
}

void TRulerImageBox::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    TCustomImgBoxToolEx::DoBeforeDraw(canvas, rect);
    if (!HeightInitialised && ParentChart()) {
        HeightInitialised = true;
        Height = ParentChart()->height() / 2;
        BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
    }
    rulersat::LayoutByPositions(*this, startPosition_, endPosition_, Capturing || captureLayout_);
    captureLayout_ = false;
}

void TRulerImageBox::CaptureChart(bool repaint) {
    // Let go of the ruler first: a repaint inside the capture must not glue the box back or
    // put it back at the old positions.
    RectSnap = 0;
    Capturing = true;
    TCustomImgBoxToolEx::CaptureChart(false);
    // A chart that repaints later still takes the captured place at its next layout.
    captureLayout_ = true;
    Changed();
    Capturing = false;
}

}  // namespace vx
