// The spectrum analyser's run over an oscilloscope snapshot: the checks of the request,
// the window of a power of two, the same-request skip, the unpacking of one channel, the
// spectrum, the source trace (raw or through the drawn filter) with its X values, and the
// spectrogram (or its pending mark). Errors go into the error states the window shows:
// the spectrum's after its 250 ms timer, the spectrogram's at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "analyses/spectrum/engine/SpaCalc.h"
#include "analyses/spectrum/engine/SpaFilter.h"
#include "analyses/spectrum/engine/Spectrogram.h"

namespace vx {

// The range analysed: what the oscilloscope shows, its selection, or the ruler's band.
enum class TSpaSourceKind : std::uint8_t { None = 0, Screen = 1, Selection = 2, Ruler = 3 };

// The window's settings a run reads.
struct TSpaSettings {
    TSpaSourceKind Source = TSpaSourceKind::Screen;
    int ChannelItem = 0;  // 0: the oscilloscope's active channel, k: channel k - 1
    bool dB = false;
    bool FilterOn = false;
    bool SpectrogramPage = false;  // the spectrogram's page is the active one
};

// What a run remembers of its request, to skip the same one.
struct TSpaRequest {
    TSpaSourceKind Kind = TSpaSourceKind::None;  // None forces the next run
    int Channel = 0;
    double Slope = 0, Offset = 0;
    std::int64_t Start = 0, End = 0;
    std::size_t TableLength = 0;
    double TableSum = 0;
};

// An error panel: caption (bold) and text.
struct TSpaError {
    std::string Caption, Text;
    bool Visible = false;
};

// The error captions and texts.
namespace spa_text {
inline constexpr const char* kNoSelection = "Нет выделенного участка сигнала";
inline constexpr const char* kRulerHidden = "Скрыта линейка";
inline constexpr const char* kChannelOff = "Выключен аналоговый канал";
inline constexpr const char* kBadChannel = "Выбран неподдерживаемый канал";
inline constexpr const char* kNoData = "Нет исходных данных";
inline constexpr const char* kTooShort = "Не достаточно данных";
inline constexpr const char* kTooLong = "Слишком большой участок сигнала";
inline constexpr const char* kAborted = "Аварийное завершение процесса анализа";
inline constexpr const char* kNoSelectionText =
    "Выбран спектральный анализ выделенного участка сигнала, но в окне осциллографа не "
    "выделен участок сигнала. Для выполнения анализа либо выберите анализ видимого на экране "
    "сигнала, либо выделите участок сигнала в окне осциллографа.";
inline constexpr const char* kRulerHiddenText =
    "Выбран спектральный анализ участка сигнала в пределах границ линейки, но в окне "
    "осциллографа линейка скрыта. Для выполнения анализа либо выберите анализ видимого на "
    "экране сигнала, либо разрешите отображение линейки в окне осциллографа.";
inline constexpr const char* kChannelOffText =
    "Выбран выключенный аналоговый канал. Для выполнения анализа либо выберите другой "
    "аналоговый канал, либо включите искомый аналоговый канал в окне осциллографа.";
inline constexpr const char* kBadChannelText =
    "Поддерживаться только аналоговые каналы (1…8). Для выполнения анализа либо выберите один "
    "из аналоговых каналов в списке, либо выберите один из аналоговых каналов в качестве "
    "активного канала в окне осциллографа.";
inline constexpr const char* kNoDataText =
    "Выбран канал не содержащий данных. Для выполнения анализа либо выберите другой канал, "
    "либо запустите процесс регистрации в окне осциллографа.";
inline constexpr const char* kTooShortText =
    "Заданный участок сигнала слишком маленький (минимум 256 отсчетов). Пожалуйста, "
    "расширите границы искомого участка сигнала, например, уменьшив масштаб, увеличив "
    "выделенный участок сигнала или растянув линейку в окне осциллографа.";
inline constexpr const char* kTooLongText =
    "Заданный участок сигнала слишком большой (максимум 1 048 576 отсчетов), что значительно "
    "замедлит выполнения анализа. Пожалуйста, сузьте границы искомого участка сигнала, "
    "например, увеличив масштаб, уменьшив выделенный участок сигнала или сузив линейку в "
    "окне осциллографа, либо используйте меньшую частоту дискретизации.";
inline constexpr const char* kSgmTooShortText =
    "Недостаточно данных для прорисовки спектрограммы (минимум 512 отсчетов). Пожалуйста, "
    "расширите границы искомого участка сигнала, например, уменьшив масштаб, увеличив "
    "выделенный участок сигнала или растянув линейку в окне осциллографа.";
}  // namespace spa_text

// The channel a combo item stands for (the active channel for item 0).
int SpaChannelOf(const TOscSnapshot& osc, int item);
// The chosen channel is an analogue channel switched off in the oscilloscope (the combo's
// red frame).
bool SpaChannelSwitchedOff(const TOscSnapshot& osc, int item);

enum class TSpaRunResult : std::uint8_t { Done, Skipped, Failed };

class TSpaEngine {
public:
    // One run. ruler: the oscilloscope's ruler (read for the ruler source and for the
    // degrees of its X values); curve: the drawn filter, extended to the spectrum's range
    // when the filter is on.
    TSpaRunResult Calculate(const TOscSnapshot& osc, const TSpaRuler& ruler,
                            const TSpaSettings& settings, TSpaCurve& curve);

    // A setting that changes the result but not the request (filter, dB, page) forces the
    // next run.
    void ClearRequest() { last_.Kind = TSpaSourceKind::None; }
    const TSpaRequest& LastRequest() const { return last_; }

    // The spectrum error's timer fired: its panel shows.
    void ErrorTimerFired();
    bool ErrorTimerRunning() const { return errorTimer_; }
    const TSpaError& FftError() const { return fftError_; }
    const TSpaError& SgmError() const { return sgmError_; }

    // Results of the last successful run (cleared by an error).
    TSpaWindow Window;
    double Rate = 0;  // fs (Hz)
    std::vector<double> FftX, FftY;  // srFft: Hz, the channel's unit or dB
    double FftPeak = 0;              // the 0 dB reference
    std::vector<double> SrcX, SrcY;  // srSrc: s or degrees; samples, filtered or raw
    bool SrcDegrees = false;         // the X values are the ruler's degrees
    TSpaFreqUnit FreqUnit;           // of the spectrogram's frequency axis
    TSpectrogram Sgm;
    bool SgmPending = false;  // computed when the spectrogram's page is shown

private:
    TSpaRunResult Fail(const char* caption, const std::string& text);
    // An error releases the spectrogram's memory; a run keeps it for its own arrays.
    void ClearSeries(bool release);
    void SgmFail(const char* caption, const std::string& text);

    TSpaRequest last_;
    TSpaError fftError_, sgmError_;
    bool errorTimer_ = false;
    // Work arrays kept from run to run, so that a recompute reuses their memory: the
    // unpacked window, and the transform.
    std::vector<double> values_, re_, im_;
    TSpaRealFft fft_;
};

}  // namespace vx
