#include "core/samples/Unpack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/samples/FilesVx3.h"
#include "core/samples/UnitClock.h"

namespace vx {

double SamplePeriod(double rate) {
    return std::trunc(kTimeBase / rate) / kTimeBase;
}

std::int64_t Ceil64(double x) {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(x)) return 0;
    if (x >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    if (x < -kTwo63) return std::numeric_limits<std::int64_t>::min();
    const double t = std::trunc(x);
    auto r = static_cast<std::int64_t>(t);
    if (x > t) ++r;  // below 2^63 every double with a fraction is far from the limit
    return r;
}

namespace {

constexpr std::int64_t kSampleBytes = kSampleBytesPerPacket;
constexpr std::int64_t kPacketSamples = kSamplesPerPacket;
// The unit numbers packets with 32 bits, 512 samples each: no stream position lies beyond.
constexpr std::int64_t kMaxStreamSample = std::int64_t{1} << 41;
// Stays far below 2^63 when a byte count is added to it.
constexpr std::int64_t kMaxFileOffset = std::int64_t{1} << 60;
// UnpackMinMax: the chunk bound of its groups, and the part it unpacks at a time (small
// enough that the part's values are still in the cache when they are reduced).
constexpr std::int64_t kMinMaxChunk = 1048576;
constexpr std::int64_t kMinMaxPart = 65536;

bool Fail(TUnpackPrm& p) {
    ClearUnpackResults(p);
    return false;
}

// Positions of one request in the registration's stream. Everything is exact integer
// arithmetic: with q = 1.5 n bytes per scan and r = S n / 512 synchronisation bytes per
// scan, every quantity of the unpacking is a whole number of samples, pairs or bytes.
struct Plan {
    int n = 0;        // scanned channels
    int outputs = 0;  // scan positions that may produce values (the enabled channels)
    std::int64_t S = 0;
    std::int64_t payload = 0;
    std::int64_t count = 0;
    std::int64_t fs = 0;          // stream scan of the source's first sample
    std::int64_t A = 0;           // stream scan of the first wanted sample
    std::int64_t P0 = 0;          // packet at which the source begins
    std::int64_t PA = 0;          // packet of the first wanted sample
    std::int64_t PB = 0;          // packet of the last wanted sample
    std::int64_t lead = 0;        // samples of packet PA before the first wanted one
    std::int64_t sa = 0, sb = 0;  // synchronisation bytes used (inclusive), S > 0
};

// Every header field that sizes or addresses something is outside input here.
bool MakePlan(const TUnpackPrm& prm, std::int64_t a, std::int64_t b, Plan& pl) {
    const TAdcPrm& h = prm.Header;
    const int n = h.ScanCount;
    const int enabled = h.ChannelsOn;
    if (n < 1 || n > kAnalogChannels) return false;
    if (enabled < 1 || enabled > n) return false;
    for (int i = 0; i < n; ++i)
        if (h.ScanList[i] >= kAnalogChannels) return false;
    const std::int64_t S = h.SyncBytes;
    if (static_cast<std::int64_t>(h.PacketBytes) != kSampleBytes + S) return false;
    if (h.FirstSample < 0 || h.FirstSample > kMaxStreamSample) return false;
    if (prm.Times) {
        if (!(std::isfinite(h.Rate) && h.Rate > 0)) return false;
        if (!std::isfinite(SamplePeriod(h.Rate))) return false;
        const bool syncTimes = prm.Wanted[kSyncChannel] && !prm.SyncAsBytes && S > 0;
        if (syncTimes && !(std::isfinite(h.SyncRate) && h.SyncRate > 0)) return false;
    }

    pl.n = n;
    pl.outputs = enabled;
    pl.S = S;
    pl.payload = kSampleBytes + S;
    pl.count = b - a;
    pl.fs = h.FirstSample;
    pl.A = a + pl.fs;
    const std::int64_t E = b + pl.fs;
    // Sample k of the stream is the (k mod 2)-th of pair k div 2; 256 pairs per packet.
    const std::int64_t k0 = pl.A * n;
    const std::int64_t kLast = E * n - 1;
    pl.P0 = pl.fs * n / kPacketSamples;
    pl.PA = k0 / kPacketSamples;
    pl.PB = kLast / kPacketSamples;
    pl.lead = k0 - pl.PA * kPacketSamples;
    if (S > 0) {
        const std::int64_t rn = S * n;  // r in 512ths
        pl.sa = std::max(S * pl.PA, pl.A * rn / kPacketSamples);
        const std::int64_t endSync = (E * rn + kPacketSamples - 1) / kPacketSamples;
        pl.sb = std::min((pl.PB + 1) * S - 1, endSync);
    }
    return true;
}

// ---- the sample loop ----

struct PosOut {
    double* dst = nullptr;  // null: position not wanted
    double g = 0, o = 0;
};

// Three bytes per pair, first sample in b0 and the low nibble of b1.
inline void DecodePairs(const std::uint8_t* s, std::int64_t pairs, std::uint16_t* c) {
    for (std::int64_t j = 0; j < pairs; ++j) {
        const unsigned b0 = s[3 * j], b1 = s[3 * j + 1], b2 = s[3 * j + 2];
        c[2 * j] = static_cast<std::uint16_t>(b0 | ((b1 & 15u) << 8));
        c[2 * j + 1] = static_cast<std::uint16_t>(((b1 >> 4) << 8) | b2);
    }
}

// Samples t of one packet (t counted from the first wanted sample, so position = t mod n
// and scan = t div n); codes[0] holds sample tlo.
inline void Scatter(const std::uint16_t* codes, std::int64_t tlo, std::int64_t thi,
                    const PosOut* outs, int positions, int n) {
    const std::int64_t phase = tlo % n;
    for (int i = 0; i < positions; ++i) {
        double* const d = outs[i].dst;
        if (d == nullptr) continue;
        std::int64_t t = tlo - phase + i;
        if (t < tlo) t += n;
        if (t >= thi) continue;
        const std::int64_t cnt = (thi - t + n - 1) / n;
        const std::uint16_t* const c = codes + (t - tlo);
        double* const o = d + t / n;
        const double g = outs[i].g, f = outs[i].o;
        for (std::int64_t m = 0; m < cnt; ++m) o[m] = static_cast<double>(c[m * n]) * g + f;
    }
}

// Any scan count: scans may begin inside a pair and run on into the next packet. Each
// packet's pairs are decoded once, then every wanted position takes its samples.
void UnpackGeneral(const std::uint8_t* base, const Plan& pl, const PosOut* outs) {
    const std::int64_t total = pl.count * pl.n;
    const std::int64_t packets = pl.PB - pl.PA + 1;
    alignas(64) std::uint16_t codes[kPacketSamples];
    for (std::int64_t p = 0; p < packets; ++p) {
        // Wanted samples of packet p, and where the first of them sits in the packet.
        const std::int64_t tlo = std::max<std::int64_t>(0, p * kPacketSamples - pl.lead);
        const std::int64_t thi = std::min(total, (p + 1) * kPacketSamples - pl.lead);
        if (tlo >= thi) break;
        const std::int64_t u = tlo + pl.lead - p * kPacketSamples;
        const std::int64_t pair0 = u >> 1;
        const std::int64_t pairs = ((u + (thi - tlo) - 1) >> 1) - pair0 + 1;
        DecodePairs(base + p * pl.payload + 3 * pair0, pairs, codes);
        // A scan that starts with the second sample of a pair skips the pair's first.
        Scatter(codes + (u & 1), tlo, thi, outs, pl.outputs, pl.n);
    }
}

// One scanned channel: each sample is the next value, so pairs go straight to doubles.
void UnpackSingle(const std::uint8_t* base, const Plan& pl, const PosOut& out) {
    double* d = out.dst;
    if (d == nullptr) return;
    const double g = out.g, f = out.o;
    std::int64_t left = pl.count;
    std::int64_t u = pl.lead;  // sample index within the packet
    for (std::int64_t p = 0; left > 0; ++p, u = 0) {
        const std::uint8_t* s = base + p * pl.payload + 3 * (u >> 1);
        if (u & 1) {  // the range starts with the second sample of a pair
            *d++ = static_cast<double>(((s[1] >> 4) << 8) | s[2]) * g + f;
            s += 3;
            ++u;
            --left;
        }
        const std::int64_t pairs = std::min((kPacketSamples - u) / 2, left / 2);
        for (std::int64_t j = 0; j < pairs; ++j) {
            const unsigned b0 = s[3 * j], b1 = s[3 * j + 1], b2 = s[3 * j + 2];
            d[2 * j] = static_cast<double>(b0 | ((b1 & 15u) << 8)) * g + f;
            d[2 * j + 1] = static_cast<double>(((b1 >> 4) << 8) | b2) * g + f;
        }
        d += 2 * pairs;
        left -= 2 * pairs;
        u += 2 * pairs;
        if (left > 0 && u < kPacketSamples) {  // the range ends with the first of a pair
            const std::uint8_t* t = s + 3 * pairs;
            *d++ = static_cast<double>(t[0] | ((t[1] & 15u) << 8)) * g + f;
            --left;
        }
    }
}

// An even scan count: every scan starts a pair and a packet holds whole scans, so each
// scan is N / 2 pairs straight to the N outputs. A position that is not wanted writes
// to a sink through a zero index mask, which keeps the loop free of branches.
template <int N>
void UnpackWholeScans(const std::uint8_t* base, const Plan& pl, const PosOut* outs) {
    static_assert(N % 2 == 0 && kPacketSamples % N == 0);
    constexpr std::int64_t kScanBytes = 3 * N / 2;
    constexpr std::int64_t kScansPerPacket = kPacketSamples / N;
    double sink = 0;
    double* d[N];
    std::int64_t mask[N];
    double g[N], f[N];
    for (int i = 0; i < N; ++i) {
        const bool on = i < pl.outputs && outs[i].dst != nullptr;
        d[i] = on ? outs[i].dst : &sink;
        mask[i] = on ? -1 : 0;
        g[i] = outs[i].g;
        f[i] = outs[i].o;
    }
    std::int64_t j = 0;
    std::int64_t first = pl.lead / N;  // scan within the first packet
    for (std::int64_t p = 0; j < pl.count; ++p, first = 0) {
        const std::uint8_t* s = base + p * pl.payload + first * kScanBytes;
        const std::int64_t end = j + std::min(kScansPerPacket - first, pl.count - j);
        for (; j < end; ++j, s += kScanBytes) {
            for (int q = 0; q < N / 2; ++q) {
                const unsigned b0 = s[3 * q], b1 = s[3 * q + 1], b2 = s[3 * q + 2];
                const int x = 2 * q, y = 2 * q + 1;
                d[x][j & mask[x]] = static_cast<double>(b0 | ((b1 & 15u) << 8)) * g[x] + f[x];
                d[y][j & mask[y]] = static_cast<double>(((b1 >> 4) << 8) | b2) * g[y] + f[y];
            }
        }
    }
}

void UnpackSamples(const std::uint8_t* base, const Plan& pl, const PosOut* outs) {
    switch (pl.n) {
        case 1:
            return UnpackSingle(base, pl, outs[0]);
        case 2:
            return UnpackWholeScans<2>(base, pl, outs);
        case 4:
            return UnpackWholeScans<4>(base, pl, outs);
        case 8:
            return UnpackWholeScans<8>(base, pl, outs);
        default:
            return UnpackGeneral(base, pl, outs);
    }
}

// ---- the synchronisation channel ----

const std::uint8_t* SyncByte(const std::uint8_t* base, const Plan& pl, std::int64_t packet,
                             std::int64_t index) {
    return base + (packet - pl.PA) * pl.payload + kSampleBytes + (index - packet * pl.S);
}

void SyncAsValues(const std::uint8_t* base, const Plan& pl, double g, double o, double* out) {
    std::int64_t x = pl.sa;
    while (x <= pl.sb) {
        const std::int64_t packet = x / pl.S;
        const std::int64_t lim = std::min((packet + 1) * pl.S - 1, pl.sb);
        const std::uint8_t* s = SyncByte(base, pl, packet, x);
        for (; x <= lim; ++x) *out++ = static_cast<double>(*s++) * g + o;
    }
}

// Each scan gets the byte current at its time: byte index trunc(scan x r), advanced at
// most one byte per scan. The fraction is kept in 512ths of a byte, exactly.
void SyncAsBytes(const std::uint8_t* base, const Plan& pl, std::uint8_t* out) {
    const std::int64_t rn = pl.S * pl.n;
    std::int64_t phi = pl.A * rn - pl.sa * kPacketSamples;
    std::int64_t x = pl.sa;
    std::int64_t k = 0;
    for (std::int64_t packet = pl.PA; packet <= pl.PB && k < pl.count; ++packet) {
        const std::int64_t lim = std::min((packet + 1) * pl.S - 1, pl.sb);
        const std::uint8_t* s = SyncByte(base, pl, packet, x);
        while (x <= lim && k < pl.count) {
            out[k++] = *s;
            phi += rn;
            if (phi >= kPacketSamples && x < pl.sb) {
                phi -= kPacketSamples;
                ++s;
                ++x;
            }
        }
    }
}

// ---- sources ----

// Reads `bytes` at `at` with one positioned-read loop; a short read fails.
bool ReadFully(int fd, std::uint8_t* dst, std::int64_t bytes, std::int64_t at) {
    std::int64_t got = 0;
    while (got < bytes) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(bytes - got, std::int64_t{1} << 30));
        const ssize_t r = ::pread(fd, dst + got, want, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += r;
    }
    return true;
}

// The bytes of packets PA..PB, from memory or read from the recorder file.
bool FetchSource(const TUnpackPrm& prm, const Plan& pl, const std::uint8_t*& base,
                 std::unique_ptr<std::uint8_t[]>& temp) {
    const std::int64_t skip = (pl.PA - pl.P0) * pl.payload;
    const std::int64_t bytes = (pl.PB - pl.PA + 1) * pl.payload;
    if (prm.Header.Recorder == 1) {
        const int fd = prm.Place.File;
        const std::int64_t off = prm.Place.FileOffset;
        if (fd < 0 || off < 0 || off > kMaxFileOffset) return false;
        const std::int64_t at = off + skip;
        // A header that claims more than the file holds would only fail after a large
        // allocation; a regular file tells its size first.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size - at < bytes) return false;
        temp.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
        if (!temp) return false;
        if (!ReadFully(fd, temp.get(), bytes, at)) return false;
        base = temp.get();
        return true;
    }
    if (prm.Place.Memory == nullptr) return false;
    const auto size = static_cast<std::uint64_t>(prm.Place.MemorySize);
    if (static_cast<std::uint64_t>(skip + bytes) > size) return false;
    base = prm.Place.Memory + skip;
    return true;
}

void FillTimes(std::vector<double>& v, std::size_t n, double start, double step) {
    v.resize(n);
    double t = start;
    for (double& x : v) {
        x = t;
        t += step;
    }
}

}  // namespace

