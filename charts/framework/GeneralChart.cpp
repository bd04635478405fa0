/*
 * Looks up series values and axis names, and lays series out as a fixed-width text table for the
 * clipboard. A value lookup turns an X into a fractional sample index and then interpolates Y
 * between the two neighbouring samples. For the table, SeriesIndexRanges turns the X range into
 * sample ranges, SeriesToText merges them into rows led by one reference series, and
 * AppendValueCell writes the numbers. Widths count characters, not bytes, so the text helpers must
 * know whether they hold UTF-8 or Windows-1251. The functions keep no state between calls.
 */
#include "charts/framework/GeneralChart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartFormat.h"
#include "charts/pack/SeriesSignal.h"
#include "platform/Cp1251.h"
#include "toolkit/Clipboard.h"
#include "toolkit/WaitCursor.h"

namespace vx {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // 0x85 in Windows-1251
constexpr std::string_view kValueFormat = "#,##0.###";
constexpr std::string_view kCrLf = "\r\n";

bool IsContinuation(char c) {
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx; a byte of another pattern starts a
    // character.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of the first n characters of s (all of s when shorter), and their count.
std::size_t PrefixBytes(std::string_view s, int n, int& chars) {
    std::size_t i = 0;
    chars = 0;
    while (i < s.size() && chars < n) {
        // Takes the first byte and then its continuation bytes, so a cut never splits a character:
        // "яb" with n = 1 gives 2 bytes and 1 character.
        ++i;
        while (i < s.size() && IsContinuation(s[i])) ++i;
        ++chars;
    }
    return i;
}

int CharCount(std::string_view s) {
    int n = 0;
    for (char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// singleByte: the text is Windows-1251, one byte a character.
void AppendPadded(std::string& out, std::string_view text, int width, bool singleByte = false) {
    // The padding is counted in characters, so a cell of two-byte letters still fills its column
    // exactly. Longer text is cut without a mark. width must not be negative; the callers pass it
    // through ClampWidth first.
    int chars = 0;
    std::size_t bytes;
    if (singleByte) {
        // Windows-1251 uses byte values from 0x80 to 0xBF for characters of their own, which
        // PrefixBytes would take for continuation bytes.
        bytes = std::min(text.size(), static_cast<std::size_t>(width));
        chars = static_cast<int>(bytes);
    } else {
        bytes = PrefixBytes(text, width, chars);
    }
    out.append(text.substr(0, bytes));
    out.append(static_cast<std::size_t>(width - chars), ' ');
}

int ClampWidth(int width) {
    return std::clamp(width, 1, 255);
}

// Decimals of a grouped picture "#,##0.##..."; -1 for any other picture.
int GroupedPictureDecimals(std::string_view picture) {
    // "#,##0.###" gives 3 and "#,##0." gives 0. The limit of 40 keeps the digits within the fixed
    // buffers of AppendValueCell.
    constexpr std::string_view head = "#,##0.";
    if (picture.substr(0, head.size()) != head) return -1;
    const std::string_view tail = picture.substr(head.size());
    if (tail.find_first_not_of('#') != std::string_view::npos || tail.size() > 40) return -1;
    return static_cast<int>(tail.size());
}

// A value cell of a grouped picture, without the allocations of the general formatter
// (the table has millions of cells). The shortest exact text is correctly rounded halves to
// even; the program rounds halves away from zero, so a possible tie (the next digit is a 5)
// goes to the general formatter.
void AppendValueCell(std::string& out, double value, std::string_view picture, int decimals,
                     int width, bool cp1251 = false) {
    // Most cells: the value in units of the last decimal, rounded by integer arithmetic
    // when it lies clearly apart from a half (the product's error is below a few ulps).
    static constexpr double kPow10[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (decimals >= 0 && decimals <= 15) {
        // For 1234.5678 and 3 decimals, u is about 1234567.8 and n becomes 1234568, which splits
        // into ip = 1234 and fp = 568 and is written as 1 234,568.
        const double u = std::fabs(value) * kPow10[decimals];
        // NaN and infinity fail this comparison and end up in the general formatter.
        if (u < 4e15) {
            const double fl = std::floor(u);
            const double f = u - fl;
            // The tolerance grows with u and reaches 0.5, the largest possible distance from a
            // half, at about 5e14; larger values take the slower path. So does 0.0005 with 3
            // decimals, where u is a tie at 0.5.
            if (std::fabs(f - 0.5) > u * 1e-15 + 1e-300) {
                std::uint64_t n = static_cast<std::uint64_t>(fl) + (f > 0.5 ? 1 : 0);
                const auto unit = static_cast<std::uint64_t>(kPow10[decimals]);
                std::uint64_t ip = n / unit, fp = n % unit;
                char digits[24];
                int nd = 0;
                do {
                    digits[nd++] = static_cast<char>('0' + ip % 10);
                    ip /= 10;
                } while (ip != 0);
                int fd = decimals;
                // The # places are optional, so trailing zeros go: 2.5 starts with fp = 500 and fd
                // = 3 and ends with fp = 5 and fd = 1.
                while (fd > 0 && fp % 10 == 0) {
                    fp /= 10;
                    --fd;
                }
                char cell[64];
                std::size_t len = 0;
                int chars = 0;
                // A value that rounds to zero loses its sign: -0.0004 with 3 decimals is written
                // as 0.
                if (value < 0 && n != 0) cell[len++] = '-', ++chars;
                for (int i = nd - 1; i >= 0; --i) {
                    cell[len++] = digits[i];
                    ++chars;
                    if (i > 0 && i % 3 == 0) {
                        // The group separator is a no-break space: two bytes in UTF-8, one in
                        // Windows-1251, but one character of the width in both.
                        if (!cp1251) cell[len++] = '\xC2';
                        cell[len++] = '\xA0';
                        ++chars;
                    }
                }
                if (fd > 0) {
                    cell[len++] = ',';
                    ++chars;
                    // Filled from the right so that zeros after the comma survive: fp = 5 with fd
                    // = 2 gives 05.
                    for (int i = fd - 1; i >= 0; --i) {
                        cell[len + static_cast<std::size_t>(i)] = static_cast<char>('0' + fp % 10);
                        fp /= 10;
                    }
                    len += static_cast<std::size_t>(fd);
                    chars += fd;
                }
                if (chars <= width) {
                    out.append(cell, len);
                    out.append(static_cast<std::size_t>(width - chars), ' ');
                } else {
                    AppendPadded(out, std::string_view(cell, len), width, cp1251);
                }
                return;
            }
        }
    }
    char buf[400];
    // Below 1e300 the whole part has at most 300 digits, so the sign, the point and up to 41
    // decimals still fit buf.
    if (decimals >= 0 && std::isfinite(value) && std::fabs(value) < 1e300) {
        const auto probe =
            std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals + 1);
        // The probe has one digit more than wanted. A final 5 may itself come from rounding:
        // 1.23449 with 3 decimals is probed as 1.2345 although it lies below the half, so such
        // values are not decided here.
        if (probe.ec == std::errc() && probe.ptr[-1] != '5') {
            std::string_view t;
            if (probe.ptr[-1] < '5') {
                // The extra digit rounds down: drop it (and a point left bare).
                t = std::string_view(buf, static_cast<std::size_t>(probe.ptr - buf - 1));
                if (decimals == 0) t.remove_suffix(1);
            } else {
                // Formatted again from the value, which leaves the carry to to_chars: 9.9996 with
                // 3 decimals gives 10.000.
                const auto r =
                    std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
                t = std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
            }
            bool negative = !t.empty() && t[0] == '-';
            if (negative) t.remove_prefix(1);
            std::string_view intPart = t, frac;
            if (const auto dot = t.find('.'); dot != std::string_view::npos) {
                intPart = t.substr(0, dot);
                frac = t.substr(dot + 1);
            }
            while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
            if (negative && frac.empty() && intPart == "0") negative = false;
            char cell[512];
            std::size_t n = 0;
            int chars = 0;
            if (negative) cell[n++] = '-', ++chars;
            // Length of the leading group: 1 for the seven digits of 1234567, a full 3 for six
            // digits.
            const std::size_t first = intPart.size() % 3 == 0 ? 3 : intPart.size() % 3;
            for (std::size_t i = 0; i < intPart.size(); ++i) {
                if (i >= first && (i - first) % 3 == 0) {
                    if (!cp1251) cell[n++] = '\xC2';
                    cell[n++] = '\xA0';
                    ++chars;
                }
                cell[n++] = intPart[i];
                ++chars;
            }
            if (!frac.empty()) {
                cell[n++] = ',';
                ++chars;
                for (char c : frac) cell[n++] = c, ++chars;
            }
            if (chars <= width) {
                out.append(cell, n);
                out.append(static_cast<std::size_t>(width - chars), ' ');
                return;
            }
            AppendPadded(out, std::string_view(cell, n), width, cp1251);
            return;
        }
    }
    // The picture formatter gets the one-byte separator here, so its result is cut and padded as
    // single-byte text.
    if (cp1251)
        AppendPadded(out, FormatFloatPicture(picture, value, ',', "\xA0"), width, true);
    else
        AppendPadded(out, FormatFloatPicture(picture, value), width);
}

}  // namespace

// ---- Values ----

double GetSeriesIndexAt(const TChartSeries& series, bool equidistant, double x) {
    // A series that shows a summary is searched along its signal's samples.
    const int count = SignalCount(series);
    // -1 means no position at all. An x outside the samples is not an error: it gets the first or
    // the last index.
    if (count == 0 || std::isnan(x)) return -1;
    const auto xs = [&series](int i) { return SignalX(series, i); };
    if (count == 1 || x <= xs(0)) return 0;
    if (x > xs(count - 1)) return count - 1;
    double index;
    if (equidistant) {
        // The first two samples stand for the spacing of the whole series, which saves the search.
        const double step = xs(1) - xs(0);
        if (!(step > 0)) return -1;
        index = (x - xs(0)) / step;
    } else {
        // X[lo] < x <= X[hi]
        int lo = 0, hi = count - 1;
        while (hi - lo > 1) {
            // With X = 0, 10, 30 and x = 15, mid = 1 moves lo to 1 and the loop ends with hi = 2;
            // the index is 1 + 5 / 20 = 1.25. The X values must ascend.
            const int mid = lo + (hi - lo) / 2;
            if (xs(mid) < x)
                lo = mid;
            else
                hi = mid;
        }
        const double span = xs(hi) - xs(lo);
        index = span > 0 ? lo + (x - xs(lo)) / span : lo;
    }
    if (std::isnan(index)) return -1;
    // Needed in the equidistant case, where a step taken from the first two samples can lead past
    // the last index.
    return std::clamp(index, 0.0, static_cast<double>(count - 1));
}

double GetSeriesValueAt(const TChartSeries& series, double& index, bool equidistant, double x) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    index = GetSeriesIndexAt(series, equidistant, x);
    const int count = SignalCount(series);
    // NaN is the answer for "no value": an empty series, a NaN x, a failed read of the detail, or
    // two samples at the same X.
    if (index < 0 || count == 0) return kNaN;
    // Only the two samples around x are read, also from a detail.
    const auto ys = [&series](int i, int n, double* out) {
        if (!series.Detail()) {
            for (int k = 0; k < n; ++k) out[k] = series.YValues[i + k];
            return true;
        }
        return series.Detail()->Read(i, i + n, out);
    };
    double y[2];
    if (index == 0) return ys(0, 1, y) ? y[0] : kNaN;
    // Besides holding the last value for an x past the end, this keeps i + 1 below within the
    // samples.
    if (index >= count - 1) return ys(count - 1, 1, y) ? y[0] : kNaN;
    const int i = static_cast<int>(index);
    const double x0 = SignalX(series, i), x1 = SignalX(series, i + 1);
    if (!ys(i, 2, y)) return kNaN;
    const double y0 = y[0], y1 = y[1];
    if (!(x1 != x0)) return kNaN;
    // The weight comes from the real X values; the index only picks the pair. Between (10, 2) and
    // (30, 6), x = 15 gives 2 + 4 * 5 / 20 = 3.
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

void GetActiveSeries(const TChart& chart, std::span<TChartSeries* const> excluded,
                     TSeriesList& list) {
    list.clear();
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        TChartSeries* s = chart.Series(i);
        if (s->Active() && std::find(excluded.begin(), excluded.end(), s) == excluded.end())
            list.push_back(s);
    }
}

std::string SeriesLabel(const TChartSeries& series) {
    return series.Title.empty() ? series.Name : series.Title;
}

// ---- Axis names ----

namespace {
constexpr std::string_view kCustomAxis = "Custom Axis ";
}

// Compares by identity. The result is empty for a null axis and for one that is not among the
// chart's axes; other names can be turned back by GetAxisByName.
std::string GetAxisName(const TChart& chart, const TChartAxis* axis) {
    if (!axis) return {};
    if (axis == chart.LeftAxis()) return "Left Axis";
    if (axis == chart.TopAxis()) return "Top Axis";
    if (axis == chart.RightAxis()) return "Right Axis";
    if (axis == chart.BottomAxis()) return "Bottom Axis";
    for (int k = 0; k < chart.CustomAxisCount(); ++k) {
        if (chart.CustomAxis(k) == axis) return std::string(kCustomAxis) + std::to_string(k);
    }
    return {};
}

TChartAxis* GetAxisByName(const TChart& chart, std::string_view name) {
    if (name == "Left Axis") return chart.LeftAxis();
    if (name == "Top Axis") return chart.TopAxis();
    if (name == "Right Axis") return chart.RightAxis();
    if (name == "Bottom Axis") return chart.BottomAxis();
    if (name.substr(0, kCustomAxis.size()) != kCustomAxis) return nullptr;
    const std::string_view digits = name.substr(kCustomAxis.size());
    // At most six digits keep k below a million, so the sum cannot overflow.
    if (digits.empty() || digits.size() > 6) return nullptr;
    int k = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return nullptr;
        k = k * 10 + (c - '0');
    }
    // One spelling per axis: "Custom Axis 01" names nothing.
    if (std::to_string(k) != digits) return nullptr;
    return k < chart.CustomAxisCount() ? chart.CustomAxis(k) : nullptr;
}

// ---- Ranges ----

std::vector<TSeriesRange> SeriesIndexRanges(std::span<TChartSeries* const> series, double xMin,
                                            double xMax) {
    std::vector<TSeriesRange> out;
    for (TChartSeries* s : series) {
        if (!s || s->Count() == 0) continue;
        // Strict on both sides: a series that only touches the range with its first or last sample
        // is left out. NaN limits fail the test as well.
        if (!(s->XValues[0] < xMax && s->XValues[s->Count() - 1] > xMin)) continue;
        const double a = GetSeriesIndexAt(*s, false, xMin);
        const double b = GetSeriesIndexAt(*s, false, xMax);
        if (a < 0 || b < 0) continue;
        // The cast drops the fraction, so both ends fall on the sample at or before the limit.
        // With X = 0, 10, 30 and limits 15 and 30, the range is samples 1 to 2.
        out.push_back({s, static_cast<int>(a), static_cast<int>(b)});
    }
    return out;
}

// ---- Text table ----

std::string FitText(std::string_view text, int width) {
    width = ClampWidth(width);
    std::string out;
    // The ellipsis takes the last character of the width: "Temperature" at width 5 becomes
    // "Temp…".
    if (CharCount(text) > width) {
        int chars = 0;
        out.append(text.substr(0, PrefixBytes(text, width - 1, chars)));
        out.append(kEllipsis);
    } else {
        AppendPadded(out, text, width);
    }
    return out;
}

std::string FormatCell(double value, std::string_view picture, int width) {
    std::string out;
    AppendValueCell(out, value, picture, GroupedPictureDecimals(picture), ClampWidth(width));
    return out;
}

std::string XColumnFormat(double xStep, int width) {
    std::string picture(kValueFormat);
    const double a = std::fabs(xStep);
    // A zero step, which SeriesToText passes for a reference with a single sample, has no usable
    // logarithm and keeps the plain picture.
    if (!(a > 0) || !std::isfinite(a)) return picture;
    // A step of 0.00002 has a logarithm of about -4.7, so e = 5 and two # are added to the three
    // already there. Neighbouring X values then stay distinct in the column.
    const double e = std::ceil(std::fabs(std::log10(a)));
    if (e > 3) {
        const int k = std::min(static_cast<int>(std::min<double>(e, ClampWidth(width))) - 3, 246);
        picture.append(static_cast<std::size_t>(k), '#');
    }
    return picture;
}

std::string SeriesToText(std::span<TChartSeries* const> series, std::string_view xTitle,
                         bool headers, int width, bool xColumn, double xMin, double xMax,
                         TTextEncoding encoding) {
    const bool cp1251 = encoding == TTextEncoding::Cp1251;
    // Fitted before the conversion, because FitText counts UTF-8 characters. It clamps the width
    // itself, so capturing it ahead of the clamp below does no harm.
    const auto header = [cp1251, width](std::string_view text) {
        std::string cell = FitText(text, width);
        return cp1251 ? Utf8ToCp1251(cell) : cell;
    };
    // A series that shows a summary is listed from its signal.
    const TSignalSeriesList signalList(series);
    const std::vector<TSeriesRange> ranges = SeriesIndexRanges(signalList.Span(), xMin, xMax);
    if (ranges.empty()) return {};
    width = ClampWidth(width);
    const std::size_t n = ranges.size();

    // The reference gives the X of each row. The table starts with the series whose first sample
    // overall lies furthest left, the earlier one in the list on a tie.
    std::size_t ref = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (ranges[i].Series->XValues[0] < ranges[ref].Series->XValues[0]) ref = i;

    // The whole table in one block: cells of at most width characters of up to 3 bytes.
    std::size_t rows = 1;
    // An upper limit: a row uses up at least the reference's sample, and often samples of other
    // series too.
    for (const auto& r : ranges) rows += static_cast<std::size_t>(r.End - r.Start + 1);
    const std::size_t cols = n + (xColumn ? 1 : 0);
    std::string out;
    out.reserve(rows * (cols * (static_cast<std::size_t>(width) + 1) + 2) + 64);

    const std::string_view sep = " ";
    if (headers) {
        if (xColumn) (out += header(xTitle)) += sep;
        for (const auto& r : ranges) (out += header(SeriesLabel(*r.Series))) += sep;
        out += kCrLf;
    }
    const TChartSeries& refSeries = *ranges[ref].Series;
    // The decimals of the X column come from the first step of the starting reference and stay the
    // same when another series takes over.
    const std::string xPicture = XColumnFormat(
        refSeries.Count() > 1 ? refSeries.XValues[1] - refSeries.XValues[0] : 0, width);
    const int xDecimals = GroupedPictureDecimals(xPicture);
    const int yDecimals = GroupedPictureDecimals(kValueFormat);

    std::vector<int> cur(n);
    std::vector<char> finished(n, 0);
    for (std::size_t i = 0; i < n; ++i) cur[i] = ranges[i].Start;
    // One longer than the width, because it stands for a cell together with its separator.
    const std::string blank(static_cast<std::size_t>(width) + 1, ' ');

    for (;;) {
        const TChartSeries& rs = *ranges[ref].Series;
        // With A at X = 0, 1, 2 and B at 1, 2, 3, A leads three rows, the first with a blank for
        // B. B then takes over for a fourth row at X = 3, with a blank for A.
        const double x = rs.XValues[cur[ref]];
        if (xColumn) {
            AppendValueCell(out, x, xPicture, xDecimals, width, cp1251);
            out += sep;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const TChartSeries& s = *ranges[i].Series;
            const double first = s.XValues[0], last = s.XValues[s.Count() - 1];
            // A series gives its next sample in order rather than the one found at x, so the row's
            // X is exact only for the reference. The reference passes this test for its own X,
            // which moves the loop on in each row.
            if (first <= x && x <= last && cur[i] <= ranges[i].End) {
                AppendValueCell(out, s.YValues[cur[i]], kValueFormat, yDecimals, width, cp1251);
                out += sep;
                ++cur[i];
            } else {
                out += blank;
                // A blank before a series begins does not finish it; it joins once x reaches its
                // first sample.
                if (x > last || cur[i] > ranges[i].End) finished[i] = 1;
            }
        }
        out += kCrLf;
        if (std::all_of(finished.begin(), finished.end(), [](char f) { return f != 0; })) break;
        if (cur[ref] <= ranges[ref].End) continue;
        // The reference ran out: the unfinished series with the smallest current X goes on.
        std::size_t next = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (finished[i] || cur[i] > ranges[i].End) continue;
            if (next == n ||
                ranges[i].Series->XValues[cur[i]] < ranges[next].Series->XValues[cur[next]])
                next = i;
        }
        // A series that has just given its last sample is not yet marked as finished, so the table
        // usually ends here, when no series has a sample left.
        if (next == n) break;
        ref = next;
    }
    return out;
}

TExportStatus CopySeriesAsText(std::span<TChartSeries* const> series, std::string_view xTitle,
                               bool headers, int width, bool xColumn, double xMin, double xMax) {
    // Shows the wait cursor until the function returns, on the failure path too.
    const TWaitCursor wait;
    std::string text;
    try {
        // The table is built as one string and can be very large, so running out of memory is
        // reported as a failed export instead of leaving the function as an exception.
        text = SeriesToText(series, xTitle, headers, width, xColumn, xMin, xMax);
    } catch (const std::bad_alloc&) {
        return {false, "Недостаточно памяти для таблицы значений"};
    }
    // With no series in the range the text is empty and the clipboard keeps what it had; the
    // status returned is the same as after a copy.
    if (!text.empty()) SetClipboardText(text);
    return {};
}

}  // namespace vx
