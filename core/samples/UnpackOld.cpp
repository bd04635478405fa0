#include "core/samples/UnpackOld.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace vx {

namespace {

bool Fail(TUnpackResult& r) {
    r.Clear();
    return false;
}

// Coefficients of one scan position: gain and offset of each converter.
struct Coefs {
    std::array<double, 8> G1{}, G2{}, O1{}, O2{};
};

// Reads n bytes of a recorder stream from byte `at`. The stream lies in the file
// at the base offset, or at the start of the memory buffer when there is no file.
bool ReadStream(const TAdcPlace& place, std::uint64_t at, std::uint8_t* dst, std::size_t n) {
    if (place.File >= 0) {
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
        if (place.FileOffset < 0 || at > kMax - static_cast<std::uint64_t>(place.FileOffset) ||
            n > kMax - static_cast<std::uint64_t>(place.FileOffset) - at)
            return false;
        const auto base = static_cast<off_t>(place.FileOffset + static_cast<std::int64_t>(at));
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r =
                ::pread(place.File, dst + done, n - done, base + static_cast<off_t>(done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            done += static_cast<std::size_t>(r);
        }
        return true;
    }
    if (place.Memory == nullptr || at > place.MemorySize || n > place.MemorySize - at) return false;
    std::memcpy(dst, place.Memory + at, n);
    return true;
}

// Whether n bytes of the stream from byte `at` are there at all, checked before the
// buffers are sized by a header's counts.
bool StreamHolds(const TAdcPlace& place, std::uint64_t at, std::uint64_t n) {
    if (place.File >= 0) {
        struct stat st {};
        if (::fstat(place.File, &st) != 0 || !S_ISREG(st.st_mode)) return true;  // the read decides
        const auto size = static_cast<std::uint64_t>(st.st_size);
        const auto base = static_cast<std::uint64_t>(std::max<std::int64_t>(place.FileOffset, 0));
        return base <= size && at <= size - base && n <= size - base - at;
    }
    return place.Memory != nullptr && at <= place.MemorySize && n <= place.MemorySize - at;
}

// Per scan position, the output array of a wanted channel (null otherwise).
using Outputs = std::array<double*, 8>;

struct RecorderJob {
    const TOldRecorderHeader& B;
    const Coefs& k;
    const Outputs& out;
    std::uint8_t* sync;  // one byte per scan, or null when the channel is not wanted
    std::int64_t count;
};

// Decodes `pairs` sample pairs of a recorder stream from its pair number firstPair
// on; with oddStart the first scan's samples precede the range and are dropped.
// `buf` holds the three bytes of every pair; the byte that carries a pair's low bits
// may lie beyond the stream's end and then reads as zero.
void DecodeRecorder(const RecorderJob& job, const std::uint8_t* buf, std::int64_t len,
                    std::int64_t pairs, std::int64_t firstPair, bool oddStart) {
    const TOldRecorderHeader& B = job.B;
    const int cnt = B.Channels;
    const bool markers = B.HasMarkerPairs();
    const std::int64_t h = B.MarkerPeriod;
    const std::int64_t count = job.count;

    // Marker pairs fall at a fixed phase in the stream's pair numbering; the
    // remainder keeps the dividend's sign, so a start before the phase counts longer.
    std::int64_t countdown = markers ? h - (firstPair - B.MarkerPhase()) % h : 0;
    std::int64_t lastFilled = -1;  // last scan whose sync byte is set
    int lastMarker = -1;

    const int M = std::max(1, static_cast<int>(std::nearbyint(cnt / 4.0)));
    int K = 0;

    std::array<int, 8> prev1{}, prev2{};
    std::array<bool, 8> has1{}, has2{};

    int pos = 0;
    std::int64_t scan = oddStart ? -1 : 0;  // scan of the next sample, relative to a

    // One sample of converter conv (0 first, 1 second) at the current position.
    auto emit = [&](int s, int conv) {
        (conv == 0 ? prev1 : prev2)[pos] = s;
        (conv == 0 ? has1 : has2)[pos] = true;
        if (scan >= 0 && job.out[pos] != nullptr)
            job.out[pos][scan] =
                conv == 0 ? s * job.k.G1[pos] + job.k.O1[pos] : s * job.k.G2[pos] + job.k.O2[pos];
        if (++pos < cnt) return;
        pos = 0;
        if (!markers) {
            if (scan >= 0 && job.sync != nullptr) job.sync[scan] = K >= M ? 255 : 0;
            // With one channel a pair spans two scans and its marker bit counts for both.
            if (cnt != 1 || conv == 1) K = 0;
        }
        ++scan;
    };

    // A marker pair's sample has no low bits; a close previous value stands in for it.
    auto steady = [](int s, const std::array<int, 8>& prev, const std::array<bool, 8>& has, int p) {
        return has[p] && std::abs(s - prev[p]) <= 512 ? prev[p] : s;
    };

    for (std::int64_t p = 0; p < pairs && scan < count; ++p) {
        const std::uint8_t* g = buf + 3 * p;
        const int T = 3 * p + 4 < len ? g[4] : 0;
        int s1 = 256 * g[0];
        int s2 = 256 * g[2];
        if (markers && --countdown == 0) {
            countdown = h;
            if (job.sync != nullptr) {
                for (std::int64_t k = lastFilled + 1; k <= std::min(scan, count - 1); ++k)
                    if (k >= 0) job.sync[k] = static_cast<std::uint8_t>(T);
                lastFilled = std::max(lastFilled, scan);
            }
            lastMarker = T;
            s1 = steady(s1, prev1, has1, pos);
            s2 = steady(s2, prev2, has2, pos + 1 == cnt ? 0 : pos + 1);
        } else {
            s1 += 16 * (T & 0x0F);
            s2 += T & 0xF0;
            if (!markers) {
                K += (s2 >> 4) & 1;
                s2 &= 0xFFE0;
            }
        }
        emit(s1, 0);
        if (scan >= count) break;
        emit(s2, 1);
    }

    // The scans after the last marker pair keep its byte; with no marker pair at all
    // nothing is known and they stay zero.
    if (markers && job.sync != nullptr && lastMarker >= 0)
        for (std::int64_t k = std::max<std::int64_t>(lastFilled + 1, 0); k < count; ++k)
            job.sync[k] = static_cast<std::uint8_t>(lastMarker);
}

}  // namespace

bool UnpackOld(const TSignalSource& src, const TUnpackPrm& prm, TUnpackResult& res) {
    res.Clear();
    const TAdcPrm& hdr = src.Header;
    const TAdcPlace& place = src.Place;
    const std::int64_t samples = hdr.Samples;
    const std::int64_t a = std::clamp<std::int64_t>(prm.First, 0, samples);
    const std::int64_t b = std::clamp<std::int64_t>(prm.End, 0, samples);
    res.FirstDone = a;
    res.EndDone = b;
    res.Count = b - a;
    if (res.Count <= 0) return false;
    const std::int64_t count = res.Count;
    res.SyncFirst = a;
    res.SyncEnd = b;
    res.SyncCount = count;

    // The header and the older records come from a file: check every count and index
    // before it sizes or addresses anything.
    const int channels = hdr.ChannelsOn;
    if (channels < 1 || channels > kAnalogChannels) return Fail(res);
    for (int i = 0; i < channels; ++i)
        if (hdr.ScanList[i] >= kAnalogChannels) return Fail(res);
    if (prm.Times && !(std::isfinite(hdr.Rate) && hdr.Rate > 0)) return Fail(res);

    const bool recorder = hdr.Recorder == 1;
    const TOldFrameHeader& A = src.OldFrameHeader;
    const TOldRecorderHeader& B = src.OldRecorderHeader;

    // Recorder stream: where to start and how much to read.
    const int cnt = B.Channels;
    bool oddStart = false;
    std::uint64_t e = 0;       // first byte of the stream to read
    std::int64_t readLen = 0;  // bytes to read
    std::int64_t pairs = 0;    // sample pairs to decode
    if (recorder) {
        if (cnt < 1 || cnt > kAnalogChannels || channels > cnt) return Fail(res);
        if (B.HasMarkerPairs() && B.MarkerPeriod == 0) return Fail(res);
        // An odd scan of an odd channel count starts inside a pair: read from the scan before.
        oddStart = (a & 1) != 0 && (cnt & 1) != 0;
        const std::int64_t startScan = oddStart ? a - 1 : a;
        e = 3 * (static_cast<std::uint64_t>(cnt) * static_cast<std::uint64_t>(startScan) / 2);
        readLen =
            static_cast<std::int64_t>(std::nearbyint(1.5 * cnt * static_cast<double>(count + 1))) +
            4;
        if (e > B.StreamBytes) return Fail(res);
        readLen = std::min<std::int64_t>(readLen, B.StreamBytes - e);
        pairs = ((oddStart ? cnt : 0) + count * cnt + 1) / 2;
        // The stream must hold every pair of the range; only the low bits of the last
        // pair may lie beyond its end.
        if (3 * pairs > readLen) return Fail(res);
        if (!StreamHolds(place, e, static_cast<std::uint64_t>(readLen))) return Fail(res);
    } else if (place.Memory == nullptr) {
        return Fail(res);
    } else if (A.Alternate != 0) {
        if (static_cast<std::uint64_t>(b) > place.MemorySize / 2) return Fail(res);
    } else {
        const std::uint64_t stride = A.Stride;
        if (stride == 0 || stride < static_cast<std::uint64_t>(channels)) return Fail(res);
        const std::uint64_t values = stride * static_cast<std::uint64_t>(b - 1) + channels;
        if (values > place.MemorySize / 2) return Fail(res);
    }

    // Coefficients per scan position, with each channel's sensor line and inversion.
    Coefs k;
    k.G1 = recorder ? B.G1 : A.G1;
    k.G2 = recorder ? B.G2 : A.G2;
    k.O1 = recorder ? B.O1 : A.O1;
    k.O2 = recorder ? B.O2 : A.O2;
    for (int j = 0; j < 8; ++j) {
        const int c = hdr.ScanList[j];
        if (c >= kAnalogChannels) continue;  // past the positions in use
        const double s = prm.Slope[c];
        if (s != 0) {
            k.G1[j] *= s;
            k.G2[j] *= s;
            k.O1[j] = k.O1[j] * s + prm.SensorOffset[c];
            k.O2[j] = k.O2[j] * s + prm.SensorOffset[c];
        }
        if (prm.Inverse[c]) {
            k.G1[j] = -k.G1[j];
            k.G2[j] = -k.G2[j];
            k.O1[j] = -k.O1[j];
            k.O2[j] = -k.O2[j];
        }
    }

    Outputs out{};
    std::uint8_t* syncBytes = nullptr;
    const bool wantSync = prm.Wanted[kSyncChannel] != 0;
    std::vector<std::uint8_t> stream;
    try {
        const auto n = static_cast<std::size_t>(count);
        for (int i = 0; i < channels; ++i) {
            const int c = hdr.ScanList[i];
            if (prm.Wanted[c] && prm.Buffers[c] == nullptr) res.Values[c].assign(n, 0.0);
        }
        for (int i = 0; i < channels; ++i) {
            const int c = hdr.ScanList[i];
            if (prm.Wanted[c]) out[i] = prm.Buffers[c] ? prm.Buffers[c] : res.Values[c].data();
        }
        if (wantSync) {
            if (!prm.SyncAsBytes) res.SyncValues.assign(n, 0.0);
            if (prm.SyncBuffer != nullptr) {
                syncBytes = prm.SyncBuffer;
                std::fill_n(syncBytes, n, std::uint8_t{0});
            } else {
                res.SyncBytes.assign(n, 0);
                syncBytes = res.SyncBytes.data();
            }
        }
        if (prm.Times) {
            const double dt = 1.0 / hdr.Rate;
            res.Time.resize(n);
            double t = static_cast<double>(a - static_cast<std::int64_t>(hdr.PreTrigger)) * dt;
            for (double& x : res.Time) {
                x = t;
                t += dt;
            }
            if (wantSync && !prm.SyncAsBytes) res.SyncTime = res.Time;
        }
        if (recorder) stream.resize(static_cast<std::size_t>(readLen));
    } catch (const std::bad_alloc&) {
        return Fail(res);
    }

    if (recorder) {
        if (!ReadStream(place, e, stream.data(), stream.size())) return Fail(res);
        const RecorderJob job{B, k, out, syncBytes, count};
        DecodeRecorder(job, stream.data(), readLen, pairs, static_cast<std::int64_t>(e / 3),
                       oddStart);
        if (wantSync) {
            if (!prm.SyncAsBytes) {
                const double g =
                    B.HasMarkerPairs() ? kOldSyncGain[B.SyncRange & 7] * 256 : 1.0 / 255;
                const double o = B.HasMarkerPairs() ? kOldSyncOffset[B.SyncRange & 7] : 0.0;
                for (std::int64_t i = 0; i < count; ++i) res.SyncValues[i] = syncBytes[i] * g + o;
            } else if (!B.HasMarkerPairs()) {
                // A clear majority of either state is flagged in bit 7: cleared when most
                // bytes are set, set when most are clear.
                std::int64_t z = 0;
                for (std::int64_t i = 0; i < count; ++i) z += syncBytes[i] != 0;
                if (z > 0.66 * count)
                    for (std::int64_t i = 0; i < count; ++i) syncBytes[i] &= 0x7F;
                else if (count - z > 0.66 * count)
                    for (std::int64_t i = 0; i < count; ++i) syncBytes[i] |= 0x80;
            }
        }
        return true;
    }

    // Frames: big-endian 16-bit values in memory.
    const std::uint8_t* mem = place.Memory;
    auto value = [mem](std::uint64_t i) { return (mem[2 * i] << 8) | mem[2 * i + 1]; };
    if (A.Alternate != 0) {
        // One channel sampled by both converters in turn: the mean of neighbours hides
        // the converters' mismatch.
        double* o = out[0];
        if (o != nullptr) {
            double prev = 0;
            for (std::int64_t j = a; j < b; ++j) {
                const bool first = (j & 1) == 0;
                const double v =
                    value(static_cast<std::uint64_t>(j)) * (first ? k.G1[0] : k.G2[0]) +
                    (first ? k.O1[0] : k.O2[0]);
                o[j - a] = j == a ? v : (prev + v) / 2;
                prev = v;
            }
            // The first value is one converter's alone; shorter ranges keep it.
            if (count >= 4) {
                o[0] = o[2];
                o[1] = o[3];
            }
        }
        return true;
    }
    const std::uint64_t stride = A.Stride;
    for (std::int64_t j = a; j < b; ++j) {
        const std::uint64_t base = stride * static_cast<std::uint64_t>(j);
        for (int p = 0; p < channels; ++p) {
            if (out[p] == nullptr) continue;
            const int v = value(base + static_cast<std::uint64_t>(p));
            out[p][j - a] = (p & 1) == 0 ? v * k.G1[p] + k.O1[p] : v * k.G2[p] + k.O2[p];
        }
    }
    return true;
}

}  // namespace vx
