/*
 * Keeps a picture in a QImage that is either null or RGB32, and reads, writes, compares and edits
 * it. Decoded pictures are converted to that one format before they replace the old pixels, so the
 * pixel routines can count on four bytes per pixel. The canvas is made on first use for the same
 * image, which is why assignment, resizing, loading and the writable Image() flush it first.
 * Saving encodes in memory and then writes the file in one step. A separate access object lends
 * the pixels out as packed 24-bit rows and copies them back.
 */
#include "toolkit/Bitmap.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/Files.h"
#include "toolkit/ImageCodecs.h"
#include "toolkit/QtBridge.h"

namespace vx {

struct TBitmap::Impl {
    QImage image;  // null while empty, else Format_RGB32
    // Declared after image so that it is destroyed first, while the image its backend was made
    // with still exists.
    std::unique_ptr<TCanvas> canvas;

    void Flush() {
        if (canvas) canvas->Backend().Flush();
    }
};

namespace {

QImage NewImage(int w, int h, TColor fill) {
    if (w <= 0 || h <= 0) return {};
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull()) return {};  // allocation refused
    // clNone counts as black here, whereas Fill leaves the pixels alone for it.
    img.fill(ToRgb32(ColorToRGB(fill == clNone ? clBlack : fill)));
    return img;
}

// Any image as opaque RGB32; translucent pixels are laid over white.
QImage ToRgb32Image(const QImage& src) {
    if (src.isNull()) return {};
    // Blending is needed only when there is an alpha channel; other images are just converted.
    // Black at alpha 128, laid over white, ends near 127 in each channel.
    if (!src.hasAlphaChannel()) return src.convertToFormat(QImage::Format_RGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, src);
    p.end();
    return out;
}

}  // namespace

TBitmap::TBitmap() : d_(std::make_unique<Impl>()) {}

TBitmap::TBitmap(int width, int height, TColor fill) : TBitmap() {
    d_->image = NewImage(width, height, fill);
}

TBitmap::TBitmap(const TBitmap& other)
    : Transparent(other.Transparent),
      TransparentColor(other.TransparentColor),
      d_(std::make_unique<Impl>()) {
    // QImage shares its data until one side writes, so this is cheap even for large pictures. The
    // new bitmap makes its own canvas when first asked.
    d_->image = other.d_->image;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this == &other) return *this;
    // Painting still open on the old pixels has to end before they are replaced. The canvas object
    // itself is kept, so a reference obtained from Canvas() stays valid.
    d_->Flush();
    d_->image = other.d_->image;
    Transparent = other.Transparent;
    TransparentColor = other.TransparentColor;
    return *this;
}

// The canvas stays with its bitmap object; only the pixels move.
TBitmap::TBitmap(TBitmap&& other) noexcept
    : Transparent(other.Transparent),
      TransparentColor(other.TransparentColor),
      d_(std::make_unique<Impl>()) {
    other.d_->Flush();
    d_->image = std::move(other.d_->image);
    // Setting the source to a null image leaves it a usable empty bitmap; it keeps its own Impl
    // and canvas.
    other.d_->image = QImage();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this == &other) return *this;
    d_->Flush();
    other.d_->Flush();
    d_->image = std::move(other.d_->image);
    other.d_->image = QImage();
    Transparent = other.Transparent;
    TransparentColor = other.TransparentColor;
    return *this;
}

TBitmap::~TBitmap() {
    if (d_) d_->Flush();
}

int TBitmap::Width() const {
    return d_->image.width();
}

int TBitmap::Height() const {
    return d_->image.height();
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    d_->Flush();
    QImage img = NewImage(width, height, clBlack);
    // A null new image gives zero rows to copy, so a zero size or a refused allocation leaves the
    // bitmap empty. Going from 10 x 10 to 20 x 5 copies 5 rows of 10 pixels, 40 bytes each, and
    // the right half stays black.
    const int cw = std::min(width, Width()), ch = img.isNull() ? 0 : std::min(height, Height());
    for (int y = 0; y < ch; ++y)
        std::memcpy(img.scanLine(y), d_->image.constScanLine(y), static_cast<std::size_t>(cw) * 4);
    d_->image = std::move(img);
}

void TBitmap::Fill(TColor color) {
    if (Empty() || color == clNone) return;
    d_->image.fill(ToRgb32(ColorToRGB(color)));
}

TColor TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clNone;
    // The image behind d_ is not const even in a const method, so scanLine could detach shared
    // data and copy the whole picture for one read; constScanLine does not.
    return FromRgb32(reinterpret_cast<const QRgb*>(d_->image.constScanLine(y))[x]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height() || color == clNone) return;
    reinterpret_cast<QRgb*>(d_->image.scanLine(y))[x] = ToRgb32(ColorToRGB(color));
}

std::uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= Height()) return nullptr;
    return d_->image.scanLine(y);
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    if (y < 0 || y >= Height()) return nullptr;
    return d_->image.constScanLine(y);
}

std::ptrdiff_t TBitmap::BytesPerLine() const {
    return d_->image.isNull() ? 0 : d_->image.bytesPerLine();
}

TCanvas& TBitmap::Canvas() {
    if (!d_->canvas) d_->canvas = std::make_unique<TCanvas>(MakeBitmapBackend(*this, d_->image));
    return *d_->canvas;
}

