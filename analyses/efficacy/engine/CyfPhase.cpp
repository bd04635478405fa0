#include "analyses/efficacy/engine/CyfPhase.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "analyses/common/Messages.h"
#include "analyses/efficacy/engine/CyfEngine.h"
#include "analyses/efficacy/engine/CyfWorker.h"

namespace vx {

void TCyfPhaseData::Clear() {
    Start = kCyfNaN;
    NextStart = kCyfNaN;
    Cycles = 0;
    Restarted = false;
    CycleStart.clear();
    CycleTime.clear();
    for (auto& v : Values) v.clear();
    Min.fill(kCyfInf);
    Max.fill(-kCyfInf);
}

double TCyfPhaseData::Value(int window, std::int64_t cycle, int degree) const {
    if (window < 0 || window >= kCyfPhaseWindows || cycle < 0 || cycle >= Cycles || degree < 0 ||
        degree >= kPhaseDegrees)
        return kCyfNaN;
    const auto& v = Values[static_cast<std::size_t>(window)];
    const auto i = static_cast<std::size_t>(cycle * kPhaseDegrees + degree);
    return i < v.size() ? v[i] : kCyfNaN;
}

namespace {

// Rounded sample position of an angle, NaN when the tables cannot place it; ascending:
// the tables' angles never fall.
double RoundedPos(const TToothTables<double>& t, double angle, bool ascending = false) {
    const double p = ascending ? AngleToPosAscending(t, angle) : AngleToPos(t, angle);
    return std::isfinite(p) ? std::nearbyint(p) : kCyfNaN;
}

// A block of cycles P .. J - 1 and what its filling gave: its degrees start at the phase
// angle Angle (cycle P's start); its channels' smallest and largest means.
struct TPhaseBlock {
    std::int64_t P = 0, J = 0;
    double Angle = 0;
    bool Ok = false;
    std::exception_ptr Error;  // what its filling threw
    std::array<double, kCyfPhaseWindows> Lo{}, Hi{};
};

// Boundary sample of every degree of the block's cycles, from its first sample (cycle P's
// start), clamped to the block; a degree the tables cannot place keeps the boundary before
// it.
std::vector<std::int64_t> DegreeBounds(const TCyfPhaseData& ph, const TToothTables<double>& t,
                                       const TPhaseBlock& blk) {
    const std::int64_t from = ph.CycleStart[static_cast<std::size_t>(blk.P)];
    const std::int64_t to = ph.CycleStart[static_cast<std::size_t>(blk.J)];
    const std::int64_t degrees = (blk.J - blk.P) * kPhaseDegrees;
    std::vector<std::int64_t> b(static_cast<std::size_t>(degrees + 1));
    std::int64_t last = 0;
    const bool ascending = AnglesAscend(t.A);
    for (std::int64_t k = 0; k <= degrees; ++k) {
        const double p = RoundedPos(t, static_cast<double>(k) + blk.Angle, ascending);
        if (std::isfinite(p))
            last = std::clamp<std::int64_t>(static_cast<std::int64_t>(p), from, to) - from;
        b[static_cast<std::size_t>(k)] = last;
    }
    return b;
}

// The block's cycles from its samples (cycle P's start at sample 0), into the means'
// arrays, which already hold them.
void FillBlock(TCyfPhaseData& ph, const TToothTables<double>& t, TPhaseBlock& blk,
               const std::vector<std::vector<double>>& samples) {
    const std::int64_t P = blk.P;
    const std::int64_t len =
        ph.CycleStart[static_cast<std::size_t>(blk.J)] - ph.CycleStart[static_cast<std::size_t>(P)];
    const std::int64_t degrees = (blk.J - P) * kPhaseDegrees;
    const std::vector<std::int64_t> b = DegreeBounds(ph, t, blk);
    for (int w = 0; w < ph.Count; ++w) {
        const auto wi = static_cast<std::size_t>(w);
        const std::vector<double>& s = samples[wi];
        const auto have = std::min<std::int64_t>(len, static_cast<std::int64_t>(s.size()));
        std::vector<double>& out = ph.Values[wi];
        double lo = kCyfInf, hi = -kCyfInf;
        for (std::int64_t k = 0; k < degrees; ++k) {
            const std::int64_t a = std::min(b[static_cast<std::size_t>(k)], have);
            const std::int64_t e = std::min(b[static_cast<std::size_t>(k + 1)], have);
            double v = kCyfNaN;
            if (e > a) {
                double sum = 0;
                for (std::int64_t i = a; i < e; ++i) sum += s[static_cast<std::size_t>(i)];
                v = sum / static_cast<double>(e - a);
            } else if (have > 0) {
                // Fewer samples than degrees: the sample at the boundary.
                v = s[static_cast<std::size_t>(std::min(a, have - 1))];
            }
            out[static_cast<std::size_t>(P * kPhaseDegrees + k)] = v;
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        blk.Lo[wi] = lo;
        blk.Hi[wi] = hi;
    }
}

#if defined(__x86_64__)
// SumScans (below) with sixteen lanes in two 256-bit vectors: 16 / n scans a step (lane j
// position j mod n; the lanes past them take the next scan's codes and are not used),
// folded into the positions at the end; the last scans, whose sixteen codes would pass
// the range, go one position at a time. Lanes hold 2^32 / 4096 steps. Integer sums, so
// the same as one lane a position.
[[gnu::target("avx2")]] void SumScansAvx2(int n, const std::uint16_t* c, std::int64_t scans,
                                          std::array<std::uint64_t, 8>& sums) {
    const int k = 16 / n;  // scans a step
    const std::int64_t steps = scans * n >= 16 ? (scans * n - 16) / (k * n) + 1 : 0;
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::int64_t q = 0; q < steps; ++q, c += k * n) {
        a = _mm256_add_epi32(
            a, _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c))));
        b = _mm256_add_epi32(
            b, _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8))));
    }
    std::uint32_t lane[16];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lane), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lane + 8), b);
    for (int at = 0; at < k * n; at += n)
        for (int i = 0; i < n; ++i) sums[static_cast<std::size_t>(i)] += lane[at + i];
    for (std::int64_t s = steps * k; s < scans; ++s, c += n)
        for (int i = 0; i < n; ++i) sums[static_cast<std::size_t>(i)] += c[i];
}
#endif

