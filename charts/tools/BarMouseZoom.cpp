/*
 * Works out a new visible range for the view model and hands it to SetView, or keeps and restores
 * earlier ranges. The current length, the zoom list and the history all live in the model, so the
 * functions hold no state between calls. The history is a stack: a range has to be pushed before
 * the zoom that replaces it, and BarZoomBack pops the newest. The hint text is formatted apart
 * from the model.
 */
#include "charts/tools/BarMouseZoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr std::size_t kZoomHistoryMax = 10;

// The zoom-list entry next to the current one, a gap skipped; NaN when there is none.
double NextZoomLen(const TScrollBarModel& m, int dir) {
    const auto count = static_cast<int>(m.ZoomLens.size());
    if (m.ZoomIndex < 0) return kBarNaN;
    int i = m.ZoomIndex + dir;
    // Only one gap is stepped over; a second in a row is returned as NaN, which the caller reads
    // as no neighbour.
    if (i >= 0 && i < count && std::isnan(m.ZoomLens[static_cast<std::size_t>(i)])) i += dir;
    if (i < 0 || i >= count) return kBarNaN;
    return m.ZoomLens[static_cast<std::size_t>(i)];
}

}  // namespace

void BarZoomAt(TScrollBarModel& model, int kind, double v, double axisMin, double axisMax) {
    double len = model.ViewLen;
    if (kind == 0 || kind == 1) {
        const double next = NextZoomLen(model, kind == 0 ? -1 : 1);
        if (!std::isnan(next)) len = next;
    } else {
        len = model.AxisLenDef;
    }
    if (std::isnan(len) || axisMax == axisMin) return;
    model.ViewLen = len;
    // The share f of the axis left of v is kept: with v 30 on an axis 0 to 100 and length 50, f is
    // 0.3 and the view becomes 15 to 65.
    const double f = (v - axisMin) / (axisMax - axisMin);
    model.SetView(v - f * len, v + (1 - f) * len);
}

void BarApplyZoomRect(TScrollBarModel& model, double u, double w, bool zoomOut, double axisSpan) {
    const double eps = std::max(std::min(std::fabs(u), std::fabs(w)) * 1e-12, 1e-12);
    if (std::fabs(u - w) <= eps) return;
    if (u > w) std::swap(u, w);
    if (zoomOut) {
        // The new length is axisSpan squared over the rectangle's width: a span of 100 and a
        // rectangle 40 to 60 give h 250 and the view -200 to 300.
        const double c = (u + w) / 2, h = axisSpan * axisSpan / (w - u) / 2;
        u = c - h;
        w = c + h;
    }
    model.SetView(u, w);
}

void BarPushZoomHistory(TScrollBarModel& model, double min, double max) {
    if (std::isnan(min) || std::isnan(max)) {
        min = model.ViewMin;
        max = model.ViewMax;
    }
    auto& h = model.ZoomHistory;
    if (h.size() >= kZoomHistoryMax)
        h.erase(h.begin(), h.begin() + (h.size() - kZoomHistoryMax + 1));
    h.push_back({min, max});
}

bool BarZoomBack(TScrollBarModel& model) {
    auto& h = model.ZoomHistory;
    if (h.empty()) return false;
    const TMinMax last = h.back();
    h.pop_back();
    model.SetView(last.Min, last.Max);
    return true;
}

std::string BarYValueText(double y) {
    if (std::isnan(y)) return "-";
    if (std::fabs(y) <= 0.001) return FormatSI(0, nullptr, -3, y, true, " ", 1e-15, false);
    // Keeps about four significant digits but never rounds above the units: 5.6789 gives n -2 and
    // 5.68, while 12345 gives n 0 and stays whole.
    const int n = std::min(static_cast<int>(std::lround(std::log10(std::fabs(y)) - 3)), 0);
    const double step = std::pow(10.0, n);
    double r = std::round(y / step) * step;
    // Cut the binary noise of the rounding so the general form stays short.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(-n, 0), r);
    r = std::strtod(buf, nullptr);
    return FloatToStr(r);
}

}  // namespace vx
