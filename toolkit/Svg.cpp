// SVG text of a recorded canvas. Lines and outlines run through pixel centres so that the
// picture matches the raster one; the not-XOR pen mode has no SVG counterpart and is drawn
// as a plain pen.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cmath>
#include <sstream>

#include "platform/Files.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Fonts.h"
#include "toolkit/ImageCodecs.h"
#include "toolkit/Metafile.h"
#include "toolkit/TextMetrics.h"

namespace vx {

namespace {

// Turns the records of a canvas into one SVG document, in the order they were recorded, so later
// shapes cover earlier ones. RecordingToSvg walks the records, keeps the clip groups itself and
// hands each drawing record to Element, which skips what would show nothing and writes the rest to
// the shared stream. The small helpers turn pens, brushes, colours and bitmaps into attribute text
// that starts with its own blank, so callers can append it directly. SaveSvgFile builds the whole
// text before it writes the file.
constexpr double kPi = 3.14159265358979323846;

std::string Hex(TColor c) {
    const TColor rgb = ColorToRGB(c);
    char buf[8];
    // "#rrggbb" takes seven characters and the closing zero, which fills the buffer exactly.
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    return buf;
}

std::string Num(double v) {
    char buf[32];
    // Up to six significant digits without trailing zeros: 10.5 stays "10.5" and 12.0 becomes
    // "12".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Makes text fit for both element content and quoted attributes. Bytes of multi-byte UTF-8
// characters pass unchanged; the cast to unsigned char keeps them from counting as negative, and
// so as control characters, where char is signed. Line breaks are dropped, tabs stay.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters are not allowed in XML 1.0.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

// A pen can be hidden in two ways, by its style or by having no colour; either one is enough.
bool PenShown(const TPen& p) {
    return p.Style != psClear && p.Color != clNone;
}
bool BrushShown(const TBrush& b) {
    return b.Style != bsClear && b.Color != clNone;
}

std::string Stroke(const TPen& p) {
    if (!PenShown(p)) return " stroke=\"none\"";
    // A width of 0 still draws a one-pixel line, hence the lower bound of 1.
    std::string s = " stroke=\"" + Hex(p.Color) + "\" stroke-width=\"" +
                    std::to_string(std::max(p.Width, 1)) + "\"";
    // Dash styles count only for pens up to one pixel wide; a wider pen comes out solid with round
    // ends and joins, whatever its style.
    if (p.Width <= 1) {
        switch (p.Style) {
            case psDash:
                s += " stroke-dasharray=\"18,6\"";
                break;
            case psDot:
                s += " stroke-dasharray=\"3,3\"";
                break;
            case psDashDot:
                s += " stroke-dasharray=\"9,6,3,6\"";
                break;
            case psDashDotDot:
                s += " stroke-dasharray=\"9,3,3,3,3,3\"";
                break;
            default:
                break;
        }
    } else {
        s += " stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    }
    return s;
}

std::string FillAttr(const TBrush& b) {
    // "none" has to be written out, since SVG fills a shape black when the attribute is absent.
    return BrushShown(b) ? " fill=\"" + Hex(b.Color) + "\"" : " fill=\"none\"";
}

// The box of a shape's outline through its outermost pixels' centres.
struct TBox {
    double x, y, w, h;
};
// With a pen, a rectangle with Left 10 and width 20 gives x 10.5 and w 19: a one-pixel stroke
// reaches half a pixel to each side and so covers 10 to 30, the full rectangle. Without a pen the
// box starts on the pixel edge and covers 10 to 29, leaving out the last column and row.
TBox OutlineBox(const TRect& r, const TPen& pen) {
    if (!PenShown(pen)) return {double(r.Left), double(r.Top), r.Width() - 1.0, r.Height() - 1.0};
    return {r.Left + 0.5, r.Top + 0.5, r.Width() - 1.0, r.Height() - 1.0};
}

// Embeds the source part of the bitmap as a PNG. The caller must have checked that Image is set
// and Source is not empty.
std::string DataUri(const TCanvasRecord& r) {
    const TBlit& b = r.Blit;
    const QRect src(b.Source.Left, b.Source.Top, b.Source.Width(), b.Source.Height());
    // copy gives an image of its own, so clearing pixels below leaves the recorded bitmap as it
    // was.
    QImage part = r.Image->Image().copy(src);
    if (b.Transparent) {
        // This format has an alpha channel and one QRgb per pixel, which the cast of the scan line
        // relies on.
        part = part.convertToFormat(QImage::Format_ARGB32);
        // TColor keeps red in the lowest byte, QRgb keeps it in the third, so red and blue change
        // places: 0x0000FF becomes 0xFF0000. The comparison masks out alpha, and a match becomes
        // 0, fully transparent.
        const unsigned key = ((ColorToRGB(b.TransparentColor) & 0xFF) << 16) |
                             (ColorToRGB(b.TransparentColor) & 0xFF00) |
                             ((ColorToRGB(b.TransparentColor) >> 16) & 0xFF);
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    part.save(&buffer, "PNG");
    return "data:image/png;base64," + png.toBase64().toStdString();
}

void Element(std::ostringstream& o, const TCanvasRecord& r) {
    switch (r.Kind) {
        // Clips open and close groups around other elements, so RecordingToSvg handles them before
        // it gets here.
        case TRecordKind::Clip:
            break;
        case TRecordKind::Polyline:
        case TRecordKind::Polygon: {
            const bool closed = r.Kind == TRecordKind::Polygon;
            if (r.Points.size() < 2) break;
            // An open line has only its pen to show; a polygon with a hidden pen is still drawn
            // for its filling.
            if (!PenShown(r.Pen) && (!closed || !BrushShown(r.Brush))) break;
            o << (closed ? "<polygon" : "<polyline") << " points=\"";
            for (const TPoint& p : r.Points) o << Num(p.X + 0.5) << ',' << Num(p.Y + 0.5) << ' ';
            // With the even-odd rule an outline that crosses itself leaves the doubly enclosed
            // parts empty, like the middle of a five-pointed star.
            o << '"' << (closed ? FillAttr(r.Brush) + " fill-rule=\"evenodd\"" : " fill=\"none\"")
              << Stroke(r.Pen) << "/>\n";
            break;
        }
        case TRecordKind::Rectangle:
        case TRecordKind::RoundRect: {
            if (r.Rect.IsEmpty() || (!PenShown(r.Pen) && !BrushShown(r.Brush))) break;
            const TBox b = OutlineBox(r.Rect, r.Pen);
            o << "<rect x=\"" << Num(b.x) << "\" y=\"" << Num(b.y) << "\" width=\"" << Num(b.w)
              << "\" height=\"" << Num(b.h) << '"';
            // Corner holds the full width and height of the corner ellipse, SVG wants radii: 8
            // becomes 4.
            if (r.Kind == TRecordKind::RoundRect)
                o << " rx=\"" << Num(r.Corner.cx / 2.0) << "\" ry=\"" << Num(r.Corner.cy / 2.0)
                  << '"';
            o << FillAttr(r.Brush) << Stroke(r.Pen) << "/>\n";
            break;
        }
        case TRecordKind::FillRect:
            if (r.Rect.IsEmpty() || !BrushShown(r.Brush)) break;
            // A plain fill covers whole pixels, so its edges stay on whole coordinates without the
            // half-pixel shift.
            o << "<rect x=\"" << r.Rect.Left << "\" y=\"" << r.Rect.Top << "\" width=\""
              << r.Rect.Width() << "\" height=\"" << r.Rect.Height() << '"' << FillAttr(r.Brush)
              << "/>\n";
            break;
        case TRecordKind::FrameRect:
            if (r.Rect.IsEmpty() || !BrushShown(r.Brush)) break;
            // The frame takes its colour from the brush, not the pen, and lies inside the
            // rectangle: Left 10 and width 20 give x 10.5 and width 19.
            o << "<rect x=\"" << Num(r.Rect.Left + 0.5) << "\" y=\"" << Num(r.Rect.Top + 0.5)
              << "\" width=\"" << r.Rect.Width() - 1 << "\" height=\"" << r.Rect.Height() - 1
              << "\" fill=\"none\" stroke=\"" << Hex(r.Brush.Color) << "\" stroke-width=\"1\"/>\n";
            break;
        case TRecordKind::Ellipse: {
            if (r.Rect.IsEmpty() || (!PenShown(r.Pen) && !BrushShown(r.Brush))) break;
            const TBox b = OutlineBox(r.Rect, r.Pen);
            o << "<ellipse cx=\"" << Num(b.x + b.w / 2) << "\" cy=\"" << Num(b.y + b.h / 2)
              << "\" rx=\"" << Num(b.w / 2) << "\" ry=\"" << Num(b.h / 2) << '"'
              << FillAttr(r.Brush) << Stroke(r.Pen) << "/>\n";
            break;
        }
        case TRecordKind::Arc: {
            if (r.Rect.IsEmpty() || r.Points.size() < 2) break;
            const TBox b = OutlineBox(r.Rect, r.Pen);
            const double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
            // The lower bound keeps the divisions in angle defined when the box is only one pixel
            // wide or high.
            const double rx = std::max(b.w / 2, 0.5), ry = std::max(b.h / 2, 0.5);
            // Dividing by the radii gives the ellipse's own angle where the ray from the centre
            // through q meets it, so the points need not lie on the curve. Y is negated because it
            // grows downwards, which makes angles grow counterclockwise.
            auto angle = [&](TPoint q) { return std::atan2(-(q.Y - cy) / ry, (q.X - cx) / rx); };
            const double a0 = angle(r.Points[0]);
            // The arc runs counterclockwise from the first point to the second, so the span must
            // be positive: from 90 to 0 degrees gives -90, then 270. Equal directions give a full
            // turn.
            double span = angle(r.Points[1]) - a0;
            while (span <= 1e-9) span += 2 * kPi;
            // SVG draws nothing for an arc whose two ends coincide, so a small gap has to remain.
            if (span >= 2 * kPi - 1e-6) span = 2 * kPi - 1e-3;  // a full turn as a near-full arc
            const double a1 = a0 + span;
            const double x0 = cx + rx * std::cos(a0), y0 = cy - ry * std::sin(a0);
            const double x1 = cx + rx * std::cos(a1), y1 = cy - ry * std::sin(a1);
            o << "<path d=\"";
            // A pie starts at the centre and goes by a line to the start of the arc; the other
            // kinds begin on the arc itself.
            if (r.ArcKind == akPie)
                o << "M" << Num(cx) << ',' << Num(cy) << " L";
            else
                o << "M";
            // The large-arc flag is set for more than half a turn; the sweep flag 0 means
            // counterclockwise on screen, matching the angles above.
            o << Num(x0) << ',' << Num(y0) << " A" << Num(rx) << ',' << Num(ry) << " 0 "
              << (span > kPi ? 1 : 0) << ",0 " << Num(x1) << ',' << Num(y1);
            // Closing leads a pie back to its centre and joins the two ends of the remaining
            // closed kind by a straight line.
            if (r.ArcKind != akArc) o << " Z";
            o << '"' << (r.ArcKind == akArc ? std::string(" fill=\"none\"") : FillAttr(r.Brush))
              << Stroke(r.Pen) << "/>\n";
            break;
        }
        case TRecordKind::Pixel:
            if (r.Color == clNone) break;
            o << "<rect x=\"" << r.Points[0].X << "\" y=\"" << r.Points[0].Y
              << "\" width=\"1\" height=\"1\" fill=\"" << Hex(r.Color) << "\"/>\n";
            break;
        case TRecordKind::Text: {
            // The recorded point becomes the origin of a group, so background and text below use
            // coordinates relative to it and turn together around it.
            const TPoint at = r.Points[0];
            o << "<g transform=\"translate(" << at.X << ',' << at.Y << ')';
            // Orientation is in tenths of a degree counterclockwise, while SVG turns clockwise:
            // 900 becomes rotate(-90). Whole turns need no rotation.
            if (r.Font.Orientation % 3600 != 0)
                o << " rotate(" << Num(-r.Font.Orientation / 10.0) << ')';
            o << "\">";
            // For text, Corner is the size of the background box, drawn first so that it lies
            // under the letters.
            if (BrushShown(r.Brush))
                o << "<rect width=\"" << r.Corner.cx << "\" height=\"" << r.Corner.cy << '"'
                  << FillAttr(r.Brush) << "/>";
            if (!r.Text.empty() && r.Font.Color != clNone) {
                // SVG places text by its baseline, so it moves down by the ascent. The real font
                // metrics are used here even when other default metrics are set.
                const int ascent = TQtTextMetrics().Metrics(r.Font).Ascent;
                o << "<text x=\"0\" y=\"" << ascent << "\" font-family=\"" << Escape(r.Font.Name)
                  << ", " << Escape(MapFontName(r.Font.Name)) << ", sans-serif\" font-size=\""
                  << r.Font.PixelHeight() << '"';
                if (r.Font.Style & fsBold) o << " font-weight=\"bold\"";
                if (r.Font.Style & fsItalic) o << " font-style=\"italic\"";
                // Both decorations must share one attribute, separated by a blank, since XML
                // forbids repeating it.
                if (r.Font.Style & (fsUnderline | fsStrikeOut))
                    o << " text-decoration=\"" << ((r.Font.Style & fsUnderline) ? "underline" : "")
                      << ((r.Font.Style & fsUnderline) && (r.Font.Style & fsStrikeOut) ? " " : "")
                      << ((r.Font.Style & fsStrikeOut) ? "line-through" : "") << '"';
                // Without xml:space runs of blanks and leading blanks would collapse.
                o << " fill=\"" << Hex(r.Font.Color) << "\" xml:space=\"preserve\">"
                  << Escape(r.Text) << "</text>";
            }
            o << "</g>\n";
            break;
        }
        case TRecordKind::Bitmap: {
            if (!r.Image || r.Blit.Source.IsEmpty() || r.Blit.Dest.IsEmpty()) break;
            const TRect& d = r.Blit.Dest;
            // The picture fills Dest exactly, even when its proportions differ from the source.
            o << "<image x=\"" << d.Left << "\" y=\"" << d.Top << "\" width=\"" << d.Width()
              << "\" height=\"" << d.Height() << "\" preserveAspectRatio=\"none\"";
            if (r.Blit.Stretch == smPixelDrop) o << " image-rendering=\"optimizeSpeed\"";
            if (r.Blit.Alpha < 255) o << " opacity=\"" << Num(r.Blit.Alpha / 255.0) << '"';
            o << " xlink:href=\"" << DataUri(r) << "\"/>\n";
            break;
        }
        case TRecordKind::FillAlpha:
            // Transparency is a percentage: 30 gives an opacity of 0.7, and from 100 on nothing
            // would show.
            if (r.Rect.IsEmpty() || r.Transparency >= 100) break;
            o << "<rect x=\"" << r.Rect.Left << "\" y=\"" << r.Rect.Top << "\" width=\""
              << r.Rect.Width() << "\" height=\"" << r.Rect.Height() << "\" fill=\"" << Hex(r.Color)
              << "\" fill-opacity=\"" << Num((100 - r.Transparency) / 100.0) << "\"/>\n";
            break;
    }
}

}  // namespace

std::string RecordingToSvg(const TRecordingCanvas& recording) {
    std::ostringstream o;
    const int w = recording.Width(), h = recording.Height();
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "version=\"1.1\" width=\""
      << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << ' ' << h << "\">\n";
    // Counts clip paths of both kinds below, so that each id in the document is unique.
    int clips = 0;
    bool open = false;
    for (const TCanvasRecord& r : recording.Records()) {
        if (r.Kind == TRecordKind::Clip) {
            // A clip record replaces the one before it, so the old group is closed first and these
            // groups never nest. A record without a clip just ends the clipping.
            if (open) o << "</g>\n";
            open = r.HasClip;
            if (open) {
                ++clips;
                // A negative size is an error in SVG; as 0 it clips everything away.
                o << "<clipPath id=\"c" << clips << "\"><rect x=\"" << r.Rect.Left << "\" y=\""
                  << r.Rect.Top << "\" width=\"" << std::max(r.Rect.Width(), 0) << "\" height=\""
                  << std::max(r.Rect.Height(), 0) << "\"/></clipPath>\n<g clip-path=\"url(#c"
                  << clips << ")\">\n";
            }
            continue;
        }
        // A text record can carry a clip of its own, with Rect as the clip area. Its group sits
        // inside the current one, so both clips apply, and it closes right after the text without
        // touching the open flag.
        if (r.Kind == TRecordKind::Text && r.HasClip) {
            ++clips;
            o << "<clipPath id=\"c" << clips << "\"><rect x=\"" << r.Rect.Left << "\" y=\""
              << r.Rect.Top << "\" width=\"" << std::max(r.Rect.Width(), 0) << "\" height=\""
              << std::max(r.Rect.Height(), 0) << "\"/></clipPath>\n<g clip-path=\"url(#c" << clips
              << ")\">";
            Element(o, r);
            o << "</g>\n";
            continue;
        }
        Element(o, r);
    }
    // The last clip may still be in force when the records end.
    if (open) o << "</g>\n";
    o << "</svg>\n";
    return o.str();
}

bool SaveSvgFile(const TRecordingCanvas& recording, const std::string& fileName) {
    // The result is that of the file write.
    return WriteFileAtomic(fileName, RecordingToSvg(recording));
}

}  // namespace vx