// Sums of every scan position's codes over `scans` scans of n positions (1..8). Eight
// 32-bit lanes take one scan a step, lane i position i (the lanes past n take the next
// scan's codes and are not used; the last scans, whose eight codes would pass the range,
// go one position at a time). Lanes hold 2^32 / 4096 scans; a longer range is summed in
// 64 bits; with AVX2 SumScansAvx2 takes them.
void SumScans(int n, const std::uint16_t* c, std::int64_t scans,
              std::array<std::uint64_t, 8>& sums) {
    sums.fill(0);
    if (scans > (std::int64_t{1} << 20)) {
        for (std::int64_t s = 0; s < scans; ++s, c += n)
            for (int i = 0; i < n; ++i) sums[static_cast<std::size_t>(i)] += c[i];
        return;
    }
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) return SumScansAvx2(n, c, scans, sums);
#endif
    std::uint32_t lane[8] = {};
    const std::int64_t wide = scans * n >= 8 ? (scans * n - 8) / n + 1 : 0;
    std::int64_t s = 0;
    for (; s < wide; ++s, c += n)
        for (int i = 0; i < 8; ++i) lane[i] += c[i];
    for (; s < scans; ++s, c += n)
        for (int i = 0; i < n; ++i) lane[i] += c[i];
    for (int i = 0; i < n; ++i) sums[static_cast<std::size_t>(i)] = lane[i];
}

using TScanRead = std::function<bool(std::int64_t first, std::int64_t end, TPhaseScans& out)>;

