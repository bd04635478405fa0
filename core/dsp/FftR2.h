// In-place complex FFT of a power-of-two length on split real/imaginary arrays
// (decimation in time in radix-4 steps, one radix-2 step first for an odd power).
//
// Scaling: the forward transform multiplies by 2/N, so a real sinusoid of
// amplitude A shows A in its bin; the inverse multiplies by 0.5, so forward then
// inverse gives the input back. The inverse conjugates its input but not its
// result: for a real-valued result the imaginary parts come out with the
// opposite sign.
//
// Twiddles come from cos and sin of the first octant, mirrored (each within about
// an ulp); they are built once per length and kept for the life of the process.
#pragma once

#include <span>

namespace vx {

// N must be a power of two of at least 4 and re, im must hold N values each.
// Any other N, or a null array, is refused: returns false and touches nothing.
// Safe to call from several threads at once on different arrays.
bool FFT(int N, bool inverse, double* re, double* im);

// As above; also refused when a span holds fewer than N values.
bool FFT(int N, bool inverse, std::span<double> re, std::span<double> im);

// The instruction-set variants FFT chooses from by the processor; all give the
// same bits. The plain one builds on every machine, the vector ones on x86 only.
// Tests run each one that the build and the processor support.
enum class FftIsa { Scalar, Sse2, Avx2 };

namespace detail {
// As FFT with a fixed variant; false also when the build or the processor lacks it.
bool FFTWith(FftIsa isa, int N, bool inverse, double* re, double* im);
}  // namespace detail

}  // namespace vx
