// One list of values of a series: stored, the unit's codes and their line (a value worked
// out from its code where asked), or, for evenly spaced x values, a rule that gives each
// value from its index without any storage.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "charts/pack/CodeSummary.h"
#include "charts/pack/MinMaxSummary.h"
#include "charts/pack/UniformX.h"

namespace vx {

class TChartSeries;

// One array of values that several series read at once (the x values that the series of
// one view have in common), instead of each series keeping a copy. The owner changes the
// values through Edit and then says which changed (Changed); every series reading the array
// sees them at its next drawing, and the owner repaints the charts. An array used as x
// values must stay sorted and free of NaN, since the series search it. A series that is
// edited itself (AddXY, SetYValue, ...) first takes a copy of what it shares and lets go.
class TChartSharedValues {
public:
    TChartSharedValues() = default;
    explicit TChartSharedValues(std::vector<double> values) : v_(std::move(values)) {}
    TChartSharedValues(const TChartSharedValues&) = delete;
    TChartSharedValues& operator=(const TChartSharedValues&) = delete;

    int Count() const { return static_cast<int>(v_.size()); }
    double operator[](int i) const { return v_[static_cast<std::size_t>(i)]; }
    std::span<const double> Span() const { return v_; }
    const std::vector<double>& Values() const { return v_; }
    // The values to change (their number too); call Changed afterwards.
    std::vector<double>& Edit() { return v_; }
    // The values from index from on may differ (0: all of them).
    void Changed(int from = 0);
    // Counts the changes.
    unsigned long long Generation() const { return generation_; }
    // The first index changed since the generation seen (0 when that is too long ago to
    // tell); Count() when nothing changed.
    int ChangedSince(unsigned long long seen) const;

private:
    static constexpr int kHistory = 16;
    std::vector<double> v_;
    unsigned long long generation_ = 0;
    int from_[kHistory] = {};  // the first index of change g at g % kHistory
};

// Read-only from outside; the series changes it. Minimum and maximum are cached until the
// next change. The values are the list's own, codes and their line (two bytes a value), a
// rule (evenly spaced values, no storage) or an array shared with other series.
class TChartValueList {
public:
    int Count() const {
        return uniform_ ? count_
               : coded_ ? static_cast<int>(codes_.size())
                        : static_cast<int>(Values().size());
    }
    double operator[](int i) const {
        return uniform_ ? rule_[i]
               : coded_ ? line_(codes_[static_cast<std::size_t>(i)])
                        : Values()[static_cast<std::size_t>(i)];
    }
    double Value(int i) const { return (*this)[i]; }

    // The values are rule_[i], kept without a list.
    bool Uniform() const { return uniform_; }
    TUniformX Rule() const { return rule_; }
    // The values are read from an array other series may read too.
    bool Shared() const { return shared_ != nullptr; }
    const std::shared_ptr<TChartSharedValues>& SharedValues() const { return shared_; }
    // The values are Line()(Codes()[i]), kept as codes.
    bool Coded() const { return coded_; }
    std::span<const std::uint16_t> Codes() const { return codes_; }
    TValueLine Line() const { return line_; }
    // The stored values: empty (and nullptr) for a uniform or a coded list.
    const double* Data() const { return Values().data(); }
    std::span<const double> Span() const { return Values(); }

    // Of the numbers in the list (NaN ignored); 0 for a list without numbers. With a summary
    // kept, they come from it, so the values are read once per change.
    double MinValue() const;
    double MaxValue() const;
    // Counts the changes (those of a shared array included), so a reader can tell whether
    // the values changed since it looked.
    unsigned long long Generation() const {
        Sync();
        return generation_;
    }

    // Keeps a block summary of the stored values (the y values of series drawn by pixel
    // columns). Off frees it.
    void SetKeepSummary(bool keep);
    // The summary of a coded list, brought up to date (with the sums when withSums);
    // nullptr when none is kept or the list is too short to need one.
    const TCodeSummary* CodeSummary(bool withSums) const;
    // The summary, brought up to date from the first value changed since it was last asked
    // for, with the sums when withSums; nullptr when none is kept or the list is too short
    // to need one.
    const TMinMaxSummary* Summary(bool withSums) const;
    // Below this many values a column pass reads every value anyway.
    static constexpr int kSummaryMinCount = 4096;
    // Whether a summary of these values is kept (it may not be built yet).
    bool KeepsSummary() const { return keepSummary_ && !uniform_ && Count() >= kSummaryMinCount; }
    // The summary for drawing visible points: nullptr when none is kept, or while it is being
    // built in the background; then the picture is made from the points themselves
    // (BuildPixelColumns likeSummary), which gives the same pixels. A summary that lacks
    // many points is set to be built on the summary thread after this picture (the chart
    // starts it when the picture is done); one nearly built is waited for (under a sixteenth
    // of visible points left to summarise).
    const TMinMaxSummary* DrawingSummary(bool withSums, int visible) const;
    // The same for a coded list: its summary's first making costs more than a pass over
    // the codes (fresh memory), so a long list's first picture reads the codes.
    const TCodeSummary* DrawingCodeSummary(bool withSums, int visible) const;
    // From this many points to read a summary is built in the background.
    static constexpr int kBackgroundFrom = 1 << 20;
    // The same for codes, from 2^18 of them (an 8 KiB summary): the first write of a
    // summary's fresh memory costs a picture more than reading the codes does.
    static constexpr int kCodeBackgroundFrom = 1 << 18;

private:
    friend class TChartSeries;
    static constexpr int kCurrent = std::numeric_limits<int>::max();

    // The values from index from on may differ.
    void Changed(int from);
    void CalcStats() const;
    // Takes over a stored list.
    void Adopt(std::vector<double> values);
    // Takes over codes, read through line.
    void AdoptCodes(std::vector<std::uint16_t> codes, TValueLine line);
    // Lets the codes go (the list is then what it is made next).
    void DropCodes();
    void SetRule(TUniformX rule, int count);
    // Reads a shared array from now on (nullptr: an empty one).
    void Share(std::shared_ptr<TChartSharedValues> values);
    // The stored list to edit; a uniform or coded list is written out first, a shared array
    // copied.
    std::vector<double>& Edit();
    const std::vector<double>& Values() const { return shared_ ? shared_->Values() : v_; }
    // Takes note of changes of the shared array since last seen.
    void Sync() const;
    // Ends a background build of the summary (stop: at its next piece) and takes note of how
    // far it came. Before the values change or the summary is read.
    void EndBuild(bool stop) const;
    // The summary is being built, or would be built in the background when asked for.
    bool SummaryLate() const;
    // Whether values appended after the last keep the rule.
    bool ContinuesRule(std::span<const double> values) const;
    void GrowRule(int count) { count_ += count; }

    std::vector<double> v_;
    std::shared_ptr<TChartSharedValues> shared_;
    mutable unsigned long long sharedSeen_ = 0;  // the generation of shared_ last seen
    bool uniform_ = false;
    TUniformX rule_;
    int count_ = 0;  // of a uniform list
    bool coded_ = false;
    std::vector<std::uint16_t> codes_;
    TValueLine line_;
    mutable TCodeSummary codeSummary_;

    mutable unsigned long long generation_ = 0;
    mutable bool statsValid_ = false;
    mutable double min_ = 0;
    mutable double max_ = 0;

    bool keepSummary_ = false;
    mutable int summaryFrom_ = 0;  // the summary is out of date from this index on
    // Declared last, so it ends its background build before the values go.
    mutable TMinMaxSummary summary_;
};

}  // namespace vx
