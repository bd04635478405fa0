// Console reporter for benchmarks that time a subject against a reference in the same
// run: runs named "family/N" are paired by N, the best time of each is kept (wall-clock
// time where the benchmark uses real or manual time, else CPU time), the subject's
// rows get the ratio subject/reference as a counter, and PrintTable sums them up with the
// best and the median of the runs; PrintVerdict sets a figure against its requirement.
//
// Per-run rows are preferred: the best of them is the time. When only the aggregates of
// repetitions come (--benchmark_report_aggregates_only=true), the "min" aggregate stands
// in for it where a benchmark computes one, else the median; the mean and median rows get
// their own ratios. Deviation rows are shown as they come and never taken for a time.
// Every row's per-run times are also kept by its name (BestOf, MedianOf), for benches whose
// other rows carry requirements of their own.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vx::bench {

// The median of values; NaN when there are none.
inline double MedianOf(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string reference, std::string subject, std::string counter)
        : reference_(std::move(reference)),
          subject_(std::move(subject)),
          counter_(std::move(counter)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> out = runs;
        bool perRun = false;  // this batch carries per-run rows
        for (const Run& r : out)
            perRun = perRun || (r.run_type == Run::RT_Iteration && !r.error_occurred);
        for (Run& r : out) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration)
                byName_[r.run_name.function_name].push_back(TimeOf(r));
            long n = 0;
            std::string who;
            if (!Parse(r, who, n)) continue;
            const bool isRef = who == reference_;
            if (!isRef && who != subject_) continue;
            const double t = TimeOf(r);
            if (r.run_type == Run::RT_Iteration) {
                Keep(isRef ? reference : subject, n, t);
                (isRef ? referenceRuns_ : subjectRuns_)[n].push_back(t);
                Ratio(r, isRef, reference, n, t);
                continue;
            }
            // An aggregate row: ratios of like to like (median to median, ...).
            if (r.aggregate_unit != benchmark::kTime) continue;
            const std::string& what = r.aggregate_name;
            if (what != "mean" && what != "median" && what != "min") continue;
            auto& mine = (isRef ? aggRef_ : aggSubject_)[what];
            mine[n] = t;
            Ratio(r, isRef, aggRef_[what], n, t);
            // Without per-run rows the best time is the min aggregate, else the median (the
            // aggregates of repetitions may come in a batch of their own after the runs).
            const bool hadRuns = (isRef ? referenceRuns_ : subjectRuns_).count(n) != 0;
            if (!perRun && !hadRuns && (what == "min" || (what == "median" && !HasMin(r)))) {
                (isRef ? reference : subject)[n] = t;
                fromAggregates_ = true;
            }
        }
        ConsoleReporter::ReportRuns(out);
    }

    // One row per subject size: N, subject and reference times, best and median of the
    // runs (NaN when not run), the ratio of the best.
    void PrintTable(const char* nLabel, int decimals, const char* footer) const {
        std::printf("\n%14s %14s %14s %14s %14s %14s\n", nLabel, subject_.c_str(), "median",
                    reference_.c_str(), "median", (subject_ + "/" + reference_).c_str());
        for (const auto& [n, t] : subject) {
            const auto it = reference.find(n);
            const double ref = it == reference.end() ? NAN : it->second;
            std::printf("%14ld %14.*f %14.*f %14.*f %14.*f %14.2f\n", n, decimals, t, decimals,
                        Median(subjectRuns_, n), decimals, ref, decimals, Median(referenceRuns_, n),
                        t / ref);
        }
        std::printf(
            "(%s%s)\n", footer,
            fromAggregates_ ? "; from the aggregates of repetitions: min, else median" : "");
    }

    std::map<long, double> reference, subject;  // best time per size

    // The median of the subject's or the reference's runs of a size; NaN when none.
    double SubjectMedian(long n) const { return Median(subjectRuns_, n); }
    double ReferenceMedian(long n) const { return Median(referenceRuns_, n); }

    // The best and the median of the per-run times of any row by its name (the part before
    // the first '/'); NaN when it did not run.
    double BestOf(const std::string& name) const {
        const auto it = byName_.find(name);
        if (it == byName_.end() || it->second.empty()) return NAN;
        return *std::min_element(it->second.begin(), it->second.end());
    }
    double MedianOf(const std::string& name) const {
        const auto it = byName_.find(name);
        return it == byName_.end() ? NAN : MedianOfRuns(it->second);
    }