// The block's cycles from whole scans of codes, read through `read` a piece of about
// `piece` scans at a time: the same boundaries, the same samples and the same rule for a
// degree without samples as FillBlock. False when a piece could not be read.
bool FillBlockCodes(TCyfPhaseData& ph, const TToothTables<double>& t, TPhaseBlock& blk,
                    const TPhaseCodeReader& rd, const TScanRead& read, std::int64_t piece) {
    const std::int64_t P = blk.P;
    const std::int64_t from = ph.CycleStart[static_cast<std::size_t>(P)];
    const std::int64_t len = ph.CycleStart[static_cast<std::size_t>(blk.J)] - from;
    const std::int64_t degrees = (blk.J - P) * kPhaseDegrees;
    const int n = rd.Stride;
    const std::vector<std::int64_t> b = DegreeBounds(ph, t, blk);
    const auto B = [&b](std::int64_t k) { return b[static_cast<std::size_t>(k)]; };
    const auto windows = static_cast<std::size_t>(ph.Count);
    std::array<double, kCyfPhaseWindows> lo{}, hi{};
    lo.fill(kCyfInf);
    hi.fill(-kCyfInf);
    const auto put = [&](std::int64_t k, std::size_t w, double v) {
        ph.Values[w][static_cast<std::size_t>(P * kPhaseDegrees + k)] = v;
        if (std::isfinite(v)) {
            lo[w] = std::min(lo[w], v);
            hi[w] = std::max(hi[w], v);
        }
    };
    std::int64_t have = len;  // lowered where the record ends early
    std::array<std::uint64_t, 8> sums{};
    for (std::int64_t k0 = 0; k0 < degrees;) {
        if (have <= 0) {
            for (std::int64_t k = k0; k < degrees; ++k)
                for (std::size_t w = 0; w < windows; ++w) put(k, w, kCyfNaN);
            break;
        }
        // Degrees k0 .. k1 - 1, whose boundaries lie within a piece (at least one degree).
        std::int64_t k1 = k0 + 1;
        std::int64_t first = std::min(B(k0), B(k1)), last = std::max(B(k0), B(k1));
        while (k1 < degrees && std::max(last, B(k1 + 1)) - std::min(first, B(k1 + 1)) <= piece) {
            ++k1;
            first = std::min(first, B(k1));
            last = std::max(last, B(k1));
        }
        // Their samples, and the one at the last boundary for a degree without samples.
        const std::int64_t r0 = std::min(first, have - 1);
        const std::int64_t r1 = std::max(std::min(last + 1, have), r0 + 1);
        TPhaseScans sc;
        if (!read(from + r0, from + r1, sc) || (sc.Count > 0 && sc.Codes == nullptr)) return false;
        if (sc.Count < r1 - r0) {
            // The record ends early: the same degrees again with what it holds; a block
            // of which nothing could be read is not read.
            have = r0 + std::max<std::int64_t>(sc.Count, 0);
            if (have <= 0) return false;
            if (sc.Count <= 0) continue;
        }
        const std::uint16_t* codes = sc.Codes;
        for (std::int64_t k = k0; k < k1; ++k) {
            const std::int64_t a = std::min(B(k), have);
            const std::int64_t e = std::min(B(k + 1), have);
            if (e > a) {
                SumScans(n, codes + (a - r0) * n, e - a, sums);
                const auto cnt = static_cast<double>(e - a);
                for (std::size_t w = 0; w < windows; ++w) {
                    const auto pos = static_cast<std::size_t>(rd.Position[w]);
                    put(k, w, static_cast<double>(sums[pos]) / cnt * rd.Gain[w] + rd.Offset[w]);
                }
            } else {
                // Fewer samples than degrees: the sample at the boundary.
                const std::uint16_t* c = codes + (std::min(a, have - 1) - r0) * n;
                for (std::size_t w = 0; w < windows; ++w)
                    put(k, w, static_cast<double>(c[rd.Position[w]]) * rd.Gain[w] + rd.Offset[w]);
            }
        }
        k0 = k1;
    }
    blk.Lo = lo;
    blk.Hi = hi;
    return true;
}

// Fills the blocks in their order, each thread (the calling one, lane 0, and the workers',
// lanes 1 on, as many as there are blocks to share) taking the next block not yet taken;
// no block past one that failed is begun. What a filling throws is kept with its block.
template <typename Fill>
void FillBlocks(std::vector<TPhaseBlock>& blocks, std::span<TCyfWorker* const> workers,
                const Fill& fill) {
    std::atomic<std::size_t> next{0}, failed{blocks.size()};
    const auto lane = [&](int l) {
        for (;;) {
            const std::size_t b = next.fetch_add(1);
            if (b >= blocks.size() || b > failed.load()) return;
            TPhaseBlock& blk = blocks[b];
            try {
                blk.Ok = fill(blk, l);
            } catch (...) {
                blk.Error = std::current_exception();
                blk.Ok = false;
            }
            if (blk.Ok) continue;
            std::size_t f = failed.load();
            while (b < f && !failed.compare_exchange_weak(f, b)) {
            }
        }
    };
    const std::size_t others =
        std::min({workers.size(), blocks.size() - std::min<std::size_t>(blocks.size(), 1),
                  static_cast<std::size_t>(kCyfThreads - 1)});
    // A lane that cannot be handed over runs on the calling thread, taking the blocks left.
    RunOnLanes(workers, others + 1, [&lane](std::size_t l) { lane(static_cast<int>(l)); });
}

