#include "analyses/cylinder/pressure/engine/CpxOrderedSum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vx {

namespace {

// Samples per block: the terms of one block in units of the sum's binade, each at most
// 2^36, add up to at most 2^48 in magnitude.
constexpr std::int64_t kBlock = 4096;
constexpr std::int64_t kMaxUnits = std::int64_t{1} << 36;
// A term that cannot be taken in units (a tie, too large, not finite) counts this much:
// a block holding one is seen at once and added one sample at a time.
constexpr std::int64_t kPoison = std::int64_t{1} << 50;
constexpr std::int64_t kPoisoned = kPoison - (std::int64_t{1} << 48);
constexpr std::int64_t kLow = (std::int64_t{1} << 52) + 1;   // 2^52 + 1
constexpr std::int64_t kHigh = (std::int64_t{1} << 53) - 1;  // 2^53 - 1

// The terms in units of one binade's spacing u = 2^(e - 53) (a sum of magnitude in
// [2^(e-1), 2^e)): each rounded to the nearest whole unit, which is what adding it to
// such a sum does as long as the result stays inside the binade.
struct TUnits {
    int E = std::numeric_limits<int>::min();
    std::int64_t Min = 0, Max = 0;  // over the usable terms
    std::array<std::int64_t, kCpxCodes> Of{};

    void Build(int e, const double* term) {
        E = e;
        Min = Max = 0;
        for (std::size_t c = 0; c < kCpxCodes; ++c) {
            const double q = std::ldexp(term[c], 53 - e);
            const double a = std::fabs(q);
            // Not finite, too large, or half way between two units (the rounding of the
            // addition would then depend on the sum's last bit).
            if (!(a < static_cast<double>(kMaxUnits)) || a - std::floor(a) == 0.5) {
                Of[c] = kPoison;
                continue;
            }
            const auto r = static_cast<std::int64_t>(std::nearbyint(q));
            Of[c] = r;
            Min = std::min(Min, r);
            Max = std::max(Max, r);
        }
    }
};

// Four count tables side by side: a code repeated sample after sample does not wait for
// its own last count. Flushed into the totals before any could pass 2^32.
class TCounter {
public:
    explicit TCounter(std::array<std::int64_t, kCpxCodes>* total) : total_(total) {
        if (total_ != nullptr) {
            total_->fill(0);
            part_.resize(4 * kCpxCodes);
        }
    }
    ~TCounter() { Flush(); }
    TCounter(const TCounter&) = delete;
    TCounter& operator=(const TCounter&) = delete;

    bool On() const { return total_ != nullptr; }
    std::uint32_t* Part(int k) { return part_.data() + static_cast<std::size_t>(k) * kCpxCodes; }
    // Before counting n more samples.
    void Room(std::int64_t n) {
        if (pending_ + n >= (std::int64_t{1} << 31)) Flush();
        pending_ += n;
    }
    void Flush() {
        if (total_ == nullptr || pending_ == 0) return;
        for (int k = 0; k < 4; ++k)
            for (std::size_t c = 0; c < kCpxCodes; ++c) (*total_)[c] += Part(k)[c];
        std::fill(part_.begin(), part_.end(), 0u);
        pending_ = 0;
    }

private:
    std::array<std::int64_t, kCpxCodes>* total_;
    std::vector<std::uint32_t> part_;
    std::int64_t pending_ = 0;
};

// The plain loop, counting the codes alongside when asked (the counts wait for nothing
// the sum's chain of additions waits for).
template <bool Count>
double Plain(double s, const std::uint16_t* codes, std::int64_t n, const double* term,
             TCounter& counter) {
    std::int64_t i = 0;
    if constexpr (Count) {
        std::uint32_t *p0 = counter.Part(0), *p1 = counter.Part(1), *p2 = counter.Part(2),
                      *p3 = counter.Part(3);
        for (; i + 4 <= n; i += 4) {
            const std::uint16_t a = codes[i], b = codes[i + 1], c = codes[i + 2], d = codes[i + 3];
            s += term[a];
            s += term[b];
            s += term[c];
            s += term[d];
            ++p0[a & (kCpxCodes - 1)];
            ++p1[b & (kCpxCodes - 1)];
            ++p2[c & (kCpxCodes - 1)];
            ++p3[d & (kCpxCodes - 1)];
        }
        for (; i < n; ++i) {
            s += term[codes[i]];
            ++p0[codes[i] & (kCpxCodes - 1)];
        }
    } else {
        for (; i < n; ++i) s += term[codes[i]];
    }
    return s;
}

std::int64_t UnitSum(const std::uint16_t* codes, std::int64_t n, const std::int64_t* of) {
    std::int64_t a = 0, b = 0, c = 0, d = 0, i = 0;
    for (; i + 4 <= n; i += 4) {
        a += of[codes[i]];
        b += of[codes[i + 1]];
        c += of[codes[i + 2]];
        d += of[codes[i + 3]];
    }
    for (; i < n; ++i) a += of[codes[i]];
    return a + b + c + d;
}

void CountBlock(const std::uint16_t* codes, std::int64_t n, TCounter& counter) {
    std::uint32_t *p0 = counter.Part(0), *p1 = counter.Part(1), *p2 = counter.Part(2),
                  *p3 = counter.Part(3);
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++p0[codes[i] & (kCpxCodes - 1)];
        ++p1[codes[i + 1] & (kCpxCodes - 1)];
        ++p2[codes[i + 2] & (kCpxCodes - 1)];
        ++p3[codes[i + 3] & (kCpxCodes - 1)];
    }
    for (; i < n; ++i) ++p0[codes[i] & (kCpxCodes - 1)];
}

