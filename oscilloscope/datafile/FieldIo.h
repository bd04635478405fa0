// Field access at fixed offsets of a record buffer the caller has sized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"

namespace vx::field {

inline std::uint8_t U8(const std::uint8_t* p, std::size_t off) {
    return p[off];
}
inline std::int32_t I32(const std::uint8_t* p, std::size_t off) {
    return static_cast<std::int32_t>(LoadU32(p + off));
}
inline std::uint32_t U32(const std::uint8_t* p, std::size_t off) {
    return LoadU32(p + off);
}
inline double F64(const std::uint8_t* p, std::size_t off) {
    return LoadF64(p + off);
}
inline std::string Text(const std::uint8_t* p, std::size_t off, std::size_t cap) {
    return ShortStringToUtf8(p + off, cap);
}

inline void PutU8(std::uint8_t* p, std::size_t off, std::uint8_t v) {
    p[off] = v;
}
inline void PutI32(std::uint8_t* p, std::size_t off, std::int32_t v) {
    StoreU32(p + off, static_cast<std::uint32_t>(v));
}
inline void PutU32(std::uint8_t* p, std::size_t off, std::uint32_t v) {
    StoreU32(p + off, v);
}
inline void PutF64(std::uint8_t* p, std::size_t off, double v) {
    StoreF64(p + off, v);
}
// Too long a text is cut to the capacity; the bytes after it are zero.
inline void PutText(std::uint8_t* p, std::size_t off, std::size_t cap, const std::string& s) {
    Cp1251ToShortString(s, p + off, cap);
}

}  // namespace vx::field
