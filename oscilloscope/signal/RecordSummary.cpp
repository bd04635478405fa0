/*
 * Boils a record down to the least code, greatest code and code sum of fixed blocks, then answers
 * questions about any run of samples from those blocks. Build unpacks the record piece by piece,
 * scans each block and folds sixteen entries at a time into coarser levels; Blocks climbs those
 * levels to cover a range with few entries. TSummaryReader adds the partial blocks at a run's two
 * ends from the record's own codes, through a small block cache. Everything is merged with
 * TCodeStats::Add, which relies on runs arriving in sample order. A reader gives results only
 * after a successful Build and a Begin on the same record.
 */
#include "oscilloscope/signal/RecordSummary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/samples/Unpack.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

namespace {

constexpr unsigned kCodes = 4096;

// A channel listed twice is marked once, and list entries that are not analog channels are
// skipped. ChannelsOn is capped so that the loop stays inside the result's range.
std::array<bool, kAnalogChannels> ScannedChannels(const TAdcPrm& h) {
    std::array<bool, kAnalogChannels> on{};
    const int n = std::min<int>(h.ChannelsOn, kAnalogChannels);
    for (int i = 0; i < n; ++i)
        if (const int c = h.ScanList[static_cast<std::size_t>(i)]; c < kAnalogChannels)
            on[static_cast<std::size_t>(c)] = true;
    return on;
}

// Codes of samples [first, end) of the channels on, into buffers of end - first codes each.
bool UnpackCodes(const TSignalSource& src, std::int64_t first, std::int64_t end,
                 const std::array<bool, kAnalogChannels>& on,
                 const std::array<std::uint16_t*, kAnalogChannels>& to) {
    TUnpackPrm p;
    p.First = first;
    p.End = end;
    p.AsCodes = 1;
    for (std::size_t c = 0; c < kAnalogChannels; ++c) {
        p.Wanted[c] = on[c] ? 1 : 0;
        p.CodeBuffers[c] = on[c] ? to[c] : nullptr;
    }
    TUnpackResult r;
    // A read that succeeds but delivers fewer scans than asked counts as a failure, since the rest
    // of the buffers would hold stale codes.
    return Unpack(src, p, r) && r.Count == end - first;
}

}  // namespace

// Folds two lines into one: (code × Gain + Offset) × slope + sensorOffset. With Gain 0.5, Offset
// -10, slope 2 and sensorOffset 3 the result is G = 1, O = -17; code 100 gives 83 either way. The
// channel number is not checked here.
TCodeLine CodeLine(const TAdcPrm& h, int c, double slope, double sensorOffset) {
    const auto i = static_cast<std::size_t>(c);
    TCodeLine l{h.Gain[i], h.Offset[i]};
    if (slope != 0) {
        l.G = h.Gain[i] * slope;
        l.O = h.Offset[i] * slope + sensorOffset;
    }
    return l;
}

// Compares the computed values of neighbouring codes instead of looking at the sign of G, because
// rounding can flatten a line: with G = 1e-20 and O = 1 every code gives exactly 1, and the answer
// is 0.
int CodeLineDirection(const TCodeLine& line) {
    bool up = true, down = true;
    double before = line(0);
    if (!std::isfinite(before)) return 0;
    for (unsigned c = 1; c < kCodes; ++c) {
        const double v = line(c);
        if (!std::isfinite(v)) return 0;
        up = up && v > before;
        down = down && v < before;
        before = v;
    }
    return up ? 1 : down ? -1 : 0;
}

// Both comparisons are strict, so on a tie the earlier place stays: a least code 5 at sample 10 is
// not moved by another 5 at sample 300. This holds only when runs are added in ascending order.
void TCodeStats::Add(const TCodeStats& next) {
    // An empty run has Min and Max of 0, which are not codes it contains; merging them would pull
    // the minimum down to 0.
    if (next.Count == 0) return;
    if (Count == 0) {
        *this = next;
        return;
    }
    if (next.Min < Min) {
        Min = next.Min;
        MinAt = next.MinAt;
    }
    if (next.Max > Max) {
        Max = next.Max;
        MaxAt = next.MaxAt;
    }
    Sum += next.Sum;
    Count += next.Count;
}

