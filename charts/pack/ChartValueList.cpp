/*
 * Holds a list in one of four forms (its own vector, codes with a line, a rule or a shared array)
 * and answers reads of its extremes and block summary from whichever form is in force. A change of
 * form first ends a background build, since the build reads the old storage, and then releases the
 * other forms. The mark summaryFrom_ ties the rest together: changes lower it, and an update works
 * from it and sets it to kCurrent. The functions that switch form leave the cached extremes alone,
 * so Changed has to follow them.
 */
#include "charts/pack/ChartValueList.h"

#include <algorithm>
#include <cmath>

#include "core/general/MinMax.h"

namespace vx {

// The slots form a ring: change 17 overwrites the slot of change 1.
void TChartSharedValues::Changed(int from) {
    ++generation_;
    from_[generation_ % kHistory] = std::max(from, 0);
}

// With seen 3 and generation 5, the lower of the indexes in slots 4 and 5 is the answer. A gap of
// 16 or more gives 0, so the reader takes all values as changed.
int TChartSharedValues::ChangedSince(unsigned long long seen) const {
    if (seen >= generation_) return Count();
    if (generation_ - seen >= kHistory) return 0;
    int from = Count();
    for (unsigned long long g = seen + 1; g <= generation_; ++g) {
        from = std::min(from, from_[g % kHistory]);
    }
    return from;
}

// Several changes of the array since the last look count as one here. No build has to be ended, as
// a shared list is summarised at once and not queued.
void TChartValueList::Sync() const {
    if (!shared_ || shared_->Generation() == sharedSeen_) return;
    ++generation_;
    statsValid_ = false;
    summaryFrom_ = std::min(summaryFrom_, shared_->ChangedSince(sharedSeen_));
    sharedSeen_ = shared_->Generation();
}

void TChartValueList::Share(std::shared_ptr<TChartSharedValues> values) {
    EndBuild(true);
    DropCodes();
    v_ = std::vector<double>();
    shared_ = values ? std::move(values) : std::make_shared<TChartSharedValues>();
    // Starting from the array's present generation keeps Sync from reporting changes made before
    // this list began to read it.
    sharedSeen_ = shared_->Generation();
    uniform_ = false;
    rule_ = {};
    count_ = 0;
}

void TChartValueList::Changed(int from) {
    // Must come before the mark is lowered: EndBuild overwrites summaryFrom_ with how far the
    // build came, which would lose from.
    EndBuild(true);
    ++generation_;
    statsValid_ = false;
    summaryFrom_ = std::min(summaryFrom_, std::max(from, 0));
}

void TChartValueList::DropCodes() {
    if (!coded_) return;
    coded_ = false;
    // Assigning a fresh vector gives the storage back, which clear() would not.
    codes_ = std::vector<std::uint16_t>();
    codeSummary_.Clear();
}

void TChartValueList::Adopt(std::vector<double> values) {
    EndBuild(true);
    DropCodes();
    v_ = std::move(values);
    shared_.reset();
    uniform_ = false;
    rule_ = {};
    count_ = 0;
}

void TChartValueList::AdoptCodes(std::vector<std::uint16_t> codes, TValueLine line) {
    Adopt({});
    coded_ = true;
    codes_ = std::move(codes);
    line_ = line;
    // The mark may still say how far the summary of the earlier values came, which tells nothing
    // about the codes.
    summaryFrom_ = 0;
}

void TChartValueList::SetRule(TUniformX rule, int count) {
    EndBuild(true);
    DropCodes();
    v_ = std::vector<double>();  // frees the old list (assigning {} would keep it)
    shared_.reset();
    uniform_ = true;
    rule_ = rule;
    count_ = count;
}

// The reference is to v_, whichever form the list had before. Whoever writes through it calls
// Changed afterwards.
std::vector<double>& TChartValueList::Edit() {
    EndBuild(true);
    if (uniform_) {
        std::vector<double> v(static_cast<std::size_t>(count_));
        for (int i = 0; i < count_; ++i) v[static_cast<std::size_t>(i)] = rule_[i];
        Adopt(std::move(v));
    } else if (coded_) {
        std::vector<double> v(codes_.size());
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = line_(codes_[i]);
        Adopt(std::move(v));
    } else if (shared_) {
        // The other readers keep the array; this list goes on with a copy of its own.
        std::vector<double> v = shared_->Values();
        // The copy is taken before this call because Adopt lets go of the shared array.
        Adopt(std::move(v));
    }
    return v_;
}

// The comparison is exact and a NaN fails it. With three points at 0, 0.5 and 1, the next value
// must be 1.5. No values at all continue any rule.
bool TChartValueList::ContinuesRule(std::span<const double> values) const {
    if (!uniform_) return false;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Compared with what the rule gives, so a uniform list always equals its listing.
        if (!(values[k] == rule_[count_ + static_cast<int>(k)])) return false;
    }
    return true;
}

