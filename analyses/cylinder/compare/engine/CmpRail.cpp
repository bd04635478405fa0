// The fuel-rail dip detector: a short mean against a long mean, dips refined to their
// centroid, area and width.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/cylinder/compare/engine/CmpEventRepair.h"
#include "analyses/cylinder/compare/engine/CmpScan.h"

namespace vx {

namespace {

std::int64_t EvenWindow(double samples) {
    const std::int64_t w = CmpRound(samples);
    return std::max<std::int64_t>(w - (w % 2 != 0 ? 1 : 0), 2);
}

// The difference (short mean - long mean) at each index i >= A - 1: the long window holds
// the A samples up to i, the short one the B samples about its middle (B <= A).
class RailDifference {
public:
    RailDifference(std::int64_t a, std::int64_t b) : a_(a), b_(b) {}
    std::int64_t ShortFirst(std::int64_t i) const { return i - a_ / 2 - b_ / 2 + 1; }
    // Fills d[from..to) incrementally from the run's samples [from - A, to).
    void Fill(const CmpRun& run, std::int64_t from, std::int64_t to, std::vector<double>& d) const {
        d.clear();
        if (to <= from) return;
        d.reserve(static_cast<std::size_t>(to - from));
        const CmpSamples x = run.Samples(from - a_, to);
        double longSum = CmpSum(x.At(from - a_ + 1), a_);
        double shortSum = CmpSum(x.At(ShortFirst(from)), b_);
        for (std::int64_t i = from; i < to; ++i) {
            if (i > from) {
                longSum += x[i] - x[i - a_];
                shortSum += x[ShortFirst(i) + b_ - 1] - x[ShortFirst(i) - 1];
            }
            d.push_back(shortSum / static_cast<double>(b_) - longSum / static_cast<double>(a_));
        }
    }

private:
    std::int64_t a_, b_;
};

// The dip pass's state between blocks of samples.
struct RailScan {
    double LongSum = 0, ShortSum = 0;
    CmpRailDip Current;
    double LargestDepth = 0, LargestArea = 0;
};

// Samples [i0, i1) of the dip pass (long window A, short B): every dip longer than
// shortest goes to out, which has room for (i1 - i0) / (shortest + 2) + 1 of them (each
// takes more than shortest samples and the one that ends it). A function of its own,
// without calls, so that the state stays in registers. Returns the end of those written.
// Not inlined: inside the caller, whose poll is a call, the state would live on the stack.
__attribute__((noinline)) CmpRailDip* ScanRail(const CmpSamples x, std::int64_t i0, std::int64_t i1,
                                               std::int64_t A, std::int64_t B, double perA,
                                               double perB, std::int64_t shortest,
                                               std::int64_t longest, RailScan& st,
                                               CmpRailDip* out) {
    double longSum = st.LongSum, shortSum = st.ShortSum;
    double largestDepth = st.LargestDepth, largestArea = st.LargestArea;
    CmpRailDip current = st.Current;
    for (std::int64_t i = i0; i < i1; ++i) {
        if (i > A - 1) {
            longSum += x[i] - x[i - A];
            const std::int64_t s = i - A / 2 - B / 2 + 1;
            shortSum += x[s + B - 1] - x[s - 1];
        }
        const double d = shortSum * perB - longSum * perA;
        if (d < 0) {
            if (current.Length++ == 0 || -d > current.Depth) {
                current.Depth = -d;
                current.Deepest = i;
            }
            current.Area -= d;
        } else if (current.Length > 0) {
            // A dip ends: the largest depth and area among those of a likely length.
            if (current.Length > shortest && current.Length < longest) {
                largestDepth = std::max(largestDepth, current.Depth);
                largestArea = std::max(largestArea, current.Area);
            }
            if (current.Length > shortest) *out++ = current;
            current = {};
        }
    }
    st = {longSum, shortSum, current, largestDepth, largestArea};
    return out;
}

void InsertEmptyDip(std::vector<double>& out, double at) {
    out.push_back(at);
    out.push_back(0);
    out.push_back(0);
}

}  // namespace

bool RefineRailPulse(const CmpRun& run, const CmpRailDip& dip, std::int64_t longWindow,
                     std::int64_t shortWindow, CmpRailRefined& out) {
    const std::int64_t n = run.Count();
    const std::int64_t A = longWindow, L = std::max<std::int64_t>(dip.Length, 1);
    if (A < 2 || shortWindow < 2 || shortWindow > A || n < A) return false;
    // d over the search range and a margin for the slope's reach.
    const std::int64_t lo = std::max(A - 1, dip.Deepest - L);
    const std::int64_t hi = std::min(n - 1, dip.Deepest + L);
    const std::int64_t from = std::max(A - 1, lo - L - 4);
    const std::int64_t to = std::min(n, hi + L + 5);
    std::vector<double> d;
    RailDifference(A, shortWindow).Fill(run, from, to, d);
    auto D = [&](std::int64_t i) { return d[static_cast<std::size_t>(i - from)]; };

    // The span: the stretches below 0.2 depth whose own minimum reaches 0.5 depth.
    const double weak = -0.2 * dip.Depth, strong = -0.5 * dip.Depth;
    std::int64_t spanFirst = -1, spanLast = -1, stretchFirst = -1;
    double stretchMin = 0;
    for (std::int64_t i = lo; i <= hi + 1; ++i) {
        const bool inside = i <= hi && D(i) < weak;
        if (inside) {
            if (stretchFirst < 0) {
                stretchFirst = i;
                stretchMin = D(i);
            }
            stretchMin = std::min(stretchMin, D(i));
            continue;
        }
        if (stretchFirst >= 0) {
            if (stretchMin <= strong) {
                if (spanFirst < 0) spanFirst = stretchFirst;
                spanLast = i - 1;
            }
            stretchFirst = -1;
        }
        if (i <= hi && spanFirst >= 0 && D(i) > 0) break;
    }
    if (spanFirst < 0) return false;

    double area = 0, weighted = 0;
    for (std::int64_t i = spanFirst; i <= spanLast; ++i)
        if (D(i) < 0) {
            area -= D(i);
            weighted -= D(i) * static_cast<double>(i);
        }
    if (!(area > 0)) return false;
    const double centroid = weighted / area;

    // Edges where the slope over g samples reaches half its steepest fall and rise.
    const std::int64_t g = std::max<std::int64_t>(2, (spanLast - spanFirst + 1) / 10);
    auto slope = [&](std::int64_t i) { return D(i + g) - D(i); };
    const std::int64_t sFirst = std::max(from, spanFirst - g);
    const std::int64_t sLast = std::min(to - 1 - g, spanLast + g);
    double steepestFall = 0, steepestRise = 0;
    for (std::int64_t i = sFirst; i <= sLast; ++i) {
        steepestFall = std::min(steepestFall, slope(i));
        steepestRise = std::max(steepestRise, slope(i));
    }
    std::int64_t left = spanFirst, right = spanLast;
    if (steepestFall < 0)
        for (std::int64_t i = spanFirst; i <= sLast && static_cast<double>(i) <= centroid; ++i)
            if (slope(i) <= steepestFall / 2) {
                left = std::max(spanFirst, i - 1);
                break;
            }
    if (steepestRise > 0)
        for (std::int64_t i = std::min(spanLast, sLast);
             i >= sFirst && static_cast<double>(i) >= centroid; --i)
            if (slope(i) >= steepestRise / 2) {
                right = std::min(spanLast, i + 1);
                break;
            }
    out.Position = centroid - static_cast<double>(A / 2);
    out.Area = area;
    out.Width = static_cast<double>(right - left);
    return true;
}

void DetectRailPulses(CmpRun& run) {
    if (!CmpBegin(run)) return;
    const std::int64_t n = run.Count();
    const double rate = run.Rate;
    const std::int64_t A = EvenWindow(0.1125 * rate / run.N);
    const std::int64_t B = std::min(EvenWindow(0.0005 * rate), A);
    if (n < A + 1) return;
    const std::int64_t shortest = std::max<std::int64_t>(CmpRound(0.0005 * rate), 1);
    const std::int64_t longest = std::max<std::int64_t>(CmpRound(0.01 * rate), 1);

    // One pass: every dip, the largest depth and area among those of a likely length.
    const RailDifference diff(A, B);
    const double perA = 1 / static_cast<double>(A), perB = 1 / static_cast<double>(B);
    RailScan scan;
    {
        const CmpSamples x = run.Samples(0, A);
        for (std::int64_t k = 0; k < A; ++k) scan.LongSum += x[k];
        for (std::int64_t k = diff.ShortFirst(A - 1); k < diff.ShortFirst(A - 1) + B; ++k)
            scan.ShortSum += x[k];
    }
    std::vector<CmpRailDip> dips;
    CmpScanEnd end = CmpScanEnd::Done;
    for (std::int64_t block = A - 1, last = n; block < last && end == CmpScanEnd::Done;
         block += kCmpPollStride) {
        if (!run.Poll(block)) {
            end = CmpScanEnd::Cancelled;
            break;
        }
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        const std::size_t had = dips.size();
        dips.resize(had + static_cast<std::size_t>((blockEnd - block) / (shortest + 2) + 1));
        CmpRailDip* const e = ScanRail(run.Samples(block - A, blockEnd), block, blockEnd, A, B,
                                       perA, perB, shortest, longest, scan, dips.data() + had);
        dips.resize(static_cast<std::size_t>(e - dips.data()));
    }
    if (end == CmpScanEnd::Cancelled) return;
    const double largestDepth = scan.LargestDepth, largestArea = scan.LargestArea;

    // Second pass over the dips: the deep and large ones, one per cylinder interval.
    const double depthLevel = 0.33 * largestDepth, areaLevel = 0.33 * largestArea;
    const std::int64_t near = CmpRound(0.15 * rate) / run.N / 2;
    std::vector<double>& ev = run.Events;
    double lastDepth = 0, lastArea = 0;
    for (const CmpRailDip& dip : dips) {
        if (!(dip.Depth > depthLevel && dip.Area > areaLevel)) continue;
        CmpRailRefined e;
        if (!RefineRailPulse(run, dip, A, B, e)) {
            e.Position = static_cast<double>(dip.Deepest - A / 2);
            e.Area = dip.Area;
            e.Width = static_cast<double>(dip.Length);
        }
        if (!ev.empty() && e.Position - ev[ev.size() - 3] <= static_cast<double>(near)) {
            if (!(dip.Depth > 1.25 * lastDepth && e.Area > 0.75 * lastArea)) continue;
            ev.resize(ev.size() - 3);
        }
        ev.push_back(e.Position);
        ev.push_back(e.Area);
        ev.push_back(e.Width);
        lastDepth = dip.Depth;
        lastArea = e.Area;
    }

    const std::size_t N = static_cast<std::size_t>(run.N);
    if (ev.size() < 3 * N + 3) return CmpFail(run);
    CmpRepairGaps(ev, kCmpRailWidth, 0, run.N, InsertEmptyDip);
    CmpTruncateAtMisfit(ev, kCmpRailWidth, 0, run.N);
    if (ev.size() < 3 * N + 3) return CmpFail(run);
    MakeCmpCycles(run, kCmpRailWidth, 0);
}

}  // namespace vx
