/*
 * Feeds the chart's line series from a stretch of a record, either with all its samples or, when
 * many fall on each pixel column, with a few points per column. SetStretch fixes the range, time
 * rules and coefficients, and Show then fills the series for the present axis. Columns come from a
 * record summary built on a worker once it is ready, otherwise from samples unpacked in pieces.
 * Summarised series also get details, which share the stretch and fetch real samples on demand.
 * Reset marks the stretch invalid, so details still held elsewhere stop reading.
 */
#include "oscilloscope/OscRecorderView.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "app/BackgroundWork.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "core/samples/Unpack.h"
#include "oscilloscope/signal/OscState.h"

namespace vx {

// The shown stretch, shared with the details handed out to the series. The window's
// thread alone reads and writes it.
struct TOscRecorderView::TStretch {
    // Not owned. Source() tests Valid before using it, so a detail that outlives the view does not
    // follow this pointer once Reset has run.
    const TOscState* State = nullptr;
    // The record it was made of: a detail reads only while the window still shows it.
    std::int64_t Samples = 0;
    // File, offset, memory address and sample count together identify the record.
    int File = -1;
    std::int64_t FileOffset = 0;
    const std::uint8_t* Memory = nullptr;
    // Cleared by Reset; details may keep the stretch alive long after the view has dropped it.
    bool Valid = true;

    // The record's index of the stretch's first sample. Details and columns count from 0, so their
    // index i is record sample First + i.
    std::int64_t First = 0;
    int Count = 0;
    TSensorCoefs Coefs;
    double InsignificantOption = 0;
    // Kept as given, for ShowWhole to apply to freshly unpacked samples; Rules already contain the
    // resulting shifts.
    std::array<double, kAnalogChannels> XShiftMs{};
    std::array<bool, kAnalogChannels> On{};
    // The first x and the step of each series, from which the x of any index follows without
    // storing it.
    std::array<TUniformX, kAllChannels> Rules{};
    std::array<double, kAllChannels> Levels{};
    bool SyncShown = false;
    bool SyncZeros = false;
    // Counted apart from Count, since the synchronisation series has its own first x and step.
    int SyncCount = 0;
    std::vector<double> SyncValues;  // without SyncZeros or SyncRecord
    // Or the record summary's synchronisation bytes from SyncAt on, as values of SyncLine.
    std::shared_ptr<const TRecordSummary> SyncRecord;
    // Counts from the summary's first synchronisation byte, not from the start of the record.
    std::int64_t SyncAt = 0;
    TCodeLine SyncLine;
    int SyncDirection = 0;
    // The record as its summary knows it, and each channel's codes as values: the
    // direction of the line, 0 where it cannot stand for the unpacking.
    bool Keyed = false;
    // Meaningful only while Keyed is true.
    TRecordKey Key;
    std::array<TCodeLine, kAnalogChannels> Lines{};
    std::array<int, kAnalogChannels> Directions{};

