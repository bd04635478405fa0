// The arithmetic of the spectrum analyser's run, as pure functions: the sample indices of a
// range, the power-of-two window cut out of it, the amplitude spectrum, the X values of the
// source trace (seconds, or crank degrees through the ruler) and the unit of the frequency
// axis. TSpaEngine (SpaEngine.h) strings them together.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

inline constexpr int kSpaMinWindow = 256;
inline constexpr int kSpaMaxWindow = 1 << 20;

// Index of time x within the data range: round((x - dataMin) * count / (dataMax - dataMin))
// (halves to even), clamped to 0..count, then rounded down to even. An empty data range
// gives 0.
std::int64_t SpaIndex(double x, double dataMin, double dataMax, std::int64_t count);

enum class TSpaWindowCheck : std::uint8_t { Ok, TooShort, TooLong };

// The analysed window: Start..End, N = End - Start.
struct TSpaWindow {
    std::int64_t Start = 0;
    std::int64_t End = 0;
    int N = 0;
    bool operator==(const TSpaWindow&) const = default;
};

// The window of a power of two for the even range start..end of a record of count samples:
// N = 2^trunc(log2 L), doubled when it covers less than 95 % of L and the record holds
// 2N; the window keeps the middle of the range and is shifted inside 0..count. A range
// whose end lies before its start counts as too long.
TSpaWindowCheck ChooseSpaWindow(std::int64_t start, std::int64_t end, std::int64_t count,
                                TSpaWindow& w);

// The spectrum of N values: re holds the values, im zeros; both are transformed in place
// (the filter goes on from there). X[i] = i * fs / N, Y[i] the magnitude for i < N/2, bin 0
// halved (the mean); Peak the largest Y (the first one on a tie). In dB each Y > 0 becomes
// max(-100, 20 log10(Y / Peak)), other Y -100. False when the FFT refuses N.
struct TSpaSpectrum {
    std::vector<double> X, Y;
    double Peak = 0;
};
bool SpaSpectrum(std::span<double> re, std::span<double> im, double fs, bool dB, TSpaSpectrum& out);
// The same into the caller's arrays (their memory is reused from run to run).
bool SpaSpectrum(std::span<double> re, std::span<double> im, double fs, bool dB,
                 std::vector<double>& x, std::vector<double>& y, double& peak);

// The forward transform of N real values at half the cost: the N/2-point FFT of the even
// and odd values as one complex signal, then split into the bins. Gives bins 0..N/2 as FFT
// of the values with zero imaginary parts gives them (to rounding); the bins above stay
// undefined (the filter rebuilds them as the mirror image). The twiddles are kept for the
// last N.
class TSpaRealFft {
public:
    // re: the N values in, then bins 0..N/2; im: N values of work space, then bins 0..N/2.
    bool Forward(std::span<double> re, std::span<double> im);
    // The same from values kept apart (N of them); re and im are sized to N.
    bool Forward(std::span<const double> values, std::vector<double>& re, std::vector<double>& im);
    // The same, with SpaMagnitudes' y (N/2 of them, bin 0 halved) and peak made in the
    // pass that makes the bins.
    bool Forward(std::span<const double> values, std::vector<double>& re, std::vector<double>& im,
                 std::vector<double>& y, double& peak);
    // Back from bins 0..N/2 (as Forward leaves them; bins 0 and N/2 with their real parts
    // only) to the N real values whose spectrum is those bins and their mirror image: what
    // FFT's inverse of the mirrored bins gives as its real parts (to rounding). re: the bins
    // in, the values out; im: the bins in, then work space.
    bool Inverse(std::span<double> re, std::span<double> im);

private:
    void Prepare(std::size_t N);
    static void Split(std::span<const double> values, std::vector<double>& re,
                      std::vector<double>& im);
    template <bool Magnitudes>
    bool Bins(std::span<double> re, std::span<double> im, double* y, double* peak);
    int n_ = 0;
    std::vector<double> cos_, sin_;  // of 2 pi k / N, k = 0 .. N/4
};

// SpaSpectrum's magnitudes and dB from bins 0..N/2 - 1 already transformed.
void SpaMagnitudes(std::span<const double> re, std::span<const double> im, double fs, bool dB,
                   std::vector<double>& x, std::vector<double>& y, double& peak);
// Its parts: the N/2 frequencies i fs / N, and magnitudes turned into dB against peak
// (within 1e-12 dB of log10's).
void SpaFrequencies(double fs, int N, std::vector<double>& x);
void SpaDecibels(std::span<double> y, double peak);

inline constexpr double kSpaDbFloor = -100;

// The unit of the spectrogram's frequency axis: above 1 MHz MHz (exponent 6), above 1 kHz
// kHz (3), else Hz; Scaled is the rate in that unit.
struct TSpaFreqUnit {
    int Exponent = 0;
    double Scaled = 0;
};
TSpaFreqUnit SpaFreqUnit(double fs);

// The crank-angle ruler as the run reads it: its band on the time axis, the degrees at the
// band's ends and its table. Positions are the ruler's own (normalised over the time
// axis); the band's ends fix the mapping between time and position.
struct TSpaRuler {
    bool Visible = false;
    double StartTime = 0, EndTime = 0;          // the band's ends (s)
    double StartPosition = 0, EndPosition = 1;  // the same ends as positions
    double Minimum = 0, Maximum = 0;            // degrees at the band's ends
    bool Scale = false;                         // the table is asked for
    std::vector<double> Positions;              // table nodes, ascending positions
    std::vector<double> Degrees;                // their degrees

    // The table is in effect: asked for and not empty.
    bool Piecewise() const;
    double SigToPos(double t) const;
    // Degrees at time t: through the table when it is in effect (the end segments extended
    // beyond the band), else linear through the band's ends.
    double SigToValue(double t) const;
    // The time of degrees v: SigToValue backwards (the table's degrees taken as rising).
    double ValueToSig(double v) const;
    // The firing order as the ruler shows it ("1-3-4-2").
    std::string Order;
    // What a request remembers of the table: its length and the sum of its positions (0, 0
    // without it).
    std::size_t TableLength() const { return Piecewise() ? Positions.size() : 0; }
    double TableSum() const;
};

// X of the N samples of the source trace from t0 (s) at fs: seconds, or with a ruler its
// degrees. Through the table the nodes are walked forward once; without it the degrees
// run linearly from the value at t0 to the value at the last sample.
void SpaSourceX(double t0, double fs, int N, const TSpaRuler* ruler, std::vector<double>& x);

}  // namespace vx