void TChartValueList::SetKeepSummary(bool keep) {
    if (keepSummary_ == keep) return;
    EndBuild(true);
    keepSummary_ = keep;
    summary_.Clear();
    codeSummary_.Clear();
    summaryFrom_ = 0;
}

const TCodeSummary* TChartValueList::CodeSummary(bool withSums) const {
    if (!coded_ || !keepSummary_ || Count() < kSummaryMinCount) return nullptr;
    EndBuild(false);
    // When just the sums are missing, the start becomes Count(), so finished extremes are kept and
    // the sums alone are added.
    if (summaryFrom_ != kCurrent || (withSums && !codeSummary_.HasSums())) {
        codeSummary_.Update(codes_, line_, std::min(summaryFrom_, Count()), withSums);
        summaryFrom_ = kCurrent;
    }
    return &codeSummary_;
}

void TChartValueList::EndBuild(bool stop) const {
    // Nothing changed while it ran (every change ends it first): how far it came is how far
    // the summary is up to date.
    int from = 0;
    if (summary_.HasUpdate()) {
        from = summary_.Finish(stop);
    } else if (codeSummary_.HasUpdate()) {
        from = codeSummary_.Finish(stop);
    } else {
        return;
    }
    // Any other result is the first index not yet summarised, where the next update resumes.
    summaryFrom_ = from == TMinMaxSummary::kCurrent ? kCurrent : from;
}

// A running build answers true before EndBuild could wait for it. With nothing summarised, 300,000
// codes are late (the limit is 262,144), but 300,000 stored values are not (1,048,576).
bool TChartValueList::SummaryLate() const {
    if (!KeepsSummary() || shared_) return false;
    if (coded_ ? codeSummary_.Updating() : summary_.Updating()) return true;
    EndBuild(false);
    return summaryFrom_ != kCurrent && Count() - std::min(summaryFrom_, Count()) >=
                                           (coded_ ? kCodeBackgroundFrom : kBackgroundFrom);
}

const TMinMaxSummary* TChartValueList::DrawingSummary(bool withSums, int visible) const {
    if (!KeepsSummary() || shared_ || coded_) return Summary(withSums);
    if (summary_.Updating()) {
        // Nearly built: waited for. A point still to summarise costs about ten times what
        // reading it costs (mostly the first write of the summary's fresh memory), so the
        // update must have begun and have under a sixteenth of the points the picture would
        // read left. Otherwise the picture reads the points.
        if (summary_.PointsLeft() * 16 > visible || !summary_.Running()) return nullptr;
    }
    EndBuild(false);
    if (summaryFrom_ == kCurrent && (!withSums || summary_.HasSums())) return &summary_;
    const int from = std::min(summaryFrom_, Count());
    // Missing sums need every point read again, even where the extremes are current.
    const long long missing = withSums && !summary_.HasSums() ? Count() : Count() - from;
    if (missing < kBackgroundFrom) return Summary(withSums);
    // The queued build reads this span later, so the values must stay in place until EndBuild.
    summary_.Queue(Values(), from, withSums);
    return nullptr;
}

