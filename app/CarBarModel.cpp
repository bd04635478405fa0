/*
 * Computes where the car bar's panels go and holds the rules for its values, with no state beyond
 * constant tables. LayoutCarBar turns the strip width, the visibility flags and the wanted first
 * panel into coordinates, and hands back a first panel that may be lower than the one asked for.
 * FillComboFromFile takes list texts from a file or a built-in table, and the validity checks
 * leave the syntax to the crank parsers. ReadCarBar and WriteCarBar use the same keys, so a key
 * changed in one must change in the other.
 */
#include "app/CarBarModel.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "app/CarPrm.h"
#include "core/crank/CpsPattern.h"
#include "core/general/General.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"

namespace vx {

// The index ties each name to the same position in kCarPanelWidths and the visibility flags. After
// a rename the saved flag is no longer found, and ReadCarBar keeps the value already held.
const char* const kCarPanelNames[kCarPanelCount] = {
    "pnEngine", "pnCylinderOrder", "pnSparkAngle", "pnRpmStr", "pnRpmIdle", "pnRpmWork", "pnCps"};

const std::vector<std::string> kBuiltInFiringOrders(StandardFiringOrders.begin(),
                                                    StandardFiringOrders.end());
const std::vector<std::string> kBuiltInCpsPatterns = {"60-2+20", "60-2-2", "36-1", "36-2-2-2"};

TCarBarLayout LayoutCarBar(const TCarBarLayoutInput& in) {
    TCarBarLayout out;
    const int W = in.Width, B = in.ButtonWidth, A = in.ScrollWidth;
    int T = 0;
    for (int k = 0; k < kCarPanelCount; ++k)
        if (in.Visible[k]) T += in.PanelWidths[k];
    // With all default panels T is 649 and B is 23, so the strip fits from W = 672 and overflows
    // at 671.
    out.Overflow = T + B > W;
    out.FirstCarPanel = in.FirstCarPanel;
    out.ToolLeft = B;
    if (out.Overflow) {
        out.CarPrmLeft = 0;
        out.CarPrmWidth = W;
        // The scroll buttons take their room from the panels: W = 500 leaves 500 - 23 - 24 = 453.
        out.ToolWidth = W - B - 2 * A;
        out.LeftButtonLeft = out.ToolLeft + out.ToolWidth;
        out.RightButtonLeft = out.LeftButtonLeft + A;
    } else {
        out.CarPrmLeft = W - (T + B);
        out.CarPrmWidth = T + B;
        out.ToolWidth = T;
        out.FirstCarPanel = 0;
    }
    // After widening or hiding, room may be left behind the last panel, so the first index moves
    // back while the visible panels from k on still fit. With 453 and a start of 6, the sums 170,
    // 237, 304 and 359 pass and 540 stops the loop, leaving 2.
    if (out.Overflow && out.FirstCarPanel > 0) {
        int sum = 0;
        for (int k = kCarPanelCount - 1; k >= 0; --k) {
            if (in.Visible[k]) sum += in.PanelWidths[k];
            if (k < out.FirstCarPanel) {
                if (sum > out.ToolWidth) break;
                out.FirstCarPanel = k;
            }
        }
    }
    if (out.Overflow && out.FirstCarPanel >= 1) {
        int b = -1;
        for (int k = out.FirstCarPanel; k < kCarPanelCount; ++k)
            if (in.Visible[k]) {
                b = k;
                break;
            }
        int before = 0;
        if (b >= 0)
            for (int k = 0; k < b; ++k)
                if (in.Visible[k]) before += in.PanelWidths[k];
        // The second bound keeps the last panel from leaving the right edge: first panel 2 alone
        // would give -290, but 453 - 649 = -196 is larger and wins.
        out.Offset = std::max(b >= 0 ? -before : 0, out.ToolWidth - T);
    }
    int x = out.Offset;
    for (int k = 0; k < kCarPanelCount; ++k) {
        if (!in.Visible[k]) continue;
        out.PanelLeft[k] = x;
        x += in.PanelWidths[k];
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = last ? text.size() : end + 1;
    }
    return lines;
}

bool FillComboFromFile(const std::string& path, const std::vector<std::string>& builtIn,
                       int defaultIndex, TComboList& out, std::string* error) {
    out = {};
    bool ok = true;
    if (!path.empty() && FileExists(path)) {
        std::string bytes;
        if (ReadWholeFile(path, bytes)) {
            out.Items = SplitLines(Cp1251ToUtf8(bytes));
            if (!out.Items.empty()) out.Index = 0;
        } else {
            ok = false;
            if (error != nullptr) *error = "Не удалось прочитать файл " + path;
        }
    }
    // An empty path, a missing file, a failed read and a file without lines all end here; only the
    // failed read returns false.
    if (out.Items.empty()) {
        out.Items = builtIn;
        out.Index = defaultIndex;
    }
    return ok;
}

// Judges single keys only; whether the whole text is a firing order is decided by
// CheckFiringOrder.
bool CylinderOrderKeyAllowed(char32_t key) {
    return key == 8 || key == '-' || (key >= '0' && key <= '9');
}

bool CpsKeyAllowed(char32_t key) {
    return CylinderOrderKeyAllowed(key) || key == '+';
}

TFiringCheck CheckFiringOrder(std::string_view text) {
    TFiringCheck check;
    std::array<std::uint8_t, 12> numbers{};
    int count = 0;
    check.Valid = ParseCylinderList(text, &numbers, &count);
    // On a failed parse the count is dropped, so Cylinders stays 0.
    if (check.Valid) check.Cylinders = count;
    return check;
}

bool CpsTextValid(std::string_view text) {
    return text.empty() || ParseCps(text, nullptr);
}

void ReadCarBar(const IniFile& ini, TCarBarValues& v) {
    const char* s = kCarPrmSection;
    for (int k = 0; k < kCarPanelCount; ++k)
        v.PanelVisible[k] = ini.ReadBool(s, kCarPanelNames[k], v.PanelVisible[k]);
    v.EngineGas = ini.ReadBool(s, "btEngineGas", v.EngineGas);
    v.EngineDiesel = ini.ReadBool(s, "btEngineDiesel", v.EngineDiesel);
    v.EngineVh = ini.ReadInteger(s, "seEngineVh", v.EngineVh);
    v.CylinderOrder = ini.ReadString(s, "cbCylinderOrder", v.CylinderOrder);
    v.CylinderTrigger = ini.ReadInteger(s, "seCylinderTrigger", v.CylinderTrigger);
    v.SparkAngle = ini.ReadInteger(s, "seSparkAngle", v.SparkAngle);
    v.RpmStr = ini.ReadInteger(s, "seRpmStr", v.RpmStr);
    v.RpmIdle = ini.ReadInteger(s, "seRpmIdle", v.RpmIdle);
    v.RpmWork = ini.ReadInteger(s, "seRpmWork", v.RpmWork);
    v.Cps = ini.ReadString(s, "cbCps", v.Cps);
}

void WriteCarBar(IniFile& ini, const TCarBarValues& v) {
    const char* s = kCarPrmSection;
    for (int k = 0; k < kCarPanelCount; ++k) ini.WriteBool(s, kCarPanelNames[k], v.PanelVisible[k]);
    ini.WriteBool(s, "btEngineGas", v.EngineGas);
    ini.WriteBool(s, "btEngineDiesel", v.EngineDiesel);
    ini.WriteInteger(s, "seEngineVh", v.EngineVh);
    ini.WriteString(s, "cbCylinderOrder", v.CylinderOrder);
    ini.WriteInteger(s, "seCylinderTrigger", v.CylinderTrigger);
    ini.WriteInteger(s, "seSparkAngle", v.SparkAngle);
    ini.WriteInteger(s, "seRpmStr", v.RpmStr);
    ini.WriteInteger(s, "seRpmIdle", v.RpmIdle);
    ini.WriteInteger(s, "seRpmWork", v.RpmWork);
    ini.WriteString(s, "cbCps", v.Cps);
}

}  // namespace vx
