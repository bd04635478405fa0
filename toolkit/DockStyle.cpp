/*
 * Measures and paints the plain look of docking tabs, tab panes, captions and splitters, each
 * painter setting the brush colour itself before it fills. A tab's text is shortened against the
 * canvas' current font and then centred, so that font has to be selected before the tab is drawn.
 */
#include "toolkit/DockStyle.h"

#include <string>

#include "toolkit/Canvas.h"

namespace vx {

std::string ElideTabCaption(const TCanvas& canvas, std::string_view caption, int width) {
    if (canvas.TextExtent(caption).cx <= width) return std::string(caption);
    static constexpr std::string_view kEllipsis = "\u2026";
    // Each pass drops one more character and measures again with the ellipsis added.
    std::size_t end = caption.size();
    while (end > 0) {
        // Back to the start of the last UTF-8 character.
        do --end;
        while (end > 0 && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80);
        // Spaces before the cut go too: "ab cd" cut after "ab " becomes "ab…", not "ab …".
        std::size_t kept = end;
        while (kept > 0 && caption[kept - 1] == ' ') --kept;
        std::string text(caption.substr(0, kept));
        text += kEllipsis;
        if (canvas.TextExtent(text).cx <= width) return text;
    }
    // Returned even where the ellipsis alone is wider than width.
    return std::string(kEllipsis);
}

int TDockStyle::TabWidth(std::string_view caption, int, const TTextMetrics& metrics) const {
    // DrawTab takes only 4 of these 16 pixels off before it shortens, so a caption drawn in the
    // font measured here stays whole.
    return metrics.TextWidth(TFont{}, caption) + 16;
}

TFont TDockStyle::CaptionTextFont(int) const {
    TFont font;
    font.Style = fsBold;
    return font;
}

void TDockStyle::DrawTabPane(TCanvas& canvas, const TRect& rect) const {
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(rect);
}

void TDockStyle::DrawTab(TCanvas& canvas, const TRect& rect, std::string_view caption,
                         int state) const {
    // Hot and pressed tabs paint like normal ones.
    const bool active = state == disActive || state == disFocused;
    canvas.Brush.Color = active ? clWindow : clBtnFace;
    canvas.FillRect(rect);
    canvas.Brush.Color = clGray;
    canvas.FrameRect(rect);
    canvas.Brush.Style = bsClear;
    const std::string text = ElideTabCaption(canvas, caption, rect.Width() - 4);
    const TSize size = canvas.TextExtent(text);
    canvas.TextRect(rect, rect.Left + (rect.Width() - size.cx) / 2,
                    rect.Top + (rect.Height() - size.cy) / 2, text);
    // The painters set only the brush colour, so a brush left clear would carry over into the next
    // fill.
    canvas.Brush.Style = bsSolid;
}

void TDockStyle::DrawCaption(TCanvas& canvas, const TRect& rect, int) const {
    if (rect.IsEmpty()) return;
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(rect);
}

void TDockStyle::DrawSplitter(TCanvas& canvas, const TRect& rect, bool) const {
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(rect);
}

}  // namespace vx
