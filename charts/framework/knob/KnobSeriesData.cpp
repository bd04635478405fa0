/*
 * Converts a series to a tagged byte stream and back. WriteSeriesData emits a list tag, the count,
 * the fields of each item and a closing null tag through TWriter; ReadSeriesData expects the same
 * order through TReader and yields nothing on a mismatch. Values travel as 80-bit extended
 * numbers, converted bit by bit by DoubleToExtended and ExtendedToDouble, so no native extended
 * type is needed. A new field has to be added to both directions and to kMinItemBytes.
 */
#include "charts/framework/knob/KnobSeriesData.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"

namespace vx {

namespace {

// These numbers are the first byte of each stored element, so changing one makes existing data
// unreadable.
enum : std::uint8_t {
    kNull = 0,
    kList = 1,
    kInt8 = 2,
    kInt16 = 3,
    kInt32 = 4,
    kExtended = 5,
    kString = 6,
    kFalse = 8,
    kTrue = 9,
    kLString = 12,
    kUtf8String = 20,
};

// Per item at least: extended (11), two empty texts (2 each), a Boolean (1), two int8 (2 each).
constexpr std::size_t kMinItemBytes = 11 + 2 + 1 + 2 + 2 + 2;

constexpr std::uint64_t kMask52 = (std::uint64_t{1} << 52) - 1;
constexpr int kExtendedBias = 16383;

// m shifted right by n bits, rounded to nearest with halves to even.
std::uint64_t RoundShiftRight(std::uint64_t m, int n) {
    if (n <= 0) return m;
    if (n > 64) return 0;
    // A shift by 64 is undefined in C++, hence the separate case. Halves go to the even neighbour:
    // 5 shifted by 1 gives 2, and 7 gives 4.
    const std::uint64_t q = n == 64 ? 0 : m >> n;
    const std::uint64_t rem = n == 64 ? m : m & ((std::uint64_t{1} << n) - 1);
    const std::uint64_t half = std::uint64_t{1} << (n - 1);
    return rem > half || (rem == half && (q & 1)) ? q + 1 : q;
}

class TWriter {
public:
    void Tag(std::uint8_t tag) { out_.push_back(tag); }
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void U32(std::uint32_t v) {
        // Lowest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Picks the shortest form that holds the value: 100 takes two bytes with its tag, 200 three
    // and 40000 five.
    void Integer(std::int32_t v) {
        if (v >= -128 && v <= 127) {
            Tag(kInt8);
            out_.push_back(static_cast<std::uint8_t>(v));
        } else if (v >= -32768 && v <= 32767) {
            Tag(kInt16);
            const auto u = static_cast<std::uint16_t>(v);
            out_.push_back(static_cast<std::uint8_t>(u));
            out_.push_back(static_cast<std::uint8_t>(u >> 8));
        } else {
            Tag(kInt32);
            U32(static_cast<std::uint32_t>(v));
        }
    }
    // The length counts bytes, not characters. Text outside ASCII is tagged as UTF-8; the two
    // plain string tags carry ASCII here, which reads back unchanged although TReader decodes them
    // as code page 1251.
    void Text(std::string_view utf8) {
        bool ascii = true;
        for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (!ascii) {
            Tag(kUtf8String);
            U32(static_cast<std::uint32_t>(utf8.size()));
        } else if (utf8.size() <= 255) {
            Tag(kString);
            out_.push_back(static_cast<std::uint8_t>(utf8.size()));
        } else {
            Tag(kLString);
            U32(static_cast<std::uint32_t>(utf8.size()));
        }
        Bytes(utf8.data(), utf8.size());
    }
    std::vector<std::uint8_t>& Out() { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

// Failure is sticky: once ok() is false it stays so, which lets a caller read several fields and
// check once.
class TReader {
public:
    explicit TReader(std::span<const std::uint8_t> bytes) : r_(bytes) {}
    bool ok() const { return ok_ && r_.ok(); }
    std::size_t remaining() const { return r_.remaining(); }
    void Fail() { ok_ = false; }

    void Expect(std::uint8_t tag) {
        if (r_.u8() != tag) Fail();
    }
    std::int32_t Integer() {
        switch (r_.u8()) {
            case kInt8:
                return r_.i8();
            case kInt16:
                return r_.i16();
            case kInt32:
                return r_.i32();
            default:
                Fail();
                return 0;
        }
    }
    double Value() {
        if (r_.u8() != kExtended) {
            Fail();
            return 0;
        }
        std::array<std::uint8_t, 10> b{};
        r_.bytes(b.data(), b.size());
        const std::optional<double> v = ExtendedToDouble(b);
        if (!v) Fail();
        return v.value_or(0);
    }
    std::string Text() {
        const std::uint8_t tag = r_.u8();
        std::int64_t length = 0;
        if (tag == kString)
            length = r_.u8();
        else if (tag == kLString || tag == kUtf8String)
            length = r_.i32();
        else
            Fail();
        // The length is checked against what is left before memory is reserved, so a damaged
        // length cannot request a huge string.
        if (!ok() || length < 0 || static_cast<std::uint64_t>(length) > r_.remaining()) {
            Fail();
            return {};
        }
        std::string raw(static_cast<std::size_t>(length), '\0');
        r_.bytes(raw.data(), raw.size());
        return tag == kUtf8String ? Utf8Sanitize(raw) : Cp1251ToUtf8(raw);
    }
    bool Boolean() {
        const std::uint8_t tag = r_.u8();
        if (tag != kFalse && tag != kTrue) Fail();
        return tag == kTrue;
    }

private:
    ByteReader r_;
    bool ok_ = true;
};

}  // namespace

std::array<std::uint8_t, 10> DoubleToExtended(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 63) << 15);
    const int e = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t frac = bits & kMask52;
    std::uint64_t m = 0;
    int exponent = 0;
    if (e == 0x7FF) {  // infinity or NaN
        exponent = 0x7FFF;
        // Extended numbers store the leading 1 that a double implies, at bit 63; the 52 fraction
        // bits follow directly below it. The value 1.0 becomes exponent 16383 with just bit 63
        // set.
        m = (std::uint64_t{1} << 63) | (frac << 11);
        if (frac != 0) m |= std::uint64_t{1} << 62;
    } else if (e != 0) {
        exponent = e - 1023 + kExtendedBias;
        m = (std::uint64_t{1} << 63) | (frac << 11);
    } else if (frac != 0) {  // subnormal doubles are normal extended values
        // Shifts the highest set bit up to bit 63 and lowers the exponent to match. The smallest
        // double, with frac 1, gets exponent 16383 - 1074 = 15309.
        const int top = 63 - std::countl_zero(frac);
        m = frac << (63 - top);
        exponent = kExtendedBias - 1074 + top;
    }
    std::array<std::uint8_t, 10> out{};
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m >> (8 * i));
    const auto se = static_cast<std::uint16_t>(sign | exponent);
    out[8] = static_cast<std::uint8_t>(se);
    out[9] = static_cast<std::uint8_t>(se >> 8);
    return out;
}

std::optional<double> ExtendedToDouble(std::span<const std::uint8_t, 10> b) {
    const std::uint64_t m = LoadU64(b.data());
    const int se = b[8] | (b[9] << 8);
    const std::uint64_t sign = static_cast<std::uint64_t>(se >> 15) << 63;
    const int e = se & 0x7FFF;
    // Infinity and NaN are refused, as are finite numbers beyond the range of a double further
    // down.
    if (e == 0x7FFF) return std::nullopt;
    if (m == 0) return std::bit_cast<double>(sign);
    // value = m * 2^(e' - 16383 - 63), denormals counted with the exponent 1
    const int scale = (e == 0 ? 1 : e) - kExtendedBias - 63;
    // Works from the highest set bit instead of assuming bit 63, so mantissas that are not
    // normalised convert as well.
    const int top = 63 - std::countl_zero(m);
    int E = top + scale;  // the value is 1.x * 2^E
    if (E > 1023) return std::nullopt;
    std::uint64_t bits = 0;
    if (E >= -1022) {
        // Brings the mantissa to 53 bits. The leading one is masked off below because a double
        // does not store it.
        std::uint64_t q = top > 52 ? RoundShiftRight(m, top - 52) : m << (52 - top);
        if (q >> 53) {  // rounding carried into the next power of two
            q >>= 1;
            ++E;
            if (E > 1023) return std::nullopt;
        }
        bits = (static_cast<std::uint64_t>(E + 1023) << 52) | (q & kMask52);
    } else {
        // Subnormal: a count of 2^-1074. A carry to 2^52 is the smallest normal, as the
        // bit pattern says.
        const int shift = -(scale + 1074);
        bits = shift <= 0 ? m << -shift : RoundShiftRight(m, shift);
    }
    return std::bit_cast<double>(sign | bits);
}

// The Angle of an item is not stored.
std::vector<std::uint8_t> WriteSeriesData(const TSeriesValues& series) {
    TWriter w;
    w.Tag(kList);
    w.Integer(static_cast<std::int32_t>(series.size()));
    for (const TSeriesValue& item : series) {
        w.Tag(kExtended);
        const std::array<std::uint8_t, 10> x = DoubleToExtended(item.Value);
        w.Bytes(x.data(), x.size());
        w.Text(item.Text);
        w.Tag(item.Major ? kTrue : kFalse);
        w.Text(item.Hint);
        w.Integer(item.OffsetX);
        w.Integer(item.OffsetY);
    }
    w.Tag(kNull);
    return std::move(w.Out());
}

std::optional<TSeriesValues> ReadSeriesData(std::span<const std::uint8_t> bytes) {
    TReader r(bytes);
    r.Expect(kList);
    const std::int32_t count = r.Integer();
    // An item takes at least 20 bytes, so a count of 1000 needs 20000 bytes still unread. Checking
    // this first bounds the allocation below by the size of the input.
    if (!r.ok() || count < 0 || static_cast<std::uint64_t>(count) * kMinItemBytes > r.remaining())
        return std::nullopt;
    TSeriesValues series(static_cast<std::size_t>(count));
    for (TSeriesValue& item : series) {
        item.Value = r.Value();
        item.Text = r.Text();
        item.Major = r.Boolean();
        item.Hint = r.Text();
        item.OffsetX = r.Integer();
        item.OffsetY = r.Integer();
        // Stops at the first bad item, so a partly read series is not returned.
        if (!r.ok()) return std::nullopt;
    }
    r.Expect(kNull);
    if (!r.ok()) return std::nullopt;
    return series;
}

}  // namespace vx
