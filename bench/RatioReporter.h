// Console reporter for benchmarks that time a subject against a reference in the same
// run: runs named "family/N" are paired by N, the best time of each is kept, the subject's
// rows get the ratio subject/reference as a counter, and PrintTable sums them up. Only
// per-run rows count: the aggregates of repetitions (mean, median, deviation) are shown
// as they come but never taken for a time.
#pragma once

#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string reference, std::string subject, std::string counter)
        : reference_(std::move(reference)),
          subject_(std::move(subject)),
          counter_(std::move(counter)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> out = runs;
        for (Run& r : out) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            const std::string who = name.substr(0, slash);
            // "family/iterations:3" and the like carry no size to pair by.
            if (!std::isdigit(static_cast<unsigned char>(name[slash + 1]))) continue;
            const long n = std::stol(name.substr(slash + 1));
            const double t = r.GetAdjustedRealTime();
            if (who == reference_) {
                Keep(reference, n, t);
                r.counters[counter_] = benchmark::Counter(1.0);  // one header for all rows
            } else if (who == subject_) {
                Keep(subject, n, t);
                const auto it = reference.find(n);
                if (it != reference.end())
                    r.counters[counter_] = benchmark::Counter(t / it->second);
            }
        }
        ConsoleReporter::ReportRuns(out);
    }

    // One row per subject size: N, subject time, reference time (NaN when not run), ratio.
    void PrintTable(const char* nLabel, int decimals, const char* footer) const {
        std::printf("\n%14s %14s %14s %14s\n", nLabel, subject_.c_str(), reference_.c_str(),
                    (subject_ + "/" + reference_).c_str());
        for (const auto& [n, t] : subject) {
            const auto it = reference.find(n);
            const double ref = it == reference.end() ? NAN : it->second;
            std::printf("%14ld %14.*f %14.*f %14.2f\n", n, decimals, t, decimals, ref, t / ref);
        }
        std::printf("(%s)\n", footer);
    }

    std::map<long, double> reference, subject;  // best time per size

private:
    static void Keep(std::map<long, double>& m, long n, double t) {
        const auto it = m.find(n);
        if (it == m.end() || t < it->second) m[n] = t;
    }

    std::string reference_, subject_, counter_;
};

}  // namespace vx::bench
