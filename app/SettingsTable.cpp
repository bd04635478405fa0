/*
 * Describes plain settings as table rows whose last two fields are small functions reading and
 * writing the target as a double, so one loop can serve flags, numbers and colours alike. A caller
 * walks the span or finds a row by control name, passes a spin value through ClampSetting and then
 * hands it to the row's Set. Settings live in two places: behind the pointers in Targets, or
 * directly in the View working copy. A missing place reads as NaN and swallows writes, so the same
 * loop works on partly filled data. The table is constant and keeps no state between calls.
 */
#include "app/SettingsTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace vx {
namespace {

// The "no target" answer of the getters. Zero would not do, since it is a real value for a check
// or an angle. NaN compares unequal to everything, itself included, so a caller has to test it
// with std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Converts the common double back to the type of the target field, which the setter macros deduce
// from the field itself. The cast to a whole-number type cuts the fraction off, so 2.9 would
// become 2; ClampSetting has to round first where that matters. NaN must not be passed in: it
// would read as true for a bool, and its conversion to an integer is undefined.
template <typename T>
T FromDouble(double v) {
    // The choice is made at compile time, per target type. A flag turns on for anything but zero,
    // so a check or radio row needs no exact 1.
    if constexpr (std::is_same_v<T, bool>)
        return v != 0;
    else
        return static_cast<T>(v);
}

}  // namespace

// A target among the other units' settings (may be missing).
#define UNIT(field)                                                                           \
    [](const TSettingData& d) {                                                               \
        return d.Targets && d.Targets->field ? static_cast<double>(*d.Targets->field) : kNaN; \
    },                                                                                        \
        [](TSettingData& d, double v) {                                                       \
            if (d.Targets && d.Targets->field)                                                \
                *d.Targets->field =                                                           \
                    FromDouble<std::remove_cvref_t<decltype(*d.Targets->field)>>(v);          \
        }
// A field of the working copy.
#define VIEW(field)                                                                           \
    [](const TSettingData& d) { return d.View ? static_cast<double>(d.View->field) : kNaN; }, \
        [](TSettingData& d, double v) {                                                       \
            if (d.View)                                                                       \
                d.View->field = FromDouble<std::remove_cvref_t<decltype(d.View->field)>>(v);  \
        }
// One element of ReadDataFileMode.
#define MODE(bit)                                                                               \
    [](const TSettingData& d) {                                                                 \
        return d.Targets && d.Targets->ReadDataFileMode                                         \
                   ? static_cast<double>((*d.Targets->ReadDataFileMode >> (bit)) & 1u)          \
                   : kNaN;                                                                      \
    },                                                                                          \
        [](TSettingData& d, double v) {                                                         \
            if (!d.Targets || !d.Targets->ReadDataFileMode) return;                             \
            TReadDataFileSet& m = *d.Targets->ReadDataFileMode;                                 \
            m = static_cast<TReadDataFileSet>(v != 0 ? m | (1u << (bit)) : m & ~(1u << (bit))); \
        }

