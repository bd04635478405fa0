/*
 * Moves the comparison window's settings between a plain TCmpWindowSettings and two stores: an ini
 * section with named keys, and a fixed-layout byte block. On the ini side each read helper has a
 * writing counterpart using the same key names, so a renamed key must change in both. The block
 * side places each field at a hand-set byte offset that encoder and decoder must agree on. Reads
 * fill the struct in place, so what it held before the call serves as the default, while a block
 * decodes into optionals and leaves the caller to apply them.
 */
#include "analyses/cylinder/compare/CmpSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/IniNames.h"
#include "app/IniSectionKeys.h"
#include "charts/framework/BoxGeometry.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace vx {

// The entries run from two cylinders up to eight. The default order "1-3-4-2" stands at index 3.
// The longest entry has 15 characters, well within the 26 that the block keeps for this text.
const std::array<const char*, 19> kCmpFiringOrders = {"1-2",
                                                      "1-2-3",
                                                      "1-3-2",
                                                      "1-3-4-2",
                                                      "1-3-2-4",
                                                      "1-2-4-3",
                                                      "1-2-3-4",
                                                      "1-2-4-5-3",
                                                      "1-4-2-5-3-6",
                                                      "1-4-2-6-3-5",
                                                      "1-4-3-6-2-5",
                                                      "1-5-3-6-2-4",
                                                      "1-6-3-5-2-4",
                                                      "1-2-3-4-5-6",
                                                      "1-3-6-5-7-2-8-4",
                                                      "1-5-4-2-6-3-7-8",
                                                      "1-5-4-8-6-3-7-2",
                                                      "1-8-4-3-6-5-7-2",
                                                      "1-2-3-4-5-6-7-8"};

