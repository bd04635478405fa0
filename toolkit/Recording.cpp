/*
 * Turns canvas calls into a list of records. TRecordingCanvas hands its base class a backend that
 * paints nothing; each drawing call reaching that backend appends one TCanvasRecord, with the
 * fields its kind uses filled in and the rest left at their defaults. Records and Clear reach the
 * list by casting the backend to its concrete type, which holds because the constructor installs
 * that type.
 */
#include "toolkit/Recording.h"

#include "toolkit/Bitmap.h"

namespace vx {

namespace {

class TRecordingBackend final : public ICanvasBackend {
public:
    TRecordingBackend(int w, int h) : size_{w, h} {}

    std::vector<TCanvasRecord> Records;

    TSize DeviceSize() const override { return size_; }

    // A null clip is recorded too, as HasClip false with a default Rect, so a reader of the list
    // learns where clipping ends.
    void SetClip(const TRect* clip) override {
        TCanvasRecord& r = Add(TRecordKind::Clip);
        r.HasClip = clip != nullptr;
        if (clip) r.Rect = *clip;
    }
    void Polyline(std::span<const TPoint> points, const TPen& pen) override {
        TCanvasRecord& r = Add(TRecordKind::Polyline);
        r.Points.assign(points.begin(), points.end());
        r.Pen = pen;
    }
    void Polygon(std::span<const TPoint> points, const TPen& pen, const TBrush& brush) override {
        TCanvasRecord& r = Add(TRecordKind::Polygon);
        r.Points.assign(points.begin(), points.end());
        r.Pen = pen;
        r.Brush = brush;
    }
    void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) override {
        Shape(TRecordKind::Rectangle, rect, pen, brush);
    }
    void FillRect(const TRect& rect, const TBrush& brush) override {
        TCanvasRecord& r = Add(TRecordKind::FillRect);
        r.Rect = rect;
        r.Brush = brush;
    }
    void FrameRect(const TRect& rect, const TBrush& brush) override {
        TCanvasRecord& r = Add(TRecordKind::FrameRect);
        r.Rect = rect;
        r.Brush = brush;
    }
    void RoundRect(const TRect& rect, int cw, int ch, const TPen& pen,
                   const TBrush& brush) override {
        Shape(TRecordKind::RoundRect, rect, pen, brush).Corner = {cw, ch};
    }
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override {
        Shape(TRecordKind::Ellipse, rect, pen, brush);
    }
    void Arc(TArcKind kind, const TRect& rect, TPoint start, TPoint end, const TPen& pen,
             const TBrush& brush) override {
        TCanvasRecord& r = Shape(TRecordKind::Arc, rect, pen, brush);
        r.ArcKind = kind;
        r.Points = {start, end};
    }
    TColor GetPixel(int, int) const override { return clNone; }
    void SetPixel(int x, int y, TColor color) override {
        TCanvasRecord& r = Add(TRecordKind::Pixel);
        r.Points = {{x, y}};
        r.Color = color;
    }
    // The clip here belongs to this one text; it goes into the Text record itself and adds no Clip
    // record.
    void Text(int x, int y, std::string_view text, const TFont& font, const TBrush& background,
              TSize extent, const TRect* clip) override {
        TCanvasRecord& r = Add(TRecordKind::Text);
        r.Points = {{x, y}};
        r.Text = std::string(text);
        r.Font = font;
        r.Brush = background;
        r.Corner = extent;
        r.HasClip = clip != nullptr;
        if (clip) r.Rect = *clip;
    }
    void DrawBitmap(const TBitmap& source, const TBlit& blit) override {
        TCanvasRecord& r = Add(TRecordKind::Bitmap);
        // The record holds its own bitmap object, so it does not depend on how long the source
        // lives; copies of the record share that object.
        r.Image = std::make_shared<const TBitmap>(source);
        r.Blit = blit;
        r.Rect = blit.Dest;
    }
    void FillRectAlpha(const TRect& rect, TColor color, TTransparency t) override {
        TCanvasRecord& r = Add(TRecordKind::FillAlpha);
        r.Rect = rect;
        r.Color = color;
        r.Transparency = t;
    }
    // There are no pixels to hand back, so it reports failure and leaves the target bitmap
    // untouched.
    bool GrabImage(const TRect&, TBitmap&) const override { return false; }

private:
    // The returned reference is good only until the next Add, since growing the vector may move
    // the records; callers fill it in at once.
    TCanvasRecord& Add(TRecordKind kind) {
        Records.emplace_back();
        Records.back().Kind = kind;
        return Records.back();
    }
    // Fills what the outlined and filled shapes have in common and returns the record, so that
    // RoundRect and Arc can add their own fields.
    TCanvasRecord& Shape(TRecordKind kind, const TRect& rect, const TPen& pen,
                         const TBrush& brush) {
        TCanvasRecord& r = Add(kind);
        r.Rect = rect;
        r.Pen = pen;
        r.Brush = brush;
        return r;
    }

    TSize size_;
};

}  // namespace

// Negative sizes become 0. The limit is repeated for the backend because the base class is
// constructed before width_ and height_ have values.
TRecordingCanvas::TRecordingCanvas(int width, int height)
    : TCanvas(std::make_unique<TRecordingBackend>(std::max(width, 0), std::max(height, 0))),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)) {}

// This is the live list, not a copy: later drawing appends to it and may move its elements.
const std::vector<TCanvasRecord>& TRecordingCanvas::Records() const {
    return static_cast<const TRecordingBackend&>(Backend()).Records;
}

void TRecordingCanvas::Clear() {
    static_cast<TRecordingBackend&>(Backend()).Records.clear();
    if (HasClip()) RemoveClip();
    // Removing the clip can itself be recorded as a Clip call, so the list is emptied again;
    // recording then restarts empty and without a clip.
    static_cast<TRecordingBackend&>(Backend()).Records.clear();
}

}  // namespace vx
