/*
 * Saves spectrogram points to an ini file and loads them back. Both directions go through
 * TStoredPoint and the single key list in PointKeys, so the key names cannot differ between them.
 * Times are stored relative to tStart, which the reader adds back, and X is then rebuilt for the
 * axis format in use at loading.
 */
#include "analyses/spectrum/SpaPointFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analyses/spectrum/SgmPointForm.h"
#include "app/IniSectionKeys.h"
#include "app/RulerPointSetupModel.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

// Numbering starts at 0, so the first point is in "Sgm0", while plain "Sgm" holds the count.
std::string Section(std::size_t i) {
    return kSgmSection + std::to_string(i);
}

// A point's section as the file holds it: R is the time after the source's start, Format
// the format the point was in.
struct TStoredPoint {
    // Both functions below fill this struct by position, so a field added or moved here must be
    // changed in both lists as well.
    double X = 0, Y = 0, R = 0;
    int Format = 0;
    bool ShowX = true, ShowY = true, ShowZ = true, ShowRem = true;
    std::string Remark;
    int Corner = 1;
    int Colour = 0;
    bool BgFromZ = false, DrawBg = true;
};

// Each key once, in the file's order, for the reader and the writer alike.
template <class TIo>
void PointKeys(TIo& io, TStoredPoint& p) {
    io.Float("X", p.X);
    io.Float("Y", p.Y);
    io.Float("R", p.R);
    io.Int("AxisFormat", p.Format);
    io.Bool("VisibleX", p.ShowX);
    io.Bool("VisibleY", p.ShowY);
    io.Bool("VisibleZ", p.ShowZ);
    io.Bool("VisibleRem", p.ShowRem);
    io.Str("Remark", p.Remark);
    io.Int("TextCorner", p.Corner);
    io.Int("ColorBg", p.Colour);
    io.Bool("ColorBgZ", p.BgFromZ);
    io.Bool("DrawBg", p.DrawBg);
}

constexpr const char* kCountKey = "Count";

}  // namespace

void WriteSpaPointFile(IniFile& ini, std::span<const TSpaPointRecord> points, double tStart) {
    // Without this, saving three points over a file of five would leave "Sgm3" and "Sgm4" behind.
    for (const std::string& s : ini.ReadSections()) ini.EraseSection(s);
    TIniSectionWriter(ini, kSgmSection).Int(kCountKey, static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TSpaPointRecord& p = points[i];
        TStoredPoint stored{p.X,      p.Y,       p.Time - tStart, p.Format, p.ShowX,
                            p.ShowY,  p.ShowZ,   p.ShowRem,       p.Remark, p.Corner,
                            p.Colour, p.BgFromZ, p.DrawBg};
        const std::string section = Section(i);
        TIniSectionWriter writer(ini, section);
        PointKeys(writer, stored);
    }
}

std::vector<TSpaPointRecord> ReadSpaPointFile(const IniFile& ini, double tStart,
                                              const std::function<double(double)>& degrees,
                                              const TSpaPointDefaults& defaults) {
    std::vector<TSpaPointRecord> out;
    // NaN marks a key that was not found; a starting 0 would look like a stored 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A huge count would loop for ages over sections that are not there.
    const long long sections = static_cast<long long>(ini.ReadSections().size());
    int count = 0;
    TIniSectionReader(ini, kSgmSection).Int(kCountKey, count);
    // The section with the count is included in the limit. A count of 1000 in a file with "Sgm"
    // and three point sections gives 4, and the fourth pass finds no X and is skipped.
    count = static_cast<int>(std::min<long long>(std::max(0, count), sections));
    for (int i = 0; i < count; ++i) {
        TSpaPointRecord p;
        SgmApplyDefaults(defaults, p);
        // A key the section lacks keeps the default; X, Y and R have none.
        TStoredPoint stored{nan,       nan, nan,      0,        p.ShowX,   p.ShowY, p.ShowZ,
                            p.ShowRem, "",  p.Corner, p.Colour, p.BgFromZ, p.DrawBg};
        const std::string section = Section(static_cast<std::size_t>(i));
        const TIniSectionReader reader(ini, section);
        PointKeys(reader, stored);
        if (std::isnan(stored.X) || std::isnan(stored.Y) || std::isnan(stored.R)) continue;
        p.Time = tStart + stored.R;
        // With tStart 10 and R 2.5 the time is 12.5, which is also X in time format, whatever X
        // the file holds.
        if (!degrees) {
            p.X = p.Time;
            p.Format = 0;
        } else {
            p.X = stored.Format == kSpaFormatDegrees ? stored.X : degrees(p.Time);
            p.Format = kSpaFormatDegrees;
        }
        p.Y = stored.Y;
        p.Z = nan;
        p.ShowX = stored.ShowX;
        p.ShowY = stored.ShowY;
        p.ShowZ = stored.ShowZ;
        p.ShowRem = stored.ShowRem;
        p.Remark = CutRemark(stored.Remark);
        // The clamp comes before the narrowing: 300 becomes 3, where a bare cast to a byte would
        // give 44.
        p.Corner = static_cast<std::uint8_t>(std::clamp(stored.Corner, 0, 3));
        p.Colour = stored.Colour;
        p.BgFromZ = stored.BgFromZ;
        p.DrawBg = stored.DrawBg;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace vx