namespace {

template <class T>
TCodeStats Scan(const T* c, int n, std::int64_t at) {
    TCodeStats s;
    if (n <= 0) return s;
    // Start values that the first code replaces, for bytes as well as for 16-bit codes.
    unsigned mn = 0xFFFF, mx = 0;
    std::uint64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned v = c[i];
        mn = std::min(mn, v);
        mx = std::max(mx, v);
        sum += v;
    }
    s.Min = static_cast<std::uint16_t>(mn);
    s.Max = static_cast<std::uint16_t>(mx);
    // The extremes are found first and their places by a second search, which keeps the main loop
    // free of index tracking. The search succeeds because both values came from this array, and it
    // stops at the first occurrence.
    s.MinAt = at + (std::find(c, c + n, static_cast<T>(mn)) - c);
    s.MaxAt = at + (std::find(c, c + n, static_cast<T>(mx)) - c);
    s.Sum = static_cast<std::int64_t>(sum);
    s.Count = n;
    return s;
}

#if defined(__x86_64__) && defined(__SSE2__)
// Eight words at a time, every word as a signed one with its top bit turned over, so the
// signed comparisons order them as unsigned.
int FindWord(const std::uint16_t* c, int n, std::uint16_t v) {
    const __m128i want = _mm_set1_epi16(static_cast<short>(v));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        // The mask has two bits for each word, hence the division by 2: a first match in word 3
        // sets bits 6 and 7, so the lowest set bit is 6 and the word is 3.
        if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi16(x, want)); m != 0)
            return i + __builtin_ctz(static_cast<unsigned>(m)) / 2;
    }
    while (i < n && c[i] != v) ++i;
    // Gives n when the value does not occur; ScanWords searches only for values it has just found
    // in the same array.
    return i;
}

TCodeStats ScanWords(const std::uint16_t* c, int n, std::int64_t at) {
    // Short runs go through the plain loop, with the same result.
    if (n < 16) return Scan(c, n, at);
    // Flipping the top bit maps 0 to -32768 and 65535 to 32767, so the order is kept under the
    // signed minimum and maximum used below.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i zero = _mm_setzero_si128();
    __m128i mn = _mm_set1_epi16(0x7FFF), mx = _mm_set1_epi16(static_cast<short>(0x8000));
    std::uint64_t sum = 0;
    int i = 0;
    while (i + 8 <= n) {
        // Sums in 32-bit lanes, taken out before they could overflow.
        __m128i lanes = zero;
        // Each step adds two words to every lane, so 4096 steps reach at most 4096 × 2 × 65535 =
        // 536,862,720, well within 32 bits. The bound n - n % 8 keeps the loads inside the array.
        for (const int stop = std::min(n - n % 8, i + 8 * 4096); i < stop; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
            const __m128i s = _mm_xor_si128(x, flip);
            mn = _mm_min_epi16(mn, s);
            mx = _mm_max_epi16(mx, s);
            // The sum takes the unflipped words, widened with zeros so that they count as
            // unsigned.
            lanes = _mm_add_epi32(
                lanes, _mm_add_epi32(_mm_unpacklo_epi16(x, zero), _mm_unpackhi_epi16(x, zero)));
        }
        alignas(16) std::uint32_t part[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), lanes);
        sum += std::uint64_t{part[0]} + part[1] + part[2] + part[3];
    }
    alignas(16) std::int16_t lo[8], hi[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), mn);
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), mx);
    unsigned least = 0xFFFF, most = 0;
    for (int k = 0; k < 8; ++k) {
        // The flip is undone before comparing, so the remaining words can be compared as they are.
        least = std::min(least, static_cast<unsigned>(static_cast<std::uint16_t>(lo[k]) ^ 0x8000u));
        most = std::max(most, static_cast<unsigned>(static_cast<std::uint16_t>(hi[k]) ^ 0x8000u));
    }
    // The last n % 8 words, too few for a full load.
    for (; i < n; ++i) {
        least = std::min<unsigned>(least, c[i]);
        most = std::max<unsigned>(most, c[i]);
        sum += c[i];
    }
    TCodeStats st;
    st.Min = static_cast<std::uint16_t>(least);
    st.Max = static_cast<std::uint16_t>(most);
    st.MinAt = at + FindWord(c, n, st.Min);
    st.MaxAt = at + FindWord(c, n, st.Max);
    st.Sum = static_cast<std::int64_t>(sum);
    st.Count = n;
    return st;
}
#else
TCodeStats ScanWords(const std::uint16_t* c, int n, std::int64_t at) {
    return Scan(c, n, at);
}
#endif

