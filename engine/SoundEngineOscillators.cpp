// The oscillator kernels: rotations, harmonic sums, the Organ's vibrato steps and the
// soft clip, each compiled twice from one body.
#include "SoundEngineOscillators.h"

#include "SoundEngineHarmonics.h"

#include <algorithm>
#include <cmath>

namespace ruzel
{
namespace sound
{
namespace
{
// Forced inlining lets one body be compiled for each instruction set below.
#if defined(__GNUC__) || defined(__clang__)
 #define RUZEL_ALWAYS_INLINE inline __attribute__((always_inline))
#else
 #define RUZEL_ALWAYS_INLINE inline
#endif

// On x86-64 with GCC or Clang the oscillator passes are also built for AVX2 with FMA
// and chosen at run time: four doubles per instruction and a fused multiply-add per
// Horner step make the harmonic sums several times faster than the baseline build.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
 #define RUZEL_WIDE_VECTORS 1
#else
 #define RUZEL_WIDE_VECTORS 0
#endif

template <size_t N>
RUZEL_ALWAYS_INLINE double horner (const Polynomial<N>& a, double x) noexcept
{
    double result = a[N - 1];
    for (size_t i = N - 1; i-- > 0;)
        result = result * x + a[i];
    return result;
}

// The rotation by `times` steps, by doubling the angle (times a power of two).
RUZEL_ALWAYS_INLINE SoundEngine::Rotation rotationTimes (const SoundEngine::Rotation& r, int times) noexcept
{
    SoundEngine::Rotation result = r;
    for (int t = 1; t < times; t *= 2)
    {
        const double doubled = 2.0 * result.sin1 * result.cos1;
        result.cos1 = result.cos1 * result.cos1 - result.sin1 * result.sin1;
        result.sin1 = doubled;
    }
    return result;
}

// s[k] = sin (angle + k step), c[k] = cos (angle + k step) for k < n, anchored on one
// sine and cosine call. `Lanes` interleaved lanes each rotate by Lanes steps at a time:
// they are independent, so the loop runs in vector registers with several rotations
// in flight. The first lanes come from the anchor by rotations of 1, 2, 4 ... steps,
// each round independent of the others in it. Across one pass the rounding stays far
// below 1e-12.
template <int Lanes>
RUZEL_ALWAYS_INLINE void fillRotation (double angle, const SoundEngine::Rotation& r, int n,
                                       double* __restrict s, double* __restrict c) noexcept
{
    s[0] = std::sin (angle);
    c[0] = std::cos (angle);

    const int head = std::min (n, Lanes);
    auto by = r;
    for (int filled = 1; filled < head; filled *= 2)
    {
        const int count = std::min (filled, head - filled);
        for (int k = 0; k < count; ++k)
        {
            s[filled + k] = s[k] * by.cos1 + c[k] * by.sin1;
            c[filled + k] = c[k] * by.cos1 - s[k] * by.sin1;
        }
        by = rotationTimes (by, 2);
    }

    const auto lane = rotationTimes (r, Lanes);
    for (int k = Lanes; k < n; ++k)
    {
        s[k] = s[k - Lanes] * lane.cos1 + c[k - Lanes] * lane.sin1;
        c[k] = c[k - Lanes] * lane.cos1 - s[k - Lanes] * lane.sin1;
    }
}

// The same sines without their cosines, for half the work: after the first two lane
// sets, sin (a + (k + Lanes) t) = 2 cos (Lanes t) sin (a + k t) - sin (a + (k - Lanes) t).
// Its rounding grows at most with the square of the steps per lane, which across one
// pass stays far below 1e-12.
template <int Lanes>
RUZEL_ALWAYS_INLINE void fillSine (double angle, const SoundEngine::Rotation& r, int n,
                                   double* __restrict s, double* __restrict scratchCosine) noexcept
{
    fillRotation<Lanes> (angle, r, std::min (n, 2 * Lanes), s, scratchCosine);

    const double twiceCos = 2.0 * rotationTimes (r, Lanes).cos1;
    for (int k = 2 * Lanes; k < n; ++k)
        s[k] = twiceCos * s[k - Lanes] - s[k - 2 * Lanes];
}

// The oscillator of every flavour but the Piano and the Pluck, into pass.output. The
// Organ's sines of p/2 are already in sine[0] and cosine[0] (organSteps).
template <int Lanes>
RUZEL_ALWAYS_INLINE void evaluatePass (const Pass& pass) noexcept
{
    const int n = pass.n;
    const double v = pass.velocity;
    const auto* rot = pass.rotations;
    const float* e2 = pass.modulation;
    float* o = pass.output;
    double* s0 = pass.sine[0];
    double* s1 = pass.sine[1];
    double* s2 = pass.sine[2];
    double* s3 = pass.sine[3];
    double* c0 = pass.cosine[0];
    double* c1 = pass.cosine[1];
    double* c2 = pass.cosine[2];
    double* c3 = pass.cosine[3];

    switch (pass.flavour)
    {
        case Flavour::warmPad:
            fillRotation<Lanes> (0.5 * pass.p, rot[0], n, s0, c0);
            fillSine<Lanes> (pass.q, rot[1], n, s1, c1);
            fillSine<Lanes> (pass.r, rot[2], n, s2, c2);
            for (int k = 0; k < n; ++k)
                o[k] = (float) (s0[k] * (horner (padPolynomial, c0[k]) + v * e2[k] * horner (padModulatedPolynomial, c0[k]))
                                + (0.44 / 1.55) * s1[k] + (0.16 / 1.55) * s2[k]);
            break;

        case Flavour::softSaw:
        {
            fillRotation<Lanes> (pass.p, rot[0], n, s0, c0);
            const auto& poly = softSawPolynomials[pass.m];
            for (int k = 0; k < n; ++k)
                o[k] = (float) (s0[k] * horner (poly, c0[k]));
            break;
        }

        case Flavour::pureSine:
            fillSine<Lanes> (pass.p, rot[0], n, s0, c0);
            for (int k = 0; k < n; ++k)
                o[k] = (float) (0.9 * s0[k]);
            break;

        case Flavour::triangle:
        {
            fillRotation<Lanes> (pass.p, rot[0], n, s0, c0);
            const auto& poly = trianglePolynomials[pass.h > 6 ? 2 : (pass.h > 4 ? 1 : 0)];
            for (int k = 0; k < n; ++k)
                o[k] = (float) (s0[k] * horner (poly, c0[k]));
            break;
        }

        case Flavour::ePiano:
        {
            fillRotation<Lanes> (pass.p, rot[0], n, s0, c0);
            fillSine<Lanes> (3.58 * pass.p, rot[1], n, s1, c1);
            fillSine<Lanes> (pass.lfo, rot[2], n, s2, c2);
            const double bell = 0.55 * v * v + 0.15;
            for (int k = 0; k < n; ++k)
                o[k] = (float) ((1.0 + 0.12 * s2[k]) * (e2[k] * bell * s1[k] + 0.8 * s0[k] + 0.12 * (2.0 * s0[k] * c0[k])));
            break;
        }

        case Flavour::organ:
            for (int k = 0; k < n; ++k)
                o[k] = (float) (s0[k] * horner (organPolynomial, c0[k]));
            break;

        case Flavour::strings:
        {
            fillRotation<Lanes> (pass.p, rot[0], n, s0, c0);
            fillRotation<Lanes> (pass.q, rot[1], n, s1, c1);
            fillRotation<Lanes> (pass.r, rot[2], n, s2, c2);
            const auto& poly = stringsPolynomials[pass.m];
            for (int k = 0; k < n; ++k)
                o[k] = (float) (s0[k] * horner (poly, c0[k]) + s1[k] * horner (poly, c1[k]) + s2[k] * horner (poly, c2[k]));
            break;
        }

        case Flavour::bells:
            fillSine<Lanes> (pass.p, rot[0], n, s0, c0);
            fillSine<Lanes> (2.74 * pass.p, rot[1], n, s1, c1);
            fillSine<Lanes> (5.43 * pass.p, rot[2], n, s2, c2);
            fillSine<Lanes> (8.9 * pass.p, rot[3], n, s3, c3);
            for (int k = 0; k < n; ++k)
                o[k] = (float) (0.8 * (s0[k] + e2[k] * (0.5 * s1[k] + 0.24 * s2[k]) + 0.1 * e2[k] * e2[k] * s3[k]));
            break;

        case Flavour::piano:
        case Flavour::pluck:
        default:
            std::fill_n (o, n, 0.0f);
            break;
    }
}

// The Organ's vibrato changes its step every sample. For `pass.n` samples this works
// out each sample's step (sine[3]) and the rotation of p/2 by half of it (sine[2],
// cosine[2]): a rotation by w/2 and by the step's small deviation from it, whose sine
// and cosine come from their Taylor series (exact in double for deviations this
// small). For each even sample it also works out two samples' rotation (sine[1],
// cosine[3]) and step (cosine[1]), so that the sample-by-sample walk that follows
// only has half as many dependent steps.
template <int Lanes>
RUZEL_ALWAYS_INLINE void organSteps (const Pass& pass) noexcept
{
    const int n = pass.n;
    const double w = pass.w;
    const auto& half = pass.rotations[0];
    double* vibrato = pass.sine[1];
    double* rs = pass.sine[2];
    double* rc = pass.cosine[2];
    double* step = pass.sine[3];
    double* pairSin = pass.sine[1];
    double* pairCos = pass.cosine[3];
    double* pairStep = pass.cosine[1];

    fillSine<Lanes> (pass.lfo, pass.rotations[1], n, vibrato, pass.cosine[1]);
    for (int k = 0; k < n; ++k)
    {
        const double e = 0.5 * w * 0.0035 * vibrato[k];
        const double ee = e * e;
        const double se = e * (1.0 - ee * (1.0 / 6.0) * (1.0 - ee * (1.0 / 20.0) * (1.0 - ee * (1.0 / 42.0))));
        const double ce = 1.0 - ee * 0.5 * (1.0 - ee * (1.0 / 12.0) * (1.0 - ee * (1.0 / 30.0)));
        rs[k] = half.sin1 * ce + half.cos1 * se;
        rc[k] = half.cos1 * ce - half.sin1 * se;
        step[k] = w * (1.0 + 0.0035 * vibrato[k]);
    }

    // The last sample has no partner; its pair is never used.
    rs[n] = 0.0;
    rc[n] = 1.0;
    step[n] = 0.0;
    for (int k = 0; k < n; k += 2)
    {
        pairSin[k] = rs[k] * rc[k + 1] + rc[k] * rs[k + 1];
        pairCos[k] = rc[k] * rc[k + 1] - rs[k] * rs[k + 1];
        pairStep[k] = step[k] + step[k + 1];
    }
}

// The soft clip: every sample replaced by its hyperbolic tangent. Worked out in double,
// which lets the loop vectorize (a library call per sample took about a tenth of the
// engine's time): below 0.1 from the odd Taylor series, above from 1 - e^-2t over
// 1 + e^-2t, with e^-2t the 64th power of e^(-t/32) from its Taylor series. Both are
// far more precise than a float holds, so the result is the float's tanh to within
// its last bit.
RUZEL_ALWAYS_INLINE void softClip (float* __restrict samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        const double t = std::min (std::abs (x), 10.0);  // tanh is 1 in float from about 9 on
        const double tt = t * t;
        const double nearZero = t * (1.0 + tt * (-1.0 / 3.0 + tt * (2.0 / 15.0 + tt * (-17.0 / 315.0 + tt * (62.0 / 2835.0)))));

        const double a = t * (-1.0 / 32.0);
        double e = 1.0 + a * (1.0 + a * (1.0 / 2.0 + a * (1.0 / 6.0 + a * (1.0 / 24.0 + a * (1.0 / 120.0 + a * (1.0 / 720.0
                   + a * (1.0 / 5040.0 + a * (1.0 / 40320.0 + a * (1.0 / 362880.0 + a * (1.0 / 3628800.0))))))))));
        for (int square = 0; square < 6; ++square)
            e *= e;
        const double further = (1.0 - e) / (1.0 + e);

        const double magnitude = t < 0.1 ? nearZero : further;
        samples[i] = (float) (x < 0.0 ? -magnitude : magnitude);
    }
}
} // namespace

namespace
{
// Every sample replaced by its hyperbolic tangent, for SoundEngine::softClip below.
void softClipPortable (float* samples, int n) noexcept { softClip (samples, n); }
#if RUZEL_WIDE_VECTORS
__attribute__((target ("avx2,fma"))) void softClipWide (float* samples, int n) noexcept { softClip (samples, n); }
#else
void softClipWide (float* samples, int n) noexcept { softClip (samples, n); }
#endif
} // namespace

// Two vectors of two doubles per lane set in the baseline build, four of four in the wide one.
void evaluatePortable (const Pass& pass) noexcept { evaluatePass<4> (pass); }
void organStepsPortable (const Pass& pass) noexcept { organSteps<4> (pass); }

#if RUZEL_WIDE_VECTORS
__attribute__((target ("avx2,fma"))) void evaluateWide (const Pass& pass) noexcept { evaluatePass<16> (pass); }
__attribute__((target ("avx2,fma"))) void organStepsWide (const Pass& pass) noexcept { organSteps<16> (pass); }

bool cpuHasWideVectors() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
#else
void evaluateWide (const Pass& pass) noexcept { evaluatePass<4> (pass); }
void organStepsWide (const Pass& pass) noexcept { organSteps<4> (pass); }
bool cpuHasWideVectors() noexcept { return false; }
#endif
} // namespace sound

void SoundEngine::softClip (float* samples, int n, bool wide) noexcept
{
    (wide ? sound::softClipWide : sound::softClipPortable) (samples, n);
}
} // namespace ruzel
