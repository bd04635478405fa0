// A canvas that records its calls instead of painting: for tests, and as the one source of
// the picture exports (EMF, SVG; see Metafile.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/Canvas.h"

namespace vx {

enum class TRecordKind : std::uint8_t {
    Clip,       // HasClip, Rect
    Polyline,   // Points, Pen
    Polygon,    // Points, Pen, Brush
    Rectangle,  // Rect, Pen, Brush
    FillRect,   // Rect, Brush
    FrameRect,  // Rect, Brush
    RoundRect,  // Rect, Corner (width, height), Pen, Brush
    Ellipse,    // Rect, Pen, Brush
    Arc,        // ArcKind, Rect, Points (start, end), Pen, Brush
    Pixel,      // Points[0], Color
    Text,       // Points[0] (reference), Text (UTF-8, Symbol already mapped), Font, Brush
                // (background), Corner (extent), HasClip/Rect (clip of this text)
    Bitmap,     // Image, Blit
    FillAlpha,  // Rect, Color, Transparency
};

struct TCanvasRecord {
    TRecordKind Kind = TRecordKind::Polyline;
    std::vector<TPoint> Points;
    TRect Rect;
    TSize Corner;
    bool HasClip = false;
    TArcKind ArcKind = akArc;
    TPen Pen;
    TBrush Brush;
    TFont Font;
    TColor Color = clNone;
    TTransparency Transparency = 0;
    std::string Text;
    std::shared_ptr<const TBitmap> Image;
    TBlit Blit;
};

// A canvas of a given size that records; pixels read back as clNone.
class TRecordingCanvas : public TCanvas {
public:
    TRecordingCanvas(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<TCanvasRecord>& Records() const;
    void Clear();

private:
    int width_, height_;
};

}  // namespace vx
