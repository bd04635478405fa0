// Enhanced metafile writer for a recorded canvas. Objects (pens, brushes, fonts) are created
// once per distinct description and kept until the end, so that a clip region saved and
// restored with the device context never refers to a deleted object.
#include <QImage>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/Files.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Metafile.h"
#include "toolkit/TextMetrics.h"

namespace vx {

namespace {

// Record type numbers fixed by the EMF format. Begin writes one as the first 32-bit word of a
// record, so a value here cannot be changed freely.
enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETBKMODE = 18,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_ALPHABLEND = 114,
};

// Stock objects have the top bit set, which keeps them apart from the handles that NewHandle
// counts up from 1. They need no create record and are not deleted.
constexpr std::uint32_t kStockWhiteBrush = 0x80000000u;
constexpr std::uint32_t kStockBlackPen = 0x80000007u;
constexpr std::uint32_t kStockSystemFont = 0x8000000Du;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;  // " EMF"

// Gives a colour as 0x00BBGGRR. clNone becomes black here, so callers for which "no colour" means
// "draw nothing" must test for it first.
std::uint32_t Colorref(TColor c) {
    return c == clNone ? 0u : static_cast<std::uint32_t>(ColorToRGB(c)) & 0xFFFFFFu;
}

// Turns UTF-8 into UTF-16 units, low values unchanged and values from 0x10000 up as a surrogate
// pair. The lead byte alone decides the length of a sequence.
std::u16string Utf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0)
            cp = c & 0x07, n = 4;
        else if (c >= 0xE0)
            cp = c & 0x0F, n = 3;
        else if (c >= 0xC0)
            cp = c & 0x1F, n = 2;
        // A sequence cut off by the end of the string gives '?' for its lead byte, and the loop
        // goes on with the byte after it, so s[i + k] stays inside the string.
        if (i + n > s.size()) n = 1, cp = '?';
        for (std::size_t k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            // Example: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and whose lower
            // ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

// Builds the metafile in memory, one record after another. The pens, brushes and fonts already
// created are looked up by description, and the cur..., rop_, bkMode_ and colour fields mirror the
// player's device context so that unchanged state is not written again. Whatever changes that
// context must also update or reset these fields.
class TEmfWriter {
public:
    // At least one pixel each way, so the inclusive bounds in the header do not end at -1.
    TEmfWriter(int w, int h) : w_(std::max(w, 1)), h_(std::max(h, 1)) {}

    // Good for one call per writer: the buffer is moved out at the end, while the counters keep
    // their values.
    std::vector<std::uint8_t> Write(const std::vector<TCanvasRecord>& records) {
        Header();
        const std::size_t s = Begin(EMR_SETTEXTALIGN);
        U32(0);  // TA_TOP | TA_LEFT: text is placed by its top-left corner
        End(s);
        for (const TCanvasRecord& r : records) Record(r);
        // The saved context must be popped before DeleteAll, since it may still hold objects that
        // are about to be deleted.
        if (clipSaved_) RestoreDC();
        DeleteAll();
        // The end record has an empty palette, the offset where its entries would start, and as
        // its last word its own size again: 8 bytes of type and size plus three words make 20.
        const std::size_t e = Begin(EMR_EOF);
        U32(0);
        U32(16);
        U32(20);
        End(e);
        // These offsets follow from the order of fields in Header: 8 bytes of type and size, two
        // rectangles of 16, signature and version make 48. Patching comes after the end record, so
        // that it is included in both size and count.
        Patch(48, static_cast<std::uint32_t>(out_.size()));
        Patch(52, records_);
        // One more than the highest handle used, because entry 0 of the table stands for the
        // metafile itself. The field has 16 bits, hence the cap and the two single bytes.
        const std::uint32_t handles = std::min<std::uint32_t>(maxHandle_ + 1, 0xFFFF);
        out_[56] = static_cast<std::uint8_t>(handles);
        out_[57] = static_cast<std::uint8_t>(handles >> 8);
        return std::move(out_);
    }

private:
    // Low byte first, as the format demands, whatever the byte order of the machine.
    void U32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void I32(int v) { U32(static_cast<std::uint32_t>(v)); }
    // Copies the bit pattern of the float; a cast to an integer would convert the value instead.
    void F32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void RectL(const TRect& r) {
        I32(r.Left);
        I32(r.Top);
        I32(r.Right);
        I32(r.Bottom);
    }
    // Overwrites four bytes that are already in the buffer; it does not extend it.
    void Patch(std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out_[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    // Opens a record with its size still 0 and returns its offset, which stays valid when the
    // vector reallocates, as a pointer would not. Records cannot be nested, so pens, brushes,
    // fonts and other state must be written before Begin.
    std::size_t Begin(std::uint32_t type) {
        const std::size_t start = out_.size();
        U32(type);
        U32(0);
        return start;
    }
    // Pads the record to a multiple of four bytes, then fills in its size, which includes the type
    // and size words. Each Begin needs one End, as the record count is kept here.
    void End(std::size_t start) {
        while ((out_.size() - start) % 4) out_.push_back(0);
        Patch(start + 4, static_cast<std::uint32_t>(out_.size() - start));
        ++records_;
    }

    // Writes the 108-byte header. Write patches fields at fixed offsets in it, so nothing may be
    // added or moved ahead of them.
    void Header() {
        const std::size_t s = Begin(EMR_HEADER);
        // Example for the two rectangles: a canvas 960 pixels wide has bounds 0 to 959 and a frame
        // of 25400 hundredths of a millimetre, or 254 mm.
        RectL({0, 0, w_ - 1, h_ - 1});  // bounds, inclusive
        // Frame in 0.01 mm at 96 pixels per inch.
        RectL({0, 0, static_cast<int>(std::lround(w_ * 2540.0 / 96)),
               static_cast<int>(std::lround(h_ * 2540.0 / 96))});
        U32(kEmfSignature);
        U32(0x10000);
        U32(0);  // nBytes, patched
        U32(0);  // nRecords, patched
        U32(0);  // nHandles (16 bits, patched) and the reserved word
        U32(0);  // no description
        U32(0);
        U32(0);    // no palette
        // The frame and the reference device must agree on the resolution, otherwise a player
        // would scale the picture.
        I32(960);  // reference device: 960 pixels on 254 mm, 96 pixels per inch
        I32(960);
        I32(254);
        I32(254);
        U32(0);  // no pixel format
        U32(0);
        U32(0);  // not OpenGL
        // The same 254 mm again, in micrometres.
        I32(254000);
        I32(254000);
        End(s);
    }

    // Stock objects selected, every created object deleted.
    void DeleteAll() {
        // An object that is still selected cannot be deleted, so stock objects take the place of
        // the current ones first.
        Select(kStockBlackPen);
        Select(kStockWhiteBrush);
        Select(kStockSystemFont);
        // Handles are given out without gaps, so this range covers everything created since the
        // last reset.
        for (std::uint32_t h = 1; h < nextHandle_; ++h) {
            const std::size_t d = Begin(EMR_DELETEOBJECT);
            U32(h);
            End(d);
        }
        pens_.clear();
        brushes_.clear();
        fonts_.clear();
        // Numbering starts over, while maxHandle_ keeps the highest value reached for the header.
        // Handle 0 is not given out, so 0 in the cur... fields makes the next use select its
        // object again.
        nextHandle_ = 1;
        curPen_ = curBrush_ = curFont_ = 0;
    }

    std::uint32_t NewHandle() {
        maxHandle_ = std::max(maxHandle_, nextHandle_);
        return nextHandle_++;
    }

    // Only writes the record; the caller keeps the matching cur... field up to date.
    void Select(std::uint32_t handle) {
        const std::size_t s = Begin(EMR_SELECTOBJECT);
        U32(handle);
        End(s);
    }

    void SaveDC() {
        const std::size_t s = Begin(EMR_SAVEDC);
        End(s);
    }
    void RestoreDC() {
        const std::size_t s = Begin(EMR_RESTOREDC);
        // Minus one means the state saved last.
        I32(-1);
        End(s);
        // The device context is back to its state at SaveDC.
        curPen_ = curBrush_ = curFont_ = 0;
        rop_ = bkMode_ = -1;
        textColor_ = bkColor_ = 0xFFFFFFFFu;
        clipSaved_ = false;
    }

    // Makes the pen current, creating it on first use, and sets the drawing mode. An invisible pen
    // is reduced to style 5 (PS_NULL), width 0 and colour 0 before the lookup, so all such pens
    // share one handle.
    void UsePen(const TPen& pen) {
        const bool none = pen.Style == psClear || pen.Color == clNone;
        const std::uint32_t style = none ? 5u : static_cast<std::uint32_t>(pen.Style);
        // Visible pens are at least one pixel wide, so widths 0 and 1 also share a handle.
        const int width = none ? 0 : std::max(pen.Width, 1);
        const auto key = std::make_tuple(style, width, none ? 0u : Colorref(pen.Color));
        auto it = pens_.find(key);
        if (it == pens_.end()) {
            const std::uint32_t h = NewHandle();
            const std::size_t s = Begin(EMR_CREATEPEN);
            U32(h);
            U32(style);
            I32(width);
            // The width is stored as a point, of which only the first coordinate counts.
            I32(0);
            U32(std::get<2>(key));
            End(s);
            it = pens_.emplace(key, h).first;
        }
        if (curPen_ != it->second) {
            Select(it->second);
            curPen_ = it->second;
        }
        // The mode belongs to the device context and not to the pen, so it is compared even when
        // the pen did not change. It applies to brush interiors as well.
        const int rop = pen.Mode == pmNotXor ? 10 : 13;  // R2_NOTXORPEN, R2_COPYPEN
        if (rop != rop_) {
            const std::size_t s = Begin(EMR_SETROP2);
            I32(rop);
            End(s);
            rop_ = rop;
        }
    }

    // Like UsePen, with the description reduced to hollow or solid and a colour. Any style other
    // than bsClear is written as a solid brush.
    void UseBrush(const TBrush& brush) {
        const bool none = brush.Style == bsClear || brush.Color == clNone;
        const auto key = std::make_pair(none ? 1u : 0u, none ? 0u : Colorref(brush.Color));
        auto it = brushes_.find(key);
        if (it == brushes_.end()) {
            const std::uint32_t h = NewHandle();
            const std::size_t s = Begin(EMR_CREATEBRUSHINDIRECT);
            U32(h);
            U32(key.first);  // BS_SOLID or BS_NULL
            U32(key.second);
            U32(0);
            End(s);
            it = brushes_.emplace(key, h).first;
        }
        if (curBrush_ != it->second) {
            Select(it->second);
            curBrush_ = it->second;
        }
    }

    // Makes the font current, creating it on first use. The key holds the face after the
    // replacement, so Symbol and Arial of the same size and style share a handle. The colour is
    // absent because Text sets it separately.
    void UseFont(const TFont& font) {
        // Symbol texts arrive as Unicode, which a text face shows.
        const std::string face = IsSymbol(font.Name) ? "Arial" : font.Name;
        const auto key = std::make_tuple(face, font.PixelHeight(), font.Style, font.Orientation);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            const std::uint32_t h = NewHandle();
            const std::size_t s = Begin(EMR_EXTCREATEFONTINDIRECTW);
            U32(h);
            // A negative height asks for the height of the characters, a positive one for that of
            // the whole cell.
            I32(-font.PixelHeight());
            I32(0);
            I32(font.Orientation);  // escapement
            I32(font.Orientation);  // orientation
            I32((font.Style & fsBold) ? 700 : 400);
            out_.push_back((font.Style & fsItalic) ? 1 : 0);
            out_.push_back((font.Style & fsUnderline) ? 1 : 0);
            out_.push_back((font.Style & fsStrikeOut) ? 1 : 0);
            out_.push_back(1);  // DEFAULT_CHARSET
            // Output precision, clip precision, quality, and pitch with family, all left at their
            // defaults.
            out_.insert(out_.end(), {0, 0, 0, 0});
            // The name field has exactly 32 units. Cutting at 31 leaves room for the terminating
            // zero, and the resize fills up shorter names.
            std::u16string name = Utf16(face).substr(0, 31);
            name.resize(32, u'\0');
            for (char16_t c : name) {
                out_.push_back(static_cast<std::uint8_t>(c));
                out_.push_back(static_cast<std::uint8_t>(c >> 8));
            }
            // The rest of a LogFontPanose (full name, style, version, panose): zeros, so the
            // record has the size readers expect (332 bytes).
            out_.resize(out_.size() + (320 - 92), 0);
            End(s);
            it = fonts_.emplace(key, h).first;
        }
        if (curFont_ != it->second) {
            Select(it->second);
            curFont_ = it->second;
        }
    }

    static bool IsSymbol(const std::string& name) {
        std::string n = name;
        // The cast matters: tolower is undefined for the negative values a plain char can have
        // with non-ASCII bytes.
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return n == "symbol";
    }

    // Writes a one-word state record only if the value differs from the mirrored one, and updates
    // the mirror through the reference. Colours have at most 24 bits, so the starting value
    // 0xFFFFFFFF differs from each of them.
    void State(std::uint32_t type, std::uint32_t value, std::uint32_t& current) {
        if (current == value) return;
        const std::size_t s = Begin(type);
        U32(value);
        End(s);
        current = value;
    }

    // For record types whose whole content is one rectangle: rectangle, ellipse and clip.
    void Box(std::uint32_t type, const TRect& r) {
        const std::size_t s = Begin(type);
        RectL(r);
        End(s);
    }

    // Writes the bounds, the count and the points. It reads pts[0] at once, so the list must not
    // be empty; Record sees to that by asking for two points.
    void Points(std::uint32_t type, const std::vector<TPoint>& pts) {
        TRect b{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
        for (const TPoint& p : pts)
            b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X),
                 std::max(b.Bottom, p.Y)};
        const std::size_t s = Begin(type);
        RectL(b);
        U32(static_cast<std::uint32_t>(pts.size()));
        for (const TPoint& p : pts) {
            I32(p.X);
            I32(p.Y);
        }
        End(s);
    }

    // A filled rectangle without outline: with the null pen the system fills one pixel less.
    void Fill(const TRect& r, TColor color) {
        // pmCopy also resets a pmNotXor mode left by an earlier record, which would otherwise
        // change the filled colour.
        UsePen(TPen{clBlack, 1, psClear, pmCopy});
        UseBrush(TBrush{color, bsSolid});
        // Example: for 0 to 10 the record says 0 to 11, and pixels 0 to 9 are filled.
        Box(EMR_RECTANGLE, {r.Left, r.Top, r.Right + 1, r.Bottom + 1});
    }

    // Writes the source part of a bitmap, stretched to the destination. Opaque images go out as
    // 24-bit pixels, those with a transparent colour or an overall alpha as 32-bit pixels in a
    // blend record. Record has already checked that the image exists and both rectangles are not
    // empty.
    void Bitmap(const TCanvasRecord& r) {
        const TBitmap& src = *r.Image;
        const TBlit& b = r.Blit;
        const int w = b.Source.Width(), h = b.Source.Height();
        const bool alpha = b.Transparent || b.Alpha < 255;
        // Rows must fill whole 32-bit words. Example: 5 opaque pixels take 15 bytes, rounded up to
        // 16; with 4 bytes a pixel this holds by itself.
        const std::uint32_t stride = alpha ? 4u * w : (3u * w + 3) & ~3u;
        const std::uint32_t bitsSize = stride * static_cast<std::uint32_t>(h);
        const TRect dest = b.Dest;
        const unsigned key = static_cast<unsigned>(ColorToRGB(b.TransparentColor)) & 0xFFFFFFu;
        const std::size_t s = Begin(alpha ? EMR_ALPHABLEND : EMR_STRETCHDIBITS);
        RectL({dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1});
        // Size of the fields ahead of the bitmap header, counted from the start of the record. The
        // header follows at this offset and the pixels 40 bytes later, so it must change with any
        // field written below.
        const std::uint32_t fixed = alpha ? 108 : 80;
        if (alpha) {
            I32(dest.Left);
            I32(dest.Top);
            I32(dest.Width());
            I32(dest.Height());
            // The overall alpha multiplies the alpha of each pixel. Blending expects colours
            // already multiplied by their alpha, which holds here because pixels are either all
            // zero or have alpha 255.
            out_.insert(out_.end(), {0, 0, b.Alpha, 1});  // AC_SRC_OVER, AC_SRC_ALPHA
            // The source starts at 0, 0 since only the wanted part of the image is stored.
            I32(0);
            I32(0);
            // The identity transform, so source pixels are not moved or scaled by it.
            for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) F32(f);
            U32(0);
            U32(0);  // DIB_RGB_COLORS
            U32(fixed);
            U32(40);
            U32(fixed + 40);
            U32(bitsSize);
            I32(w);
            I32(h);
        } else {
            I32(dest.Left);
            I32(dest.Top);
            I32(0);
            I32(0);
            I32(w);
            I32(h);
            U32(fixed);
            U32(40);
            U32(fixed + 40);
            U32(bitsSize);
            U32(0);            // DIB_RGB_COLORS
            U32(0x00CC0020u);  // SRCCOPY
            I32(dest.Width());
            I32(dest.Height());
        }
        // BITMAPINFOHEADER, bottom-up rows.
        U32(40);
        I32(w);
        I32(h);
        out_.insert(out_.end(), {1, 0, static_cast<std::uint8_t>(alpha ? 32 : 24), 0});
        U32(0);
        U32(bitsSize);
        // Pixels per metre, the 96 per inch of the header.
        I32(3780);
        I32(3780);
        U32(0);
        U32(0);
        // A positive height in the bitmap header means that the bottom row comes first, hence the
        // loop from the bottom up.
        for (int y = b.Source.Bottom - 1; y >= b.Source.Top; --y) {
            const std::uint8_t* line = src.ScanLine(y);
            for (int x = b.Source.Left; x < b.Source.Right; ++x) {
                const std::uint8_t* px = line + 4 * x;
                if (!alpha) {
                    // The first three bytes are already in the blue, green, red order of the
                    // format; the fourth is dropped.
                    out_.insert(out_.end(), px, px + 3);
                    continue;
                }
                // Blue goes to the top so that the value can be compared with key.
                const unsigned rgb = px[0] << 16 | px[1] << 8 | px[2];  // as 0x00BBGGRR
                if (b.Transparent && rgb == key)
                    out_.insert(out_.end(), {0, 0, 0, 0});
                else
                    out_.insert(out_.end(), {px[0], px[1], px[2], 255});
            }
            // Fills the row up to stride, in the example of 5 pixels by one byte.
            if (!alpha)
                for (std::uint32_t pad = 3u * w; pad < stride; ++pad) out_.push_back(0);
        }
        End(s);
    }

    // Blends a plain colour over a rectangle by stretching a bitmap of one pixel with a constant
    // alpha. The offsets are those of the blend record in Bitmap.
    void FillAlpha(const TCanvasRecord& r) {
        if (r.Transparency >= 100 || r.Rect.IsEmpty()) return;
        const std::size_t s = Begin(EMR_ALPHABLEND);
        const TRect d = r.Rect;
        RectL({d.Left, d.Top, d.Right - 1, d.Bottom - 1});
        I32(d.Left);
        I32(d.Top);
        I32(d.Width());
        I32(d.Height());
        // Turns a percentage of transparency into opacity: 40 gives 60 * 255 / 100 = 153, and 0
        // gives 255.
        const auto a = static_cast<std::uint8_t>((100 - r.Transparency) * 255 / 100);
        // The last byte is 0 because a 24-bit pixel has no alpha of its own; the constant alone
        // counts.
        out_.insert(out_.end(), {0, 0, a, 0});
        I32(0);
        I32(0);
        for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) F32(f);
        U32(0);
        U32(0);
        U32(108);
        U32(40);
        U32(148);
        U32(4);
        I32(1);
        I32(1);
        U32(40);
        I32(1);
        I32(1);
        out_.insert(out_.end(), {1, 0, 24, 0});
        U32(0);
        U32(4);
        I32(3780);
        I32(3780);
        U32(0);
        U32(0);
        const TColor c = ColorToRGB(r.Color);
        // One pixel of three bytes and one byte of padding make up the single row of 4 bytes.
        out_.insert(out_.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
        End(s);
    }

    // Writes a text with its font, colours, background and the advance of each character. It needs
    // one entry in Points, the top-left corner, with the cell size in Corner.
    void Text(const TCanvasRecord& r) {
        // An empty text with a brush goes on, since its cell may still have to be painted.
        if (r.Text.empty() && r.Brush.Style == bsClear) return;
        UseFont(r.Font);
        State(EMR_SETTEXTCOLOR, Colorref(r.Font.Color), textColor_);
        const bool opaque = r.Brush.Style != bsClear && r.Brush.Color != clNone;
        std::uint32_t mode = opaque ? 2u : 1u;  // OPAQUE, TRANSPARENT
        // bkMode_ is signed and State works on unsigned values, hence the copy there and back. An
        // unknown mode of -1 becomes 0xFFFFFFFF and forces a record.
        std::uint32_t curMode = static_cast<std::uint32_t>(bkMode_);
        State(EMR_SETBKMODE, mode, curMode);
        bkMode_ = static_cast<int>(curMode);
        if (opaque) State(EMR_SETBKCOLOR, Colorref(r.Brush.Color), bkColor_);
        const std::u16string text = Utf16(r.Text);
        const std::uint32_t n = static_cast<std::uint32_t>(text.size());
        // Example: 3 units take 6 bytes, padded to 8, so the advances start at 76 + 8 = 84.
        const std::uint32_t strBytes = (2 * n + 3) & ~3u;
        const TPoint at = r.Points[0];
        const TRect cell{at.X, at.Y, at.X + r.Corner.cx, at.Y + r.Corner.cy};
        std::uint32_t options = 0;
        TRect rcl{};
        if (r.HasClip) {
            options |= 0x4;  // ETO_CLIPPED
            rcl = r.Rect;
        } else if (opaque && r.Font.Orientation % 3600 == 0) {
            options |= 0x2;  // ETO_OPAQUE
            rcl = cell;
        }
        const std::size_t s = Begin(EMR_EXTTEXTOUTW);
        RectL(cell);
        U32(1);  // GM_COMPATIBLE
        F32(0);
        F32(0);
        I32(at.X);
        I32(at.Y);
        U32(n);
        // The string starts right after the fixed fields, which take 76 bytes.
        U32(76);
        U32(options);
        RectL(rcl);
        U32(76 + strBytes);
        for (char16_t c : text) {
            out_.push_back(static_cast<std::uint8_t>(c));
            out_.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        while ((out_.size() - s) % 4) out_.push_back(0);
        // Advance of each character (the second half of a surrogate pair advances 0).
        const TTextMetrics& tm = DefaultTextMetrics();
        // The list needs one entry per UTF-16 unit, while widths are measured on the UTF-8 text,
        // so i walks the units and b the bytes. For U+1F600 the first unit measures four bytes and
        // moves b past them; the second writes 0 and leaves b alone.
        for (std::size_t i = 0, b = 0; i < text.size(); ++i) {
            if (text[i] >= 0xDC00 && text[i] < 0xE000) {
                I32(0);
                continue;
            }
            // Continuation bytes have the form 10xxxxxx, so e stops at the next character.
            std::size_t e = b + 1;
            while (e < r.Text.size() && (static_cast<unsigned char>(r.Text[e]) & 0xC0) == 0x80) ++e;
            I32(tm.TextWidth(r.Font, std::string_view(r.Text).substr(b, e - b)));
            b = e;
        }
        End(s);
    }

    // Translates one canvas record. Shapes set their pen and brush first, as those may write
    // records of their own.
    void Record(const TCanvasRecord& r) {
        // The handle table is emptied now and then (its size is a 16-bit field), between
        // records and never while a saved device context may still refer to an object.
        if (nextHandle_ > kMaxHandles && !clipSaved_) DeleteAll();
        switch (r.Kind) {
            case TRecordKind::Clip:
                // Clips can only be narrowed by intersecting, so the old one is removed by
                // restoring before a new one is set. A record without a clip just ends the old
                // one.
                if (clipSaved_) RestoreDC();
                if (r.HasClip) {
                    SaveDC();
                    clipSaved_ = true;
                    Box(EMR_INTERSECTCLIPRECT, r.Rect);
                }
                break;
            case TRecordKind::Polyline:
                if (r.Points.size() < 2) break;
                UsePen(r.Pen);
                Points(EMR_POLYLINE, r.Points);
                break;
            case TRecordKind::Polygon:
                if (r.Points.size() < 2) break;
                UsePen(r.Pen);
                UseBrush(r.Brush);
                Points(EMR_POLYGON, r.Points);
                break;
            case TRecordKind::Rectangle:
            case TRecordKind::Ellipse:
                UsePen(r.Pen);
                UseBrush(r.Brush);
                Box(r.Kind == TRecordKind::Rectangle ? EMR_RECTANGLE : EMR_ELLIPSE, r.Rect);
                break;
            case TRecordKind::RoundRect: {
                UsePen(r.Pen);
                UseBrush(r.Brush);
                const std::size_t s = Begin(EMR_ROUNDRECT);
                RectL(r.Rect);
                I32(r.Corner.cx);
                I32(r.Corner.cy);
                End(s);
                break;
            }
            case TRecordKind::Arc: {
                UsePen(r.Pen);
                UseBrush(r.Brush);
                // The layout after the box is a start and an end point, so Points must hold these
                // two. The brush shows only in a chord or pie, as an open arc has no interior.
                const std::size_t s = Begin(r.ArcKind == akArc     ? EMR_ARC
                                            : r.ArcKind == akChord ? EMR_CHORD
                                                                   : EMR_PIE);
                RectL(r.Rect);
                for (const TPoint& p : r.Points) {
                    I32(p.X);
                    I32(p.Y);
                }
                End(s);
                break;
            }
            case TRecordKind::FillRect:
                if (r.Brush.Style == bsClear || r.Brush.Color == clNone || r.Rect.IsEmpty()) break;
                Fill(r.Rect, r.Brush.Color);
                break;
            case TRecordKind::FrameRect: {
                if (r.Brush.Style == bsClear || r.Brush.Color == clNone || r.Rect.IsEmpty()) break;
                const TRect& q = r.Rect;
                // Four strips one pixel thick, all inside the rectangle. The corners are painted
                // twice, which changes nothing in copy mode.
                Fill({q.Left, q.Top, q.Right, q.Top + 1}, r.Brush.Color);
                Fill({q.Left, q.Bottom - 1, q.Right, q.Bottom}, r.Brush.Color);
                Fill({q.Left, q.Top, q.Left + 1, q.Bottom}, r.Brush.Color);
                Fill({q.Right - 1, q.Top, q.Right, q.Bottom}, r.Brush.Color);
                break;
            }
            case TRecordKind::Pixel: {
                // Without this test Colorref would turn clNone into a black pixel.
                if (r.Color == clNone) break;
                const std::size_t s = Begin(EMR_SETPIXELV);
                I32(r.Points[0].X);
                I32(r.Points[0].Y);
                U32(Colorref(r.Color));
                End(s);
                break;
            }
            case TRecordKind::Text:
                Text(r);
                break;
            case TRecordKind::Bitmap:
                if (r.Image && !r.Blit.Source.IsEmpty() && !r.Blit.Dest.IsEmpty()) Bitmap(r);
                break;
            case TRecordKind::FillAlpha:
                FillAlpha(r);
                break;
        }
    }

    int w_, h_;
    std::vector<std::uint8_t> out_;
    std::uint32_t records_ = 0;
    // A threshold and not a hard limit: the table is emptied only at the start of a record and
    // only while no clip is saved, so the count can pass it.
    static constexpr std::uint32_t kMaxHandles = 16000;
    std::uint32_t nextHandle_ = 1;
    std::uint32_t maxHandle_ = 0;
    // Keys are the normalised descriptions, values the handles. DeleteAll must clear the maps
    // together with the handles they refer to.
    std::map<std::tuple<std::uint32_t, int, std::uint32_t>, std::uint32_t> pens_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> brushes_;
    std::map<std::tuple<std::string, int, int, int>, std::uint32_t> fonts_;
    // Handles currently selected, 0 for unknown.
    std::uint32_t curPen_ = 0, curBrush_ = 0, curFont_ = 0;
    int rop_ = -1, bkMode_ = -1;
    std::uint32_t textColor_ = 0xFFFFFFFFu, bkColor_ = 0xFFFFFFFFu;
    bool clipSaved_ = false;
};

}  // namespace

std::vector<std::uint8_t> RecordingToEmf(const TRecordingCanvas& recording) {
    return TEmfWriter(recording.Width(), recording.Height()).Write(recording.Records());
}

// Builds the whole metafile in memory before the file is touched, and returns the result of the
// write.
bool SaveEmfFile(const TRecordingCanvas& recording, const std::string& fileName) {
    const std::vector<std::uint8_t> bytes = RecordingToEmf(recording);
    return WriteFileAtomic(fileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace vx