    // Fetches the state's present source and compares it with the one the stretch was made of. On
    // false src may already have been overwritten, so it must not be used.
    bool Source(TSignalSource& src) const {
        if (!Valid) return false;
        src = State->FrameSource();
        return src.Header.Samples == Samples && src.Place.File == File &&
               src.Place.FileOffset == FileOffset && src.Place.Memory == Memory;
    }
};

namespace {

// An analog channel's samples of the stretch, unpacked on demand.
class TChannelDetail final : public TSeriesDetail {
public:
    TChannelDetail(std::shared_ptr<const TOscRecorderView::TStretch> s, int channel)
        : s_(std::move(s)), ch_(channel) {}
    TUniformX Rule() const override { return s_->Rules[static_cast<std::size_t>(ch_)]; }
    int Count() const override { return s_->Count; }
    // Unpacks the half-open range first..end straight into ys, which must have room for end -
    // first values. An empty range succeeds without touching the record.
    bool Read(int first, int end, double* ys) const override {
        if (first < 0 || end > s_->Count || end < first) return false;
        if (end == first) return true;
        TSignalSource src;
        if (!s_->Source(src)) return false;
        TUnpackPrm p;
        // With the stretch at 10000, a request for 5..8 reads record samples 10005, 10006 and
        // 10007.
        p.First = s_->First + first;
        p.End = s_->First + end;
        p.Wanted[static_cast<std::size_t>(ch_)] = 1;
        p.Slope = s_->Coefs.Slope;
        p.SensorOffset = s_->Coefs.Offset;
        p.Buffers[static_cast<std::size_t>(ch_)] = ys;
        TUnpackResult r;
        // A short read counts as failure, even though part of ys may have been written.
        return Unpack(src, p, r) && r.Count == end - first;
    }

private:
    std::shared_ptr<const TOscRecorderView::TStretch> s_;
    int ch_;
};

// The synchronisation series of the stretch: zeros, or the values read with it.
class TSyncDetail final : public TSeriesDetail {
public:
    explicit TSyncDetail(std::shared_ptr<const TOscRecorderView::TStretch> s) : s_(std::move(s)) {}
    TUniformX Rule() const override { return s_->Rules[kSyncChannel]; }
    int Count() const override { return s_->SyncCount; }
    bool Read(int first, int end, double* ys) const override {
        // Testing Valid is enough here: the synchronisation values are held in memory, so the
        // record's source is not needed.
        if (first < 0 || end > s_->SyncCount || end < first || !s_->Valid) return false;
        if (s_->SyncZeros) {
            std::fill(ys, ys + (end - first), 0.0);
        } else if (s_->SyncRecord) {
            // With SyncAt 300, index 10 is the summary's byte 310.
            const std::uint8_t* b = s_->SyncRecord->SyncBytes() + s_->SyncAt;
            for (int i = first; i < end; ++i) ys[i - first] = s_->SyncLine(b[i]);
        } else
            std::copy(s_->SyncValues.begin() + first, s_->SyncValues.begin() + end, ys);
        return true;
    }

private:
    std::shared_ptr<const TOscRecorderView::TStretch> s_;
};

// The points a fast line draws of a view: from the point before it to the point after it.
struct TViewPoints {
    int First = 0, Last = -1;  // inside the view
    int From = 0, To = -1;     // drawn
};
// For x = 0, 1, 2 ... 99 and a view of 10.5 to 20.5, First is 11 and Last 20, so 10 to 21 are
// drawn. The outer points carry the line to the view's edges; the clamps hold at both ends of the
// series.
TViewPoints ViewPoints(const TUniformX& rule, int count, double lo, double hi) {
    TViewPoints v;
    v.First = FirstIndexAtOrAfter(rule, count, lo);
    v.Last = LastIndexAtOrBefore(rule, count, hi);
    v.From = std::max(0, v.First - 1);
    v.To = std::min(v.Last + 1, count - 1);
    return v;
}

// The lines of the channels on, each checked against the unpacking of the stretch's first
// samples: a line that gives another value for a code there is not used.
void CheckLines(const TSignalSource& src, TOscRecorderView::TStretch& s) {
    // At most 256 samples are compared, which keeps the check cheap for a stretch of any length.
    const std::int64_t n = std::min<std::int64_t>(s.Count, 256);
    TUnpackPrm p;
    p.First = s.First;
    p.End = s.First + n;
    TUnpackPrm q = p;
    // The same samples are unpacked twice, as values through p and as raw codes through q, so that
    // each code can be set against its value.
    q.AsCodes = 1;
    std::array<std::vector<std::uint16_t>, kAnalogChannels> codes;
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch) {
        if (!s.On[ch]) continue;
        s.Lines[ch] =
            CodeLine(src.Header, static_cast<int>(ch), s.Coefs.Slope[ch], s.Coefs.Offset[ch]);
        s.Directions[ch] = CodeLineDirection(s.Lines[ch]);
        p.Wanted[ch] = q.Wanted[ch] = 1;
        p.Slope[ch] = s.Coefs.Slope[ch];
        p.SensorOffset[ch] = s.Coefs.Offset[ch];
        codes[ch].resize(static_cast<std::size_t>(n));
        q.CodeBuffers[ch] = codes[ch].data();
    }
    TUnpackResult values, r;
    if (!Unpack(src, p, values) || !Unpack(src, q, r)) {
        // If either unpacking fails no line is trusted, and the columns will be made from samples.
        s.Directions = {};
        return;
    }
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch)
        for (std::int64_t i = 0; i < n && s.On[ch] && s.Directions[ch] != 0; ++i) {
            const double v = values.Values[ch][static_cast<std::size_t>(i)];
            // The comparison is exact because summarised and unpacked drawings must agree. The
            // first mismatch sets the direction to 0, which also ends the loop for this channel.
            if (s.Lines[ch](codes[ch][static_cast<std::size_t>(i)]) != v) s.Directions[ch] = 0;
        }
}