const TCodeSummary* TChartValueList::DrawingCodeSummary(bool withSums, int visible) const {
    if (!coded_ || !KeepsSummary()) return CodeSummary(withSums);
    if (codeSummary_.Updating()) {
        // Nearly built: waited for (as DrawingSummary).
        if (codeSummary_.PointsLeft() * 16 > visible || !codeSummary_.Running()) return nullptr;
    }
    EndBuild(false);
    if (summaryFrom_ == kCurrent && (!withSums || codeSummary_.HasSums())) return &codeSummary_;
    const int from = std::min(summaryFrom_, Count());
    const long long missing = withSums && !codeSummary_.HasSums() ? Count() : Count() - from;
    if (missing < kCodeBackgroundFrom) return CodeSummary(withSums);
    // The build keeps a view of codes_, not a copy, which is why DropCodes runs only after
    // EndBuild.
    codeSummary_.Queue(codes_, line_, from, withSums);
    return nullptr;
}

const TMinMaxSummary* TChartValueList::Summary(bool withSums) const {
    EndBuild(false);
    if (!keepSummary_ || uniform_ || coded_ || Count() < kSummaryMinCount) {
        // A list that turned uniform, coded or short frees its old summary here, and the mark
        // returns to 0 so that a later one starts from the first value.
        if (summary_.Covered() > 0) {
            summary_.Clear();
            summaryFrom_ = 0;
        }
        return nullptr;
    }
    // Has to precede the test of summaryFrom_, which a change of the shared array may lower.
    Sync();
    if (summaryFrom_ != kCurrent || (withSums && !summary_.HasSums())) {
        summary_.Update(Values(), std::min(summaryFrom_, Count()), withSums);
        summaryFrom_ = kCurrent;
    }
    return &summary_;
}

void TChartValueList::CalcStats() const {
    // Before the cache test, or a changed shared array would still get its old extremes.
    Sync();
    if (statsValid_) return;
    double mn = 0, mx = 0;
    if (uniform_) {
        if (count_ > 0) {
            // The ends suffice as long as the rule does not descend.
            mn = rule_[0];
            mx = rule_[count_ - 1];
        }
    } else if (coded_) {
        if (!codes_.empty()) {
            const int last = Count() - 1;
            // A summary not built yet, or being built: the extremes are read from the codes.
            const TCodeSummary* s = SummaryLate() ? nullptr : CodeSummary(false);
            const TMinMaxSummary::TStats st = s ? s->Query(codes_, line_, 0, last, false)
                                                : TCodeSummary::Scan(codes_, line_, 0, last, false);
            mn = st.Min;
            mx = st.Max;
        }
    } else if (SummaryLate()) {
        // A summary not built yet, or being built: the extremes are read from the points,
        // in parts on the helper threads, rather than wait for it.
        const std::span<const double> v = Values();
        constexpr std::size_t kPart = std::size_t{1} << 20;
        // Rounded up: 2,500,000 values make 3 parts, the last holding 402,848. A late list has at
        // least 4096 values, so lo and hi are not empty.
        const std::size_t parts = (v.size() + kPart - 1) / kPart;
        std::vector<double> lo(parts), hi(parts);
        TMinMaxSummary::ForEachPart(parts, [&](std::size_t k) {
            const std::size_t b = k * kPart, e = std::min(v.size(), b + kPart);
            MinMaxOf(v.data() + b, static_cast<int>(e - b), lo[k], hi[k]);
        });
        const double a = *std::min_element(lo.begin(), lo.end());
        const double b = *std::max_element(hi.begin(), hi.end());
        // False when no number was found; both extremes then stay 0.
        if (a <= b) {
            mn = a;
            mx = b;
        }
    } else if (const TMinMaxSummary* s = Summary(false)) {
        const TMinMaxSummary::TStats st = s->Query(Values(), 0, Count() - 1, false);
        if (st.Min <= st.Max) {
            mn = st.Min;
            mx = st.Max;
        }
    } else {
        bool any = false;
        for (double v : Values()) {
            if (std::isnan(v)) continue;
            if (!any) {
                // The first number sets both extremes, so the starting 0 does not count as a
                // value.
                mn = mx = v;
                any = true;
            } else if (v < mn) {
                mn = v;
            } else if (v > mx) {
                mx = v;
            }
        }
    }
    min_ = mn;
    max_ = mx;
    statsValid_ = true;
}

double TChartValueList::MinValue() const {
    CalcStats();
    return min_;
}

double TChartValueList::MaxValue() const {
    CalcStats();
    return max_;
}

}  // namespace vx
