// vextor4-analyse spectrum: the spectrum analyser's engine over each channel of the input,
// the whole record on the screen (at most its middle 2^20 samples): the window, the mean,
// the strongest peaks and the spectrogram's automatic frequency range.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "analyses/spectrum/engine/SpaEngine.h"
#include "analyses/tools/AnalyseTool.h"

namespace vx {

namespace {

constexpr int kPeaks = 3;

// The snapshot of the record as the oscilloscope would show it whole.
TOscSnapshot WholeRecord(const TAnalyseInput& in) {
    TOscSnapshot s;
    s.Header = in.Record.Header;
    s.Source = in.Record;
    s.SignalMode = TSignalMode::Recorder;
    const double count = s.Header.Samples;
    s.DataMin = 0;
    s.DataMax = s.Header.Rate > 0 ? count / s.Header.Rate : 0;
    // Longer records: their middle 2^20 samples.
    const double shown = std::min<double>(count, kSpaMaxWindow);
    s.ViewMin = (count - shown) / 2 / std::max(s.Header.Rate, 1e-300);
    s.ViewMax = s.ViewMin + shown / std::max(s.Header.Rate, 1e-300);
    for (std::size_t ch = 0; ch < 8; ++ch) s.ChannelOn[ch] = s.Header.ChannelOn[ch] != 0;
    return s;
}

void PrintChannel(const TSpaEngine& e, int ch, std::string& out) {
    AppendF(out, "channel %d: samples %lld..%lld (N %d) at %.6g Hz\n", ch + 1,
            static_cast<long long>(e.Window.Start), static_cast<long long>(e.Window.End),
            e.Window.N, e.Rate);
    AppendF(out, "  |mean|: %.6g V\n", e.FftY.front());
    // Local maxima above bin 0, strongest first.
    std::vector<std::size_t> peaks;
    for (std::size_t i = 1; i + 1 < e.FftY.size(); ++i)
        if (e.FftY[i] > e.FftY[i - 1] && e.FftY[i] >= e.FftY[i + 1]) peaks.push_back(i);
    std::stable_sort(peaks.begin(), peaks.end(),
                     [&](std::size_t a, std::size_t b) { return e.FftY[a] > e.FftY[b]; });
    for (std::size_t k = 0; k < peaks.size() && k < kPeaks; ++k)
        AppendF(out, "  peak: %.6g Hz %.6g V\n", e.FftX[peaks[k]], e.FftY[peaks[k]]);
    static const char* const kUnits[] = {"Hz", "kHz", "MHz"};
    const char* unit = kUnits[e.FreqUnit.Exponent / 3];
    if (e.SgmError().Visible)
        AppendF(out, "  spectrogram: %s\n", e.SgmError().Caption.c_str());
    else
        AppendF(out, "  spectrogram: %d frames, auto range %.6g .. %.6g %s\n", e.Sgm.Frames(),
                e.Sgm.AutoLow, e.Sgm.AutoHigh, unit);
}

}  // namespace

int RunSpectrum(const TAnalyseArgs& args, std::string& out, std::string& error) {
    TAnalyseInput in;
    if (!LoadInput(args, in, error)) return 1;
    AppendF(out, "%s\n", in.Name.c_str());
    if (in.Content.Kind == TSignalMode::Frames) {
        out += "frames are not analysed\n";
        return 0;
    }
    const TOscSnapshot s = WholeRecord(in);
    TSpaSettings settings;
    settings.ChannelItem = 0;
    settings.SpectrogramPage = true;
    int channels = 0;
    for (int ch = 0; ch < 8; ++ch) {
        if (!s.ChannelOn[static_cast<std::size_t>(ch)]) continue;
        ++channels;
        TOscSnapshot one = s;
        one.ActiveChannel = ch;
        TSpaEngine e;
        TSpaCurve curve;
        if (e.Calculate(one, {}, settings, curve) != TSpaRunResult::Done) {
            AppendF(out, "channel %d: %s\n", ch + 1, e.FftError().Caption.c_str());
            continue;
        }
        PrintChannel(e, ch, out);
    }
    if (channels == 0) out += "no analogue channel is on\n";
    return 0;
}

}  // namespace vx
