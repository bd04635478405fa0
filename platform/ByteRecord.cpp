/*
 * Both classes walk a buffer owned by the caller, and the sequential reads and writes go through
 * take, which checks the bounds and moves the cursor. Once ok_ is false no method sets it back, so
 * a caller can process a whole record and test ok() once at the end. The positioned reads change
 * neither cursor nor flag.
 */
#include "platform/ByteRecord.h"

namespace vx {

bool ByteReader::seek(std::size_t pos) {
    // The end itself is a valid position. A failed seek leaves the cursor where it was, unlike a
    // failed take.
    if (pos > size_) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

bool ByteReader::take(std::size_t n, const std::uint8_t*& p) {
    if (!has(pos_, n)) {
        ok_ = false;
        // From the end, further reads fail too instead of resuming in the middle of a field, until
        // a seek moves the cursor back.
        pos_ = size_;
        return false;
    }
    p = data_ + pos_;
    pos_ += n;
    return true;
}

std::uint8_t ByteReader::u8() {
    const std::uint8_t* p;
    return take(1, p) ? p[0] : 0;
}
std::uint16_t ByteReader::u16() {
    const std::uint8_t* p;
    return take(2, p) ? LoadU16(p) : 0;
}
std::uint32_t ByteReader::u32() {
    const std::uint8_t* p;
    return take(4, p) ? LoadU32(p) : 0;
}
std::uint64_t ByteReader::u64() {
    const std::uint8_t* p;
    return take(8, p) ? LoadU64(p) : 0;
}
float ByteReader::f32() {
    std::uint32_t u = u32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
double ByteReader::f64() {
    const std::uint8_t* p;
    return take(8, p) ? LoadF64(p) : 0.0;
}
bool ByteReader::bytes(void* dst, std::size_t n) {
    const std::uint8_t* p;
    if (!take(n, p)) {
        // dst may be null when n is 0, and memset and memcpy must not be given a null pointer even
        // then.
        if (n) std::memset(dst, 0, n);
        return false;
    }
    if (n) std::memcpy(dst, p, n);
    return true;
}

// Out of range gives 0 without clearing ok_; has() tells that from a stored 0.
std::uint8_t ByteReader::u8At(std::size_t off) const {
    return has(off, 1) ? data_[off] : 0;
}
std::uint16_t ByteReader::u16At(std::size_t off) const {
    return has(off, 2) ? LoadU16(data_ + off) : 0;
}
std::uint32_t ByteReader::u32At(std::size_t off) const {
    return has(off, 4) ? LoadU32(data_ + off) : 0;
}
std::uint64_t ByteReader::u64At(std::size_t off) const {
    return has(off, 8) ? LoadU64(data_ + off) : 0;
}
double ByteReader::f64At(std::size_t off) const {
    return has(off, 8) ? LoadF64(data_ + off) : 0.0;
}

bool ByteWriter::seek(std::size_t pos) {
    if (pos > size_) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

std::uint8_t* ByteWriter::take(std::size_t n) {
    // Written as a subtraction because pos_ + n could wrap around for a huge n.
    if (pos_ > size_ || n > size_ - pos_) {
        ok_ = false;
        pos_ = size_;
        return nullptr;
    }
    std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

void ByteWriter::u8(std::uint8_t v) {
    if (auto* p = take(1)) p[0] = v;
}
void ByteWriter::u16(std::uint16_t v) {
    if (auto* p = take(2)) StoreU16(p, v);
}
void ByteWriter::u32(std::uint32_t v) {
    if (auto* p = take(4)) StoreU32(p, v);
}
void ByteWriter::u64(std::uint64_t v) {
    if (auto* p = take(8)) StoreU64(p, v);
}
void ByteWriter::f32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
}
void ByteWriter::f64(double v) {
    if (auto* p = take(8)) StoreF64(p, v);
}
void ByteWriter::bytes(const void* src, std::size_t n) {
    // A block that does not fit is dropped whole, never stored in part.
    if (auto* p = take(n); p && n) std::memcpy(p, src, n);
}
void ByteWriter::zeros(std::size_t n) {
    if (auto* p = take(n); p && n) std::memset(p, 0, n);
}

}  // namespace vx