namespace {

using K = TSettingKind;
// Upper limit of the colour rows, which have no real range: ClampSetting returns their value
// before it looks at Min or Max. In the table below, UNIT, VIEW and MODE each expand to two
// lambdas without captures, which is what lets them become the plain function pointers Get and
// Set. MODE rows share one bit set and change a single bit: with the set at 3, turning bit 2 on
// gives 7, and turning bit 1 off gives 1. Their defaults switch on bits 0, 1, 3 and 4, which
// together make 27.
constexpr double kInf = std::numeric_limits<double>::infinity();

// clang-format off
const TSettingRow kRows[] = {
    // ---- 0x01 general ----
    {og::General, "cbShowHint", "Показывать всплывающие подсказки", "Общие параметры настройки", K::Check, nullptr, 0, 0, 1, true, false, "", UNIT(ShowHint)},
    {og::General, "cbMessageNoInit", "Сообщать о невозможности инициализации устройства", "Общие параметры настройки", K::Check, nullptr, 1, 0, 1, true, false, "", UNIT(MessageNoInit)},
    {og::General, "cbRestoreReadPrm", "Восстанавливать параметры процесса регистрации", "Файлы данных", K::Check, nullptr, 1, 0, 1, true, false, "", MODE(0)},
    {og::General, "cbRestoreAxisAddPrm", "Восстанавливать дополнительные параметры осей", "Файлы данных", K::Check, nullptr, 1, 0, 1, true, false, "", MODE(1)},
    {og::General, "cbRestoreAxisSecPrm", "Восстанавливать вспомогательные параметры осей", "Файлы данных", K::Check, nullptr, 0, 0, 1, true, false, "", MODE(2)},
    {og::General, "cbRestoreOscRulerPrm", "Восстанавливать основные параметры линейки", "Файлы данных", K::Check, nullptr, 1, 0, 1, true, false, "", MODE(3)},
    {og::General, "cbRestoreChOptions", "Восстанавливать настройки аналоговых и логических каналов", "Файлы данных", K::Check, nullptr, 1, 0, 1, true, false, "", MODE(4)},
    // ---- 0x02 oscilloscope ----
    {og::Osc, "cbOscSetFocusCtrl", "Передавать фокус элементам настройки канала", "Общие", K::Check, nullptr, 0, 0, 1, true, false, "", UNIT(SetFocusCtrl)},
    {og::Osc, "rbOscShowSelect", "Границы выделенного участка", "Отображать", K::Radio, "rbOscShowMarker", 0, 0, 1, true, false, "", UNIT(MarkerOrSelect)},
    {og::Osc, "rbOscShowRpm", "Эквивалентная частота вращение коленчатого вала", "Эквивалентная частота", K::Radio, "rbOscShowFrec", 0, 0, 1, true, false, "", UNIT(EquivalentBand)},
    {og::Osc, "seOscRpmAngle", "Для угла поворота КВ:", "Эквивалентная частота", K::Spin, nullptr, 720, 3, 720, true, false, "°", UNIT(EquivRpmAngle)},
    // ---- 0x04 ruler ----
    {og::Ruler, "seRulerMin", "Минимум шкалы:", "Шкала", K::Spin, nullptr, 0, -1500, 3, false, true, "°", VIEW(Ruler.Minimum)},
    {og::Ruler, "seRulerMax", "Максимум шкалы:", "Шкала", K::Spin, nullptr, 720, 6, 3000, false, true, "°", VIEW(Ruler.Maximum)},
    {og::Ruler, "seRulerAngleOC", "Откр. вып:", "Фазы", K::Spin, nullptr, 0, -90, 90, false, true, "°", VIEW(Ruler.OC)},
    {og::Ruler, "seRulerAngleCO", "Закр. вып:", "Фазы", K::Spin, nullptr, 0, -90, 90, false, true, "°", VIEW(Ruler.CO)},
    {og::Ruler, "seRulerAngleOO", "Откр. вп:", "Фазы", K::Spin, nullptr, 0, -90, 90, false, true, "°", VIEW(Ruler.OO)},
    {og::Ruler, "seRulerAngleCC", "Закр. вп:", "Фазы", K::Spin, nullptr, 0, -90, 90, false, true, "°", VIEW(Ruler.CC)},
    {og::Ruler, "rbRulerMarkingTotal", "Все цилиндры", "Разметка", K::Radio, "rbRulerMarkingSingle", 0, 0, 1, true, true, "", VIEW(Ruler.CylinderMarking)},
    {og::Ruler, "cbRulerShowOC", "Откр. вып.", "Фазы", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeMarking[0])},
    {og::Ruler, "cbRulerShowCO", "Закр. вып.", "Фазы", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeMarking[2])},
    {og::Ruler, "cbRulerShowOO", "Откр. вп.", "Фазы", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeMarking[1])},
    {og::Ruler, "cbRulerShowCC", "Закр. вп.", "Фазы", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeMarking[3])},
    {og::Ruler, "cbRulerShowDP", "Разметку мертвых точек", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.DeadPointVisible)},
    {og::Ruler, "cbRulerShowVT", "Разметку фаз", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeVisible)},
    {og::Ruler, "cbRulerShowArrow", "Стрелки", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeArrow)},
    {og::Ruler, "cbRulerShowIcon", "Пиктограммы", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeIcon)},
    {og::Ruler, "cbRulerShowAbsAngle", "Абсолютный угол", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeAbsAngle)},
    {og::Ruler, "cbRulerShowRelAngle", "Относительный угол", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeRelAngle)},
    {og::Ruler, "cbRulerShowCylinder", "Номер цилиндра", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.ValveTimeCylinder)},
    {og::Ruler, "cbRulerShowTab", "Таблицу углов", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.VisibleTableBox)},
    {og::Ruler, "cbRulerShowPhs", "Таблицу фаз", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.VisiblePhaseBox)},
    {og::Ruler, "cbRulerShowImg", "Изображение эталона", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.VisibleImageBox)},
    {og::Ruler, "cbRulerShowRpmAvr", "Средние обороты", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.RpmAvr)},
    {og::Ruler, "cbRulerShowRpmCyl", "Мгновенные обороты", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.RpmCyl)},
    {og::Ruler, "cbRulerShowRangeOpen", "Зн.откр.", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.RangeOpen)},
    {og::Ruler, "cbRulerShowRangeOverlap", "Зн.перек.", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.RangeOverlap)},
    {og::Ruler, "cbRulerShowRangeValid", "Допустимый диапазон", "Показывать", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.RangeValid)},
    {og::Ruler, "cbRulerShowBox", "Положение маркеров", "Блок маркеров", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.VisibleMarkerBox)},
    {og::Ruler, "rbRulerBoxAlignVr", "Вертикально", "Блок маркеров", K::Radio, "rbRulerBoxAlignHr", 0, 0, 1, true, true, "", VIEW(Ruler.MarkerBoxAlign)},
    {og::Ruler, "seRulerSparkAngle", "УОЗ:", "Параметры автомобиля", K::Spin, nullptr, 0, 0, 90, false, true, "°", VIEW(Ruler.SparkAngle)},
    {og::Ruler, "cbRulerVvt", "VVT", "Параметры автомобиля", K::Check, nullptr, 0, 0, 1, true, true, "", VIEW(Ruler.RangeVvt)},
    {og::Ruler, "seRulerValveCount", "К/ц:", "Параметры автомобиля", K::Spin, nullptr, 2, 2, 8, true, false, "", UNIT(RulerValveCount)},
    {og::Ruler, "seRulerToothCount", "Кол-во зубьев:", "Параметры автомобиля", K::Spin, nullptr, 60, 1, 999, true, false, "", UNIT(RulerToothCount)},
    {og::Ruler, "seRulerToothSkip", "Пропущенных:", "Параметры автомобиля", K::Spin, nullptr, 2, 1, 9, true, false, "", UNIT(RulerToothSkip)},
    {og::Ruler, "seRulerToothTdp", "Зуб ВМТ:", "Параметры автомобиля", K::Spin, nullptr, 20, 1, 999, true, false, "", UNIT(RulerToothTdp)},
    // ---- 0x08 analyses ----
    {og::Analyze, "seSecTimePresence", "Время присутствия сигнала:", "Вторичное напряжение", K::Spin, nullptr, 5, 2, 10, true, false, "сек", UNIT(TimePresence)},
    {og::Analyze, "seSecTimeContShow", "Время отсутствия до показа:", "Вторичное напряжение", K::Spin, nullptr, 2, 1, 10, true, false, "сек", UNIT(TimeContShow)},
    {og::Analyze, "seSecTimeAbsence", "Время отсутствия до перехода:", "Вторичное напряжение", K::Spin, nullptr, 10, 2, 20, true, false, "сек", UNIT(TimeAbsence)},
    {og::Analyze, "cbSecLockDraw", "Прорисовка исходных данных во время анализа", "Вторичное напряжение", K::Check, nullptr, 1, 0, 1, true, false, "",
     [](const TSettingData& d) { return d.Targets && d.Targets->LockDraw ? (*d.Targets->LockDraw ? 0.0 : 1.0) : kNaN; },
     [](TSettingData& d, double v) { if (d.Targets && d.Targets->LockDraw) *d.Targets->LockDraw = v == 0; }},
    {og::Analyze, "cbSecRestoreOpt", "Восстанавливать настройки из файла данных", "Вторичное напряжение", K::Check, nullptr, 1, 0, 1, true, false, "", UNIT(SecRestoreOpt)},
    {og::Analyze, "cbSecAutoPolarity", "Автоматическая инверсия исходных данных", "Вторичное напряжение", K::Check, nullptr, 1, 0, 1, true, false, "", UNIT(AutoPolarity)},
    {og::Analyze, "cbCyfRestoreOpt", "Восстанавливать настройки из файла данных", "Эффективность работы цилиндров", K::Check, nullptr, 1, 0, 1, true, false, "", UNIT(CyfRestoreOpt)},
    {og::Analyze, "cbCmpRestoreOpt", "Восстанавливать настройки из файла данных", "Сравнение цилиндров", K::Check, nullptr, 1, 0, 1, true, false, "", UNIT(CmpRestoreOpt)},
    {og::Analyze, "cbSpaRestoreOpt", "Восстанавливать настройки из файла данных", "Анализатор спектра", K::Check, nullptr, 1, 0, 1, true, false, "", UNIT(SpaRestoreOpt)},
    {og::Analyze, "cbPwrRestoreOpt", "Восстанавливать настройки из файла данных", "Электрооборудование", K::Check, nullptr, 1, 0, 1, true, false, "", UNIT(PwrRestoreOpt)},
    // ---- 0x10 colours ----
    {og::Colors, "ceChartBg", "Цвет фона:", "Экран", K::Color, nullptr, double(clWhite), 0, kInf, true, false, "", VIEW(ChartBg)},
    {og::Colors, "ceChartFrame", "Цвет рамки:", "Экран", K::Color, nullptr, double(clBlack), 0, kInf, true, false, "", VIEW(ChartFrame)},
    {og::Colors, "ceAxisX", "Цвет оси X:", "Экран", K::Color, nullptr, double(clBlack), 0, kInf, true, false, "", VIEW(AxisX)},
    {og::Colors, "ceAxisXName", "Цвет имя оси X:", "Экран", K::Color, nullptr, double(clBlack), 0, kInf, true, false, "", VIEW(AxisXName)},
    {og::Colors, "ceAxisXGrid", "Цвет сетки оси X:", "Экран", K::Color, nullptr, double(clSilver), 0, kInf, true, false, "", VIEW(AxisXGrid)},
    {og::Colors, "cbShowAxisXGrid", "Отображать сетку оси X", "Экран", K::Check, nullptr, 1, 0, 1, true, false, "", VIEW(AxisXGridVisible)},
    {og::Colors, "ceSelectBg", "Цвет фона:", "Выделенная область", K::Color, nullptr, double(RGB(167, 177, 203)), 0, kInf, true, false, "", VIEW(SelectBg)},
    {og::Colors, "ceSelectMarker", "Цвет маркеров:", "Выделенная область", K::Color, nullptr, double(clSkyBlue), 0, kInf, true, false, "", VIEW(SelectMarker)},
    {og::Colors, "seSelectTrans", "Прозрачность:", "Выделенная область", K::Spin, nullptr, 70, 20, 90, true, false, "%", VIEW(SelectTransparency)},
    {og::Colors, "ceMarker1", "Маркер 1:", "Цвета маркеров", K::Color, nullptr, double(clPurple), 0, kInf, true, false, "", VIEW(Marker1Color)},
    {og::Colors, "ceMarker2", "Маркер 2:", "Цвета маркеров", K::Color, nullptr, double(clGreen), 0, kInf, true, false, "", VIEW(Marker2Color)},
};
// clang-format on

}  // namespace

