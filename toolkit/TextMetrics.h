// Text metrics: the installed fonts through Qt, and fixed metrics for tests.
#pragma once

#include "toolkit/Canvas.h"

namespace vx {

// The installed fonts (after MapFontName). Metrics are cached per font; any thread may
// measure.
class TQtTextMetrics : public TTextMetrics {
public:
    int TextWidth(const TFont& font, std::string_view text) const override;
    TFontMetrics Metrics(const TFont& font) const override;
};

// Every character (UTF-8 code point) CharWidth pixels wide, lines LineHeight high with
// Ascent above the baseline, whatever the font.
class TFixedTextMetrics : public TTextMetrics {
public:
    explicit TFixedTextMetrics(int charWidth = 7, int lineHeight = 13, int ascent = 10)
        : charWidth_(charWidth), lineHeight_(lineHeight), ascent_(ascent) {}
    int TextWidth(const TFont& font, std::string_view text) const override;
    TFontMetrics Metrics(const TFont& font) const override;

private:
    int charWidth_, lineHeight_, ascent_;
};

// Sets the default metrics for its lifetime (tests).
class TScopedTextMetrics {
public:
    explicit TScopedTextMetrics(const TTextMetrics& metrics)
        : previous_(SetDefaultTextMetrics(&metrics)) {}
    ~TScopedTextMetrics() { SetDefaultTextMetrics(previous_); }
    TScopedTextMetrics(const TScopedTextMetrics&) = delete;
    TScopedTextMetrics& operator=(const TScopedTextMetrics&) = delete;

private:
    const TTextMetrics* previous_;
};

// Number of UTF-8 code points.
int Utf8Length(std::string_view text);

}  // namespace vx
