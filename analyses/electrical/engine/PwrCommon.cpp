// The context's set-up, the shared helpers and the battery step.
#include <algorithm>
#include <cmath>
#include <exception>

#include "analyses/common/Messages.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrSamples.h"
#include "analyses/electrical/engine/PwrWide.h"

namespace vx {

namespace {

std::int32_t Limit(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return std::clamp(v, lo, hi);
}

}  // namespace

#if defined(VX_PWR_AVX2)
bool PwrHasAvx2() {
    // The initialiser runs once, on the first call, even when several threads arrive together;
    // later calls read the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// Fuel and Standard are unsigned, so only their upper end needs a limit. A Vh of 200 becomes 600.
// The channel numbers pass unchanged, -1 included, and UnpackPwrChannel refuses negative ones.
void SetPwrInputs(TPwrContext& c, const TPwrInputs& in) {
    c.Fuel = in.Fuel > 1 ? 1 : in.Fuel;
    c.Standard = in.Standard > 4 ? 4 : in.Standard;
    c.Vh = Limit(in.Vh, 600, 6000);
    c.Te = Limit(in.Te, -30, 30);
    c.Cylinders = Limit(in.Cylinders, 1, 12);
    c.RatedCurrent = Limit(in.RatedCurrent, 50, 1500);
    c.ChI = in.ChI;
    c.ChU = in.ChU;
    c.ChStarterMinus = in.ChStarterMinus;
    c.ChStarterPlus = in.ChStarterPlus;
    c.ChAltMinus = in.ChAltMinus;
    c.ChAltPlus = in.ChAltPlus;
    c.DebugMarks = in.DebugMarks;
}

void InitStarterFields(TPwrContext& c) {
    // Sample 0 is a valid index, so "not found" is -1 here; the cranking chart tests CrankStart >=
    // 0.
    c.CrankStart = -1;
    c.CrankCandidate = -1;
    c.CrankLength = 0;
    c.DropMinusStarter = c.RMinusStarter = c.DropPlusStarter = c.RPlusStarter = 0;
    c.CrankRpm = 0;
    c.RelayStart = -1;
    c.RelayLength = 0;
    c.RelayCurrent = 0;
    c.Breaks = 0;
    c.BreakKind = 0;
    c.Closures = 0;
}

void InitChargingFields(TPwrContext& c) {
    // Unlike the starter's fields, 0 means "not found" here: RunPwrSteps warns on a ChargeStart of
    // 0, and the charge chart skips blocks whose end is 0.
    c.ChargeStart = c.ChargeLength = 0;
    c.NextStart = 0;
    c.ChargeUAvg = c.ChargeUMax = 0;
    c.FIdle = c.FWork = 0;
    c.IdleFirst = c.IdleEnd = c.WorkFirst = c.WorkEnd = c.LoadFirst = c.LoadEnd = 0;
    c.UIdle = c.UWork = c.ULoad = 0;
    c.IWork = c.ILoad = 0;
    c.DropMinusAlt = c.RMinusAlt = c.DropPlusAlt = c.RPlusAlt = 0;
    c.DropPhase = 0;
    c.Track.clear();
    c.Loads.clear();
}

void InitGlowFields(TPwrContext& c) {
    // GlowPlugs reads a GlowStart of 0 as no switch-on found, and a GlowLength of 0 leaves the
    // glow chart empty.
    c.GlowStart = c.GlowLength = 0;
    c.GlowRise = c.GlowMean = c.GlowFinal = 0;
}

void AddPwrMessage(TPwrContext& c, const std::string& text, bool isError) {
    // Set before the list is tested, so an error stops the steps even when there is no list to
    // write to.
    if (isError) c.Failed = true;
    if (c.List == nullptr) return;
    if (isError)
        c.List->AddError(text);
    else
        c.List->AddWarning(text);
}

void AddPwrMark(TPwrContext& c, const std::string& name, std::int64_t k) {
    if (!c.DebugMarks) return;
    c.Marks.push_back({name, static_cast<double>(k) * c.Dt + c.TimeBase});
}

double RangeMean(const TValues& v, std::int64_t first, std::int64_t end, double* sum) {
    return RangeMeanOf(v.data(), first, end, sum);
}

double RobustMean(const TValues& v, std::int64_t first, std::int64_t end, double& keptFraction,
                  double band) {
    return RobustMeanOf(v.data(), first, end, keptFraction, band);
}

double FullChargeVoltage(double t) {
    // A cubic in volts: 12.5916 at 0 degrees and about 12.642 at 20.
    return 12.5916 + 0.00343914 * t - 4.66054e-5 * t * t + 1.6515720195259756e-8 * t * t * t;
}

bool UnpackPwrChannel(const TPwrContext& c, int ch, std::int64_t first, std::int64_t end,
                      TPwrChannel& out) {
    // Emptied first and filled only on success through got, so a failed or partial read never
    // leaves values behind for the caller.
    out = {};
    if (ch < 0 || !c.Reader || end <= first) return false;
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, c.N);
    // Cutting to the record can empty a range that was valid before: [N, N + 10) becomes [N, N).
    if (end <= first) return false;
    TPwrChannel got;
    // The reader may deliver more than was asked, since At() works from First, but a block that
    // misses either end of the range is refused.
    if (!c.Reader(ch, first, end, got) || got.First > first ||
        got.First + static_cast<std::int64_t>(got.Values.size()) < end)
        return false;
    out = std::move(got);
    return true;
}

// The channels are read independently, so one that is absent or fails does not lose the other.
TPwrPair UnpackPwrPair(const TPwrContext& c, std::int64_t first, std::int64_t end, int chMinus,
                       int chPlus) {
    TPwrPair p;
    p.HasMinus = UnpackPwrChannel(c, chMinus, first, end, p.Minus);
    p.HasPlus = UnpackPwrChannel(c, chPlus, first, end, p.Plus);
    return p;
}

void CalcBatteryRest(TPwrContext& c) {
    // The rest voltage comes from the first second, or from all but the last sample of a shorter
    // record.
    const std::int64_t n = std::min<std::int64_t>(c.N - 1, PwrWindow(c.Rate, 1.0));
    double kept = 0;
    c.U0 = WithPwrSamples(c, [&](auto, auto U) { return RobustMeanOf(U, 0, n, kept, 0.2); });
    // Below this share RobustMeanOf has fallen back to the plain mean. This is only a warning, so
    // the verdicts below still follow.
    if (kept < 0.25)
        AddPwrMessage(c,
                      "Слишком большие пульсации напряжения АКБ в начале записи, возможно, плохой "
                      "контакт щупа измерения напряжения АКБ. Параметры АКБ будут рассчитаны не "
                      "точно.",
                      false);
    const double full = FullChargeVoltage(c.Te);
    // A voltage above the full-charge value counts as full, and a deficit beyond 0.76 V as 0.76,
    // which bounds the input of the cubic below.
    const double e = std::clamp(c.U0 - full, -0.76, 0.0);
    // The verdicts' limits hold a rest voltage that lies on them: the mean of a second of
    // equal samples may land a rounding error beyond, far less than any code's step.
    constexpr double kOn = 1e-6;  // V
    const auto below = [](double u, double limit) { return u < limit - kOn; };
    const auto above = [](double u, double limit) { return u > limit + kOn; };
    // A deficit e of -0.3 V gives a discharge of about 36.9 and so a Soc of about 63.1.
    c.Discharge = 0.0837803 - 126.077 * e - 24.155 * e * e - 41.3944 * e * e * e;
    c.Soc = 100 - c.Discharge;
    // The first match wins, so the order matters: 7 V is also below full - 0.76 but must give the
    // error. The limits of 8 and 16 V stop the run; the two around the full-charge voltage only
    // warn. At 20 degrees those lie near 11.88 and 12.64 V.
    if (below(c.U0, 8))
        AddPwrMessage(
            c,
            "Слишком маленькая амплитуда напряжения АКБ в начале записи, возможно, выбран "
            "слишком маленький входной диапазон аналогового канала, к которому подключен "
            "щуп, либо плохой контакт щупа измерения напряжения АКБ.",
            true);
    else if (above(c.U0, 16))
        AddPwrMessage(c,
                      "Слишком большая амплитуда напряжения АКБ в начале записи, возможно, не "
                      "соблюдена последовательность действий при записи сигнала, либо номинальное "
                      "напряжение АКБ больше 12 В.",
                      true);
    else if (below(c.U0, full - 0.76))
        AddPwrMessage(c,
                      "Слишком маленькое начальное напряжение АКБ, возможно, АКБ существенно "
                      "разряжен. Параметры АКБ будут рассчитаны не точно.",
                      false);
    else if (above(c.U0, full))
        AddPwrMessage(c,
                      "Слишком большое начальное напряжение АКБ, возможно, прошло не достаточно "
                      "времени (не менее 1 часа) с момента окончания предыдущей зарядки АКБ. "
                      "Параметры АКБ будут рассчитаны не точно.",
                      false);
}

TPwrStop RunPwrSteps(TPwrContext& c) {
    try {
        CalcBatteryRest(c);
        // Failed is the only signal a step gives back, so it is read after each step that can end
        // the run. The later fields then keep what the context held before.
        if (c.Failed) return TPwrStop::Battery;
        InitStarterFields(c);
        CalcStarter(c);
        if (c.Failed) return TPwrStop::Starter;
        InitChargingFields(c);
        CalcCharging(c);
        if (c.ChargeStart == 0)
            AddPwrMessage(c,
                          "Не удалось найти момент начала зарядки. Возможно, недостаточно данных "
                          "либо напряжение генератора не появляется на клеммах АКБ.",
                          false);
        // Done for a petrol engine too, so its glow chart finds a length of 0 and stays empty.
        InitGlowFields(c);
        if (c.Fuel == 1) CalcGlowPlugs(c);
        return TPwrStop::Done;
    } catch (...) {
        AddPwrMessage(c, std::string(kAnalysisAborted) + kSupportSentence, true);
        return TPwrStop::Aborted;
    }
}

}  // namespace vx
