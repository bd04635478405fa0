/*
 * Keeps one settings struct in step with two stored forms: the "Sec" section of an ini and a
 * fixed-layout byte block. Fields with a named member are checked as they come in, while the other
 * view keys travel as raw text in two maps. Two ordered name lists drive both the ini read and the
 * ini write, and the writer also uses positions in them to slip in the marker box and splitter
 * keys. Both loaders change the caller's struct in place, so it must already hold usable values,
 * normally the designed ones.
 */
#include "analyses/secondary/SecSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "analyses/secondary/SecChartModel.h"
#include "core/general/General.h"
#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/IniFloat.h"

namespace vx {

namespace {

const char* const kSec = kSecSection;

// The number of entries matters: WriteSecSettings uses it as the index of the first axis key, so
// these names must stay first in SecChartKeyNames.
const char* const kScrollKeys[] = {"GridStatic",     "GridInc",         "GridIncAuto",
                                   "GridIncVisible", "MGridVisible",    "MGridInc",
                                   "MGridIncAuto",   "MGridIncVisible", "FrameDelay"};
const char* const kAxisKeys[] = {"Shift",         "Drift",        "Scale",
                                 "Minimum",       "Maximum",      "VisibleGrid",
                                 "VisibleLabel",  "VisibleFrame", "VisibleZoomViewfinder",
                                 "VisibleMarker", "SeriesWidth"};
// The order here is the order in the ini. SecDesignedStatState turns all of these off and then
// switches three of them on.
const char* const kStatToggles[] = {"btStatRpm",       "btStatPie",       "btStatCycleTime",
                                    "btStatCycleDevi", "btStatCycleFail", "btSynchroStat",
                                    "btStatRpmAvr"};
const char* const kStatAxes[] = {"actxStatTime", "actxStatDevi", "actxStatFail", "actxStatRpm"};
// The statistics side's keys that this window writes itself before "StatViewMode".
constexpr const char* kFirstAfterSplit = "StatViewMode";

// Tool index order becomes key order in the ini, since SecChartKeyNames walks this list from front
// to back.
std::vector<std::string> AxisNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kSecAxisTools; ++i) names.push_back(SecAxisName(i));
    return names;
}

// Both ends count as inside. A NaN fails both comparisons and so is never in range.
template <typename T>
bool InRange(T v, T lo, T hi) {
    return v >= lo && v <= hi;
}

// An integer key: missing keeps the value, outside [lo, hi] gives the designed one.
int ReadRanged(const IniFile& ini, const char* key, int current, int lo, int hi, int designed) {
    // The held value goes through the same range test as a stored one. With ViewMode limited to
    // 0..3, a stored 7 returns the designed 0, not the value held before.
    const int v = ini.ReadInteger(kSec, key, current);
    return InRange(v, lo, hi) ? v : designed;
}

// Only keys present in the section touch the map, so entries set earlier survive a partial ini.
// The text is not checked or converted, which lets a later write put it back as it was read.
void ReadRaw(const IniFile& ini, const std::vector<std::string>& names,
             std::map<std::string, std::string>& keys) {
    for (const std::string& name : names)
        if (ini.ValueExists(kSec, name)) keys[name] = ini.ReadString(kSec, name, "");
}

// A name with no entry in the map is skipped, so a key that was neither designed nor read does not
// appear in the ini.
void WriteRaw(IniFile& ini, const std::string& name,
              const std::map<std::string, std::string>& keys) {
    if (const auto it = keys.find(name); it != keys.end()) ini.WriteString(kSec, name, it->second);
}

