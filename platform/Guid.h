// 128-bit identifiers in the layout of the Windows GUID record.
#pragma once

#include <array>
#include <cstdint>

namespace vx {

struct TGuid {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::array<std::uint8_t, 8> D4{};

    friend bool operator==(const TGuid&, const TGuid&) = default;
};

// A random (version 4) GUID from the kernel's random source.
TGuid NewGuid();

}  // namespace vx
