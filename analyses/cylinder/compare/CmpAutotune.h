// The comparison window's ruler autotune on an intake-vacuum signal, as a pure function:
// the positive stretches of one cycle's signal (one per intake event) give the ruler its
// cylinders, its ends and its tuned table, and optionally the reference points at the
// valleys before and the peaks after each of them. The window puts the result onto its
// ruler (CmpWindow); a failure leaves the ruler as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

struct TCmpAutotuneInput {
    std::span<const double> X;  // signal times of the samples
    std::span<const double> Y;
    double SigMin = 0, SigMax = 0;      // the ruler's signal range
    double Minimum = 0, Maximum = 720;  // the ruler's scale
    int N = 0;                          // cylinders of the analysis
    std::array<std::uint8_t, 12> Order{};
    int SyncIndex = 0;
    bool Points = false;  // reference points wanted
    int ValveCount = 2;   // below 3: one valley before each event, else two
};

// One intake event: a positive stretch of the signal.
struct TCmpAutotuneSection {
    double Peak = 0;
    double Position = 0;  // of its first sample in the ruler's signal range (0..1)
    std::size_t Start = 0;
    std::size_t Length = 0;
    double Angle = 0;
};

// A reference point at a sample; A shows the angle relative to the cylinder step, B the
// value on the axis.
struct TCmpAutotunePoint {
    std::size_t Index = 0;
    bool A = false;
    bool B = false;
    bool operator==(const TCmpAutotunePoint&) const = default;
};

struct TCmpAutotuneResult {
    bool Ok = false;
    std::string Error;  // one of the two texts, or the refusal of an unusable ruler
    // The ruler's cylinder at each firing position (N of them).
    std::vector<int> RulerOrder;
    std::vector<TCmpAutotuneSection> Sections;
    bool StartSet = false, EndSet = false;
    double StartPosition = 0, EndPosition = 0;
    std::vector<double> TableValues, TablePositions;
    std::vector<TCmpAutotunePoint> Points;
};

TCmpAutotuneResult RulerAutotuneDR(const TCmpAutotuneInput& in);

// The failure texts (for the message box "Автоподстройка").
std::string CmpAutotuneNoSections();
std::string CmpAutotuneNotPeriodic();

}  // namespace vx