// The marker box's keys: every key of the section named "MarkerPosBox." and more.
bool MarkerBoxKey(const std::string& name) {
    const std::string prefix = std::string(kSecMarkerBoxPrefix) + ".";
    // At least one character must follow the point, so "MarkerPosBox." alone is refused. This test
    // also keeps name[i] in bounds in the loop below.
    if (name.size() <= prefix.size()) return false;
    // Letter case is ignored. The casts to unsigned char are needed because tolower is undefined
    // for negative char values, which Cyrillic bytes can give.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Ties an ini key to the field it fills, so a run of on/off keys can be read in one loop. The
// pointers lead into the caller's settings and must not outlive them.
struct TBoolKey {
    const char* Key;
    bool* Field;
};

// The parsed numbers and count are thrown away; only success matters here. The length is tested
// first, so an overlong text is never parsed.
bool ValidOrder(const std::string& text) {
    std::array<std::uint8_t, 12> numbers{};
    int count = 0;
    return text.size() <= kSecOrderMax && ParseFiringOrder(text, &numbers, &count);
}

}  // namespace

TSecChartState SecDesignedChartState() {
    TSecChartState c;
    c.ViewMode = 0;
    c.WasteSpark = c.ContiSpark = c.CylinderPanel = c.IgnitionParam = false;
    std::fill(std::begin(c.CylinderVisible), std::end(c.CylinderVisible), false);
    // Of the raw chart keys only the box heights get a designed text here; scroll and axis keys
    // enter the map when an ini supplies them.
    for (int b = 0; b < kSecBoxCount; ++b) c.Keys[SecBoxName(b) + ".Height"] = "20";
    return c;
}

TSecStatState SecDesignedStatState() {
    TSecStatState s;
    s.StorageUnit = 0;
    s.Rpm = s.ResultPanel = s.LineChart = s.AutoScale = s.SynchroScroll = s.AxisLabel =
        s.BarAvrValue = s.BarPaintMode = false;
    s.Keys["btStatistics"] = "0";
    s.Keys["btBarChart"] = "1";
    for (int i = 0; i < 5; ++i) {
        // Formatted by the ini's own float routine rather than typed as a literal, so the text
        // matches what that routine gives for 0.2.
        s.Keys[Format("StatPanel%d.Height", {i})] = IniFloatToStr(0.2);
        for (const char* k : {"Closed", "Maximized", "MaxClosed"})
            s.Keys[Format("StatPanel%d.%s", {i, k})] = "0";
    }
    s.Keys["StatPanelMax"] = "255";
    s.Keys["StatViewMode"] = "0";
    s.Keys["StatPieFrame"] = "0";
    // All toggles go to "0" first and the next line raises three to "1". Swapping the two lines
    // would leave every toggle off.
    for (const char* k : kStatToggles) s.Keys[k] = "0";
    for (const char* k : {"btStatRpm", "btStatCycleTime", "btStatCycleDevi"}) s.Keys[k] = "1";
    return s;
}

// The list is built on the first call and then shared, so the returned reference stays valid for
// the rest of the run. Scroll keys come first, then each axis with all its keys, then the box
// heights.
const std::vector<std::string>& SecChartKeyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* k : kScrollKeys) n.push_back(std::string("cscbMain.") + k);
        for (const std::string& axis : AxisNames())
            for (const char* k : kAxisKeys) n.push_back(axis + "." + k);
        for (int b = 0; b < kSecBoxCount; ++b) n.push_back(SecBoxName(b) + ".Height");
        return n;
    }();
    return names;
}