namespace {

// Cylinder axes are numbered from 1 in the keys but from 0 in the array: index 0 gives "actxC1",
// index 11 gives "actxC12", and index 12 is the common axis "actxCx".
std::string AxisName(int i) {
    return i == kCmpCommonAxis ? std::string("actxCx") : "actxC" + std::to_string(i + 1);
}

// The section's reads keep the current value as the default; a value out of range falls
// back to the designed one.
using TReader = TIniSectionReader;
using TWriter = TIniSectionWriter;

// The toolbar buttons with their keys, in the section's order.
struct TButtonKey {
    const char* Key;
    // A pointer to member lets the one table drive both the reading and the writing loop, so a
    // button added here is stored and loaded without touching either.
    bool TCmpButtons::*Field;
};
// The block does not use this table: it has its own byte order, and BarChart has a key here but no
// byte there.
const TButtonKey kButtonKeys[] = {
    {"btSeriesZeroLine", &TCmpButtons::SeriesZeroLine},
    {"btSeriesBold", &TCmpButtons::SeriesBold},
    {"btCylinderPanel", &TCmpButtons::CylinderPanel},
    {"btSeriesAvr", &TCmpButtons::SeriesAvr},
    {"btRPM", &TCmpButtons::RPM},
    {"btBarChart", &TCmpButtons::BarChart},
    {"btLineChart", &TCmpButtons::LineChart},
    {"btAutoScale", &TCmpButtons::AutoScale},
    {"btSeriesSynchro", &TCmpButtons::SeriesSynchro},
    {"btSynchroScroll", &TCmpButtons::SynchroScroll},
    {"btAxisLabel", &TCmpButtons::AxisLabel},
    {"btBarValue", &TCmpButtons::BarValue},
    {"btCalcSelect", &TCmpButtons::CalcSelect},
    {"btMarkerCycle", &TCmpButtons::MarkerCycle},
};

void ReadBox(const TReader& k, const std::string& p, TCmpBoxKeys& b) {
    // A fraction is -1 (hidden) or within the chart; a hidden box stays hidden.
    k.Place(p + ".Left", p + ".Top", b.Left, b.Top);
    k.Int(p + ".Width", b.Width);
    k.Int(p + ".Height", b.Height);
    // The axis boxes keep their keys beside the box: they are bound here as a box binds.
    b.Width = BoundBoxSide(b.Width);
    b.Height = BoundBoxSide(b.Height);
    BoxSwitchKeys(k, p, b);
    // This has to be read before the colour, because the next line decides by its fresh value.
    if (b.IsAxisBox) k.Bool(p + ".BgColorAsChart", b.BgColorAsChart);
    // An axis box that follows the chart's colour keeps the BgColor already in b, even when the
    // section holds one.
    if (!b.IsAxisBox || !b.BgColorAsChart) k.Color(p + ".BgColor", b.BgColor);
    k.Index(p + ".BgTransparency", b.BgTransparency, 0, 100, 0);
}

// The names must match those in ReadBox. Sizes and transparency go out as they stand, since the
// range checks are made on reading.
void WriteBox(TWriter& w, const std::string& p, const TCmpBoxKeys& b) {
    w.Float(p + ".Left", b.Left);
    w.Float(p + ".Top", b.Top);
    w.Int(p + ".Width", b.Width);
    w.Int(p + ".Height", b.Height);
    BoxSwitchKeys(w, p, b);
    if (b.IsAxisBox) w.Bool(p + ".BgColorAsChart", b.BgColorAsChart);
    // Written even for a box that follows the chart's colour, although ReadBox then passes it
    // over.
    w.Int(p + ".BgColor", static_cast<int>(b.BgColor));
    w.Int(p + ".BgTransparency", b.BgTransparency);
}

void ReadAxis(const TReader& k, const std::string& a, TCmpAxisKeys& x) {
    k.Float(a + ".StartPosition", x.StartPosition);
    k.Float(a + ".EndPosition", x.EndPosition);
    // The test is written as a negated "good" case so that a NaN, which fails every comparison, is
    // also caught. Both ends are reset together: 60 to 40 becomes 0 to 100, not a half-corrected
    // pair.
    if (!(x.StartPosition >= 0 && x.EndPosition <= 100 && x.StartPosition < x.EndPosition)) {
        x.StartPosition = 0;
        x.EndPosition = 100;
    }
    k.Bool(a + ".VisibleGrid", x.VisibleGrid);
    k.Bool(a + ".VisibleLabel", x.VisibleLabel);
    k.Bool(a + ".VisibleFrame", x.VisibleFrame);
    k.Bool(a + ".VisibleZoomViewfinder", x.VisibleZoomViewfinder);
    k.Bool(a + ".VisibleMarker", x.VisibleMarker);
    k.Bool(a + ".VisibleSignalBox", x.VisibleSignalBox);
    k.Bool(a + ".VisibleMarkerBox", x.VisibleMarkerBox);
    // The numbers after the field are the lowest and highest accepted value and the fallback, so a
    // stored layout of 7 becomes 0. The series width below runs from 1 to 10.
    k.Index(a + ".AxisLayout", x.AxisLayout, 0, 3, 0);
    k.Index(a + ".SeriesWidth", x.SeriesWidth, 1, 10, 1);
    k.Set(a + ".SignalBox.Options", kSignalOptionNames, x.SignalOptions);
    // The bare name ".SignalBox" is a key with its own integer and at the same time the prefix of
    // the box's keys, such as "actxC1.SignalBox.Left". The two do not collide, because the full
    // key names differ.
    k.Int(a + ".SignalBox", x.SignalImpLevel);
    ReadBox(k, a + ".SignalBox", x.SignalBox);
    k.Set(a + ".MarkerBox.Options", kMarkerOptionNames, x.MarkerOptions);
    ReadBox(k, a + ".MarkerBox", x.MarkerBox);
}

void WriteAxis(TWriter& w, const std::string& a, const TCmpAxisKeys& x) {
    // Shift, Drift and Scale go one way only: ReadAxis has no line for them, so a read leaves the
    // struct's values untouched.
    w.Float(a + ".Shift", x.Shift);
    w.Float(a + ".Drift", x.Drift);
    w.Float(a + ".Scale", x.Scale);
    w.Float(a + ".StartPosition", x.StartPosition);
    w.Float(a + ".EndPosition", x.EndPosition);
    w.Bool(a + ".VisibleGrid", x.VisibleGrid);
    w.Bool(a + ".VisibleLabel", x.VisibleLabel);
    w.Bool(a + ".VisibleFrame", x.VisibleFrame);
    w.Bool(a + ".VisibleZoomViewfinder", x.VisibleZoomViewfinder);
    w.Bool(a + ".VisibleMarker", x.VisibleMarker);
    w.Bool(a + ".VisibleSignalBox", x.VisibleSignalBox);
    w.Bool(a + ".VisibleMarkerBox", x.VisibleMarkerBox);
    w.Int(a + ".AxisLayout", x.AxisLayout);
    w.Int(a + ".SeriesWidth", x.SeriesWidth);
    w.Set(a + ".SignalBox.Options", kSignalOptionNames, x.SignalOptions);
    w.Int(a + ".SignalBox", x.SignalImpLevel);
    WriteBox(w, a + ".SignalBox", x.SignalBox);
    w.Set(a + ".MarkerBox.Options", kMarkerOptionNames, x.MarkerOptions);
    WriteBox(w, a + ".MarkerBox", x.MarkerBox);
}

// Panels are numbered from 0 in the keys, unlike the axes: panel 0 gives "StatPanel0.Height".
// LineKey follows the same numbering for the panel's scroll bar.
std::string StatKey(int n, const char* what) {
    return "StatPanel" + std::to_string(n) + "." + what;
}
std::string LineKey(int n, const char* what) {
    return "cscbLine" + std::to_string(n) + "." + what;
}

// ---- The block's little-endian fields ----

void PutF64(std::vector<std::uint8_t>& b, std::size_t at, double v) {
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (std::size_t k = 0; k < 8; ++k) b[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
}
// Reverses PutF64 bit for bit, so a NaN or an infinity comes through unchanged and the caller has
// to test for it where it matters.
double GetF64(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint64_t u = 0;
    for (std::size_t k = 0; k < 8; ++k) u |= static_cast<std::uint64_t>(b[at + k]) << (8 * k);
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}
void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    // Going through the unsigned type keeps the shifts well defined for negative values: -1 is
    // stored as four FF bytes, and GetI32 turns them back into -1.
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
}
std::int32_t GetI32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(b[at + k]) << (8 * k);
    return static_cast<std::int32_t>(u);
}
// A length byte and up to max characters; longer texts are cut.
void PutShort(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s, std::size_t max) {
    // The cut keeps the text inside its field and, with the limits in use, the count inside one
    // byte. The text takes max + 1 bytes at most, which is how far apart the block's fields are
    // set.
    const std::size_t n = std::min(s.size(), max);
    b[at] = static_cast<std::uint8_t>(n);
    std::copy_n(s.begin(), n, b.begin() + static_cast<std::ptrdiff_t>(at + 1));
}
std::string GetShort(std::span<const std::uint8_t> b, std::size_t at, std::size_t max) {
    // The stored length is capped as well, so a length byte of 200 in an 8-character field yields
    // 8 characters and does not run into the next field.
    const std::size_t n = std::min<std::size_t>(b[at], max);
    return {reinterpret_cast<const char*>(b.data() + at + 1), n};
}
// Only 0 and 1 count as an answer. A byte such as 255 gives an empty result rather than true, so
// the caller can tell a bad byte from a set flag.
std::optional<bool> Flag(std::uint8_t v) {
    if (v > 1) return std::nullopt;
    return v == 1;
}
std::optional<int> InRange(long v, int low, int high) {
    if (v < low || v > high) return std::nullopt;
    return static_cast<int>(v);
}
std::uint8_t B(bool v) {
    return v ? 1 : 0;
}

}  // namespace

