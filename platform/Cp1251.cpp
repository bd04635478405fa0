/*
 * Converts text one character at a time: Utf8Next decodes UTF-8 to a code point, CharToCp1251 and
 * Cp1251ToChar map between code points and bytes, and Utf8Append encodes. The field and
 * short-string functions put fixed sizes around these steps, and the case functions use the same
 * decoder. Damaged input does not stop a conversion: kInvalidChar travels through the steps and
 * ends as '?', or as the original bytes in Utf8UpperCase. The only shared state is the reverse
 * table, built on first use and constant afterwards.
 */
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>

namespace vx {
namespace {

constexpr char32_t kNone = kInvalidChar;

// Characters of bytes 0x80..0xFF; 0xC0..0xFF are the contiguous А..я.
constexpr std::array<char32_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kNone,  0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

struct ReverseEntry {
    char32_t c;
    std::uint8_t b;
};

// Characters of 0x80..0xBF sorted for binary search.
const std::array<ReverseEntry, 63>& ReverseTable() {
    // The 64 bytes of kHigh less the one without a character make 63 entries, so the array is
    // filled exactly. A static local is initialised once, even when several threads call at the
    // same time.
    static const std::array<ReverseEntry, 63> table = [] {
        std::array<ReverseEntry, 63> t{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < kHigh.size(); ++i) {
            if (kHigh[i] != kNone) t[n++] = {kHigh[i], static_cast<std::uint8_t>(0x80 + i)};
        }
        std::sort(t.begin(), t.end(),
                  [](const ReverseEntry& a, const ReverseEntry& b) { return a.c < b.c; });
        return t;
    }();
    return table;
}

bool IsCont(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

// pos must be less than s.size(), because the first byte is read without a check.
char32_t Utf8Next(std::string_view s, std::size_t& pos) {
    const std::size_t n = s.size();
    const unsigned char b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t c = 0;
    // Narrowing the second byte is enough to keep out overlong forms, surrogates and values above
    // U+10FFFF, so the finished c needs no check of its own.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte sequences start at 0xC2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        // A stray continuation byte or an impossible start byte is consumed alone, so loops over
        // the text always move forward.
        ++pos;
        return kInvalidChar;
    }
    std::size_t p = pos + 1;
    for (int i = 1; i < len; ++i, ++p) {
        if (p >= n) {
            pos = p;
            return kInvalidChar;
        }
        const unsigned char b = static_cast<unsigned char>(s[p]);
        const bool ok = i == 1 ? (b >= lo && b <= hi) : IsCont(b);
        if (!ok) {
            // The offending byte is not consumed, since it may begin the next character: E2 41
            // gives one kInvalidChar and then 'A'.
            pos = p;
            return kInvalidChar;
        }
        // Each continuation byte adds six bits. For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    pos = p;
    return c;
}

void Utf8Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back('?');
            return;
        }
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // kInvalidChar would also end here, as it lies above the last code point.
        out.push_back('?');
    }
}

std::string Utf8Sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Well-formed characters are copied as their original bytes, so valid text comes out
        // identical.
        const std::size_t start = pos;
        const char32_t c = Utf8Next(s, pos);
        if (c == kInvalidChar)
            out.push_back('?');
        else
            out.append(s.substr(start, pos - start));
    }
    return out;
}

char32_t Cp1251ToChar(std::uint8_t b) {
    if (b < 0x80) return b;
    // The top 64 bytes follow Unicode order from U+0410, so 0xE0 gives 0x0430. Only 0x80..0xBF
    // need the table.
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return kHigh[b - 0x80];
}

int CharToCp1251(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(0xC0 + (c - 0x0410));
    const auto& t = ReverseTable();
    auto it = std::lower_bound(t.begin(), t.end(), c,
                               [](const ReverseEntry& e, char32_t v) { return e.c < v; });
    // kInvalidChar is greater than every entry, so the search runs to the end and gives -1. That
    // is why callers can pass the result of Utf8Next straight in.
    if (it != t.end() && it->c == c) return it->b;
    return -1;
}

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const int b = CharToCp1251(Utf8Next(utf8, pos));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    // Only an estimate: a Cyrillic letter takes two bytes and some signs three, and the string
    // grows when that is not enough.
    out.reserve(cp1251.size() + cp1251.size() / 2);
    for (char ch : cp1251) {
        const char32_t c = Cp1251ToChar(static_cast<std::uint8_t>(ch));
        Utf8Append(out, c == kInvalidChar ? U'?' : c);
    }
    return out;
}