// Built once like the chart list. "btStatistics" and "btBarChart" live in the same map but are
// left out here, because the reader and writer handle them by name at an earlier place in the
// section.
const std::vector<std::string>& SecStatKeyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 5; ++i)
            for (const char* k : {"Height", "Closed", "Maximized", "MaxClosed"})
                n.push_back(Format("StatPanel%d.%s", {i, k}));
        for (int i = 0; i < 5; ++i)
            for (const char* k : {"CursorHollowCross", "VisibleViewfinder"})
                n.push_back(Format("cscbLine%d.%s", {i, k}));
        n.push_back("StatPanelMax");
        // Marks where WriteSecSettings inserts the splitter keys. It must stay in the list exactly
        // once, or those keys would be lost or written twice.
        n.push_back(kFirstAfterSplit);
        n.push_back("StatPieFrame");
        for (const char* k : kStatToggles) n.push_back(k);
        for (const char* axis : kStatAxes) {
            for (const char* k :
                 {"Shift", "Drift", "Scale", "StartPosition", "EndPosition", "VisibleGrid",
                  "VisibleLabel", "VisibleZoomViewfinder", "VisibleMarker"})
                n.push_back(std::string(axis) + "." + k);
            // The name is wrapped in std::string so that == compares text; two plain char pointers
            // would compare addresses. The rpm axis takes a marker box key where the other three
            // take a frame key.
            n.push_back(std::string(axis) + (std::string(axis) == "actxStatRpm"
                                                 ? ".VisibleMarkerBox"
                                                 : ".VisibleFrame"));
        }
        n.push_back("cscbStatRpm.CursorHollowCross");
        n.push_back("cscbStatRpm.VisibleViewfinder");
        return n;
    }();
    return names;
}

// Updates s in place, key by key, using its present contents as the defaults. Reading a second ini
// over the first therefore layers the two instead of starting afresh.
void ReadSecSettings(const IniFile& ini, TSecWindowSettings& s) {
    TSecChartState& c = s.Chart;
    TSecStatState& t = s.Stat;
    const TSecChartState dc = SecDesignedChartState();
    s.SaveResult = ini.ReadString(kSec, "SaveResult", s.SaveResult);
    c.ViewMode = ReadRanged(ini, "ViewMode", c.ViewMode, 0, 3, dc.ViewMode);
    const TBoolKey first[] = {{"btWasteSpark", &c.WasteSpark},
                              {"btContiSpark", &c.ContiSpark},
                              {"btCylinderPanel", &c.CylinderPanel},
                              {"btRPM", &t.Rpm}};
    for (const TBoolKey& k : first) *k.Field = ini.ReadBool(kSec, k.Key, *k.Field);
    ReadRaw(ini, {"btStatistics", "btBarChart"}, t.Keys);
    const TBoolKey second[] = {
        {"btLineChart", &t.LineChart},         {"btAutoScale", &t.AutoScale},
        {"btSynchroScroll", &t.SynchroScroll}, {"btIgnitionParam", &c.IgnitionParam},
        {"btAxisLabel", &t.AxisLabel},         {"btBarAvrValue", &t.BarAvrValue},
        {"btBarPaintMode", &t.BarPaintMode}};
    for (const TBoolKey& k : second) *k.Field = ini.ReadBool(kSec, k.Key, *k.Field);
    t.StorageUnit = ReadRanged(ini, "ViewStorage", t.StorageUnit, 0, 2, 0);
    ReadRaw(ini, SecChartKeyNames(), c.Keys);
    // The keys are gathered in a local list first. If the section has none, the held box stays; if
    // it has even one, the whole held list is replaced, not merged.
    std::vector<std::pair<std::string, std::string>> box;
    for (const std::string& name : ini.ReadSection(kSec))
        if (MarkerBoxKey(name)) box.emplace_back(name, ini.ReadString(kSec, name, ""));
    if (!box.empty()) s.MarkerBox = std::move(box);
    for (int i = 0; i < 12; ++i)
        c.CylinderVisible[i] =
            ini.ReadBool(kSec, Format("CylinderVisible%d", {i}), c.CylinderVisible[i]);
    ReadRaw(ini, SecStatKeyNames(), t.Keys);
    s.SplitClosed = ini.ReadBool(kSec, "spMain.Closed", s.SplitClosed);
    // The percentage is read only when the split is open. With Closed set and Percent 40 in the
    // ini, a fresh struct stays at 68.
    if (!s.SplitClosed)
        s.SplitPercent = ReadRanged(ini, "spMain.Percent", s.SplitPercent, 0, 100, 68);

    TSecPanelControls& p = s.Panel;
    // A default-constructed panel supplies the designed values used as fallbacks below.
    const TSecPanelControls dp;
    p.ControlClosed = ini.ReadBool(kSec, "Control", p.ControlClosed);
    p.IgnitionType = ReadRanged(ini, "cbIgnitionType", p.IgnitionType, 0, 2, dp.IgnitionType);
    const std::string order = ini.ReadString(kSec, "cbCylinderOrder", p.CylinderOrder);
    // A text the list could not hold, or no order at all, gives the designed order; a
    // half-typed one is kept as the user left it.
    bool typedOnly = order.size() <= kSecOrderMax;
    for (const char ch : order) typedOnly = typedOnly && ((ch >= '0' && ch <= '9') || ch == '-');
    // "1-3-4-2" and the half-typed "1-3-" both pass the first test. Text with other characters
    // must parse as an order, and one of 27 characters fails both tests because each applies the
    // length limit.
    p.CylinderOrder = typedOnly || ValidOrder(order) ? order : dp.CylinderOrder;
    const double angle = ini.ReadFloat(kSec, "seSparkAngle", p.SparkAngle);
    // Infinities and NaN are refused along with values outside 0 to 90. An angle of exactly 90 is
    // kept, while 90.5 gives the designed 0.
    p.SparkAngle = std::isfinite(angle) && InRange(angle, 0.0, double(kSecSparkAngleMax))
                       ? angle
                       : dp.SparkAngle;
    p.ChNegative = ReadRanged(ini, "cbChNegative", p.ChNegative, 0, 7, dp.ChNegative);
    p.ChPositive = ReadRanged(ini, "cbChPositive", p.ChPositive, 0, 7, dp.ChPositive);
    // This value counts from 1, unlike the channel and type indexes around it, which start at 0.
    p.CylinderTrigger = ReadRanged(ini, "seCylinderTrigger", p.CylinderTrigger, 1, 12, 1);
    for (int i = 0; i < 12; ++i) {
        const auto u = static_cast<std::size_t>(i);
        p.SparkPolar[u] = ini.ReadBool(kSec, Format("SparkPolar%d", {i}), p.SparkPolar[u]);
    }
    p.ModeMet = ReadRanged(ini, "ModeMet", p.ModeMet, 0, 2, dp.ModeMet);
}

