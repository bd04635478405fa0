/*
 * Carries the window's settings between TCyfWindowSettings and ini section "Cyf", and packs a
 * smaller state into a fixed-size byte block and back. The ini helpers take a TIo that is bound to
 * either a reader or a writer, so one walk over the keys serves both directions; ReadCyfSettings
 * and WriteCyfSettings chain them and handle the legend keys themselves. Reading overwrites a
 * struct the caller has already filled, since a missing key leaves the current value. The block
 * functions share fixed offsets, so a change to one needs the same change in the other.
 */
#include "analyses/efficacy/CyfSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "app/IniNames.h"
#include "app/IniSectionKeys.h"
#include "charts/framework/BoxGeometry.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"

namespace vx {

// The order counts: TailIo pairs name i with GearAxes[i], and CyfDesignedGearAxes sets its
// defaults by the same index.
const std::array<const char*, kCyfGearAxes> kCyfGearAxisNames = {"actxGearTooth", "actxGearAmp",
                                                                 "actxGearDev",   "actxCpsRpmIdle",
                                                                 "actxCpsRpmMax", "actxCpsEtalon"};

// Expects an entry of 0..21. Cylinder names count from one and channel names from zero: entry 0
// gives "actxC1", 11 gives "actxC12", 14 gives "actxCh0" and 21 gives "actxCh7". These names are
// the prefixes of ini keys, so changing one orphans the values already stored.
std::string CyfAxisName(int entry) {
    if (entry < kCyfCylinderEntries) return "actxC" + std::to_string(entry + 1);
    if (entry == kCyfSaEntry) return "actxSA";
    if (entry == kCyfRpmEntry) return "actxRpm";
    return "actxCh" + std::to_string(entry - kCyfChannelEntry);
}

std::array<bool, kCyfEntries> CyfDesignedChecked() {
    std::array<bool, kCyfEntries> a{};
    a.fill(true);
    return a;
}

std::array<bool, kCyfEntries> CyfDesignedPanels() {
    std::array<bool, kCyfEntries> a{};
    a[kCyfRpmEntry] = true;
    return a;
}

std::array<TCyfGearAxisKeys, kCyfGearAxes> CyfDesignedGearAxes() {
    std::array<TCyfGearAxisKeys, kCyfGearAxes> a{};
    // Indexes 0..2 are the tooth, amplitude and deviation names in kCyfGearAxisNames; the three
    // "Cps" axes keep their labels off.
    for (int i = 0; i < 3; ++i) a[static_cast<std::size_t>(i)].VisibleLabel = true;
    a[0].MarkerBox.Width = 36;
    return a;
}

std::array<TColor, kCyfEntries> CyfDesignedColors() {
    std::array<TColor, kCyfEntries> a{};
    a.fill(clNone);
    a[kCyfSaEntry] = RGB(213, 106, 0);
    a[kCyfRpmEntry] = RGB(160, 160, 160);
    return a;
}

namespace {

// The section's reads keep the current value as the default.
using TReader = TIniSectionReader;
using TWriter = TIniSectionWriter;

// Both directions through one list of keys, so reading and writing keep the same order.
struct TIo {
    // One of the two pointers must be set. Each method tests only R and otherwise goes through W,
    // so a TIo with neither would dereference null.
    const TReader* R = nullptr;
    TWriter* W = nullptr;
    void Bool(const std::string& k, bool& v) const { R ? R->Bool(k, v) : W->Bool(k, v); }
    void Float(const std::string& k, double& v) const { R ? R->Float(k, v) : W->Float(k, v); }
    void Int(const std::string& k, int& v) const { R ? R->Int(k, v) : W->Int(k, v); }
    void Color(const std::string& k, TColor& v) const { R ? R->Color(k, v) : W->Color(k, v); }
    void Str(const std::string& k, std::string& v) const { R ? R->Str(k, v) : W->Str(k, v); }
    void Set(const std::string& k, std::span<const std::string_view> n, std::uint64_t& v) const {
        R ? R->Set(k, n, v) : W->Set(k, n, v);
    }
};

void BoxIo(const TIo& io, const std::string& p, TCyfBoxKeys& b) {
    // Reading takes the two coordinates together through Place, while writing stores them as
    // separate numbers. The key names must therefore stay the same in both branches.
    if (io.R != nullptr) {
        // A place is -1 (not placed) or a fraction within the chart.
        io.R->Place(p + ".Left", p + ".Top", b.Left, b.Top);
    } else {
        io.W->Float(p + ".Left", b.Left);
        io.W->Float(p + ".Top", b.Top);
    }
    io.Int(p + ".Height", b.Height);
    io.Int(p + ".Width", b.Width);
    if (io.R != nullptr) {
        // The axis boxes keep their keys beside the box: they are bound here as a box binds.
        b.Height = BoundBoxSide(b.Height);
        b.Width = BoundBoxSide(b.Width);
    }
    BoxSwitchKeys(io, p, b);
}

// The key names and limits repeat those that TCyfUnit's constructor passes to SetKeys, so an
// option added or renamed here has to change there too.
void OptionsIo(const TIo& io, TCyfUnitOptions& o) {
    io.Bool("LockDraw", o.LockDraw);
    io.Bool("RestoreOpt", o.RestoreOpt);
    io.Bool("ResultPanel", o.ResultPanel);
    io.Bool("LfcToothTdp", o.LfcToothTdp);
    io.Bool("PhaseAxisView", o.PhaseAxisView);
    io.Bool("MrDblClickOsc", o.MrDblClickOsc);
    io.Bool("IdleLineSa", o.IdleLineSa);
    io.Bool("IdleLineRpm", o.IdleLineRpm);
    io.Bool("CpsDigitalPeriod", o.CpsDigitalPeriod);
    io.Int("CmpAvrWidth", o.CmpAvrWidth);
    io.Color("CmpAvrColor", o.CmpAvrColor);
    io.Int("CmpAvrTrans", o.CmpAvrTrans);
    io.Bool("GearCps", o.GearCps);
    io.Bool("GearArrow", o.GearArrow);
    // Only values that were read are limited: a stored width of 1 becomes 2 and a transparency of
    // 150 becomes 100. Writing puts out what the struct holds.
    if (io.R != nullptr) {
        o.CmpAvrWidth = std::clamp(o.CmpAvrWidth, 2, 20);
        o.CmpAvrTrans = std::clamp(o.CmpAvrTrans, 0, 100);
    }
}

// Everything from the folders to "MarkerPosBox" and the axes; the legend, the layouts and
// the control panel follow in the callers.
void FoldersIo(const TIo& io, TCyfWindowSettings& s) {
    io.Str("SaveResult", s.SaveResultDir);
    io.Str("CpsEtalonOpen", s.CpsEtalonOpenDir);
    io.Str("CpsEtalonSave", s.CpsEtalonSaveDir);
}

void HeadIo(const TIo& io, TCyfWindowSettings& s, bool writing) {
    TCyfButtons& b = s.Buttons;
    io.Bool("btSeriesPoint", b.SeriesPoint);
    io.Bool("btSeriesZeroLine", b.SeriesZeroLine);
    io.Bool("btSeriesBold", b.SeriesBold);
    io.Int("pmAxisAlign", s.AxisAlign);
    // A stored 5 becomes 2 and a stored -1 becomes 0.
    if (io.R != nullptr) s.AxisAlign = std::clamp(s.AxisAlign, 0, 2);
    io.Bool("btCylinderPanel", b.CsPanel);
    // Written but not read back, so after a load this button keeps the state the caller's struct
    // already had.
    if (writing) io.Bool("btResultPanel", b.ResultPanel);
    io.Bool("btResultAutoHeight", b.ResultAutoHeight);
    io.Bool("btAutoScale", b.AutoScale);
    io.Bool("btSeriesSynchro", b.SeriesSynchro);
    io.Bool("btAxisLabel", b.AxisLabel);
    io.Bool("btBarValue", b.BarValue);
    io.Bool("btPhTab", b.PhTab);
    io.Bool("btPhColumn1", b.PhColumn1);
    io.Bool("btPhColumn2", b.PhColumn2);
    io.Bool("btCalcSelect", b.CalcSelect);
    io.Bool("btMarkerCycle", b.MarkerCycle);
    io.Bool("btGearMarkerSynchro", b.GearMarkerSynchro);
    io.Bool("btDebug", b.Debug);
    io.Int("BarIdle", s.BarIdle);
    io.Int("BarWork", s.BarWork);
    // An out-of-range choice goes back to the struct's default rather than to the nearest limit: a
    // BarIdle of -3 gives 5, not 0.
    if (io.R != nullptr) {
        if (s.BarIdle < 0 || s.BarIdle > 5) s.BarIdle = 5;
        if (s.BarWork < 0 || s.BarWork > 1) s.BarWork = 1;
    }
    TCyfScrollKeys& g = s.Scroll;
    ScrollGridKeys(io, "cscbMain", g);
    // The bare name is the visibility key. BoxIo then uses the same text as a prefix, giving
    // "MarkerPosBox.Left" and so on, so the two don't collide.
    io.Bool("MarkerPosBox", s.MarkerPosBoxVisible);
    BoxIo(io, kCyfMarkerBoxPrefix, s.MarkerPosBox);
    for (int i = 0; i < kCyfEntries; ++i) {
        TCyfAxisKeys& a = s.Axes[static_cast<std::size_t>(i)];
        const std::string p = CyfAxisName(i);
        io.Float(p + ".Shift", a.Shift);
        io.Float(p + ".Drift", a.Drift);
        io.Float(p + ".Scale", a.Scale);
        io.Float(p + ".StartPosition", a.StartPosition);
        io.Float(p + ".EndPosition", a.EndPosition);
        io.Bool(p + ".VisibleGrid", a.VisibleGrid);
        io.Bool(p + ".VisibleLabel", a.VisibleLabel);
        io.Bool(p + ".VisibleMarker", a.VisibleMarker);
        io.Bool(p + ".VisibleSignalBox", a.VisibleSignalBox);
        io.Bool(p + ".VisibleMarkerBox", a.VisibleMarkerBox);
        io.Int(p + ".SeriesWidth", a.SeriesWidth);
        // Only entries 14..21 have signal box keys; for the others these fields are neither read
        // nor written. The level sits under the bare ".SignalBox" name, beside the box's own
        // dotted keys.
        if (i >= kCyfChannelEntry) {
            io.Set(p + ".SignalBox.Options", kSignalOptionNames, a.SignalOptions);
            io.Int(p + ".SignalBox", a.SignalLevel);
            BoxIo(io, p + ".SignalBox", a.SignalBox);
        }
        io.Set(p + ".MarkerBox.Options", kMarkerOptionNames, a.MarkerOptions);
        BoxIo(io, p + ".MarkerBox", a.MarkerBox);
    }
}

// From the splitter to "Control" (the bar and phase layouts are the window's).
void TailIo(const TIo& io, TCyfWindowSettings& s) {
    io.Int("spMain.Percent", s.SpMainPercent);
    io.Bool("spMain.Closed", s.SpMainClosed);
    io.Int("PnResultHeight", s.ResultHeight);
    io.Bool("actxSaLoad.VisibleGrid", s.SaLoadGrid);
    io.Bool("actxSaLoad.VisibleLabel", s.SaLoadLabel);
    io.Int("actxSaLoad.SeriesWidth", s.SaLoadWidth);
    for (int i = 0; i < kCyfSaLoadChecks; ++i)
        io.Bool("cbSaLoads" + std::to_string(i), s.SaLoads[static_cast<std::size_t>(i)]);
    // Gear axes have a shorter key list than the graph entries: no shift, scale or position, but a
    // colour of their own.
    for (int i = 0; i < kCyfGearAxes; ++i) {
        TCyfGearAxisKeys& a = s.GearAxes[static_cast<std::size_t>(i)];
        const std::string p = kCyfGearAxisNames[static_cast<std::size_t>(i)];
        io.Bool(p + ".VisibleGrid", a.VisibleGrid);
        io.Bool(p + ".VisibleLabel", a.VisibleLabel);
        io.Bool(p + ".VisibleMarkerBox", a.VisibleMarkerBox);
        io.Int(p + ".SeriesWidth", a.SeriesWidth);
        io.Color(p + ".Color", a.Color);
        io.Set(p + ".MarkerBox.Options", kMarkerOptionNames, a.MarkerOptions);
        BoxIo(io, p + ".MarkerBox", a.MarkerBox);
    }
    for (int i = 0; i < kCyfGearChecks; ++i)
        io.Bool("cbGrCps" + std::to_string(i), s.GrCps[static_cast<std::size_t>(i)]);
    io.Int("spGear.Percent", s.SpGearPercent);
    io.Bool("spGear.ClosedToMin", s.SpGearClosedToMin);
    io.Bool("spGear.ClosedToMax", s.SpGearClosedToMax);
    io.Bool("Control", s.ControlClosed);
}

// With carKeys false, the engine, cylinder order, spark angle and trigger cylinder are left
// untouched in the struct. The channel choices are handled either way.
void ControlsIo(const TIo& io, TCyfWindowSettings& s, bool carKeys) {
    TCyfControls& c = s.Controls;
    if (carKeys) {
        io.Int("cbEngine", c.Engine);
        io.Str("cbCylinderOrder", c.Order);
        io.Float("seSparkAngle", c.SparkAngle);
    }
    io.Int("cbChCps", c.ChCps);
    io.Int("cbChTrigger", c.ChTrigger);
    // Keys count from one and the array from zero: "cbChPhase1" is ChPhase[0] and "cbChPhase6" is
    // ChPhase[5].
    for (int k = 0; k < 6; ++k)
        io.Int("cbChPhase" + std::to_string(k + 1), c.ChPhase[static_cast<std::size_t>(k)]);
    // Tested a second time so that this key keeps its place after the phase channels.
    if (carKeys) io.Int("seCylinderTrigger", c.CylinderTrigger);
    io.Bool("btControlView", s.ControlView);
}

}  // namespace

void ReadCyfOptions(const IniFile& ini, TCyfUnitOptions& o) {
    const TReader r(ini, kCyfSection);
    OptionsIo(TIo{&r, nullptr}, o);
}

void WriteCyfOptions(IniFile& ini, const TCyfUnitOptions& o) {
    TWriter w(ini, kCyfSection);
    // OptionsIo needs a modifiable reference because it also serves reading, hence the copy of the
    // const argument.
    TCyfUnitOptions copy = o;
    OptionsIo(TIo{nullptr, &w}, copy);
}

void ReadCyfSettings(const IniFile& ini, TCyfWindowSettings& s, bool laterLoad) {
    const TReader r(ini, kCyfSection);
    const TIo io{&r, nullptr};
    FoldersIo(io, s);
    if (laterLoad) OptionsIo(io, s.Options);
    HeadIo(io, s, false);
    // Starts at 0 because a missing key leaves the value alone, so 0 means the section has no
    // "CsVer" and holds the older legend. Any other number selects the newer keys.
    int version = 0;
    r.Int("CsVer", version);
    if (version != 0) {
        for (int i = 0; i < kCyfEntries; ++i)
            r.Bool("cbClSr" + std::to_string(i), s.Checked[static_cast<std::size_t>(i)]);
        for (int i = kCyfSaEntry; i < kCyfEntries; ++i)
            r.Bool("pnClSr" + std::to_string(i), s.PanelShown[static_cast<std::size_t>(i)]);
        for (int i = kCyfSaEntry; i < kCyfEntries; ++i)
            r.Color("SaColor" + std::to_string(i), s.Colors[static_cast<std::size_t>(i)]);
    } else {
        for (int i = 0; i < kCyfCylinderEntries; ++i)
            r.Bool("CylinderVisible" + std::to_string(i), s.Checked[static_cast<std::size_t>(i)]);
        // The older legend: of the extra graphs only the rpm one, each box as its panel.
        for (int i = kCyfSaEntry; i < kCyfEntries; ++i) {
            const auto u = static_cast<std::size_t>(i);
            // Entry 13 gets both its panel and its check, while 12 and 14..21 lose both, whatever
            // the struct held before. Colors are not touched on this path.
            s.PanelShown[u] = i == kCyfRpmEntry;
            s.Checked[u] = s.PanelShown[u];
        }
    }
    TailIo(io, s);
    ControlsIo(io, s, laterLoad);
    // Applies the block's limit for the order text, here counted in bytes of the string. Shorter
    // text passes unchanged.
    if (laterLoad) s.Controls.Order = s.Controls.Order.substr(0, kCyfOrderTextMax);
}

void WriteCyfSettings(IniFile& ini, const TCyfWindowSettings& src) {
    TCyfWindowSettings s = src;
    ini.WriteString("Window", kCyfWindowKey, kCyfWindowCaption);
    TWriter w(ini, kCyfSection);
    const TIo io{nullptr, &w};
    FoldersIo(io, s);
    // Options are written on each save, although ReadCyfSettings takes them only on a later load.
    OptionsIo(io, s.Options);
    HeadIo(io, s, true);
    // Without this key the next read would take the older branch and ignore the legend keys
    // written below.
    w.Int("CsVer", 1);
    for (int i = 0; i < kCyfEntries; ++i)
        w.Bool("cbClSr" + std::to_string(i), s.Checked[static_cast<std::size_t>(i)]);
    for (int i = kCyfSaEntry; i < kCyfEntries; ++i)
        w.Bool("pnClSr" + std::to_string(i), s.PanelShown[static_cast<std::size_t>(i)]);
    for (int i = kCyfSaEntry; i < kCyfEntries; ++i)
        w.Color("SaColor" + std::to_string(i), s.Colors[static_cast<std::size_t>(i)]);
    TailIo(io, s);
    ControlsIo(io, s, true);
}

// ---- The block ----

namespace {

// Stores the low byte first by shifting, so the layout doesn't depend on the machine's byte order:
// 1.0 becomes six zero bytes, then F0 and 3F. The caller must leave eight bytes from at.
void PutF64(std::vector<std::uint8_t>& b, std::size_t at, double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

double GetF64(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint64_t u = 0;
    // The byte is widened before the shift; as a plain int it could not be shifted by up to 56
    // bits.
    for (std::size_t i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
    return std::bit_cast<double>(u);
}

// The buttons of bytes 0..7 in their order.
constexpr bool TCyfButtons::*kBlockButtons[] = {
    &TCyfButtons::SeriesPoint, &TCyfButtons::SeriesZeroLine, &TCyfButtons::SeriesBold,
    &TCyfButtons::CsPanel,     &TCyfButtons::AutoScale,      &TCyfButtons::SeriesSynchro,
    &TCyfButtons::AxisLabel,   &TCyfButtons::BarValue};

}  // namespace

// Layout: buttons in bytes 0..7, cylinder checks 8..19, text length 20, text 21..46, spark angle
// 47..54, single-byte values 56..60 and four doubles 61..92. Byte 55 and bytes 93..122 stay zero.
// The engine and the phase channels are not carried.
std::vector<std::uint8_t> EncodeCyfBlock(const TCyfBlockState& s) {
    std::vector<std::uint8_t> b(kCyfBlockSize, 0);
    for (std::size_t i = 0; i < std::size(kBlockButtons); ++i)
        b[i] = s.Buttons.*kBlockButtons[i] ? 1 : 0;
    for (std::size_t i = 0; i < kCyfCylinderEntries; ++i) b[8 + i] = s.Checked[i] ? 1 : 0;
    // The text in code page 1251, cut to the field.
    const std::string text = Utf8ToCp1251(s.Controls.Order);
    // Measured after the conversion, so it counts single-byte characters. "1-3-4-2" stores length
    // 7 and fills bytes 21..27.
    const std::size_t len = std::min(text.size(), kCyfOrderTextMax);
    b[20] = static_cast<std::uint8_t>(len);
    std::memcpy(b.data() + 21, text.data(), len);
    PutF64(b, 47, s.Controls.SparkAngle);
    // Clamped before narrowing: -1 is stored as 0 and 300 as 255, where a bare cast would wrap
    // them to 255 and 44.
    b[56] = static_cast<std::uint8_t>(std::clamp(s.Controls.ChCps, 0, 255));
    b[57] = static_cast<std::uint8_t>(std::clamp(s.Controls.ChTrigger, 0, 255));
    b[58] = static_cast<std::uint8_t>(std::clamp(s.Controls.CylinderTrigger, 0, 255));
    b[59] = s.Buttons.CalcSelect ? 1 : 0;
    b[60] = s.Buttons.MarkerCycle ? 1 : 0;
    // The bits are copied unchanged, so a NaN that stands for no selection survives the trip.
    PutF64(b, 61, s.SelectionStart);
    PutF64(b, 69, s.SelectionEnd);
    PutF64(b, 77, s.Marker1);
    PutF64(b, 85, s.Marker2);
    return b;
}

std::optional<TCyfBlockFields> DecodeCyfBlock(std::span<const std::uint8_t> bytes) {
    // Needs 97 bytes, fewer than the encoder produces; the last byte used below is 92.
    if (bytes.size() < kCyfBlockHandOver) return std::nullopt;
    const auto b = bytes.first(kCyfBlockHandOver);
    // Buttons the block doesn't carry keep the defaults of TCyfButtons, so they say nothing about
    // the file.
    TCyfBlockFields f;
    for (std::size_t i = 0; i < std::size(kBlockButtons); ++i)
        f.Buttons.*kBlockButtons[i] = b[i] != 0;
    for (std::size_t i = 0; i < kCyfCylinderEntries; ++i) f.Checked[i] = b[8 + i] != 0;
    // The length byte is outside input: the field holds 26 characters at most.
    std::size_t len = std::min<std::size_t>(b[20], kCyfOrderTextMax);
    // The text also ends at the first zero byte: a length of 10 with a zero at byte 24 leaves 3
    // characters.
    len = static_cast<std::size_t>(
        std::find(b.begin() + 21, b.begin() + 21 + static_cast<std::ptrdiff_t>(len), 0) -
        (b.begin() + 21));
    f.Order = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(b.data() + 21), len));
    // NaN or infinity leaves the angle empty.
    if (const double a = GetF64(b, 47); std::isfinite(a)) f.SparkAngle = a;
    f.ChCps = b[56];
    f.ChTrigger = b[57];
    // The encoder can store 0..255 here; 0 or 13 leaves the field empty.
    if (b[58] >= 1 && b[58] <= 12) f.CylinderTrigger = b[58];
    f.Buttons.CalcSelect = b[59] != 0;
    f.Buttons.MarkerCycle = b[60] != 0;
    // These four come out unchecked and may be NaN; CyfPairWithin is the test for such pairs.
    f.SelectionStart = GetF64(b, 61);
    f.SelectionEnd = GetF64(b, 69);
    f.Marker1 = GetF64(b, 77);
    f.Marker2 = GetF64(b, 85);
    return f;
}

// The limits are inclusive and the order of a and b doesn't matter: 80 and 20 within 0..100 pass.
// NaN and infinity fail, even against infinite limits.
bool CyfPairWithin(double a, double b, double low, double high) {
    return std::isfinite(a) && std::isfinite(b) && a >= low && a <= high && b >= low && b <= high;
}

void ReadCyfBoxKeys(const IniFile& ini, const std::string& prefix, TCyfBoxKeys& b) {
    const TReader r(ini, kCyfSection);
    BoxIo(TIo{&r, nullptr}, prefix, b);
}

void WriteCyfBoxKeys(IniFile& ini, const std::string& prefix, const TCyfBoxKeys& b) {
    TWriter w(ini, kCyfSection);
    TCyfBoxKeys copy = b;
    BoxIo(TIo{nullptr, &w}, prefix, copy);
}

}  // namespace vx
