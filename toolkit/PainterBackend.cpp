// The canvas backend that paints with a QPainter: on a bitmap (direct pixel spans for lines,
// rectangles and fills, the painter for curves, text and images) or on a painter that the
// caller keeps active (a widget or a printer).
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/LineRaster.h"
#include "toolkit/QtBridge.h"
#include "toolkit/TextMetrics.h"

namespace vx {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The limit beyond which a wide line is cut before it reaches the painter: 1048576 pixels either
// way.
constexpr int kFar = 1 << 20;

// Liang-Barsky: the part of the line inside the rectangle; false when none.
bool CutToArea(QLineF& line, const TRect& r) {
    // t0 and t1 are the part of the line still inside, as fractions of its length. Each edge
    // raises t0 where the line enters or lowers t1 where it leaves. For (-10,5)-(10,5) and a
    // rectangle from 0 to 10 both ways, the left edge gives t0 = 0.5 and the right edge t1 = 1, so
    // (0,5)-(10,5) remains.
    double t0 = 0, t1 = 1;
    const double dx = line.dx(), dy = line.dy();
    auto edge = [&](double p, double q) {
        // The line is parallel to this edge: there is no crossing to compute, and q tells which
        // side it lies on.
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!edge(-dx, line.x1() - r.Left) || !edge(dx, r.Right - line.x1()) ||
        !edge(-dy, line.y1() - r.Top) || !edge(dy, r.Bottom - line.y1()))
        return false;
    line = QLineF(line.pointAt(t0), line.pointAt(t1));
    return true;
}

// clNone marks a pen or brush that paints nothing; it is tested before a colour is converted for
// drawing.
bool Visible(TColor c) {
    return c != clNone;
}

// Works in one of two modes, fixed by the constructor. Over a bitmap, straight work goes to the
// pixels directly and a painter of its own is opened only when curves, text, images or wide lines
// need it. Over an external painter, everything but the direct part of FillRectAlpha goes through
// that painter, whose state is saved at the start and restored at the end.
class TPainterBackend final : public ICanvasBackend {
public:
    explicit TPainterBackend(QPainter& painter) : external_(&painter) {
        if (!external_->isActive()) return;  // draws nothing
        // This save is matched by the restore in the destructor, and SetClip pops and renews it.
        // The caller's own save and restore calls must therefore nest properly around the
        // backend's calls.
        external_->save();
        Setup(*external_);
    }
    // Only the pointers are kept, so the bitmap and the image must outlive the backend.
    TPainterBackend(TBitmap& bitmap, QImage& image) : bitmap_(&bitmap), image_(&image) {}
    ~TPainterBackend() override {
        if (external_ && external_->isActive()) external_->restore();
        Flush();
    }

    TSize DeviceSize() const override {
        if (bitmap_) return {bitmap_->Width(), bitmap_->Height()};
        const QPaintDevice* dev = external_->device();
        return dev ? TSize{dev->width(), dev->height()} : TSize{};
    }

    void SetClip(const TRect* clip) override {
        hasClip_ = clip != nullptr;
        if (clip) clip_ = *clip;
        if (bitmap_) {
            // Without an open painter nothing needs doing here: the direct writes read clip_
            // themselves, and P() applies it when it opens one.
            if (own_) ApplyClip(*own_);
        } else if (external_->isActive()) {
            // An external painter may carry a clip of its caller. Going back to the saved state
            // drops only the clip set here before; the new one is then intersected with the
            // caller's, so clips do not pile up from call to call.
            external_->restore();
            external_->save();
            Setup(*external_);
            ApplyClip(*external_);
        }
    }