void WriteSecSettings(IniFile& ini, const TSecWindowSettings& s,
                      const std::function<void(IniFile&)>& writeOptions) {
    const TSecChartState& c = s.Chart;
    const TSecStatState& t = s.Stat;
    ini.WriteString("Window", kSecWindowKey, kSecWindowCaption);
    ini.WriteString(kSec, "SaveResult", s.SaveResult);
    // The hook is optional, and calling an empty std::function would throw.
    if (writeOptions) writeOptions(ini);
    ini.WriteInteger(kSec, "ViewMode", c.ViewMode);
    ini.WriteBool(kSec, "btWasteSpark", c.WasteSpark);
    ini.WriteBool(kSec, "btContiSpark", c.ContiSpark);
    ini.WriteBool(kSec, "btCylinderPanel", c.CylinderPanel);
    ini.WriteBool(kSec, "btRPM", t.Rpm);
    ini.WriteBool(kSec, "btResultPanel", t.ResultPanel);
    // These two sit in the raw map but are written here by name to hold their place among the
    // bar's buttons.
    WriteRaw(ini, "btStatistics", t.Keys);
    WriteRaw(ini, "btBarChart", t.Keys);
    ini.WriteBool(kSec, "btLineChart", t.LineChart);
    ini.WriteBool(kSec, "btAutoScale", t.AutoScale);
    ini.WriteBool(kSec, "btSynchroScroll", t.SynchroScroll);
    ini.WriteBool(kSec, "btIgnitionParam", c.IgnitionParam);
    ini.WriteBool(kSec, "btAxisLabel", t.AxisLabel);
    ini.WriteBool(kSec, "btBarAvrValue", t.BarAvrValue);
    ini.WriteBool(kSec, "btBarPaintMode", t.BarPaintMode);
    ini.WriteInteger(kSec, "ViewStorage", t.StorageUnit);
    // The box's keys follow the main bar's.
    const std::string& firstAxisKey = SecChartKeyNames()[std::size(kScrollKeys)];
    for (const std::string& name : SecChartKeyNames()) {
        // The test is on the list's name, not on the map, so the box is written even when that
        // axis key has no stored text.
        if (name == firstAxisKey)
            for (const auto& [key, value] : s.MarkerBox) ini.WriteString(kSec, key, value);
        WriteRaw(ini, name, c.Keys);
    }
    for (int i = 0; i < 12; ++i)
        ini.WriteBool(kSec, Format("CylinderVisible%d", {i}), c.CylinderVisible[i]);
    for (const std::string& name : SecStatKeyNames()) {
        if (name == kFirstAfterSplit) {
            ini.WriteBool(kSec, "spMain.Closed", s.SplitClosed);
            // Written even when the split is closed, although ReadSecSettings then ignores it.
            ini.WriteInteger(kSec, "spMain.Percent", s.SplitPercent);
        }
        WriteRaw(ini, name, t.Keys);
    }
    const TSecPanelControls& p = s.Panel;
    ini.WriteBool(kSec, "Control", p.ControlClosed);
    ini.WriteInteger(kSec, "cbIgnitionType", p.IgnitionType);
    ini.WriteString(kSec, "cbCylinderOrder", p.CylinderOrder);
    ini.WriteFloat(kSec, "seSparkAngle", p.SparkAngle);
    ini.WriteInteger(kSec, "cbChNegative", p.ChNegative);
    ini.WriteInteger(kSec, "cbChPositive", p.ChPositive);
    ini.WriteInteger(kSec, "cbChTrigger", p.ChTrigger);
    ini.WriteInteger(kSec, "seCylinderTrigger", p.CylinderTrigger);
    for (int i = 0; i < 12; ++i)
        ini.WriteBool(kSec, Format("SparkPolar%d", {i}), p.SparkPolar[static_cast<std::size_t>(i)]);
    ini.WriteInteger(kSec, "ModeMet", p.ModeMet);
}

