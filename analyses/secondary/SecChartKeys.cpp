// The main chart's workspace keys under the names the "Sec" section gives them: the frame
// bar's grid and frame delay, the 26 axis tools, the 24 value boxes' heights.
#include <algorithm>
#include <cmath>

#include "analyses/secondary/SecChart.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/IniFloat.h"

namespace vx {

namespace {

using TKeys = std::map<std::string, std::string>;

// Flag reads these digits back, taking zero as false and other numbers as true.
std::string Bool(bool v) {
    return v ? "1" : "0";
}

// A key's value: missing or unreadable keys leave v as it is (false).
bool Number(const TKeys& keys, const std::string& key, double& v) {
    // Callers can pass in their current value and go on using v after a failed read, because v is
    // written on the last step alone.
    const auto it = keys.find(key);
    if (it == keys.end()) return false;
    bool ok = false;
    const double d = IniStrToFloat(it->second, ok);
    // NaN and infinities count as unreadable. A NaN would slip through the height clamp in
    // ApplyKeys, and no int exists to cast it to.
    if (!ok || !std::isfinite(d)) return false;
    v = d;
    return true;
}

// Goes through Number, so a flag is false for exactly zero and true for any other finite number;
// "2" reads as true. The local d keeps the caller's v untouched on failure.
bool Flag(const TKeys& keys, const std::string& key, bool& v) {
    double d = 0;
    if (!Number(keys, key, d)) return false;
    v = d != 0;
    return true;
}

}  // namespace

// Builds the map that ApplyKeys reads back. Both sides spell the key strings out separately, so a
// renamed key must change in both or its stored value is silently ignored. The map sorts by key,
// so the order of the assignments has no effect.
TKeys TSecMainChart::Keys() const {
    TKeys k;
    const TScrollBarModel& m = cscbMain->Model();
    k["cscbMain.GridStatic"] = Bool(m.GridStatic());
    k["cscbMain.GridInc"] = IniFloatToStr(m.GridInc());
    k["cscbMain.GridIncAuto"] = Bool(m.GridIncAuto());
    k["cscbMain.GridIncVisible"] = Bool(m.GridIncVisible());
    k["cscbMain.MGridVisible"] = Bool(m.MGridVisible());
    k["cscbMain.MGridInc"] = std::to_string(m.MGridInc());
    k["cscbMain.MGridIncAuto"] = Bool(m.MGridIncAuto());
    k["cscbMain.MGridIncVisible"] = Bool(m.MGridIncVisible());
    k["cscbMain.FrameDelay"] = std::to_string(m.FrameDelay);
    for (int i = 0; i < kSecAxisTools; ++i) {
        const TAxisControlToolEx* t = axes[static_cast<std::size_t>(i)];
        const std::string a = SecAxisName(i) + ".";
        k[a + "Shift"] = IniFloatToStr(t->Shift());
        k[a + "Drift"] = IniFloatToStr(t->Drift());
        k[a + "Scale"] = IniFloatToStr(t->Scale());
        k[a + "Minimum"] = IniFloatToStr(t->Minimum());
        k[a + "Maximum"] = IniFloatToStr(t->Maximum());
        k[a + "VisibleGrid"] = Bool(t->VisibleGrid());
        k[a + "VisibleLabel"] = Bool(t->VisibleLabel());
        k[a + "VisibleFrame"] = Bool(t->VisibleFrame());
        k[a + "VisibleZoomViewfinder"] = Bool(t->VisibleZoomViewfinder);
        k[a + "VisibleMarker"] = Bool(t->VisibleMarker());
        k[a + "SeriesWidth"] = std::to_string(t->SeriesWidth());
    }
    for (int b = 0; b < kSecBoxCount; ++b)
        k[SecBoxName(b) + ".Height"] = std::to_string(boxes[static_cast<std::size_t>(b)]->Height);
    return k;
}

// Accepts a partial map: a setting whose key is missing, unreadable or out of range stays as it
// is. Each value is checked here before it reaches a setter.
void TSecMainChart::ApplyKeys(const TKeys& keys) {
    TScrollBarModel& m = cscbMain->Model();
    bool f = false;
    double d = 0;
    // The assignment yields f itself, so Flag writes its result into f, and the setter runs just
    // when the key was readable.
    if (Flag(keys, "cscbMain.GridStatic", f = m.GridStatic())) m.SetGridStatic(f);
    if (Number(keys, "cscbMain.GridInc", d) && d >= 0) m.SetGridInc(d);
    if (Flag(keys, "cscbMain.GridIncAuto", f = m.GridIncAuto())) m.SetGridIncAuto(f);
    if (Flag(keys, "cscbMain.GridIncVisible", f = m.GridIncVisible())) m.SetGridIncVisible(f);
    if (Flag(keys, "cscbMain.MGridVisible", f = m.MGridVisible())) m.SetMGridVisible(f);
    // The range is tested while d is still a double, so the cast fits an int; a fraction is cut,
    // 2.9 becoming 2.
    if (Number(keys, "cscbMain.MGridInc", d) && d >= 0 && d <= 1000)
        m.SetMGridInc(static_cast<int>(d));
    if (Flag(keys, "cscbMain.MGridIncAuto", f = m.MGridIncAuto())) m.SetMGridIncAuto(f);
    if (Flag(keys, "cscbMain.MGridIncVisible", f = m.MGridIncVisible())) m.SetMGridIncVisible(f);
    if (Number(keys, "cscbMain.FrameDelay", d) && d >= 0 && d <= 10000)
        m.FrameDelay = static_cast<int>(d);
    for (int i = 0; i < kSecAxisTools; ++i) {
        TAxisControlToolEx* t = axes[static_cast<std::size_t>(i)];
        const std::string a = SecAxisName(i) + ".";
        // Shift, drift and scale together, then the range, then the flags and the width.
        double sh = t->Shift(), dr = t->Drift(), sc = t->Scale();
        // Three separate reads rather than one chained test: with || the first key found would
        // stop the reading of the others.
        const bool hasShift = Number(keys, a + "Shift", sh);
        const bool hasDrift = Number(keys, a + "Drift", dr);
        const bool hasScale = Number(keys, a + "Scale", sc);
        // A part without a key goes in with the tool's present value. A scale of zero or less
        // rejects the shift and drift along with it.
        if ((hasShift || hasDrift || hasScale) && sc > 0) t->SetSDS(sh, dr, sc);
        // Read after SetSDS, so a limit without a key falls back to what the tool holds after that
        // call.
        double mn = t->Minimum(), mx = t->Maximum();
        const bool hasMin = Number(keys, a + "Minimum", mn);
        const bool hasMax = Number(keys, a + "Maximum", mx);
        // Equal or crossed limits are dropped as a pair. A lone Minimum of 50 against a present
        // maximum of 40 therefore changes nothing.
        if ((hasMin || hasMax) && mn < mx) t->SetMinMax(mn, mx);
        if (Flag(keys, a + "VisibleGrid", f = t->VisibleGrid())) t->SetVisibleGrid(f);
        if (Flag(keys, a + "VisibleLabel", f = t->VisibleLabel())) t->SetVisibleLabel(f);
        if (Flag(keys, a + "VisibleFrame", f = t->VisibleFrame())) t->SetVisibleFrame(f);
        if (Flag(keys, a + "VisibleZoomViewfinder", f)) t->VisibleZoomViewfinder = f;
        if (Flag(keys, a + "VisibleMarker", f = t->VisibleMarker())) t->SetVisibleMarker(f);
        // The upper bound is the largest value a std::uint8_t holds; 256 would wrap to 0 in the
        // cast.
        if (Number(keys, a + "SeriesWidth", d) && d >= 0 && d <= 255)
            t->SetSeriesWidth(static_cast<std::uint8_t>(d));
    }
    for (int b = 0; b < kSecBoxCount; ++b) {
        if (!Number(keys, SecBoxName(b) + ".Height", d)) continue;
        // The limits follow the box style in force now, so largeBoxes_ must be settled before the
        // keys are applied. A stored height of 120 stays 120 for large boxes and becomes 40 for
        // small ones.
        const int lo = largeBoxes_ ? 50 : 10, hi = largeBoxes_ ? 150 : 40;
        // Clamped while a double: a huge value has no int to be cast to.
        const double h = std::clamp(d, static_cast<double>(lo), static_cast<double>(hi));
        boxes[static_cast<std::size_t>(b)]->SetHeight(static_cast<int>(h));
    }
    // A box's width is derived from its height, so this comes after the loop has set the heights.
    UpdateBoxWidth();
}

}  // namespace vx
