// A small mutator for the short fuzz runs of the readers' tests: bit flips, bytes and
// 32-bit values that bite, cuts, runs of random bytes, repeated and dropped slices. Fixed
// seeds, so a run gives the same inputs every time; the long runs are made by hand.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vx::test {

template <typename Bytes>
Bytes Mutate(const Bytes& seed, std::mt19937_64& rng) {
    using Char = typename Bytes::value_type;
    Bytes m = seed;
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < rounds && !m.empty(); ++r) {
        switch (rng() % 7) {
            case 0:
                m[pick(m.size())] ^= static_cast<Char>(1u << (rng() % 8));
                break;
            case 1: {
                static const std::uint8_t bytes[] = {0,   0xFF, 0x7F, 0x80, '\\', '{',  '}',
                                                     ';', '=',  '[',  ']',  '\r', '\n', '\t'};
                m[pick(m.size())] = static_cast<Char>(bytes[rng() % std::size(bytes)]);
                break;
            }
            case 2: {
                static const std::uint32_t values[] = {0,          1,   0xFFFFFFFF, 0x7FFFFFFF,
                                                       0x80000000, 255, 256,        65535};
                const std::uint32_t v = values[rng() % std::size(values)];
                const std::size_t at = pick(m.size());
                for (std::size_t i = 0; i < 4 && at + i < m.size(); ++i)
                    m[at + i] = static_cast<Char>(v >> (8 * i));
                break;
            }
            case 3:
                m.resize(pick(m.size() + 1));
                break;
            case 4: {
                const std::size_t at = pick(m.size());
                const std::size_t n = 1 + pick(16);
                for (std::size_t k = 0; k < n && at + k < m.size(); ++k)
                    m[at + k] = static_cast<Char>(rng());
                break;
            }
            case 5: {  // a slice repeated elsewhere
                const std::size_t a = pick(m.size()), n = 1 + pick(64);
                const Bytes slice(m.begin() + static_cast<long>(a),
                                  m.begin() + static_cast<long>(std::min(m.size(), a + n)));
                const std::size_t at = pick(m.size() + 1);
                m.insert(m.begin() + static_cast<long>(at), slice.begin(), slice.end());
                break;
            }
            default: {  // a slice dropped
                const std::size_t a = pick(m.size()), n = 1 + pick(64);
                m.erase(m.begin() + static_cast<long>(a),
                        m.begin() + static_cast<long>(std::min(m.size(), a + n)));
            }
        }
    }
    return m;
}

}  // namespace vx::test
