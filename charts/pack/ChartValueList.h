// One list of values of a series: stored, or, for evenly spaced x values, a rule that
// gives each value from its index without any storage.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "charts/pack/MinMaxSummary.h"
#include "charts/pack/UniformX.h"

namespace vx {

class TChartSeries;

// Read-only from outside; the series changes it. Minimum and maximum are cached until the
// next change.
class TChartValueList {
public:
    int Count() const { return uniform_ ? count_ : static_cast<int>(v_.size()); }
    double operator[](int i) const { return uniform_ ? rule_[i] : v_[static_cast<std::size_t>(i)]; }
    double Value(int i) const { return (*this)[i]; }

    // The values are rule_[i], kept without a list.
    bool Uniform() const { return uniform_; }
    TUniformX Rule() const { return rule_; }
    // The stored values: empty (and nullptr) for a uniform list.
    const double* Data() const { return v_.data(); }
    std::span<const double> Span() const { return v_; }

    // Of the numbers in the list (NaN ignored); 0 for a list without numbers. With a summary
    // kept, they come from it, so the values are read once per change.
    double MinValue() const;
    double MaxValue() const;
    // Counts the changes, so a reader can tell whether the values changed since it looked.
    unsigned long long Generation() const { return generation_; }

    // Keeps a block summary of the stored values (the y values of series drawn by pixel
    // columns). Off frees it.
    void SetKeepSummary(bool keep);
    // The summary, brought up to date from the first value changed since it was last asked
    // for, with the sums when withSums; nullptr when none is kept or the list is too short
    // to need one.
    const TMinMaxSummary* Summary(bool withSums) const;
    // Below this many values a column pass reads every value anyway.
    static constexpr int kSummaryMinCount = 4096;

private:
    friend class TChartSeries;
    static constexpr int kCurrent = std::numeric_limits<int>::max();

    // The values from index from on may differ.
    void Changed(int from);
    void CalcStats() const;
    // Takes over a stored list.
    void Adopt(std::vector<double> values);
    void SetRule(TUniformX rule, int count);
    // The stored list to edit; a uniform list is written out first.
    std::vector<double>& Edit();
    // Whether values appended after the last keep the rule.
    bool ContinuesRule(std::span<const double> values) const;
    void GrowRule(int count) { count_ += count; }

    std::vector<double> v_;
    bool uniform_ = false;
    TUniformX rule_;
    int count_ = 0;  // of a uniform list

    unsigned long long generation_ = 0;
    mutable bool statsValid_ = false;
    mutable double min_ = 0;
    mutable double max_ = 0;

    bool keepSummary_ = false;
    mutable TMinMaxSummary summary_;
    mutable int summaryFrom_ = 0;  // the summary is out of date from this index on
};

}  // namespace vx
