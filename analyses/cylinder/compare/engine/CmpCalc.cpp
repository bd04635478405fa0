/*
 * Runs one cylinder comparison from an oscilloscope snapshot and a set of settings, touching no
 * widget itself. RunCmp checks the settings, narrows the record to the analysed samples, finds the
 * events and cycle bounds, has the cycles built, and returns a TCmpCalcRun holding the result plus
 * the message boxes, open questions and view steps for the window to carry out. A question cannot
 * be waited for here: the run records it and stops, CmpAnswer stores the reply in the settings,
 * and a new run gets past that point. The result is replaced only after a complete analysis, so a
 * failed run leaves it cleared.
 */
#include "analyses/cylinder/compare/engine/CmpCalc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpCycles.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "core/samples/Unpack.h"
#include "platform/Format.h"

namespace vx {

namespace {

// Ends with its own line break, so the reason appended to it starts on a new line of the box.
constexpr const char* kFailed = "Не удалось выполнить анализ.\r\n";
// Shared by the plain error NoMarks and the question NoMarksGoOn, which appends its own last line.
constexpr const char* kMarksText =
    "Не удалось найти хотя бы 2-х меток первого цилиндра.\r\nВозможно задана неверная "
    "настройка логического канала.\r\nПожалуйста, откройте окно настройки логического "
    "канала\r\nи убедитесь в наличии импульсов на холостом ходу.";

// What the run leaves for the window, in the order it reached it.
class TOut {
public:
    explicit TOut(TCmpCalcRun& run) : run_(run) {}
    // Steps and boxes go to separate lists, so each list keeps its own order but not the order of
    // a step relative to a box.
    void Step(TCmpViewStep step) { run_.Steps.push_back(step); }
    void Say(TCmpIcon icon, const std::string& text) { run_.Boxes.push_back({icon, text}); }
    // The settings' answer; unanswered, the question is recorded and the run stops (No).
    bool Yes(const std::optional<bool>& answer, TCmpQuestion q) {
        // A stored answer is returned without recording the question again. A stored No therefore
        // ends the run just as an open question does, but with Asked left empty.
        if (answer) return *answer;
        run_.Asked.push_back(q);
        return false;
    }

private:
    TCmpCalcRun& run_;
};

// The run's progress dialog while it is shown; its end is a step on every way out.
class TProgressGuard {
public:
    TProgressGuard(TCmpCalcRun& run, TProgressSink& sink) : run_(run), sink_(sink) {}
    ~TProgressGuard() { Finish(); }
    void Finish() {
        // Makes a second call harmless: after an explicit Finish the destructor adds no further
        // FocusPanel, and a run that showed no dialog adds none at all.
        if (!shown_) return;
        shown_ = false;
        run_.Steps.push_back(TCmpViewStep::FocusPanel);
    }
    // Returns the sink so that the caller can hand it straight to the run. Calling this is what
    // arms Finish.
    TProgressSink* Start(std::int64_t total) {
        shown_ = true;
        sink_.Show(total);
        return &sink_;
    }
    // A copy would carry its own shown_ flag and add a second FocusPanel step.
    TProgressGuard(const TProgressGuard&) = delete;
    TProgressGuard& operator=(const TProgressGuard&) = delete;

private:
    TCmpCalcRun& run_;
    TProgressSink& sink_;
    bool shown_ = false;
};

// The error text for a detector that found nothing, looked up by signal type. The table's order is
// therefore tied to the type numbers 0 to 6: type 5, for example, gives Rail.
TCmpText NoEventsText(int type) {
    static const TCmpText texts[] = {TCmpText::NoCycle, TCmpText::Intake,   TCmpText::Injectors,
                                     TCmpText::Exhaust, TCmpText::Cranking, TCmpText::Rail,
                                     TCmpText::Primary};
    // Keeps the index inside the seven entries for a type out of range.
    return texts[std::clamp(type, 0, 6)];
}

// How the analysis proper ended. A cancelled detector or mark search also counts as Failed, but
// adds no message box.
enum class TEnd { Done, Failed };

}  // namespace

// Builds the box text for an id. Texts that start with kFailed wrap it in std::string first,
// because two character pointers cannot be added.
std::string CmpText(TCmpText id) {
    switch (id) {
        case TCmpText::Mode:
            return std::string(kFailed) +
                   "Выбран неподдерживаемый режим регистрации.\r\nТекущая версия алгоритма "
                   "анализа поддерживает только режим самописца.";
        case TCmpText::ChannelOff:
            return std::string(kFailed) +
                   "Выключен один или несколько каналов используемых при анализе.\r\n"
                   "Пожалуйста, проверьте правильность выбора каналов сигнала и синхронизации.";
        case TCmpText::Order:
            return std::string(kFailed) +
                   "Задан неверный порядок работы цилиндров.\r\nПожалуйста, проверьте "
                   "правильность задания порядка работы цилиндров.";
        case TCmpText::NoSelection:
            return "Выбран анализ только выделенного участка сигнала,\r\nно в окне "
                   "осциллографа не выделен участок сигнала.\r\nВыполнить анализ всего "
                   "записанного сигнала?";
        case TCmpText::TooShort:
            return std::string(kFailed) + "Недостаточно данных для выполнения анализа.";
        case TCmpText::Access:
            return "Не удалось получить доступ к исходным данным.\r\nВозможно, операционной "
                   "системе не хватает ресурсов.\r\nПожалуйста, закройте другие приложения или "
                   "перегрузите операционную систему.";
        case TCmpText::Intake:
            return "Не удалось найти характерные участки сигнала ДР.\r\nДля анализа необходимо "
                   "наличие пересечений нулевого уровня\r\nнарастающим фронтом сигнала ДР "
                   "(соответствующих BMT).\r\nПожалуйста, убедитесь в исправности ДР и "
                   "правильности\r\nместоположения его подключения к входному коллектору.";
        case TCmpText::Injectors:
            return "Не удалось найти характерные участки сигнала форсунок.\r\nДля анализа "
                   "необходимо наличие стабильного напряжения АКБ\r\nв пределах 12…17 В, "
                   "обязательное подключение и работа\r\nбольшинства форсунок для заданного "
                   "порядка цилиндров.\r\nПожалуйста, убедитесь в исправности щупа и "
                   "наличии\r\nимпульсов открытия всех форсунок.";
        case TCmpText::Exhaust:
            return "Не удалось найти характерные участки сигнала ДР.\r\nПоддерживаются только "
                   "4-х цилиндровые двигатели.\r\nАнализ необходимо выполнять только на "
                   "холостом ходу.\r\nДР должен подключатся к выхлопной через 50 см "
                   "трубку.\r\nПожалуйста, убедитесь в исправности ДР и правильности\r\nего "
                   "подключения к выхлопной системе автомобиля.";
        // Empty because RunCmp shows the detector's own FailureText for signal type 4 instead.
        case TCmpText::Cranking:
            return "";
        case TCmpText::Rail:
            return "Не удалось найти характерные участки сигнала ДР.\r\nПоддерживается только "
                   "последовательный впрыск.\r\nАнализ необходимо выполнять только на "
                   "холостом ходу.\r\nПожалуйста, убедитесь в исправности ДР и "
                   "правильности\r\nего подключения к топливной рампе автомобиля.";
        case TCmpText::Primary:
            return "Не удалось найти характерные участки первичного напряжения.\r\nДля анализа "
                   "необходимо наличие стабильного напряжения АКБ\r\nв пределах 12…17 В, "
                   "обязательное подключение и работа\r\nбольшинства катушек для заданного "
                   "порядка цилиндров.\r\nПожалуйста, убедитесь в исправности щупа и "
                   "наличии\r\nимпульсов накопления и горения всех катушек.";
        case TCmpText::Bounds:
            return "Заданы недопустимые границы полного цикла (720°).\r\nВозможно, заданные "
                   "границы находятся вне диапазона анализа.\r\nПожалуйста, скорректируйте "
                   "положение маркеров в окне осциллографа.";
        case TCmpText::NoMarks:
            return kMarksText;
        case TCmpText::NoMarksGoOn:
            return std::string(kMarksText) + "\r\n" +
                   "Продолжить анализ без идентификации цилиндров?";
        case TCmpText::FewMarks:
            return "Найдено недостаточное количество меток первого цилиндра.\r\nВозможно "
                   "задана неверная настройка логического канала.\r\nПожалуйста, откройте "
                   "окно настройки логического канала\r\nи убедитесь в наличии импульсов на "
                   "холостом ходу.";
        case TCmpText::NoCycle:
            return "В процесс анализа не удалось найти ни одного рабочего цикла.\r\nВозможно, "
                   "недостаточно данных для выполнения анализа.";
    }
    // Reached only by a value that matches none of the cases above.
    return "";
}

// Finds the firing position of the trigger cylinder, as an index into Order. With N = 4, Order 1,
// 3, 4, 2 and CylinderTrigger 4 the answer is 2. The trigger is rounded half to even and clamped
// to 1..N, so 2.5 means cylinder 2 and 9 means cylinder 4; a value that is not finite counts as 1.
int CmpSyncIndex(const TCmpSettings& set) {
    // Bounds the loop over Order even when the settings have not passed RunCmp's checks.
    const int N = std::clamp(set.N, 1, kCmpMaxCylinders);
    const double v = std::isfinite(set.CylinderTrigger) ? set.CylinderTrigger : 1;
    const auto cylinder = static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(v), 1, N));
    for (int i = 0; i < N; ++i)
        if (set.Order[static_cast<std::size_t>(i)] == cylinder) return i;
    // The cylinder does not occur in the first N entries of Order, so the first firing position
    // stands in.
    return 0;
}

