// The drawing surface of every window, chart and picture of the program. It keeps the
// conventions of Windows drawing because pixel results depend on them:
// - a line leaves out its last pixel; a polyline draws each joint once;
// - Rectangle, FillRect, Ellipse, RoundRect take (left, top, right, bottom) and paint the
//   columns left..right-1 and the rows top..bottom-1;
// - lines and shapes are aliased; a pen of width 0 or 1 is one pixel wide whatever the
//   device; a pen wider than one pixel draws solid whatever its style;
// - the not-XOR pen mode inverts what the pen's colour says, so drawing the same thing twice
//   restores the image; it applies to the outlines and fills of lines and shapes, while
//   FillRect, FrameRect, pixels, text and images always copy;
// - colours are TColor values 0x00BBGGRR or system colours; clNone paints nothing;
// - TextOut writes at a top-left reference point (TextAlign may change that) and fills the
//   text cell with the brush unless the brush is clear; a font with an Orientation turns the
//   text about that reference point (counter-clockwise, tenths of a degree);
// - DrawText lays text out in a rectangle as the system's text drawing does (flags DT_*).
// Text sizes come from a TTextMetrics object, so tests can fix them.
//
// TCanvas holds the state (pen, brush, font, pen position, clip) and hands each primitive
// with the state it needs to one ICanvasBackend: a painter on an image, a widget or a
// printer, or a recording of the calls (see Recording.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/Color.h"
#include "toolkit/Geometry.h"

class QPainter;

namespace vx {

class TBitmap;

// A transparency in percent, 0..100 (100 = not painted); the same type as core/General.h.
using TTransparency = std::uint8_t;

// ---- Drawing tools ----

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TPenMode : std::uint8_t { pmCopy, pmNotXor };
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;  // TFontStyle bits

// Screen resolution the point sizes are converted with.
inline constexpr int ScreenPixelsPerInch = 96;

// A logical font. Name is the Windows face name stored in settings ("Tahoma", "Arial", "Symbol",
// ...); the installed font it maps to is chosen when drawing (see Fonts.h). Size > 0 is in points
// at ScreenPixelsPerInch; Size < 0 is minus the character height in pixels (the em height, without
// the internal leading); Size 0 means the default of 8 points.
struct TFont {
    std::string Name = "Tahoma";
    int Size = 8;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    int Orientation = 0;  // tenths of a degree, counter-clockwise; escapement and orientation