// Starts from the struct's own defaults and changes just the two switches by which the common axis
// differs from the cylinders' axes.
std::array<TCmpAxisKeys, kCmpAxes> CmpDesignedAxes() {
    std::array<TCmpAxisKeys, kCmpAxes> axes{};
    for (int i = 0; i < kCmpAxes; ++i) {
        axes[static_cast<std::size_t>(i)].VisibleFrame = i != kCmpCommonAxis;
        axes[static_cast<std::size_t>(i)].VisibleMarker = i == kCmpCommonAxis;
    }
    return axes;
}

TRulerKeys CmpDesignedRuler() {
    TRulerKeys r;
    r.StartPosition = 0;
    r.EndPosition = 1;
    // The table box's size at its creation: read before the window's ruler exists, these keys
    // stand for it until the settings hold its own.
    r.Tab.Width = 160;
    r.Tab.Height = 53;
    return r;
}

namespace {

// One body serves both directions: the reader fills s and the writer takes its values from s, so
// the two key lists cannot drift apart. That is why s is a non-const reference even when writing.
template <class TIo>
void CmpUnitKeys(TIo& io, TCmpWindowSettings& s) {
    io.Bool("RestoreOpt", s.RestoreOpt);
    io.Bool("RulerAutotune", s.RulerAutotune);
}

}  // namespace