// The pass's part common to both readers; fill(block, lane) gives the block's cycles their
// means, false when the block could not be read; lane 0 is the calling thread, lane k the
// k-th worker's.
template <typename Fill>
bool Build(TCyfPhaseData& ph, const TPhaseBuildIn& in, const TCyfPassData& d,
           std::span<TCyfWorker* const> workers, Fill&& fill) {
    ph.Restarted = false;
    if (ph.Count <= 0) return true;
    const TToothTables<double>& t = d.Tables;
    // 1. A restarted marking starts over; the first time, the phase start.
    if (d.Restarted && ph.Cycles > 0) {
        ph.Clear();
        ph.Restarted = true;
    }
    if (ph.Cycles == 0) {
        if (!std::isfinite(in.RefAngle)) return true;
        const int n = std::clamp(in.Cylinders, 1, kCyfMaxCylinders);
        const int tp = std::clamp(in.SyncPosition, 0, n - 1);
        double start = (((n - tp) % n) * 720.0) / n + in.RefAngle;
        while (start < 0) start += 720;
        ph.Start = start;
        ph.NextStart = start;
        ph.CycleStart.clear();
        ph.CycleTime.clear();
        ph.Min.fill(kCyfInf);
        ph.Max.fill(-kCyfInf);
    }
    if (!t.Usable() || !std::isfinite(ph.Start)) return true;
    // 2. The cycles the tables cover.
    const double span = PosToAngle(t, t.P[static_cast<std::size_t>(t.Count - 1)]) - ph.Start;
    if (!(span >= 0) || !std::isfinite(span)) return true;
    std::int64_t L = static_cast<std::int64_t>(std::trunc(span)) / kPhaseDegrees;
    std::int64_t P = ph.Cycles;
    if (P >= L) return true;
    // 3. Cycle starts P .. L; a start the tables cannot place (or out of order) ends the
    // cycles there.
    ph.CycleStart.resize(static_cast<std::size_t>(P));
    ph.CycleTime.resize(static_cast<std::size_t>(P));
    for (std::int64_t c = P; c <= L; ++c) {
        const double p = RoundedPos(t, ph.Start + 720.0 * static_cast<double>(c));
        const bool ok = std::isfinite(p) && p >= 0 &&
                        p <= std::numeric_limits<std::int32_t>::max() &&
                        (ph.CycleStart.empty() || p >= ph.CycleStart.back());
        if (!ok) {
            L = c - 1;
            break;
        }
        ph.CycleStart.push_back(static_cast<std::int32_t>(p));
        ph.CycleTime.push_back(p * d.Period + d.Origin);
    }
    if (P >= L) return true;
    // 4. Blocks ending at the first boundary past the block size, or at the last cycle;
    // the means' arrays take the pass's cycles at once, each block writing its own.
    std::vector<TPhaseBlock> blocks;
    for (std::int64_t j = P + 1, p = P; j <= L; ++j) {
        const std::int64_t from = ph.CycleStart[static_cast<std::size_t>(p)];
        const std::int64_t to = ph.CycleStart[static_cast<std::size_t>(j)];
        if (j != L && to - from <= in.Block) continue;
        TPhaseBlock& blk = blocks.emplace_back();
        blk.P = p;
        blk.J = j;
        blk.Angle = p == P ? ph.NextStart : ph.Start + 720.0 * static_cast<double>(p);
        p = j;
    }
    const auto need = static_cast<std::size_t>(L * kPhaseDegrees);
    for (int w = 0; w < ph.Count; ++w) {
        std::vector<double>& v = ph.Values[static_cast<std::size_t>(w)];
        if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
        v.resize(static_cast<std::size_t>(P * kPhaseDegrees));
        v.resize(need, kCyfNaN);
    }
    FillBlocks(blocks, workers, fill);
    // 5. The blocks up to the first that failed, in their order.
    std::size_t done = 0;
    for (; done < blocks.size() && blocks[done].Ok; ++done) {
        const TPhaseBlock& blk = blocks[done];
        for (std::size_t w = 0; w < static_cast<std::size_t>(ph.Count); ++w) {
            ph.Min[w] = std::min(ph.Min[w], blk.Lo[w]);
            ph.Max[w] = std::max(ph.Max[w], blk.Hi[w]);
        }
        P = blk.J;
        ph.Cycles = P;
        ph.NextStart = ph.Start + 720.0 * static_cast<double>(P);
    }
    for (int w = 0; w < ph.Count; ++w)
        ph.Values[static_cast<std::size_t>(w)].resize(static_cast<std::size_t>(P * kPhaseDegrees));
    if (done == blocks.size()) return true;
    ph.CycleStart.resize(static_cast<std::size_t>(P + 1));
    ph.CycleTime.resize(static_cast<std::size_t>(P + 1));
    if (blocks[done].Error) std::rethrow_exception(blocks[done].Error);
    return false;
}

}  // namespace

