#include "analyses/spectrum/SpaPointFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analyses/spectrum/SgmPointForm.h"
#include "app/RulerPointSetupModel.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

std::string Section(std::size_t i) { return kSgmSection + std::to_string(i); }

}  // namespace

void WriteSpaPointFile(IniFile& ini, std::span<const TSpaPointRecord> points, double tStart) {
    for (const std::string& s : ini.ReadSections()) ini.EraseSection(s);
    ini.WriteInteger(kSgmSection, "Count", static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TSpaPointRecord& p = points[i];
        const std::string s = Section(i);
        ini.WriteFloat(s, "X", p.X);
        ini.WriteFloat(s, "Y", p.Y);
        ini.WriteFloat(s, "R", p.Time - tStart);
        ini.WriteInteger(s, "AxisFormat", p.Format);
        ini.WriteBool(s, "VisibleX", p.ShowX);
        ini.WriteBool(s, "VisibleY", p.ShowY);
        ini.WriteBool(s, "VisibleZ", p.ShowZ);
        ini.WriteBool(s, "VisibleRem", p.ShowRem);
        ini.WriteString(s, "Remark", p.Remark);
        ini.WriteInteger(s, "TextCorner", p.Corner);
        ini.WriteInteger(s, "ColorBg", p.Colour);
        ini.WriteBool(s, "ColorBgZ", p.BgFromZ);
        ini.WriteBool(s, "DrawBg", p.DrawBg);
    }
}

std::vector<TSpaPointRecord> ReadSpaPointFile(const IniFile& ini, double tStart,
                                              const std::function<double(double)>& degrees,
                                              const TSpaPointDefaults& defaults) {
    std::vector<TSpaPointRecord> out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A huge count would loop for ages over sections that are not there.
    const long long sections = static_cast<long long>(ini.ReadSections().size());
    const long long count =
        std::min<long long>(std::max(0, ini.ReadInteger(kSgmSection, "Count", 0)), sections);
    for (long long i = 0; i < count; ++i) {
        const std::string s = Section(static_cast<std::size_t>(i));
        const double x = ini.ReadFloat(s, "X", nan);
        const double y = ini.ReadFloat(s, "Y", nan);
        const double r = ini.ReadFloat(s, "R", nan);
        if (std::isnan(x) || std::isnan(y) || std::isnan(r)) continue;
        TSpaPointRecord p;
        SgmApplyDefaults(defaults, p);
        const int stored = ini.ReadInteger(s, "AxisFormat", 0);
        p.Time = tStart + r;
        if (!degrees) {
            p.X = p.Time;
            p.Format = 0;
        } else {
            p.X = stored == kSpaFormatDegrees ? x : degrees(p.Time);
            p.Format = kSpaFormatDegrees;
        }
        p.Y = y;
        p.Z = nan;
        p.ShowX = ini.ReadBool(s, "VisibleX", p.ShowX);
        p.ShowY = ini.ReadBool(s, "VisibleY", p.ShowY);
        p.ShowZ = ini.ReadBool(s, "VisibleZ", p.ShowZ);
        p.ShowRem = ini.ReadBool(s, "VisibleRem", p.ShowRem);
        p.Remark = CutRemark(ini.ReadString(s, "Remark", ""));
        p.Corner = static_cast<std::uint8_t>(
            std::clamp(ini.ReadInteger(s, "TextCorner", p.Corner), 0, 3));
        p.Colour = ini.ReadInteger(s, "ColorBg", p.Colour);
        p.BgFromZ = ini.ReadBool(s, "ColorBgZ", p.BgFromZ);
        p.DrawBg = ini.ReadBool(s, "DrawBg", p.DrawBg);
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace vx