void ReadCmpUnitOptions(const IniFile& ini, TCmpWindowSettings& s) {
    const TReader r(ini, kCmpSection);
    CmpUnitKeys(r, s);
}

void WriteCmpUnitOptions(IniFile& ini, const TCmpWindowSettings& s) {
    TWriter w(ini, kCmpSection);
    // The shared helper needs a changeable struct, so a copy is handed over and the caller's const
    // settings stay as they are.
    TCmpWindowSettings copy = s;
    CmpUnitKeys(w, copy);
}

// The unit's two options are not read here, although WriteCmpSettings writes them;
// ReadCmpUnitOptions has to be called for them. When ruler is true, s must already hold the
// chart's size, because the ruler's keys are read with it as reference.
void ReadCmpSettings(const IniFile& ini, TCmpWindowSettings& s, bool ruler) {
    const TReader k(ini, kCmpSection);
    k.Index("ViewMode", s.ViewMode, 0, 2, 0);
    k.Index("MarkerDelta", s.MarkerDelta, 0, 1, 0);
    for (const TButtonKey& b : kButtonKeys) k.Bool(b.Key, s.Buttons.*b.Field);
    TCmpScrollKeys& c = s.Scroll;
    ScrollGridKeys(k, "cscbMain", c);
    k.Index("cscbMain.FrameDelay", c.FrameDelay, 0, 10000, 80);
    ReadBox(k, "MarkerPosBox", s.MarkerPosBox);
    for (int i = 0; i < kCmpAxes; ++i)
        ReadAxis(k, AxisName(i), s.Axes[static_cast<std::size_t>(i)]);
    for (int n = 0; n < kCmpCylinders; ++n)
        k.Bool("CylinderVisible" + std::to_string(n),
               s.CylinderVisible[static_cast<std::size_t>(n)]);
    for (int n = 0; n < kCmpStatPanels; ++n) {
        TCmpStatPanelKeys& p = s.StatPanels[static_cast<std::size_t>(n)];
        k.Float(StatKey(n, "Height"), p.Height);
        // Negated for the same reason as the axis ends: a NaN height also ends up as half. A
        // stored 1.4 becomes 0.5, not 1.
        if (!(p.Height >= 0 && p.Height <= 1)) p.Height = 0.5;
        k.Bool(StatKey(n, "Closed"), p.Closed);
        k.Bool(StatKey(n, "Maximized"), p.Maximized);
        k.Bool(StatKey(n, "MaxClosed"), p.MaxClosed);
        k.Bool(LineKey(n, "CursorHollowCross"), p.CursorHollowCross);
        k.Bool(LineKey(n, "VisibleViewfinder"), p.VisibleViewfinder);
    }
    // -1 in the section is the byte 255 in memory.
    int max = s.StatPanelMax == kCmpNoStatPanelMax ? -1 : s.StatPanelMax;
    k.Index("StatPanelMax", max, -1, kCmpStatPanels - 1, -1);
    // After the range check max is -1, 0 or 1, so the narrowing cast cannot lose anything and -1
    // turns back into the 255 marker.
    s.StatPanelMax = max < 0 ? kCmpNoStatPanelMax : static_cast<std::uint8_t>(max);
    k.Bool("spMain.Closed", s.SplitClosed);
    k.Index("spMain.Percent", s.SplitPercent, 0, 100, 70);
    k.Bool("Control", s.ControlClosed);
    TCmpControls& p = s.Controls;
    k.Str("cbCylinderOrder", p.Order);
    k.Float("seSparkAngle", p.SparkAngle);
    k.Index("cbChSig", p.SignalChannel, 0, 7, 0);
    // The range 0 to 0 accepts a single item, so any other stored number comes back as 0.
    k.Index("cbChTrigger", p.TriggerItem, 0, 0, 0);
    k.Index("seCylinderTrigger", p.CylinderTrigger, 1, kCmpCylinders, 1);
    k.Bool("btInjectorTrigger", p.InjectorTrigger);
    k.Index("cbSigType", p.SignalType, 0, 6, 1);
    k.Str("seSigShift", p.SigShift);
    k.Str("seSigLen", p.SigLen);
    k.Str("Ruler.EtalonDir", s.RulerEtalonDir);
    if (ruler) ReadCmpRulerKeys(ini, s);
}

