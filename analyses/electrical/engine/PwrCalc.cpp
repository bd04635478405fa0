/*
 * Turns an oscilloscope snapshot into the electrical analysis: a state with its results, three
 * charts and a list of messages, all in one TPwrRun. RunPwr drives it. It checks the inputs,
 * unpacks current and voltage, runs the steps and then builds the charts from what the steps left
 * in the shared TPwrContext, so that order matters. Samples normally arrive as codes with a value
 * table per channel; an older recording is unpacked into plain arrays instead. Failures are
 * reported as messages in the run's lines, and its Steps name the charts that are ready to be
 * shown.
 */
#include "analyses/electrical/engine/PwrCalc.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>

#include "analyses/common/Messages.h"
#include "analyses/common/ReusedBuffer.h"
#include "core/samples/Unpack.h"

namespace vx {

namespace {

const char* const kUnpackFailed =
    "Не удалось получить доступ к исходным данным. Возможно, операционной системе не хватает "
    "ресурсов, файл с данными поврежден или слишком большой.";

// The range is tested before the array is read, so -1 and any other index outside 0 to 7 simply
// count as not shown.
bool ChannelShown(const TOscSnapshot& s, int ch) {
    return ch >= 0 && ch < 8 && s.ChannelOn[static_cast<std::size_t>(ch)];
}

// A terminal box: "Нет" or a channel switched off both mean none.
int Terminal(const TOscSnapshot& s, int ch) {
    return ChannelShown(s, ch) ? ch : -1;
}

// Nothing recorded (a start of the program with "Запись" chosen and nothing recorded yet:
// no signal, a header without samples) has no mode or rate to judge: the one-second check
// says what is wrong.
bool NothingRecorded(const TOscSnapshot& s) {
    return s.Header.Samples == 0;
}

// Does not stop at the first problem, so the user sees the channel, sensor and rate faults
// together. A message added with true is fatal, and RunPwr then ends before unpacking; one added
// with false is advice.
void Checks(TPwrContext& c, const TOscSnapshot& s) {
    if (s.SignalMode != TSignalMode::Recorder && !NothingRecorded(s))
        AddPwrMessage(c,
                      "Выбран неподдерживаемый режим регистрации. Текущая версия алгоритма анализа "
                      "поддерживает только режим самописца.",
                      true);
    if (!ChannelShown(s, c.ChI) || !ChannelShown(s, c.ChU))
        AddPwrMessage(c,
                      "Выключен один или несколько каналов используемых при анализе. Пожалуйста, "
                      "проверьте правильность выбора каналов тока и напряжения.",
                      true);
    if (c.ChI == c.ChU)
        AddPwrMessage(c,
                      "Выбран один и тот же канал для сигналов тока и напряжения. Пожалуйста, "
                      "проверьте правильность выбора каналов тока и напряжения.",
                      true);
    // The index is tested here again because the earlier channel check only added a message and
    // did not return.
    if (c.ChI < 0 || c.ChI >= 8 || !s.SensorLinear[static_cast<std::size_t>(c.ChI)])
        AddPwrMessage(c,
                      "Не выбрана настройка аналогового канала, к которому подключены токовые "
                      "клещи - не возможно определить реальное значение тока. Пожалуйста, выберите "
                      "соответствующую настройку канала тока в окне осциллографа.",
                      true);
    if (NothingRecorded(s)) return;
    const double rate = s.Header.Rate;
    // Written as a negation so that a rate that is not a number also fails. Below 5000 stops the
    // analysis, 5000 up to 10000 only warns: 7000 runs with a warning.
    if (!(rate >= 5000))
        AddPwrMessage(c,
                      "Недостаточная частота дискретизации. Минимальная допустимая частота "
                      "дискретизации для проведения анализа 5 КГц.",
                      true);
    else if (rate < 10000)
        AddPwrMessage(c,
                      "Недостаточная частота дискретизации. Минимальная частота дискретизации для "
                      "проведения эффективного анализа 10 КГц.",
                      false);
    if (rate > 50000)
        AddPwrMessage(c,
                      "Слишком большая частота дискретизации. Для проведения эффективного анализа "
                      "достаточно использовать частоту дискретизации до 50 КГц.",
                      false);
}

// Sized without a write (the allocator leaves the elements uninitialised), so the advice
// comes before the first touch of any page.
template <typename Vector>
void SizeForWrites(Vector& v, std::size_t n) {
    // Emptying and shrinking first lets the old block go before the new one is allocated, so large
    // recordings need not hold both at once and no old samples are copied.
    v.clear();
    v.shrink_to_fit();
    v.resize(n);
    AdviseHugePages(v.data(), n * sizeof(v[0]));
}

// Accepts both kinds of separator, since a path may come from either platform. A path without one
// is returned whole.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Fills two arrays with sensor values. The channels must differ, as each has one buffer. Refusals
// before the allocation leave i and u untouched, while a later failure empties both.
bool UnpackPwrMain(const TOscSnapshot& snapshot, const TSignalSource& source, int chI, int chU,
                   TValues& i, TValues& u) {
    if (chI < 0 || chI >= 8 || chU < 0 || chU >= 8 || chI == chU) return false;
    try {
        const std::int64_t n = source.Header.Samples;
        if (n <= 0) return false;
        SizeForWrites(i, static_cast<std::size_t>(n));
        SizeForWrites(u, static_cast<std::size_t>(n));
        TUnpackPrm prm;
        prm.First = 0;
        prm.End = n;
        prm.Wanted[static_cast<std::size_t>(chI)] = 1;
        prm.Wanted[static_cast<std::size_t>(chU)] = 1;
        SensorCoefs(snapshot, prm.Slope, prm.SensorOffset);
        prm.Buffers[static_cast<std::size_t>(chI)] = i.data();
        prm.Buffers[static_cast<std::size_t>(chU)] = u.data();
        TUnpackResult res;
        // An unpack that delivers fewer samples than the header promises counts as a failure, so
        // callers never see a partly filled array.
        if (Unpack(source, prm, res) && res.Count == n) return true;
    } catch (const std::bad_alloc&) {
        // Not enough memory for the two arrays is the unpack's failure, not an abort.
    }
    i = {};
    u = {};
    return false;
}

// Keeps 16-bit codes and one value table per channel instead of a value for every sample. A minute
// at 50 kHz is 3,000,000 samples, or 6 MB of codes per channel. On failure both outputs are empty.
bool UnpackPwrCoded(const TOscSnapshot& snapshot, const TSignalSource& source, int chI, int chU,
                    TPwrCoded& i, TPwrCoded& u, TPwrMemory* memory) {
    i = {};
    u = {};
    if (chI < 0 || chI >= 8 || chU < 0 || chU >= 8 || chI == chU || source.Older()) return false;
    try {
        const std::int64_t n = source.Header.Samples;
        if (n <= 0) return false;
        // Each code's value as the unpack makes it: the gain and offset, then the sensor line.
        std::array<double, 8> slope{}, offset{};
        SensorCoefs(snapshot, slope, offset);
        const auto values = [&](int ch, TPwrCoded& out) {
            const auto c = static_cast<std::size_t>(ch);
            double g = source.Header.Gain[c], f = source.Header.Offset[c];
            // Folds the two lines into one: (k * Gain + Offset) * slope + offset. With gain 0.01,
            // offset -20, slope 100 and sensor offset 5, g is 1 and f is -1995, so code 2048 gives
            // 53. A slope of 0 means no sensor line, and the plain gain and offset stay.
            if (slope[c] != 0) {
                g = source.Header.Gain[c] * slope[c];
                f = source.Header.Offset[c] * slope[c] + offset[c];
            }
            out.Value.resize(TPwrCoded::kCodes);
            for (std::size_t k = 0; k < TPwrCoded::kCodes; ++k)
                out.Value[k] = static_cast<double>(k) * g + f;
        };
        values(chI, i);
        values(chU, u);
        // Every code is written by the unpack: the memory is neither cleared nor given back.
        const auto count = static_cast<std::size_t>(n);
        // Without the caller's memory the outputs own their buffers. With it, Codes only point
        // into that memory, which must outlive them, and the next run using the same memory
        // overwrites them.
        if (memory == nullptr) {
            i.Own = std::make_shared<TReusedBuffer>();
            u.Own = std::make_shared<TReusedBuffer>();
        }
        std::uint16_t* const ci = (memory ? memory->I : *i.Own).Get<std::uint16_t>(count);
        std::uint16_t* const cu = (memory ? memory->U : *u.Own).Get<std::uint16_t>(count);
        if (ci == nullptr || cu == nullptr) {
            i = {};
            u = {};
            return false;
        }
        i.Codes = {ci, count};
        u.Codes = {cu, count};
        TUnpackPrm prm;
        prm.First = 0;
        prm.End = n;
        prm.Wanted[static_cast<std::size_t>(chI)] = 1;
        prm.Wanted[static_cast<std::size_t>(chU)] = 1;
        // The codes go raw into the buffers. No sensor coefficients are passed, because the value
        // tables already contain them.
        prm.AsCodes = 1;
        prm.CodeBuffers[static_cast<std::size_t>(chI)] = ci;
        prm.CodeBuffers[static_cast<std::size_t>(chU)] = cu;
        TUnpackResult res;
        const bool ok = Unpack(source, prm, res) && res.Count == n;
        if (ok) return true;
    } catch (const std::bad_alloc&) {
        // Not enough memory for the arrays is the unpack's failure, not an abort.
    }
    i = {};
    u = {};
    return false;
}

// Runs on a worker thread, so everything goes back by value in the TPwrRun and no widget is
// touched. memory may be null; otherwise no other run may use it at the same time.
TPwrRun RunPwr(const TOscSnapshot& snapshot, const TPwrRunSettings& settings,
               TProgressSink& /*progress*/, TPwrMemory* memory) {
    TPwrRun run;
    TPwrOutcome& out = run.Result;
    TResultList& list = run.Lines;
    const TPwrInputs& inputs = settings.Inputs;
    const TSignalSource& source = snapshot.Source;
    try {
        // Starts from the earlier state, so a run that ends early still hands back a state derived
        // from it.
        out.State = settings.Earlier;
        ClearPwrAnalysis(out.State);
        TPwrContext c;
        SetPwrInputs(c, inputs);
        // A switched-off terminal channel becomes -1 and does not stop the analysis, unlike the
        // current and voltage channels, which Checks insists on.
        c.ChStarterMinus = Terminal(snapshot, inputs.ChStarterMinus);
        c.ChStarterPlus = Terminal(snapshot, inputs.ChStarterPlus);
        c.ChAltMinus = Terminal(snapshot, inputs.ChAltMinus);
        c.ChAltPlus = Terminal(snapshot, inputs.ChAltPlus);
        c.List = &list;
        c.Failed = false;

        Checks(c, snapshot);
        if (c.Failed) return run;
        const double rate = source.Header.Rate;
        // Also nothing recorded, whatever rate its empty header holds.
        if (!(static_cast<double>(source.Header.Samples) / rate >= 1)) {
            AddPwrMessage(c,
                          "Недостаточно данных для выполнения анализа. Минимальное время записи 1 "
                          "секунда.",
                          true);
            return run;
        }
        // An older recording's samples are not 12-bit codes of this generation's packing.
        c.Coded = !source.Older();
        if (c.Coded ? !UnpackPwrCoded(snapshot, source, c.ChI, c.ChU, c.ICoded, c.UCoded, memory)
                    : !UnpackPwrMain(snapshot, source, c.ChI, c.ChU, c.I, c.U)) {
            AddPwrMessage(c, kUnpackFailed, true);
            return run;
        }
        // Only one of the two sample pairs is filled, so the count must come from the pair that
        // c.Coded selects.
        c.N = static_cast<std::int64_t>(c.Coded ? c.ICoded.Codes.size() : c.I.size());
        c.Rate = rate;
        c.Dt = 1 / rate;
        c.TimeBase = snapshot.DataMin;
        // Lets the steps read a stretch of another channel on demand instead of unpacking whole
        // terminal channels up front. It refers to the snapshot's source, so it must not outlive
        // this call. The sensor line is not applied here.
        c.Reader = [&source](int ch, std::int64_t first, std::int64_t end, TPwrChannel& out) {
            if (ch < 0 || ch >= 8 || source.Header.ChannelOn[static_cast<std::size_t>(ch)] == 0)
                return false;
            TUnpackPrm prm;
            prm.First = first;
            prm.End = end;
            prm.Wanted[static_cast<std::size_t>(ch)] = 1;
            TUnpackResult res;
            if (!Unpack(source, prm, res)) return false;
            // The unpack reports where it really began, so positions in Values count from
            // out.First and not from the requested start.
            out.First = res.FirstDone;
            out.Values = std::move(res.Values[static_cast<std::size_t>(ch)]);
            return static_cast<std::int64_t>(out.Values.size()) == res.Count;
        };

        const TPwrStop stop = RunPwrSteps(c);
        // Results from an incomplete run are not built, so the state is not marked valid on this
        // path.
        if (stop != TPwrStop::Done || c.Failed) {
            // A failed starter step still shows its cranking chart.
            if (stop == TPwrStop::Starter) {
                out.Crank = BuildPwrCrankChart(c);
                out.Marks = std::move(c.Marks);
                run.Steps = {TPwrStep::CrankChart};
            }
            return run;
        }
        TPwrState& state = out.State;
        state.Valid = true;
        // The record is named after the data file without its folder, or by the clock text when
        // the snapshot has no file.
        BuildPwrResult(
            c, snapshot.DataFileName.empty() ? inputs.Clock : FileName(snapshot.DataFileName),
            state);
        // A negative CrankStart means there is no cranking to map, and the map is skipped while
        // the other charts are still built.
        if (c.CrankStart >= 0) BuildStartMap(c, state);
        out.Crank = BuildPwrCrankChart(c);
        out.Charge = BuildPwrChargeChart(c);
        out.Glow = BuildPwrGlowChart(c);
        // Moved out only after the charts are built, since they read from the same context.
        out.Marks = std::move(c.Marks);
        // The record's ripple is what the charging chart measured.
        TPwrResult& r = state.Results[0];
        r.RippleIdle = out.Charge.RippleIdle;
        r.RippleWork = out.Charge.RippleWork;
        r.RippleLoad = out.Charge.RippleLoad;
        run.Steps = {TPwrStep::CrankChart, TPwrStep::ChargeChart, TPwrStep::GlowChart};
        return run;
    } catch (...) {
        // No exception may leave for the worker pool, so any failure, lack of memory included,
        // becomes one more line after the messages already in the list.
        list.AddError(std::string(kAnalysisAborted) + kSupportSentence);
        out.State.Valid = false;
        run.Steps.clear();  // no half-built chart
        return run;
    }
}

}  // namespace vx
