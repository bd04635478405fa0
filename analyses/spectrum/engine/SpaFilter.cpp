/*
 * Applies a frequency-gain curve to a block of samples that is already in the frequency domain. A
 * curve comes from the default or from an ini section, ExtendSpaCurve fits it to the spectrum's
 * top, and the filter then walks its segments and the bins side by side. ApplySpaCurve and the
 * short FilterSpectrum end in the overload that takes the transform object, and re and im are
 * overwritten on the way. X and Y run in parallel and X has to ascend, since the extension and the
 * walk move through it in one direction.
 */
#include "analyses/spectrum/engine/SpaFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/spectrum/engine/SpaCalc.h"
#include "core/dsp/FftR2.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

// The tolerance is 1e-12 of the smaller magnitude, but at least 1e-12, so that values near 0 still
// compare. At 1000 Hz it is 1e-9.
bool SameX(double a, double b) {
    const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= eps;
}

struct TLine {
    double Slope = 0, Intercept = 0;
};

// Two points of one frequency make no line: the later gain holds there.
TLine LineThrough(const TSpaCurve& c, std::size_t i) {
    // Reads points i and i + 1, so i may be at most Count() - 2.
    const double x0 = c.X[i], x1 = c.X[i + 1], y0 = c.Y[i], y1 = c.Y[i + 1];
    if (SameX(x0, x1)) return {0, y1};
    const double slope = (y1 - y0) / (x1 - x0);
    return {slope, y0 - slope * x0};
}

}  // namespace

TSpaCurve DefaultSpaCurve(double dataMin, double dataMax) {
    return {{dataMin, (dataMin + dataMax) / 2, dataMax}, {1.0, 1.0, 1.0}};
}

void ExtendSpaCurve(TSpaCurve& c, double dataMin, double dataMax) {
    if (c.Empty()) return;
    const double tol = 0.001 * (dataMax - dataMin);
    const double last = c.X.back();
    // With a range of 0..5000 tol is 5: a last point at 4990 gets a new one at 5000, while one at
    // 4997 counts as reaching the top.
    if (last < dataMax - tol) {
        c.X.push_back(dataMax);
        c.Y.push_back(c.Y.back());
        return;
    }
    if (last <= dataMax + tol) return;
    for (const double x : c.X)
        if (std::fabs(x - dataMax) <= tol) return;
    std::size_t j = 0;
    while (j < c.Count() && c.X[j] < dataMax) ++j;
    double gain = c.Y[j];
    // Points (4000, 1) and (8000, 3) with dataMax 5000 give 1 + 1000 * 2 / 4000 = 1.5. With no
    // point below dataMax, or two neighbours at one frequency, the gain of point j stands.
    if (j > 0 && !SameX(c.X[j - 1], c.X[j]))
        gain = c.Y[j - 1] + (dataMax - c.X[j - 1]) * (c.Y[j] - c.Y[j - 1]) / (c.X[j] - c.X[j - 1]);
    c.X.insert(c.X.begin() + static_cast<std::ptrdiff_t>(j), dataMax);
    c.Y.insert(c.Y.begin() + static_cast<std::ptrdiff_t>(j), gain);
}

bool ApplySpaCurve(const TSpaCurve& c, int N, double fs, double* re, double* im,
                   std::vector<double>& out) {
    if (!FilterSpectrum(c, N, fs, re, im)) return false;
    out.assign(re, re + N);
    return true;
}

bool FilterSpectrum(const TSpaCurve& c, int N, double fs, double* re, double* im) {
    TSpaRealFft fft;
    return FilterSpectrum(c, N, fs, re, im, fft);
}

