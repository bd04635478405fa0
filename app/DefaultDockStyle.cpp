/*
 * Measures and paints the parts of the docking site from fonts and colours set once in the
 * constructor. The same test of the active state picks the tab font for measuring and for drawing,
 * so a tab's width matches its text. TabPaneEnd serves as the common line colour for the pane's
 * edge, tab outlines, caption frames and splitter lines.
 */
#include "app/DefaultDockStyle.h"

#include <algorithm>
#include <string>

namespace vx {
namespace {

TFont TahomaFont(bool bold, TColor color) {
    TFont f;
    f.Name = "Tahoma";
    f.Style = bold ? fsBold : 0;
    f.Color = color;
    return f;
}

// Top to bottom from start to end, one line per row.
void VerticalGradient(TCanvas& canvas, const TRect& r, TColor start, TColor end) {
    // System colours such as clBtnFace are resolved to real RGB first, since their channels cannot
    // be mixed otherwise.
    const TColor a = ColorToRGB(start), b = ColorToRGB(end);
    // Dividing by the height less one makes the last row exactly the end colour; the floor of 1
    // avoids a division by zero on a single row. For 17 rows h is 16, and a channel going from 255
    // to 240 is 248 at row 8.
    const int h = std::max(1, r.Height() - 1);
    for (int y = r.Top; y < r.Bottom; ++y) {
        const int k = y - r.Top;
        auto mix = [&](std::uint8_t x, std::uint8_t z) {
            return static_cast<std::uint8_t>(x + (z - x) * k / h);
        };
        canvas.Brush.Color = RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                                 mix(GetBValue(a), GetBValue(b)));
        canvas.FillRect({r.Left, y, r.Right, y + 1});
    }
}

}  // namespace

TDefaultDockStyle::TDefaultDockStyle()
    : ActiveCaptionFont(TahomaFont(true, clWindowText)),
      CaptionFont(TahomaFont(true, clGray)),
      ActiveTabFont(TahomaFont(true, clWindowText)),
      TabFont(TahomaFont(false, clWindowText)),
      ActiveCaptionStart(clWindow),
      ActiveCaptionEnd(clBtnFace),
      CaptionStart(clBtnFace),
      CaptionEnd(clGray),
      ActiveTabStart(clWindow),
      ActiveTabEnd(15922421),
      TabStart(clWindow),
      TabEnd(clBtnFace),
      TabPaneStart(clBtnFace),
      TabPaneEnd(10526880),
      SplitterColor(14213090) {}

int TDefaultDockStyle::TabWidth(std::string_view caption, int state,
                                const TTextMetrics& metrics) const {
    // The two extra letters and the 16 pixels leave room around the caption, more than the 4
    // pixels DrawTab holds back before it shortens the text.
    const std::string text = std::string(caption) + "AA";
    return metrics.TextWidth(ActiveState(state) ? ActiveTabFont : TabFont, text) + 16;
}

int TDefaultDockStyle::ButtonGlyph(int kind) const {
    switch (kind) {
        case dbkClose:
            return 31;
        case dbkMaximize:
            return 33;
        case dbkRestore:
            return 34;
        default:
            // A kind without a glyph of its own gives -1.
            return -1;
    }
}

void TDefaultDockStyle::DrawTabPane(TCanvas& canvas, const TRect& rect) const {
    canvas.Brush.Color = TabPaneStart;
    canvas.FillRect(rect);
    canvas.Brush.Color = TabPaneEnd;
    // The bottom row is painted over the fill, so it has to come second.
    canvas.FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom});
}

void TDefaultDockStyle::DrawTab(TCanvas& canvas, const TRect& rect, std::string_view caption,
                                int state) const {
    const bool active = ActiveState(state);
    TRect r = rect;
    // The active tab grows by one pixel to each side and two upwards, overlapping its neighbours:
    // (10, 5, 60, 22) becomes (9, 3, 61, 22). The painting therefore reaches outside the given
    // rectangle.
    if (active) r = {r.Left - 1, r.Top - 2, r.Right + 1, r.Bottom};
    const TRect inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom};
    // The end colour is passed first, so a tab runs from its end colour at the top to its start
    // colour at the bottom, the reverse of a caption.
    VerticalGradient(canvas, inner, active ? ActiveTabEnd : TabEnd,
                     active ? ActiveTabStart : TabStart);
    canvas.Font = active ? ActiveTabFont : TabFont;
    // A clear brush lets the gradient show behind the letters; the solid style is put back after
    // the text so that later fills on this canvas paint again.
    canvas.Brush.Style = bsClear;
    // A tab the site squeezed below its width shows the caption cut with "…", not cut
    // through a letter.
    const std::string text = ElideTabCaption(canvas, caption, inner.Width() - 4);
    const TSize size = canvas.TextExtent(text);
    canvas.TextRect(inner, inner.Left + (inner.Width() - size.cx) / 2,
                    inner.Top + (inner.Height() - size.cy) / 2, text);
    canvas.Brush.Style = bsSolid;
    canvas.Pen.Color = TabPaneEnd;
    // The line starts and ends at the bottom and is not closed, so the tab stays open towards its
    // page; the upper corners are cut by two pixels.
    const TPoint outline[] = {{r.Left, r.Bottom},       {r.Left, r.Top + 2},
                              {r.Left + 2, r.Top},      {r.Right - 3, r.Top},
                              {r.Right - 1, r.Top + 2}, {r.Right - 1, r.Bottom}};
    canvas.Polyline(outline);
}

void TDefaultDockStyle::DrawCaption(TCanvas& canvas, const TRect& rect, int state) const {
    // CaptionHeight is 0 while kDockAloneFlag is set, and an empty bar must not leave a frame
    // behind.
    if (rect.IsEmpty()) return;
    // Only the focused state gets the gradient, as in CaptionTextFont; disActive, which counts as
    // active for tabs, is painted flat here.
    if (state == disFocused) {
        VerticalGradient(canvas, rect, ActiveCaptionStart, ActiveCaptionEnd);
    } else {
        canvas.Brush.Color = CaptionStart;
        canvas.FillRect(rect);
    }
    canvas.Brush.Color = TabPaneEnd;
    canvas.FrameRect(rect);
}

void TDefaultDockStyle::DrawSplitter(TCanvas& canvas, const TRect& rect, bool withLine) const {
    canvas.Brush.Color = SplitterColor;
    canvas.FillRect(rect);
    if (!withLine) return;
    canvas.Brush.Color = TabPaneEnd;
    // The line takes the top row of the splitter, over the fill.
    canvas.FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1});
}

}  // namespace vx