private:
    static double Median(const std::map<long, std::vector<double>>& runs, long n) {
        const auto it = runs.find(n);
        return it == runs.end() ? NAN : MedianOfRuns(it->second);
    }

    static double MedianOfRuns(std::vector<double> v) { return vx::bench::MedianOf(std::move(v)); }

    // "family/N..." with N a number; "family/iterations:3" and the like carry no size.
    static bool Parse(const Run& r, std::string& who, long& n) {
        who = r.run_name.function_name;
        const std::string& args = r.run_name.args;
        if (args.empty() || !std::isdigit(static_cast<unsigned char>(args[0]))) return false;
        n = std::stol(args);
        return true;
    }

    // Wall-clock time for benchmarks that ask for it (UseRealTime, UseManualTime); CPU time
    // otherwise, which a loaded machine disturbs far less for one busy thread.
    static double TimeOf(const Run& r) {
        return r.run_name.time_type.empty() ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
    }

    static bool HasMin(const Run& r) {
        if (r.statistics == nullptr) return false;
        for (const auto& s : *r.statistics)
            if (s.name_ == "min") return true;
        return false;
    }

    void Ratio(Run& r, bool isRef, const std::map<long, double>& ref, long n, double t) const {
        if (isRef) {
            r.counters[counter_] = benchmark::Counter(1.0);  // one header for all rows
            return;
        }
        const auto it = ref.find(n);
        if (it != ref.end()) r.counters[counter_] = benchmark::Counter(t / it->second);
    }

    static void Keep(std::map<long, double>& m, long n, double t) {
        const auto it = m.find(n);
        if (it == m.end() || t < it->second) m[n] = t;
    }

    std::string reference_, subject_, counter_;
    std::map<long, std::vector<double>> referenceRuns_, subjectRuns_;
    std::map<std::string, std::vector<double>> byName_;  // per-run times of every row
    std::map<std::string, std::map<long, double>> aggRef_, aggSubject_;
    bool fromAggregates_ = false;
};

// Best and median per benchmark ("name", or "name/args" where it has arguments) over the
// per-run rows, besides the pairs of a RatioReporter (none when built without names): wall-
// clock time where the benchmark uses real or manual time, else CPU time, in the
// benchmark's time unit, and the largest value of each counter. Without per-run rows
// (aggregates only) the median aggregate stands for both.
class NamedReporter : public RatioReporter {
public:
    NamedReporter() : RatioReporter("", "", "") {}
    NamedReporter(std::string reference, std::string subject, std::string counter)
        : RatioReporter(std::move(reference), std::move(subject), std::move(counter)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        bool perRun = false;
        for (const Run& r : runs) perRun = perRun || r.run_type == Run::RT_Iteration;
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type != Run::RT_Iteration && (perRun || r.aggregate_name != "median"))
                continue;
            const std::string& args = r.run_name.args;
            const std::string key =
                args.empty() ? r.run_name.function_name : r.run_name.function_name + "/" + args;
            times_[key].push_back(r.run_name.time_type.empty() ? r.GetAdjustedCPUTime()
                                                               : r.GetAdjustedRealTime());
            for (const auto& [name, c] : r.counters) {
                auto [it, fresh] = counters_[key].emplace(name, c.value);
                if (!fresh) it->second = std::max(it->second, c.value);
            }
        }
        RatioReporter::ReportRuns(runs);
    }
    // NaN when the benchmark did not run.
    double Best(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return NAN;
        return *std::min_element(it->second.begin(), it->second.end());
    }
    double Median(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? NAN : vx::bench::MedianOf(it->second);
    }
    // The largest value of a counter over the runs; NaN when none.
    double CounterMax(const std::string& name, const std::string& counter) const {
        const auto it = counters_.find(name);
        if (it == counters_.end()) return NAN;
        const auto c = it->second.find(counter);
        return c == it->second.end() ? NAN : c->second;
    }

private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// Prints "what: value unit (required <= limit): met" (>= when !atMost); false when missed.
inline bool PrintVerdict(const char* what, double value, const char* unit, double limit,
                         bool atMost = true) {
    const bool met = atMost ? value <= limit : value >= limit;
    std::printf("%s: %.2f %s (required %s %.2f): %s\n", what, value, unit,
                atMost ? "<=" : ">=", limit, met ? "met" : "MISSED");
    return met;
}

}  // namespace vx::bench
