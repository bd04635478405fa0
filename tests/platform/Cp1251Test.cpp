/*
 * Pins down the conversion between UTF-8 text and single-byte cp1251, first for each byte of the
 * code page and then for text that does not fit it. The later tests build on that conversion:
 * fixed fields and length-prefixed strings take UTF-8, store one byte per character and cut or pad
 * to a capacity. Case-insensitive comparison and upper-casing work on UTF-8 directly and cover
 * Latin and Cyrillic letters.
 */
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace vx {
namespace {

TEST(Cp1251, EveryMappedByteRoundTripsExactly) {
    std::string all;
    for (int b = 1; b <= 0xFF; ++b) {
        // Byte 0x98 has no character, so it cannot make the round trip. The loop starts at 1,
        // which leaves 255 - 1 = 254 bytes for the size check below.
        if (b == 0x98) continue;
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Cp1251ToUtf8(one);
        if (b >= 0x80) {
            EXPECT_GT(utf8.size(), 1u) << "byte " << b;  // a real character, not '?'
        }
        EXPECT_EQ(Utf8ToCp1251(utf8), one) << "byte " << b;
        all += one;
    }
    ASSERT_EQ(all.size(), 254u);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    // No two bytes share a character.
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (b == 0x98) continue;
        // If two bytes gave the same character, the way back could return just one of them, and
        // the other would fail here.
        EXPECT_EQ(CharToCp1251(Cp1251ToChar(static_cast<std::uint8_t>(b))), b);
    }
}

TEST(Cp1251, KnownCharacters) {
    struct Case {
        std::uint8_t byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x80, "Ђ"},      {0x85, "…"}, {0x88, "€"}, {0x96, "–"}, {0x97, "—"}, {0x99, "™"},
        {0xA0, "\u00A0"}, {0xA5, "Ґ"}, {0xA8, "Ё"}, {0xB2, "І"}, {0xB8, "ё"}, {0xB9, "№"},
        {0xBF, "ї"},      {0xC0, "А"}, {0xDF, "Я"}, {0xE0, "а"}, {0xFF, "я"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), std::string(1, static_cast<char>(c.byte)));
    }
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "?");
}

TEST(Cp1251, MissingAndMalformedBecomeQuestionMarks) {
    struct Case {
        std::string utf8;
        std::string cp1251;
    };
    // The number of marks depends on where decoding stops. A valid start that is cut short, such
    // as E2 82, gives one mark, while bytes that cannot begin or continue a character, as in the
    // overlong and surrogate forms, give one each.
    const Case cases[] = {
        {"中", "?"},
        {"a中b", "a?b"},
        {"\u0098", "?"},                // the character of nothing in the code page
        {"x\xF0\x9F\x98\x80y", "x?y"},  // four-byte character
        {"\xFF", "?"},                  // never a UTF-8 byte
        {"\xD0", "?"},                  // cut at the end
        {"\xE2\x82"
         "A",
         "?A"},                   // cut in the middle: one replacement
        {"\xC0\xAF", "??"},       // overlong form
        {"\xED\xA0\x80", "???"},  // surrogate
        {"\x80"
         "Я",
         "?\xDF"},  // stray continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
    EXPECT_EQ(Utf8Sanitize("ok\xE2\x82 ё"), "ok? ё");
}

TEST(Cp1251, FixedFieldCutsByCharactersAndPadsWithZeros) {
    std::array<std::uint8_t, 10> field;
    // The filler makes stale bytes visible: the four bytes after the text must be overwritten with
    // zeros, though the returned length leaves them out.
    field.fill(0xEE);
    // Six letters are twelve UTF-8 bytes but six bytes in the field.
    EXPECT_EQ(Cp1251ToField("Привет", field.data(), field.size()), 6u);
    const std::array<std::uint8_t, 10> expected = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0, 0, 0, 0};
    EXPECT_EQ(field, expected);
    EXPECT_EQ(FieldToUtf8(field.data(), field.size()), "Привет");

    std::array<std::uint8_t, 4> small;
    EXPECT_EQ(Cp1251ToField("Привет", small.data(), small.size()), 4u);
    EXPECT_EQ(FieldToUtf8(small.data(), small.size()), "Прив");  // full field, no terminator

    // An empty text still clears the whole field, so nothing of the earlier "Прив" survives.
    EXPECT_EQ(Cp1251ToField("", small.data(), small.size()), 0u);
    EXPECT_EQ(small, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(Cp1251, ShortStringKeepsItsLengthByteInBounds) {
    // The capacity of 8 does not count the length byte, so the buffer needs 9 bytes. The
    // 11-character text is cut to 8.
    std::array<std::uint8_t, 9> s;
    s.fill(0xEE);
    EXPECT_EQ(Cp1251ToShortString("Двигатель 1", s.data(), 8), 8u);
    EXPECT_EQ(s[0], 8);
    EXPECT_EQ(ShortStringToUtf8(s.data(), 8), "Двигател");

    Cp1251ToShortString("1-3", s.data(), 8);
    EXPECT_EQ(s, (std::array<std::uint8_t, 9>{3, '1', '-', '3', 0, 0, 0, 0, 0}));
    EXPECT_EQ(ShortStringToUtf8(s.data(), 8), "1-3");

    // A damaged length byte never reads past the capacity.
    s[0] = 200;
    // The length 200 is clamped to 8. The result is "1-3" and five zero bytes, since a zero does
    // not end a string that carries its length.
    EXPECT_EQ(ShortStringToUtf8(s.data(), 8).size(), 8u);
}

TEST(Cp1251, CaseRulesCoverLatinAndCyrillic) {
    EXPECT_TRUE(Utf8SameText("Осц", "осц"));
    EXPECT_TRUE(Utf8SameText("ЁЛКА", "ёлка"));
    EXPECT_TRUE(Utf8SameText("Main", "mAIN"));
    EXPECT_TRUE(Utf8SameText("Ґанок Їжак Ўсё", "ґанок їжак ўсё"));
    EXPECT_FALSE(Utf8SameText("Е", "Ё"));
    EXPECT_FALSE(Utf8SameText("Осц", "Осц."));
    EXPECT_FALSE(Utf8SameText("Osc", "Осс"));  // Latin and Cyrillic look-alikes differ

    EXPECT_EQ(Utf8UpperCase("-debug"), "-DEBUG");
    EXPECT_EQ(Utf8UpperCase("привет, ёж; ґ і џ"), "ПРИВЕТ, ЁЖ; Ґ І Џ");
    EXPECT_EQ(Utf8UpperCase("x\xFFy"), "X\xFFY");  // malformed bytes pass through

    // By plain byte values "a" (0x61) would come after "B" (0x42), so this order holds only if
    // case is folded before comparing.
    EXPECT_LT(Utf8CompareText("a", "B"), 0);
    EXPECT_GT(Utf8CompareText("б", "А"), 0);
    EXPECT_LT(Utf8CompareText("ab", "AbC"), 0);
    EXPECT_EQ(Utf8CompareText("", ""), 0);
}

}  // namespace
}  // namespace vx
