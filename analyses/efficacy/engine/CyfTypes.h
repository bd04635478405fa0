// The cylinder-efficacy analysis' record, split as the engine uses it: the parameter block
// of the control panel (TCyfPanelPrm), the window's options the analysis reads
// (TCyfOptions), the results model the window draws (TCyfResults) and the working state of
// a run (TCyfRunState, in CyfEngine.h). Positions of samples are 64-bit.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vx {

inline constexpr int kCyfMaxCylinders = 12;
inline constexpr int kCyfPhaseWindows = 6;
inline constexpr int kCyfLoadClasses = 11;
inline constexpr double kCyfNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kCyfInf = std::numeric_limits<double>::infinity();
// A point of a load class whose check box is unchecked: no colour of its own.
inline constexpr std::int32_t kCyfNoColour = 0x1FFFFFFF;

// The control panel's parameter block, fields in the panel's order.
struct TCyfPanelPrm {
    std::uint8_t Fuel = 0;        // 0 petrol, 1 diesel
    std::int32_t SparkAngle = 0;  // degrees, -50..99
    std::uint8_t Cylinders = 4;   // n, 1..12
    std::uint8_t TriggerPos = 0;  // 0-based firing-order position of the trigger cylinder
    std::uint8_t TriggerCylinder = 1;
    std::array<std::uint8_t, kCyfMaxCylinders> Order{1, 3, 4, 2};
    std::int32_t CrankRpm = 300;
    std::int32_t IdleRpm = 800;
    std::int32_t WorkRpm = 1400;
    std::string Pattern;          // at most 26 characters
    std::uint8_t CpsChannel = 0;  // item index of the CPS box (channel 1..8 = 0..7)
    std::uint8_t SyncInput = 0;   // item index of the synchronisation box
    std::int32_t PhaseCount = 0;
    std::array<std::int32_t, kCyfPhaseWindows> PhaseChannels{};
    std::array<std::uint8_t, 8> PhaseFlags{};
};

// The window's options and buttons the analysis reads.
struct TCyfOptions {
    std::uint8_t BarIdle = 5;  // 0..3: last 1, 2, 5, 10 s; 4 the visible part; 5 all
    std::uint8_t BarWork = 1;  // 0 the last load run, 1 all load cycles
    bool LfcToothTdp = false;
    bool ResultPanel = true;
    bool LockDraw = true;
    bool CpsDigitalPeriod = true;
    bool CalcSelect = false;   // btCalcSelect: only the selection
    bool MarkerCycle = false;  // btMarkerCycle: the cycle between the oscilloscope's markers
    bool Debug = false;        // btDebug: diagnostic marks shown
    std::array<bool, kCyfLoadClasses> SaLoadChecked{true, true, true, true, true, true,
                                                    true, true, true, true, true};
    std::string AxisDimension = "сек";  // of the efficacy chart's bottom axis
};

// A chart series: x and y per point.
struct TCyfSeries {
    std::vector<double> X, Y;
    std::size_t Count() const { return X.size(); }
    void Resize(std::size_t n) {
        X.resize(n, kCyfNaN);
        Y.resize(n, kCyfNaN);
    }
    void Clear() {
        X.clear();
        Y.clear();
    }
};

// A diagnostic point on the oscilloscope chart (key 3 of this window).
struct TCyfDbgPoint {
    std::int32_t Channel = 0;  // 0..7, 8 the synchronisation channel
    std::int32_t Key = 3;
    std::int32_t Corner = 0;
    std::string Text;
    std::int32_t Colour = 0;
    double Value = 0;
    double Time = 0;
    bool Visible = false;
};

struct TCyfResults {
    TCyfSeries Rpm;
    TCyfSeries Sa;
    std::vector<std::uint8_t> SaFlags;                       // 1: unreliable pulse
    std::array<TCyfSeries, kCyfMaxCylinders> Cyl;            // by firing-order position
    std::array<std::vector<double>, kCyfMaxCylinders> Bars;  // per position, per cycle

    // Spark advance by load: x rpm, y advance, per point its class, time and colour.
    TCyfSeries SaLoad;
    std::vector<std::uint8_t> SaLoadClass;
    std::vector<double> SaLoadTime;
    std::vector<std::int32_t> SaLoadColour;
    std::array<bool, kCyfLoadClasses> SaLoadEnabled{true, true, true, true, true, true,
                                                    true, true, true, true, true};