// Gives a view of the static table, so nothing is copied and the rows stay valid for the whole
// run. Rows of one group stand together, in the order general, oscilloscope, ruler, analyses,
// colours. Two details matter when rows are edited: cbSecLockDraw is stored inverted, so a checked
// box (1) writes false to LockDraw and an unchecked one writes true; and the valve marks use the
// ValveTimeMarking indexes 0, 2, 1, 3 in row order, not 0 to 3.
std::span<const TSettingRow> SettingRows() {
    // The span takes its length from the array, so an added row is picked up with no count to
    // update.
    return kRows;
}

// Looks a row up by the object name of its control. The name is the key because captions repeat:
// "Восстанавливать настройки из файла данных" stands in five analysis rows. Either button of a
// radio pair finds the shared row, so "rbOscShowMarker" returns the row of "rbOscShowSelect"; the
// caller compares the name with Control to learn whether the button stands for 1 or 0.
const TSettingRow* FindSettingRow(std::string_view control) {
    // A linear search is enough for a table this small. The first match wins, so a control name
    // may appear once only, as Control or as Pair. Pair is tested for null first because comparing
    // a string_view with a null pointer is undefined, and rows other than radios have no pair.
    for (const TSettingRow& r : kRows)
        if (control == r.Control || (r.Pair && control == r.Pair)) return &r;
    // Settings kept outside the table end up here as well, so the result has to be checked before
    // use.
    return nullptr;
}

// Brings a typed number into the form its row allows. It only computes: the caller still has to
// pass the result to Set, which does no range check of its own.
double ClampSetting(const TSettingRow& row, double value) {
    // Checks, radios and colours pass through unchanged; their Min and Max are not enforced here.
    if (row.Kind != TSettingKind::Spin) return value;
    // The limits are fixed per row and do not look at other rows. For the ruler scale this is
    // still enough to keep the ends in order: the minimum stops at 3 and the maximum starts at 6,
    // so at least 3 degrees remain between them whatever is typed.
    value = std::clamp(value, row.Min, row.Max);
    // Rounding comes after clamping and cannot leave the range, because the limits of the integer
    // spin rows are whole numbers. For the transparency row (20 to 90), 95.4 gives 90, 20.5 gives
    // 20 and 21.5 gives 22. The ruler angles held in the working copy are not integer rows and
    // keep their fraction.
    return row.Integer ? std::nearbyint(value) : value;
}

}  // namespace vx
