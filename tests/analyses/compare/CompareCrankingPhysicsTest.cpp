// The cranking ripple's detector on the battery of a cranked engine made from its physics
// (sim/CrankingPhysics.h): the model reads like a recorded engine, a dead or weak cylinder
// is the lowest in its own place, and a compressing engine always gives its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "sim/CompareSignals.h"
#include "sim/CrankingPhysics.h"

namespace vx {
namespace {

// The starter's back-EMF constant that cranks an engine of N cylinders at about `rpm`
// (fitted on the model at 160 and 340 rpm; a V8 takes a stronger starter, Ra 3 mOhm).
CrankingEngine EngineAt(int cylinders, double rpm) {
    struct Fit {
        int N;
        double Ke160, Power;
    };
    static const Fit fits[] = {
        {3, 0.0701, 1.253}, {4, 0.0636, 1.185}, {5, 0.0625, 1.260},
        {6, 0.0598, 1.326}, {8, 0.0589, 1.401},
    };
    CrankingEngine e;
    e.Cylinders = cylinders;
    e.Ra = cylinders >= 8 ? 0.003 : 0.006;
    for (const Fit& f : fits)
        if (f.N == cylinders) e.Ke = f.Ke160 * std::pow(160 / rpm, f.Power);
    // Three whole cycles and more past the detector's 0.8 s from the start.
    e.StartAt = 0.4;
    e.StopAt = e.StartAt + std::max(2.2, 0.8 + 4.5 * 120 / rpm);
    e.Seconds = e.StopAt + 0.6;
    return e;
}

// A diesel on that starter: compression 20, a crank half as heavy again.
CrankingEngine DieselAt(int cylinders, double rpm) {
    CrankingEngine e = EngineAt(cylinders, rpm);
    e.Ratio = 20;
    e.Inertia *= 1.5;
    return e;
}

// The cycle-averaged ripple of the deepest place (stretched between place 0's TDCs, half an
// interval either side of each TDC) against the starter's fall, the battery at rest less its
// mean over whole cycles while cranking.
double ShareOfTheFall(const CrankingRecord& r, int N) {
    constexpr int kPer = 8;
    const int bins = N * kPer;
    std::vector<double> sum(static_cast<std::size_t>(bins), 0), count(sum);
    std::vector<double> first;
    for (std::size_t k = 0; k < r.Tdc.size(); ++k)
        if (r.Place[k] == 0) first.push_back(r.Tdc[k]);
    for (std::size_t c = 2; c + 1 < first.size(); ++c)
        for (int b = 0; b < bins; ++b) {
            const double at = first[c] + (first[c + 1] - first[c]) * b / bins;
            const auto i = static_cast<std::size_t>(at);
            const double f = at - static_cast<double>(i);
            sum[static_cast<std::size_t>(b)] += r.Volts[i] + (r.Volts[i + 1] - r.Volts[i]) * f;
            count[static_cast<std::size_t>(b)] += 1;
        }
    double deepest = 0;
    for (int s = 0; s < N; ++s) {
        double lo = 1e9, hi = -1e9;
        for (int q = -kPer / 2; q <= kPer / 2; ++q) {
            const auto p = static_cast<std::size_t>(((s * kPer + q) % bins + bins) % bins);
            if (count[p] == 0) continue;
            lo = std::min(lo, sum[p] / count[p]);
            hi = std::max(hi, sum[p] / count[p]);
        }
        deepest = std::max(deepest, hi - lo);
    }
    return deepest / (r.Rest - r.CrankingMean);
}

// Each event's place in the firing order: that of the planted TDC nearest to it.
std::vector<int> PlacesOf(const CmpRun& run, const CrankingRecord& r) {
    std::vector<int> places;
    for (std::size_t k = 0; k + 1 < run.Events.size(); k += 2) {
        const auto near = std::min_element(r.Tdc.begin(), r.Tdc.end(), [&](double a, double b) {
            return std::fabs(a - run.Events[k]) < std::fabs(b - run.Events[k]);
        });
        places.push_back(r.Place[static_cast<std::size_t>(near - r.Tdc.begin())]);
    }
    return places;
}

CmpRun Detect(const CrankingRecord& r, const CrankingEngine& e) {
    CmpRun run;
    run.Signal = r.Volts;
    run.Sync = r.Sync;
    run.Rate = e.Rate;
    run.N = e.Cylinders;
    DetectCrankingRipple(run);
    return run;
}

TEST(CrankingModel, ReadsLikeTheRecordedEngine) {
    // The recorded 4-cylinder engine, its battery logged every 24 ms and joined by straight
    // lines at 20 kHz: with its plugs in it cranks at about 318 rpm, the battery falling
    // 1.67 V and its deepest cylinder's ripple half of that; with every plug out the fall is
    // 0.64 V and the friction's and valve springs' ripple about 0.3 of it.
    CrankingEngine e;
    e.LogEvery = 0.024;
    const CrankingRecord in = MakeCrankingRecord(e);
    EXPECT_NEAR(in.Rpm, 318, 15);
    EXPECT_NEAR(in.Rest - in.CrankingMean, 1.67, 0.15);
    EXPECT_NEAR(ShareOfTheFall(in, e.Cylinders), 0.5, 0.07);
    e.AllPlugsOut = true;
    const CrankingRecord out = MakeCrankingRecord(e);
    EXPECT_GT(out.Rpm, in.Rpm) << "without compression the starter turns it faster";
    EXPECT_NEAR(out.Rest - out.CrankingMean, 0.64, 0.1);
    EXPECT_NEAR(ShareOfTheFall(out, e.Cylinders), 0.3, 0.05);
}

struct Row {
    Row(std::string name, const CrankingEngine& e) : Name(std::move(name)), E(e) {}
    std::string Name;
    CrankingEngine E;
    std::vector<int> Dead;  // places whose plug is out (places with less air: E.Seal)
    bool Marks = true;      // recorded with the sync channel
};

// A place whose plug is out or that traps less air than a healthy one.
bool Faulty(const Row& row, int place) {
    const auto p = static_cast<std::size_t>(place);
    return std::find(row.Dead.begin(), row.Dead.end(), place) != row.Dead.end() ||
           (p < row.E.Seal.size() && row.E.Seal[p] < 1);
}

std::string Describe(const Row& row) {
    return row.Name + ", " + std::to_string(row.E.Cylinders) + " cylinders, R0 " +
           std::to_string(row.E.R0) + ", Rp " + std::to_string(row.E.Rp) + ", noise " +
           std::to_string(row.E.Noise);
}

// The row's engine recorded and detected: on the compression grid, every event in its own
// place, one each in turn; a dead cylinder far below the others (the one after it reads
// deeper, from the higher peak its gap leaves), a half compression below them all.
void ExpectTheFaultyLowestInTheirOwnPlaces(Row row) {
    for (const int d : row.Dead) row.E.PlugOut.push_back(d);
    SCOPED_TRACE(Describe(row));
    CrankingRecord r = MakeCrankingRecord(row.E);
    if (!row.Marks) r.Sync.clear();
    const CmpRun run = Detect(r, row.E);
    if (run.Events.empty()) {
        ADD_FAILURE() << run.FailureText << " at " << r.Rpm << " rpm";
        return;
    }
    const int N = row.E.Cylinders;
    const std::vector<int> places = PlacesOf(run, r);
    for (std::size_t j = 1; j < places.size(); ++j)
        ASSERT_EQ(places[j], (places[j - 1] + 1) % N) << "event " << j << " at " << r.Rpm;
    std::vector<double> sum(static_cast<std::size_t>(N), 0), count(sum);
    for (std::size_t j = 0; j < places.size(); ++j) {
        sum[static_cast<std::size_t>(places[j])] += run.Events[2 * j + 1];
        count[static_cast<std::size_t>(places[j])] += 1;
    }
    double lowestSound = 1e9, highestFaulty = -1;
    for (int p = 0; p < N; ++p) {
        const double mean =
            sum[static_cast<std::size_t>(p)] / std::max(count[static_cast<std::size_t>(p)], 1.0);
        if (Faulty(row, p)) {
            highestFaulty = std::max(highestFaulty, mean);
        } else {
            lowestSound = std::min(lowestSound, mean);
        }
    }
    EXPECT_LT(highestFaulty, (row.E.Seal.empty() ? 0.5 : 0.9) * lowestSound)
        << "at " << r.Rpm << " rpm";
}

TEST(CompareCrankingPhysics, ADeadOrWeakCylinderIsTheLowestInItsOwnPlace) {
    std::vector<Row> rows;
    for (const int N : {3, 4, 5, 6, 8}) {
        // One plug out in each place in turn, the speed (160 to 340 rpm; a 3-cylinder, whose
        // crank swings most with a plug out, from 250; a V8 to 320, where a plug out lets it
        // run to 350), the battery (5 to 12 mOhm) and its polarising part taking turns.
        for (int dead = 0; dead < N; ++dead) {
            const double speeds[] = {N == 3 ? 250.0 : 160.0, N == 3 ? 300.0 : 250.0,
                                     N == 8   ? 320.0
                                     : N == 3 ? 300.0
                                              : 340.0};
            const double batteries[] = {N == 3 ? 0.012 : 0.008, 0.008, 0.005};
            Row row{"plug " + std::to_string(dead) + " out", EngineAt(N, speeds[dead % 3])};
            row.E.R0 = batteries[dead % 3];
            row.E.Rp = dead % 3 == 0 ? (N == 3 ? 0 : 0.004) : dead % 2 == 0 ? 0.004 : 0;
            row.E.Seed = static_cast<std::uint64_t>(100 + 10 * N + dead);
            row.Dead = {dead};
            rows.push_back(row);
        }
        // A weak battery: 20 mOhm (on a V8 each plug out in turn, at about 204 rpm), and 30 mOhm
        // polarising (a V8's starter stalls on it: BelowTheCoveredSpeedsTheNoRippleText).
        for (int dead = 1; N >= 4 && dead < (N == 8 ? N : 2); ++dead) {
            Row twenty{"plug out, 20 mOhm", EngineAt(N, N == 8 ? 220 : 250)};
            twenty.E.R0 = 0.02;
            twenty.E.Rp = 0;
            twenty.Dead = {dead};
            rows.push_back(twenty);
        }
        if (N >= 4 && N < 8) {
            Row thirty{"last plug out, 30 mOhm polarising", EngineAt(N, 300)};
            thirty.E.R0 = 0.03;
            thirty.Dead = {N - 1};
            rows.push_back(thirty);
        }
        Row weak{"place 1 at half compression", EngineAt(N, N % 2 == 0 ? 200 : 300)};
        weak.E.Seal.assign(static_cast<std::size_t>(N), 1);
        weak.E.Seal[1] = 0.5;
        rows.push_back(weak);
        // Two plugs out: next to each other in the firing order on a 4-cylinder, else half the
        // engine apart; and on a 4-cylinder opposite each other, whose live compressions come
        // evenly at twice the interval, as a 2-cylinder's (the marks' cycle tells them apart),
        // slow on a polarising battery and fast on a strong one. The V8's ripple is like itself
        // a compression or a cycle later only with the lags sought 0.057 of themselves either
        // side or more: the lags' spread has its row from below here.
        if (N >= 4) {
            Row two{"two plugs out", EngineAt(N, N == 8 ? 250 : 280)};
            two.Dead = {0, N == 4 ? 1 : N / 2};
            rows.push_back(two);
        }
        if (N == 4) {
            Row slow{"plugs 1 and 3 out", EngineAt(N, 190)};
            slow.Dead = {1, 3};
            rows.push_back(slow);
            Row fast{"plugs 0 and 2 out", EngineAt(N, 300)};
            fast.E.R0 = 0.005;
            fast.E.Rp = 0;
            fast.Dead = {0, 2};
            rows.push_back(fast);
        }
    }
    // Slow cranking with a plug out: a 3-cylinder at about 190 and 215 rpm, and a 4-cylinder at
    // about 160 rpm on 20 mOhm and on 30 mOhm polarising, whose slow ripple gives back most of
    // the starter's fall within the crank and falls again a quarter of a second later.
    for (const double rpm : {190.0, 215.0}) {
        Row slow{"plug 1 out, slow", EngineAt(3, rpm)};
        slow.Dead = {1};
        rows.push_back(slow);
    }
    for (const auto& [ohms, rpm] : {std::pair{0.02, 170.0}, std::pair{0.03, 180.0}}) {
        Row slow{"plug 1 out, slow on a weak battery", EngineAt(4, rpm)};
        slow.E.R0 = ohms;
        slow.Dead = {1};
        rows.push_back(slow);
    }
    // Slower still, where the slow ripple gives back more than half the starter's fall every
    // cycle and falls past 0.5 V again up to 0.43 s after each rise: a 4-cylinder at about
    // 156 rpm on 30 mOhm with each plug out in turn; a 3-cylinder at about 190 rpm on 12 mOhm.
    for (int dead = 0; dead < 4; ++dead) {
        Row slow{"plug out, slow on 30 mOhm", EngineAt(4, 170)};
        slow.E.R0 = 0.03;
        slow.E.Rp = 0;
        slow.Dead = {dead};
        rows.push_back(slow);
    }
    // A V6 at about 175 rpm and a V8 at about 162 rpm on 30 mOhm with each plug out in turn:
    // the crank speeds up through the dead stroke, and the next compression comes up to 0.41
    // of an interval early (the V8 with place 1's plug out).
    // Each plug out in turn on a battery of `ohms` that does not polarise.
    const auto eachPlugOut = [&rows](const char* what, int N, double rpm, double ohms) {
        for (int dead = 0; dead < N; ++dead) {
            Row slow{what, EngineAt(N, rpm)};
            slow.E.R0 = ohms;
            slow.E.Rp = 0;
            slow.E.Seed = static_cast<std::uint64_t>(1 + dead);
            slow.Dead = {dead};
            rows.push_back(slow);
        }
    };
    for (const auto& [N, rpm] : {std::pair{6, 220.0}, std::pair{8, 270.0}})
        eachPlugOut("plug out, slow on 30 mOhm", N, rpm, 0.03);
    // A 4-cylinder with a plug out on 30 mOhm at about 160 to 173 rpm, the crank stopped where
    // the last run left it: walking back from the compression after the dead cylinder, the grid
    // meets the dead one's friction bump 0.27 of an interval early, and taking it would put
    // every event before it one place off.
    for (const auto& [dead, rpm, polarising, seed] :
         {std::tuple{0, 190.0, false, 1590}, std::tuple{1, 175.0, false, 1585},
          std::tuple{2, 180.0, true, 1601}, std::tuple{3, 180.0, false, 1610}}) {
        Row bump{"plug out on 30 mOhm, the dead one's bump early on the grid", EngineAt(4, rpm)};
        bump.E.R0 = 0.03;
        bump.E.Rp = polarising ? 0.004 : 0;
        bump.E.Seed = static_cast<std::uint64_t>(seed);
        bump.Dead = {dead};
        rows.push_back(bump);
    }
    // A 3-cylinder with plug 0 out at about 191 rpm on the model's battery: its starter's run
    // is found 0.9 s late, and the stretch left begins with the dead cylinder's missing
    // compression, without which it holds too few events.
    Row late{"plug 0 out, the stretch beginning with it", EngineAt(3, 190)};
    late.E.Seed = 50;
    late.Dead = {0};
    rows.push_back(late);
    Row three{"plug 1 out, slow on 12 mOhm", EngineAt(3, 190)};
    three.E.R0 = 0.012;
    three.E.Rp = 0;
    three.Dead = {1};
    rows.push_back(three);
    // A 3-cylinder with each plug out in turn on a battery that does not polarise, 12 mOhm at
    // about 157, 174 and 231 rpm, 20 mOhm at about 151 and 198 rpm, 30 mOhm at about 156 and
    // 202 rpm: the means of 0.3 s swing by up to 0.8 V a cycle within the crank, more than the
    // starter's own fall, and rise by twice the stop's rise. At 174 rpm on 12 mOhm the means
    // fall further than at the start 0.32 s after they last rose past the stop's line.
    for (const auto& [ohms, rpm] :
         {std::pair{0.012, 160.0}, std::pair{0.012, 175.0}, std::pair{0.012, 230.0},
          std::pair{0.02, 160.0}, std::pair{0.02, 210.0}, std::pair{0.03, 175.0},
          std::pair{0.03, 230.0}})
        eachPlugOut("plug out, slow on a battery that does not polarise", 3, rpm, ohms);
    // A plug out on a strong battery (5 mOhm), slow: the starter's fall of the 0.3 s means is
    // 0.23 V (a 3-cylinder at about 162 rpm), 0.23 V (a 4-cylinder at 168 rpm), 0.30 V (a
    // 5-cylinder at 171 rpm), 0.43 V (a V6 at 173 rpm), less than a load's, and the stop's
    // rise 0.28 V (a 5-cylinder at 171 rpm, a 4-cylinder at 199 rpm on a polarising battery):
    // the compressions' ripple after them makes them the starter's.
    for (const auto& [N, rpm, dead, polarising] :
         {std::tuple{3, 160.0, 0, false}, std::tuple{4, 160.0, 3, false},
          std::tuple{5, 160.0, 2, false}, std::tuple{6, 160.0, 2, false},
          std::tuple{5, 160.0, 1, false}, std::tuple{4, 190.0, 1, true}}) {
        Row strong{"plug out, slow on 5 mOhm", EngineAt(N, rpm)};
        strong.E.R0 = 0.005;
        strong.E.Rp = polarising ? 0.004 : 0;
        strong.E.Seed = static_cast<std::uint64_t>(1 + dead);
        strong.Dead = {dead};
        rows.push_back(strong);
    }
    // Either side of the strong valleys' line, 0.4 of the deep valleys' depth. A 4-cylinder with
    // a plug out at about 153 rpm on 12 mOhm: the friction and valve springs of the dead
    // cylinder's strokes leave a valley of 0.37 between two compressions, which counted as one
    // (a line at 0.35) gives too short an interval: the text. A 3-cylinder at about 254 rpm with
    // two cylinders trapping 0.4 of the air: their valleys read 0.43, and left out (a line at 0.45)
    // the live compressions lie a cycle apart.
    Row bump{"plug 0 out, the dead cylinder's valley 0.37 deep", EngineAt(4, 152)};
    bump.E.R0 = 0.012;
    bump.E.Rp = 0;
    bump.Dead = {0};
    rows.push_back(bump);
    Row shallow{"places 1 and 2 with 0.4 of the air", EngineAt(3, 250)};
    shallow.E.Seal = {1, 0.4, 0.4};
    rows.push_back(shallow);
    // The noise raised to four times the model's (about 8 codes) and the 4-cylinder logged
    // as the recorded one was.
    Row loud{"plug 2 out, loud", EngineAt(4, 300)};
    loud.E.Noise *= 4;
    loud.Dead = {2};
    rows.push_back(loud);
    Row logged{"plug 3 out, logged every 24 ms", EngineAt(4, 318)};
    logged.E.LogEvery = 0.024;
    logged.Dead = {3};
    rows.push_back(logged);
    // Logged every 24 ms on 5 mOhm polarising, each plug out at about 199 rpm: walking back from
    // the compression after the dead cylinder, the grid meets the dead one's friction bump, and
    // a walk that took it put the dead cylinder one place late.
    for (const auto& [dead, seed] :
         {std::pair{0, 1}, std::pair{1, 6}, std::pair{2, 3}, std::pair{3, 2}}) {
        Row coarse{"plug out, logged every 24 ms on 5 mOhm", EngineAt(4, 190)};
        coarse.E.LogEvery = 0.024;
        coarse.E.R0 = 0.005;
        coarse.E.Seed = static_cast<std::uint64_t>(seed);
        coarse.Dead = {dead};
        rows.push_back(coarse);
    }
    // A V8 logged every 24 ms with a plug out at about 247 to 301 rpm, under 2.7 readings a
    // compression: the valleys' spacings snap to the readings, and the interval they give comes
    // out up to a tenth short; a grid walked on it steps short and puts missing compressions
    // among the live ones. The marks' cycle holds the mean interval.
    for (const auto& [rpm, ohms, polarising, dead, seed] :
         {std::tuple{220.0, 0.005, false, 0, 11235}, std::tuple{220.0, 0.005, true, 1, 11236},
          std::tuple{260.0, 0.012, false, 4, 11688}, std::tuple{300.0, 0.012, true, 2, 12086},
          std::tuple{260.0, 0.005, true, 6, 11641}}) {
        Row coarse{"V8 plug out, logged every 24 ms", EngineAt(8, rpm)};
        coarse.E.LogEvery = 0.024;
        coarse.E.R0 = ohms;
        coarse.E.Rp = polarising ? 0.004 : 0;
        coarse.E.Seed = static_cast<std::uint64_t>(seed);
        coarse.Dead = {dead};
        rows.push_back(coarse);
    }
    // The same without the marks, at about 259 to 303 rpm, healthy, with a plug out and with
    // four times the noise: the valleys' own period stands in for the marks' cycle. At about
    // 259 rpm it lies 1.099 of the interval found (sought within 1.05 of it, the grid steps
    // short). A V8 at about 157 rpm on 30 mOhm with four times the noise lines its valleys up
    // best at 1.14 of the interval, where its speed wanders: a grid stepped on that leaves more
    // of its compressions missing than one on the interval. Either side of the alias's line
    // (kCmpAliasLikeness 0.974): place 1 at half compression at about 347 rpm on 9 mOhm
    // polarising, whose valleys line up at the alias of its period, its cycle there 0.977 like
    // itself, charts only on that alias; a healthy engine at about 269 rpm on 9 mOhm, whose
    // alias's cycle reads 0.971, charts off the grid on it. And a plug out at about 340 rpm on
    // 5 and on 9 mOhm polarising (0.980 and 0.991).
    for (const auto& [rpm, ohms, polarising, dead, loud, seed] :
         {std::tuple{230.0, 0.009, false, 5, false, 31493},
          std::tuple{250.0, 0.009, true, 5, true, 31621},
          std::tuple{240.0, 0.005, false, -1, false, 31542},
          std::tuple{250.0, 0.005, false, -1, false, 31602},
          std::tuple{280.0, 0.03, false, 7, true, 31831},
          std::tuple{290.0, 0.005, true, 5, false, 75325},
          std::tuple{240.0, 0.009, false, -1, false, 75029},
          std::tuple{325.0, 0.009, true, 3, false, 76167}}) {
        Row coarse{"V8, logged every 24 ms, no marks", EngineAt(8, rpm)};
        coarse.E.LogEvery = 0.024;
        coarse.E.R0 = ohms;
        coarse.E.Rp = polarising ? 0.004 : 0;
        coarse.E.Seed = static_cast<std::uint64_t>(seed);
        if (loud) coarse.E.Noise *= 4;
        if (dead >= 0) coarse.Dead = {dead};
        coarse.Marks = false;
        rows.push_back(coarse);
    }
    Row halfAlias{"V8, place 1 at half compression, logged every 24 ms, no marks",
                  EngineAt(8, 340)};
    halfAlias.E.LogEvery = 0.024;
    halfAlias.E.R0 = 0.009;
    halfAlias.E.Seed = 89368;
    halfAlias.E.Seal.assign(8, 1);
    halfAlias.E.Seal[1] = 0.5;
    halfAlias.Marks = false;
    rows.push_back(halfAlias);
    // Just above the covered speeds with a plug out on 30 mOhm: a V8 at a mean of about 152 rpm
    // and a 3-cylinder polarising its battery at about 151.8 rpm, whose live compressions lie
    // more than 0.8 / N s apart, while the grid's mean step holds the mean speed
    // (BelowTheCoveredSpeedsTheNoRippleText has them at 148 rpm).
    for (const auto& [N, rpm, polarising] :
         {std::tuple{8, 193.0, false}, std::tuple{3, 173.0, true}}) {
        Row fast{"plug 1 out, just above 150 rpm", EngineAt(N, rpm)};
        fast.E.R0 = 0.03;
        fast.E.Rp = polarising ? 0.004 : 0;
        fast.Dead = {1};
        rows.push_back(fast);
    }
    // A V6 whose strong starter turns it at about 151 rpm on 30 mOhm polarising, plug 3 out: its
    // speed swings through the cycle, the interval from the shortest spacings comes out a tenth
    // short, and the stretch holds two marks, one cycle, which sets the grid's step.
    Row twoMarks{"plug 3 out, two marks in the stretch", EngineAt(6, 316)};
    twoMarks.E.R0 = 0.03;
    twoMarks.E.Seed = 78164;
    twoMarks.Dead = {3};
    rows.push_back(twoMarks);
    // A 3-cylinder with each plug out on 5 mOhm that does not polarise, at about 150, 190 and 237
    // rpm: between compressions the starter overruns and the battery stands at rest, and the
    // means of 0.3 s fall by 0.16 to 0.49 V and swing with the dead cylinder's cycle by more: no
    // start or stop from them. Its dips below the rest give the starter's run.
    for (const auto& [rpm, dead, seed] :
         {std::tuple{150.0, 0, 75950}, std::tuple{150.0, 1, 77957}, std::tuple{150.0, 2, 76964},
          std::tuple{183.0, 0, 75379}, std::tuple{180.0, 1, 77347}, std::tuple{183.0, 2, 75393},
          std::tuple{222.0, 0, 77886}, std::tuple{225.0, 2, 76939}}) {
        Row dips{"plug out on 5 mOhm, the starter's run from its dips", EngineAt(3, rpm)};
        dips.E.R0 = 0.005;
        dips.E.Rp = 0;
        dips.E.Seed = static_cast<std::uint64_t>(seed);
        dips.Dead = {dead};
        rows.push_back(dips);
    }

    for (const Row& row : rows) ExpectTheFaultyLowestInTheirOwnPlaces(row);
}

TEST(CompareCrankingPhysics, ACompressionUnderTheStrongValleysStandsBelowTheCyclesMean) {
    // A V8 with two plugs out half the engine apart: the battery recovers through each dead
    // stroke, the compression after it reads three to four times deeper than the rest, and the
    // rest fall under the strong valleys' line. Their valleys stand below the cycle's mean by
    // 0.167 of the deep ones' depth and more (plugs 1 and 5 out at about 319 rpm on 5 mOhm
    // polarising, the nearest): each is its place's compression, with the marks (their cycle
    // halving the interval found, or setting the grid's step) and without them. A 4-cylinder
    // with plugs 3 and 0 out at about 181 rpm on 30 mOhm polarising: its dead cylinders' dips on
    // the grid stand at most 0.068 below the mean, and read no compression.
    const struct {
        int N;
        double Rpm, Ohms;
        bool Polarising;
        std::vector<int> Dead;
        std::uint64_t Seed;
        bool Marks;
    } cases[] = {
        {8, 270, 0.005, true, {1, 5}, 75027, true},  {8, 280, 0.009, false, {0, 4}, 49754, true},
        {8, 250, 0.005, false, {0, 4}, 49260, true}, {8, 250, 0.005, false, {2, 6}, 74772, false},
        {4, 195, 0.03, true, {3, 0}, 76619, true},
    };
    for (const auto& c : cases) {
        CrankingEngine e = EngineAt(c.N, c.Rpm);
        e.R0 = c.Ohms;
        e.Rp = c.Polarising ? 0.004 : 0;
        e.Seed = c.Seed;
        e.PlugOut = c.Dead;
        CrankingRecord r = MakeCrankingRecord(e);
        if (!c.Marks) r.Sync.clear();
        SCOPED_TRACE(testing::Message()
                     << c.N << " cylinders at " << r.Rpm << " rpm, plugs " << c.Dead[0] << " and "
                     << c.Dead[1] << " out, marks " << c.Marks);
        const CmpRun run = Detect(r, e);
        ASSERT_FALSE(run.Events.empty()) << run.FailureText;
        const std::vector<int> places = PlacesOf(run, r);
        for (std::size_t j = 0; j < places.size(); ++j) {
            if (j > 0) {
                ASSERT_EQ(places[j], (places[j - 1] + 1) % c.N) << "event " << j;
            }
            const bool dead = std::find(c.Dead.begin(), c.Dead.end(), places[j]) != c.Dead.end();
            if (dead) {
                EXPECT_EQ(run.Events[2 * j + 1], 0) << "a dead cylinder's event " << j;
            } else {
                EXPECT_GT(run.Events[2 * j + 1], 0) << "a live compression missing, event " << j;
            }
        }
    }
}

TEST(CompareCrankingPhysics, WithoutTheMarksTwoPlugsOutOppositeStandOnTheGridOfFour) {
    // Without the sync channel a 4-cylinder with two plugs out opposite each other, its live
    // compressions evenly twice the interval apart, reads as a 2-cylinder but for the valleys:
    // a compression's valley spans a narrow share of twice the interval (the pair sampled at the
    // unit's rate, 150 to 350 rpm, 5 to 30 mOhm, reads at most 0.152) and a wider one of a whole
    // engine's (the model's at least 0.208, the synthetic valleys of the tables at least 0.184).
    // Pairs slow and fast and the widest of them (0.152, at about 261 rpm on 30 mOhm
    // polarising); a whole diesel at about 163 rpm on 5 mOhm reading 0.208; a plug out at about
    // 278 rpm on 30 mOhm logged every 24 ms, whose valleys read 0.143 but whose missing
    // compression leaves only 0.625 of the strong valleys' spacings even.
    const auto pair = [](int first, double rpm, double ohms, bool polarising, std::uint64_t seed) {
        Row row{"plugs " + std::to_string(first) + " and " + std::to_string(first + 2) +
                    " out, no marks",
                EngineAt(4, rpm)};
        row.E.R0 = ohms;
        row.E.Rp = polarising ? 0.004 : 0;
        row.E.Seed = seed;
        row.Dead = {first, first + 2};
        row.Marks = false;
        return row;
    };
    std::vector<Row> rows = {pair(0, 150, 0.005, false, 7001), pair(1, 190, 0.03, true, 7299),
                             pair(0, 290, 0.03, true, 7159), pair(1, 350, 0.02, false, 7453)};
    Row diesel{"diesel, no marks", DieselAt(4, 160)};
    diesel.E.R0 = 0.005;
    diesel.E.Rp = 0;
    diesel.E.Seed = 7367;
    diesel.Marks = false;
    rows.push_back(diesel);
    Row one{"plug 1 out on 30 mOhm, logged, no marks", EngineAt(4, 360)};
    one.E.R0 = 0.03;
    one.E.LogEvery = 0.024;
    one.E.Seed = 16955;
    one.Dead = {1};
    one.Marks = false;
    rows.push_back(one);
    for (const Row& row : rows) ExpectTheFaultyLowestInTheirOwnPlaces(row);
}

TEST(CompareCrankingPhysics, ALoggedPairsValleyIsReadAtHalfItsSwing) {
    // Without the sync channel, the battery logged every 24 ms: a 4-cylinder with two plugs out
    // opposite each other reads as wide at three tenths of the swing as whole engines do, and
    // charts only where the width is read at half the swing (plugs 0 and 2 out at about 311 rpm
    // on 20 mOhm with four times the noise, 0.314 there, the widest pair); a diesel at about
    // 250 rpm on 9 mOhm polarising reads 0.323 there (the narrowest whole engine) and charts whole.
    // Logged every 12 ms a diesel at about 159 rpm reads 0.316 at half the swing and 0.21 at three
    // tenths: its readings come too close for the half-swing width, and it charts whole.
    const struct {
        CrankingEngine E;
        double Log, Ohms, Noise;
        bool Polarising;
        std::vector<int> Dead;
        std::uint64_t Seed;
    } cases[] = {
        {EngineAt(4, 310), 0.024, 0.02, 4, false, {0, 2}, 303081},
        {DieselAt(4, 270), 0.024, 0.009, 1, true, {}, 301835},
        {DieselAt(4, 160), 0.012, 0.005, 4, true, {}, 501111},
    };
    for (const auto& c : cases) {
        Row row{"logged every " + std::to_string(c.Log) + " s, no marks", c.E};
        row.E.LogEvery = c.Log;
        row.E.R0 = c.Ohms;
        row.E.Rp = c.Polarising ? 0.004 : 0;
        row.E.Noise *= c.Noise;
        row.E.Seed = c.Seed;
        row.Dead = c.Dead;
        row.Marks = false;
        ExpectTheFaultyLowestInTheirOwnPlaces(row);
    }
}

TEST(CompareCrankingPhysics, WithoutTheMarksAV8WhoseCompressionsComeHalfItsIntervalApartHalvesIt) {
    // Without the sync channel a V8 with two plugs out half the engine apart, from about 315
    // rpm: only the compressions after the dead ones are strong, and the interval found from
    // them holds two compressions (the grid charted every second place). The live compressions
    // standing below the cycle's mean come half that interval apart: at least 0.643 of their
    // spacings (plugs 0 and 4 out at about 317 rpm on 9 mOhm, the nearest), where every V8
    // whose interval is its own reads none (healthy, worn, weak, diesels, every plug out, one
    // or two plugs out, 150 to 350 rpm and more, 5 to 30 mOhm, polarising or not, four times
    // the noise, logged every 24 ms). Pairs halved, each at the found interval's edge; a pair
    // at about 309 rpm whose interval is its own, and a whole engine, not.
    const struct {
        double Rpm, Ohms;
        bool Polarising;
        std::vector<int> Dead;
        std::uint64_t Seed;
    } cases[] = {
        {270, 0.009, false, {0, 4}, 87419}, {260, 0.005, false, {0, 4}, 86885},
        {290, 0.005, true, {3, 7}, 87301},  {250, 0.005, false, {3, 7}, 86776},
        {280, 0.005, false, {}, 92345},
    };
    for (const auto& c : cases) {
        std::string plugs;
        for (const int d : c.Dead) plugs += " " + std::to_string(d);
        Row row{"V8 without marks, plugs out:" + plugs, EngineAt(8, c.Rpm)};
        row.E.R0 = c.Ohms;
        row.E.Rp = c.Polarising ? 0.004 : 0;
        row.E.Seed = c.Seed;
        row.Dead = c.Dead;
        row.Marks = false;
        ExpectTheFaultyLowestInTheirOwnPlaces(row);
    }
}

TEST(CompareCrankingPhysics, ACrankThatCrawlsFirstStandsOnTheGridFromWhereItRuns) {
    // A V6 whose strong starter turns it at 170 to 190 rpm on 30 mOhm, a plug out: the crank
    // crawls at about 50 rpm for up to 1.2 s past the start, and the stretch begins with one or
    // two crawl valleys, each 1.91 to 3.08 times the strong valleys' median spacing before the
    // next valley (a grid walked over them put missing compressions out of step). Past the crawl
    // the engine charts in its own places (a crawl of 2.26 and one of 3.08, the slowest), or,
    // where too little is left, gives the text (a crawl of 1.91 at about 172 rpm, the nearest).
    // The nearest running engine whose chart needs its first valley has it 1.802 times that
    // before the next: every plug out on a 5-cylinder at about 171 rpm on 5 mOhm, logged every 24
    // ms without the marks. A gap of 6.76 is no crawl but a stretch where every plug out leaves the
    // ripple under the hysteresis: a V8 at about 164 rpm on 5 mOhm polarising still charts
    // (started past it, too few compressions: the text).
    enum class Want { Places, Events, Text };
    const struct {
        int N;
        double Rpm, Ohms;
        bool Polarising;
        int Dead;  // -1: every plug out
        std::uint64_t Seed;
        Want Result;
        double Log = 0;  // s
    } cases[] = {
        {6, 334, 0.03, false, 5, 99407, Want::Places},
        {6, 340, 0.03, false, 2, 98464, Want::Places},
        {6, 342, 0.03, false, 0, 98476, Want::Text},
        {5, 160, 0.005, false, -1, 105095, Want::Events, 0.024},
        {8, 150, 0.005, true, -1, 104063, Want::Events},
    };
    for (const auto& c : cases) {
        Row row{"crawling first", EngineAt(c.N, c.Rpm)};
        row.E.R0 = c.Ohms;
        row.E.Rp = c.Polarising ? 0.004 : 0;
        row.E.Seed = c.Seed;
        row.E.LogEvery = c.Log;
        row.Marks = c.Log == 0;
        if (c.Dead >= 0) row.Dead = {c.Dead};
        if (c.Result == Want::Places) {
            ExpectTheFaultyLowestInTheirOwnPlaces(row);
            continue;
        }
        row.E.PlugOut = row.Dead;
        row.E.AllPlugsOut = c.Dead < 0;
        SCOPED_TRACE(Describe(row));
        CrankingRecord r = MakeCrankingRecord(row.E);
        if (!row.Marks) r.Sync.clear();
        const CmpRun run = Detect(r, row.E);
        if (c.Result == Want::Text) {
            EXPECT_TRUE(run.Events.empty()) << "at " << r.Rpm << " rpm";
            EXPECT_EQ(run.FailureText, kCmpNoRippleText);
        } else {
            EXPECT_GE(run.Events.size(), 2u * static_cast<std::size_t>(c.N) + 2) << run.FailureText;
        }
    }
}

TEST(CompareCrankingPhysics,
     WithoutTheMarksALoggedV8HalvesItsIntervalOnlyWhereItsValleysComeEvenly) {
    // A V8 with two plugs out half the engine apart logged every 24 ms, without the marks: its
    // compressions below the cycle's mean come half the found interval apart, but the interval
    // is halved only where more than kCmpHalfEvenGaps of the strong valleys' spacings lie within
    // 20 % of the shortest. Plugs 2 and 6 out at about 356 rpm on 9 mOhm, 0.889 of them even:
    // halved, it charts in its own places (left whole, the text). Plugs 0 and 4 out at about 402
    // rpm on 5 mOhm, 0.8 of them even: halved, its grid stands off the compressions (a chart off
    // the grid); left whole, the text.
    const struct {
        double Rpm, Ohms;
        std::vector<int> Dead;
        std::uint64_t Seed;
        bool Charts;
    } cases[] = {{300, 0.009, {2, 6}, 87826, true}, {310, 0.005, {0, 4}, 87538, false}};
    for (const auto& c : cases) {
        Row row{"V8 logged every 24 ms, no marks", EngineAt(8, c.Rpm)};
        row.E.R0 = c.Ohms;
        row.E.Rp = 0;
        row.E.LogEvery = 0.024;
        row.E.Seed = c.Seed;
        row.Dead = c.Dead;
        row.Marks = false;
        if (c.Charts) {
            ExpectTheFaultyLowestInTheirOwnPlaces(row);
            continue;
        }
        row.E.PlugOut = c.Dead;
        CrankingRecord r = MakeCrankingRecord(row.E);
        r.Sync.clear();
        const CmpRun run = Detect(r, row.E);
        EXPECT_TRUE(run.Events.empty()) << "at " << r.Rpm << " rpm";
        EXPECT_EQ(run.FailureText, kCmpNoRippleText);
    }
}

TEST(CompareCrankingPhysics, ACompressingEngineAlwaysGivesItsEvents) {
    std::vector<Row> rows;
    int k = 0;
    for (const int N : {3, 4, 5, 6, 8}) {
        // From just above 150 rpm (a 3-cylinder from 170, where its starter's fall passes
        // 0.5 V) to 350.
        const double speeds[] = {N == 3 ? 170.0 : 158.0, 250.0, 350.0};
        const double batteries[] = {0.009, 0.005, 0.012};
        for (int s = 0; s < 3; ++s) {
            ++k;
            Row healthy{"healthy", EngineAt(N, speeds[s])};
            healthy.E.R0 = batteries[s];
            healthy.E.Rp = k % 2 == 0 ? 0.004 : 0;
            healthy.E.Seed = static_cast<std::uint64_t>(200 + k);
            rows.push_back(healthy);
        }
        // Worn (every cylinder leaking four times as much past its rings), one plug out, a
        // stiff starter (half the armature's resistance) and a soft one (twice it), a light
        // flywheel (half the inertia) and a heavy one (twice it).
        const struct {
            const char* Name;
            double Rpm;
            void (*Set)(CrankingEngine&);
        } variants[] = {
            {"worn", 200, [](CrankingEngine& e) { e.RingLeak *= 4; }},
            {"one plug out", 300, [](CrankingEngine& e) { e.PlugOut = {e.Cylinders - 1}; }},
            {"stiff starter", 300, [](CrankingEngine& e) { e.Ra /= 2; }},
            {"soft starter", 220, [](CrankingEngine& e) { e.Ra *= 2; }},
            {"light flywheel", 180, [](CrankingEngine& e) { e.Inertia /= 2; }},
            {"heavy flywheel", 340, [](CrankingEngine& e) { e.Inertia *= 2; }},
        };
        for (const auto& v : variants) {
            Row row{v.Name, EngineAt(N, v.Rpm)};
            v.Set(row.E);
            rows.push_back(row);
        }
    }
    // Diesels: compression 20, a heavier crank; from just above 150 rpm (151 and 153 rpm on the
    // model) to 300.
    for (const int N : {4, 6}) {
        for (const double rpm : {N == 4 ? 158.0 : 166.0, 190.0, 300.0}) {
            Row diesel{"diesel", DieselAt(N, rpm)};
            diesel.E.Rp = 0.004;
            rows.push_back(diesel);
        }
    }
    Row loud{"healthy, loud", EngineAt(6, 250)};
    loud.E.Noise *= 4;
    rows.push_back(loud);
    // A diesel 4-cylinder at a mean of about 150.04 rpm on 30 mOhm polarising, whose marks read
    // the cycle 2.006 times 0.4 s over its first ten cycles, inside the marks' bound.
    Row marked{"diesel, its marks just slower than 150 rpm", DieselAt(4, 220)};
    marked.E.R0 = 0.03;
    marked.E.Rp = 0.004;
    marked.E.Seed = 47698;
    rows.push_back(marked);

    for (const Row& row : rows) {
        SCOPED_TRACE(Describe(row));
        const CrankingRecord r = MakeCrankingRecord(row.E);
        if (r.Rpm < 150 || r.Rpm > 380) {
            ADD_FAILURE() << "the model cranks at " << r.Rpm << " rpm";
            continue;
        }
        const CmpRun run = Detect(r, row.E);
        EXPECT_FALSE(run.Events.empty()) << run.FailureText << " at " << r.Rpm << " rpm";
        EXPECT_GE(run.Events.size(), 2u * static_cast<std::size_t>(row.E.Cylinders) + 2);
    }
}

// A battery cranking 4 cylinders at 300 rpm (a compression every 0.1 s) at 10 kHz: a valley
// of depth[p] V, a raised cosine half an interval wide, at each compression of place p,
// shift[p] intervals late.
std::vector<double> GridRecord(const double (&depth)[4], const double (&shift)[4]) {
    constexpr double kRate = 10000, c = 0.1, start = 0.5, stop = 4.5;
    std::vector<double> v(static_cast<std::size_t>(5.5 * kRate));
    const auto valley = [](double t, double at, double d) {
        const double u = (t - at) / (c / 2);
        return std::fabs(u) < 0.5 ? d * (1 + std::cos(2 * std::numbers::pi * u)) / 2 : 0.0;
    };
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (t < start || t >= stop) {
            v[i] = 12.6;
            continue;
        }
        const long long j = std::llround((t - start) / c);
        double dip = 0;
        for (long long k = j - 1; k <= j + 1; ++k) {
            const auto p = static_cast<std::size_t>(((k % 4) + 4) % 4);
            dip += valley(t, start + (static_cast<double>(k) + shift[p]) * c, depth[p]);
        }
        v[i] = 11 - dip;
    }
    return v;
}

TEST(CompareCrankingPhysics, MarksCountOnlyWhereTheyHoldAWholeNumberOfCompressions) {
    // A 4-cylinder with plugs 0 and 2 out: its live compressions come every two intervals, and
    // the marks' cycle holds two of those. Marks spaced so that it holds 2 +- 0.15 of them
    // still halve the interval (the dead cylinders lowest, in their places); at 2 +- 0.25
    // they do not follow the crank and are not used.
    CrankingEngine e = EngineAt(4, 300);
    e.R0 = 0.005;
    e.Rp = 0;
    e.PlugOut = {0, 2};
    const CrankingRecord r = MakeCrankingRecord(e);
    std::vector<double> marks;
    for (std::size_t k = 0; k < r.Tdc.size(); ++k)
        if (r.Place[k] == 0) marks.push_back(r.Tdc[k]);
    ASSERT_GT(marks.size(), 4u);
    const double cycle = (marks.back() - marks.front()) / static_cast<double>(marks.size() - 1);
    for (const double held : {1.75, 1.85, 2.15, 2.25}) {
        SCOPED_TRACE(held);
        CrankingRecord planted = r;
        std::fill(planted.Sync.begin(), planted.Sync.end(), std::uint8_t{128});
        const double spacing = cycle * 2 / held;
        for (double at = marks.front(); at < static_cast<double>(planted.Sync.size()) - 100;
             at += spacing)
            for (int j = 0; j < 40; ++j) planted.Sync[static_cast<std::size_t>(at) + j] = 40;
        const CmpRun run = Detect(planted, e);
        const bool used = std::fabs(held - 2) < 0.2;
        if (!used) {
            // Read as a 2-cylinder's: no events, or none on the grid of four.
            const std::vector<int> places = PlacesOf(run, r);
            EXPECT_TRUE(places.size() < 2 || places[1] != (places[0] + 1) % 4) << run.FailureText;
            continue;
        }
        ASSERT_FALSE(run.Events.empty()) << run.FailureText;
        const std::vector<int> places = PlacesOf(run, r);
        for (std::size_t j = 1; j < places.size(); ++j)
            ASSERT_EQ(places[j], (places[j - 1] + 1) % 4) << "event " << j;
        double dead = 0, live = 0;
        for (std::size_t j = 0; j < places.size(); ++j)
            (places[j] % 2 == 0 ? dead : live) += run.Events[2 * j + 1];
        EXPECT_LT(dead, 0.5 * live);
    }
}

TEST(CompareCrankingPhysics, MarksHoldingAboutNFoundIntervalsSetTheGridsStep) {
    // A 4-cylinder at 300 rpm whose crank hurries through every second stroke: places 1 and 3
    // come 0.15 of an interval early, the compressions alternately 0.85 and 1.15 intervals
    // apart. The interval found from the shortest spacings is 0.85 of the mean, and a grid
    // stepping on it puts missing compressions among the live ones. Marks whose cycle holds
    // 1 +- 0.15 of the found intervals set the step (at 0.85 the grid of four, every place in
    // turn; at 1.15 a grid of their own); at 1 +- 0.25 they do not follow the crank, and the
    // grid steps on the found interval, as with marks holding 1.5 of them. (Without any marks
    // the valleys' own period sets the step.)
    const double depth[4] = {1, 1, 1, 1.05}, shift[4] = {0, -0.15, 0, -0.15};
    const auto detect = [&](double held) {
        CmpRun run;
        run.Signal = GridRecord(depth, shift);
        run.Rate = 10000;
        run.N = 4;
        if (held > 0) {
            // 1000 samples an interval; the found one is 850.
            run.Sync.assign(run.Signal.size(), 128);
            for (double at = 5000; at + 20 < static_cast<double>(run.Sync.size());
                 at += 4 * 850 / held)
                for (int j = 0; j < 20; ++j) run.Sync[static_cast<std::size_t>(at) + j] = 40;
        }
        DetectCrankingRipple(run);
        return run.Events;
    };
    const std::vector<double> onTheInterval = detect(1.5);
    ASSERT_FALSE(onTheInterval.empty());
    EXPECT_EQ(detect(0), detect(0.85));
    for (const double held : {0.75, 0.85, 1.15, 1.25}) {
        SCOPED_TRACE(held);
        const std::vector<double> events = detect(held);
        const bool used = std::fabs(held - 1) < 0.2;
        EXPECT_EQ(events != onTheInterval, used);
        if (held != 0.85) continue;
        // Each event on its own compression (compression j at 5000 + 1000 j samples, an odd one
        // 150 early), one each in turn, none missing.
        ASSERT_FALSE(events.empty());
        long long previous = 0;
        for (std::size_t k = 0; k < events.size(); k += 2) {
            const long long j = std::llround((events[k] - 5000) / 1000 + 0.075);
            const double at = 5000 + 1000 * static_cast<double>(j) - (j % 2 != 0 ? 150 : 0);
            EXPECT_NEAR(events[k], at, 20) << "event " << k / 2;
            EXPECT_GT(events[k + 1], 0.5) << "a missing compression at " << j;
            if (k > 0) {
                EXPECT_EQ(j, previous + 1) << "event " << k / 2;
            }
            previous = j;
        }
    }
}

TEST(CompareCrankingPhysics, MarksFollowingTheCrankWithoutAWholeNumberOfFoundIntervalsGiveTheText) {
    // V8s whose battery is logged every 24 ms (about two readings a compression), with their
    // marks: the valleys found come closer or further apart than the compressions, the marks'
    // cycle holds no whole number of them, and a grid stepping on them charts off the
    // compressions. The ripple is like itself one marks' cycle later (the marks follow the
    // crank), so the record cannot place the compressions: the text. Nearest the line, plugs 1
    // and 5 out at about 322 rpm, 0.363 alike (a line at 0.37 charts it off the grid); planted
    // marks that do not follow the crank read at most 0.052
    // (MarksHoldingAboutNFoundIntervalsSetTheGridsStep: a line at 0.05 gives them the text).
    struct Case {
        const char* Name;
        double Rpm, R0, Rp;
        std::vector<int> Dead;
        bool Weak;
        std::uint64_t Seed;
    };
    const Case cases[] = {
        {"plugs 1 and 5 out", 290, 0.012, 0, {1, 5}, false, 65989},
        {"plugs 2 and 6 out", 250, 0.012, 0.004, {2, 6}, false, 65688},
        {"place 1 half compression", 220, 0.005, 0.004, {}, true, 64404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CrankingEngine e = EngineAt(8, c.Rpm);
        e.R0 = c.R0;
        e.Rp = c.Rp;
        e.LogEvery = 0.024;
        e.PlugOut = c.Dead;
        if (c.Weak) {
            e.Seal.assign(8, 1);
            e.Seal[1] = 0.5;
        }
        e.Seed = c.Seed;
        const CrankingRecord r = MakeCrankingRecord(e);
        const CmpRun run = Detect(r, e);
        EXPECT_TRUE(run.Events.empty()) << "at " << r.Rpm << " rpm";
        EXPECT_EQ(run.FailureText, kCmpNoRippleText);
    }
}

TEST(CompareCrankingPhysics, BelowTheCoveredSpeedsTheNoRippleText) {
    // The engine cranking between lo and hi rpm gets the text and no events.
    const auto expectText = [](const CrankingEngine& e, double lo, double hi) {
        const CrankingRecord r = MakeCrankingRecord(e);
        ASSERT_LT(r.Rpm, hi);
        ASSERT_GT(r.Rpm, lo);
        const CmpRun run = Detect(r, e);
        EXPECT_TRUE(run.Events.empty());
        EXPECT_EQ(run.FailureText, kCmpNoRippleText);
    };
    // The compressions may lie at most twice 0.4 / N s apart, on the shortest spacing of two or
    // on the grid's mean step over whole cycles, missing ones counted: 150 rpm whatever N.
    // Engines cranking at 140 rpm get the text; the table above holds those just above 150.
    for (const int N : {4, 6, 8}) {
        SCOPED_TRACE(N);
        expectText(EngineAt(N, 140), 130, 148);
    }
    // With a plug out the crank speeds up through the dead cylinder's strokes, and the live
    // compressions lie further apart than the mean speed says; the mean step holds it. A V8 at a
    // mean of about 148.3 rpm and a 3-cylinder polarising its battery at about 147.8 rpm, on 30
    // mOhm, get the text (the table above has them at 152 rpm).
    for (const auto& [N, rpm, polarising] :
         {std::tuple{8, 186.0, false}, std::tuple{3, 168.0, true}}) {
        SCOPED_TRACE(N);
        CrankingEngine slow = EngineAt(N, rpm);
        slow.R0 = 0.03;
        slow.Rp = polarising ? 0.004 : 0;
        slow.PlugOut = {1};
        expectText(slow, 147, 149);
    }
    // A V8 with a plug out whose starter cannot turn it on 30 mOhm: it stalls, and the text
    // names the battery and the starter.
    CrankingEngine stalled = EngineAt(8, 340);
    stalled.R0 = 0.03;
    stalled.PlugOut = {0};
    expectText(stalled, -1, 1);
    // A V8 its starter turns at about 128 rpm on 30 mOhm, logged every 24 ms: no whole cycle of
    // compressions is taken, and the shortest spacing of two stands in for the mean step.
    CrankingEngine dragging = EngineAt(8, 310);
    dragging.R0 = 0.03;
    dragging.Rp = 0;
    dragging.LogEvery = 0.024;
    dragging.PlugOut = {7};
    dragging.Seed = 6362;
    expectText(dragging, 125, 131);
    // A V6 its strong starter turns at about 143.5 rpm on 30 mOhm, plug 0 out: the stretch holds
    // two marks, whose one cycle bounds the speed.
    CrankingEngine twoMarks = EngineAt(6, 360);
    twoMarks.R0 = 0.03;
    twoMarks.Rp = 0;
    twoMarks.PlugOut = {0};
    twoMarks.Seed = 78710;
    expectText(twoMarks, 143, 144);
    // A diesel 6 just below it, at about 148 rpm: the text, not "not enough data".
    const CrankingEngine diesel = DieselAt(6, 160);
    expectText(diesel, 145, 150);
    // Below 150 rpm the starter overruns the crank after each compression and catches it again,
    // a dip read as a compression; the interval found, from a compression to it, passes the bound
    // on the spacing, and the grid stepping on it stands off the compressions. The marks' cycle
    // bounds the speed: a worn 4-cylinder at about 147.9 rpm on 20 mOhm polarising (its marks'
    // cycle 2.030 times 0.4 s) gets the text; a 4-cylinder with plugs 0 and 2 out at about 144
    // rpm on 5 mOhm no chart (its starter falls less than 0.5 V, and without the ripple's events
    // the text is the start's).
    CrankingEngine worn = EngineAt(4, 155);
    worn.R0 = 0.02;
    worn.RingLeak *= 4;
    worn.Seed = 46491;
    expectText(worn, 147, 149);
    CrankingEngine overrun = EngineAt(4, 140);
    overrun.R0 = 0.005;
    overrun.Rp = 0;
    overrun.PlugOut = {0, 2};
    overrun.Seed = 42381;
    {
        const CrankingRecord r = MakeCrankingRecord(overrun);
        ASSERT_GT(r.Rpm, 143);
        ASSERT_LT(r.Rpm, 145);
        const CmpRun run = Detect(r, overrun);
        EXPECT_TRUE(run.Events.empty());
        EXPECT_EQ(run.FailureText, kCmpNoStarterStartText);
    }
}

TEST(CompareCrankingPhysics, AStopGivesBackHalfTheStartersFall) {
    // Two starter runs: the first falls 3.73 V (to a mean of 8.78 V) and its stop gives back
    // 0.52 or 0.48 of that; the second, shallower, falls 1.1 to 1.2 V from there and its stop
    // rises 3 V. At 0.52 the first run's stop ends it and the second's fall begins another
    // run: the first run alone is analysed. At 0.48 the rise is taken for the crank's own
    // ripple, and the second stop, rising more, is the stop.
    CmpStarter early, late;
    early.StartAt = 0.5;
    early.StopAt = 3.0;
    early.Cranking = 9.5;
    late.StartAt = 4.5;
    late.StopAt = 7.0;
    late.Cranking = 10.2;
    const double mean = early.Cranking - early.Depth / 2;
    const double fall = early.Battery - mean;
    for (const double share : {0.52, 0.48}) {
        SCOPED_TRACE(share);
        const double rest = mean + share * fall;
        late.Battery = rest;
        CmpRun run;
        run.Rate = 10000;
        run.N = 4;
        for (int i = 0; i < 80000; ++i) {
            const double t = i / run.Rate;
            run.Signal.push_back(t < early.StopAt   ? CmpStarterVolts(early, 4, t)
                                 : t < late.StartAt ? rest
                                 : t < late.StopAt  ? CmpStarterVolts(late, 4, t)
                                                    : early.Battery);
        }
        DetectCrankingRipple(run);
        bool past = !run.FailureText.empty();
        for (std::size_t k = 0; k < run.Events.size(); k += 2)
            past = past || run.Events[k] > early.StopAt * run.Rate;
        EXPECT_EQ(past, share < 0.5) << run.FailureText;
        if (share > 0.5) {
            EXPECT_FALSE(run.Events.empty()) << run.FailureText;
        }
    }
}

TEST(CompareCrankingPhysics, AValleyWithinThreeTenthsOfTheGridIsItsPlacesCompression) {
    // Place 1 dead (no valley): place 0's compression 0.28 of an interval late is its own; 0.32
    // late it is none, and the place gets a missing compression of depth 0 (shifted towards the
    // dead place, no spacing of two compressions shortens; place 3 a little deeper, so that the
    // walk starts from it and reaches every place 0 forward). On the grid, a valley 0.45 of the
    // others' depth is a compression and one 0.35 deep none (a strong valley is at least 0.4 of
    // the deep ones'). With place 0 0.32 late the valleys line up as well on four fifths of the
    // interval, the missing compressions counted, and a grid stepping on that (its own period
    // sought within 1.25 of the interval) walks five steps a cycle.
    const struct {
        double Depth[4], Shift[4];
        std::size_t Place;
        double Want;
    } cases[] = {
        {{1, 0, 1, 1.05}, {0.28, 0, 0, 0}, 0, 1},
        {{1, 0, 1, 1.05}, {0.32, 0, 0, 0}, 0, 0},
        {{1, 0.45, 1, 1}, {0, 0, 0, 0}, 1, 0.45},
        {{1, 0.35, 1, 1}, {0, 0, 0, 0}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "place 0 " << c.Shift[0] << " late, place 1 " << c.Depth[1] << " deep");
        CmpRun run;
        run.Signal = GridRecord(c.Depth, c.Shift);
        run.Rate = 10000;
        run.N = 4;
        DetectCrankingRipple(run);
        ASSERT_FALSE(run.Events.empty()) << run.FailureText;
        // Each place's events 1000 samples past each 4000 from the start at 5000; the place
        // against places 2 and 3.
        double place = 0, others = 0;
        int n = 0, nOthers = 0;
        for (std::size_t k = 0; k < run.Events.size(); k += 2) {
            const double j = (run.Events[k] - 5000) / 1000;
            const long long whole = std::llround(j);
            ASSERT_LT(std::fabs(j - static_cast<double>(whole)), c.Shift[0] + 0.05) << k;
            const auto p = static_cast<std::size_t>(whole % 4);
            if (p == c.Place) {
                place += run.Events[k + 1];
                ++n;
            } else if (p >= 2) {
                others += run.Events[k + 1];
                ++nOthers;
            }
        }
        ASSERT_GT(n, 5);
        EXPECT_NEAR(place / n / (others / nOthers), c.Want, 0.1);
    }
}

TEST(CompareCrankingPhysics, AStarterRunIsSeenByItsDipsBelowTheRestsNoise) {
    // A 3-cylinder with plug 0 out at about 150 rpm on 5 mOhm that does not polarise: the means
    // of 0.3 s give no start, and the run is the one its dips show, from the first mean of 10 ms
    // more than kStarterDip times the rest's noise below the rest to the last. Its compressions'
    // means dip 0.685 V. A dip of 20 ms planted in the rest's first 0.3 s raises that noise: 46
    // mV deep, the line stands 0.66 V below the rest and the run charts; 50 mV deep, 0.72 V, and
    // only the starter's inrush lies below it: the start's text (a line of 14 or 16 times the
    // noise fails a row).
    CrankingEngine e = EngineAt(3, 150);
    e.R0 = 0.005;
    e.Rp = 0;
    e.Seed = 75950;
    e.PlugOut = {0};
    const CrankingRecord plain = MakeCrankingRecord(e);
    const struct {
        double Dip;  // V
        bool Charts;
    } cases[] = {{0.046, true}, {0.05, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dip);
        CrankingRecord r = plain;
        const auto from = static_cast<std::size_t>(0.1 * e.Rate);
        for (std::size_t i = from; i < from + static_cast<std::size_t>(0.02 * e.Rate); ++i)
            r.Volts[i] -= c.Dip;
        const CmpRun run = Detect(r, e);
        if (!c.Charts) {
            EXPECT_TRUE(run.Events.empty());
            EXPECT_EQ(run.FailureText, kCmpNoStarterStartText);
            continue;
        }
        ASSERT_FALSE(run.Events.empty()) << run.FailureText;
        EXPECT_EQ(run.FailureText, "") << "no text left from the searches before";
        const std::vector<int> places = PlacesOf(run, r);
        for (std::size_t j = 0; j < places.size(); ++j)
            EXPECT_EQ(run.Events[2 * j + 1] == 0, places[j] == 0) << "event " << j;
    }
}

TEST(CompareCrankingPhysics, TheProgressRunsForwardWhetherTheStarterIsSoughtOnceOrTwice) {
    // The detector reads the record for the starter's run and then the run's stretch for its
    // ripple; the bar it reports never goes back. A healthy 4-cylinder, whose starter's run the
    // first search finds, and one with a plug out at about 168 rpm on 5 mOhm, whose starter
    // falls only 0.23 V: the first search finds no start, and the record is read again without
    // the lines.
    CrankingEngine found = EngineAt(4, 300);
    CrankingEngine small = EngineAt(4, 160);
    small.R0 = 0.005;
    small.Rp = 0;
    small.Seed = 4;
    small.PlugOut = {3};
    const struct {
        const char* Name;
        const CrankingEngine* E;
        bool ReadTwice;
    } cases[] = {{"found at once", &found, false}, {"sought twice", &small, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CrankingRecord r = MakeCrankingRecord(*c.E);
        const auto n = static_cast<std::int64_t>(r.Volts.size());
        std::int64_t clock = 0;
        std::vector<std::int64_t> done;
        TProgressSink sink(
            [&](std::int64_t d, std::int64_t) {
                done.push_back(d);
                return false;
            },
            [&] { return clock += 51; });  // every poll reaches the window
        CmpRun run;
        run.Signal = r.Volts;
        run.Rate = c.E->Rate;
        run.N = c.E->Cylinders;
        run.Progress = &sink;
        run.ProgressTotal = 2 * n;
        DetectCrankingRipple(run);
        ASSERT_FALSE(run.Events.empty()) << run.FailureText;
        // Two searches over the whole record and the ripple's scan poll more often than twice
        // a pass's blocks, one search and the scan less.
        const std::int64_t onePass = (n + kCmpPollStride - 1) / kCmpPollStride;
        ASSERT_EQ(static_cast<std::int64_t>(done.size()) > 2 * onePass, c.ReadTwice)
            << done.size() << " polls";
        for (std::size_t k = 1; k < done.size(); ++k)
            EXPECT_GE(done[k], done[k - 1]) << "poll " << k;
        // The mark search reports from n on.
        EXPECT_LE(done.back(), n);
    }
}

}  // namespace
}  // namespace vx