TCmpBox CmpQuestionBox(TCmpQuestion q) {
    if (q == TCmpQuestion::WholeRecord) return {TCmpIcon::Warning, CmpText(TCmpText::NoSelection)};
    return {TCmpIcon::Error, CmpText(TCmpText::NoMarksGoOn)};
}

// Stores the reply where TOut::Yes looks for it, so the next RunCmp with these settings does not
// ask the same question again.
void CmpAnswer(TCmpSettings& set, TCmpQuestion q, bool yes) {
    (q == TCmpQuestion::WholeRecord ? set.WholeRecord : set.GoOnUnidentified) = yes;
}

// Clears the result and returns the view steps that bring the window in line with it. Nothing is
// redrawn here; the caller has to carry out the steps in the order given.
std::vector<TCmpViewStep> CmpResetCalc(CmpResult& res) {
    CmpClearResult(res);
    return {TCmpViewStep::ClearMainSeries,
            TCmpViewStep::SetFrames,
            TCmpViewStep::NoSpeed,
            TCmpViewStep::ApplyControlPrm,
            TCmpViewStep::UpdateYRange,
            TCmpViewStep::ApplyViewMode,
            TCmpViewStep::ResetStatisticsPanels,
            TCmpViewStep::OrderColourDefault,
            TCmpViewStep::ResetRuler};
}