// A column of samples first..last of the stretch from the codes' statistics.
TColumnSummary::TStats ColumnOf(const TCodeStats& c, const TCodeLine& line, int direction,
                                std::int64_t stretchFirst, int first, int last) {
    TColumnSummary::TStats st;
    // Turns a record index into one of the stretch: 5030 with a stretch from 5000 becomes 30.
    const auto at = [&](std::int64_t i) { return static_cast<int>(i - stretchFirst); };
    if (direction > 0) {
        st.Min = line(c.Min);
        st.MinAt = at(c.MinAt);
        st.Max = line(c.Max);
        st.MaxAt = at(c.MaxAt);
    } else {
        // A falling line: the greatest code is the least value.
        st.Min = line(c.Max);
        st.MinAt = at(c.MaxAt);
        st.Max = line(c.Min);
        st.MaxAt = at(c.MinAt);
    }
    // Sums the values without visiting them. Codes 1, 2, 3 with G = 2 and O = 1 give 6 * 2 + 3 * 1
    // = 15, the same as 3 + 5 + 7.
    st.Sum = static_cast<double>(c.Sum) * line.G + static_cast<double>(c.Count) * line.O;
    st.Count = static_cast<int>(c.Count);
    st.FirstAt = first;
    st.LastAt = last;
    return st;
}

}  // namespace

// The summary of a record being made on a worker. Owner, Ok and Result are read in the
// window's thread once the worker has posted its end; the worker reads Source and Stop.
struct TOscRecorderView::TSummaryJob {
    TOscRecorderView* Owner = nullptr;  // null once the view has gone or asked for another
    TSignalSource Source;               // with a descriptor of its own
    TRecordKey Key;
    // Atomic because the window's thread sets it while the worker is reading it.
    std::atomic<bool> Stop{false};
    std::shared_ptr<TRecordSummary> Result;
    bool Ok = false;
    // Runs when the last holder lets go. The worker's callbacks hold the job too, so the
    // descriptor stays open as long as they need it.
    ~TSummaryJob() {
        if (Source.Place.File >= 0) ::close(Source.Place.File);
    }
};

TOscRecorderView::TOscRecorderView(const TOscState& state) : state_(state) {}

// Reset stops the details and DropRecordSummary detaches a running job, whose end would otherwise
// reach a destroyed view.
TOscRecorderView::~TOscRecorderView() {
    Reset();
    DropRecordSummary();
}

// Does not wait for the worker. The job is told to stop and loses its owner, then lives on in the
// callbacks until they finish.
void TOscRecorderView::DropRecordSummary() {
    if (job_) {
        job_->Stop = true;
        job_->Owner = nullptr;
        job_.reset();
    }
    // The reader was made over *record_, so it goes first.
    reader_.reset();
    record_.reset();
}

