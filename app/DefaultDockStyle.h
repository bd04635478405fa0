// The program's own look of the docking site: fonts and colours of captions, tabs and
// splitters, and the flag that removes the oscilloscope's caption bar while no analysis
// panel is visible.
#pragma once

#include <string_view>

#include "toolkit/Canvas.h"
#include "toolkit/DockStyle.h"

namespace vx {

// Bit of the style's tag: set while no analysis panel is visible.
inline constexpr int kDockAloneFlag = 0x10000;

class TDefaultDockStyle final : public TDockStyle {
public:
    TDefaultDockStyle();

    int CaptionHeight() const override { return (Tag & kDockAloneFlag) != 0 ? 0 : 20; }
    int TabPaneHeight() const override { return 22; }
    int TabHeight() const override { return 17; }
    // The caption followed by "AA", in the active tab font for the active states, plus 16.
    int TabWidth(std::string_view caption, int state, const TTextMetrics& metrics) const override;
    int ButtonGlyph(int kind) const override;
    TFont CaptionTextFont(int state) const override {
        return state == disFocused ? ActiveCaptionFont : CaptionFont;
    }

    // Painting of the tab pane, a tab, a caption bar and a splitter.
    void DrawTabPane(TCanvas& canvas, const TRect& rect) const override;
    void DrawTab(TCanvas& canvas, const TRect& rect, std::string_view caption,
                 int state) const override;
    void DrawCaption(TCanvas& canvas, const TRect& rect, int state) const override;
    void DrawSplitter(TCanvas& canvas, const TRect& rect, bool withLine) const override;

    static bool ActiveState(int state) { return state == disActive || state == disFocused; }

    TFont ActiveCaptionFont, CaptionFont, ActiveTabFont, TabFont;
    TColor ActiveCaptionStart, ActiveCaptionEnd, CaptionStart, CaptionEnd;
    TColor ActiveTabStart, ActiveTabEnd, TabStart, TabEnd;
    TColor TabPaneStart, TabPaneEnd, SplitterColor;
};

}  // namespace vx