bool FilterSpectrum(const TSpaCurve& c, int N, double fs, double* re, double* im,
                    TSpaRealFft& fft) {
    // N & (N - 1) is 0 for a power of two. A refusal here leaves re and im untouched.
    if (c.Count() < 2 || c.Y.size() != c.X.size() || N < 4 || (N & (N - 1)) != 0) return false;
    const std::size_t count = c.Count();
    TLine line = LineThrough(c, 0);
    // i is the right end of the segment that line describes.
    std::size_t i = 1;
    // j * fs / N: N is a power of two, so the product with 1 / N is the same number; each
    // bin's frequency is the one before's next.
    const double inv = 1.0 / N;
    double f = 0 * fs * inv;  // bin 0's, as the product gives it
    for (int j = 0; j < N / 2; ++j) {
        const double g = line.Slope * f + line.Intercept;
        const double gain = g > 0 ? g : 0;  // NaN counts as 0 too
        re[j] *= gain;
        im[j] *= gain;
        const double next = (j + 1) * fs * inv;
        // Several points can lie between two bins, hence a loop. It halts at the last point, so
        // the last line goes on beyond the curve's end.
        while (c.X[i] < next && i < count - 1) {
            if (!SameX(c.X[i], c.X[i + 1])) line = LineThrough(c, i);
            ++i;
        }
        f = next;
    }
    // The upper half is the mirror image of the lower: the inverse of real values (at
    // half length from 8 values on).
    const auto n = static_cast<std::size_t>(N);
    if (N >= 8) return fft.Inverse({re, n}, {im, n});
    // N is 4 here: bin 3 becomes the conjugate of bin 1, and bin 2 keeps its value.
    for (int k = 1; k < N / 2; ++k) {
        re[N - k] = re[k];
        im[N - k] = -im[k];
    }
    return FFT(N, true, re, im);
}

bool ReadSpaCurve(const IniFile& ini, double dataMin, double dataMax, TSpaCurve& curve) {
    curve.Clear();
    // As the default value, NaN marks a missing key, so the isnan test below drops a pair that
    // lacks x or y.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int count = ini.ReadInteger(kFltSection, "Count", 0);
    if (count > 1) {
        // A point takes two keys: a count beyond the keys there are reads nothing more.
        const auto keys = static_cast<long long>(ini.ReadSection(kFltSection).size());
        // A Count of 1000000 over a section of 7 keys ends the loop after 7 turns.
        const int n = static_cast<int>(std::min<long long>(count, keys));
        for (int i = 0; i < n; ++i) {
            const std::string k = std::to_string(i);
            const double x = ini.ReadFloat(kFltSection, "x" + k, nan);
            const double y = ini.ReadFloat(kFltSection, "y" + k, nan);
            if (std::isnan(x) || std::isnan(y)) continue;
            if (x < dataMin || x > dataMax) continue;
            curve.X.push_back(x);
            curve.Y.push_back(y);
        }
    }
    if (curve.Count() >= 2) return true;
    curve = DefaultSpaCurve(dataMin, dataMax);
    return false;
}

void WriteSpaCurve(IniFile& ini, const TSpaCurve& curve) {
    // Without this a shorter curve would leave the higher pairs of a longer one behind.
    ini.EraseSection(kFltSection);
    ini.WriteInteger(kFltSection, "Count", static_cast<int>(curve.Count()));
    for (std::size_t i = 0; i < curve.Count(); ++i) {
        const std::string k = std::to_string(i);
        ini.WriteFloat(kFltSection, "x" + k, curve.X[i]);
        ini.WriteFloat(kFltSection, "y" + k, curve.Y[i]);
    }
}

bool LoadSpaCurveFile(const std::string& fileName, double dataMin, double dataMax,
                      TSpaCurve& curve) {
    const IniFile ini(fileName);
    return ReadSpaCurve(ini, dataMin, dataMax, curve);
}

bool SaveSpaCurveFile(const std::string& fileName, const TSpaCurve& curve) {
    IniFile ini(fileName);
    // Only the curve's section is replaced below, so whatever else the file holds has to come from
    // this load.
    if (ini.LoadFailed()) return false;
    WriteSpaCurve(ini, curve);
    return ini.UpdateFile();
}

}  // namespace vx
