// What the ruler's satellite boxes share: they belong to a ruler (their QObject owner),
// stick to its band and ride along with it, come to the top with the ruler's group, open
// the ruler menu on a right click and size themselves by their own rule after every
// sizing step. TRulerSatelliteBox is the base of the marker, table and phase boxes; the
// image box, a picture box, takes the free helpers.
#pragma once

#include <functional>

#include "charts/framework/BoxToolEx.h"
#include "charts/tools/RulerSatelliteCycle.h"

namespace vx {

class TRulerToolEx;

inline constexpr const char* RulerSatelliteHintText =
    "Всплывающее меню - щелчок правой кнопкой. Переместить / изменить размер - щелчок левой "
    "кнопкой / над кромкой и не отпуская левою кнопку передвигайте мышь";

namespace rulersat {

// The ruler that owns box; nullptr when the owner is something else.
TRulerToolEx* OwnerRuler(const QObject* box);
// The ruler's engine cycle; false without one.
bool OwnerCycle(const QObject* box, TRulerCycleInfo& cycle);
bool RulerInBringToTop(const TRulerToolEx& ruler);
void RulerGroupToTop(TRulerToolEx& ruler, TCustomBoxToolEx& box, bool& cancel);
// A satellite coming to the top: the ruler's group with box above its siblings, or the box
// alone while the group is moving it (base does that).
template <class TBase>
void BringSatelliteToTop(TBase& box, bool& requested) {
    requested = true;
    TRulerToolEx* ruler = OwnerRuler(&box);
    if (!ruler || RulerInBringToTop(*ruler)) {
        box.TBase::BringToTop();
    } else {
        bool cancel = false;
        RulerGroupToTop(*ruler, box, cancel);
    }
    requested = false;
}
// Follows the owning ruler before a paint (see FollowRuler in RulerSatelliteMath.h).
void FollowOwner(TCustomBoxToolEx& box, bool horizontal);
// Boxes placed between two ruler values (phase and image box), before each paint: while
// the box is dragged (the ruler wider than 1 pixel) or captured, the values follow its
// pixels; then its pixels follow the values. Only with an engine-cycle owner and a bottom
// axis that has a range.
void LayoutByPositions(TCustomBoxToolEx& box, double& start, double& end, bool capturing);
// A drag of such a box stays within the ruler's signal.
void BoundToSignal(const TCustomBoxToolEx& box, TRect& rect);
// Runs restore with the chart's repaints held back, then one repaint when they were on.
void RestoreQuietly(TCustomBoxToolEx& box, const std::function<void()>& restore);

}  // namespace rulersat

class TRulerSatelliteBox : public TCustomBoxToolEx {
public:
    // owner: the ruler; name: the box's fixed name under it.
    TRulerSatelliteBox(QObject* owner, const char* name);

    bool BringToTopRequested = false;
    void SetSnapToRect(bool value);
    TRulerToolEx* Ruler() const { return rulersat::OwnerRuler(this); }
    bool GetCycle(TRulerCycleInfo& cycle) const { return rulersat::OwnerCycle(this, cycle); }

    // ---- Box ----
    void BringToTop() override;
    // No minimum and no limits: AdjustSize is the only size rule.
    void ConstrainSize(int& w, int& h) override {}
    void RestoreDefaults() override;
    void DoSize() override;
    void DoRightClick(TShiftState shift, int x, int y, bool& handled) override;
    void DoHint(std::string& text, bool& handled) override;

    // The size rule of the box.
    virtual void AdjustSize() = 0;

protected:
    // The box's own defaults, copied back directly.
    virtual void RestoreOwnDefaults() {}
    // The width before the running sizing step; outside a sizing drag the width itself, so
    // a size set by the program is not taken for a widening drag.
    int SizingPrevWidth() const { return DragMode == dmSize ? PrevWidth : Width; }
    // The joint line in colour over the frame edge touching the ruler.
    void DrawJointLine(TCanvas& canvas, TColor color) const;
};

}  // namespace vx
