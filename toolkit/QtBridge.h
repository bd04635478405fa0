// Toolkit-internal glue between the canvas types and Qt (not for use outside toolkit/).
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <string_view>

#include "toolkit/Canvas.h"

class QImage;

namespace vx {

// A TColor (system colours resolved) as an opaque Qt colour.
QColor ToQColor(TColor color);
// Qt's 0xAARRGGBB word of an opaque TColor and back.
inline unsigned ToRgb32(TColor c) {
    return 0xFF000000u | (static_cast<unsigned>(c & 0xFF) << 16) | (c & 0xFF00) |
           ((static_cast<unsigned>(c) >> 16) & 0xFF);
}
inline TColor FromRgb32(unsigned rgb) {
    return static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// The installed font standing in for the logical font (no rotation).
QFont ToQFont(const TFont& font);

class TBitmap;
// Backends of the painter: on a bitmap (a painter begun on demand) and on a painter that the
// caller keeps active.
// image is the bitmap's own image object, which stays in place for the bitmap's life.
std::unique_ptr<ICanvasBackend> MakeBitmapBackend(TBitmap& bitmap, QImage& image);
std::unique_ptr<ICanvasBackend> MakePainterBackend(QPainter& painter);

}  // namespace vx