    double RpmMin = kCyfInf, RpmMax = -kCyfInf;
    std::int64_t RpmMaxPos = 0;
    double SaMin = kCyfInf, SaMax = -kCyfInf;
    double SaLoadSaMin = kCyfInf, SaLoadSaMax = -kCyfInf;
    double SaLoadRpmMin = kCyfInf, SaLoadRpmMax = -kCyfInf;

    // The bars (per position) and their captions.
    std::vector<double> IdleBars, WorkBars;
    std::string IdleCaption = "Ускорение на холостых";
    std::string WorkCaption = "Ускорение под нагрузкой";
    std::string SaText = "-°  ";
    std::string RpmText = "-   ";
    int BarRepaints = 0;  // bar charts repainted because a value changed

    // Relative compression per position (empty when not computed) and its average curve.
    std::vector<double> Compression;
    TCyfSeries CmpAvr;

    std::vector<TCyfDbgPoint> DebugMarks;
    double DebugMin = kCyfNaN, DebugMax = kCyfNaN;

    // The efficacy chart's data range and that of the spark-advance-by-load chart.
    double ChartMin = kCyfNaN, ChartMax = kCyfNaN;
    double SaLoadAxisMin = kCyfNaN, SaLoadAxisMax = kCyfNaN;

    // Remembered for the data-file block after an offline analysis.
    double SelStart = kCyfNaN, SelEnd = kCyfNaN;
    double Marker1 = kCyfNaN, Marker2 = kCyfNaN;

    // Copies of the tooth tables for use outside a pass.
    std::vector<std::int32_t> SavedPos;
    std::vector<double> SavedAngles;
    std::int64_t SavedBase = 0;
    std::int32_t SavedTeeth = 0;
};

