/*
 * Maps the settings to and from two stored forms: the keys of an ini section and the fixed byte
 * block of a data file. One template, PwrKeys, walks the ini keys in both directions, so a key
 * added there is read and written alike. The block functions pair up by byte offsets instead,
 * which must agree between encoder and decoder. The table kInputKeys holds the input ranges for
 * both the ini keys and the clamping of block data.
 */
#include "analyses/electrical/PwrSettings.h"

#include <algorithm>
#include <cmath>

#include "analyses/electrical/engine/PwrContext.h"
#include "app/IniSectionKeys.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

// Ties an ini key to a field of TPwrControls through a member pointer, with the inclusive range it
// may hold. Low must not exceed High: std::clamp requires it.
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

// Index 2 and "Closed" give "SerPanel2.Closed".
std::string PanelKey(int i, const char* what) {
    return Format("SerPanel%d.%s", {i, what});
}
std::string ScrollKey(int i, const char* what) {
    return Format("cscbCscb%d.%s", {i, what});
}

// Shifts the unsigned form, so negative values split into bytes predictably: 1600 is stored as 40
// 06 00 00 and -30 as E2 FF FF FF. Four bytes must exist from position at.
void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

std::int32_t GetLe32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t u = 0;
    // Widened before the shift: a byte promoted to plain int could run into the sign bit at k = 3.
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
    // Item 0 becomes -1 and item 3 becomes channel 2; ChA and ChV have no such entry and pass
    // unshifted.
    out.ChStarterPlus = in.ChSp - 1;
    out.ChAltMinus = in.ChGm - 1;
    out.ChAltPlus = in.ChGp - 1;
}

namespace {

// The section's keys in their order, for reading and writing alike.
template <class TIo>
void PwrKeys(TIo& io, TPwrSettings& s) {
    io.Bool("RestoreOpt", s.RestoreOpt);
    io.Str("SaveResult", s.SaveResult);
    io.WriteOnly("btResultPanel", s.ResultPanel);
    io.Bool("btResultAutoHeight", s.ResultAutoHeight);
    io.Bool("btAxisLabel", s.AxisLabel);
    for (int i = 0; i < kPwrPanels; ++i) {
        TPwrPanelRecord& p = s.Panels[static_cast<std::size_t>(i)];
        io.Within(PanelKey(i, "Height"), p.Height, 0, 1);
        io.Bool(PanelKey(i, "Closed"), p.Closed);
        io.Bool(PanelKey(i, "Maximized"), p.Maximized);
        io.Bool(PanelKey(i, "MaxClosed"), p.MaxClosed);
        // The map has no scroll bar, so no cscbCscb1 keys are handled.
        if (!PwrPanelHasScrollBar(i)) continue;
        TPwrScrollOptions& o = s.Scroll[static_cast<std::size_t>(i)];
        io.Bool(ScrollKey(i, "CursorHollowCross"), o.CursorHollowCross);
        io.Bool(ScrollKey(i, "VisibleViewfinder"), o.VisibleViewfinder);
    }
    // No panel maximised: -1.
    io.Index("SerPanelMax", s.SerPanelMax, 0, kPwrPanels - 1, -1);
    io.Index("spMain.Percent", s.SplitPercent, 0, 100);
    io.Bool("spMain.Closed", s.SplitClosed);
    io.Index("PnResultHeight", s.PnResultHeight, 0, 100000);
    const TPwrControls designed;
    for (const TIntKey& k : kInputKeys)
        io.Index(k.Key, s.Inputs.*k.Field, k.Low, k.High, designed.*k.Field);
    io.Bool("btControlView", s.ControlView);
}

}  // namespace

void ReadPwrSettings(const IniFile& ini, TPwrSettings& s) {
    const TIniSectionReader r(ini, kPwrSection);
    PwrKeys(r, s);
}

void WritePwrSettings(IniFile& ini, const TPwrSettings& s) {
    TIniSectionWriter w(ini, kPwrSection);
    // PwrKeys takes a non-const reference because reading fills the settings, so writing hands it
    // a copy.
    TPwrSettings copy = s;
    PwrKeys(w, copy);
}

// Bytes from 25 on stay zero. A field moved here must move in ApplyPwrBlock too.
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
    // Checked before the first read, so a short block leaves s untouched; the highest index used
    // below is 23.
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
