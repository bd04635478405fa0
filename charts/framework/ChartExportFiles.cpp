// The file side of the chart exports: text, BIFF, WAV, raw doubles and PNG.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/SeriesSignal.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "toolkit/WaitCursor.h"

namespace vx {

namespace {

// Put copies a value's bytes straight from memory, while BIFF and WAV fields are little-endian, so
// no field is swapped anywhere below.
static_assert(std::endian::native == std::endian::little, "the records are written as they lie");

// The bytes of one export, buffered on their way to the file's atomic save.
class TExportFile {
public:
    // append_ is kept by reference, so the object must not outlive the save callback it is created
    // in.
    explicit TExportFile(const TFileAppend& append) : append_(append) { buf_.reserve(kBuffer); }
    TExportFile(const TExportFile&) = delete;
    TExportFile& operator=(const TExportFile&) = delete;

    void Write(const void* data, std::size_t size) {
        if (!ok_) return;
        // What is buffered goes out before data that would overfill the buffer, which keeps the
        // bytes in order. A block of 1 MiB or more is then passed on directly instead of being
        // copied.
        if (buf_.size() + size > kBuffer) Flush();
        if (size >= kBuffer) {
            ok_ = append_(data, size);
        } else {
            const auto* p = static_cast<const char*>(data);
            buf_.insert(buf_.end(), p, p + size);
        }
    }
    template <class T>
    void Put(T value) {
        Write(&value, sizeof value);
    }
    // False when a write failed.
    bool Finish() {
        // The tail of the export is still in the buffer here. No destructor writes it, so leaving
        // out this call would cut the file short.
        Flush();
        return ok_;
    }

private:
    static constexpr std::size_t kBuffer = std::size_t{1} << 20;
    void Flush() {
        if (ok_ && !buf_.empty()) ok_ = append_(buf_.data(), buf_.size());
        buf_.clear();
    }

