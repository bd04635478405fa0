#include "analyses/cylinder/pressure/engine/CpxCalc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "analyses/common/Messages.h"
#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"
#include "analyses/cylinder/pressure/engine/CpxSamples.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "core/general/PressureUnit.h"
#include "core/samples/Unpack.h"
#include "platform/Cp1251.h"
#include "platform/Format.h"

namespace vx {

namespace {

const std::string& AbortText() {
    static const std::string text = std::string(kAnalysisAborted) + kSupportSentence;
    return text;
}

const char* const kMessages[kCpxMessageCount] = {
    "Выбран неподдерживаемый режим регистрации. Текущая версия алгоритма анализа поддерживает "
    "только режим самописца.",
    "Выключен один или несколько каналов используемых при анализе. Пожалуйста, проверьте "
    "правильность выбора каналов ДД, ДПКВ и синхронизации.",
    "Выбран один и тот же канал для сигналов ДД и ДПКВ. Пожалуйста, проверьте правильность "
    "выбора каналов ДД и ДПКВ.",
    "Не выбрана настройка аналогового канала, на который подан сигнал ДД - не возможно "
    "определить реальное значение давления. Пожалуйста, выберите соответствующую настройку "
    "канала ДД в окне осциллографа.",
    "Недостаточная частота дискретизации. При использовании только сигнала ДД минимальная "
    "допустимая частота дискретизации для проведения анализа 20 КГц.",
    "Недостаточная частота дискретизации. При использовании только сигнала ДД минимальная "
    "частота дискретизации для проведения эффективного анализа 50 КГц.",
    "Недостаточная частота дискретизации. При использовании сигнала ДПКВ минимальная "
    "допустимая частота дискретизации для проведения анализа 50 КГц.",
    "Недостаточная частота дискретизации. При использовании сигнала ДПКВ минимальная частота "
    "дискретизации для проведения эффективного анализа 200 КГц.",
    "Слишком большая частота дискретизации. Для проведения эффективного анализа достаточно "
    "использовать частоту дискретизации до 500 КГц.",
    "Использование гибкого (резинового) удлинителя приводит к искажению сигнала ДД, что "
    "снижает точность расчета.",
    "Не удалось получить доступ к исходным данным. Возможно, операционной системе не хватает "
    "ресурсов, файл с данными поврежден или слишком большой.",
    "Не удалось найти хотя бы 2-х импульсов ДД. Возможно, недостаточно данных для выполнения "
    "анализа. Убедитесь в наличии сигнала ДД в окне осциллографа.",
    "Не удалось найти ни одного зуба ДПКВ. Разметка будет проведена без учета сигнала ДПКВ. "
    "Возможно, ДПКВ неисправен, плохой контакт, неверно подключен. Убедитесь в наличии "
    "сигнала ДПКВ в окне осциллографа.",
    "Не удалось выполнить калибровку зубчатого венца. Не обнаружено равномерное падение "
    "оборотов двигателя. Разметка будет проведена без учета сигнала ДПКВ. Для успешной "
    "калибровки зубчатого венца необходимо: медленно поднять обороты до 3000, затем полностью "
    "отпустить газ, чтобы обороты упали до ХХ.",
    "Найденное количество меток первого цилиндра гораздо меньше количества импульсов ДД. "
    "Возможно, задана неверная настройка канала синхронизации. Убедитесь в наличии меток "
    "первого цилиндра на холостом ходу в окне осциллографа.",
    "В процесс анализа не удалось найти ни одного рабочего цикла. Возможно, недостаточно "
    "данных для выполнения анализа.",
    nullptr,  // the abort line with the support sentence
    "На холостом ходу не обнаружен участок стабильных оборотов с целостными импульсами ДД. "
    "Степень сжатия будет рассчитана не точно. Возможно, давление в цилиндре превышает "
    "максимальное рабочее давление используемого ДД.",
    "Не обнаружен участок стабильных оборотов с целостными импульсами ДД. Степень сжатия "
    "будет рассчитана не точно. Возможно, давление в цилиндре превышает максимальное рабочее "
    "давление используемого ДД.",
    "Не удалось найти ни одного целостного импульса ДД (все импульсы ограничены) - не "
    "возможно рассчитать степень сжатия. Для дальнейшего анализа условно принято значение "
    "степени сжатия 10:1.",
    "Сигнал ДД искажен. Степень сжатия будет рассчитана не точно.",
    "Сигнал ДД значительно искажен - не возможно рассчитать степень сжатия. Для дальнейшего "
    "анализа условно принято значение степени сжатия 10:1.",
};

void Say(TCpxRun& run, int id, bool error) {
    run.AddCpxMessage(CpxMessage(id), error);
}

// The value of each code of channel c as the unpacking makes a sample's value (the same
// operations in the same order, so the same doubles).
void CodeValues(const TAdcPrm& h, const TUnpackPrm& req, int c, std::vector<double>& value) {
    const auto i = static_cast<std::size_t>(c);
    double g = h.Gain[i], o = h.Offset[i];
    if (req.Slope[i] != 0) {
        g = h.Gain[i] * req.Slope[i];
        o = h.Offset[i] * req.Slope[i] + req.SensorOffset[i];
    }
    if (req.Inverse[i]) {
        g = -g;
        o = -o;
    }
    value.resize(kCpxCodes);
    for (std::size_t k = 0; k < kCpxCodes; ++k) value[k] = static_cast<double>(k) * g + o;
}

// Whether the record's scans hold channel c, so that the unpacking writes its codes.
bool Scanned(const TAdcPrm& h, int c) {
    for (int i = 0; i < std::min<int>(h.ChannelsOn, kAnalogChannels); ++i)
        if (h.ScanList[static_cast<std::size_t>(i)] == c) return true;
    return false;
}

// The unpacking takes this share of the progress, the steps the rest.
constexpr double kUnpackShare = 0.3;

// Reports the share done; true once the caller asked to stop (the run is then cancelled).
bool Stopped(TCpxRun& run, double share) {
    if (run.Cancelled) return true;
    if (run.Progress == nullptr) return false;
    const auto done = static_cast<std::int64_t>(std::clamp(share, 0.0, 1.0) * kCpxProgressTotal);
    if (!run.Progress->Step(done, kCpxProgressTotal)) run.Cancelled = true;
    return run.Cancelled;
}

// A stop asked for while the samples are read.
struct TCpxStopped {};

// The first reading of the range, which the pulse search's makes: the crank channel's codes
// (countCrank) and the synchronisation bytes (scanSync) of the same samples ride along, the
// crank's sum and codes' counts taken and the marks' pulses scanned piece by piece, the
// progress told over 0 .. kUnpackShare (a stop throws TCpxStopped). Null memory: false.
bool PrepareRide(TCpxRide& ride, TCpxRun& run, int crank, bool scanSync, std::int64_t piece,
                 double share) {
    ride = TCpxRide{};
    ride.Channel = crank;
    if (crank >= 0) {
        ride.Codes = run.Buffers.Crank.Get<std::uint16_t>(static_cast<std::size_t>(piece));
        if (ride.Codes == nullptr) return false;
    }
    if (scanSync) {
        ride.Sync = run.Buffers.Sync.Get<std::uint8_t>(static_cast<std::size_t>(piece));
        if (ride.Sync == nullptr) return false;
        run.SyncScan.Reset(SyncMinLength(run.Rate));
    }
    run.CrankSum = 0;
    run.CrankCounts.fill(0);
    run.CrankBeyond = TCpxBeyondGuess{};
    const double* value = run.Buffers.CrankValue.data();
    ride.Take = [&run, crank, scanSync, value, share](const std::uint16_t* codes,
                                                      const std::uint8_t* sync, std::int64_t a,
                                                      std::int64_t b) {
        if (scanSync)
            run.SyncScan.Scan(std::span<const std::uint8_t>(sync, static_cast<std::size_t>(b - a)),
                              a);
        if (crank >= 0) {
            // The sums beyond the guessed levels ride along (GuessCrankLevels).
            run.CrankSum = CpxSumAndCountOn(run.CrankSum, codes, b - a, value, run.CrankCounts,
                                            run.CrankBeyond);
        }
        if (Stopped(run, share * static_cast<double>(b) / static_cast<double>(run.N)))
            throw TCpxStopped{};
    };
    return true;
}

// The tooth search's levels guessed before the first reading from short stretches of the
// crank channel spread over the whole range (its swing follows the speed, so no one part of
// the record stands for it): the sums beyond them then ride along the first reading, and
// mostly spare the search a pass of its own. room: a piece of codes; a stretch that cannot be
// read leaves no guess (the search then takes its pass).
void GuessCrankLevels(const TOscSnapshot& snap, TUnpackPrm req, int crank, std::int64_t first,
                      std::uint16_t* room, std::int64_t piece, TCpxRun& run) {
    run.CrankBeyond = TCpxBeyondGuess{};
    const std::int64_t n = run.N;
    if (crank < 0 || room == nullptr || n <= 0) return;
    constexpr std::int64_t kStretches = 256;
    const std::int64_t len = std::max<std::int64_t>(1, std::min(n, piece) / kStretches);
    const std::int64_t count = n <= piece ? 1 : kStretches;
    const std::int64_t each = n <= piece ? n : len;
    req.AsCodes = 1;
    req.Buffers = {};
    req.SyncRuns = nullptr;
    req.SyncBuffer = nullptr;
    req.Times = 0;
    req.Wanted = {};
    req.Wanted[static_cast<std::size_t>(crank)] = 1;
    req.CodeBuffers = {};
    for (std::int64_t j = 0; j < count; ++j) {
        const std::int64_t a = count == 1 ? 0 : j * (n - each) / (count - 1);
        req.First = first + a;
        req.End = first + a + each;
        req.CodeBuffers[static_cast<std::size_t>(crank)] = room + j * each;
        TUnpackResult data;
        if (!Unpack(snap.Source, req, data) || data.Count != each) return;
    }
    CpxGuessBeyond(room, count * each, run.Buffers.CrankValue.data(), run.CrankBeyond);
}

// What the pulse search did not read of the range (it stopped early or read nothing) is read
// for what rides along alone.
void FinishRide(const TOscSnapshot& snap, TUnpackPrm req, std::int64_t first, std::int64_t piece,
                TCpxRide& ride, TCpxRun& run) {
    const std::int64_t n = run.N;
    if (ride.Channel < 0 && ride.Sync == nullptr) {
        if (ride.Done < n) ride.Take(nullptr, nullptr, ride.Done, n);
        ride.Done = n;
        return;
    }
    req.AsCodes = 1;
    req.Wanted = {};
    req.CodeBuffers = {};
    req.Buffers = {};
    if (ride.Channel >= 0) {
        req.Wanted[static_cast<std::size_t>(ride.Channel)] = 1;
        req.CodeBuffers[static_cast<std::size_t>(ride.Channel)] = ride.Codes;
    }
    if (ride.Sync != nullptr) {
        req.Wanted[kSyncChannel] = 1;
        req.SyncAsBytes = 1;
        req.SyncBuffer = ride.Sync;
    }
    for (std::int64_t a = ride.Done; a < n; a += piece) {
        const std::int64_t b = std::min(n, a + piece);
        req.First = first + a;
        req.End = first + b;
        TUnpackResult data;
        if (!Unpack(snap.Source, req, data) || data.Count != b - a) throw TCpxUnreadable();
        ride.Take(ride.Codes, ride.Sync, a, b);
        ride.Done = b;
    }
}

}  // namespace

const char* CpxMessage(int id) {
    if (id < 1 || id > kCpxMessageCount) return "";
    if (id == 17) return AbortText().c_str();
    return kMessages[id - 1];
}

void TCpxRun::AddCpxMessage(const std::string& text, bool error) {
    if (error) Abort = true;
    if (Messages == nullptr) return;
    if (error)
        Messages->AddError(text);
    else
        Messages->AddWarning(text);
}

void CpxClearResults(TCpxResults& r) {
    r.Resetting = true;
    r.ResultsValid = false;
    r.CycleCount = 0;
    r.Grid.clear();
    r.GridSource.reset();
    r.Cycles.clear();
    r.SparkCycles.clear();
    r.PressureUnit.clear();
    CpxClearCurves(r);
    r.Resetting = false;
}

namespace {

// The arrays and windows go with the run; their memory stays for the next.
void ReleaseArrays(TCpxRun& run) {
    run.Pressure = run.Crank = nullptr;
    run.Sync = nullptr;
    run.PressureCodes = run.CrankCodes = nullptr;
    run.PressureValue = run.CrankValue = nullptr;
    run.PressureWindow.Close();
    run.CrankWindow.Close();
}

// A stopped run leaves nothing behind.
bool EndCancelled(TCpxRun& run, TCpxResults& res, TResultList& list) {
    CpxClearResults(res);
    list.Clear();
    ReleaseArrays(run);
    return false;
}

}  // namespace

bool CpxCalc(const TOscSnapshot& snap, const TCpxSettings& set, TCpxResults& res, TResultList& list,
             TCpxRun& run, TProgressSink* progress) {
    CpxClearResults(res);
    // A fresh state, but the memory of the last run's arrays stays for this one.
    TCpxBuffers kept = std::move(run.Buffers);
    std::vector<double> teeth = std::move(run.Teeth);
    const bool teethToResults = run.TeethToResults;
    run = TCpxRun{};
    run.TeethToResults = teethToResults;
    run.Buffers = std::move(kept);
    run.Teeth = std::move(teeth);
    run.Teeth.clear();
    run.Messages = &list;
    run.Progress = progress;
    list.Clear();
    if (Stopped(run, 0)) return EndCancelled(run, res, list);

    run.P = set.PressureChannel;
    run.C = set.CrankItem - 1;
    run.UseSync = set.SyncItem > 0;
    run.Extender = set.Extender;
    run.Displacement = set.Displacement;
    run.CylinderCount = set.CylinderCount;
    const int p = run.P, c = run.C;
    const bool channelsOk = p >= 0 && p < 8 && c >= -1 && c < 8;
    const TAdcPrm& h = snap.Header;
    const double rate = h.Rate;

    // The checks: every failing one is listed.
    if (snap.SignalMode != TSignalMode::Recorder) Say(run, 1, true);
    if (!channelsOk || !snap.ChannelOn[static_cast<std::size_t>(p)] ||
        (c >= 0 && !snap.ChannelOn[static_cast<std::size_t>(c)]) || (run.UseSync && !snap.SyncOn))
        Say(run, 2, true);
    if (p == c) Say(run, 3, true);
    // A sensor of another quantity (a channel left in volts, a current clamp) gives no
    // pressure whatever its line: its values read as bar would make figures of nothing.
    if (channelsOk && (!snap.SensorLinear[static_cast<std::size_t>(p)] ||
                       NamesOtherQuantity(set.PressureUnitText)))
        Say(run, 4, true);
    if (c >= 0) {
        if (rate < 50000)
            Say(run, 7, true);
        else if (rate < 200000)
            Say(run, 8, false);
    } else {
        if (rate < 20000)
            Say(run, 5, true);
        else if (rate < 50000)
            Say(run, 6, false);
    }
    if (rate > 500000) Say(run, 9, false);
    const std::string ext = Utf8UpperCase(set.Extender);
    if (ext.find("ГИБКИ") != std::string::npos || ext.find("РЕЗИН") != std::string::npos) {
        Say(run, 10, false);
        run.FlexibleExtender = true;
    }
    if (run.Abort) return false;

    // The range: the selection, or the whole record.
    const double samples = static_cast<double>(h.Samples);
    const double span = snap.DataMax - snap.DataMin;
    std::int64_t first = 0, end = static_cast<std::int64_t>(h.Samples);
    res.StartTime = snap.DataMin;
    if (snap.SelectionActive && span > 0) {
        const std::int64_t count =
            RoundHalfEven((snap.SelectionEnd - snap.SelectionStart) * samples / span);
        first = RoundHalfEven((snap.SelectionStart - snap.DataMin) * samples / span);
        end = first + count;
        res.StartTime = snap.SelectionStart;
    }
    const std::int64_t all = static_cast<std::int64_t>(h.Samples);
    first = std::clamp<std::int64_t>(first, 0, all);
    end = std::clamp<std::int64_t>(end, 0, all);

    TUnpackPrm req;
    req.First = first;
    req.End = end;
    req.Wanted[static_cast<std::size_t>(p)] = 1;
    if (c >= 0 && snap.ChannelOn[static_cast<std::size_t>(c)])
        req.Wanted[static_cast<std::size_t>(c)] = 1;
    if (run.UseSync) req.Wanted[kSyncChannel] = 1;
    req.SyncAsBytes = 1;
    std::array<double, 8> slopes{}, offsets{};
    SensorCoefs(snap, slopes, offsets);
    req.Slope = slopes;
    req.SensorOffset = offsets;
    if (c >= 0)
        req.Inverse[static_cast<std::size_t>(c)] =
            snap.Inverted[static_cast<std::size_t>(c)] ? 1 : 0;

    res.PressureUnit = set.PressureUnitText;
    // The values are wanted in bar: a sensor naming its unit says whether to rescale; for
    // one that names none, a slope above 50 is taken for kilopascals.
    const TPressureUnit unit = PressureUnitOf(set.PressureUnitText);
    const bool kilopascals =
        unit == TPressureUnit::Kilopascal ||
        (unit == TPressureUnit::Unnamed && req.Slope[static_cast<std::size_t>(p)] > 50);
    if (kilopascals) {
        req.Slope[static_cast<std::size_t>(p)] /= 100;
        req.SensorOffset[static_cast<std::size_t>(p)] /= 100;
        res.PressureUnit = "К" + set.PressureUnitText;
    }

    // A sensor line or a rate that cannot be computed with is refused as unreadable data.
    const bool usable = std::isfinite(req.Slope[static_cast<std::size_t>(p)]) &&
                        std::isfinite(req.SensorOffset[static_cast<std::size_t>(p)]) &&
                        std::isfinite(rate) && rate > 0 &&
                        (c < 0 || (std::isfinite(req.Slope[static_cast<std::size_t>(c)]) &&
                                   std::isfinite(req.SensorOffset[static_cast<std::size_t>(c)])));
    // The channels go to the run's kept memory, each array written whole by the unpacking:
    // as codes where the record has them, else as values.
    const bool wantCrank = c >= 0 && req.Wanted[static_cast<std::size_t>(c)];
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(end - first, 0));
    bool read = usable && count > 0;
    // Codes need a record of this generation whose scans hold the channels (else no code
    // array would be written whole).
    const TAdcPrm& src = snap.Source.Header;
    // Codes are read as the steps go, a window at a time; the pulse search's reading, the
    // first, brings the crank channel's codes to be counted and the synchronisation bytes to
    // be scanned along.
    const bool windows =
        read && !snap.Source.Older() && Scanned(src, p) && (!wantCrank || Scanned(src, c));
    TCpxRide ride;
    if (windows) {
        run.N = end - first;
        run.Rate = rate;
        CodeValues(src, req, p, run.Buffers.PressureValue);
        if (wantCrank) CodeValues(src, req, c, run.Buffers.CrankValue);
        const std::int64_t piece = std::min(std::max<std::int64_t>(run.Buffers.Piece, 1), run.N);
        read = PrepareRide(ride, run, wantCrank ? c : -1, run.UseSync, piece, kUnpackShare);
        if (read) GuessCrankLevels(snap, req, wantCrank ? c : -1, first, ride.Codes, piece, run);
        if (read) {
            run.PressureWindow.Open(snap.Source, req, p, first, run.N,
                                    run.Buffers.PressureValue.data(), run.Buffers.Pressure, piece);
            run.PressureWindow.SetRide(&ride);
            if (wantCrank)
                run.CrankWindow.Open(snap.Source, req, c, first, run.N,
                                     run.Buffers.CrankValue.data(), run.Buffers.Crank, piece);
        }
    } else if (read) {
        req.Buffers[static_cast<std::size_t>(p)] = run.Buffers.Pressure.Get<double>(count);
        if (wantCrank)
            req.Buffers[static_cast<std::size_t>(c)] = run.Buffers.Crank.Get<double>(count);
        if (run.UseSync) req.SyncBuffer = run.Buffers.Sync.Get<std::uint8_t>(count);
        TUnpackResult data;
        read = req.Buffers[static_cast<std::size_t>(p)] != nullptr &&
               (!wantCrank || req.Buffers[static_cast<std::size_t>(c)] != nullptr) &&
               (!run.UseSync || req.SyncBuffer != nullptr) && Unpack(snap.Source, req, data) &&
               data.Count > 0;
        if (read) {
            run.Pressure = req.Buffers[static_cast<std::size_t>(p)];
            run.N = data.Count;
            if (wantCrank) run.Crank = req.Buffers[static_cast<std::size_t>(c)];
            if (run.UseSync) run.Sync = req.SyncBuffer;
        }
    }
    if (!windows && Stopped(run, kUnpackShare)) return EndCancelled(run, res, list);
    if (!read) {
        Say(run, 11, true);
        CpxClearResults(res);
        ReleaseArrays(run);
        return false;
    }