// Can be called apart from ReadCmpSettings, after ChartWidth and ChartHeight in s have been set,
// since both are passed on as the reference size.
void ReadCmpRulerKeys(const IniFile& ini, TCmpWindowSettings& s) {
    ReadRulerKeys(ini, kCmpSection,
                  {.Set = TRulerKeySet::Common,
                   .BoxParts = {},
                   .PointKeys = true,
                   .LoadedBefore = true,
                   .RefWidth = s.ChartWidth,
                   .RefHeight = s.ChartHeight,
                   .PointAxes = 0},
                  s.Ruler);
    // The recent pictures: the list's own section, at most ten files that still exist.
    if (ini.SectionExists(kCmpRulerListSection)) {
        const TReader list(ini, kCmpRulerListSection);
        // A missing or unread count stays 0. The held list is then emptied, whereas a missing
        // section leaves it as it was.
        int count = 0;
        list.Int("Count", count);
        // Only the upper side needs a limit: a negative count simply makes the loop below run zero
        // times.
        count = std::min(count, 10);
        s.RulerRecent.clear();
        for (int i = 0; i < count; ++i) {
            std::string file;
            list.Str("File" + std::to_string(i), file);
            // Skipped entries close up. If File1 of three no longer exists, the list holds File0
            // and File2 at positions 0 and 1, and the next write renumbers them.
            if (!file.empty() && FileExists(file)) s.RulerRecent.push_back(file);
        }
    }
}

