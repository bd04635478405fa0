// The drawn filter: a frequency-gain curve (Hz, plain factor) that multiplies the spectrum
// of the analysed window, turned back into samples by the inverse FFT; its extension to
// the spectrum's range, and its files (ini, section "Flt").
#pragma once

#include <string>
#include <vector>

namespace vx {

class IniFile;
class TSpaRealFft;

struct TSpaCurve {
    std::vector<double> X;  // Hz, ascending by the editing rules
    std::vector<double> Y;  // gain
    std::size_t Count() const { return X.size(); }
    bool Empty() const { return X.empty(); }
    void Clear() {
        X.clear();
        Y.clear();
    }
    bool operator==(const TSpaCurve&) const = default;
};

// Gain 1 at dataMin, at the middle and at dataMax of the spectrum's range.
TSpaCurve DefaultSpaCurve(double dataMin, double dataMax);

// Makes the curve reach the spectrum's top: a last point below dataMax gets a point at
// dataMax with its gain after it; a curve reaching beyond gets a point at dataMax on its
// line unless one lies within the tolerance (0.001 of the range) already.
void ExtendSpaCurve(TSpaCurve& curve, double dataMin, double dataMax);

// Filters the forward FFT (scaled 2/N) of N real samples at fs in re, im: each bin below
// N/2 times the curve's gain there (interpolated, beyond the ends the end segments
// extended, below 0 as 0), the upper half the mirror image, bin N/2 as it is, then the
// inverse FFT; out gets the real parts. Only bins 0..N/2 are read. False when the curve has
// fewer than two points or the FFT refuses N.
bool ApplySpaCurve(const TSpaCurve& curve, int N, double fs, double* re, double* im,
                   std::vector<double>& out);
// The same in place: the filtered samples are left in re, im is work space.
bool FilterSpectrum(const TSpaCurve& curve, int N, double fs, double* re, double* im);
// The same with the transform's tables kept in fft.
bool FilterSpectrum(const TSpaCurve& curve, int N, double fs, double* re, double* im,
                    TSpaRealFft& fft);

inline constexpr const char* kFltSection = "Flt";

// Reads the curve of a filter file: the pairs "x"i, "y"i for i below "Count", skipping
// pairs that are not numbers and points outside dataMin..dataMax. "Count" is believed
// only as far as the section holds keys. Fewer than two points give the default curve
// (and false).
bool ReadSpaCurve(const IniFile& ini, double dataMin, double dataMax, TSpaCurve& curve);
// The section erased, then "Count" and the pairs.
void WriteSpaCurve(IniFile& ini, const TSpaCurve& curve);

// The same on files: the default curve when the file cannot be read; false when the file
// cannot be written.
bool LoadSpaCurveFile(const std::string& fileName, double dataMin, double dataMax,
                      TSpaCurve& curve);
bool SaveSpaCurveFile(const std::string& fileName, const TSpaCurve& curve);

}  // namespace vx
