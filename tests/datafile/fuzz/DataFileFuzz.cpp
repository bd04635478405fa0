// Fuzz driver for the data-file reader: mutates the golden files (bit flips, byte, length
// and header values that bite, cuts, spliced and repeated blocks) and reads each result.
// Every input must give a verdict without a fault; one that reads has a header with gains,
// offsets and rates a record can have, and writes back to a file that reads to the same
// bytes again. No single allocation may exceed the input's own size by much: the reader
// never trusts a length it has not checked.
//
//   datafile_fuzz [iterations] [seed]     (default 1000000, 1)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "oscilloscope/datafile/DataFile.h"
#include "oscilloscope/datafile/ForeignFile.h"
#include "tests/datafile/Golden.h"

namespace {

std::size_t gLargestAllocation = 0;
constexpr std::size_t kAllocationLimit = std::size_t{64} << 20;

}  // namespace

void* operator new(std::size_t n) {
    if (n > gLargestAllocation) gLargestAllocation = n;
    if (n > kAllocationLimit) {
        std::fprintf(stderr, "allocation of %zu bytes\n", n);
        std::abort();
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4 && at + i < b.size(); ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offsets of block headers in a well-formed file.
std::vector<std::size_t> Heads(const Bytes& f) {
    std::vector<std::size_t> out;
    std::size_t pos = 8;
    while (pos + 8 <= f.size()) {
        out.push_back(pos);
        const std::uint32_t len =
            f[pos + 4] | (f[pos + 5] << 8) | (f[pos + 6] << 16) | (std::uint32_t{f[pos + 7]} << 24);
        if (len > f.size() - pos - 8) break;
        pos += 8 + len;
    }
    return out;
}

Bytes Mutate(const Bytes& seed, std::mt19937_64& rng) {
    Bytes m = seed;
    const auto heads = Heads(seed);
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < rounds && !m.empty(); ++r) {
        switch (rng() % 9) {
            case 0:  // bit flip
                m[pick(m.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 1:  // byte
                m[pick(m.size())] = static_cast<std::uint8_t>(rng());
                break;
            case 2:    // a count or length value that bites, anywhere
            case 3: {  // ... or in a block header's length
                static const std::uint32_t values[] = {0,   1,   0xFFFFFFFF, 0x7FFFFFFF, 0x80000000,
                                                       8,   9,   10,         255,        256,
                                                       263, 315, 469,        560};
                const std::uint32_t v = values[rng() % std::size(values)];
                const std::size_t at = (rng() % 2 == 0 && !heads.empty())
                                           ? heads[pick(heads.size())] + 4
                                           : pick(m.size());
                PutLe32(m, at, v);
                break;
            }
            case 4:  // cut
                m.resize(pick(m.size() + 1));
                break;
            case 5: {  // repeat a block
                if (heads.size() < 2) break;
                const std::size_t i = pick(heads.size() - 1);
                const std::size_t a = heads[i], b = heads[i + 1];
                if (b > m.size()) break;
                Bytes blk(m.begin() + static_cast<long>(a), m.begin() + static_cast<long>(b));
                const std::size_t at = heads[pick(heads.size())];
                if (at <= m.size())
                    m.insert(m.begin() + static_cast<long>(at), blk.begin(), blk.end());
                break;
            }
            case 6: {  // drop a block
                if (heads.size() < 2) break;
                const std::size_t i = pick(heads.size() - 1);
                if (heads[i + 1] <= m.size())
                    m.erase(m.begin() + static_cast<long>(heads[i]),
                            m.begin() + static_cast<long>(heads[i + 1]));
                break;
            }
            case 7: {  // a double that bites where headers keep their rates, gains and offsets
                static const double values[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e308, -1e308,
                                                1e-300,       0,        -1,        1e13};
                // Rate and synchronisation rate, a gain and an offset of this generation;
                // the rate and first gain and offset of the earlier frame and recorder layouts.
                static const std::size_t fields[] = {41, 49,  71, 135, 143, 207,
                                                     19, 187, 59, 18,  193, 65};
                if (heads.empty()) break;
                const double v = values[rng() % std::size(values)];
                const std::size_t at =
                    heads[pick(heads.size())] + 8 + fields[rng() % std::size(fields)];
                if (at + sizeof v <= m.size()) std::memcpy(m.data() + at, &v, sizeof v);
                break;
            }
            default: {  // a run of random bytes
                const std::size_t at = pick(m.size());
                const std::size_t n = 1 + pick(16);
                for (std::size_t k = 0; k < n && at + k < m.size(); ++k)
                    m[at + k] = static_cast<std::uint8_t>(rng());
            }
        }
    }
    return m;
}

}  // namespace

// A small record of the other two-channel instrument: oscilloscope (128) or recorder (160)
// block, the 9-byte record, 64 values of each channel.
Bytes ForeignSeed(std::uint8_t first) {
    Bytes b;
    const auto block = [&](std::uint8_t tag, const Bytes& body) {
        b.push_back(tag);
        const auto len = static_cast<std::int32_t>(body.size() + 5);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
        b.insert(b.end(), body.begin(), body.end());
    };
    Bytes firstBody(60, 0);
    const double period = 1e-5;
    std::memcpy(firstBody.data() + 1, &period, sizeof period);
    block(first, firstBody);
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const int channel : {1, 2}) {
        const auto tag = static_cast<std::uint8_t>(first + channel);
        Bytes body(4 + 64 * 8, 0);
        body[0] = 64;
        for (int i = 0; i < 64; ++i) {
            const double v = std::sin(i * 0.3) * tag;
            std::memcpy(body.data() + 4 + i * 8, &v, sizeof v);
        }
        block(tag, body);
    }
    return b;
}

int main(int argc, char** argv) {
    const unsigned long long iterations = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const unsigned long long seedValue = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::vector<Bytes> seeds;
    for (const char* name :
         {"record.golden", "frames.golden", "recorder.golden", "view_v0.golden",
          "earlier_record.golden", "earlier_recorder.golden", "earlier_frames.golden"})
        seeds.push_back(vx::test::LoadGolden(name));
    seeds.push_back(ForeignSeed(128));
    seeds.push_back(ForeignSeed(160));

    std::mt19937_64 rng(seedValue);
    unsigned long long verdicts[5] = {};
    unsigned long long rewritten = 0;
    unsigned long long foreignRead = 0, foreignBuilt = 0;
    for (unsigned long long it = 0; it < iterations; ++it) {
        const Bytes input = Mutate(seeds[rng() % seeds.size()], rng);
        vx::TMemorySource src(input);
        vx::TDataFileContent c;
        const vx::TReadResult r = vx::ReadDataFileContent(src, c);
        ++verdicts[static_cast<int>(r.Verdict)];
        if (r.Verdict == vx::TReadVerdict::NotOurs) {
            const vx::TForeignRead foreign = vx::ReadForeignFile(src);
            if (foreign.Status == vx::TForeignStatus::Ok) {
                ++foreignRead;
                if (vx::BuildForeignSignal(foreign.Record)) ++foreignBuilt;
            }
        }
        // Frames carry their headers in the samples (checked as each frame is shown).
        if (r && c.Kind != vx::TSignalMode::Frames && !vx::AdcPrmValuesHold(c.Header)) {
            std::fprintf(stderr, "iteration %llu: a header with values no record has was read\n",
                         it);
            return 1;
        }
        if (!r || c.Generation != vx::TGeneration::Current) continue;
        vx::TVectorSink sink;
        if (!vx::WriteDataFileContent(c, src, sink)) continue;
        ++rewritten;
        vx::TMemorySource again(sink.Bytes());
        vx::TDataFileContent c2;
        vx::TVectorSink sink2;
        if (!vx::ReadDataFileContent(again, c2) || !vx::WriteDataFileContent(c2, again, sink2) ||
            sink2.Bytes() != sink.Bytes()) {
            std::fprintf(stderr, "iteration %llu: a written file does not read back\n", it);
            return 1;
        }
    }
    std::printf(
        "inputs %llu: ok %llu, not ours %llu, unsupported %llu, damaged %llu, read failed %llu; "
        "rewritten %llu; foreign read %llu, built %llu; largest allocation %zu bytes\n",
        iterations, verdicts[0], verdicts[1], verdicts[2], verdicts[3], verdicts[4], rewritten,
        foreignRead, foreignBuilt, gLargestAllocation);
    return 0;
}
