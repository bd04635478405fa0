// A device-independent picture with 24-bit colour semantics and its own canvas. Pixels are
// kept as 32-bit words (bytes B, G, R, unused) so that the painter's raster operations work on
// them; Bits24 hands the 24-bit B, G, R form to the routines that want it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/Color.h"
#include "toolkit/Geometry.h"
#include "toolkit/GuiHelpers.h"

class QImage;

namespace vx {

// Colour reduction of indexed pictures (numbered as the stored settings that choose them).
enum class TColorReduction : std::uint8_t {
    Quantize = 7,        // a palette fitted to the picture (median cut)
    WindowsPalette = 8,  // a fixed palette: the 16 standard colours for 4 bits, a 6x7x6
                         // colour cube plus greys for 8 bits
};

// The picture files the program reads.
enum class TPictureFormat : std::uint8_t { Bmp, Png, Gif };
// By the file's extension, case aside; false for any other.
bool PictureFormatOfFile(std::string_view fileName, TPictureFormat& format);

struct TPngOptions {
    int BitCount = 24;  // 24, 8 or 4 (8 and 4 write an indexed picture)
    TColorReduction Reduction = TColorReduction::Quantize;
    int Compression = 9;  // 0..9
};

class TBitmap {
public:
    TBitmap();
    // A width x height picture filled with fill.
    TBitmap(int width, int height, TColor fill = clWhite);
    TBitmap(const TBitmap& other);  // copies pixels and flags, not the canvas state
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;
    ~TBitmap();

    int Width() const;
    int Height() const;
    bool Empty() const { return Width() == 0 || Height() == 0; }
    TRect BoundsRect() const { return {0, 0, Width(), Height()}; }
    // Keeps the pixels of the common top-left part; new pixels are black. Negative sizes
    // count as 0.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    void Fill(TColor color);

    // Out of range: reads clNone, writes nothing.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);
    // Row y: Width() pixels of 4 bytes B, G, R, unused. Valid until the size changes.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;
    std::ptrdiff_t BytesPerLine() const;

    // The canvas drawing on this bitmap (created on first use, lives as long as the bitmap).
    TCanvas& Canvas();

    // Drawn with Draw, the pixels of TransparentColor are left out; clDefault takes the
    // colour of the bottom-left pixel, as Windows bitmaps do.
    bool Transparent = false;
    TColor TransparentColor = clDefault;
    // TransparentColor resolved (clDefault to the bottom-left pixel).
    TColor EffectiveTransparentColor() const;

    // Pixel-for-pixel equality of size and colours.
    bool SameImage(const TBitmap& other) const;

    // Reading BMP, PNG and GIF, the format chosen by the file's extension (".bmp", ".png",
    // ".gif", any case) or given. Only a whole picture is taken (see DecodePicture); a failed
    // read leaves the bitmap as it was.
    bool LoadFromFile(const std::string& fileName);
    bool LoadFromMemory(std::span<const std::uint8_t> data, TPictureFormat format);
    // Writing: BMP (24 bits) and PNG. SaveToFile chooses by the extension (".bmp", else PNG at
    // 24 bits). Files are replaced through a temporary file.
    bool SaveToFile(const std::string& fileName) const;
    bool SaveBmpFile(const std::string& fileName) const;
    bool SavePngFile(const std::string& fileName, const TPngOptions& options = {}) const;
    std::vector<std::uint8_t> SaveBmpToMemory() const;
    std::vector<std::uint8_t> SavePngToMemory(const TPngOptions& options = {}) const;

    // The Qt image behind the bitmap (RGB32), for code that talks to Qt directly. The writable
    // form ends the canvas's own painting first, so a painter may be begun on it.
    QImage& Image();
    const QImage& Image() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A 24-bit B, G, R copy of a bitmap's pixels that is written back when it is destroyed (or at
// Commit): the form FillBitmapRectAlpha and other byte-level routines of core/ work on.
class TBitmap24Access {
public:
    explicit TBitmap24Access(TBitmap& bitmap);
    ~TBitmap24Access();
    TBitmap24Access(const TBitmap24Access&) = delete;
    TBitmap24Access& operator=(const TBitmap24Access&) = delete;
    const TBitmap24& Bits() const { return view_; }
    void Commit();

private:
    TBitmap& bitmap_;
    std::vector<std::uint8_t> bytes_;
    TBitmap24 view_;
};

// FillBitmapRectAlpha on a bitmap (same arithmetic, through a 24-bit copy of the rectangle).
void FillBitmapRectAlpha(TBitmap& bitmap, const TRect& r, TColor color, TTransparency t);

// An indexed form of a picture for 4- and 8-bit pictures.
struct TIndexedImage {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Palette;        // at most 1 << bitCount entries
    std::vector<std::uint8_t> Indices;  // Width * Height, row by row
};
// Reduces to at most 1 << bitCount colours (bitCount 1..8) with the nearest palette colour
// for every pixel (no dithering).
TIndexedImage ReduceColors(const TBitmap& bitmap, TColorReduction reduction, int bitCount);

}  // namespace vx
