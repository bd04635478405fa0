#include "analyses/electrical/PwrSettings.h"

#include <algorithm>
#include <cmath>

#include "analyses/electrical/engine/PwrContext.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

struct TIntKey {
    const char* Key;
    int TPwrControls::*Field;
    int Low, High;
};

const TIntKey kInputKeys[] = {
    {"cbEngine", &TPwrControls::Engine, 0, 1},
    {"seCylinderCount", &TPwrControls::Cylinders, 1, 12},
    {"seVh", &TPwrControls::Vh, 600, 6000},
    {"cbStandardAmps", &TPwrControls::Standard, 0, 4},
    {"seCrankingAmps", &TPwrControls::CrankingAmps, 50, 1500},
    {"seTe", &TPwrControls::Te, -30, 30},
    {"cbChA", &TPwrControls::ChA, 0, 7},
    {"cbChV", &TPwrControls::ChV, 0, 7},
    {"cbChSm", &TPwrControls::ChSm, 0, 8},
    {"cbChSp", &TPwrControls::ChSp, 0, 8},
    {"cbChGm", &TPwrControls::ChGm, 0, 8},
    {"cbChGp", &TPwrControls::ChGp, 0, 8},
};

std::string PanelKey(int i, const char* what) { return Format("SerPanel%d.%s", {i, what}); }
std::string ScrollKey(int i, const char* what) { return Format("cscbCscb%d.%s", {i, what}); }

void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

std::int32_t GetLe32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(b[at + k]) << (8 * k);
    return static_cast<std::int32_t>(u);
}

}  // namespace

void ClampPwrControls(TPwrControls& in) {
    for (const TIntKey& k : kInputKeys) in.*k.Field = std::clamp(in.*k.Field, k.Low, k.High);
}

void PwrInputsFromControls(const TPwrControls& in, TPwrInputs& out) {
    out.Fuel = static_cast<std::uint8_t>(in.Engine);
    out.Standard = static_cast<std::uint8_t>(in.Standard);
    out.Vh = in.Vh;
    out.Te = in.Te;
    out.Cylinders = in.Cylinders;
    out.RatedCurrent = in.CrankingAmps;
    out.ChI = in.ChA;
    out.ChU = in.ChV;
    // The terminal lists start with "Нет".
    out.ChStarterMinus = in.ChSm - 1;
    out.ChStarterPlus = in.ChSp - 1;
    out.ChAltMinus = in.ChGm - 1;
    out.ChAltPlus = in.ChGp - 1;
}

void ReadPwrSettings(const IniFile& ini, TPwrSettings& s) {
    const char* sec = kPwrSection;
    s.RestoreOpt = ini.ReadBool(sec, "RestoreOpt", s.RestoreOpt);
    s.SaveResult = ini.ReadString(sec, "SaveResult", s.SaveResult);
    s.ResultAutoHeight = ini.ReadBool(sec, "btResultAutoHeight", s.ResultAutoHeight);
    s.AxisLabel = ini.ReadBool(sec, "btAxisLabel", s.AxisLabel);
    for (int i = 0; i < kPwrPanels; ++i) {
        TPwrPanelRecord& p = s.Panels[static_cast<std::size_t>(i)];
        const double h = ini.ReadFloat(sec, PanelKey(i, "Height"), p.Height);
        if (std::isfinite(h) && h >= 0 && h <= 1) p.Height = h;
        p.Closed = ini.ReadBool(sec, PanelKey(i, "Closed"), p.Closed);
        p.Maximized = ini.ReadBool(sec, PanelKey(i, "Maximized"), p.Maximized);
        p.MaxClosed = ini.ReadBool(sec, PanelKey(i, "MaxClosed"), p.MaxClosed);
        if (!PwrPanelHasScrollBar(i)) continue;
        TPwrScrollOptions& o = s.Scroll[static_cast<std::size_t>(i)];
        o.CursorHollowCross = ini.ReadBool(sec, ScrollKey(i, "CursorHollowCross"), o.CursorHollowCross);
        o.VisibleViewfinder = ini.ReadBool(sec, ScrollKey(i, "VisibleViewfinder"), o.VisibleViewfinder);
    }
    const int max = ini.ReadInteger(sec, "SerPanelMax", s.SerPanelMax);
    s.SerPanelMax = max >= 0 && max < kPwrPanels ? max : -1;
    const int percent = ini.ReadInteger(sec, "spMain.Percent", s.SplitPercent);
    if (percent >= 0 && percent <= 100) s.SplitPercent = percent;
    s.SplitClosed = ini.ReadBool(sec, "spMain.Closed", s.SplitClosed);
    const int height = ini.ReadInteger(sec, "PnResultHeight", s.PnResultHeight);
    if (height >= 0 && height <= 100000) s.PnResultHeight = height;
    const TPwrControls designed;
    for (const TIntKey& k : kInputKeys) {
        const int v = ini.ReadInteger(sec, k.Key, s.Inputs.*k.Field);
        s.Inputs.*k.Field = v >= k.Low && v <= k.High ? v : designed.*k.Field;
    }
    s.ControlView = ini.ReadBool(sec, "btControlView", s.ControlView);
}

