// Phase data over stub tooth tables for the phase tests: a wheel of 36 teeth 10 degrees
// apart turning at a constant speed, so every degree boundary is a known sample.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "analyses/efficacy/engine/CyfPhase.h"

namespace vx::test {

// A wheel of 36 teeth 10 degrees apart turning at a constant `perDegree` samples a degree,
// angle 0 at sample 0; the phase channel's value is a function of the sample position.
struct PhaseStub {
    double PerDegree = 10;
    double Ref = 5;  // TDC of the synchronisation cylinder
    std::vector<double> A, P;
    TCyfPassData D;
    TPhaseBuildIn In;
    std::function<double(std::int64_t)> Value;
    std::vector<std::pair<std::int64_t, std::int64_t>> Reads;
    int FailAtRead = -1;

    PhaseStub(double perDegree, int revs, double ref = 5) : PerDegree(perDegree), Ref(ref) {
        for (int k = 0; k <= 36; ++k) A.push_back(10.0 * k);
        for (int m = 0; m <= revs * 36; ++m) P.push_back(10.0 * m * perDegree);
        D.Period = 1e-5;
        D.Origin = 2;
        D.Tables.A = A;
        D.Tables.P = P;
        D.Tables.Base = 0;
        D.Tables.Count = static_cast<std::int64_t>(P.size());
        In.Cylinders = 4;
        In.SyncPosition = 0;
        In.RefAngle = ref;
        // A pulse on degree 30 after the phase start, on a slow ramp.
        Value = [this](std::int64_t pos) {
            const double angle = static_cast<double>(pos) / PerDegree - Ref;
            const double cycle = angle - 720 * std::floor(angle / 720);
            return (cycle >= 30 && cycle < 31 ? 1.0 : 0.0) + 1e-9 * static_cast<double>(pos);
        };
    }
    // The channel as 12-bit codes on a line, for the reader of whole scans: Stride positions
    // a scan, the window's at Position, the others codes of their own; the record holds
    // `Limit` samples.
    double Gain = -0.0048771, Offset = 9.98731;
    std::int64_t Limit = std::numeric_limits<std::int64_t>::max();
    int Stride = 2, Position = 1;
    static std::uint16_t Code(std::int64_t pos) {
        return static_cast<std::uint16_t>((static_cast<std::uint64_t>(pos) * 2654435761u >> 7) &
                                          0xFFF);
    }
    void UseCodes() {
        Value = [this](std::int64_t pos) { return static_cast<double>(Code(pos)) * Gain + Offset; };
    }
    bool BuildFromCodes(TCyfPhaseData& ph, std::int64_t piece) {
        std::vector<std::uint16_t> codes;
        TPhaseCodeReader rd;
        rd.Stride = Stride;
        rd.Position.fill(Position);
        rd.Gain.fill(Gain);
        rd.Offset.fill(Offset);
        rd.Read = [this, &codes](std::int64_t first, std::int64_t end, TPhaseScans& out) {
            if (static_cast<int>(Reads.size()) == FailAtRead) return false;
            Reads.emplace_back(first, end);
            codes.clear();
            for (std::int64_t i = first; i < std::min(end, Limit); ++i)
                for (int k = 0; k < Stride; ++k)
                    codes.push_back(k == Position ? Code(i)
                                                  : static_cast<std::uint16_t>(0xABC + 0x111 * k));
            out.Codes = codes.data();
            out.Count = static_cast<std::int64_t>(codes.size()) / Stride;
            return true;
        };
        TPhaseBuildIn in = In;
        in.Piece = piece;
        return BuildPhaseData(ph, in, D, rd);
    }
    // Tables covering the first `count` teeth only, as an earlier pass sees them.
    void Cut(std::int64_t count) { D.Tables.Count = count; }
    bool Build(TCyfPhaseData& ph) {
        const TPhaseReader read = [this](std::int64_t first, std::int64_t end,
                                         std::span<const int> ch,
                                         std::vector<std::vector<double>>& out) {
            if (static_cast<int>(Reads.size()) == FailAtRead) return false;
            Reads.emplace_back(first, end);
            out.assign(ch.size(), {});
            for (auto& o : out)
                for (std::int64_t i = first; i < std::min(end, Limit); ++i) o.push_back(Value(i));
            return first < Limit;
        };
        return BuildPhaseData(ph, In, D, read);
    }
};

inline TCyfPhaseData OneWindow() {
    TCyfPhaseData ph;
    ph.Count = 1;
    ph.Channel[0] = 1;
    ph.Clear();
    return ph;
}

}  // namespace vx::test
