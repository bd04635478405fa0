/*
 * Turns one channel of an oscilloscope snapshot into a spectrum, a source trace and a spectrogram.
 * Calculate first passes the request through its checks, then reduces it to an even sample range
 * and a window, and compares that with the remembered request; up to there a skipped run has
 * changed nothing. After that the data flows from values_ through the transform in re_ and im_
 * into the public series, with arrays swapped instead of copied at the end. The memo ties runs
 * together: failure and cancellation both reset its request, so the next run computes again.
 * RunSpa wraps this for a worker, reading from a TSpaInput that owns its packets and descriptor.
 */
#include "analyses/spectrum/engine/SpaEngine.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "analyses/common/Messages.h"
#include "analyses/common/ReusedBuffer.h"
#include "core/samples/Unpack.h"

namespace vx {

namespace {

// Sizes v to n. Memory it has to take anew is asked for as huge pages before its first
// write (the write of fresh memory, page by page, costs more than the whole run on
// memory already touched); advice only: without huge pages the memory serves as well.
void SizeLarge(std::vector<double>& v, std::size_t n) {
    // Growing drops the old contents first, so reserve has nothing to copy; callers must treat the
    // values as lost and overwrite them.
    if (v.capacity() < n) {
        v.clear();
        v.shrink_to_fit();
        v.reserve(n);
        AdviseHugePages(v.data(), n * sizeof(double));
    }
    v.resize(n);
}

}  // namespace

// Item 0 follows the active channel, other items are shifted by one: item 3 gives channel 2. The
// result is not range-checked here.
int SpaChannelOf(const TOscSnapshot& osc, int item) {
    return item == 0 ? osc.ActiveChannel : item - 1;
}

bool SpaChannelSwitchedOff(const TOscSnapshot& osc, int item) {
    const int ch = SpaChannelOf(osc, item);
    // A channel outside 0..7 counts as not switched off, which keeps the index in bounds and
    // leaves Calculate to report it as unsupported.
    return ch >= 0 && ch < 8 && !osc.ChannelOn[static_cast<std::size_t>(ch)];
}

void TSpaEngine::ClearSeries(bool release) {
    // A run that goes on to fill the series keeps their sizes: it overwrites them, and
    // resizing a cleared array would zero it first.
    if (release) {
        FftX.clear();
        FftY.clear();
        SrcX.clear();
        SrcY.clear();
        Sgm.Release();
    } else {
        Sgm.Clear();
    }
}

// Forgetting the request matters as much as the text: otherwise repeating it after the failure
// would be skipped, with the series already cleared.
TSpaRunResult TSpaEngine::Fail(const char* caption, const std::string& text) {
    ClearSeries(true);
    memo_.Last.Kind = TSpaSourceKind::None;
    memo_.FftError.Caption = caption;
    memo_.FftError.Text = text;
    memo_.ErrorTimer = true;  // restarted: the panel shows when it fires
    return TSpaRunResult::Failed;
}

// Unlike Fail, this keeps the remembered request and the spectrum, and its panel is visible at
// once, without the timer.
void TSpaEngine::SgmFail(const char* caption, const std::string& text) {
    Sgm.Release();
    memo_.SgmError = {caption, text, true};
}

// A successful unpack clears the flag, so a timer firing late finds nothing to show.
void TSpaEngine::ErrorTimerFired() {
    if (!memo_.ErrorTimer) return;
    memo_.ErrorTimer = false;
    memo_.FftError.Visible = true;
}

TSpaRunResult TSpaEngine::Calculate(const TOscSnapshot& osc, const TSpaRuler& ruler,
                                    const TSpaSettings& settings, TSpaCurve& curve,
                                    TProgressSink* progress) {
    using namespace spa_text;
    const TSpaSourceKind kind = settings.Source;
    if (kind == TSpaSourceKind::Selection && !osc.SelectionActive)
        return Fail(kNoSelection, kNoSelectionText);
    if (kind == TSpaSourceKind::Ruler && !ruler.Visible)
        return Fail(kRulerHidden, kRulerHiddenText);
    if (SpaChannelSwitchedOff(osc, settings.ChannelItem)) return Fail(kChannelOff, kChannelOffText);
    const int ch = SpaChannelOf(osc, settings.ChannelItem);
    if (ch < 0 || ch >= 8) return Fail(kBadChannel, kBadChannelText);
    const auto c = static_cast<std::size_t>(ch);
    if (osc.Header.ChannelOn[c] == 0) return Fail(kNoData, kNoDataText);

    double from = osc.ViewMin, to = osc.ViewMax;
    if (kind == TSpaSourceKind::Selection) {
        from = osc.SelectionStart;
        to = osc.SelectionEnd;
    } else if (kind == TSpaSourceKind::Ruler) {
        from = ruler.StartTime;
        to = ruler.EndTime;
    }
    const std::int64_t count = osc.Header.Samples;
    const std::int64_t start = SpaIndex(from, osc.DataMin, osc.DataMax, count);
    const std::int64_t end = SpaIndex(to, osc.DataMin, osc.DataMax, count);
    TSpaWindow w;
    switch (ChooseSpaWindow(start, end, count, w)) {
        case TSpaWindowCheck::TooShort:
            return Fail(kTooShort, kTooShortText);
        case TSpaWindowCheck::TooLong:
            return Fail(kTooLong, kTooLongText);
        case TSpaWindowCheck::Ok:
            break;
    }

    const bool isRuler = kind == TSpaSourceKind::Ruler;
    TUnpackPrm prm;
    // The sensor coefficients are needed before unpacking because slope and offset are part of the
    // request compared below.
    SensorCoefs(osc, prm.Slope, prm.SensorOffset);
    TSpaRequest req{kind,
                    ch,
                    prm.Slope[c],
                    prm.SensorOffset[c],
                    w.Start,
                    w.End,
                    isRuler ? ruler.TableLength() : 0,
                    isRuler ? ruler.TableSum() : 0};
    const TSpaRequest& last = memo_.Last;
    // Screen and selection runs match each other when their windows agree, since both give X in
    // seconds. A ruler run matches only another ruler run with the same table length and sum,
    // because its X values are degrees.
    if (last.Kind != TSpaSourceKind::None && last.Channel == req.Channel &&
        last.Slope == req.Slope && last.Offset == req.Offset && last.Start == req.Start &&
        last.End == req.End && (last.Kind == TSpaSourceKind::Ruler) == isRuler &&
        (!isRuler || (last.TableLength == req.TableLength && last.TableSum == req.TableSum)))
        return TSpaRunResult::Skipped;
    // The steps a sink hears: unpacked, transformed, filtered (then the spectrogram).
    constexpr std::int64_t kSteps = 4;
    // Without a sink nothing can stop the run. A false Step clears the series and the request, so
    // a half-finished result is not taken for a complete one.
    const auto stopped = [&](std::int64_t done) {
        if (progress == nullptr || progress->Step(done, kSteps)) return false;
        ClearSeries(true);
        memo_.Last.Kind = TSpaSourceKind::None;
        return true;
    };

    prm.First = w.Start;
    prm.End = w.End;
    prm.Wanted[c] = 1;
    prm.Inverse[c] = osc.Inverted[c] ? 1 : 0;
    const auto N = static_cast<std::size_t>(w.N);
    SizeLarge(values_, N);
    prm.Buffers[c] = values_.data();
    TUnpackResult res;
    // Fewer samples than the window asks for is a failure too, as the transform needs exactly N
    // values.
    if (!Unpack(osc.Source, prm, res) || res.Count != w.N) return Fail(kAborted, kSupportSentence);
    if (stopped(1)) return TSpaRunResult::Cancelled;
    memo_.ErrorTimer = false;
    memo_.FftError.Visible = false;
    ClearSeries(false);
    // Stored only after the comparison, because last refers to this very object; a later Fail or
    // stop resets its kind.
    memo_.Last = req;

    const double fs = osc.Header.Rate;
    Rate = fs;
    Window = w;
    // The bins of real values at half the cost (the upper half is not needed: the filter
    // makes it the mirror image).
    SizeLarge(re_, N);
    SizeLarge(im_, N);
    SizeLarge(FftY, N / 2);
    SizeLarge(FftX, N / 2);
    SizeLarge(SrcX, N);
    // FftPeak is taken from the magnitudes before the dB conversion, which needs it as its
    // reference.
    if (!fft_.Forward(values_, re_, im_, FftY, FftPeak)) return Fail(kAborted, kSupportSentence);
    if (stopped(2)) return TSpaRunResult::Cancelled;
    SpaFrequencies(fs, w.N, FftX);
    if (settings.dB) SpaDecibels(FftY, FftPeak);

    bool filtered = false;
    if (settings.FilterOn) {
        // The curve must span the bins from 0 to just below fs / 2: at 1000 Hz and N = 256 the
        // last one is 127 * 1000 / 256 = 496.09375 Hz.
        const double lo = FftX.front(), hi = FftX.back();
        if (curve.Count() < 2) curve = DefaultSpaCurve(lo, hi);
        ExtendSpaCurve(curve, lo, hi);
        filtered = FilterSpectrum(curve, w.N, fs, re_.data(), im_.data(), fft_);
        // The filter leaves the samples in re_, which becomes the trace. FftY was made earlier and
        // so still shows the unfiltered signal.
        if (filtered) SrcY.swap(re_);
    }
    if (stopped(3)) return TSpaRunResult::Cancelled;
    SrcDegrees = isRuler;
    // The window's start as time: index 5000 at 10000 Hz with DataMin -0.2 gives 0.3 s.
    SpaSourceX(static_cast<double>(w.Start) / fs + osc.DataMin, fs, w.N, isRuler ? &ruler : nullptr,
               SrcX);
    FreqUnit = SpaFreqUnit(fs);

    SgmPending = false;
    // A window too short for one frame still keeps its spectrum and trace. The spectrogram reads
    // the raw values_, so it has to run before the swap below gives that array away.
    if (w.N < kSgmFrame) {
        SgmFail(kTooShort, kSgmTooShortText);
    } else if (!settings.SpectrogramPage) {
        SgmPending = true;
    } else if (!ComputeSpectrogram(values_, FreqUnit.Scaled, SrcX, settings.dB, Sgm)) {
        SgmFail(kAborted, kSupportSentence);
    } else {
        memo_.SgmError = {};
    }
    // Unfiltered, the source trace is the window itself: its array changes hands.
    if (!filtered) SrcY.swap(values_);
    return TSpaRunResult::Done;
}

TSpaInput::TSpaInput(const TOscSnapshot& snapshot, TSpaRuler ruler, TSpaCurve curve)
    : Snapshot(snapshot), Ruler(std::move(ruler)), Curve(std::move(curve)) {
    TAdcPlace& place = Snapshot.Source.Place;
    if (place.Memory != nullptr) {
        packets_.assign(place.Memory, place.Memory + place.MemorySize);
        // The snapshot is this object's own copy, so redirecting its pointer to packets_ leaves
        // the caller's untouched.
        place.Memory = packets_.data();
    }
    // Without a descriptor of its own the run reads the old one, as the window did.
    if (place.File >= 0) {
        // The duplicate stays open when the original is closed. If duplication fails, file_ is
        // negative and the destructor closes nothing.
        file_ = ::fcntl(place.File, F_DUPFD_CLOEXEC, 0);
        if (file_ >= 0) place.File = file_;
    }
}

TSpaInput::~TSpaInput() {
    if (file_ >= 0) ::close(file_);
}

TSpaCalcRun RunSpa(const TSpaInput& input, const TSpaSettings& settings, TProgressSink& progress,
                   TSpaEngine engine) {
    TSpaCalcRun out;
    TSpaResult& r = out.Result;
    // The input is const, so the run extends a copy of the curve and hands that back.
    r.Curve = input.Curve;
    r.Outcome = engine.Calculate(input.Snapshot, input.Ruler, settings, r.Curve, &progress);
    out.Cancelled = r.Outcome == TSpaRunResult::Cancelled;
    r.Engine = std::move(engine);
    return out;
}

}  // namespace vx