    void Polyline(std::span<const TPoint> points, const TPen& pen) override {
        if (!Ready() || pen.Style == psClear || !Visible(pen.Color)) return;
        const unsigned rgb = ToRgb32(ColorToRGB(pen.Color));
        // Thin lines go through the raster in both modes, so dash patterns and end pixels do not
        // depend on the device. Wider pens go to the painter and are drawn solid, whatever their
        // style.
        if (pen.Width <= 1) {
            TLineRaster raster(pen.Style, VisibleArea());
            if (bitmap_) {
                // The image's pixels found once for the whole line, not for each run.
                const TPixels pixels = Pixels();
                // Segments join each point to the one before it, so a list of one point draws
                // nothing.
                for (std::size_t i = 1; i < points.size(); ++i)
                    raster.Line(points[i - 1], points[i], [&](int x, int y, int w, int h) {
                        Fill(pixels, x, y, w, h, rgb, pen.Mode);
                    });
                return;
            }
            for (std::size_t i = 1; i < points.size(); ++i)
                raster.Line(points[i - 1], points[i],
                            [&](int x, int y, int w, int h) { Span(x, y, w, h, rgb, pen.Mode); });
            return;
        }
        QPainter& p = P();
        SetMode(p, pen.Mode);
        p.setPen(WidePen(pen));
        p.setBrush(Qt::NoBrush);
        const bool far = std::any_of(points.begin(), points.end(), [](const TPoint& q) {
            return std::abs(q.X) > kFar || std::abs(q.Y) > kFar;
        });
        if (!far) {
            QPolygon poly;
            for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
            p.drawPolyline(poly);
            return;
        }
        // Far-off points: each segment cut to the visible area first, as the painter's fixed
        // point arithmetic does not reach that far.
        const TRect area = InflateRect(VisibleArea(), pen.Width + 2, pen.Width + 2);
        // The segments are drawn one by one here, and the round caps of the pen stand in for the
        // joins. The area is wider than the visible one by more than the cap's radius, so the cap
        // at a cut end stays out of sight.
        for (std::size_t i = 1; i < points.size(); ++i) {
            QLineF line(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
            if (CutToArea(line, area)) p.drawLine(line);
        }
    }

    void Polygon(std::span<const TPoint> points, const TPen& pen, const TBrush& brush) override {
        if (!Ready()) return;
        QPolygon poly;
        for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
        // The fill comes first, so the outline lies on top of it. Only the outline depends on the
        // pen; a clear pen still leaves the filled shape.
        if (brush.Style != bsClear && Visible(brush.Color)) {
            QPainter& p = P();
            SetMode(p, pen.Mode);
            p.setPen(Qt::NoPen);
            p.setBrush(ToQColor(brush.Color));
            p.drawPolygon(poly, Qt::OddEvenFill);
        }
        // The outline is drawn as a polyline, which does not close itself, so the first point is
        // repeated at the end.
        std::vector<TPoint> closed(points.begin(), points.end());
        closed.push_back(points.front());
        Polyline(closed, pen);
    }

    void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush) override {
        if (!Ready() || r.IsEmpty()) return;
        const bool framed = pen.Style != psClear && Visible(pen.Color);
        const bool filled = brush.Style != bsClear && Visible(brush.Color);
        if (!framed) {
            // Without a pen the filled area is one pixel smaller, as the system's is.
            if (filled)
                Span(r.Left, r.Top, r.Width() - 1, r.Height() - 1, ToRgb32(ColorToRGB(brush.Color)),
                     pen.Mode);
            return;
        }
        // The fill leaves out the one-pixel border: under pmNotXor, a pixel painted by both would
        // be combined twice. A 10 x 6 rectangle fills 8 x 4; one that is 2 pixels wide fills
        // nothing, as Span ignores empty sizes.
        if (filled)
            Span(r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2,
                 ToRgb32(ColorToRGB(brush.Color)), pen.Mode);
        if (pen.Width <= 1) {
            // At most two pixels across, the rectangle is all border, so one block does. Traced as
            // an outline, a one-pixel-wide rectangle would run down and back up the same column,
            // and pmNotXor would undo its own pixels.
            if (r.Width() <= 2 || r.Height() <= 2) {
                if (pen.Style == psSolid) {
                    Span(r.Left, r.Top, r.Width(), r.Height(), ToRgb32(ColorToRGB(pen.Color)),
                         pen.Mode);
                    return;
                }
            }
            // Right and Bottom are exclusive, so the last column and row of the border lie at
            // Right - 1 and Bottom - 1.
            const TPoint pts[5] = {{r.Left, r.Top},
                                   {r.Right - 1, r.Top},
                                   {r.Right - 1, r.Bottom - 1},
                                   {r.Left, r.Bottom - 1},
                                   {r.Left, r.Top}};
            Polyline(pts, pen);
            return;
        }
        QPainter& p = P();
        SetMode(p, pen.Mode);
        QPen qp = WidePen(pen);
        // WidePen rounds its joins; a rectangle needs square corners.
        qp.setJoinStyle(Qt::MiterJoin);
        p.setPen(qp);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1));
    }

    void FillRect(const TRect& r, const TBrush& brush) override {
        if (!Ready() || brush.Style == bsClear || !Visible(brush.Color)) return;
        Span(r.Left, r.Top, r.Width(), r.Height(), ToRgb32(ColorToRGB(brush.Color)), pmCopy);
    }

    void FrameRect(const TRect& r, const TBrush& brush) override {
        if (!Ready() || r.IsEmpty() || brush.Style == bsClear || !Visible(brush.Color)) return;
        const unsigned rgb = ToRgb32(ColorToRGB(brush.Color));
        Span(r.Left, r.Top, r.Width(), 1, rgb, pmCopy);
        // The sides skip the first and last row, which are already painted. A height of 1 gives
        // only the top row, and a height of 2 leaves the sides empty, which Span ignores.
        if (r.Height() > 1) Span(r.Left, r.Bottom - 1, r.Width(), 1, rgb, pmCopy);
        Span(r.Left, r.Top + 1, 1, r.Height() - 2, rgb, pmCopy);
        if (r.Width() > 1) Span(r.Right - 1, r.Top + 1, 1, r.Height() - 2, rgb, pmCopy);
    }

    void RoundRect(const TRect& r, int cw, int ch, const TPen& pen, const TBrush& brush) override {
        if (!Ready() || r.IsEmpty()) return;
        QPainter& p = P();
        if (!ShapeTools(p, pen, brush)) return;
        // cw and ch are the full width and height of the corner ellipse, while Qt takes radii,
        // hence the halves.
        p.drawRoundedRect(ShapeBox(r, pen), cw / 2.0, ch / 2.0, Qt::AbsoluteSize);
    }

    void Ellipse(const TRect& r, const TPen& pen, const TBrush& brush) override {
        if (!Ready() || r.IsEmpty()) return;
        QPainter& p = P();
        if (!ShapeTools(p, pen, brush)) return;
        p.drawEllipse(ShapeBox(r, pen));
    }

    void Arc(TArcKind kind, const TRect& r, TPoint start, TPoint end, const TPen& pen,
             const TBrush& brush) override {
        if (!Ready() || r.IsEmpty()) return;
        QPainter& p = P();
        // An open arc encloses no area, so its brush is dropped. With a clear pen as well,
        // ShapeTools then finds nothing to paint.
        if (!ShapeTools(p, pen, kind == akArc ? TBrush{clNone, bsClear} : brush)) return;
        const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
        const double rx = std::max(r.Width() / 2.0, 0.5), ry = std::max(r.Height() / 2.0, 0.5);
        // Angles of the rays on the ellipse's own parameter, counter-clockwise.
        auto angle = [&](TPoint q) {
            // y is negated because it grows downwards on screen, and dividing by the radii turns
            // the ellipse into a circle. In the box 0,0-100,50, the point (100,25) gives 0 degrees
            // and (50,0) gives 90.
            return std::atan2(-(q.Y - cy) / ry, (q.X - cx) / rx) * 180.0 / kPi;
        };
        const double a0 = angle(start);
        // The sweep runs counter-clockwise from start to end and must be positive: from 90 to 0
        // degrees, -90 becomes 270. Equal angles give 360, the whole ellipse.
        double span = angle(end) - a0;
        while (span <= 0) span += 360.0;
        const QRectF box = ShapeBox(r, pen);
        // Qt counts arc angles in sixteenths of a degree, so a quarter turn is 1440.
        const int s16 = static_cast<int>(std::lround(a0 * 16)),
                  n16 = static_cast<int>(std::lround(span * 16));
        if (kind == akArc)
            p.drawArc(box, s16, n16);
        else if (kind == akChord)
            p.drawChord(box, s16, n16);
        else
            p.drawPie(box, s16, n16);
    }

    TColor GetPixel(int x, int y) const override {
        const QImage* img = ReadableImage();
        // clNone is the answer both outside the image and on a device that cannot be read, such as
        // a printer.
        if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return clNone;
        return FromRgb32(img->pixel(x, y));
    }

    void SetPixel(int x, int y, TColor color) override {
        if (!Ready() || !Visible(color)) return;
        Span(x, y, 1, 1, ToRgb32(ColorToRGB(color)), pmCopy);
    }

    void Text(int x, int y, std::string_view text, const TFont& font, const TBrush& background,
              TSize extent, const TRect* clip) override {
        if (!Ready()) return;
        const bool bg = background.Style != bsClear && Visible(background.Color);
        // An empty text with a visible background still fills its extent.
        if (text.empty() && !bg) return;
        QPainter& p = P();
        // The clip, the shift and the rotation set below belong to this text alone; the painter is
        // shared with later calls, so they are undone at the end.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The clip is set before the shift and rotation, so it is in canvas coordinates and stays
        // upright under turned text. It narrows a clip already in force and never widens it.
        if (clip)
            p.setClipRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()),
                          p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p.translate(x, y);
        // Orientation counts tenths of a degree counter-clockwise, while Qt turns clockwise: 900
        // becomes -90. The turn is about (x, y), the top-left corner of the text, because the
        // shift comes first.
        if (font.Orientation % 3600 != 0) p.rotate(-font.Orientation / 10.0);
        if (bg) p.fillRect(QRect(0, 0, extent.cx, extent.cy), ToQColor(background.Color));
        if (!text.empty() && Visible(font.Color)) {
            p.setFont(ToQFont(font));
            p.setPen(ToQColor(font.Color));
            // Qt places text by its baseline, so the ascent is added to keep y at the top of the
            // line.
            p.drawText(QPointF(0, QtMetrics().Metrics(font).Ascent), ToQString(text));
        }
        p.restore();
    }

    void DrawBitmap(const TBitmap& source, const TBlit& blit) override {
        if (!Ready() || blit.Dest.IsEmpty() || blit.Source.IsEmpty()) return;
        const QRect srcRect(blit.Source.Left, blit.Source.Top, blit.Source.Width(),
                            blit.Source.Height());
        const int dw = blit.Dest.Width(), dh = blit.Dest.Height();
        QPainter& p = P();
        // When source and target are the same image, the direct path is not taken: the part is
        // copied out first, so pixels are not read after they have been overwritten.
        if (!blit.Transparent && srcRect.width() == dw && srcRect.height() == dh &&
            &source.Image() != image_) {
            // A plain copy (the chart image to the window): no intermediate image.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(blit.Alpha / 255.0);
            p.drawImage(QPoint(blit.Dest.Left, blit.Dest.Top), source.Image(), srcRect);
            // The painter stays open for later calls, so the opacity must go back to full or they
            // would come out translucent.
            p.setOpacity(1.0);
            return;
        }
        QImage part = source.Image().copy(srcRect);
        if (blit.Transparent) {
            // The key colour is removed before any scaling. Smooth scaling first would mix it into
            // its neighbours, and those mixed pixels would no longer match the key. In this
            // format, a word of 0 is fully transparent.
            part = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Only the 24 colour bits are compared; the top byte holds alpha and would spoil the
            // match.
            const unsigned key = ToRgb32(ColorToRGB(blit.TransparentColor)) & 0xFFFFFFu;
            for (int yy = 0; yy < part.height(); ++yy) {
                auto* line = reinterpret_cast<QRgb*>(part.scanLine(yy));
                for (int xx = 0; xx < part.width(); ++xx)
                    if ((line[xx] & 0xFFFFFFu) == key) line[xx] = 0;
            }
        }
        if (part.width() != dw || part.height() != dh) {
            if (blit.Stretch == smSmooth)
                part = part.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            else
                part = PixelDrop(part, dw, dh);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setOpacity(blit.Alpha / 255.0);
        p.drawImage(QPoint(blit.Dest.Left, blit.Dest.Top), part);
        p.setOpacity(1.0);
    }

    void FillRectAlpha(const TRect& r, TColor color, TTransparency t) override {
        if (!Ready() || t >= 100 || r.IsEmpty()) return;
        QImage* img = WritableImage();
        if (!img) {
            // A device that cannot be read back: the nearest translucent fill it offers.
            QPainter& p = P();
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            QColor c = ToQColor(color);
            // t is a percentage of transparency: 0 is opaque and 100, refused above, paints
            // nothing. At t = 25, alpha is 75 * 255 / 100 = 191.
            c.setAlpha((100 - t) * 255 / 100);
            p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), c);
            return;
        }
        TRect area = IntersectRect(r, {0, 0, img->width(), img->height()});
        if (hasClip_) area = IntersectRect(area, clip_);
        if (area.IsEmpty()) return;
        if (img->format() == QImage::Format_RGB32) {
            // In place: the same arithmetic straight on the image's words.
            vx::FillBitmapRectAlpha32(img->bits(), img->width(), img->height(), img->bytesPerLine(),
                                      area.Left, area.Top, area.Right, area.Bottom, color, t);
            return;
        }
        const int w = area.Width(), h = area.Height();
        // Rows of three bytes a pixel are padded to a multiple of four: w = 5 needs 15 bytes and
        // gets 16.
        const std::ptrdiff_t stride = (3 * w + 3) & ~3;
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(stride) * h);
        for (int yy = 0; yy < h; ++yy) {
            const auto* src = reinterpret_cast<const QRgb*>(img->constScanLine(area.Top + yy));
            std::uint8_t* dst = buf.data() + yy * stride;
            for (int xx = 0; xx < w; ++xx) {
                const QRgb px = src[area.Left + xx];
                // The buffer holds blue, green, red in that order; the loop that writes back reads
                // them the same way.
                dst[3 * xx] = static_cast<std::uint8_t>(qBlue(px));
                dst[3 * xx + 1] = static_cast<std::uint8_t>(qGreen(px));
                dst[3 * xx + 2] = static_cast<std::uint8_t>(qRed(px));
            }
        }
        vx::FillBitmapRectAlpha(TBitmap24{buf.data(), w, h, stride}, 0, 0, w, h, color, t);
        for (int yy = 0; yy < h; ++yy) {
            auto* dst = reinterpret_cast<QRgb*>(img->scanLine(area.Top + yy));
            const std::uint8_t* src = buf.data() + yy * stride;
            // qRgb sets alpha to 255, so the pixels blended here come back opaque.
            for (int xx = 0; xx < w; ++xx)
                dst[area.Left + xx] = qRgb(src[3 * xx + 2], src[3 * xx + 1], src[3 * xx]);
        }
    }

    bool GrabImage(const TRect& r, TBitmap& out) const override {
        const QImage* img = ReadableImage();
        if (!img) return false;
        // The result has the size asked for, and whatever lies outside the image stays black. With
        // r.Left = -5, image column 0 lands in column 5.
        out = TBitmap(std::max(r.Width(), 0), std::max(r.Height(), 0), clBlack);
        const TRect area = IntersectRect(r, {0, 0, img->width(), img->height()});
        for (int yy = area.Top; yy < area.Bottom; ++yy) {
            const auto* src = reinterpret_cast<const QRgb*>(img->constScanLine(yy));
            auto* dst = reinterpret_cast<QRgb*>(out.ScanLine(yy - r.Top));
            for (int xx = area.Left; xx < area.Right; ++xx)
                dst[xx - r.Left] = src[xx] | 0xFF000000u;
        }
        return true;
    }

    bool DirectPixels(TDirectPixels& out) override {
        // Refuses any format but RGB32, so whoever gets the pointer may rely on one 32-bit word a
        // pixel. Stride is the distance between rows in bytes. The clip is handed over rather than
        // enforced: writers must keep to out.Clip themselves.
        if (!bitmap_ || bitmap_->Empty() || image_->format() != QImage::Format_RGB32) return false;
        out.Bits = image_->bits();
        out.Width = image_->width();
        out.Height = image_->height();
        out.Stride = image_->bytesPerLine();
        out.Clip = {0, 0, out.Width, out.Height};
        if (hasClip_) out.Clip = IntersectRect(out.Clip, clip_);
        return true;
    }

    void Flush() override {
        if (own_) {
            // The painter is ended while its image still exists. The next call that needs one
            // opens a new painter through P(), with the current clip, so flushing between drawings
            // costs only that.
            own_->end();
            own_.reset();
        }
    }