// Does nothing when the summary for this key is there or on its way. A request for another key
// replaces both.
void TOscRecorderView::AskRecordSummary(const TSignalSource& src, const TRecordKey& key) {
    if (record_ && recordKey_ == key) return;
    if (job_ && job_->Key == key) return;
    DropRecordSummary();
    // Comes after the drop, so a record too short for a summary, or one whose build failed, still
    // releases the previous record's summary.
    if (src.Header.Samples < recordFrom_ || (failed_ && failedKey_ == key)) return;
    // The duplicate stays usable for the worker after the original descriptor is closed. With a
    // File below zero fcntl fails, and no summary is made.
    const int fd = ::fcntl(src.Place.File, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return;
    auto job = std::make_shared<TSummaryJob>();
    job->Owner = this;
    job->Source = src;
    job->Source.Place.File = fd;
    job->Key = key;
    // Set before the work starts, as the end callback accepts only the job that is still the
    // current one.
    job_ = job;
    RunInBackground(
        [job] {
            auto made = std::make_shared<TRecordSummary>();
            // Built in a local object and published only on success, so a stopped or failed build
            // leaves Result null.
            job->Ok = made->Build(job->Source, &job->Stop);
            if (job->Ok) job->Result = std::move(made);
        },
        [job] {
            TOscRecorderView* v = job->Owner;
            // Ignores the end of a job whose view has gone or has moved on to another record.
            if (v == nullptr || v->job_ != job) return;
            v->job_.reset();
            if (!job->Ok) {
                // Not asked for again: the views read their samples.
                v->failed_ = !job->Stop;
                v->failedKey_ = job->Key;
                return;
            }
            // Draws nothing by itself. The present stretch can use the summary the next time Show
            // builds columns, since its lines were checked while the job was pending.
            v->record_ = job->Result;
            v->recordKey_ = job->Key;
            v->reader_ = std::make_unique<TSummaryReader>(*v->record_);
        });
}

// Expects columns_ to have been begun for every channel that is on, and each such channel to have
// a non-zero direction. False means the statistics of some column could not be had.
bool TOscRecorderView::ColumnsFromRecord(const TSignalSource& src, const TStretch& s) {
    reader_->Begin(src);
    std::array<int, kAnalogChannels> cols{};
    int most = 0;
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch)
        if (s.On[ch]) most = std::max(most, cols[ch] = columns_[ch].Columns());
    // Column by column across the channels: their columns lie side by side in the record,
    // so the samples read at a column's ends serve every channel.
    for (int k = 0; k < most; ++k)
        for (std::size_t ch = 0; ch < kAnalogChannels; ++ch) {
            if (k >= cols[ch]) continue;
            TColumnSummary& c = columns_[ch];
            // ColumnEnd is exclusive and the reader takes an inclusive last sample: a column from
            // 40 to 60 gives a = 40 and e = 59.
            const int a = c.ColumnFirst(k), e = c.ColumnEnd(k) - 1;
            TCodeStats st;
            std::int64_t lo = 0, hi = 0;
            if (reader_->Extremes(static_cast<int>(ch), s.First + a, s.First + e, st, lo, hi)) {
                const TColumnSummary::TStats low =
                    ColumnOf(st, s.Lines[ch], s.Directions[ch], s.First, a, e);
                // Extremes may leave the sum open within bounds. The column is built once with the
                // sum as returned and once with hi; if both lead to the same drawing, the exact
                // sum is not needed.
                st.Sum = hi;
                const TColumnSummary::TStats high =
                    ColumnOf(st, s.Lines[ch], s.Directions[ch], s.First, a, e);
                if (c.SameForSums(low, high)) {
                    c.SetColumn(k, low);
                    continue;
                }
            }
            // The bounds did not settle the column, so its exact statistics are read.
            if (!reader_->Stats(static_cast<int>(ch), s.First + a, s.First + e, st)) return false;
            c.SetColumn(k, ColumnOf(st, s.Lines[ch], s.Directions[ch], s.First, a, e));
        }
    return true;
}

std::int64_t TOscRecorderView::First() const {
    return stretch_ ? stretch_->First : 0;
}

// Exclusive, and 0 like First() when there is no stretch.
std::int64_t TOscRecorderView::End() const {
    return stretch_ ? stretch_->First + stretch_->Count : 0;
}

// Valid is cleared before the pointer is dropped, because details share the object. The record
// summary stays, so another stretch of the same record can use it.
void TOscRecorderView::Reset() {
    if (stretch_) stretch_->Valid = false;
    stretch_.reset();
    filled_ = false;
    summarised_ = false;
}

