/*
 * Turns face names into installed families and rewrites Symbol text as Unicode. MapFontName and
 * IsSymbolFont compare names through Lower, so ASCII case does not matter. SymbolToUnicode decodes
 * UTF-8, looks each character up in two tables and writes the result with AppendUtf8. The steps
 * are separate calls, and IsSymbolFont has to see the original face name, because the name
 * MapFontName gives for it no longer says symbol.
 */
#include "toolkit/Fonts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace vx {

namespace {

// The characters go through unsigned char because tolower is undefined for negative values, which
// bytes from 0x80 up would give where char is signed.
std::string Lower(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

// Symbol characters 0x20..0x7F and 0xA0..0xFF; 0 keeps the character.
constexpr std::array<char16_t, 96> kSymbolLow = {
    0,      0,      0x2200, 0,      0x2203, 0,      0,      0x220B,  // 20-27
    0,      0,      0x2217, 0,      0,      0x2212, 0,      0,       // 28-2F
    0,      0,      0,      0,      0,      0,      0,      0,       // 30-37
    0,      0,      0,      0,      0,      0,      0,      0,       // 38-3F
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 40-47
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 48-4F
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 50-57
    0x039E, 0x03A8, 0x0396, 0,      0x2234, 0,      0x22A5, 0,       // 58-5F
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03D5, 0x03B3,  // 60-67
    0x03B7, 0x03B9, 0x03C6, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 68-6F
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 70-77
    0x03BE, 0x03C8, 0x03B6, 0,      0,      0,      0x223C, 0,       // 78-7F
};
constexpr std::array<char16_t, 96> kSymbolHigh = {
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // A0-A7
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // A8-AF
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // B0-B7
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // B8-BF
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // C0-C7
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // C8-CF
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // D0-D7
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // D8-DF
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // E0-E7
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // E8-EF
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // F0-F7
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,       // F8-FF
};

// Picks one to four bytes by the size of cp: the lead byte carries the top bits, each later byte
// six more. U+03B1 gives 0xC0 | 0x0E = 0xCE, then 0x80 | 0x31 = 0xB1.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string MapFontName(std::string_view faceName) {
    // The lowered copy serves the comparisons; an unknown name goes back in the caller's own
    // spelling.
    const std::string n = Lower(faceName);
    if (n == "arial") return "Liberation Sans";
    if (n == "tahoma" || n == "ms sans serif" || n == "microsoft sans serif" || n == "symbol" ||
        n == "verdana" || n == "ms shell dlg" || n == "ms shell dlg 2" || n.empty())
        return "DejaVu Sans";
    if (n == "courier new" || n == "courier") return "Liberation Mono";
    if (n == "times new roman") return "Liberation Serif";
    return std::string(faceName);
}

bool IsSymbolFont(std::string_view faceName) {
    return Lower(faceName) == "symbol";
}

std::string SymbolToUnicode(std::string_view text) {
    std::string out;
    // A first guess, not a limit: one input byte can become three, as 0x22 does when it turns into
    // U+2200.
    out.reserve(text.size() * 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        std::size_t len = 1;
        // Decode one UTF-8 sequence; a stray byte counts as the Symbol byte itself.
        if (c >= 0xC0) {
            // The lead byte tells the length of the sequence, and the check after it keeps a
            // sequence cut off by the end of the text from being read past that end.
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            bool ok = i + need <= text.size();
            // Keeps the payload bits of the lead byte: five for two bytes, four for three, three
            // for four. For C2 B0, v starts as 2 and becomes 2 << 6 | 0x30 = 0xB0.
            std::uint32_t v = c & (0x3F >> (need - 1));
            for (std::size_t k = 1; ok && k < need; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                if ((b & 0xC0) != 0x80) ok = false;
                v = v << 6 | (b & 0x3F);
            }
            // On failure cp stays the single byte and len stays 1, so the bytes after it are
            // examined afresh.
            if (ok) {
                cp = v;
                len = need;
            }
        }
        char16_t mapped = 0;
        if (cp >= 0x20 && cp < 0x80)
            mapped = kSymbolLow[cp - 0x20];
        else if (cp >= 0xA0 && cp < 0x100)
            mapped = kSymbolHigh[cp - 0xA0];
        // Characters outside both table ranges arrive with mapped still 0 and so are written as
        // they came.
        AppendUtf8(out, mapped ? mapped : cp);
        i += len;
    }
    return out;
}

}  // namespace vx