void ClearUnpackResults(TUnpackPrm& p) {
    for (auto& v : p.Values) v = {};
    p.SyncValues = {};
    p.SyncBytes = {};
    p.Time = {};
    p.SyncTime = {};
}

bool Unpack(TUnpackPrm& prm) {
    if (SignalOrigin.load(std::memory_order_relaxed) == 1) return UnpackOld(prm);

    ClearUnpackResults(prm);
    const TAdcPrm& h = prm.Header;
    const std::int64_t samples = h.Samples;
    const std::int64_t a = std::clamp<std::int64_t>(prm.First, 0, samples);
    const std::int64_t b = std::clamp<std::int64_t>(prm.End, 0, samples);
    prm.FirstDone = a;
    prm.EndDone = b;
    prm.Count = std::max<std::int64_t>(b - a, 0);
    prm.SyncFirst = prm.SyncEnd = prm.SyncCount = 0;
    if (prm.Count == 0) return false;

    Plan pl;
    if (!MakePlan(prm, a, b, pl)) return false;
    const std::int64_t count = pl.count;
    if (pl.S > 0) {
        prm.SyncFirst = pl.sa;
        prm.SyncEnd = pl.sb + 1;
        prm.SyncCount = pl.sb - pl.sa + 1;
    } else {
        prm.SyncFirst = a;
        prm.SyncEnd = b;
        prm.SyncCount = count;
    }

    const std::uint8_t* base = nullptr;
    std::unique_ptr<std::uint8_t[]> temp;  // released on every path
    if (!FetchSource(prm, pl, base, temp)) return false;

    // Coefficients per channel index, with the sensor line and the inversion.
    std::array<double, kAnalogChannels> G{}, O{};
    for (int c = 0; c < kAnalogChannels; ++c) {
        G[c] = h.Gain[c];
        O[c] = h.Offset[c];
        if (prm.Slope[c] != 0) {
            G[c] = h.Gain[c] * prm.Slope[c];
            O[c] = h.Offset[c] * prm.Slope[c] + prm.SensorOffset[c];
        }
        if (prm.Inverse[c]) {
            G[c] = -G[c];
            O[c] = -O[c];
        }
    }

    const bool wantSync = prm.Wanted[kSyncChannel] != 0;
    std::array<PosOut, kAnalogChannels> outs{};
    std::uint8_t* syncBytes = nullptr;
    double* syncValues = nullptr;
    try {
        const auto n = static_cast<std::size_t>(count);
        for (int i = 0; i < pl.outputs; ++i) {
            const int c = h.ScanList[i];
            if (!prm.Wanted[c]) continue;
            double* dst = prm.Buffers[c];
            if (dst == nullptr) {
                prm.Values[c].resize(n);
                dst = prm.Values[c].data();
            }
            outs[i] = {dst, G[c], O[c]};
        }
        if (wantSync) {
            if (prm.SyncAsBytes) {
                syncBytes = prm.SyncBuffer;
                if (syncBytes == nullptr) {
                    prm.SyncBytes.resize(n);
                    syncBytes = prm.SyncBytes.data();
                } else if (pl.S == 0) {
                    std::memset(syncBytes, 0, n);
                }
            } else {
                prm.SyncValues.resize(static_cast<std::size_t>(prm.SyncCount));
                syncValues = prm.SyncValues.data();
            }
        }
        if (prm.Times) {
            const double dt = SamplePeriod(h.Rate);
            const auto pre = static_cast<std::int64_t>(h.PreTrigger);
            FillTimes(prm.Time, n, static_cast<double>(a - pre) * dt, dt);
            if (wantSync && !prm.SyncAsBytes) {
                if (pl.S > 0) {
                    const double r = static_cast<double>(pl.S * pl.n) / kPacketSamples;
                    const double start = (static_cast<double>(pl.sa) / r -
                                          static_cast<double>(pl.fs) - static_cast<double>(pre)) *
                                         dt;
                    FillTimes(prm.SyncTime, static_cast<std::size_t>(prm.SyncCount), start,
                              1.0 / h.SyncRate);
                } else {
                    prm.SyncTime = prm.Time;
                }
            }
        }
    } catch (...) {
        return Fail(prm);
    }

    UnpackSamples(base, pl, outs.data());
    if (pl.S > 0) {
        if (syncValues)
            SyncAsValues(base, pl, h.Gain[kSyncChannel], h.Offset[kSyncChannel], syncValues);
        if (syncBytes) SyncAsBytes(base, pl, syncBytes);
    }
    return true;
}

