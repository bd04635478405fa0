// The spectrum analyser's run over an oscilloscope snapshot: the checks of the request,
// the window of a power of two, the same-request skip, the unpacking of one channel, the
// spectrum, the source trace (raw or through the drawn filter) with its X values, and the
// spectrogram (or its pending mark). Errors go into the error states the window shows:
// the spectrum's after its 250 ms timer, the spectrogram's at once. RunSpa is the run in
// the engines' one shape, for the window's worker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/common/EngineRun.h"
#include "analyses/common/OscSnapshot.h"
#include "analyses/common/Progress.h"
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

// Cancelled: the progress sink reported a stop; the results are cleared and the next run
// computes even the same request.
enum class TSpaRunResult : std::uint8_t { Done, Skipped, Failed, Cancelled };

// What a run hands on to the next: its request (to skip the same one) and the error states.
struct TSpaMemo {
    TSpaRequest Last;
    TSpaError FftError, SgmError;
    bool ErrorTimer = false;  // the spectrum error's timer is to run
};

class TSpaEngine {
public:
    // One run. ruler: the oscilloscope's ruler (read for the ruler source and for the
    // degrees of its X values); curve: the drawn filter, extended to the spectrum's range
    // when the filter is on. progress, when given, hears the steps and may stop the run.
    TSpaRunResult Calculate(const TOscSnapshot& osc, const TSpaRuler& ruler,
                            const TSpaSettings& settings, TSpaCurve& curve,
                            TProgressSink* progress = nullptr);

    // A setting that changes the result but not the request (filter, dB, page) forces the
    // next run.
    void ClearRequest() { memo_.Last.Kind = TSpaSourceKind::None; }
    const TSpaRequest& LastRequest() const { return memo_.Last; }
    const TSpaMemo& Memo() const { return memo_; }
    // An engine that goes on from another's runs (its arrays stay its own).
    void SetMemo(const TSpaMemo& memo) { memo_ = memo; }

    // The spectrum error's timer fired: its panel shows.
    void ErrorTimerFired();
    bool ErrorTimerRunning() const { return memo_.ErrorTimer; }
    const TSpaError& FftError() const { return memo_.FftError; }
    const TSpaError& SgmError() const { return memo_.SgmError; }

    // Results of the last successful run (cleared by an error).
    TSpaWindow Window;
    double Rate = 0;                 // fs (Hz)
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

    TSpaMemo memo_;
    // Work arrays kept from run to run, so that a recompute reuses their memory: the
    // unpacked window, and the transform.
    std::vector<double> values_, re_, im_;
    TSpaRealFft fft_;
};

// Everything a run reads, taken in the GUI thread: the snapshot, the crank-angle ruler and
// the drawn filter. Packets the snapshot holds in memory are copied (a live frame's buffer
// is refilled while the run goes) and a record's file is held by a descriptor of its own
// (the oscilloscope may close its one meanwhile): an input is never copied.
struct TSpaInput {
    TOscSnapshot Snapshot;
    TSpaRuler Ruler;
    TSpaCurve Curve;

    TSpaInput(const TOscSnapshot& snapshot, TSpaRuler ruler, TSpaCurve curve);
    ~TSpaInput();
    TSpaInput(const TSpaInput&) = delete;
    TSpaInput& operator=(const TSpaInput&) = delete;

private:
    std::vector<std::uint8_t> packets_;
    int file_ = -1;
};

// What a run gives the window: the engine as the run left it (the series, the request and
// the error states) and the drawn filter as the run extended it. Outcome Skipped (the same
// request) or Cancelled: the window keeps what it shows.
struct TSpaResult {
    TSpaRunResult Outcome = TSpaRunResult::Skipped;
    TSpaEngine Engine;
    TSpaCurve Curve;
};
using TSpaCalcRun = TEngineRun<TSpaResult, TNoViewStep>;

// The run in the engines' one shape. engine: the state it starts from, the request and error
// states of the run the window shows (SetMemo), with arrays whose memory the run reuses; it
// comes back in Result.Engine.
TSpaCalcRun RunSpa(const TSpaInput& input, const TSpaSettings& settings, TProgressSink& progress,
                   TSpaEngine engine = {});

}  // namespace vx
