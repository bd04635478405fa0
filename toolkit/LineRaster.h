// Pixels of one-pixel lines as the system draws them: from the start point up to but not
// including the end point, the minor coordinate rounded to the nearest pixel (halves toward
// the smaller coordinate), styled pens in on/off runs that continue from one segment of a
// polyline to the next. Pixels are handed out as runs along the major axis. Only the part of a
// line near the visible rectangle is walked, so far-off coordinates cost nothing; the pixels
// are the same as those of the whole line.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "toolkit/Canvas.h"

namespace vx {

class TLineRaster {
public:
    // visible: pixels outside it may be left out.
    TLineRaster(TPenStyle style, const TRect& visible) : visible_(visible) {
        switch (style) {
            case psDash:
                pattern_ = {18, 6};
                count_ = 2;
                break;
            case psDot:
                pattern_ = {3, 3};
                count_ = 2;
                break;
            case psDashDot:
                pattern_ = {9, 6, 3, 6};
                count_ = 4;
                break;
            case psDashDotDot:
                pattern_ = {9, 3, 3, 3, 3, 3};
                count_ = 6;
                break;
            default:
                count_ = 0;
                break;
        }
        for (int k = 0; k < count_; ++k) period_ += pattern_[k];
        left_ = count_ ? pattern_[0] : 0;
    }

    // sink(x, y, width, height) for each run of lit pixels.
    template <class Sink>
    void Line(TPoint a, TPoint b, Sink&& sink) {
        const long long dx = static_cast<long long>(b.X) - a.X;
        const long long dy = static_cast<long long>(b.Y) - a.Y;
        const long long adx = std::llabs(dx), ady = std::llabs(dy);
        const long long n = std::max(adx, ady);
        if (n == 0) return;
        const bool xMajor = adx >= ady;

        // The steps i in [first, last) whose pixels may be visible.
        long long first = 0, last = n;
        if (!VisibleSteps(a, dx, dy, n, first, last)) {
            Skip(n);
            return;
        }
        Skip(first);

        // Solid horizontal and vertical lines (grids, ticks, column strokes) are one run.
        if (count_ == 0 && (dx == 0 || dy == 0)) {
            const int len = static_cast<int>(last - first);
            if (xMajor) {
                const long long x0 = dx > 0 ? a.X + first : a.X - (last - 1);
                sink(static_cast<int>(x0), a.Y, len, 1);
            } else {
                const long long y0 = dy > 0 ? a.Y + first : a.Y - (last - 1);
                sink(a.X, static_cast<int>(y0), 1, len);
            }
            return;
        }

        TMinor minor(xMajor ? a.Y : a.X, xMajor ? dy : dx, n, first);
        if (count_ == 0) {
            // Solid: every step is lit, and a run ends where the minor coordinate moves.
            const auto run = [&](long long from, long long to, int at) {
                if (xMajor)
                    sink(static_cast<int>(dx > 0 ? a.X + from : a.X - (to - 1)), at,
                         static_cast<int>(to - from), 1);
                else
                    sink(at, static_cast<int>(dy > 0 ? a.Y + from : a.Y - (to - 1)), 1,
                         static_cast<int>(to - from));
            };
            long long from = first;
            int at = minor.Next(first);
            for (long long i = first + 1; i < last; ++i) {
                const int m = minor.Next(i);
                if (m != at) {
                    run(from, i, at);
                    from = i;
                    at = m;
                }
            }
            run(from, last, at);
            return;
        }

        int runX = 0, runY = 0, runLen = 0;
        auto flush = [&] {
            if (runLen > 0) {
                if (xMajor)
                    sink(runX, runY, runLen, 1);
                else
                    sink(runX, runY, 1, runLen);
            }
            runLen = 0;
        };
        for (long long i = first; i < last; ++i) {
            int x, y;
            if (xMajor) {
                x = static_cast<int>(a.X + (dx > 0 ? i : -i));
                y = minor.Next(i);
            } else {
                y = static_cast<int>(a.Y + (dy > 0 ? i : -i));
                x = minor.Next(i);
            }
            if (!Step()) {
                flush();
                continue;
            }
            // A run grows along the major axis in either direction.
            if (runLen > 0) {
                if (xMajor && y == runY && x == runX + runLen) {
                    ++runLen;
                    continue;
                }
                if (xMajor && y == runY && x == runX - 1) {
                    runX = x;
                    ++runLen;
                    continue;
                }
                if (!xMajor && x == runX && y == runY + runLen) {
                    ++runLen;
                    continue;
                }
                if (!xMajor && x == runX && y == runY - 1) {
                    runY = y;
                    ++runLen;
                    continue;
                }
                flush();
            }
            runX = x;
            runY = y;
            runLen = 1;
        }
        flush();
        Skip(n - last);
    }

private:
    static constexpr long long kSmall = 1LL << 30;
    static bool Small(int origin, long long major) {
        return major < kSmall && origin > -kSmall && origin < kSmall;
    }