    // The character height in pixels (always > 0).
    int PixelHeight() const;
    // The Windows-style Height: minus the character height in pixels.
    int Height() const { return -PixelHeight(); }
    // Height < 0: character height -Height; Height > 0: cell height (character height plus
    // internal leading), converted with the font's metrics ratio; 0: the default size.
    void SetHeight(int height);
    friend bool operator==(const TFont&, const TFont&) = default;
};

// Metrics of a font, in pixels, as the system's text metrics give them.
struct TFontMetrics {
    int Height = 0;  // ascent + descent: the height of a text line
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0;  // Height minus the character (em) height
    int ExternalLeading = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
};

// Where text sizes come from. Text is UTF-8; Symbol-font texts arrive already mapped to
// Unicode (see Fonts.h).
class TTextMetrics {
public:
    virtual ~TTextMetrics() = default;
    // Advance width of the text on one line (no line breaks inside).
    virtual int TextWidth(const TFont& font, std::string_view text) const = 0;
    virtual TFontMetrics Metrics(const TFont& font) const = 0;
};

// The metrics that new canvases use: the real fonts, unless replaced. The replacement is not
// owned and must outlive its use; nullptr restores the real fonts. Returns the previous one.
const TTextMetrics& DefaultTextMetrics();
const TTextMetrics* SetDefaultTextMetrics(const TTextMetrics* metrics);

// ---- Text flags ----

// DrawText format flags (values as the system's).
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_EXTERNALLEADING = 0x200;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;
inline constexpr unsigned DT_HIDEPREFIX = 0x100000;
inline constexpr unsigned DT_PREFIXONLY = 0x200000;

// TextOut reference point (values as the system's text alignment).
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

// ---- Images ----

// How a bitmap is stretched: pixel-drop (nearest pixel, the system's colour-on-colour mode)
// or smooth (area averaging, the system's half-tone mode).
enum TStretchMode : std::uint8_t { smPixelDrop, smSmooth };

// One bitmap transfer: Source of the bitmap to Dest of the canvas (stretched when the sizes
// differ). With Transparent, source pixels of TransparentColor are left out; Alpha < 255
// blends the source over the canvas with that constant opacity.
struct TBlit {
    TRect Dest;
    TRect Source;
    TStretchMode Stretch = smPixelDrop;
    bool Transparent = false;
    TColor TransparentColor = clNone;
    std::uint8_t Alpha = 255;
};

enum TArcKind : std::uint8_t { akArc, akChord, akPie };

// The device's own 4-byte pixels (B, G, R, then 255), for loops that work in place: row y
// at Bits + y * Stride; only pixels inside Clip (the device within the clip rectangle) may
// be written.
struct TDirectPixels {
    std::uint8_t* Bits = nullptr;
    int Width = 0, Height = 0;
    std::ptrdiff_t Stride = 0;
    TRect Clip;
};

// ---- Backend ----

// The primitives a canvas hands on. Coordinates, rectangles and pens follow the conventions
// above; colours may still be system colours or clNone.
class ICanvasBackend {
public:
    virtual ~ICanvasBackend() = default;
    // Size of the device in pixels; (0, 0) when not known.
    virtual TSize DeviceSize() const = 0;
    // nullptr: no clipping.
    virtual void SetClip(const TRect* clip) = 0;
    virtual void Polyline(std::span<const TPoint> points, const TPen& pen) = 0;
    virtual void Polygon(std::span<const TPoint> points, const TPen& pen, const TBrush& brush) = 0;
    virtual void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush) = 0;
    virtual void FillRect(const TRect& r, const TBrush& brush) = 0;
    // A one-pixel frame in the brush colour.
    virtual void FrameRect(const TRect& r, const TBrush& brush) = 0;
    virtual void RoundRect(const TRect& r, int cornerWidth, int cornerHeight, const TPen& pen,
                           const TBrush& brush) = 0;
    virtual void Ellipse(const TRect& r, const TPen& pen, const TBrush& brush) = 0;
    // Counter-clockwise from the ray towards start to the ray towards end.
    virtual void Arc(TArcKind kind, const TRect& r, TPoint start, TPoint end, const TPen& pen,
                     const TBrush& brush) = 0;
    // clNone outside the device or when the device cannot be read.
    virtual TColor GetPixel(int x, int y) const = 0;
    virtual void SetPixel(int x, int y, TColor color) = 0;
    // One line of text with its top-left reference point at (x, y), turned by the font's
    // Orientation about that point. extent is the unrotated text cell (from the canvas's
    // metrics); a solid background brush fills it first. clip (may be nullptr) limits this
    // text further.
    virtual void Text(int x, int y, std::string_view text, const TFont& font,
                      const TBrush& background, TSize extent, const TRect* clip) = 0;
    virtual void DrawBitmap(const TBitmap& source, const TBlit& blit) = 0;
    // The translucent fill of the general helpers: see FillCanvasRectAlpha.
    virtual void FillRectAlpha(const TRect& r, TColor color, TTransparency t) = 0;
    // A copy of the device pixels of r into out (out takes r's size; pixels outside the
    // device are black); false when the device cannot be read.
    virtual bool GrabImage(const TRect& r, TBitmap& out) const = 0;
    // Ends any pending painting so that the device may be read or resized.
    virtual void Flush() {}
    // The pixels of a bitmap device; false for every other device.
    virtual bool DirectPixels(TDirectPixels& /*out*/) { return false; }
};

// ---- Canvas ----

class TCanvas {
public:
    explicit TCanvas(std::unique_ptr<ICanvasBackend> backend);
    // Paints through a painter that is active on a widget, image or printer; the painter must
    // outlive the canvas.
    explicit TCanvas(QPainter& painter);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Drawing state, read at every call.
    TPen Pen;
    TBrush Brush;
    TFont Font;
    unsigned TextAlign = TA_LEFT | TA_TOP;
    TStretchMode StretchMode = smPixelDrop;  // used by CopyRect and StretchDraw