// The two overloads let Build summarise 16-bit codes and synchronisation bytes with the same block
// loop.
TCodeStats ScanAny(const std::uint16_t* c, int n, std::int64_t at) {
    return ScanWords(c, n, at);
}
TCodeStats ScanAny(const std::uint8_t* c, int n, std::int64_t at) {
    return Scan(c, n, at);
}

}  // namespace

TCodeStats ScanCodes(const std::uint16_t* c, int n, std::int64_t at) {
    return ScanWords(c, n, at);
}

// On failure the caller's key is left as it was, since it is cleared only after the last check.
bool RecordKeyOf(const TSignalSource& src, TRecordKey& key) {
    const TAdcPrm& h = src.Header;
    if (src.Older() || h.Recorder != 1 || src.Place.File < 0) return false;
    struct stat st {};
    // Asks the open descriptor, not a path, so the answer describes the very file the samples are
    // read from, even if it has been renamed.
    if (::fstat(src.Place.File, &st) != 0) return false;
    key = {};
    key.Device = static_cast<std::uint64_t>(st.st_dev);
    key.Node = static_cast<std::uint64_t>(st.st_ino);
    key.Size = static_cast<std::int64_t>(st.st_size);
    key.ChangedSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    key.ChangedNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    key.FileOffset = src.Place.FileOffset;
    key.Samples = h.Samples;
    key.FirstSample = h.FirstSample;
    key.PacketBytes = h.PacketBytes;
    key.SyncBytes = h.SyncBytes;
    key.ScanCount = h.ScanCount;
    key.ChannelsOn = h.ChannelsOn;
    key.ScanList = h.ScanList;
    return true;
}

// ---- The summary ----