// The old stretch goes first, so after a false return there is none and Show returns false too.
bool TOscRecorderView::SetStretch(const TSignalSource& src, std::int64_t first, std::int64_t end,
                                  const TSensorCoefs& coefs,
                                  const std::array<double, kAnalogChannels>& xShiftMs,
                                  double insignificant) {
    Reset();
    const TAdcPrm& h = src.Header;
    // The range is cut to the record: -50..2000 of 1000 samples becomes 0..1000. A range left
    // empty, or too long for the int Count, is refused below.
    const std::int64_t a = std::clamp<std::int64_t>(first, 0, h.Samples);
    const std::int64_t b = std::clamp<std::int64_t>(end, 0, h.Samples);
    if (b <= a || b - a > INT_MAX || src.Older()) return false;
    TStretchTimes t;
    if (!StretchTimes(src, a, b, t)) return false;

    auto s = std::make_shared<TStretch>();
    s->State = &state_;
    s->Samples = h.Samples;
    s->File = src.Place.File;
    s->FileOffset = src.Place.FileOffset;
    s->Memory = src.Place.Memory;
    s->First = a;
    s->Count = static_cast<int>(b - a);
    s->Coefs = coefs;
    s->InsignificantOption = insignificant;
    s->XShiftMs = xShiftMs;
    s->Levels = InsignificantLevels(src, coefs, insignificant);
    // Only scan list entries that name an analog channel switch one on; other entries are passed
    // over.
    const int on = std::min<int>(h.ChannelsOn, kAnalogChannels);
    for (int i = 0; i < on; ++i)
        if (const int ch = h.ScanList[static_cast<std::size_t>(i)]; ch < kAnalogChannels)
            s->On[static_cast<std::size_t>(ch)] = true;
    // The series' time shifts, as the whole unpacking gives them.
    std::array<double, kAnalogChannels> shift{};
    // With a single channel in the scan all shifts stay 0, the same condition ShowWhole uses.
    if (h.ChannelsOn > 1) shift = TimeShifts(s->On, xShiftMs, 1 / h.Rate);
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch) {
        double x0 = t.FirstX;
        if (s->On[ch] && shift[ch] != 0) x0 += shift[ch];
        s->Rules[ch] = {x0, t.StepX};
    }
    s->Rules[kSyncChannel] = {t.SyncFirstX, t.SyncStepX};
    s->Keyed = RecordKeyOf(src, s->Key);
    if (s->Keyed) {
        AskRecordSummary(src, s->Key);
        // Worth doing only when a summary exists or is being made. Otherwise the directions stay
        // 0, which sends Show to the samples.
        if (record_ || job_) CheckLines(src, *s);
    }
    s->SyncZeros = h.SyncBytes == 0;
    // Without synchronisation bytes the series is one zero per sample, and nothing is read for it.
    if (s->SyncZeros) {
        s->SyncCount = s->Count;
        s->SyncShown = s->Count > 0;
    } else if (SyncFromRecord(src, *s)) {
    } else {
        TUnpackPrm q;
        q.First = a;
        q.End = b;
        q.Wanted[kSyncChannel] = 1;
        TUnpackResult r;
        // If this read fails SyncShown stays false: the synchronisation line is empty, while the
        // analog channels are still shown.
        if (Unpack(src, q, r) && r.SyncCount > 0 && !r.SyncValues.empty() &&
            r.SyncCount <= INT_MAX) {
            try {
                s->SyncValues.assign(r.SyncValues.begin(), r.SyncValues.end());
            } catch (const std::bad_alloc&) {
                return false;
            }
            s->SyncCount = static_cast<int>(s->SyncValues.size());
            s->SyncShown = true;
        }
    }
    // Stored last, so a failure above never leaves a half-filled stretch behind.
    stretch_ = std::move(s);
    return true;
}