bool BuildPhaseData(TCyfPhaseData& ph, const TPhaseBuildIn& in, const TCyfPassData& d,
                    const TPhaseReader& read) {
    std::vector<int> channels(ph.Channel.begin(), ph.Channel.begin() + std::max(ph.Count, 0));
    // Each thread's samples of its block.
    std::array<std::vector<std::vector<double>>, kCyfThreads> samples;
    return Build(ph, in, d, in.Workers, [&](TPhaseBlock& blk, int lane) {
        std::vector<std::vector<double>>& s = samples[static_cast<std::size_t>(lane)];
        const std::int64_t from = ph.CycleStart[static_cast<std::size_t>(blk.P)];
        const std::int64_t to = ph.CycleStart[static_cast<std::size_t>(blk.J)];
        s.assign(static_cast<std::size_t>(ph.Count), {});
        if (to > from && !read(from, to, channels, s)) return false;
        s.resize(static_cast<std::size_t>(ph.Count));
        FillBlock(ph, d.Tables, blk, s);
        return true;
    });
}

bool BuildPhaseData(TCyfPhaseData& ph, const TPhaseBuildIn& in, const TCyfPassData& d,
                    const TPhaseCodeReader& read) {
    if (read.Stride < 1 || read.Stride > 8 || !read.Read) return false;
    for (int w = 0; w < std::clamp(ph.Count, 0, kCyfPhaseWindows); ++w) {
        const int pos = read.Position[static_cast<std::size_t>(w)];
        if (pos < 0 || pos >= read.Stride) return false;
    }
    const std::int64_t piece = std::max<std::int64_t>(in.Piece, 1);
    const std::span<TCyfWorker* const> workers =
        read.ReadAside ? in.Workers : std::span<TCyfWorker* const>();
    return Build(ph, in, d, workers, [&](TPhaseBlock& blk, int lane) {
        if (lane == 0) return FillBlockCodes(ph, d.Tables, blk, read, read.Read, piece);
        return FillBlockCodes(
            ph, d.Tables, blk, read,
            [&read, lane](std::int64_t first, std::int64_t end, TPhaseScans& out) {
                return read.ReadAside(lane, first, end, out);
            },
            piece);
    });
}

void BuildPhaseData(TCyfPhaseData& ph, TCyfEngine& e) {
    TPhaseBuildIn in;
    in.Cylinders = e.Prm.Panel.Cylinders;
    in.SyncPosition = e.Prm.Panel.TriggerPos;
    in.RefAngle = e.Prm.RefAngle;
    in.Block = e.PhaseBlock;
    in.Workers = e.Workers();
    const TCyfPassData d = e.PassData(false);
    bool ok = false;
    TPhaseCodeReader codes;
    codes.Stride = e.ScanStride();
    if (codes.Stride > 0) {
        for (int w = 0; w < std::clamp(ph.Count, 0, kCyfPhaseWindows); ++w) {
            const auto wi = static_cast<std::size_t>(w);
            e.ScanLine(ph.Channel[wi], codes.Position[wi], codes.Gain[wi], codes.Offset[wi]);
        }
        codes.Read = [&e](std::int64_t first, std::int64_t end, TPhaseScans& out) {
            return e.ReadScans(first, end, out.Codes, out.Count);
        };
        codes.ReadAside = [&e](int lane, std::int64_t first, std::int64_t end, TPhaseScans& out) {
            return e.ReadScans(first, end, out.Codes, out.Count, lane);
        };
        ok = BuildPhaseData(ph, in, d, codes);
    } else {
        // The values are read into arrays of each call's own: safe from every thread.
        const TPhaseReader read = [&e](std::int64_t first, std::int64_t end,
                                       std::span<const int> channels,
                                       std::vector<std::vector<double>>& out) {
            return e.ReadChannels(first, end, channels, out);
        };
        ok = BuildPhaseData(ph, in, d, read);
    }
    if (!ok) e.AddResult(std::string(cyf_text::kNoAccess) + " " + kSupportSentence, 0);
}

void PreparePhaseData(TCyfPhaseData& ph, const TCyfPanelPrm& panel) {
    ph.Count = std::clamp<int>(panel.PhaseCount, 0, kCyfPhaseWindows);
    for (int w = 0; w < kCyfPhaseWindows; ++w)
        ph.Channel[static_cast<std::size_t>(w)] =
            std::clamp<int>(panel.PhaseChannels[static_cast<std::size_t>(w)], 0, 7);
    ph.Clear();
}

}  // namespace vx
