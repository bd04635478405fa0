// The result lines of a finished analysis and the verdict on the engine.
#include <cmath>
#include <cstdlib>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "platform/Format.h"

namespace vx {

// Only the absolute angle is tested, since callers derive the relative one from it and both are
// then finite or not together. With relative -35 and angle 145 the label is followed by -35°
// (145°). The separator is added in either case, so events can be chained on one line.
std::string AppendValveEventText(const std::string& label, const std::string& separator,
                                 double relative, double angle) {
    std::string out = label;
    if (!std::isfinite(angle))
        out += "не определен";
    else
        out += FloatToStr(relative) + "° (" + FloatToStr(angle) + "°)";
    return out + separator;
}

void AddCpxResultLines(TCpxRun& run, TCpxResults& res) {
    if (run.Messages == nullptr) return;
    TResultList& list = *run.Messages;
    if (!list.Empty()) list.Add(TResultTag::Plain, "");
    list.AddInfo("Результаты анализа:");
    list.Add(TResultTag::Plain, Format("Степень сжатия: %.1f : 1", {res.Compression}));
    const double losses = res.Losses;
    // Losses above 15 are printed without decimals and others with one: 12.34 gives 12.3, while
    // 20.4 gives 20.
    std::string text = "Средние потери: ";
    if (std::isnan(losses))
        text += "не определены";
    else
        text += Format(losses > 15 ? "%.0f%%" : "%.1f%%", {losses});
    list.Add(TResultTag::Plain, text);
    const double evo = res.ValveEvents[kCpxExhaustOpens][kCpxEventAngle];
    const double ivc = res.ValveEvents[kCpxIntakeCloses][kCpxEventAngle];
    // Each event is shown relative to 180 or 540 degrees first, then as it was found: an exhaust
    // opening at 145 reads -35, an intake closing at 570 reads +30.
    list.Add(TResultTag::Plain, AppendValveEventText("Откр. вып: ", ", ", evo - 180, evo) +
                                    AppendValveEventText("Закр. вп: ", "", ivc - 540, ivc));
}

// Returns the signed tooth offset, negative for early. Zero is ambiguous by itself: the caller
// must read determined to tell a camshaft in place from a missing valve event.
int AddCamOffsetLine(TResultList& list, const TCpxResults& res, bool& determined) {
    const double evo = res.ValveEvents[kCpxExhaustOpens][kCpxEventAngle];
    const double ivc = res.ValveEvents[kCpxIntakeCloses][kCpxEventAngle];
    determined = false;
    if (!std::isfinite(evo) || !std::isfinite(ivc)) return 0;
    determined = true;
    // One tooth of the camshaft drive per 15 degrees of the crank.
    const std::int64_t t = RoundHalfEven(((evo - 180) + (ivc - 540)) / 2 / 15);
    // Offsets of -35 and +30 average -2.5 degrees, a sixth of a tooth, which rounds to zero and
    // adds no line. Offsets of -60 and 0 average -30, giving -2, two teeth early.
    if (t == 0) return 0;
    const char* const early = "Выпускной и впускной распредвалы установлены на %d зуб(а) раньше";
    const char* const late = "Выпускной и впускной распредвалы установлены на %d зуб(а) позже";
    const std::string tail =
        ". У двигателей с одним распредвалом (SOHC) угол открытия выпускного клапана обычно "
        "симметричен углу закрытия впускного клапана относительно 360°, т.е. численно значения "
        "этих углов примерно равны, например откр. вып: -35° и закр. вп: +30°.";
    list.AddError(Format(std::string(t < 0 ? early : late) + tail, {std::llabs(t)}));
    return static_cast<int>(t);
}

// The verdict rests on the camshaft offset alone; compression and losses do not enter it.
void AddEngineStateLine(TCpxRun& run, TCpxResults& res) {
    if (run.Messages == nullptr) return;
    TResultList& list = *run.Messages;
    if (!list.Empty()) list.Add(TResultTag::Plain, "");
    // The verdict goes before the camshaft line it sums up.
    TResultList cam;
    bool determined = false;
    const bool fault = AddCamOffsetLine(cam, res, determined) != 0;
    if (fault) {
        list.Add(TResultTag::Red, "Состояние двигателя: ");
        // Each line keeps its own tag when it is moved to the run's list.
        for (const std::string& line : cam.Lines()) list.Add(ResultTagOf(line), ResultBody(line));
    } else if (!determined) {
        list.Add(TResultTag::Unknown,
                 "Состояние двигателя: не определено - не возможно определить и сравнить ни одни "
                 "из параметров двигателя.");
    } else {
        list.Add(TResultTag::Green, "Состояние двигателя: норма - не исправностей не обнаружено.");
    }
}

}  // namespace vx