// Writes to s only after every test has passed, so on false the caller can go on and read the
// values itself.
bool TOscRecorderView::SyncFromRecord(const TSignalSource& src, TStretch& s) const {
    if (!record_ || !s.Keyed || s.Key != recordKey_ || !record_->Holds(kSyncChannel)) return false;
    // The stretch's first and last synchronisation bytes depend only on its first and last
    // scans: read from a few scans at either end.
    constexpr std::int64_t kEnds = 1024;
    const std::int64_t a = s.First, b = s.First + s.Count;
    TUnpackPrm q;
    q.Wanted[kSyncChannel] = 1;
    q.First = a;
    // For a stretch of 5000 scans the two reads cover its first 1024 and its last 1024; for a
    // short one both cover all of it.
    q.End = std::min(b, a + kEnds);
    TUnpackResult r;
    if (!Unpack(src, q, r)) return false;
    const std::int64_t first = r.SyncFirst;
    q.First = std::max(a, b - kEnds);
    q.End = b;
    if (!Unpack(src, q, r)) return false;
    const std::int64_t end = r.SyncEnd;
    // With the stretch's first byte at 700 and the summary's at 100, the offset is 600.
    const std::int64_t at = first - record_->SyncFirst();
    if (end <= first || at < 0 || end - record_->SyncFirst() > record_->Count(kSyncChannel) ||
        end - first > INT_MAX)
        return false;
    const TCodeLine line = CodeLine(src.Header, kSyncChannel, 0, 0);
    const int direction = CodeLineDirection(line);
    // The line must give what the unpacking gave for the last bytes.
    const std::uint8_t* bytes = record_->SyncBytes();
    // r still holds the second read, so these are the last bytes of the stretch. A single
    // difference rejects the summary's bytes.
    for (std::int64_t x = r.SyncFirst; x < r.SyncEnd && direction != 0; ++x)
        if (line(bytes[x - record_->SyncFirst()]) !=
            r.SyncValues[static_cast<std::size_t>(x - r.SyncFirst)])
            return false;
    if (direction == 0) return false;
    s.SyncRecord = record_;
    s.SyncAt = at;
    s.SyncLine = line;
    s.SyncDirection = direction;
    s.SyncCount = static_cast<int>(end - first);
    s.SyncShown = true;
    return true;
}

// Needs a stretch. Both ways of failing come before any series is touched, so clearing them is
// left to the caller.
bool TOscRecorderView::ShowWhole(const std::array<TFastLineSeries*, kAnalogChannels>& channels,
                                 TFastLineSeries& sync) {
    const TStretch& s = *stretch_;
    TSignalSource src;
    TUnpackedSignal sig;
    if (!s.Source(src) ||
        !UnpackSignal(src, s.First, s.First + s.Count, s.Coefs, s.InsignificantOption, sig))
        return false;
    if (src.Header.ChannelsOn > 1) ApplyTimeShift(sig, s.XShiftMs, 1 / src.Header.Rate);
    for (int i = 0; i < kAllChannels; ++i) {
        TSeriesPoints& p = sig.Series[static_cast<std::size_t>(i)];
        TFastLineSeries* series =
            i < kAnalogChannels ? channels[static_cast<std::size_t>(i)] : &sync;
        series->Clear();
        series->Insignificant = sig.Insignificant[static_cast<std::size_t>(i)];
        // The values are moved, not copied; a channel without samples simply stays cleared.
        if (!p.Y.empty()) series->SetValues(p.FirstX, p.StepX, std::move(p.Y));
    }
    // Marks the series as independent of the view, so later calls of Show return early until
    // forced or given a new stretch.
    summarised_ = false;
    fromRecord_ = false;
    return true;
}

