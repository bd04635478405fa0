/*
 * Turns typed text and stored numbers into values the notes window can use, and moves its settings
 * between TRemarkSettings and the ini file. The functions keep no state of their own: the present
 * values come in as arguments and the results go back to the caller. Reading neither fits the
 * bounds to a screen nor clamps the transparency; FitRemarkBounds and RemarkAlpha are separate
 * steps for that.
 */
#include "app/RemarkModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/IniRoutines.h"
#include "platform/IniFile.h"

namespace vx {

int RemarkAlpha(int transparency) {
    // Clamped before the formula, so a negative value gives 255 and anything above 70 gives the
    // same 76 as 70.
    const int t = std::clamp(transparency, 0, kRemarkMaxTransparency);
    // nearbyint in the default rounding mode rounds halves to even; 2.55 in double lies just
    // below 2.55, so 30 % gives 76 and 50 % gives 127.
    return static_cast<int>(std::nearbyint((100 - t) * 2.55));
}

int RemarkFontSize(std::string_view text, int current) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed: "12.5" stops at the point and "+12" fails at once, so both
    // keep current. So does a number too long for long long. "48" parses and becomes 36.
    if (text.empty() || ec != std::errc() || ptr != end) return current;
    return static_cast<int>(std::clamp<long long>(value, kRemarkMinFontSize, kRemarkMaxFontSize));
}

TRemarkBounds FitRemarkBounds(TRemarkBounds b, int screenWidth, int screenHeight) {
    // The inner max keeps the upper limit from falling below the lower one, which clamp requires:
    // a screen 150 wide still yields 200.
    b.Width = std::clamp(b.Width, kRemarkMinWidth, std::max(kRemarkMinWidth, screenWidth));
    b.Height = std::clamp(b.Height, kRemarkMinHeight, std::max(kRemarkMinHeight, screenHeight));
    // One bad coordinate replaces both. The size is already final here: 400 by 300 at Left -10 on
    // a 1920 by 1080 screen moves to 760, 390.
    if (b.Left < 0 || b.Left > screenWidth || b.Top < 0 || b.Top > screenHeight) {
        b.Left = (screenWidth - b.Width) / 2;
        b.Top = (screenHeight - b.Height) / 2;
    }
    return b;
}

// The folder is joined without a separator, so programFolder must end with one.
void ReadRemarkSettings(const IniFile& ini, const std::string& programFolder, TRemarkSettings& s) {
    const std::string folder = programFolder + "Remark/";
    s.SaveDir = ReadDirFromIni(ini, kRemarkSection, "Save", folder, programFolder);
    s.OpenDir = ReadDirFromIni(ini, kRemarkSection, "Open", folder, programFolder);
    s.ImgDir = ReadDirFromIni(ini, kRemarkSection, "Img", folder, programFolder);
    s.Bounds.Left = ini.ReadInteger(kRemarkSection, "Left", s.Bounds.Left);
    s.Bounds.Top = ini.ReadInteger(kRemarkSection, "Top", s.Bounds.Top);
    s.Bounds.Width = ini.ReadInteger(kRemarkSection, "Width", s.Bounds.Width);
    s.Bounds.Height = ini.ReadInteger(kRemarkSection, "Height", s.Bounds.Height);
    s.FontName = ini.ReadString(kRemarkSection, "FontName", s.FontName);
    s.FontSize = ini.ReadString(kRemarkSection, "FontSize", s.FontSize);
    // Unlike the font name and styles, a missing colour gives black, not the present colour;
    // Transparency likewise falls back to 0.
    s.FontColor = ini.ReadInteger(kRemarkSection, "FontColor", clBlack);
    s.Bold = ini.ReadBool(kRemarkSection, "Bold", s.Bold);
    s.Italic = ini.ReadBool(kRemarkSection, "Italic", s.Italic);
    s.Underline = ini.ReadBool(kRemarkSection, "Underline", s.Underline);
    s.Pinned = ini.ReadBool(kRemarkSection, "Pinned", s.Pinned);
    s.Transparency = ini.ReadInteger(kRemarkSection, "Transparency", 0);
}

void WriteRemarkSettings(IniFile& ini, const TRemarkSettings& s) {
    ini.WriteString(kRemarkSection, "Save", s.SaveDir);
    ini.WriteString(kRemarkSection, "Open", s.OpenDir);
    ini.WriteString(kRemarkSection, "Img", s.ImgDir);
    ini.WriteInteger(kRemarkSection, "Left", s.Bounds.Left);
    ini.WriteInteger(kRemarkSection, "Top", s.Bounds.Top);
    ini.WriteInteger(kRemarkSection, "Width", s.Bounds.Width);
    ini.WriteInteger(kRemarkSection, "Height", s.Bounds.Height);
    ini.WriteString(kRemarkSection, "FontName", s.FontName);
    ini.WriteString(kRemarkSection, "FontSize", s.FontSize);
    ini.WriteInteger(kRemarkSection, "FontColor", s.FontColor);
    ini.WriteBool(kRemarkSection, "Bold", s.Bold);
    ini.WriteBool(kRemarkSection, "Italic", s.Italic);
    ini.WriteBool(kRemarkSection, "Underline", s.Underline);
    ini.WriteBool(kRemarkSection, "Pinned", s.Pinned);
    ini.WriteInteger(kRemarkSection, "Transparency", s.Transparency);
}

}  // namespace vx
