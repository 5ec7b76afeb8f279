#pragma once

#include <complex>
#include <vector>

namespace snd {

// In-place radix-2 transform; the size must be a power of two.
void fftInPlace(std::vector<std::complex<float>>& data);

// Magnitude spectrum of `frames` (length n, a power of two) through a Hann window, scaled so
// that a sine of amplitude A reads about A at its peak bin. Fills n bins (the upper half
// mirrors the lower).
void magnitudeSpectrum(const float* frames, int n, std::vector<std::complex<float>>& scratch, float* bins);

} // namespace snd
