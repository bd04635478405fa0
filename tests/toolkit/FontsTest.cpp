#include <gtest/gtest.h>

#include <QFontMetrics>

#include "toolkit/Canvas.h"
#include "toolkit/Fonts.h"
#include "toolkit/QtBridge.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

TEST(Fonts, WindowsFacesMapToInstalledOnes) {
    EXPECT_EQ(MapFontName("Arial"), "Liberation Sans");
    EXPECT_EQ(MapFontName("TAHOMA"), "DejaVu Sans");
    EXPECT_EQ(MapFontName("MS Sans Serif"), "DejaVu Sans");
    EXPECT_EQ(MapFontName("Symbol"), "DejaVu Sans");
    EXPECT_EQ(MapFontName("Courier New"), "Liberation Mono");
    EXPECT_EQ(MapFontName("Some Other"), "Some Other");
    EXPECT_TRUE(IsSymbolFont("symbol"));
    EXPECT_FALSE(IsSymbolFont("Symbola"));
}

TEST(Fonts, SymbolCharactersBecomeUnicode) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"D", "Δ"},
        {"m", "μ"},
        {"W", "Ω"},
        {"p", "π"},
        {"w", "ω"},
        {"a", "α"},
        {"b", "β"},
        {"j", "φ"},
        {"q", "θ"},
        {"l", "λ"},
        {"s", "σ"},
        {"t", "τ"},
        {"°", "°"},
        {"\xB1", "±"},         // a stray byte counts as the Symbol byte
        {"12 + 3", "12 + 3"},  // digits, blanks and + stay
        {"-", "−"},            // the Symbol minus
        {"Δ", "Δ"},            // already Unicode above U+00FF: unchanged
        {"Dj = 5°", "Δφ = 5°"},
    };
    for (const Case& c : cases) EXPECT_EQ(SymbolToUnicode(c.in), c.out) << c.in;
}

TEST(Fonts, SizeInPointsOrPixels) {
    TFont f;
    f.Size = 8;
    EXPECT_EQ(f.PixelHeight(), 11);
    EXPECT_EQ(f.Height(), -11);
    f.Size = 12;
    EXPECT_EQ(f.PixelHeight(), 16);
    f.Size = -13;
    EXPECT_EQ(f.PixelHeight(), 13);
    f.SetHeight(-20);
    EXPECT_EQ(f.Size, -20);
    // A positive height is the cell: the character height is smaller.
    f.Name = "Arial";
    f.SetHeight(23);
    EXPECT_LT(f.PixelHeight(), 23);
    EXPECT_GT(f.PixelHeight(), 17);
    const TFontMetrics m = TQtTextMetrics().Metrics(f);
    EXPECT_NEAR(m.Height, 23, 1);
}

// Widths are kept per font and text once measured: every font keeps its own, the second
// measurement gives the first one's, and both are what the font itself gives.
TEST(Fonts, KeptWidthsAreEachFontsOwn) {
    TFont plain;
    plain.Name = "Arial";
    plain.Size = -13;
    TFont bold = plain, big = plain, other = plain;
    bold.Style = fsBold;
    big.Size = -20;
    other.Name = "Courier New";
    const TQtTextMetrics metrics;
    for (const char* text : {"12,5", "-0,025", "Время, мс", "WWWWWWWW"})
        for (int round = 0; round < 2; ++round)
            for (const TFont& f : {plain, bold, big, other}) {
                const int own = QFontMetrics(ToQFont(f)).horizontalAdvance(QString::fromUtf8(text));
                EXPECT_EQ(metrics.TextWidth(f, text), own)
                    << text << " " << f.Name << " " << f.Size;
            }
    EXPECT_NE(metrics.TextWidth(plain, "WWWWWWWW"), metrics.TextWidth(big, "WWWWWWWW"));
}

TEST(Fonts, FixedMetricsCountCharactersNotBytes) {
    const TFixedTextMetrics fixed;
    TFont f;
    EXPECT_EQ(fixed.TextWidth(f, "Пуск"), 28);
    EXPECT_EQ(fixed.Metrics(f).Height, 13);
    EXPECT_EQ(fixed.Metrics(f).Ascent, 10);
    EXPECT_EQ(Utf8Length("aΔ€"), 3);
}

}  // namespace
}  // namespace vx
