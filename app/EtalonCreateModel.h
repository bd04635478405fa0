// The rules of the reference picture dialog without its widgets: the settings of section
// "EtalonImg", the channel texts, the samples a selection covers, the places of the
// reference point and the comment box, and the 24-byte trailer that carries the reference
// point behind the PNG data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "toolkit/Canvas.h"
#include "toolkit/Geometry.h"

namespace vx {

class TChartSeries;

// Eight analogue channels, then the synchronisation channel.
inline constexpr int kEtalonChannels = 9;
inline constexpr int kEtalonSyncChannel = 8;
inline constexpr int kRefPointBoxSize = 15;
// The reference point's centre lies this far inside its box.
inline constexpr int kRefPointCentre = 7;
inline constexpr std::size_t kRefTrailerSize = 24;
inline constexpr const char* kEtalonSection = "EtalonImg";

struct TEtalonSettings {
    int Width = 648;
    int Height = 507;
    bool VisibleLabel = false;
    int SeriesWidth = 1;
    TColor SeriesColor = clRed;
    bool RefPoint = false;
    bool Remark = false;
    TFont Font{"Tahoma", -11, 0, clWindowText};
    // Chart pixels; the comment box's own defaults.
    int RemarkLeftEx = 0;
    int RemarkTopEx = 0;
    int RemarkWidth = 20;
    int RemarkHeight = 20;

    // Missing or unreadable keys keep the values already there.
    void Read(const IniFile& ini);
    void Write(IniFile& ini) const;
};

// The list text of a channel (0..8): the axis tool's caption, else "Аналоговый канал N"
// or "Канал синхронизации".
std::string EtalonChannelText(int channel, std::string_view caption);

// The samples of a selection: Start is the first index copied, End the first one left out.
struct TSampleSpan {
    int Start = 0;
    int End = 0;
    int Count() const { return End > Start ? End - Start : 0; }
};
// The series positions of the two times, rounded halves to even and kept within the
// series; an empty series gives an empty span.
TSampleSpan EtalonSampleSpan(const TChartSeries& series, double selStart, double selEnd);

// The reference point's box centred in a chart of the given size.
TPoint CentredRefPoint(int chartWidth, int chartHeight);

// Where the comment box goes: a saved place other than (0, 0) inside the chart stays (with
// its size); otherwise the box takes the memo's size at the bottom left of the plot.
TRect PlaceRemarkBox(const TRect& saved, int chartWidth, int chartHeight, int plotLeft,
                     bool labelsVisible, int memoWidth, int memoHeight);

// "REF-PTR:" and the reference point's centre as fractions of the plot (little-endian
// doubles); box is the reference point box's top-left corner in chart pixels.
std::array<std::uint8_t, kRefTrailerSize> RefPointTrailer(const TRect& plot, TPoint box);
// Appends the trailer to an existing file; false when it cannot be opened or written.
bool AppendRefPointTrailer(const std::string& fileName,
                           const std::array<std::uint8_t, kRefTrailerSize>& trailer);

// The picture's part of a rendered chart: the plot's interior, without its frame lines.
TRect PlotInterior(const TRect& plot);

}  // namespace vx