TCmpCalcRun RunCmp(const TOscSnapshot& snap, const TCmpSettings& set, TProgressSink& progressSink,
                   TCmpMemory* memory) {
    TCmpCalcRun outcome;
    CmpResult& res = outcome.Result;
    CmpClearResult(res);
    // Set after the clearing so that the read-out mode reaches the window even when the run fails.
    res.TimeReadout = set.TimeReadout;
    TOut said(outcome);
    const int type = set.SignalType;
    const int ch = set.SignalChannel;
    // Adds the error box and returns a copy of the outcome, which lets each check leave the run in
    // one statement. It is used only before the progress guard exists; later failures go through
    // TEnd.
    const auto fail = [&](TCmpText text) {
        said.Say(TCmpIcon::Error, CmpText(text));
        return outcome;
    };

    // 1-3: the record and the control panel.
    if (snap.SignalMode != TSignalMode::Recorder) return fail(TCmpText::Mode);
    // These limits protect the later indexing: ch selects one of eight entries in the inversion,
    // slope and offset arrays, and type is compared with fixed numbers. An invalid sync channel
    // stops the run here only for type 0 with its combo enabled; other types can go on without
    // marks.
    if (set.SignalComboInvalid || ch < 0 || ch > 7 || type < 0 || type > 6 ||
        (set.SyncComboInvalid && set.SyncComboEnabled && type == 0))
        return fail(TCmpText::ChannelOff);
    if (set.OrderInvalid || set.N < 1 || set.N > kCmpMaxCylinders) return fail(TCmpText::Order);

    // 4-5: the range.
    bool useSelection = set.CalcSelect;
    // Without a selection the run needs consent to take the whole record. After a Yes useSelection
    // is dropped, so the range, the marker origin and the stored selection all follow the whole
    // record.
    if (useSelection && !snap.SelectionActive) {
        if (!said.Yes(set.WholeRecord, TCmpQuestion::WholeRecord)) return outcome;
        useSelection = false;
    }
    const TAdcPrm& h = snap.Header;
    const double rate = h.Rate;
    const std::int64_t samples = h.Samples;
    std::int64_t first = 0, end = samples;
    const double span = snap.DataMax - snap.DataMin;
    // Maps the selection from time to sample indices in proportion to the data span. With 100000
    // samples over 0..10 s, a selection of 2..5 s gives count 30000, first 20000 and end 50000. A
    // zero or negative span skips this, which avoids the division and keeps the full range.
    if (useSelection && span > 0) {
        const double all = static_cast<double>(samples);
        const std::int64_t count =
            RoundHalfEven((snap.SelectionEnd - snap.SelectionStart) * all / span);
        first = RoundHalfEven((snap.SelectionStart - snap.DataMin) * all / span);
        end = first + count;
    }
    // Clamped after end is computed, so a start before the record shortens the range instead of
    // shifting it: first -5000 with count 30000 becomes 0..25000.
    first = std::clamp<std::int64_t>(first, 0, samples);
    end = std::clamp<std::int64_t>(end, 0, samples);
    // The samples that will be analysed, after the clamping, must cover 0.15 s.
    if (static_cast<double>(end - first) < 0.15 * rate || end <= first)
        return fail(TCmpText::TooShort);
    // A NaN rate makes the length comparison above false, so it is caught here.
    if (!(std::isfinite(rate) && rate > 0)) return fail(TCmpText::Access);
    const double tStart = useSelection ? snap.SelectionStart : snap.DataMin;

    // 6: the signal and sync bytes, read from the record a window at a time.
    CmpRun run;
    run.N = set.N;
    run.Rate = rate;
    TUnpackPrm req;
    req.Inverse[static_cast<std::size_t>(ch)] = snap.Inverted[static_cast<std::size_t>(ch)] ? 1 : 0;
    std::array<double, 8> slopes{}, offsets{};
    // Types 2 and 6 skip the sensor coefficients, so slopes and offsets stay zero in the request
    // and are not copied to the result.
    const bool volts = type == 2 || type == 6;
    if (!volts) SensorCoefs(snap, slopes, offsets);
    req.Slope = slopes;
    req.SensorOffset = offsets;
    CmpRecordSamples record(snap.Source, req, ch, first, end, memory);
    try {
        // Opening can fail by returning false or by throwing; each way ends in the same Access
        // box.
        if (!record.Open()) return fail(TCmpText::Access);
    } catch (const std::bad_alloc&) {
        return fail(TCmpText::Access);
    } catch (const CmpReadError&) {
        return fail(TCmpText::Access);
    }
    // The run keeps a pointer to this local reader, so run must not be used beyond this call.
    run.Source = &record;

    // 7: progress above the threshold.
    const std::int64_t n = run.Count();
    TProgressGuard progress(outcome, progressSink);
    if (n > kCmpProgressSamples) {
        // Marker bounds skip the sync-mark search, so the total is n instead of 2 * n.
        const std::int64_t total = set.MarkerCycle ? n : 2 * n;
        run.Progress = progress.Start(total);
        run.ProgressTotal = total;
    }

    // 8-13 build into a fresh result that replaces res only when valid.
    CmpResult out;
    out.TimeReadout = res.TimeReadout;
    out.N = set.N;
    out.Order = set.Order;
    if (!volts) {
        out.Slope = slopes;
        out.Offset = offsets;
    }
    TCmpBuildPrm prm;
    prm.Type = type;
    prm.First = first;
    prm.T0 = snap.DataMin;
    // Limits the angle to 0..90, so 120 becomes 90, and replaces a value that is not finite with
    // 0.
    prm.SparkAngle = std::isfinite(set.SparkAngle) ? std::clamp(set.SparkAngle, 0.0, 90.0) : 0;
    prm.SyncIndex = CmpSyncIndex(set);
    prm.SigShift = std::isfinite(set.SigShift) ? set.SigShift : 0;
    if (set.SigLen && std::isfinite(*set.SigLen)) prm.SigLen = set.SigLen;
    prm.InjectorTrigger = set.InjectorTrigger;
    prm.Unit = set.AxisUnit;
    prm.Exponent = set.AxisExponent;

    // Wrapped in a lambda so that each early return still passes through the closing steps below,
    // which end the progress and reset the charts.
    const TEnd ended = [&] {
        try {
            // 9: the detector.
            run.ResetResults();
            DetectCmpEvents(run, type);
            if (run.Cancelled) return TEnd::Failed;
            // Type 0 may go on without events, since its cycles can rest on the marks alone.
            if (type != 0 && run.Events.empty()) {
                said.Say(TCmpIcon::Error,
                         type == 4 ? run.FailureText : CmpText(NoEventsText(type)));
                return TEnd::Failed;
            }
            // A detector that converted the signal itself supplies the scale for this channel,
            // overriding the sensor's or the default one.
            if (run.Converted) {
                out.Slope[static_cast<std::size_t>(ch)] = run.ConvertSlope;
                out.Offset[static_cast<std::size_t>(ch)] = run.ConvertOffset;
            }

            // 10: the cycle bounds.
            if (set.MarkerCycle) {
                // Turns marker times into fractional sample positions counted from the start of
                // the range. With tStart 2.0 s and a rate of 10000, a marker at 2.5 s gives 5000.
                const double m1 = (snap.Marker1 - tStart) * rate;
                const double m2 = (snap.Marker2 - tStart) * rate;
                // Both ends, 0 and n, are accepted. A NaN position fails the comparisons and is
                // reported as out of bounds.
                const auto inside = [n](double m) { return m >= 0 && m <= static_cast<double>(n); };
                if (!inside(m1) || !inside(m2)) {
                    said.Say(TCmpIcon::Error, CmpText(TCmpText::Bounds));
                    return TEnd::Failed;
                }
                run.Marks = {m1, m2};
            } else {
                if (!set.SyncComboInvalid) {
                    SeekCmpSyncMarks(run);
                    if (run.Cancelled) return TEnd::Failed;
                }
                // Two marks are the least that can enclose a cycle. With fewer, type 0 fails if
                // the search was made, other types need a Yes, and with an invalid sync channel
                // the run goes on unasked because no search took place.
                if (run.Marks.size() < 2) {
                    if (!set.SyncComboInvalid) {
                        if (type == 0) {
                            said.Say(TCmpIcon::Error, CmpText(TCmpText::NoMarks));
                            return TEnd::Failed;
                        }
                        if (!said.Yes(set.GoOnUnidentified, TCmpQuestion::GoOnUnidentified))
                            return TEnd::Failed;
                    }
                    out.CylindersIdentified = false;
                    said.Step(TCmpViewStep::OrderRed);
                    // Drops a single leftover mark, so the builder gets either none or at least
                    // two.
                    run.Marks.clear();
                } else if (run.Marks.size() < 10) {
                    // Two to nine marks bring only a warning; the analysis continues with them.
                    said.Say(TCmpIcon::Warning, CmpText(TCmpText::FewMarks));
                }
            }

            // 11: the builder and the statistics.
            BuildCmpCycles(run, prm, out);
            // Recorded before the check for empty cycles, so the step is there on either outcome.
            said.Step(TCmpViewStep::ShowStatisticsKinds);
            if (out.Cycles.empty()) {
                said.Say(TCmpIcon::Error, CmpText(TCmpText::NoCycle));
                return TEnd::Failed;
            }
            return TEnd::Done;
        } catch (const std::bad_alloc&) {
            said.Say(TCmpIcon::Error, CmpText(TCmpText::Access));
            return TEnd::Failed;
        } catch (const CmpReadError&) {
            said.Say(TCmpIcon::Error, CmpText(TCmpText::Access));
            return TEnd::Failed;
        }
    }();

    // 12: the result.
    if (ended == TEnd::Done) {
        out.Valid = true;
        out.SignalType = type;
        out.Channel = ch;
        out.SyncIndex = prm.SyncIndex;
        out.Header = EncodeAdcPrm(h);
        if (useSelection) {
            out.SelectionStart = snap.SelectionStart;
            out.SelectionEnd = snap.SelectionEnd;
        }
        if (set.MarkerCycle) {
            out.Marker1 = snap.Marker1;
            out.Marker2 = snap.Marker2;
        }
        // Worked out before the flag is changed: true only when types 2, 5 or 6 switch the
        // read-out to time in this run. The control panel then needs ApplyControlPrm; if time was
        // already set, it does not.
        const bool firstTimes = (type == 2 || type == 5 || type == 6) && !out.TimeReadout;
        if (type == 2 || type == 5 || type == 6) out.TimeReadout = true;
        // out is moved from here on, so anything needed from it must be read earlier, as
        // firstTimes is.
        res = std::move(out);
        said.Step(TCmpViewStep::SetFrames);
        said.Step(TCmpViewStep::SetStatisticsRanges);
        said.Step(TCmpViewStep::SetAxesUnit);
        if (firstTimes) said.Step(TCmpViewStep::ApplyControlPrm);
    }
    // 14: the end.
    run.Progress = nullptr;
    // Called explicitly so that FocusPanel is in the list before the reset step below and before
    // outcome is returned. The destructor would run only after the return value had been formed.
    progress.Finish();
    if (!res.Valid) said.Step(TCmpViewStep::ResetStatisticsCharts);
    outcome.Cancelled = run.Cancelled;
    return outcome;
}

}  // namespace vx
