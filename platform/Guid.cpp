/*
 * Makes random identifiers: sixteen bytes come from the kernel, are laid into the record's fields
 * with the low byte first, and six bits are then overwritten with the version and variant marks.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <random>

namespace vx {

namespace {

void FillRandom(std::uint8_t* p, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // The kernel may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from what it already has.
        const ssize_t got = getrandom(p + done, n - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (done < n) {
        // Kernels without getrandom: the library's source reads the same device.
        std::random_device rd;
        for (; done < n; ++done) p[done] = static_cast<std::uint8_t>(rd());
    }
}

}  // namespace

TGuid NewGuid() {
    std::uint8_t b[16];
    FillRandom(b, sizeof b);
    TGuid g;
    g.D1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    g.D2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    g.D3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
    // The marks go in after the random bytes, which would overwrite them otherwise; 122 random
    // bits remain.
    g.D3 = static_cast<std::uint16_t>((g.D3 & 0x0FFF) | 0x4000);   // version 4
    g.D4[0] = static_cast<std::uint8_t>((g.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return g;
}

}  // namespace vx