template <bool Count>
double OrderedSum(double s, const std::uint16_t* codes, std::int64_t n, const double* term,
                  TCounter& counter) {
    double big = 0;  // the largest finite term's magnitude
    for (std::size_t c = 0; c < kCpxCodes; ++c)
        if (std::isfinite(term[c])) big = std::max(big, std::fabs(term[c]));
    TUnits units;
    for (std::int64_t i = 0; i < n;) {
        const std::int64_t m = std::min(kBlock, n - i);
        if constexpr (Count) counter.Room(m);
        const double mag = std::fabs(s);
        int e = 0;
        // A rough look first (no table for a sum near a binade's edge or near zero).
        bool fast = s != 0 && std::isfinite(s);
        if (fast) {
            std::frexp(mag, &e);
            const double reach = static_cast<double>(m) * big;
            fast = mag - reach > std::ldexp(1.0, e - 1) && mag + reach < std::ldexp(1.0, e);
        }
        if (fast && units.E != e) units.Build(e, term);
        if (fast) {
            // The sum in units, and the widest it can get within the block: every partial
            // sum must stay inside the binade with a unit to spare at both ends.
            const auto p = static_cast<std::int64_t>(std::ldexp(mag, 53 - e));
            const bool negative = s < 0;
            const std::int64_t down = negative ? -units.Max : units.Min;
            const std::int64_t up = negative ? -units.Min : units.Max;
            fast = p + m * std::min<std::int64_t>(down, 0) >= kLow &&
                   p + m * std::max<std::int64_t>(up, 0) <= kHigh;
            if (fast) {
                // Counted once it is known to be taken in units (a block added sample by
                // sample counts its codes in that loop).
                const std::int64_t r = UnitSum(codes + i, m, units.Of.data());
                if (r < kPoisoned && r > -kPoisoned) {
                    if constexpr (Count) CountBlock(codes + i, m, counter);
                    const std::int64_t q = negative ? p - r : p + r;
                    const double v = std::ldexp(static_cast<double>(q), e - 53);
                    s = negative ? -v : v;
                    i += m;
                    continue;
                }
            }
        }
        s = Plain<Count>(s, codes + i, m, term, counter);
        i += m;
    }
    return s;
}

}  // namespace

double CpxOrderedSum(double s, const std::uint16_t* codes, std::int64_t n, const double* term,
                     std::array<std::int64_t, kCpxCodes>* counts) {
    TCounter counter(counts);
    if (counter.On()) return OrderedSum<true>(s, codes, n, term, counter);
    return OrderedSum<false>(s, codes, n, term, counter);
}

void CpxCodeCounts(const std::uint16_t* codes, std::int64_t n,
                   std::array<std::int64_t, kCpxCodes>& counts) {
    TCounter counter(&counts);
    for (std::int64_t i = 0; i < n; i += kBlock) {
        const std::int64_t m = std::min(kBlock, n - i);
        counter.Room(m);
        CountBlock(codes + i, m, counter);
    }
}

}  // namespace vx