    TSize DeviceSize() const;

    // Lines.
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);  // moves the pen position to (x, y)
    void Polyline(std::span<const TPoint> points);

    // Shapes: outlined with the pen, filled with the brush.
    void Polygon(std::span<const TPoint> points);  // alternate fill, closed automatically
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r);
    void FillRect(const TRect& r);   // brush only, no pen
    void FrameRect(const TRect& r);  // one pixel in the brush colour
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r);
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    // Pixels; out of the device: reads clNone, writes nothing.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Text. Texts of a Symbol font are mapped to Unicode first.
    void TextOut(int x, int y, std::string_view text);
    // Text at (x, y) clipped to r; a solid brush fills r first.
    void TextRect(const TRect& r, int x, int y, std::string_view text);
    TSize TextExtent(std::string_view text) const;
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;
    TFontMetrics FontMetrics() const;
    // Lays the text out in rect with the DT_* flags and draws it (or, with DT_CALCRECT, only
    // sets rect's right and bottom to what the text needs). Returns the height of the text.
    // Word breaks at blanks (a word longer than the line is broken by characters only with
    // DT_EDITCONTROL, else it runs over); "\n" and "\r\n" break lines unless DT_SINGLELINE;
    // "&x" underlines x and "&&" is "&" unless DT_NOPREFIX; DT_END_ELLIPSIS ends a line that
    // does not fit with "..." (with word breaks: the last line; DT_WORD_ELLIPSIS acts the
    // same; DT_PATH_ELLIPSIS keeps what follows the last "/" or "\"); DT_EDITCONTROL with word
    // breaks shows only whole lines (the last one shown ends in "..." with DT_END_ELLIPSIS
    // when text was left out); DT_EXPANDTABS turns tabs into blanks up to every 8th
    // character; vertical alignment applies to single lines only. A rotated font keeps the
    // unrotated layout and turns each line about its own reference point.
    int DrawText(std::string_view text, TRect& rect, unsigned format);

    // Clipping to one rectangle (device coordinates).
    void SetClipRect(const TRect& r);
    void IntersectClipRect(const TRect& r);
    void RemoveClip();
    bool HasClip() const { return hasClip_; }
    // The clip rectangle, or the device rectangle when there is none.
    TRect ClipRect() const;

    // Images.
    // Copies source's pixels of sourceRect into dest (stretched with StretchMode).
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    // The whole bitmap at (x, y); a bitmap marked Transparent leaves out its transparent
    // colour.
    void Draw(int x, int y, const TBitmap& bitmap);
    void StretchDraw(const TRect& dest, const TBitmap& bitmap);
    // Part of a bitmap, leaving out the pixels of transparentColor.
    void DrawTransparent(const TRect& dest, const TBitmap& bitmap, const TRect& sourceRect,
                         TColor transparentColor);
    // Part of a bitmap blended over the canvas with a constant opacity 0..255.
    void DrawAlpha(const TRect& dest, const TBitmap& bitmap, const TRect& sourceRect,
                   std::uint8_t alpha);
    void DrawBitmap(const TBitmap& bitmap, const TBlit& blit);
    // See FillCanvasRectAlpha (GeneralCanvas.h); r is used as given.
    void FillRectAlpha(const TRect& r, TColor color, TTransparency t);
    // A copy of r (see ICanvasBackend::GrabImage).
    bool GrabImage(const TRect& r, TBitmap& out) const;

    // Text sizes; the canvas uses DefaultTextMetrics() until given its own (not owned).
    const TTextMetrics& TextMetrics() const;
    void SetTextMetrics(const TTextMetrics* metrics) { metrics_ = metrics; }

    ICanvasBackend& Backend() { return *backend_; }
    const ICanvasBackend& Backend() const { return *backend_; }

private:
    void ArcCall(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    std::unique_ptr<ICanvasBackend> backend_;
    const TTextMetrics* metrics_ = nullptr;
    TPoint penPos_;
    bool hasClip_ = false;
    TRect clip_;
};

}  // namespace vx