    const TFileAppend& append_;
    std::vector<char> buf_;
    bool ok_ = true;
};

// Writes the file through a temporary one that replaces it only when whole: an export
// killed or failed part-way leaves the file it would replace as it was.
template <class Produce>
TExportStatus Export(const std::string& name, Produce&& produce) {
    // Cleared so that the message below can't report an error left by some earlier call; a failure
    // that sets no errno is reported as EIO.
    errno = 0;
    const bool ok = WriteFileAtomicWith(name, [&](const TFileAppend& append) {
        TExportFile f(append);
        // The producer returns nothing: write errors gather in f, and Finish turns them into the
        // result that decides whether the save succeeded.
        produce(f);
        return f.Finish();
    });
    if (ok) return {};
    const int error = errno != 0 ? errno : EIO;
    return {false, "Ошибка записи файла " + name + ": " + std::strerror(error)};
}

// Returned when there is nothing to write: it counts as success, and an existing file isn't
// touched because Export is not reached.
const TExportStatus kNothing{};

}  // namespace

// Builds the whole table in memory before the file is opened, so running out of memory there
// becomes a status rather than an exception.
TExportStatus SaveSeriesAsText(const std::string& fileName, std::span<TChartSeries* const> series,
                               std::string_view xTitle, bool headers, int width, bool xColumn,
                               double xMin, double xMax) {
    const TWaitCursor wait;
    std::string text;
    try {
        text = SeriesToText(series, xTitle, headers, width, xColumn, xMin, xMax,
                            TTextEncoding::Cp1251);
    } catch (const std::bad_alloc&) {
        return {false, "Недостаточно памяти для таблицы значений"};
    }
    if (text.empty()) return kNothing;
    return Export(fileName, [&](TExportFile& f) { f.Write(text.data(), text.size()); });
}

// ---- BIFF ----

namespace {
// Starts a record. length counts the payload bytes only, without these four, and must match what
// the caller then writes, or a reader loses its place in the rest of the file.
void Record(TExportFile& f, std::uint16_t id, std::uint16_t length) {
    f.Put(id);
    f.Put(length);
}
void Label(TExportFile& f, std::uint16_t row, std::uint16_t col, std::string_view utf8) {
    std::string text = Utf8ToCp1251(utf8);
    // Cut after the conversion, where one byte is one character, so the cut can't split a
    // character as it could in UTF-8.
    if (text.size() > 255) text.resize(255);
    // The 8 bytes are the four 16-bit fields before the text: "ABC" gives a length of 11.
    Record(f, 0x0204, static_cast<std::uint16_t>(8 + text.size()));
    f.Put(row);
    f.Put(col);
    f.Put(std::uint16_t{0});
    f.Put(static_cast<std::uint16_t>(text.size()));
    f.Write(text.data(), text.size());
}
void Number(TExportFile& f, std::uint16_t row, std::uint16_t col, double value) {
    // Three 16-bit fields and one double: 6 + 8 = 14 bytes.
    Record(f, 0x0203, 14);
    f.Put(row);
    f.Put(col);
    f.Put(std::uint16_t{0});
    f.Put(value);
}
}  // namespace

TExportStatus SaveSeriesAsXls(const std::string& fileName, std::span<TChartSeries* const> series,
                              std::string_view xTitle, bool xColumn, double xMin, double xMax) {
    const TWaitCursor wait;
    // A series that shows a summary is written from its signal.
    const TSignalSeriesList signalList(series);
    std::vector<TSeriesRange> ranges = SeriesIndexRanges(signalList.Span(), xMin, xMax);
    if (ranges.empty()) return kNothing;
    constexpr int kMaxPoints = 65534;
    int rows = 0;
    for (auto& r : ranges) {
        // End is inclusive. A range 100..99999 is cut to 100..65633, which is 65534 points; with
        // the heading row that makes 65535 rows, still within the 16-bit row fields.
        r.End = std::min(r.End, r.Start + kMaxPoints - 1);
        rows = std::max(rows, r.End - r.Start + 1);
    }
    const std::size_t cols = ranges.size() + (xColumn ? 1 : 0);
    // Column numbers and the column count are written as 16-bit values.
    if (cols > 0xFFFF) return {false, "Слишком много столбцов для таблицы"};

    return Export(fileName, [&](TExportFile& f) {
        Record(f, 0x0809, 8);
        for (std::uint16_t v : {0, 0x0010, 0, 0}) f.Put(v);
        Record(f, 0x0200, 10);
        f.Put(std::uint16_t{0});
        f.Put(static_cast<std::uint16_t>(rows + 1));
        f.Put(std::uint16_t{0});
        f.Put(static_cast<std::uint16_t>(cols));
        f.Put(std::uint16_t{0});

        std::uint16_t col = 0;
        if (xColumn) Label(f, 0, col++, xTitle);
        for (const auto& r : ranges) Label(f, 0, col++, SeriesLabel(*r.Series));
        col = 0;
        if (xColumn) {
            // The X column comes from the first range alone. Each Y column starts in row 1 with
            // its own first point, so rows line up by position in the range and not by X.
            const auto& r = ranges.front();
            for (int i = r.Start; i <= r.End; ++i)
                Number(f, static_cast<std::uint16_t>(i - r.Start + 1), col, r.Series->XValues[i]);
            ++col;
        }
        for (const auto& r : ranges) {
            for (int i = r.Start; i <= r.End; ++i)
                Number(f, static_cast<std::uint16_t>(i - r.Start + 1), col, r.Series->YValues[i]);
            ++col;
        }
        // The closing record, with no payload.
        Record(f, 0x000A, 0);
    });
}

// ---- WAV ----

TExportStatus SaveSeriesAsWav(const std::string& fileName, std::span<TChartSeries* const> series,
                              double xMin, double xMax) {
    const TWaitCursor wait;
    const TSignalSeriesList signalList(series);
    const std::vector<TSeriesRange> ranges = SeriesIndexRanges(signalList.Span(), xMin, xMax);
    if (ranges.empty()) return kNothing;
    const std::size_t channels = ranges.size();
    if (channels > 0xFFFF) return {false, "Слишком много сигналов для файла WAV"};

    // The rate is the reciprocal of the first X step of the first series, taken once some range
    // has more than two points: a step of 0.001 gives 1000. Otherwise it stays 0.
    double rate = 0;
    for (const auto& r : ranges) {
        if (r.End - r.Start + 1 > 2) {
            const TChartSeries& s = *ranges.front().Series;
            if (s.Count() > 1) rate = std::round(1 / (s.XValues[1] - s.XValues[0]));
            break;
        }
    }
    // Written as a negation so that NaN fails it too, along with negative and infinite rates. The
    // upper limit keeps the bytes-per-second field within 32 bits: with two channels the rate may
    // reach 1073741823.
    if (!(rate >= 0 && rate <= 0xFFFFFFFFu / (channels * 2))) rate = 0;

    // The file spans from the earliest start to the latest end. When the ranges differ, shared
    // turns false and a channel is padded with zeros outside its own range.
    int first = ranges.front().Start, last = ranges.front().End;
    bool shared = true;
    for (const auto& r : ranges) {
        first = std::min(first, r.Start);
        last = std::max(last, r.End);
        shared = shared && r.Start == ranges.front().Start && r.End == ranges.front().End;
    }
    const std::uint64_t frames = static_cast<std::uint64_t>(last - first + 1);
    const std::uint64_t dataBytes = frames * channels * 2;
    // The RIFF size field is 32 bits wide and counts everything after its own 8-byte header: 36
    // bytes of headers plus the samples. Checking the sum in 64 bits first keeps the casts below
    // from wrapping.
    if (36 + dataBytes > 0xFFFFFFFFu)
        return {false, "Выбранный участок слишком велик для файла WAV (более 4 ГБ)"};

    // Each channel gets its own scale, taken from the extremes of the whole series and not just
    // the exported part. Values from -5 to 5 give m = 10, the span, and a factor of 3200, so the
    // peak lands at 16000. A flat zero or infinite m leaves the factor 0 and the channel silent.
    std::vector<double> factor(channels, 0);
    for (std::size_t c = 0; c < channels; ++c) {
        const auto& y = ranges[c].Series->YValues;
        const double hi = y.MaxValue(), lo = y.MinValue();
        const double m = std::max({std::fabs(hi), std::fabs(lo), std::fabs(hi - lo)});
        if (m > 0 && std::isfinite(m)) factor[c] = 32000 / m;
    }

    return Export(fileName, [&](TExportFile& f) {
        const auto u32 = [&f](std::uint32_t v) { f.Put(v); };
        const auto u16 = [&f](std::uint16_t v) { f.Put(v); };
        f.Write("RIFF", 4);
        u32(static_cast<std::uint32_t>(36 + dataBytes));
        f.Write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(static_cast<std::uint16_t>(channels));
        u32(static_cast<std::uint32_t>(rate));
        u32(static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(channels * 2));
        u16(static_cast<std::uint16_t>(channels * 2));
        u16(16);
        f.Write("data", 4);
        u32(static_cast<std::uint32_t>(dataBytes));

        // Frames in blocks, each series read along its own list.
        constexpr int kBlock = 4096;
        // One buffer of interleaved samples serves all blocks, so memory doesn't grow with the
        // length of the export.
        std::vector<std::int16_t> block(static_cast<std::size_t>(kBlock) * channels);
        for (int b = first; b <= last; b += kBlock) {
            // e is exclusive, and the last block may be short: 10000 frames go out as 4096, 4096
            // and 1808.
            const int e = std::min(last + 1, b + kBlock);
            const std::size_t count = static_cast<std::size_t>(e - b);
            for (std::size_t c = 0; c < channels; ++c) {
                const TSeriesRange& r = ranges[c];
                const auto& y = r.Series->YValues;
                const double k = factor[c];
                // Channel c starts at sample c and steps over the others: with two channels, the
                // second fills samples 1, 3, 5 and so on.
                std::int16_t* out = block.data() + c;
                for (int i = b; i < e; ++i, out += channels) {
                    if (!shared && (i < r.Start || i > r.End)) {
                        *out = 0;
                        // The loop header still advances out, so the channel keeps its place in
                        // the frame.
                        continue;
                    }
                    const double v = k * y[i];
                    // A missing sample (NaN) is silence.
                    *out = v == v ? static_cast<std::int16_t>(
                                        std::clamp(std::nearbyint(v), -32768.0, 32767.0))
                                  : std::int16_t{0};
                }
            }
            f.Write(block.data(), count * channels * sizeof(std::int16_t));
        }
    });
}

// ---- Raw doubles ----

std::string RawFileName(const std::string& fileName, std::string_view suffix) {
    std::string safe;
    for (char c : suffix) {
        // The suffix may be a series label with any text in it. The unsigned cast keeps UTF-8
        // bytes above 0x7F from counting as control characters: "a:b" becomes "a_b".
        const bool bad = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                         c == '<' || c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20;
        safe += bad ? '_' : c;
    }
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // A dot in a folder name is no extension, nor is one right after the last slash: "dir.v1/data"
    // simply gets the suffix at its end, while "/out/run.bin" with suffix "Y" becomes
    // "/out/run_Y.bin".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!hasExt) return fileName + "_" + safe;
    return fileName.substr(0, dot) + "_" + safe + fileName.substr(dot);
}

namespace {
TExportStatus WriteDoubles(const std::string& name, const TChartValueList& list, int start,
                           int end) {
    return Export(name, [&](TExportFile& f) {
        // A uniform list is read value by value through its index; other lists are written in one
        // piece from their array.
        if (!list.Uniform()) {
            f.Write(list.Data() + start, static_cast<std::size_t>(end - start) * sizeof(double));
        } else {
            for (int i = start; i < end; ++i) f.Put(list[i]);
        }
    });
}
}  // namespace

// Writes one file per series, preceded by one for the X values of the first range if xFlag is set.
// Each file is replaced atomically on its own but not the set: the first failure ends the export,
// and files already written stay.
TExportStatus SaveSeriesRaw(const std::string& fileName, std::span<TChartSeries* const> series,
                            std::string_view xName, bool xFlag, double xMin, double xMax) {
    const TWaitCursor wait;
    const TSignalSeriesList signalList(series);
    const std::vector<TSeriesRange> ranges = SeriesIndexRanges(signalList.Span(), xMin, xMax);
    if (ranges.empty()) return kNothing;
    if (xFlag) {
        const auto& r = ranges.front();
        if (auto st = WriteDoubles(RawFileName(fileName, xName), r.Series->XValues, r.Start, r.End);
            !st)
            return st;
    }
    for (const auto& r : ranges) {
        if (auto st = WriteDoubles(RawFileName(fileName, SeriesLabel(*r.Series)), r.Series->YValues,
                                   r.Start, r.End);
            !st)
            return st;
    }
    return kNothing;
}

// ---- PNG ----

std::vector<std::uint8_t> BitmapToPng(const TBitmap& bitmap, TColorReduction reduction,
                                      int /*dither*/, int compression, int bitCount) {
    TPngOptions o;
    // A depth other than 4 or 8 falls back to 24 bits.
    o.BitCount = bitCount == 4 || bitCount == 8 ? bitCount : 24;
    o.Reduction = reduction;
    o.Compression = std::clamp(compression, 0, 9);
    return bitmap.SavePngToMemory(o);
}

TExportStatus SaveChartAsPng(const std::string& fileName, TChart& chart, TColorReduction reduction,
                             int bitCount, int dither) {
    const TWaitCursor wait;
    // A chart with no width or height yet still gives a bitmap of at least one pixel each way.
    TBitmap bmp(std::max(1, chart.width()), std::max(1, chart.height()), clWhite);
    chart.Draw(bmp.Canvas(), bmp.BoundsRect());
    // Drawing still pending in the canvas backend has to reach the bitmap before its pixels are
    // encoded.
    bmp.Canvas().Backend().Flush();
    // The image is encoded in memory first, so the file is opened only once the bytes are ready.
    const std::vector<std::uint8_t> png = BitmapToPng(bmp, reduction, dither, 9, bitCount);
    return Export(fileName, [&](TExportFile& f) { f.Write(png.data(), png.size()); });
}

}  // namespace vx