// Starts from a zeroed buffer, so bytes without a field, such as 0..31 and 113..176, stay zero.
// Offsets are fixed and must match ApplySecBlock one for one.
std::vector<std::uint8_t> EncodeSecBlock(const TSecWindowSettings& s) {
    std::vector<std::uint8_t> b(kSecBlockSize, 0);
    const TSecChartState& c = s.Chart;
    const TSecStatState& t = s.Stat;
    const TSecPanelControls& p = s.Panel;
    // Keeps only the low eight bits, so 256 would be stored as 0; the small indexes kept here fit.
    const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
    b[32] = u8(c.ViewMode);
    // Two switches share one byte: waste spark is bit 0 and the other is bit 1, so both on gives
    // 3.
    b[33] = u8((c.WasteSpark ? 1 : 0) | (c.ContiSpark ? 2 : 0));
    b[34] = c.CylinderPanel;
    b[35] = t.Rpm;
    b[36] = t.ResultPanel;
    b[37] = t.LineChart;
    b[38] = t.AutoScale;
    b[39] = t.SynchroScroll;
    b[40] = c.IgnitionParam;
    b[41] = t.AxisLabel;
    b[42] = t.BarAvrValue;
    b[43] = t.BarPaintMode;
    b[44] = u8(t.StorageUnit);
    for (std::size_t i = 0; i < 12; ++i) b[45 + i] = c.CylinderVisible[i];
    // Offsets 57 and 61 are not aligned for a 4-byte integer or a double, so the values go through
    // store helpers instead of a pointer cast.
    StoreU32(&b[57], static_cast<std::uint32_t>(p.IgnitionType));
    StoreF64(&b[61], p.SparkAngle);
    // One length byte plus 26 characters fill bytes 69..95, right up to the polarity flags at 96.
    // Raising kSecOrderMax would overlap them.
    Cp1251ToShortString(p.CylinderOrder, &b[69], kSecOrderMax);
    for (std::size_t i = 0; i < 12; ++i) b[96 + i] = p.SparkPolar[i];
    b[108] = u8(p.ChNegative);
    b[109] = u8(p.ChPositive);
    b[110] = u8(p.ChTrigger);
    b[111] = u8(p.CylinderTrigger);
    b[112] = u8(p.ModeMet);
    return b;
}