bool TOscRecorderView::Show(const std::array<TFastLineSeries*, kAnalogChannels>& channels,
                            TFastLineSeries& sync, const TChartAxis& bottom, bool force) {
    if (!stretch_) return false;
    const TAxisMap map = bottom.Map();
    // Collects all the axis settings the columns depend on; if none has changed, summarised series
    // are still right.
    const TShown now{map.Base,
                     map.Origin,
                     map.Scale,
                     bottom.Minimum(),
                     bottom.Maximum(),
                     map.Log,
                     std::abs(bottom.IAxisSize())};
    // The whole stretch does not depend on the view; a summary does.
    if (!force && filled_ && (!summarised_ || now == shown_)) return true;
    // A second owner: Reset below drops stretch_ while s is still referred to, and the details
    // need a shared pointer as well.
    const std::shared_ptr<TStretch> sp = stretch_;
    const TStretch& s = *sp;
    const int w = now.Pixels;
    // The limits are put in order, so a reversed axis works too.
    const double lo = std::min(now.Min, now.Max), hi = std::max(now.Min, now.Max);
    if (w <= 0 && s.Count > kWholeUnlaid) {
        // The plot has not been laid out: its drawing fills the series; until then the
        // readers find the samples through the details.
        for (std::size_t ch = 0; ch < kAnalogChannels; ++ch) {
            channels[ch]->Clear();
            channels[ch]->Insignificant = s.Levels[ch];
            if (s.On[ch])
                channels[ch]->SetDetail(std::make_shared<TChannelDetail>(sp, static_cast<int>(ch)));
        }
        sync.Clear();
        sync.Insignificant = s.Levels[kSyncChannel];
        if (s.SyncShown) sync.SetDetail(std::make_shared<TSyncDetail>(sp));
        // Left false so that the next call, once the plot has a width, fills the series properly.
        filled_ = false;
        summarised_ = true;
        return true;
    }

    // Summarised only when every channel shown has many samples to each pixel column.
    bool summary = w > 0;
    bool any = false;
    std::array<TViewPoints, kAllChannels> view{};
    // The union of the channels' drawn ranges; time shifts can make them differ by channel.
    int from = INT_MAX, to = -1;
    for (std::size_t ch = 0; ch < kAnalogChannels && summary; ++ch) {
        if (!s.On[ch]) continue;
        any = true;
        const TViewPoints v = ViewPoints(s.Rules[ch], s.Count, lo, hi);
        view[ch] = v;
        // At a width of 1000 the view must hold more than kSummaryPerColumn * 1000 samples. One
        // channel that falls short sends all of them to the whole unpacking.
        summary = channels[ch]->Optimization && v.Last - v.First + 1 > kSummaryPerColumn * w &&
                  TFastLineSeries::DrawsByColumns(v.First, v.Last, w);
        from = std::min(from, v.From);
        to = std::max(to, v.To);
    }
    if (!any) summary = false;
    fromRecord_ = false;
    shown_ = now;
    filled_ = true;
    if (!summary) {
        if (ShowWhole(channels, sync)) return true;
        Reset();
        for (TFastLineSeries* c : channels) c->Clear();
        sync.Clear();
        return false;
    }

    TSignalSource src;
    bool ok = s.Source(src);
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch)
        if (s.On[ch])
            columns_[ch].Begin(s.Rules[ch], s.Count, view[ch].From, view[ch].To, map, s.Levels[ch]);
    // The reader belongs to one record, so the keys must match. The loop below adds that every
    // channel on has a usable line and is held by the summary.
    fromRecord_ = ok && reader_ && s.Keyed && s.Key == recordKey_;
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch)
        if (s.On[ch])
            fromRecord_ =
                fromRecord_ && s.Directions[ch] != 0 && record_->Holds(static_cast<int>(ch));
    if (fromRecord_) {
        try {
            ok = ColumnsFromRecord(src, s);
        } catch (const std::bad_alloc&) {
            // Running out of memory is treated like a failed read, and the series are cleared
            // below.
            ok = false;
        }
    } else {
        // One pass over the union serves all the channels. Feed gets indices of the stretch, hence
        // the subtraction of s.First.
        ok = ok && UnpackPieces(src, s.First + from, s.First + to + 1, s.Coefs, s.On, pieces_,
                                [&](std::int64_t at, const auto& values, int n) {
                                    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch)
                                        if (s.On[ch])
                                            columns_[ch].Feed(static_cast<int>(at - s.First),
                                                              values[ch], n);
                                });
    }
    if (!ok) {
        Reset();
        for (TFastLineSeries* c : channels) c->Clear();
        sync.Clear();
        return false;
    }
    // All channels are finished here before any series is changed, as one with too few points
    // sends every channel to ShowWhole. At a width of 1000, 1005 points are still too few and 1006
    // are enough.
    std::array<std::vector<double>, kAllChannels> xs, ys;
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch) {
        if (!s.On[ch]) continue;
        columns_[ch].Finish(xs[ch], ys[ch]);
        // Too few points for the fast line to draw by columns (gaps): drawn from samples.
        if (static_cast<int>(ys[ch].size()) - 5 <= w) {
            if (ShowWhole(channels, sync)) return true;
            Reset();
            return false;
        }
    }
    for (std::size_t ch = 0; ch < kAnalogChannels; ++ch) {
        TFastLineSeries& series = *channels[ch];
        series.Clear();
        series.Insignificant = s.Levels[ch];
        if (!s.On[ch]) continue;
        // The summary carries the insignificance rule already.
        series.Insignificant = 0;
        series.SetValues(std::move(xs[ch]), std::move(ys[ch]));
        // The series now holds column points only; readers that want real samples get them through
        // this.
        series.SetDetail(std::make_shared<TChannelDetail>(sp, static_cast<int>(ch)));
    }

    sync.Clear();
    sync.Insignificant = s.Levels[kSyncChannel];
    if (s.SyncShown) {
        // The synchronisation series is judged by its own count and step, so it may be shown whole
        // beside summarised channels.
        const TViewPoints v = ViewPoints(s.Rules[kSyncChannel], s.SyncCount, lo, hi);
        std::vector<double> sx, sy;
        if (v.Last - v.First + 1 > kSummaryPerColumn * w &&
            TFastLineSeries::DrawsByColumns(v.First, v.Last, w)) {
            TColumnSummary& c = columns_[kSyncChannel];
            c.Begin(s.Rules[kSyncChannel], s.SyncCount, v.From, v.To, map, s.Levels[kSyncChannel]);
            if (s.SyncZeros) {
                // Every column holds zeros only.
                for (int k = 0; k < c.Columns(); ++k) {
                    const int a = c.ColumnFirst(k), e = c.ColumnEnd(k) - 1;
                    // A column from 40 to 59 counts 20 samples; its extremes are placed at 40, and
                    // its last sample is 59.
                    c.SetColumn(k, {0, 0, 0, e - a + 1, a, a, a, e});
                }
            } else if (s.SyncRecord) {
                // The bytes are in memory: a reader of its own, which reads no file.
                TSummaryReader bytes(*s.SyncRecord);
                for (int k = 0; k < c.Columns(); ++k) {
                    const int a = c.ColumnFirst(k), e = c.ColumnEnd(k) - 1;
                    TCodeStats st;
                    if (!bytes.Stats(kSyncChannel, s.SyncAt + a, s.SyncAt + e, st)) return false;
                    // SyncAt takes the place of the stretch's start, which turns positions among
                    // the summary's bytes back into indices of the series.
                    c.SetColumn(k, ColumnOf(st, s.SyncLine, s.SyncDirection, s.SyncAt, a, e));
                }
            } else {
                c.Feed(v.From, s.SyncValues.data() + v.From, v.To + 1 - v.From);
            }
            c.Finish(sx, sy);
        }
        // When no columns were made sy is empty, the test fails, and all the values are set
        // instead.
        if (static_cast<int>(sy.size()) - 5 > w) {
            sync.Insignificant = 0;
            sync.SetValues(std::move(sx), std::move(sy));
            sync.SetDetail(std::make_shared<TSyncDetail>(sp));
        } else {
            // Few synchronisation values in view: all of them, as the whole unpacking.
            std::vector<double> all(static_cast<std::size_t>(s.SyncCount));
            TSyncDetail(sp).Read(0, s.SyncCount, all.data());
            sync.SetValues(s.Rules[kSyncChannel].First, s.Rules[kSyncChannel].Step, std::move(all));
        }
    }
    // Set even if the synchronisation values went in whole, since the channels must be rebuilt
    // when the view changes.
    summarised_ = true;
    return true;
}

}  // namespace vx
