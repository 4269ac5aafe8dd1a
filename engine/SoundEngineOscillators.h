#pragma once

#include "SoundEngine.h"

// The oscillator passes of the built-in sound: what the voices (SoundEngine.cpp) hand
// to the kernels (SoundEngineOscillators.cpp), and those kernels, each built for the
// baseline instruction set and, where the processor has them, AVX2 with FMA.
// Audio thread; nothing here allocates or locks.
namespace ruzel::sound
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// One oscillator pass of one voice: n samples from the phases at its first sample.
struct Pass
{
    Flavour flavour = Flavour::warmPad;
    int n = 0;
    int h = 0;            // the band's harmonic count, before clamping
    size_t m = 3;         // partials of the band-limited saws, 3..9
    double w = 0.0;       // radians per sample
    double velocity = 0.0;
    double p = 0.0, q = 0.0, r = 0.0, lfo = 0.0;
    const SoundEngine::Rotation* rotations = nullptr;
    const float* modulation = nullptr;   // e2, for the flavours that use it
    float* output = nullptr;
    double (*sine)[SoundEngine::scratchRow] = nullptr;
    double (*cosine)[SoundEngine::scratchRow] = nullptr;
};

// The oscillator of every flavour but the Piano and the Pluck, into pass.output. The
// Organ's sines of p/2 must already be in sine[0] and cosine[0] (organSteps).
void evaluatePortable (const Pass& pass) noexcept;
void evaluateWide (const Pass& pass) noexcept;

// The Organ's per-sample vibrato steps for pass.n samples, into the pass's buffers.
void organStepsPortable (const Pass& pass) noexcept;
void organStepsWide (const Pass& pass) noexcept;

// Whether the wide kernels can run here (false where they are not built).
bool cpuHasWideVectors() noexcept;
} // namespace ruzel::sound
