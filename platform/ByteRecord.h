// Little-endian reading and writing of byte records (file headers, packets, blocks).
// Every access is bounds-checked: a read past the end sets the failure flag and
// yields zero, a write past the end is dropped and sets the failure flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace vx {

class ByteReader {
public:
    ByteReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes)
        : ByteReader(bytes.data(), bytes.size()) {}

    std::size_t size() const { return size_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    bool ok() const { return ok_; }

    // Moves the cursor; a position past the end fails.
    bool seek(std::size_t pos);
    bool skip(std::size_t n) { return seek(pos_ + n); }

    std::uint8_t u8();
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64();
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    float f32();
    double f64();
    // Copies n bytes; on failure the destination is zero-filled.
    bool bytes(void* dst, std::size_t n);

    // Positioned reads that leave the cursor alone.
    std::uint8_t u8At(std::size_t off) const;
    std::uint16_t u16At(std::size_t off) const;
    std::uint32_t u32At(std::size_t off) const;
    std::uint64_t u64At(std::size_t off) const;
    double f64At(std::size_t off) const;
    bool has(std::size_t off, std::size_t n) const { return off <= size_ && n <= size_ - off; }

private:
    bool take(std::size_t n, const std::uint8_t*& p);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    // Writes into a fixed buffer.
    ByteWriter(void* data, std::size_t size)
        : data_(static_cast<std::uint8_t*>(data)), size_(size) {}
    explicit ByteWriter(std::span<std::uint8_t> bytes) : ByteWriter(bytes.data(), bytes.size()) {}

    std::size_t size() const { return size_; }
    std::size_t pos() const { return pos_; }
    bool ok() const { return ok_; }
    bool seek(std::size_t pos);

    void u8(std::uint8_t v);
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16(std::uint16_t v);
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v);
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void f32(float v);
    void f64(double v);
    void bytes(const void* src, std::size_t n);
    void zeros(std::size_t n);

private:
    std::uint8_t* take(std::size_t n);

    std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Free helpers for fixed offsets in a buffer the caller has already sized.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t LoadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(LoadU32(p)) |
           (static_cast<std::uint64_t>(LoadU32(p + 4)) << 32);
}
inline double LoadF64(const std::uint8_t* p) {
    std::uint64_t u = LoadU64(p);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreF64(std::uint8_t* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    StoreU64(p, u);
}

}  // namespace vx