bool TRecordSummary::Build(const TSignalSource& src, const std::atomic<bool>* stop) {
    // The old summary is dropped first and the new one is made in locals until the end, so each
    // early return leaves nothing held.
    channels_ = {};
    held_ = {};
    samples_ = 0;
    sync_ = {};
    syncFirst_ = 0;
    const std::int64_t n = src.Header.Samples;
    if (n <= 0 || src.Older()) return false;
    std::array<bool, kAllChannels> on{};
    const std::array<bool, kAnalogChannels> analog = ScannedChannels(src.Header);
    std::copy(analog.begin(), analog.end(), on.begin());
    on[kSyncChannel] = src.Header.SyncBytes > 0;
    std::array<TChannel, kAllChannels> made;
    std::array<std::vector<std::uint16_t>, kAnalogChannels> buf;
    std::vector<std::uint8_t> sync;
    std::int64_t syncFirst = 0;
    // The synchronisation bytes as values of gain 1 and offset 0: the bytes themselves.
    TSignalSource bytes = src;
    bytes.Header.Gain[kSyncChannel] = 1;
    bytes.Header.Offset[kSyncChannel] = 0;
    TUnpackPrm p;
    p.AsCodes = 1;
    p.Wanted[kSyncChannel] = on[kSyncChannel] ? 1 : 0;
    TUnpackResult r;
    const auto addBlocks = [](TChannel& ch, const auto* c, std::int64_t first, std::int64_t end) {
        // Pieces are a multiple of the block length (65536 = 256 × 256), so only the last block of
        // a channel can be short. Changing kPiece must keep this, or short blocks would appear in
        // the middle and shift all later ones.
        for (std::int64_t a = first; a < end; a += kBlock) {
            const auto m = static_cast<int>(std::min(kBlock, end - a));
            // Scanning from place 0 gives positions within the block, 0 to 255, which fit the
            // one-byte fields. The sum fits 32 bits too: 256 × 65535 = 16,776,960.
            const TCodeStats s = ScanAny(c + (a - first), m, 0);
            ch.Base.push_back({static_cast<std::uint32_t>(s.Sum), s.Min, s.Max,
                               static_cast<std::uint8_t>(s.MinAt),
                               static_cast<std::uint8_t>(s.MaxAt)});
        }
    };
    try {
        for (std::size_t c = 0; c < kAnalogChannels; ++c) {
            if (!on[c]) continue;
            // One piece per channel is enough, because every piece is unpacked into the same
            // buffer and summarised before the next.
            buf[c].resize(static_cast<std::size_t>(std::min(n, kPiece)));
            p.Wanted[c] = 1;
            p.CodeBuffers[c] = buf[c].data();
            made[c].Samples = n;
            made[c].Base.reserve(static_cast<std::size_t>((n + kBlock - 1) / kBlock));
        }
        for (std::int64_t first = 0; first < n; first += kPiece) {
            // The flag is looked at only between pieces, so a piece already begun is finished
            // first.
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
            const std::int64_t end = std::min(n, first + kPiece);
            p.First = first;
            p.End = end;
            if (!Unpack(bytes, p, r) || r.Count != end - first) return false;
            for (std::size_t c = 0; c < kAnalogChannels; ++c)
                if (on[c]) addBlocks(made[c], buf[c].data(), first, end);
            if (!on[kSyncChannel]) continue;
            // Pieces may share a byte at their meeting point; a gap would be a fault.
            if (first == 0) syncFirst = r.SyncFirst;
            // The stream index of the first byte not yet kept. With syncFirst 100 and 50 bytes
            // held it is 150; a piece starting at 149 then has its first byte skipped as already
            // kept, while one starting at 151 would leave a gap and fails the build.
            const std::int64_t next = syncFirst + static_cast<std::int64_t>(sync.size());
            if (r.SyncFirst > next || static_cast<std::int64_t>(r.SyncValues.size()) != r.SyncCount)
                return false;
            for (std::int64_t x = next; x < r.SyncEnd; ++x)
                sync.push_back(static_cast<std::uint8_t>(
                    r.SyncValues[static_cast<std::size_t>(x - r.SyncFirst)]));
        }
        if (on[kSyncChannel]) {
            TChannel& ch = made[kSyncChannel];
            // This channel counts bytes, not scans, so its blocks are 256 bytes long and do not
            // line up with the analog blocks.
            ch.Samples = static_cast<std::int64_t>(sync.size());
            addBlocks(ch, sync.data(), 0, ch.Samples);
        }
        // The levels above hold whole groups only: a query never reaches past them.
        constexpr std::int64_t group = std::int64_t{1} << kShift;
        for (std::size_t c = 0; c < kAllChannels; ++c) {
            if (!on[c]) continue;
            TChannel& ch = made[c];
            for (int l = 1; l < kLevels; ++l) {
                const std::int64_t below = l == 1
                                               ? static_cast<std::int64_t>(ch.Base.size())
                                               : static_cast<std::int64_t>(ch.Upper[l - 2].size());
                std::vector<TUpper>& up = ch.Upper[static_cast<std::size_t>(l - 1)];
                // Rounded down: 40 base blocks make 2 entries on the next level, and blocks 32 to
                // 39 exist in the base only.
                up.resize(static_cast<std::size_t>(below / group));
                const int shift = kBaseShift + kShift * (l - 1);
                for (std::int64_t k = 0; k < below / group; ++k) {
                    TCodeStats s;
                    for (std::int64_t j = k * group; j < (k + 1) * group; ++j)
                        s.Add(Entry(ch, l - 1, j));
                    // Places are kept relative to the entry's start so that 32 bits suffice: an
                    // entry of the top level spans 2^24 samples. Entry adds the start back.
                    const std::int64_t start = k << (shift + kShift);
                    up[static_cast<std::size_t>(k)] = {static_cast<std::uint64_t>(s.Sum),
                                                       static_cast<std::uint32_t>(s.MinAt - start),
                                                       static_cast<std::uint32_t>(s.MaxAt - start),
                                                       s.Min, s.Max};
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Nothing can fail from here on, so the members change together.
    channels_ = std::move(made);
    held_ = on;
    samples_ = n;
    sync_ = std::move(sync);
    syncFirst_ = syncFirst;
    return true;
}

bool TRecordSummary::Holds(int channel) const {
    return channel >= 0 && channel < kAllChannels && held_[static_cast<std::size_t>(channel)];
}

std::int64_t TRecordSummary::Count(int channel) const {
    return Holds(channel) ? channels_[static_cast<std::size_t>(channel)].Samples : 0;
}

// Counts capacity, not size, because that is the memory actually taken.
std::size_t TRecordSummary::Bytes() const {
    std::size_t b = sync_.capacity();
    for (const TChannel& c : channels_) {
        b += c.Base.capacity() * sizeof(TBase);
        for (const auto& u : c.Upper) b += u.capacity() * sizeof(TUpper);
    }
    return b;
}

// Turns a stored entry back into statistics with places counted from the channel's first sample.
// The count is derived, not stored: for 1000 samples, base block 3 starts at 768 and holds
// min(256, 232) = 232, while entries above are always full. The index k is not checked.
TCodeStats TRecordSummary::Entry(const TChannel& c, int level, std::int64_t k) const {
    TCodeStats s;
    const int shift = kBaseShift + kShift * level;
    const std::int64_t start = k << shift;
    if (level == 0) {
        const TBase& e = c.Base[static_cast<std::size_t>(k)];
        s = {e.Min,           e.Max, start + e.MinAt,
             start + e.MaxAt, e.Sum, std::min(kBlock, c.Samples - start)};
    } else {
        const TUpper& e = c.Upper[static_cast<std::size_t>(level - 1)][static_cast<std::size_t>(k)];
        s = {e.Min,
             e.Max,
             start + e.MinAt,
             start + e.MaxAt,
             static_cast<std::int64_t>(e.Sum),
             std::int64_t{1} << shift};
    }
    return s;
}

// Takes base block numbers. For [5, 40): blocks 5 to 15 are added, 39 down to 32 are noted, and
// the rest becomes entry 1 of the next level, which covers blocks 16 to 31; the noted ones then
// follow as 32 to 39. The caller keeps the range within the channel's blocks.
TCodeStats TRecordSummary::Blocks(int channel, std::int64_t first, std::int64_t end) const {
    TCodeStats left;
    if (!Holds(channel)) return left;
    const TChannel& c = channels_[static_cast<std::size_t>(channel)];
    // Up the levels: the entries at both ends until the rest is whole blocks of the level
    // above; those on the right are added last, in order. They are noted by place only: a
    // column's query is short, and filling a table of statistics would cost more than it.
    struct TPlace {
        int Level;
        std::int64_t K;
    };
    // At most 15 entries are noted on each level below the top, so this has room to spare.
    std::array<TPlace, kLevels * 16> right;
    int rights = 0;
    constexpr std::int64_t mask = (std::int64_t{1} << kShift) - 1;
    for (int l = 0; first < end; ++l) {
        // No level lies above this one, so whatever remains is added entry by entry.
        if (l == kLevels - 1) {
            for (std::int64_t k = first; k < end; ++k) left.Add(Entry(c, l, k));
            break;
        }
        while (first < end && (first & mask) != 0) left.Add(Entry(c, l, first++));
        while (end > first && (end & mask) != 0)
            right[static_cast<std::size_t>(rights++)] = {l, --end};
        first >>= kShift;
        end >>= kShift;
    }
    // Taken from the back, the noted places come out in ascending order, which Add needs to keep
    // the first extremes.
    while (rights > 0) {
        const TPlace& p = right[static_cast<std::size_t>(--rights)];
        left.Add(Entry(c, p.Level, p.K));
    }
    return left;
}

// ---- Reading columns ----

void TSummaryReader::Begin(const TSignalSource& src) {
    src_ = src;
    // No block has number -1, so all slots count as empty.
    tags_.fill(-1);
    // With -1 here, block 0 would look like the continuation of an earlier read and fetch a whole
    // run.
    lastBlock_ = -2;
    failed_ = false;
    on_ = ScannedChannels(src.Header);
    for (std::size_t c = 0; c < kAnalogChannels; ++c)
        if (on_[c]) codes_[c].resize(static_cast<std::size_t>(kSlots * TRecordSummary::kBlock));
}

// Each block has one possible slot, its number modulo 64, so block 64 displaces block 0. One tag
// serves all channels because they are read together. The returned pointer holds until a later
// read reuses the slot.
const std::uint16_t* TSummaryReader::Block(int channel, std::int64_t block) {
    constexpr std::int64_t b = TRecordSummary::kBlock;
    const auto slot = static_cast<std::size_t>(block % kSlots);
    if (tags_[slot] != block) {
        // After one failed read no other is tried until Begin.
        if (failed_) return nullptr;
        // Reading on from the block before: a run of blocks in one go.
        const std::int64_t n = summary_.Samples();
        std::int64_t run = block == lastBlock_ + 1 ? 16 : 1;
        // The run also ends at the last slot, so it lies in one stretch of the buffer, and at the
        // record's last block. Block 60 asked for after block 59 therefore reads at most 4 blocks.
        run = std::min({run, static_cast<std::int64_t>(kSlots) - static_cast<std::int64_t>(slot),
                        (n + b - 1) / b - block});
        std::array<std::uint16_t*, kAnalogChannels> to{};
        for (std::size_t c = 0; c < kAnalogChannels; ++c)
            if (on_[c]) to[c] = codes_[c].data() + slot * b;
        if (!UnpackCodes(src_, block * b, std::min(n, (block + run) * b), on_, to)) {
            failed_ = true;
            return nullptr;
        }
        for (std::int64_t k = 0; k < run; ++k)
            tags_[slot + static_cast<std::size_t>(k)] = block + k;
        // The last block of the run, so that asking for the one after it counts as reading on.
        lastBlock_ = block + run - 1;
    }
    return codes_[static_cast<std::size_t>(channel)].data() + slot * b;
}

// Adds to what out already holds, so calls must go from left to right. An empty range reads
// nothing and succeeds.
bool TSummaryReader::Raw(int channel, std::int64_t first, std::int64_t end, TCodeStats& out) {
    constexpr std::int64_t b = TRecordSummary::kBlock;
    if (channel == kSyncChannel) {
        if (end > first)
            out.Add(Scan(summary_.SyncBytes() + first, static_cast<int>(end - first), first));
        return true;
    }
    while (first < end) {
        const std::int64_t block = first / b;
        const std::uint16_t* c = Block(channel, block);
        if (c == nullptr) return false;
        // Cuts the run at block borders, as neighbouring blocks need not be neighbours in the
        // cache: [300, 600) is scanned as 300 to 511 and 512 to 599.
        const std::int64_t e = std::min(end, (block + 1) * b);
        out.Add(ScanCodes(c + (first - block * b), static_cast<int>(e - first), first));
        first = e;
    }
    return true;
}

// When this returns false, out and the sum bounds may already have been changed and mean nothing.
bool TSummaryReader::Extremes(int channel, std::int64_t first, std::int64_t last, TCodeStats& out,
                              std::int64_t& sumLo, std::int64_t& sumHi) const {
    constexpr std::int64_t b = TRecordSummary::kBlock;
    const std::int64_t n = summary_.Count(channel);
    const std::int64_t end = last + 1;
    if (channel == kSyncChannel || first < 0 || end > n || end <= first ||
        !summary_.Holds(channel) || !on_[static_cast<std::size_t>(channel)])
        return false;
    // Rounds the start up and the end down to whole blocks. For samples 300 to 2000 of a longer
    // record these are blocks 2 to 6, with 212 samples left before them and 209 after.
    const std::int64_t bi = (first + b - 1) / b;
    const std::int64_t bj = end == n ? (n + b - 1) / b : end / b;
    if (bi >= bj) return false;
    out = summary_.Blocks(channel, bi, bj);
    sumLo = sumHi = out.Sum;
    // A part of a block: its codes lie within the block's, its sum within what the block's
    // sum leaves for it. One before the whole blocks must not even equal their extremes
    // (it would hold the first of them), one after them may.
    const auto part = [&](std::int64_t block, std::int64_t m, bool before) {
        const TCodeStats k = summary_.Blocks(channel, block, block + 1);
        const bool inside =
            before ? k.Min > out.Min && k.Max < out.Max : k.Min >= out.Min && k.Max <= out.Max;
        if (!inside) return false;
        // Samples of the block outside the run; they limit what the part can sum to. For a block
        // of 256 codes from 90 to 110 with sum 25600 and m = 200, rest is 56, so the part lies
        // between 25600 - 56 × 110 = 19440 and 25600 - 56 × 90 = 20560, tighter than 18000 to
        // 22000.
        const std::int64_t rest = k.Count - m;
        sumLo += std::max(m * k.Min, k.Sum - rest * k.Max);
        sumHi += std::min(m * k.Max, k.Sum - rest * k.Min);
        return true;
    };
    if (first < bi * b && !part(bi - 1, bi * b - first, true)) return false;
    if (bj * b < end && !part(bj, end - bj * b, false)) return false;
    out.Sum = sumLo;
    out.Count = end - first;
    return true;
}

bool TSummaryReader::Stats(int channel, std::int64_t first, std::int64_t last, TCodeStats& out) {
    // Cleared before the checks, so a refused range leaves empty statistics.
    out = {};
    constexpr std::int64_t b = TRecordSummary::kBlock;
    const std::int64_t n = summary_.Count(channel);
    const std::int64_t end = last + 1;
    if (first < 0 || end > n || end <= first || !summary_.Holds(channel) ||
        (channel != kSyncChannel && !on_[static_cast<std::size_t>(channel)]))
        return false;
    // Whole blocks inside (the record's last block is whole to its end).
    const std::int64_t bi = (first + b - 1) / b;
    const std::int64_t bj = end == n ? (n + b - 1) / b : end / b;
    if (bi >= bj) return Raw(channel, first, end, out);
    // Start, whole blocks and end are added in this order so that the first least and greatest
    // codes win.
    if (!Raw(channel, first, bi * b, out)) return false;
    out.Add(summary_.Blocks(channel, bi, bj));
    // At the record's end bj * b can pass the last sample, 1024 for a record of 1000; the minimum
    // then makes this range empty.
    return Raw(channel, std::min(end, bj * b), end, out);
}

}  // namespace vx