// Covers the unit's options, the window's entry, the main section and the recent list, in that
// order. The settings are not altered, and the ruler is written against the same chart size that a
// later read must supply.
void WriteCmpSettings(IniFile& ini, const TCmpWindowSettings& s) {
    WriteCmpUnitOptions(ini, s);
    ini.WriteString("Window", kCmpWindowKey, kCmpWindowCaption);
    TWriter w(ini, kCmpSection);
    w.Int("ViewMode", s.ViewMode);
    w.Int("MarkerDelta", s.MarkerDelta);
    for (const TButtonKey& b : kButtonKeys) w.Bool(b.Key, s.Buttons.*b.Field);
    const TCmpScrollKeys& c = s.Scroll;
    ScrollGridKeys(w, "cscbMain", c);
    w.Int("cscbMain.FrameDelay", c.FrameDelay);
    WriteBox(w, "MarkerPosBox", s.MarkerPosBox);
    for (int i = 0; i < kCmpAxes; ++i)
        WriteAxis(w, AxisName(i), s.Axes[static_cast<std::size_t>(i)]);
    for (int n = 0; n < kCmpCylinders; ++n)
        w.Bool("CylinderVisible" + std::to_string(n),
               s.CylinderVisible[static_cast<std::size_t>(n)]);
    for (int n = 0; n < kCmpStatPanels; ++n) {
        const TCmpStatPanelKeys& p = s.StatPanels[static_cast<std::size_t>(n)];
        w.Float(StatKey(n, "Height"), p.Height);
        w.Bool(StatKey(n, "Closed"), p.Closed);
        w.Bool(StatKey(n, "Maximized"), p.Maximized);
        w.Bool(StatKey(n, "MaxClosed"), p.MaxClosed);
        w.Bool(LineKey(n, "CursorHollowCross"), p.CursorHollowCross);
        w.Bool(LineKey(n, "VisibleViewfinder"), p.VisibleViewfinder);
    }
    // Mirrors the translation in ReadCmpSettings: 255 goes out as -1, which is the lowest value
    // the reader accepts.
    w.Int("StatPanelMax", s.StatPanelMax == kCmpNoStatPanelMax ? -1 : s.StatPanelMax);
    w.Bool("spMain.Closed", s.SplitClosed);
    w.Int("spMain.Percent", s.SplitPercent);
    w.Bool("Control", s.ControlClosed);
    const TCmpControls& p = s.Controls;
    w.Str("cbCylinderOrder", p.Order);
    w.Float("seSparkAngle", p.SparkAngle);
    w.Int("cbChSig", p.SignalChannel);
    w.Int("cbChTrigger", p.TriggerItem);
    w.Int("seCylinderTrigger", p.CylinderTrigger);
    w.Bool("btInjectorTrigger", p.InjectorTrigger);
    w.Int("cbSigType", p.SignalType);
    w.Str("seSigShift", p.SigShift);
    w.Str("seSigLen", p.SigLen);
    w.Str("Ruler.EtalonDir", s.RulerEtalonDir);
    WriteRulerKeys(ini, kCmpSection, TRulerKeySet::Common, s.Ruler, s.ChartWidth, s.ChartHeight);
    // Erased first so that a shorter list leaves no old FileN keys behind: going from five entries
    // to two would otherwise keep File2 to File4.
    ini.EraseSection(kCmpRulerListSection);
    const std::size_t count = std::min<std::size_t>(s.RulerRecent.size(), 10);
    ini.WriteInteger(kCmpRulerListSection, "Count", static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        ini.WriteString(kCmpRulerListSection, "File" + std::to_string(i), s.RulerRecent[i]);
}

std::vector<std::uint8_t> EncodeCmpBlock(const TCmpBlockState& s) {
    // Zero filling settles the bytes that nothing below writes: the tail from 120 to 178 and the
    // unused end of each short text.
    std::vector<std::uint8_t> b(kCmpBlockSize, 0);
    const TCmpButtons& t = s.Buttons;
    // Clamped before the cast, because a negative mode would otherwise wrap to a large byte that
    // the decoder rejects.
    b[0] = static_cast<std::uint8_t>(std::clamp(s.ViewMode, 0, 2));
    b[1] = B(t.SeriesZeroLine);
    b[2] = B(t.SeriesBold);
    b[3] = B(t.CylinderPanel);
    b[4] = B(t.RPM);
    b[5] = B(t.AutoScale);
    b[6] = B(t.SeriesSynchro);
    b[7] = B(t.AxisLabel);
    b[8] = B(t.BarValue);
    b[9] = B(t.CalcSelect);
    b[10] = B(t.MarkerCycle);
    // Four doubles follow each other in steps of 8: 11, 19, 27 and 35, ending where the cylinder
    // flags start at 43. They are not checked, so a NaN that marks "no selection" is stored as
    // such.
    PutF64(b, 11, s.SelectionStart);
    PutF64(b, 19, s.SelectionEnd);
    PutF64(b, 27, s.Marker1);
    PutF64(b, 35, s.Marker2);
    // Twelve flags fill bytes 43 to 54. Changing kCmpCylinders would push them into the order text
    // at 55.
    for (std::size_t i = 0; i < kCmpCylinders; ++i) b[43 + i] = B(s.CylinderVisible[i]);
    const TCmpControls& c = s.Controls;
    // A length byte and 26 characters reach up to 81, so the next double starts at 82. For
    // "1-3-4-2", byte 55 holds 7 and the text takes 56 to 62. The limit just fits a
    // twelve-cylinder order: 15 digits and 11 dashes.
    PutShort(b, 55, c.Order, kCmpOrderTextMax);
    PutF64(b, 82, c.SparkAngle);
    // The clamp only makes the value fit a byte. The control's real range is checked on decoding,
    // so channel 9 is stored as 9 and then comes back empty.
    b[90] = static_cast<std::uint8_t>(std::clamp(c.SignalChannel, 0, 255));
    b[91] = static_cast<std::uint8_t>(std::clamp(c.TriggerItem, 0, 255));
    b[92] = static_cast<std::uint8_t>(std::clamp(c.CylinderTrigger, 0, 255));
    PutI32(b, 93, c.SignalType);
    PutShort(b, 97, c.SigShift, kCmpSpinTextMax);
    PutShort(b, 106, c.SigLen, kCmpSpinTextMax);
    // These last buttons stand apart from the others at 1 to 10, so a new field must not be
    // squeezed in by the order of the struct. Byte 119 is the last one the decoder looks at.
    b[115] = B(t.SeriesAvr);
    b[116] = B(t.LineChart);
    b[117] = B(t.SynchroScroll);
    b[118] = static_cast<std::uint8_t>(std::clamp(s.MarkerDelta, 0, 1));
    b[119] = B(c.InjectorTrigger);
    return b;
}

std::optional<TCmpBlockFields> DecodeCmpBlock(std::span<const std::uint8_t> bytes) {
    // A short block is refused as a whole, so the fixed offsets below need no checks of their own:
    // the highest one used is 119 and at least 120 bytes are there.
    if (bytes.size() < kCmpBlockHandOver) return std::nullopt;
    // A full block of 179 bytes is accepted too, and its tail is ignored.
    const auto b = bytes.first(kCmpBlockHandOver);
    TCmpBlockFields f;
    f.ViewMode = InRange(b[0], 0, 2);
    f.SeriesZeroLine = Flag(b[1]);
    f.SeriesBold = Flag(b[2]);
    f.CylinderPanel = Flag(b[3]);
    f.RPM = Flag(b[4]);
    f.AutoScale = Flag(b[5]);
    f.SeriesSynchro = Flag(b[6]);
    f.AxisLabel = Flag(b[7]);
    f.BarValue = Flag(b[8]);
    f.CalcSelect = Flag(b[9]);
    f.MarkerCycle = Flag(b[10]);
    // Handed on without a test, NaN included. CmpPairWithin is the check to apply before such a
    // pair is used.
    f.SelectionStart = GetF64(b, 11);
    f.SelectionEnd = GetF64(b, 19);
    f.Marker1 = GetF64(b, 27);
    f.Marker2 = GetF64(b, 35);
    for (std::size_t i = 0; i < kCmpCylinders; ++i) f.CylinderVisible[i] = Flag(b[43 + i]);
    f.Order = GetShort(b, 55, kCmpOrderTextMax);
    // A NaN or an infinity leaves the field empty, as a failed range check does for the integers.
    if (const double a = GetF64(b, 82); std::isfinite(a)) f.SparkAngle = a;
    f.SignalChannel = InRange(b[90], 0, 7);
    f.TriggerItem = InRange(b[91], 0, 0);
    f.CylinderTrigger = InRange(b[92], 1, kCmpCylinders);
    // The only integer stored in four bytes with a sign, so a negative type is seen as negative
    // here and refused.
    f.SignalType = InRange(GetI32(b, 93), 0, 6);
    f.SigShift = GetShort(b, 97, kCmpSpinTextMax);
    f.SigLen = GetShort(b, 106, kCmpSpinTextMax);
    f.SeriesAvr = Flag(b[115]);
    f.LineChart = Flag(b[116]);
    f.SynchroScroll = Flag(b[117]);
    f.MarkerDelta = InRange(b[118], 0, 1);
    f.InjectorTrigger = Flag(b[119]);
    return f;
}

bool CmpPairWithin(double a, double b, double low, double high) {
    // The limits themselves are allowed, and the order of the two values is not tested: a may be
    // larger than b.
    const auto in = [&](double v) { return std::isfinite(v) && v >= low && v <= high; };
    return in(a) && in(b);
}

int CmpAxisOfDigit(int digit, std::span<const std::uint8_t> order) {
    // Handled before the search, so that a 0 inside order cannot be taken for a cylinder's axis.
    if (digit <= 0) return kCmpCommonAxis;
    // The position in the firing order is the axis index: with the order 1, 3, 4, 2, digit 4 gives
    // axis 2 and digit 5 gives the common axis. The first match wins if a number is repeated, and
    // entries past the twelfth are not looked at.
    for (std::size_t i = 0; i < order.size() && i < kCmpCylinders; ++i)
        if (order[i] == digit) return static_cast<int>(i);
    return kCmpCommonAxis;
}

}  // namespace vx
