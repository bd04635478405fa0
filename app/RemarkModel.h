// The notes window's rules that need no screen: the window's alpha from the transparency,
// the font size typed into the size combo, the bounds read from the configuration, and
// section "Remark" of the main configuration file.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/Color.h"

namespace vx {

class IniFile;

inline constexpr const char* kRemarkSection = "Remark";
inline constexpr int kRemarkMinWidth = 200;
inline constexpr int kRemarkMinHeight = 200;
inline constexpr int kRemarkMinFontSize = 6;
inline constexpr int kRemarkMaxFontSize = 36;
inline constexpr int kRemarkMaxTransparency = 70;

// The window's alpha (0..255) for a transparency in percent (clamped to 0..70):
// (100 - t) * 2.55 in double, rounded to the nearest integer with halves to even.
int RemarkAlpha(int transparency);

// The size the size combo's text asks for, clamped to 6..36; current when the text is not a
// whole number.
int RemarkFontSize(std::string_view text, int current);

struct TRemarkBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TRemarkBounds&) const = default;
};

// Bounds read from the configuration made fit for a screen of that size: the size clamped
// to the minimum and the screen, and the window centred when its left or top edge lies off
// the screen.
TRemarkBounds FitRemarkBounds(TRemarkBounds bounds, int screenWidth, int screenHeight);

// What section "Remark" holds, in the order the keys are written.
struct TRemarkSettings {
    std::string SaveDir, OpenDir, ImgDir;
    TRemarkBounds Bounds;
    std::string FontName, FontSize;
    TColor FontColor = clBlack;
    bool Bold = false, Italic = false, Underline = false, Pinned = false;
    int Transparency = 0;
};

// Reads the keys over the values settings holds (the window's current state). Folders go
// through ReadDirFromIni with programFolder + "Remark/" as the default.
void ReadRemarkSettings(const IniFile& ini, const std::string& programFolder,
                        TRemarkSettings& settings);
void WriteRemarkSettings(IniFile& ini, const TRemarkSettings& settings);

}  // namespace vx
