/*
 * Computes a radix-2 Fourier transform in place and, on top of it, a windowed magnitude spectrum
 * that works in a buffer lent by the caller.
 */
#include "platform/sound/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace snd {

void fftInPlace(std::vector<std::complex<float>>& data)
{
    const size_t n = data.size();
    // Bit-reversal order: j counts up from the top bit down, so for n = 8, i = 1, 2, 3 gives j =
    // 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        std::complex<float> step(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        for (size_t i = 0; i < n; i += len) {
            std::complex<float> w(1.f, 0.f);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<float> u = data[i + k];
                std::complex<float> v = data[i + k + len / 2] * w;
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

void magnitudeSpectrum(const float* frames, int n, std::vector<std::complex<float>>& scratch, float* bins)
{
    scratch.assign(static_cast<size_t>(n), {0.f, 0.f});
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
        windowSum += w;
        scratch[static_cast<size_t>(i)] = {static_cast<float>(frames[i] * w), 0.f};
    }
    fftInPlace(scratch);
    // A sine splits its amplitude between two mirrored bins, hence the 2. For n = 1 the window
    // sums to zero and the bin reads 0.
    float scale = windowSum > 0.0 ? static_cast<float>(2.0 / windowSum) : 0.f;
    for (int i = 0; i < n; ++i)
        bins[i] = std::abs(scratch[static_cast<size_t>(i)]) * scale;
}

} // namespace snd
