/*
 * Turns golden text into the bytes of a data file. AssembleGolden goes line by line: a block line
 * emits its eight header bytes at once and opens a zeroed payload, which the field lines then
 * patch in place through Put and PutLe. The payload joins the output when the next magic or block
 * line, or the end of the text, flushes it, so the fields of a block may come in any order.
 * LoadGolden reads a file from the test data directory and assembles its text.
 */
#include "Golden.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vx::test {

namespace {

void Put(std::vector<std::uint8_t>& p, std::size_t off, const void* src, std::size_t n, int line) {
    // Comparing n with the room left, not off + n with the size, keeps a huge offset from wrapping
    // round to a small sum. With an 8-byte payload, off 6 and n 4 fail because 4 > 2.
    if (off > p.size() || n > p.size() - off)
        throw std::runtime_error("golden line " + std::to_string(line) + ": outside the payload");
    std::memcpy(p.data() + off, src, n);
}

template <class T>
void PutLe(std::vector<std::uint8_t>& p, std::size_t off, T v, int line) {
    std::uint8_t b[sizeof(T)];
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof(T));
    // The shifts put the lowest byte first: 1544 (0x0608) as an i32 becomes 08 06 00 00.
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
    Put(p, off, b, sizeof b, line);
}

}  // namespace

std::vector<std::uint8_t> AssembleGolden(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> payload;
    bool inBlock = false;
    std::size_t base = 0;
    // Closes the open block. Clearing inBlock makes a field line after a magic line an error, and
    // resetting base keeps an "at" from reaching into the next block.
    auto flush = [&] {
        if (inBlock) out.insert(out.end(), payload.begin(), payload.end());
        payload.clear();
        inBlock = false;
        base = 0;
    };
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // The cut comes before any parsing, so a '#' inside a quoted text ends the line too: "a#b"
        // loses its closing quote and is rejected below.
        if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream ls(raw);
        std::string first;
        if (!(ls >> first)) continue;
        if (first == "magic") {
            std::string m;
            ls >> m;
            flush();
            out.insert(out.end(), m.begin(), m.end());
            out.push_back(0x0D);
            out.push_back(0x0A);
            continue;
        }
        if (first == "block") {
            long tag = 0, version = 0, len = 0;
            ls >> tag >> version >> len;
            // The previous payload must go out before this block's header is appended, or the two
            // would change places in the file.
            flush();
            std::vector<std::uint8_t> h(8, 0);
            PutLe<std::int16_t>(h, 0, static_cast<std::int16_t>(tag), line);
            PutLe<std::int16_t>(h, 2, static_cast<std::int16_t>(version), line);
            PutLe<std::int32_t>(h, 4, static_cast<std::int32_t>(len), line);
            out.insert(out.end(), h.begin(), h.end());
            payload.assign(static_cast<std::size_t>(len), 0);
            inBlock = true;
            continue;
        }
        if (first == "at") {
            ls >> base;
            continue;
        }
        if (!inBlock)
            throw std::runtime_error("golden line " + std::to_string(line) + ": no block");
        // Offsets are decimal and relative to the last "at": after "at 11", a field at 1 lands on
        // payload byte 12.
        const std::size_t off = base + std::stoul(first);
        std::string type;
        ls >> type;
        if (type == "u8") {
            long v;
            ls >> v;
            PutLe<std::uint8_t>(payload, off, static_cast<std::uint8_t>(v), line);
        } else if (type == "i16" || type == "u16") {
            long v;
            ls >> v;
            // Signed and unsigned share a branch because the cast keeps the low bits: -1 gives FF
            // FF for i16 just as 65535 does for u16.
            PutLe<std::uint16_t>(payload, off, static_cast<std::uint16_t>(v), line);
        } else if (type == "i32" || type == "u32") {
            long long v;
            ls >> v;
            PutLe<std::uint32_t>(payload, off, static_cast<std::uint32_t>(v), line);
        } else if (type == "i64") {
            long long v;
            ls >> v;
            PutLe<std::int64_t>(payload, off, v, line);
        } else if (type == "f64") {
            std::string s;
            ls >> s;
            PutLe<double>(payload, off, std::stod(s), line);
        } else if (type == "text") {
            std::string rest;
            std::getline(ls, rest);
            // The first and the last quote delimit the text, so quotes between them are kept. A
            // lone quote makes a equal b and is an error.
            const auto a = rest.find('"'), b = rest.rfind('"');
            if (a == std::string::npos || b == a)
                throw std::runtime_error("golden line " + std::to_string(line) + ": text");
            const std::string s = rest.substr(a + 1, b - a - 1);
            const auto n = static_cast<std::uint8_t>(s.size());
            Put(payload, off, &n, 1, line);
            Put(payload, off + 1, s.data(), s.size(), line);
        } else if (type == "hex") {
            std::string h;
            std::size_t i = 0;
            while (ls >> h) {
                const auto v = static_cast<std::uint8_t>(std::stoul(h, nullptr, 16));
                Put(payload, off + i++, &v, 1, line);
            }
        } else if (type == "fill" || type == "ramp") {
            std::size_t n = 0;
            long v = 0;
            ls >> n;
            if (type == "fill") ls >> v;
            for (std::size_t i = 0; i < n; ++i) {
                // The ramp wraps within a byte: i = 36 gives 253 and i = 37 gives 4. As 7 is odd,
                // 256 bytes in a row hold 256 different values.
                const auto b = static_cast<std::uint8_t>(type == "fill" ? v : (i * 7 + 1) & 255);
                Put(payload, off + i, &b, 1, line);
            }
        } else {
            throw std::runtime_error("golden line " + std::to_string(line) + ": type " + type);
        }
    }
    flush();
    return out;
}

std::vector<std::uint8_t> LoadGolden(const std::string& name) {
    std::string path = VX_TEST_DATA_DIR;
    path.append("/datafile/").append(name);
    std::ifstream f(path);
    if (!f) throw std::runtime_error("no golden file " + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return AssembleGolden(ss.str());
}

}  // namespace vx::test
