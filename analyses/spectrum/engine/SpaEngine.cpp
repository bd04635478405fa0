#include "analyses/spectrum/engine/SpaEngine.h"

#include <algorithm>
#include <cstdint>

#include "analyses/common/Messages.h"
#include "analyses/common/ReusedBuffer.h"
#include "core/samples/Unpack.h"

namespace vx {

namespace {

// Sizes v to n. Memory it has to take anew is asked for as huge pages before its first
// write (the write of fresh memory, page by page, costs more than the whole run on
// memory already touched); advice only: without huge pages the memory serves as well.
void SizeLarge(std::vector<double>& v, std::size_t n) {
    if (v.capacity() < n) {
        v.clear();
        v.shrink_to_fit();
        v.reserve(n);
        AdviseHugePages(v.data(), n * sizeof(double));
    }
    v.resize(n);
}

}  // namespace

int SpaChannelOf(const TOscSnapshot& osc, int item) {
    return item == 0 ? osc.ActiveChannel : item - 1;
}

bool SpaChannelSwitchedOff(const TOscSnapshot& osc, int item) {
    const int ch = SpaChannelOf(osc, item);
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

TSpaRunResult TSpaEngine::Fail(const char* caption, const std::string& text) {
    ClearSeries(true);
    last_.Kind = TSpaSourceKind::None;
    fftError_.Caption = caption;
    fftError_.Text = text;
    errorTimer_ = true;  // restarted: the panel shows when it fires
    return TSpaRunResult::Failed;
}

void TSpaEngine::SgmFail(const char* caption, const std::string& text) {
    Sgm.Release();
    sgmError_ = {caption, text, true};
}

void TSpaEngine::ErrorTimerFired() {
    if (!errorTimer_) return;
    errorTimer_ = false;
    fftError_.Visible = true;
}

TSpaRunResult TSpaEngine::Calculate(const TOscSnapshot& osc, const TSpaRuler& ruler,
                                    const TSpaSettings& settings, TSpaCurve& curve) {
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
    SensorCoefs(osc, prm.Slope, prm.SensorOffset);
    TSpaRequest req{kind, ch, prm.Slope[c], prm.SensorOffset[c], w.Start, w.End,
                    isRuler ? ruler.TableLength() : 0, isRuler ? ruler.TableSum() : 0};
    if (last_.Kind != TSpaSourceKind::None && last_.Channel == req.Channel &&
        last_.Slope == req.Slope && last_.Offset == req.Offset && last_.Start == req.Start &&
        last_.End == req.End && (last_.Kind == TSpaSourceKind::Ruler) == isRuler &&
        (!isRuler || (last_.TableLength == req.TableLength && last_.TableSum == req.TableSum)))
        return TSpaRunResult::Skipped;

    prm.First = w.Start;
    prm.End = w.End;
    prm.Wanted[c] = 1;
    prm.Inverse[c] = osc.Inverted[c] ? 1 : 0;
    const auto N = static_cast<std::size_t>(w.N);
    SizeLarge(values_, N);
    prm.Buffers[c] = values_.data();
    TUnpackResult res;
    if (!Unpack(osc.Source, prm, res) || res.Count != w.N) return Fail(kAborted, kSupportSentence);
    errorTimer_ = false;
    fftError_.Visible = false;
    ClearSeries(false);
    last_ = req;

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
    if (!fft_.Forward(values_, re_, im_, FftY, FftPeak)) return Fail(kAborted, kSupportSentence);
    SpaFrequencies(fs, w.N, FftX);
    if (settings.dB) SpaDecibels(FftY, FftPeak);

    bool filtered = false;
    if (settings.FilterOn) {
        const double lo = FftX.front(), hi = FftX.back();
        if (curve.Count() < 2) curve = DefaultSpaCurve(lo, hi);
        ExtendSpaCurve(curve, lo, hi);
        filtered = FilterSpectrum(curve, w.N, fs, re_.data(), im_.data(), fft_);
        if (filtered) SrcY.swap(re_);
    }
    SrcDegrees = isRuler;
    SpaSourceX(static_cast<double>(w.Start) / fs + osc.DataMin, fs, w.N, isRuler ? &ruler : nullptr,
               SrcX);
    FreqUnit = SpaFreqUnit(fs);

    SgmPending = false;
    if (w.N < kSgmFrame) {
        SgmFail(kTooShort, kSgmTooShortText);
    } else if (!settings.SpectrogramPage) {
        SgmPending = true;
    } else if (!ComputeSpectrogram(values_, FreqUnit.Scaled, SrcX, settings.dB, Sgm)) {
        SgmFail(kAborted, kSupportSentence);
    } else {
        sgmError_ = {};
    }
    // Unfiltered, the source trace is the window itself: its array changes hands.
    if (!filtered) SrcY.swap(values_);
    return TSpaRunResult::Done;
}

}  // namespace vx