TColor TBitmap::EffectiveTransparentColor() const {
    if (TransparentColor != clDefault) return TransparentColor;
    return Empty() ? clNone : Pixel(0, Height() - 1);
}

bool TBitmap::SameImage(const TBitmap& other) const {
    if (Width() != other.Width() || Height() != other.Height()) return false;
    // The fourth byte of a pixel is unused, so the mask leaves it out: 0xFF102030 and 0x00102030
    // count as equal. Two empty bitmaps are the same, as the loops do not run.
    for (int y = 0; y < Height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(other.ScanLine(y));
        for (int x = 0; x < Width(); ++x)
            if (((a[x] ^ b[x]) & 0xFFFFFFu) != 0) return false;
    }
    return true;
}

bool PictureFormatOfFile(std::string_view fileName, TPictureFormat& format) {
    const std::size_t dot = fileName.rfind('.');
    // A slash after the last dot means that the dot belongs to a directory, so "a.b/pic" has no
    // extension, while "pic.PNG" gives ".png" below.
    if (dot == std::string_view::npos || fileName.find('/', dot) != std::string_view::npos)
        return false;
    std::string ext(fileName.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".bmp")
        format = TPictureFormat::Bmp;
    else if (ext == ".png")
        format = TPictureFormat::Png;
    else if (ext == ".gif")
        format = TPictureFormat::Gif;
    else
        return false;
    return true;
}

bool TBitmap::LoadFromFile(const std::string& fileName) {
    TPictureFormat format;
    if (!PictureFormatOfFile(fileName, format)) return false;
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) return false;
    return LoadFromMemory({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                          format);
}

bool TBitmap::LoadFromMemory(std::span<const std::uint8_t> data, TPictureFormat format) {
    // Decoding into a local image first is what keeps the old picture when the data cannot be
    // read.
    QImage rgb = ToRgb32Image(DecodePicture(data, format));
    if (rgb.isNull()) return false;
    d_->Flush();
    d_->image = std::move(rgb);
    return true;
}

bool TBitmap::SaveToFile(const std::string& fileName) const {
    // Only ".bmp" has to be recognised, so the last four characters are enough; a shorter name
    // gives an empty string and is written as PNG.
    std::string ext = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".bmp" ? SaveBmpFile(fileName) : SavePngFile(fileName);
}

namespace {

bool WriteBytes(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
    // Empty output means there was nothing to encode; stopping here keeps an existing file from
    // being replaced by an empty one.
    if (bytes.empty()) return false;
    return WriteFileAtomic(fileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace

bool TBitmap::SaveBmpFile(const std::string& fileName) const {
    return WriteBytes(fileName, SaveBmpToMemory());
}

bool TBitmap::SavePngFile(const std::string& fileName, const TPngOptions& options) const {
    return WriteBytes(fileName, SavePngToMemory(options));
}

std::vector<std::uint8_t> TBitmap::SaveBmpToMemory() const {
    return EncodeBmp24(*this);
}

std::vector<std::uint8_t> TBitmap::SavePngToMemory(const TPngOptions& options) const {
    if (Empty()) return {};
    const int level = std::clamp(options.Compression, 0, 9);
    // Any BitCount other than 4 or 8 is written as RGB, and Reduction then has no effect.
    if (options.BitCount == 4 || options.BitCount == 8)
        return EncodePngIndexed(ReduceColors(*this, options.Reduction, options.BitCount),
                                options.BitCount, level);
    return EncodePngRgb(*this, level);
}

QImage& TBitmap::Image() {
    d_->Flush();  // whoever paints on the image next needs it to themselves
    return d_->image;
}

const QImage& TBitmap::Image() const {
    return d_->image;
}

// ---- 24-bit access ----

TBitmap24Access::TBitmap24Access(TBitmap& bitmap) : bitmap_(bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    // Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and get (15 + 3) & ~3 =
    // 16, while 4 pixels fill their 12 exactly.
    const std::ptrdiff_t stride = (3 * w + 3) & ~3;
    bytes_.assign(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.ScanLine(y);
        std::uint8_t* dst = bytes_.data() + y * stride;
        for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
    }
    view_ = TBitmap24{bytes_.data(), w, h, stride};
}

TBitmap24Access::~TBitmap24Access() {
    // This writes back even after an earlier Commit, so direct changes to the bitmap during the
    // object's life are overwritten in the common part.
    Commit();
}

void TBitmap24Access::Commit() {
    // The bitmap may have been resized meanwhile; only the common part goes back.
    const int w = std::min(view_.width, bitmap_.Width()),
              h = std::min(view_.height, bitmap_.Height());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bytes_.data() + y * view_.stride;
        std::uint8_t* dst = bitmap_.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            std::memcpy(dst + 4 * x, src + 3 * x, 3);
            // The 24-bit copy has no fourth byte; Qt expects 0xFF there in an RGB32 pixel.
            dst[4 * x + 3] = 0xFF;
        }
    }
}

void FillBitmapRectAlpha(TBitmap& bitmap, const TRect& r, TColor color, TTransparency t) {
    if (t >= 100 || bitmap.Empty()) return;
    // The copy spans the whole bitmap, however small r is, and returns to it when access is
    // destroyed, after the fill. The call below takes the 24-bit view and so selects another
    // overload instead of recursing.
    TBitmap24Access access(bitmap);
    vx::FillBitmapRectAlpha(access.Bits(), r.Left, r.Top, r.Right, r.Bottom, color, t);
}

}  // namespace vx
