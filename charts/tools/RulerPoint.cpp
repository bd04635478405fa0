#include "charts/tools/RulerPoint.h"

namespace vx {

TRulerPoint::TRulerPoint(QObject* owner) : TCustomBoxToolEx(owner) {
    Width = 9;
    Height = 9;
}

bool TRulerPoint::HitPoint(int x, int y) const {
    const TRect& r = BoxRect;
    return Visible() && x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

}  // namespace vx
