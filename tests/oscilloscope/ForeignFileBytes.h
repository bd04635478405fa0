// The bytes of a record of another two-channel instrument, for the tests that open one.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vx::test {

// A foreign record: the first block (tag 128 or 160), the skipped record, the channels.
struct ForeignFile {
    // Selects tags 160 to 162 instead of 128 to 130, moves both range fields two bytes further on
    // and leaves the two times unwritten.
    bool recorder = false;
    double period = 1e-4;
    std::uint16_t range1 = 9, range2 = 12;
    double time1 = -2e-4, time2 = -1e-4;
    // An unset channel has no block at all, while an empty vector still writes a block with a
    // count of 0.
    std::optional<std::vector<double>> ch1, ch2;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out;
        auto put = [&out](const void* p, std::size_t n) {
            const auto* b = static_cast<const std::uint8_t*>(p);
            out.insert(out.end(), b, b + n);
        };
        // The length counts the five header bytes too, so the 60-byte first block is announced as
        // 65. Numbers are copied in the host's byte order.
        auto header = [&](std::uint8_t tag, std::int32_t len) {
            put(&tag, 1);
            put(&len, 4);
        };
        // Offsets into this buffer start after the header: the period at index 1 is byte 6 of the
        // file.
        std::vector<std::uint8_t> first(60, 0);
        std::memcpy(&first[1], &period, 8);
        std::memcpy(&first[recorder ? 15 : 13], &range1, 2);
        std::memcpy(&first[recorder ? 17 : 15], &range2, 2);
        if (!recorder) {
            std::memcpy(&first[33], &time1, 8);
            std::memcpy(&first[41], &time2, 8);
        }
        header(recorder ? 160 : 128, static_cast<std::int32_t>(5 + first.size()));
        put(first.data(), first.size());
        const std::uint8_t skipped[9] = {0, 0, 0, 0, 0, 3, 0, 0, 0};  // L = 3
        put(skipped, 9);
        put("xyz", 3);
        auto channel = [&](std::uint8_t tag, const std::vector<double>& v) {
            const auto n = static_cast<std::int32_t>(v.size());
            // Header, count and eight bytes a value: three values give 5 + 4 + 24 = 33.
            header(tag, 5 + 4 + 8 * n);
            put(&n, 4);
            put(v.data(), 8 * v.size());
        };
        if (ch1) channel(recorder ? 161 : 129, *ch1);
        if (ch2) channel(recorder ? 162 : 130, *ch2);
        return out;
    }
};

}  // namespace vx::test