bool ApplySecBlock(std::span<const std::uint8_t> b, TSecWindowSettings& s) {
    // The highest index read below is 112, so 113 bytes are enough and a full 177-byte block
    // passes too. Testing before any assignment is what leaves s untouched on failure.
    if (b.size() < kSecBlockHandOver) return false;
    TSecChartState& c = s.Chart;
    TSecStatState& t = s.Stat;
    TSecPanelControls& p = s.Panel;
    // Only 0 and 1 count as a flag; a byte of 2 or more leaves the field alone.
    const auto flag = [&b](std::size_t at, bool& field) {
        if (b[at] <= 1) field = b[at] != 0;
    };
    if (b[32] <= 3) c.ViewMode = b[32];
    // Both switches come from the same byte and are taken or refused together. A 2 turns waste
    // spark off and the other on; a 4 changes neither.
    if (b[33] <= 3) {
        c.WasteSpark = (b[33] & 1) != 0;
        c.ContiSpark = (b[33] & 2) != 0;
    }
    flag(34, c.CylinderPanel);
    flag(35, t.Rpm);
    // Byte 36 (result panel) is written only.
    flag(37, t.LineChart);
    flag(38, t.AutoScale);
    flag(39, t.SynchroScroll);
    flag(40, c.IgnitionParam);
    flag(41, t.AxisLabel);
    flag(42, t.BarAvrValue);
    flag(43, t.BarPaintMode);
    if (b[44] <= 2) t.StorageUnit = b[44];
    for (std::size_t i = 0; i < 12; ++i) flag(45 + i, c.CylinderVisible[i]);
    // Read as signed so that 0xFFFFFFFF becomes -1 and fails the range test.
    const auto type = static_cast<std::int32_t>(LoadU32(&b[57]));
    if (InRange(type, 0, 2)) p.IgnitionType = type;
    const double angle = LoadF64(&b[61]);
    // Eight arbitrary bytes can form a NaN or an infinity, hence the finite test. A bad angle
    // keeps the held one here, whereas the ini reader falls back to the designed one.
    if (std::isfinite(angle) && InRange(angle, 0.0, double(kSecSparkAngleMax)))
        p.SparkAngle = angle;
    // The length byte is cut to the field; anything but digits and dashes keeps the text.
    const std::string order = ShortStringToUtf8(&b[69], kSecOrderMax);
    // Stricter than the ini reader: text with any other character gets no second chance through
    // ValidOrder. A half-typed order is still accepted.
    bool typed = true;
    for (const char ch : order) typed = typed && ((ch >= '0' && ch <= '9') || ch == '-');
    if (typed) p.CylinderOrder = order;
    for (std::size_t i = 0; i < 12; ++i) {
        // Starts from the held polarity, so a bad byte simply writes the same value back.
        bool plus = p.SparkPolar[i];
        flag(96 + i, plus);
        p.SparkPolar[i] = plus;
    }
    if (b[108] <= 7) p.ChNegative = b[108];
    if (b[109] <= 7) p.ChPositive = b[109];
    // Byte 110 (the synchronisation channel, one item) is written only.
    if (InRange<int>(b[111], 1, 12)) p.CylinderTrigger = b[111];
    if (b[112] <= 2) p.ModeMet = b[112];
    return true;
}

}  // namespace vx