bool UnpackMinMax(TUnpackPrm& prm, std::uint32_t step) {
    for (auto& v : prm.Values) v = {};
    prm.Time = {};
    const std::int64_t first = prm.First, end = prm.End;
    prm.FirstDone = first;
    prm.EndDone = end;
    prm.Count = 0;
    if (step == 0 || end <= first) return false;
    const std::int64_t st = step;
    const std::int64_t chunk = std::max(st * (kMinMaxChunk / st), st);

    // A chunk that lies wholly outside the samples would fail; tell it before sizing the
    // results (this also keeps the arithmetic below far from overflow).
    const std::int64_t samples = prm.Header.Samples;
    if (end <= 0 || end > samples + chunk || first <= -chunk || first >= samples) return false;
    const std::int64_t lastStart = first + (end - first - 1) / chunk * chunk;
    if (lastStart >= samples) return false;
    const std::int64_t count = (end - first + st - 1) / st * 2;
    prm.Count = count;

    const TAdcPrm& h = prm.Header;
    try {
        // Channels the header scans and the request wants, in index order.
        std::array<bool, kAnalogChannels> produce{};
        const int positions = std::min<int>(h.ChannelsOn, kAnalogChannels);
        for (int i = 0; i < positions; ++i) {
            const int c = h.ScanList[i];
            if (c < kAnalogChannels && prm.Wanted[c]) produce[c] = true;
        }
        const auto n = static_cast<std::size_t>(count);
        for (int c = 0; c < kAnalogChannels; ++c)
            if (produce[c]) prm.Values[c].assign(n, 0.0);

        if (prm.Times) {
            if (!(std::isfinite(h.Rate) && h.Rate > 0)) throw std::runtime_error("Unpack Error");
            const double dt = SignalOrigin.load(std::memory_order_relaxed) == 1
                                  ? 1.0 / h.Rate
                                  : SamplePeriod(h.Rate);
            const auto pre = static_cast<std::int64_t>(h.PreTrigger);
            FillTimes(prm.Time, n, static_cast<double>(first + st / 4 - pre) * dt,
                      dt * static_cast<double>(st) / 2);
        }

        // The working request: no synchronisation channel, no times; its values land in
        // one scratch array reused for every part.
        std::vector<double> scratch(static_cast<std::size_t>(kMinMaxPart) * kAnalogChannels);
        TUnpackPrm work;
        work.Header = h;
        work.Place = prm.Place;
        for (int c = 0; c < kAnalogChannels; ++c) {
            work.Wanted[c] = produce[c];
            if (produce[c]) work.Buffers[c] = scratch.data() + c * kMinMaxPart;
        }
        work.Slope = prm.Slope;
        work.SensorOffset = prm.SensorOffset;
        work.Inverse = prm.Inverse;

        std::array<double, kAnalogChannels> mn{}, mx{};
        std::int64_t inGroup = 0;  // values of the current group seen so far
        std::size_t pair = 0;      // next pair to write
        const auto resetGroup = [&] {
            mn.fill(std::numeric_limits<double>::infinity());
            mx.fill(-std::numeric_limits<double>::infinity());
            inGroup = 0;
        };
        const auto closeGroup = [&] {
            if (pair + 2 > n) throw std::runtime_error("Unpack Error");
            for (int c = 0; c < kAnalogChannels; ++c)
                if (produce[c]) {
                    prm.Values[c][pair] = mn[c];
                    prm.Values[c][pair + 1] = mx[c];
                }
            pair += 2;
            resetGroup();
        };
        resetGroup();

        for (std::int64_t cf = first; cf < end;) {
            const std::int64_t ce = std::min(end, cf + chunk);
            // The chunk is unpacked in parts; the groups run on from part to part.
            bool any = false;
            for (std::int64_t sf = cf; sf < ce;) {
                const std::int64_t se = std::min(ce, sf + kMinMaxPart);
                work.First = sf;
                work.End = se;
                work.Count = 0;
                if (!Unpack(work)) {
                    if (work.Count > 0 || (sf == cf && se == ce))
                        throw std::runtime_error("Unpack Error");
                    sf = se;
                    continue;
                }
                any = true;
                const std::int64_t got = work.Count;
                if (got > se - sf) throw std::runtime_error("Unpack Error");
                std::int64_t g = inGroup;
                // Walk the values group by group; all channels share the group bounds.
                std::int64_t pos = 0;
                while (pos < got) {
                    const std::int64_t take = std::min(st - g, got - pos);
                    for (int c = 0; c < kAnalogChannels; ++c) {
                        if (!produce[c]) continue;
                        const double* v = work.Buffers[c] + pos;
                        double lo = mn[c], hi = mx[c];
                        for (std::int64_t j = 0; j < take; ++j) {
                            const double x = v[j];
                            if (x < lo) lo = x;
                            if (!(hi >= x)) hi = x;
                        }
                        mn[c] = lo;
                        mx[c] = hi;
                    }
                    pos += take;
                    g += take;
                    inGroup = g;
                    if (g == st) {
                        closeGroup();
                        g = 0;
                    }
                }
                sf = se;
            }
            if (!any) throw std::runtime_error("Unpack Error");
            if (inGroup > 0) closeGroup();  // the chunk's last group may be shorter
            cf = ce;
        }
        return true;
    } catch (...) {
        for (auto& v : prm.Values) v = {};
        prm.Time = {};
        return false;
    }
}

}  // namespace vx
