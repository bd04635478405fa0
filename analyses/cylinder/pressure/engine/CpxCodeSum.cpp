#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"

#include <algorithm>

namespace vx {

namespace {

constexpr std::int64_t kFlush = std::int64_t{1} << 31;

}  // namespace

TCpxCodeSum::TCpxCodeSum(const double* term) : term_(term), part_(4 * kCpxCodes, 0) {}

void TCpxCodeSum::Add(const std::uint16_t* codes, std::int64_t n) {
    constexpr std::uint16_t kMask = kCpxCodes - 1;
    std::uint32_t *p0 = part_.data(), *p1 = p0 + kCpxCodes, *p2 = p1 + kCpxCodes,
                  *p3 = p2 + kCpxCodes;
    const double* term = term_;
    double s = sum_;
    for (std::int64_t from = 0; from < n;) {
        if (unflushed_ >= kFlush) Flush();
        const std::int64_t end = std::min(n, from + (kFlush - unflushed_));
        std::int64_t i = from;
        for (; i + 4 <= end; i += 4) {
            const std::uint16_t a = codes[i], b = codes[i + 1], c = codes[i + 2], d = codes[i + 3];
            s += term[a];
            s += term[b];
            s += term[c];
            s += term[d];
            ++p0[a & kMask];
            ++p1[b & kMask];
            ++p2[c & kMask];
            ++p3[d & kMask];
        }
        for (; i < end; ++i) {
            s += term[codes[i]];
            ++p0[codes[i] & kMask];
        }
        unflushed_ += end - from;
        from = end;
    }
    sum_ = s;
}

void TCpxCodeSum::Flush() {
    std::uint32_t *p0 = part_.data(), *p1 = p0 + kCpxCodes, *p2 = p1 + kCpxCodes,
                  *p3 = p2 + kCpxCodes;
    for (std::size_t c = 0; c < kCpxCodes; ++c) {
        totals_[c] += std::int64_t{p0[c]} + p1[c] + p2[c] + p3[c];
        p0[c] = p1[c] = p2[c] = p3[c] = 0;
    }
    unflushed_ = 0;
}

void TCpxCodeSum::Counts(std::array<std::int64_t, kCpxCodes>& counts) {
    Flush();
    counts = totals_;
}

double CpxSumAndCount(const std::uint16_t* codes, std::int64_t n, const double* term,
                      std::array<std::int64_t, kCpxCodes>& counts) {
    TCpxCodeSum sum(term);
    sum.Add(codes, n);
    sum.Counts(counts);
    return sum.Sum();
}

}  // namespace vx
