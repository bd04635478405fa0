// The look of the docking site: the heights of caption bars, tab panes and tabs, the width
// of a tab, the glyphs of the caption buttons and the painting of tab pane, tab, caption
// and splitter. A program derives its own look from this default.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/Canvas.h"
#include "toolkit/Geometry.h"

namespace vx {

class TCanvas;
class TImageList;
class TTextMetrics;

// Tab and caption states as the docking site reports them; 2 and 4 are the active ones.
enum TDockItemState : int {
    disNormal = 0,
    disHot = 1,
    disActive = 2,
    disPressed = 3,
    disFocused = 4
};

// Caption-button kinds and their glyph numbers in the main image list.
enum TDockButtonKind : int { dbkClose = 0, dbkMaximize = 4, dbkRestore = 5 };

// The caption as it fits a tab width pixels wide in the canvas' font: whole when it fits,
// else cut at a character and ended with "…".
std::string ElideTabCaption(const TCanvas& canvas, std::string_view caption, int width);

class TDockStyle {
public:
    virtual ~TDockStyle() = default;
    // An integer every style carries for its owner's flags.
    int Tag = 0;
    // Where the caption buttons take their glyphs from (not owned; nullptr: the platform's).
    const TImageList* Images = nullptr;
    virtual int CaptionHeight() const { return 20; }
    virtual int TabPaneHeight() const { return 22; }
    virtual int TabHeight() const { return 17; }
    virtual int TabWidth(std::string_view caption, int state, const TTextMetrics& metrics) const;
    // The glyph of a caption button (-1: none).
    virtual int ButtonGlyph(int /*kind*/) const { return -1; }

    // The font of a caption's text in a state (its colour included).
    virtual TFont CaptionTextFont(int state) const;

    // Painting. The defaults fill with the button face and frame tabs and captions.
    virtual void DrawTabPane(TCanvas& canvas, const TRect& rect) const;
    virtual void DrawTab(TCanvas& canvas, const TRect& rect, std::string_view caption,
                         int state) const;
    virtual void DrawCaption(TCanvas& canvas, const TRect& rect, int state) const;
    virtual void DrawSplitter(TCanvas& canvas, const TRect& rect, bool withLine) const;
};

}  // namespace vx