    run.Rate = rate;
    run.Period = 1 / rate;
    res.SamplePeriod = run.Period;
    run.ClipLevel =
        CpxClipLevel(snap.Source, p, req.Slope[static_cast<std::size_t>(p)],
                     req.SensorOffset[static_cast<std::size_t>(p)], set.SensorTopValue, unit);

    const bool hasCrank = CpxHasCrank(run);
    bool unreadable = false;
    // Between the steps: the progress over the steps' share, and the caller's stop.
    constexpr int kSteps = 13;
    int stepsDone = 0;
    const auto stop = [&] {
        return Stopped(run, kUnpackShare + (1 - kUnpackShare) * stepsDone++ / kSteps);
    };
    try {
        [&] {
            if (windows) {
                SeekPressurePulses(run);
                run.PressureWindow.SetRide(nullptr);
                FinishRide(snap, req, first,
                           std::min(std::max<std::int64_t>(run.Buffers.Piece, 1), run.N), ride,
                           run);
                run.SyncScanned = run.UseSync;
                run.CrankCounted = wantCrank;
            }
            if (stop()) return;
            if (!windows) SeekPressurePulses(run);
            if (run.Pulses.size() < 2) {
                Say(run, 12, true);
                return;
            }
            if (stop()) return;
            if (hasCrank) {
                SeekCrankTeeth(run);
                if (run.Teeth.empty())
                    Say(run, 13, false);
                else if (!CalibrateCrankWheel(run)) {
                    Say(run, 14, false);
                    run.TeethPerRev = 0;
                }
            }
            if (stop()) return;
            if (run.Sync != nullptr || run.SyncScanned) {
                SeekPressureSyncMarks(run);
                if (run.Pulses.size() / 4 > run.Marks.size()) Say(run, 15, false);
                run.MarkAngles.assign(run.Marks.size(), kCpxNaN);
            }
            if (stop()) return;
            // A record read a window at a time from its file: the grid is not held whole,
            // the steps after the accumulation read it again from the record where they
            // need more than the accumulation took for them.
            run.StreamGrid = windows && !set.KeepGrid && snap.Source.Place.File >= 0 &&
                             snap.Source.Place.Memory == nullptr;
            BuildDegreeGrid(run, res);
            if (res.CycleCount == 0) {
                Say(run, 16, true);
                return;
            }
            if (run.StreamGrid && run.GridBuild) {
                TCpxGridSource& src = *run.GridBuild;
                if (!src.Hold(snap.Source)) throw TCpxUnreadable();
                src.Request = req;
                src.Channel = p;
                src.First = first;
                src.N = run.N;
                src.Value = run.Buffers.PressureValue;
                run.GridCache = std::make_shared<TCpxGridCache>(src, run.Teeth, res);
            }
            if (stop()) return;
            SmoothNoisyGrid(run, res);
            if (run.GridCache) {
                run.GridCache->Seed(run.StableRaw);
                run.StableRaw = {};
            }
            if (stop()) return;
            CalcExtenderVolume(run, res);
            res.Compression = 10.0;
            res.Losses = kCpxNaN;
            if (stop()) return;
            CalcCompressionRatio(run, res);
            if (stop()) return;
            RebuildClippedPulses(run, res);
            if (stop()) return;
            BuildAverageCurves(run, res);
            if (stop()) return;
            FindValveEvents(run, res);
            if (stop()) return;
            BuildIntakeMap(run, res);
            if (stop()) return;
            BuildExhaustMap(run, res);
            if (stop()) return;
            BuildSparkAdvanceMap(run, res);
        }();
    } catch (const TCpxStopped&) {
        run.Cancelled = true;
    } catch (const TCpxUnreadable&) {
        unreadable = true;
    } catch (const std::exception&) {
        Say(run, 17, true);
    } catch (...) {
        Say(run, 17, true);
    }
    run.GridCache.reset();
    if (run.Cancelled || Stopped(run, 1)) return EndCancelled(run, res, list);
    if (unreadable) {
        Say(run, 11, true);
        run.GridBuild.reset();
        run.Teeth.clear();
        ReleaseArrays(run);
        CpxClearResults(res);
        return false;
    }

    if (run.Abort) {
        CpxClearResults(res);
    } else {
        res.ResultsValid = true;
        AddCpxResultLines(run, res);
        AddEngineStateLine(run, res);
        // A record read a window at a time is there to be read again: the grid goes, a
        // cycle's stretch of it is built again when it is shown.
        run.GridCache.reset();
        if (windows && run.GridBuild && (run.StreamGrid || run.GridBuild->Hold(snap.Source))) {
            TCpxGridSource& src = *run.GridBuild;
            if (!set.KeepGrid) std::vector<double>().swap(res.Grid);
            src.Request = req;
            src.Channel = p;
            src.First = first;
            src.N = run.N;
            src.Value = run.Buffers.PressureValue;
            if (src.Plan.Wheel) {
                if (run.TeethToResults)
                    src.Plan.Teeth = std::move(run.Teeth);
                else
                    src.Plan.Teeth = run.Teeth;
            }
            res.GridSource = std::move(run.GridBuild);
        }
    }
    run.GridCache.reset();
    run.GridBuild.reset();
    run.StreamCycles = {};
    run.GridPrefix = {};
    ReleaseArrays(run);
    return res.ResultsValid;
}

}  // namespace vx
