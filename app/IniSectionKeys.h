// Typed reads and writes of one section of an ini file, for the settings codecs of the
// oscilloscope, the ruler and the analysis windows: a missing key leaves the target as it
// is, and values that cannot be right keep the present one (or fall back to a designed one).
// The writer takes the reader's calls too, so one keys visitor can list each key once:
//     template <class TIo> void Keys(TIo& io, TFoo& s) { io.Bool("btX", s.X); ... }
// called with a TIniSectionReader to read and a TIniSectionWriter to write.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "app/IniNames.h"
#include "app/IniRoutines.h"
#include "platform/IniFile.h"
#include "toolkit/Color.h"

namespace vx {

// Half-even rounding of a stored fraction times a size, within int.
inline int IniRoundHalfEven(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::nearbyint(v < lo ? lo : v > hi ? hi : v));
}

class TIniSectionReader {
public:
    TIniSectionReader(const IniFile& ini, std::string_view section)
        : ini_(ini), section_(section) {}
    void Bool(const std::string& key, bool& v) const { v = ini_.ReadBool(section_, key, v); }
    void Int(const std::string& key, int& v) const { v = ini_.ReadInteger(section_, key, v); }
    void Color(const std::string& key, TColor& v) const {
        v = static_cast<TColor>(ini_.ReadInteger(section_, key, static_cast<int>(v)));
    }
    // An index outside lo..hi keeps the present value.
    void Index(const std::string& key, int& v, int lo, int hi) const {
        const int r = ini_.ReadInteger(section_, key, v);
        if (r >= lo && r <= hi) v = r;
    }
    // A float that is not finite keeps the present value.
    void Float(const std::string& key, double& v) const {
        const double r = ini_.ReadFloat(section_, key, v);
        if (std::isfinite(r)) v = r;
    }
    void Str(const std::string& key, std::string& v) const {
        v = ini_.ReadString(section_, key, v);
    }
    // A float outside lo..hi (or not finite) keeps the present value.
    void Within(const std::string& key, double& v, double lo, double hi) const {
        const double r = ini_.ReadFloat(section_, key, v);
        if (std::isfinite(r) && r >= lo && r <= hi) v = r;
    }
    // A float outside lo..hi (or not finite) falls back to the designed value.
    void Within(const std::string& key, double& v, double lo, double hi, double designed) const {
        const double r = ini_.ReadFloat(section_, key, v);
        v = std::isfinite(r) && r >= lo && r <= hi ? r : designed;
    }
    // A key the section writes and never reads back.
    template <class T>
    void WriteOnly(const std::string&, const T&) const {}
    // An index outside lo..hi falls back to the designed value.
    void Index(const std::string& key, int& v, int lo, int hi, int designed) const {
        const int r = ini_.ReadInteger(section_, key, v);
        v = r >= lo && r <= hi ? r : designed;
    }
    // A set of names, bit k = names[k] (std::uint8_t or std::uint64_t).
    template <class T>
    void Set(const std::string& key, std::span<const std::string_view> names, T& v) const {
        std::uint64_t set = v;
        ReadSetFromIni(ini_, section_, key, names, set);
        v = static_cast<T>(set);
    }
    // A box's place: the two fractions are taken together, when each is -1 (no place) or
    // within 0..1.
    void Place(const std::string& leftKey, const std::string& topKey, double& left,
               double& top) const {
        const auto fraction = [](double f) {
            return f == -1.0 || (std::isfinite(f) && f >= 0 && f <= 1);
        };
        const double l = ini_.ReadFloat(section_, leftKey, left);
        const double t = ini_.ReadFloat(section_, topKey, top);
        if (fraction(l) && fraction(t)) {
            left = l;
            top = t;
        }
    }

private:
    const IniFile& ini_;
    std::string_view section_;
};

class TIniSectionWriter {
public:
    TIniSectionWriter(IniFile& ini, std::string_view section) : ini_(ini), section_(section) {}
    void Bool(const std::string& key, bool v) { ini_.WriteBool(section_, key, v); }
    void Int(const std::string& key, int v) { ini_.WriteInteger(section_, key, v); }
    void Color(const std::string& key, TColor v) { Int(key, static_cast<int>(v)); }
    void Float(const std::string& key, double v) { ini_.WriteFloat(section_, key, v); }
    void Str(const std::string& key, const std::string& v) { ini_.WriteString(section_, key, v); }
    // The reader's checked forms, for a keys visitor that reads and writes alike.
    void Index(const std::string& key, int v, int, int, int = 0) { Int(key, v); }
    void Within(const std::string& key, double v, double, double, double = 0) { Float(key, v); }
    void WriteOnly(const std::string& key, bool v) { Bool(key, v); }
    void WriteOnly(const std::string& key, int v) { Int(key, v); }
    template <class T>
    void Set(const std::string& key, std::span<const std::string_view> names, T v) {
        WriteSetToIni(ini_, section_, key, names, static_cast<std::uint64_t>(v));
    }

private:
    IniFile& ini_;
    std::string_view section_;
};

// A movable box's switches under prefix, in the order every section keeps them: move, size,
// anchors and snaps (a grid box has no point and rect snaps).
template <class TIo, class TBox>
void BoxSwitchKeys(TIo& io, const std::string& prefix, TBox& b) {
    io.Bool(prefix + ".EnabledMove", b.EnabledMove);
    io.Bool(prefix + ".EnabledSize", b.EnabledSize);
    io.Bool(prefix + ".AutoAnchors", b.AutoAnchors);
    io.Set(prefix + ".Anchors", kAnchorNames, b.Anchors);
    io.Bool(prefix + ".SnapToChartRect", b.SnapToChartRect);
    io.Bool(prefix + ".SnapToBounds", b.SnapToBounds);
    if constexpr (requires { b.SnapToRect; }) {
        io.Bool(prefix + ".SnapToPoint", b.SnapToPoint);
        io.Bool(prefix + ".SnapToRect", b.SnapToRect);
    }
}

// A chart scroll bar's grid keys under prefix ("cscbMain"), read as they stand.
template <class TIo, class TGrid>
void ScrollGridKeys(TIo& io, const std::string& prefix, TGrid& g) {
    io.Bool(prefix + ".GridStatic", g.GridStatic);
    io.Float(prefix + ".GridInc", g.GridInc);
    io.Bool(prefix + ".GridIncAuto", g.GridIncAuto);
    io.Bool(prefix + ".GridIncVisible", g.GridIncVisible);
    io.Bool(prefix + ".MGridVisible", g.MGridVisible);
    io.Int(prefix + ".MGridInc", g.MGridInc);
    io.Bool(prefix + ".MGridIncAuto", g.MGridIncAuto);
    io.Bool(prefix + ".MGridIncVisible", g.MGridIncVisible);
}

}  // namespace vx