private:
    static void Setup(QPainter& p) {
        // Shapes get hard pixel edges to match the spans written directly; only text is smoothed.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
    }

    void ApplyClip(QPainter& p) const {
        if (hasClip_)
            p.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()),
                          bitmap_ ? Qt::ReplaceClip : Qt::IntersectClip);
        else if (bitmap_)
            p.setClipping(false);
    }

    // Where pixels may land, in canvas coordinates: the device within the clip rectangle.
    TRect VisibleArea() const {
        const TSize size = DeviceSize();
        TRect device{0, 0, size.cx, size.cy};
        if (external_ && !external_->transform().isIdentity()) {
            const QRect r =
                external_->transform().inverted().mapRect(QRect(0, 0, size.cx, size.cy));
            // The device is mapped back into canvas coordinates, with a margin of one pixel on
            // each side for rounding. QRect's right() is the last column itself, so + 1 makes it
            // exclusive and + 2 adds the margin.
            device = {r.left() - 1, r.top() - 1, r.right() + 2, r.bottom() + 2};
        }
        return hasClip_ ? IntersectRect(device, clip_) : device;
    }

    bool Ready() const {
        if (bitmap_) return !bitmap_->Empty();
        return external_->isActive();
    }

    QPainter& P() {
        if (external_) return *external_;
        if (!own_) {
            // Opened on first need and kept until Flush, so a run of curves or texts shares one
            // painter. Since it is shared, each drawing method sets the composition mode it needs
            // instead of trusting what the last one left.
            own_ = std::make_unique<QPainter>(image_);
            Setup(*own_);
            ApplyClip(*own_);
        }
        return *own_;
    }

    const QImage* ReadableImage() const {
        if (bitmap_) return bitmap_->Empty() ? nullptr : image_;
        QPaintDevice* dev = external_->device();
        if (!dev || dev->devType() != QInternal::Image) return nullptr;
        return static_cast<const QImage*>(dev);
    }

    // The image that device pixels may be written to directly: the bitmap, or an image under
    // an external painter that draws in device coordinates.
    QImage* WritableImage() {
        if (bitmap_) return bitmap_->Empty() ? nullptr : image_;
        QPaintDevice* dev = external_->device();
        if (!dev || dev->devType() != QInternal::Image || !external_->transform().isIdentity())
            return nullptr;
        return static_cast<QImage*>(dev);
    }

    static void SetMode(QPainter& p, TPenMode mode) {
        // The raster operation gives the same result as the pmNotXor branch of Fill, so both ways
        // of drawing can be mixed.
        p.setCompositionMode(mode == pmNotXor ? QPainter::RasterOp_NotSourceXorDestination
                                              : QPainter::CompositionMode_SourceOver);
    }

    static QPen WidePen(const TPen& pen) {
        QPen qp(ToQColor(pen.Color));
        qp.setWidth(pen.Width);
        qp.setCapStyle(Qt::RoundCap);
        qp.setJoinStyle(Qt::RoundJoin);
        return qp;
    }

    // Pen and brush of a curved shape; false when nothing would be painted.
    static bool ShapeTools(QPainter& p, const TPen& pen, const TBrush& brush) {
        const bool framed = pen.Style != psClear && Visible(pen.Color);
        const bool filled = brush.Style != bsClear && Visible(brush.Color);
        if (!framed && !filled) return false;
        SetMode(p, pen.Mode);
        if (framed) {
            QPen qp(ToQColor(pen.Color));
            if (pen.Width <= 1) {
                // A cosmetic pen stays one device pixel wide even when an external painter is
                // scaled.
                qp.setWidth(0);
                qp.setCosmetic(true);
                // Indexed by the pen style, so the order here must follow that of the TPenStyle
                // values. A psClear pen does not get this far, as it is not framed.
                static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine,
                                                      Qt::DotLine,        Qt::DashDotLine,
                                                      Qt::DashDotDotLine, Qt::NoPen};
                qp.setStyle(styles[pen.Style]);
            } else {
                qp.setWidth(pen.Width);
            }
            p.setPen(qp);
        } else {
            p.setPen(Qt::NoPen);
        }
        if (filled)
            p.setBrush(ToQColor(brush.Color));
        else
            p.setBrush(Qt::NoBrush);
        return true;
    }

    // The path of a curved shape through the centres of its outermost pixels; without a pen
    // the filled area is one pixel smaller, as the system's is.
    static QRectF ShapeBox(const TRect& r, const TPen& pen) {
        const bool framed = pen.Style != psClear && Visible(pen.Color);
        // No half-pixel shift here: with no pen, the box bounds an area instead of running through
        // pixel centres.
        if (!framed) return QRectF(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
        return QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1);
    }

    static QImage PixelDrop(const QImage& src, int dw, int dh) {
        QImage out(dw, dh, src.format());
        const int sw = src.width(), sh = src.height();
        std::vector<int> xs(static_cast<std::size_t>(dw));
        // Samples the source at the centre of each target pixel. Shrinking 4 to 2 takes columns 1
        // and 3; growing 2 to 4 takes 0, 0, 1, 1. The result stays below sw, and the 64-bit
        // product cannot overflow. The columns are worked out once and used for each row.
        for (int x = 0; x < dw; ++x) xs[x] = static_cast<int>((2LL * x + 1) * sw / (2LL * dw));
        for (int y = 0; y < dh; ++y) {
            const int sy = static_cast<int>((2LL * y + 1) * sh / (2LL * dh));
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
            auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < dw; ++x) d[x] = s[xs[x]];
        }
        return out;
    }

    // The bitmap's pixels and the part of them that may be painted (image and clip).
    struct TPixels {
        uchar* Bits;
        qsizetype Stride;
        TRect Area;
    };
    TPixels Pixels() const {
        QImage& img = *image_;
        TRect area{0, 0, img.width(), img.height()};
        if (hasClip_) area = IntersectRect(area, clip_);
        // One detach check for the whole run: scanLine() checks it per row, which a tall
        // stroke of a long series pays hundreds of times.
        return {img.bits(), img.bytesPerLine(), area};
    }

    // A w x h block of the bitmap's pixels in one colour, clipped, copied or combined by the
    // pen mode.
    static void Fill(const TPixels& pixels, int x, int y, int w, int h, unsigned rgb,
                     TPenMode mode) {
        // Clipping happens here, so callers may pass blocks that lie partly or wholly outside the
        // image.
        const TRect area = IntersectRect(Bounds(x, y, w, h), pixels.Area);
        if (area.IsEmpty()) return;
        uchar* bits = pixels.Bits;
        const qsizetype stride = pixels.Stride;
        if (mode != pmNotXor && area.Right - area.Left == 1) {
            // A column stroke, the most of a long series' drawing: one word a row.
            uchar* at = bits + area.Top * stride + area.Left * qsizetype{sizeof(QRgb)};
            for (int yy = area.Top; yy < area.Bottom; ++yy, at += stride)
                *reinterpret_cast<QRgb*>(at) = static_cast<QRgb>(rgb);
            return;
        }
        for (int yy = area.Top; yy < area.Bottom; ++yy) {
            auto* line = reinterpret_cast<QRgb*>(bits + yy * stride);
            if (mode == pmNotXor) {
                // Drawing the same thing twice restores the pixel, which suits marks that come and
                // go. White under a black pen turns black, and black again turns white. The top
                // byte is forced to 255, as the inversion would disturb it.
                for (int xx = area.Left; xx < area.Right; ++xx)
                    line[xx] = (~(line[xx] ^ rgb) & 0xFFFFFFu) | 0xFF000000u;
            } else {
                std::fill(line + area.Left, line + area.Right, static_cast<QRgb>(rgb));
            }
        }
    }

    // A w x h block of pixels in one colour, clipped, copied or combined by the pen mode.
    void Span(int x, int y, int w, int h, unsigned rgb, TPenMode mode) {
        // Callers pass sizes such as Width() - 2 unchecked and rely on this test.
        if (w <= 0 || h <= 0) return;
        if (bitmap_) {
            Fill(Pixels(), x, y, w, h, rgb, mode);
            return;
        }
        QPainter& p = P();
        SetMode(p, mode);
        p.fillRect(QRect(x, y, w, h), QColor::fromRgb(rgb));
    }

    static const TQtTextMetrics& QtMetrics() {
        // Built at first use and shared by all backends.
        static const TQtTextMetrics metrics;
        return metrics;
    }

    // Exactly one of external_ and bitmap_ is set, and image_ goes with bitmap_. The methods tell
    // the two modes apart by testing these pointers.
    QPainter* external_ = nullptr;
    TBitmap* bitmap_ = nullptr;
    QImage* image_ = nullptr;
    // Used in bitmap mode only; null before the first use and after each Flush.
    std::unique_ptr<QPainter> own_;
    bool hasClip_ = false;
    // A copy, so the rectangle given to SetClip need not live on. It has meaning only while
    // hasClip_ is set.
    TRect clip_;
};

}  // namespace

std::unique_ptr<ICanvasBackend> MakeBitmapBackend(TBitmap& bitmap, QImage& image) {
    return std::make_unique<TPainterBackend>(bitmap, image);
}

// The painter stays the caller's and must outlive the backend. It should be active already: the
// state is saved in the constructor, and an inactive painter gets no save.
std::unique_ptr<ICanvasBackend> MakePainterBackend(QPainter& painter) {
    return std::make_unique<TPainterBackend>(painter);
}

}  // namespace vx