    // The minor coordinate of steps i, i + 1, ... in turn: Nearest, worked out once and then
    // carried from step to step (quotient and remainder), no division a pixel, where the
    // numbers are small enough.
    class TMinor {
    public:
        TMinor(int origin, long long delta, long long major, long long i)
            : origin_(origin), delta_(delta), major_(major), small_(Small(origin, major)) {
            if (!small_) return;
            const long long num = 2 * (origin * major + delta * i) - major;
            den_ = 2 * major;
            q_ = Nearest(origin, delta, major, i);
            r_ = q_ * den_ - num;  // in [0, den_)
            step_ = 2 * delta;     // |step_| <= den_: the quotient moves by one at most
        }
        // The coordinate of step i, which is the one after the last asked for.
        int Next(long long i) {
            if (!small_) return Nearest(origin_, delta_, major_, i);
            const int q = static_cast<int>(q_);
            r_ -= step_;
            if (r_ < 0) {
                r_ += den_;
                ++q_;
            } else if (r_ >= den_) {
                r_ -= den_;
                --q_;
            }
            return q;
        }

    private:
        int origin_;
        long long delta_, major_;
        bool small_;
        long long den_ = 1, q_ = 0, r_ = 0, step_ = 0;
    };

public:
    // origin + delta * i / major, rounded to the nearest integer with halves going down:
    // ceil((2 (origin major + delta i) - major) / 2 major).
    static int Nearest(int origin, long long delta, long long major, long long i) {
        if (Small(origin, major)) {
            // |delta|, i <= major: every term stays far inside 64 bits.
            const long long num = 2 * (origin * major + delta * i) - major;
            const long long den = 2 * major;
            return static_cast<int>(num >= 0 ? (num + den - 1) / den : -((-num) / den));
        }
        const __int128 num =
            2 * (static_cast<__int128>(origin) * major + static_cast<__int128>(delta) * i) - major;
        const __int128 den = 2 * static_cast<__int128>(major);
        const __int128 q = num >= 0 ? (num + den - 1) / den : -((-num) / den);
        return static_cast<int>(q);
    }

private:
    // Liang-Barsky on the segment against the visible rectangle widened by two pixels; the
    // step range is rounded outwards, so no visible pixel is lost.
    bool VisibleSteps(TPoint a, long long dx, long long dy, long long n, long long& first,
                      long long& last) const {
        if (visible_.IsEmpty()) return false;
        const auto near = [&](long long x, long long y) {
            return x >= visible_.Left - 2 && x <= visible_.Right + 2 && y >= visible_.Top - 2 &&
                   y <= visible_.Bottom + 2;
        };
        if (near(a.X, a.Y) && near(a.X + dx, a.Y + dy)) {
            // Both ends within the widened area: every step (what the cut below gives).
            first = 0;
            last = n;
            return true;
        }
        double t0 = 0, t1 = 1;
        const double x0 = a.X, y0 = a.Y;
        auto edge = [&](double p, double q) {
            if (p == 0) return q >= 0;
            const double r = q / p;
            if (p < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            return t0 <= t1;
        };
        if (!edge(-double(dx), x0 - (visible_.Left - 2)) ||
            !edge(double(dx), (visible_.Right + 2) - x0) ||
            !edge(-double(dy), y0 - (visible_.Top - 2)) ||
            !edge(double(dy), (visible_.Bottom + 2) - y0))
            return false;
        first = std::clamp(static_cast<long long>(std::floor(t0 * n)) - 1, 0LL, n);
        last = std::clamp(static_cast<long long>(std::ceil(t1 * n)) + 1, 0LL, n);
        return first < last;
    }

    // Advances the style over pixels that are not drawn.
    void Skip(long long steps) {
        if (!count_ || steps <= 0) return;
        for (long long k = steps % period_; k > 0; --k) Step();
    }

    bool Step() {
        if (!count_) return true;
        const bool on = (index_ % 2) == 0;
        if (--left_ == 0) {
            index_ = (index_ + 1) % count_;
            left_ = pattern_[index_];
        }
        return on;
    }

    TRect visible_;
    std::array<int, 6> pattern_{};
    int count_ = 0;
    int period_ = 0;
    int index_ = 0;
    int left_ = 0;
};

}  // namespace vx
