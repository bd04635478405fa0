/*
 * Puts text, bitmaps and SVG on Qt's clipboard and reads text and SVG back; with no application
 * object, writes do nothing and reads return an empty string.
 */
#include "toolkit/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace vx {

namespace {
constexpr const char* kSvgMime = "image/svg+xml";
QClipboard* Board() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace

void SetClipboardText(std::string_view utf8) {
    if (auto* b = Board()) {
        // The length is passed because a string_view need not end in a zero byte.
        b->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
}

std::string ClipboardText() {
    auto* b = Board();
    return b ? b->text().toStdString() : std::string();
}

void SetClipboardBitmap(const TBitmap& bitmap) {
    if (auto* b = Board()) b->setImage(bitmap.Image());
}

void SetClipboardSvg(std::string_view svg) {
    auto* b = Board();
    if (!b) return;
    auto* data = new QMimeData;
    data->setData(kSvgMime, QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    b->setMimeData(data);
}

std::string ClipboardSvg() {
    auto* b = Board();
    if (!b || !b->mimeData() || !b->mimeData()->hasFormat(kSvgMime)) return {};
    return b->mimeData()->data(kSvgMime).toStdString();
}

}  // namespace vx