// The texts of the lines.
namespace cyf_text {
inline constexpr const char* kBadMode =
    "Выбран неподдерживаемый режим регистрации. Текущая версия алгоритма анализа "
    "поддерживает только режим самописца.";
inline constexpr const char* kChannelOff =
    "Выключен один или несколько каналов используемых при анализе. Пожалуйста, проверьте "
    "правильность выбора каналов ДПКВ и синхронизации.";
inline constexpr const char* kNoSelection =
    "Выбран анализ только выделенного участка сигнала, но в окне осциллографа не выделен "
    "участок сигнала.";
inline constexpr const char* kTooShort = "Недостаточно данных для выполнения анализа.";
inline constexpr const char* kPhaseOff =
    "Выключен канал %d используемый для построения графика фаз %d. Пожалуйста, проверьте "
    "правильность выбора каналов.";
inline constexpr const char* kBadOrder =
    "Задан неверный порядок работы цилиндров. Пожалуйста, проверьте правильность задания "
    "порядка работы цилиндров.";
inline constexpr const char* kNoResources =
    "Не удалось выполнить подготовку к анализу, возможно, операционной системе не хватает "
    "ресурсов.";
inline constexpr const char* kAmpSmall =
    "Слишком маленькая амплитуда сигнала ДПКВ, сигнал зашумлен, возможно, выбран слишком "
    "большой входной диапазон аналогового канала. Выберите меньший размах входного диапазона.";
inline constexpr const char* kHeavyClip =
    "Сигнал ДПКВ существенно искажен (ограничен снизу / сверху), возможно, выбран слишком "
    "маленький входной диапазон аналогового канала. Выберите больший размах входного "
    "диапазона.";
inline constexpr const char* kSlightClip =
    "Сигнал ДПКВ немного искажен (ограничен снизу / сверху), возможно, выбран слишком "
    "маленький входной диапазон аналогового канала. Выберите больший размах входного "
    "диапазона.";
inline constexpr const char* kDropout =
    "Сигнал ДПКВ периодически пропадает, анализ прекращен, возможно, плохой контакт щупа "
    "подключенного к ДПКВ. Проверьте подключения измерительного щупа к контактам ДПКВ.";
inline constexpr const char* kNotCalibrated =
    "Не удалось выполнить калибровку зубчатого венца, анализ будет не точным. Для калибровки "
    "необходимо плавно увеличить обороты до 3000 об/мин, после чего полностью отпустить "
    "педаль газа, для полного закрытия дроссельной заслонки.";
inline constexpr const char* kRangeSmall =
    "Выбран слишком маленький входной диапазон аналогового канала, сигнал ДПКВ возможно будет "
    "искажен (ограничен снизу / сверху). Выберите больший размах входного диапазона.";
inline constexpr const char* kIdleDiffers =
    "Заданные обороты ХХ (%d об/мин) существенно отличаются от рассчитанных оборотов ХХ (%d "
    "об/мин). Задавайте значение оборотов точнее.";
inline constexpr const char* kIdleDiffersLfc =
    "Заданные обороты ХХ (%d об/мин) существенно отличаются от рассчитанных по МПЦ оборотов "
    "ХХ (%d об/мин). Для дальнейшего анализа будет использоваться рассчитанное значение. "
    "Задавайте значение оборотов точнее.";
inline constexpr const char* kCalibrated = "Калибровка зубчатого венца выполнена.";
inline constexpr const char* kLateStart =
    "Поздний запуск ДВС. Правильный порядок действий: запускаем ДВС, ждем устойчивого ХХ, "
    "потом запускаем запись сигнала.";
inline constexpr const char* kNoPeriod = "Периодичность сигнала ДПКВ до сих пор не определена, ";
inline constexpr const char* kNoPeriodCam =
    "возможно, подключились к датчику распредвала (РВ), вместо ДПКВ.";
inline constexpr const char* kNoPeriodMarkers =
    "возможно, не верно задали границы полного цикла маркерами в окне осциллографа.";
inline constexpr const char* kGapIrregular =
    "В районе пропуска зубьев существенно нарушена периодичность сигнала ДПКВ, т.е. ширина "
    "пропуска зубьев в градусах существенно меняется при изменении оборотов КВ, хотя должна "
    "быть всегда стабильной, например 12°.";
inline constexpr const char* kFewTeeth =
    "Недостаточно зубьев венца, анализ будет не точным. На один цилиндр должно приходится не "
    "менее 6-ти зубьев венца.";
inline constexpr const char* kCamSensor =
    "Рассчитанные значения оборотов по ДПКВ и МПЦ существенно отличаются, возможно, "
    "подключились к датчику распредвала (РВ), вместо ДПКВ.";
inline constexpr const char* kRateLow =
    "Недостаточная частота дискретизации для текущего сигнала ДПКВ, анализ может быть не "
    "точным. Увеличьте частоту дискретизации.";
inline constexpr const char* kFalseMarks =
    "Ложные МПЦ практически не отличаются от истинных, не возможно точно идентифицировать "
    "цилиндры, возможно, подключились к датчику распредвала (РВ), вместо ДПКВ. Используйте "
    "другой цилиндр для синхронизации или задайте границы полного цикла маркерами в окне "
    "осциллографа.";
inline constexpr const char* kUnstableMarks =
    "МПЦ очень не стабильны. Проверьте подключение датчика МПЦ, используйте другой цилиндр "
    "для синхронизации или другой тип сигнала.";
inline constexpr const char* kGearDiffers =
    "Заданные параметры венца (%s) отличаются от рассчитанных параметров венца (%s). "
    "Пожалуйста, проверьте правильность заданных параметров венца.";
inline constexpr const char* kGearText = "Параметры венца: ";
inline constexpr const char* kNoGapTdc =
    "ВМТ не определена: на венце ДПКВ нет пропуска зубьев, от которого отсчитывается ВМТ, "
    "поэтому показатели по цилиндрам не рассчитаны. Для их расчета подключитесь к ДПКВ, "
    "венец которого имеет пропуск зубьев (например, 60-2), и задайте его параметры.";
inline constexpr const char* kIdleSa = "Среднее значение УОЗ на ХХ: ";
inline constexpr const char* kTdcTooth = "Зуб соответствующий ВМТ ц1 по МПЦ и заданному УОЗ: ";
inline constexpr const char* kNoAccess = "Не удалось получить доступ к исходным данным.";
inline constexpr const char* kIdleCaption = "Ускорение на холостых";
inline constexpr const char* kWorkCaption = "Ускорение под нагрузкой";
inline constexpr const char* kRangeTail = " рассчитано в диапазоне: %d … %d об/мин";
inline constexpr const char* kNoCmpWindow =
    "Не удалось найти участок сигнала расчета относительной компрессии. В конце записи "
    "необходимо нажать газ до упора, после чего выключить зажигание, не отпуская педаль газа.";
inline constexpr const char* kCmpChaotic =
    "Не удалось рассчитать относительную компрессию из-за хаотичных колебаний ускорений на "
    "участке сигнала расчета компрессии.";
inline constexpr const char* kStart = "Начало анализа: ";
inline constexpr const char* kStop = "Завершение анализа: ";
inline constexpr const char* kProgressCaption = "Идет анализ…";
inline constexpr const char* kProgressCancel = "Остановить";
}  // namespace cyf_text

}  // namespace vx
