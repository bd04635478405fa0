/*
 * Copies Qt's screen list into plain rectangles and picks one by its squared distance to a point.
 * Monitors reads Qt's list anew at each call, so nothing here goes stale when screens change.
 * NearestMonitor works on the list alone and needs no application object.
 */
#include "toolkit/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <climits>

namespace vx {

namespace {

TRect ToRect(const QRect& r) {
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

// Squared distance from p to the nearest pixel of r.
long long Distance2(const TRect& r, TPoint p) {
    // Right is exclusive, hence the + 1: with Right = 1920, x = 1919 gives 0 and x = 1920 gives 1.
    const long long dx = p.X < r.Left ? r.Left - p.X : (p.X >= r.Right ? p.X - r.Right + 1 : 0);
    const long long dy = p.Y < r.Top ? r.Top - p.Y : (p.Y >= r.Bottom ? p.Y - r.Bottom + 1 : 0);
    return dx * dx + dy * dy;
}

}  // namespace

std::vector<TMonitor> Monitors() {
    std::vector<TMonitor> list;
    if (!qGuiApp) return list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        list.push_back({ToRect(primary->geometry()), ToRect(primary->availableGeometry())});
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) list.push_back({ToRect(s->geometry()), ToRect(s->availableGeometry())});
    return list;
}

TMonitor NearestMonitor(const std::vector<TMonitor>& monitors, TPoint p) {
    TMonitor best;
    long long bestDistance = LLONG_MAX;
    for (const TMonitor& m : monitors) {
        const long long d = Distance2(m.BoundsRect, p);
        // Strictly less, so on a tie the earlier monitor in the list wins.
        if (d < bestDistance) {
            best = m;
            bestDistance = d;
        }
    }
    return best;
}

TMonitor MonitorFromPoint(TPoint p) {
    return NearestMonitor(Monitors(), p);
}

}  // namespace vx
