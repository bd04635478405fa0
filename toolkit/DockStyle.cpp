#include "toolkit/DockStyle.h"

#include <string>

#include "toolkit/Canvas.h"

namespace vx {

int TDockStyle::TabWidth(std::string_view caption, int, const TTextMetrics& metrics) const {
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
    const bool active = state == disActive || state == disFocused;
    canvas.Brush.Color = active ? clWindow : clBtnFace;
    canvas.FillRect(rect);
    canvas.Brush.Color = clGray;
    canvas.FrameRect(rect);
    canvas.Brush.Style = bsClear;
    const TSize size = canvas.TextExtent(caption);
    canvas.TextRect(rect, rect.Left + (rect.Width() - size.cx) / 2,
                    rect.Top + (rect.Height() - size.cy) / 2, caption);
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