std::size_t Cp1251ToField(std::string_view utf8, std::uint8_t* dst, std::size_t size) {
    std::size_t n = 0;
    std::size_t pos = 0;
    // Each character is one byte in the code page, so a full field never holds half of one.
    while (n < size && pos < utf8.size()) {
        const int b = CharToCp1251(Utf8Next(utf8, pos));
        dst[n++] = b < 0 ? '?' : static_cast<std::uint8_t>(b);
    }
    // Clearing the rest keeps old buffer contents out of the record. A full field gets no zero
    // byte at all.
    std::fill(dst + n, dst + size, std::uint8_t{0});
    return n;
}

std::string FieldToUtf8(const std::uint8_t* src, std::size_t size) {
    // Without a zero byte find returns the end of the field, so a completely filled field is read
    // whole.
    const std::uint8_t* end = std::find(src, src + size, std::uint8_t{0});
    return Cp1251ToUtf8(
        std::string_view(reinterpret_cast<const char*>(src), static_cast<std::size_t>(end - src)));
}

std::size_t Cp1251ToShortString(std::string_view utf8, std::uint8_t* dst, std::size_t capacity) {
    // The length must fit in one byte. With a larger capacity only the first 256 bytes of dst are
    // written, and the rest is left as it was.
    capacity = std::min<std::size_t>(capacity, 255);
    const std::size_t n = Cp1251ToField(utf8, dst + 1, capacity);
    dst[0] = static_cast<std::uint8_t>(n);
    return n;
}

std::string ShortStringToUtf8(const std::uint8_t* src, std::size_t capacity) {
    // A length byte of 200 with a capacity of 20 reads 20 characters.
    const std::size_t n = std::min<std::size_t>(src[0], std::min<std::size_t>(capacity, 255));
    return Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(src + 1), n));
}

char32_t UpperChar(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
    if (c >= 0x0430 && c <= 0x044F) return c - 0x20;  // а..я
    // These letters lie 0x50 above their capitals, not 0x20 as in the row before: 0x0451 becomes
    // 0x0401.
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;  // ѐ..џ, ё included
    if (c == 0x0491) return 0x0490;                   // ґ
    return c;
}

std::string Utf8UpperCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        const char32_t c = Utf8Next(s, pos);
        const char32_t u = c == kInvalidChar ? c : UpperChar(c);
        // An unchanged character is copied from the source, so only letters that really change are
        // encoded again.
        if (u == c)
            out.append(s.substr(start, pos - start));  // malformed bytes pass unchanged
        else
            Utf8Append(out, u);
    }
    return out;
}

int Utf8CompareText(std::string_view a, std::string_view b) {
    std::size_t pa = 0, pb = 0;
    while (pa < a.size() && pb < b.size()) {
        const std::size_t sa = pa, sb = pb;
        char32_t ca = Utf8Next(a, pa);
        char32_t cb = Utf8Next(b, pb);
        // Malformed bytes order after every character, by their first byte.
        ca = ca == kInvalidChar ? 0x110000 + static_cast<unsigned char>(a[sa]) : UpperChar(ca);
        // Values from 0x110000 up cannot collide with a real character. Only the first byte of a
        // malformed stretch counts, so two stretches that begin alike compare equal even when
        // their lengths differ.
        cb = cb == kInvalidChar ? 0x110000 + static_cast<unsigned char>(b[sb]) : UpperChar(cb);
        // The order is by code point, not alphabetical: Ё (0x0401) comes before А (0x0410).
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // At least one text has ended with no difference found. If only one has, it is the beginning
    // of the other and orders first, as "ab" does before "ABC".
    const bool aDone = pa >= a.size(), bDone = pb >= b.size();
    if (aDone && bDone) return 0;
    return aDone ? -1 : 1;
}

bool Utf8SameText(std::string_view a, std::string_view b) {
    return Utf8CompareText(a, b) == 0;
}

}  // namespace vx
