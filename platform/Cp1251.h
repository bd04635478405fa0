// Windows-1251 on disk, UTF-8 in memory. Every string inside a binary record and
// every ini file uses code page 1251; characters it lacks become '?'.
// Also the case rules that names in ini files and command lines need: ASCII and
// the Cyrillic letters of the code page, compared without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Returned by Utf8Next for a malformed sequence.
inline constexpr char32_t kInvalidChar = 0xFFFFFFFFu;

// Decodes the character at pos and moves pos past it. A malformed sequence yields
// kInvalidChar and pos moves past its longest valid-looking start (at least one
// byte), so one damaged character gives one replacement.
char32_t Utf8Next(std::string_view s, std::size_t& pos);
// Appends c as UTF-8; invalid code points (surrogates, above U+10FFFF) append '?'.
void Utf8Append(std::string& out, char32_t c);
// Copy of s in which every malformed sequence is replaced by '?'.
std::string Utf8Sanitize(std::string_view s);

// The character of a cp1251 byte; 0x98 has none and gives kInvalidChar.
char32_t Cp1251ToChar(std::uint8_t b);
// The cp1251 byte of a character, or -1 when the code page lacks it.
int CharToCp1251(char32_t c);

std::string Utf8ToCp1251(std::string_view utf8);
// The unmapped byte 0x98 becomes '?'.
std::string Cp1251ToUtf8(std::string_view cp1251);

// Fixed-size text fields of binary records. The text is encoded character by
// character until the field is full; the rest is zero-filled. Returns the number
// of text bytes written. A caller that needs a terminating zero passes size - 1.
std::size_t Cp1251ToField(std::string_view utf8, std::uint8_t* dst, std::size_t size);
// Reads a field up to its first zero byte (or its whole size).
std::string FieldToUtf8(const std::uint8_t* src, std::size_t size);

// Length-prefixed text of capacity N: one length byte followed by N bytes
// (N + 1 bytes in all, N <= 255). Longer texts are cut, unused bytes written as zero.
std::size_t Cp1251ToShortString(std::string_view utf8, std::uint8_t* dst, std::size_t capacity);
// A length byte beyond the capacity is outside input: it is cut to the capacity.
std::string ShortStringToUtf8(const std::uint8_t* src, std::size_t capacity);

// Upper case of a character: ASCII and the Cyrillic letters (Ё/ё and the other
// letters of code page 1251 included); every other character is returned as is.
char32_t UpperChar(char32_t c);
std::string Utf8UpperCase(std::string_view s);
// Compares without regard to letter case: < 0, 0 or > 0 by upper-cased characters.
int Utf8CompareText(std::string_view a, std::string_view b);
bool Utf8SameText(std::string_view a, std::string_view b);

}  // namespace vx
