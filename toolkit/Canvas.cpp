/*
 * Offers drawing calls in the style of a Windows device context and carries them out through a
 * backend. The canvas holds the state, such as tools, pen position, clip and text alignment, and
 * hands pen, brush and font along with the calls that need them, so a changed tool counts from the
 * next call. Text is converted for symbol fonts, measured, shifted by its alignment and only then
 * drawn. Picture calls describe source, destination and blending in one blit record, which is
 * trimmed to the bitmap where the caller chose the source rectangle.
 */
#include "toolkit/Canvas.h"

#include <cmath>

#include "toolkit/Bitmap.h"
#include "toolkit/Fonts.h"
#include "toolkit/QtBridge.h"

namespace vx {

namespace {

// Offset of a point given in the text's own axes (along the line, down the line) on the
// device, for a font turned by orientation tenths of a degree counter-clockwise.
TPoint RotateOffset(int along, int down, int orientation) {
    if (orientation % 3600 == 0) return {along, down};
    // The device's y axis points down, so a counter-clockwise turn carries the minus sign in the
    // second coordinate. At orientation 900 the offset (10, 0) becomes (0, -10), straight up.
    const double a = orientation * (3.14159265358979323846 / 1800.0);
    const double c = std::cos(a), s = std::sin(a);
    return {static_cast<int>(std::lround(along * c + down * s)),
            static_cast<int>(std::lround(-along * s + down * c))};
}

}  // namespace

TCanvas::TCanvas(std::unique_ptr<ICanvasBackend> backend) : backend_(std::move(backend)) {}

TCanvas::TCanvas(QPainter& painter) : backend_(MakePainterBackend(painter)) {}

TCanvas::~TCanvas() = default;

TSize TCanvas::DeviceSize() const {
    return backend_->DeviceSize();
}

const TTextMetrics& TCanvas::TextMetrics() const {
    return metrics_ ? *metrics_ : DefaultTextMetrics();
}

// ---- Lines and shapes ----

void TCanvas::MoveTo(int x, int y) {
    penPos_ = {x, y};
}

// The pen ends at the new point, so successive calls draw a connected path. Polyline neither uses
// nor moves the pen position.
void TCanvas::LineTo(int x, int y) {
    const TPoint pts[2] = {penPos_, {x, y}};
    backend_->Polyline(pts, Pen);
    penPos_ = {x, y};
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    if (points.size() < 2) return;
    backend_->Polyline(points, Pen);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    if (points.size() < 2) return;
    backend_->Polygon(points, Pen, Brush);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Rectangle(TRect{left, top, right, bottom});
}

void TCanvas::Rectangle(const TRect& r) {
    backend_->Rectangle(r.Normalized(), Pen, Brush);
}

void TCanvas::FillRect(const TRect& r) {
    backend_->FillRect(r.Normalized(), Brush);
}

void TCanvas::FrameRect(const TRect& r) {
    backend_->FrameRect(r.Normalized(), Brush);
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight) {
    backend_->RoundRect(TRect{left, top, right, bottom}.Normalized(), std::abs(cornerWidth),
                        std::abs(cornerHeight), Pen, Brush);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    Ellipse(TRect{left, top, right, bottom});
}

void TCanvas::Ellipse(const TRect& r) {
    backend_->Ellipse(r.Normalized(), Pen, Brush);
}

void TCanvas::ArcCall(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                      int y4) {
    // Only the bounding rectangle is normalized. The two points keep their order, because
    // exchanging start and end would select the other part of the ellipse.
    backend_->Arc(kind, TRect{x1, y1, x2, y2}.Normalized(), {x3, y3}, {x4, y4}, Pen, Brush);
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcCall(akArc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcCall(akChord, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcCall(akPie, x1, y1, x2, y2, x3, y3, x4, y4);
}

TColor TCanvas::Pixel(int x, int y) const {
    return backend_->GetPixel(x, y);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    backend_->SetPixel(x, y, color);
}

// ---- Text ----

namespace {

// Measuring and drawing must use the same string, so the text methods convert here first; the
// width of the unconverted symbol text could differ from what is shown.
std::string ShownText(const TFont& font, std::string_view text) {
    return IsSymbolFont(font.Name) ? SymbolToUnicode(text) : std::string(text);
}

}  // namespace

namespace {

// Where text drawn at a reference point starts, for the text-alignment flags.
TPoint AlignOffset(unsigned align, TSize extent, int ascent, int orientation) {
    // In the Windows values TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24)
    // that of TA_BOTTOM (8). The wider flag is therefore compared in full and tested first;
    // otherwise centred text would be taken for right-aligned.
    int along = 0, down = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        along = -extent.cx / 2;
    else if (align & TA_RIGHT)
        along = -extent.cx;
    if ((align & TA_BASELINE) == TA_BASELINE)
        down = -ascent;
    else if (align & TA_BOTTOM)
        down = -extent.cy;
    // The shift is found along the text's own axes and then turned with it, so the reference point
    // keeps its place on the text at any angle. Text 40 wide with ascent 12, centred on the
    // baseline, starts at (-20, -12) when not turned.
    return RotateOffset(along, down, orientation);
}

}  // namespace

void TCanvas::TextOut(int x, int y, std::string_view text) {
    const std::string shown = ShownText(Font, text);
    const TTextMetrics& tm = TextMetrics();
    const TFontMetrics m = tm.Metrics(Font);
    const TSize extent{tm.TextWidth(Font, shown), m.Height};
    const TPoint off = AlignOffset(TextAlign, extent, m.Ascent, Font.Orientation);
    backend_->Text(x + off.X, y + off.Y, shown, Font, Brush, extent, nullptr);
    // The pen moves to the end of the text, as a Windows canvas does.
    MoveTo(x + extent.cx, y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
    const std::string shown = ShownText(Font, text);
    const TTextMetrics& tm = TextMetrics();
    const TFontMetrics m = tm.Metrics(Font);
    const TSize extent{tm.TextWidth(Font, shown), m.Height};
    const TRect clip = r.Normalized();
    // The brush covers the whole rectangle here, so the text below is drawn with a clear brush;
    // passing Brush on would paint a background a second time. Unlike TextOut, this method leaves
    // the pen position alone.
    if (Brush.Style != bsClear) backend_->FillRect(clip, Brush);
    const TPoint off = AlignOffset(TextAlign, extent, m.Ascent, Font.Orientation);
    backend_->Text(x + off.X, y + off.Y, shown, Font, TBrush{clWhite, bsClear}, extent, &clip);
}

TSize TCanvas::TextExtent(std::string_view text) const {
    const std::string shown = ShownText(Font, text);
    // The height comes from the font alone, so an empty string still measures one full line.
    // Alignment and orientation do not enter the result.
    return {TextMetrics().TextWidth(Font, shown), TextMetrics().Metrics(Font).Height};
}

int TCanvas::TextWidth(std::string_view text) const {
    return TextExtent(text).cx;
}

int TCanvas::TextHeight(std::string_view text) const {
    return TextExtent(text).cy;
}

TFontMetrics TCanvas::FontMetrics() const {
    return TextMetrics().Metrics(Font);
}

// ---- Clipping ----

void TCanvas::SetClipRect(const TRect& r) {
    hasClip_ = true;
    // The new rectangle replaces any earlier clip. It is remembered so that ClipRect can report it
    // and IntersectClipRect can narrow it.
    clip_ = r.Normalized();
    backend_->SetClip(&clip_);
}

void TCanvas::IntersectClipRect(const TRect& r) {
    // With no clip set, the base is the whole device area. A clip that was set but is empty still
    // counts, which is why hasClip_ is tested below: without that test, narrowing an empty clip
    // would open it up to r.
    const TRect base = ClipRect();
    const TRect n = r.Normalized();
    // An unknown device size leaves the new rectangle as it is.
    SetClipRect(base.IsEmpty() && !hasClip_ ? n : IntersectRect(base, n));
}

void TCanvas::RemoveClip() {
    hasClip_ = false;
    clip_ = {};
    backend_->SetClip(nullptr);
}

TRect TCanvas::ClipRect() const {
    if (hasClip_) return clip_;
    const TSize s = DeviceSize();
    return {0, 0, s.cx, s.cy};
}

// ---- Images ----

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    const TRect src = sourceRect.Normalized();
    if (src.IsEmpty() || dest.Normalized().IsEmpty()) return;
    // The pixels are grabbed into a bitmap of their own before anything is drawn, so source may be
    // this same canvas with overlapping rectangles. The blit then reads from the copy's bounds,
    // which start at 0, 0, and no longer from src. If grabbing fails, nothing is drawn.
    TBitmap copy;
    if (!source.GrabImage(src, copy)) return;
    TBlit blit;
    blit.Dest = dest.Normalized();
    blit.Source = copy.BoundsRect();
    blit.Stretch = StretchMode;
    backend_->DrawBitmap(copy, blit);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    StretchDraw(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& bitmap) {
    if (bitmap.Empty()) return;
    TBlit blit;
    blit.Dest = dest.Normalized();
    blit.Source = bitmap.BoundsRect();
    blit.Stretch = StretchMode;
    if (bitmap.Transparent) {
        blit.Transparent = true;
        // The colour is resolved before the backend sees it, so clDefault turns into that of the
        // bottom-left pixel; the bitmap is known not to be empty by now.
        blit.TransparentColor = bitmap.EffectiveTransparentColor();
    }
    // The source is the whole bitmap, so the trimming done by DrawBitmap is not needed.
    backend_->DrawBitmap(bitmap, blit);
}

void TCanvas::DrawTransparent(const TRect& dest, const TBitmap& bitmap, const TRect& sourceRect,
                              TColor transparentColor) {
    TBlit blit;
    blit.Dest = dest.Normalized();
    blit.Source = sourceRect.Normalized();
    blit.Stretch = StretchMode;
    blit.Transparent = true;
    // The bitmap's own Transparent and TransparentColor are not consulted, and clDefault is passed
    // on without the lookup that StretchDraw does.
    blit.TransparentColor = transparentColor;
    DrawBitmap(bitmap, blit);
}

void TCanvas::DrawAlpha(const TRect& dest, const TBitmap& bitmap, const TRect& sourceRect,
                        std::uint8_t alpha) {
    TBlit blit;
    blit.Dest = dest.Normalized();
    blit.Source = sourceRect.Normalized();
    blit.Stretch = StretchMode;
    blit.Alpha = alpha;
    DrawBitmap(bitmap, blit);
}

void TCanvas::DrawBitmap(const TBitmap& bitmap, const TBlit& blit) {
    if (bitmap.Empty() || blit.Dest.IsEmpty() || blit.Alpha == 0) return;
    // Only the part of the source inside the bitmap can be drawn; the destination shrinks
    // in proportion.
    const TRect src = IntersectRect(blit.Source, bitmap.BoundsRect());
    if (src.IsEmpty()) return;
    TBlit b = blit;
    if (src != blit.Source) {
        // A non-empty src implies a non-empty blit.Source, so neither division is by zero. Every
        // edge is scaled from the untrimmed rectangle, which keeps rounding errors from adding up.
        // With Source 0..20 on a bitmap 10 wide and Dest 100..140, sx is 2 and the destination
        // becomes 100..120.
        const double sx = double(blit.Dest.Width()) / blit.Source.Width();
        const double sy = double(blit.Dest.Height()) / blit.Source.Height();
        b.Dest = {blit.Dest.Left + int(std::lround((src.Left - blit.Source.Left) * sx)),
                  blit.Dest.Top + int(std::lround((src.Top - blit.Source.Top) * sy)),
                  blit.Dest.Left + int(std::lround((src.Right - blit.Source.Left) * sx)),
                  blit.Dest.Top + int(std::lround((src.Bottom - blit.Source.Top) * sy))};
        b.Source = src;
        // Rounding can leave no pixel at all: with 4 of 10 source columns inside the bitmap and a
        // destination 1 wide, the right edge moves by lround(0.4) = 0.
        if (b.Dest.IsEmpty()) return;
    }
    backend_->DrawBitmap(bitmap, b);
}

void TCanvas::FillRectAlpha(const TRect& r, TColor color, TTransparency t) {
    // Brush takes no part here, and r reaches the backend as given, without the normalizing that
    // FillRect does.
    backend_->FillRectAlpha(r, color, t);
}

bool TCanvas::GrabImage(const TRect& r, TBitmap& out) const {
    return backend_->GrabImage(r, out);
}

}  // namespace vx
