// The view of a stopped recorder record (a data file or a record after its registration).
// A view may hold a million samples a channel while the plot has a thousand pixel columns:
// the series then get each column's least and greatest value (ColumnSummary.h), unpacked
// piece by piece into buffers kept from view to view, and a detail that reads the shown
// stretch's samples on demand for whoever reads values (markers, measurements, exports,
// autotunes). A view short enough to show single samples is unpacked whole, as before.
// Drawing a long view so touches memory of the plot's width, never of the view's length.
// A long record gets a summary of its whole length besides (RecordSummary.h), made on a
// worker when the record is first shown: from then on a column's extremes come from a few
// dozen of its entries and the samples at the column's ends, so a redraw costs the pixels,
// not the view's length. The picture is the same either way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "charts/pack/ColumnSummary.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "oscilloscope/signal/RecordSummary.h"

namespace vx {

class TChartAxis;
class TFastLineSeries;
class TOscState;

class TOscRecorderView {
public:
    // Samples per pixel column from which a view is summarised: fewer are drawn point by
    // point or nearly so, and unpacked whole.
    static constexpr int kSummaryPerColumn = 4;
    // Samples a channel from which a stretch waits for the plot's first layout instead of
    // being unpacked whole.
    static constexpr int kWholeUnlaid = 1 << 16;
    // Records of at least this many samples a channel are summarised whole.
    static constexpr std::int64_t kRecordSummaryFrom = std::int64_t{1} << 20;

    // False: stopped records too are shown through the whole unpacking of a live record
    // (for tests that watch that path).
    bool Enabled = true;

    explicit TOscRecorderView(const TOscState& state);
    ~TOscRecorderView();
    TOscRecorderView(const TOscRecorderView&) = delete;
    TOscRecorderView& operator=(const TOscRecorderView&) = delete;

    // A new stretch [first, end) of the record in src, with the sensor lines and time
    // shifts (ms) of the channels and the insignificance option; only its first samples are
    // read here. False when the stretch cannot be read.
    bool SetStretch(const TSignalSource& src, std::int64_t first, std::int64_t end,
                    const TSensorCoefs& coefs, const std::array<double, kAnalogChannels>& xShiftMs,
                    double insignificant);
    // No stretch: details already handed out read nothing from now on.
    void Reset();
    bool Active() const { return stretch_ != nullptr; }
    std::int64_t First() const;
    std::int64_t End() const;

    // Fills the series for the bottom axis as it maps now (its range and its pixels), unless
    // they show that already (force: fill anyway). False, series cleared, when the samples
    // cannot be read.
    bool Show(const std::array<TFastLineSeries*, kAnalogChannels>& channels, TFastLineSeries& sync,
              const TChartAxis& bottom, bool force);
    // Whether the series hold per-column summaries (else the stretch's samples).
    bool Summarised() const { return summarised_; }
    // Records from this length on are summarised whole (tests: shorter ones too).
    void SetRecordSummaryFrom(std::int64_t samples) { recordFrom_ = samples; }
    // The shown record's whole summary is made; the last summarised view was read from it.
    bool RecordSummarised() const { return record_ != nullptr; }
    bool ReadFromRecordSummary() const { return fromRecord_; }
    // The whole summary's memory, bytes.
    std::size_t RecordSummaryBytes() const { return record_ ? record_->Bytes() : 0; }

    struct TStretch;

private:
    bool ShowWhole(const std::array<TFastLineSeries*, kAnalogChannels>& channels,
                   TFastLineSeries& sync);
    // Starts the summary of the record of src unless it is made or being made.
    void AskRecordSummary(const TSignalSource& src, const TRecordKey& key);
    void DropRecordSummary();
    // The stretch's synchronisation values from the record's summary, when it holds them.
    bool SyncFromRecord(const TSignalSource& src, TStretch& s) const;
    // The columns of every channel shown from the record's summary.
    bool ColumnsFromRecord(const TSignalSource& src, const TStretch& s);

    const TOscState& state_;
    std::shared_ptr<TStretch> stretch_;
    // What the series show: the axis mapping and range they were filled for.
    struct TShown {
        double Base = 0, Origin = 0, Scale = 0, Min = 0, Max = 0;
        bool Log = false;
        int Pixels = -1;
        bool operator==(const TShown&) const = default;
    };
    TShown shown_;
    bool filled_ = false;
    bool summarised_ = false;
    // Kept from view to view: a redraw takes no fresh memory.
    TPieceBuffers pieces_;
    std::array<TColumnSummary, kAllChannels> columns_;

    // The record's summary: made (record_ with its key), being made (job_), or failed.
    struct TSummaryJob;
    std::shared_ptr<TSummaryJob> job_;
    std::shared_ptr<const TRecordSummary> record_;
    std::unique_ptr<TSummaryReader> reader_;
    TRecordKey recordKey_, failedKey_;
    bool failed_ = false;
    std::int64_t recordFrom_ = kRecordSummaryFrom;
    bool fromRecord_ = false;
};

}  // namespace vx
