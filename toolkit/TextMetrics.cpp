#include "toolkit/TextMetrics.h"

#include <QFontMetrics>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "toolkit/Fonts.h"
#include "toolkit/QtBridge.h"

namespace vx {

namespace {

constexpr int kDefaultPoints = 8;

int PointsToPixels(int points) {
    return (points * ScreenPixelsPerInch + 36) / 72;
}

std::atomic<const TTextMetrics*> gMetrics{nullptr};

// Metrics objects of the fonts seen so far; fonts of a program are few. Text is measured
// in the GUI thread and in workers (picture exports, analyses): the cache and every use
// of a cached object are under one lock, since the objects share their font data.
std::mutex gCacheMutex;

template <class F>
auto WithMetrics(const TFont& font, F f) {
    using Key = std::tuple<std::string, int, int>;
    // Never destroyed: font objects must not outlive the application object's font system.
    static auto& cache = *new std::map<Key, QFontMetrics>;
    Key key{font.Name, font.PixelHeight(), font.Style};
    std::lock_guard lock(gCacheMutex);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 256) cache.clear();
        it = cache.emplace(key, QFontMetrics(ToQFont(font))).first;
    }
    return f(it->second);
}

}  // namespace

int TFont::PixelHeight() const {
    if (Size > 0) return std::max(1, PointsToPixels(Size));
    if (Size < 0) return -Size;
    return PointsToPixels(kDefaultPoints);
}

void TFont::SetHeight(int height) {
    if (height < 0) {
        Size = height;
    } else if (height == 0) {
        Size = kDefaultPoints;
    } else {
        // A cell height: take off the internal leading in the proportion of the real font.
        TFont probe = *this;
        probe.Size = -100;
        const double cell =
            std::max(WithMetrics(probe, [](const QFontMetrics& fm) { return fm.height(); }), 1);
        Size = -std::max(1, static_cast<int>(std::lround(height * 100.0 / cell)));
    }
}

QColor ToQColor(TColor color) {
    const TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QFont ToQFont(const TFont& font) {
    QFont f(QString::fromStdString(MapFontName(font.Name)));
    f.setPixelSize(font.PixelHeight());
    f.setBold((font.Style & fsBold) != 0);
    f.setItalic((font.Style & fsItalic) != 0);
    f.setUnderline((font.Style & fsUnderline) != 0);
    f.setStrikeOut((font.Style & fsStrikeOut) != 0);
    f.setKerning(false);  // widths add up character by character, as the system's do
    return f;
}

int TQtTextMetrics::TextWidth(const TFont& font, std::string_view text) const {
    if (text.empty()) return 0;
    // A chart measures the same few dozen labels at every paint while it picks its steps;
    // shaping them anew costs more than the rest of its layout. Widths of a font are fixed.
    using Key = std::tuple<std::string, int, int, std::string>;
    static auto& widths = *new std::map<Key, int, std::less<>>;
    Key key{font.Name, font.PixelHeight(), font.Style, std::string(text)};
    {
        std::lock_guard lock(gCacheMutex);
        if (const auto it = widths.find(key); it != widths.end()) return it->second;
    }
    const QString q = ToQString(text);
    const int w =
        WithMetrics(font, [&](const QFontMetrics& fm) { return fm.horizontalAdvance(q); });
    std::lock_guard lock(gCacheMutex);
    if (widths.size() >= 4096) widths.clear();
    widths.emplace(std::move(key), w);
    return w;
}

TFontMetrics TQtTextMetrics::Metrics(const TFont& font) const {
    TFontMetrics m = WithMetrics(font, [](const QFontMetrics& fm) {
        TFontMetrics r;
        r.Ascent = fm.ascent();
        r.Descent = fm.descent();
        r.ExternalLeading = std::max(0, fm.leading());
        r.AveCharWidth = fm.averageCharWidth();
        r.MaxCharWidth = fm.maxWidth();
        return r;
    });
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = std::max(0, m.Height - font.PixelHeight());
    return m;
}

int Utf8Length(std::string_view text) {
    int n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

int TFixedTextMetrics::TextWidth(const TFont&, std::string_view text) const {
    return charWidth_ * Utf8Length(text);
}

TFontMetrics TFixedTextMetrics::Metrics(const TFont&) const {
    TFontMetrics m;
    m.Height = lineHeight_;
    m.Ascent = ascent_;
    m.Descent = lineHeight_ - ascent_;
    m.AveCharWidth = charWidth_;
    m.MaxCharWidth = charWidth_;
    return m;
}

const TTextMetrics& DefaultTextMetrics() {
    static const TQtTextMetrics real;
    const TTextMetrics* set = gMetrics.load(std::memory_order_acquire);
    return set ? *set : real;
}

const TTextMetrics* SetDefaultTextMetrics(const TTextMetrics* metrics) {
    return gMetrics.exchange(metrics, std::memory_order_acq_rel);
}

}  // namespace vx