void WritePwrSettings(IniFile& ini, const TPwrSettings& s) {
    const char* sec = kPwrSection;
    ini.WriteBool(sec, "RestoreOpt", s.RestoreOpt);
    ini.WriteString(sec, "SaveResult", s.SaveResult);
    ini.WriteBool(sec, "btResultPanel", s.ResultPanel);
    ini.WriteBool(sec, "btResultAutoHeight", s.ResultAutoHeight);
    ini.WriteBool(sec, "btAxisLabel", s.AxisLabel);
    for (int i = 0; i < kPwrPanels; ++i) {
        const TPwrPanelRecord& p = s.Panels[static_cast<std::size_t>(i)];
        ini.WriteFloat(sec, PanelKey(i, "Height"), p.Height);
        ini.WriteBool(sec, PanelKey(i, "Closed"), p.Closed);
        ini.WriteBool(sec, PanelKey(i, "Maximized"), p.Maximized);
        ini.WriteBool(sec, PanelKey(i, "MaxClosed"), p.MaxClosed);
        if (!PwrPanelHasScrollBar(i)) continue;
        const TPwrScrollOptions& o = s.Scroll[static_cast<std::size_t>(i)];
        ini.WriteBool(sec, ScrollKey(i, "CursorHollowCross"), o.CursorHollowCross);
        ini.WriteBool(sec, ScrollKey(i, "VisibleViewfinder"), o.VisibleViewfinder);
    }
    ini.WriteInteger(sec, "SerPanelMax", s.SerPanelMax);
    ini.WriteInteger(sec, "spMain.Percent", s.SplitPercent);
    ini.WriteBool(sec, "spMain.Closed", s.SplitClosed);
    ini.WriteInteger(sec, "PnResultHeight", s.PnResultHeight);
    for (const TIntKey& k : kInputKeys) ini.WriteInteger(sec, k.Key, s.Inputs.*k.Field);
    ini.WriteBool(sec, "btControlView", s.ControlView);
}

std::vector<std::uint8_t> EncodePwrBlock(const TPwrSettings& s) {
    std::vector<std::uint8_t> b(kPwrBlockSize, 0);
    const TPwrControls& in = s.Inputs;
    const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
    b[0] = s.ResultPanel ? 1 : 0;
    b[1] = s.ResultAutoHeight ? 1 : 0;
    b[2] = s.AxisLabel ? 1 : 0;
    PutLe32(b, 3, in.Vh);
    PutLe32(b, 7, in.Te);
    b[11] = u8(in.Cylinders);
    b[12] = u8(in.Engine);
    PutLe32(b, 13, in.CrankingAmps);
    b[17] = u8(in.Standard);
    b[18] = u8(in.ChA);
    b[19] = u8(in.ChV);
    b[20] = u8(in.ChSm);
    b[21] = u8(in.ChSp);
    b[22] = u8(in.ChGm);
    b[23] = u8(in.ChGp);
    b[24] = s.ControlView ? 1 : 0;
    return b;
}

bool ApplyPwrBlock(std::span<const std::uint8_t> b, TPwrSettings& s) {
    if (b.size() < kPwrBlockHandOver) return false;
    s.AxisLabel = b[2] != 0;
    TPwrControls& in = s.Inputs;
    in.Vh = GetLe32(b, 3);
    in.Te = GetLe32(b, 7);
    in.Cylinders = b[11];
    in.Engine = b[12];
    in.CrankingAmps = GetLe32(b, 13);
    in.Standard = b[17];
    in.ChA = b[18];
    in.ChV = b[19];
    in.ChSm = b[20];
    in.ChSp = b[21];
    in.ChGm = b[22];
    in.ChGp = b[23];
    ClampPwrControls(in);  // the block is outside input
    return true;
}

}  // namespace vx
