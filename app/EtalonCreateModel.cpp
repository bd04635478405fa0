/*
 * Holds the rules of the reference picture as plain functions of their arguments, so they can be
 * checked without a window. The settings travel through one ini section, with Read and Write using
 * the same keys and the same list of style names. Sample span, box places and plot interior are
 * computed from chart sizes and positions alone. A reference point is saved in two steps:
 * RefPointTrailer builds the bytes, then AppendRefPointTrailer puts them behind a picture that
 * must already be on disk.
 */
#include "app/EtalonCreateModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

#include "charts/framework/GeneralChart.h"
#include "charts/pack/ChartSeries.h"
#include "charts/pack/SeriesSignal.h"

namespace vx {

namespace {

// The order is the bit order of the style set: name k stands for bit k, so 5 is stored as fsBold
// and fsUnderline. Reordering the names changes what stored settings mean.
constexpr std::string_view kFontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Shifting the bit pattern puts the lowest byte first on a machine of either byte order: 1.0 gives
// six zero bytes, then F0 and 3F.
void PutDouble(std::uint8_t* out, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

void TEtalonSettings::Read(const IniFile& ini) {
    const char* s = kEtalonSection;
    Width = ini.ReadInteger(s, "Width", Width);
    Height = ini.ReadInteger(s, "Height", Height);
    VisibleLabel = ini.ReadBool(s, "VisibleLabel", VisibleLabel);
    SeriesWidth = ini.ReadInteger(s, "SeriesWidth", SeriesWidth);
    SeriesColor = ini.ReadInteger(s, "SeriesColor", SeriesColor);
    RefPoint = ini.ReadBool(s, "RefPoint", RefPoint);
    Remark = ini.ReadBool(s, "Remark", Remark);
    Font.Color = ini.ReadInteger(s, "Font.Color", Font.Color);
    Font.SetHeight(ini.ReadInteger(s, "Font.Height", Font.Height()));
    Font.Name = ini.ReadString(s, "Font.Name", Font.Name);
    std::uint64_t style = Font.Style;
    ReadSetFromIni(ini, s, "Font.Style", kFontStyleNames, style);
    // The set is read into 64 bits; the mask keeps the four bits that have names before narrowing
    // to the font's type.
    Font.Style = static_cast<TFontStyles>(style & 0x0F);
    RemarkLeftEx = ini.ReadInteger(s, "Remark.LeftEx", RemarkLeftEx);
    RemarkTopEx = ini.ReadInteger(s, "Remark.TopEx", RemarkTopEx);
    RemarkWidth = ini.ReadInteger(s, "Remark.Width", RemarkWidth);
    RemarkHeight = ini.ReadInteger(s, "Remark.Height", RemarkHeight);
}

void TEtalonSettings::Write(IniFile& ini) const {
    const char* s = kEtalonSection;
    ini.WriteInteger(s, "Width", Width);
    ini.WriteInteger(s, "Height", Height);
    ini.WriteBool(s, "VisibleLabel", VisibleLabel);
    ini.WriteInteger(s, "SeriesWidth", SeriesWidth);
    ini.WriteInteger(s, "SeriesColor", SeriesColor);
    ini.WriteBool(s, "RefPoint", RefPoint);
    ini.WriteBool(s, "Remark", Remark);
    ini.WriteInteger(s, "Font.Color", Font.Color);
    ini.WriteInteger(s, "Font.Height", Font.Height());
    ini.WriteString(s, "Font.Name", Font.Name);
    WriteSetToIni(ini, s, "Font.Style", kFontStyleNames, Font.Style);
    ini.WriteInteger(s, "Remark.LeftEx", RemarkLeftEx);
    ini.WriteInteger(s, "Remark.TopEx", RemarkTopEx);
    ini.WriteInteger(s, "Remark.Width", RemarkWidth);
    ini.WriteInteger(s, "Remark.Height", RemarkHeight);
}

// The channel is zero-based and the text one-based, so channel 0 reads "Аналоговый канал 1". A
// caption wins for the synchronisation channel too.
std::string EtalonChannelText(int channel, std::string_view caption) {
    if (!caption.empty()) return std::string(caption);
    if (channel == kEtalonSyncChannel) return "Канал синхронизации";
    return "Аналоговый канал " + std::to_string(channel + 1);
}

TSampleSpan EtalonSampleSpan(const TChartSeries& series, double selStart, double selEnd) {
    // Samples of the signal, also when the series shows a summary of it.
    const int count = SignalCount(series);
    if (count <= 0) return {};
    // NaN and infinity become 0 before the cast, because converting them to int is undefined.
    // Other positions are rounded and then clamped: with 100 samples, 2.5 gives 2, 3.5 gives 4 and
    // 250 gives 99.
    const auto index = [&](double t) {
        const double pos = GetSeriesIndexAt(series, t);
        if (!std::isfinite(pos)) return 0;
        return static_cast<int>(std::clamp(std::nearbyint(pos), 0.0, double(count - 1)));
    };
    return {index(selStart), index(selEnd)};
}

// The added 1 brings the box's centre pixel onto the middle: for a width of 648 the left edge is
// 316 + 1 = 317, and 317 + kRefPointCentre is 324.
TPoint CentredRefPoint(int chartWidth, int chartHeight) {
    return {(chartWidth - kRefPointBoxSize) / 2 + 1, (chartHeight - kRefPointBoxSize) / 2 + 1};
}

TRect PlaceRemarkBox(const TRect& saved, int chartWidth, int chartHeight, int plotLeft,
                     bool labelsVisible, int memoWidth, int memoHeight) {
    // (0, 0) is the settings' default, so it counts as "no place saved yet".
    const bool atOrigin = saved.Left == 0 && saved.Top == 0;
    // The test looks at the top-left corner, edges included; the box itself may reach past the
    // right or bottom edge.
    if (!atOrigin && saved.Left >= 0 && saved.Left <= chartWidth && saved.Top >= 0 &&
        saved.Top <= chartHeight)
        return saved;
    const int left = labelsVisible ? plotLeft + 10 : 20;
    // Leaves 20 pixels below the box: chart height 507 and memo height 100 give top 387 and bottom
    // 487.
    const int top = chartHeight - memoHeight - 20;
    return {left, top, left + memoWidth, top + memoHeight};
}

std::array<std::uint8_t, kRefTrailerSize> RefPointTrailer(const TRect& plot, TPoint box) {
    std::array<std::uint8_t, kRefTrailerSize> out{};
    // Copies the eight characters without the terminating zero; the two doubles follow at offsets
    // 8 and 16.
    std::memcpy(out.data(), "REF-PTR:", 8);
    // A plot without extent gives 0 instead of a division by zero. The result is not clamped, so a
    // centre outside the plot lies outside 0..1. With a plot from 50 to 650, box.X 193 has its
    // centre at 200 and gives 0.25.
    const auto fraction = [](int v, int from, int to) {
        return to != from ? double(v - from) / double(to - from) : 0.0;
    };
    PutDouble(out.data() + 8, fraction(box.X + kRefPointCentre, plot.Left, plot.Right));
    PutDouble(out.data() + 16, fraction(box.Y + kRefPointCentre, plot.Top, plot.Bottom));
    return out;
}

bool AppendRefPointTrailer(const std::string& fileName,
                           const std::array<std::uint8_t, kRefTrailerSize>& trailer) {
    // Opening for reading and writing keeps the picture's bytes and fails when the file is
    // missing; output mode alone would empty it.
    std::fstream f(fileName, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) return false;
    f.seekp(0, std::ios::end);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(trailer.data()), trailer.size());
    // Flushing before the state is tested lets a failure of the buffered write show in the result.
    f.flush();
    return static_cast<bool>(f);
}

TRect PlotInterior(const TRect& plot) {
    return {plot.Left + 1, plot.Top + 1, plot.Right, plot.Bottom};
}

}  // namespace vx
